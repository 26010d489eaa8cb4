/*
 * Tests that a TransformList combines its entries into one matrix. An empty list gives the
 * identity, and reordering entries changes the product. Overrides from a ResolutionContext apply
 * only when that context is passed, and formula parameters follow engine time. Entries with a
 * missing or wrongly typed parameter throw.
 */
#include <gtest/gtest.h>

#include "engine/cpp/video/shader/transformList.h"
#include "fake_engine.h"
#include "tlib0/cpp/exception.h"

using namespace tovak;
using namespace tovak::engine::video::shader;
using geom::float3;

namespace {

// A constant float3 is the only parameter type setParameter is shown to accept.
ref<ShaderParameter> amount(float x, float y, float z) {
    return ref<ShaderParameter>(new ShaderParameter(ShaderValue(float3{{x, y, z}})));
}

ref<TransformEntry> entry(TransformEntryType::t type, const ref<ShaderParameter>& p) {
    ref<TransformEntry> e(new TransformEntry());
    e->type = type;
    e->setParameter(p);
    return e;
}

// With a null context, parameters resolve to their own values and no override applies.
float3 apply(TransformList& list, const float3& p, const ResolutionContext* context = nullptr) {
    geom::matrix m;
    list.getMatrix(m, context);
    float3 out;
    m.transformPoint(p, out);
    return out;
}

}  // namespace

TEST(TransformList, ProductsTable) {
    const float halfPi = geom::pi / 2;
    struct Case {
        const char* name;
        std::vector<ref<TransformEntry>> entries;
        float3 in;
        float x, y, z;
    } cases[] = {
        {"empty", {}, {{1, 2, 3}}, 1, 2, 3},
        {"translate", {entry(TransformEntryType::translate, amount(1, 2, 3))}, {{0, 0, 0}}, 1, 2, 3},
        {"translate then scale",
         {entry(TransformEntryType::translate, amount(1, 0, 0)), entry(TransformEntryType::scale, amount(2, 2, 2))},
         {{1, 0, 0}},
         3, 0, 0},
        {"scale then translate",
         {entry(TransformEntryType::scale, amount(2, 2, 2)), entry(TransformEntryType::translate, amount(1, 0, 0))},
         {{1, 0, 0}},
         4, 0, 0},
        {"rotate", {entry(TransformEntryType::rotate, amount(0, 0, halfPi))}, {{1, 0, 0}}, 0, 1, 0},
    };
    // In "translate then scale", (1,0,0) maps to 1·2+1 = 3, so the point is scaled before it is
    // translated. In the reversed list it maps to (1+1)·2 = 4.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TransformList list;
        list.setEntries(c.entries);
        float3 out = apply(list, c.in);
        EXPECT_NEAR(out[0], c.x, 1e-6f);
        EXPECT_NEAR(out[1], c.y, 1e-6f);
        EXPECT_NEAR(out[2], c.z, 1e-6f);
    }
    // Compared exactly, not within a tolerance: an empty list must yield the identity bit for bit.
    TransformList empty;
    geom::matrix m;
    empty.getMatrix(m, nullptr);
    geom::matrix id;
    id.setIdentity();
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(m.v[k], id.v[k]);
    }
}

TEST(TransformList, OverridesAndFormulasChangeTheMatrix) {
    ref<ShaderParameter> offset = amount(1, 0, 0);
    TransformList list;
    list.setEntries({entry(TransformEntryType::translate, offset)});
    ref<ShaderParameterOverrider> overrider(new ShaderParameterOverrider());
    ResolutionTable table;
    ResolutionContext context{overrider.get(), &table};
    // The override is set after setEntries and is still seen, so it is looked up at getMatrix
    // time, keyed by the parameter object itself.
    overrider->setOverride(offset, amount(5, 0, 0));
    EXPECT_EQ(apply(list, {{0, 0, 0}}, &context)[0], 5.0f);
    EXPECT_EQ(apply(list, {{0, 0, 0}})[0], 1.0f);

    // The time atom reads the fake engine's clock, so the translation's x equals engine.time on
    // each call.
    vantrel_test::FakeEngine engine;
    ref<FormulaAtom> time(new FormulaAtom(FormulaAtomType::time));
    ref<FormulaAtom> zero(new FormulaAtom(0.0f));
    ref<ShaderParameter> scroll(new ShaderParameter(FormulaVector{time, zero, zero}));
    TransformList moving;
    moving.setEntries({entry(TransformEntryType::translate, scroll)});
    engine.time = 0.5;
    EXPECT_EQ(apply(moving, {{0, 0, 0}})[0], 0.5f);
    engine.time = 1.5;
    EXPECT_EQ(apply(moving, {{0, 0, 0}})[0], 1.5f);
}

TEST(TransformEntry, ParameterMustBeFloat3) {
    ref<TransformEntry> e(new TransformEntry());
    ref<ShaderParameter> ok = amount(1, 1, 1);
    e->setParameter(ok);
    // A rejected float4 parameter throws and leaves the earlier parameter in place.
    try {
        e->setParameter(ref<ShaderParameter>(new ShaderParameter(ShaderValueType::float4)));
        FAIL();
    } catch (const InvalidArgumentException& ex) {
        EXPECT_EQ(ex.getMessage(), "TransformEntry parameter must be a float3");
    }
    EXPECT_EQ(e->parameter.get(), ok.get());
}

// A parameterless entry and a null entry both pass setEntries; the fault shows only when getMatrix
// throws.
TEST(TransformList, EntryWithoutParameterFailsInsteadOfCrashing) {
    TransformList list;
    list.setEntries({ref<TransformEntry>(new TransformEntry())});
    geom::matrix m;
    EXPECT_THROW(list.getMatrix(m, nullptr), InvalidStateException);
    list.setEntries({ref<TransformEntry>()});
    EXPECT_THROW(list.getMatrix(m, nullptr), InvalidStateException);
}
