/*
 * Builds an Icon (width, height, and row-major 0xAARRGGBB pixels, top row first) from a resource
 * image. It picks PNG when the eight-byte signature matches and reads a DIB otherwise. Any
 * malformed or out-of-range input throws IconFormatError.
 */
#include "platform/window/icon.h"

#include <algorithm>

#include "platform/image/image.h"

namespace platform::window {

namespace {

// Little-endian reads of the DIB header fields.
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

std::shared_ptr<Icon> fromPng(const uint8_t* data, size_t size) {
    std::string why;
    std::unique_ptr<platform::image::Image> image =
        platform::image::decodeImage(data, size, platform::image::FF_PNG, &why);
    if (!image) {
        throw IconFormatError("icon PNG cannot be decoded: " + why);
    }
    std::unique_ptr<platform::image::Image> rgba = platform::image::convertImage(*image, platform::image::PF_R8G8B8A8);
    if (!rgba) {
        throw IconFormatError("icon PNG has no convertible pixel format");
    }
    if (rgba->getWidth() < 1 || rgba->getHeight() < 1 || rgba->getWidth() > MAX_ICON_SIDE ||
        rgba->getHeight() > MAX_ICON_SIDE) {
        throw IconFormatError("icon PNG size out of range");
    }
    auto icon = std::make_shared<Icon>();
    icon->width = rgba->getWidth();
    icon->height = rgba->getHeight();
    const uint8_t* p = rgba->getPixels();
    icon->argb.resize(size_t(icon->width) * size_t(icon->height));
    for (size_t i = 0; i < icon->argb.size(); ++i) {
        // RGBA bytes become one ARGB word, e.g. 10 20 30 FF gives 0xFF102030.
        icon->argb[i] = uint32_t(p[4 * i + 3]) << 24 | uint32_t(p[4 * i]) << 16 | uint32_t(p[4 * i + 1]) << 8 |
                        uint32_t(p[4 * i + 2]);
    }
    return icon;
}

std::shared_ptr<Icon> fromDib(const uint8_t* data, size_t size) {
    // The header fields read here all lie within the first 40 bytes.
    if (size < 40) {
        throw IconFormatError("icon DIB shorter than its header");
    }
    uint32_t headerSize = le32(data);
    if (headerSize < 40 || headerSize > size) {
        throw IconFormatError("icon DIB header size out of range");
    }
    int32_t width = int32_t(le32(data + 4));
    // The stored height covers the colour image and the mask together, so it must be even; e.g. 64
    // means 32 rows.
    int32_t doubleHeight = int32_t(le32(data + 8));
    uint16_t planes = le16(data + 12);
    uint16_t bits = le16(data + 14);
    uint32_t compression = le32(data + 16);
    uint32_t usedColours = le32(data + 32);
    if (width < 1 || width > MAX_ICON_SIDE || doubleHeight < 2 || doubleHeight > 2 * MAX_ICON_SIDE ||
        doubleHeight % 2 != 0) {
        throw IconFormatError("icon DIB size out of range");
    }
    if (planes != 1 || compression != 0) {
        throw IconFormatError("icon DIB is compressed or has several planes");
    }
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) {
        throw IconFormatError("icon DIB has an unsupported pixel size");
    }
    int height = doubleHeight / 2;
    size_t paletteEntries = 0;
    if (bits <= 8) {
        // A used-colour count of 0 means the full 2^bits palette.
        paletteEntries = usedColours ? usedColours : (size_t(1) << bits);
        if (paletteEntries > (size_t(1) << bits)) {
            throw IconFormatError("icon DIB palette too large");
        }
    }
    size_t paletteOffset = headerSize;
    size_t pixelOffset = paletteOffset + 4 * paletteEntries;
    // Rows are padded to four bytes: width 10 at 4 bits is 40 bits, giving 8 bytes; the 1-bit mask
    // row of width 10 takes 4.
    size_t colourRow = ((size_t(width) * bits + 31) / 32) * 4;
    size_t maskRow = ((size_t(width) + 31) / 32) * 4;
    size_t maskOffset = pixelOffset + colourRow * size_t(height);
    // Every later read lies before needed, so this one check bounds both loops.
    size_t needed = maskOffset + maskRow * size_t(height);
    if (needed > size) {
        throw IconFormatError("icon DIB shorter than its pixels and mask");
    }
    auto icon = std::make_shared<Icon>();
    icon->width = width;
    icon->height = height;
    icon->argb.resize(size_t(width) * size_t(height));
    bool anyAlpha = false;
    for (int y = 0; y < height; ++y) {
        // Rows are stored bottom row first.
        const uint8_t* row = data + pixelOffset + colourRow * size_t(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            uint32_t argb;
            if (bits == 32) {
                const uint8_t* p = row + 4 * size_t(x);
                argb = uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
                anyAlpha = anyAlpha || p[3] != 0;
            } else if (bits == 24) {
                const uint8_t* p = row + 3 * size_t(x);
                argb = 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
            } else {
                size_t bit = size_t(x) * bits;
                // Pixels are packed high bits first: at 4 bits, x 3 starts at bit 12, byte 1,
                // shift 8 - 4 - 4 = 0, the low nibble.
                unsigned index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                if (index >= paletteEntries) {
                    throw IconFormatError("icon DIB pixel outside its palette");
                }
                const uint8_t* p = data + paletteOffset + 4 * size_t(index);
                argb = 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
            }
            icon->argb[size_t(y) * size_t(width) + size_t(x)] = argb;
        }
    }
    // A 32-bit image with any nonzero alpha keeps its own alpha; otherwise a set mask bit makes a
    // pixel fully transparent (0) and a clear one makes it opaque.
    bool useMask = !(bits == 32 && anyAlpha);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = data + maskOffset + maskRow * size_t(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            uint32_t& p = icon->argb[size_t(y) * size_t(width) + size_t(x)];
            if (useMask) {
                bool transparent = (row[x / 8] >> (7 - x % 8)) & 1;
                p = transparent ? 0 : (p | 0xFF000000u);
            }
        }
    }
    return icon;
}

}  // namespace

std::shared_ptr<Icon> createIconFromResource(const uint8_t* data, size_t size) {
    static const uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // Null or zero-length input throws before any format is tried.
    if (!data || size == 0) {
        throw IconFormatError("icon image is empty");
    }
    if (size >= 8 && std::equal(PNG_SIGNATURE, PNG_SIGNATURE + 8, data)) {
        return fromPng(data, size);
    }
    return fromDib(data, size);
}

}  // namespace platform::window
