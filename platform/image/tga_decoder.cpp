// Truevision TGA: colour-mapped (8-bit indices), true colour (15/16, 24 and
// 32 bits) and grey (8 bits), each plain or run-length coded. TGA has no
// signature; the header is recognised by plausible field values.
#include <cstring>

#include "platform/image/decoders.h"

namespace platform::image::detail {

namespace {
// The image ID, colour map and pixels follow this fixed header.
constexpr size_t HEADER_BYTES = 18;

// type & 7 gives the kind (1 mapped, 2 true colour, 3 grey) and types 9 and above are the
// run-length coded forms.
bool validType(uint8_t type) { return type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11; }

// Writes the colour in the file's byte order, blue first; 15/16-bit colours hold five bits per
// channel in a little-endian word, blue lowest, stretched by repeating the top bits, so 31 becomes
// 255 and 16 becomes 132.
void colourFrom(const uint8_t* p, int depth, uint8_t out[4]) {
    if (depth == 15 || depth == 16) {
        uint16_t v = uint16_t(p[0] | (p[1] << 8));
        auto expand = [](int five) { return uint8_t((five << 3) | (five >> 2)); };
        out[0] = expand(v & 31);
        out[1] = expand((v >> 5) & 31);
        out[2] = expand((v >> 10) & 31);
        out[3] = 255;
    } else {
        out[0] = p[0];
        out[1] = p[1];
        out[2] = p[2];
        out[3] = depth == 32 ? p[3] : 255;
    }
}
}  // namespace

// With no signature to test, each field must be plausible: a known type, non-zero sides, the two
// top descriptor bits clear, and a depth that fits the type.
bool looksLikeTga(const uint8_t* b, size_t n) {
    if (n < HEADER_BYTES) {
        return false;
    }
    uint8_t mapType = b[1];
    uint8_t type = b[2];
    uint16_t width = uint16_t(b[12] | (b[13] << 8));
    uint16_t height = uint16_t(b[14] | (b[15] << 8));
    uint8_t depth = b[16];
    if (!validType(type) || width == 0 || height == 0 || (b[17] & 0xc0) != 0) {
        return false;
    }
    // Colour-mapped data needs a map and 8-bit indices, grey needs 8 bits, and true colour takes
    // 15, 16, 24 or 32 bits.
    if ((type & 7) == 1) {
        uint8_t mapDepth = b[7];
        return mapType == 1 && depth == 8 && (mapDepth == 15 || mapDepth == 16 || mapDepth == 24 || mapDepth == 32);
    }
    if ((type & 7) == 3) {
        return mapType <= 1 && depth == 8;
    }
    return mapType <= 1 && (depth == 15 || depth == 16 || depth == 24 || depth == 32);
}

std::unique_ptr<Image> decodeTga(const uint8_t* data, size_t size) {
    if (!looksLikeTga(data, size)) {
        throw DecodeError(size < HEADER_BYTES ? "truncated TGA file" : "invalid TGA header");
    }
    ByteReader in(data, size, "TGA");
    uint8_t idLength = in.u8();
    uint8_t mapType = in.u8();
    uint8_t type = in.u8();
    uint16_t mapFirst = in.u16();
    uint16_t mapLength = in.u16();
    uint8_t mapDepth = in.u8();
    in.skip(4);
    int width = in.u16();
    int height = in.u16();
    int depth = in.u8();
    uint8_t descriptor = in.u8();
    checkSize("TGA picture", width, height, 4);
    // ByteReader throws if the file ends inside the ID field.
    in.skip(idLength);

    bool mapped = (type & 7) == 1;
    bool grey = (type & 7) == 3;
    bool rle = type >= 9;
    // The colour map and the pixel data are checked against the file before
    // any pixel memory is allocated.
    const uint8_t* map = nullptr;
    int entryBytes = 0;
    // A map in a true-colour or grey file is still read past so that the pixel data is found after
    // it; its entries are used only for mapped pictures.
    if (mapType == 1) {
        entryBytes = (mapDepth + 7) / 8;
        if (entryBytes < 2 || entryBytes > 4) {
            throw DecodeError("invalid TGA colour map depth");
        }
        map = in.take(size_t(mapLength) * size_t(entryBytes));
    }
    // 15 and 16 bits both round up to 2 bytes.
    const int inBytes = (depth + 7) / 8;
    const size_t count = size_t(width) * size_t(height);
    // A run-length packet of a header byte and one pixel gives at most 128
    // pixels.
    const size_t needed = rle ? (count + 127) / 128 * size_t(1 + inBytes) : count * size_t(inBytes);
    // Example: 1000 pixels at 3 bytes need 3000 bytes plain, but run-length coded only 8 packets
    // of 4 bytes, 32 bytes.
    if (in.remaining() < needed) {
        throw DecodeError("TGA file too short for its picture (" + std::to_string(in.remaining()) +
                          " bytes of pixel data for " + std::to_string(width) + "x" + std::to_string(height) + ")");
    }

    std::unique_ptr<Image> out;
    if (mapped) {
        out = std::make_unique<Image>(width, height, PF_I8);
        out->setPalette256();
    } else if (grey) {
        out = std::make_unique<Image>(width, height, PF_I8);
        out->setPalette256();
        for (int i = 0; i < 256; ++i) {
            std::memset(out->getPalette() + i * 4, i, 3);
        }
    } else {
        // True colour keeps the file's blue-first order, so 24 and 32 bits need no reordering;
        // 15/16-bit pixels are widened to three bytes by colourFrom.
        out = std::make_unique<Image>(width, height, depth == 32 ? PF_B8G8R8A8 : PF_B8G8R8);
    }
    if (map && mapped) {
        // Entries go in from mapFirst on; those that would land past index 255 are dropped, and
        // entries the map does not cover stay opaque black.
        for (int i = 0; i < mapLength; ++i) {
            int index = mapFirst + i;
            if (index > 255) {
                break;
            }
            uint8_t bgra[4];
            colourFrom(map + size_t(i) * entryBytes, mapDepth, bgra);
            uint8_t* e = out->getPalette() + index * 4;
            // colourFrom yields blue first while the palette is RGBA, so red and blue swap here.
            e[0] = bgra[2], e[1] = bgra[1], e[2] = bgra[0], e[3] = bgra[3];
        }
    }

    int outBytes = bytesPerPixel(out->getFormat());
    // Uncompressed pixels are read where they lie in the file.
    const uint8_t* pixels = nullptr;
    std::vector<uint8_t> raw;
    if (!rle) {
        // Plain pixels are not copied: the pointer is into the caller's buffer.
        pixels = in.take(count * size_t(inBytes));
    } else {
        raw.resize(count * size_t(inBytes));
        size_t done = 0;
        while (done < count) {
            uint8_t head = in.u8();
            // The low seven bits plus one give 1 to 128 pixels, and the top bit picks one repeated
            // pixel over a literal run; a run past the picture's end is refused, not cut.
            size_t n = size_t(head & 0x7f) + 1;
            if (n > count - done) {
                throw DecodeError("TGA run passes the end of the picture");
            }
            if (head & 0x80) {
                const uint8_t* p = in.take(size_t(inBytes));
                for (size_t i = 0; i < n; ++i) {
                    std::memcpy(raw.data() + (done + i) * inBytes, p, size_t(inBytes));
                }
            } else {
                std::memcpy(raw.data() + done * inBytes, in.take(n * inBytes), n * inBytes);
            }
            done += n;
        }
        pixels = raw.data();
    }
    // Without bit 5 the rows are stored bottom first and are flipped here; bit 4 mirrors each row.
    bool topDown = (descriptor & 0x20) != 0;
    bool rightToLeft = (descriptor & 0x10) != 0;
    for (int y = 0; y < height; ++y) {
        int sourceRow = topDown ? y : height - 1 - y;
        for (int x = 0; x < width; ++x) {
            int sourceCol = rightToLeft ? width - 1 - x : x;
            const uint8_t* p = pixels + (size_t(sourceRow) * width + sourceCol) * inBytes;
            uint8_t* o = out->getPixels() + (size_t(y) * width + x) * outBytes;
            // Mapped and grey pictures copy the index byte as it is.
            if (outBytes == 1) {
                o[0] = p[0];
            } else {
                uint8_t bgra[4];
                colourFrom(p, depth, bgra);
                // Copies all four bytes for 32 bits, otherwise the three colour bytes.
                std::memcpy(o, bgra, size_t(outBytes));
            }
        }
    }
    return out;
}

}  // namespace platform::image::detail
