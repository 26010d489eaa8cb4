// ZSoft PCX, run-length coded: 8 bits in one plane with the 256-colour
// palette at the end of the file, 8 bits in three planes (red, green, blue),
// and 1 bit in one to four planes with the header's 16-colour palette.
#include <cstring>

#include "platform/image/decoders.h"

namespace platform::image::detail {

namespace {
// The run-length data starts right after this fixed header.
constexpr size_t HEADER_BYTES = 128;
}

// Only a plausibility test on fixed bytes 0 and 2, the version and the bit count; decodePcx
// narrows the accepted layouts further.
bool looksLikePcx(const uint8_t* b, size_t n) {
    if (n < HEADER_BYTES || b[0] != 0x0a || b[2] != 1) {
        return false;
    }
    uint8_t version = b[1];
    uint8_t bits = b[3];
    return (version == 0 || version == 2 || version == 3 || version == 4 || version == 5) &&
           (bits == 1 || bits == 2 || bits == 4 || bits == 8);
}

std::unique_ptr<Image> decodePcx(const uint8_t* data, size_t size) {
    if (!looksLikePcx(data, size)) {
        throw DecodeError(size < HEADER_BYTES ? "truncated PCX file" : "invalid PCX header");
    }
    ByteReader in(data, size, "PCX");
    in.skip(3);
    // Fields the decoder ignores are skipped in header order; the seek then puts the reader at the
    // start of the run-length data.
    int bits = in.u8();
    int xMin = in.u16();
    int yMin = in.u16();
    int xMax = in.u16();
    int yMax = in.u16();
    in.skip(4);
    const uint8_t* egaPalette = in.take(48);
    in.skip(1);
    int planes = in.u8();
    int bytesPerLine = in.u16();
    in.seek(HEADER_BYTES);
    // The window is inclusive: xMin 0 and xMax 639 give 640 pixels. A max below the min gives a
    // zero or negative size, which checkSize refuses.
    int width = xMax - xMin + 1;
    int height = yMax - yMin + 1;
    checkSize("PCX picture", width, height, 4);
    // Two and four bits pass detection but are refused here.
    bool eightBit = bits == 8 && (planes == 1 || planes == 3);
    bool planar = bits == 1 && planes >= 1 && planes <= 4;
    if (!eightBit && !planar) {
        throw DecodeError("unsupported PCX layout (" + std::to_string(bits) + " bits, " + std::to_string(planes) +
                          " planes)");
    }
    // A line of a plane holds what the width needs, padded to an even count
    // (some writers pad to four bytes); more is a damaged header.
    const size_t lineNeeds = (size_t(width) * size_t(bits) + 7) / 8;
    if (size_t(bytesPerLine) < lineNeeds) {
        throw DecodeError("PCX line too short for the picture's width");
    }
    // Example: 13 pixels at 1 bit need 2 bytes, and lines of up to 4 bytes are accepted; 5 is
    // refused.
    if (size_t(bytesPerLine) > (lineNeeds + 3) / 4 * 4) {
        throw DecodeError("PCX line longer than the picture's width needs (" + std::to_string(bytesPerLine) +
                          " bytes for " + std::to_string(width) + " pixels)");
    }
    size_t lineBytes = size_t(planes) * size_t(bytesPerLine);
    // lineBytes stands in for the width, so the raw plane data can never outgrow the picture
    // limit.
    checkSize("PCX data", int64_t(lineBytes), height, 1);
    const size_t rawBytes = lineBytes * size_t(height);
    // The run-length data lies between the header and, for 256 colours, the
    // palette at the end; two bytes of it give at most 63 bytes.
    const size_t paletteBytes = bits == 8 && planes == 1 ? 769 : 0;
    // The palette is the last 769 bytes: a marker byte followed by 256 three-byte entries.
    if (paletteBytes && (size < HEADER_BYTES + paletteBytes || data[size - 769] != 0x0c)) {
        throw DecodeError("PCX file lacks its 256-colour palette");
    }
    const size_t coded = size - HEADER_BYTES - paletteBytes;
    // Two coded bytes expand to at most 63, so 64000 raw bytes need at least 2032 coded bytes; a
    // shorter file fails before the buffer is allocated.
    if (uint64_t(coded) * 63 < uint64_t(rawBytes) * 2) {
        throw DecodeError("PCX file too short for its picture (" + std::to_string(coded) + " bytes of data for " +
                          std::to_string(rawBytes) + ")");
    }

    std::vector<uint8_t> raw(rawBytes);
    size_t done = 0;
    while (done < raw.size()) {
        // A byte with both top bits set is a count (its low six bits) for the next byte; any other
        // byte is one literal. A run reaching past the buffer is cut, and a count of zero writes
        // nothing.
        uint8_t b = in.u8();
        size_t n = 1;
        if ((b & 0xc0) == 0xc0) {
            n = b & 0x3f;
            b = in.u8();
        }
        n = std::min(n, raw.size() - done);
        std::memset(raw.data() + done, b, n);
        done += n;
    }

    // Each line holds the red, green and blue planes one after another, each bytesPerLine long, so
    // pad bytes at the end of each plane are never read.
    if (bits == 8 && planes == 3) {
        auto out = std::make_unique<Image>(width, height, PF_R8G8B8);
        for (int y = 0; y < height; ++y) {
            const uint8_t* line = raw.data() + size_t(y) * lineBytes;
            uint8_t* o = out->getPixels() + size_t(y) * size_t(width) * 3;
            for (int x = 0; x < width; ++x) {
                o[x * 3 + 0] = line[x];
                o[x * 3 + 1] = line[bytesPerLine + x];
                o[x * 3 + 2] = line[2 * bytesPerLine + x];
            }
        }
        return out;
    }
    auto out = std::make_unique<Image>(width, height, PF_I8);
    out->setPalette256();
    uint8_t* palette = out->getPalette();
    if (bits == 8) {
        // Skips the marker byte; the three-byte entries go into the RGBA palette, whose alpha
        // stays 255.
        const uint8_t* p = data + size - 768;
        for (int i = 0; i < 256; ++i) {
            std::memcpy(palette + i * 4, p + i * 3, 3);
        }
        for (int y = 0; y < height; ++y) {
            // Only width bytes of each line are copied, dropping the padding.
            std::memcpy(out->getPixels() + size_t(y) * width, raw.data() + size_t(y) * lineBytes, size_t(width));
        }
        return out;
    }
    // One plane is black and white, setting entries 0 and 1 and leaving the rest opaque black;
    // more planes take the 16 entries from the header.
    if (planes == 1) {
        palette[0] = palette[1] = palette[2] = 0;
        palette[4] = palette[5] = palette[6] = 255;
    } else {
        for (int i = 0; i < 16; ++i) {
            std::memcpy(palette + i * 4, egaPalette + i * 3, 3);
        }
    }
    for (int y = 0; y < height; ++y) {
        const uint8_t* line = raw.data() + size_t(y) * lineBytes;
        uint8_t* o = out->getPixels() + size_t(y) * width;
        for (int x = 0; x < width; ++x) {
            int index = 0;
            for (int plane = 0; plane < planes; ++plane) {
                // Pixel x is bit 7 - x%8 of byte x/8 in each plane, and plane k gives bit k of the
                // index: bits 1,0,1,1 in planes 0 to 3 give index 13.
                index |= ((line[size_t(plane) * bytesPerLine + x / 8] >> (7 - (x & 7))) & 1) << plane;
            }
            o[x] = uint8_t(index);
        }
    }
    return out;
}

}  // namespace platform::image::detail
