// The decoders behind openImage. Each takes the whole file in memory and
// returns the picture in the format most natural to the file, or throws
// DecodeError with the reason. DecodeError is thrown only from our own
// frames, never from a callback of a C library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/image/image.h"

namespace platform::image::detail {

class DecodeError : public std::runtime_error {
public:
    explicit DecodeError(const std::string& what) : std::runtime_error(what) {}
};

// Throws unless width x height pixels of bytesPerPixel fit the limits.
void checkSize(const char* what, int64_t width, int64_t height, int bytesPerPixel);

// Bounds-checked little-endian reading over a byte range.
class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size, const char* what) : mData(data), mSize(size), mWhat(what) {}

    size_t position() const { return mPosition; }
    size_t remaining() const { return mSize - mPosition; }
    void seek(size_t position);
    void skip(size_t count);
    const uint8_t* take(size_t count);
    uint8_t u8() { return *take(1); }
    uint16_t u16() {
        const uint8_t* p = take(2);
        return uint16_t(p[0] | (p[1] << 8));
    }
    uint32_t u32() {
        const uint8_t* p = take(4);
        return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    }
    [[noreturn]] void truncated() const;

private:
    const uint8_t* mData;
    size_t mSize;
    size_t mPosition = 0;
    const char* mWhat;
};

bool looksLikePcx(const uint8_t* data, size_t size);
bool looksLikeTga(const uint8_t* data, size_t size);

std::unique_ptr<Image> decodePng(const uint8_t* data, size_t size);
std::unique_ptr<Image> decodeJpeg(const uint8_t* data, size_t size);
std::unique_ptr<Image> decodeGif(const uint8_t* data, size_t size);
std::unique_ptr<Image> decodeBmp(const uint8_t* data, size_t size);
std::unique_ptr<Image> decodeTga(const uint8_t* data, size_t size);
std::unique_ptr<Image> decodePcx(const uint8_t* data, size_t size);

}  // namespace platform::image::detail
