// Barlines of every style across their system, bar numbers, and the stave furniture that is not
// an object: the system line, the full end bar, brackets and braces. Qt-free.
#pragma once

#include <vector>

#include "render/canvas.h"

namespace nv {
struct Score;
}

namespace nv::render {

// The pieces of a barline about its x: vertical bars (offset of their left edge, width in
// units), repeat dots (their x offsets) and, for the dotted and half styles, glyphs.
struct BarlineShape {
    struct Bar {
        int offset;
        int width;
    };
    std::vector<Bar> bars;
    std::vector<int> dots;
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

// One row of a brace: the units from `left` up to but not including `right`, in device pixels.
struct BraceRow {
    int y;
    int left;
    int right;
};
// The rows of a brace from device row `top` to `bottom` whose tip points left of x0 (device
// pixels), `factor` 40 on the screen and 120 when printing; none when it has no height.
std::vector<BraceRow> BraceRows(int top, int bottom, int x0, int factor);
// Braces over the staves first..last: each from the top line of a stave with brace-next to the
// bottom line of the first stave after it without.
void DrawBraces(Canvas& canvas, const Score& score, int first, int last, Colour c);

} // namespace nv::render
