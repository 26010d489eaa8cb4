/*
 * Tests TextPrimitive, which turns a string into a triangle list of textured quads over a font, on
 * a NullDisplay whose back end keeps the bytes of every vertex buffer. vertices() reads those
 * bytes back as position and texture coordinate pairs, and expectQuad checks the six vertices of
 * one glyph against its metrics. The tests cover layout with kerning and line breaks, handling of
 * characters the font lacks, growing and reusing the vertex buffer, null arguments, and one vertex
 * declaration per display.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/cpp/engine_util/simple_gui.h"
#include "engine/cpp/video/null/null_display.h"
#include "tests/engine/null_display_helpers.h"
#include "tests/tlib0/log_capture.h"

using namespace tovak;
using namespace tovak::engine::video;
using namespace tovak::engine::video::null_display;
using tovak::engine::simple_gui::TextPrimitive;

namespace {

// Sixteen bytes, matching the stride the primitive reports: position x, y then texture u, v, all
// float.
struct Vertex {
    float x, y, u, v;
};

class TextPrimitiveTest : public testing::Test {
protected:
    void SetUp() override {
        display = new NullDisplay();
        display->reset();
        // 16 pixels: glyphs 8 wide, advance 10, descender 4.
        font = display->createFont(vantrel_test::trueTypeStream(), -16, true, nullptr);
        ASSERT_TRUE(font);
        shader = vantrel_test::makeShader("text", {0});
    }

    // Copies only whole vertices out of the back-end buffer, so a trailing partial vertex would be
    // dropped.
    std::vector<Vertex> vertices(TextPrimitive& text) {
        const VertexStreamList& streams = text.getPrimitive()->getVertexStreams();
        EXPECT_EQ(streams.size(), 1u);
        auto* buffer = dynamic_cast<generic_display::GenericVertexBuffer*>(streams.at(0).buffer.get());
        const std::vector<uint8_t>& bytes = display->getBackEnd()->getVertexBufferBytes(buffer->getHandle());
        std::vector<Vertex> out(bytes.size() / sizeof(Vertex));
        std::memcpy(out.data(), bytes.data(), out.size() * sizeof(Vertex));
        return out;
    }

    ref<NullDisplay> display;
    ref<IFont> font;
    ref<IndirectShader> shader;
};

// A glyph quad is two triangles: (x0, bottom), (x1, bottom), (x0, top), then (x0, top), (x1,
// bottom), (x1, top). Texture coordinates run from (u, v) to (u + du, v + dv) in the same corners.
void expectQuad(const std::vector<Vertex>& v, size_t first, float x0, float x1, float yBottom, float yTop,
                const GlyphMetrics& g, const char* what) {
    const Vertex expected[6] = {
        {x0, yBottom, g.u, g.v},          {x1, yBottom, g.u + g.du, g.v}, {x0, yTop, g.u, g.v + g.dv},
        {x0, yTop, g.u, g.v + g.dv},      {x1, yBottom, g.u + g.du, g.v}, {x1, yTop, g.u + g.du, g.v + g.dv},
    };
    for (int i = 0; i < 6; ++i) {
        const Vertex& a = v.at(first + i);
        EXPECT_FLOAT_EQ(a.x, expected[i].x) << what << " vertex " << i;
        EXPECT_FLOAT_EQ(a.y, expected[i].y) << what << " vertex " << i;
        EXPECT_FLOAT_EQ(a.u, expected[i].u) << what << " vertex " << i;
        EXPECT_FLOAT_EQ(a.v, expected[i].v) << what << " vertex " << i;
    }
}

}  // namespace

// Four drawn glyphs give 8 triangles. The buffer holds 6 vertices of 16 bytes, 96 bytes, per input
// character, the newline included, so 5 characters give 480 bytes.
TEST_F(TextPrimitiveTest, TwoLinesWithKerning) {
    TextPrimitive text(ref<IVideoDisplay>(display.get()), font, shader, "ab\ncd");
    ref<ISimple3DPrimitive> prim = text.getPrimitive();
    ASSERT_TRUE(prim);
    EXPECT_EQ(prim->getPrimitiveType(), PrimitiveType::TRIANGLE_LIST);
    EXPECT_EQ(prim->getPrimitiveCount(), 8);
    EXPECT_EQ(prim->getShader().get(), shader.get());
    EXPECT_EQ(prim->getVertexStreams().at(0).stride, 16);
    // 96 bytes for each of the five characters, the newline included.
    EXPECT_EQ(text.getVertexBuffer()->getSize(), 5 * 96);

    // "y" is 16 tall with its top 12 above the baseline.
    EXPECT_FLOAT_EQ(text.getBaselineOffset(), -0.25f);
    EXPECT_FLOAT_EQ(text.getLineHeight(), 16.0f);

    // Letters stand 12 pixels tall on a baseline 0.25 above y = 0; bearing
    // x 1 px; advance 10 px; lower-case pairs kern by -1 px (x only).
    std::vector<Vertex> v = vertices(text);
    // Pixels are divided by the 16-pixel size. b starts at 10 px (advance 10, bearing 1, kern -1).
    // The second line sits one line height, 1.0, lower. The width is 10 - 1 + 10 = 19 px, and the
    // top is 0.25 + 12/16 = 1.
    const float s = 1.0f / 16.0f;
    expectQuad(v, 0, s, 9 * s, 0.25f, 1.0f, *font->getGlyph('a'), "a");
    expectQuad(v, 6, 10 * s, 18 * s, 0.25f, 1.0f, *font->getGlyph('b'), "b");
    expectQuad(v, 12, s, 9 * s, -0.75f, 0.0f, *font->getGlyph('c'), "c");
    expectQuad(v, 18, 10 * s, 18 * s, -0.75f, 0.0f, *font->getGlyph('d'), "d");
    // The rest of the buffer was written as zeros.
    for (size_t i = 24; i < v.size(); ++i) {
        EXPECT_EQ(v[i].x, 0.0f);
    }
    EXPECT_FLOAT_EQ(text.getWidth(), 19 * s);
    EXPECT_FLOAT_EQ(text.getTop(), 1.0f);

    // The shared declaration: position and texture coordinates, both float2.
    auto* decl = dynamic_cast<generic_display::GenericVertexDeclaration*>(prim->getVertexDeclaration().get());
    ASSERT_NE(decl, nullptr);
    EXPECT_EQ(display->getBackEnd()->getVertexDeclarations().at(decl->getHandle()), TextPrimitive::getVertexElements());
    const VertexElementList elements = TextPrimitive::getVertexElements();
    EXPECT_EQ(elements[1].offset, 8);
    EXPECT_EQ(elements[1].usage, VertexElementUsage::TEXCOORD);

    // Drawn through the display: one item of 24 vertices.
    ref<ISimple3DVideoRoot> root =
        checked_cast<ISimple3DClassObject>(display->getClassObject(SIMPLE3D_CLASS_OBJECT_ID))->createVideoRoot();
    root->setEntity(ref<IEntity>(prim.get()));
    display->setVideoRoot(ref<IVideoRoot>(root.get()));
    display->update();
    std::vector<RenderItem> items = display->getLastFrameItems();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].count, 24u);
    EXPECT_EQ(items[0].mode, generic_display::DrawMode::TRIANGLES);
    EXPECT_EQ(items[0].strides[0], 16u);
    EXPECT_EQ(items[0].source, prim.get());
}

// Each unknown byte is logged in hex and moves the pen like a space. Only a and z are drawn, so
// there are 4 triangles, and z starts at 30 px plus its 1 px bearing.
TEST_F(TextPrimitiveTest, UnhandledCharacterLoggedAndAdvancedAsSpace) {
    LogCapture log;
    TextPrimitive text(ref<IVideoDisplay>(display.get()), font, shader, std::string("a\x80\x01z", 4));
    EXPECT_EQ(text.getPrimitive()->getPrimitiveCount(), 4);
    std::string logged = log.text();
    EXPECT_NE(logged.find("unhandled character: 0x80"), std::string::npos);
    EXPECT_NE(logged.find("unhandled character: 0x01"), std::string::npos);
    // a (10) + two spaces (10 each) + z: z starts at 30 px.
    std::vector<Vertex> v = vertices(text);
    EXPECT_FLOAT_EQ(v[6].x, 31.0f / 16.0f);
}

// With no space glyph, the unknown byte is still logged but takes no room: z starts right after
// a's advance, at 10 + 1 px.
TEST_F(TextPrimitiveTest, FontWithoutSpaceSkipsUnknownCharacters) {
    NullFont* nullFont = checked_cast<NullFont>(font.get());
    nullFont->removeGlyph(' ');
    LogCapture log;
    TextPrimitive text(ref<IVideoDisplay>(display.get()), font, shader, "a\x02z");
    EXPECT_EQ(text.getPrimitive()->getPrimitiveCount(), 4);
    EXPECT_NE(log.text().find("unhandled character: 0x02"), std::string::npos);
    // The unknown character takes no room.
    std::vector<Vertex> v = vertices(text);
    EXPECT_FLOAT_EQ(v[6].x, 11.0f / 16.0f);
}

// Without a y glyph the baseline offset still comes out at -4/16, taken from the font's descender,
// and the letter's bottom edge stays at 0.25.
TEST_F(TextPrimitiveTest, FontWithoutYTakesTheBaselineFromTheMetrics) {
    checked_cast<NullFont>(font.get())->removeGlyph('y');
    TextPrimitive text(ref<IVideoDisplay>(display.get()), font, shader, "a");
    // The font's descender: 4 of 16 pixels.
    EXPECT_FLOAT_EQ(text.getBaselineOffset(), -0.25f);
    EXPECT_FLOAT_EQ(vertices(text)[0].y, 0.25f);
}

// Byte 0xff gives no glyph here, so nothing is drawn.
TEST_F(TextPrimitiveTest, HighCharactersAreLookedUpByTheirCode) {
    // A character above 127 must not be read as a negative index.
    TextPrimitive text(ref<IVideoDisplay>(display.get()), font, shader, std::string("\xff", 1));
    EXPECT_EQ(text.getPrimitive()->getPrimitiveCount(), 0);
}

// Empty text creates neither a primitive nor a buffer. Text with only spaces and a newline creates
// a primitive with no triangles, but the buffer is still sized per character. A longer text
// replaces the buffer, and a shorter one reuses it and keeps the same primitive. setShader changes
// the shader on the existing primitive.
TEST_F(TextPrimitiveTest, LifecycleOfPrimitiveAndBuffer) {
    TextPrimitive text(ref<IVideoDisplay>(display.get()), font, shader, "");
    EXPECT_FALSE(text.getPrimitive());
    EXPECT_TRUE(display->getBackEnd()->getVertexBuffers().empty());

    text.setText(" \n ");
    ref<ISimple3DPrimitive> prim = text.getPrimitive();
    ASSERT_TRUE(prim);
    EXPECT_EQ(prim->getPrimitiveCount(), 0);
    EXPECT_EQ(text.getVertexBuffer()->getSize(), 3 * 96);

    text.setText("longer text");
    ref<IVertexBuffer> big = text.getVertexBuffer();
    EXPECT_EQ(big->getSize(), 11 * 96);
    text.setText("short");
    EXPECT_EQ(text.getVertexBuffer().get(), big.get());
    EXPECT_EQ(text.getPrimitive().get(), prim.get());
    EXPECT_EQ(prim->getPrimitiveCount(), 10);
    // The old, smaller buffer is gone.
    EXPECT_EQ(display->getBackEnd()->getVertexBuffers().size(), 1u);

    ref<IndirectShader> other = vantrel_test::makeShader("other", {0});
    text.setShader(other);
    EXPECT_EQ(prim->getShader().get(), other.get());
}

// Null display or font arguments to the constructor throw. Null values passed to setShader or
// setFont throw too, and the shader set earlier remains.
TEST_F(TextPrimitiveTest, NullArgumentsThrow) {
    EXPECT_THROW(TextPrimitive(ref<IVideoDisplay>(), font, shader, "a"), NullPointerException);
    EXPECT_THROW(TextPrimitive(ref<IVideoDisplay>(display.get()), ref<IFont>(), shader, "a"), NullPointerException);
    TextPrimitive text(ref<IVideoDisplay>(display.get()), font, shader, "a");
    EXPECT_THROW(text.setShader(ref<IndirectShader>()), NullPointerException);
    EXPECT_THROW(text.setFont(ref<IFont>()), NullPointerException);
    EXPECT_EQ(text.getShader().get(), shader.get());
}

// Each display gets its own vertex declaration, created in its own back end. The second font is
// created with size 12, and the text still draws 2 triangles.
TEST_F(TextPrimitiveTest, SecondDisplayGetsItsOwnDeclaration) {
    TextPrimitive first(ref<IVideoDisplay>(display.get()), font, shader, "a");
    ref<NullDisplay> other(new NullDisplay());
    other->reset();
    ref<IFont> otherFont = other->createFont(vantrel_test::trueTypeStream(), 12, true, nullptr);
    TextPrimitive second(ref<IVideoDisplay>(other.get()), otherFont, shader, "a");
    EXPECT_EQ(second.getPrimitive()->getPrimitiveCount(), 2);
    EXPECT_EQ(other->getBackEnd()->getVertexDeclarations().size(), 1u);
}
