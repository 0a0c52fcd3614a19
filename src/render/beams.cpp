#include "render/beams.h"

#include <algorithm>
#include <cmath>

#include "model/score.h"
#include "model/stems.h"
#include "render/geometry.h"
#include "render/note_geometry.h"

namespace nv::render {

int BeamThickness(bool cue, bool smallStave) {
    return cue || smallStave ? 2 : 4;
}
int BeamGap(bool cue, bool smallStave) {
    return cue && smallStave ? 0 : cue || smallStave ? 1 : 2;
}
int MinimumBeamStem(bool cue, bool smallStave) {
    if (smallStave) return cue ? 6 : 12;
    return cue ? 10 : 20;
}

namespace {

constexpr double kMaxSlope = 0.4;

double ClampSlope(double m, double limit) {
    return std::clamp(m, -limit, limit);
}

// A kneed beam runs between the heads of its stems down (above it) and of its stems up (below
// it). Where those lie less than three spaces apart the beam would cross the heads, so the
// stems of a group on one stave, none of them in a chord, are drawn one way instead: away from
// the note furthest from the centre line. Answers whether the members were turned.
bool TurnKnee(const StaveTable& staves, BeamGroupGeometry& g) {
    constexpr int kKneeRoom = 6; // stave steps between the two sides
    const int stave = g.members.front().stave;
    int highestUp = -128, lowestDown = 127, lowest = 127, highest = -128;
    for (const auto& mem : g.members) {
        if (mem.stave != stave) return false;
        const Stave& st = staves[stave];
        const ScoreObject& o = st.Objects[mem.slot];
        for (int k = 1; k <= std::min<int>(st.Nobjec, kSlots - 1); ++k)
            if (k != mem.slot && st.Objects[k].isNote() && st.Objects[k].X == o.X) return false;
        const int p = o.note.Pitch;
        if (mem.up)
            highestUp = std::max(highestUp, p);
        else
            lowestDown = std::min(lowestDown, p);
        lowest = std::min(lowest, p);
        highest = std::max(highest, p);
    }
    if (lowestDown - highestUp >= kKneeRoom) return false;
    const bool up = StemAwayFrom(lowest, highest) == 0;
    const Stave& st = staves[stave];
    for (auto& mem : g.members) {
        if (mem.up == up) continue;
        const ScoreObject& o = st.Objects[mem.slot];
        NoteData n = o.note;
        n.Stem = up ? 0 : 1;
        const NoteLayout l = LayoutOf(staves, mem.stave, mem.slot);
        mem.up = up;
        mem.turned = true;
        mem.stemX = o.X + StemXOffset(n, st.isSmall());
        mem.anchorY = StaveY(st, l.headY - static_cast<int>(std::lround(4 * StemLength(n))));
    }
    return true;
}

} // namespace

BeamGroupGeometry ComputeBeamGroup(const Score& score, int stave, int slot) {
    BeamGroupGeometry g;
    const StaveTable& staves = score.staves;
    std::vector<BeamMember> group = BeamGroupOf(staves, stave, slot);
    if (group.size() < 2) return g;
    if (staves[group[0].stave].Objects[group[0].slot].note.Duration < 4) return g;

    // The direction stemless members take: that of the first member with a stem.
    int groupDir = -1;
    for (const auto& m : group) {
        const NoteData& n = staves[m.stave].Objects[m.slot].note;
        if (IsStemUp(n) || IsStemDown(n)) {
            groupDir = IsStemUp(n) ? 0 : 1;
            break;
        }
    }
    if (groupDir < 0) groupDir = 0;

    bool anyFlat = false, anyUp = false, anyDown = false;
    g.smallStave = staves[group[0].stave].isSmall();
    g.single = staves[group[0].stave].Objects[group[0].slot].note.SingleBeam != 0;
    for (const auto& m : group) {
        const Stave& st = staves[m.stave];
        const ScoreObject& o = st.Objects[m.slot];
        NoteData n = o.note;
        BeamGroupGeometry::Member mem;
        mem.stave = m.stave;
        mem.slot = m.slot;
        mem.x = o.X;
        NoteLayout l = LayoutOf(staves, m.stave, m.slot);
        mem.headY = StaveY(st, l.headY);
        if (!IsStemUp(n) && !IsStemDown(n)) {
            mem.virtualStem = true;
            n.Stem = static_cast<uint8_t>(groupDir);
            mem.stemX = o.X + StemXOffset(n, st.isSmall());
            mem.anchorY = StaveY(st, l.headY + (groupDir == 0 ? -kStandardStem : kStandardStem));
        } else {
            mem.stemX = l.stemStartX;
            mem.anchorY = StaveY(st, l.stemEndY);
        }
        mem.up = IsStemUp(n);
        mem.beams = g.single ? 1 : BeamCount(n);
        anyFlat |= n.Flat != 0;
        anyUp |= mem.up;
        anyDown |= !mem.up;
        g.cue |= IsCueSize(n);
        g.members.push_back(mem);
    }
    g.mixed = anyUp && anyDown;
    if (g.mixed && TurnKnee(staves, g)) g.mixed = false;
    g.thickness = BeamThickness(g.cue, g.smallStave);
    g.gap = BeamGap(g.cue, g.smallStave);

    const auto& first = g.members.front();
    const auto& last = g.members.back();
    const double limit = std::min(kMaxSlope, std::max(0.0, score.header.BeamSlope));
    double m = 0;
    if (!anyFlat && last.stemX != first.stemX)
        m = ClampSlope((last.anchorY - first.anchorY) / double(last.stemX - first.stemX) / 2, limit);
    g.slope = m;

    const int minStem = MinimumBeamStem(g.cue, g.smallStave);
    auto freeStem = [&](const BeamGroupGeometry::Member& mem, double c) {
        const double line = m * mem.stemX + c;
        const double stack = (mem.beams - 1) * g.thickness + (mem.beams - 2) * g.gap;
        return mem.up ? mem.headY - line - stack : line - mem.headY - stack;
    };
    if (!g.mixed) {
        // Through the first or the last anchor, whichever keeps the beam further from the heads.
        const double cFirst = first.anchorY - m * first.stemX;
        const double cLast = last.anchorY - m * last.stemX;
        double c = first.up ? std::min(cFirst, cLast) : std::max(cFirst, cLast);
        double shortest = 1e9;
        for (const auto& mem : g.members) shortest = std::min(shortest, freeStem(mem, c));
        if (shortest < minStem) c += first.up ? -(minStem - shortest) : (minStem - shortest);
        g.intercept = c;
    } else {
        // Stems both ways: the line runs between the heads, through the mean of the anchors.
        double sum = 0;
        for (const auto& mem : g.members) sum += mem.anchorY - m * mem.stemX;
        double c = sum / double(g.members.size());
        double shortUp = 1e9, shortDown = 1e9;
        for (const auto& mem : g.members) {
            const double f = freeStem(mem, c);
            if (mem.up)
                shortUp = std::min(shortUp, f);
            else
                shortDown = std::min(shortDown, f);
        }
        const double needUp = std::max(0.0, minStem - shortUp);     // move the line up
        const double needDown = std::max(0.0, minStem - shortDown); // move it down
        if (needUp > 0 && needDown > 0)
            c += (needDown - needUp) / 2;
        else if (needUp > 0)
            c -= std::min(needUp, std::max(0.0, shortDown - g.thickness));
        else if (needDown > 0)
            c += std::min(needDown, std::max(0.0, shortUp - g.thickness));
        g.intercept = c;
    }
    return g;
}

namespace {

void BeamQuad(Canvas& canvas, const BeamGroupGeometry& g, double x1, double x2, double offset, Colour c,
              bool xorMode) {
    const double top1 = g.lineAt(x1) - g.thickness / 2 + offset;
    const double top2 = g.lineAt(x2) - g.thickness / 2 + offset;
    PointF quad[4] = {{x1, top1}, {x2, top2}, {x2, top2 + g.thickness}, {x1, top1 + g.thickness}};
    canvas.polygon(quad, 4, c, xorMode);
}

} // namespace

void DrawBeamGroup(Canvas& canvas, const Score& score, int stave, int index, Colour c, bool xorMode) {
    BeamGroupGeometry g = ComputeBeamGroup(score, stave, index);
    if (g.members.empty()) return;
    const StaveTable& staves = score.staves;
    if (canvas.paperOnly() && c != Colour::Ink) return;
    const ScoreObject& firstObj = staves[g.members[0].stave].Objects[g.members[0].slot];
    Colour beamColour = c;
    if (!NoteColour(canvas, firstObj, beamColour)) return;

    // Stems, each from its head to the line.
    std::vector<StemEdges> edges;
    for (const auto& mem : g.members) {
        const Stave& st = staves[mem.stave];
        const ScoreObject& o = st.Objects[mem.slot];
        NoteData n = o.note;
        if (mem.virtualStem || mem.turned) n.Stem = mem.up ? 0 : 1;
        StemEdges e = StemEdgesOf(canvas, n, o.X, mem.stemX, st.isSmall());
        edges.push_back(e);
        Colour sc = c;
        if (!NoteColour(canvas, o, sc)) continue;
        if (mem.virtualStem) {
            if (canvas.paperOnly()) continue; // shown on the screen only
            sc = Colour::Virtualstem;
        }
        const NoteLayout l = LayoutOf(staves, mem.stave, mem.slot);
        const int from = mem.turned ? l.headY : l.stemStartY;
        DrawStem(canvas, e, mem.stemX, StaveY(st, from), g.lineAt(mem.stemX), sc, xorMode);
    }

    // The principal beam from the first stem to the last, then the shorter values' beams towards
    // the heads, with partial beams where a note has more beams than its neighbours.
    const double x1 = edges.front().left, x2 = edges.back().right;
    BeamQuad(canvas, g, x1, x2, 0, beamColour, xorMode);
    if (g.single) return;
    const double towards = g.members.front().up ? 1.0 : -1.0;
    const size_t n = g.members.size();
    double partial = 8.0;
    if (g.cue) partial *= 5.0 / 8.0;
    if (g.smallStave) partial *= 5.0 / 8.0;
    for (int k = 2; k <= 4; ++k) {
        const double offset = towards * (k - 1) * (g.thickness + g.gap);
        for (size_t i = 0; i < n; ++i) {
            if (g.members[i].beams < k) continue;
            const bool joinsNext = i + 1 < n && g.members[i + 1].beams >= k;
            const bool joinedPrev = i > 0 && g.members[i - 1].beams >= k;
            if (joinsNext)
                BeamQuad(canvas, g, edges[i].left, edges[i + 1].right, offset, beamColour, xorMode);
            if (joinsNext || joinedPrev) continue;
            // A partial beam: right from the first note, left from the others.
            if (i == 0)
                BeamQuad(canvas, g, edges[i].left, edges[i].right + partial, offset, beamColour, xorMode);
            else
                BeamQuad(canvas, g, edges[i].left - partial, edges[i].right, offset, beamColour, xorMode);
        }
    }
}

} // namespace nv::render
