// A window's picture as xwd writes it (ZPixmap, 32 bits a pixel, the
// TrueColor visual of the test command's X server), read pixel by pixel.
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

// Call load first; at reads pixels from the header fields and data that load stored.
struct XwdScreenshot {
    bool load(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        data = s.str();
        // Too short to hold the header words read below.
        if (data.size() < 100) return false;
        // Reads the i-th 32-bit header word, which xwd writes big-endian.
        auto be = [&](size_t i) {
            const unsigned char* p = reinterpret_cast<const unsigned char*>(data.data()) + 4 * i;
            return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
        };
        const uint32_t headerSize = be(0);
        width = int(be(4));
        height = int(be(5));
        byteOrder = be(7);
        bitsPerPixel = be(11);
        bytesPerLine = be(12);
        const uint32_t colours = be(19);
        // Each colour entry takes 12 bytes, so the pixels start after the header and colour map;
        // for example, 100 + 256 × 12 = 3172.
        offset = headerSize + colours * 12;
        // Every row must fit inside the file.
        return bitsPerPixel == 32 && offset + size_t(bytesPerLine) * size_t(height) <= data.size();
    }
    // 0xRRGGBB; 0 outside the picture.
    uint32_t at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0;
        const unsigned char* p =
            reinterpret_cast<const unsigned char*>(data.data()) + offset + size_t(y) * bytesPerLine + size_t(x) * 4;
        // Byte order 0 puts the least significant byte first.
        const uint32_t v = byteOrder == 0
                               ? (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24)
                               : (uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24);
        // The top byte is dropped.
        return v & 0xFFFFFF;
    }
    std::string data;
    int width = 0, height = 0;
    uint32_t byteOrder = 0, bitsPerPixel = 0, bytesPerLine = 0;
    size_t offset = 0;
};
