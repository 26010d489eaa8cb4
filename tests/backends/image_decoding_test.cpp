// Decoding picture files into Images: every format by content, the pixel
// formats they come back in, top row first, and damaged input.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "engine/cpp/video/corona_image/corona_image.h"
#include "engine/cpp/video/image_header.h"
#include "platform/image/image.h"
#include "tests/backends/image_fixtures.h"
#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/io/buffer_streams.h"
#include "tlib0/cpp/io/stdio_streams.h"

using namespace tovak;
using namespace tovak::engine::video;
using namespace vantrel_test;

namespace {

// Same wrapping as for textures: the bytes are copied into a Buffer, with no memcpy when empty,
// and read through a BufferInputStream.
ref<io::IStream> streamOf(const Bytes& bytes) {
    ref<Buffer> buffer(new Buffer(unsigned(bytes.size())));
    if (!bytes.empty()) {
        std::memcpy(buffer->data, bytes.data(), bytes.size());
    }
    return ref<io::IStream>(new io::BufferInputStream(buffer));
}

// Forward-only: no seek, no tell.
class ForwardStream : public io::IStream, public SimpleIObject {
public:
    // Passes reads and available() to the wrapped stream but reports itself as not seekable, so
    // the loader must work without seeking on the stream.
    explicit ForwardStream(ref<io::IStream> inner) : mInner(inner) {}
    int32_t available() override { return mInner->available(); }
    int32_t read(void* buffer, int length) override { return mInner->read(buffer, length); }
    bool isReadable() override { return true; }
    bool isWritable() override { return false; }
    bool isSeekable() override { return false; }

private:
    ref<io::IStream> mInner;
};

// The pixel's first byte lies at y * pitch + x * bytes-per-pixel; for 300-wide RGB, (2, 1) starts
// at 900 + 6 = 906. The first three bytes are taken as R, G, B, and alpha reads as 255 for
// anything but RGBA.
Rgba pixelOf(const Image& image, int x, int y) {
    const uint8_t* p = image.pixels + size_t(y) * image.pitch + size_t(x) * getBytesPerPixel(image.format);
    return Rgba{p[0], p[1], p[2], image.format == PixelFormat::RGBA ? p[3] : uint8_t(255)};
}

std::string describe(const Rgba& c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
           std::to_string(c.a) + ")";
}

// One decoding case: the file writer, the picture it must come back as, the pixel format expected,
// and a tolerance per channel.
struct Case {
    const char* name;
    std::function<Bytes()> make;
    Picture picture;
    PixelFormat::t format;
    // Largest difference allowed per channel (lossy and reduced formats).
    int tolerance;
};

std::vector<Case> cases() {
    Picture rgb = testPicture(false);
    Picture rgba = testPicture(true);
    Picture pal = palettePicture();
    Picture palTransparent = pal;
    // Pixels with the same colour as the first pixel become fully transparent. This is the picture
    // expected from the palette PNG written with argument 0.
    for (Rgba& c : palTransparent.pixels) {
        if (c == pal.pixels[0]) {
            c = Rgba{0, 0, 0, 0};
        }
    }
    Picture grey = rgb;
    // The expected picture for the grey writers uses each pixel's green value as its grey level.
    for (Rgba& c : grey.pixels) {
        c = Rgba{c.g, c.g, c.g, 255};
    }
    return {
        {"png rgb", [=] { return writePng(rgb, false); }, rgb, PixelFormat::RGB, 0},
        {"png rgba", [=] { return writePng(rgba, true); }, rgba, PixelFormat::RGBA, 0},
        {"png palette", [=] { return writePalettePng(pal, -1); }, pal, PixelFormat::RGB, 0},
        {"png palette with transparency", [=] { return writePalettePng(pal, 0); }, palTransparent,
         PixelFormat::RGBA, 0},
        {"png 16 bits", [=] { return writePng16(rgb); }, rgb, PixelFormat::RGB, 1},
        {"png grey", [=] { return writeGreyPng(rgb); }, grey, PixelFormat::RGB, 0},
        {"jpeg", [=] { return writeJpeg(rgb, false); }, rgb, PixelFormat::RGB, 24},
        {"jpeg grey", [=] { return writeJpeg(rgb, true); }, grey, PixelFormat::RGB, 8},
        {"gif", [=] { return writeGif(pal, -1, false); }, pal, PixelFormat::RGB, 0},
        {"gif interlaced", [=] { return writeGif(pal, -1, true); }, pal, PixelFormat::RGB, 0},
        // A palette picture is RGB even with a transparent entry, whose pixels
        // keep the entry's colour; a PNG's tRNS entry is alpha, not palette.
        {"gif with transparency", [=] { return writeGif(pal, 0, false); }, pal, PixelFormat::RGB, 0},
        {"bmp 24 bits", [=] { return writeBmp24(rgb, false); }, rgb, PixelFormat::RGB, 0},
        {"bmp 24 bits top down", [=] { return writeBmp24(rgb, true); }, rgb, PixelFormat::RGB, 0},
        {"bmp 32 bits", [=] { return writeBmp32(rgba); }, rgba, PixelFormat::RGBA, 0},
        {"bmp 16 bits", [=] { return writeBmp16(rgb); }, rgb, PixelFormat::RGB, 8},
        {"bmp 8 bits", [=] { return writeBmp8(pal, false); }, pal, PixelFormat::RGB, 0},
        {"bmp 8 bits rle", [=] { return writeBmp8(pal, true); }, pal, PixelFormat::RGB, 0},
        {"bmp 4 bits", [=] { return writeBmp4(pal); }, pal, PixelFormat::RGB, 0},
        {"tga 24 bits", [=] { return writeTga(rgb, 24, false, false); }, rgb, PixelFormat::RGB, 0},
        {"tga 32 bits top down", [=] { return writeTga(rgba, 32, true, false); }, rgba, PixelFormat::RGBA, 0},
        {"tga 32 bits rle", [=] { return writeTga(rgba, 32, false, true); }, rgba, PixelFormat::RGBA, 0},
        {"tga 16 bits", [=] { return writeTga(rgb, 16, false, false); }, rgb, PixelFormat::RGB, 8},
        {"tga grey", [=] { return writeTgaGrey(rgb); }, grey, PixelFormat::RGB, 0},
        {"tga colour mapped", [=] { return writeTgaMapped(pal); }, pal, PixelFormat::RGB, 0},
        {"pcx 8 bits", [=] { return writePcx8(pal); }, pal, PixelFormat::RGB, 0},
        {"pcx 16 colours", [=] { return writePcx16Colours(pal); }, pal, PixelFormat::RGB, 0},
        {"pcx 24 bits", [=] { return writePcx24(rgb); }, rgb, PixelFormat::RGB, 0},
    };
}

// The image must have the case's size and format and a packed pitch of width * bytes per pixel,
// with no row padding. Pixels wanted as transparent need only alpha 0, since their colour is not
// compared.
void expectPicture(const Case& c, const Image& image) {
    ASSERT_EQ(image.mWidth, c.picture.width) << c.name;
    ASSERT_EQ(image.mHeight, c.picture.height) << c.name;
    ASSERT_EQ(image.format, c.format) << c.name;
    ASSERT_EQ(image.pitch, c.picture.width * getBytesPerPixel(c.format)) << c.name;
    for (int y = 0; y < c.picture.height; ++y) {
        for (int x = 0; x < c.picture.width; ++x) {
            Rgba want = c.picture.at(x, y);
            Rgba got = pixelOf(image, x, y);
            if (c.format == PixelFormat::RGB) {
                want.a = 255;
            }
            if (want.a == 0) {
                EXPECT_EQ(got.a, 0) << c.name << " at " << x << "," << y;
                continue;
            }
            // Every colour channel must be within the tolerance, and alpha must match exactly.
            bool close = std::abs(want.r - got.r) <= c.tolerance && std::abs(want.g - got.g) <= c.tolerance &&
                         std::abs(want.b - got.b) <= c.tolerance && want.a == got.a;
            EXPECT_TRUE(close) << c.name << " at " << x << "," << y << ": want " << describe(want) << " got "
                               << describe(got);
        }
    }
}

// loadImage must fail with the fixed SystemException message, and the specific reason is taken
// from its cause. An empty string comes back when there is no cause, and decoding at all is
// recorded as a failure.
std::string openFailureCause(const Bytes& bytes) {
    try {
        loadImage(streamOf(bytes));
    } catch (const SystemException& e) {
        EXPECT_EQ(e.getMessage(), "corona::OpenImage() failed");
        return e.hasCause() ? e.getCause().getMessage() : std::string();
    }
    ADD_FAILURE() << "decoded";
    return std::string();
}

}  // namespace

// The pitch is width times bytes per pixel: 300 * 3 = 900 for RGB and 300 * 4 = 1200 for BGRA.
TEST(ImageFormat, PitchAndBlockFollowTheFormat) {
    ref<Image> rgb(new Image(300, 200, PixelFormat::RGB));
    EXPECT_EQ(rgb->pitch, 900);
    ref<Image> bgra(new Image(300, 200, PixelFormat::BGRA));
    EXPECT_EQ(bgra->pitch, 1200);
    EXPECT_EQ(getBytesPerPixel(PixelFormat::TWO_BYTES), 2);
    EXPECT_FALSE(hasAlpha(PixelFormat::YUV));
    EXPECT_TRUE(hasAlpha(PixelFormat::BGRA));
}

TEST(ImageDecoding, EveryFormatComesBackRedFirstTopRowFirst) {
    for (const Case& c : cases()) {
        Bytes bytes = c.make();
        ref<Image> image;
        // A case that throws is reported and skipped, so the other formats are still checked.
        try {
            image = loadImage(streamOf(bytes));
        } catch (const Exception& e) {
            ADD_FAILURE() << c.name << ": " << e.getMessage();
            continue;
        }
        expectPicture(c, *image);
    }
}

TEST(ImageDecoding, StreamThatCannotSeekDecodesTheSame) {
    for (const Case& c : cases()) {
        ref<io::IStream> forward(new ForwardStream(streamOf(c.make())));
        ref<Image> image = loadImage(forward);
        expectPicture(c, *image);
    }
}

TEST(ImageDecoding, BytesThatAreNoPictureFail) {
    // Bare signatures of PNG, GIF, BMP and JPEG with nothing after them must fail with a cause.
    // The 200 bytes of 0x55 match no signature, so their cause is the fixed phrase.
    const Bytes notPictures[] = {
        {},
        {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'},
        Bytes(200, 0x55),
        {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'},
        {'G', 'I', 'F', '8', '9', 'a'},
        {'B', 'M'},
        {0xff, 0xd8, 0xff},
    };
    for (const Bytes& b : notPictures) {
        EXPECT_FALSE(openFailureCause(b).empty());
    }
    EXPECT_EQ(openFailureCause(Bytes(200, 0x55)), "not a picture file of a known format");
}

TEST(ImageDecoding, TruncatedFilesFailOrGiveTheWholePicture) {
    // A prefix may decode only when it still holds every pixel (a GIF
    // without its trailer, a PNG without its end chunk); it never comes
    // back partly filled.
    for (const Case& c : cases()) {
        Bytes full = c.make();
        ref<Image> whole = loadImage(streamOf(full));
        // The whole picture's pixel block, pitch * height bytes, is what any decoded prefix must
        // match.
        size_t bytes = size_t(whole->pitch) * whole->mHeight;
        int decodedPrefixes = 0;
        // Every prefix from 0 bytes up to one short of the file is tried.
        for (size_t n = 0; n < full.size(); ++n) {
            Bytes prefix(full.begin(), full.begin() + n);
            try {
                ref<Image> image = loadImage(streamOf(prefix));
                ++decodedPrefixes;
                ASSERT_EQ(image->mWidth, whole->mWidth) << c.name;
                ASSERT_EQ(image->mHeight, whole->mHeight) << c.name;
                ASSERT_EQ(image->format, whole->format) << c.name;
                EXPECT_EQ(std::memcmp(image->pixels, whole->pixels, bytes), 0)
                    << c.name << " decoded differently from " << n << " of " << full.size() << " bytes";
            } catch (const SystemException& e) {
                EXPECT_EQ(e.getMessage(), "corona::OpenImage() failed");
            }
        }
        // No more than 16 prefixes of a file may decode at all.
        EXPECT_LE(decodedPrefixes, 16) << c.name;
    }
}

TEST(ImageDecoding, DamagedHeadersAndDataFailOrGiveAWholePicture) {
    // A fixed set of damages (random damage is the fuzz targets' work):
    // every one of the first 128 bytes, where the sizes, depths, planes,
    // palette counts and offsets lie, set to all ones and to zero, and the
    // middle and last bytes of the data. The result is a picture whose block
    // is as large as it claims, or the loader's failure.
    for (const Case& c : cases()) {
        const Bytes full = c.make();
        std::vector<std::pair<size_t, uint8_t>> damages;
        // For a file of 128 bytes or more, this makes 256 damages, plus the two below.
        for (size_t at = 0; at < std::min<size_t>(full.size(), 128); ++at) {
            damages.push_back({at, 0xff});
            damages.push_back({at, 0x00});
        }
        damages.push_back({full.size() / 2, 0xff});
        // Byte size - 1 is the file's last byte.
        damages.push_back({full.size() - 1, 0x00});
        for (const auto& damage : damages) {
            Bytes damaged = full;
            damaged[damage.first] = damage.second;
            try {
                ref<Image> image = loadImage(streamOf(damaged));
                ASSERT_GT(image->mWidth, 0) << c.name;
                ASSERT_GT(image->mHeight, 0) << c.name;
                // Only RGB and RGBA may come back from the loader, even from damaged input.
                ASSERT_TRUE(image->format == PixelFormat::RGB || image->format == PixelFormat::RGBA) << c.name;
                // Touch the last byte: the block is as large as it claims.
                volatile uint8_t last = image->pixels[size_t(image->pitch) * image->mHeight - 1];
                (void)last;
            } catch (const SystemException& e) {
                EXPECT_EQ(e.getMessage(), "corona::OpenImage() failed")
                    << c.name << ", byte " << damage.first << " set to " << int(damage.second);
            }
        }
    }
}

TEST(ImageDecoding, HugeSizesAreRefusedBeforeAllocating) {
    // Headers that claim more than the limits allow, or more than the file
    // could hold, with the words of the refusal.
    Bytes bmp = writeBmp32(testPicture(true));
    // Width at offset 18 and height at 22 of the BMP info header, little-endian 32-bit, both set
    // to 60000.
    for (int i = 0; i < 4; ++i) {
        bmp[18 + i] = uint8_t(60000u >> (8 * i));
        bmp[22 + i] = uint8_t(60000u >> (8 * i));
    }
    Bytes png = writePng(testPicture(false), false);  // a width beyond what an Image can hold
    // The PNG IHDR width is big-endian at offset 16; bytes 0, 1, 0, 0 make 65536.
    png[16] = 0;
    png[17] = 1;
    png[18] = 0;
    png[19] = 0;
    Bytes tga = writeTga(testPicture(false), 24, false, false);
    // TGA width at 12 and height at 14, little-endian 16-bit, both set to 65535.
    tga[12] = 0xff;
    tga[13] = 0xff;
    tga[14] = 0xff;
    tga[15] = 0xff;
    // GIF: the logical screen at offset 6, the picture's size at 42 (after
    // the 8-colour table and the descriptor's position).
    const Bytes gif = writeGif(palettePicture(), -1, false);
    // Offset 37 must hold the image separator 0x2c: 13 bytes of header and screen descriptor plus
    // 8 * 3 palette bytes. The descriptor's left and top take 38 to 41.
    ASSERT_EQ(gif[37], 0x2c);
    auto gifOf = [&](unsigned screenWidth, unsigned screenHeight, unsigned width, unsigned height) {
        Bytes b = gif;
        // Each side is written little-endian 16-bit.
        b[6] = uint8_t(screenWidth), b[7] = uint8_t(screenWidth >> 8);
        b[8] = uint8_t(screenHeight), b[9] = uint8_t(screenHeight >> 8);
        b[42] = uint8_t(width), b[43] = uint8_t(width >> 8);
        b[44] = uint8_t(height), b[45] = uint8_t(height >> 8);
        return b;
    };
    const struct {
        const char* what;
        Bytes bytes;
        const char* words;
    } cases[] = {
        {"a BMP of 60000 x 60000", bmp, "too large"},
        {"a PNG 65536 wide", png, "too large"},
        {"a TGA of 65535 x 65535", tga, "too large"},
        // A palette screen that fits as indices but not as the RGB picture it
        // becomes: refused as too large, not failing in the conversion.
        {"a GIF screen of 10000 x 9000", gifOf(10000, 9000, 5, 3), "too large"},
        {"a GIF screen of 65283 x 255 in a small file", gifOf(65283, 255, 5, 3), "GIF file too short for its screen"},
        {"a GIF picture of 65283 x 255 in a small file", gifOf(65283, 255, 65283, 255),
         "GIF file too short for its picture"},
    };
    for (const auto& c : cases) {
        // Each refusal must carry its words in the cause.
        EXPECT_NE(openFailureCause(c.bytes).find(c.words), std::string::npos) << c.what;
    }
    // A screen with a margin around its picture is no fault.
    ref<Image> framed = loadImage(streamOf(gifOf(40, 30, 5, 3)));
    EXPECT_EQ(framed->mWidth, 40);
    EXPECT_EQ(framed->mHeight, 30);
}

namespace {
void put16le(Bytes& b, size_t at, unsigned v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
void put32le(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
    }
}

// A PCX header: 8 or 1 bits, planes, bytes per line, and the picture's size.
Bytes pcxOf(int bits, int planes, unsigned bytesPerLine, unsigned width, unsigned height, size_t dataBytes) {
    Bytes b(128, 0);
    b[0] = 0x0a, b[1] = 5, b[2] = 1, b[3] = uint8_t(bits);
    put16le(b, 8, width - 1);
    put16le(b, 10, height - 1);
    b[65] = uint8_t(planes);
    put16le(b, 66, bytesPerLine);
    b.resize(128 + dataBytes, 0x11);
    if (bits == 8 && planes == 1 && dataBytes >= 769) {
        // The 256-colour palette is the last 768 bytes, preceded by this marker, 769 bytes from
        // the end.
        b[b.size() - 769] = 0x0c;  // the 256-colour palette's marker
    }
    return b;
}

// Builds an 18-byte TGA header with the image type at 2, width at 12, height at 14 and depth at
// 16, followed by dataBytes bytes of 0x22.
Bytes tgaOf(uint8_t type, unsigned width, unsigned height, int depth, size_t dataBytes) {
    Bytes b(18, 0);
    b[2] = type;
    put16le(b, 12, width);
    put16le(b, 14, height);
    b[16] = uint8_t(depth);
    b.resize(18 + dataBytes, 0x22);
    return b;
}
}  // namespace

TEST(ImageDecoding, DataTheFileCannotHoldIsRefusedBeforeAllocating) {
    // Each header asks for far more pixel memory than its file could fill;
    // the decoder must say so from the header and the file's length alone.
    Bytes bmp = writeBmp8(palettePicture(), false);
    // The pixel data offset is read from the BMP file header, little-endian at 10. The header then
    // claims 4000 x 4000 at 8 bits, 16 million bytes, while only 100 bytes follow the offset.
    const uint32_t pixelOffset = uint32_t(bmp[10] | bmp[11] << 8 | bmp[12] << 16 | uint32_t(bmp[13]) << 24);
    put32le(bmp, 18, 4000);
    put32le(bmp, 22, 4000);
    bmp.resize(pixelOffset + 100);
    struct Case {
        const char* what;
        Bytes bytes;
        const char* reason;
    } cases[] = {
        // 142 bytes whose 65535 bytes a line for a picture one pixel wide
        // once meant 4 GB of line buffer.
        {"pcx with lines far longer than its width", pcxOf(8, 1, 65535, 1, 65535, 14),
         "PCX line longer than the picture's width needs"},
        {"pcx planar, lines far longer than its width", pcxOf(1, 4, 4096, 8, 65535, 14),
         "PCX line longer than the picture's width needs"},
        {"pcx 256 colours without the data", pcxOf(8, 1, 1000, 1000, 60000, 100 + 769),
         "PCX file too short for its picture"},
        {"pcx 24 bits without the data", pcxOf(8, 3, 2000, 2000, 20000, 14), "PCX file too short for its picture"},
        {"tga of 22 bytes", tgaOf(2, 3500, 3500, 32, 4), "TGA file too short for its picture"},
        {"tga run-length of 22 bytes", tgaOf(10, 3500, 3500, 32, 4), "TGA file too short for its picture"},
        {"tga grey without the data", tgaOf(3, 6000, 6000, 8, 1000), "TGA file too short for its picture"},
        {"bmp of 256 colours without its rows", bmp, "BMP file too short for its picture"},
    };
    for (const Case& c : cases) {
        EXPECT_NE(openFailureCause(c.bytes).find(c.reason), std::string::npos) << c.what;
    }
    // Lines padded to an even or a four-byte count are what writers do.
    Picture narrow = palettePicture();
    EXPECT_TRUE(loadImage(streamOf(writePcx8(narrow))));
    EXPECT_TRUE(loadImage(streamOf(writePcx16Colours(narrow))));
}

// A read that throws IOException must reach the caller as that exception, with its message, not
// wrapped in SystemException.
TEST(ImageDecoding, StreamErrorsPassThrough) {
    class FailingStream : public io::IStream, public SimpleIObject {
    public:
        int32_t read(void*, int) override { throw io::IOException("disk gone"); }
        bool isReadable() override { return true; }
        bool isWritable() override { return false; }
        bool isSeekable() override { return true; }
    };
    try {
        loadImage(ref<io::IStream>(new FailingStream()));
        FAIL() << "decoded";
    } catch (const io::IOException& e) {
        EXPECT_EQ(e.getMessage(), "disk gone");
    }
}

// The three seek modes map onto the stream: 3 from the start, then +2 to 5, then -1 from the end
// to 7. Reading past the end returns -1, and a seek beyond the end returns false and leaves the
// position at 8.
TEST(CoronaFile, SeeksMapToStreamModesAndEndIsFalse) {
    Bytes bytes = {1, 2, 3, 4, 5, 6, 7, 8};
    MyCoronaFile file(streamOf(bytes));
    EXPECT_TRUE(file.seek(3, platform::image::BEGIN));
    EXPECT_EQ(file.tell(), 3);
    EXPECT_TRUE(file.seek(2, platform::image::CURRENT));
    EXPECT_EQ(file.tell(), 5);
    EXPECT_TRUE(file.seek(-1, platform::image::END));
    EXPECT_EQ(file.tell(), 7);
    uint8_t b = 0;
    EXPECT_EQ(file.read(&b, 1), 1);
    EXPECT_EQ(b, 8);
    EXPECT_EQ(file.read(&b, 1), -1);
    EXPECT_FALSE(file.seek(100, platform::image::BEGIN));
    EXPECT_EQ(file.tell(), 8);
    EXPECT_THROW(file.write(&b, 1), NotImplementedException);
}

// After all four bytes have been read, the file must still return to byte 1 and yield 20, although
// the stream under it cannot seek.
TEST(CoronaFile, ForwardOnlyStreamCanSeekBack) {
    Bytes bytes = {10, 20, 30, 40};
    MyCoronaFile file(ref<io::IStream>(new ForwardStream(streamOf(bytes))));
    uint8_t b[4];
    EXPECT_EQ(file.read(b, 4), 4);
    EXPECT_TRUE(file.seek(1, platform::image::BEGIN));
    EXPECT_EQ(file.read(b, 1), 1);
    EXPECT_EQ(b[0], 20);
}

// Formats are told by content alone; 64 zero bytes match none.
TEST(PlatformImage, DetectsFormatsByContent) {
    using namespace platform::image;
    struct {
        Bytes bytes;
        FileFormat format;
    } table[] = {
        {writePng(testPicture(false), false), FF_PNG},
        {writeJpeg(testPicture(false), false), FF_JPEG},
        {writeGif(palettePicture(), -1, false), FF_GIF},
        {writeBmp24(testPicture(false), false), FF_BMP},
        {writeTga(testPicture(false), 24, false, false), FF_TGA},
        {writePcx8(palettePicture()), FF_PCX},
        {Bytes(64, 0), FF_UNKNOWN},
    };
    for (const auto& row : table) {
        EXPECT_EQ(detectFileFormat(row.bytes.data(), row.bytes.size()), row.format) << formatName(row.format);
    }
}

// BGR to RGBA swaps red and blue and adds alpha 255, so {1, 2, 3} becomes {3, 2, 1, 255}.
// Conversion to PF_I8 returns null, and converting back restores the original bytes.
TEST(PlatformImage, ConvertsBetweenPixelFormats) {
    using namespace platform::image;
    platform::image::Image bgr(2, 1, PF_B8G8R8);
    const uint8_t pixels[6] = {1, 2, 3, 4, 5, 6};
    std::memcpy(bgr.getPixels(), pixels, 6);
    std::unique_ptr<platform::image::Image> rgba = convertImage(bgr, PF_R8G8B8A8);
    ASSERT_TRUE(rgba);
    const uint8_t want[8] = {3, 2, 1, 255, 6, 5, 4, 255};
    EXPECT_EQ(std::memcmp(rgba->getPixels(), want, 8), 0);
    EXPECT_FALSE(convertImage(bgr, PF_I8));
    std::unique_ptr<platform::image::Image> back = convertImage(*rgba, PF_B8G8R8);
    ASSERT_TRUE(back);
    EXPECT_EQ(std::memcmp(back->getPixels(), pixels, 6), 0);
}

// Walks the generated distdata tree under the build directory and checks every .png. The header is
// read from one stream and the picture from a fresh one, and at least one file must be found.
TEST(ImageDecoding, EveryGeneratedPictureDecodesToItsHeader) {
    // The pictures of the generated data tree, as the game loads them.
    std::filesystem::path root = std::filesystem::path(VANTREL_BINARY_DIR) / "distdata";
    int count = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.path().extension() != ".png") {
            continue;
        }
        std::string path = entry.path().string();
        ref<io::IStream> in(new io::StdioFileStream(path, io::OpenMode::READ));
        ImageHeader header = readImageHeader(in.get());
        ref<Image> image = loadImage(ref<io::IStream>(new io::StdioFileStream(path, io::OpenMode::READ)));
        EXPECT_EQ(image->mWidth, header.width) << entry.path();
        EXPECT_EQ(image->mHeight, header.height) << entry.path();
        EXPECT_EQ(image->format, header.format) << entry.path();
        ++count;
    }
    EXPECT_GT(count, 0);
}
