// The level pictures ("distdata/levels/%s.png"): each level of the level
// text drawn as the chooser lays it out, its boards in their places on a
// patch of grass, every cell of every board in the colour of what stands on
// it, the paths between connected boards, and the level's name on a banner.
#include "gen.hpp"

#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace assetgen {

namespace {

// Returns "" for a string of only blanks and line ends.
std::string trimmed(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

// Every character in delims separates; runs collapse and empty pieces are dropped, so "a, b,,c"
// with " ," gives a, b, c.
std::vector<std::string> splitAny(const std::string& s, const std::string& delims) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (delims.find(c) != std::string::npos) {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

// "(3, 4.5)" gives x 3 and y 4.5. On false, x and y are left unchanged; atof turns a non-number
// into 0.
bool numberPair(const std::string& value, double& x, double& y) {
    if (value.size() < 2 || value.front() != '(' || value.back() != ')') return false;
    std::vector<std::string> p = splitAny(value.substr(1, value.size() - 2), " ,");
    if (p.size() != 2) return false;
    x = std::atof(p[0].c_str());
    y = std::atof(p[1].c_str());
    return true;
}

// A stable number of a text, for the small variations of each picture.
uint32_t textHash(const std::string& s) {
    // FNV-1a, 32-bit: the same text always gives the same number, so a level's picture does not
    // change between runs.
    uint32_t h = 2166136261u;
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
    return h;
}

// What a board cell shows in the picture, by tile name.
struct CellLook {
    bool floor = false;   // board floor under it
    bool draw = false;    // something on it
    Colour colour{0, 0, 0, 1};
    int shape = 0;        // 0 square, 1 round, 2 ring, 3 small square
};

// The first matching test wins, so order matters: "item_killer" and "hive_button" names are caught
// before the pest branch. "filler" and " " give no floor and nothing drawn; "empty" gives bare
// floor.
CellLook lookOf(const std::string& name) {
    CellLook l;
    auto colourOf = [&](const std::string& prefix) {
        // Reads the number after the prefix, clamped to 0..7: "brush_3" is ITEM_COLOURS[3]; a
        // non-number gives 0.
        int c = std::atoi(name.c_str() + prefix.size());
        return ITEM_COLOURS[std::max(0, std::min(7, c))];
    };
    // rfind from position 0 is a prefix test.
    auto starts = [&](const char* p) { return name.rfind(p, 0) == 0; };
    if (name == "filler" || name == " ") return l;
    l.floor = true;
    if (name == "empty") return l;
    l.draw = true;
    // Walls, blocks, spinners and hive buttons clear floor and keep shape 0, so their colour fills
    // the whole cell.
    if (name == "wall") { l.floor = false; l.colour = rgb(150, 150, 158); }
    else if (starts("picky_block_")) { l.floor = false; l.colour = mix(colourOf("picky_block_"), rgb(150, 150, 158), 0.45); }
    else if (starts("n_spinner") || starts("s_spinner") || starts("e_spinner") || starts("w_spinner")) { l.floor = false; l.colour = rgb(200, 60, 50); }
    else if (name.find("hive_button") != std::string::npos) { l.floor = false; l.colour = rgb(230, 170, 40); }
    else if (name == "boulder") { l.colour = rgb(105, 100, 96); l.shape = 1; }
    else if (name == "item_killer") { l.colour = rgb(250, 235, 60); l.shape = 3; }
    else if (name == "single_item_killer") { l.colour = rgb(235, 235, 240); l.shape = 2; }
    else if (name == "shadowblock") { l.colour = rgb(168, 158, 138); }
    else if (name == "draggable_shadowblock") { l.colour = rgb(150, 190, 120); l.shape = 3; }
    else if (name == "nsbouncer" || name == "ewbouncer") { l.colour = rgb(60, 90, 170); }
    else if (starts("brush_")) { l.colour = colourOf("brush_"); l.shape = 3; }
    else if (starts("combo_tile_")) { l.colour = colourOf("combo_tile_"); l.shape = 2; }
    else if (starts("teleport_")) { l.colour = rgb(150, 90, 220); l.shape = 2; }
    else if (name.find("redir") != std::string::npos) { l.colour = rgb(240, 130, 40); l.shape = 3; }
    else if (name.find("spintile") != std::string::npos) { l.colour = rgb(220, 70, 60); l.shape = 3; }
    else {
        // a pest: "kind_item_C" or "hive_item_C_H"
        size_t item = name.find("item_");
        // A name with no known form and no "item_" shows floor only.
        if (item == std::string::npos) { l.draw = false; return l; }
        // atoi stops at the next '_', so "hive_item_2_3" takes colour 2 and "ant_item_5" takes 5.
        l.colour = ITEM_COLOURS[std::max(0, std::min(7, std::atoi(name.c_str() + item + 5)))];
        l.shape = 1;
    }
    return l;
}

// Runs in unit() space; level units become picture units by dividing by size, with y flipped
// because the map's y points up.
void paintLevel(Canvas& c, const LevelPicture& level) {
    cairo_t* cr = c.cr;
    // The level's square, y up as on the map: picture units of the level.
    const double s = level.size;
    // The key's hash picks the grass shade and the tuft positions, so each level keeps its own
    // look.
    const uint32_t h = textHash(level.key);
    // Grass with a few darker tufts.
    Colour grass = mix(rgb(70, 140, 60), rgb(95, 150, 55), double(h % 100) / 100.0);
    cairo_rectangle(cr, 0, 0, 1, 1);
    setColour(cr, grass);
    cairo_fill(cr);
    uint32_t r = h;
    // A linear congruential generator seeded by the hash places 160 tufts; (r >> 8) % 1000 / 1000
    // gives 0..0.999.
    for (int i = 0; i < 160; ++i) {
        r = r * 1664525u + 1013904223u;
        double x = (r >> 8) % 1000 / 1000.0;
        r = r * 1664525u + 1013904223u;
        double y = (r >> 8) % 1000 / 1000.0;
        ellipse(cr, x, y, 0.012, 0.006);
        setColour(cr, darker(grass, 0.18));
        cairo_fill(cr);
    }
    // With size 40: px(20) is 0.5 and py(10) is 0.75.
    auto px = [&](double ux) { return ux / s; };
    auto py = [&](double uy) { return 1.0 - uy / s; };
    // Paths between connected boards.
    for (const auto& link : level.links) {
        const LevelPicture::BoardPicture* a = nullptr;
        const LevelPicture::BoardPicture* b = nullptr;
        for (const auto& bd : level.boards) {
            if (bd.name == link.first) a = &bd;
            if (bd.name == link.second) b = &bd;
        }
        // A link naming an unknown board draws nothing.
        if (!a || !b) continue;
        // A board is 15 units square with its origin at the bottom-left, so +7.5 is its centre.
        cairo_move_to(cr, px(a->x + 7.5), py(a->y + 7.5));
        cairo_line_to(cr, px(b->x + 7.5), py(b->y + 7.5));
        cairo_set_line_width(cr, px(2.2));
        setColour(cr, rgb(150, 120, 80));
        cairo_stroke(cr);
    }
    // The boards, cell by cell; the first tile is the top row.
    for (const auto& bd : level.boards) {
        const double cell = 1.0 / s;
        // A dark frame 0.3 cell wider than the board on every side (15.6 cells across); py(bd.y +
        // 15) is the board's top edge.
        cairo_rectangle(cr, px(bd.x) - cell * 0.3, py(bd.y + 15) - cell * 0.3, cell * 15.6, cell * 15.6);
        setColour(cr, rgb(60, 48, 36, 0.85));
        cairo_fill(cr);
        // At most 225 tiles are used; a shorter list leaves the remaining cells showing only the
        // frame.
        for (size_t i = 0; i < bd.tiles.size() && i < 225; ++i) {
            const int row = int(i / 15), col = int(i % 15);
            // y0 is the cell's top edge: size 40, board at y 0, row 0 gives py(15) = 0.625.
            const double x0 = px(bd.x + col), y0 = py(bd.y + 15 - row);
            CellLook l = lookOf(bd.tiles[i]);
            // Floor cells alternate two sand shades as a checkerboard.
            if (l.floor) {
                cairo_rectangle(cr, x0, y0, cell, cell);
                setColour(cr, ((row + col) % 2) ? rgb(222, 200, 160) : rgb(214, 192, 150));
                cairo_fill(cr);
            } else if (!l.draw) {
                cairo_rectangle(cr, x0, y0, cell, cell);
                setColour(cr, rgb(120, 96, 70));
                cairo_fill(cr);
            }
            if (!l.draw) continue;
            switch (l.shape) {
                case 1:
                    ellipse(cr, x0 + cell / 2, y0 + cell / 2, cell * 0.42, cell * 0.42);
                    setColour(cr, l.colour);
                    cairo_fill(cr);
                    break;
                case 2:
                    ellipse(cr, x0 + cell / 2, y0 + cell / 2, cell * 0.36, cell * 0.36);
                    setColour(cr, l.colour);
                    cairo_set_line_width(cr, cell * 0.18);
                    cairo_stroke(cr);
                    break;
                case 3:
                    cairo_rectangle(cr, x0 + cell * 0.18, y0 + cell * 0.18, cell * 0.64, cell * 0.64);
                    setColour(cr, l.colour);
                    cairo_fill(cr);
                    break;
                default:
                    cairo_rectangle(cr, x0, y0, cell, cell);
                    setColour(cr, l.colour);
                    cairo_fill(cr);
            }
        }
    }
    // The name on a banner across the middle.
    c.pixels();
    const double W = c.w, H = c.h;
    double size = H * 0.13;
    while (size > H * 0.05 && textWidth(cr, level.name, size) > W * 0.86) size -= 1;
    const double bh = size * 1.5, by = H * 0.5 - bh / 2;
    roundedRect(cr, W * 0.04, by, W * 0.92, bh, bh * 0.3);
    setColour(cr, rgb(40, 30, 20, 0.72));
    cairo_fill_preserve(cr);
    setColour(cr, rgb(240, 220, 150, 0.9));
    cairo_set_line_width(cr, 2.0);
    cairo_stroke(cr);
    // Placing the baseline 0.35 of the size below the banner's middle centres the letters
    // vertically; the outline is 12% of the size.
    drawText(cr, level.name, W / 2, by + bh * 0.5 + size * 0.35, size, rgb(255, 240, 190), rgb(30, 20, 10), size * 0.12);
}

}  // namespace

// Each "key = value" line has a dotted key whose first part is the level key. Handled forms:
// L.name, L.level_size, L.boardConnections, L.boardLayout.B and L.B.boardTiles. Other lines are
// ignored, though a dotted key still creates its level.
std::map<std::string, LevelPicture> readLevelPictures(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the level text " + file);
    std::map<std::string, LevelPicture> levels;
    std::string line;
    while (std::getline(in, line)) {
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = trimmed(line.substr(0, eq)), value = trimmed(line.substr(eq + 1));
        std::vector<std::string> parts = splitAny(key, ".");
        if (parts.size() < 2) continue;
        LevelPicture& l = levels[parts[0]];
        l.key = parts[0];
        // Finds a board by name or appends it, so layout and tiles lines may come in either order.
        auto boardNamed = [&](const std::string& name) -> LevelPicture::BoardPicture& {
            for (auto& b : l.boards)
                if (b.name == name) return b;
            l.boards.push_back(LevelPicture::BoardPicture());
            l.boards.back().name = name;
            return l.boards.back();
        };
        if (parts.size() == 2 && parts[1] == "name" && value.size() >= 2) {
            // Drops the first and last characters, the quotes: "'Garden'" gives Garden.
            l.name = value.substr(1, value.size() - 2);
        } else if (parts.size() == 2 && parts[1] == "level_size") {
            l.size = std::atof(value.c_str());
        } else if (parts.size() == 2 && parts[1] == "boardConnections") {
            // Pairs consecutive names: "[('a', 'b'), ('b', 'c')]" gives a–b and b–c; an odd name
            // left over is ignored.
            std::vector<std::string> n = splitAny(value, "[]', ()");
            for (size_t i = 0; i + 1 < n.size(); i += 2) l.links.emplace_back(n[i], n[i + 1]);
        } else if (parts.size() == 3 && parts[1] == "boardLayout") {
            LevelPicture::BoardPicture& b = boardNamed(parts[2]);
            // A malformed position leaves the board at (0, 0).
            numberPair(value, b.x, b.y);
        } else if (parts.size() == 3 && parts[2] == "boardTiles" && value.size() >= 2) {
            boardNamed(parts[1]).tiles = splitAny(value.substr(1, value.size() - 2), "', ");
        }
    }
    for (auto& [key, l] : levels) {
        // Every level needs a positive size, which also rejects NaN; a missing name falls back to
        // the key.
        if (!(l.size > 0)) throw std::runtime_error("level " + key + " has no size in " + file);
        if (l.name.empty()) l.name = key;
    }
    return levels;
}

Painter levelPainter(const LevelPicture& level) {
    // The level is captured by value, so the painter stays valid after the map it came from is
    // gone.
    return [level](Canvas& c) { paintLevel(c, level); };
}

}  // namespace assetgen
