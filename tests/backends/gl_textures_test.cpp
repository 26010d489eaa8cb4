// Texture upload and loading: levels, filters, formats, flipping, sizes,
// the image-decoder hook and its built-in PNG reader.
#include <GL/glew.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>

#include "engine/cpp/video/generic/render_back_end.h"
#include "engine/cpp/video/generic_display/image_decoder.h"
#include "tests/backends/gl_display_fixture.h"
#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/io/buffer_streams.h"

namespace vantrel_test {
namespace {

using tovak::engine::video::generic_display::GenericTexture;

// Copies the bytes into an engine Buffer and wraps it as an input stream; the memcpy is skipped
// for an empty vector, whose data() need not point anywhere, leaving a zero-length buffer.
ref<io::IStream> streamOf(const std::vector<uint8_t>& bytes) {
    ref<Buffer> b(new Buffer(unsigned(bytes.size())));
    if (!bytes.empty()) {
        std::memcpy(b->data, bytes.data(), bytes.size());
    }
    return ref<io::IStream>(new io::BufferInputStream(b));
}

// Encodes tightly packed 8-bit RGB or RGBA rows with libpng's simplified API in two passes: the
// first call, with a null buffer, only reports the needed size; the second writes into a vector of
// that size; the resize then trims it to the bytes actually written.
std::vector<uint8_t> pngOf(int width, int height, bool alpha, const uint8_t* pixels) {
    png_image png;
    // The simplified API expects the png_image to be zeroed before version, size and format are
    // set.
    std::memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(width);
    png.height = png_uint_32(height);
    png.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    EXPECT_TRUE(png_image_write_to_memory(&png, nullptr, &size, 0, pixels, 0, nullptr));
    std::vector<uint8_t> out(size);
    EXPECT_TRUE(png_image_write_to_memory(&png, out.data(), &size, 0, pixels, 0, nullptr));
    out.resize(size);
    return out;
}

// Queries one level of the texture bound to GL_TEXTURE_2D. v starts at -1, so a query that writes
// nothing shows up as neither a size nor the 0 that GL reports for an absent level.
GLint level(int lvl, GLenum what) {
    GLint v = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, lvl, what, &v);
    return v;
}

GLint parameter(GLenum what) {
    GLint v = -1;
    glGetTexParameteriv(GL_TEXTURE_2D, what, &v);
    return v;
}

// Makes one texture name and deletes it at once, returning the name GL handed out, so a test can
// see whether any names were made between two probes.
GLuint probeNextName() {
    GLuint name = 0;
    glGenTextures(1, &name);
    glDeleteTextures(1, &name);
    return name;
}

using GlTextures = GlDisplayFixture;

// A mip count of 0 gives one level with linear filters. A count of -1 gives the full chain with a
// mipmap minification filter: 256 x 128 halves to 128 wide at level 1 and reaches 1 wide at level
// 8 (256 >> 8).
TEST_F(GlTextures, OneLevelOrTheFullChainByMipCount) {
    ref<Image> image(new Image(256, 128, PixelFormat::RGBA));
    display->gd_createTexture(*image, 0);
    EXPECT_EQ(256, level(0, GL_TEXTURE_WIDTH));
    EXPECT_EQ(128, level(0, GL_TEXTURE_HEIGHT));
    EXPECT_EQ(GL_LINEAR, parameter(GL_TEXTURE_MIN_FILTER));
    EXPECT_EQ(GL_LINEAR, parameter(GL_TEXTURE_MAG_FILTER));
    EXPECT_EQ(0, level(1, GL_TEXTURE_WIDTH));

    display->gd_createTexture(*image, -1);
    EXPECT_EQ(GL_LINEAR_MIPMAP_NEAREST, parameter(GL_TEXTURE_MIN_FILTER));
    EXPECT_EQ(128, level(1, GL_TEXTURE_WIDTH));
    EXPECT_EQ(1, level(8, GL_TEXTURE_WIDTH));
    EXPECT_NO_THROW(display->gd_checkError());
}

TEST_F(GlTextures, CountedLevelsAreScaledFromThePicture) {
    struct Case {
        int width, height;
        PixelFormat::t format;
        GLint internal;
    };
    // The last two: rectangles and three-byte pixels keep their own shape
    // and format at every level.
    for (const Case& c : {Case{64, 64, PixelFormat::BGRA, GL_RGBA}, Case{64, 16, PixelFormat::RGB, GL_RGB},
                          Case{8, 32, PixelFormat::RGBA, GL_RGBA}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        ref<Image> image(new Image(uint16_t(c.width), uint16_t(c.height), c.format));
        // A count of 3 asks for exactly three levels, each half the one before. For 64 x 16 the
        // widths are 64, 32 and 16 and the heights 16, 8 and 4. Level 3 must be absent and
        // minification stays GL_LINEAR.
        display->gd_createTexture(*image, 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(c.width >> i, level(i, GL_TEXTURE_WIDTH));
            EXPECT_EQ(c.height >> i, level(i, GL_TEXTURE_HEIGHT));
        }
        EXPECT_EQ(0, level(3, GL_TEXTURE_WIDTH));
        EXPECT_EQ(GL_LINEAR, parameter(GL_TEXTURE_MIN_FILTER));
        EXPECT_NO_THROW(display->gd_checkError());
    }
}

// 300 x 200 is not a power of two, so a mip count of -1 still gives one level with linear
// minification, and getSize reports 300 x 200.
TEST_F(GlTextures, OddSizeIsOneLevelAndReportsThePictureSize) {
    ref<Image> image(new Image(300, 200, PixelFormat::RGB));
    ref<ITexture> texture = display->createTexture(image, -1);
    EXPECT_EQ(300, texture->getSize().width);
    EXPECT_EQ(200, texture->getSize().height);
    EXPECT_EQ(GL_LINEAR, parameter(GL_TEXTURE_MIN_FILTER));
    EXPECT_NE(0u, checked_cast<GenericTexture>(texture)->getHandle());
}

// TWO_BYTES is reached by building an RGB image and relabelling it. In both cases the exception
// must come before any glGenTextures call, which the pair of probes around the call checks.
TEST_F(GlTextures, TwoByteAndYuvPicturesAreRefusedBeforeAnyName) {
    for (PixelFormat::t format : {PixelFormat::TWO_BYTES, PixelFormat::YUV}) {
        ref<Image> image(new Image(4, 4, format == PixelFormat::YUV ? PixelFormat::YUV : PixelFormat::RGB));
        image->format = format;
        GLuint before = probeNextName();
        try {
            display->createTexture(image, 0);
            ADD_FAILURE() << "no exception";
        } catch (const UnsupportedOperationException& e) {
            EXPECT_EQ("unsupported image pixelformat", e.getMessage());
        }
        // This GL issues names in ascending order: a name made in between
        // would show as a gap.
        EXPECT_EQ(before + 1, probeNextName());
    }
}

TEST_F(GlTextures, PicturePitchMayBeWiderThanItsRow) {
    // 1 x 2 RGB with 8 bytes a row: top red, bottom blue.
    ref<Image> image(new Image(1, 2, PixelFormat::RGB, 8));
    const uint8_t top[] = {255, 0, 0};
    const uint8_t bottom[] = {0, 0, 255};
    std::memcpy(image->pixels, top, 3);
    std::memcpy(image->pixels + 8, bottom, 3);
    // The upload must step rows by the pitch of 8 bytes rather than by width * 3 = 3, or the
    // second texel would be read from bytes 3 to 5 instead of the blue one at offset 8.
    display->gd_createTexture(*image, 0);
    uint8_t read[6] = {};
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, read);
    // OpenGL's first row is the bottom one.
    EXPECT_EQ(0, read[0]);
    EXPECT_EQ(255, read[2]);
    EXPECT_EQ(255, read[3]);
    EXPECT_EQ(0, read[5]);
}

TEST_F(GlTextures, PngIsLoadedThroughTheBuiltInReader) {
    // Two rows of two RGBA pixels, 8 bytes a row. The differing alpha values show that alpha
    // survives into the GL_RGBA texture.
    const uint8_t pixels[] = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 255, 10, 20, 30, 40};
    ref<ITexture> texture = display->loadTexture(streamOf(pngOf(2, 2, true, pixels)), 0);
    EXPECT_EQ(2, texture->getSize().width);
    EXPECT_EQ(GL_RGBA, level(0, GL_TEXTURE_INTERNAL_FORMAT));
    uint8_t read[16] = {};
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, read);
    // The picture's bottom row first.
    EXPECT_EQ(0, std::memcmp(read, pixels + 8, 8));
    EXPECT_EQ(0, std::memcmp(read + 8, pixels, 8));
}

// A GIF signature is refused by the built-in reader, and a PNG cut to half its length fails
// partway through decoding. Both surface from loadTexture as SystemException.
TEST_F(GlTextures, UndecodableDataThrowsSystemException) {
    EXPECT_THROW(display->loadTexture(streamOf({'G', 'I', 'F', '8', '9', 'a', 0, 0, 0}), 0), SystemException);
    // The twelve bytes of value 7 are the 2 x 2 RGB pixels.
    std::vector<uint8_t> broken = pngOf(2, 2, false, std::vector<uint8_t>(12, 7).data());
    broken.resize(broken.size() / 2);
    EXPECT_THROW(display->loadTexture(streamOf(broken), 0), SystemException);
}

// The decoder is a global hook, so it is put back to an empty ImageDecoder before any ASSERT could
// end the test early and leave later tests on the fake decoder. A decoder that returns a null
// image makes loadTexture throw, and calls stays at 1 because only the first lambda counts.
TEST_F(GlTextures, InstalledDecoderReplacesTheBuiltInReader) {
    using namespace tovak::engine::video::generic_display;
    int calls = 0;
    setImageDecoder([&calls](io::IStream*) {
        ++calls;
        return ref<Image>(new Image(8, 4, PixelFormat::BGR));
    });
    ref<ITexture> texture;
    EXPECT_NO_THROW(texture = display->loadTexture(streamOf({1, 2, 3}), 0));
    setImageDecoder([](io::IStream*) { return ref<Image>(); });
    EXPECT_THROW(display->loadTexture(streamOf({1, 2, 3}), 0), SystemException);
    setImageDecoder(ImageDecoder());
    EXPECT_EQ(1, calls);
    ASSERT_TRUE(texture);
    EXPECT_EQ(8, texture->getSize().width);
    EXPECT_EQ(4, texture->getSize().height);
}

}  // namespace
}  // namespace vantrel_test

namespace vantrel_test {
namespace {

using tovak::engine::video::gl_video::GLVideoDisplay;

// Studio range: Y 16 is black and Y 235 is white at neutral chroma 128. The extreme V values push
// channels beyond 0..255, where they must be clamped; for example, Y 235 with V 255 must give
// (255, 152, 255).
TEST(YuvConversion, StudioRangeCornersAndClamping) {
    struct Case {
        uint8_t y, u, v;
        uint8_t r, g, b;
    };
    const Case cases[] = {{16, 128, 128, 0, 0, 0},
                          {235, 128, 128, 255, 255, 255},
                          {235, 128, 255, 255, 152, 255},
                          {16, 128, 0, 0, 104, 0}};
    // One row of four pixels, with a pitch wider than the row.
    ref<Image> image(new Image(4, 1, PixelFormat::YUV, 16));
    // The three bytes per pixel are Y, U, V in that order. Bytes 12 to 15 of the 16-byte pitch
    // stay unused, and the output is packed at 3 bytes a pixel.
    for (int j = 0; j < 4; ++j) {
        image->pixels[3 * j] = cases[j].y;
        image->pixels[3 * j + 1] = cases[j].u;
        image->pixels[3 * j + 2] = cases[j].v;
    }
    uint8_t out[12] = {};
    GLVideoDisplay::convertYUVToRGB(*image, out);
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(cases[j].r, out[3 * j]) << j;
        EXPECT_EQ(cases[j].g, out[3 * j + 1]) << j;
        EXPECT_EQ(cases[j].b, out[3 * j + 2]) << j;
    }
}

using GlStaticPicture = GlDisplayFixture;

// A 320 x 240 YUV picture becomes the static-image video root. After the updates, the display's
// image texture has power-of-two sides, 320 rounding up to 512 and 240 to 256.
TEST_F(GlStaticPicture, MovieFrameGoesIntoThePowerOfTwoImageTexture) {
    auto* statics = checked_cast<IStaticImageClassObject>(display->getClassObject(STATIC_IMAGE_CLASS_OBJECT_ID));
    ref<IStaticImageVideoRoot> root = statics->createVideoRoot();
    root->setImage(ref<Image>(new Image(320, 240, PixelFormat::YUV)));
    display->setVideoRoot(ref<IVideoRoot>(root.get()));
    display->update();
    display->update();
    ASSERT_NE(0u, display->getImageTexture());
    glBindTexture(GL_TEXTURE_2D, display->getImageTexture());
    EXPECT_EQ(512, level(0, GL_TEXTURE_WIDTH));
    EXPECT_EQ(256, level(0, GL_TEXTURE_HEIGHT));
}

}  // namespace
}  // namespace vantrel_test
