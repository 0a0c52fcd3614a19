#include "render/ties.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "model/engraving.h"
#include "model/score.h"
#include "render/chord_layout.h"
#include "render/geometry.h"
#include "render/note_geometry.h"

namespace nv::render {

namespace {

// Ties start and end level with the head plus four units.
constexpr int kTieDrop = 4;
// A tie's thickness at its ends and in its middle, in line spaces: between what the finest
// engraved pages show (0.07 to 0.1 at the ends, 0.17 to 0.22 in the middle).
constexpr double kTieEndThickness = 0.1, kTieMidThickness = 0.2;
// The inner control points of a tie's Béziers lie this fraction of its width in from its ends.
constexpr double kTieInset = 0.2;

int LastSlot(const Stave& st) {
    return std::min<int>(st.Nobjec, kSlots - 1);
}

// Where the music of a stave starts before the note: after the clef, key and time signatures
// that precede it.
int MusicStartBefore(const Stave& st, int index) {
    int x = st.LeftX;
    for (int k = 1; k < index && k <= LastSlot(st); ++k) {
        const ScoreObject& o = st.Objects[k];
        int half = -1;
        switch (o.Type) {
        case ObjectType::Clef:
            half = o.clef.Small ? 8 : 12;
            break;
        case ObjectType::Keysig:
            half = 4 * std::abs(o.keysig.Key) + 2;
            break;
        case ObjectType::Timesig:
        case ObjectType::CommonTime:
            half = 8;
            break;
        default:
            break;
        }
        if (half >= 0) x = o.X + half;
    }
    return x;
}

PointF Bezier(PointF p0, PointF p1, PointF p2, PointF p3, double t) {
    const double u = 1 - t;
    const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    return {a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y};
}

// The fraction of the tie's rise reached where the tie is `f` of its width along: both control
// points stand at the same height, so the rise is 4t(1 - t) of the apex's at parameter t, and x
// is found by halving.
double RiseAt(double f) {
    double lo = 0, hi = 1;
    for (int i = 0; i < 30; ++i) {
        const double t = (lo + hi) / 2;
        const double x =
            3 * (1 - t) * (1 - t) * t * kTieInset + 3 * (1 - t) * t * t * (1 - kTieInset) + t * t * t;
        (x < f ? lo : hi) = t;
    }
    const double t = (lo + hi) / 2;
    return 4 * t * (1 - t);
}

// The stave lines' rows: y of each line from the top one down.
std::vector<int> LineRows(const Stave& st) {
    std::vector<int> rows;
    const int spacing = SpacingOf(st);
    for (int y = TopLineY(st); spacing > 0 && y <= BottomLineY(st); y += spacing) rows.push_back(y);
    return rows;
}

} // namespace

int TieHeight(int x1, int x2, int spacing) {
    const int w = std::abs(x2 - x1);
    const int quarter = spacing / 4;
    if (w < 6) return quarter;
    if (w > 100) return spacing + 1;
    return quarter + MulDiv(spacing - quarter + 1, w - 6, 94);
}

double TieThickness(double spacing) {
    return kTieMidThickness * spacing;
}

double TieApexClearOfLines(double endY, double height, bool over, double thickness,
                           const std::vector<int>& lines, double least) {
    const double dir = over ? -1.0 : 1.0;
    // A stave line is drawn from a unit above its y to two thirds of one below it (one screen
    // pixel above it, three printer pixels about it); the tie keeps a third of a unit clear of that.
    constexpr double kLineAbove = 1.0 + 1.0 / 3, kLineBelow = 2.0 / 3 + 1.0 / 3;
    for (int pass = 0; pass < 2; ++pass)
        for (int line : lines) {
            const double inner = endY + dir * height, outer = inner + dir * thickness;
            const double top = std::min(inner, outer), bottom = std::max(inner, outer);
            const double lineTop = line - kLineAbove, lineBottom = line + kLineBelow;
            if (bottom <= lineTop || top >= lineBottom) continue;
            // Past the line or short of it, whichever moves the apex less and keeps it a rise.
            const double further = over ? bottom - lineTop : lineBottom - top;
            const double shorter = over ? lineBottom - top : bottom - lineTop;
            if (height - shorter >= least && shorter < further)
                height -= shorter;
            else
                height += further;
        }
    return height;
}

void DrawTieCurve(Canvas& canvas, PointF a, PointF b, double height, bool over, double scale, Colour c,
                  bool xorMode) {
    if (canvas.paperOnly() && c != Colour::Ink) return;
    const double dir = over ? -1.0 : 1.0;
    const double spacing = 8 * scale;
    const double endThick = kTieEndThickness * spacing, midThick = TieThickness(spacing);
    // Two cubic Béziers: the inner one through both ends rising `height` at its middle, the outer
    // one a tie's thickness further out there and its end thickness out at the ends. Control
    // points at 4/3 of the rise put the apex exactly at it.
    const double w = b.x - a.x;
    const double rise = dir * height * 4 / 3;
    const PointF c1{a.x + kTieInset * w, a.y + kTieInset * (b.y - a.y) + rise};
    const PointF c2{b.x - kTieInset * w, b.y - kTieInset * (b.y - a.y) + rise};
    const double outEnd = dir * endThick, outCtl = dir * (endThick + (midThick - endThick) * 4 / 3);
    const PointF a2{a.x, a.y + outEnd}, b2{b.x, b.y + outEnd};
    const PointF c1o{c1.x, c1.y + outCtl}, c2o{c2.x, c2.y + outCtl};
    // Flattened finely enough that no facet shows at the printer's resolution.
    const int steps = std::clamp(static_cast<int>(std::abs(w) / 2), 12, 64);
    std::vector<PointF> pts;
    pts.reserve(2 * static_cast<size_t>(steps) + 2);
    for (int i = 0; i <= steps; ++i) pts.push_back(Bezier(a, c1, c2, b, double(i) / steps));
    for (int i = steps; i >= 0; --i) pts.push_back(Bezier(a2, c1o, c2o, b2, double(i) / steps));
    canvas.polygon(pts.data(), static_cast<int>(pts.size()), c, xorMode);
}

void DrawNoteTies(Canvas& canvas, const Score& score, int stave, int index, Colour c, bool xorMode) {
    const StaveTable& staves = score.staves;
    if (stave < 1 || stave > staves.Nstaves()) return;
    const Stave& st = staves[stave];
    if (index < 1 || index > LastSlot(st)) return;
    const ScoreObject& o = st.Objects[index];
    if (!o.isNote()) return;
    const NoteData& n = o.note;
    if (n.TieRight == 255) DrawSystemBreakTie(canvas, score, stave, index, true, c, xorMode);
    if (n.TieLeft == 255) DrawSystemBreakTie(canvas, score, stave, index, false, c, xorMode);
    const int partner = n.TieRight;
    if (partner == 0 || partner == 255 || partner > LastSlot(st) || partner == index) return;
    const ScoreObject& p = st.Objects[partner];
    if (!p.isNote()) return;
    const bool over = n.TieOver != 0;
    const double scale = NoteScale(n, st.isSmall());
    const double k = st.isSmall() ? 5.0 / 8 : 1.0;
    const int spacing = SpacingOf(st);
    const NoteLayout la = LayoutOf(staves, stave, index), lb = LayoutOf(staves, stave, partner);
    const double drop = (over ? -kTieDrop : kTieDrop) * k;
    const double headA = o.X + la.headShift + 1, headB = p.X + lb.headShift + 1;
    // Heads set too close for a tie of the shortest length: the tie reaches further towards their
    // centres rather than shrink to a dot.
    double clear = kTieClear * scale;
    const double room = headB - headA - kMinTieLength * k;
    if (room < 2 * clear) clear = std::max(2.0 * k, room / 2);
    const double x1 = headA + clear, x2 = headB - clear;
    const double y1 = StaveY(st, la.headY) + drop, y2 = StaveY(st, lb.headY) + drop;
    double h = TieHeight(static_cast<int>(x1), static_cast<int>(x2), spacing);
    // Over (under) the heads of the notes it passes, with a unit to spare.
    const double dir = over ? -1.0 : 1.0;
    for (int q = 1; q <= LastSlot(st); ++q) {
        const ScoreObject& m = st.Objects[q];
        if (q == index || q == partner || !m.isNote() || m.X <= o.X || m.X >= p.X) continue;
        const double f = RiseAt((m.X - x1) / std::max(x2 - x1, 1.0));
        if (f <= 0.05) continue;
        const double head = StaveY(st, LayoutOf(staves, stave, q).headY) + dir * (4 * k + 1);
        const double endY = y1 + (y2 - y1) * (m.X - x1) / std::max(x2 - x1, 1.0);
        const double need = dir * (head - endY) / f;
        h = std::max(h, std::min(need, 3.0 * spacing));
    }
    // Kept off the lines; a short tie may lie almost flat in its space rather than hook round one.
    h = TieApexClearOfLines((y1 + y2) / 2, h, over, TieThickness(spacing), LineRows(st), spacing / 8.0);
    DrawTieCurve(canvas, {x1, y1}, {x2, y2}, h, over, k, c, xorMode);
}

void DrawSystemBreakTie(Canvas& canvas, const Score& score, int stave, int index, bool toRight, Colour c,
                        bool xorMode) {
    const StaveTable& staves = score.staves;
    if (stave < 1 || stave > staves.Nstaves()) return;
    const Stave& st = staves[stave];
    if (index < 1 || index > LastSlot(st) || !st.Objects[index].isNote()) return;
    const ScoreObject& o = st.Objects[index];
    const NoteData& n = o.note;
    const bool over = n.TieOver != 0;
    const double k = st.isSmall() ? 5.0 / 8 : 1.0;
    const double scale = NoteScale(n, st.isSmall());
    const NoteLayout l = LayoutOf(staves, stave, index);
    const double y = StaveY(st, l.headY) + (over ? -kTieDrop : kTieDrop) * k;
    double x1, x2;
    if (toRight) {
        x1 = o.X + l.headShift + 1 + kTieClear * scale;
        x2 = st.RightX;
    } else {
        x1 = MusicStartBefore(st, index);
        x2 = o.X + l.headShift + 1 - kTieClear * scale;
    }
    if (x2 <= x1) return;
    const int spacing = SpacingOf(st);
    double h = TieHeight(static_cast<int>(x1), static_cast<int>(x2), spacing);
    h = TieApexClearOfLines(y, h, over, TieThickness(spacing), LineRows(st), spacing / 8.0);
    DrawTieCurve(canvas, {x1, y}, {x2, y}, h, over, k, c, xorMode);
}

} // namespace nv::render
