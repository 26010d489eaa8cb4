/*
 * Tests shader templates and their instances. makeTemplate builds a RealShader whose PassRefs
 * point at fresh Pass objects, and an IndirectShader wraps it. Each instantiate() call is expected
 * to yield a shader named after the template plus a global counter. The copy gets new PassRefs
 * owned by itself that still point at the template's Pass objects, and an overrider seeded from
 * the template's but separate from it. Pass::clone and deepClone are checked for sharing versus
 * copying render states, and a null target must make instantiate throw.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/cpp/video/shader.h"
#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/util.h"

using namespace tovak;
using namespace tovak::engine::video::shader;

namespace {

// Pass i gets priority i and its PassRef priority 10 * i, so with passes = 2 the refs carry 0 and
// 10 and a copy placed at the wrong index would fail the priority check. Each PassRef is created
// with the template as its owner.
ref<RealShader> makeTemplate(const std::string& name, int passes) {
    ref<RealShader> s(new RealShader(name));
    for (int i = 0; i < passes; ++i) {
        ref<Pass> pass(new Pass());
        pass->priority = i;
        pass->renderStates = new RenderStateSet();
        ref<PassRef> r(new PassRef(s.get()));
        r->pass = pass;
        r->priority = 10 * i;
        s->passRefs.push_back(r);
    }
    return s;
}

ref<ShaderParameter> colour(float r) {
    return ref<ShaderParameter>(new ShaderParameter(ShaderValue(geom::float4{{r, 0, 0, 1}})));
}

}  // namespace

TEST(Shader, InstancesAreNamedAndIndependent) {
    ref<RealShader> tmpl = makeTemplate("texture_nearest", 2);
    ref<ShaderParameter> tint = colour(1);
    ref<ShaderParameter> preset = colour(0.5f);
    tmpl->overrider->setOverride(tint, preset);
    ref<IndirectShader> handle(new IndirectShader(tmpl));

    // The counter is global and other tests may have moved it, so names are checked against its
    // value read here: the two calls must produce n and n + 1 and leave it at n + 2.
    const int n = getShaderInstanceCounter();
    ref<IndirectShader> first = handle->instantiate();
    ref<IndirectShader> second = handle->instantiate();
    EXPECT_EQ(first->target->name, formatString("texture_nearest-%d", n));
    EXPECT_EQ(second->target->name, formatString("texture_nearest-%d", n + 1));
    EXPECT_EQ(getShaderInstanceCounter(), n + 2);

    for (const ref<IndirectShader>& inst : {first, second}) {
        const RealShader& s = *inst->target;
        ASSERT_EQ(s.passRefs.size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(s.passRefs[i]->pass.get(), tmpl->passRefs[i]->pass.get());
            EXPECT_EQ(s.passRefs[i]->owner, &s);
            EXPECT_EQ(s.passRefs[i]->priority, tmpl->passRefs[i]->priority);
            // A PassRef records its owner, so each instance needs its own refs; only the Pass
            // behind them is shared with the template.
            EXPECT_NE(s.passRefs[i].get(), tmpl->passRefs[i].get());
        }
        // The template's overrides are copied...
        EXPECT_EQ(s.overrider->getOverride(tint.get()), preset.get());
        EXPECT_NE(s.overrider.get(), tmpl->overrider.get());
    }
    // ...and overrides set on one instance stay there.
    ref<ShaderParameter> own = colour(0.25f);
    first->target->overrider->setOverride(tint, own);
    EXPECT_EQ(first->target->overrider->getOverride(tint.get()), own.get());
    EXPECT_EQ(second->target->overrider->getOverride(tint.get()), preset.get());
    EXPECT_EQ(tmpl->overrider->getOverride(tint.get()), preset.get());

    // An instance of an instance appends a second number.
    ref<RealShader> nested = first->target->instantiate();
    EXPECT_EQ(nested->name, formatString("texture_nearest-%d-%d", n, n + 2));
}

TEST(Shader, PassClonesShareOrCopyTheRenderStates) {
    ref<Pass> pass(new Pass());
    pass->renderStates = new RenderStateSet();
    pass->textures[0] = new ShaderParameter(ShaderValueType::texture2d);
    ref<Pass> shallow = pass->clone();
    ref<Pass> deep = pass->deepClone();
    // Only the shallow clone is written to. The original then holds one value, which shows the set
    // is shared, while the deep clone's copied set stays empty.
    shallow->renderStates->setValue(RenderStateId::DEPTH_TEST_ENABLE, ShaderValue(true));
    EXPECT_EQ(pass->renderStates->values.size(), 1u);
    EXPECT_TRUE(deep->renderStates->values.empty());
    EXPECT_EQ(shallow->textures.at(0).get(), pass->textures.at(0).get());
    // The texture parameter is the same object in both clones, so deepClone copies the render
    // states but not the textures.
    EXPECT_EQ(deep->textures.at(0).get(), pass->textures.at(0).get());
}

TEST(Shader, IndirectWithoutTargetCannotInstantiate) {
    // Built with an empty ref as target, which the braces pass to the constructor.
    IndirectShader empty{ref<RealShader>()};
    EXPECT_THROW(empty.instantiate(), NullPointerException);
    RealShader bare("bare");
    // A shader without any passes still instantiates and gives a copy with an empty pass list.
    EXPECT_TRUE(bare.instantiate()->passRefs.empty());
}
