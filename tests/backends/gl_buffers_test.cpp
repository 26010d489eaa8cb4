// Vertex and index buffers in buffer objects and in client memory, vertex
// declarations and their attribute slots, and drawing through both.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstring>

#include "engine/cpp/video/gl_video/gl_video_display.h"
#include "tests/backends/gl_display_fixture.h"
#include "tlib0/cpp/exception.h"

namespace vantrel_test {
namespace {

using tovak::engine::video::gl_video::GLVertexDeclaration;
using tovak::engine::video::gl_video::makeGLVertexDeclaration;

// Fills the second field with 0 in every element. The tests here vary only the stream, type, usage
// and usage index.
VertexElement element(uint8_t stream, int32_t type, int32_t usage, uint8_t usageIndex) {
    return VertexElement{stream, 0, type, usage, usageIndex};
}

// Slots come from usage and usage index, not from the stream or the element's place in the list.
// The declaration keeps the given order, so d[i] is the i-th element passed.
TEST(VertexDeclarationSlots, UsagesTakeTheirConventionalSlots) {
    GLVertexDeclaration d = makeGLVertexDeclaration(
        {element(0, VertexElementType::FLOAT3, VertexElementUsage::POSITION, 0),
         element(1, VertexElementType::FLOAT2, VertexElementUsage::TEXCOORD, 0),
         element(1, VertexElementType::FLOAT2, VertexElementUsage::TEXCOORD, 1),
         element(0, VertexElementType::FLOAT3, VertexElementUsage::NORMAL, 0),
         element(0, VertexElementType::COLOR, VertexElementUsage::COLOR, 1),
         element(0, VertexElementType::FLOAT3, VertexElementUsage::POSITION, 1),
         element(0, VertexElementType::FLOAT3, VertexElementUsage::NORMAL, 1)});
    ASSERT_EQ(7u, d.size());
    // These are the expected slots in list order. POSITION index 1 lands on 8, the same slot as
    // TEXCOORD index 0. NORMAL index 1 lands on 9, like TEXCOORD index 1. So slots need not be
    // unique within one declaration.
    const int slots[] = {0, 8, 9, 2, 4, 8, 9};
    for (size_t i = 0; i < d.size(); ++i) {
        EXPECT_EQ(slots[i], d[i].slot) << i;
    }
    // Element 4 is the COLOR-typed one. It must become four unsigned bytes, normalized.
    EXPECT_EQ(GL_UNSIGNED_BYTE, d[4].glType);
    EXPECT_EQ(4, d[4].components);
    EXPECT_TRUE(d[4].normalized);
}

// Calls the type conversion directly with raw type codes. Each row gives the component count, GL
// type and normalized flag expected for one code. Rows with GL type 0 are codes that get no GL
// type.
TEST(VertexDeclarationSlots, TypesGiveComponentsAndGLTypes) {
    struct Row {
        int32_t type;
        int components;
        int glType;
        bool normalized;
    };
    for (const Row& r : {Row{1, 1, GL_FLOAT, false}, Row{6, 4, GL_UNSIGNED_BYTE, false}, Row{7, 2, GL_SHORT, false},
                         Row{11, 4, GL_SHORT, true}, Row{12, 2, GL_UNSIGNED_SHORT, true}, Row{14, 2, 0, false},
                         Row{15, 4, 0, false}, Row{16, 0, 0, false}}) {
        // Components and GL type start at -1, so the conversion must write them. Normalized starts
        // true, so each row expecting false shows that the flag was cleared.
        int components = -1, glType = -1;
        bool normalized = true;
        tovak::engine::video::gl_video::getGLVertexElementType(r.type, components, glType, normalized);
        EXPECT_EQ(r.components, components) << r.type;
        EXPECT_EQ(r.glType, glType) << r.type;
        EXPECT_EQ(r.normalized, normalized) << r.type;
    }
}

using GlBuffers = GlDisplayFixture;

// Runs for both buffer objects and client memory. A zero size throws for vertex and index buffers
// alike, and the vertex message is checked exactly. A size of 1 is then accepted in both modes.
TEST_F(GlBuffers, SizeZeroIsRefusedInBothKinds) {
    for (bool objects : {true, false}) {
        display->setVertexBufferObjectsEnabled(objects);
        try {
            display->createVertexBuffer(0);
            // Reached only if createVertexBuffer(0) returned instead of throwing.
            ADD_FAILURE() << "no exception";
        } catch (const InvalidArgumentException& e) {
            EXPECT_EQ("size is 0", e.getMessage());
        }
        EXPECT_THROW(display->createIndexBuffer(0), InvalidArgumentException);
        EXPECT_EQ(1, display->createVertexBuffer(1)->getSize());
    }
}

TEST_F(GlBuffers, BufferObjectsHoldWhatIsWrittenAndMapped) {
    if (!display->hasVertexBufferObjects()) {
        GTEST_SKIP() << "no buffer objects";
    }
    ref<IVertexBuffer> vb = display->createVertexBuffer(32);
    EXPECT_EQ(32, vb->getSize());
    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Writes the last 8 of the 32 bytes. Offset 24 plus size 8 ends exactly at the size, so this
    // write is in range.
    vb->write(24, 8, bytes);
    uint8_t* mapped = static_cast<uint8_t*>(vb->lock());
    ASSERT_NE(nullptr, mapped);
    EXPECT_EQ(0, std::memcmp(mapped + 24, bytes, 8));
    // A byte changed through the mapping must still be there after unlock, when the buffer is
    // mapped again.
    mapped[0] = 9;
    vb->unlock();
    EXPECT_EQ(9, static_cast<uint8_t*>(vb->lock())[0]);
    vb->unlock();
    // Beyond the end: the GL refuses it.
    EXPECT_THROW(vb->write(25, 8, bytes), SystemException);
}

// With client memory, handles are numbered separately per kind. The first vertex buffer and the
// first index buffer both get handle 1.
TEST_F(GlBuffers, ClientMemoryBuffersCountHandlesPerKindAndCheckRanges) {
    display->setVertexBufferObjectsEnabled(false);
    ref<IVertexBuffer> vb = display->createVertexBuffer(32);
    ref<IIndexBuffer> ib = display->createIndexBuffer(8);
    using tovak::engine::video::generic_display::GenericIndexBuffer;
    using tovak::engine::video::generic_display::GenericVertexBuffer;
    EXPECT_EQ(1u, checked_cast<GenericVertexBuffer>(vb)->getHandle());
    EXPECT_EQ(1u, checked_cast<GenericIndexBuffer>(ib)->getHandle());
    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    vb->write(24, 8, bytes);
    uint8_t* memory = static_cast<uint8_t*>(vb->lock());
    EXPECT_EQ(0, std::memcmp(memory + 24, bytes, 8));
    uint8_t before[32];
    std::memcpy(before, memory, 32);
    // Offset 25 plus 8 bytes ends one byte past 32, and offset -1 is before the start. Both throw
    // ArrayIndexOutOfBoundsException, and the memcmp that follows shows that neither write touched
    // the memory.
    EXPECT_THROW(vb->write(25, 8, bytes), ArrayIndexOutOfBoundsException);
    EXPECT_THROW(vb->write(-1, 2, bytes), ArrayIndexOutOfBoundsException);
    EXPECT_EQ(0, std::memcmp(memory, before, 32));
    vb->unlock();
    // Drops the only reference, so the buffer with handle 1 is destroyed before the next one is
    // made.
    vb = ref<IVertexBuffer>();
    // A destroyed handle is not issued again.
    EXPECT_EQ(2u, checked_cast<GenericVertexBuffer>(display->createVertexBuffer(4))->getHandle());
    // Once buffers have been made in client memory, turning buffer objects on throws
    // InvalidStateException.
    EXPECT_THROW(display->setVertexBufferObjectsEnabled(true), InvalidStateException);
}

TEST_F(GlBuffers, DeclarationsAreNumberedFromOneAndSettingZeroLeavesNoneCurrent) {
    // This is the fixture's cached declaration, the first one made in the test, which is why its
    // handle is 1.
    ref<IVertexDeclaration> d = declaration();
    using tovak::engine::video::generic_display::GenericVertexDeclaration;
    EXPECT_EQ(1u, checked_cast<GenericVertexDeclaration>(d)->getHandle());
    // Selecting handle 1 turns on its position array in the GL.
    display->gd_setVertexDeclaration(1);
    EXPECT_EQ(1, display->getCurrentDeclaration());
    EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY));
    // Making another disables the current one's arrays first.
    display->createVertexDeclaration({element(0, VertexElementType::FLOAT2, VertexElementUsage::POSITION, 0)});
    EXPECT_EQ(-1, display->getCurrentDeclaration());
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    display->gd_setVertexDeclaration(1);
    // Handle 0 selects nothing. getCurrentDeclaration reports -1, and the position and texture
    // coordinate arrays that handle 1 enabled are both off.
    display->gd_setVertexDeclaration(0);
    EXPECT_EQ(-1, display->getCurrentDeclaration());
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    // The handle stays valid after its object is gone.
    decl = ref<IVertexDeclaration>();
    d = ref<IVertexDeclaration>();
    EXPECT_NO_THROW(display->gd_setVertexDeclaration(1));
    EXPECT_NO_THROW(display->gd_checkError());
}

// Draws the quad as indexed and as plain triangle lists, both from client memory. The quad spans
// device x 0 to 1, which is the right half of the 64-pixel window. So x 50 must be magenta, while
// x 10 keeps the black clear colour.
TEST_F(GlBuffers, QuadsDrawFromClientMemoryToo) {
    display->setVertexBufferObjectsEnabled(false);
    for (bool indexed : {true, false}) {
        SCOPED_TRACE(indexed ? "indexed" : "arrays");
        ref<ISimple3DPrimitive> q = quad(0, -1, 1, 1, 0, shaderOf({colourPass(1, 0, 1)}), indexed);
        // Clears the roots left by the previous loop pass, so only this quad is drawn.
        display->setVideoRoots({});
        display->setVideoRoot(ref<IVideoRoot>(rootOf({ref<IEntity>(q.get())}).get()));
        display->update();
        EXPECT_PIXEL(50, 32, 255, 0, 255);
        EXPECT_PIXEL(10, 32, 0, 0, 0);
    }
}

TEST_F(GlBuffers, StripAndFanCountsDrawTheWholeQuad) {
    // Four corners in strip order: a strip of 2 triangles draws 4 vertices.
    float strip[] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
    // The fan goes round the square: bottom-left, bottom-right, top-right, top-left. Each array is
    // 12 floats, 48 bytes, matching the vertex buffer.
    float fan[] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
    for (int type : {int(PrimitiveType::TRIANGLE_STRIP), int(PrimitiveType::TRIANGLE_FAN)}) {
        ref<IVertexBuffer> vb = display->createVertexBuffer(48);
        vb->write(0, 48, type == PrimitiveType::TRIANGLE_STRIP ? strip : fan);
        // Left unwritten. The pass has no texture, and this buffer only fills stream 1, which the
        // declaration names.
        ref<IVertexBuffer> tb = display->createVertexBuffer(32);
        ref<ISimple3DPrimitive> prim = simple3d->createPrimitive();
        prim->setVertexDeclaration(declaration());
        // Strides of 12 and 8 bytes are three and two floats.
        prim->setVertexStreams({VertexStream{vb, 12}, VertexStream{tb, 8}});
        prim->setPrimitiveType(type);
        // A count of 2 means 4 vertices for either a strip or a fan.
        prim->setPrimitiveCount(2);
        prim->setShader(shaderOf({colourPass(0, 1, 1)}));
        display->setVideoRoots({});
        display->setVideoRoot(ref<IVideoRoot>(rootOf({ref<IEntity>(prim.get())}).get()));
        display->update();
        // Pixels near the bottom-left and top-right corners must both be cyan.
        EXPECT_PIXEL(5, 5, 0, 255, 255);
        EXPECT_PIXEL(60, 60, 0, 255, 255);
    }
}

}  // namespace
}  // namespace vantrel_test
