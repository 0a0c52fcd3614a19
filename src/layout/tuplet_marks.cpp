#include "layout/tuplet_marks.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "model/score.h"

namespace nv {

namespace {

constexpr int kTupletDigit0 = 169; // the italic digits 0..9 follow

int resolvedStem(const NoteData& n) {
    NoteData c = n;
    ResolveStem(c);
    return c.Stem;
}

struct StemPoint {
    int x, y;
};

// The end of a note's stem: the stored one when its layout is valid, else estimated.
StemPoint stemEndOf(const Stave& st, const ScoreObject& o) {
    const NoteData& n = o.note;
    if (n.Rest) return {o.X, o.Y};
    if (n.Validated) return {n.StemEnd[0], n.StemEnd[1]};
    int length = 28 + n.LengthIncr;
    if (resolvedStem(n) == 0) return {o.X + 5, std::min(o.Y - length, int{st.Ycoord})};
    return {o.X - 5, std::max(o.Y + length, int{st.Ycoord})};
}

// The stem of a beamed note as the drawing gives it, in units: three and a half spaces, less for
// a note on the beam's side of the centre line, more to reach the centre line from far off it.
int beamedStemLength(const NoteData& n, bool up) {
    const int p = n.Pitch;
    double half = 7 + n.LengthIncr;
    if ((!up && p > 7) || (up && p < -7)) half = std::abs(p) + n.LengthIncr;
    if (!n.NoShorten && ((up && p > 0) || (!up && p < 0))) half = std::abs(p) < 6 ? 7 - std::abs(p) / 3.0 : 5;
    return static_cast<int>(std::lround(4 * std::max(half, 0.0)));
}

// Where the beam of `listed` (one group, stems one way) crosses x, estimated as the drawing
// places it.
int beamEstimate(const Score& score, const Stave& st, const std::vector<int>& listed, bool up, int x) {
    auto anchor = [&](const ScoreObject& o) {
        const int length = beamedStemLength(o.note, up);
        return StemPoint{o.X + (up ? 5 : -4), up ? o.Y - length : o.Y + length};
    };
    const StemPoint a = anchor(st.Objects[listed.front()]);
    const StemPoint b = anchor(st.Objects[listed.back()]);
    const double limit = std::min(0.4, std::max(0.0, score.header.BeamSlope));
    const double m = b.x == a.x ? 0 : std::clamp((b.y - a.y) / double(b.x - a.x) / 2, -limit, limit);
    const double ca = a.y - m * a.x, cb = b.y - m * b.x;
    double c = up ? std::min(ca, cb) : std::max(ca, cb);
    for (int k : listed) {
        const ScoreObject& o = st.Objects[k];
        const int beams = std::max(1, o.note.Duration - 3);
        const double reach = 20 + (beams - 1) * 6; // the shortest stem, past the inner beams
        const double line = m * anchor(o).x + c;
        if (up && o.Y - line < reach) c -= reach - (o.Y - line);
        if (!up && line - o.Y < reach) c += reach - (line - o.Y);
    }
    return static_cast<int>(std::lround(m * x + c));
}

// Appends the number n centred on (cx, cy): one italic digit, or two side by side.
void addNumber(Stave& st, int n, int cx, int cy, const GlyphMetrics& m) {
    std::vector<int> digits;
    if (n >= 10) digits.push_back(n / 10);
    digits.push_back(n % 10);
    int width = 0;
    for (int d : digits) width += std::max(1, m.glyphWidth(kTupletDigit0 + d, false));
    int left = cx - width / 2;
    for (int d : digits) {
        int glyph = kTupletDigit0 + d;
        int w = std::max(1, m.glyphWidth(glyph, false));
        GlyphMetrics::Box box = m.glyphBox(glyph, false);
        // The glyph's ink runs from inkRight - w to inkRight about its reference point.
        int inkLeft = m.inkRight(glyph, false) - w;
        ScoreObject o = EmptyObject();
        o.Type = ObjectType::Tilde;
        o.Glyph = static_cast<uint8_t>(glyph);
        o.X = static_cast<int16_t>(left - inkLeft);
        o.Y = static_cast<int16_t>(cy - (box.top + box.bottom) / 2);
        st.Objects[++st.Nobjec] = o;
        left += w;
    }
}

} // namespace

bool AddTupletMark(Score& score, int stave, std::vector<int> indices, int n, const GlyphMetrics& metrics) {
    if (stave < 1 || stave > score.Nstaves() || n < 1 || n > 99) return false;
    Stave& st = score.staves[stave];
    std::vector<int> listed;
    for (int k : indices)
        if (k >= 1 && k <= st.Nobjec && st.Objects[k].Type == ObjectType::Note) listed.push_back(k);
    std::sort(listed.begin(), listed.end());
    listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
    if (listed.empty()) return false;
    int digits = n >= 10 ? 2 : 1;
    if (st.Nobjec + digits + 1 > kMaxEditObjects) return false;
    int f = listed.front();
    int l = listed.back();
    const ScoreObject& first = st.Objects[f];
    const ScoreObject& lastNote = st.Objects[l];

    // The beam chain from the first note.
    std::set<int> chain;
    for (int k = f; k >= 1 && k <= st.Nobjec && !chain.count(k);) {
        const NoteData& d = st.Objects[k].note;
        if (st.Objects[k].Type != ObjectType::Note) break;
        if (d.BeamOnUp || d.BeamOnDown) return false;
        chain.insert(k);
        k = d.BeamOn;
    }
    int stem = resolvedStem(first.note);
    bool beamed = !first.note.Rest;
    bool down = true;
    for (int k : listed) {
        const NoteData& d = st.Objects[k].note;
        if (d.Rest) continue;
        if (!chain.count(k) || resolvedStem(d) != stem) beamed = false;
        if (resolvedStem(d) != 1) down = false;
    }
    if (beamed) {
        StemPoint a = stemEndOf(st, first);
        StemPoint b = stemEndOf(st, lastNote);
        int cx = (a.x + b.x) / 2;
        int cy = (a.y + b.y) / 2;
        // Before the page has been drawn the stems' ends are not stored: the beam is estimated as
        // the drawing sets it, a line at half the slope of its end stems through the end further
        // from the heads, moved out until every stem keeps its shortest length.
        bool laidOut = true;
        for (int k : listed) laidOut = laidOut && st.Objects[k].note.Validated;
        if (!laidOut) cy = beamEstimate(score, st, listed, stem == 0, cx);
        cy += stem == 0 ? -20 : 15;
        addNumber(st, n, cx, cy, metrics);
        return true;
    }

    // A bracket over (or under) the notes.
    int x1 = first.X - (down ? 12 : 4);
    int x2 = lastNote.X + (down ? 4 : 12);
    if (x1 == x2) return false;
    auto endHeight = [&](const ScoreObject& o) {
        int e = stemEndOf(st, o).y;
        return down ? std::max<int>(o.Y, e) : std::min<int>(o.Y, e);
    };
    double y1 = endHeight(first);
    double y2 = endHeight(lastNote);
    double slope = 0.8 * (y2 - y1) / (x2 - x1);
    double offset = down ? 20 : -20;
    auto lineAt = [&](int x) { return y1 + slope * (x - x1) + offset; };
    double further = 0;
    for (int k : listed) {
        const ScoreObject& o = st.Objects[k];
        int e = stemEndOf(st, o).y;
        double y = lineAt(stemEndOf(st, o).x);
        if (down && y < e + 5) further = std::max(further, e + 5 - y);
        if (!down && y > e - 5) further = std::max(further, y - (e - 5));
    }
    offset += down ? further : -further;
    int ly1 = static_cast<int>(std::lround(lineAt(x1)));
    int ly2 = static_cast<int>(std::lround(lineAt(x2)));
    ScoreObject line = EmptyObject();
    line.Type = ObjectType::Line;
    line.X = static_cast<int16_t>(x1);
    line.Y = static_cast<int16_t>(ly1);
    line.line.Dx = static_cast<int16_t>(x2 - x1);
    line.line.Dy = static_cast<int16_t>(ly2 - ly1);
    line.line.Thickness = 1;
    line.line.Style = 3; // with a break for the number
    line.line.Dash = 0;
    line.line.Gap = 20; // the break
    line.line.LegLength = 15;
    line.line.LegDirection = down ? 2 : 1; // pointing towards the notes
    line.line.Legs = 3;                    // at both ends
    st.Objects[++st.Nobjec] = line;
    addNumber(st, n, (x1 + x2) / 2, (ly1 + ly2) / 2, metrics);
    return true;
}

bool IsTupletDigit(const ScoreObject& o) {
    return o.Type == ObjectType::Tilde && o.Glyph >= kTupletDigit0 && o.Glyph <= kTupletDigit0 + 9;
}

bool AddTupletMarkOverColumns(Score& score, int stave, const std::vector<int>& columns, int n,
                              const GlyphMetrics& metrics) {
    if (stave < 1 || stave > score.Nstaves()) return false;
    const Stave& st = score.staves[stave];
    std::set<int> xs;
    for (int k = 1; k <= st.Nobjec; ++k)
        if (st.Objects[k].Type == ObjectType::Note) xs.insert(st.Objects[k].X);
    const std::vector<int> places(xs.begin(), xs.end());
    std::vector<int> notes;
    for (int c : columns) {
        if (c < 0 || c >= static_cast<int>(places.size())) return false;
        int holder = 0;
        for (int k = 1; k <= st.Nobjec; ++k) {
            const ScoreObject& o = st.Objects[k];
            if (o.Type != ObjectType::Note || o.X != places[static_cast<size_t>(c)]) continue;
            if (!holder) {
                holder = k;
                continue;
            }
            const int stem = int(st.Objects[holder].note.Stem), pitch = int(st.Objects[holder].note.Pitch);
            if (o.note.Rest || st.Objects[holder].note.Rest) continue;
            if (stem == 0 ? o.note.Pitch > pitch : o.note.Pitch < pitch) holder = k;
        }
        notes.push_back(holder);
    }
    return AddTupletMark(score, stave, notes, n, metrics);
}

} // namespace nv
