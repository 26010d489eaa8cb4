/*
 * Gives the byte size of each pixel format and manages the memory that an Image owns. It also
 * implements writeAll for vertex and index buffers, which clamps the length before passing the
 * call to write.
 */
#include "engine/cpp/video/display.h"

#include <algorithm>
#include <cstring>

#include "tlib0/cpp/log.h"

namespace tovak::engine::video {

int getBytesPerPixel(PixelFormat::t format) {
    switch (format) {
    case PixelFormat::RGB:
    case PixelFormat::BGR:
    case PixelFormat::YUV:
        return 3;
    case PixelFormat::RGBA:
    case PixelFormat::BGRA:
        return 4;
    case PixelFormat::TWO_BYTES:
        return 2;
    }
    // Reached only for a value outside the enum, since every named format returns above.
    TE_NOTREACHED("invalid pixelformat");
}

bool hasAlpha(PixelFormat::t format) { return format == PixelFormat::RGBA || format == PixelFormat::BGRA; }

namespace {
uint8_t* allocatePixels(int32_t pitch, uint16_t height) {
    // A pitch of 0 or less allocates nothing real. One byte is still allocated so that pixels is
    // never null and delete[] stays valid. The () zero-fills the buffer; e.g. pitch 1920 × height
    // 480 gives 921600 zero bytes.
    size_t bytes = pitch > 0 ? size_t(pitch) * height : 0;
    return new uint8_t[bytes ? bytes : 1]();
}
}  // namespace

Image::Image(uint16_t width, uint16_t height, PixelFormat::t format)
    : Image(width, height, format, getBytesPerPixel(format) * int32_t(width)) {}

Image::Image(uint16_t width, uint16_t height, PixelFormat::t format, int32_t pitch)
    : mWidth(width), mHeight(height), pitch(pitch), format(format), pixels(nullptr) {
    // The result is discarded; the call only stops an invalid format before anything is allocated.
    getBytesPerPixel(format);
    pixels = allocatePixels(pitch, height);
}

Image::Image(uint16_t width, uint16_t height, PixelFormat::t format, int32_t pitch, const void* source)
    : Image(width, height, format, pitch) {
    // With no source or a pitch of 0 or less, the zero-filled pixels stay as they are.
    if (source && pitch > 0) {
        std::memcpy(pixels, source, size_t(pitch) * height);
    }
}

Image::~Image() { delete[] pixels; }

void IVertexBuffer::writeAll(const Buffer& data) {
    // The minimum is taken in 64 bits; e.g. a 256-byte buffer and 1000 bytes of data write 256.
    int n = std::min<int64_t>(getSize(), data.size);
    write(0, n, static_cast<const void*>(data.data));
}

void IIndexBuffer::writeAll(const Buffer& data) {
    int n = std::min<int64_t>(getSize(), data.size);
    write(0, n, static_cast<const void*>(data.data));
}

}  // namespace tovak::engine::video
