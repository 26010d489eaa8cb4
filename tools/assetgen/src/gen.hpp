// Shared declarations of the content generator: the manifest, the picture
// canvas, the drawing helpers and the writers of each kind of file.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace assetgen {

// One line of the manifest: a file the game opens.
struct Entry {
    std::string path;        // relative to the output root, e.g. "distdata/misc/pink.png"
    std::string type;        // png, mp3, font, ico, ogg, text
    int width = 0;           // pixel size (png, ico, ogg); 0 when not applicable
    int height = 0;
    std::vector<std::string> flags;  // corner, tint, opaque, ...
    std::string what;        // what the file shows or holds

    bool has(const std::string& flag) const;
};

std::vector<Entry> readManifest(const std::string& file);

// Options handed to the writers.
struct Options {
    std::string outRoot;
    std::string displayFont;
    std::string fixedFont;
    std::string displayFontLicence;
    std::string fixedFontLicence;
};

// ---------------------------------------------------------------------------
// Pictures

// An RGBA picture in the making. The cairo surface is ARGB32 (premultiplied).
struct Canvas {
    int w, h;
    cairo_surface_t* surface;
    cairo_t* cr;
    bool corner;  // content lives in the bottom-left 0.625 square

    Canvas(int width, int height, bool cornerContent);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // Sets the transform so that the unit square (0,0)-(1,1), y down, covers
    // the content square (the bottom-left 0.625 square for corner pictures,
    // the whole picture otherwise).
    void unit();
    // Sets the transform to plain pixels, y down, origin top-left.
    void pixels();
};

// A painter draws one picture on a canvas that has been set to unit().
using Painter = std::function<void(Canvas&)>;

// Every picture painter by manifest path.
std::map<std::string, Painter> picturePainters();

// Straight (not premultiplied) RGBA pixels, top row first.
struct Rgba {
    int w = 0, h = 0;
    std::vector<uint8_t> px;  // 4 bytes a pixel
};

Rgba toRgba(cairo_surface_t* surface);
// Gives fully transparent pixels the colour of their nearest visible
// neighbours, so that filtering and mipmaps do not pull in black fringes.
void bleedColours(Rgba& img);
// Encodes as PNG (RGB when every pixel is opaque and allowRgb is set).
std::vector<uint8_t> encodePng(const Rgba& img, bool allowRgb);

// Drawing helpers (all in the current user space).
struct Colour {
    double r, g, b, a = 1.0;
};
Colour rgb(int r, int g, int b, double a = 1.0);
Colour mix(const Colour& a, const Colour& b, double t);
Colour lighter(const Colour& c, double t);  // toward white
Colour darker(const Colour& c, double t);   // toward black
void setColour(cairo_t* cr, const Colour& c);
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r);
void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry);
// Fills the current path with a radial gradient lit from the top-left.
void fillShaded(cairo_t* cr, const Colour& base, double cx, double cy, double radius);
// Outline in the common dark ink.
void strokeInk(cairo_t* cr, double width);
extern const Colour INK;

// The eight item colours (blue, green, orange, pink, purple, red, white, yellow).
extern const char* const COLOUR_NAMES[8];
extern const Colour ITEM_COLOURS[8];

// Text with the display font (set once by main).
void setDisplayFont(const std::string& path);
void setFixedFont(const std::string& path);
// Draws text centred at (cx, baseline) with the given pixel size.
void drawText(cairo_t* cr, const std::string& text, double cx, double baseline, double size,
              const Colour& fill, const Colour& outline, double outlineWidth, bool fixed = false);
double textWidth(cairo_t* cr, const std::string& text, double size, bool fixed = false);

// Pest drawing shared with the movie: draws the pest of the given kind
// ("ant", "ladybug", ...) and animation phase into the unit square. The
// bodies are neutral; the parts that show the pest's colour are left
// see-through for the board's coloured backdrop, or painted in `colour`
// when the picture stands without one (the movie, the icon, the bar).
void drawPest(cairo_t* cr, const std::string& kind, double phase, const Colour* colour = nullptr);

// ---------------------------------------------------------------------------
// Level pictures, drawn from the level text the build writes

struct LevelPicture {
    struct BoardPicture {
        std::string name;
        double x = 0, y = 0;             // in the level, board units
        std::vector<std::string> tiles;  // 225 names, top row first
    };
    std::string key;    // the level's key: its picture is distdata/levels/KEY.png
    std::string name;   // the shown name
    double size = 0;    // the side of the level's square
    std::vector<BoardPicture> boards;
    std::vector<std::pair<std::string, std::string>> links;  // connected boards
};

// Every level of a level text ("distdata/leveldata.txt") by key.
std::map<std::string, LevelPicture> readLevelPictures(const std::string& file);
Painter levelPainter(const LevelPicture& level);

// ---------------------------------------------------------------------------
// Other kinds of file

std::vector<uint8_t> makeSound(const std::string& name);
// The intro movie's sound track, interleaved float samples.
std::vector<float> movieMusic(double seconds, int rate, int channels);
std::vector<uint8_t> makeIcon(int size);
std::vector<uint8_t> makeMovie(int width, int height);
// One frame of the intro movie, drawn on cr, or written as a PNG for review.
void drawMovieFrame(cairo_t* cr, int width, int height, double seconds);
void writeMovieStill(double seconds, const std::string& file);
void writeContactSheet(const std::vector<Entry>& entries, const std::map<std::string, Painter>& painters,
                       const std::string& file);

// File helpers.
std::vector<uint8_t> readFile(const std::string& path);
// Writes only when the content differs, so unchanged files keep their times.
void writeFileIfChanged(const std::string& path, const std::vector<uint8_t>& data);

}  // namespace assetgen
