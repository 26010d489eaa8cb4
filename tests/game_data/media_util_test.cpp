// Loaders, the draw-order table, meshes, frames, formulas and shader
// builders.
#include <gtest/gtest.h>

#include "game/cpp/media/media_util.h"
#include "tests/game_data/media_test_support.h"
#include "tests/tlib0/log_capture.h"

using namespace vantrel_test;

namespace {

// Builds a float2 from two numbers, which keeps the mesh calls below short.
geom::float2 f2(float a, float b) { return geom::float2{{a, b}}; }

// Unlike the template fixture, this SetUp does not assert that g_media was built.
class MediaUtil : public ::testing::Test {
protected:
    void SetUp() override {
        VANTREL_REQUIRE_DATA_TREE();
        init_media();
    }
    MediaEnvironment env;
};

}  // namespace

// Offsets can be negative or zero. Fader's 100000000 is far above every other row.
TEST(MediaOrderOffset, TableValues) {
    const struct {
        const char* name;
        int value;
    } rows[] = {{"fader", 100000000},          {"chooser_metalevel_grass", -10000}, {"chooser_level_square", 8000},
                {"dialog_backdrop", 8000},     {"dialog_text", 8010},                {"menu_window_xbox", -9},
                {"chooser_level_medal", 8500}, {"pass_item_3pass_frame", 30},        {"shader_game_interior", -1000},
                {"shader_shadow", -500},       {"shader_gameobject", 0},             {"teleport_squareling", 50}};
    for (const auto& row : rows) {
        EXPECT_EQ(getOrderOffset(row.name), row.value) << row.name;
    }
}

TEST(MediaOrderOffset, UnknownNameThrows) {
    // Lookup is exact: a changed case, a trailing space and the empty name all throw. The message
    // quotes the name as given.
    for (const char* name : {"Dialog_text", "dialog_text ", "", "nothing"}) {
        try {
            getOrderOffset(name);
            ADD_FAILURE() << name;
        } catch (const InvalidArgumentException& e) {
            EXPECT_EQ(e.getMessage(), formatString("bad order offset name: '%s'", name));
        }
    }
}

TEST(MediaMesh, QuadCornersAndTextureCoordinates) {
    // The arguments are corner, size, texture corner and texture size. The quad at (1, 2) of size
    // (3, 4) ends at (4, 6), and its six vertices form two triangles: bottom-left, bottom-right,
    // top-right, then bottom-left, top-right, top-left, with two floats per vertex.
    MeshData m = makeQuadMesh(f2(1, 2), f2(3, 4), f2(0, 0), f2(1, 1));
    EXPECT_EQ(m.first, (std::vector<float>{1, 2, 4, 2, 4, 6, 1, 2, 4, 6, 1, 6}));
    EXPECT_EQ(m.second, (std::vector<float>{0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1}));
    // A square sprite at (0.5, 0.5) with side 2 reaches (2.5, 2.5), and its texture coordinates
    // run from 0 to the given 0.625.
    MeshData s = makeSquareSpriteMesh(f2(0.5f, 0.5f), 2.0f, 0.625f);
    EXPECT_EQ(s.first, (std::vector<float>{0.5f, 0.5f, 2.5f, 0.5f, 2.5f, 2.5f, 0.5f, 0.5f, 2.5f, 2.5f, 0.5f, 2.5f}));
    EXPECT_EQ(s.second, (std::vector<float>{0, 0, 0.625f, 0, 0.625f, 0.625f, 0, 0, 0.625f, 0.625f, 0, 0.625f}));
}

TEST_F(MediaUtil, TwoQuadsMakeOnePrimitiveOfFourTriangles) {
    MeshData m = makeQuadMesh(f2(0, 0), f2(1, 1), f2(0, 0), f2(1, 1));
    appendMesh(m, makeSpriteMesh(f2(1, 0), f2(1, 1), f2(0.5f, 0.5f)));
    // Two quads of six vertices at two floats each give 24 floats. That is 12 vertices, and so
    // four triangles in one triangle list.
    ASSERT_EQ(m.first.size(), 24u);
    ref<ISimple3DPrimitive> p = createMeshPrimitive(m);
    EXPECT_EQ(p->getPrimitiveCount(), 4);
    EXPECT_EQ(p->getPrimitiveType(), int(video::PrimitiveType::TRIANGLE_LIST));
    EXPECT_FALSE(p->getShader());
    EXPECT_EQ(p->getVertexDeclaration(), ref<IVertexDeclaration>(g_media->mPosTexDeclaration));
    const video::VertexStreamList& streams = p->getVertexStreams();
    ASSERT_EQ(streams.size(), 2u);
    // Both streams use two floats, 8 bytes, per vertex, and the buffers hold the mesh floats
    // unchanged.
    EXPECT_EQ(streams[0].stride, 8);
    EXPECT_EQ(streams[1].stride, 8);
    EXPECT_EQ(vertexFloats(env, streams[0].buffer.get()), m.first);
    EXPECT_EQ(vertexFloats(env, streams[1].buffer.get()), m.second);
}

TEST_F(MediaUtil, MismatchedMeshIsReportedAndBuiltAnyway) {
    LogCapture log;
    MeshData m = makeQuadMesh(f2(0, 0), f2(1, 1), f2(0, 0), f2(1, 1));
    // Positions now have 13 floats and texture coordinates 11, so both verify checks log. The
    // primitive is still built, with two triangles.
    m.second.pop_back();
    m.first.push_back(7.0f);
    ref<ISimple3DPrimitive> p = createMeshPrimitive(m);
    const std::string text = log.text();
    EXPECT_NE(text.find("[VERIFY] pos_size == tc_size"), std::string::npos) << text;
    EXPECT_NE(text.find("[VERIFY] 0 == (in.first.size() % 3)"), std::string::npos) << text;
    EXPECT_EQ(p->getPrimitiveCount(), 2);
}

TEST_F(MediaUtil, BatchesGiveOnePrimitivePerShader) {
    MeshBatches batches;
    ref<IndirectShader> a = g_media->mShaders[MediaShader::COLOR]->instantiate();
    ref<IndirectShader> b = g_media->mShaders[MediaShader::COLOR_ALPHA]->instantiate();
    batches[a] = makeQuadMesh(f2(0, 0), f2(1, 1), f2(0, 0), f2(1, 1));
    appendMesh(batches[a], makeQuadMesh(f2(1, 1), f2(1, 1), f2(0, 0), f2(1, 1)));
    batches[b] = makeQuadMesh(f2(2, 2), f2(1, 1), f2(0, 0), f2(1, 1));
    ref<EntityGroup> group(new EntityGroup());
    // Builds one primitive per map entry, in the map's iteration order. Each triangle takes six
    // floats, so shader a's two quads give 4 triangles and b's one quad gives 2.
    addMeshPrimitives(*group, batches);
    ASSERT_EQ(group->getChildren().size(), 2u);
    size_t i = 0;
    for (const auto& batch : batches) {
        ISimple3DPrimitive* p = checked_cast<ISimple3DPrimitive>(group->getChildren()[i++].get());
        EXPECT_EQ(p->getShader(), batch.first);
        EXPECT_EQ(p->getPrimitiveCount(), int(batch.second.first.size() / 6));
    }
}

TEST_F(MediaUtil, FrameOfSixHundredByThreeHundred) {
    const FrameTexture& frame = g_media->mFrames[MediaFrame::DIALOG];
    // A border of 8 on a 64-pixel texture puts the inner texture cuts at 8/64 = 0.125 and 56/64 =
    // 0.875.
    ASSERT_EQ(frame.mBorder, 8);
    ASSERT_EQ(frame.mTexture->getSize().height, 64);
    ref<ISimple3DPrimitive> p = createFramePrimitive(frame, f2(600, 300));
    EXPECT_EQ(p->getPrimitiveType(), int(video::PrimitiveType::TRIANGLE_STRIP));
    // The primitive is a strip over the shared index buffer. Its 22 triangles are two fewer than
    // the 24 indices that the 48-byte buffer holds.
    EXPECT_EQ(p->getPrimitiveCount(), 22);
    EXPECT_EQ(p->getIndexBuffer(), ref<IIndexBuffer>(g_media->mFrameIndexBuffer));
    const video::VertexStreamList& streams = p->getVertexStreams();
    ASSERT_EQ(streams.size(), 2u);
    std::vector<float> pos = vertexFloats(env, streams[0].buffer.get());
    std::vector<float> tc = vertexFloats(env, streams[1].buffer.get());
    // A 4 by 4 grid of vertices, at two floats each, gives 32 floats.
    ASSERT_EQ(pos.size(), 32u);
    ASSERT_EQ(tc.size(), 32u);
    // Positions are divided by the width 600 on both axes. X cuts at 0, 8, 592 and 600 pixels, and
    // y at 0, 8, 292 and 300, so the bottom edge sits at 300/600 = 0.5.
    const float xs[4] = {0.0f, 8 / 600.0f, 592 / 600.0f, 1.0f};
    const float ys[4] = {0.0f, 8 / 600.0f, 292 / 600.0f, 0.5f};
    const float cs[4] = {0.0f, 0.125f, 0.875f, 1.0f};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            const int i = 4 * row + column;
            EXPECT_NEAR(pos[2 * i], xs[column], 1e-6f) << i;
            EXPECT_NEAR(pos[2 * i + 1], ys[row], 1e-6f) << i;
            EXPECT_NEAR(tc[2 * i], cs[column], 1e-6f) << i;
            EXPECT_NEAR(tc[2 * i + 1], cs[row], 1e-6f) << i;
        }
    }
    // The frame's picture replaces the template texture in its own instance.
    ref<IndirectShader> s = p->getShader();
    ASSERT_TRUE(s);
    // The frame primitive gets a target of its own, not the template's. Its texture parameter
    // resolves to the frame picture, while colour keeps the static magenta.
    EXPECT_NE(s->target, g_media->mShaders[MediaShader::TEXTURE_NEAREST_ALPHA_COLOR]->target);
    EXPECT_EQ(resolveIn(s, g_media->mTemplateParams[TemplateParam::TEXTURE])->getTexture2d(), frame.mTexture.get());
    expectFloat4(resolveIn(s, g_media->mTemplateParams[TemplateParam::COLOUR])->getFloat4(), 1, 0, 1, 1);
}

TEST_F(MediaUtil, NineSliceIndexBufferIsMadeOnce) {
    // The fixture's init_media leaves the frame index buffer unbuilt. ensureFrameIndexBuffer
    // creates it on the first call, and later calls and createFramePrimitive reuse it, so the back
    // end gains exactly one index buffer.
    ASSERT_FALSE(g_media->mFrameIndexBuffer);
    const size_t before = env.backEnd()->getIndexBuffers().size();
    ensureFrameIndexBuffer();
    ref<IIndexBuffer> first = g_media->mFrameIndexBuffer;
    ASSERT_TRUE(first);
    EXPECT_EQ(first->getSize(), 48);
    ensureFrameIndexBuffer();
    createFramePrimitive(g_media->mFrames[MediaFrame::CHOOSER], f2(100, 100));
    EXPECT_EQ(g_media->mFrameIndexBuffer, first);
    EXPECT_EQ(env.backEnd()->getIndexBuffers().size(), before + 1);
    auto* generic = checked_cast<video::generic_display::GenericIndexBuffer>(first.get());
    const std::vector<uint8_t>& bytes = env.backEnd()->getIndexBufferBytes(generic->getHandle());
    ASSERT_EQ(bytes.size(), 48u);
    // The uploaded bytes equal the first 48 bytes of NINE_SLICE_INDICES. Since entry 23 exists,
    // those 48 bytes cover 24 entries at two bytes each.
    EXPECT_EQ(std::memcmp(bytes.data(), NINE_SLICE_INDICES, 48), 0);
    EXPECT_EQ(NINE_SLICE_INDICES[8], 7);
    EXPECT_EQ(NINE_SLICE_INDICES[23], 15);
}

TEST_F(MediaUtil, SineFormulaSwingsBetweenItsBounds) {
    // The rows fit 0.6 + 0.4·sin(2π·2·t): midpoint 0.6 between 0.2 and 1.0, amplitude 0.4, two
    // cycles a second. So t = 0.125 gives the peak 1.0 and t = 0.375 the trough 0.2. Time is read
    // from the fake engine's time field.
    ref<FormulaAtom> f = makeSineFormula(0.2f, 1.0f, 2.0f);
    const struct {
        double time;
        float value;
    } rows[] = {{0.0, 0.6f}, {0.125, 1.0f}, {0.25, 0.6f}, {0.375, 0.2f}, {0.5, 0.6f}};
    for (const auto& row : rows) {
        env.engine.time = row.time;
        EXPECT_NEAR(f->evaluate(nullptr), row.value, 1e-5f) << row.time;
    }
}

TEST_F(MediaUtil, FormulaAtomLookup) {
    // A known id returns the atom stored in the catalogue map; an unknown id throws with the id
    // quoted.
    EXPECT_EQ(getFormulaAtom("sinus1"), g_media->mFormulaAtoms.at("sinus1"));
    try {
        getFormulaAtom("sin(3t)");
        ADD_FAILURE();
    } catch (const InvalidArgumentException& e) {
        EXPECT_EQ(e.getMessage(), "bad formula atom id: 'sin(3t)'");
    }
}

TEST_F(MediaUtil, TextureShaderMipLevelsFollowThePassKind) {
    const struct {
        int pass;
        int mipLevels;
    } rows[] = {{0, 0}, {1, -1}, {2, 0}, {3, -1}, {4, -1}, {5, 0}, {6, -1}, {10, 0}};
    for (const auto& row : rows) {
        ref<IndirectShader> s = loadTextureShader("probe", *g_media, row.pass, "distdata/misc/pink.png");
        EXPECT_EQ(s->target->name, "probe");
        ASSERT_EQ(s->target->passRefs.size(), 1u);
        EXPECT_EQ(s->target->passRefs[0]->pass, g_media->mPasses[row.pass]);
        EXPECT_EQ(s->target->passRefs[0]->owner, s->target.get());
        ITexture* t = resolveIn(s, g_media->mTemplateParams[TemplateParam::TEXTURE])->getTexture2d();
        ASSERT_TRUE(t);
        EXPECT_EQ(textureRecord(env, t).mipLevels, row.mipLevels) << row.pass;
    }
    // Pass index 12, one past the highest pass these tests use, throws
    // ArrayIndexOutOfBoundsException.
    EXPECT_THROW(makeTextureShader("bad", *g_media, 12, g_media->mDefaultTexture), ArrayIndexOutOfBoundsException);
}

TEST_F(MediaUtil, ItemShaderOverridesColourObjectAndFrame) {
    const float colour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    ref<ITexture> object = g_media->mZap1Texture;
    ref<ITexture> frame = g_media->mZap2Texture;
    // Colour, object texture and frame texture are overridden in a fresh target. The template
    // itself still resolves the object texture to the default texture.
    ref<IndirectShader> s = makeItem3PassShader(*g_media, colour, object, frame);
    EXPECT_NE(s->target, g_media->mShaders[MediaShader::ITEM_3PASS]->target);
    expectFloat4(resolveIn(s, g_media->mTemplateParams[TemplateParam::COLOUR])->getFloat4(), 0.25f, 0.5f, 0.75f, 1.0f);
    EXPECT_EQ(resolveIn(s, g_media->mTemplateParams[TemplateParam::OBJECT_TEXTURE])->getTexture2d(), object.get());
    EXPECT_EQ(resolveIn(s, g_media->mTemplateParams[TemplateParam::FRAME_TEXTURE])->getTexture2d(), frame.get());
    // The template itself keeps its defaults.
    EXPECT_EQ(resolveIn(g_media->mShaders[MediaShader::ITEM_3PASS], g_media->mTemplateParams[TemplateParam::OBJECT_TEXTURE])
                  ->getTexture2d(),
              g_media->mDefaultTexture.get());
}

TEST_F(MediaUtil, LoadersReportMissingFilesAndOpenThroughTheFileSystem) {
    // Each loader throws FileNotFoundException for an absent path. A readable file that is not a
    // font throws InitializationException instead.
    EXPECT_THROW(simpleLoadTexture("distdata/misc/absent.png", 0), io::FileNotFoundException);
    EXPECT_THROW(simpleLoadSample("distdata/sounds/absent.mp3"), io::FileNotFoundException);
    EXPECT_THROW(simpleLoadFont("distdata/absent.ttf", 12, true, nullptr), io::FileNotFoundException);
    // A file the display cannot make a font of.
    EXPECT_THROW(simpleLoadFont("distdata/misc/pink.png", 12, true, nullptr), InitializationException);
    // The mip-level argument reaches the back end unchanged: the -1 passed here is recorded as -1.
    ref<ITexture> t = simpleLoadTexture("distdata/menu/menu.png", -1);
    EXPECT_EQ(t->getSize().width, 512);
    EXPECT_EQ(t->getSize().height, 1024);
    EXPECT_EQ(textureRecord(env, t.get()).mipLevels, -1);
}

TEST_F(MediaUtil, MakeShaderWrapsOnePass) {
    // The name and pass are wrapped as a single pass reference, with an empty overrider.
    ref<IndirectShader> s = makeShader("plain", g_media->mPasses[7]);
    EXPECT_EQ(s->target->name, "plain");
    ASSERT_EQ(s->target->passRefs.size(), 1u);
    EXPECT_EQ(s->target->passRefs[0]->pass, g_media->mPasses[7]);
    EXPECT_EQ(s->target->overrider->size(), 0u);
}
