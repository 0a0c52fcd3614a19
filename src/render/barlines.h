// Barlines of every style across their system, bar numbers, and the stave furniture that is not
// an object: the system line, the full end bar, brackets and braces. Qt-free.
#pragma once

#include <vector>

#include "render/canvas.h"

namespace nv {
struct Score;
}

namespace nv::render {

// The proportions of barlines, brackets and repeat dots, in line spaces of a normal stave.
struct BarlineProportions {
    double thin;       // a single barline, the thin bar of a double, final or repeat barline
    double thick;      // the thick bar of a final or repeat barline
    double separation; // the white between the two bars of a double, final or repeat barline
    double dot;        // the diameter of a repeat dot
    double dotGap;     // the white between a repeat's thin bar and its dots
    double bracket;    // the bar of a bracket
};
constexpr BarlineProportions kBarlineProportions{0.16, 0.5, 0.3, 0.45, 0.3, 0.5};

// The pieces of a barline about its x: vertical bars (offset of their left edge, width in
// units), repeat dots (their centres' x offsets, diameter in units) and, for the dotted and half
// styles, glyphs.
struct BarlineShape {
    struct Bar {
        double offset;
        double width;
    };
    std::vector<Bar> bars;
    std::vector<double> dots;
    double dotDiameter = 0;
    std::vector<int> glyphOffsets;
    int glyph = 0;
};
// Styles beyond the menu's (0..8) are drawn as a single barline.
BarlineShape BarlineShapeOf(int style);

// A barline object. A system barline of the first stave of a system is drawn on every stave of
// the system, continued between staves that have barline-through; on any other stave, and an
// independent barline, only on its own stave. Then its bar number, when it shows one.
void DrawBarline(Canvas& canvas, const Score& score, int stave, int index, Colour c, bool xorMode);

// A bar number centred on x above the stave, in the bar-number font (boxed when the score says).
void DrawBarNumber(Canvas& canvas, const Score& score, int stave, int number, int x, Colour c, bool xorMode);

// The system line, the full end bar, the bracket's hooks and bar, the bar number shown at the
// start of a system, and on the screen the mark of a page break forced after the stave.
void DrawStaveFurniture(Canvas& canvas, const Score& score, int stave, Colour c);

// The outline of a brace from `top` to `bottom` whose ends lie against x0 and whose tip points
// `width` left of it at mid-height (page units): down its outer edge and back up its inner one,
// thin at its ends and tip, about half a space thick between. Empty when it has no height.
std::vector<PointF> BraceOutline(double top, double bottom, double x0, double width);
// Braces over the staves first..last: each from the top line of a stave with brace-next to the
// bottom line of the first stave after it without.
void DrawBraces(Canvas& canvas, const Score& score, int first, int last, Colour c);

} // namespace nv::render
