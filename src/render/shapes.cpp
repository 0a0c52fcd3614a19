/*
 * Computes and draws three kinds of score object: shapes (circle, square, rectangle, ellipse), the
 * repeated-symbol object with an optional bar count, and the arpeggio. Each kind has a function
 * that turns the object into a box or a list of placed glyphs. It also has a Draw function that
 * finds the object, returns early when ObjectColour declines it, and paints the result. Shapes are
 * painted one way on a high-resolution canvas, where a white shape becomes paper, and another way
 * on the screen, where it shows in the erase colour.
 */
#include "render/shapes.h"

#include <algorithm>

#include "model/score.h"
#include "render/geometry.h"
#include "render/note_geometry.h"
#include "render/symbols.h"

namespace nv::render {

namespace {

// kBarsRest is the symbol glyph that gets a bar count in SymbolObjectGlyphs; the twiddle codes are
// the arpeggio's plain segment and its arrow-ended forms.
constexpr int kBarsRest = 137;
constexpr int kTwiddle = 157, kTwiddleUp = 240, kTwiddleDown = 241;

// Uses the same bounds as DrawObject and returns nullptr outside them.
const ScoreObject* ObjectAt(const Score& score, int stave, int index) {
    if (stave < 1 || stave > score.Nstaves()) return nullptr;
    const Stave& st = score.staves[stave];
    if (index < 1 || index > std::min<int>(st.Nobjec, kSlots - 1)) return nullptr;
    return &st.Objects[index];
}

// Every glyph in the list is drawn at the same size, given by small.
void Stamp(Canvas& canvas, const std::vector<PlacedGlyph>& glyphs, Colour c, bool xorMode, bool small) {
    for (const PlacedGlyph& g : glyphs) DrawSymbol(canvas, g.glyph, g.x, g.y, c, xorMode, small);
}

// The outline of a box `pen` units thick, inside it.
void Frame(Canvas& canvas, const ShapeGeometry& g, double pen, Colour c, bool xorMode) {
    // Top and bottom bars span the full width, while the side bars run only between them. This way
    // no area is painted twice, which under xor drawing would cancel itself.
    canvas.fillRect(g.left, g.top, g.right, g.top + pen, c, xorMode);
    canvas.fillRect(g.left, g.bottom - pen, g.right, g.bottom, c, xorMode);
    canvas.fillRect(g.left, g.top + pen, g.left + pen, g.bottom - pen, c, xorMode);
    canvas.fillRect(g.right - pen, g.top + pen, g.right, g.bottom - pen, c, xorMode);
}

} // namespace

bool ShapeOf(const Stave& st, const ScoreObject& o, ShapeGeometry& g) {
    g.kind = o.shape.Kind;
    // Kinds above Ellipse are rejected before any box is set.
    if (g.kind > ShapeGeometry::Ellipse) return false;
    g.filled = o.shape.Filled != 0;
    g.white = o.shape.White != 0;
    int size = o.shape.Size, height = o.shape.Height;
    // MulDiv scales sizes on a small stave by 5/8: a size of 16 becomes 10.
    if (st.isSmall()) {
        size = MulDiv(size, 5, 8);
        height = MulDiv(height, 5, 8);
    }
    // Circles and squares use the absolute size as a half-width about the point, so size -6 at x
    // 100 gives 94..106. Rectangles and ellipses run from the point by size and height, and
    // min/max order the edges. So x 100 with size -20 gives 80..100.
    if (g.kind == ShapeGeometry::Circle || g.kind == ShapeGeometry::Square) {
        const int r = std::abs(size);
        g.left = o.X - r, g.right = o.X + r, g.top = o.Y - r, g.bottom = o.Y + r;
    } else {
        const int x = o.X, y = o.Y;
        g.left = std::min(x, x + size), g.right = std::max(x, x + size);
        g.top = std::min(y, y + height), g.bottom = std::max(y, y + height);
    }
    return true;
}

void DrawShape(Canvas& canvas, const Score& score, int stave, int index, Colour c, bool xorMode) {
    const ScoreObject* o = ObjectAt(score, stave, index);
    if (!o || !ObjectColour(canvas, *o, c)) return;
    ShapeGeometry g;
    // A box with zero width or zero height draws nothing.
    if (!ShapeOf(score.staves[stave], *o, g) || g.right <= g.left || g.bottom <= g.top) return;
    const bool round = g.kind == ShapeGeometry::Circle || g.kind == ShapeGeometry::Ellipse;
    const PointF centre{(g.left + g.right) / 2, (g.top + g.bottom) / 2};
    const double rx = (g.right - g.left) / 2, ry = (g.bottom - g.top) / 2;
    // The high-resolution path ignores xorMode and draws with a pen of 2/3 unit. On a paper-only
    // canvas it draws only when the colour is Ink.
    if (canvas.highRes()) {
        if (canvas.paperOnly() && c != Colour::Ink) return;
        if (g.white) {
            // Paper over whatever was drawn before it.
            if (round)
                canvas.ellipse(centre, rx, ry, 0, true, Colour::Paper, false);
            else
                canvas.fillRect(g.left, g.top, g.right, g.bottom, Colour::Paper, false);
            return;
        }
        const double pen = 2.0 / 3; // two printer pixels
        if (round) {
            // A filled shape gets its fill first and then its outline, so its edge matches that of
            // an unfilled one.
            if (g.filled) canvas.ellipse(centre, rx, ry, 0, true, c, false);
            canvas.ellipse(centre, rx, ry, pen, false, c, false);
        } else {
            if (g.filled) canvas.fillRect(g.left, g.top, g.right, g.bottom, c, false);
            Frame(canvas, g, pen, c, false);
        }
        return;
    }
    // On the screen a white shape shows in the erase colour, covering what it will erase.
    if (g.white && c == Colour::Ink) c = Colour::Erase;
    // On the screen a white shape is always filled. Round shapes always get a 1-unit outline as
    // well, but a filled rectangle gets no frame because the fill already covers it.
    const bool fill = g.filled || g.white;
    if (round) {
        if (fill) canvas.ellipse(centre, rx, ry, 0, true, c, xorMode);
        canvas.ellipse(centre, rx, ry, 1, false, c, xorMode);
    } else {
        if (fill)
            canvas.fillRect(g.left, g.top, g.right, g.bottom, c, xorMode);
        else
            Frame(canvas, g, 1, c, xorMode);
    }
}

// Draws Repeats + 1 copies. Each step adds StepX to x and StepY in stave units before StaveY
// converts to page y. For example, Repeats 2 with StepX 10 puts copies at X, X+10 and X+20.
std::vector<PlacedGlyph> SymbolObjectGlyphs(const Stave& st, const ScoreObject& o) {
    std::vector<PlacedGlyph> out;
    const int copies = o.tilde.Repeats + 1;
    const int dx = o.tilde.StepX, dy = o.tilde.StepY;
    for (int k = 0; k < copies; ++k) out.push_back({o.Glyph, o.X + k * dx, StaveY(st, o.Y + k * dy)});
    const int bars = o.tilde.Bars;
    // Only the bars-rest glyph with at least one bar gets a number. The number sits at the
    // object's own X, not shifted by the repeats.
    if (o.Glyph == kBarsRest && bars >= 1) {
        // The count stands above the stave: the digits' foot four units over the top line, or the
        // small digits' centre eight units over it.
        const int y = TopLineY(st) - (st.isSmall() ? 8 : 4);
        for (const PlacedGlyph& g : NumberGlyphs(bars, o.X, y, st.isSmall())) out.push_back(g);
    }
    return out;
}

void DrawSymbolObject(Canvas& canvas, const Score& score, int stave, int index, Colour c, bool xorMode) {
    const ScoreObject* o = ObjectAt(score, stave, index);
    if (!o || !ObjectColour(canvas, *o, c)) return;
    const Stave& st = score.staves[stave];
    Stamp(canvas, SymbolObjectGlyphs(st, *o), c, xorMode, st.isSmall());
}

std::vector<PlacedGlyph> ArpeggioGlyphs(const Stave& st, const ScoreObject& o) {
    std::vector<PlacedGlyph> out;
    // The segment count is clamped to 1..127, so a count of 0 or less still draws one segment.
    const int count = std::clamp<int>(o.arpeggio.Bends, 1, 127);
    const bool arrowUp = o.arpeggio.ArrowUp != 0, arrowDown = o.arpeggio.ArrowDown != 0;
    // Segments start 2 units right of the object and 6 units (4 on a small stave) below its stave
    // position; each later segment is one line spacing higher.
    const int x = o.X + 2;
    const int y0 = StaveY(st, o.Y) + (st.isSmall() ? 4 : 6);
    const int spacing = SpacingOf(st);
    for (int i = 0; i < count; ++i) {
        int g = kTwiddle;
        // The up arrow replaces the top segment and the down arrow the bottom one. With a single
        // segment and both arrows set, only the up arrow is drawn, because it is checked first.
        if (i == count - 1 && arrowUp)
            g = kTwiddleUp;
        else if (i == 0 && arrowDown)
            g = kTwiddleDown;
        out.push_back({g, x, y0 - i * spacing});
    }
    return out;
}

void DrawArpeggio(Canvas& canvas, const Score& score, int stave, int index, Colour c, bool xorMode) {
    const ScoreObject* o = ObjectAt(score, stave, index);
    if (!o || !ObjectColour(canvas, *o, c)) return;
    const Stave& st = score.staves[stave];
    Stamp(canvas, ArpeggioGlyphs(st, *o), c, xorMode, st.isSmall());
}

} // namespace nv::render
