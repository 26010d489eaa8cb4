// The render templates: parameters, render-state sets, passes, transform
// lists and template shaders.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/cpp/media/media_util.h"
#include "tests/game_data/media_test_support.h"

using namespace vantrel_test;
using shader::RenderStateId;

namespace {

// The env member is built before SetUp runs, so init_media builds the catalogue against that
// environment's display, drivers and file systems. A skip in SetUp also skips the test body.
class MediaTemplates : public ::testing::Test {
protected:
    void SetUp() override {
        VANTREL_REQUIRE_DATA_TREE();
        init_media();
        ASSERT_TRUE(g_media);
    }
    MediaEnvironment env;
};

// Keeps only the render-state ids that a set assigns, so the comparisons below ignore the assigned
// values.
std::set<int> valueIds(const shader::RenderStateSet& s) {
    std::set<int> ids;
    for (const auto& v : s.values) ids.insert(v.first);
    return ids;
}

}  // namespace

// Indices are checked by number. 0 is a static opaque magenta and 1 is a texture slot with no
// static value. 3 and 4 default to the catalogue's default texture, and 2, 5 and 6 are float3
// statics checked at one component each.
TEST_F(MediaTemplates, TemplateParameters) {
    ref<ShaderParameter>* p = g_media->mTemplateParams;
    expectFloat4(p[0]->getStaticValue().getFloat4(), 1, 0, 1, 1);
    EXPECT_FALSE(p[1]->isStaticValue());
    EXPECT_EQ(p[1]->getValueType(), shader::ShaderValueType::texture2d);
    EXPECT_EQ(p[3]->getStaticValue().getTexture2d(), g_media->mDefaultTexture.get());
    EXPECT_EQ(p[4]->getStaticValue().getTexture2d(), g_media->mDefaultTexture.get());
    EXPECT_EQ(p[2]->getStaticValue().getFloat3()[2], 0.0f);
    EXPECT_EQ(p[5]->getStaticValue().getFloat3()[0], 1.0f);
    EXPECT_EQ(p[6]->getStaticValue().getFloat3()[1], 0.0f);
}

TEST_F(MediaTemplates, RenderStateSets) {
    using Id = RenderStateId;
    const int MAG = Id::SAMPLER0_MAG_FILTER, MIN = Id::SAMPLER0_MIN_FILTER, BLEND = Id::ALPHA_BLEND_ENABLE;
    // Row i is the set of state ids that set i assigns; sets 7 and 9 assign none.
    const std::set<int> expected[12] = {
        {MAG, MIN},        {MAG, MIN},        {MAG, MIN, BLEND}, {MAG, MIN, BLEND}, {MAG, MIN, BLEND},
        {MAG, MIN, BLEND}, {MAG, MIN, BLEND}, {},                {BLEND},           {},
        {MAG, MIN, BLEND, Id::SAMPLER0_ADDRESS_U, Id::SAMPLER0_ADDRESS_V},          {MAG, MIN, BLEND}};
    // Sets flagged true carry FF_COLOR as a parameter bound to template parameter 0, not as a
    // fixed value.
    const bool colour[12] = {false, false, false, false, false, true, true, true, true, true, false, true};
    ref<RenderStateSet>* sets = g_media->mRenderStates;
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(valueIds(*sets[i]), expected[i]) << i;
        EXPECT_EQ(sets[i]->parameters.count(Id::FF_COLOR), colour[i] ? 1u : 0u) << i;
        if (colour[i]) {
            EXPECT_EQ(sets[i]->parameters.at(Id::FF_COLOR), g_media->mTemplateParams[0]) << i;
        }
        // Pass i uses set i, so the pass table and the set table share one index.
        EXPECT_EQ(g_media->mPasses[i]->renderStates, sets[i]) << i;
        EXPECT_EQ(g_media->mPasses[i]->priority, 0);
        // Compares pointers against every earlier set. Twelve sets give 66 checks that no two
        // indices share one object.
        for (int j = 0; j < i; ++j) EXPECT_NE(sets[i], sets[j]);
    }
    EXPECT_EQ(sets[0]->values.at(Id::SAMPLER0_MAG_FILTER).getTextureMagFilter(), shader::TextureMagFilter::NEAREST);
    EXPECT_EQ(sets[1]->values.at(Id::SAMPLER0_MIN_FILTER).getTextureMinFilter(), shader::TextureMinFilter::LINEAR);
    EXPECT_EQ(sets[11]->values.at(Id::SAMPLER0_MIN_FILTER).getTextureMinFilter(), shader::TextureMinFilter::NEAREST);
    EXPECT_EQ(sets[10]->values.at(Id::SAMPLER0_ADDRESS_U).getTextureAddressFunc(), shader::TextureAddressFunc::CLAMP);
    EXPECT_TRUE(sets[8]->values.at(Id::ALPHA_BLEND_ENABLE).getBoolean());
}

// Passes 0 to 6 sample TEXTURE, 7 to 9 sample nothing, 10 samples OBJECT_TEXTURE and 11 samples
// FRAME_TEXTURE. The cull-mode write on pass 5's set must not appear in pass 2's set.
TEST_F(MediaTemplates, ClonedPassesShareTheTextureButNotTheSet) {
    ref<Pass>* passes = g_media->mPasses;
    for (int i = 0; i <= 6; ++i) {
        EXPECT_EQ(passes[i]->textures.at(0), g_media->mTemplateParams[TemplateParam::TEXTURE]) << i;
    }
    for (int i = 7; i <= 9; ++i) EXPECT_TRUE(passes[i]->textures.empty()) << i;
    EXPECT_EQ(passes[10]->textures.at(0), g_media->mTemplateParams[TemplateParam::OBJECT_TEXTURE]);
    EXPECT_EQ(passes[11]->textures.at(0), g_media->mTemplateParams[TemplateParam::FRAME_TEXTURE]);
    passes[5]->renderStates->setValue(RenderStateId::CULL_MODE, shader::ShaderValue(shader::CullMode::CW));
    EXPECT_EQ(passes[2]->renderStates->values.count(RenderStateId::CULL_MODE), 0u);
    // Removes the value again so that pass 5's set ends as it began.
    passes[5]->renderStates->remove(RenderStateId::CULL_MODE);
}

TEST_F(MediaTemplates, TextureTransformLists) {
    ref<Pass>* passes = g_media->mPasses;
    const auto T0 = shader::SpecialValueId::texture0;
    for (int i : {0, 1, 2, 3, 5, 6, 7, 8}) EXPECT_TRUE(passes[i]->transformLists.empty()) << i;
    // Passes 9 and 11 hold the same list object, not two equal lists.
    EXPECT_EQ(passes[9]->transformLists.at(T0), passes[11]->transformLists.at(T0));
    ASSERT_EQ(passes[10]->transformLists.at(T0)->entries.size(), 6u);
    ASSERT_EQ(passes[4]->transformLists.at(T0)->entries.size(), 3u);
    EXPECT_EQ(passes[10]->transformLists.at(T0)->entries[3]->parameter, g_media->mTemplateParams[TemplateParam::ROTATION]);

    // The item-object list maps the unit square into the corner square; a
    // half turn turns it about the square's middle.
    shader::ResolutionTable table;
    // With an empty table and no overrider, every parameter resolves to its static value. The
    // unrotated list therefore sends (1, 1) to (0.625, 0.625).
    shader::ResolutionContext context;
    context.table = &table;
    geom::matrix m;
    passes[10]->transformLists.at(T0)->computeMatrix(m, &context);
    geom::float3 out;
    m.transformPoint(geom::float3{{1, 1, 0}}, out);
    EXPECT_NEAR(out[0], 0.625f, 1e-6f);
    EXPECT_NEAR(out[1], 0.625f, 1e-6f);
    // Overriding ROTATION with (0, 0, pi) gives a half turn about z. About the square's middle
    // (0.3125, 0.3125), the point (0.625, 0.625) goes to 2·0.3125 − 0.625 = 0 on each axis.
    ref<shader::ShaderParameterOverrider> turn(new shader::ShaderParameterOverrider());
    turn->setOverride(g_media->mTemplateParams[TemplateParam::ROTATION],
                      ref<ShaderParameter>(new ShaderParameter(shader::ShaderValue(geom::float3{{0, 0, geom::pi}}))));
    context.overrider = turn.get();
    passes[10]->transformLists.at(T0)->computeMatrix(m, &context);
    m.transformPoint(geom::float3{{1, 1, 0}}, out);
    EXPECT_NEAR(out[0], 0.0f, 1e-6f);
    EXPECT_NEAR(out[1], 0.0f, 1e-6f);
    // The corner rotation turns about (0.3125, 0.3125).
    passes[4]->transformLists.at(T0)->computeMatrix(m, &context);
    m.transformPoint(geom::float3{{0.3125f, 0.3125f, 0}}, out);
    EXPECT_NEAR(out[0], 0.3125f, 1e-6f);
    m.transformPoint(geom::float3{{0, 0, 0}}, out);
    EXPECT_NEAR(out[0], 0.625f, 1e-6f);
    EXPECT_NEAR(out[1], 0.625f, 1e-6f);
}

// Names follow the shader index order. Each of the first nine shaders wraps pass k alone, at
// priority 0, with an empty overrider.
TEST_F(MediaTemplates, TemplateShaders) {
    const char* names[] = {"texture_nearest",       "texture_linear",           "texture_nearest_alpha",
                           "texture_linear_alpha",  "texture_linear_alpha_rotation", "texture_nearest_alpha_color",
                           "texture_linear_alpha_color", "color",               "color_alpha",
                           "item_3pass"};
    for (int k = 0; k < 10; ++k) {
        const ref<shader::RealShader>& s = g_media->mShaders[k]->target;
        EXPECT_EQ(s->name, names[k]);
        EXPECT_EQ(s->priority, 0);
        if (k < 9) {
            ASSERT_EQ(s->passRefs.size(), 1u);
            EXPECT_EQ(s->passRefs[0]->pass, g_media->mPasses[k]);
            EXPECT_EQ(s->passRefs[0]->priority, 0);
            EXPECT_EQ(s->overrider->size(), 0u);
        }
    }
    // The item shader draws passes 9, 10 and 11 at priorities 10, 20 and 30. Each pass reference
    // points back to the shader that owns it.
    const ref<shader::RealShader>& item = g_media->mShaders[MediaShader::ITEM_3PASS]->target;
    ASSERT_EQ(item->passRefs.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(item->passRefs[i]->pass, g_media->mPasses[9 + i]);
        EXPECT_EQ(item->passRefs[i]->priority, 10 * (i + 1));
        EXPECT_EQ(item->passRefs[i]->owner, item.get());
    }
    // Resolved in the template, parameter 1 gives a texture 64 pixels wide, loaded with mip levels
    // -1.
    ITexture* backdrop = resolveIn(g_media->mShaders[MediaShader::ITEM_3PASS], g_media->mTemplateParams[1])->getTexture2d();
    ASSERT_TRUE(backdrop);
    EXPECT_EQ(backdrop->getSize().width, 64);
    EXPECT_EQ(textureRecord(env, backdrop).mipLevels, -1);
}

// With nothing overridden, an instance resolves to the template's statics: magenta for colour, and
// the default texture for parameters 3 and 4.
TEST_F(MediaTemplates, ColourInstancesWithoutOverridesDrawMagenta) {
    for (int k : {MediaShader::COLOR, MediaShader::COLOR_ALPHA}) {
        ref<IndirectShader> s = g_media->mShaders[k]->instantiate();
        expectFloat4(resolveIn(s, g_media->mTemplateParams[0])->getFloat4(), 1, 0, 1, 1);
    }
    ref<IndirectShader> item = g_media->mShaders[MediaShader::ITEM_3PASS]->instantiate();
    EXPECT_EQ(resolveIn(item, g_media->mTemplateParams[3])->getTexture2d(), g_media->mDefaultTexture.get());
    EXPECT_EQ(resolveIn(item, g_media->mTemplateParams[4])->getTexture2d(), g_media->mDefaultTexture.get());
}

TEST_F(MediaTemplates, ItemPassesAreDrawnInPriorityOrder) {
    // An item instance whose pass references were appended in reverse order
    // still draws backdrop, object, frame.
    ref<IndirectShader> s = g_media->mShaders[MediaShader::ITEM_3PASS]->instantiate();
    // Reversing the stored order leaves each reference's priority as the only thing that sets the
    // draw order.
    std::reverse(s->target->passRefs.begin(), s->target->passRefs.end());
    ref<ISimple3DPrimitive> p = createMeshPrimitive(makeQuadMesh(geom::float2{{0, 0}}, geom::float2{{1, 1}},
                                                                 geom::float2{{0, 0}}, geom::float2{{1, 1}}));
    p->setShader(s);
    ref<video::ISimple3DVideoRoot> root = g_media->mSimple3D->createVideoRoot();
    root->setEntity(p);
    ref<video::Camera> camera(new video::Camera());
    root->setCamera(camera);
    env.display->setVideoRoot(root);
    env.display->update();
    // The null display records the last frame's items: one per pass of the single quad. Each sort
    // key equals its pass reference's priority, and the items come out in ascending order.
    std::vector<video::generic_display::RenderItem> items = env.display->getLastFrameItems();
    ASSERT_EQ(items.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(items[i].passRef->pass, g_media->mPasses[9 + i]) << i;
        EXPECT_EQ(items[i].sortKey, 10 * (i + 1)) << i;
    }
}
