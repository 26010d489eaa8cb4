// A font with fixed glyph metrics, for displays that rasterise nothing. For
// a pixel height h (the line height), w = h / 2 rounded down and the
// descender d = h / 4 rounded down:
// - the characters 33 to 126 have a glyph of width w, bearing x 1 and
//   advance w + 2; "g", "j", "p", "q" and "y" are h tall and reach d below
//   the baseline, all others are h - d tall and stand on it (bearing y is
//   h - d for every glyph);
// - the space (32) is empty and advances w + 2; no other code has a glyph;
// - two lower-case letters in a row kern by (-1, -1) pixels;
// - the atlas is a grid of 16 x 16 cells of h x h pixels, code c in column
//   c % 16 and row c / 16 counted from the top.
#pragma once

#include <cstdint>

#include "engine/cpp/video/display.h"
#include "tlib0/cpp/iobject.h"

namespace tovak::engine::video::null_display {

class NullFont : public IFont, public SimpleIObject {
public:
    static constexpr int ATLAS_CELLS = 16;

    NullFont(const ref<ITexture>& texture, int pixelHeight);
    ~NullFont() override;

    ITexture* getTexture() override { return mTexture.get(); }
    FontMetrics* getMetrics() override { return mMetrics.get(); }
    GlyphMetrics* getGlyph(unsigned char c) override { return mGlyphs[c].get(); }
    const float* getKerning(unsigned char left, unsigned char right) override;

    // For fonts that lack characters.
    void removeGlyph(unsigned char c) { mGlyphs[c] = ref<GlyphMetrics>(); }

    int getPixelHeight() const { return mPixelHeight; }

    static bool isLowerCaseLetter(unsigned char c) { return c >= 'a' && c <= 'z'; }

private:
    ref<ITexture> mTexture;
    ref<FontMetrics> mMetrics;
    ref<GlyphMetrics> mGlyphs[256];
    int mPixelHeight;
    float mKerning[2];
};

}  // namespace tovak::engine::video::null_display
