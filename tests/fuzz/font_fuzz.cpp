// FreeType fonts (engine/cpp/video/freetype_font): any bytes as the font file
// of a font at the game's two sizes, anti-aliased and not. The display is
// made once and keeps nothing of the atlases it is given. The seeds are small
// TrueType fonts written here, byte by byte.
#include <cstring>

#include "engine/cpp/video/freetype_font/freetype_font.h"
#include "engine/cpp/video/null/null_display.h"
#include "tests/fuzz/fuzz_support.h"
#include "tlib0/cpp/exception.h"

using namespace tovak;
using namespace tovak::engine::video;
using tovak::engine::video::freetype_font::FreeTypeFont;

namespace {

class FuzzTexture : public ITexture, public SimpleIObject {
public:
    explicit FuzzTexture(TextureSize size) : mSize(size) {}
    TextureSize getSize() override { return mSize; }

private:
    TextureSize mSize;
};

// The null display, but for textures, which it would record for ever.
class AtlasDisplay : public null_display::NullDisplay {
public:
    ref<ITexture> createTexture(ref<Image> image, int) override {
        if (!image || image->format != PixelFormat::RGBA) {
            __builtin_trap();  // a font's atlas is an RGBA picture
        }
        // The atlas's first and last bytes are read: the block is as large
        // as the picture says (the address sanitizer checks the access).
        const size_t n = size_t(image->pitch) * image->mHeight;
        if (n == 0) {
            __builtin_trap();
        }
        volatile uint8_t ends = uint8_t(image->pixels[0] + image->pixels[n - 1]);
        (void)ends;
        return ref<ITexture>(new FuzzTexture(TextureSize{image->mWidth, image->mHeight}));
    }
};

AtlasDisplay& display() {
    static AtlasDisplay* d = [] {
        AtlasDisplay* made = new AtlasDisplay();
        made->addref__();
        return made;
    }();
    return *d;
}

// Big-endian writing of the font tables.
struct Table {
    std::string bytes;
    void u8(unsigned v) { bytes += char(uint8_t(v)); }
    void u16(unsigned v) { u8(v >> 8), u8(v); }
    void s16(int v) { u16(unsigned(uint16_t(int16_t(v)))); }
    void u32(uint32_t v) { u16(v >> 16), u16(v & 0xffff); }
};

uint32_t checksum(const std::string& b) {
    uint32_t sum = 0;
    for (size_t i = 0; i < b.size(); i += 4) {
        uint32_t word = 0;
        for (size_t k = 0; k < 4; ++k) {
            word = (word << 8) | (i + k < b.size() ? uint8_t(b[i + k]) : 0);
        }
        sum += word;
    }
    return sum;
}

// A TrueType font mapping the characters first..first+count-1 to simple
// glyphs (a box each, of varying size), with kerning between neighbours.
std::string trueTypeFont(unsigned first, unsigned count, bool kerning) {
    const unsigned glyphs = count + 1;  // glyph 0 is .notdef, empty
    Table glyf, loca;
    std::vector<unsigned> offsets;
    for (unsigned g = 0; g < glyphs; ++g) {
        offsets.push_back(unsigned(glyf.bytes.size()));
        if (g == 0) {
            continue;
        }
        const int w = 300 + 40 * int(g % 7), h = 500 + 30 * int(g % 5);
        glyf.s16(1);  // one contour
        glyf.s16(50), glyf.s16(0), glyf.s16(50 + w), glyf.s16(h);
        glyf.u16(3);  // last point
        glyf.u16(0);  // no instructions
        for (int i = 0; i < 4; ++i) {
            glyf.u8(0x01);  // on the curve, two-byte coordinates
        }
        // The box (50, 0), (50, h), (50 + w, h), (50 + w, 0) as deltas.
        for (int d : {50, 0, w, 0}) {
            glyf.s16(d);
        }
        for (int d : {0, h, 0, -h}) {
            glyf.s16(d);
        }
        while (glyf.bytes.size() % 2) {
            glyf.u8(0);
        }
    }
    offsets.push_back(unsigned(glyf.bytes.size()));
    for (unsigned o : offsets) {
        loca.u16(o / 2);
    }

    Table head;
    head.u32(0x00010000), head.u32(0x00010000), head.u32(0), head.u32(0x5F0F3CF5);
    head.u16(0x000B), head.u16(1000);
    head.u32(0), head.u32(0), head.u32(0), head.u32(0);  // created, modified
    head.s16(0), head.s16(0), head.s16(700), head.s16(700);
    head.u16(0), head.u16(8), head.s16(2), head.s16(0), head.s16(0);

    Table hhea;
    hhea.u32(0x00010000), hhea.s16(800), hhea.s16(-200), hhea.s16(0), hhea.u16(700);
    hhea.s16(0), hhea.s16(0), hhea.s16(700), hhea.s16(1), hhea.s16(0), hhea.s16(0);
    for (int i = 0; i < 4; ++i) {
        hhea.s16(0);
    }
    hhea.s16(0), hhea.u16(glyphs);

    Table maxp;
    maxp.u32(0x00010000), maxp.u16(glyphs), maxp.u16(4), maxp.u16(1), maxp.u16(0), maxp.u16(0), maxp.u16(2);
    for (int i = 0; i < 8; ++i) {
        maxp.u16(0);
    }

    Table hmtx;
    for (unsigned g = 0; g < glyphs; ++g) {
        hmtx.u16(g ? 450 + 40 * (g % 7) : 500), hmtx.s16(50);
    }

    // One segment for the characters and the closing 0xFFFF segment.
    Table cmap;
    cmap.u16(0), cmap.u16(1), cmap.u16(3), cmap.u16(1), cmap.u32(12);
    cmap.u16(4), cmap.u16(16 + 2 * 8), cmap.u16(0);
    cmap.u16(4), cmap.u16(4), cmap.u16(1), cmap.u16(0);  // two segments
    cmap.u16(first + count - 1), cmap.u16(0xFFFF), cmap.u16(0);
    cmap.u16(first), cmap.u16(0xFFFF);
    cmap.s16(int(1 - first)), cmap.s16(1);
    cmap.u16(0), cmap.u16(0);

    Table kern;
    if (kerning) {
        const unsigned pairs = count - 1;
        kern.u16(0), kern.u16(1);
        kern.u16(0), kern.u16(14 + 6 * pairs), kern.u16(0x0001);
        kern.u16(pairs), kern.u16(6), kern.u16(0), kern.u16(0);
        for (unsigned g = 1; g < count; ++g) {
            kern.u16(g), kern.u16(g + 1), kern.s16(-int(80 * g));
        }
    }

    Table name;
    name.u16(0), name.u16(0), name.u16(6);
    Table post;
    post.u32(0x00030000), post.u32(0), post.s16(-100), post.s16(50);
    for (int i = 0; i < 5; ++i) {
        post.u32(0);
    }

    std::vector<std::pair<std::string, std::string>> tables = {
        {"cmap", cmap.bytes}, {"glyf", glyf.bytes}, {"head", head.bytes}, {"hhea", hhea.bytes},
        {"hmtx", hmtx.bytes}, {"loca", loca.bytes}, {"maxp", maxp.bytes}, {"name", name.bytes},
        {"post", post.bytes}};
    if (kerning) {
        tables.insert(tables.begin() + 5, {"kern", kern.bytes});
    }
    Table font;
    const unsigned n = unsigned(tables.size());
    font.u32(0x00010000), font.u16(n), font.u16(128), font.u16(3), font.u16(n * 16 - 128);
    size_t offset = 12 + 16 * n;
    std::string body;
    for (const auto& t : tables) {
        font.bytes += t.first;
        font.u32(checksum(t.second)), font.u32(uint32_t(offset + body.size())), font.u32(uint32_t(t.second.size()));
        body += t.second;
        while (body.size() % 4) {
            body += '\0';
        }
    }
    return font.bytes + body;
}

}  // namespace

VANTREL_FUZZ_TARGET(data, size) {
    static const float offset[2] = {0.0f, 0.0f};
    // Both of the game's sizes from the first byte; the second decides
    // anti-aliasing. The font file is the rest.
    if (size < 2) {
        return;
    }
    const int fontSize = data[0] & 1 ? 12 : 10;
    const bool antialiased = (data[1] & 1) != 0;
    try {
        ref<FreeTypeFont> font(new FreeTypeFont(&display(), vantrel_fuzz::streamOf(data + 2, size - 2), fontSize,
                                                antialiased, offset));
        for (int c = 0; c < 256; ++c) {
            if (GlyphMetrics* g = font->getGlyph(static_cast<unsigned char>(c))) {
                (void)g->advance;
                (void)font->getKerning(static_cast<unsigned char>(c), 'b');
            }
        }
        (void)font->getMetrics();
    } catch (const SystemException&) {
        // FreeType's errors
    } catch (const InvalidArgumentException&) {
        // sizes the atlas cannot hold
    }
}

VANTREL_FUZZ_SEEDS(seeds) {
    seeds.add("letters-kerned.ttf", std::string("\x01\x01", 2) + trueTypeFont('a', 8, true));
    seeds.add("digits.ttf", std::string("\x00\x00", 2) + trueTypeFont('0', 10, false));
    seeds.add("upper-range.ttf", std::string("\x01\x00", 2) + trueTypeFont(0xe0, 6, true));
}
