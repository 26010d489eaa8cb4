/*
 * Builds a NullFont's fixed glyph table once, at construction; getKerning reads that table, so
 * removeGlyph also turns off kerning for the removed character.
 */
#include "engine/cpp/video/null/null_font.h"

#include <cstring>

namespace tovak::engine::video::null_display {

namespace {
const float NO_KERNING[2] = {0.0f, 0.0f};

// c != 0 is needed because strchr finds the string's terminator when searching for 0.
bool hasDescender(unsigned char c) { return std::strchr("gjpqy", c) != nullptr && c != 0; }
}  // namespace

NullFont::NullFont(const ref<ITexture>& texture, int pixelHeight)
    : mTexture(texture), mMetrics(new FontMetrics()), mPixelHeight(pixelHeight), mKerning{-1.0f, -1.0f} {
    float h = float(pixelHeight);
    // Integer division: h = 16 gives w = 8, d = 4, advance 10, glyphs 12 or 16 tall and a
    // 256-texel atlas.
    float w = float(pixelHeight / 2);
    float d = float(pixelHeight / 4);
    mMetrics->lineHeight = h;
    mMetrics->descender = d;
    float atlas = h * ATLAS_CELLS;
    for (int c = 32; c <= 126; ++c) {
        ref<GlyphMetrics> g(new GlyphMetrics());
        g->advance = w + 2.0f;
        if (c != ' ') {
            g->width = w;
            g->height = hasDescender(static_cast<unsigned char>(c)) ? h : h - d;
            g->bearingX = 1.0f;
            g->bearingY = h - d;
            float column = float(c % ATLAS_CELLS);
            float row = float(c / ATLAS_CELLS);
            // For 'A' (65) at h = 16: column 1 and row 4, so u = 0.0625, v = 1 - 5/16 = 0.6875, du
            // = 8/256 and dv = 12/256.
            g->u = column / ATLAS_CELLS;
            // The cell's bottom edge, rows counted from the top.
            g->v = 1.0f - (row + 1.0f) / ATLAS_CELLS;
            g->du = g->width / atlas;
            g->dv = g->height / atlas;
        }
        mGlyphs[c] = g;
    }
}

NullFont::~NullFont() {}

const float* NullFont::getKerning(unsigned char left, unsigned char right) {
    if (isLowerCaseLetter(left) && isLowerCaseLetter(right) && mGlyphs[left] && mGlyphs[right]) {
        return mKerning;
    }
    return NO_KERNING;
}

}  // namespace tovak::engine::video::null_display
