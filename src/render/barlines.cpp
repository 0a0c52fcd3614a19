#include "render/barlines.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "model/score.h"
#include "render/geometry.h"
#include "render/glyph_table.h"
#include "render/note_geometry.h"
#include "render/symbols.h"
#include "render/texts.h"

namespace nv::render {

namespace {

constexpr int kDottedBarline = 224, kHalfBarline = 225;

int LastSlot(const Stave& st) {
    return std::min<int>(st.Nobjec, kSlots - 1);
}

// A vertical bar `width` units wide from its left edge x, covering the stave-line rows of yTop and
// yBottom: on the screen, whose lines lie one pixel above their y, one row higher; when printing,
// reaching over the three-pixel lines.
void Vertical(Canvas& canvas, double x, int yTop, int yBottom, double width, Colour c, bool xorMode) {
    if (yBottom < yTop) std::swap(yTop, yBottom);
    if (canvas.highRes()) {
        if (canvas.paperOnly() && c != Colour::Ink) return;
        canvas.fillRect(x, yTop - 1.0 / 3, x + width, yBottom + 2.0 / 3, c, false);
    } else {
        canvas.fillRect(x, yTop - 1, x + width, yBottom, c, xorMode);
    }
}

// The system line: one screen pixel, or a thin barline when printed, centred on the stave lines'
// left end.
void Hairline(Canvas& canvas, int x, int yTop, int yBottom, Colour c) {
    const double thin = kBarlineProportions.thin * 8;
    if (canvas.highRes())
        Vertical(canvas, x + 1.0 / 6 - thin / 2, yTop, yBottom, thin, c, false);
    else
        Vertical(canvas, x, yTop, yBottom, 1.0, c, false);
}

// The reach of a stave for barlines: its top and bottom lines, a space either side of a one-line
// stave so that its barlines show.
void BarReach(const Stave& st, int& top, int& bottom) {
    top = TopLineY(st);
    bottom = BottomLineY(st);
    if (top == bottom) {
        top -= SpacingOf(st);
        bottom += SpacingOf(st);
    }
}

Colour StaveColour(const Stave& st, Colour c) {
    // Furniture of staves whose lines are hidden never prints.
    return st.Invisible && c == Colour::Ink ? Colour::Nonprinting : c;
}

void DrawBarlineOnStave(Canvas& canvas, const Stave& st, const BarlineShape& shape, int x, Colour c,
                        bool xorMode, const Stave* through) {
    c = StaveColour(st, c);
    int top, bottom;
    BarReach(st, top, bottom);
    if (!shape.glyphOffsets.empty()) {
        for (int dx : shape.glyphOffsets)
            DrawSymbol(canvas, shape.glyph, x + dx, st.Ycoord, c, xorMode, st.isSmall());
        return;
    }
    int end = bottom;
    if (through) {
        int nextTop, nextBottom;
        BarReach(*through, nextTop, nextBottom);
        end = nextTop;
    }
    for (const auto& b : shape.bars) Vertical(canvas, x + b.offset, top, end, b.width, c, xorMode);
    // The dots in the two middle spaces, centred between the lines as they are drawn, sized by
    // the stave's line spacing.
    const int half = HalfSpacingOf(st);
    const double shift = canvas.highRes() ? 1.0 / 6 : -0.5;
    const double r = shape.dotDiameter / 2 * SpacingOf(st) / 8.0;
    for (double dx : shape.dots)
        for (int side = -1; side <= 1; side += 2)
            canvas.ellipse({x + dx, st.Ycoord + side * half + shift}, r, r, 0, true, c, xorMode);
}

int BarNumberTop(const Score& score, const Stave& st, const Canvas& canvas, const TextStyle& face) {
    const double h = canvas.textMetrics(face).height() * face.squeeze;
    double top = st.Ycoord - 2 * SpacingOf(st) - h;
    if (score.header.BoxedBarNumbers) top -= 3;
    return static_cast<int>(std::lround(top));
}

} // namespace

BarlineShape BarlineShapeOf(int style) {
    // In units: a line space is eight. Each style keeps its ink about where the barline has always
    // stood and inside the room the spacing keeps for it (the neaten's barline spans): the single
    // barline centred on x, the double ending at x, the final and repeat barlines' thick bars where
    // they were, the thick bar between two repeats a little right of x, where its room lies.
    constexpr double sp = 8;
    const BarlineProportions& p = kBarlineProportions;
    const double thin = p.thin * sp, thick = p.thick * sp, sep = p.separation * sp;
    const double dot = p.dot * sp, toDot = p.dotGap * sp + dot / 2;
    BarlineShape s;
    switch (style) {
    case 1: // double
        s.bars = {{-2 * thin - sep, thin}, {-thin, thin}};
        break;
    case 2: // start repeat: thick, thin, dots
        s.bars = {{-4, thick}, {-4 + thick + sep, thin}};
        s.dots = {-4 + thick + sep + thin + toDot};
        break;
    case 3: // end repeat: dots, thin, thick
        s.bars = {{6 - thick - sep - thin, thin}, {6 - thick, thick}};
        s.dots = {6 - thick - sep - thin - toDot};
        break;
    case 4: { // end and start repeat about one thick bar
        const double left = -1.2, right = left + thick;
        s.bars = {{left - sep - thin, thin}, {left, thick}, {right + sep, thin}};
        s.dots = {left - sep - thin - toDot, right + sep + thin + toDot};
        break;
    }
    case 5: // final: thin, thick
        s.bars = {{1 - thick - sep - thin, thin}, {1 - thick, thick}};
        break;
    case 6:
        // The glyph is centred where a single barline stands.
        s.glyph = kDottedBarline;
        s.glyphOffsets = {0};
        break;
    case 7:
        s.glyph = kDottedBarline;
        s.glyphOffsets = {-3, 2};
        break;
    case 8:
        s.glyph = kHalfBarline;
        s.glyphOffsets = {0};
        break;
    default:
        s.bars = {{-thin / 2, thin}};
        break;
    }
    if (!s.dots.empty()) s.dotDiameter = dot;
    return s;
}

void DrawBarNumber(Canvas& canvas, const Score& score, int stave, int number, int x, Colour c, bool xorMode) {
    if (number < 2 || stave < 1 || stave > score.Nstaves()) return;
    const Stave& st = score.staves[stave];
    const TextStyle face = FontStyle(score.header.BarNumberFont, canvas.pixelsPerUnit(), st.isSmall());
    const std::string text = std::to_string(number);
    const double width = MeasureText(canvas, text, face).width;
    DrawText(canvas, text, face, x - width / 2, BarNumberTop(score, st, canvas, face), c, xorMode,
             score.header.BoxedBarNumbers);
}

void DrawBarline(Canvas& canvas, const Score& score, int stave, int index, Colour c, bool xorMode) {
    if (stave < 1 || stave > score.Nstaves()) return;
    const Stave& st = score.staves[stave];
    if (index < 1 || index > LastSlot(st)) return;
    const ScoreObject& o = st.Objects[index];
    if (!ObjectColour(canvas, o, c)) return;
    const BarlineShape shape = BarlineShapeOf(o.barline.Style);
    const bool independent = o.barline.Independent != 0;
    const StaveTable::Range sys = score.staves.SystemOf(stave);
    const int first = stave, last = (!independent && sys.first == stave) ? sys.last : stave;
    for (int s = first; s <= last; ++s) {
        const Stave& at = score.staves[s];
        const Stave* through = (s < last && at.BarlineThrough) ? &score.staves[s + 1] : nullptr;
        DrawBarlineOnStave(canvas, at, shape, o.X, c, xorMode, through);
    }
    if (o.barline.NumberShown) DrawBarNumber(canvas, score, stave, o.barline.Number, o.X, c, xorMode);
}

void DrawStaveFurniture(Canvas& canvas, const Score& score, int stave, Colour c) {
    if (stave < 1 || stave > score.Nstaves()) return;
    const StaveTable& t = score.staves;
    const Stave& st = t[stave];
    const Stave* next = stave < score.Nstaves() ? &t[stave + 1] : nullptr;
    const Stave* prev = stave > 1 ? &t[stave - 1] : nullptr;
    const Colour own = StaveColour(st, c);

    // The system line, continued down to the next stave of the system.
    const bool joined = st.JoinNext || (prev && prev->JoinNext);
    if (st.Lines > 1 && (st.Bracket || st.BraceNext || joined))
        Hairline(canvas, st.LeftX, TopLineY(st), BottomLineY(st), own);
    if (st.JoinNext && next) Hairline(canvas, st.LeftX, BottomLineY(st), TopLineY(*next), own);

    if (st.FullEndBar && st.JoinNext && next)
        Vertical(canvas, st.RightX - kBarlineProportions.thin * 4, st.Ycoord - 2 * SpacingOf(st) + 1,
                 next->Ycoord + 2 * SpacingOf(*next), kBarlineProportions.thin * 8, own, false);

    // The bracket: hooks on its first and last staves, its bar down through the staves between.
    if (st.Bracket && !(prev && prev->BracketNext))
        DrawSymbol(canvas, 42, st.LeftX, TopLineY(st) + 16, own, false, false);
    if (st.Bracket && !st.BracketNext)
        DrawSymbol(canvas, 43, st.LeftX, BottomLineY(st) - 16, own, false, false);
    if (st.BracketNext && next)
        Vertical(canvas, st.LeftX - 1 - kBarlineProportions.bracket * 8, TopLineY(st), BottomLineY(*next),
                 kBarlineProportions.bracket * 8, own, false);

    // A page break forced after this stave, marked across the screen page.
    if (st.ForcedBk && !canvas.paperOnly()) {
        const int width = static_cast<int>(std::lround(score.page.musicWidth() * 32.0 / score.StvSiz));
        DrawLine(canvas, 0, st.MaxY, width, st.MaxY, 2, Colour::Nonprinting, false);
    }

    // The bar number at the start of a system, on its first stave.
    if (!t.StartsSystem(stave) || st.StartBar < 2) return;
    const int position = score.header.BarNumberPosition;
    const bool shown =
        ((position == 1 || position == 2) && st.ShowBarNumbers) || (position == 3 && st.ShowStartBarNumber);
    if (!shown) return;
    Colour numberColour = own;
    if (numberColour == Colour::Ink && !canvas.paperOnly()) numberColour = Colour::UniversalText;
    const TextStyle face = FontStyle(score.header.BarNumberFont, canvas.pixelsPerUnit(), st.isSmall());
    const std::string text = std::to_string(st.StartBar);
    if (position == 2) {
        // Left of the stave, clear of a brace or bracket, centred on the stave.
        const TextBox box = MeasureText(canvas, text, face);
        const int right = st.LeftX - ((st.Bracket || st.BraceNext || (prev && prev->BraceNext)) ? 14 : 4);
        DrawText(canvas, text, face, right - box.width, st.Ycoord - box.height / 2, numberColour, false,
                 score.header.BoxedBarNumbers);
    } else {
        // Right of the system line, clear of a bracket's hook.
        DrawText(canvas, text, face, st.LeftX + 6, BarNumberTop(score, st, canvas, face), numberColour, false,
                 score.header.BoxedBarNumbers);
    }
}

std::vector<PointF> BraceOutline(double top, double bottom, double x0, double width) {
    std::vector<PointF> outline;
    if (bottom <= top) return outline;
    const double span = bottom - top;
    // g runs from 0 at either end to 1 at the tip. The spine m + r sweeps out from x0, steadies,
    // and points at the tip; o is half the thickness beyond the thinnest, swelling between.
    // `edge` is half the thickness at the ends and the tip.
    constexpr double edge = 0.3;
    auto offsets = [&](double y, double& outer, double& inner) {
        const double t = 2.0 * (y - top) / span;
        const double g = t <= 1 ? t : 2 - t;
        const double m = 2 * g * (g - 0.5) * (g - 1);
        const double o = -0.2 * g * (g - 1);
        const double r = 0.2 * g;
        outer = x0 - (m + o + r) * width / 0.2 - edge;
        inner = x0 - (m - o + r) * width / 0.2 + edge;
    };
    // A quarter of a unit a step, and a step at the tip exactly, so that no facet shows.
    const int half = std::max(8, static_cast<int>(std::ceil(2 * span)));
    const int steps = 2 * half;
    outline.reserve(2 * static_cast<size_t>(steps) + 2);
    for (int i = 0; i <= steps; ++i) {
        double outer, inner;
        offsets(top + span * i / steps, outer, inner);
        outline.push_back({outer, top + span * i / steps});
    }
    for (int i = steps; i >= 0; --i) {
        double outer, inner;
        offsets(top + span * i / steps, outer, inner);
        outline.push_back({inner, top + span * i / steps});
    }
    return outline;
}

void DrawBraces(Canvas& canvas, const Score& score, int first, int last, Colour c) {
    const StaveTable& t = score.staves;
    first = std::max(first, 1);
    last = std::min(last, score.Nstaves());
    for (int s = first; s <= last; ++s) {
        const Stave& st = t[s];
        if (!st.BraceNext || (s > first && t[s - 1].BraceNext)) continue;
        int e = s + 1;
        while (e < score.Nstaves() && t[e].BraceNext) ++e;
        if (e > score.Nstaves()) continue;
        const Stave& end = t[e];
        const int x0 = st.LeftX - ((st.Bracket || end.Bracket) ? 6 : 2);
        const Colour colour = StaveColour(st, c);
        if (canvas.paperOnly() && colour != Colour::Ink) continue;
        // On the screen the ends meet the stave lines, which are drawn a pixel above their y; when
        // printing they reach over the lines' three pixels.
        const double lift = canvas.highRes() ? 1.0 / 3 : 1;
        const std::vector<PointF> outline =
            BraceOutline(TopLineY(st) - lift, BottomLineY(end) - lift + 1, x0, 8);
        canvas.polygon(outline.data(), static_cast<int>(outline.size()), colour, false);
    }
}

} // namespace nv::render
