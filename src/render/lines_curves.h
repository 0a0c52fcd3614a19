// Line objects (solid, dashed, wavy, with a break, with legs), hairpins and curves through their
// points. Qt-free.
#pragma once

#include <vector>

#include "render/canvas.h"

namespace nv {
struct Score;
struct Stave;
struct ScoreObject;
} // namespace nv

namespace nv::render {

struct Segment {
    PointF a;
    PointF b;
};

// Dashes `dash` long with `gap` between them from a to b, the first starting at a; the last is
// cut short at b.
std::vector<Segment> DashSegments(PointF a, PointF b, double dash, double gap);
// A sine wave along a to b whose half-period is about `halfPeriod`: n = round(length / halfPeriod)
// half-waves (at least one) of amplitude (length / n) / pi, `samples` points per half-wave.
std::vector<PointF> WavePoints(PointF a, PointF b, double halfPeriod, int samples);

// What a line object draws: its pieces (one for a solid line, the dashes, the wave's steps, or
// the two halves either side of the break), its legs, and the width of both in device pixels.
struct LineGeometry {
    std::vector<Segment> pieces;
    std::vector<Segment> legs;
    int width = 1;     // device pixels
    int thickness = 0; // units; 0 the thinnest line
    bool styled = false;
};
LineGeometry LineObjectGeometry(const ScoreObject& o, bool smallStave, int pixelsPerUnit);
// A line object of a stave, or of the header stave (stave 0).
void DrawLineObject(Canvas& canvas, const Score& score, int stave, int index, Colour c, bool xorMode);

// A hairpin's two lines from its apex, its ends small-scaled on a small stave.
struct HairpinGeometry {
    Segment upper;
    Segment lower;
    int thickness = 1;
};
HairpinGeometry HairpinOf(const Stave& stave, const ScoreObject& o);
void DrawHairpin(Canvas& canvas, const Score& score, int stave, int index, Colour c, bool xorMode);

// The points of the curve whose first piece is at `index`: its chain followed by the next links
// (each piece once), sorted by x, points closer than 2 units in x to the last one kept dropped.
// Empty when the piece is not the first of a chain.
std::vector<PointF> CurvePoints(const Stave& stave, int index);
// The natural cubic spline through the points (x increasing), at x.
double SplineAt(const std::vector<PointF>& points, const std::vector<double>& second, double x);
std::vector<double> SplineSecondDerivatives(const std::vector<PointF>& points);

// One device column of a drawn curve: rows from `top` up to `bottom` (device pixels).
struct CurveColumn {
    int x;
    int top;
    int bottom;
};
// The columns of a curve through `points` `thickness` units thick in the middle, tapering to one
// at its ends (a two-point curve keeps its thickness); dotted curves leave out every other unit.
// Dotted curves are drawn so, and the stave's extent is measured so.
std::vector<CurveColumn> CurveColumns(const std::vector<PointF>& points, int thickness, bool dotted,
                                      int pixelsPerUnit);
// Draws the curve from its first piece: a solid one as a filled outline tapering to a tenth of a
// space at its ends, a dotted one by columns; anchor marks on its points on the screen when asked.
void DrawCurve(Canvas& canvas, const Score& score, int stave, int index, Colour c, bool xorMode,
               bool anchors = false);
// Writes into the first piece of every curve of the stave the top and bottom of the drawn curve
// relative to the stave's Ycoord, less and plus 7 units, which the stave's extent reads, and
// widens the stave's extent to hold them.
void StoreCurveExtents(Score& score, int stave);

} // namespace nv::render
