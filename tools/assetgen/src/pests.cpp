// The eight pests, drawn into the unit square (y down) and kept inside the
// circle of radius 0.47 about its centre, so that the board can turn a
// picture about its centre without cutting it off.
//
// Facing: the ant and the bee look left (west), the snail right (east), the
// caterpillar down (south); the ladybug, cockroach, mosquito and grub stand
// upright, head up. The board turns the pictures from these rest directions.
#include "gen.hpp"

#include <cmath>
#include <stdexcept>

namespace assetgen {

namespace {

constexpr double LINE = 0.022;   // outline width
constexpr double LEG = 0.026;    // leg width

void polyline(cairo_t* cr, std::initializer_list<std::pair<double, double>> pts, double width,
              const Colour& c = INK) {
    bool first = true;
    for (auto& p : pts) {
        if (first) cairo_move_to(cr, p.first, p.second);
        else cairo_line_to(cr, p.first, p.second);
        first = false;
    }
    setColour(cr, c);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

// Shaded ellipse with the ink outline.
void blob(cairo_t* cr, double cx, double cy, double rx, double ry, const Colour& c,
          double outline = LINE) {
    ellipse(cr, cx, cy, rx, ry);
    fillShaded(cr, c, cx, cy, std::max(rx, ry));
    strokeInk(cr, outline);
}

void eye(cairo_t* cr, double x, double y, double r) {
    ellipse(cr, x, y, r, r);
    setColour(cr, {1, 1, 1, 1});
    cairo_fill(cr);
    ellipse(cr, x + r * 0.25, y + r * 0.15, r * 0.5, r * 0.5);
    setColour(cr, INK);
    cairo_fill(cr);
}

// Soft shadow under a pest, offset toward the bottom right.
void shadow(cairo_t* cr, double cx, double cy, double rx, double ry) {
    cairo_save(cr);
    cairo_translate(cr, cx + 0.025, cy + 0.035);
    cairo_scale(cr, rx, ry);
    cairo_pattern_t* p = cairo_pattern_create_radial(0, 0, 0.2, 0, 0, 1.0);
    cairo_pattern_add_color_stop_rgba(p, 0, 0, 0, 0, 0.30);
    cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 0);
    cairo_set_source(cr, p);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    cairo_restore(cr);
}

// Neutral tones of the bodies: the board's backdrop quad behind the picture
// is what shows the pest's colour, so nothing here competes with it.
const Colour CHARCOAL = rgb(56, 52, 50);
const Colour DARK_BROWN = rgb(82, 54, 36);
const Colour GREY = rgb(112, 110, 108);
const Colour PALE = rgb(236, 230, 216);
const Colour SKIN = rgb(190, 186, 176);
const Colour SPOT = rgb(24, 22, 22);

// A part that shows the pest's colour (the ladybug's wing cases, the bee's
// light bands, the caterpillar's rings, the snail's shell): the current path
// gets only light and shade, so the backdrop shows through it; a picture
// that stands without a backdrop passes the colour to paint under them.
void colourPart(cairo_t* cr, double cx, double cy, double radius, const Colour* colour) {
    if (colour) {
        setColour(cr, *colour);
        cairo_fill_preserve(cr);
    }
    cairo_pattern_t* p =
        cairo_pattern_create_radial(cx - radius * 0.35, cy - radius * 0.4, radius * 0.05, cx, cy, radius * 1.1);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0.55);
    cairo_pattern_add_color_stop_rgba(p, 0.45, 1, 1, 1, 0.0);
    cairo_pattern_add_color_stop_rgba(p, 0.75, 0, 0, 0, 0.0);
    cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 0.38);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
}

void wing(cairo_t* cr, double x, double y, double len, double wid, double angle) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, angle);
    ellipse(cr, len * 0.5, 0, len * 0.5, wid);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, -wid, 0, wid);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0.62);
    cairo_pattern_add_color_stop_rgba(p, 1, 0.86, 0.86, 0.86, 0.42);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    setColour(cr, {0.2, 0.2, 0.2, 0.9});
    cairo_set_line_width(cr, LINE * 0.7);
    cairo_stroke(cr);
    // a vein
    cairo_move_to(cr, len * 0.08, 0);
    cairo_line_to(cr, len * 0.85, 0);
    setColour(cr, {0.2, 0.2, 0.2, 0.5});
    cairo_set_line_width(cr, LINE * 0.5);
    cairo_stroke(cr);
    cairo_restore(cr);
}

// phase -1..1: the tripods swing back and forth.
void drawAnt(cairo_t* cr, double p) {
    shadow(cr, 0.48, 0.5, 0.4, 0.2);
    // legs from the thorax; alternate tripods
    for (int i = 0; i < 3; ++i) {
        double ax = 0.36 + i * 0.06;
        double swing = ((i % 2) ? -p : p) * 0.06;
        double spread = (i - 1) * 0.12;
        polyline(cr, {{ax, 0.5}, {ax + spread * 0.6 + swing * 0.5, 0.34}, {ax + spread + swing, 0.2}}, LEG);
        polyline(cr, {{ax, 0.5}, {ax + spread * 0.6 - swing * 0.5, 0.66}, {ax + spread - swing, 0.8}}, LEG);
    }
    // antennae
    double a = p * 0.02;
    polyline(cr, {{0.16, 0.46}, {0.1, 0.36}, {0.04, 0.33 + a}}, LEG * 0.8);
    polyline(cr, {{0.16, 0.54}, {0.1, 0.64}, {0.04, 0.67 - a}}, LEG * 0.8);
    blob(cr, 0.68, 0.5, 0.18, 0.13, CHARCOAL);
    blob(cr, 0.43, 0.5, 0.1, 0.065, CHARCOAL);
    blob(cr, 0.22, 0.5, 0.1, 0.09, darker(CHARCOAL, 0.2));
    eye(cr, 0.17, 0.45, 0.022);
    eye(cr, 0.17, 0.55, 0.022);
    // mandibles
    polyline(cr, {{0.13, 0.48}, {0.1, 0.5}}, LEG * 0.8);
}

// phase 0, 0.5, 1: legs at rest, halfway, extreme.
void drawLadybug(cairo_t* cr, double p, const Colour* colour) {
    shadow(cr, 0.5, 0.55, 0.34, 0.36);
    for (int i = 0; i < 3; ++i) {
        double ay = 0.44 + i * 0.14;
        double swing = ((i % 2) ? -p : p) * 0.05;
        double dy = (i - 1) * 0.08;
        polyline(cr, {{0.4, ay}, {0.2, ay + dy + swing}, {0.13, ay + dy * 2 + swing}}, LEG);
        polyline(cr, {{0.6, ay}, {0.8, ay + dy - swing}, {0.87, ay + dy * 2 - swing}}, LEG);
    }
    polyline(cr, {{0.45, 0.18}, {0.4, 0.1}, {0.35, 0.08}}, LEG * 0.8);
    polyline(cr, {{0.55, 0.18}, {0.6, 0.1}, {0.65, 0.08}}, LEG * 0.8);
    blob(cr, 0.5, 0.24, 0.15, 0.1, CHARCOAL);
    // the pale marks of the head shield
    ellipse(cr, 0.4, 0.26, 0.035, 0.03);
    ellipse(cr, 0.6, 0.26, 0.035, 0.03);
    setColour(cr, PALE);
    cairo_fill(cr);
    eye(cr, 0.45, 0.19, 0.022);
    eye(cr, 0.55, 0.19, 0.022);
    // wing cases
    ellipse(cr, 0.5, 0.56, 0.3, 0.31);
    colourPart(cr, 0.5, 0.56, 0.31, colour);
    strokeInk(cr, LINE * 1.2);
    // wing split and spots
    cairo_move_to(cr, 0.5, 0.27);
    cairo_line_to(cr, 0.5, 0.87);
    setColour(cr, INK);
    cairo_set_line_width(cr, LINE * 1.2);
    cairo_stroke(cr);
    const double spots[][3] = {{0.36, 0.42, 0.055}, {0.64, 0.42, 0.055}, {0.3, 0.6, 0.05},
                               {0.7, 0.6, 0.05},    {0.4, 0.75, 0.055},  {0.6, 0.75, 0.055},
                               {0.5, 0.33, 0.06}};
    for (auto& s : spots) {
        ellipse(cr, s[0], s[1], s[2], s[2]);
        setColour(cr, SPOT);
        cairo_fill(cr);
    }
    // shine
    ellipse(cr, 0.38, 0.4, 0.07, 0.04);
    setColour(cr, {1, 1, 1, 0.4});
    cairo_fill(cr);
}

// falling: legs thrown up and out.
void drawCockroach(cairo_t* cr, bool falling) {
    shadow(cr, 0.5, 0.55, 0.26, 0.4);
    for (int i = 0; i < 3; ++i) {
        double ay = 0.42 + i * 0.13;
        if (!falling) {
            double dy = (i - 1) * 0.1;
            polyline(cr, {{0.42, ay}, {0.24, ay + dy - 0.02}, {0.12, ay + dy * 2 + 0.02}}, LEG);
            polyline(cr, {{0.58, ay}, {0.76, ay + dy - 0.02}, {0.88, ay + dy * 2 + 0.02}}, LEG);
        } else {
            double dy = (i - 1) * 0.06;
            polyline(cr, {{0.42, ay}, {0.2, ay - 0.1 + dy}, {0.12, ay - 0.22 + dy}}, LEG);
            polyline(cr, {{0.58, ay}, {0.8, ay - 0.1 + dy}, {0.88, ay - 0.22 + dy}}, LEG);
        }
    }
    double spread = falling ? 0.08 : 0.0;
    polyline(cr, {{0.46, 0.17}, {0.34, 0.08}, {0.18 - spread, 0.1 - spread}}, LEG * 0.7);
    polyline(cr, {{0.54, 0.17}, {0.66, 0.08}, {0.82 + spread, 0.1 - spread}}, LEG * 0.7);
    blob(cr, 0.5, 0.58, 0.2, 0.31, DARK_BROWN);
    cairo_move_to(cr, 0.5, 0.36);
    cairo_line_to(cr, 0.5, 0.88);
    setColour(cr, INK);
    cairo_set_line_width(cr, LINE);
    cairo_stroke(cr);
    blob(cr, 0.5, 0.31, 0.17, 0.1, rgb(150, 128, 108));
    ellipse(cr, 0.5, 0.31, 0.08, 0.04);
    setColour(cr, {0.2, 0.13, 0.08, 0.75});
    cairo_fill(cr);
    blob(cr, 0.5, 0.19, 0.07, 0.05, darker(DARK_BROWN, 0.35));
    ellipse(cr, 0.42, 0.52, 0.05, 0.14);
    setColour(cr, {1, 1, 1, 0.22});
    cairo_fill(cr);
}

// phase 0..1: wing flap.
void drawMosquito(cairo_t* cr, double p) {
    shadow(cr, 0.5, 0.55, 0.2, 0.35);
    for (int i = 0; i < 3; ++i) {
        double ay = 0.4 + i * 0.05;
        double dy = (i - 1) * 0.16;
        polyline(cr, {{0.47, ay}, {0.26, ay + dy - 0.06}, {0.1, ay + dy * 1.6 + 0.12}}, LEG * 0.6);
        polyline(cr, {{0.53, ay}, {0.74, ay + dy - 0.06}, {0.9, ay + dy * 1.6 + 0.12}}, LEG * 0.6);
    }
    double ang = (0.35 + 0.6 * p);
    wing(cr, 0.47, 0.42, 0.36, 0.07, M_PI + ang);
    wing(cr, 0.53, 0.42, 0.36, 0.07, -ang);
    polyline(cr, {{0.5, 0.28}, {0.5, 0.1}}, LEG * 0.6);
    polyline(cr, {{0.48, 0.28}, {0.42, 0.17}}, LEG * 0.5);
    polyline(cr, {{0.52, 0.28}, {0.58, 0.17}}, LEG * 0.5);
    blob(cr, 0.5, 0.66, 0.055, 0.21, GREY);
    for (int s = 0; s < 4; ++s) {
        double y = 0.54 + s * 0.075;
        cairo_move_to(cr, 0.455, y);
        cairo_line_to(cr, 0.545, y);
    }
    setColour(cr, {0.92, 0.92, 0.9, 0.85});
    cairo_set_line_width(cr, LINE * 0.8);
    cairo_stroke(cr);
    blob(cr, 0.5, 0.42, 0.075, 0.08, darker(GREY, 0.25));
    blob(cr, 0.5, 0.3, 0.05, 0.045, darker(GREY, 0.45));
    eye(cr, 0.475, 0.29, 0.016);
    eye(cr, 0.525, 0.29, 0.016);
}

// phase -1..1: wings from raised to lowered.
void drawBee(cairo_t* cr, double p, const Colour* colour) {
    shadow(cr, 0.52, 0.5, 0.38, 0.22);
    for (int i = 0; i < 3; ++i) {
        double ax = 0.42 + i * 0.08;
        polyline(cr, {{ax, 0.5}, {ax + 0.02, 0.34}, {ax + 0.06, 0.3}}, LEG * 0.8);
        polyline(cr, {{ax, 0.5}, {ax + 0.02, 0.66}, {ax + 0.06, 0.7}}, LEG * 0.8);
    }
    // stinger
    cairo_move_to(cr, 0.78, 0.47);
    cairo_line_to(cr, 0.9, 0.5);
    cairo_line_to(cr, 0.78, 0.53);
    cairo_close_path(cr);
    setColour(cr, INK);
    cairo_fill(cr);
    // body: light bands in the pest's colour, dark bands between them
    ellipse(cr, 0.56, 0.5, 0.24, 0.16);
    colourPart(cr, 0.56, 0.5, 0.24, colour);
    cairo_save(cr);
    cairo_clip_preserve(cr);
    cairo_new_path(cr);
    for (int s = 0; s < 3; ++s) {
        double x = 0.49 + s * 0.11;
        cairo_rectangle(cr, x, 0.3, 0.055, 0.4);
    }
    setColour(cr, CHARCOAL);
    cairo_fill(cr);
    cairo_restore(cr);
    ellipse(cr, 0.56, 0.5, 0.24, 0.16);
    strokeInk(cr, LINE * 1.2);
    // antennae and head
    polyline(cr, {{0.24, 0.46}, {0.14, 0.36}, {0.1, 0.37}}, LEG * 0.7);
    polyline(cr, {{0.24, 0.54}, {0.14, 0.64}, {0.1, 0.63}}, LEG * 0.7);
    blob(cr, 0.27, 0.5, 0.1, 0.1, CHARCOAL);
    eye(cr, 0.23, 0.44, 0.024);
    eye(cr, 0.23, 0.56, 0.024);
    // wings, top view: one each side, swept back
    double ang = 0.9 + p * 0.35;
    wing(cr, 0.45, 0.44, 0.3, 0.09, -ang);
    wing(cr, 0.45, 0.56, 0.3, 0.09, ang);
}

// phase 0..1: the crawl wave runs along the body.
void drawCaterpillar(cairo_t* cr, double p, const Colour* colour) {
    shadow(cr, 0.5, 0.5, 0.18, 0.42);
    const int n = 6;
    for (int k = 0; k < n; ++k) {
        double y = 0.13 + k * 0.11;
        double x = 0.5 + 0.06 * std::sin(2 * M_PI * (p + k / double(n)));
        double r = 0.085 + 0.01 * std::cos(2 * M_PI * (p + k / double(n)));
        // little feet
        polyline(cr, {{x - r, y}, {x - r - 0.035, y + 0.01}}, LEG * 0.9);
        polyline(cr, {{x + r, y}, {x + r + 0.035, y + 0.01}}, LEG * 0.9);
        ellipse(cr, x, y, r, r * 0.95);
        colourPart(cr, x, y, r, colour);
        strokeInk(cr, LINE * 1.1);
        // a small dark dot on each side of the ring
        for (int side = -1; side <= 1; side += 2) {
            ellipse(cr, x + side * r * 0.55, y + r * 0.1, r * 0.12, r * 0.12);
            setColour(cr, {SPOT.r, SPOT.g, SPOT.b, 0.7});
            cairo_fill(cr);
        }
    }
    double hx = 0.5 + 0.06 * std::sin(2 * M_PI * (p + 1.0));
    polyline(cr, {{hx - 0.04, 0.88}, {hx - 0.08, 0.95}}, LEG * 0.7);
    polyline(cr, {{hx + 0.04, 0.88}, {hx + 0.08, 0.95}}, LEG * 0.7);
    blob(cr, hx, 0.83, 0.1, 0.095, CHARCOAL);
    eye(cr, hx - 0.045, 0.86, 0.024);
    eye(cr, hx + 0.045, 0.86, 0.024);
}

// phase 0..1: the foot stretches out and the eye stalks lean forward.
void drawSnail(cairo_t* cr, double p, const Colour* colour) {
    cairo_translate(cr, -0.05, -0.05);  // keeps the stretched foot inside the circle
    shadow(cr, 0.5, 0.68, 0.4, 0.12);
    double stretch = 0.1 * p;
    // foot
    cairo_move_to(cr, 0.1, 0.74);
    cairo_curve_to(cr, 0.12, 0.62, 0.6, 0.62, 0.76 + stretch, 0.6);
    cairo_curve_to(cr, 0.86 + stretch, 0.58, 0.9 + stretch, 0.66, 0.88 + stretch, 0.74);
    cairo_close_path(cr);
    fillShaded(cr, SKIN, 0.5, 0.7, 0.4);
    strokeInk(cr, LINE);
    // eye stalks
    double lean = 0.06 * p;
    polyline(cr, {{0.8 + stretch, 0.62}, {0.84 + stretch + lean, 0.45}}, LEG * 1.1, darker(SKIN, 0.3));
    polyline(cr, {{0.76 + stretch, 0.62}, {0.76 + stretch + lean, 0.47}}, LEG * 1.1, darker(SKIN, 0.4));
    eye(cr, 0.845 + stretch + lean, 0.44, 0.026);
    eye(cr, 0.765 + stretch + lean, 0.46, 0.022);
    // shell
    double cx = 0.42, cy = 0.49, r = 0.22;
    ellipse(cr, cx, cy, r, r);
    colourPart(cr, cx, cy, r, colour);
    strokeInk(cr, LINE * 1.2);
    cairo_new_path(cr);
    for (int i = 0; i <= 80; ++i) {
        double t = i / 80.0;
        double a = -M_PI / 2 + t * 4.2 * M_PI;
        double rr = r * 0.88 * (1 - t * 0.92);
        double x = cx + rr * std::cos(a), y = cy + rr * std::sin(a);
        if (i == 0) cairo_move_to(cr, x, y);
        else cairo_line_to(cr, x, y);
    }
    setColour(cr, {INK.r, INK.g, INK.b, 0.85});
    cairo_set_line_width(cr, LINE * 1.1);
    cairo_stroke(cr);
}

// phase 0..1: the grub breathes.
void drawGrub(cairo_t* cr, double p) {
    double s = 1.0 + 0.05 * std::sin(2 * M_PI * p);
    shadow(cr, 0.5, 0.56, 0.3 * s, 0.38);
    const double seg[][3] = {{0.74, 0.22, 0.14}, {0.58, 0.27, 0.15}, {0.42, 0.26, 0.14},
                             {0.28, 0.2, 0.11}};
    for (int i = 0; i < 3; ++i) {
        double y = 0.3 + i * 0.09;
        polyline(cr, {{0.32, y}, {0.22, y + 0.02}}, LEG);
        polyline(cr, {{0.68, y}, {0.78, y + 0.02}}, LEG);
    }
    for (auto& g : seg) blob(cr, 0.5, g[0], g[1] * s, g[2], PALE);
    blob(cr, 0.5, 0.16, 0.1, 0.075, DARK_BROWN);
    eye(cr, 0.46, 0.15, 0.02);
    eye(cr, 0.54, 0.15, 0.02);
    ellipse(cr, 0.4, 0.55, 0.06, 0.12);
    setColour(cr, {1, 1, 1, 0.35});
    cairo_fill(cr);
}

}  // namespace

void drawPest(cairo_t* cr, const std::string& kind, double phase, const Colour* colour) {
    cairo_save(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_translate(cr, 0.5, 0.5);
    cairo_scale(cr, 0.94, 0.94);
    cairo_translate(cr, -0.5, -0.5);
    if (kind == "ant") drawAnt(cr, phase);
    else if (kind == "ladybug") drawLadybug(cr, phase, colour);
    else if (kind == "cockroach") drawCockroach(cr, phase > 0.5);
    else if (kind == "mosquito") drawMosquito(cr, phase);
    else if (kind == "bee") drawBee(cr, phase, colour);
    else if (kind == "caterpillar") drawCaterpillar(cr, phase, colour);
    else if (kind == "snail") drawSnail(cr, phase, colour);
    else if (kind == "fatbug") drawGrub(cr, phase);
    else throw std::runtime_error("unknown pest " + kind);
    cairo_restore(cr);
}

}  // namespace assetgen
