// The display's frame through OpenGL: clears, entries with their own
// viewports and scissors, the render queue's order, depth, blending,
// textures, static pictures, and the error check.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include "tests/backends/gl_display_fixture.h"
#include "tlib0/cpp/exception.h"

#include <cstring>

namespace vantrel_test {
namespace {

using GlGenericDisplay = GlDisplayFixture;

TEST_F(GlGenericDisplay, WholeSurfaceAndEntryViewportAreClearedEvenForADisabledRoot) {
    // The surface clear is red and the entry's clear blue. The pixels expect blue at x 5 at both
    // heights and red at x 40, so the entry is cleared even though its root is disabled.
    setClear(config->clear, 1.0f, 0.0f, 0.0f);
    ref<ISimple3DVideoRoot> root = rootOf({});
    root->setEnabled(false);
    display->setVideoRoots({entryOf(ref<IVideoRoot>(root.get()), 0, 0, 32, 0, 0.0f, 0.0f, 1.0f)});
    display->update();
    EXPECT_PIXEL(5, 5, 0, 0, 255);
    EXPECT_PIXEL(5, 60, 0, 0, 255);
    EXPECT_PIXEL(40, 30, 255, 0, 0);
}

TEST_F(GlGenericDisplay, EmptyRootListDrawsOnlyTheSurfaceClear) {
    setClear(config->clear, 0.0f, 1.0f, 0.0f);
    // With no entries, update still clears the whole surface.
    display->setVideoRoots({});
    display->update();
    EXPECT_PIXEL(32, 32, 0, 255, 0);
}

TEST_F(GlGenericDisplay, QuadIsDrawnInItsColourIndexedOrNot) {
    for (bool indexed : {true, false}) {
        SCOPED_TRACE(indexed ? "indexed" : "arrays");
        ref<ISimple3DPrimitive> q = quad(-1, -1, 0, 1, 0, shaderOf({colourPass(0, 1, 0)}), indexed);
        // Emptying the list first is needed because setVideoRoot throws once roots are set, and
        // the loop sets one root per round.
        display->setVideoRoots({});
        display->setVideoRoot(ref<IVideoRoot>(rootOf({ref<IEntity>(q.get())}).get()));
        display->update();
        EXPECT_PIXEL(10, 32, 0, 255, 0);
        EXPECT_PIXEL(50, 32, 0, 0, 0);
    }
}

TEST_F(GlGenericDisplay, EachEntryDrawsInItsOwnViewport) {
    ref<ISimple3DVideoRoot> left = rootOf({ref<IEntity>(quad(-1, -1, 1, 1, 0, shaderOf({colourPass(1, 0, 0)})).get())});
    ref<ISimple3DVideoRoot> right = rootOf({ref<IEntity>(quad(-1, -1, 1, 1, 0, shaderOf({colourPass(0, 0, 1)})).get())});
    // The right entry covers only its upper half with the quad's viewport;
    // the quad fills the whole viewport.
    display->setVideoRoots({entryOf(ref<IVideoRoot>(left.get()), 0, 0, 32, 64, 0.5f, 0.5f, 0.5f),
                            entryOf(ref<IVideoRoot>(right.get()), 32, 32, 32, 32, 0.0f, 1.0f, 0.0f)});
    display->update();
    // The left entry's quad covers both its halves, at y 10 and y 50.
    EXPECT_PIXEL(16, 10, 255, 0, 0);
    EXPECT_PIXEL(16, 50, 255, 0, 0);
    EXPECT_PIXEL(48, 48, 0, 0, 255);
    // Below the right entry only the surface clear shows.
    EXPECT_PIXEL(48, 16, 0, 0, 0);
}

TEST_F(GlGenericDisplay, LaterEntryDrawsOverEarlierWhereTheyOverlap) {
    ref<ISimple3DVideoRoot> a = rootOf({});
    ref<ISimple3DVideoRoot> b = rootOf({});
    display->setVideoRoots({entryOf(ref<IVideoRoot>(a.get()), 0, 0, 0, 0, 1, 0, 0),
                            entryOf(ref<IVideoRoot>(b.get()), 16, 16, 32, 32, 0, 0, 1)});
    display->update();
    EXPECT_PIXEL(5, 5, 255, 0, 0);
    EXPECT_PIXEL(32, 32, 0, 0, 255);
}

// Red's pass ends in 0 and blue's in 10. Blue is scheduled first yet appears on top where they
// overlap, because the queue sorts by key and the depth test is off.
TEST_F(GlGenericDisplay, HigherSortKeyIsDrawnLaterWithoutDepthTest) {
    ref<Pass> under = colourPass(1, 0, 0, 1, 0);
    ref<Pass> over = colourPass(0, 0, 1, 1, 10);
    for (const ref<Pass>& p : {under, over}) {
        p->renderStates->setValue(RenderStateId::DEPTH_TEST_ENABLE, ShaderValue(false));
    }
    // Scheduled in the opposite order of their keys.
    ref<ISimple3DPrimitive> top = quad(-0.5f, -0.5f, 1, 1, 0.5f, shaderOf({over}));
    ref<ISimple3DPrimitive> bottom = quad(-1, -1, 0.5f, 0.5f, -0.5f, shaderOf({under}));
    display->setVideoRoot(ref<IVideoRoot>(rootOf({ref<IEntity>(top.get()), ref<IEntity>(bottom.get())}).get()));
    display->update();
    EXPECT_PIXEL(32, 32, 0, 0, 255);
    EXPECT_PIXEL(5, 5, 255, 0, 0);
    EXPECT_PIXEL(60, 60, 0, 0, 255);
}

// With the depth test on, the red quad at z -0.5 keeps the overlap even though the blue one at z
// 0.5 is drawn after it.
TEST_F(GlGenericDisplay, DepthTestKeepsTheNearerQuadDrawnFirst) {
    ref<ISimple3DPrimitive> near = quad(-1, -1, 0.5f, 0.5f, -0.5f, shaderOf({colourPass(1, 0, 0, 1, 0)}));
    ref<ISimple3DPrimitive> far = quad(-0.5f, -0.5f, 1, 1, 0.5f, shaderOf({colourPass(0, 0, 1, 1, 10)}));
    display->setVideoRoot(ref<IVideoRoot>(rootOf({ref<IEntity>(near.get()), ref<IEntity>(far.get())}).get()));
    display->update();
    EXPECT_PIXEL(32, 32, 255, 0, 0);
    EXPECT_PIXEL(60, 60, 0, 0, 255);
}

TEST_F(GlGenericDisplay, BlendingMixesWithWhatIsBelow) {
    ref<Pass> half = colourPass(0, 0, 1, 0.5f, 10);
    half->renderStates->setValue(RenderStateId::ALPHA_BLEND_ENABLE, ShaderValue(true));
    half->renderStates->setValue(RenderStateId::DEPTH_TEST_ENABLE, ShaderValue(false));
    ref<ISimple3DPrimitive> red = quad(-1, -1, 1, 1, 0, shaderOf({colourPass(1, 0, 0)}));
    ref<ISimple3DPrimitive> blue = quad(-1, -1, 1, 1, 0, shaderOf({half}));
    display->setVideoRoot(ref<IVideoRoot>(rootOf({ref<IEntity>(blue.get()), ref<IEntity>(red.get())}).get()));
    display->update();
    // Blue at alpha 0.5 over opaque red weights each by 0.5: 0.5 x 255 is about 128 for red and
    // for blue, and green stays 0.
    EXPECT_PIXEL(32, 32, 128, 0, 128);
}

// Consecutive items under the same GL state are drawn in one GL call, in
// their order and to the same pixels as when each is drawn by itself, each
// in its own colour; an item whose state differs (no blending) takes its
// own call.
TEST_F(GlGenericDisplay, ItemsUnderTheSameStateShareADrawCallAndPaintTheSamePixels) {
    ref<Pass> half = colourPass(0.2f, 0.6f, 1, 0.5f);
    half->renderStates->setValue(RenderStateId::ALPHA_BLEND_ENABLE, ShaderValue(true));
    ref<IndirectShader> shared = shaderOf({half});
    // Made in drawing order: equal items are ordered by their index buffers.
    ref<ISimple3DPrimitive> first = quad(-0.9f, -0.9f, 0.3f, 0.3f, 0, shared);
    ref<ISimple3DPrimitive> second = quad(-0.3f, -0.3f, 0.9f, 0.9f, 0, shared);
    ref<Pass> red = colourPass(1, 0, 0, 0.5f);
    red->renderStates->setValue(RenderStateId::ALPHA_BLEND_ENABLE, ShaderValue(true));
    ref<ISimple3DPrimitive> other = quad(-0.5f, 0.1f, 0.2f, 0.8f, 0, shaderOf({red}));
    ref<ISimple3DPrimitive> opaque = quad(0.5f, -1, 1, -0.5f, 0, shaderOf({colourPass(0, 1, 0)}));
    geom::matrix move;
    move.setTranslation(geom::float3{{0.05f, -0.1f, 0.0f}});
    second->setTransform(move);
    display->setVideoRoot(ref<IVideoRoot>(
        rootOf({ref<IEntity>(first.get()), ref<IEntity>(second.get()), ref<IEntity>(other.get()),
                ref<IEntity>(opaque.get())})
            .get()));

    // The same scene is drawn once without and once with merging, and the whole framebuffer is
    // read back each time. A pack alignment of 1 keeps rows tightly packed so the two byte vectors
    // compare directly.
    std::vector<uint8_t> pixels[2];
    uint32_t glDraws[2];
    for (int merged = 0; merged < 2; ++merged) {
        display->setDrawMergingEnabled(merged == 1);
        display->update();
        // Read right after each update, so each slot holds that frame's GL call count.
        glDraws[merged] = display->getFrameCounters().glDrawCalls;
        pixels[merged].resize(SIZE * SIZE * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, SIZE, SIZE, GL_RGBA, GL_UNSIGNED_BYTE, pixels[merged].data());
    }
    EXPECT_EQ(4u, display->getFrameCounters().drawCalls);
    EXPECT_EQ(4u, glDraws[0]);
    // Merged, the three blended items share one GL call and the opaque item takes the second; the
    // logical draw count stays 4 either way.
    EXPECT_EQ(2u, glDraws[1]);
    EXPECT_TRUE(pixels[0] == pixels[1]);
    // Where the two translucent quads overlap, the second blends over the
    // first.
    EXPECT_PIXEL(36, 24, 38, 115, 191);
    EXPECT_PIXEL(60, 4, 0, 255, 0);
    // Merged drawing leaves no GL error pending.
    EXPECT_NO_THROW(display->gd_checkError());
}

TEST_F(GlGenericDisplay, GroupAndPrimitiveTransformsPlaceTheQuad) {
    ref<ISimple3DPrimitive> q = quad(-0.25f, -0.25f, 0.25f, 0.25f, 0, shaderOf({colourPass(1, 1, 0)}));
    geom::matrix move;
    move.setTranslation(geom::float3{{0.25f, 0.0f, 0.0f}});
    q->setTransform(move);
    ref<EntityGroup> group(new EntityGroup());
    geom::matrix scale;
    scale.setScale(geom::float3{{2.0f, 1.0f, 1.0f}});
    group->setTransform(scale);
    group->add(ref<IEntity>(q.get()));
    // group x primitive: x from (0.25 - 0.25) x 2 = 0 to (0.25 + 0.25) x 2 = 1.
    display->setVideoRoot(ref<IVideoRoot>(rootOf({ref<IEntity>(group.get())}).get()));
    display->update();
    // Inside the scaled span on the right; pixel 28, left of centre, stays at the black clear.
    EXPECT_PIXEL(48, 32, 255, 255, 0);
    EXPECT_PIXEL(60, 32, 255, 255, 0);
    EXPECT_PIXEL(28, 32, 0, 0, 0);
}

TEST_F(GlGenericDisplay, HiddenPrimitiveIsNotDrawn) {
    ref<ISimple3DPrimitive> q = quad(-1, -1, 1, 1, 0, shaderOf({colourPass(1, 1, 1)}));
    display->setVideoRoot(ref<IVideoRoot>(rootOf({ref<IEntity>(q.get())}).get()));
    display->update();
    EXPECT_PIXEL(32, 32, 255, 255, 255);
    // Hiding takes effect at the next update, which clears the quad away.
    q->setVisible(false);
    display->update();
    EXPECT_PIXEL(32, 32, 0, 0, 0);
}

TEST_F(GlGenericDisplay, TexturedQuadShowsThePictureUpright) {
    // 2 x 2: top row red, green; bottom row blue, white.
    ref<Image> image(new Image(2, 2, PixelFormat::RGB));
    // Three bytes per pixel and two pixels per row, 12 bytes in all. They are copied as one packed
    // block, row by row from the top.
    const uint8_t pixels[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    std::memcpy(image->pixels, pixels, sizeof(pixels));
    ref<ITexture> texture = display->createTexture(image, 0);
    EXPECT_EQ(2, texture->getSize().width);
    ref<Pass> pass = colourPass(1, 1, 1);
    pass->textures[0] = ref<ShaderParameter>(new ShaderParameter(ShaderValue(texture.get())));
    ref<ISimple3DPrimitive> q = quad(-1, -1, 1, 1, 0, shaderOf({pass}));
    display->setVideoRoot(ref<IVideoRoot>(rootOf({ref<IEntity>(q.get())}).get()));
    display->update();
    // The image's first row (red, green) is expected at the larger y and its second row (blue,
    // white) at the smaller.
    EXPECT_PIXEL(10, 54, 255, 0, 0);
    EXPECT_PIXEL(54, 54, 0, 255, 0);
    EXPECT_PIXEL(10, 10, 0, 0, 255);
    EXPECT_PIXEL(54, 10, 255, 255, 255);
}

// A transform list of one translation step.
ref<TransformList> translation(float x, float y, float z) {
    ref<TransformEntry> entry(new TransformEntry());
    entry->type = TransformEntryType::translate;
    entry->setParameter(ref<ShaderParameter>(new ShaderParameter(ShaderValue(geom::float3{{x, y, z}}))));
    ref<TransformList> list(new TransformList());
    list->setEntries({entry});
    return list;
}

TEST_F(GlGenericDisplay, PassTransformListsMoveTheQuadAndItsTexture) {
    // 2 x 1: left red, right blue.
    ref<Image> image(new Image(2, 1, PixelFormat::RGB));
    const uint8_t pixels[] = {255, 0, 0, 0, 0, 255};
    std::memcpy(image->pixels, pixels, sizeof(pixels));
    ref<ITexture> texture = display->createTexture(image, 0);
    ref<Pass> pass = colourPass(1, 1, 1);
    pass->textures[0] = ref<ShaderParameter>(new ShaderParameter(ShaderValue(texture.get())));
    // Half a texture across: the colours swap sides.
    pass->transformLists[SpecialValueId::texture0] = translation(0.5f, 0.0f, 0.0f);
    // The quad covers the left half; moved right by half the screen.
    pass->transformLists[SpecialValueId::mvp] = translation(1.0f, 0.0f, 0.0f);
    // The quad spans x -1 to 0; the mvp translation of 1 moves it to 0 to 1, so pixel 10 on the
    // left stays black.
    ref<ISimple3DPrimitive> q = quad(-1, -1, 0, 1, 0, shaderOf({pass}));
    display->setVideoRoot(ref<IVideoRoot>(rootOf({ref<IEntity>(q.get())}).get()));
    display->update();
    EXPECT_PIXEL(10, 32, 0, 0, 0);
    // Shifted by half a texture, blue now shows on the left of the moved quad and red on its
    // right.
    EXPECT_PIXEL(38, 32, 0, 0, 255);
    EXPECT_PIXEL(58, 32, 255, 0, 0);
}

TEST_F(GlGenericDisplay, EveryFrameStartsWithNoClientArrayEnabled) {
    ref<ISimple3DPrimitive> q = quad(-1, -1, 1, 1, 0, shaderOf({colourPass(1, 1, 1)}));
    display->setVideoRoot(ref<IVideoRoot>(rootOf({ref<IEntity>(q.get())}).get()));
    display->update();
    EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY));
    display->setVideoRoots({});
    display->update();
    // The empty frame finds the vertex array still enabled from the previous frame and disables
    // it, and the display forgets its current declaration (-1).
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_EQ(-1, display->getCurrentDeclaration());
}

TEST_F(GlGenericDisplay, FailingTextureDrawsThePrimitiveWithTheNullFlasher) {
    ref<Pass> pass = colourPass(0, 0, 0);
    // A null texture parameter on unit 1 makes scheduling fail, so the primitive is queued with
    // the flasher's key instead.
    pass->textures[1] = ref<ShaderParameter>();
    ref<ISimple3DPrimitive> q = quad(-1, -1, 1, 1, 0, shaderOf({pass}, "broken"));
    display->setVideoRoot(ref<IVideoRoot>(rootOf({ref<IEntity>(q.get())}).get()));
    display->update();
    // One item, of the flasher's pass priority; drawn filled or as lines in
    // an opaque random colour, so only the count is certain.
    ASSERT_EQ(1u, display->getRenderQueue().getCount());
    EXPECT_EQ(0x5fffffff, display->getRenderQueue().getItem(0).sortKey);
}

TEST_F(GlGenericDisplay, StaticPictureCoversTheMiddleOfItsViewport) {
    auto* statics = checked_cast<IStaticImageClassObject>(display->getClassObject(STATIC_IMAGE_CLASS_OBJECT_ID));
    ref<IStaticImageVideoRoot> root = statics->createVideoRoot();
    ref<Image> picture(new Image(4, 4, PixelFormat::YUV));
    for (int i = 0; i < 16; ++i) {
        // Every pixel holds 235, 128, 128, which the test expects to come out white.
        picture->pixels[3 * i] = 235;
        picture->pixels[3 * i + 1] = 128;
        picture->pixels[3 * i + 2] = 128;
    }
    display->setVideoRoot(ref<IVideoRoot>(root.get()));
    display->update();
    // A static root without a picture leaves its area black.
    EXPECT_PIXEL(32, 32, 0, 0, 0);
    root->setImage(picture);
    display->update();
    EXPECT_PIXEL(32, 32, 255, 255, 255);
    EXPECT_PIXEL(4, 4, 0, 0, 0);
    EXPECT_PIXEL(60, 60, 0, 0, 0);
    root->setEnabled(false);
    display->update();
    EXPECT_PIXEL(32, 32, 0, 0, 0);
    root->setEnabled(true);
    // Re-enabled but with the picture removed, the area stays black again.
    root->setImage(ref<Image>());
    display->update();
    EXPECT_PIXEL(32, 32, 0, 0, 0);
}

TEST_F(GlGenericDisplay, ProvokedErrorIsReportedOnceAndLeavesNonePending) {
    // Leaves a GL error pending before the check.
    glEnable(0x7fff);
    try {
        display->gd_checkError();
        FAIL() << "no exception";
    } catch (const SystemException& e) {
        EXPECT_EQ("GL error: 0x00000500 ", e.getMessage());
    }
    // After the throw, glGetError reports nothing, so the check consumed the pending error and the
    // next check passes.
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
    EXPECT_NO_THROW(display->gd_checkError());
}

TEST_F(GlGenericDisplay, ErrorPendingAtTheEndOfAnEntryEndsTheFrame) {
    ref<ISimple3DPrimitive> q = quad(-1, -1, 1, 1, 0, shaderOf({colourPass(1, 1, 1)}));
    display->setVideoRoot(ref<IVideoRoot>(rootOf({ref<IEntity>(q.get())}).get()));
    glEnable(0x7fff);
    // The error pending after the entry is drawn makes update itself throw SystemException.
    EXPECT_THROW(display->update(), SystemException);
}

TEST_F(GlGenericDisplay, RandomClearColourChangesOnlyTheNegativeComponents) {
    ClearSettings clear;
    // Green is negative, so each application picks a random green, while red 0.2 and blue 0.6 give
    // 51 and 153 out of 255.
    setClear(clear, 0.2f, -1.0f, 0.6f);
    int greens = 0;
    int last = -1;
    for (int i = 0; i < 6; ++i) {
        display->applyClearSettings(clear);
        Rgba p = at(1, 1);
        EXPECT_NEAR(51, p.r, 2);
        EXPECT_NEAR(153, p.b, 2);
        // The first round always counts, since last starts at -1. More than 2 changes in 6 rounds
        // shows green is chosen again each time.
        greens += p.g != last;
        last = p.g;
    }
    EXPECT_GT(greens, 2);
    // The settings keep their negative green, so randomness is applied per call and never written
    // back.
    EXPECT_LT(clear.colour[1], 0.0f);
}

TEST_F(GlGenericDisplay, BuffersKeepTheDisplayAlive) {
    ref<IVertexBuffer> buffer = display->createVertexBuffer(16);
    // Dropping the test's display reference leaves the buffer usable and still reporting its 16
    // bytes.
    display = ref<TestGLDisplay>();
    EXPECT_EQ(16, buffer->getSize());
}

}  // namespace
}  // namespace vantrel_test
