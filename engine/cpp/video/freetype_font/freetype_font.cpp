/*
 * Loads a font from a stream with FreeType and renders the glyph of each character code from 0 to
 * 255 that the face has, all at one size. It packs the resulting bitmaps into a power-of-two RGBA
 * atlas, using the placement chosen by layoutAtlas, and has the display turn that atlas into a
 * texture. The constructor does all the work in one pass: load the face, render and measure the
 * glyphs, lay them out, copy their coverage into the atlas while recording each glyph's texture
 * rectangle, then fill the kerning table and the font metrics. After that the getters only read
 * mGlyphs, mKerning, mMetrics and mTexture. gLibrary is one FreeType library shared by all fonts.
 */
#include "engine/cpp/video/freetype_font/freetype_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "tlib0/cpp/buffer.h"
#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/log.h"
#include "tlib0/cpp/util.h"

namespace tovak::engine::video::freetype_font {

namespace {
// Bound on both atlas sides; layoutAtlas starts its best area at this value squared, so only
// layouts of at most 1024 x 1024 can win.
constexpr int MAX_ATLAS_SIDE = 1024;
constexpr int MAX_PIXEL_HEIGHT = 512;
// Returned by getKerning for pairs where either character has no glyph, so callers always get two
// readable floats.
const float ZERO_KERNING[2] = {0.0f, 0.0f};

// Created by the first FreeTypeFont constructor and then reused; it is not released in this file.
FT_Library gLibrary = nullptr;

// Turns any nonzero FreeType error code into a SystemException that carries the code in hex.
void check(FT_Error error) {
    if (error) {
        throw SystemException(formatString("FreeType2 error: 0x%x", unsigned(error)));
    }
}

// Owns one FT_Face, so the face is released on every path out of the constructor, exceptions
// included.
struct Face {
    FT_Face face = nullptr;
    ~Face() {
        if (face) {
            FT_Done_Face(face);
        }
    }
};

// Owns the rendered glyph copies so that they are freed even when a later step throws; null
// entries are skipped.
struct Glyphs {
    std::vector<FT_Glyph> glyphs;
    ~Glyphs() {
        for (FT_Glyph g : glyphs) {
            if (g) {
                FT_Done_Glyph(g);
            }
        }
    }
};

// The coverage of column k in row j of a rendered glyph.
uint8_t coverage(const FT_Bitmap& bitmap, unsigned j, unsigned k) {
    // A negative pitch means the rows are stored bottom-up, so row j is then read from rows - 1 -
    // j; rowBytes is the byte length of one row either way.
    int pitch = bitmap.pitch;
    unsigned rowBytes = unsigned(std::abs(pitch));
    const uint8_t* row =
        bitmap.buffer + size_t(pitch >= 0 ? j : bitmap.rows - 1 - j) * size_t(rowBytes);
    if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
        // Monochrome rows pack eight pixels a byte, most significant bit first: k = 10 reads bit 5
        // of byte 1, and a set bit becomes full coverage 255.
        return ((row[k / 8] >> (7 - k % 8)) & 1) ? 255 : 0;
    }
    // Gray bitmaps use one byte a pixel; columns past the row's bytes read as empty.
    return k < rowBytes ? row[k] : 0;
}

// Smallest power of two not below n, and 1 for n <= 1: 300 gives 512.
int nextPowerOfTwo(int n) {
    int p = 1;
    while (p < n) {
        p *= 2;
    }
    return p;
}

// Places the glyphs at width w; false when one is too wide.
bool place(const std::vector<GlyphSize>& glyphs, int w, int step, std::vector<int>* xs, std::vector<int>* ys,
           int* heightNeeded) {
    bool fits = true;
    int x = 0;
    int y = 0;
    for (const GlyphSize& g : glyphs) {
        // A glyph wider than w - 1 fits at no x, so the whole width is rejected, yet placement
        // goes on so that heightNeeded is still set.
        if (g.width + 1 > w) {
            fits = false;
        }
        if (x + g.width + 1 > w) {
            x = 0;
            y += step;
        }
        // Only the final pass asks for positions; the trial passes give null and measure the
        // height alone.
        if (xs) {
            xs->push_back(x);
            ys->push_back(y);
        }
        // The extra column keeps neighbouring glyphs apart; heightNeeded then covers the last row
        // plus its spacing row.
        x += g.width + 1;
    }
    *heightNeeded = y + step;
    return fits;
}
}  // namespace

AtlasLayout layoutAtlas(const std::vector<GlyphSize>& glyphs) {
    int tallest = 0;
    for (const GlyphSize& g : glyphs) {
        tallest = std::max(tallest, g.rows);
    }
    // Rows are the tallest glyph plus one spacing row apart.
    int step = tallest + 1;
    AtlasLayout best;
    int64_t bestArea = int64_t(MAX_ATLAS_SIDE) * MAX_ATLAS_SIDE;
    for (int w : {1024, 512, 256, 128, 64}) {
        int needed = 0;
        if (!place(glyphs, w, step, nullptr, nullptr, &needed)) {
            continue;
        }
        int h = nextPowerOfTwo(needed);
        int64_t area = int64_t(w) * h;
        // Equal areas prefer the squarer candidate, and since widths are tried in falling order a
        // tie in squareness goes to the narrower one. Example: 100 glyphs, each 10 wide and 15
        // tall, give step 16. Width 1024 yields 1024 x 32, 512 yields 512 x 64, 256 yields 256 x
        // 128 and 128 yields 128 x 256, all of area 32768. Width 64 yields 64 x 512, which is less
        // square. Result: 128 x 256.
        if (area < bestArea || (area == bestArea && std::abs(w - h) <= std::abs(best.width - best.height))) {
            best.width = w;
            best.height = h;
            best.fits = true;
            bestArea = area;
        }
    }
    if (best.fits) {
        int needed = 0;
        // Positions are filled only for the winning width, in the order of the input glyphs;
        // without a fit, x and y stay empty.
        place(glyphs, best.width, step, &best.x, &best.y, &needed);
    }
    return best;
}

FreeTypeFont::FreeTypeFont(IVideoDisplay* display, ref<io::IStream> fontFile, int size, bool antialiased,
                           const float offset[2])
    : mDisplay(display) {
    if (!display) {
        throw NullPointerException("no display");
    }
    if (!fontFile) {
        throw NullPointerException("no font file");
    }
    if (!gLibrary) {
        check(FT_Init_FreeType(&gLibrary));
    }
    // FreeType reads the face from these bytes for as long as the face lives; the Face declared
    // after them is destroyed first.
    ref<Buffer> bytes(new Buffer(8192));
    int32_t length = io::readAll(fontFile.get(), bytes.get(), 8192);

    Face face;
    check(FT_New_Memory_Face(gLibrary, bytes->data, FT_Long(length), 0, &face.face));
    // Glyphs taller than this could never share one atlas; they are refused
    // before anything is rendered.
    int64_t pixelHeight = size >= 1 ? (int64_t(size) * 96 + 71) / 72 : -int64_t(size);
    // Points convert at 96 dots per inch, rounding up: size 12 gives (1152 + 71) / 72 = 16 pixels,
    // and size 384 gives 512, the largest point size accepted.
    if (pixelHeight > MAX_PIXEL_HEIGHT) {
        throw InvalidArgumentException(formatString("font size too large: %d", size));
    }
    if (size >= 1) {
        // Character sizes are in 26.6 fixed point, hence points times 64.
        check(FT_Set_Char_Size(face.face, 0, FT_F26Dot6(size) * 64, 96, 96));
    } else {
        check(FT_Set_Pixel_Sizes(face.face, 0, FT_UInt(-size)));
    }

    FT_UInt indices[256];
    Glyphs copies;
    std::vector<unsigned char> codes;
    FT_Vector origin;
    // 26.6 units times 32 makes each unit of offset half a pixel.
    origin.x = offset ? FT_Pos(offset[0] * 32) : 0;
    origin.y = offset ? FT_Pos(offset[1] * 32) : 0;
    for (int c = 0; c < 256; ++c) {
        indices[c] = FT_Get_Char_Index(face.face, FT_ULong(c));
        // Codes without a glyph index are left out of mGlyphs, copies and codes alike, so those
        // three stay in step and getGlyph returns null for them.
        if (indices[c] == 0) {
            continue;
        }
        check(FT_Load_Glyph(face.face, indices[c], FT_LOAD_DEFAULT));
        const FT_Glyph_Metrics& m = face.face->glyph->metrics;
        ref<GlyphMetrics> metrics(new GlyphMetrics());
        // FreeType metrics are in 26.6 fixed point; dividing by 64 gives pixels.
        metrics->width = float(m.width) / 64.0f;
        metrics->height = float(m.height) / 64.0f;
        metrics->bearingX = float(m.horiBearingX) / 64.0f;
        metrics->bearingY = float(m.horiBearingY) / 64.0f;
        metrics->advance = float(m.horiAdvance) / 64.0f;
        mGlyphs[(unsigned char)c] = metrics;

        FT_Glyph glyph = nullptr;
        // The slot is overwritten by the next FT_Load_Glyph, so it is copied, and the copy is
        // stored before rendering so that Glyphs frees it if rendering throws.
        check(FT_Get_Glyph(face.face->glyph, &glyph));
        copies.glyphs.push_back(glyph);
        codes.push_back((unsigned char)c);
        // With destroy set to 1, the outline stored in the vector is replaced in place by a bitmap
        // glyph.
        check(FT_Glyph_To_Bitmap(&copies.glyphs.back(), antialiased ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO,
                                 &origin, 1));
    }

    std::vector<GlyphSize> sizes;
    int tallest = 0;
    for (FT_Glyph glyph : copies.glyphs) {
        FT_BitmapGlyph bmg = reinterpret_cast<FT_BitmapGlyph>(glyph);
        TE_VERIFY(bmg->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY || bmg->bitmap.pixel_mode == FT_PIXEL_MODE_MONO);
        GlyphSize s;
        s.width = int(bmg->bitmap.width);
        s.rows = int(bmg->bitmap.rows);
        tallest = std::max(tallest, s.rows);
        sizes.push_back(s);
    }
    AtlasLayout layout = layoutAtlas(sizes);
    if (!layout.fits) {
        throw InvalidArgumentException(
            formatString("font glyphs do not fit into a %dx%d atlas", MAX_ATLAS_SIDE, MAX_ATLAS_SIDE));
    }

    ref<Image> atlas(new Image(uint16_t(layout.width), uint16_t(layout.height), PixelFormat::RGBA));
    // Starts fully transparent; glyph pixels are written as white with the coverage in alpha, and
    // zero coverage leaves a pixel untouched.
    std::memset(atlas->pixels, 0, size_t(atlas->pitch) * atlas->mHeight);
    for (size_t i = 0; i < copies.glyphs.size(); ++i) {
        const FT_Bitmap& bitmap = reinterpret_cast<FT_BitmapGlyph>(copies.glyphs[i])->bitmap;
        int x = layout.x[i];
        int y = layout.y[i];
        for (unsigned j = 0; j < bitmap.rows; ++j) {
            // Four bytes a pixel, with y counted from the image's top row.
            uint8_t* target = atlas->pixels + size_t(y + int(j)) * size_t(atlas->pitch) + size_t(x) * 4;
            for (unsigned k = 0; k < bitmap.width; ++k, target += 4) {
                uint8_t c = coverage(bitmap, j, k);
                if (c) {
                    target[0] = target[1] = target[2] = 255;
                    target[3] = c;
                }
            }
        }
        GlyphMetrics* metrics = mGlyphs[codes[i]].get();
        float w = float(layout.width);
        float h = float(layout.height);
        metrics->u = float(x) / w;
        // v counts from the atlas bottom: a glyph at y 0 with 16 rows in a 64-high atlas gets v =
        // 48/64 = 0.75 and dv = 0.25.
        metrics->v = float(layout.height - y - int(bitmap.rows)) / h;
        metrics->du = float(bitmap.width) / w;
        metrics->dv = float(bitmap.rows) / h;
    }

    // The pair table is made only once the face has loaded and its glyphs
    // fit: a file that is no font costs nothing of it, nor does a face
    // without kerning, whose pairs are all zero.
    mKerning.assign(256 * 256 * 2, 0.0f);
    if (FT_HAS_KERNING(face.face)) {
        for (unsigned char left : codes) {
            for (unsigned char right : codes) {
                FT_Vector k;
                check(FT_Get_Kerning(face.face, indices[left], indices[right], FT_KERNING_DEFAULT, &k));
                // Pair (left, right) starts at (left * 256 + right) * 2: codes 65 and 86 give
                // 33452.
                float* pair = &mKerning[(size_t(left) * 256 + right) * 2];
                pair[0] = float(k.x) / 64.0f;
                pair[1] = float(k.y) / 64.0f;
            }
        }
    }

    mMetrics = ref<FontMetrics>(new FontMetrics());
    // Taken from the tallest rendered bitmap rather than from the face's own line metrics.
    mMetrics->lineHeight = float(tallest);
    float descender = 0.0f;
    for (const auto& entry : mGlyphs) {
        // The deepest extent below the baseline over all glyphs, never less than 0.
        descender = std::max(descender, entry.second->height - entry.second->bearingY);
    }
    mMetrics->descender = descender;
    mTexture = display->createTexture(atlas, -1);
}

FreeTypeFont::~FreeTypeFont() = default;

GlyphMetrics* FreeTypeFont::getGlyph(unsigned char c) {
    auto it = mGlyphs.find(c);
    return it == mGlyphs.end() ? nullptr : it->second.get();
}

const float* FreeTypeFont::getKerning(unsigned char left, unsigned char right) {
    // Characters without a glyph read the shared zero pair instead of the table.
    if (mGlyphs.count(left) == 0 || mGlyphs.count(right) == 0) {
        return ZERO_KERNING;
    }
    return &mKerning[(size_t(left) * 256 + right) * 2];
}

// The map keeps its keys ascending, so the codes come out in order.
std::vector<unsigned char> FreeTypeFont::getCharacters() const {
    std::vector<unsigned char> out;
    for (const auto& entry : mGlyphs) {
        out.push_back(entry.first);
    }
    return out;
}

}  // namespace tovak::engine::video::freetype_font
