/*
 * Tests ShaderParameter, which is either a typed slot with no value, a static value, a reference
 * to another parameter, a special value read from a resolution table, or a formula. resolve()
 * takes an optional ResolutionContext made of a ShaderParameterOverrider and a ResolutionTable.
 * Overrides are followed in a chain, specials are read from the table, and formulas are refilled
 * on each call. The tests also check that setters reject wrong types and leave the parameter
 * unchanged, and that the overrider replaces, removes and clones entries.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/cpp/video/shader/shaderParameter.h"
#include "fake_engine.h"
#include "tlib0/cpp/exception.h"

using namespace tovak;
using namespace tovak::engine::video::shader;

namespace {

typedef ref<ShaderParameter> P;

// Static float4 with all four components set to x.
P staticFloat4(float x) { return P(new ShaderParameter(ShaderValue(geom::float4{{x, x, x, x}}))); }
// A typed slot that holds no value.
P slot(ShaderValueType::t type) { return P(new ShaderParameter(type)); }
ref<FormulaAtom> c(float v) { return ref<FormulaAtom>(new FormulaAtom(v)); }

template <class F>
std::string messageOf(F f) {
    try {
        f();
    } catch (const Exception& e) {
        return std::string(e.getTypeName()) + ": " + e.getMessage();
    }
    return "no exception";
}

// overrider and table are declared before context, so both exist when context takes their
// addresses.
struct Context {
    ref<ShaderParameterOverrider> overrider{new ShaderParameterOverrider()};
    ResolutionTable table;
    ResolutionContext context{overrider.get(), &table};
};

}  // namespace

// Ids 1 to 9 are mvp and texture0 to texture7, and all are typed float4x4. Names are
// case-sensitive, and ids 0 and 10 are rejected.
TEST(SpecialValueId, NamesAndTypes) {
    const char* names[] = {"mvp",      "texture0", "texture1", "texture2", "texture3",
                           "texture4", "texture5", "texture6", "texture7"};
    for (int id = 1; id <= 9; ++id) {
        EXPECT_EQ(SpecialValueId::toString(SpecialValueId::t(id)), names[id - 1]);
        EXPECT_EQ(SpecialValueId::fromString(names[id - 1]), id);
        EXPECT_EQ(getSpecialValueType(SpecialValueId::t(id)), ShaderValueType::float4x4);
    }
    EXPECT_EQ(messageOf([] { SpecialValueId::toString(SpecialValueId::t(10)); }),
              "tovak::KeyException: SpecialValueId::t '10'");
    EXPECT_EQ(messageOf([] { SpecialValueId::fromString("MVP"); }), "tovak::KeyException: 'MVP'");
    EXPECT_EQ(messageOf([] { getSpecialValueType(SpecialValueId::t(0)); }), "tovak::KeyException: SpecialValueId '0'");
}

// Without a context, an empty slot has nothing to resolve to. With overrides, a follows the chain
// a → b → cc to its last entry.
TEST(ShaderParameter, ResolutionThroughOverridesReferencesSpecialsAndFormulas) {
    Context ctx;
    // A slot without a value fails unless it is overridden.
    P a = slot(ShaderValueType::float4);
    EXPECT_EQ(messageOf([&] { a->resolve(nullptr); }),
              "tovak::InvalidStateException: this ShaderParameter (ShaderValueType: float4) has no default value, "
              "and no entry in the resolution table");
    // A -> B -> C: the chain is followed to its end.
    P b = staticFloat4(2), cc = staticFloat4(3);
    ctx.overrider->setOverride(a, b);
    EXPECT_EQ(a->resolve(&ctx.context)->getFloat4()[0], 2.0f);
    ctx.overrider->setOverride(b, cc);
    EXPECT_EQ(a->resolve(&ctx.context)->getFloat4()[0], 3.0f);

    // A reference R to P, with P overridden by Q; then R itself overridden by S.
    Context refs;
    P p = staticFloat4(1), q = staticFloat4(4), s = staticFloat4(5);
    // A reference takes its value type from its target. An override of the target shows through
    // the reference, and an override of the reference itself wins over it. getStaticValue ignores
    // overrides and reads the target's own value, 1.
    P r(new ShaderParameter(p));
    EXPECT_EQ(r->mValueType, ShaderValueType::float4);
    EXPECT_EQ(r->resolve(&refs.context)->getFloat4()[0], 1.0f);
    refs.overrider->setOverride(p, q);
    EXPECT_EQ(r->resolve(&refs.context)->getFloat4()[0], 4.0f);
    refs.overrider->setOverride(r, s);
    EXPECT_EQ(r->resolve(&refs.context)->getFloat4()[0], 5.0f);
    EXPECT_TRUE(r->isStaticValue());
    EXPECT_EQ(r->getStaticValue().getFloat4()[0], 1.0f);

    // Special values come from the table, whatever type the entry has.
    P mvp(new ShaderParameter(SpecialValueId::mvp));
    EXPECT_EQ(messageOf([&] { mvp->resolve(nullptr); }),
              "tovak::InvalidStateException: this ShaderParameter is a special value, but we have no resolution table");
    // A special resolves to the table entry itself, so later writes to the table show at once; the
    // entry starts untyped.
    EXPECT_EQ(mvp->resolve(&ctx.context), &ctx.table[SpecialValueId::mvp]);
    EXPECT_EQ(mvp->resolve(&ctx.context)->mType, ShaderValueType::none);
    geom::matrix m;
    m.setTranslation({{1, 2, 3}});
    ctx.table[SpecialValueId::mvp].setFloat4x4(m);
    EXPECT_EQ(mvp->resolve(&ctx.context)->getFloat4x4()(2, 3), 3.0f);

    // An override of another type is accepted and wins.
    P colour = staticFloat4(1);
    ctx.overrider->setOverride(colour, P(new ShaderParameter(ShaderValue(true))));
    EXPECT_EQ(colour->resolve(&ctx.context)->mType, ShaderValueType::boolean);
}

TEST(ShaderParameter, FormulasAtTwoEngineTimes) {
    vantrel_test::FakeEngine engine;
    ref<FormulaAtom> time(new FormulaAtom(FormulaAtomType::time));
    // Four atoms, one of them time, make a formula4 parameter. Each resolve evaluates into the
    // same stored value: 1.5, then 2.75.
    P pulse(new ShaderParameter(FormulaVector{c(1), time, c(0), c(1)}));
    EXPECT_EQ(pulse->mType, ShaderParameterType::formula4);
    EXPECT_FALSE(pulse->isStaticValue());
    engine.time = 1.5;
    const ShaderValue* first = pulse->resolve(nullptr);
    EXPECT_EQ(first->mType, ShaderValueType::float4);
    EXPECT_EQ(first->getFloat4()[1], 1.5f);
    engine.time = 2.75;
    const ShaderValue* second = pulse->resolve(nullptr);
    EXPECT_EQ(second, first);  // the same value object, refilled
    EXPECT_EQ(second->getFloat4()[1], 2.75f);
    EXPECT_EQ(messageOf([&] { pulse->getStaticValue(); }),
              "tovak::InvalidStateException: this ShaderParameter is a dynamic formula, not a static value");

    // Constant atoms make a static parameter at once.
    P constant(new ShaderParameter(FormulaVector{c(1), c(2), c(3)}));
    EXPECT_TRUE(constant->isStaticValue());
    EXPECT_EQ(constant->getStaticValue().mType, ShaderValueType::float3);
    EXPECT_EQ(constant->getStaticValue().getFloat3()[2], 3.0f);
    EXPECT_TRUE(constant->mFormula.empty());
}

// Every failed setter names the expected type and the one it found. For an untyped value, the test
// expects a KeyException for type id 1 instead of the mismatch message. Five atoms fit no vector
// size.
TEST(ShaderParameter, TypeMismatchesNameBothTypes) {
    struct Case {
        const char* name;
        std::function<void()> call;
        std::string message;
    } cases[] = {
        {"setFormula<3> on float4", [] { slot(ShaderValueType::float4)->setFormula<3>({c(1), c(2), c(3)}); },
         "tovak::InvalidArgumentException: expected type 'float4', found type 'float3'"},
        {"setFormula<4> with 3 atoms", [] { slot(ShaderValueType::float4)->setFormula<4>({c(1), c(2), c(3)}); },
         "tovak::InvalidArgumentException: formula vector must have 4 elements"},
        {"setFormula<1> with 2 atoms", [] { slot(ShaderValueType::float1)->setFormula<1>({c(1), c(2)}); },
         "tovak::InvalidArgumentException: formula vector must have 1 element"},
        {"setSpecialValue on float3", [] { slot(ShaderValueType::float3)->setSpecialValue(SpecialValueId::mvp); },
         "tovak::InvalidArgumentException: expected type 'float3', found type 'float4x4'"},
        {"setSpecialValue with id 10",
         [] { slot(ShaderValueType::float3)->setSpecialValue(SpecialValueId::t(10)); },
         "tovak::KeyException: SpecialValueId '10'"},
        {"setValue boolean on float4", [] { slot(ShaderValueType::float4)->setValue(ShaderValue(true)); },
         "tovak::InvalidArgumentException: expected type 'float4', found type 'boolean'"},
        {"setFloat3 on float4", [] { slot(ShaderValueType::float4)->setFloat3(geom::float3{{1, 2, 3}}); },
         "tovak::InvalidArgumentException: expected type 'float4', found type 'float3'"},
        {"setReference float4 on texture2d",
         [] { slot(ShaderValueType::texture2d)->setReference(staticFloat4(1)); },
         "tovak::InvalidArgumentException: expected type 'texture2d', found type 'float4'"},
        {"a none type in the message", [] { slot(ShaderValueType::float4)->setValue(ShaderValue()); },
         "tovak::KeyException: ShaderValueType::t '1'"},
        {"constructor with 5 atoms", [] { ShaderParameter p(FormulaVector{c(1), c(2), c(3), c(4), c(5)}); },
         "tovak::KeyException: formula vector is not a proper size"},
        {"no default value", [] { slot(ShaderValueType::float1)->getStaticValue(); },
         "tovak::InvalidStateException: this ShaderParameter has no default value"},
        {"special is not static", [] { P(new ShaderParameter(SpecialValueId::mvp))->getStaticValue(); },
         "tovak::InvalidStateException: this ShaderParameter is a special value, not a static value"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(messageOf(k.call), k.message);
    }
    // The parameter is unchanged after a failed setter.
    P p = staticFloat4(7);
    EXPECT_THROW(p->setValue(ShaderValue(1.0f)), InvalidArgumentException);
    EXPECT_THROW(p->setFloat3(geom::float3{{1, 2, 3}}), InvalidArgumentException);
    EXPECT_EQ(p->mType, ShaderParameterType::staticValue);
    EXPECT_EQ(p->getStaticValue().getFloat4()[0], 7.0f);
    // Written in place, a slot becomes a static value.
    P q = slot(ShaderValueType::float3);
    q->setFloat3(geom::float3{{1, 2, 3}});
    ASSERT_TRUE(q->isStaticValue());
    EXPECT_EQ(q->getStaticValue().getFloat3()[2], 3.0f);
}

TEST(ShaderParameterOverrider, EntriesAndClones) {
    // A null replacement removes the entry, or adds none. Setting a second replacement lets go of
    // the first, so b's count drops back to the local ref. The clone has its own entries, so
    // removing one from it leaves o unchanged.
    ref<ShaderParameterOverrider> o(new ShaderParameterOverrider());
    P a = staticFloat4(1), b = staticFloat4(2), cc = staticFloat4(3);
    o->setOverride(a, P());
    EXPECT_EQ(o->getOverride(a.get()), nullptr);
    EXPECT_EQ(o->size(), 0u);
    o->setOverride(a, b);
    o->setOverride(a, cc);
    EXPECT_EQ(o->getOverride(a.get()), cc.get());
    EXPECT_EQ(b->getRefCount__(), 1);
    ref<ShaderParameterOverrider> copy = o->clone();
    copy->removeOverride(a);
    EXPECT_EQ(o->getOverride(a.get()), cc.get());
    EXPECT_EQ(copy->getOverride(a.get()), nullptr);
    o->setOverride(a, P());
    EXPECT_EQ(o->getOverride(a.get()), nullptr);

    // Several entries: removing one leaves the others and their order of
    // insertion does not matter to a lookup.
    P d = staticFloat4(4), e = staticFloat4(5);
    o->setOverride(a, b);
    o->setOverride(cc, d);
    o->setOverride(d, e);
    o->removeOverride(cc);
    EXPECT_EQ(o->size(), 2u);
    EXPECT_EQ(o->getOverride(a.get()), b.get());
    EXPECT_EQ(o->getOverride(cc.get()), nullptr);
    EXPECT_EQ(o->getOverride(d.get()), e.get());
}

// Setting an override that has an entry changes only its replacement (the
// old one is let go); a null replacement removes the entry.
TEST(ShaderParameterOverrider, SettingAgainReplacesTheEntrysReplacement) {
    ref<ShaderParameterOverrider> o(new ShaderParameterOverrider());
    // Setting b again keeps the size at 2 and frees y.
    P a = staticFloat4(1), b = staticFloat4(2), x = staticFloat4(3), y = staticFloat4(4), z = staticFloat4(5);
    o->setOverride(a, x);
    o->setOverride(b, y);
    EXPECT_EQ(o->size(), 2u);
    o->setOverride(b, z);
    EXPECT_EQ(o->size(), 2u);
    EXPECT_EQ(o->getOverride(a.get()), x.get());
    EXPECT_EQ(o->getOverride(b.get()), z.get());
    EXPECT_EQ(y->getRefCount__(), 1);
    o->setOverride(b, P());
    EXPECT_EQ(o->size(), 1u);
    EXPECT_EQ(o->getOverride(b.get()), nullptr);
    // A null key is rejected with NullPointerException.
    EXPECT_THROW(o->setOverride(P(), x), NullPointerException);
}

// The clone's value is separate from the original. Overrides a → b → a are detected, and resolve
// throws InvalidStateException instead of following them without end.
TEST(ShaderParameter, CloneAndCycles) {
    P p = staticFloat4(1);
    P copy = p->clone();
    copy->setValue(ShaderValue(geom::float4{{9, 9, 9, 9}}));
    EXPECT_EQ(p->getStaticValue().getFloat4()[0], 1.0f);

    // Overrides that form a cycle fail instead of looping for ever.
    Context ctx;
    P a = staticFloat4(1), b = staticFloat4(2);
    ctx.overrider->setOverride(a, b);
    ctx.overrider->setOverride(b, a);
    EXPECT_THROW(a->resolve(&ctx.context), InvalidStateException);
}
