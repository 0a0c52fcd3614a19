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

// The hairline of the system line: one screen pixel, or one unit when printed, centred on x.
void Hairline(Canvas& canvas, int x, int yTop, int yBottom, Colour c) {
    Vertical(canvas, canvas.highRes() ? x - 1.0 / 3 : x, yTop, yBottom, 1.0, c, false);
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
    const int half = HalfSpacingOf(st);
    const double shift = canvas.highRes() ? 1.0 / 6 : -0.5;
    for (int dx : shape.dots)
        for (int side = -1; side <= 1; side += 2)
            canvas.ellipse({x + dx + 0.5, st.Ycoord + side * half + shift}, 1, 1, 0, true, c, xorMode);
}

int BarNumberTop(const Score& score, const Stave& st, const Canvas& canvas, const TextStyle& face) {
    const double h = canvas.textMetrics(face).height() * face.squeeze;
    double top = st.Ycoord - 2 * SpacingOf(st) - h;
    if (score.header.BoxedBarNumbers) top -= 3;
    return static_cast<int>(std::lround(top));
}

} // namespace

BarlineShape BarlineShapeOf(int style) {
    BarlineShape s;
    switch (style) {
    case 1:
        s.bars = {{-6, 2}, {-2, 2}};
        break;
    case 2:
        s.bars = {{-4, 5}, {4, 1}};
        s.dots = {9};
        break;
    case 3:
        s.bars = {{-2, 1}, {1, 5}};
        s.dots = {-6};
        break;
    case 4:
        s.bars = {{-5, 1}, {-2, 5}, {6, 1}};
        s.dots = {-9, 11};
        break;
    case 5:
        s.bars = {{-8, 2}, {-4, 5}};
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
        s.bars = {{-1, 2}};
        break;
    }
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
        Vertical(canvas, st.RightX - 1, st.Ycoord - 2 * SpacingOf(st) + 1,
                 next->Ycoord + 2 * SpacingOf(*next), 2, own, false);

    // The bracket: hooks on its first and last staves, its bar down through the staves between.
    if (st.Bracket && !(prev && prev->BracketNext))
        DrawSymbol(canvas, 42, st.LeftX, TopLineY(st) + 16, own, false, false);
    if (st.Bracket && !st.BracketNext)
        DrawSymbol(canvas, 43, st.LeftX, BottomLineY(st) - 16, own, false, false);
    if (st.BracketNext && next)
        Vertical(canvas, st.LeftX - 5, TopLineY(st), BottomLineY(*next), 4, own, false);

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

std::vector<BraceRow> BraceRows(int top, int bottom, int x0, int factor) {
    std::vector<BraceRow> rows;
    if (bottom <= top) return rows;
    const double span = bottom - top;
    rows.reserve(static_cast<size_t>(bottom - top + 1));
    for (int y = top; y <= bottom; ++y) {
        const double t = 2.0 * (y - top) / span;
        const double g = t <= 1 ? t : 2 - t;
        const double m = 2 * g * (g - 0.5) * (g - 1);
        const double o = -0.2 * g * (g - 1);
        const double r = 0.2 * g;
        const int left = x0 - static_cast<int>(std::lround((m + o + r) * factor)) - 1;
        const int right = x0 - static_cast<int>(std::lround((r + m - o) * factor));
        rows.push_back({y, left, std::max(right, left + 1)});
    }
    return rows;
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
        const int ppu = canvas.pixelsPerUnit();
        if (ppu > 1 && colour != Colour::Ink) continue;
        // On the screen the rows move up with the stave lines.
        const int lift = ppu > 1 ? 0 : 1;
        for (const BraceRow& row :
             BraceRows(TopLineY(st) * ppu, BottomLineY(end) * ppu, x0 * ppu, 40 * ppu)) {
            const double y = double(row.y) / ppu - lift;
            canvas.fillRect(double(row.left) / ppu, y, double(row.right) / ppu, y + 1.0 / ppu, colour, false);
        }
    }
}

} // namespace nv::render
