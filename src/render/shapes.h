// Drawn shapes (circles, squares, rectangles and ellipses, filled or white), the "~~~" symbol
// object with its repeats and multi-bar rest numbers, and the arpeggio sign. Qt-free.
#pragma once

#include <vector>

#include "render/canvas.h"
#include "render/clefs_signatures.h"

namespace nv {
struct Score;
struct Stave;
struct ScoreObject;
} // namespace nv

namespace nv::render {

// A shape's box in page units: circles and squares about their point, rectangles and ellipses
// right and down from it (whichever way their height points); sizes 5/8 on a small stave.
struct ShapeGeometry {
    enum Kind { Circle = 0, Square = 1, Rectangle = 2, Ellipse = 3 };
    int kind = Circle;
    double left = 0, top = 0, right = 0, bottom = 0;
    bool filled = false;
    bool white = false; // erases what lies under it on paper
};
// False for a kind the shape object does not know.
bool ShapeOf(const Stave& stave, const ScoreObject& o, ShapeGeometry& out);
void DrawShape(Canvas& canvas, const Score& score, int stave, int index, Colour c, bool xorMode);

// The glyphs of a "~~~" object: its glyph count + 1 times, each copy a step further on; for the
// multi-bar rest its count of bars above the stave in time-signature digits.
std::vector<PlacedGlyph> SymbolObjectGlyphs(const Stave& stave, const ScoreObject& o);
void DrawSymbolObject(Canvas& canvas, const Score& score, int stave, int index, Colour c, bool xorMode);

// The arpeggio: its segments stacked upwards a line space apart, with arrow heads where asked.
std::vector<PlacedGlyph> ArpeggioGlyphs(const Stave& stave, const ScoreObject& o);
void DrawArpeggio(Canvas& canvas, const Score& score, int stave, int index, Colour c, bool xorMode);

} // namespace nv::render
