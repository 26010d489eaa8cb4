// Recognises a picture file by its first bytes and reads its size and
// whether it has alpha, without decoding the pixels: PNG (signature and
// IHDR chunk) and uncompressed or run-length TGA (true colour or grey).
#pragma once

#include <cstdint>

#include "engine/cpp/video/display.h"
#include "tlib0/cpp/io/streams.h"

namespace tovak::engine::video {

struct ImageHeader {
    enum Kind { PNG = 1, TGA = 2 };

    Kind kind = PNG;
    uint16_t width = 0;
    uint16_t height = 0;
    // RGBA when the file has alpha, RGB otherwise.
    PixelFormat::t format = PixelFormat::RGB;
};

// Reads up to 33 bytes from the stream. A stream that is neither, or whose
// header is damaged (a size of 0 or above 65535, an unknown colour type or
// depth, a short read), throws SystemException.
ImageHeader readImageHeader(io::IStream* stream);

}  // namespace tovak::engine::video
