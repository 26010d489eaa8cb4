/*
 * Turns a picture stream into an Image, through a decoder that can be installed at run time or,
 * with none installed, the picture loader of the video component. The installed decoder lives in a
 * function-local static, created on first use. A separate PNG reader built on libpng's simplified
 * API reads the whole stream into memory and decodes it to RGB or RGBA.
 */
#include "engine/cpp/video/generic_display/image_decoder.h"

#include <png.h>

#include <cstring>

#include "engine/cpp/video/corona_image/corona_image.h"
#include "tlib0/cpp/buffer.h"
#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/log.h"
#include "tlib0/cpp/util.h"

namespace tovak::engine::video::generic_display {

namespace {
ImageDecoder& installedDecoder() {
    // A function-local static is constructed on first call, so setting or reading the decoder
    // works whatever the order of static initialisation.
    static ImageDecoder decoder;
    return decoder;
}
}  // namespace

// Stored as a copy; an empty function makes decodeImage use the fallback again.
void setImageDecoder(const ImageDecoder& decoder) { installedDecoder() = decoder; }

const ImageDecoder& getImageDecoder() { return installedDecoder(); }

ref<Image> decodeImage(io::IStream* stream) {
    if (!stream) {
        throw NullPointerException("no stream");
    }
    const ImageDecoder& decoder = installedDecoder();
    // Without an installed decoder, every format the picture decoder knows.
    ref<Image> image = decoder.empty() ? video::loadImage(ref<io::IStream>(stream)) : decoder(stream);
    // A decoder that returns null is turned into an exception, so callers never see a null image.
    if (!image) {
        throw SystemException("image not decoded");
    }
    return image;
}

ref<Image> decodePng(io::IStream* stream) {
    ref<Buffer> bytes(new Buffer());
    int32_t size = io::readAll(stream, bytes.get(), 65536);
    static const unsigned char SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // Fewer than 8 bytes, or a first 8 bytes not matching the PNG signature, is refused before
    // libpng is called.
    if (size < 8 || std::memcmp(bytes->data, SIGNATURE, 8) != 0) {
        throw SystemException("not a PNG picture");
    }
    png_image png;
    // The simplified API needs a zeroed struct with its version set before the read begins.
    std::memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes->data, size_t(size))) {
        std::string message = formatString("PNG not read: %s", png.message);
        png_image_free(&png);
        throw SystemException(message);
    }
    // Image takes 16-bit sizes, so each side must lie between 1 and 65535 to survive the casts
    // below.
    if (png.width == 0 || png.height == 0 || png.width > 65535 || png.height > 65535) {
        png_image_free(&png);
        throw SystemException(formatString("PNG size %ux%u not taken", png.width, png.height));
    }
    bool alpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    // Asking libpng for RGB or RGBA makes it convert every other layout, such as grey or palette
    // images, to a format that matches the Image.
    png.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    ref<Image> image(new Image(uint16_t(png.width), uint16_t(png.height), alpha ? PixelFormat::RGBA : PixelFormat::RGB));
    // The Image's pitch is passed as the row stride, so rows are written into its memory as laid
    // out.
    if (!png_image_finish_read(&png, nullptr, image->pixels, image->pitch, nullptr)) {
        std::string message = formatString("PNG not decoded: %s", png.message);
        // The message is formatted before the free, and every exit after the begin call frees the
        // libpng state.
        png_image_free(&png);
        throw SystemException(message);
    }
    png_image_free(&png);
    return image;
}

}  // namespace tovak::engine::video::generic_display
