/*
 * Identifies a PNG or TGA picture from at most its first 33 bytes and fills an ImageHeader with
 * its size and an RGB or RGBA format, without reading pixel data. readImageHeader fills one buffer
 * through readUpTo, tests the PNG signature first and only then the TGA field checks, because a
 * TGA file has no signature of its own. Every rejection throws SystemException.
 */
#include "engine/cpp/video/image_header.h"

#include <cstring>

#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/util.h"

namespace tovak::engine::video {

namespace {
const uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// Signature 8, IHDR length and type 8, IHDR data 13 and CRC 4 make the fixed start of a PNG, so
// one buffer holds the whole header.
constexpr int PNG_HEADER_BYTES = 8 + 8 + 13 + 4;
constexpr int TGA_HEADER_BYTES = 18;

uint32_t bigEndian32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

uint16_t littleEndian16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

// Loops because one read may return fewer bytes than asked; a zero or negative result ends the
// loop, and each caller checks the count returned.
int readUpTo(io::IStream* stream, uint8_t* buffer, int length) {
    int total = 0;
    while (total < length) {
        int32_t n = stream->read(buffer + total, length - total);
        if (n <= 0) {
            break;
        }
        total += n;
    }
    return total;
}

ImageHeader parsePng(const uint8_t* b, int n) {
    if (n < PNG_HEADER_BYTES) {
        throw SystemException("truncated PNG header");
    }
    if (bigEndian32(b + 8) != 13 || std::memcmp(b + 12, "IHDR", 4) != 0) {
        throw SystemException("PNG file does not start with an IHDR chunk");
    }
    uint32_t width = bigEndian32(b + 16);
    uint32_t height = bigEndian32(b + 20);
    uint8_t depth = b[24];
    uint8_t colourType = b[25];
    // ImageHeader keeps 16-bit sizes, so larger pictures are refused rather than cut down.
    if (width == 0 || height == 0 || width > 65535 || height > 65535) {
        throw SystemException(formatString("unsupported PNG size %ux%u", width, height));
    }
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16) {
        throw SystemException(formatString("invalid PNG bit depth %d", int(depth)));
    }
    ImageHeader h;
    h.kind = ImageHeader::PNG;
    h.width = uint16_t(width);
    h.height = uint16_t(height);
    // Types 0, 2 and 3 (grey, true colour, palette) give RGB; 4 and 6, which carry an alpha
    // channel, give RGBA.
    switch (colourType) {
    case 0:
    case 2:
    case 3:
        h.format = PixelFormat::RGB;
        break;
    case 4:
    case 6:
        h.format = PixelFormat::RGBA;
        break;
    default:
        throw SystemException(formatString("invalid PNG colour type %d", int(colourType)));
    }
    return h;
}

// With no signature to test, a TGA is accepted only when its fields hold plausible values: no
// colour map, image type 2, 3, 10 or 11, and 8, 16, 24 or 32 bits per pixel.
bool looksLikeTga(const uint8_t* b, int n) {
    if (n < TGA_HEADER_BYTES) {
        return false;
    }
    uint8_t colourMapType = b[1];
    uint8_t imageType = b[2];
    uint8_t depth = b[16];
    bool typeOk = imageType == 2 || imageType == 3 || imageType == 10 || imageType == 11;
    bool depthOk = depth == 8 || depth == 16 || depth == 24 || depth == 32;
    return colourMapType == 0 && typeOk && depthOk;
}

ImageHeader parseTga(const uint8_t* b) {
    ImageHeader h;
    h.kind = ImageHeader::TGA;
    h.width = littleEndian16(b + 12);
    h.height = littleEndian16(b + 14);
    if (h.width == 0 || h.height == 0) {
        throw SystemException("TGA file with an empty picture");
    }
    // The low four bits of the image descriptor count the alpha bits, so a 16-bit picture with one
    // alpha bit also counts as RGBA.
    uint8_t alphaBits = b[17] & 0x0f;
    h.format = (b[16] == 32 || alphaBits > 0) ? PixelFormat::RGBA : PixelFormat::RGB;
    return h;
}
}  // namespace

ImageHeader readImageHeader(io::IStream* stream) {
    if (!stream) {
        throw SystemException("no image stream");
    }
    uint8_t b[PNG_HEADER_BYTES];
    int n = readUpTo(stream, b, PNG_HEADER_BYTES);
    if (n >= 8 && std::memcmp(b, PNG_SIGNATURE, 8) == 0) {
        return parsePng(b, n);
    }
    if (looksLikeTga(b, n)) {
        return parseTga(b);
    }
    throw SystemException("unrecognised image format");
}

}  // namespace tovak::engine::video
