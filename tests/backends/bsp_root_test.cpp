// The BSP video root on a level built in memory, over the recording
// display: its batches (reversed winding), patch tessellation, drawing
// through the render queue, the brush trace, and what needs a level.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/cpp/video/generic/generic_bsp.h"
#include "engine/cpp/video/null/null_display.h"
#include "engine/cpp/video/q3bsp/q3bsp.h"

using namespace tovak;
using namespace tovak::engine::video;
using namespace tovak::engine::video::generic_display;
namespace q3 = tovak::engine::video::q3bsp;

namespace {

q3::Material material(const char* name, int contents) {
    q3::Material m;
    std::strncpy(m.name, name, sizeof(m.name));
    m.contents = contents;
    return m;
}

q3::Vertex vertex(float x, float y, float z, float s, float t) {
    q3::Vertex v;
    v.position[0] = x;
    v.position[1] = y;
    v.position[2] = z;
    v.texcoord[0][0] = s;
    v.texcoord[0][1] = t;
    return v;
}

q3::Face face(int type, int texture, int firstVertex, int vertices, int firstMesh = 0, int meshes = 0, int w = 0,
              int h = 0) {
    q3::Face f;
    f.type = type;
    f.texture = texture;
    f.vertex = firstVertex;
    f.n_vertexes = vertices;
    f.meshvert = firstMesh;
    f.n_meshverts = meshes;
    f.size[0] = w;
    f.size[1] = h;
    return f;
}

// Materials "wall", "floor", "sky" (unused); a quad polygon and a mesh
// triangle of wall, a triangle of floor; a 3 x 3 patch of floor and a 5 x 3
// patch (two patches) of wall; one solid unit cube brush and one
// non-solid brush over it.
ref<q3::q3bsp> makeLevel() {
    ref<q3::q3bsp> level(new q3::q3bsp());
    level->mEntities = "{\n\"classname\" \"worldspawn\"\n}\n";
    level->mMaterials = {material("wall", 1), material("floor", 0x10000), material("sky", 0)};
    // 0-3 the quad, 4-6 the mesh triangle, 7-9 the floor triangle.
    level->mVertices = {vertex(0, 0, 0, 0, 0),  vertex(1, 0, 0, 1, 0),  vertex(1, 1, 0, 1, 1),
                        vertex(0, 1, 0, 0, 1),  vertex(2, 0, 0, 0, 0),  vertex(3, 0, 0, 1, 0),
                        vertex(3, 1, 0, 1, 1),  vertex(0, 0, 5, 0, 0),  vertex(1, 0, 5, 1, 0),
                        vertex(1, 1, 5, 1, 1)};
    // 10-18: the 3 x 3 patch, control point (i, j) at (i, j, 9) with
    // texture coordinates (i / 2, j / 2): a flat, evenly spaced patch.
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) level->mVertices.push_back(vertex(float(i), float(j), 9, i / 2.0f, j / 2.0f));
    // 19-33: the 5 x 3 patch.
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 5; ++i) level->mVertices.push_back(vertex(float(i), float(j), 12, 0, 0));
    level->mMeshVertices = {0, 1, 2, 0, 2, 3, 0, 1, 2, 0, 2, 1};
    level->mFaces = {face(q3::facetype::polygon, 0, 0, 4, 0, 6), face(q3::facetype::mesh, 0, 4, 3, 6, 3),
                     face(q3::facetype::polygon, 1, 7, 3, 9, 3), face(q3::facetype::patch, 1, 10, 9, 0, 0, 3, 3),
                     face(q3::facetype::patch, 0, 19, 15, 0, 0, 5, 3)};
    // The cube [0, 1]^3: six planes.
    const float planes[6][4] = {{1, 0, 0, 1}, {-1, 0, 0, 0}, {0, 1, 0, 1}, {0, -1, 0, 0}, {0, 0, 1, 1}, {0, 0, -1, 0}};
    for (const auto& p : planes) {
        q3::Plane plane;
        plane.normal[0] = p[0];
        plane.normal[1] = p[1];
        plane.normal[2] = p[2];
        plane.dist = p[3];
        level->mPlanes.push_back(plane);
    }
    for (int i = 0; i < 6; ++i) level->mBrushSides.push_back(q3::BrushSide{i, 0});
    level->mBrushes = {q3::Brush{0, 6, 2}, q3::Brush{0, 6, 0}};  // "sky" (not solid), then "wall"
    return level;
}

class BspRoot : public ::testing::Test {
protected:
    void SetUp() override {
        display = ref<null_display::NullDisplay>(new null_display::NullDisplay());
        display->reset();
        classObject = checked_cast<IBSPClassObject>(display->getClassObject(BSP_CLASS_OBJECT_ID));
        bsp = checked_cast<GenericBSP>(classObject->createBSP().get());
        resolver = [this](const std::string& name) {
            resolved.push_back(name);
            ref<shader::RealShader> real(new shader::RealShader(name));
            ref<shader::PassRef> passRef(new shader::PassRef(real.get()));
            passRef->pass = ref<shader::Pass>(new shader::Pass());
            real->passRefs.push_back(passRef);
            return ref<IndirectShader>(new IndirectShader(real));
        };
    }

    std::vector<uint16_t> indices(Handle handle) {
        const std::vector<uint8_t>& bytes = display->getBackEnd()->getIndexBufferBytes(handle);
        std::vector<uint16_t> out(bytes.size() / 2);
        std::memcpy(out.data(), bytes.data(), out.size() * 2);
        return out;
    }
    std::vector<float> floats(Handle handle) {
        const std::vector<uint8_t>& bytes = display->getBackEnd()->getVertexBufferBytes(handle);
        std::vector<float> out(bytes.size() / 4);
        std::memcpy(out.data(), bytes.data(), out.size() * 4);
        return out;
    }

    ref<null_display::NullDisplay> display;
    IBSPClassObject* classObject = nullptr;
    ref<GenericBSP> bsp;
    std::vector<std::string> resolved;
    IBSP::ShaderResolver resolver;
};

}  // namespace

TEST_F(BspRoot, BatchesWithReversedWindingAndTessellatedPatches) {
    bsp->setLevel(makeLevel(), resolver);
    EXPECT_EQ(resolved, (std::vector<std::string>{"wall", "floor", "sky"}));
    EXPECT_EQ(bsp->getEntities(), "{\n\"classname\" \"worldspawn\"\n}\n");
    // Texture coordinates with the second one negated.
    std::vector<float> t = floats(bsp->getTexcoordBuffer());
    ASSERT_EQ(t.size(), 2u * 34);
    EXPECT_FLOAT_EQ(t[2 * 2], 1.0f);
    EXPECT_FLOAT_EQ(t[2 * 2 + 1], -1.0f);
    EXPECT_EQ(floats(bsp->getPositionBuffer()).size(), 3u * 34);

    const std::vector<BSPBatch>& batches = bsp->getBatches();
    ASSERT_EQ(batches.size(), 2u + 3u);  // wall and floor indexed; one patch batch a material
    EXPECT_TRUE(batches[0].indexed);
    EXPECT_EQ(batches[0].shader->target->name, "wall");
    EXPECT_EQ(batches[0].triangles, 3);
    EXPECT_EQ(indices(batches[0].indexBuffer), (std::vector<uint16_t>{0, 2, 1, 0, 3, 2, 4, 6, 5}));
    EXPECT_EQ(batches[1].shader->target->name, "floor");
    EXPECT_EQ(indices(batches[1].indexBuffer), (std::vector<uint16_t>{7, 8, 9}));
    const int perPatch = 2 * 7 * 7;
    EXPECT_FALSE(batches[2].indexed);
    EXPECT_EQ(batches[2].shader->target->name, "wall");
    EXPECT_EQ(batches[2].firstVertex, 0);
    EXPECT_EQ(batches[2].triangles, 2 * perPatch);
    EXPECT_EQ(batches[3].shader->target->name, "floor");
    EXPECT_EQ(batches[3].firstVertex, 2 * 3 * perPatch);
    EXPECT_EQ(batches[3].triangles, perPatch);
    EXPECT_EQ(batches[4].shader->target->name, "sky");
    EXPECT_EQ(batches[4].triangles, 0);

    // The floor's flat patch: (u, v) lands on (2u, 2v, 9); the first quad
    // is (A, C, B) and (A, D, C).
    std::vector<float> p = floats(bsp->getPatchPositionBuffer());
    std::vector<float> pt = floats(bsp->getPatchTexcoordBuffer());
    ASSERT_EQ(p.size(), 3u * 3 * 3 * perPatch);
    const size_t first = size_t(batches[3].firstVertex);
    const float s = 2.0f / 7.0f;
    const float expected[6][2] = {{0, 0}, {s, s}, {0, s}, {0, 0}, {s, 0}, {s, s}};
    for (int k = 0; k < 6; ++k) {
        EXPECT_NEAR(p[3 * (first + k)], expected[k][0], 1e-5) << k;
        EXPECT_NEAR(p[3 * (first + k) + 1], expected[k][1], 1e-5) << k;
        EXPECT_NEAR(p[3 * (first + k) + 2], 9.0f, 1e-5);
        EXPECT_NEAR(pt[2 * (first + k)], expected[k][0] / 2, 1e-5);
        EXPECT_NEAR(pt[2 * (first + k) + 1], -expected[k][1] / 2, 1e-5);
    }
    // The last vertex of the patch is its far corner.
    size_t last = first + size_t(3 * perPatch) - 1;
    EXPECT_NEAR(p[3 * last], 2.0f, 1e-5);
    EXPECT_NEAR(p[3 * last + 1], 2.0f, 1e-5);
    // The 5 x 3 face: its second patch starts at x = 2.
    size_t second = size_t(3 * perPatch);
    EXPECT_NEAR(p[3 * second], 2.0f, 1e-5);
    EXPECT_NEAR(p[3 * second + 2], 12.0f, 1e-5);
}

TEST_F(BspRoot, DrawnThroughTheRenderQueue) {
    ref<IBSPVideoRoot> root = classObject->createVideoRoot();
    ref<VideoRootEntry> entry(new VideoRootEntry());
    entry->root = ref<IVideoRoot>(root.get());
    display->setVideoRoots({entry});
    display->update();
    EXPECT_TRUE(display->getLastFrame().entries.at(0).drawn);
    EXPECT_TRUE(display->getLastFrameItems().empty());  // no level, nothing drawn

    EXPECT_THROW(root->setBSP(ref<IBSP>()), ClassCastException);
    struct OtherBSP : IBSP, SimpleIObject {
        void load(ref<io::IStream>, ShaderResolver) override {}
        const std::string& getEntities() override { return text; }
        void trace(TraceResult&, const float[3], const float[3], float) override {}
        std::string text;
    };
    try {
        root->setBSP(ref<IBSP>(new OtherBSP()));
        FAIL();
    } catch (const ClassCastException& e) {
        EXPECT_EQ(e.getMessage(), "GenericBSP");
    }
    root->setBSP(ref<IBSP>(bsp.get()));
    display->update();
    EXPECT_TRUE(display->getLastFrameItems().empty());  // the BSP has no level yet

    bsp->setLevel(makeLevel(), resolver);
    display->update();
    std::vector<RenderItem> items = display->getLastFrameItems();
    ASSERT_EQ(items.size(), 5u);
    int indexed = 0;
    for (const RenderItem& item : items) {
        EXPECT_EQ(item.mode, uint32_t(DrawMode::TRIANGLES));
        EXPECT_EQ(item.streamCount, 2u);
        EXPECT_EQ(item.strides[0], 12u);
        EXPECT_EQ(item.strides[1], 8u);
        EXPECT_EQ(item.vertexDeclaration, bsp->getDeclaration());
        // The identity camera: the model-view-projection is the identity.
        geom::matrix mvp = item.table[shader::SpecialValueId::mvp].getFloat4x4();
        geom::matrix identity;
        identity.setIdentity();
        for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(mvp.v[i], identity.v[i]);
        if (item.indexed) {
            ++indexed;
            EXPECT_EQ(item.indexType, INDEX_TYPE_UINT32);
            EXPECT_EQ(item.streams[0], bsp->getPositionBuffer());
            EXPECT_TRUE(item.count == 9u || item.count == 3u);
        } else {
            EXPECT_EQ(item.streams[0], bsp->getPatchPositionBuffer());
        }
    }
    EXPECT_EQ(indexed, 2);
    // A new level replaces the old one's buffers.
    uint32_t destroyed = display->getBackEnd()->getDestroyedIndexBufferCount();
    bsp->setLevel(makeLevel(), resolver);
    EXPECT_EQ(display->getBackEnd()->getDestroyedIndexBufferCount(), destroyed + 2);
}

TEST_F(BspRoot, TracesAgainstTheSolidBrushes) {
    bsp->setLevel(makeLevel(), resolver);
    const float E = 1.0f / 32.0f;
    struct Case {
        const char* what;
        float start[3];
        float end[3];
        float radius;
        bool startSolid, allSolid;
        float fraction;
        float normalX;
    } cases[] = {
        {"inside the cube", {0.5f, 0.5f, 0.5f}, {0.6f, 0.4f, 0.5f}, 0, true, true, 1.0f, 0},
        {"out of the cube", {0.5f, 0.5f, 0.5f}, {2.0f, 0.5f, 0.5f}, 0, true, false, 1.0f, 0},
        {"through the cube", {-1.0f, 0.5f, 0.5f}, {2.0f, 0.5f, 0.5f}, 0, false, false, (1.0f - E) / 3.0f, -1},
        {"a sphere through it", {-1.0f, 0.5f, 0.5f}, {2.0f, 0.5f, 0.5f}, 0.25f, false, false, (0.75f - E) / 3.0f, -1},
        {"starting on its face", {-1.0f / 64, 0.5f, 0.5f}, {1.0f, 0.5f, 0.5f}, 0, false, false, 0.0f, -1},
        {"passing beside it", {-1.0f, 2.0f, 0.5f}, {2.0f, 2.0f, 0.5f}, 0, false, false, 1.0f, 0},
        {"moving away from it", {2.0f, 0.5f, 0.5f}, {3.0f, 0.5f, 0.5f}, 0, false, false, 1.0f, 0},
    };
    for (const Case& c : cases) {
        TraceResult r;
        bsp->trace(r, c.start, c.end, c.radius);
        EXPECT_EQ(r.startSolid, c.startSolid) << c.what;
        EXPECT_EQ(r.allSolid, c.allSolid) << c.what;
        EXPECT_NEAR(r.fraction, c.fraction, 1e-6) << c.what;
        EXPECT_GE(r.fraction, 0.0f) << c.what;
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(r.endPosition[i], c.start[i] + r.fraction * (c.end[i] - c.start[i]), 1e-6) << c.what;
        }
        if (c.normalX != 0) {
            EXPECT_FLOAT_EQ(r.planeNormal[0], c.normalX) << c.what;
            EXPECT_FLOAT_EQ(r.planeDistance, 0.0f) << c.what;
        }
    }
    // The stop lies 1/32 of a unit before the entered face.
    TraceResult r;
    const float start[3] = {-1.0f, 0.5f, 0.5f}, end[3] = {2.0f, 0.5f, 0.5f};
    bsp->trace(r, start, end, 0);
    EXPECT_NEAR(r.endPosition[0], -E, 1e-6);
}

TEST_F(BspRoot, WhatNeedsALevel) {
    EXPECT_THROW(bsp->getEntities(), InvalidStateException);
    TraceResult r;
    const float start[3] = {0, 0, 0}, end[3] = {1, 2, 3};
    bsp->trace(r, start, end, 0);
    EXPECT_FLOAT_EQ(r.fraction, 1.0f);
    EXPECT_FLOAT_EQ(r.endPosition[2], 3.0f);
    try {
        bsp->setLevel(ref<q3::q3bsp>(), resolver);
        FAIL();
    } catch (const InvalidArgumentException& e) {
        EXPECT_EQ(e.getMessage(), "bsp");
    }
    try {
        bsp->setLevel(makeLevel(), IBSP::ShaderResolver());
        FAIL();
    } catch (const InvalidArgumentException& e) {
        EXPECT_EQ(e.getMessage(), "shaderResolver");
    }
    EXPECT_THROW(bsp->load(ref<io::IStream>(), resolver), NotImplementedException);
    EXPECT_THROW(bsp->getEntities(), InvalidStateException);
    // A failing resolver leaves no level and no buffers behind.
    size_t buffers = display->getBackEnd()->getVertexBuffers().size();
    EXPECT_THROW(bsp->setLevel(makeLevel(), [](const std::string&) -> ref<IndirectShader> {
        throw InvalidStateException("no shader");
    }),
                 InvalidStateException);
    EXPECT_FALSE(bsp->isLoaded());
    EXPECT_EQ(display->getBackEnd()->getVertexBuffers().size(), buffers);
}

TEST_F(BspRoot, CountsAndIndicesOutsideTheirRangesAreRefusedOrSkipped) {
    // A face with a negative mesh count beside one of nine: the index buffer
    // still holds all nine (the count once shrank it below what was written).
    ref<q3::q3bsp> negative = makeLevel();
    negative->mFaces = {face(q3::facetype::polygon, 0, 0, 4, 0, 9), face(q3::facetype::polygon, 0, 0, 4, 0, -3)};
    bsp->setLevel(negative, resolver);
    ASSERT_EQ(bsp->getBatches().size(), 1u);  // the wall's mesh
    EXPECT_EQ(bsp->getBatches()[0].triangles, 3);
    EXPECT_EQ(indices(bsp->getBatches()[0].indexBuffer).size(), 9u);

    // Sizes and first indices at the ends of their range: a patch far too
    // large is refused, a vertex index past the range is skipped as any
    // index outside the level is, and a brush's sides beyond it are passed
    // over in traces.
    ref<q3::q3bsp> huge = makeLevel();
    huge->mFaces = {face(q3::facetype::patch, 0, 0, 9, 0, 0, 0x7fffffff, 0x7fffffff)};
    EXPECT_THROW(bsp->setLevel(huge, resolver), InvalidArgumentException);
    ref<q3::q3bsp> far = makeLevel();
    far->mFaces = {face(q3::facetype::polygon, 0, 0x7ffffff0, 4, 0x7ffffffe, 6),
                   face(q3::facetype::patch, 1, 0x7ffffff0, 9, 0, 0, 3, 3)};
    far->mBrushes = {q3::Brush{0x7ffffff0, 0x7ffffff0, 0}};
    bsp->setLevel(far, resolver);
    for (uint16_t i : indices(bsp->getBatches()[0].indexBuffer)) {
        EXPECT_EQ(i, 0u);
    }
    TraceResult result;
    const float start[3] = {-1, 0.5f, 0.5f}, end[3] = {2, 0.5f, 0.5f};
    bsp->trace(result, start, end, 0.0f);
    EXPECT_EQ(result.fraction, 1.0f);
}
