// Fonts rendered with FreeType: every glyph of the character codes 0 to 255
// drawn once at one size into a single RGBA atlas (white, shape in alpha)
// that the display turns into a texture; metrics and kerning in pixels are
// then answered from tables.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "engine/cpp/video/display.h"
#include "tlib0/cpp/io/streams.h"
#include "tlib0/cpp/iobject.h"

namespace tovak::engine::video::freetype_font {

// Where glyphs of the given bitmap sizes go in the atlas: each glyph takes
// its width plus one column, rows are the tallest glyph plus one apart. Of
// the widths 1024, 512, 256, 128 and 64 the smallest power-of-two area
// wins, then the squarer, then the narrower.
struct AtlasLayout {
    int width = 1024;
    int height = 1024;
    // False when no candidate holds every glyph in an area of at most 1024 x
    // 1024 pixels (the layout is then 1024 x 1024 and cannot be used).
    bool fits = false;
    // Top-left corner of each glyph, y from the atlas's top row.
    std::vector<int> x;
    std::vector<int> y;
};

struct GlyphSize {
    int width = 0;
    int rows = 0;
};

AtlasLayout layoutAtlas(const std::vector<GlyphSize>& glyphs);

class FreeTypeFont : public IFont, public SimpleIObject {
public:
    // size >= 1: points at 96 dots per inch; below 1: a pixel height of
    // -size. offset moves every glyph's origin by that many half pixels
    // (null: none). FreeType errors throw SystemException "FreeType2 error:
    // 0x%x"; a font whose glyphs need an atlas of more than 1024 x 1024
    // pixels, or a pixel height above 512, throws InvalidArgumentException.
    // Stream errors pass through.
    FreeTypeFont(IVideoDisplay* display, ref<io::IStream> fontFile, int size, bool antialiased, const float offset[2]);
    ~FreeTypeFont() override;

    ITexture* getTexture() override { return mTexture.get(); }
    FontMetrics* getMetrics() override { return mMetrics.get(); }
    GlyphMetrics* getGlyph(unsigned char c) override;
    const float* getKerning(unsigned char left, unsigned char right) override;

    // The characters that have a glyph, in code order.
    std::vector<unsigned char> getCharacters() const;

private:
    ref<IVideoDisplay> mDisplay;
    ref<ITexture> mTexture;
    ref<FontMetrics> mMetrics;
    std::map<unsigned char, ref<GlyphMetrics>> mGlyphs;
    // (x, y) for every pair of characters with glyphs, indexed by left x 256
    // + right; pairs with a glyph missing are never read.
    std::vector<float> mKerning;
};

}  // namespace tovak::engine::video::freetype_font
