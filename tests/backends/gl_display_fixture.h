// A fixture for tests that draw through the OpenGL display: a 64 x 64
// window with a current context, a display over it cleared to black, and
// helpers that build Simple 3D scenes of coloured or textured quads.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/cpp/video/display.h"
#include "engine/cpp/video/shader.h"
#include "tests/backends/display_expected.h"
#include "tests/backends/gl_test_context.h"

namespace vantrel_test {

using namespace tovak;
using namespace tovak::engine::video;
using namespace tovak::engine::video::shader;

class GlDisplayFixture : public ::testing::Test {
protected:
    static constexpr int SIZE = 64;

    // When no context opens, SetUp passes the reason to VANTREL_NO_DISPLAY and makes no display.
    void SetUp() override {
        std::string why;
        if (!context.open(SIZE, SIZE, why)) {
            VANTREL_NO_DISPLAY("no GL context: " + why);
        }
        // The display gets the window's 64 by 64 size. It clears to opaque black with depth 1, so
        // undrawn pixels read as (0, 0, 0).
        config = ref<DisplayConfig>(new DisplayConfig());
        config->width = SIZE;
        config->height = SIZE;
        setClear(config->clear, 0.0f, 0.0f, 0.0f);
        display = ref<TestGLDisplay>(new TestGLDisplay(config));
        display->reset();
        // A plain pointer to the display's Simple 3D class object. It is taken after reset, and
        // TearDown clears it before the display is dropped.
        simple3d = checked_cast<ISimple3DClassObject>(display->getClassObject(SIMPLE3D_CLASS_OBJECT_ID));
    }

    // Releases in this order: roots, the class object pointer, then the display. The context
    // closes last.
    void TearDown() override {
        roots.clear();
        simple3d = nullptr;
        display = ref<TestGLDisplay>();
        context.close();
    }

    // Always clears both colour and depth. Alpha is fixed at 1 and depth at 1.
    static void setClear(ClearSettings& clear, float r, float g, float b) {
        clear.clearColour = true;
        clear.clearDepth = true;
        clear.colour[0] = r;
        clear.colour[1] = g;
        clear.colour[2] = b;
        clear.colour[3] = 1.0f;
        clear.depth = 1.0f;
    }

    // A pass of one colour (FF_COLOR) with the given extra states.
    static ref<Pass> colourPass(float r, float g, float b, float a = 1.0f, int priority = 0) {
        ref<Pass> pass(new Pass());
        pass->priority = priority;
        pass->renderStates = ref<RenderStateSet>(new RenderStateSet());
        pass->renderStates->setValue(RenderStateId::FF_COLOR, ShaderValue(geom::float4{{r, g, b, a}}));
        return pass;
    }

    // Each pass gets its own PassRef on the RealShader, kept in the order given. The
    // IndirectShader returned wraps that shader.
    static ref<IndirectShader> shaderOf(std::initializer_list<ref<Pass>> passes, const std::string& name = "test") {
        ref<RealShader> shader(new RealShader(name));
        for (const ref<Pass>& pass : passes) {
            ref<PassRef> passRef(new PassRef(shader.get()));
            passRef->pass = pass;
            shader->passRefs.push_back(passRef);
        }
        return ref<IndirectShader>(new IndirectShader(shader));
    }

    // A quad from (x0, y0) to (x1, y1) in device coordinates at depth z,
    // wound counter-clockwise on screen (clockwise when flipped), with
    // texture coordinates 0 to 1 across it; a triangle list of 2 through an
    // index buffer, or without one.
    ref<ISimple3DPrimitive> quad(float x0, float y0, float x1, float y1, float z, ref<IndirectShader> shader,
                                 bool indexed = true, bool flipped = false) {
        // Corners in the order (x0, y0), (x1, y0), (x1, y1), (x0, y1). ccw indexes them as 0 1 2
        // and 0 2 3; cw swaps the last two indices of each triangle.
        float positions[] = {x0, y0, z, x1, y0, z, x1, y1, z, x0, y1, z};
        float texcoords[] = {0, 0, 1, 0, 1, 1, 0, 1};
        uint16_t ccw[] = {0, 1, 2, 0, 2, 3};
        uint16_t cw[] = {0, 2, 1, 0, 3, 2};
        const uint16_t* order = flipped ? cw : ccw;
        // Sized for four corners, 48 and 32 bytes. The non-indexed branch replaces both buffers.
        ref<IVertexBuffer> vb = display->createVertexBuffer(int(sizeof(positions)));
        ref<IVertexBuffer> tb = display->createVertexBuffer(int(sizeof(texcoords)));
        ref<ISimple3DPrimitive> prim = simple3d->createPrimitive();
        if (indexed) {
            vb->write(0, int(sizeof(positions)), positions);
            tb->write(0, int(sizeof(texcoords)), texcoords);
            // Six 16-bit indices make 12 bytes. sizeof(ccw) equals sizeof(cw), so either order
            // fits.
            ref<IIndexBuffer> ib = display->createIndexBuffer(int(sizeof(ccw)));
            ib->write(0, int(sizeof(ccw)), order);
            prim->setIndexBuffer(ib);
        } else {
            // The same six corners as the index list, one after the other.
            vb = display->createVertexBuffer(6 * 3 * 4);
            tb = display->createVertexBuffer(6 * 2 * 4);
            float p[18];
            float t[12];
            for (int i = 0; i < 6; ++i) {
                // Corner i copies vertex order[i]. For example, i = 3 with ccw copies corner 0
                // again.
                for (int k = 0; k < 3; ++k) p[3 * i + k] = positions[3 * order[i] + k];
                for (int k = 0; k < 2; ++k) t[2 * i + k] = texcoords[2 * order[i] + k];
            }
            vb->write(0, int(sizeof(p)), p);
            tb->write(0, int(sizeof(t)), t);
        }
        prim->setVertexDeclaration(declaration());
        // Stream 0 holds positions and stream 1 holds texture coordinates, matching the two
        // elements of declaration().
        prim->setVertexStreams({VertexStream{vb, 12}, VertexStream{tb, 8}});
        prim->setPrimitiveType(PrimitiveType::TRIANGLE_LIST);
        prim->setPrimitiveCount(2);
        prim->setShader(shader);
        return prim;
    }

    ref<IVertexDeclaration> declaration() {
        // Made once per test and cached in decl, so every quad shares it. A test that needs the
        // declaration destroyed must clear decl as well.
        if (!decl) {
            decl = display->createVertexDeclaration(
                {VertexElement{0, 0, VertexElementType::FLOAT3, VertexElementUsage::POSITION, 0},
                 VertexElement{1, 0, VertexElementType::FLOAT2, VertexElementUsage::TEXCOORD, 0}});
        }
        return decl;
    }

    // A root over the whole display holding the given entities.
    ref<ISimple3DVideoRoot> rootOf(std::initializer_list<ref<IEntity>> entities) {
        ref<EntityGroup> group(new EntityGroup());
        for (const ref<IEntity>& e : entities) {
            group->add(e);
        }
        ref<ISimple3DVideoRoot> root = simple3d->createVideoRoot();
        root->setEntity(ref<IEntity>(group.get()));
        // Kept in roots so the root lives until TearDown, whatever the test does with its own
        // reference.
        roots.push_back(ref<IVideoRoot>(root.get()));
        return root;
    }

    // Places a root at (x, y) with size w by h, with its own clear colour.
    ref<VideoRootEntry> entryOf(ref<IVideoRoot> root, int x, int y, int w, int h, float r, float g, float b) {
        ref<VideoRootEntry> entry(new VideoRootEntry());
        entry->root = root;
        entry->x = x;
        entry->y = y;
        entry->width = w;
        entry->height = h;
        setClear(entry->clear, r, g, b);
        return entry;
    }

    // Reads through readPixel from the back buffer that open selects for reading.
    Rgba at(int x, int y) { return readPixel(x, y); }

    GlTestContext context;
    ref<DisplayConfig> config;
    ref<TestGLDisplay> display;
    ISimple3DClassObject* simple3d = nullptr;
    ref<IVertexDeclaration> decl;
    std::vector<ref<IVideoRoot>> roots;
};

// Compares the pixel at (x, y) with r, g, b through near, and on failure prints the pixel read. It
// calls at, so it only works inside the fixture's tests.
#define EXPECT_PIXEL(x, y, r, g, b)                                                                   \
    do {                                                                                              \
        ::vantrel_test::Rgba p_ = at(x, y);                                                           \
        EXPECT_TRUE(::vantrel_test::near(p_, r, g, b)) << "pixel (" << (x) << ", " << (y) << ") is " \
                                                         << ::vantrel_test::describe(p_);             \
    } while (0)

}  // namespace vantrel_test
