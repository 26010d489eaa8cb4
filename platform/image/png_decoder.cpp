// PNG through libpng's simplified reading interface, which reports every
// failure in the image record instead of jumping out of the caller.
#include <png.h>

#include <cstring>

#include "platform/image/decoders.h"

namespace platform::image::detail {

namespace {
struct PngImage {
    png_image image;
    PngImage() {
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
    }
    ~PngImage() { png_image_free(&image); }
};

uint32_t bigEndian32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
}  // namespace

std::unique_ptr<Image> decodePng(const uint8_t* data, size_t size) {
    // The header is checked here so that the size limit holds before libpng
    // allocates anything for the rows.
    if (size < 8 + 8 + 13) {
        throw DecodeError("truncated PNG file");
    }
    if (bigEndian32(data + 8) != 13 || std::memcmp(data + 12, "IHDR", 4) != 0) {
        throw DecodeError("PNG file does not start with an IHDR chunk");
    }
    checkSize("PNG picture", bigEndian32(data + 16), bigEndian32(data + 20), 4);

    PngImage png;
    if (!png_image_begin_read_from_memory(&png.image, data, size)) {
        throw DecodeError(std::string("invalid PNG file: ") + png.image.message);
    }
    // 16-bit samples without gamma information are taken as sRGB, as every
    // 8-bit file is, not as linear light.
    png.image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    bool alpha = (png.image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    png.image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    auto out = std::make_unique<Image>(int(png.image.width), int(png.image.height), alpha ? PF_R8G8B8A8 : PF_R8G8B8);
    if (!png_image_finish_read(&png.image, nullptr, out->getPixels(), 0, nullptr)) {
        throw DecodeError(std::string("invalid PNG file: ") + png.image.message);
    }
    if (png.image.warning_or_error & PNG_IMAGE_ERROR) {
        throw DecodeError(std::string("invalid PNG file: ") + png.image.message);
    }
    return out;
}

}  // namespace platform::image::detail
