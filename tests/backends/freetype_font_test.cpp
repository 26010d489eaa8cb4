// FreeType fonts over the null display: the shipped fonts, sizes, the
// atlas's contents and layout, kerning, and damaged font files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/cpp/video/freetype_font/freetype_font.h"
#include "engine/cpp/video/null/null_display.h"
#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/io/buffer_streams.h"
#include "tlib0/cpp/io/stdio_streams.h"
#include "tlib0/cpp/util.h"

using namespace tovak;
using namespace tovak::engine::video;
using namespace tovak::engine::video::freetype_font;

namespace {

const char* const DISPLAY_FONT = VANTREL_BINARY_DIR "/distdata/addled__.ttf";
const char* const FIXED_FONT = VANTREL_BINARY_DIR "/distdata/cour.ttf";

// Keeps the last picture it was asked to make a texture of.
class AtlasCatchingDisplay : public null_display::NullDisplay {
public:
    ref<ITexture> createTexture(ref<Image> image, int mipLevels) override {
        lastImage = image;
        lastMipLevels = mipLevels;
        return NullDisplay::createTexture(image, mipLevels);
    }
    ref<Image> lastImage;
    int lastMipLevels = 0;
};

std::vector<uint8_t> readFile(const char* path) {
    ref<io::IStream> in(new io::StdioFileStream(path, io::OpenMode::READ));
    std::string all = io::readAllAsString(in.get());
    return std::vector<uint8_t>(all.begin(), all.end());
}

ref<io::IStream> streamOf(const std::vector<uint8_t>& bytes) {
    ref<Buffer> buffer(new Buffer(unsigned(bytes.size())));
    if (!bytes.empty()) {
        std::memcpy(buffer->data, bytes.data(), bytes.size());
    }
    return ref<io::IStream>(new io::BufferInputStream(buffer));
}

class FreeTypeFontTest : public ::testing::Test {
protected:
    void SetUp() override { display = ref<AtlasCatchingDisplay>(new AtlasCatchingDisplay()); }

    ref<FreeTypeFont> make(const char* path, int size, bool antialiased = true) {
        const float offset[2] = {0.0f, 0.0f};
        return ref<FreeTypeFont>(new FreeTypeFont(display.get(), streamOf(readFile(path)), size, antialiased, offset));
    }

    ref<AtlasCatchingDisplay> display;
};

// Alpha of the atlas at (x, y) counted from the top row.
uint8_t alphaAt(const Image& atlas, int x, int y) { return atlas.pixels[size_t(y) * atlas.pitch + size_t(x) * 4 + 3]; }

}  // namespace

TEST(FontAtlasLayout, SmallestAreaThenSquarestWins) {
    struct {
        int count;
        int width;
        int rows;
        int expectW;
        int expectH;
    } table[] = {
        // Every candidate has area 16384; 128 x 128 is the squarest.
        {95, 9, 15, 128, 128},
        // 512 x 128 and 256 x 256 (and others) share an area; 256 x 256 wins.
        {300, 9, 15, 256, 256},
        // One small glyph: 64 x 2 is the smallest.
        {1, 3, 1, 64, 2},
        // 200 glyphs: 1024 x 32, 512 x 64 and 256 x 128 share the area.
        {200, 9, 15, 256, 128},
        // Wide glyphs: only 512 and 1024 columns hold them.
        {5, 500, 199, 512, 1024},
        // 512 x 2048 has the area of 1024 x 1024, which is squarer.
        {7, 500, 199, 1024, 1024},
    };
    for (const auto& row : table) {
        std::vector<GlyphSize> glyphs(size_t(row.count), GlyphSize{row.width, row.rows});
        AtlasLayout layout = layoutAtlas(glyphs);
        EXPECT_TRUE(layout.fits);
        EXPECT_EQ(layout.width, row.expectW) << row.count;
        EXPECT_EQ(layout.height, row.expectH) << row.count;
        ASSERT_EQ(layout.x.size(), glyphs.size());
        for (size_t i = 0; i < glyphs.size(); ++i) {
            EXPECT_LE(layout.x[i] + row.width + 1, layout.width);
            EXPECT_LE(layout.y[i] + row.rows + 1, layout.height);
            if (i > 0 && layout.y[i] == layout.y[i - 1]) {
                EXPECT_EQ(layout.x[i], layout.x[i - 1] + row.width + 1);
            }
        }
    }
}

TEST(FontAtlasLayout, GlyphsThatCannotFitAreReported) {
    EXPECT_FALSE(layoutAtlas({GlyphSize{1024, 10}}).fits);
    EXPECT_FALSE(layoutAtlas(std::vector<GlyphSize>(300, GlyphSize{200, 200})).fits);
    // 1024 x 2048 and 512 x 4096 are both beyond a 1024 x 1024 area.
    EXPECT_FALSE(layoutAtlas(std::vector<GlyphSize>(11, GlyphSize{500, 199})).fits);
    EXPECT_TRUE(layoutAtlas({}).fits);
}

TEST_F(FreeTypeFontTest, BothShippedFontsLoad) {
    for (auto [path, size] : {std::pair<const char*, int>{DISPLAY_FONT, 12}, {FIXED_FONT, 10}}) {
        ref<FreeTypeFont> font = make(path, size);
        ASSERT_TRUE(font->getTexture()) << path;
        EXPECT_GT(font->getMetrics()->lineHeight, 5.0f) << path;
        for (unsigned char c = 'A'; c <= 'Z'; ++c) {
            GlyphMetrics* g = font->getGlyph(c);
            ASSERT_NE(g, nullptr) << path << " " << c;
            EXPECT_GT(g->advance, 0.0f);
            EXPECT_GT(g->du, 0.0f);
            EXPECT_GT(g->dv, 0.0f);
            EXPECT_LE(g->dv * float(display->lastImage->mHeight), font->getMetrics()->lineHeight);
        }
        // The atlas became a texture with its full mipmap chain.
        ASSERT_TRUE(display->lastImage);
        EXPECT_EQ(display->lastMipLevels, -1);
        EXPECT_EQ(display->lastImage->format, PixelFormat::RGBA);
        EXPECT_TRUE(isPowerOfTwo(display->lastImage->mWidth));
        EXPECT_TRUE(isPowerOfTwo(display->lastImage->mHeight));
    }
}

TEST_F(FreeTypeFontTest, AtlasIsWhiteWithTheShapeInAlpha) {
    ref<FreeTypeFont> font = make(DISPLAY_FONT, 12);
    const Image& atlas = *display->lastImage;
    for (size_t i = 0; i < size_t(atlas.mWidth) * atlas.mHeight; ++i) {
        const uint8_t* p = atlas.pixels + i * 4;
        if (p[3] == 0) {
            ASSERT_TRUE(p[0] == 0 && p[1] == 0 && p[2] == 0);
        } else {
            ASSERT_TRUE(p[0] == 255 && p[1] == 255 && p[2] == 255);
        }
    }
    // The glyph's rectangle, turned back into atlas rows (top row first),
    // holds its shape.
    GlyphMetrics* g = font->getGlyph('W');
    int x0 = int(std::lround(g->u * atlas.mWidth));
    int w = int(std::lround(g->du * atlas.mWidth));
    int r = int(std::lround(g->dv * atlas.mHeight));
    int top = atlas.mHeight - int(std::lround(g->v * atlas.mHeight)) - r;
    int covered = 0;
    for (int y = top; y < top + r; ++y) {
        for (int x = x0; x < x0 + w; ++x) {
            covered += alphaAt(atlas, x, y) != 0;
        }
    }
    EXPECT_GT(covered, w * r / 8);
    // The gap column right of the glyph stays empty.
    for (int y = top; y < top + r; ++y) {
        EXPECT_EQ(alphaAt(atlas, x0 + w, y), 0);
    }
}

TEST_F(FreeTypeFontTest, PointsAt96DpiEqualTheSamePixelHeight) {
    ref<FreeTypeFont> points = make(FIXED_FONT, 12);
    ref<FreeTypeFont> pixels = make(FIXED_FONT, -16);
    for (unsigned char c : {'M', 'g', '0'}) {
        EXPECT_FLOAT_EQ(points->getGlyph(c)->advance, pixels->getGlyph(c)->advance);
        EXPECT_FLOAT_EQ(points->getGlyph(c)->height, pixels->getGlyph(c)->height);
    }
    EXPECT_FLOAT_EQ(points->getMetrics()->lineHeight, pixels->getMetrics()->lineHeight);
    // A pixel height of 0 is raised to 1 by FreeType.
    ref<FreeTypeFont> tiny = make(FIXED_FONT, 0);
    EXPECT_LE(tiny->getMetrics()->lineHeight, 3.0f);
}

TEST_F(FreeTypeFontTest, MissingGlyphsAndKerning) {
    ref<FreeTypeFont> font = make(FIXED_FONT, 10);
    EXPECT_EQ(font->getGlyph(1), nullptr);
    const float* zero = font->getKerning(1, 'A');
    EXPECT_EQ(zero[0], 0.0f);
    EXPECT_EQ(zero[1], 0.0f);
    EXPECT_EQ(font->getKerning('A', 1), zero);
    // A pair of present glyphs has its own stored pair.
    const float* av = font->getKerning('A', 'V');
    EXPECT_NE(av, zero);
    EXPECT_EQ(font->getKerning('A', 'V'), av);
    // The space has metrics but an empty bitmap.
    GlyphMetrics* space = font->getGlyph(' ');
    ASSERT_NE(space, nullptr);
    EXPECT_GT(space->advance, 0.0f);
    EXPECT_EQ(space->du, 0.0f);
    // Codes above 127 are looked up as unsigned values.
    EXPECT_NE(font->getGlyph(0xe9), nullptr);
    EXPECT_NE(font->getGlyph(0xfc), nullptr);
    for (unsigned char c : font->getCharacters()) {
        EXPECT_NE(font->getGlyph(c), nullptr);
    }
}

TEST_F(FreeTypeFontTest, MonochromeAlphaIsAllOrNothing) {
    make(DISPLAY_FONT, 12, false);
    const Image& atlas = *display->lastImage;
    int set = 0;
    for (size_t i = 0; i < size_t(atlas.mWidth) * atlas.mHeight; ++i) {
        uint8_t a = atlas.pixels[i * 4 + 3];
        ASSERT_TRUE(a == 0 || a == 255);
        set += a == 255;
    }
    EXPECT_GT(set, 100);
}

TEST_F(FreeTypeFontTest, TextureReportsTheAtlasSize) {
    ref<FreeTypeFont> font = make(DISPLAY_FONT, 12);
    const auto& textures = display->getBackEnd()->getTextures();
    ASSERT_FALSE(textures.empty());
    const auto& record = textures.rbegin()->second;
    EXPECT_EQ(record.width, display->lastImage->mWidth);
    EXPECT_EQ(record.height, display->lastImage->mHeight);
    EXPECT_EQ(record.mipLevels, -1);
}

TEST_F(FreeTypeFontTest, DamagedFontFilesThrow) {
    const float offset[2] = {0.0f, 0.0f};
    try {
        FreeTypeFont font(display.get(), streamOf(std::vector<uint8_t>(300, 0x42)), 12, true, offset);
        FAIL() << "made a font from garbage";
    } catch (const SystemException& e) {
        EXPECT_EQ(e.getMessage().rfind("FreeType2 error: 0x", 0), 0u) << e.getMessage();
    }
    EXPECT_THROW(FreeTypeFont(display.get(), streamOf({}), 12, true, offset), SystemException);
    EXPECT_THROW(FreeTypeFont(display.get(), streamOf(readFile(FIXED_FONT)), 2000, true, offset),
                 InvalidArgumentException);

    // Truncations and damaged tables: a font or an exception, never a crash.
    // (Random damage is the fuzz target's work.)
    std::vector<uint8_t> full = readFile(FIXED_FONT);
    std::vector<std::vector<uint8_t>> damaged;
    for (size_t cut : {size_t(12), size_t(100), full.size() / 8, full.size() / 3, full.size() / 2, full.size() - 1}) {
        damaged.emplace_back(full.begin(), full.begin() + long(cut));
    }
    // The table directory (offsets and lengths) and bytes inside the tables.
    for (size_t at : {size_t(4), size_t(12 + 8), size_t(12 + 12), size_t(12 + 16 + 8), full.size() / 4, full.size() / 2}) {
        std::vector<uint8_t> bytes = full;
        for (size_t k = at; k < std::min(at + 4, bytes.size()); ++k) {
            bytes[k] = 0xff;
        }
        damaged.push_back(bytes);
    }
    for (const std::vector<uint8_t>& bytes : damaged) {
        try {
            FreeTypeFont font(display.get(), streamOf(bytes), 10, true, offset);
            EXPECT_TRUE(font.getTexture());
        } catch (const Exception&) {
        }
    }
}
