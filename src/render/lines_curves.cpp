#include "render/lines_curves.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <numbers>

#include "model/score.h"
#include "render/chord_layout.h"
#include "render/geometry.h"
#include "render/note_geometry.h"
#include "render/symbols.h"

namespace nv::render {

namespace {

int LastSlot(const Stave& st) {
    return std::min<int>(st.Nobjec, kSlots - 1);
}

double Length(PointF a, PointF b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

PointF Lerp(PointF a, PointF b, double t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

// Dash and gap lengths outside 1..20 are taken as 5.
double DashLength(int v) {
    return (v >= 1 && v <= 20) ? v : 5;
}

void DrawPiece(Canvas& canvas, const Segment& s, int width, Colour c, bool xorMode) {
    StyledLine(canvas, s.a, s.b, width, c, LineStyle::Solid, 0, 0, true, xorMode);
}

// A solid straight piece: the line primitive, or for the thinnest line one device pixel.
void DrawSolid(Canvas& canvas, const Segment& s, int thickness, Colour c, bool xorMode) {
    const bool whole = s.a.x == std::round(s.a.x) && s.a.y == std::round(s.a.y) &&
                       s.b.x == std::round(s.b.x) && s.b.y == std::round(s.b.y);
    if (thickness >= 1 && whole) {
        DrawLine(canvas, int(s.a.x), int(s.a.y), int(s.b.x), int(s.b.y), thickness, c, xorMode);
        return;
    }
    if (canvas.highRes()) {
        if (canvas.paperOnly() && c != Colour::Ink) return;
        const bool sloped = s.a.x != s.b.x && s.a.y != s.b.y;
        if (sloped && !canvas.context().slopedLinesEnabled) return;
        if (sloped) {
            canvas.beginSlopedLine();
            DrawPiece(canvas, s, thickness >= 1 ? thickness * canvas.pixelsPerUnit() : 1, c, xorMode);
            canvas.endSlopedLine();
            return;
        }
    }
    DrawPiece(canvas, s, thickness >= 1 ? thickness * canvas.pixelsPerUnit() : 1, c, xorMode);
}

} // namespace

std::vector<Segment> DashSegments(PointF a, PointF b, double dash, double gap) {
    std::vector<Segment> out;
    const double len = Length(a, b);
    if (len <= 0 || dash <= 0) return out;
    gap = std::max(gap, 0.0);
    for (double s = 0; s < len; s += dash + gap)
        out.push_back({Lerp(a, b, s / len), Lerp(a, b, std::min(s + dash, len) / len)});
    return out;
}

std::vector<PointF> WavePoints(PointF a, PointF b, double halfPeriod, int samples) {
    std::vector<PointF> out;
    const double len = Length(a, b);
    if (len <= 0) return out;
    // At least one half-wave, whatever the lengths.
    const int n = std::max(1, static_cast<int>(std::lround(len / std::max(halfPeriod, 1e-9))));
    const double amplitude = (len / n) / std::numbers::pi;
    samples = std::max(samples, 1);
    const double ux = (b.x - a.x) / len, uy = (b.y - a.y) / len;
    const int count = n * samples;
    out.reserve(static_cast<size_t>(count) + 1);
    for (int i = 0; i <= count; ++i) {
        const double t = double(i) / count;
        const double off = amplitude * std::sin(std::numbers::pi * n * t);
        // Across the line: to its left as it runs, which is up for a line drawn to the right.
        out.push_back({a.x + (b.x - a.x) * t + uy * off, a.y + (b.y - a.y) * t - ux * off});
    }
    return out;
}

LineGeometry LineObjectGeometry(const ScoreObject& o, bool smallStave, int ppu) {
    LineGeometry g;
    const PointF a{double(o.X), double(o.Y)};
    const PointF b{double(o.X + o.line.Dx), double(o.Y + o.line.Dy)};
    g.thickness = std::min<int>(o.line.Thickness, 5);
    g.width = g.thickness >= 1 ? g.thickness * ppu : 1;
    const double dash = DashLength(o.line.Dash);
    const double gap = DashLength(o.line.Gap);
    switch (o.line.Style) {
    case 1:
        g.styled = true;
        g.pieces = DashSegments(a, b, dash, gap);
        break;
    case 2: {
        g.styled = true;
        std::vector<PointF> wave = WavePoints(a, b, dash, ppu > 1 ? 18 : 6);
        for (size_t i = 1; i < wave.size(); ++i) g.pieces.push_back({wave[i - 1], wave[i]});
        break;
    }
    case 3: {
        g.styled = true;
        const double len = Length(a, b);
        if (len <= gap) break;
        const double h = gap / 2 / len;
        g.pieces.push_back({a, Lerp(a, b, 0.5 - h)});
        g.pieces.push_back({Lerp(a, b, 0.5 + h), b});
        break;
    }
    default:
        g.pieces.push_back({a, b});
        break;
    }
    // Legs at either end or both, the line's left end being the one with the smaller x.
    int leg = o.line.LegLength;
    if (smallStave) leg = MulDiv(leg, 5, 8);
    const int direction = o.line.LegDirection;
    if (leg > 0 && direction >= 1 && direction <= 4) {
        const PointF d = direction == 1   ? PointF{0, double(leg)}
                         : direction == 2 ? PointF{0, double(-leg)}
                         : direction == 3 ? PointF{double(-leg), 0}
                                          : PointF{double(leg), 0};
        const PointF left = b.x < a.x ? b : a, right = b.x < a.x ? a : b;
        if (o.line.Legs & 1) g.legs.push_back({left, {left.x + d.x, left.y + d.y}});
        if (o.line.Legs & 2) g.legs.push_back({right, {right.x + d.x, right.y + d.y}});
    }
    return g;
}

void DrawLineObject(Canvas& canvas, const Score& score, int stave, int index, Colour c, bool xorMode) {
    if (stave < 0 || stave > score.Nstaves()) return;
    const Stave& st = score.staves[stave];
    if (index < 1 || index > LastSlot(st)) return;
    const ScoreObject& o = st.Objects[index];
    if (!ObjectColour(canvas, o, c)) return;
    const LineGeometry g = LineObjectGeometry(o, st.isSmall(), canvas.pixelsPerUnit());
    if (g.styled) {
        // Styled lines are drawn whatever the sloped-line switch says.
        for (const Segment& s : g.pieces) DrawPiece(canvas, s, g.width, c, xorMode);
    } else {
        for (const Segment& s : g.pieces) DrawSolid(canvas, s, g.thickness, c, xorMode);
    }
    for (const Segment& s : g.legs) DrawSolid(canvas, s, g.thickness, c, xorMode);
}

HairpinGeometry HairpinOf(const Stave& st, const ScoreObject& o) {
    HairpinGeometry h;
    const int dx = o.hairpin.Dx, dy = o.hairpin.HalfOpening;
    const PointF apex{double(o.X), double(StaveY(st, o.Y))};
    h.upper = {apex, {double(o.X + dx), double(StaveY(st, o.Y - dy))}};
    h.lower = {apex, {double(o.X + dx), double(StaveY(st, o.Y + dy))}};
    h.thickness = std::clamp<int>(o.hairpin.Width, 1, 5);
    return h;
}

void DrawHairpin(Canvas& canvas, const Score& score, int stave, int index, Colour c, bool xorMode) {
    if (stave < 1 || stave > score.Nstaves()) return;
    const Stave& st = score.staves[stave];
    if (index < 1 || index > LastSlot(st)) return;
    const ScoreObject& o = st.Objects[index];
    if (!ObjectColour(canvas, o, c)) return;
    const HairpinGeometry h = HairpinOf(st, o);
    DrawSolid(canvas, h.upper, h.thickness, c, xorMode);
    DrawSolid(canvas, h.lower, h.thickness, c, xorMode);
}

std::vector<PointF> CurvePoints(const Stave& st, int index) {
    std::vector<PointF> pts;
    const int n = LastSlot(st);
    if (index < 1 || index > n) return pts;
    const ScoreObject& first = st.Objects[index];
    if (first.Type != ObjectType::Curve || first.curve.Next == 0 || first.curve.Previous != 0) return pts;
    std::bitset<kSlots> taken;
    for (int k = index; k >= 1 && k <= n && !taken[static_cast<size_t>(k)]; k = st.Objects[k].curve.Next) {
        const ScoreObject& p = st.Objects[k];
        if (p.Type != ObjectType::Curve) break;
        taken[static_cast<size_t>(k)] = true;
        pts.push_back({double(p.X), double(StaveY(st, p.Y))});
    }
    std::stable_sort(pts.begin(), pts.end(), [](const PointF& a, const PointF& b) { return a.x < b.x; });
    std::vector<PointF> kept;
    for (const PointF& p : pts)
        if (kept.empty() || p.x - kept.back().x >= 2) kept.push_back(p);
    return kept;
}

std::vector<double> SplineSecondDerivatives(const std::vector<PointF>& p) {
    const size_t n = p.size();
    std::vector<double> m(n, 0.0);
    if (n < 3) return m;
    // The tridiagonal system of a natural spline, solved by elimination.
    std::vector<double> diag(n, 0.0), rhs(n, 0.0), upper(n, 0.0);
    for (size_t i = 1; i + 1 < n; ++i) {
        const double h0 = p[i].x - p[i - 1].x, h1 = p[i + 1].x - p[i].x;
        diag[i] = 2 * (h0 + h1);
        upper[i] = h1;
        rhs[i] = 6 * ((p[i + 1].y - p[i].y) / h1 - (p[i].y - p[i - 1].y) / h0);
        if (i > 1) {
            const double w = h0 / diag[i - 1];
            diag[i] -= w * upper[i - 1];
            rhs[i] -= w * rhs[i - 1];
        }
    }
    for (size_t i = n - 2; i >= 1; --i) {
        m[i] = (rhs[i] - upper[i] * m[i + 1]) / diag[i];
        if (i == 1) break;
    }
    return m;
}

double SplineAt(const std::vector<PointF>& p, const std::vector<double>& m, double x) {
    if (p.empty()) return 0;
    if (p.size() == 1) return p[0].y;
    size_t i = 1;
    while (i + 1 < p.size() && x > p[i].x) ++i;
    const PointF a = p[i - 1], b = p[i];
    const double h = b.x - a.x;
    if (h <= 0) return a.y;
    const double t = (x - a.x) / h, u = 1 - t;
    const double ma = m.size() == p.size() ? m[i - 1] : 0, mb = m.size() == p.size() ? m[i] : 0;
    return u * a.y + t * b.y + ((u * u * u - u) * ma + (t * t * t - t) * mb) * h * h / 6;
}

std::vector<CurveColumn> CurveColumns(const std::vector<PointF>& pts, int thickness, bool dotted, int ppu) {
    std::vector<CurveColumn> cols;
    if (pts.size() < 2) return cols;
    const std::vector<double> m = SplineSecondDerivatives(pts);
    const double x0 = pts.front().x, x1 = pts.back().x;
    const double width = x1 - x0, xm = (x0 + x1) / 2;
    const double t = std::max(thickness, 1);
    const int c0 = static_cast<int>(std::lround(x0 * ppu)), c1 = static_cast<int>(std::lround(x1 * ppu));
    double prev = SplineAt(pts, m, x0);
    for (int cx = c0; cx <= c1; ++cx) {
        const double x = double(cx) / ppu;
        const double y = SplineAt(pts, m, x);
        // Thick in the middle, one unit at the ends; a straight curve keeps its thickness.
        const double e =
            pts.size() == 2 ? t : std::max(1.0, std::round(t - std::abs(x - xm) / width * 2 * t));
        const double lo = std::min(prev, y), hi = std::max(prev, y);
        prev = y;
        if (dotted && (static_cast<int>(std::floor(x)) & 1)) continue;
        const int top = static_cast<int>(std::lround(lo * ppu));
        const int bottom = static_cast<int>(std::lround(hi * ppu)) + static_cast<int>(std::lround(e * ppu));
        cols.push_back({cx, top, std::max(bottom, top + 1)});
    }
    return cols;
}

namespace {

// How far a slur moves at u (0 at its start, 1 at its end) for a lift of 1: nothing at its ends,
// which stay on its points, rising steeply and flat across the middle, so that notes near its ends
// are cleared without arching the middle higher than they need.
double LiftAt(double u) {
    const double p = 1 - 4 * u * (1 - u);
    return 1 - p * p;
}

// How far the middle of a slur through `pts`, `thickness` thick, must rise (bowed up) or dip
// (bowed down) for it to pass over (under) the heads of the notes between its ends, and their
// stems on its side, with a unit to spare: the curve is drawn moved by that much times LiftAt.
// Its direction comes back in `up`. 0 for a curve that clears them, or whose points make no bow.
double SlurLift(const Score& score, int stave, const std::vector<PointF>& pts, const std::vector<double>& m,
                double thickness, bool& up) {
    up = true;
    if (pts.size() < 3) return 0;
    const Stave& st = score.staves[stave];
    const double x0 = pts.front().x, x1 = pts.back().x, width = x1 - x0;
    if (width < 8) return 0;
    const double xm = (x0 + x1) / 2;
    const double chord = (pts.front().y + pts.back().y) / 2;
    const double bow = SplineAt(pts, m, xm) - chord;
    if (std::fabs(bow) < 1) return 0;
    up = bow < 0;
    const double k = st.isSmall() ? 5.0 / 8 : 1.0;
    double lift = 0;
    for (int q = 1; q <= LastSlot(st); ++q) {
        const ScoreObject& o = st.Objects[q];
        if (!o.isNote() || o.note.Rest || o.X <= x0 || o.X >= x1) continue;
        const double u = (o.X + 5 * k - x0) / width;
        const double b = LiftAt(u);
        // Near its ends the curve meets its own notes.
        if (b < 0.2) continue;
        const NoteLayout l = LayoutOf(score.staves, stave, q);
        const double head = StaveY(st, l.headY);
        const double y = SplineAt(pts, m, std::clamp<double>(o.X + 5 * k, x0, x1));
        const bool stem = l.stemEndY != l.headY;
        double need;
        if (up) {
            double top = head - 4 * k - 1;
            if (stem && l.stemEndY < l.headY) top = std::min<double>(top, StaveY(st, l.stemEndY) - 1);
            need = (y + thickness - top) / b;
        } else {
            double bottom = head + 4 * k + 1;
            if (stem && l.stemEndY > l.headY) bottom = std::max<double>(bottom, StaveY(st, l.stemEndY) + 1);
            need = (bottom - y) / b;
        }
        lift = std::max(lift, need);
    }
    // A slur arched higher than four spaces reads as a phrase mark over another voice: its points
    // say where the user wants it.
    return std::min(lift, 32 * k);
}

} // namespace

void DrawCurve(Canvas& canvas, const Score& score, int stave, int index, Colour c, bool xorMode,
               bool anchors) {
    if (stave < 0 || stave > score.Nstaves()) return;
    const Stave& st = score.staves[stave];
    if (index < 1 || index > LastSlot(st)) return;
    const ScoreObject& o = st.Objects[index];
    if (!ObjectColour(canvas, o, c)) return;
    const std::vector<PointF> pts = CurvePoints(st, index);
    if (pts.size() < 2) return;
    int thickness = std::max<int>(o.curve.Thickness, 1);
    if (st.isSmall()) thickness = std::max(1, MulDiv(thickness, 5, 8));
    const bool dotted = o.curve.Style & 1, editorial = o.curve.Style & 2;
    const int ppu = canvas.pixelsPerUnit();
    if (canvas.paperOnly() && c != Colour::Ink) return;
    if (!dotted) {
        // One filled outline: the line through the points above, the same line moved down by the
        // thickness below, the thickness swelling smoothly from a tenth of a space at the ends to
        // the curve's own in the middle.
        const std::vector<double> m = SplineSecondDerivatives(pts);
        const double x0 = pts.front().x, x1 = pts.back().x, width = x1 - x0;
        const double t = thickness, end = std::min(t, 0.1 * SpacingOf(st));
        const int steps = std::max(2, static_cast<int>(std::ceil(width * 2)));
        // Clear of the notes it passes, by as much as they need and no more.
        bool up = true;
        const double lift = SlurLift(score, stave, pts, m, t, up);
        auto at = [&](double x, double u) { return SplineAt(pts, m, x) + (up ? -lift : lift) * LiftAt(u); };
        std::vector<PointF> outline;
        outline.reserve(2 * static_cast<size_t>(steps) + 2);
        for (int i = 0; i <= steps; ++i) {
            const double u = double(i) / steps, x = x0 + width * u;
            outline.push_back({x, at(x, u)});
        }
        for (int i = steps; i >= 0; --i) {
            const double u = double(i) / steps, x = x0 + width * u;
            const double e = pts.size() == 2 || width <= 0 ? t : end + (t - end) * 4 * u * (1 - u);
            outline.push_back({x, at(x, u) + e});
        }
        canvas.polygon(outline.data(), static_cast<int>(outline.size()), c, xorMode);
    } else {
        for (const CurveColumn& col : CurveColumns(pts, thickness, dotted, ppu))
            canvas.fillRect(double(col.x) / ppu, double(col.top) / ppu, double(col.x + 1) / ppu,
                            double(col.bottom) / ppu, c, xorMode);
    }
    if (editorial) {
        const double xm = (pts.front().x + pts.back().x) / 2;
        const double ym = SplineAt(pts, SplineSecondDerivatives(pts), xm);
        canvas.fillRect(xm, ym - 5, xm + 1.0 / ppu, ym + thickness + 5, c, xorMode);
    }
    if (anchors && !canvas.paperOnly())
        for (const PointF& p : pts) DrawAnchorMark(canvas, int(p.x), int(p.y));
}

void StoreCurveExtents(Score& score, int stave) {
    if (stave < 0 || stave > score.Nstaves()) return;
    Stave& st = score.staves[stave];
    for (int k = 1; k <= LastSlot(st); ++k) {
        ScoreObject& o = st.Objects[k];
        if (o.Type != ObjectType::Curve) continue;
        const std::vector<PointF> pts = CurvePoints(st, k);
        if (pts.size() < 2) continue;
        // The line through the points, without its thickness, which the extent adds.
        const std::vector<CurveColumn> cols = CurveColumns(pts, 1, false, 1);
        int top = cols.front().top, bottom = cols.front().bottom - 1;
        for (const CurveColumn& col : cols) {
            top = std::min(top, col.top);
            bottom = std::max(bottom, col.bottom - 1);
        }
        // Drawn clear of the notes it passes, a slur reaches further in the middle.
        bool up = true;
        const int lift = static_cast<int>(std::ceil(SlurLift(score, stave, pts, SplineSecondDerivatives(pts),
                                                             std::max<int>(o.curve.Thickness, 1), up)));
        if (up)
            top -= lift;
        else
            bottom += lift;
        o.curve.Top = static_cast<int16_t>(std::clamp(top - st.Ycoord - 7, -32768, 32767));
        o.curve.Bottom = static_cast<int16_t>(std::clamp(bottom - st.Ycoord + 7, -32768, 32767));
        // The stave reaches over the curve, its thickness and a margin.
        st.MinY = std::min<int>(st.MinY, top - 7);
        st.MaxY = std::max<int>(st.MaxY, bottom + std::max<int>(o.curve.Thickness, 1) + 7);
    }
}

} // namespace nv::render
