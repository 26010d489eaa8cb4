// Windows and OS/2 bitmaps: 1, 4 and 8 bits a pixel with a palette
// (uncompressed, RLE8, RLE4), 16 bits (5-5-5 or bit fields), 24 bits, and
// 32 bits (bit fields, or the fourth byte as alpha when any pixel has a
// non-zero one). Rows run bottom up unless the height is negative.
#include <cstring>

#include "platform/image/decoders.h"

namespace platform::image::detail {

namespace {
// Values of the info header's compression field; BI_ALPHABITFIELDS adds an alpha mask to the three
// colour masks.
constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_RLE8 = 1;
constexpr uint32_t BI_RLE4 = 2;
constexpr uint32_t BI_BITFIELDS = 3;
constexpr uint32_t BI_ALPHABITFIELDS = 6;

// Splits a channel mask into the position of its lowest set bit (shift) and the length of the run
// of ones from there (bits). A zero mask yields the caller's default.
struct Mask {
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    explicit Mask(uint32_t m = 0) : mask(m) {
        if (!m) {
            return;
        }
        while (!(m & 1)) {
            m >>= 1;
            ++shift;
        }
        while (m & 1) {
            m >>= 1;
            ++bits;
        }
    }
    uint8_t extract(uint32_t value, uint8_t missing) const {
        if (!mask) {
            return missing;
        }
        uint32_t v = (value & mask) >> shift;
        if (bits >= 8) {
            return uint8_t(v >> (bits - 8));
        }
        // Narrow fields are stretched to 0..255 with rounding: a 5-bit 16 gives (16*255 + 15) / 31
        // = 132. Fields of 8 bits or more keep their top 8 bits.
        uint32_t max = (1u << bits) - 1;
        return uint8_t((v * 255 + max / 2) / max);
    }
};

// Rows of palette indices from run-length data; absent pixels stay 0.
void decodeRle(ByteReader& in, Image& out, bool fourBits, bool topDown) {
    int width = out.getWidth();
    int height = out.getHeight();
    int x = 0;
    int y = 0;
    // put always advances x, and drops pixels right of the width or past the last line rather than
    // wrapping.
    auto put = [&](uint8_t index) {
        if (x < width && y < height) {
            int row = topDown ? y : height - 1 - y;
            out.getPixels()[size_t(row) * size_t(width) + size_t(x)] = index;
        }
        ++x;
    };
    for (;;) {
        // Each record is a count byte and a value byte. A non-zero count repeats value; RLE4
        // alternates its high and low nibble, so count 5 of 0x12 gives 1 2 1 2 1. A zero count
        // makes value an escape: 0 ends the line, 1 ends the bitmap, 2 moves by the next two
        // bytes, and anything else is a literal run.
        uint8_t count = in.u8();
        uint8_t value = in.u8();
        if (count > 0) {
            for (int i = 0; i < count; ++i) {
                put(fourBits ? uint8_t((i & 1) ? (value & 15) : (value >> 4)) : value);
            }
        } else if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            return;
        } else if (value == 2) {
            // The delta is unbounded; put discards whatever lands outside.
            x += in.u8();
            y += in.u8();
        } else {
            // Literal runs are padded to an even byte count: a 5-pixel RLE4 run takes 3 bytes plus
            // one skipped pad byte.
            size_t bytes = fourBits ? (size_t(value) + 1) / 2 : value;
            const uint8_t* p = in.take(bytes);
            for (int i = 0; i < value; ++i) {
                put(fourBits ? uint8_t((i & 1) ? (p[i / 2] & 15) : (p[i / 2] >> 4)) : p[i]);
            }
            if (bytes & 1) {
                in.skip(1);
            }
        }
        // Ends once every line has been passed even without an end-of-bitmap record; running out
        // of bytes is left to the reader's bounds checks.
        if (y >= height) {
            return;
        }
    }
}
}  // namespace

std::unique_ptr<Image> decodeBmp(const uint8_t* data, size_t size) {
    ByteReader in(data, size, "BMP");
    // Skips the file header's signature, file size and reserved fields to reach the pixel-data
    // offset.
    in.skip(10);
    uint32_t pixelOffset = in.u32();
    uint32_t headerSize = in.u32();
    int64_t width = 0;
    int64_t height = 0;
    uint16_t bits = 0;
    uint32_t compression = BI_RGB;
    uint32_t colours = 0;
    uint32_t masks[4] = {0, 0, 0, 0};
    // The 12-byte OS/2 core header has a 16-bit unsigned width, a 16-bit signed height, 3-byte
    // palette entries and no compression field, so compression stays BI_RGB.
    bool core = headerSize == 12;
    if (core) {
        width = in.u16();
        height = int16_t(in.u16());
        in.u16();
        bits = in.u16();
    } else if (headerSize >= 40 && headerSize <= 4096) {
        width = int32_t(in.u32());
        height = int32_t(in.u32());
        in.u16();
        bits = in.u16();
        compression = in.u32();
        // Skips image size and the two resolutions; the unread field after colours is the
        // important-colour count.
        in.skip(12);
        colours = in.u32();
        in.u32();
        // Headers of 52 bytes or more carry red, green and blue masks inline, and 56 or more add
        // alpha. The seek then passes any remaining header bytes.
        if (headerSize >= 52) {
            for (int i = 0; i < (headerSize >= 56 ? 4 : 3); ++i) {
                masks[i] = in.u32();
            }
        }
        in.seek(14 + headerSize);
        // A 40-byte header keeps the masks right after itself, read after the seek: 3 masks, or 4
        // with BI_ALPHABITFIELDS.
        if (headerSize == 40 && (compression == BI_BITFIELDS || compression == BI_ALPHABITFIELDS)) {
            for (int i = 0; i < (compression == BI_ALPHABITFIELDS ? 4 : 3); ++i) {
                masks[i] = in.u32();
            }
        }
    } else {
        throw DecodeError("unsupported BMP header size " + std::to_string(headerSize));
    }
    // height is int64_t, so negating the most negative 32-bit height cannot overflow.
    bool topDown = height < 0;
    if (topDown) {
        height = -height;
    }
    checkSize("BMP picture", width, height, 4);
    bool palette = bits == 1 || bits == 4 || bits == 8;
    // RLE8 is accepted only at 8 bits and RLE4 only at 4. Masks are accepted only at 16 or 32
    // bits, and 24 bits only uncompressed.
    bool ok = (compression == BI_RGB && (palette || bits == 16 || bits == 24 || bits == 32)) ||
              (compression == BI_RLE8 && bits == 8) || (compression == BI_RLE4 && bits == 4) ||
              ((compression == BI_BITFIELDS || compression == BI_ALPHABITFIELDS) && (bits == 16 || bits == 32));
    if (!ok) {
        throw DecodeError("unsupported BMP pixel layout (" + std::to_string(bits) + " bits, compression " +
                          std::to_string(compression) + ")");
    }

    // The palette and, for uncompressed pictures, every row must be in the
    // file before pixel memory is allocated.
    uint32_t entries = 0;
    const uint8_t* paletteBytes = nullptr;
    const int entryBytes = core ? 3 : 4;
    if (palette) {
        // A colour count of 0 means the full palette for the depth: 256 at 8 bits, 16 at 4, 2 at
        // 1.
        entries = colours ? colours : (1u << bits);
        if (entries > 256) {
            throw DecodeError("BMP palette too large");
        }
        // Read from just after the header and any masks, before seeking to pixelOffset.
        paletteBytes = in.take(size_t(entries) * size_t(entryBytes));
    }
    in.seek(pixelOffset);
    const bool rle = compression == BI_RLE8 || compression == BI_RLE4;
    // Rows are padded to 4 bytes: width 10 at 24 bits is 240 bits, and (240 + 31) / 32 * 4 = 32
    // bytes.
    size_t stride = ((size_t(width) * bits + 31) / 32) * 4;
    // Dividing remaining by stride avoids overflowing stride times height. RLE data has no fixed
    // length and is checked as it is read.
    if (!rle && in.remaining() / stride < size_t(height)) {
        throw DecodeError("BMP file too short for its picture (" + std::to_string(in.remaining()) +
                          " bytes of pixel data for " + std::to_string(width) + "x" + std::to_string(height) + ")");
    }

    std::unique_ptr<Image> out;
    if (palette) {
        out = std::make_unique<Image>(int(width), int(height), PF_I8);
        out->setPalette256();
        const uint8_t* p = paletteBytes;
        for (uint32_t i = 0; i < entries; ++i) {
            // File entries are blue, green, red; the image palette holds red, green, blue at 4
            // bytes an entry, and the fourth byte is not written here.
            out->getPalette()[i * 4 + 0] = p[i * entryBytes + 2];
            out->getPalette()[i * 4 + 1] = p[i * entryBytes + 1];
            out->getPalette()[i * 4 + 2] = p[i * entryBytes + 0];
        }
    }
    if (rle) {
        // out is set here, because RLE passes the layout check only with 4 or 8 bits, which take
        // the palette branch.
        decodeRle(in, *out, compression == BI_RLE4, topDown);
        return out;
    }

    const uint8_t* rows = in.take(stride * size_t(height));
    // With height 4, bottom-up output row 0 comes from file row 3.
    auto rowAt = [&](int64_t y) { return rows + stride * size_t(topDown ? y : height - 1 - y); };
    if (palette) {
        const uint32_t lastIndex = entries - 1;
        for (int64_t y = 0; y < height; ++y) {
            const uint8_t* row = rowAt(y);
            uint8_t* target = out->getPixels() + size_t(y) * size_t(width);
            for (int64_t x = 0; x < width; ++x) {
                uint8_t index = 0;
                if (bits == 8) {
                    index = row[x];
                } else if (bits == 4) {
                    // At 4 bits the even pixel is the high nibble; at 1 bit, bit 7 of each byte is
                    // the leftmost pixel.
                    index = (x & 1) ? (row[x / 2] & 15) : (row[x / 2] >> 4);
                } else {
                    index = (row[x / 8] >> (7 - (x & 7))) & 1;
                }
                // Indices past the palette become 0: with 2 entries, index 7 is stored as 0.
                target[x] = index <= lastIndex ? index : 0;
            }
        }
        return out;
    }
    if (bits == 24) {
        out = std::make_unique<Image>(int(width), int(height), PF_B8G8R8);
        for (int64_t y = 0; y < height; ++y) {
            // 24-bit rows are already blue, green, red triples, so each row is copied without its
            // padding.
            std::memcpy(out->getPixels() + size_t(y) * size_t(width) * 3, rowAt(y), size_t(width) * 3);
        }
        return out;
    }
    if (compression == BI_RGB) {
        if (bits == 16) {
            // Uncompressed 16 bits is 5-5-5 with the top bit unused.
            masks[0] = 0x7c00, masks[1] = 0x03e0, masks[2] = 0x001f, masks[3] = 0;
        } else {
            masks[0] = 0x00ff0000, masks[1] = 0x0000ff00, masks[2] = 0x000000ff, masks[3] = 0;
            bool anyAlpha = false;
            // The fourth byte counts as alpha only if some pixel has it non-zero; otherwise files
            // that leave it zero would come out fully transparent.
            for (int64_t y = 0; y < height && !anyAlpha; ++y) {
                const uint8_t* row = rowAt(y);
                for (int64_t x = 0; x < width && !anyAlpha; ++x) {
                    anyAlpha = row[x * 4 + 3] != 0;
                }
            }
            if (anyAlpha) {
                masks[3] = 0xff000000;
            }
        }
    }
    Mask red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);
    bool withAlpha = masks[3] != 0;
    out = std::make_unique<Image>(int(width), int(height), withAlpha ? PF_B8G8R8A8 : PF_B8G8R8);
    int outBytes = withAlpha ? 4 : 3;
    for (int64_t y = 0; y < height; ++y) {
        const uint8_t* row = rowAt(y);
        uint8_t* target = out->getPixels() + size_t(y) * size_t(width) * size_t(outBytes);
        for (int64_t x = 0; x < width; ++x, target += outBytes) {
            // Pixels are little-endian words of 2 or 4 bytes. Each channel is pulled out by its
            // mask, so 0x7fff at 5-5-5 gives 255 in red, green and blue.
            uint32_t v = bits == 16 ? uint32_t(row[x * 2] | (row[x * 2 + 1] << 8))
                                    : uint32_t(row[x * 4]) | (uint32_t(row[x * 4 + 1]) << 8) |
                                          (uint32_t(row[x * 4 + 2]) << 16) | (uint32_t(row[x * 4 + 3]) << 24);
            target[0] = blue.extract(v, 0);
            target[1] = green.extract(v, 0);
            target[2] = red.extract(v, 0);
            if (withAlpha) {
                target[3] = alpha.extract(v, 255);
            }
        }
    }
    return out;
}

}  // namespace platform::image::detail
