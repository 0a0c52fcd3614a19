/*
 * Stamps glyphs and pictures on a canvas: on a paper-only canvas every glyph goes in ink without
 * XOR, and the anchor mark is left out.
 */
#include "render/symbols.h"

#include "render/glyph_table.h"

namespace nv::render {

void DrawSymbol(Canvas& canvas, int code, int x, int y, Colour c, bool xorMode, bool small, double scale) {
    // The integer page point is shifted by the code's screen anchor offset before it becomes the
    // request's double coordinates.
    Offset o = ScreenAnchorOffset(code);
    GlyphRequest g{code, double(x + o.dx), double(y + o.dy), small, scale};
    if (canvas.paperOnly())
        canvas.glyph(g, Colour::Ink, false);
    else
        canvas.glyph(g, c, xorMode && canvas.canXor());
}

void DrawPicture(Canvas& canvas, int id, double x, double y, Colour c, bool xorMode, bool small,
                 double scale) {
    // No anchor offset is added here, so fractional coordinates reach the canvas as given.
    GlyphRequest g{id, x, y, small, scale};
    if (canvas.paperOnly())
        canvas.glyph(g, Colour::Ink, false);
    else
        canvas.glyph(g, c, xorMode && canvas.canXor());
}

void DrawAnchorMark(Canvas& canvas, int x, int y, Colour c) {
    if (canvas.paperOnly()) return;
    canvas.glyph(GlyphRequest{picture::kAnchorMark, double(x), double(y), false, 1.0}, c, false);
}

} // namespace nv::render
