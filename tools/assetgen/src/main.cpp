// assetgen: writes the game's data tree (pictures, sounds, fonts, icons and
// the intro movie) from the manifest, or a contact sheet of every picture.
//
//   assetgen [--out DIR] [--manifest FILE] [--display-font TTF] [--fixed-font TTF]
//            [--display-font-licence FILE] [--fixed-font-licence FILE] [--only TEXT]
//   assetgen --contact-sheet FILE.png [--levels LEVELDATA]
//   assetgen --levels LEVELDATA --out DIR   (the level pictures alone)
//   assetgen --movie-still SECONDS FILE.png
#include "gen.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#ifndef ASSETGEN_MANIFEST
// Default manifest path; a build can set it by defining the macro, and --manifest replaces it at
// run time.
#define ASSETGEN_MANIFEST "manifest.txt"
#endif
#ifndef ASSETGEN_DISPLAY_FONT
// The four font and licence paths follow the same pattern: the build's value by default, replaced
// by the matching command-line flag; produce reads these files for the font and text entries.
#define ASSETGEN_DISPLAY_FONT ""
#endif
#ifndef ASSETGEN_FIXED_FONT
#define ASSETGEN_FIXED_FONT ""
#endif
#ifndef ASSETGEN_DISPLAY_FONT_LICENCE
#define ASSETGEN_DISPLAY_FONT_LICENCE ""
#endif
#ifndef ASSETGEN_FIXED_FONT_LICENCE
#define ASSETGEN_FIXED_FONT_LICENCE ""
#endif

namespace assetgen {

// Renders one picture of the manifest into straight RGBA pixels.
Rgba renderPicture(const Entry& e, const std::map<std::string, Painter>& painters) {
    // Painters are looked up by the entry's exact path, so an entry with no painter stops the
    // picture with an exception instead of leaving it blank.
    auto it = painters.find(e.path);
    if (it == painters.end()) throw std::runtime_error("no painter for " + e.path);
    bool corner = e.has("corner");
    Canvas c(e.width, e.height, corner);
    // The painter runs after unit() on the same canvas, so it draws in whatever coordinates unit()
    // leaves set.
    c.unit();
    it->second(c);
    // A corner picture keeps only its lower-left content square, 0.625 of each side; the first
    // rectangle clears the right strip and the second clears the top strip above the square. For a
    // 128x128 picture the square is 80x80 at (0,48).
    if (corner) {
        // nothing may show outside the content square
        cairo_identity_matrix(c.cr);
        // CLEAR makes every covered pixel fully transparent, whatever the source is.
        cairo_set_operator(c.cr, CAIRO_OPERATOR_CLEAR);
        double s = 0.625;
        cairo_rectangle(c.cr, c.w * s, 0, c.w * (1 - s), c.h);
        cairo_rectangle(c.cr, 0, 0, c.w * s, c.h * (1 - s));
        cairo_fill(c.cr);
    }
    if (e.has("round")) {
        // pictures that the board turns keep to the circle of their square
        cairo_identity_matrix(c.cr);
        // DEST_IN keeps the drawn pixels only where the opaque circle covers them, so everything
        // outside it turns transparent. The circle is inscribed in the lower-left content square
        // and pulled in by 0.75 pixel: for 128x128 the centre is (40,88) and the radius is 39.25.
        // It runs after the corner clear, so a picture with both flags gets both cuts.
        cairo_set_operator(c.cr, CAIRO_OPERATOR_DEST_IN);
        double side = c.w * 0.625;
        cairo_arc(c.cr, side / 2, c.h - side / 2, side / 2 - 0.75, 0, 2 * M_PI);
        cairo_set_source_rgba(c.cr, 0, 0, 0, 1);
        cairo_fill(c.cr);
    }
    return toRgba(c.surface);
}

// Turns one manifest entry into the bytes of its output file, choosing the route by entry type.
// main calls this from several worker threads at once, all sharing the same painters and options.
std::vector<uint8_t> produce(const Entry& e, const Options& o, const std::map<std::string, Painter>& painters) {
    if (e.type == "png") {
        Rgba img = renderPicture(e, painters);
        bleedColours(img);
        // The opaque flag goes to the PNG encoder.
        return encodePng(img, e.has("opaque"));
    }
    if (e.type == "mp3") {
        // A sound is chosen by the file's stem alone: a path ending in "click.mp3" asks makeSound
        // for "click".
        std::string name = std::filesystem::path(e.path).stem().string();
        return makeSound(name);
    }
    // The fixed flag picks between the two fonts here, and between the two licence files on the
    // next line.
    if (e.type == "font") return readFile(e.has("fixed") ? o.fixedFont : o.displayFont);
    if (e.type == "text") return readFile(e.has("fixed") ? o.fixedFontLicence : o.displayFontLicence);
    // An icon uses only the entry's width; the movie uses both sizes, and makeMovie rejects any
    // size that is not a multiple of 16 or is larger than 640x480.
    if (e.type == "ico") return makeIcon(e.width);
    if (e.type == "ogg") return makeMovie(e.width, e.height);
    // In main, an exception thrown here ends only this entry's job; the worker records it and
    // moves on.
    throw std::runtime_error("unknown file type " + e.type + " for " + e.path);
}

// Builds one PNG: a thumbnail grid of every picture, full-size copies of large pictures, tinted
// previews, a small board, the icons and two movie stills, all drawn onto one RGB surface.
void writeContactSheet(const std::vector<Entry>& entries, const std::map<std::string, Painter>& painters,
                       const std::string& file) {
    // The grid holds pointers into entries, so entries must stay unchanged until the sheet is
    // written.
    std::vector<const Entry*> pics;
    for (auto& e : entries)
        if (e.type == "png") pics.push_back(&e);
    const int cell = 150, cols = 10, label = 24;
    // Each grid row is 150 pixels of cell plus a 24-pixel label; rows round up, so 23 pictures
    // make 3 rows.
    int rows = int((pics.size() + cols - 1) / cols);
    // big pictures again at their own size below the grid
    int bigY = rows * (cell + label) + 20, bigX = 10, bigRow = 0, bigHeight = 0;
    struct Place { const Entry* e; int x, y; };
    std::vector<Place> big;
    for (auto* e : pics) {
        // Only a picture whose side reaches 256 in at least one direction gets a second, unscaled
        // copy.
        if (e->width < 256 && e->height < 256) continue;
        // When the next copy would pass the sheet's 1500-pixel width, a new row starts below the
        // tallest picture of the current row, plus a label and 10 pixels of space.
        if (bigX + e->width > cols * cell) {
            bigX = 10;
            bigRow += bigHeight + label + 10;
            bigHeight = 0;
        }
        big.push_back({e, bigX, bigY + bigRow});
        bigX += e->width + 20;
        bigHeight = std::max(bigHeight, e->height);
    }
    // pests and tinted tiles composed as the board draws them, in the eight colours
    const int previewY = bigY + bigRow + bigHeight + label + 20, pv = 64;
    const std::vector<std::string> previewKinds = {
        "distdata/items/ant/ant3.png",         "distdata/items/ladybug/ladybug2.png",
        "distdata/items/cockroach/cockroach1.png", "distdata/items/mosquito/mosquito1.png",
        "distdata/items/bee/bee3.png",         "distdata/items/caterpillar/caterpillar1.png",
        "distdata/items/snail/snail1.png",     "distdata/items/fatbug/fatbug1.png",
        "distdata/game/tile/combo.png",        "distdata/game/solid/block.png"};
    // Eight preview rows of 70 pixels each (64 plus 6 of gap), plus a 20-pixel margin.
    int height = previewY + 8 * (pv + 6) + 20;
    // RGB24 has no alpha, so transparency shows only through the checkerboards drawn under each
    // picture.
    cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_RGB24, cols * cell, height);
    cairo_t* cr = cairo_create(sheet);
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.22);
    cairo_paint(cr);
    // Renders one picture again and draws it at (x,y) and the given scale, with a checkerboard
    // under it, a cyan outline for corner pictures and a path label below.
    auto place = [&](const Entry& e, double x, double y, double scale) {
        Rgba img = renderPicture(e, painters);
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, img.w, img.h);
        unsigned char* d = cairo_image_surface_get_data(s);
        int stride = cairo_image_surface_get_stride(s);
        for (int py = 0; py < img.h; ++py)
            for (int px = 0; px < img.w; ++px) {
                const uint8_t* p = &img.px[(size_t(py) * img.w + px) * 4];
                uint32_t a = p[3];
                // cairo's ARGB32 is a native-endian 32-bit word with premultiplied colour, hence
                // the shifts and memcpy. Straight (255,0,0,128) becomes 0x80800000.
                uint32_t v = (a << 24) | ((p[0] * a / 255) << 16) | ((p[1] * a / 255) << 8) | (p[2] * a / 255);
                std::memcpy(d + py * stride + px * 4, &v, 4);
            }
        // Needed after writing the pixel data directly, so that cairo uses the new pixels.
        cairo_surface_mark_dirty(s);
        double w = img.w * scale, h = img.h * scale;
        // checkerboard under the picture shows its transparency
        for (int cy = 0; cy < int(h); cy += 8)
            for (int cx = 0; cx < int(w); cx += 8) {
                bool dark = ((cx / 8) + (cy / 8)) % 2;
                cairo_set_source_rgb(cr, dark ? 0.55 : 0.7, dark ? 0.55 : 0.7, dark ? 0.58 : 0.72);
                cairo_rectangle(cr, x + cx, y + cy, std::min(8.0, w - cx), std::min(8.0, h - cy));
                cairo_fill(cr);
            }
        cairo_save(cr);
        cairo_translate(cr, x, y);
        cairo_scale(cr, scale, scale);
        cairo_set_source_surface(cr, s, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint(cr);
        cairo_restore(cr);
        // The outline marks the content square, the lower-left 0.625 of each side; the half-pixel
        // offsets put the 1-pixel line on whole pixels.
        if (e.has("corner")) {
            cairo_rectangle(cr, x + 0.5, y + h * 0.375 + 0.5, w * 0.625 - 1, h * 0.625 - 1);
            cairo_set_source_rgba(cr, 0, 1, 1, 0.6);
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
        }
        cairo_surface_destroy(s);
        // The label drops the first path component: "distdata/items/ant/ant3.png" becomes
        // "items/ant/ant3.png". A path with no slash gets npos+1, which is 0, so the whole path is
        // kept.
        std::string name = e.path.substr(e.path.find('/') + 1);
        double size = 9;
        while (size > 5 && textWidth(cr, name, size, true) > std::max(w, double(cell - 6))) size -= 0.5;
        // The label's x is the middle of the wider of the picture and the cell's inner width.
        drawText(cr, name, x + std::max(w, double(cell - 10)) / 2, y + h + 12, size, {1, 1, 1, 1}, {0, 0, 0, 0}, 0,
                 true);
    };
    for (size_t i = 0; i < pics.size(); ++i) {
        const Entry& e = *pics[i];
        // Fits the longer side into 128 pixels and never enlarges: 256x64 gives 0.5 (drawn
        // 128x32), and 64x64 gives 1.
        double scale = std::min(1.0, 128.0 / std::max(e.width, e.height));
        // Centres the picture across its cell: a 64-wide picture in column 2 lands at
        // 300+5+(140-64)/2 = 343.
        double x = double(i % cols) * cell + 5 + (cell - 10 - e.width * scale) / 2;
        double y = double(i / cols) * (cell + label) + 8;
        place(e, x, y, scale);
    }
    // Large pictures are drawn again at full size in the places worked out above.
    for (auto& b : big) place(*b.e, b.x, b.y, 1.0);

    const Entry* border = nullptr;
    const Entry* floorEntry = nullptr;
    std::map<std::string, const Entry*> byPath;
    for (auto* e : pics) byPath[e->path] = e;
    // at() throws if either picture is not among the drawable entries; the exception ends the
    // sheet and reaches main's handler.
    border = byPath.at("distdata/items/item_border.png");
    floorEntry = byPath.at("distdata/game/tile/interior.png");
    // content square of a corner picture as a surface of pv x pv pixels, optionally tinted
    auto square = [&](const Entry& e, const Colour* tint, double alpha) {
        Rgba img = renderPicture(e, painters);
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, img.w, img.h);
        unsigned char* d = cairo_image_surface_get_data(s);
        int stride = cairo_image_surface_get_stride(s);
        for (int py = 0; py < img.h; ++py)
            for (int px = 0; px < img.w; ++px) {
                const uint8_t* p = &img.px[(size_t(py) * img.w + px) * 4];
                double a = p[3] / 255.0 * alpha, k[3] = {p[0] / 255.0, p[1] / 255.0, p[2] / 255.0};
                if (tint) { k[0] *= tint->r; k[1] *= tint->g; k[2] *= tint->b; }
                // Casting to uint32_t truncates, so a channel of 0.999 gives 254, not 255.
                uint32_t v = (uint32_t(a * 255) << 24) | (uint32_t(k[0] * a * 255) << 16) |
                             (uint32_t(k[1] * a * 255) << 8) | uint32_t(k[2] * a * 255);
                std::memcpy(d + py * stride + px * 4, &v, 4);
            }
        cairo_surface_mark_dirty(s);
        return std::make_pair(s, img.w);
    };
    // Draws only the content square of a corner picture, scaled to size x size at (x,y), then
    // destroys the surface; each square() result can therefore be drawn only once. Example: a
    // 128-pixel picture has an 80-pixel side, so k=0.8 at 64 pixels, and the source is shifted up
    // 48 so the square's top lands at y. The shift uses the width, so the picture is taken to be
    // square.
    auto drawSquare = [&](std::pair<cairo_surface_t*, int> sq, double x, double y, double size) {
        double side = sq.second * 0.625, k = size / side;
        cairo_save(cr);
        cairo_rectangle(cr, x, y, size, size);
        cairo_clip(cr);
        cairo_translate(cr, x, y);
        cairo_scale(cr, k, k);
        cairo_set_source_surface(cr, sq.first, 0, -(sq.second - side));
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_surface_destroy(sq.first);
    };
    // Eight rows, one for each item colour; the columns are the kinds listed in previewKinds.
    for (int colour = 0; colour < 8; ++colour) {
        const Colour& k = ITEM_COLOURS[colour];
        for (size_t i = 0; i < previewKinds.size(); ++i) {
            double x = 10 + double(i) * (pv + 6), y = previewY + colour * (pv + 6);
            const Entry& e = *byPath.at(previewKinds[i]);
            // A pest is drawn over a fill of its colour and then covered by the tinted border. A
            // tile is drawn over the floor with the tint applied to the tile itself, and a block
            // only at 40% opacity.
            if (e.path.find("/items/") != std::string::npos) {
                cairo_rectangle(cr, x, y, pv, pv);
                cairo_set_source_rgb(cr, k.r, k.g, k.b);
                cairo_fill(cr);
                drawSquare(square(e, nullptr, 1.0), x, y, pv);
                drawSquare(square(*border, &k, 1.0), x, y, pv);
            } else {
                drawSquare(square(*floorEntry, nullptr, 1.0), x, y, pv);
                bool wall = e.path.find("block") != std::string::npos;
                drawSquare(square(e, &k, wall ? 0.4 : 1.0), x, y, pv);
            }
        }
    }
    // a small board at the game's own scale (40 pixels a cell)
    {
        // A 7x7 board: a character in tiles is drawn alone. Any other character gets the floor,
        // and then a pebble for 'p' or a coloured pest with its border for the letters in items.
        // '.' stays plain floor.
        const int cs = 40;
        // x 1200 puts the board to the right of the icons (from 720) and the movie stills (870 to
        // 1190).
        const double bx = 1200, by = previewY;
        const char* rows[] = {"WWWWWWW", "WL.g.BW", "W.r.p.W", "WA.k.zW", "W.T.E.W", "Wc.s.mW", "WWNWWWW"};
        struct Item { const char* path; int colour; };
        const std::map<char, Item> items = {
            {'L', {"distdata/items/ladybug/ladybug2.png", 5}}, {'B', {"distdata/items/bee/bee3.png", 7}},
            {'A', {"distdata/items/ant/ant3.png", 0}},         {'c', {"distdata/items/caterpillar/caterpillar1.png", 1}},
            {'s', {"distdata/items/snail/snail1.png", 2}},     {'m', {"distdata/items/mosquito/mosquito1.png", 4}}};
        const std::map<char, const char*> tiles = {
            {'W', "distdata/game/solid/block.png"},       {'g', "distdata/game/tile/gravel.png"},
            {'r', "distdata/game/tile/redirector/ndirect.png"}, {'k', "distdata/game/tile/killone.png"},
            {'z', "distdata/game/tile/killer.png"},       {'T', "distdata/game/tile/teleport/entrance/teleport_unlocked.png"},
            {'E', "distdata/game/tile/teleport/exit/teleport_x_unlocked.png"}, {'N', "distdata/game/solid/nspinner.png"}};
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 7; ++c) {
                char ch = rows[r][c];
                double x = bx + c * cs, y = by + r * cs;
                if (tiles.count(ch)) {
                    drawSquare(square(*byPath.at(tiles.at(ch)), nullptr, 1.0), x, y, cs);
                    continue;
                }
                drawSquare(square(*floorEntry, nullptr, 1.0), x, y, cs);
                if (ch == 'p') drawSquare(square(*byPath.at("distdata/game/solid/pebble.png"), nullptr, 1.0), x, y, cs);
                if (items.count(ch)) {
                    const Item& it = items.at(ch);
                    const Colour& k = ITEM_COLOURS[it.colour];
                    cairo_rectangle(cr, x, y, cs, cs);
                    cairo_set_source_rgb(cr, k.r, k.g, k.b);
                    cairo_fill(cr);
                    drawSquare(square(*byPath.at(it.path), nullptr, 1.0), x, y, cs);
                    drawSquare(square(*border, &k, 1.0), x, y, cs);
                }
            }
        // The label's x is the middle of the 280-pixel-wide board.
        drawText(cr, "a board at 40 pixels a cell", bx + 140, by + 7 * cs + 14, 9, {1, 1, 1, 1}, {0, 0, 0, 0}, 0, true);
    }
    // the two icons, four times their size, and two stills of the movie at half size
    double ix = 720, iy = previewY;
    for (int size : {16, 32}) {
        // Reads the pixels back out of the icon bytes: the 22 bytes of directory and entry and the
        // 40-byte header come first. Rows are stored bottom-up in BGRA, hence size-1-y and the
        // swapped channels. Each pixel becomes a 4x4 square.
        std::vector<uint8_t> ico = makeIcon(size);
        const uint8_t* dib = ico.data() + 22 + 40;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const uint8_t* p = dib + (size_t(size - 1 - y) * size + x) * 4;
                cairo_rectangle(cr, ix + x * 4, iy + y * 4, 4, 4);
                cairo_set_source_rgba(cr, p[2] / 255.0, p[1] / 255.0, p[0] / 255.0, p[3] / 255.0);
                cairo_fill(cr);
            }
        drawText(cr, size == 16 ? "small.ico" : "big.ico", ix + size * 2, iy + size * 4 + 14, 9, {1, 1, 1, 1},
                 {0, 0, 0, 0}, 0, true);
        // The 16-pixel icon takes 64 pixels plus 30 for its label and gap before the 32-pixel one.
        iy += size * 4 + 30;
    }
    // Each 640x480 frame is drawn at half scale into a 320x240 clip; 275 pixels per still leaves
    // room for its label.
    for (int k = 0; k < 2; ++k) {
        cairo_save(cr);
        cairo_translate(cr, 870, previewY + k * 275);
        cairo_rectangle(cr, 0, 0, 320, 240);
        cairo_clip(cr);
        cairo_scale(cr, 0.5, 0.5);
        drawMovieFrame(cr, 640, 480, k ? 3.2 : 1.2);
        cairo_restore(cr);
        drawText(cr, k ? "movie.ogg at 3.2 s" : "movie.ogg at 1.2 s", 1030, previewY + k * 275 + 254, 9, {1, 1, 1, 1},
                 {0, 0, 0, 0}, 0, true);
    }
    cairo_destroy(cr);
    // A failed PNG write throws, and main reports it and exits with status 1.
    if (cairo_surface_write_to_png(sheet, file.c_str()) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot write " + file);
    cairo_surface_destroy(sheet);
}

}  // namespace assetgen

namespace {

void printUsage(std::FILE* out) {
    std::fprintf(out,
                 "usage: assetgen [--out DIR] [--manifest FILE] [--display-font TTF] [--fixed-font TTF]\n"
                 "                [--display-font-licence FILE] [--fixed-font-licence FILE] [--only TEXT]\n"
                 "       assetgen --contact-sheet FILE.png [--manifest FILE] [--levels LEVELDATA]\n"
                 "       assetgen --levels LEVELDATA [--out DIR] [--manifest FILE]   (the level pictures)\n"
                 "       assetgen --movie-still SECONDS FILE.png\n"
                 "Writes the game's data tree (distdata/...) below DIR (default: the working\n"
                 "directory), a contact sheet of every picture, or one still of the intro movie.\n");
}

}  // namespace

int main(int argc, char** argv) {
    using namespace assetgen;
    // Without arguments nothing is written: the tree would land in whatever
    // directory this was started in.
    if (argc < 2) {
        // Exit status 2 means a usage error, 0 means help or success, and 1 means a failure while
        // making files.
        printUsage(stderr);
        return 2;
    }
    // Help is looked for among all the arguments before any parsing, so it wins even next to
    // unknown or incomplete arguments.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            printUsage(stdout);
            return 0;
        }
    }
    std::string manifest = ASSETGEN_MANIFEST, sheet, only, still, levels;
    double stillAt = 0;
    Options o;
    o.outRoot = ".";
    o.displayFont = ASSETGEN_DISPLAY_FONT;
    o.fixedFont = ASSETGEN_FIXED_FONT;
    o.displayFontLicence = ASSETGEN_DISPLAY_FONT_LICENCE;
    o.fixedFontLicence = ASSETGEN_FIXED_FONT_LICENCE;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the argument that follows the flag; a flag at the end with no value exits with
        // status 2 at once.
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "assetgen: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--manifest") manifest = next();
        else if (a == "--out") o.outRoot = next();
        else if (a == "--display-font") o.displayFont = next();
        else if (a == "--fixed-font") o.fixedFont = next();
        else if (a == "--display-font-licence") o.displayFontLicence = next();
        else if (a == "--fixed-font-licence") o.fixedFontLicence = next();
        else if (a == "--only") only = next();
        else if (a == "--contact-sheet") sheet = next();
        else if (a == "--levels") levels = next();
        else if (a == "--movie-still") {
            // --movie-still takes two values in order: the time in seconds, then the output file.
            stillAt = std::stod(next());
            still = next();
        }
        else {
            std::fprintf(stderr, "assetgen: unknown argument %s\n", a.c_str());
            printUsage(stderr);
            return 2;
        }
    }
    try {
        // The manifest, fonts and painters are prepared before the mode is chosen, so every mode,
        // the movie still included, needs a readable manifest.
        std::vector<Entry> entries = readManifest(manifest);
        setDisplayFont(o.displayFont);
        setFixedFont(o.fixedFont);
        auto painters = picturePainters();
        // The level pictures come from the level text, which the build
        // writes after the rest of the tree; the level text and the gold
        // records themselves are written by vantrel-board.
        auto isLevelPicture = [](const Entry& e) { return e.has("level"); };
        // Entries of type levels or gold are never made by this program, in any mode.
        auto writtenElsewhere = [](const Entry& e) { return e.type == "levels" || e.type == "gold"; };
        // With --levels, each level in the level text gets a painter at "distdata/levels/KEY.png"
        // (key "3" gives "distdata/levels/3.png"). A level with no listed level picture, or a
        // listed level picture with no level, throws, so the two must match exactly.
        if (!levels.empty()) {
            std::set<std::string> pictured;
            for (auto& [key, level] : readLevelPictures(levels)) {
                std::string path = "distdata/levels/" + key + ".png";
                bool listed = false;
                for (auto& e : entries) listed = listed || (e.path == path && isLevelPicture(e));
                if (!listed) throw std::runtime_error("level " + key + " has no picture in the manifest (" + path + ")");
                painters[path] = levelPainter(level);
                pictured.insert(path);
            }
            for (auto& e : entries)
                if (isLevelPicture(e) && !pictured.count(e.path))
                    throw std::runtime_error("the manifest lists " + e.path + " but the level text has no such level");
        }
        // Level pictures are drawable only when --levels was given, because otherwise nothing has
        // registered a painter for them.
        std::vector<Entry> drawable;
        for (auto& e : entries)
            if (!writtenElsewhere(e) && (!isLevelPicture(e) || !levels.empty())) drawable.push_back(e);
        // The still and the sheet return before the duplicate and unlisted-painter checks below,
        // so those checks apply only when files are written.
        if (!still.empty()) {
            writeMovieStill(stillAt, still);
            return 0;
        }
        if (!sheet.empty()) {
            writeContactSheet(drawable, painters, sheet);
            return 0;
        }
        // every picture drawn must be listed, and every listed path only once
        std::set<std::string> listed;
        for (auto& e : entries)
            if (!listed.insert(e.path).second) throw std::runtime_error("listed twice: " + e.path);
        for (auto& p : painters)
            if (!listed.count(p.first)) throw std::runtime_error("picture not in the manifest: " + p.first);

        std::vector<const Entry*> work;
        // --only is a plain substring match on the path, so "ant" also picks any other path
        // containing those letters. With --levels, only level pictures are kept.
        for (auto& e : drawable)
            if ((only.empty() || e.path.find(only) != std::string::npos) && (levels.empty() || isLevelPicture(e)))
                work.push_back(&e);
        // the movie takes longest: start it first
        std::stable_partition(work.begin(), work.end(), [](const Entry* e) { return e->type == "ogg"; });
        // Each fetch-and-increment hands out a distinct index, so every entry is made exactly once
        // across all threads without a lock.
        std::atomic<size_t> nextJob{0};
        std::mutex errorLock;
        std::string error;
        auto worker = [&] {
            for (;;) {
                size_t k = nextJob++;
                if (k >= work.size()) return;
                const Entry& e = *work[k];
                try {
                    writeFileIfChanged(o.outRoot + "/" + e.path, produce(e, o, painters));
                } catch (const std::exception& ex) {
                    std::lock_guard<std::mutex> g(errorLock);
                    // Only the first error is kept; the other jobs still run, so the files that
                    // succeed are written.
                    if (error.empty()) error = e.path + ": " + ex.what();
                }
            }
        };
        // Between 1 and 8 threads; hardware_concurrency may return 0, and the max turns that into
        // 1.
        unsigned n = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
        std::vector<std::thread> threads;
        for (unsigned i = 0; i < n; ++i) threads.emplace_back(worker);
        for (auto& t : threads) t.join();
        // The error is rethrown only after every thread has joined, so no thread is still using
        // work or painters.
        if (!error.empty()) throw std::runtime_error(error);
    } catch (const std::exception& ex) {
        std::fprintf(stderr, "assetgen: %s\n", ex.what());
        return 1;
    }
    return 0;
}
