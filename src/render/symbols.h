// Stamping glyphs on the page.
#pragma once

#include "render/canvas.h"

namespace nv::render {

// Draws glyph `code` (or a picture id) with its reference point at page point (x, y), after the
// code's anchor offset. When printing the colour is ink whatever is asked and there is no XOR.
void DrawSymbol(Canvas& canvas, int code, int x, int y, Colour c, bool xorMode, bool small,
                double scale = 1.0);

// A picture at a page point that may fall between units when printing (flags on printed stems).
void DrawPicture(Canvas& canvas, int id, double x, double y, Colour c, bool xorMode, bool small,
                 double scale = 1.0);

// The mark on the anchor points of curves and attached objects: screen only, no anchor offset.
void DrawAnchorMark(Canvas& canvas, int x, int y, Colour c = Colour::Anchor);

} // namespace nv::render
