// Every picture of the game by its path. Board pictures are drawn into the
// unit square that Canvas::unit() maps onto their content square.
#include "gen.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace assetgen {

namespace {

// ---------------------------------------------------------------------------
// Noise and per-pixel shading

uint32_t hash3(int x, int y, int seed) {
    // An integer hash of the cell and seed; unsigned arithmetic wraps modulo 2^32, so negative or
    // large inputs give a defined result, and the same arguments always give the same value.
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}
// Keeps the low 24 bits and divides by 2^24, giving a value in [0, 1) that a double holds exactly;
// every random choice in these pictures comes from it, so the output is the same on each run.
double rnd(int x, int y, int seed) { return (hash3(x, y, seed) & 0xffffff) / double(0x1000000); }

// Smooth value noise on a lattice that repeats every `period` cells.
double vnoise(double x, double y, int period, int seed) {
    // Bilinear interpolation between the four lattice values around (x, y), eased by the
    // smoothstep curve.
    int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    double fx = x - x0, fy = y - y0;
    auto at = [&](int i, int j) {
        // Wrapping keeps the index in 0..period-1 even when it is negative: with period 4, -1 % 4
        // is -1 in C++, plus 4 is 3, and 3 % 4 is 3.
        return rnd(((i % period) + period) % period, ((j % period) + period) % period, seed);
    };
    // Smoothstep, 3t² - 2t³, makes the slope zero at each lattice point, which hides the grid.
    double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    double a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    double b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return a + (b - a) * sy;
}

// Fractal noise in 0..1 over the unit square, repeating at its edges.
double fbm(double u, double v, int base, int seed) {
    // Four octaves with periods base, 2·base, 4·base and 8·base and weights 0.5, 0.25, 0.125 and
    // 0.0625; dividing by their sum 0.9375 brings the result back to 0..1. Since u·period spans
    // whole periods as u runs from 0 to 1, each octave repeats at the square's edges. Each octave
    // gets its own seed, 17 apart.
    double sum = 0, amp = 0.5, norm = 0;
    for (int o = 0; o < 4; ++o) {
        int period = base << o;
        sum += amp * vnoise(u * period, v * period, period, seed + o * 17);
        norm += amp;
        amp *= 0.5;
    }
    return sum / norm;
}

// Writes every pixel of the content square from f(u, v) (unit coordinates).
void shadePixels(Canvas& c, const std::function<Colour(double, double)>& f) {
    // Pending cairo drawing must be flushed before the pixels are touched directly, and mark_dirty
    // afterwards tells cairo they have changed.
    cairo_surface_flush(c.surface);
    unsigned char* data = cairo_image_surface_get_data(c.surface);
    int stride = cairo_image_surface_get_stride(c.surface);
    // For a corner canvas the content square is the lower left 62.5% of the canvas: with w = h =
    // 64 it is 40 pixels wide and starts at row 24; rows above it and columns to its right are not
    // written.
    double cw = c.corner ? c.w * 0.625 : c.w, ch = c.corner ? c.h * 0.625 : c.h;
    int y0 = c.corner ? c.h - int(ch) : 0;
    for (int py = y0; py < c.h; ++py) {
        for (int px = 0; px < int(cw); ++px) {
            // u and v are sampled at pixel centres.
            double u = (px + 0.5) / cw, v = (py - y0 + 0.5) / ch;
            Colour k = f(u, v);
            double a = std::clamp(k.a, 0.0, 1.0);
            // The surface holds premultiplied alpha, so each channel is scaled by the clamped
            // alpha before rounding to 8 bits.
            auto ch8 = [&](double x) { return uint32_t(std::lround(std::clamp(x, 0.0, 1.0) * a * 255)); };
            // Packed as a native 32-bit word with alpha in the top byte, as cairo's ARGB32 format
            // expects, and copied in with memcpy.
            uint32_t p = (uint32_t(std::lround(a * 255)) << 24) | (ch8(k.r) << 16) | (ch8(k.g) << 8) | ch8(k.b);
            std::memcpy(data + py * stride + px * 4, &p, 4);
        }
    }
    cairo_surface_mark_dirty(c.surface);
}

// ---------------------------------------------------------------------------
// Shared pieces of the board's look

const Colour SAND = rgb(214, 196, 156);

// Sand floor of one board cell: noise between slightly darker and lighter sand, a dark grout line
// in the outer 2.5% and a bevel band out to 6%.
Colour floorAt(double u, double v) {
    double n = fbm(u, v, 4, 11);
    Colour c = mix(darker(SAND, 0.10), lighter(SAND, 0.10), n);
    // grout along the cell edge and a faint bevel
    double e = std::min({u, v, 1 - u, 1 - v});
    // In the bevel band, pixels near the top or left edge are lit and the rest shaded; where a
    // pixel is near both kinds of edge, as at u = 0.04, v = 0.97, the shade wins, so the top-right
    // and bottom-left corners stay dark.
    if (e < 0.025) c = darker(c, 0.28);
    else if (e < 0.06) c = (u < 0.06 || v < 0.06) && !(1 - u < 0.06 || 1 - v < 0.06) ? lighter(c, 0.12)
                                                                                       : darker(c, 0.08);
    return c;
}

// Writes every pixel of the content square directly, replacing whatever was there.
void floorTile(Canvas& c) { shadePixels(c, floorAt); }

// A stone block filling the cell, light grey so that it can also be tinted.
Colour stoneAt(double u, double v) {
    double n = fbm(u, v, 4, 23);
    Colour c = mix(rgb(150, 150, 150), rgb(200, 200, 200), n);
    // mortar: one course across the middle, joints offset between courses
    bool mortar = std::fabs(v - 0.5) < 0.018 || (v < 0.5 && std::fabs(u - 0.55) < 0.018) ||
                  (v > 0.5 && std::fabs(u - 0.25) < 0.018);
    // Mortar is a horizontal joint at v = 0.5 plus one vertical joint per course, at u = 0.55
    // above it and u = 0.25 below, so the joints do not line up; each line is 0.036 wide.
    if (mortar) c = darker(c, 0.3);
    double e = std::min({u, v, 1 - u, 1 - v});
    // In the outer 8% band a pixel is lit when its nearest edge is the left or the top one (the
    // conditions split the band along the diagonals), and shaded otherwise.
    if (e < 0.08) {
        bool lit = (u < 0.08 && u <= v && u <= 1 - v) || (v < 0.08 && v <= u && v <= 1 - u);
        c = lit ? lighter(c, 0.45) : darker(c, 0.35);
    }
    // A thin dark line in the outermost 1.2% parts neighbouring blocks.
    if (e < 0.012) c = darker(c, 0.4);
    return c;
}

void stoneBlock(Canvas& c) { shadePixels(c, stoneAt); }

// Arrow pointing n (0, up), s (1, down), e (2, right) or w (3, left).
void arrowPath(cairo_t* cr, int dir, double len, double width) {
    // The arrow is built pointing up about the cell's centre and turned by the table; dir must be
    // 0 to 3 since it indexes the table. With y down, a turn of +π/2 takes up to right.
    cairo_save(cr);
    cairo_translate(cr, 0.5, 0.5);
    const double angle[4] = {0, M_PI, M_PI / 2, -M_PI / 2};
    cairo_rotate(cr, angle[dir]);
    // The path starts at the tip, half a length above the centre; the head reaches 1.1 widths to
    // each side of the axis and is about as tall, and the shaft is 0.9 of the half-width to each
    // side.
    double h = len / 2, sw = width / 2, head = width * 1.1;
    cairo_move_to(cr, 0, -h);
    cairo_line_to(cr, head, -h + head * 1.05);
    cairo_line_to(cr, sw * 0.9, -h + head * 1.05);
    cairo_line_to(cr, sw * 0.9, h);
    cairo_line_to(cr, -sw * 0.9, h);
    cairo_line_to(cr, -sw * 0.9, -h + head * 1.05);
    cairo_line_to(cr, -head, -h + head * 1.05);
    cairo_close_path(cr);
    // The restore drops the rotation but keeps the path, which cairo holds in device space, so the
    // caller fills the turned arrow.
    cairo_restore(cr);
}

void arrow(cairo_t* cr, int dir, const Colour& fill, double len = 0.62, double width = 0.22) {
    arrowPath(cr, dir, len, width);
    fillShaded(cr, fill, 0.5, 0.5, 0.4);
    strokeInk(cr, 0.03);
}

// A raised movable slab: the look of everything the player can drag.
void slab(cairo_t* cr, const Colour& base) {
    // An outer rounded rim with a diagonal gradient, 30% lighter at the top left to 30% darker at
    // the bottom right, and an inner face in the flat base colour from 0.13 to 0.87.
    roundedRect(cr, 0.05, 0.05, 0.9, 0.9, 0.12);
    cairo_pattern_t* p = cairo_pattern_create_linear(0.05, 0.05, 0.95, 0.95);
    Colour hi = lighter(base, 0.3), lo = darker(base, 0.3);
    cairo_pattern_add_color_stop_rgb(p, 0, hi.r, hi.g, hi.b);
    cairo_pattern_add_color_stop_rgb(p, 1, lo.r, lo.g, lo.b);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    strokeInk(cr, 0.03);
    roundedRect(cr, 0.13, 0.13, 0.74, 0.74, 0.08);
    setColour(cr, base);
    cairo_fill(cr);
}

// Grip dots in the slab's corners.
void grips(cairo_t* cr) {
    // The dots sit at 0.14 and 0.86, just inside the inner face's corners.
    const double pos[4][2] = {{0.14, 0.14}, {0.86, 0.14}, {0.14, 0.86}, {0.86, 0.86}};
    for (auto& q : pos) {
        ellipse(cr, q[0], q[1], 0.025, 0.025);
        setColour(cr, {0, 0, 0, 0.45});
        cairo_fill(cr);
    }
}

// Scatters count pebbles in the box from (x0, y0) to (x1, y1); pebble i takes its position, radius
// (0.035 to 0.065), grey (0.45 to 0.85, warmed toward red), rotation and flattening from rnd(i, k,
// seed) with a different k for each, so the same seed always gives the same gravel.
void gravelPebbles(cairo_t* cr, double x0, double y0, double x1, double y1, int seed, int count) {
    for (int i = 0; i < count; ++i) {
        double x = x0 + (x1 - x0) * rnd(i, 1, seed), y = y0 + (y1 - y0) * rnd(i, 2, seed);
        double r = 0.035 + 0.03 * rnd(i, 3, seed);
        double g = 0.45 + 0.4 * rnd(i, 4, seed);
        Colour k = {g, g * 0.96, g * 0.9, 1};
        // The rotation only turns the ellipse's path; it is undone before the fill so the shading
        // stays centred on the pebble.
        cairo_save(cr);
        cairo_translate(cr, x, y);
        cairo_rotate(cr, rnd(i, 5, seed) * M_PI);
        ellipse(cr, 0, 0, r, r * (0.65 + 0.3 * rnd(i, 6, seed)));
        cairo_restore(cr);
        fillShaded(cr, k, x, y, r);
        setColour(cr, {0.1, 0.08, 0.06, 0.5});
        cairo_set_line_width(cr, 0.008);
        cairo_stroke(cr);
    }
}

void gravelTile(Canvas& c, bool draggable) {
    cairo_t* cr = c.cr;
    // The draggable tile is a floor cell with a slab whose inner face is covered in pebbles; the
    // clip keeps them inside the face, and the restore lifts it before the grips are drawn.
    if (draggable) {
        floorTile(c);
        c.unit();
        slab(cr, rgb(120, 110, 96));
        cairo_save(cr);
        roundedRect(cr, 0.13, 0.13, 0.74, 0.74, 0.08);
        cairo_clip(cr);
        gravelPebbles(cr, 0.1, 0.1, 0.9, 0.9, 31, 70);
        cairo_restore(cr);
        grips(cr);
    } else {
        // The fixed tile covers the cell with dark noise, and its pebbles are spread from -0.02 to
        // 1.02 so some run off the edges.
        shadePixels(c, [](double u, double v) {
            return mix(rgb(96, 88, 76), rgb(130, 120, 104), fbm(u, v, 8, 5));
        });
        c.unit();
        gravelPebbles(cr, -0.02, -0.02, 1.02, 1.02, 17, 110);
    }
}

// A button plate for the hive buttons; symbol 0 forward, 1 turn left,
// 2 turn right, 3 turn around.
void hiveButton(Canvas& c, int symbol, bool down) {
    cairo_t* cr = c.cr;
    // The plate's noise and bevel, lit on its left and top bands, fill the content pixels first;
    // c.unit() then switches to the unit square for the vector parts.
    shadePixels(c, [](double u, double v) {
        Colour m = mix(rgb(70, 74, 82), rgb(100, 104, 112), fbm(u, v, 4, 41));
        double e = std::min({u, v, 1 - u, 1 - v});
        if (e < 0.07) m = (u < v && u < 1 - v) || (v < u && v < 1 - u) ? lighter(m, 0.3) : darker(m, 0.35);
        return m;
    });
    c.unit();
    // Pressed, the hexagon and symbol drop by 0.03, the hexagon shrinks from 0.38 to 0.36, the
    // drop shadow is left off and the honey darkens.
    double inset = down ? 0.03 : 0.0;
    // hexagonal honeycomb button
    cairo_save(cr);
    cairo_translate(cr, 0.5, 0.5 + inset);
    double r = down ? 0.36 : 0.38;
    auto hex = [&](double rr) {
        for (int i = 0; i < 6; ++i) {
            // Corners at 30 degrees plus multiples of 60 put one corner straight up and one
            // straight down, with flat sides left and right.
            double a = M_PI / 6 + i * M_PI / 3;
            if (i == 0) cairo_move_to(cr, rr * std::cos(a), rr * std::sin(a));
            else cairo_line_to(cr, rr * std::cos(a), rr * std::sin(a));
        }
        cairo_close_path(cr);
    };
    // The raised button casts a shadow: the same hexagon offset by (0.02, 0.04) in translucent
    // black, drawn first so it lies underneath.
    if (!down) {
        cairo_save(cr);
        cairo_translate(cr, 0.02, 0.04);
        hex(r);
        setColour(cr, {0, 0, 0, 0.35});
        cairo_fill(cr);
        cairo_restore(cr);
    }
    hex(r);
    Colour honey = down ? rgb(196, 128, 10) : rgb(250, 186, 30);
    fillShaded(cr, honey, 0, 0, r);
    strokeInk(cr, 0.03);
    // An inner hexagon at 72% of the radius, stroked thin, marks the honeycomb cell.
    hex(r * 0.72);
    setColour(cr, {0.4, 0.2, 0, 0.35});
    cairo_set_line_width(cr, 0.015);
    cairo_stroke(cr);
    cairo_restore(cr);
    // symbol
    cairo_save(cr);
    // Only the vertical offset is applied here, since the symbols are laid out in the unit square
    // rather than about the centre.
    cairo_translate(cr, 0, inset);
    Colour sym = rgb(40, 30, 20);
    cairo_set_line_width(cr, 0.075);
    setColour(cr, sym);
    // head fills a triangle whose tip points along +x from (x, y) after turning by ang: -π/2
    // points up, π left, 0 right and π/2 down.
    auto head = [&](double x, double y, double ang) {
        cairo_save(cr);
        cairo_translate(cr, x, y);
        cairo_rotate(cr, ang);
        cairo_move_to(cr, 0.11, 0);
        cairo_line_to(cr, -0.05, -0.1);
        cairo_line_to(cr, -0.05, 0.1);
        cairo_close_path(cr);
        cairo_fill(cr);
        cairo_restore(cr);
    };
    // 0, 1 and 2 pick straight, left and right; any other value falls to the turn-around glyph.
    switch (symbol) {
        case 0:
            cairo_move_to(cr, 0.5, 0.7);
            cairo_line_to(cr, 0.5, 0.4);
            cairo_stroke(cr);
            head(0.5, 0.34, -M_PI / 2);
            break;
        case 1:  // up, then bending to the left
            cairo_move_to(cr, 0.6, 0.72);
            cairo_line_to(cr, 0.6, 0.5);
            // arc_negative from angle 0 to -π/2 runs counter-clockwise on screen, from (0.6, 0.5)
            // up to (0.46, 0.36) at the circle's top, so the stem bends left.
            cairo_arc_negative(cr, 0.46, 0.5, 0.14, 0, -M_PI / 2);
            cairo_line_to(cr, 0.42, 0.36);
            cairo_stroke(cr);
            head(0.36, 0.36, M_PI);
            break;
        case 2:  // up, then bending to the right
            cairo_move_to(cr, 0.4, 0.72);
            cairo_line_to(cr, 0.4, 0.5);
            // cairo_arc from π to 3π/2 mirrors the left turn: from (0.4, 0.5) clockwise up to the
            // top at (0.54, 0.36).
            cairo_arc(cr, 0.54, 0.5, 0.14, M_PI, 3 * M_PI / 2);
            cairo_line_to(cr, 0.58, 0.36);
            cairo_stroke(cr);
            head(0.64, 0.36, 0);
            break;
        default:
            cairo_move_to(cr, 0.64, 0.7);
            cairo_line_to(cr, 0.64, 0.5);
            // The U-turn rises on the right at x 0.64, arcs counter-clockwise over the top of a
            // circle of radius 0.14 to x 0.36, and comes down to 0.58, where the head points down.
            cairo_arc_negative(cr, 0.5, 0.5, 0.14, 0, -M_PI);
            cairo_line_to(cr, 0.36, 0.58);
            cairo_stroke(cr);
            head(0.36, 0.64, M_PI / 2);
            break;
    }
    cairo_restore(cr);
    // The pressed plate gets a shadow fading from 35% black at the top to none a quarter of the
    // way down; a roundedRect of radius 0 is a plain rectangle over the whole cell.
    if (down) {
        // inner shadow of the pressed plate
        roundedRect(cr, 0.0, 0.0, 1.0, 1.0, 0.0);
        cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, 0.25);
        cairo_pattern_add_color_stop_rgba(p, 0, 0, 0, 0, 0.35);
        cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 0);
        cairo_set_source(cr, p);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
    }
}

// Bouncer block heading dir.
void bouncer(Canvas& c, int dir) {
    cairo_t* cr = c.cr;
    // A soft shadow offset down and right, then the blue slab and two chevrons turned by the same
    // table as the arrows, so dir 0 points up.
    cairo_save(cr);
    cairo_translate(cr, 0.02, 0.035);
    roundedRect(cr, 0.06, 0.06, 0.88, 0.88, 0.14);
    setColour(cr, {0, 0, 0, 0.3});
    cairo_fill(cr);
    cairo_restore(cr);
    slab(cr, rgb(84, 124, 170));
    // double chevron
    cairo_save(cr);
    cairo_translate(cr, 0.5, 0.5);
    const double angle[4] = {0, M_PI, M_PI / 2, -M_PI / 2};
    cairo_rotate(cr, angle[dir]);
    // Two chevrons 0.2 apart with apexes at -0.22 and -0.02 before the turn; both are stroked in
    // one pass, a 0.13 ink stroke under a 0.075 yellow one, which leaves an ink outline.
    for (int k = 0; k < 2; ++k) {
        double y = -0.12 + k * 0.2;
        cairo_move_to(cr, -0.24, y + 0.14);
        cairo_line_to(cr, 0, y - 0.1);
        cairo_line_to(cr, 0.24, y + 0.14);
    }
    cairo_set_line_width(cr, 0.13);
    setColour(cr, INK);
    cairo_stroke_preserve(cr);
    cairo_set_line_width(cr, 0.075);
    setColour(cr, rgb(255, 206, 40));
    cairo_stroke(cr);
    cairo_restore(cr);
}

void spinnerArrows(cairo_t* cr, int dir, const Colour& col) {
    // two curved arrows around the centre, and a pointer to the direction
    cairo_set_line_width(cr, 0.07);
    // Two arcs of radius 0.3, each spanning π - 0.7 radians and starting 0.35 past 0 or π, so
    // 0.7-radian gaps open between them; each is stroked in ink and then in the colour over the
    // kept path.
    for (int k = 0; k < 2; ++k) {
        double a0 = k * M_PI + 0.35, a1 = a0 + M_PI - 0.7;
        cairo_new_path(cr);
        cairo_arc(cr, 0.5, 0.5, 0.3, a0, a1);
        setColour(cr, INK);
        cairo_set_line_width(cr, 0.11);
        cairo_stroke_preserve(cr);
        setColour(cr, col);
        cairo_set_line_width(cr, 0.06);
        cairo_stroke(cr);
        // The head sits at the arc's end, turned by a1 + π/2, the tangent in the direction of
        // growing angle, so both heads point clockwise on screen.
        double hx = 0.5 + 0.3 * std::cos(a1), hy = 0.5 + 0.3 * std::sin(a1);
        cairo_save(cr);
        cairo_translate(cr, hx, hy);
        cairo_rotate(cr, a1 + M_PI / 2);
        cairo_move_to(cr, 0.1, 0);
        cairo_line_to(cr, -0.04, -0.09);
        cairo_line_to(cr, -0.04, 0.09);
        cairo_close_path(cr);
        setColour(cr, col);
        cairo_fill_preserve(cr);
        strokeInk(cr, 0.02);
        cairo_restore(cr);
    }
    // A small white arrow, 0.34 long, shows the direction over the centre.
    arrow(cr, dir, rgb(255, 255, 255), 0.34, 0.14);
}

void teleportPad(Canvas& c, bool exit, bool locked) {
    cairo_t* cr = c.cr;
    floorTile(c);
    c.unit();
    // Exit pads are rounded squares and entrance pads circles; the glow is teal for exits and
    // violet for entrances, and locked pads turn grey in either shape. The gradient runs from 60%
    // lighter at the centre to 65% darker at the rim.
    Colour glow = exit ? rgb(40, 200, 190) : rgb(150, 90, 230);
    if (locked) glow = rgb(120, 120, 126);
    cairo_pattern_t* p = cairo_pattern_create_radial(0.5, 0.5, 0.02, 0.5, 0.5, 0.42);
    Colour inner = lighter(glow, 0.6), outer = darker(glow, 0.65);
    cairo_pattern_add_color_stop_rgb(p, 0, inner.r, inner.g, inner.b);
    cairo_pattern_add_color_stop_rgb(p, 0.6, glow.r, glow.g, glow.b);
    cairo_pattern_add_color_stop_rgb(p, 1, outer.r, outer.g, outer.b);
    if (exit) roundedRect(cr, 0.1, 0.1, 0.8, 0.8, 0.1);
    else ellipse(cr, 0.5, 0.5, 0.41, 0.41);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    strokeInk(cr, 0.035);
    // rings or squares inside
    setColour(cr, {1, 1, 1, locked ? 0.25 : 0.5});
    cairo_set_line_width(cr, 0.025);
    // Three concentric rings or squares of radius 0.1, 0.2 and 0.3, each stroked on its own,
    // fainter on a locked pad.
    for (int k = 1; k <= 3; ++k) {
        double r = 0.1 * k;
        if (exit) roundedRect(cr, 0.5 - r, 0.5 - r, 2 * r, 2 * r, 0.03);
        else ellipse(cr, 0.5, 0.5, r, r);
        cairo_stroke(cr);
    }
    if (locked) {
        // padlock
        cairo_new_path(cr);
        // The shackle: a half circle over the top (π to 2π passes 3π/2, which is up with y down),
        // then the right leg down to 0.52, and the left leg as a separate piece; the body is drawn
        // over the legs' ends.
        cairo_arc(cr, 0.5, 0.46, 0.09, M_PI, 2 * M_PI);
        cairo_line_to(cr, 0.59, 0.52);
        cairo_move_to(cr, 0.41, 0.52);
        cairo_line_to(cr, 0.41, 0.46);
        setColour(cr, INK);
        cairo_set_line_width(cr, 0.05);
        cairo_stroke(cr);
        roundedRect(cr, 0.36, 0.5, 0.28, 0.22, 0.03);
        fillShaded(cr, rgb(230, 180, 40), 0.5, 0.6, 0.16);
        strokeInk(cr, 0.025);
        ellipse(cr, 0.5, 0.6, 0.025, 0.025);
        setColour(cr, INK);
        cairo_fill(cr);
    }
}

// Soft white outline shapes for the tinted teleport effects.
void glowStroke(cairo_t* cr, double width) {
    // Four strokes of 12% white at 3.8, 3.1, 2.4 and 1.7 times the width overlap more toward the
    // middle, building a soft halo; a solid white stroke of the plain width goes on top, and the
    // path is kept until it.
    for (int k = 4; k >= 1; --k) {
        setColour(cr, {1, 1, 1, 0.12});
        cairo_set_line_width(cr, width * (1 + k * 0.7));
        cairo_stroke_preserve(cr);
    }
    setColour(cr, {1, 1, 1, 1});
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

// Extends the current path from (x0, y0) in steps points along the direction ang; each point is
// moved sideways by up to ±0.06 from rnd(i, seed, 77), so a bolt's shape depends only on its seed.
void zigzag(cairo_t* cr, double x0, double y0, double ang, double len, int seed, int steps) {
    cairo_move_to(cr, x0, y0);
    for (int i = 1; i <= steps; ++i) {
        double t = len * i / steps;
        double off = (rnd(i, seed, 77) - 0.5) * 0.12;
        cairo_line_to(cr, x0 + t * std::cos(ang) - off * std::sin(ang),
                      y0 + t * std::sin(ang) + off * std::cos(ang));
    }
}

void zap(Canvas& c, int stage) {
    cairo_t* cr = c.cr;
    // Stages 1, 2 and 3 give 7, 9 and 11 bolts of length 0.39, 0.42 and 0.42; stage 3 is fainter
    // (alpha 0.55) and its bolts start 0.2 from the centre instead of 0.05, leaving a hole in the
    // middle.
    int bolts = 5 + stage * 2;
    double len = stage == 3 ? 0.42 : 0.36 + stage * 0.03;
    double alpha = stage == 3 ? 0.55 : 1.0;
    for (int b = 0; b < bolts; ++b) {
        // Bolts are spaced evenly round the centre, and each stage turns the set by another 0.4
        // radians so the frames do not line up.
        double ang = b * 2 * M_PI / bolts + stage * 0.4;
        double r0 = stage == 3 ? 0.2 : 0.05;
        cairo_new_path(cr);
        // Each bolt is stroked three times over one path: a wide faint blue glow, a lighter blue
        // body and a thin white core.
        zigzag(cr, 0.5 + r0 * std::cos(ang), 0.5 + r0 * std::sin(ang), ang, len - r0, b + stage * 10, 5);
        setColour(cr, {0.25, 0.45, 1.0, 0.3 * alpha});
        cairo_set_line_width(cr, 0.13);
        cairo_stroke_preserve(cr);
        setColour(cr, {0.45, 0.75, 1.0, 0.85 * alpha});
        cairo_set_line_width(cr, 0.06);
        cairo_stroke_preserve(cr);
        setColour(cr, {1, 1, 1, alpha});
        cairo_set_line_width(cr, 0.025);
        cairo_stroke(cr);
    }
    // The bright flash at the centre is drawn for stages 1 and 2 only.
    if (stage < 3) {
        cairo_pattern_t* p = cairo_pattern_create_radial(0.5, 0.5, 0, 0.5, 0.5, 0.2);
        cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0.95);
        cairo_pattern_add_color_stop_rgba(p, 1, 0.5, 0.7, 1, 0);
        cairo_set_source(cr, p);
        cairo_arc(cr, 0.5, 0.5, 0.2, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
    }
}

void splat(cairo_t* cr, int seed) {
    // Builds, but does not fill, a splash outline: 14 points round the centre alternating between
    // radius 0.36 and 0.28, each pushed out by up to 0.06, joined by curves whose control points
    // lie at radius 0.3 beside the midpoint angle.
    cairo_new_path(cr);
    const int n = 14;
    for (int i = 0; i <= n; ++i) {
        double a = i * 2 * M_PI / n;
        // The index wraps with i % n, so the closing point i = 14 gets the same radius and jitter
        // as the start and the outline closes without a seam.
        double r = (i % 2 ? 0.28 : 0.36) + 0.06 * rnd(i % n, seed, 3);
        double x = 0.5 + r * std::cos(a), y = 0.5 + r * std::sin(a);
        if (i == 0) cairo_move_to(cr, x, y);
        else {
            double am = a - M_PI / n, rm = 0.3;
            cairo_curve_to(cr, 0.5 + rm * std::cos(am - 0.1), 0.5 + rm * std::sin(am - 0.1),
                           0.5 + rm * std::cos(am + 0.1), 0.5 + rm * std::sin(am + 0.1), x, y);
        }
    }
    cairo_close_path(cr);
    // Six droplets just outside the splash, at radius 0.39 to 0.43, join the same path, so the
    // caller's fill paints splash and drops together.
    for (int i = 0; i < 6; ++i) {
        double a = rnd(i, seed, 9) * 2 * M_PI, r = 0.39 + 0.04 * rnd(i, seed, 10);
        ellipse(cr, 0.5 + r * std::cos(a), 0.5 + r * std::sin(a), 0.035, 0.035);
    }
}

void paintTile(Canvas& c, int colour) {
    cairo_t* cr = c.cr;
    floorTile(c);
    c.unit();
    Colour k = ITEM_COLOURS[colour];
    // The seed 100 + colour gives each colour its own splash; colour indexes ITEM_COLOURS and is 0
    // to 7 at registration.
    splat(cr, 100 + colour);
    fillShaded(cr, k, 0.5, 0.5, 0.4);
    strokeInk(cr, 0.025);
    ellipse(cr, 0.4, 0.38, 0.09, 0.05);
    setColour(cr, {1, 1, 1, 0.45});
    cairo_fill(cr);
    // brush across the splash
    cairo_save(cr);
    cairo_translate(cr, 0.5, 0.5);
    // The brush is turned 45 degrees counter-clockwise about the centre: its handle reaches out to
    // -0.42, the ferrule sits at the centre and the bristles, in the paint colour, reach to 0.32.
    cairo_rotate(cr, -M_PI / 4);
    roundedRect(cr, -0.05, -0.42, 0.1, 0.42, 0.04);
    fillShaded(cr, rgb(170, 110, 60), 0, -0.2, 0.25);
    strokeInk(cr, 0.02);
    roundedRect(cr, -0.065, -0.02, 0.13, 0.08, 0.01);
    fillShaded(cr, rgb(200, 200, 205), 0, 0.02, 0.08);
    strokeInk(cr, 0.02);
    cairo_move_to(cr, -0.07, 0.06);
    cairo_curve_to(cr, -0.08, 0.2, -0.02, 0.3, 0, 0.32);
    cairo_curve_to(cr, 0.02, 0.3, 0.08, 0.2, 0.07, 0.06);
    cairo_close_path(cr);
    fillShaded(cr, k, 0, 0.18, 0.15);
    strokeInk(cr, 0.02);
    cairo_restore(cr);
}

void medal(Canvas& c, bool gold, bool lit) {
    cairo_t* cr = c.cr;
    c.pixels();
    // The medal is laid out on a 64 by 128 grid, scaled to the canvas's size.
    cairo_scale(cr, c.w / 64.0, c.h / 128.0);
    // ribbon
    Colour rib1 = gold ? rgb(200, 30, 40) : rgb(40, 80, 190), rib2 = lighter(rib1, 0.25);
    // Two ribbon strips cross from the top corners down to the disc, the second in a lighter shade
    // over the first; red for gold, blue for silver.
    cairo_move_to(cr, 10, 2);
    cairo_line_to(cr, 26, 2);
    cairo_line_to(cr, 40, 70);
    cairo_line_to(cr, 26, 72);
    cairo_close_path(cr);
    setColour(cr, rib1);
    cairo_fill_preserve(cr);
    strokeInk(cr, 1.6);
    cairo_move_to(cr, 54, 2);
    cairo_line_to(cr, 38, 2);
    cairo_line_to(cr, 24, 70);
    cairo_line_to(cr, 38, 72);
    cairo_close_path(cr);
    setColour(cr, rib2);
    cairo_fill_preserve(cr);
    strokeInk(cr, 1.6);
    Colour metal = gold ? rgb(246, 196, 48) : rgb(200, 208, 218);
    // The lit medal has brighter metal and a pale halo round the disc that fades out from radius
    // 20 to 32.
    if (lit) {
        metal = lighter(metal, 0.3);
        cairo_pattern_t* p = cairo_pattern_create_radial(32, 92, 20, 32, 92, 32);
        cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 0.8, 0.9);
        cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 0.6, 0);
        cairo_set_source(cr, p);
        cairo_arc(cr, 32, 92, 32, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
    }
    ellipse(cr, 32, 92, 25, 25);
    fillShaded(cr, metal, 32, 92, 25);
    strokeInk(cr, 2.0);
    ellipse(cr, 32, 92, 18, 18);
    setColour(cr, darker(metal, 0.25));
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    // star
    cairo_new_path(cr);
    // A five-pointed star of ten vertices alternating between radius 14 and 6, starting straight
    // up, centred one unit below the disc's centre.
    for (int i = 0; i < 10; ++i) {
        double a = -M_PI / 2 + i * M_PI / 5, r = i % 2 ? 6.0 : 14.0;
        double x = 32 + r * std::cos(a), y = 93 + r * std::sin(a);
        if (i == 0) cairo_move_to(cr, x, y);
        else cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
    fillShaded(cr, lighter(metal, 0.2), 32, 93, 14);
    setColour(cr, darker(metal, 0.45));
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
}

// Tileable ground for the level map and the boards' surroundings.
void ground(Canvas& c, bool grass) {
    cairo_t* cr = c.cr;
    // The base mixes four-octave noise with finer noise of period 32; both repeat at the tile's
    // edges, so the tile wraps.
    shadePixels(c, [grass](double u, double v) {
        double n = fbm(u, v, 4, grass ? 61 : 71);
        double m = vnoise(u * 32, v * 32, 32, grass ? 62 : 72);
        if (grass) return mix(rgb(56, 112, 34), rgb(98, 160, 56), n * 0.8 + m * 0.2);
        return mix(rgb(92, 64, 40), rgb(140, 104, 70), n * 0.75 + m * 0.25);
    });
    c.unit();
    // details drawn at every wrapped position so that the tile repeats seamlessly
    int count = grass ? 140 : 40;
    for (int i = 0; i < count; ++i) {
        // Each detail gets a position in the unit square and is drawn there and at its eight
        // copies one tile away; a copy more than 0.1 outside is skipped, since no blade (at most
        // 0.08 long) or pebble (radius below 0.03) from there reaches the tile. For x = 0.97 the
        // copy at -0.03 shows on the left what is cut off on the right.
        double x = rnd(i, 1, grass ? 5 : 6), y = rnd(i, 2, grass ? 5 : 6);
        for (int ox = -1; ox <= 1; ++ox) {
            for (int oy = -1; oy <= 1; ++oy) {
                double px = x + ox, py = y + oy;
                if (px < -0.1 || px > 1.1 || py < -0.1 || py > 1.1) continue;
                if (grass) {
                    // Blades point up within ±0.45 radians and are 0.04 to 0.08 long, dark or
                    // light green with equal odds.
                    double a = -M_PI / 2 + (rnd(i, 3, 5) - 0.5) * 0.9, l = 0.04 + 0.04 * rnd(i, 4, 5);
                    cairo_move_to(cr, px, py);
                    cairo_line_to(cr, px + l * std::cos(a), py + l * std::sin(a));
                    double g = rnd(i, 6, 5);
                    setColour(cr, g < 0.5 ? rgb(40, 90, 24, 0.8) : rgb(140, 200, 80, 0.8));
                    cairo_set_line_width(cr, 0.008);
                    cairo_stroke(cr);
                } else {
                    // Dirt pebbles have radius 0.01 to 0.028 and are flattened to three quarters
                    // in height.
                    double r = 0.01 + 0.018 * rnd(i, 3, 6);
                    ellipse(cr, px, py, r, r * 0.75);
                    double g = 0.35 + 0.3 * rnd(i, 4, 6);
                    fillShaded(cr, {g * 1.1, g, g * 0.85, 1}, px, py, r);
                    cairo_new_path(cr);
                }
            }
        }
    }
}

// Nine-slice frames: the border's cross-section does not change along its
// length, so the stretched middle pieces look the same at any size.
void framePicture(Canvas& c, int border, bool dialog) {
    cairo_t* cr = c.cr;
    // Draws a square of side c.w from rings one pixel wide, working from the outside in; c.h is
    // not read.
    c.pixels();
    double s = c.w;
    if (dialog) {
        // The dialog first fills a translucent dark green square, then its rings blend from dull
        // green at the border's edges to pale green in its middle.
        roundedRect(cr, 0, 0, s, s, border - 1.5);
        setColour(cr, rgb(18, 30, 20, 0.88));
        cairo_fill(cr);
        double b = border;
        for (int i = 0; i < int(b); ++i) {
            // Brightness follows sin(t·π) across the border, lowest at both edges and highest in
            // the middle, giving a rounded profile: with border 10, ring 0 has t = 0.05 and grey
            // about 0.62, while rings 4 and 5 reach about 0.99.
            double t = (i + 0.5) / b;
            Colour k = mix(rgb(90, 120, 60), rgb(200, 226, 150), std::sin(t * M_PI));
            // Half-pixel offsets put each one-pixel line on a pixel row, and the corner radius
            // shrinks with each ring so the rings stay nested, down to at least 0.5.
            roundedRect(cr, i + 0.5, i + 0.5, s - 2 * i - 1, s - 2 * i - 1, std::max(0.5, b - i - 1.5));
            setColour(cr, k);
            cairo_set_line_width(cr, 1.0);
            cairo_stroke(cr);
        }
    } else {
        double b = border;
        for (int i = 0; i < int(b); ++i) {
            double t = (i + 0.5) / b;
            double g = 0.55 + 0.45 * std::sin(t * M_PI);
            roundedRect(cr, i + 0.5, i + 0.5, s - 2 * i - 1, s - 2 * i - 1, std::max(0.5, b - i - 1.5));
            setColour(cr, {g, g, g, 1});
            cairo_set_line_width(cr, 1.0);
            cairo_stroke(cr);
        }
    }
}

// Dying pictures: the pest turned belly up, paled and a little transparent.
void dyingPest(Canvas& c, const std::string& kind, double phase, double wobble) {
    // The pest is drawn into a separate surface of the canvas's size so its pixels can be
    // recoloured without touching what is already on the canvas; copying c.cr's matrix places it
    // in the same unit square.
    cairo_surface_t* tmp = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, c.w, c.h);
    cairo_t* cr = cairo_create(tmp);
    cairo_matrix_t unitMatrix;
    cairo_get_matrix(c.cr, &unitMatrix);
    cairo_set_matrix(cr, &unitMatrix);
    // Turns the pest half a turn plus the wobble about the cell's centre and shrinks it to 92%, on
    // top of drawPest's own 94%.
    cairo_translate(cr, 0.5, 0.5);
    cairo_rotate(cr, M_PI + wobble);
    cairo_scale(cr, 0.92, 0.92);
    cairo_translate(cr, -0.5, -0.5);
    drawPest(cr, kind, phase);
    cairo_destroy(cr);
    cairo_surface_flush(tmp);
    unsigned char* d = cairo_image_surface_get_data(tmp);
    int stride = cairo_image_surface_get_stride(tmp);
    for (int y = 0; y < c.h; ++y) {
        for (int x = 0; x < c.w; ++x) {
            uint32_t p;
            std::memcpy(&p, d + y * stride + x * 4, 4);
            // Channels are read as premultiplied values in 0..1.
            double a = (p >> 24) / 255.0, r = ((p >> 16) & 255) / 255.0, g = ((p >> 8) & 255) / 255.0,
                   b = (p & 255) / 255.0;
            // lum is a weighted grey of the pixel; f keeps 35% of the channel and 65% of the grey,
            // scales that to 80% and adds 20% of alpha, which in premultiplied terms blends 20%
            // white into the covered part.
            double lum = 0.3 * r + 0.59 * g + 0.11 * b;
            auto f = [&](double ch) { return (ch * 0.35 + lum * 0.65) * 0.8 + a * 0.2; };
            // Alpha and colour both drop to 85%; each channel is clamped to the new alpha so the
            // pixel stays validly premultiplied.
            double na = a * 0.85, k = 0.85;
            uint32_t q = (uint32_t(std::lround(na * 255)) << 24) |
                         (uint32_t(std::lround(std::clamp(f(r) * k, 0.0, na) * 255)) << 16) |
                         (uint32_t(std::lround(std::clamp(f(g) * k, 0.0, na) * 255)) << 8) |
                         uint32_t(std::lround(std::clamp(f(b) * k, 0.0, na) * 255));
            std::memcpy(d + y * stride + x * 4, &q, 4);
        }
    }
    cairo_surface_mark_dirty(tmp);
    cairo_save(c.cr);
    // The identity matrix maps the surface's pixels one to one onto the canvas; the restore brings
    // back the unit mapping for the stars.
    cairo_identity_matrix(c.cr);
    cairo_set_source_surface(c.cr, tmp, 0, 0);
    cairo_paint(c.cr);
    cairo_restore(c.cr);
    cairo_surface_destroy(tmp);
    // little stars circling the dazed pest, as neutral as its body
    cairo_t* cr2 = c.cr;
    for (int i = 0; i < 3; ++i) {
        // Three stars 120 degrees apart on an ellipse of radii 0.3 by 0.08 about (0.5, 0.22),
        // above the pest; the phase turns them, so successive frames show them circling.
        double a = phase * 2.1 + i * 2 * M_PI / 3;
        double x = 0.5 + 0.3 * std::cos(a), y = 0.22 + 0.08 * std::sin(a);
        cairo_new_path(cr2);
        for (int k = 0; k < 10; ++k) {
            double aa = -M_PI / 2 + k * M_PI / 5, r = k % 2 ? 0.02 : 0.05;
            if (k == 0) cairo_move_to(cr2, x + r * std::cos(aa), y + r * std::sin(aa));
            else cairo_line_to(cr2, x + r * std::cos(aa), y + r * std::sin(aa));
        }
        cairo_close_path(cr2);
        setColour(cr2, rgb(250, 248, 236));
        cairo_fill_preserve(cr2);
        strokeInk(cr2, 0.012);
    }
}

}  // namespace

// Drawn by the menu module.
void addMenuPainters(std::map<std::string, Painter>& m);

// Returns a map from each output path to the painter that draws it; the menu's painters join the
// same map at the end.
std::map<std::string, Painter> picturePainters() {
    std::map<std::string, Painter> m;
    const std::string G = "distdata/game/", I = "distdata/items/", M = "distdata/misc/";

    m[G + "tile/interior.png"] = floorTile;
    m[G + "solid/block.png"] = stoneBlock;
    // The letters follow the arrow tables' order, n, s, e, w, so d both names the file and picks
    // the direction.
    const char* dirs = "nsew";
    for (int d = 0; d < 4; ++d) {
        std::string n(1, dirs[d]);
        m[G + "solid/" + n + "spinner.png"] = [d](Canvas& c) {
            stoneBlock(c);
            c.unit();
            arrow(c.cr, d, rgb(230, 40, 30));
        };
        m[G + "tile/redirector/" + n + "direct.png"] = [d](Canvas& c) {
            floorTile(c);
            c.unit();
            arrow(c.cr, d, rgb(250, 220, 60), 0.6, 0.2);
        };
        // The "d" variants are a slab with grips instead of a floor cell, with a slightly shorter
        // arrow.
        m[G + "tile/redirector/d" + n + "direct.png"] = [d](Canvas& c) {
            slab(c.cr, rgb(184, 164, 124));
            grips(c.cr);
            arrow(c.cr, d, rgb(250, 220, 60), 0.54, 0.2);
        };
        m[G + "tile/spinner_tile/" + n + "spinner_tile.png"] = [d](Canvas& c) {
            floorTile(c);
            c.unit();
            spinnerArrows(c.cr, d, rgb(70, 150, 240));
        };
        m[G + "tile/spinner_tile/d" + n + "spinner_tile.png"] = [d](Canvas& c) {
            slab(c.cr, rgb(184, 164, 124));
            grips(c.cr);
            spinnerArrows(c.cr, d, rgb(70, 150, 240));
        };
    }
    // The names follow the bouncer's direction table: up, down, right, left.
    const char* bdir[4] = {"up", "down", "right", "left"};
    for (int d = 0; d < 4; ++d)
        m[G + "solid/bouncer_" + bdir[d] + ".png"] = [d](Canvas& c) { bouncer(c, d); };
    const char* buttons[4] = {"bee_button", "turn_left_bee_button", "turn_right_bee_button",
                              "turn_around_bee_button"};
    for (int b = 0; b < 4; ++b) {
        // Button b gets symbol b, so the names' order must match hiveButton's symbols.
        m[G + "solid/" + buttons[b] + "_up.png"] = [b](Canvas& c) { hiveButton(c, b, false); };
        m[G + "solid/" + buttons[b] + "_down.png"] = [b](Canvas& c) { hiveButton(c, b, true); };
    }
    m[G + "solid/pebble.png"] = [](Canvas& c) {
        cairo_t* cr = c.cr;
        const double pts[][2] = {{0.5, 0.12}, {0.72, 0.18}, {0.86, 0.38}, {0.84, 0.64}, {0.68, 0.84},
                                 {0.42, 0.88}, {0.2, 0.74}, {0.13, 0.5},  {0.24, 0.26}};
        cairo_save(cr);
        // The shadow: a line_to with no current point starts the path like a move_to, so the nine
        // points form the outline, shifted down and right.
        cairo_translate(cr, 0.025, 0.035);
        for (auto& p : pts) cairo_line_to(cr, p[0], p[1]);
        cairo_close_path(cr);
        setColour(cr, {0, 0, 0, 0.3});
        cairo_fill(cr);
        cairo_restore(cr);
        cairo_new_path(cr);
        int n = sizeof pts / sizeof pts[0];
        // The smooth outline runs from the midpoint of each edge to the midpoint of the next, with
        // both control points on their shared corner, which rounds off every corner; i + 1 and i +
        // 2 wrap to close the loop.
        for (int i = 0; i < n; ++i) {
            auto& a = pts[i];
            auto& b = pts[(i + 1) % n];
            if (i == 0) cairo_move_to(cr, (a[0] + b[0]) / 2, (a[1] + b[1]) / 2);
            auto& cc = pts[(i + 2) % n];
            cairo_curve_to(cr, b[0], b[1], b[0], b[1], (b[0] + cc[0]) / 2, (b[1] + cc[1]) / 2);
        }
        cairo_close_path(cr);
        fillShaded(cr, rgb(150, 140, 128), 0.5, 0.5, 0.4);
        strokeInk(cr, 0.03);
        // Two crack lines on the stone.
        cairo_move_to(cr, 0.55, 0.3);
        cairo_line_to(cr, 0.6, 0.45);
        cairo_line_to(cr, 0.7, 0.5);
        cairo_move_to(cr, 0.35, 0.62);
        cairo_line_to(cr, 0.45, 0.7);
        setColour(cr, {0.2, 0.18, 0.15, 0.6});
        cairo_set_line_width(cr, 0.015);
        cairo_stroke(cr);
    };
    m[G + "tile/gravel.png"] = [](Canvas& c) { gravelTile(c, false); };
    m[G + "tile/draggable_gravel.png"] = [](Canvas& c) { gravelTile(c, true); };
    m[G + "tile/killer.png"] = [](Canvas& c) {
        floorTile(c);
        c.unit();
        cairo_t* cr = c.cr;
        // A dark plate with five bars, then a lightning bolt stroked wide in translucent blue for
        // a glow and filled pale blue over it.
        roundedRect(cr, 0.1, 0.1, 0.8, 0.8, 0.08);
        fillShaded(cr, rgb(60, 64, 72), 0.5, 0.5, 0.5);
        strokeInk(cr, 0.03);
        for (int i = 0; i < 5; ++i) {
            double x = 0.2 + i * 0.15;
            cairo_move_to(cr, x, 0.16);
            cairo_line_to(cr, x, 0.84);
        }
        setColour(cr, rgb(150, 156, 170));
        cairo_set_line_width(cr, 0.03);
        cairo_stroke(cr);
        cairo_new_path(cr);
        cairo_move_to(cr, 0.56, 0.18);
        cairo_line_to(cr, 0.36, 0.52);
        cairo_line_to(cr, 0.5, 0.52);
        cairo_line_to(cr, 0.42, 0.84);
        cairo_line_to(cr, 0.66, 0.44);
        cairo_line_to(cr, 0.52, 0.44);
        cairo_close_path(cr);
        setColour(cr, {0.4, 0.7, 1, 0.5});
        cairo_set_line_width(cr, 0.08);
        cairo_stroke_preserve(cr);
        fillShaded(cr, rgb(160, 220, 255), 0.5, 0.5, 0.35);
        strokeInk(cr, 0.02);
    };
    m[G + "tile/killone.png"] = [](Canvas& c) {
        floorTile(c);
        c.unit();
        cairo_t* cr = c.cr;
        const int spokes = 8;
        // Builds the whole web, eight spokes of length 0.46 and four rings, as one path and
        // strokes it; it is drawn twice, a wide dark pass under a thin white one, so the threads
        // get a dark outline.
        auto webLines = [&](double w, const Colour& k) {
            for (int i = 0; i < spokes; ++i) {
                double a = i * 2 * M_PI / spokes + 0.2;
                cairo_move_to(cr, 0.5, 0.5);
                cairo_line_to(cr, 0.5 + 0.46 * std::cos(a), 0.5 + 0.46 * std::sin(a));
            }
            for (int ring = 1; ring <= 4; ++ring) {
                double r = ring * 0.1;
                for (int i = 0; i <= spokes; ++i) {
                    double a = i * 2 * M_PI / spokes + 0.2;
                    double x = 0.5 + r * std::cos(a), y = 0.5 + r * std::sin(a);
                    if (i == 0) cairo_move_to(cr, x, y);
                    else {
                        // Both control points lie at 86% of the ring's radius at the mid angle, so
                        // each thread sags toward the centre between spokes.
                        double am = a - M_PI / spokes, rm = r * 0.86;
                        cairo_curve_to(cr, 0.5 + rm * std::cos(am), 0.5 + rm * std::sin(am),
                                       0.5 + rm * std::cos(am), 0.5 + rm * std::sin(am), x, y);
                    }
                }
            }
            setColour(cr, k);
            cairo_set_line_width(cr, w);
            cairo_stroke(cr);
        };
        webLines(0.036, {0.22, 0.18, 0.15, 0.7});
        webLines(0.018, {0.98, 0.98, 1.0, 1});
        // the spider
        for (int i = 0; i < 4; ++i) {
            double y = 0.24 + i * 0.035;
            cairo_move_to(cr, 0.62, y);
            cairo_line_to(cr, 0.56, y - 0.04 + i * 0.02);
            cairo_move_to(cr, 0.7, y);
            cairo_line_to(cr, 0.76, y - 0.04 + i * 0.02);
        }
        setColour(cr, INK);
        cairo_set_line_width(cr, 0.014);
        cairo_stroke(cr);
        ellipse(cr, 0.66, 0.3, 0.045, 0.055);
        fillShaded(cr, rgb(40, 34, 30), 0.66, 0.3, 0.05);
        cairo_new_path(cr);
        ellipse(cr, 0.66, 0.235, 0.028, 0.025);
        setColour(cr, INK);
        cairo_fill(cr);
    };
    m[G + "tile/combo.png"] = [](Canvas& c) {
        cairo_t* cr = c.cr;
        // Two nested rounded rectangles filled with the even-odd rule leave only the band between
        // them, a square ring; the rule is set back to winding afterwards.
        roundedRect(cr, 0.08, 0.08, 0.84, 0.84, 0.16);
        roundedRect(cr, 0.2, 0.2, 0.6, 0.6, 0.1);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_pattern_t* p = cairo_pattern_create_linear(0.08, 0.08, 0.92, 0.92);
        cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0.95);
        cairo_pattern_add_color_stop_rgba(p, 1, 0.6, 0.6, 0.6, 0.95);
        cairo_set_source(cr, p);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        // the three small pests' places of the colour match
        for (int i = 0; i < 4; ++i) {
            double a = i * M_PI / 2 + M_PI / 4;
            ellipse(cr, 0.5 + 0.17 * std::cos(a), 0.5 + 0.17 * std::sin(a), 0.055, 0.055);
        }
        setColour(cr, {0.85, 0.85, 0.85, 0.9});
        cairo_fill(cr);
        cairo_move_to(cr, 0.5, 0.36);
        cairo_line_to(cr, 0.64, 0.5);
        cairo_line_to(cr, 0.5, 0.64);
        cairo_line_to(cr, 0.36, 0.5);
        cairo_close_path(cr);
        setColour(cr, {1, 1, 1, 1});
        cairo_fill(cr);
    };
    // One paint tile per entry of COLOUR_NAMES, eight in all; i picks both the name and the
    // colour.
    for (int i = 0; i < 8; ++i)
        m[G + "tile/paint/paint_" + COLOUR_NAMES[i] + ".png"] = [i](Canvas& c) { paintTile(c, i); };
    m[G + "tile/teleport/entrance/teleport_unlocked.png"] = [](Canvas& c) { teleportPad(c, false, false); };
    m[G + "tile/teleport/entrance/teleport_locked.png"] = [](Canvas& c) { teleportPad(c, false, true); };
    m[G + "tile/teleport/exit/teleport_x_unlocked.png"] = [](Canvas& c) { teleportPad(c, true, false); };
    m[G + "tile/teleport/exit/teleport_x_locked.png"] = [](Canvas& c) { teleportPad(c, true, true); };
    // The ring and the exit effect are plain white glows built by glowStroke.
    m[G + "tile/teleport/entrance/teleport_ring.png"] = [](Canvas& c) {
        ellipse(c.cr, 0.5, 0.5, 0.4, 0.4);
        glowStroke(c.cr, 0.05);
    };
    m[G + "tile/teleport/exit/teleport_x_effect.png"] = [](Canvas& c) {
        roundedRect(c.cr, 0.14, 0.14, 0.72, 0.72, 0.06);
        glowStroke(c.cr, 0.045);
    };
    // z is captured by value since the painter runs after the loop ends.
    for (int z = 1; z <= 3; ++z)
        m[G + "tile/effects/zap/zap" + std::to_string(z) + ".png"] = [z](Canvas& c) { zap(c, z); };
    // The splash is filled with a white to light grey radial gradient.
    m[G + "tile/effects/blat.png"] = [](Canvas& c) {
        splat(c.cr, 7);
        cairo_pattern_t* p = cairo_pattern_create_radial(0.45, 0.42, 0.02, 0.5, 0.5, 0.45);
        cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 1);
        cairo_pattern_add_color_stop_rgba(p, 1, 0.75, 0.75, 0.75, 1);
        cairo_set_source(c.cr, p);
        cairo_fill(c.cr);
        cairo_pattern_destroy(p);
    };

    // Pests and their tile.
    m[I + "backdrop.png"] = [](Canvas& c) {
        cairo_rectangle(c.cr, 0, 0, 1, 1);
        setColour(c.cr, {1, 1, 1, 1});
        cairo_fill(c.cr);
    };
    m[I + "item_border.png"] = [](Canvas& c) {
        cairo_t* cr = c.cr;
        // bevel: light from the top left, shade to the bottom right
        const double b = 0.1;
        auto band = [&](std::initializer_list<std::pair<double, double>> pts, double g) {
            bool first = true;
            for (auto& p : pts) {
                if (first) cairo_move_to(cr, p.first, p.second);
                else cairo_line_to(cr, p.first, p.second);
                first = false;
            }
            cairo_close_path(cr);
            setColour(cr, {g, g, g, 1});
            cairo_fill(cr);
        };
        band({{0, 0}, {1, 0}, {1 - b, b}, {b, b}}, 1.0);
        band({{0, 0}, {b, b}, {b, 1 - b}, {0, 1}}, 0.9);
        band({{1, 0}, {1, 1}, {1 - b, 1 - b}, {1 - b, b}}, 0.55);
        band({{0, 1}, {b, 1 - b}, {1 - b, 1 - b}, {1, 1}}, 0.45);
        cairo_rectangle(cr, b, b, 1 - 2 * b, 1 - 2 * b);
        setColour(cr, {0.2, 0.2, 0.2, 0.55});
        cairo_set_line_width(cr, 0.02);
        cairo_stroke(cr);
        cairo_rectangle(cr, 0.005, 0.005, 0.99, 0.99);
        setColour(cr, {0.15, 0.15, 0.15, 0.8});
        cairo_set_line_width(cr, 0.012);
        cairo_stroke(cr);
    };
    // For one kind of pest, the alive and dying frames as a file name and the phase passed to
    // drawPest.
    struct PestFrames {
        const char* kind;
        std::vector<std::pair<std::string, double>> alive;
        std::vector<std::pair<std::string, double>> dying;
    };
    // The phases follow each drawing's range: the ant and the bee take -1..1; the caterpillar's
    // seven frames step by 1/7 and stop short of 1, since its wave at phase 1 equals phase 0; for
    // the cockroach a phase above 0.5 is the falling pose, so cockroach2 and dying_cockroach fall.
    const std::vector<PestFrames> pests = {
        {"ant",
         {{"ant1", -1}, {"ant2", -0.5}, {"ant3", 0}, {"ant4", 0.5}, {"ant5", 1}},
         {{"dying_ant1", -1}, {"dying_ant2", -0.5}, {"dying_ant3", 0}, {"dying_ant4", 0.5}, {"dying_ant5", 1}}},
        {"ladybug", {{"ladybug1", 0}, {"ladybug2", 0.5}, {"ladybug3", 1}}, {{"dying_ladybug", 0}}},
        {"cockroach", {{"cockroach1", 0}, {"cockroach2", 1}}, {{"dying_cockroach", 1}}},
        {"mosquito",
         {{"mosquito1", 0}, {"mosquito2", 0.5}, {"mosquito3", 1}},
         {{"dying_mosquito1", 0}, {"dying_mosquito2", 0.5}, {"dying_mosquito3", 1}}},
        {"bee",
         {{"bee1", -1}, {"bee2", -0.5}, {"bee3", 0}, {"bee4", 0.5}, {"bee5", 1}},
         {{"dying_bee1", -1}, {"dying_bee2", -0.5}, {"dying_bee3", 0}, {"dying_bee4", 0.5}, {"dying_bee5", 1}}},
        {"caterpillar",
         {{"caterpillar1", 0 / 7.0}, {"caterpillar2", 1 / 7.0}, {"caterpillar3", 2 / 7.0}, {"caterpillar4", 3 / 7.0},
          {"caterpillar5", 4 / 7.0}, {"caterpillar6", 5 / 7.0}, {"caterpillar7", 6 / 7.0}},
         {{"dying_caterpillar", 0}}},
        {"snail", {{"snail1", 0}, {"snail2", 1 / 3.0}, {"snail3", 2 / 3.0}, {"snail4", 1}}, {{"dying_snail", 0.5}}},
        {"fatbug", {{"fatbug1", 0}, {"fatbug2", 1 / 3.0}, {"fatbug3", 2 / 3.0}}, {{"dying_fatbug", 0}}},
    };
    for (auto& p : pests) {
        std::string kind = p.kind;
        for (auto& f : p.alive) {
            double ph = f.second;
            // kind and ph are copied into the painter because it runs after this function returns,
            // when pests and its entries are gone.
            m[I + kind + "/" + f.first + ".png"] = [kind, ph](Canvas& c) { drawPest(c.cr, kind, ph); };
        }
        int k = 0;
        for (auto& f : p.dying) {
            double ph = f.second;
            // Successive dying frames of a kind lean one way and then the other, a little more
            // each time: 0.12, -0.156, 0.192, -0.228 and 0.264 radians.
            double wobble = (k % 2 ? -1 : 1) * 0.12 * (1 + k * 0.3);
            m[I + kind + "/" + f.first + ".png"] = [kind, ph, wobble](Canvas& c) { dyingPest(c, kind, ph, wobble); };
            ++k;
        }
    }

    // Level map, frames, medals and other pictures.
    m[M + "pink.png"] = [](Canvas& c) {
        // A full square of pure magenta.
        cairo_rectangle(c.cr, 0, 0, 1, 1);
        cairo_set_source_rgb(c.cr, 1, 0, 1);
        cairo_fill(c.cr);
    };
    m[M + "cursor.png"] = [](Canvas& c) {
        cairo_t* cr = c.cr;
        // A faint white tile with an outline, then four L-shaped corner brackets with arms 0.26
        // long, stroked wide in grey and narrower in white.
        roundedRect(cr, 0.04, 0.04, 0.92, 0.92, 0.12);
        setColour(cr, {1, 1, 1, 0.18});
        cairo_fill_preserve(cr);
        setColour(cr, {1, 1, 1, 0.7});
        cairo_set_line_width(cr, 0.04);
        cairo_stroke(cr);
        // corner brackets
        const double L = 0.26, o = 0.05;
        cairo_move_to(cr, o, o + L); cairo_line_to(cr, o, o); cairo_line_to(cr, o + L, o);
        cairo_move_to(cr, 1 - o - L, o); cairo_line_to(cr, 1 - o, o); cairo_line_to(cr, 1 - o, o + L);
        cairo_move_to(cr, 1 - o, 1 - o - L); cairo_line_to(cr, 1 - o, 1 - o); cairo_line_to(cr, 1 - o - L, 1 - o);
        cairo_move_to(cr, o + L, 1 - o); cairo_line_to(cr, o, 1 - o); cairo_line_to(cr, o, 1 - o - L);
        setColour(cr, {0.45, 0.45, 0.45, 1});
        cairo_set_line_width(cr, 0.11);
        cairo_stroke_preserve(cr);
        setColour(cr, {1, 1, 1, 1});
        cairo_set_line_width(cr, 0.065);
        cairo_stroke(cr);
    };
    // The chooser frame has a 10-pixel grey border; the dialog frame has an 8-pixel green one on a
    // dark fill.
    m[M + "chooser_frame.png"] = [](Canvas& c) { framePicture(c, 10, false); };
    m[M + "dialog1.png"] = [](Canvas& c) { framePicture(c, 8, true); };
    m[M + "goldmedal.png"] = [](Canvas& c) { medal(c, true, false); };
    m[M + "silvermedal.png"] = [](Canvas& c) { medal(c, false, false); };
    m[M + "goldmedal_lit.png"] = [](Canvas& c) { medal(c, true, true); };
    m[M + "silvermedal_lit.png"] = [](Canvas& c) { medal(c, false, true); };
    m[M + "grass_tile_128.png"] = [](Canvas& c) { ground(c, true); };
    m[M + "dirt_128.png"] = [](Canvas& c) { ground(c, false); };

    // The menu's paths all lie under distdata/menu/, so they replace none of the entries above.
    addMenuPainters(m);
    return m;
}

}  // namespace assetgen
