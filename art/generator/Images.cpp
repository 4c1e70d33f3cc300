// Placeholder pictures drawn with cairo: a shape in the entry's colours with
// a short label, transparent around the shape, at exactly the entry's size.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <vector>

#include "Generate.h"

namespace art {

namespace {

// Held in a unique_ptr, the surface is released even when a ManifestError leaves writeImage() half
// way through a drawing.
struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using ContextPtr = std::unique_ptr<cairo_t, ContextDeleter>;

constexpr double kPi = 3.14159265358979323846;

// Gives -1 for anything but a hex digit, which colourValue() uses to reject the whole value.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A k below 1 darkens and leaves alpha alone: 0.8 at k 0.75 becomes 0.6.
Rgba shade(Rgba c, double k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
// Moves each channel the share k of its way to white, so it cannot pass 1: 0.8 at k 0.15 becomes
// 0.83.
Rgba lighten(Rgba c, double k) {
    return {c.r + (1 - c.r) * k, c.g + (1 - c.g) * k, c.b + (1 - c.b) * k, c.a};
}

void source(cairo_t* cr, Rgba c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

// What the draw functions need to know of an entry. The size is that of the area to draw in, which
// is the box rather than the picture when the entry has one. fill2 and edge hold a usable colour
// even if the entry gives none; the two flags tell whether it did, and several shapes choose their
// own default from that.
struct Style {
    double w = 0, h = 0;
    Rgba fill, fill2, edge;
    bool hasFill2 = false, hasEdge = false;
    double edgeWidth = 2;
    // A figure's head where the entry puts it (y down here); r 0: centred at the top.
    double headX = 0, headY = 0, headR = 0;
};

void roundedPath(cairo_t* cr, double x, double y, double w, double h, double r) {
    // A radius over half a side would make the corner arcs overlap. In a box 30 wide and 100 high,
    // 20 is cut to 15, which gives fully round ends.
    r = std::min({r, w / 2, h / 2});
    // Without a new sub-path, cairo would draw a line from the current point to the first arc. The
    // straight sides need no calls, because each arc is joined to the end of the one before.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

// Fills the current path with the fill colour, or a top-to-bottom gradient
// from fill to fill2, keeping the path.
void fillPath(cairo_t* cr, const Style& s, double top, double bottom) {
    if (s.hasFill2) {
        cairo_pattern_t* g = cairo_pattern_create_linear(0, top, 0, bottom);
        cairo_pattern_add_color_stop_rgba(g, 0, s.fill.r, s.fill.g, s.fill.b, s.fill.a);
        cairo_pattern_add_color_stop_rgba(g, 1, s.fill2.r, s.fill2.g, s.fill2.b, s.fill2.a);
        cairo_set_source(cr, g);
        cairo_fill_preserve(cr);
        // The context holds its own reference to the pattern, so ours can be dropped here.
        cairo_pattern_destroy(g);
    } else {
        source(cr, s.fill);
        cairo_fill_preserve(cr);
    }
}

// Ends a shape: fillPath() keeps the path for the outline, and this clears it even when nothing is
// stroked. Otherwise the next shape would be added to this one.
void strokePath(cairo_t* cr, const Style& s) {
    if (s.edgeWidth > 0 && s.edge.a > 0) {
        source(cr, s.edge);
        cairo_set_line_width(cr, s.edgeWidth);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke_preserve(cr);
    }
    cairo_new_path(cr);
}

void drawRect(cairo_t* cr, const Style& s) {
    cairo_rectangle(cr, 0, 0, s.w, s.h);
    fillPath(cr, s, 0, s.h);
    // The outline needs its own path, inset by half its width, so the one used for the fill is
    // dropped first. The fill itself runs to the very border, and there is no outline unless the
    // entry names an edge.
    cairo_new_path(cr);
    if (s.hasEdge) {
        double i = s.edgeWidth / 2;
        cairo_rectangle(cr, i, i, s.w - 2 * i, s.h - 2 * i);
        strokePath(cr, s);
    }
}

void drawRounded(cairo_t* cr, const Style& s, double radiusShare) {
    // A stroke lies half on each side of its path, so an inset of half the width puts its outer
    // side exactly on the border. The corner radius is a share of the shorter side: 0.35 of a 200
    // x 80 box is 28.
    double i = s.edgeWidth / 2;
    roundedPath(cr, i, i, s.w - 2 * i, s.h - 2 * i, std::min(s.w, s.h) * radiusShare);
    fillPath(cr, s, 0, s.h);
    strokePath(cr, s);
}

// Works on its own copy of the style. The darker lower colour must be taken from fill before fill
// is lightened, or the gradient would come out paler.
void drawButton(cairo_t* cr, Style s) {
    if (!s.hasFill2) {
        s.fill2 = shade(s.fill, 0.75);
        s.hasFill2 = true;
    }
    s.fill = lighten(s.fill, 0.15);
    drawRounded(cr, s, 0.35);
    // A soft highlight across the top half.
    double i = s.edgeWidth * 1.5;
    roundedPath(cr, i, i, s.w - 2 * i, s.h / 2 - i, std::min(s.w, s.h) * 0.3);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.22);
    cairo_fill(cr);
}

void drawEllipse(cairo_t* cr, const Style& s) {
    double i = s.edgeWidth / 2;
    cairo_save(cr);
    cairo_translate(cr, s.w / 2, s.h / 2);
    cairo_scale(cr, s.w / 2 - i, s.h / 2 - i);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    // The points were already transformed when the arc was added, so the path stays an ellipse.
    // Restoring before the stroke keeps the outline equally wide all round instead of stretching
    // it with the box.
    cairo_restore(cr);
    fillPath(cr, s, 0, s.h);
    strokePath(cr, s);
}

// A closed polygon around the centre whose radius alternates between
// `outer` and `inner` (stars and gears), scaled to the box.
void radialPolygon(cairo_t* cr, const Style& s, int points, double innerShare, bool flatTeeth) {
    double i = s.edgeWidth / 2;
    double rx = s.w / 2 - i, ry = s.h / 2 - i;
    int steps = points * 2;
    for (int k = 0; k < steps; ++k) {
        // Even steps are the tips and odd ones the notches, starting at the top. A star of 5
        // points has 10 steps, 36 degrees apart.
        double share = (k % 2 == 0) ? 1.0 : innerShare;
        double a0 = -kPi / 2 + 2 * kPi * k / steps;
        if (flatTeeth) {
            // Each step is a flat arc, so the edge reads as teeth.
            double half = kPi / steps * 0.55;
            // A gear of 8 teeth has 16 steps of 22.5 degrees. half is then about 6.2 degrees, so
            // each flat spans about 12.4 and the slope to the next takes the other 10.1.
            for (double a : {a0 - half, a0 + half})
                cairo_line_to(cr, s.w / 2 + rx * share * std::cos(a), s.h / 2 + ry * share * std::sin(a));
        } else {
            cairo_line_to(cr, s.w / 2 + rx * share * std::cos(a0), s.h / 2 + ry * share * std::sin(a0));
        }
    }
    cairo_close_path(cr);
    fillPath(cr, s, 0, s.h);
    strokePath(cr, s);
}

void drawHouse(cairo_t* cr, Style s) {
    // For a house fill2 is the roof's colour, not the end of a gradient, so it is read before the
    // flag is cleared for the walls.
    Rgba roof = s.hasFill2 ? s.fill2 : shade(s.fill, 0.6);
    s.hasFill2 = false;
    double i = s.edgeWidth / 2;
    double eaves = s.h * 0.42;
    cairo_rectangle(cr, s.w * 0.12, eaves - i, s.w * 0.76, s.h - eaves);
    fillPath(cr, s, 0, s.h);
    strokePath(cr, s);
    // The roof comes after the walls so that it covers their top edge.
    cairo_move_to(cr, i, eaves);
    cairo_line_to(cr, s.w / 2, i);
    cairo_line_to(cr, s.w - i, eaves);
    cairo_close_path(cr);
    Style r = s;
    r.fill = roof;
    fillPath(cr, r, 0, eaves);
    strokePath(cr, r);
}

void drawFrame(cairo_t* cr, Style s) {
    if (!s.hasEdge) s.edge = s.fill;
    // The middle stays transparent, as nothing is filled. The band is at least a twelfth of the
    // shorter side: 10 for a 240 x 120 frame, even if the entry asks for 4.
    s.edgeWidth = std::max(s.edgeWidth, std::min(s.w, s.h) / 12);
    double i = s.edgeWidth / 2;
    roundedPath(cr, i, i, s.w - 2 * i, s.h - 2 * i, std::min(s.w, s.h) * 0.1);
    strokePath(cr, s);
}

// A soft round dot: opaque to half its radius, then fading to nothing.
void drawGlow(cairo_t* cr, const Style& s) {
    double r = std::min(s.w, s.h) / 2;
    cairo_pattern_t* g = cairo_pattern_create_radial(s.w / 2, s.h / 2, 0, s.w / 2, s.h / 2, r);
    cairo_pattern_add_color_stop_rgba(g, 0, s.fill.r, s.fill.g, s.fill.b, s.fill.a);
    cairo_pattern_add_color_stop_rgba(g, 0.5, s.fill.r, s.fill.g, s.fill.b, s.fill.a);
    // Fades to the same colour at zero alpha, not to transparent black, so the rim does not darken
    // as it thins out.
    cairo_pattern_add_color_stop_rgba(g, 1, s.fill.r, s.fill.g, s.fill.b, 0);
    cairo_set_source(cr, g);
    cairo_arc(cr, s.w / 2, s.h / 2, r, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
}

// A person: a round head above a wide dress.
void drawFigure(cairo_t* cr, Style s) {
    Rgba skin = s.hasFill2 ? s.fill2 : Rgba{0.95, 0.76, 0.49, 1};
    s.hasFill2 = false;
    // The head is limited by both sides: in a 100 x 300 box it is min(20, 33) = 20. A head given
    // by the entry replaces radius and centre together, and the neck below follows it, while the
    // hem still spans the whole box.
    double headR = std::min(s.w * 0.2, s.h * 0.11);
    double headX = s.w / 2, headY = s.edgeWidth + headR;
    if (s.headR > 0) {
        headR = s.headR;
        headX = s.headX;
        headY = s.headY;
    }
    Style head = s;
    head.fill = skin;
    cairo_arc(cr, headX, headY, headR, 0, 2 * kPi);
    fillPath(cr, head, 0, s.h);
    strokePath(cr, head);
    double neck = headY + headR;
    double i = s.edgeWidth / 2;
    cairo_move_to(cr, headX - s.w * 0.12, neck);
    cairo_line_to(cr, headX + s.w * 0.12, neck);
    cairo_line_to(cr, s.w - i, s.h - i);
    cairo_line_to(cr, i, s.h - i);
    cairo_close_path(cr);
    fillPath(cr, s, neck, s.h);
    strokePath(cr, s);
}

// A string sagging across the top with triangular flags in two colours.
void drawBunting(cairo_t* cr, const Style& s) {
    Rgba second = s.hasFill2 ? s.fill2 : s.fill;
    // A parabola over t from 0 to 1. Both ends lie at 0.08 of the height and the middle, at t =
    // 0.5, at 0.08 + 0.225 = 0.305. Flags and cord share it, so the flags hang from the cord.
    auto curve = [&](double t, double& x, double& y) {
        double y0 = s.h * 0.08, sag = s.h * 0.45;
        x = s.w * t;
        y = y0 + sag * 4 * t * (1 - t) * 0.5;
    };
    const int flags = 6;
    for (int k = 0; k < flags; ++k) {
        // Each flag takes the middle 80 percent of its sixth of the width, which leaves gaps
        // between neighbours.
        double t0 = (k + 0.1) / flags, t1 = (k + 0.9) / flags;
        double x0, y0, x1, y1;
        curve(t0, x0, y0);
        curve(t1, x1, y1);
        cairo_move_to(cr, x0, y0);
        cairo_line_to(cr, x1, y1);
        cairo_line_to(cr, (x0 + x1) / 2, std::min(s.h - 2, (y0 + y1) / 2 + s.h * 0.5));
        cairo_close_path(cr);
        Style f = s;
        f.hasFill2 = false;
        f.fill = k % 2 ? second : s.fill;
        fillPath(cr, f, 0, s.h);
        strokePath(cr, f);
    }
    // The cord is drawn last, over the tops of the flags. The path is empty after strokePath(), so
    // the first line_to only sets the starting point. The cord is at least 2 wide, even with an
    // edge width of 0.
    for (int k = 0; k <= 40; ++k) {
        double x, y;
        curve(k / 40.0, x, y);
        cairo_line_to(cr, x, y);
    }
    source(cr, s.edge);
    cairo_set_line_width(cr, std::max(2.0, s.edgeWidth));
    cairo_stroke(cr);
}

// A stage lamp: a dark head with a light cone widening below it.
void drawCone(cairo_t* cr, const Style& s) {
    double headH = s.h * 0.25;
    Style head = s;
    head.fill = s.hasEdge ? s.edge : Rgba{0.2, 0.2, 0.2, 1};
    head.hasFill2 = false;
    roundedPath(cr, s.w * 0.3, 1, s.w * 0.4, headH, s.w * 0.06);
    fillPath(cr, head, 0, headH);
    // The head gets no outline, so its path has to be cleared here or it would be filled again as
    // part of the beam.
    cairo_new_path(cr);
    cairo_move_to(cr, s.w * 0.3, headH);
    cairo_line_to(cr, s.w * 0.7, headH);
    cairo_line_to(cr, s.w - 1, s.h - 1);
    cairo_line_to(cr, 1, s.h - 1);
    cairo_close_path(cr);
    Style beam = s;
    // Without a second colour the beam fades downwards to 45 percent of its alpha: 0.8 at the lamp
    // ends as 0.36.
    if (!beam.hasFill2) {
        beam.fill2 = s.fill;
        beam.fill2.a = s.fill.a * 0.45;
        beam.hasFill2 = true;
    }
    fillPath(cr, beam, headH, s.h);
    strokePath(cr, beam);
}

// A stand: a pole on a wide foot.
void drawStand(cairo_t* cr, const Style& s) {
    Style pole = s;
    pole.hasFill2 = false;
    cairo_rectangle(cr, s.w * 0.4, s.h * 0.03, s.w * 0.2, s.h * 0.9);
    fillPath(cr, pole, 0, s.h);
    strokePath(cr, pole);
    Style foot = s;
    foot.fill = s.hasFill2 ? s.fill2 : shade(s.fill, 0.7);
    foot.hasFill2 = false;
    // The pole reaches down to 93 percent of the height and the foot starts at 90, so the foot,
    // drawn later, hides the pole's end.
    roundedPath(cr, s.w * 0.08, s.h * 0.9, s.w * 0.84, s.h * 0.1 - 1, s.w * 0.05);
    fillPath(cr, foot, 0, s.h);
    strokePath(cr, foot);
}

// A flame: a round foot narrowing to a point at the top, fill at the tip
// shading to fill2 at the foot.
void drawFlame(cairo_t* cr, const Style& s) {
    double w = s.w, h = s.h;
    // Runs clockwise from the tip. The control points on both sides of the widest place, at 0.72
    // of the height, lie straight above and below it, so the curves join there without a corner.
    cairo_move_to(cr, w / 2, 1);
    cairo_curve_to(cr, w * 0.62, h * 0.3, w - 1, h * 0.5, w - 1, h * 0.72);
    cairo_curve_to(cr, w - 1, h * 0.9, w * 0.75, h - 1, w / 2, h - 1);
    cairo_curve_to(cr, w * 0.25, h - 1, 1, h * 0.9, 1, h * 0.72);
    cairo_curve_to(cr, 1, h * 0.5, w * 0.38, h * 0.3, w / 2, 1);
    cairo_close_path(cr);
    fillPath(cr, s, 0, h);
    strokePath(cr, s);
}

void drawFlower(cairo_t* cr, const Style& s) {
    double r = std::min(s.w, s.h) / 2;
    source(cr, s.fill);
    // Petal centres lie at half of r and each petal has radius 0.45 r, so the flower reaches 0.95
    // r and stays in its box. Petals overlap and are filled one by one, so a see-through fill
    // looks denser where they meet.
    for (int k = 0; k < 5; ++k) {
        double a = -kPi / 2 + 2 * kPi * k / 5;
        cairo_arc(cr, s.w / 2 + r * 0.5 * std::cos(a), s.h / 2 + r * 0.5 * std::sin(a), r * 0.45, 0,
                  2 * kPi);
        cairo_fill(cr);
    }
    source(cr, s.hasFill2 ? s.fill2 : Rgba{1, 0.84, 0.3, 1});
    cairo_arc(cr, s.w / 2, s.h / 2, r * 0.3, 0, 2 * kPi);
    cairo_fill(cr);
}

// Faint dots over the whole picture, so that a moving background shows it moves.
void drawDots(cairo_t* cr, const Style& s) {
    Rgba c = s.hasEdge ? s.edge : shade(s.fill, 0.7);
    cairo_set_source_rgba(cr, c.r, c.g, c.b, 0.35);
    const double step = 64;
    int row = 0;
    // Rows are staggered: even rows have dots at x = 32, 96, 160 and odd rows at 64, 128, 192.
    for (double y = step / 2; y < s.h; y += step, ++row)
        for (double x = (row % 2 ? step : step / 2); x < s.w; x += step) {
            cairo_arc(cr, x, y, 7, 0, 2 * kPi);
            cairo_fill(cr);
        }
}

void drawLabel(cairo_t* cr, const Entry& e, const Asset& a, const Style& s) {
    // The asset's own numbers go into the label, so pictures made from one entry can be told
    // apart.
    std::string label = fillPlaceholders(e.text("label"), a.numbers);
    if (label.empty()) return;
    std::vector<std::string> lines;
    std::stringstream in(label);
    for (std::string line; std::getline(in, line);) lines.push_back(line);

    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    // The default shares out the height: two lines in a box 200 high get min(120, 64 / 2) = 32.
    // label is not empty here, so there is at least one line to divide by.
    double size = e.number("textsize", std::min(120.0, s.h * 0.32 / double(lines.size())));
    cairo_set_font_size(cr, size);
    double widest = 1;
    for (auto& line : lines) {
        cairo_text_extents_t t;
        cairo_text_extents(cr, line.c_str(), &t);
        widest = std::max(widest, t.x_advance);
    }
    cairo_font_extents_t f;
    cairo_font_extents(cr, &f);
    double block = f.height * lines.size();
    double fit = std::min({1.0, s.w * 0.84 / widest, s.h * 0.84 / block});
    size *= fit;
    cairo_set_font_size(cr, size);
    cairo_font_extents(cr, &f);
    block = f.height * lines.size();

    // labelat counts up from the bottom while cairo counts down: 0.25 in a box 200 high puts the
    // centre at y 150. The clamp below then keeps the block inside, or starts it at the top if it
    // is too high.
    double centreY = s.h * (1 - e.number("labelat", 0.5));
    double top = std::clamp(centreY - block / 2, 0.0, std::max(0.0, s.h - block));
    Rgba text = colourValue(e, "text", {1, 1, 1, 1});
    Rgba outline = colourValue(e, "outline", {0, 0, 0, 0.6});
    for (size_t i = 0; i < lines.size(); ++i) {
        cairo_text_extents_t t;
        cairo_text_extents(cr, lines[i].c_str(), &t);
        double x = (s.w - t.x_advance) / 2;
        double baseline = top + f.ascent + f.height * i + (f.height - f.ascent - f.descent) / 2;
        cairo_move_to(cr, x, baseline);
        // The letters are stroked first and filled on top, so only the outer half of the outline
        // stays visible and thin strokes are not eaten away. The fill also clears the path for the
        // next line.
        cairo_text_path(cr, lines[i].c_str());
        if (outline.a > 0) {
            source(cr, outline);
            cairo_set_line_width(cr, std::max(1.5, size / 9));
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            cairo_stroke_preserve(cr);
        }
        source(cr, text);
        cairo_fill(cr);
    }
}

// "cx,cy,w,h" of `key`: a box, its centre in the node's coordinates (x from
// the left edge, y up from the bottom edge, as the game places children).
struct Box {
    double cx, cy, w, h;
};
Box boxValue(const Entry& e, const char* key) {
    std::string v = e.text(key);
    Box b{};
    std::stringstream in(v);
    char comma;
    // An absent key reads as empty text and fails here too. Sizes must be above zero, because
    // cutHole() scales by them and a zero scale puts a cairo context into an error state for good.
    if (!(in >> b.cx >> comma >> b.cy >> comma >> b.w >> comma >> b.h) || b.w <= 0 || b.h <= 0)
        throw ManifestError(e.where + ": " + key + "=" + v + " is not cx,cy,w,h");
    return b;
}

// "cx,cy,w,h": a see-through window, its centre in the node's coordinates
// (x from the left edge, y up from the bottom edge, as the game places
// children). holeshape= rounds it: an oval (a face), or an arch (round on
// top and bottom, so that a window running off the picture's edge opens
// like the gap between two strands of hair).
void cutHole(cairo_t* cr, const Entry& e, const Style& s) {
    Box b = boxValue(e, "hole");
    std::string shape = e.text("holeshape");
    // Turns the centre, measured from the bottom, into a top edge measured from above: in a
    // picture 200 high, cy 150 with h 40 gives 200 - 150 - 20 = 30.
    double left = b.cx - b.w / 2, top = s.h - b.cy - b.h / 2;
    cairo_save(cr);
    // CLEAR erases what has been painted inside the shape, whatever the source colour. The outer
    // restore brings the normal operator back for a label that follows.
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    if (shape.empty() || shape == "rect") {
        cairo_rectangle(cr, left, top, b.w, b.h);
    } else if (shape == "oval") {
        cairo_save(cr);
        cairo_translate(cr, b.cx, s.h - b.cy);
        cairo_scale(cr, b.w / 2, b.h / 2);
        cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
        cairo_restore(cr);
    } else if (shape == "arch") {
        roundedPath(cr, left, top, b.w, b.h, std::min(b.w, b.h) / 2);
    } else {
        throw ManifestError(e.where + ": unknown holeshape \"" + shape + "\" (rect, oval, arch)");
    }
    cairo_fill(cr);
    cairo_restore(cr);
}

}  // namespace

Rgba colourValue(const Entry& e, std::string_view key, Rgba fallback) {
    if (!e.has(key)) return fallback;
    std::string v = e.text(key);
    if (v == "none") return {0, 0, 0, 0};
    if ((v.size() == 7 || v.size() == 9) && v[0] == '#') {
        double c[4] = {0, 0, 0, 1};
        bool ok = true;
        size_t channels = (v.size() - 1) / 2;  // 3, or 4 with alpha
        for (size_t i = 0; i < channels; ++i) {
            int hi = hexDigit(v[1 + 2 * i]), lo = hexDigit(v[2 + 2 * i]);
            // One bad digit spoils the whole value. The channel computed from a -1 is never used,
            // since only an ok value is returned. "#ff8000" gives 1, 0.502 and 0, with alpha left
            // at 1.
            ok = ok && hi >= 0 && lo >= 0;
            c[i] = (hi * 16 + lo) / 255.0;
        }
        if (ok) return {c[0], c[1], c[2], c[3]};
    }
    throw ManifestError(e.where + ": " + std::string(key) + "=" + v +
                        " is not a colour (#rrggbb, #rrggbbaa or none)");
}

void warmUpImages() {
    SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8));
    ContextPtr cr(cairo_create(surface.get()));
    cairo_select_font_face(cr.get(), "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    // Selecting a font alone does not load it; asking for a glyph does. The font must be the one
    // drawLabel() uses, or the warm-up would prepare the wrong one.
    cairo_text_path(cr.get(), "A");
}

// Draws in layers: shape, pattern, then label and hole. The styles are read first, in
// whole-picture terms, and narrowed to the box if there is one. Any bad value throws before a file
// is written.
void writeImage(const Entry& e, const Asset& a, const std::string& path) {
    ImageSize size = e.size();
    SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size.width, size.height));
    ContextPtr ctx(cairo_create(surface.get()));
    cairo_t* cr = ctx.get();

    Style s;
    s.w = size.width;
    s.h = size.height;
    s.fill = colourValue(e, "fill", {0.8, 0.8, 0.8, 1});
    s.hasFill2 = e.has("fill2");
    s.fill2 = colourValue(e, "fill2", s.fill);
    s.hasEdge = e.has("edge");
    s.edge = colourValue(e, "edge", shade(s.fill, 0.6));
    // The default is a thirtieth of the shorter side, at least 2, so 300 x 600 gives 10. It is
    // worked out before the box is applied and so follows the size of the whole picture.
    s.edgeWidth = e.number("edgewidth", std::max(2.0, std::min(s.w, s.h) / 30));

    if (e.has("head")) {
        std::stringstream in(e.text("head"));
        char comma;
        double cx, cy, r;
        if (!(in >> cx >> comma >> cy >> comma >> r) || r <= 0)
            throw ManifestError(e.where + ": head=" + e.text("head") + " is not cx,cy,r");
        s.headX = cx;
        s.headY = s.h - cy;
        s.headR = r;
    }

    // A picture as large as the screen with its shape in one part of it:
    // the shape, its pattern and its label go into the box.
    const Style whole = s;
    if (e.has("box")) {
        Box b = boxValue(e, "box");
        cairo_save(cr);
        // From here to the restore, (0, 0) is the box's top left corner, so the draw functions
        // need not know about boxes.
        cairo_translate(cr, b.cx - b.w / 2, s.h - b.cy - b.h / 2);
        // The head stays where the entry puts it in the whole picture.
        s.headX -= b.cx - b.w / 2;
        // Uses the picture's height, so it must come before s.h becomes the box's. In a picture
        // 200 high, a box with cy 150 and h 60 starts at 20, and a head at y 30 becomes 10.
        s.headY -= s.h - b.cy - b.h / 2;
        s.w = b.w;
        s.h = b.h;
    }

    std::string shape = e.text("shape");
    if (shape == "none") {
        // Nothing at all: a see-through picture that still has a size.
    } else if (shape == "rect") {
        drawRect(cr, s);
    } else if (shape == "rounded") {
        drawRounded(cr, s, 0.18);
    } else if (shape == "button") {
        drawButton(cr, s);
    } else if (shape == "circle") {
        drawEllipse(cr, s);
    } else if (shape == "star") {
        radialPolygon(cr, s, 5, 0.48, false);
    } else if (shape == "gear") {
        radialPolygon(cr, s, 8, 0.8, true);
    } else if (shape == "house") {
        drawHouse(cr, s);
    } else if (shape == "frame") {
        drawFrame(cr, s);
    } else if (shape == "glow") {
        drawGlow(cr, s);
    } else if (shape == "figure") {
        drawFigure(cr, s);
    } else if (shape == "bunting") {
        drawBunting(cr, s);
    } else if (shape == "cone") {
        drawCone(cr, s);
    } else if (shape == "stand") {
        drawStand(cr, s);
    } else if (shape == "flower") {
        drawFlower(cr, s);
    } else if (shape == "flame") {
        drawFlame(cr, s);
    } else {
        throw ManifestError(e.where + ": unknown shape \"" + shape + "\"");
    }

    std::string pattern = e.text("pattern");
    if (pattern == "dots") {
        drawDots(cr, s);
    } else if (!pattern.empty()) {
        throw ManifestError(e.where + ": unknown pattern \"" + pattern + "\" (dots)");
    }
    if (e.has("box")) {
        drawLabel(cr, e, a, s);
        cairo_restore(cr);
        // The hole is given in whole-picture coordinates, so it is cut after the restore and with
        // the unnarrowed style; it cuts through the label as well. Without a box the label comes
        // after the hole and stays whole.
        if (e.has("hole")) cutHole(cr, e, whole);
    } else {
        if (e.has("hole")) cutHole(cr, e, s);
        drawLabel(cr, e, a, s);
    }

    cairo_surface_flush(surface.get());
    // The status also reports a surface that could not be created, so that failure ends up here
    // too.
    cairo_status_t status = cairo_surface_write_to_png(surface.get(), path.c_str());
    if (status != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error(path + ": " + cairo_status_to_string(status));
}

}  // namespace art
