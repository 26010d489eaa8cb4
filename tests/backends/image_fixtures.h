// Small picture files made in memory for the decoding tests: PNG, JPEG and
// GIF through the encoders of their libraries, BMP, TGA and PCX byte by
// byte. Each picture is described by its RGBA pixels, top row first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vantrel_test {

typedef std::vector<uint8_t> Bytes;

struct Rgba {
    uint8_t r, g, b, a;
    bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

// A w x h picture, top row first.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Rgba> pixels;
    Rgba at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

// A 4 x 3 test picture with distinct colours; alpha 255 unless withAlpha,
// in which case the alpha varies.
Picture testPicture(bool withAlpha);
// A picture of at most 16 distinct colours (for palette formats); colour 0
// appears in the top-left corner.
Picture palettePicture();

Bytes writePng(const Picture& p, bool alpha);
// A palette PNG; transparentIndex >= 0 writes a tRNS entry for it.
Bytes writePalettePng(const Picture& p, int transparentIndex);
Bytes writeGreyPng(const Picture& p);
// 16 bits a sample, without gamma information.
Bytes writePng16(const Picture& p);
Bytes writeJpeg(const Picture& p, bool grey);
// A GIF of the picture's colours; transparentIndex >= 0 marks that palette
// entry transparent. interlaced writes the rows in the four passes.
Bytes writeGif(const Picture& p, int transparentIndex, bool interlaced);
Bytes writeBmp24(const Picture& p, bool topDown);
Bytes writeBmp32(const Picture& p);
Bytes writeBmp8(const Picture& p, bool rle);
Bytes writeBmp4(const Picture& p);
Bytes writeBmp16(const Picture& p);
// depth 16 (5-5-5), 24 or 32.
Bytes writeTga(const Picture& p, int depth, bool topDown, bool rle);
Bytes writeTgaGrey(const Picture& p);
Bytes writeTgaMapped(const Picture& p);
Bytes writePcx8(const Picture& p);
Bytes writePcx24(const Picture& p);
// One bit in each of four planes, the palette in the header.
Bytes writePcx16Colours(const Picture& p);

// The palette palettePicture uses and the index of each of its pixels.
std::vector<Rgba> paletteOf(const Picture& p);
std::vector<uint8_t> indicesOf(const Picture& p, const std::vector<Rgba>& palette);

}  // namespace vantrel_test
