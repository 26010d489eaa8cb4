// The menu's pictures: the atlas with the bar and the button looks, the
// panel titles and the small boxes of the options panel.
#include "gen.hpp"

#include <algorithm>
#include <cmath>

namespace assetgen {

namespace {

// Text colour of the buttons in their normal and pressed looks; GOLD also colours the hover
// outline and the titles.
const Colour CREAM = rgb(246, 238, 200);
const Colour GOLD = rgb(252, 206, 64);

// The value of a look is also its row in a button's column of the atlas: addMenuPainters draws
// look n at n times 31 pixels below the button's top.
enum Look { NORMAL, HOVER, PRESSED };

// Draws one button of w by h pixels with its top left at (x, y); the save, translate and restore
// keep every coordinate below local to the button and leave the caller's transform as it was.
void button(cairo_t* cr, double x, double y, double w, double h, const std::string& label, Look look) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    Colour top = rgb(88, 150, 64), bottom = rgb(40, 84, 30);
    if (look == HOVER) { top = rgb(122, 190, 84); bottom = rgb(58, 116, 40); }
    if (look == PRESSED) { top = rgb(34, 72, 26); bottom = rgb(70, 128, 50); }
    // Inset by one pixel on each side so that the outline, up to 2 pixels wide, stays within the
    // button's cell.
    roundedRect(cr, 1, 1, w - 2, h - 2, 7);
    // A vertical gradient from the top colour to the bottom one; the pressed look puts dark on top
    // and light below, so the button looks sunk.
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 1, 0, h - 1);
    cairo_pattern_add_color_stop_rgb(p, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(p, 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(cr, p);
    // The path is kept after the fill so that the outline strokes the same rounded shape.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    setColour(cr, look == HOVER ? GOLD : rgb(16, 30, 12));
    cairo_set_line_width(cr, look == HOVER ? 2.0 : 1.5);
    cairo_stroke(cr);
    // The pale gloss over the upper half is left off when pressed.
    if (look != PRESSED) {
        roundedRect(cr, 3.5, 3, w - 7, h / 2 - 2, 5);
        setColour(cr, {1, 1, 1, 0.16});
        cairo_fill(cr);
    }
    // The text starts at 19 pixels or 62% of the height, whichever is smaller; for the 31-pixel
    // buttons 0.62 × 31 = 19.22, so 19. It then shrinks in half-pixel steps until the label fits
    // in the width less 10 pixels, but stops once it is down to 8.
    double size = std::min(19.0, h * 0.62);
    while (size > 8 && textWidth(cr, label, size) > w - 10) size -= 0.5;
    // Pressing moves the label down by one pixel.
    double dy = look == PRESSED ? 1 : 0;
    drawText(cr, label, w / 2, h / 2 + size * 0.35 + dy, size, look == HOVER ? rgb(255, 250, 210) : CREAM,
             rgb(20, 36, 16), 2.5);
    cairo_restore(cr);
}

// Paints the 200 by 600 pixel side bar at the left of the menu atlas: backdrop, wooden right edge,
// leaves, the ladybug and name, a dark well and the framed information panel.
void bar(cairo_t* cr) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, 600);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.16, 0.27, 0.15);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.08, 0.13, 0.08);
    cairo_rectangle(cr, 0, 0, 200, 600);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    // wooden edge toward the playing area
    cairo_rectangle(cr, 193, 0, 7, 600);
    // The edge gradient runs across its 7-pixel width, from brown through a lighter middle to
    // dark, so the edge looks rounded.
    p = cairo_pattern_create_linear(193, 0, 200, 0);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.55, 0.38, 0.2);
    cairo_pattern_add_color_stop_rgb(p, 0.5, 0.75, 0.55, 0.3);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.3, 0.2, 0.1);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    // leaves along the top
    for (int i = 0; i < 9; ++i) {
        // Nine leaves 22 pixels apart (x from 8 to 184), every other one 6 pixels lower; the
        // rotation cycles through -0.6, 0 and 0.6 radians.
        double x = 8 + i * 22, y = 8 + (i % 2) * 6;
        // The ellipse's path is built in the rotated frame; the restore brings back the plain
        // frame before the fill, so the shading is centred on (x, y) without being turned.
        cairo_save(cr);
        cairo_translate(cr, x, y);
        cairo_rotate(cr, (i % 3 - 1) * 0.6);
        ellipse(cr, 0, 0, 11, 5);
        cairo_restore(cr);
        fillShaded(cr, rgb(80, 140, 50), x, y, 11);
        setColour(cr, {0.05, 0.12, 0.05, 0.8});
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
    // the ladybug and the name
    cairo_save(cr);
    // The pest is drawn into a unit square, so the scale makes it 60 pixels wide with its top left
    // at (70, 24).
    cairo_translate(cr, 70, 24);
    cairo_scale(cr, 60, 60);
    drawPest(cr, "ladybug", 0, &ITEM_COLOURS[5]);
    cairo_restore(cr);
    drawText(cr, "Vantrel", 98, 134, 46, GOLD, rgb(40, 24, 8), 4);
    drawText(cr, "a puzzle of pests", 98, 158, 14, rgb(200, 220, 170), rgb(10, 20, 8), 0);
    // the button well
    roundedRect(cr, 16, 174, 168, 184, 10);
    setColour(cr, {0, 0, 0, 0.35});
    cairo_fill_preserve(cr);
    setColour(cr, rgb(120, 160, 90, 0.6));
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    // The information panel: the board draws a piece's help text, 16 lines
    // of 21 characters of the fixed font (13 by 8 pixels a character, so
    // 208 by 168 pixels), from (15, 384) to (183, 592), and the piece's
    // picture, 36 pixels square, at (16, 400) in the indent of the first
    // four lines (GameBoard::createInfoPanel). The frame holds both with a
    // margin; its caption sits in a gap of its top edge.
    const double fx = 7, fy = 370, fw = 185, fh = 227, fr = 8;
    roundedRect(cr, fx, fy, fw, fh, fr);
    setColour(cr, rgb(8, 14, 8, 0.85));
    cairo_fill(cr);
    const char* caption = "~ information ~";
    // half is half the caption's width plus 5 pixels, so the gap in the top edge leaves 5 pixels
    // on each side of the text; cx is the frame's horizontal middle.
    const double captionSize = 13, half = textWidth(cr, caption, captionSize) / 2 + 5, cx = fx + fw / 2;
    // The outline starts at the right end of the gap and runs clockwise round the four corners
    // back to its left end; each arc also draws the straight side from the previous point, and the
    // top edge between the gap's ends is never drawn.
    cairo_new_path(cr);
    cairo_move_to(cr, cx + half, fy);
    cairo_arc(cr, fx + fw - fr, fy + fr, fr, -M_PI / 2, 0);
    cairo_arc(cr, fx + fw - fr, fy + fh - fr, fr, 0, M_PI / 2);
    cairo_arc(cr, fx + fr, fy + fh - fr, fr, M_PI / 2, M_PI);
    cairo_arc(cr, fx + fr, fy + fr, fr, M_PI, 3 * M_PI / 2);
    cairo_line_to(cr, cx - half, fy);
    setColour(cr, rgb(160, 190, 120));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    // The caption sits in the gap, at the frame's middle and 4 pixels below its top edge.
    drawText(cr, caption, cx, fy + 4, captionSize, rgb(190, 210, 160), rgb(0, 0, 0), 0);
}

// A 32-pixel cell holding a rounded dark gradient face; the small variant insets by 3 pixels (a
// 26-pixel face), the other by 2 (a 28-pixel face).
void box(cairo_t* cr, bool small) {
    double o = small ? 3 : 2, s = 32 - 2 * o;
    roundedRect(cr, o, o, s, s, 5);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, o, 0, o + s);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.06, 0.1, 0.06);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.16, 0.24, 0.14);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    setColour(cr, rgb(150, 190, 110));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
}

// The highlight is one pixel larger on each side than the box of the same size (30 or 28 pixels
// against 28 or 26), so it reaches past the box's outline; down switches to the orange look.
void highlight(cairo_t* cr, bool small, bool down) {
    double o = small ? 2 : 1, s = 32 - 2 * o;
    roundedRect(cr, o, o, s, s, 6);
    setColour(cr, down ? rgb(255, 170, 60, 0.45) : rgb(255, 255, 200, 0.22));
    cairo_fill_preserve(cr);
    setColour(cr, down ? rgb(255, 150, 40) : rgb(255, 240, 140));
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
}

}  // namespace

// Adds the menu's painters to the shared map, keyed by output path; each painter draws into the
// Canvas it is given when it is called.
void addMenuPainters(std::map<std::string, Painter>& m) {
    const std::string D = "distdata/menu/";
    m[D + "menu.png"] = [](Canvas& c) {
        cairo_t* cr = c.cr;
        c.pixels();
        bar(cr);
        struct B {
            double x, y, w;
            const char* label;
        };
        // Columns at x 200 and 348 hold 148-pixel buttons, those at x 200 and 270 hold 69-pixel
        // ones. Each button takes three looks 31 pixels apart, 93 pixels in all, so rows start at
        // y 0, 93, 186 and 279; Restart's hover look, for example, sits at (200, 124).
        const B bs[] = {{200, 0, 148, "Back"},  {200, 93, 148, "Restart"},      {348, 0, 148, "Statistics"},
                        {348, 93, 148, "Keep playing"}, {200, 186, 69, "Options"}, {270, 186, 69, "Help"},
                        {200, 279, 69, "Pause"}, {270, 279, 69, "Quit"}};
        for (auto& b : bs)
            for (int look = 0; look < 3; ++look) button(cr, b.x, b.y + look * 31, b.w, 31, b.label, Look(look));
    };
    m[D + "options.png"] = [](Canvas& c) {
        c.pixels();
        drawText(c.cr, "Options", c.w / 2.0, 50, 52, GOLD, rgb(40, 24, 8), 5);
    };
    m[D + "stats_title.png"] = [](Canvas& c) {
        cairo_t* cr = c.cr;
        c.pixels();
        drawText(cr, "Statistics", c.w / 2.0, 84, 72, GOLD, rgb(40, 24, 8), 6);
        // A gold disc on the left and a silver one on the right, each of radius 24 with its centre
        // 48 pixels in from its side.
        for (int side = 0; side < 2; ++side) {
            double x = side ? c.w - 48.0 : 48.0;
            ellipse(cr, x, 64, 24, 24);
            fillShaded(cr, side ? rgb(200, 208, 218) : rgb(246, 196, 48), x, 64, 24);
            strokeInk(cr, 2.5);
        }
    };
    m[D + "dark_box.png"] = [](Canvas& c) {
        c.pixels();
        box(c.cr, false);
    };
    m[D + "web_box.png"] = [](Canvas& c) {
        cairo_t* cr = c.cr;
        c.pixels();
        box(cr, false);
        // Six spokes of length 12 from the box's centre (16, 16), 60 degrees apart and turned by
        // 0.3 radians.
        for (int i = 0; i < 6; ++i) {
            double a = i * M_PI / 3 + 0.3;
            cairo_move_to(cr, 16, 16);
            cairo_line_to(cr, 16 + 12 * std::cos(a), 16 + 12 * std::sin(a));
        }
        // Three hexagonal rings at radii 4, 8 and 12 on the spokes' angles; i runs to 6 so each
        // ring returns to its first point. Spokes and rings stay in one path and are stroked
        // together.
        for (int r = 4; r <= 12; r += 4) {
            for (int i = 0; i <= 6; ++i) {
                double a = i * M_PI / 3 + 0.3;
                if (i == 0) cairo_move_to(cr, 16 + r * std::cos(a), 16 + r * std::sin(a));
                else cairo_line_to(cr, 16 + r * std::cos(a), 16 + r * std::sin(a));
            }
        }
        setColour(cr, {1, 1, 1, 0.45});
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        // A check mark, stroked 6 pixels wide in dark and then 3.5 pixels wide in green over the
        // kept path, which leaves a dark rim.
        cairo_move_to(cr, 8, 17);
        cairo_line_to(cr, 14, 23);
        cairo_line_to(cr, 25, 9);
        setColour(cr, rgb(20, 40, 10));
        cairo_set_line_width(cr, 6);
        cairo_stroke_preserve(cr);
        setColour(cr, rgb(170, 240, 80));
        cairo_set_line_width(cr, 3.5);
        cairo_stroke(cr);
    };
    m[D + "light_box.png"] = [](Canvas& c) {
        c.pixels();
        highlight(c.cr, false, false);
    };
    m[D + "light_box_down.png"] = [](Canvas& c) {
        c.pixels();
        highlight(c.cr, false, true);
    };
    m[D + "small_light_box.png"] = [](Canvas& c) {
        c.pixels();
        highlight(c.cr, true, false);
    };
    m[D + "small_light_box_down.png"] = [](Canvas& c) {
        c.pixels();
        highlight(c.cr, true, true);
    };
    m[D + "small_dark_box_x.png"] = [](Canvas& c) {
        cairo_t* cr = c.cr;
        c.pixels();
        box(cr, true);
        // Two crossing strokes, dark and wide under a red core, as with the web box's check.
        cairo_move_to(cr, 10, 10);
        cairo_line_to(cr, 22, 22);
        cairo_move_to(cr, 22, 10);
        cairo_line_to(cr, 10, 22);
        setColour(cr, rgb(30, 8, 8));
        cairo_set_line_width(cr, 6);
        cairo_stroke_preserve(cr);
        setColour(cr, rgb(240, 70, 50));
        cairo_set_line_width(cr, 3.5);
        cairo_stroke(cr);
    };
}

}  // namespace assetgen
