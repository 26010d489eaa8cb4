// Manifest reading, the canvas, PNG encoding and the common drawing helpers.
#include "gen.hpp"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace assetgen {

// Matches whole flag strings only, by a linear search in manifest order, so "corner" does not
// match a flag written "corners".
bool Entry::has(const std::string& flag) const {
    return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

// Each line that is not skipped holds path, type, size ("WxH" or "-"), flags (comma-separated or
// "-") and a free description. For example, "a.png png 64x32 corner,tint Pink bug" gives width 64,
// height 32, flags {corner, tint} and what "Pink bug". Entries keep file order and duplicates are
// kept.
std::vector<Entry> readManifest(const std::string& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("cannot open manifest " + file);
    std::vector<Entry> out;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        // Only an empty line or one whose first character is '#' is skipped; a line of spaces
        // reaches the field read and throws "too few fields".
        if (line.empty() || line[0] == '#') continue;
        std::istringstream ls(line);
        Entry e;
        std::string size, flags;
        // All four fields are required even when size and flags do not apply; "-" stands for none
        // and leaves width, height and flags at their defaults.
        if (!(ls >> e.path >> e.type >> size >> flags))
            throw std::runtime_error("manifest line " + std::to_string(lineNo) + ": too few fields");
        if (size != "-") {
            auto x = size.find('x');
            if (x == std::string::npos)
                throw std::runtime_error("manifest line " + std::to_string(lineNo) + ": bad size");
            // Splits at the first 'x'. std::stoi throws std::invalid_argument when a side has no
            // digits, as in "x16".
            e.width = std::stoi(size.substr(0, x));
            e.height = std::stoi(size.substr(x + 1));
        }
        // Empty pieces between commas are kept ("a,,b" gives "a", "", "b"); a single trailing
        // comma adds no empty piece.
        if (flags != "-") {
            std::istringstream fs(flags);
            std::string f;
            while (std::getline(fs, f, ',')) e.flags.push_back(f);
        }
        // Takes the rest of the line after the flags; only the leading blanks are trimmed below,
        // so trailing spaces stay in what.
        std::getline(ls, e.what);
        auto first = e.what.find_first_not_of(" \t");
        e.what = first == std::string::npos ? "" : e.what.substr(first);
        out.push_back(e);
    }
    return out;
}

// ---------------------------------------------------------------------------

Canvas::Canvas(int width, int height, bool cornerContent)
    : w(width), h(height), corner(cornerContent) {
    // Premultiplied ARGB32. Round joins and caps apply to every later stroke on this context
    // unless a painter changes them.
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_BEST);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
}

// The context is destroyed before the surface it draws on; copying is deleted so each pair is
// freed once.
Canvas::~Canvas() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

// Resets the matrix first, so repeated calls do not compound. For a 64x64 corner picture:
// translate by 64*0.375 = 24 down, scale by 40, so the unit square covers x 0..40 and y 24..64.
void Canvas::unit() {
    cairo_identity_matrix(cr);
    if (corner) {
        double s = 0.625;
        cairo_translate(cr, 0, h * (1 - s));
        cairo_scale(cr, w * s, h * s);
    } else {
        cairo_scale(cr, w, h);
    }
}

void Canvas::pixels() { cairo_identity_matrix(cr); }

// ---------------------------------------------------------------------------

Rgba toRgba(cairo_surface_t* surface) {
    // Flush makes pending cairo drawing reach the pixel memory before it is read directly.
    cairo_surface_flush(surface);
    Rgba img;
    img.w = cairo_image_surface_get_width(surface);
    img.h = cairo_image_surface_get_height(surface);
    // Rows may be padded, so each row is addressed by the stride, not by w*4.
    int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    img.px.resize(size_t(img.w) * img.h * 4);
    for (int y = 0; y < img.h; ++y) {
        for (int x = 0; x < img.w; ++x) {
            uint32_t p;
            // Cairo stores each pixel as a native 32-bit word with alpha in the top byte, so
            // reading a word and shifting works on either byte order.
            std::memcpy(&p, data + y * stride + x * 4, 4);
            unsigned a = p >> 24, r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
            uint8_t* o = &img.px[(size_t(y) * img.w + x) * 4];
            // Colour is unknown when alpha is 0; these pixels get colour later from bleedColours.
            if (a == 0) {
                o[0] = o[1] = o[2] = o[3] = 0;
            } else {
                // Undoes premultiplication with rounding, e.g. r 64 at alpha 128 gives
                // (16320+64)/128 = 128; the min caps values where a channel exceeds alpha.
                o[0] = uint8_t(std::min(255u, (r * 255 + a / 2) / a));
                o[1] = uint8_t(std::min(255u, (g * 255 + a / 2) / a));
                o[2] = uint8_t(std::min(255u, (b * 255 + a / 2) / a));
                o[3] = uint8_t(a);
            }
        }
    }
    return img;
}

void bleedColours(Rgba& img) {
    const int w = img.w, h = img.h;
    std::vector<uint8_t> known(size_t(w) * h);
    bool any = false;
    for (size_t i = 0; i < known.size(); ++i) {
        known[i] = img.px[i * 4 + 3] != 0;
        any = any || known[i];
    }
    // A picture with no visible pixel is left as it is.
    if (!any) return;
    // Grow the known region one ring at a time; each new pixel takes the
    // average colour of its known neighbours.
    for (int pass = 0; pass < std::max(w, h); ++pass) {
        std::vector<size_t> fresh;
        std::vector<uint8_t> colours;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                size_t i = size_t(y) * w + x;
                if (known[i]) continue;
                unsigned sr = 0, sg = 0, sb = 0, n = 0;
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                        size_t j = size_t(ny) * w + nx;
                        if (!known[j]) continue;
                        sr += img.px[j * 4];
                        sg += img.px[j * 4 + 1];
                        sb += img.px[j * 4 + 2];
                        ++n;
                    }
                }
                if (n == 0) continue;
                fresh.push_back(i);
                // Truncating average: neighbours 255 and 0 give 127. Only RGB is written; alpha
                // stays 0, so the pixels stay invisible.
                colours.push_back(uint8_t(sr / n));
                colours.push_back(uint8_t(sg / n));
                colours.push_back(uint8_t(sb / n));
            }
        }
        // Nothing left that touches a known pixel, so further passes would change nothing.
        if (fresh.empty()) break;
        for (size_t k = 0; k < fresh.size(); ++k) {
            size_t i = fresh[k];
            img.px[i * 4] = colours[k * 3];
            img.px[i * 4 + 1] = colours[k * 3 + 1];
            img.px[i * 4 + 2] = colours[k * 3 + 2];
            known[i] = 1;
        }
    }
}

std::vector<uint8_t> encodePng(const Rgba& img, bool allowRgb) {
    bool opaque = allowRgb;
    // Scans alpha bytes only while still opaque; the first alpha other than 255 selects RGBA. With
    // allowRgb false the scan is skipped.
    for (size_t i = 3; opaque && i < img.px.size(); i += 4) opaque = img.px[i] == 255;
    std::vector<uint8_t> pixels;
    if (opaque) {
        pixels.reserve(img.px.size() / 4 * 3);
        // Copies the first three bytes of each pixel, dropping alpha.
        for (size_t i = 0; i < img.px.size(); i += 4) pixels.insert(pixels.end(), &img.px[i], &img.px[i + 3]);
    } else {
        pixels = img.px;
    }
    png_image image;
    // The simplified libpng API needs the structure zeroed and its version set before use.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(img.w);
    image.height = png_uint_32(img.h);
    image.format = opaque ? PNG_FORMAT_RGB : PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // The first call, with no buffer, only computes the needed size; the second writes into a
    // buffer of that size and sets size to the bytes actually written.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr))
        throw std::runtime_error(std::string("PNG encoding failed: ") + image.message);
    std::vector<uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr))
        throw std::runtime_error(std::string("PNG encoding failed: ") + image.message);
    out.resize(size);
    png_image_free(&image);
    return out;
}

// ---------------------------------------------------------------------------

const Colour INK{0.13, 0.11, 0.10, 1.0};

// COLOUR_NAMES[i] names ITEM_COLOURS[i]; both use the same alphabetical order.
const char* const COLOUR_NAMES[8] = {"blue", "green", "orange", "pink",
                                     "purple", "red", "white", "yellow"};
const Colour ITEM_COLOURS[8] = {
    {0 / 255.0, 150 / 255.0, 255 / 255.0, 1}, {0 / 255.0, 180 / 255.0, 0 / 255.0, 1},
    {255 / 255.0, 145 / 255.0, 0 / 255.0, 1}, {255 / 255.0, 65 / 255.0, 255 / 255.0, 1},
    {160 / 255.0, 40 / 255.0, 200 / 255.0, 1}, {245 / 255.0, 0 / 255.0, 0 / 255.0, 1},
    {185 / 255.0, 200 / 255.0, 215 / 255.0, 1}, {255 / 255.0, 205 / 255.0, 0 / 255.0, 1},
};

// Maps 0..255 to 0..1, e.g. rgb(255, 128, 0) is (1, 0.502, 0).
Colour rgb(int r, int g, int b, double a) { return {r / 255.0, g / 255.0, b / 255.0, a}; }

// Linear blend of all four channels: t 0 gives a, t 1 gives b; t outside 0..1 extrapolates.
Colour mix(const Colour& a, const Colour& b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}
// The white or black target takes c's alpha, so only the colour moves, e.g. lighter of grey 0.5 by
// 0.45 is 0.725.
Colour lighter(const Colour& c, double t) { return mix(c, {1, 1, 1, c.a}, t); }
Colour darker(const Colour& c, double t) { return mix(c, {0, 0, 0, c.a}, t); }

void setColour(cairo_t* cr, const Colour& c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // Clamps the radius so opposite arcs never overlap: w 10, h 4, r 3 gives r 2, a pill shape.
    r = std::min({r, w / 2, h / 2});
    // A new sub-path keeps the first arc from being joined by a line to the current point.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry) {
    // The scale only shapes the circle into an ellipse; after restore, a later stroke uses the
    // caller's matrix, so line widths are not stretched.
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_close_path(cr);
    cairo_restore(cr);
}

void fillShaded(cairo_t* cr, const Colour& base, double cx, double cy, double radius) {
    // The highlight centre sits up-left of the shape's centre; stops go highlight at 0, base at
    // 0.55 and shadow at 1.
    cairo_pattern_t* p =
        cairo_pattern_create_radial(cx - radius * 0.35, cy - radius * 0.4, radius * 0.05, cx, cy, radius * 1.1);
    Colour hi = lighter(base, 0.45), lo = darker(base, 0.35);
    cairo_pattern_add_color_stop_rgba(p, 0, hi.r, hi.g, hi.b, hi.a);
    cairo_pattern_add_color_stop_rgba(p, 0.55, base.r, base.g, base.b, base.a);
    cairo_pattern_add_color_stop_rgba(p, 1, lo.r, lo.g, lo.b, lo.a);
    cairo_set_source(cr, p);
    // Keeps the path so a caller can outline it next, e.g. with strokeInk.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
}

void strokeInk(cairo_t* cr, double width) {
    setColour(cr, INK);
    cairo_set_line_width(cr, width);
    // Consumes the current path.
    cairo_stroke(cr);
}

// ---------------------------------------------------------------------------

namespace {
// Shared by all canvases; FreeType starts on the first font load.
FT_Library gFreeType = nullptr;
cairo_font_face_t* gDisplayFace = nullptr;
cairo_font_face_t* gFixedFace = nullptr;

cairo_font_face_t* loadFace(const std::string& path) {
    // FreeType is initialised once; later loads reuse gFreeType.
    if (!gFreeType && FT_Init_FreeType(&gFreeType) != 0)
        throw std::runtime_error("FreeType initialisation failed");
    FT_Face face;
    if (FT_New_Face(gFreeType, path.c_str(), 0, &face) != 0)
        throw std::runtime_error("cannot load font " + path);
    return cairo_ft_font_face_create_for_ft_face(face, 0);
}

// Throws "font not set" until the matching setDisplayFont or setFixedFont has run.
void useFont(cairo_t* cr, double size, bool fixed) {
    cairo_font_face_t* face = fixed ? gFixedFace : gDisplayFace;
    if (!face) throw std::runtime_error("font not set");
    cairo_set_font_face(cr, face);
    cairo_set_font_size(cr, size);
    cairo_font_options_t* fo = cairo_font_options_create();
    // No hinting and unhinted metrics, so advances scale smoothly with size, which the shrinking
    // loop in paintLevel relies on.
    cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(cr, fo);
    cairo_font_options_destroy(fo);
}
}  // namespace

// A later call replaces the face for all following text.
void setDisplayFont(const std::string& path) { gDisplayFace = loadFace(path); }
void setFixedFont(const std::string& path) { gFixedFace = loadFace(path); }

double textWidth(cairo_t* cr, const std::string& text, double size, bool fixed) {
    // Save and restore keep the font settings from staying on the caller's context.
    cairo_save(cr);
    useFont(cr, size, fixed);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, text.c_str(), &ext);
    cairo_restore(cr);
    // The advance is in the current user space, so it depends on whether the canvas is in unit()
    // or pixels() space.
    return ext.x_advance;
}

void drawText(cairo_t* cr, const std::string& text, double cx, double baseline, double size,
              const Colour& fill, const Colour& outline, double outlineWidth, bool fixed) {
    cairo_save(cr);
    useFont(cr, size, fixed);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, text.c_str(), &ext);
    // Centres by advance width, not ink extents; baseline is the y of the text's baseline.
    cairo_move_to(cr, cx - ext.x_advance / 2, baseline);
    cairo_text_path(cr, text.c_str());
    // The outline is stroked before the fill, so the fill covers its inner half and only the outer
    // half shows.
    if (outlineWidth > 0) {
        setColour(cr, outline);
        cairo_set_line_width(cr, outlineWidth);
        cairo_stroke_preserve(cr);
    }
    setColour(cr, fill);
    cairo_fill(cr);
    cairo_restore(cr);
}

// ---------------------------------------------------------------------------

std::vector<uint8_t> readFile(const std::string& path) {
    // Binary mode keeps bytes unchanged on every platform.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void writeFileIfChanged(const std::string& path, const std::vector<uint8_t>& data) {
    namespace fs = std::filesystem;
    // Equal content returns before any write, so the existing file is not touched.
    if (fs::exists(path)) {
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> old(std::istreambuf_iterator<char>(in), {});
        if (old == data) return;
    }
    fs::create_directories(fs::path(path).parent_path());
    // Writing to a temporary file and then renaming keeps the destination from ever holding
    // partial content.
    std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) throw std::runtime_error("cannot write " + path);
        out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
        // Checked again after the write, so a failed write throws before the rename.
        if (!out) throw std::runtime_error("cannot write " + path);
    }
    // Replaces an existing file at path.
    fs::rename(tmp, path);
}

}  // namespace assetgen
