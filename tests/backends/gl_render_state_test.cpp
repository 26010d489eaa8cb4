// Render states to OpenGL: the enumeration tables (headless), and the
// states as the GL holds them after they are set.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstring>

#include "engine/cpp/video/gl_video/gl_render_state.h"
#include "tests/backends/gl_display_fixture.h"

namespace vantrel_test {
namespace {

using tovak::engine::video::gl_video::toGLBlendFunc;
using tovak::engine::video::gl_video::toGLCompareFunc;
using tovak::engine::video::gl_video::toGLCullMode;
using tovak::engine::video::gl_video::toGLFillMode;
using tovak::engine::video::gl_video::toGLTextureAddressFunc;
using tovak::engine::video::gl_video::toGLTextureMagFilter;
using tovak::engine::video::gl_video::toGLTextureMinFilter;

// Each table pairs an engine value, wrapped in ShaderValue as the display receives it, with the GL
// enum its conversion must return. The three mirror-clamp entries are compared against the raw
// numbers shown.
TEST(RenderStateTables, EnumerationsMapToTheirGLValues) {
    const std::pair<CompareFunc::t, GLenum> compare[] = {
        {CompareFunc::NEVER, GL_NEVER},     {CompareFunc::LESS, GL_LESS},         {CompareFunc::EQUAL, GL_EQUAL},
        {CompareFunc::LESSEQUAL, GL_LEQUAL}, {CompareFunc::GREATER, GL_GREATER}, {CompareFunc::NOTEQUAL, GL_NOTEQUAL},
        {CompareFunc::GREATEREQUAL, GL_GEQUAL}, {CompareFunc::ALWAYS, GL_ALWAYS}};
    for (auto& c : compare) {
        EXPECT_EQ(c.second, toGLCompareFunc(ShaderValue(c.first))) << c.first;
    }
    const std::pair<BlendFunc::t, GLenum> blend[] = {{BlendFunc::ZERO, GL_ZERO},
                                                     {BlendFunc::ONE_MINUS_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR},
                                                     {BlendFunc::SRC_ALPHA, GL_SRC_ALPHA},
                                                     {BlendFunc::SRC_ALPHA_SATURATE, GL_SRC_ALPHA_SATURATE}};
    for (auto& b : blend) {
        EXPECT_EQ(b.second, toGLBlendFunc(ShaderValue(b.first))) << b.first;
    }
    const std::pair<TextureAddressFunc::t, GLenum> address[] = {
        {TextureAddressFunc::REPEAT, GL_REPEAT},
        {TextureAddressFunc::CLAMP, GL_CLAMP},
        {TextureAddressFunc::CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE},
        {TextureAddressFunc::CLAMP_TO_BORDER, GL_CLAMP_TO_BORDER},
        {TextureAddressFunc::MIRRORED_REPEAT, GL_MIRRORED_REPEAT},
        {TextureAddressFunc::MIRROR_CLAMP, 0x8742},
        {TextureAddressFunc::MIRROR_CLAMP_TO_EDGE, 0x8743},
        {TextureAddressFunc::MIRROR_CLAMP_TO_BORDER, 0x8912}};
    for (auto& a : address) {
        EXPECT_EQ(a.second, toGLTextureAddressFunc(ShaderValue(a.first))) << a.first;
    }
    EXPECT_EQ(GLenum(GL_LINEAR_MIPMAP_NEAREST),
              toGLTextureMinFilter(ShaderValue(TextureMinFilter::LINEAR_MIPMAP_NEAREST)));
    EXPECT_EQ(GLenum(GL_NEAREST_MIPMAP_LINEAR),
              toGLTextureMinFilter(ShaderValue(TextureMinFilter::NEAREST_MIPMAP_LINEAR)));
    EXPECT_EQ(GLenum(GL_LINEAR), toGLTextureMagFilter(ShaderValue(TextureMagFilter::LINEAR)));
    EXPECT_EQ(GLenum(GL_NONE), toGLCullMode(ShaderValue(CullMode::NONE)));
    // Cull mode CW gives GL_CCW, the winding kept as front facing rather than the one dropped. The
    // culling test below draws with this.
    EXPECT_EQ(GLenum(GL_CCW), toGLCullMode(ShaderValue(CullMode::CW)));
    EXPECT_EQ(GLenum(GL_POINT), toGLFillMode(ShaderValue(FillMode::POINT)));
    EXPECT_EQ(GLenum(GL_LINE), toGLFillMode(ShaderValue(FillMode::WIREFRAME)));
}

// RANDOM yields GL_LINE or GL_FILL on each call, never GL_POINT. Across 200 calls the test expects
// both results to appear, so it counts on the choice varying between calls.
TEST(RenderStateTables, RandomFillIsLinesOrFilledNeverPoints) {
    int lines = 0;
    for (int i = 0; i < 200; ++i) {
        GLenum mode = toGLFillMode(ShaderValue(FillMode::RANDOM));
        ASSERT_TRUE(mode == GL_LINE || mode == GL_FILL);
        lines += mode == GL_LINE;
    }
    EXPECT_GT(lines, 0);
    EXPECT_LT(lines, 200);
}

// The payload word is overwritten with 99, which is outside every table. Each of the three
// conversions must end the process with a message naming its own enumeration and the value.
TEST(RenderStateTablesDeathTest, ValueOutsideItsTableEndsTheProcess) {
    ShaderValue bad(CompareFunc::LESS);
    static_cast<ShaderValue::Payload*>(bad.data())->word = 99;
    EXPECT_DEATH(toGLCompareFunc(bad), "unknown CompareFunc '99'");
    EXPECT_DEATH(toGLBlendFunc(bad), "unknown BlendFunc '99'");
    EXPECT_DEATH(toGLFillMode(bad), "unknown FillMode '99'");
}

using GlRenderState = GlDisplayFixture;

// Reads one integer GL state, starting from 0.
GLint getInt(GLenum name) {
    GLint v = 0;
    glGetIntegerv(name, &v);
    return v;
}

// Source and destination factors are separate states but reach the GL as one pair. Whichever is
// set second must leave the first in place, in both orders.
TEST_F(GlRenderState, BlendFactorsMayComeInEitherOrder) {
    display->gd_setRenderState(RenderStateId::DST_BLEND, ShaderValue(BlendFunc::ONE_MINUS_SRC_ALPHA));
    display->gd_setRenderState(RenderStateId::SRC_BLEND, ShaderValue(BlendFunc::ONE));
    EXPECT_EQ(GL_ONE, getInt(GL_BLEND_SRC));
    EXPECT_EQ(GL_ONE_MINUS_SRC_ALPHA, getInt(GL_BLEND_DST));
    display->gd_setRenderState(RenderStateId::SRC_BLEND, ShaderValue(BlendFunc::DST_COLOR));
    display->gd_setRenderState(RenderStateId::DST_BLEND, ShaderValue(BlendFunc::ZERO));
    EXPECT_EQ(GL_DST_COLOR, getInt(GL_BLEND_SRC));
    EXPECT_EQ(GL_ZERO, getInt(GL_BLEND_DST));
}

// Function and reference also reach the GL together. Changing the function after the reference
// must keep 0.25.
TEST_F(GlRenderState, AlphaFunctionAndReferenceAreKeptApart) {
    display->gd_setRenderState(RenderStateId::ALPHA_FUNC, ShaderValue(CompareFunc::GREATER));
    display->gd_setRenderState(RenderStateId::ALPHA_REF, ShaderValue(0.25f));
    display->gd_setRenderState(RenderStateId::ALPHA_FUNC, ShaderValue(CompareFunc::NOTEQUAL));
    EXPECT_EQ(GL_NOTEQUAL, getInt(GL_ALPHA_TEST_FUNC));
    GLfloat ref = 0;
    glGetFloatv(GL_ALPHA_TEST_REF, &ref);
    EXPECT_FLOAT_EQ(0.25f, ref);
}

TEST_F(GlRenderState, FixedStatesReachTheGL) {
    display->gd_setRenderState(RenderStateId::DEPTH_TEST_ENABLE, ShaderValue(true));
    display->gd_setRenderState(RenderStateId::DEPTH_WRITE_ENABLE, ShaderValue(false));
    display->gd_setRenderState(RenderStateId::DEPTH_FUNC, ShaderValue(CompareFunc::GREATER));
    display->gd_setRenderState(RenderStateId::FILL_MODE, ShaderValue(FillMode::WIREFRAME));
    display->gd_setRenderState(RenderStateId::POLYGON_SMOOTH, ShaderValue(true));
    display->gd_setRenderState(RenderStateId::FF_COLOR, ShaderValue(geom::float4{{0.25f, 0.5f, 0.75f, 1.0f}}));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(GL_FALSE, getInt(GL_DEPTH_WRITEMASK));
    EXPECT_EQ(GL_GREATER, getInt(GL_DEPTH_FUNC));
    GLint modes[2] = {0, 0};
    // GL_POLYGON_MODE returns two values, front first. Only the front is checked.
    glGetIntegerv(GL_POLYGON_MODE, modes);
    EXPECT_EQ(GL_LINE, modes[0]);
    EXPECT_TRUE(glIsEnabled(GL_POLYGON_SMOOTH));
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    // Only the green channel of the colour is compared.
    EXPECT_FLOAT_EQ(0.5f, colour[1]);
    EXPECT_NO_THROW(display->gd_checkError());
}

// The quad fills the whole window. The counter-clockwise quad stays white, and the clockwise one
// is culled, leaving the black clear colour at the centre.
TEST_F(GlRenderState, CullingClockwiseDropsTheClockwiseQuadOnly) {
    for (bool flipped : {false, true}) {
        SCOPED_TRACE(flipped ? "clockwise" : "counter-clockwise");
        ref<Pass> pass = colourPass(1, 1, 1);
        pass->renderStates->setValue(RenderStateId::CULL_MODE, ShaderValue(CullMode::CW));
        ref<ISimple3DPrimitive> q = quad(-1, -1, 1, 1, 0, shaderOf({pass}), true, flipped);
        display->setVideoRoots({});
        display->setVideoRoot(ref<IVideoRoot>(rootOf({ref<IEntity>(q.get())}).get()));
        display->update();
        if (flipped) {
            EXPECT_PIXEL(32, 32, 0, 0, 0);
        } else {
            EXPECT_PIXEL(32, 32, 255, 255, 255);
        }
    }
}

TEST_F(GlRenderState, SamplerStatesGoToTheirUnitsTexture) {
    // Sampler 3 is used, so the test needs multitexture and at least four units.
    if (!display->hasMultitexture() || display->getTextureUnitCount() < 4) {
        GTEST_SKIP() << "fewer than four texture units";
    }
    GLuint names[2];
    glGenTextures(2, names);
    // The texture is bound on unit 3 by a direct GL call. Setting the SAMPLER3 states must leave
    // unit 3 active and change that texture.
    glActiveTextureARB(GL_TEXTURE3_ARB);
    glBindTexture(GL_TEXTURE_2D, names[0]);
    display->gd_setRenderState(RenderStateId::SAMPLER3_MIN_FILTER, ShaderValue(TextureMinFilter::LINEAR));
    display->gd_setRenderState(RenderStateId::SAMPLER3_ADDRESS_U, ShaderValue(TextureAddressFunc::CLAMP_TO_EDGE));
    EXPECT_EQ(GL_TEXTURE3_ARB, getInt(GL_ACTIVE_TEXTURE_ARB));
    EXPECT_EQ(GL_LINEAR, [] { GLint v; glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &v); return v; }());
    EXPECT_EQ(GL_CLAMP_TO_EDGE, [] { GLint v; glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &v); return v; }());

    // With units limited to 4, sampler 5 makes no call: the active unit
    // stays where it was.
    display->limitTextureUnits(4);
    // Selects unit 1 directly, so the check below can tell whether the display switched units.
    glActiveTextureARB(GL_TEXTURE1_ARB);
    display->gd_setRenderState(RenderStateId::SAMPLER5_MIN_FILTER, ShaderValue(TextureMinFilter::LINEAR));
    EXPECT_EQ(GL_TEXTURE1_ARB, getInt(GL_ACTIVE_TEXTURE_ARB));
    glDeleteTextures(2, names);
    EXPECT_NO_THROW(display->gd_checkError());
}

TEST_F(GlRenderState, WrapRIsSetOnlyWithTexture3D) {
    GLuint name;
    glGenTextures(1, &name);
    glActiveTextureARB(GL_TEXTURE0_ARB);
    glBindTexture(GL_TEXTURE_2D, name);
    display->gd_setRenderState(RenderStateId::SAMPLER0_ADDRESS_W, ShaderValue(TextureAddressFunc::CLAMP_TO_EDGE));
    GLint wrap = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_R, &wrap);
    // With 3D textures, the W address sets GL_TEXTURE_WRAP_R on the bound texture. Otherwise the
    // texture keeps GL's default, GL_REPEAT.
    EXPECT_EQ(display->hasTexture3D() ? GL_CLAMP_TO_EDGE : GL_REPEAT, wrap);
    glDeleteTextures(1, &name);
}

// The display keeps what it set: a value already in force makes no GL
// call; after something else changed the GL and the display was told to
// forget, the value is set again.
TEST_F(GlRenderState, StateAlreadyInForceIsNotSetAgainUntilForgotten) {
    GLuint name;
    glGenTextures(1, &name);
    // Bound through the display so it knows which texture unit 0 holds, which the sampler case
    // needs.
    display->gd_bindTexture(0, name);
    struct Case {
        RenderStateId::t id;
        ShaderValue value;
        void (*outside)();  // the change made behind the display's back
        bool (*inForce)();  // the value is the GL's
    };
    // Each case pairs a state and value with a GL call that undoes it behind the display, and with
    // a check that reads the GL back. The cull case needs culling enabled and a GL_CCW front face.
    const Case cases[] = {
        {RenderStateId::DEPTH_TEST_ENABLE, ShaderValue(true), [] { glDisable(GL_DEPTH_TEST); },
         [] { return glIsEnabled(GL_DEPTH_TEST) == GL_TRUE; }},
        {RenderStateId::CULL_MODE, ShaderValue(CullMode::CW), [] { glFrontFace(GL_CW); },
         [] { return glIsEnabled(GL_CULL_FACE) && getInt(GL_FRONT_FACE) == GL_CCW; }},
        {RenderStateId::SRC_BLEND, ShaderValue(BlendFunc::DST_COLOR), [] { glBlendFunc(GL_ONE, GL_ONE); },
         [] { return getInt(GL_BLEND_SRC) == GL_DST_COLOR; }},
        {RenderStateId::ALPHA_REF, ShaderValue(0.5f), [] { glAlphaFunc(GL_GREATER, 0.0f); },
         [] {
             GLfloat ref = 0;
             glGetFloatv(GL_ALPHA_TEST_REF, &ref);
             return ref == 0.5f;
         }},
        {RenderStateId::FF_COLOR, ShaderValue(geom::float4{{0.25f, 0.5f, 0.75f, 1.0f}}), [] { glColor4f(0, 0, 0, 0); },
         [] {
             GLfloat c[4];
             glGetFloatv(GL_CURRENT_COLOR, c);
             return c[1] == 0.5f;
         }},
        {RenderStateId::SAMPLER0_MIN_FILTER, ShaderValue(TextureMinFilter::LINEAR),
         [] { glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST); },
         [] {
             GLint v = 0;
             glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &v);
             return v == GL_LINEAR;
         }},
    };
    // Each case runs three sets. The first makes calls and takes effect. The identical second
    // makes none. After the outside change, the GL differs from what the display holds, so
    // forgetGLState must come before the third set, which makes calls again and restores the
    // value.
    for (const Case& c : cases) {
        SCOPED_TRACE(RenderStateId::toString(c.id));
        uint32_t before = display->getGLStateCalls();
        display->gd_setRenderState(c.id, c.value);
        EXPECT_LT(before, display->getGLStateCalls());
        EXPECT_TRUE(c.inForce());
        before = display->getGLStateCalls();
        display->gd_setRenderState(c.id, c.value);
        EXPECT_EQ(before, display->getGLStateCalls());
        c.outside();
        display->forgetGLState();
        before = display->getGLStateCalls();
        display->gd_setRenderState(c.id, c.value);
        EXPECT_LT(before, display->getGLStateCalls());
        EXPECT_TRUE(c.inForce());
    }
    glDeleteTextures(1, &name);
    EXPECT_NO_THROW(display->gd_checkError());
}

// Sampler states belong to the texture bound: a second texture takes its
// own calls, and the first keeps its value when bound again.
TEST_F(GlRenderState, SamplerStatesAreKeptPerTexture) {
    GLuint names[2];
    glGenTextures(2, names);
    const ShaderValue linear(TextureMinFilter::LINEAR);
    display->gd_bindTexture(0, names[0]);
    display->gd_setRenderState(RenderStateId::SAMPLER0_MIN_FILTER, linear);
    // The second texture has no known filter, so the same value costs calls.
    display->gd_bindTexture(0, names[1]);
    uint32_t before = display->getGLStateCalls();
    display->gd_setRenderState(RenderStateId::SAMPLER0_MIN_FILTER, linear);
    EXPECT_LT(before, display->getGLStateCalls());
    // Back on the first texture, the filter is already known and no call is made.
    display->gd_bindTexture(0, names[0]);
    before = display->getGLStateCalls();
    display->gd_setRenderState(RenderStateId::SAMPLER0_MIN_FILTER, linear);
    EXPECT_EQ(before, display->getGLStateCalls());
    // Binds each texture directly to confirm that both hold GL_LINEAR.
    for (GLuint name : names) {
        glBindTexture(GL_TEXTURE_2D, name);
        GLint v = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &v);
        EXPECT_EQ(GL_LINEAR, v);
    }
    glDeleteTextures(2, names);
}

// A texture made straight after a reset, before anything selected a unit,
// is known with the filter its upload gave it: a pass asking for GL's
// default minification filter (which a single level cannot satisfy) gets
// it, and the quad draws untextured, as from an incomplete texture.
TEST_F(GlRenderState, TextureMadeBeforeAnyUnitWasSelectedTakesThePassFilter) {
    ref<Image> image(new Image(2, 2, PixelFormat::RGB));
    const uint8_t red[] = {255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0};
    std::memcpy(image->pixels, red, sizeof(red));
    ref<ITexture> texture = display->createTexture(image, 0);
    // An empty default set leaves the pass's sampler state as the only request for a filter.
    display->setDefaultRenderStateSet(ref<RenderStateSet>());
    ref<Pass> pass = colourPass(1, 1, 1);
    pass->renderStates->setValue(RenderStateId::SAMPLER0_MIN_FILTER,
                                 ShaderValue(TextureMinFilter::NEAREST_MIPMAP_LINEAR));
    pass->textures[0] = ref<ShaderParameter>(new ShaderParameter(ShaderValue(texture.get())));
    ref<ISimple3DPrimitive> q = quad(-1, -1, 1, 1, 0, shaderOf({pass}));
    display->setVideoRoot(ref<IVideoRoot>(rootOf({ref<IEntity>(q.get())}).get()));
    display->update();
    // Selects unit 0 again, where units exist, so the query reads unit 0's binding.
    if (display->hasMultitexture()) {
        glActiveTextureARB(GL_TEXTURE0_ARB);
    }
    GLint filter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    EXPECT_EQ(GL_NEAREST_MIPMAP_LINEAR, filter);
    EXPECT_PIXEL(32, 32, 255, 255, 255);
}

TEST_F(GlRenderState, FailingParameterKeepsTheDefaultAndTheFrameGoesOn) {
    // The pass has no value of its own except the FF_COLOR slot below.
    ref<Pass> pass(new Pass());
    pass->renderStates = ref<RenderStateSet>(new RenderStateSet());
    // A slot without a value fails to resolve.
    pass->renderStates->setParameter(RenderStateId::FF_COLOR,
                                     ref<ShaderParameter>(new ShaderParameter(ShaderValueType::float4)));
    ref<ISimple3DPrimitive> q = quad(-1, -1, 1, 1, 0, shaderOf({pass}));
    display->setVideoRoot(ref<IVideoRoot>(rootOf({ref<IEntity>(q.get())}).get()));
    EXPECT_NO_THROW(display->update());
    // The default FF_COLOR is white.
    EXPECT_PIXEL(32, 32, 255, 255, 255);
}

}  // namespace
}  // namespace vantrel_test
