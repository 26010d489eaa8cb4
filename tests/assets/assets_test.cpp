// The generated data tree against its manifest and against what the game's
// loaders expect of each file.
#include "../run_program.h"
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <mpg123.h>
#include <ogg/ogg.h>
#include <png.h>
#include <theora/theoradec.h>
#include <vorbis/codec.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One manifest line: a path relative to ASSETS_ROOT, a type tag the tests select by, the size from
// a "WxH" field, and the comma-separated flags that switch on the picture checks.
struct Entry {
    std::string path, type;
    int width = 0, height = 0;
    std::set<std::string> flags;
};

// Each non-blank line not starting with '#' holds four whitespace-separated fields. For example,
// "a/b.png png 64x32 opaque,tiles" gives width 64, height 32 and flags {opaque, tiles}. An
// unopenable manifest yields no entries.
std::vector<Entry> manifest() {
    std::ifstream in(ASSETS_MANIFEST);
    std::vector<Entry> out;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream ls(line);
        Entry e;
        std::string size, flags;
        ls >> e.path >> e.type >> size >> flags;
        // A "-", unparsable or missing size leaves 0x0. A line that ends early leaves flags empty,
        // which adds no flags.
        if (size != "-") std::sscanf(size.c_str(), "%dx%d", &e.width, &e.height);
        if (flags != "-") {
            std::istringstream fl(flags);
            std::string f;
            while (std::getline(fl, f, ',')) e.flags.insert(f);
        }
        out.push_back(e);
    }
    return out;
}

const std::vector<Entry>& entries() {
    static const std::vector<Entry> e = manifest();
    return e;
}

// Copies the matching entries in manifest order. An unknown type gives an empty list, so loops
// over it check nothing.
std::vector<Entry> ofType(const std::string& type) {
    std::vector<Entry> out;
    for (auto& e : entries())
        if (e.type == type) out.push_back(e);
    return out;
}

std::string full(const std::string& path) { return std::string(ASSETS_ROOT) + "/" + path; }

// The whole file as bytes; a missing or unreadable file gives an empty vector.
std::vector<uint8_t> bytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// v & (v - 1) clears the lowest set bit, so the result is zero only when one bit is set: 64 & 63
// is 0, while 96 & 95 is 64.
bool powerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

// Header fields are kept as the file stores them, while rgba is always 8-bit RGBA; rgba stays
// empty when reading failed.
struct Picture {
    int w = 0, h = 0, colourType = -1, bitDepth = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* at(int x, int y) const { return &rgba[(size_t(y) * w + x) * 4]; }
};

Picture readPng(const std::string& file) {
    Picture p;
    std::vector<uint8_t> data = bytes(file);
    // 33 bytes is the 8-byte signature plus the first chunk (4 length, 4 type, 13 data, 4 CRC),
    // which is enough for the header fields read below.
    if (data.size() < 33) return p;
    p.w = int(data[16]) << 24 | int(data[17]) << 16 | int(data[18]) << 8 | int(data[19]);
    p.h = int(data[20]) << 24 | int(data[21]) << 16 | int(data[22]) << 8 | int(data[23]);
    p.bitDepth = data[24];
    p.colourType = data[25];
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    // On failure a fresh Picture is returned instead of p, so an empty rgba marks failure for the
    // tests.
    if (!png_image_begin_read_from_memory(&img, data.data(), data.size())) return Picture{};
    // libpng converts whatever the file stores, so at() can always step four bytes per pixel.
    img.format = PNG_FORMAT_RGBA;
    p.rgba.resize(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, p.rgba.data(), 0, nullptr)) return Picture{};
    return p;
}

// Pixel (x, y) of a corner picture, y counted from the top row, lies in the
// bottom-left 0.625 square when its centre does.
bool inContent(const Picture& p, int x, int y) {
    // For a 64x64 picture the limits are 40 and 24. Column 39 (centre 39.5) is in and column 40 is
    // out; row 24 is in and row 23 is out. That leaves columns 0-39 and rows 24-63.
    return (x + 0.5) <= p.w * 0.625 && (y + 0.5) >= p.h * 0.375;
}

// The file names the game's media catalogue opens, as its loaders name them.
std::set<std::string> catalogueFiles() {
    std::set<std::string> s = {
        "distdata/small.ico", "distdata/big.ico", "distdata/movie.ogg", "distdata/addled__.ttf",
        "distdata/cour.ttf", "distdata/misc/chooser_frame.png", "distdata/misc/dialog1.png",
        "distdata/misc/pink.png", "distdata/misc/dirt_128.png", "distdata/misc/cursor.png",
        "distdata/misc/goldmedal.png", "distdata/misc/silvermedal.png", "distdata/misc/goldmedal_lit.png",
        "distdata/misc/silvermedal_lit.png", "distdata/misc/grass_tile_128.png", "distdata/items/backdrop.png",
        "distdata/items/item_border.png", "distdata/game/tile/interior.png", "distdata/game/solid/block.png",
        "distdata/game/tile/killer.png", "distdata/game/tile/killone.png", "distdata/game/tile/combo.png",
        "distdata/game/solid/pebble.png", "distdata/game/tile/gravel.png", "distdata/game/tile/draggable_gravel.png",
        "distdata/game/tile/effects/zap/zap1.png", "distdata/game/tile/effects/zap/zap2.png",
        "distdata/game/tile/effects/zap/zap3.png", "distdata/game/tile/effects/blat.png",
        "distdata/game/tile/teleport/entrance/teleport_unlocked.png",
        "distdata/game/tile/teleport/entrance/teleport_locked.png",
        "distdata/game/tile/teleport/entrance/teleport_ring.png",
        "distdata/game/tile/teleport/exit/teleport_x_unlocked.png",
        "distdata/game/tile/teleport/exit/teleport_x_locked.png",
        "distdata/game/tile/teleport/exit/teleport_x_effect.png",
    };
    for (const char* b : {"bee_button", "turn_left_bee_button", "turn_right_bee_button", "turn_around_bee_button"}) {
        s.insert(std::string("distdata/game/solid/") + b + "_up.png");
        s.insert(std::string("distdata/game/solid/") + b + "_down.png");
    }
    for (const char* d : {"up", "down", "left", "right"}) s.insert(std::string("distdata/game/solid/bouncer_") + d + ".png");
    // Each letter names five files; for 'n' they are nspinner.png, ndirect.png, dndirect.png,
    // nspinner_tile.png and dnspinner_tile.png.
    for (char d : std::string("nsew")) {
        std::string n(1, d);
        s.insert("distdata/game/solid/" + n + "spinner.png");
        s.insert("distdata/game/tile/redirector/" + n + "direct.png");
        s.insert("distdata/game/tile/redirector/d" + n + "direct.png");
        s.insert("distdata/game/tile/spinner_tile/" + n + "spinner_tile.png");
        s.insert("distdata/game/tile/spinner_tile/d" + n + "spinner_tile.png");
    }
    for (const char* c : {"blue", "green", "orange", "pink", "purple", "red", "white", "yellow"})
        s.insert(std::string("distdata/game/tile/paint/paint_") + c + ".png");
    const std::map<std::string, std::vector<std::string>> frames = {
        {"ant", {"ant1", "ant2", "ant3", "ant4", "ant5", "dying_ant1", "dying_ant2", "dying_ant3", "dying_ant4", "dying_ant5"}},
        {"ladybug", {"ladybug1", "ladybug2", "ladybug3", "dying_ladybug"}},
        {"cockroach", {"cockroach1", "cockroach2", "dying_cockroach"}},
        {"mosquito", {"mosquito1", "mosquito2", "mosquito3", "dying_mosquito1", "dying_mosquito2", "dying_mosquito3"}},
        {"bee", {"bee1", "bee2", "bee3", "bee4", "bee5", "dying_bee1", "dying_bee2", "dying_bee3", "dying_bee4", "dying_bee5"}},
        {"caterpillar", {"caterpillar1", "caterpillar2", "caterpillar3", "caterpillar4", "caterpillar5",
                         "caterpillar6", "caterpillar7", "dying_caterpillar"}},
        {"snail", {"snail1", "snail2", "snail3", "snail4", "dying_snail"}},
        {"fatbug", {"fatbug1", "fatbug2", "fatbug3", "dying_fatbug"}},
    };
    for (auto& [kind, names] : frames)
        for (auto& n : names) s.insert("distdata/items/" + kind + "/" + n + ".png");
    for (const char* m : {"menu", "options", "light_box", "light_box_down", "dark_box", "web_box", "small_dark_box_x",
                          "small_light_box", "small_light_box_down", "stats_title"})
        s.insert(std::string("distdata/menu/") + m + ".png");
    for (const char* n : {"click_down", "click_up", "zap", "electricity", "gasp", "pop1", "pop2", "pop3", "bloop",
                          "buzz", "twang", "grind", "fast_slide", "fast_slide_backward", "fast_hum_up",
                          "fast_hum_down", "applause", "fanfare", "hum_down", "hum_up", "hum_down_high",
                          "hum_up_high"})
        s.insert(std::string("distdata/sounds/") + n + ".mp3");
    return s;
}

}  // namespace

// Manifest paths must be unique, present and non-empty, and every catalogued file must be listed.
// The manifest may list files the catalogue does not name.
TEST(AssetTree, ListsEveryFileTheGameOpensAndEachFileExists) {
    std::set<std::string> listed;
    for (auto& e : entries()) {
        EXPECT_TRUE(listed.insert(e.path).second) << "listed twice: " << e.path;
        EXPECT_TRUE(fs::is_regular_file(full(e.path))) << "missing: " << e.path;
        // Checked again because file_size throws on a missing file, which would end the test.
        if (fs::is_regular_file(full(e.path))) {
            EXPECT_GT(fs::file_size(full(e.path)), 0u) << e.path;
        }
    }
    for (auto& f : catalogueFiles()) EXPECT_TRUE(listed.count(f)) << "not in the manifest: " << f;
}

TEST(AssetPictures, SizesArePowersOfTwoAndMatchTheManifest) {
    for (auto& e : ofType("png")) {
        Picture p = readPng(full(e.path));
        // ASSERT ends the whole test at the first undecodable picture, so later entries are not
        // checked in that run.
        ASSERT_FALSE(p.rgba.empty()) << "undecodable: " << e.path;
        EXPECT_EQ(p.w, e.width) << e.path;
        EXPECT_EQ(p.h, e.height) << e.path;
        EXPECT_TRUE(powerOfTwo(p.w) && powerOfTwo(p.h)) << e.path;
        EXPECT_EQ(p.bitDepth, 8) << e.path;
        // In PNG, colour type 2 is truecolour and 6 is truecolour with alpha; palette and grey
        // files fail here, and 16-bit ones fail just above.
        EXPECT_TRUE(p.colourType == 2 || p.colourType == 6) << "not RGB or RGBA: " << e.path;
    }
}

TEST(AssetPictures, CornerPicturesShowNothingOutsideTheirContentSquare) {
    for (auto& e : ofType("png")) {
        if (!e.flags.count("corner")) continue;
        Picture p = readPng(full(e.path));
        ASSERT_FALSE(p.rgba.empty()) << e.path;
        int outside = 0, inside = 0;
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x) {
                // Any non-zero alpha counts as visible, however faint.
                bool visible = p.at(x, y)[3] != 0;
                if (inContent(p, x, y)) inside += visible;
                else outside += visible;
            }
        EXPECT_EQ(outside, 0) << e.path;
        EXPECT_GT(inside, 0) << "empty picture: " << e.path;
    }
}

TEST(AssetPictures, TurnedPicturesStayInsideTheCircleOfTheirSquare) {
    for (auto& e : ofType("png")) {
        if (!e.flags.count("round")) continue;
        Picture p = readPng(full(e.path));
        ASSERT_FALSE(p.rgba.empty()) << e.path;
        // The circle is inscribed in the content square of inContent. For 64x64 the side is 40,
        // the centre is (20, 44) and the radius is 20, so a visible pixel at (0, 63), about 27.6
        // away, counts as outside.
        double side = p.w * 0.625, cx = side / 2, cy = p.h - side / 2;
        int outside = 0;
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x)
                if (p.at(x, y)[3] != 0 && std::hypot(x + 0.5 - cx, y + 0.5 - cy) > side / 2) ++outside;
        EXPECT_EQ(outside, 0) << e.path;
    }
}

TEST(AssetPictures, TintedPicturesAreWhiteOrGrey) {
    for (auto& e : ofType("png")) {
        if (!e.flags.count("tint")) continue;
        Picture p = readPng(full(e.path));
        ASSERT_FALSE(p.rgba.empty()) << e.path;
        int coloured = 0;
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x) {
                const uint8_t* c = p.at(x, y);
                // Red must lie within 8 of green and green within 8 of blue, so (100, 108, 116)
                // passes although red and blue differ by 16. Transparent pixels are skipped.
                if (c[3] != 0 && (std::abs(c[0] - c[1]) > 8 || std::abs(c[1] - c[2]) > 8)) ++coloured;
            }
        EXPECT_EQ(coloured, 0) << e.path;
    }
}

// The three flags are checked independently, so one picture may carry several.
TEST(AssetPictures, OpaqueAndRepeatingPictures) {
    for (auto& e : ofType("png")) {
        Picture p = readPng(full(e.path));
        ASSERT_FALSE(p.rgba.empty()) << e.path;
        if (e.flags.count("opaque")) {
            int clear = 0;
            for (int y = 0; y < p.h; ++y)
                for (int x = 0; x < p.w; ++x) clear += p.at(x, y)[3] != 255;
            EXPECT_EQ(clear, 0) << e.path;
        }
        if (e.flags.count("solid")) {  // drawn without blending: the whole square shows
            int clear = 0;
            for (int y = 0; y < p.h; ++y)
                for (int x = 0; x < p.w; ++x) clear += inContent(p, x, y) && p.at(x, y)[3] != 255;
            EXPECT_EQ(clear, 0) << e.path;
        }
        if (e.flags.count("tiles")) {
            // the step across the seam is no bigger than a typical step inside
            double seam = 0, inner = 0;
            for (int i = 0; i < p.h; ++i)
                for (int c = 0; c < 3; ++c) {
                    // Per colour channel, i is the row for the left-right seam and the column for
                    // the top-bottom seam. inner sums the same steps across the middle column and
                    // the middle row.
                    seam += std::abs(p.at(p.w - 1, i)[c] - p.at(0, i)[c]) + std::abs(p.at(i, p.h - 1)[c] - p.at(i, 0)[c]);
                    inner += std::abs(p.at(p.w / 2, i)[c] - p.at(p.w / 2 - 1, i)[c]) +
                             std::abs(p.at(i, p.h / 2)[c] - p.at(i, p.h / 2 - 1)[c]);
                }
            // The allowance is twice the inner sum plus 6 per row, one level per channel on each
            // of the two seams; for a 128-high picture that adds 768.
            EXPECT_LE(seam, inner * 2 + p.h * 6) << e.path;
        }
    }
}

// A nine-slice frame: square, and its border looks the same all along each
// side so that the stretched pieces match the corners.
TEST(AssetPictures, FramesHaveUniformBorders) {
    // Counts the frame pictures, so dropping or adding one in the manifest fails the check for
    // exactly two.
    int frames = 0;
    for (auto& e : ofType("png")) {
        // The flag gives the border width in pixels; frame8 wins when both flags are present, and
        // pictures with neither are skipped.
        int border = e.flags.count("frame8") ? 8 : e.flags.count("frame10") ? 10 : 0;
        if (!border) continue;
        ++frames;
        Picture p = readPng(full(e.path));
        ASSERT_FALSE(p.rgba.empty()) << e.path;
        EXPECT_EQ(p.w, p.h) << e.path;
        int changes = 0;
        // d is the depth into the border from the edge and t is the position along a side, leaving
        // out the corner squares.
        for (int d = 0; d < border; ++d) {
            for (int t = border; t < p.w - border; ++t) {
                // Each side's reference is its midpoint pixel at the same depth, in the order top,
                // bottom, left, right, which cur matches.
                const uint8_t* ref[4] = {p.at(p.w / 2, d), p.at(p.w / 2, p.h - 1 - d), p.at(d, p.h / 2),
                                         p.at(p.w - 1 - d, p.h / 2)};
                const uint8_t* cur[4] = {p.at(t, d), p.at(t, p.h - 1 - d), p.at(d, t), p.at(p.w - 1 - d, t)};
                for (int s = 0; s < 4; ++s)
                    for (int c = 0; c < 4; ++c) changes += std::abs(ref[s][c] - cur[s][c]) > 3;
            }
        }
        EXPECT_EQ(changes, 0) << e.path;
    }
    EXPECT_EQ(frames, 2);
}

// The menu atlas: the bar and every button look that the menu cuts out of it.
TEST(AssetPictures, MenuAtlasHoldsTheBarAndEveryButtonLook) {
    Picture p = readPng(full("distdata/menu/menu.png"));
    ASSERT_EQ(p.w, 512);
    ASSERT_EQ(p.h, 1024);
    struct Rect { int x, y, w, h; };
    std::vector<Rect> rects = {{0, 0, 200, 600}};
    // Each row gives the x, y and width of a button, whose three looks are stacked 31 pixels
    // apart: {200, 93, 148} yields y 93, 124 and 155.
    const int buttons[][3] = {{200, 0, 148}, {200, 93, 148}, {348, 0, 148}, {348, 93, 148},
                              {200, 186, 69}, {270, 186, 69}, {200, 279, 69}, {270, 279, 69}};
    for (auto& b : buttons)
        for (int look = 0; look < 3; ++look) rects.push_back({b[0], b[1] + look * 31, b[2], 31});
    for (auto& r : rects) {
        int opaque = 0;
        // A 4-pixel margin is left out on every side; the bar's remaining 192x592 pixels must all
        // have alpha 255.
        for (int y = r.y + 4; y < r.y + r.h - 4; ++y)
            for (int x = r.x + 4; x < r.x + r.w - 4; ++x) opaque += p.at(x, y)[3] == 255;
        EXPECT_EQ(opaque, (r.w - 8) * (r.h - 8)) << "rectangle at " << r.x << "," << r.y;
    }
    // the looks of one button differ from each other
    auto sum = [&](int x0, int y0) {
        long s = 0;
        for (int y = y0; y < y0 + 31; ++y)
            for (int x = x0; x < x0 + 148; ++x) s += p.at(x, y)[0] + p.at(x, y)[1] * 3 + p.at(x, y)[2];
        return s;
    };
    // The weighted sums over one 148x31 cell compare the first button's look at y 0 with its looks
    // at y 31 and 62.
    EXPECT_NE(sum(200, 0), sum(200, 31));
    EXPECT_NE(sum(200, 0), sum(200, 62));
}

TEST(AssetSounds, EveryMp3DecodesToAudibleSound) {
    ASSERT_EQ(mpg123_init(), MPG123_OK);
    for (auto& e : ofType("mp3")) {
        int err = 0;
        mpg123_handle* h = mpg123_new(nullptr, &err);
        ASSERT_NE(h, nullptr);
        mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
        ASSERT_EQ(mpg123_open(h, full(e.path).c_str()), MPG123_OK) << e.path;
        long rate = 0;
        int channels = 0, encoding = 0;
        // getformat reads far enough to learn the stream's format; the sounds must be 44100 Hz
        // mono.
        ASSERT_EQ(mpg123_getformat(h, &rate, &channels, &encoding), MPG123_OK) << e.path;
        EXPECT_EQ(rate, 44100) << e.path;
        EXPECT_EQ(channels, 1) << e.path;
        std::vector<unsigned char> buf(16384);
        size_t got = 0, total = 0;
        int peak = 0, r;
        // MPG123_NEW_FORMAT keeps the loop going like MPG123_OK; any other code ends it, and only
        // MPG123_DONE passes below.
        while ((r = mpg123_read(h, buf.data(), buf.size(), &got)) == MPG123_OK || r == MPG123_NEW_FORMAT) {
            // The peak is measured only for signed 16-bit output; with any other encoding it stays
            // 0 and the silence check fails.
            if (encoding == MPG123_ENC_SIGNED_16)
                for (size_t i = 0; i + 1 < got; i += 2) {
                    int16_t v;
                    std::memcpy(&v, &buf[i], 2);
                    peak = std::max(peak, std::abs(int(v)));
                }
            total += got;
        }
        EXPECT_EQ(r, MPG123_DONE) << e.path << ": " << mpg123_plain_strerror(r);
        // Two bytes per sample: 88200 bytes of mono at 44100 Hz is 1.0 second. max keeps a zero
        // rate from dividing by zero.
        double seconds = double(total) / (2.0 * channels * std::max(rate, 1L));
        EXPECT_GT(seconds, 0.02) << e.path;
        EXPECT_LT(seconds, 4.0) << e.path;
        EXPECT_GT(peak, 3000) << "nearly silent: " << e.path;
        mpg123_close(h);
        mpg123_delete(h);
    }
}

TEST(AssetFonts, BothLoadWithAGlyphForEveryPrintableCharacter) {
    FT_Library lib;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    int fonts = 0;
    for (auto& e : ofType("font")) {
        ++fonts;
        // data stays alive until FT_Done_Face, since a memory face reads from the caller's buffer.
        std::vector<uint8_t> data = bytes(full(e.path));
        FT_Face face;
        ASSERT_EQ(FT_New_Memory_Face(lib, data.data(), FT_Long(data.size()), 0, &face), 0) << e.path;
        // 12 * 64 is 12 points in 26.6 fixed point, with width 0 meaning the same as the height;
        // at 96 dpi that is 16 pixels.
        EXPECT_EQ(FT_Set_Char_Size(face, 0, 12 * 64, 96, 96), 0) << e.path;
        // Codes 32 to 126: space and the printable ASCII characters.
        for (int c = 32; c < 127; ++c) {
            FT_UInt g = FT_Get_Char_Index(face, FT_ULong(c));
            EXPECT_NE(g, 0u) << e.path << " has no glyph for '" << char(c) << "'";
            EXPECT_EQ(FT_Load_Glyph(face, g, FT_LOAD_DEFAULT), 0) << e.path;
            EXPECT_EQ(FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL), 0) << e.path;
            // A space may render to an empty bitmap, so only the other characters must have rows.
            if (c != ' ') {
                EXPECT_GT(face->glyph->bitmap.rows, 0u) << e.path << " '" << char(c) << "'";
            }
        }
        if (e.flags.count("fixed")) {
            EXPECT_TRUE(FT_IS_FIXED_WIDTH(face)) << e.path;
        }
        FT_Done_Face(face);
    }
    EXPECT_EQ(fonts, 2);
    FT_Done_FreeType(lib);
}

// Read as the window layer reads icon files: one image, type 1, the image
// data where the directory says, and that data a 32-bit DIB with its mask.
TEST(AssetIcons, ParseAsSingleImageIcons) {
    int icons = 0;
    for (auto& e : ofType("ico")) {
        ++icons;
        std::vector<uint8_t> d = bytes(full(e.path));
        // 62 bytes is the 6-byte header, one 16-byte directory entry and a 40-byte DIB header.
        ASSERT_GE(d.size(), 22u + 40u) << e.path;
        auto u16 = [&](size_t o) { return unsigned(d[o] | d[o + 1] << 8); };
        auto u32 = [&](size_t o) { return uint32_t(u16(o) | u16(o + 2) << 16); };
        // Offset 2 holds the type (1 for icons) and offset 4 the image count. The one directory
        // entry starts at 6 with its width and height bytes.
        EXPECT_EQ(u16(2), 1u) << e.path;
        EXPECT_EQ(u16(4), 1u) << e.path;
        EXPECT_EQ(d[6], e.width) << e.path;
        EXPECT_EQ(d[7], e.height) << e.path;
        uint32_t size = u32(14), offset = u32(18);
        EXPECT_GE(offset, 22u) << e.path;
        // The image must run exactly to the end of the file, with nothing after it.
        ASSERT_EQ(size_t(offset) + size, d.size()) << e.path;
        EXPECT_EQ(u32(offset), 40u) << e.path;
        EXPECT_EQ(int(u32(offset + 4)), e.width) << e.path;
        // An icon's DIB states twice the height, counting the colour rows and the mask rows
        // together.
        EXPECT_EQ(int(u32(offset + 8)), e.height * 2) << e.path;
        EXPECT_EQ(u16(offset + 14), 32u) << e.path;
        // Mask rows hold one bit per pixel, padded to 32 bits. For a 32x32 icon that is 4 bytes
        // per row and 128 in all, so the image is 40 + 4096 + 128 = 4264 bytes.
        uint32_t mask = uint32_t((e.width + 31) / 32 * 4 * e.height);
        EXPECT_EQ(size, 40u + uint32_t(e.width * e.height * 4) + mask) << e.path;
    }
    EXPECT_EQ(icons, 2);
}

TEST(AssetMovie, HasOneTheoraAndOneVorbisStreamWithTheListedGeometry) {
    auto movies = ofType("ogg");
    ASSERT_EQ(movies.size(), 1u);
    const Entry& e = movies[0];
    std::vector<uint8_t> data = bytes(full(e.path));
    ASSERT_FALSE(data.empty());

    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buf = ogg_sync_buffer(&sync, long(data.size()));
    std::memcpy(buf, data.data(), data.size());
    ogg_sync_wrote(&sync, long(data.size()));

    std::map<int, ogg_stream_state> streams;
    std::map<int, std::string> kind;
    th_info ti;
    th_info_init(&ti);
    th_comment tc;
    th_comment_init(&tc);
    th_setup_info* setup = nullptr;
    vorbis_info vi;
    vorbis_info_init(&vi);
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    int theoraHeaders = 0, vorbisHeaders = 0, videoFrames = 0, others = 0;
    long audioPackets = 0;
    ogg_int64_t lastAudioGranule = 0;
    th_dec_ctx* dec = nullptr;

    std::map<int, long> lastPage;
    int holes = 0, misordered = 0;
    ogg_page page;
    // pageout returns 1 for each whole page; the loop ends on any other result, including the end
    // of the data.
    while (ogg_sync_pageout(&sync, &page) == 1) {
        int serial = ogg_page_serialno(&page);
        // A beginning-of-stream page opens a stream state keyed by its serial; a page for a serial
        // never opened stops the test.
        if (ogg_page_bos(&page)) ogg_stream_init(&streams[serial], serial);
        ASSERT_TRUE(streams.count(serial));
        // each stream's pages come in their own order
        if (lastPage.count(serial) && ogg_page_pageno(&page) != lastPage[serial] + 1) ++misordered;
        lastPage[serial] = ogg_page_pageno(&page);
        EXPECT_EQ(ogg_stream_pagein(&streams[serial], &page), 0);
        ogg_packet op;
        int got;
        // packetout gives 1 for a packet and 0 when the page is used up. A negative value marks a
        // gap, which is counted and skipped.
        while ((got = ogg_stream_packetout(&streams[serial], &op)) != 0) {
            if (got < 0) {
                ++holes;
                continue;
            }
            // The first packet decides the stream's kind: a positive Theora header result, or 0
            // from the Vorbis parser. Anything else marks the stream other.
            if (!kind.count(serial)) {
                if (th_decode_headerin(&ti, &tc, &setup, &op) > 0) {
                    kind[serial] = "theora";
                    ++theoraHeaders;
                } else if (vorbis_synthesis_headerin(&vi, &vc, &op) == 0) {
                    kind[serial] = "vorbis";
                    ++vorbisHeaders;
                } else {
                    kind[serial] = "other";
                    ++others;
                }
                continue;
            }
            if (kind[serial] == "theora") {
                // Three Theora headers are expected, and the decoder is made from the setup once
                // the third is in.
                if (theoraHeaders < 3) {
                    EXPECT_GE(th_decode_headerin(&ti, &tc, &setup, &op), 0);
                    if (++theoraHeaders == 3) dec = th_decode_alloc(&ti, setup);
                    continue;
                }
                ASSERT_NE(dec, nullptr);
                ogg_int64_t gp;
                int r = th_decode_packetin(dec, &op, &gp);
                EXPECT_TRUE(r == 0 || r == TH_DUPFRAME);
                ++videoFrames;
            } else if (kind[serial] == "vorbis") {
                if (vorbisHeaders < 3) {
                    EXPECT_EQ(vorbis_synthesis_headerin(&vi, &vc, &op), 0);
                    ++vorbisHeaders;
                    continue;
                }
                ++audioPackets;
                // A Vorbis granule position is the sample count at the end of the packet; packets
                // without one fail the > 0 test.
                if (op.granulepos > 0) lastAudioGranule = op.granulepos;
            }
        }
    }
    int theoraStreams = 0, vorbisStreams = 0;
    for (auto& [s, k] : kind) {
        theoraStreams += k == "theora";
        vorbisStreams += k == "vorbis";
    }
    EXPECT_EQ(theoraStreams, 1);
    EXPECT_EQ(vorbisStreams, 1);
    EXPECT_EQ(others, 0);
    EXPECT_EQ(holes, 0);
    EXPECT_EQ(misordered, 0);
    EXPECT_EQ(theoraHeaders, 3);
    EXPECT_EQ(vorbisHeaders, 3);
    // geometry: coded size equal to the picture, a multiple of 16, at most 640x480, 4:2:0
    EXPECT_EQ(int(ti.frame_width), e.width);
    EXPECT_EQ(int(ti.frame_height), e.height);
    EXPECT_EQ(ti.pic_width, ti.frame_width);
    EXPECT_EQ(ti.pic_height, ti.frame_height);
    EXPECT_EQ(ti.pic_x, 0u);
    EXPECT_EQ(ti.pic_y, 0u);
    EXPECT_EQ(ti.frame_width % 16, 0u);
    EXPECT_EQ(ti.frame_height % 16, 0u);
    EXPECT_LE(ti.frame_width, 640u);
    EXPECT_LE(ti.frame_height, 480u);
    EXPECT_EQ(ti.pixel_fmt, TH_PF_420);
    EXPECT_LE(int(ti.colorspace), 2);
    ASSERT_GT(ti.fps_numerator, 0u);
    ASSERT_GT(ti.fps_denominator, 0u);
    double fps = double(ti.fps_numerator) / ti.fps_denominator;
    // Frames over rate gives the length: 100 frames at 25 fps is 4 seconds, inside 2 to 10.
    EXPECT_GE(videoFrames / fps, 2.0);
    EXPECT_LE(videoFrames / fps, 10.0);
    // stereo sound of about the same length
    EXPECT_EQ(vi.channels, 2);
    EXPECT_GT(audioPackets, 0);
    ASSERT_GT(vi.rate, 0);
    // The last granule over the rate gives the audio length: at 44100 Hz, 176400 is 4 seconds,
    // within 0.5 of such a video.
    EXPECT_NEAR(double(lastAudioGranule) / double(vi.rate), videoFrames / fps, 0.5);

    if (dec) th_decode_free(dec);
    th_setup_free(setup);
    th_comment_clear(&tc);
    th_info_clear(&ti);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    for (auto& [s, st] : streams) ogg_stream_clear(&st);
    ogg_sync_clear(&sync);
}

// A second run writes the very same bytes.
TEST(AssetGeneration, IsDeterministic) {
    // The process id keeps concurrent runs apart, and anything left from an earlier run is removed
    // first.
    fs::path tmp = fs::temp_directory_path() / ("assetgen-" + std::to_string(::getpid()));
    fs::remove_all(tmp);
    ASSERT_EQ(runProgram({ASSETGEN_EXE, "--manifest", ASSETS_MANIFEST, "--out", tmp.string()}), 0);
    // The level pictures are drawn from the level text of the tree.
    ASSERT_EQ(runProgram({ASSETGEN_EXE, "--manifest", ASSETS_MANIFEST, "--out", tmp.string(), "--levels",
                          full("distdata/leveldata.txt")}),
              0);
    for (auto& e : entries()) {
        if (e.type == "levels" || e.type == "gold") continue;  // written by vantrel-board
        // Each generated file must equal the tree's copy byte for byte; a file that was not
        // generated reads as empty and differs.
        EXPECT_EQ(bytes((tmp / e.path).string()), bytes(full(e.path))) << e.path;
    }
    fs::remove_all(tmp);
}

// Without arguments assetgen explains itself and writes nothing where it was
// started; --help prints the same on standard output.
TEST(AssetGeneration, WithoutArgumentsPrintsItsUsageAndWritesNothing) {
    // The process id keeps concurrent runs apart. run stays an empty working directory, and its
    // emptiness after each call shows nothing was written there.
    fs::path tmp = fs::temp_directory_path() / ("assetgen-usage-" + std::to_string(::getpid()));
    fs::remove_all(tmp);
    fs::create_directories(tmp / "run");
    ProgramRun run;
    run.workingDirectory = (tmp / "run").string();
    run.stderrFile = (tmp / "stderr.txt").string();
    run.stdoutFile = (tmp / "stdout.txt").string();
    EXPECT_EQ(runProgram({ASSETGEN_EXE}, run), 2);
    EXPECT_TRUE(fs::is_empty(tmp / "run"));
    auto startsWithUsage = [](const fs::path& file) {
        std::vector<uint8_t> b = bytes(file.string());
        return std::string(b.begin(), b.end()).rfind("usage: assetgen", 0) == 0;
    };
    EXPECT_TRUE(startsWithUsage(tmp / "stderr.txt"));
    EXPECT_EQ(runProgram({ASSETGEN_EXE, "--help"}, run), 0);
    EXPECT_TRUE(startsWithUsage(tmp / "stdout.txt"));
    EXPECT_TRUE(fs::is_empty(tmp / "run"));
    fs::remove_all(tmp);
}
