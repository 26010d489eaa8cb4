// One picture decoder of platform/image, chosen by VANTREL_FUZZ_IMAGE_FORMAT
// (the build makes one target per format): the bytes decoded as that format
// whatever their signature says, then converted to RGB or RGBA as the image
// loader does. FF_AUTODETECT instead runs the whole loader (loadImage):
// detection by content, the stream adapter, decoding and conversion.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <zlib.h>

#include <vector>

#include "engine/cpp/video/corona_image/corona_image.h"
#include "platform/image/image.h"
#include "tests/backends/image_fixtures.h"
#include "tests/fuzz/fuzz_support.h"
#include "tlib0/cpp/exception.h"

namespace img = platform::image;
using namespace vantrel_test;

namespace {

constexpr img::FileFormat FORMAT = img::VANTREL_FUZZ_IMAGE_FORMAT;

// The first and the last byte of a picture are read, so that a block shorter
// than the picture claims shows (the address sanitizer checks the access).
void touch(const uint8_t* p, size_t n) {
    if (n == 0) {
        __builtin_trap();  // a decoded picture has pixels
    }
    volatile uint8_t ends = uint8_t(p[0] + p[n - 1]);
    (void)ends;
}

// A progressive JPEG, which libjpeg decodes through its whole-picture
// coefficient buffer.
Bytes progressiveJpeg(int width, int height) {
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 75, TRUE);
    jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    Bytes row(size_t(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            row[size_t(x) * 3 + 0] = uint8_t(x * 4);
            row[size_t(x) * 3 + 1] = uint8_t(y * 4);
            row[size_t(x) * 3 + 2] = uint8_t((x ^ y) * 8);
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&info, &r, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// A PNG's chunks with their checksums made right: a mutation inside a chunk
// otherwise only ever reaches the checksum test of the library, which the
// fuzzer cannot see into (it is not instrumented).
std::vector<uint8_t> withChunkChecksums(const uint8_t* data, size_t size) {
    std::vector<uint8_t> png(data, data + size);
    size_t at = 8;  // the signature
    while (at + 12 <= png.size()) {
        const uint32_t length = uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 | uint32_t(png[at + 2]) << 8 |
                                uint32_t(png[at + 3]);
        if (length > png.size() - at - 12) {
            break;
        }
        const uLong crc = crc32(0, png.data() + at + 4, uInt(length + 4));
        uint8_t* out = png.data() + at + 8 + length;
        out[0] = uint8_t(crc >> 24);
        out[1] = uint8_t(crc >> 16);
        out[2] = uint8_t(crc >> 8);
        out[3] = uint8_t(crc);
        at += 12 + size_t(length);
    }
    return png;
}

}  // namespace

VANTREL_FUZZ_TARGET(data, size) {
    std::vector<uint8_t> fixed;
    if (FORMAT == img::FF_PNG) {
        fixed = withChunkChecksums(data, size);
        data = fixed.data();
        size = fixed.size();
    }
    if (FORMAT == img::FF_AUTODETECT) {
        try {
            tovak::ref<tovak::engine::video::Image> image =
                tovak::engine::video::loadImage(vantrel_fuzz::streamOf(data, size));
            touch(image->pixels, size_t(image->pitch) * image->mHeight);
        } catch (const tovak::SystemException&) {
        }
        return;
    }
    std::unique_ptr<img::Image> picture = img::decodeImage(data, size, FORMAT);
    if (!picture) {
        return;
    }
    touch(picture->getPixels(), picture->getPixelBytes());
    const bool alpha = picture->getFormat() == img::PF_R8G8B8A8 || picture->getFormat() == img::PF_B8G8R8A8;
    std::unique_ptr<img::Image> converted = img::convertImage(*picture, alpha ? img::PF_R8G8B8A8 : img::PF_R8G8B8);
    if (!converted) {
        std::abort();  // every decoded picture converts
    }
    touch(converted->getPixels(), converted->getPixelBytes());
}

VANTREL_FUZZ_SEEDS(seeds) {
    const Picture rgb = testPicture(false);
    const Picture rgba = testPicture(true);
    const Picture pal = palettePicture();
    const bool any = FORMAT == img::FF_AUTODETECT;
    if (any || FORMAT == img::FF_PNG) {
        seeds.add("rgb.png", writePng(rgb, false));
        seeds.add("rgba.png", writePng(rgba, true));
        seeds.add("palette.png", writePalettePng(pal, -1));
        seeds.add("palette-transparent.png", writePalettePng(pal, 0));
        seeds.add("grey.png", writeGreyPng(rgb));
        seeds.add("16-bit.png", writePng16(rgb));
    }
    if (any || FORMAT == img::FF_JPEG) {
        seeds.add("rgb.jpg", writeJpeg(rgb, false));
        seeds.add("grey.jpg", writeJpeg(rgb, true));
        seeds.add("progressive.jpg", progressiveJpeg(40, 24));
    }
    if (any || FORMAT == img::FF_GIF) {
        seeds.add("plain.gif", writeGif(pal, -1, false));
        seeds.add("interlaced.gif", writeGif(pal, -1, true));
        seeds.add("transparent.gif", writeGif(pal, 0, false));
    }
    if (any || FORMAT == img::FF_BMP) {
        seeds.add("24.bmp", writeBmp24(rgb, false));
        seeds.add("24-top-down.bmp", writeBmp24(rgb, true));
        seeds.add("32.bmp", writeBmp32(rgba));
        seeds.add("16.bmp", writeBmp16(rgb));
        seeds.add("8.bmp", writeBmp8(pal, false));
        seeds.add("8-rle.bmp", writeBmp8(pal, true));
        seeds.add("4.bmp", writeBmp4(pal));
    }
    if (any || FORMAT == img::FF_TGA) {
        seeds.add("24.tga", writeTga(rgb, 24, false, false));
        seeds.add("32-top-down.tga", writeTga(rgba, 32, true, false));
        seeds.add("32-rle.tga", writeTga(rgba, 32, false, true));
        seeds.add("16.tga", writeTga(rgb, 16, false, false));
        seeds.add("grey.tga", writeTgaGrey(rgb));
        seeds.add("mapped.tga", writeTgaMapped(pal));
    }
    if (any || FORMAT == img::FF_PCX) {
        seeds.add("8.pcx", writePcx8(pal));
        seeds.add("16-colours.pcx", writePcx16Colours(pal));
        seeds.add("24.pcx", writePcx24(rgb));
    }
}
