#include "render/ties.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "model/score.h"
#include "render/chord_layout.h"
#include "render/geometry.h"
#include "render/note_geometry.h"

namespace nv::render {

namespace {

// Ties start and end this far from the centre of the head, level with it plus four units.
constexpr int kTieClear = 6;
constexpr int kTieDrop = 4;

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

struct TieEnd {
    double x, y;
};

} // namespace

int TieHeight(int x1, int x2, int spacing) {
    const int w = std::abs(x2 - x1);
    const int quarter = spacing / 4;
    if (w < 6) return quarter;
    if (w > 100) return spacing + 1;
    return quarter + MulDiv(spacing - quarter + 1, w - 6, 94);
}

void DrawTieCurve(Canvas& canvas, PointF a, PointF b, double height, bool over, double scale, Colour c,
                  bool xorMode) {
    if (canvas.paperOnly() && c != Colour::Ink) return;
    const double dir = over ? -1.0 : 1.0;
    const PointF mid{(a.x + b.x) / 2, (a.y + b.y) / 2 + dir * height};
    // The quadratic through both ends and the middle point; the outer edge is a second one whose
    // middle lies a tie's thickness further out.
    const double endThick = 0.8 * scale, midThick = 1.8 * scale;
    const PointF ctl{2 * mid.x - (a.x + b.x) / 2, 2 * mid.y - (a.y + b.y) / 2};
    const PointF ctlOut{ctl.x, ctl.y + dir * 2 * (midThick - endThick)};
    constexpr int kSteps = 24;
    std::vector<PointF> pts;
    pts.reserve(2 * kSteps + 2);
    auto at = [](PointF p0, PointF p1, PointF p2, double t) {
        const double u = 1 - t;
        return PointF{u * u * p0.x + 2 * u * t * p1.x + t * t * p2.x,
                      u * u * p0.y + 2 * u * t * p1.y + t * t * p2.y};
    };
    const PointF aOut{a.x, a.y + dir * endThick}, bOut{b.x, b.y + dir * endThick};
    for (int i = 0; i <= kSteps; ++i) pts.push_back(at(a, ctl, b, double(i) / kSteps));
    for (int i = kSteps; i >= 0; --i) pts.push_back(at(aOut, ctlOut, bOut, double(i) / kSteps));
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
    const int spacing = SpacingOf(st);
    const NoteLayout la = LayoutOf(staves, stave, index), lb = LayoutOf(staves, stave, partner);
    const double drop = (over ? -kTieDrop : kTieDrop) * (st.isSmall() ? 5.0 / 8 : 1.0);
    const double x1 = o.X + la.headShift + 1 + kTieClear * scale;
    const double x2 = p.X + lb.headShift + 1 - kTieClear * scale;
    const double y1 = StaveY(st, la.headY) + drop, y2 = StaveY(st, lb.headY) + drop;
    const int h = TieHeight(static_cast<int>(x1), static_cast<int>(x2), spacing);
    DrawTieCurve(canvas, {x1, y1}, {x2, y2}, h, over, st.isSmall() ? 5.0 / 8 : 1.0, c, xorMode);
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
    const int h = TieHeight(static_cast<int>(x1), static_cast<int>(x2), SpacingOf(st));
    DrawTieCurve(canvas, {x1, y}, {x2, y}, h, over, k, c, xorMode);
}

} // namespace nv::render
