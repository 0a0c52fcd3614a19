/*
 * Draws notes, rests and accidentals, and works out where a note's articulation marks go. DrawNote
 * is the entry for a note object: it hands rests to DrawRest and draws the head as a glyph or a
 * geometric shape. It draws the stem and flag only when no beam group draws them, and draws the
 * beam group only from its first note. It then adds tremolo strokes, dots, articulations, ledger
 * lines and a beamed grace note's slash, and finally the ties. Every public entry first checks the
 * stave and index against the score and returns quietly when they fall outside it.
 */
#include "render/notes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "model/score.h"
#include "render/beams.h"
#include "render/chord_layout.h"
#include "render/geometry.h"
#include "render/glyph_table.h"
#include "render/note_geometry.h"
#include "render/symbols.h"
#include "render/ties.h"

namespace nv::render {

namespace {

// The last usable object index: the stave's count, but never beyond the slot table's last index.
int LastSlot(const Stave& st) {
    return std::min<int>(st.Nobjec, kSlots - 1);
}

// Staves count from 1, so stave 0 is refused here, and object indices run from 1 to LastSlot.
bool ValidObject(const Score& score, int stave, int index) {
    if (stave < 1 || stave > score.Nstaves()) return false;
    return index >= 1 && index <= LastSlot(score.staves[stave]);
}

// Where the visible stem ends, drawn: at the beam line for a beamed note.
double DrawnStemEnd(const Score& score, int stave, int index, const NoteLayout& l, bool beamed) {
    const Stave& st = score.staves[stave];
    if (beamed) {
        // The group is recomputed on each call; the member is matched by both stave and slot,
        // since a group can cross staves.
        BeamGroupGeometry g = ComputeBeamGroup(score, stave, index);
        for (const auto& m : g.members)
            if (m.stave == stave && m.slot == index) {
                // The principal beam is the outermost: its far edge.
                const double half = g.thickness / 2.0;
                // An up stem stops beyond the line on the side away from its head; for a thickness
                // of 3 it stops 1.5 above the line, and a down stem 1.5 below it.
                return g.lineAt(m.stemX) + (m.up ? -half : half);
            }
    }
    // Unbeamed notes, and beamed notes missing from the group's members, fall back to the layout's
    // stem end in stave coordinates.
    return StaveY(st, l.stemEndY);
}

// Geometric heads: circle, square, crossed circle and the two triangles.
void DrawShapeHead(Canvas& canvas, const NoteData& n, const Stave& st, double x, double y, int stemX,
                   Colour c, bool xorMode) {
    // Crotchets and shorter (Duration 3 and up) are filled unless WhiteHead asks for an open head.
    const bool filled = n.Duration >= 3 && !n.WhiteHead;
    const double k = IsCueSize(n) ? 5.0 / 8 : 1.0;
    const double cx = x + 1;
    const double cy = y + (canvas.highRes() ? 1.0 / 6 : -0.5);
    // A pen of 0 on the screen, against one unit wide when printing.
    const double pen = canvas.highRes() ? 1.0 : 0; // a printed outline is a unit wide
    switch (n.Head) {
    case 6:
    case 8: {
        // For a half spacing of 4 the radius is 5, or 3.125 at cue size.
        const double r = (HalfSpacingOf(st) + 1) * k;
        // Only head 6 is filled by this call; head 8's outline is filled afterwards so that its
        // paper cross can show against the fill.
        canvas.ellipse({cx, cy}, r, r, pen, filled && n.Head == 6, c, xorMode);
        if (n.Head == 8) {
            if (filled) canvas.ellipse({cx, cy}, r, r, pen, true, c, xorMode);
            // Arms reaching 0.7 r along each axis end about 0.99 r from the centre, just inside
            // the circle.
            const double d = r * 0.7;
            // The cross shows against the fill in paper, against an open circle in the colour.
            Colour cross = filled ? Colour::Paper : c;
            canvas.line({cx - d, cy - d}, {cx + d, cy + d}, pen, cross, xorMode);
            canvas.line({cx - d, cy + d}, {cx + d, cy - d}, pen, cross, xorMode);
        }
        break;
    }
    case 7: {
        // The square is 4 units either side of the centre across, and half a spacing either side
        // down.
        const double hx = 4 * k, hy = HalfSpacingOf(st) * k;
        if (filled) {
            canvas.fillRect(cx - hx, cy - hy, cx + hx, cy + hy, c, xorMode);
        } else {
            // The first corner is repeated so the loop below draws the four sides.
            PointF p[5] = {{cx - hx, cy - hy},
                           {cx + hx, cy - hy},
                           {cx + hx, cy + hy},
                           {cx - hx, cy + hy},
                           {cx - hx, cy - hy}};
            for (int i = 0; i < 4; ++i) canvas.line(p[i], p[i + 1], pen, c, xorMode);
        }
        break;
    }
    case 9:
    case 10: {
        // Height one spacing, half-width round(4 x 0.866) + 1.
        const double h = SpacingOf(st) / 2.0 * k;
        // lround(3.464) is 3, so the half-width is 4 units before cue scaling.
        const double w = (std::lround(4 * 0.866) + 1) * k;
        // Head 9 points up (smaller y) and head 10 down; the base lies on the opposite side of the
        // centre.
        const double apex = n.Head == 9 ? -h : h;
        PointF tri[3] = {{cx, cy + apex}, {cx + w, cy - apex}, {cx - w, cy - apex}};
        if (filled) {
            canvas.polygon(tri, 3, c, xorMode);
        } else {
            for (int i = 0; i < 3; ++i) canvas.line(tri[i], tri[(i + 1) % 3], pen, c, xorMode);
        }
        // A short hairline from the triangle's side to the stem.
        if (IsStemUp(n) || IsStemDown(n)) {
            const double side = IsStemUp(n) ? cx + w / 2 : cx - w / 2;
            const double stem = IsStemUp(n) ? stemX : stemX + 1;
            // Skipped when the side already meets the stem within half a unit.
            if (std::abs(stem - side) >= 0.5) canvas.line({side, cy}, {stem, cy}, pen, c, xorMode);
        }
        break;
    }
    default:
        break;
    }
}

// Ledger lines for the head's pitch, centred on the head's x; w is the half-length in units.
void DrawLedgerLines(Canvas& canvas, const NoteData& n, const Stave& st, int x, Colour c, bool xorMode) {
    const bool small = st.isSmall();
    const int w = IsCueSize(n) ? (small ? 4 : 5) : (small ? 5 : 8);
    const int spacing = SpacingOf(st);
    for (int p : LedgerPitches(n.Pitch)) {
        // Two pitch steps make one spacing; with a spacing of 8, pitch 6 lies 24 units above
        // Ycoord.
        const int y = st.Ycoord - p * spacing / 2;
        if (canvas.highRes()) {
            // Printing works in thirds of a unit: a band two thirds high centred on the line.
            // Paper-only output draws nothing but ink.
            if (c == Colour::Ink || !canvas.paperOnly())
                FillInk(canvas, 3 * (x - w), 3 * y - 1, 3 * (x + w) + 3, 3 * y + 1, c);
        } else {
            // On the screen, a one-pixel line on the row above y.
            DrawLine(canvas, x - w, y - 1, x + w + 1, y - 1, 1, c, xorMode);
        }
    }
}

// One slanted stroke of a tremolo, centred on (cx, cy), `len` long, rising to the right.
void Stroke(Canvas& canvas, double cx, double cy, double len, double thick, Colour c, bool xorMode) {
    // Each stroke is a parallelogram: its vertical edges are `thick` tall, and its centre line
    // rises 0.35 of its length.
    const double rise = 0.35 * len;
    PointF q[4] = {{cx - len / 2, cy + rise / 2 - thick / 2},
                   {cx + len / 2, cy - rise / 2 - thick / 2},
                   {cx + len / 2, cy - rise / 2 + thick / 2},
                   {cx - len / 2, cy + rise / 2 + thick / 2}};
    canvas.polygon(q, 4, c, xorMode);
}

void DrawSingleTremolo(Canvas& canvas, const Score& score, int stave, int index, const NoteLayout& l,
                       bool beamed, Colour c, bool xorMode) {
    const Stave& st = score.staves[stave];
    const ScoreObject& o = st.Objects[index];
    const NoteData& n = o.note;
    // At least one and at most four strokes, whatever the stored count.
    const int strokes = std::clamp<int>(n.Tremulobars, 1, 4);
    const bool cue = IsCueSize(n);
    const double t = BeamThickness(cue, st.isSmall()), g = BeamGap(cue, st.isSmall());
    const double k = NoteScale(n, st.isSmall());
    const double len = 10 * k;
    // The stack's height: the strokes' thickness, the gaps between them, and the slant of one
    // stroke.
    const double block = strokes * t + (strokes - 1) * g + 0.35 * len;
    const double head = StaveY(st, l.headY);
    // Only minims and shorter show a stem here, so longer notes take the stemless placement.
    const bool hasStem = (IsStemUp(n) || IsStemDown(n)) && n.Duration >= 2;
    const double dir = IsStemDown(n) ? 1.0 : -1.0; // from the head towards the stem end
    double cx, from; // stroke centre x; distance of the block's middle from the head
    if (!hasStem) {
        cx = o.X + 1;
        // Stemless notes centre the strokes on the head, 16 scaled units from it.
        from = 16 * k;
    } else {
        StemEdges e = StemEdgesOf(canvas, n, o.X, l.stemStartX, st.isSmall());
        cx = (e.left + e.right) / 2;
        // The drawn stem's length, up to the beam for a beamed note.
        const double end = std::abs(DrawnStemEnd(score, stave, index, l, beamed) - head);
        if (n.Duration <= 2) {
            from = 12 * k + block / 2; // minims and longer: a fixed distance from the head
        } else {
            // Between the head and the flag or the beams.
            const double reserve = beamed ? BeamCount(n) * (t + g) : n.Duration >= 4 ? 10 * k : 0;
            const double lo = 6 * k + block / 2, hi = end - reserve - block / 2;
            // At k = 1 with block 8, lo is 10; a stem 28 long with no reserve gives hi 24 and from
            // 17. A short stem never pulls the block closer to the head than lo.
            from = std::max(lo, (lo + hi) / 2);
        }
    }
    // This places the first stroke at the head's end of the stack; each following stroke steps t +
    // g towards the stem end.
    const double first = head + dir * from - dir * (block / 2 - 0.35 * len / 2 - t / 2);
    for (int i = 0; i < strokes; ++i) Stroke(canvas, cx, first + dir * i * (t + g), len, t, c, xorMode);
}

// The strokes of a two-note tremolo, between this note's stem and its partner's.
void DrawBeamTremolo(Canvas& canvas, const Score& score, int stave, int index, Colour c, bool xorMode) {
    const StaveTable& staves = score.staves;
    const ScoreObject& o = staves[stave].Objects[index];
    const NoteData& n = o.note;
    // The partner stands on the stave above or below when BeamBackUp or BeamBackDown is set, at
    // index BeamBack.
    const int ps = stave + (n.BeamBackUp ? -1 : n.BeamBackDown ? 1 : 0);
    const int pk = n.BeamBack;
    if (!ValidObject(score, ps, pk) || !staves[ps].Objects[pk].isNote()) return;
    const ScoreObject& p = staves[ps].Objects[pk];
    const Stave& st = staves[stave];
    const Stave& pst = staves[ps];
    // la is the partner's layout and lb this note's.
    const NoteLayout la = LayoutOf(staves, ps, pk), lb = LayoutOf(staves, stave, index);
    // Whether a beam is drawn is read from this note alone and used for both stem ends.
    const bool beamed = IsBeamDrawn(staves, stave, index);
    const bool cue = IsCueSize(n);
    const double t = BeamThickness(cue, st.isSmall()), g = BeamGap(cue, st.isSmall());
    StemEdges ea = StemEdgesOf(canvas, p.note, p.X, la.stemStartX, pst.isSmall());
    StemEdges eb = StemEdgesOf(canvas, n, o.X, lb.stemStartX, st.isSmall());
    const double ya = DrawnStemEnd(score, ps, pk, la, beamed),
                 yb = DrawnStemEnd(score, stave, index, lb, beamed);
    const double inset = 3;
    const double x1 = ea.right + inset, x2 = eb.left - inset;
    // The strokes stay 3 units clear of each stem, and nothing is drawn with under 2 units of room
    // or with both stems at one x.
    if (x2 - x1 < 2 || eb.left == ea.left) return;
    // The strokes slope like a beam: half the rise between the stems, within the score's limit,
    // through the stem end that keeps them further from the heads.
    const double limit = std::min(0.4, std::max(0.0, score.header.BeamSlope));
    // Stem ends at 100 and 110 with 20 between the stems give 10 / 20 / 2 = 0.25, inside a 0.4
    // limit.
    const double m = std::clamp((yb - ya) / (eb.left - ea.right) / 2, -limit, limit);
    const bool upward = !IsStemDown(n);
    const double ca = ya - m * ea.right, cb = yb - m * eb.left;
    // Each stem end sets a candidate line; up stems take the smaller intercept (higher on the
    // page), down stems the larger, so the line stays at or beyond both stem ends.
    const double c0 = upward ? std::min(ca, cb) : std::max(ca, cb);
    const double towards = IsStemDown(n) ? -1.0 : 1.0;
    // When beamed, the strokes start past the beams; otherwise just inside the stem ends.
    const double start = beamed ? BeamCount(n) * (t + g) : t / 2 + 1;
    const int strokes = std::clamp<int>(n.Tremulobars, 1, 4);
    for (int i = 0; i < strokes; ++i) {
        // Strokes step towards the heads, one thickness plus one gap apart.
        const double off = towards * (start + i * (t + g));
        const double y1 = m * x1 + c0 + off - t / 2, y2 = m * x2 + c0 + off - t / 2;
        PointF q[4] = {{x1, y1}, {x2, y2}, {x2, y2 + t}, {x1, y1 + t}};
        canvas.polygon(q, 4, c, xorMode);
    }
}

} // namespace

// Answers the head's glyph and sets `small` for how it is drawn; shape heads 6 to 10 and head 4
// have no glyph.
int HeadGlyph(const NoteData& n, bool smallStave, bool& small) {
    const bool cue = IsCueSize(n);
    small = smallStave;
    switch (n.Head) {
    case 1:
        // Cross, diamond and slash heads have no cue glyph, so a cue one is the normal glyph drawn
        // small.
        small = smallStave || cue;
        return glyph::CROSSHEAD;
    case 2:
        small = smallStave || cue;
        return glyph::DIAMOND;
    case 4:
        return glyph::NOGLYPH;
    case 5:
        small = smallStave || cue;
        return glyph::DIAGLINE;
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
        return glyph::NOGLYPH;
    default:
        break;
    }
    // Head 3 forces an open head on short notes.
    const bool white = n.Head == 3;
    if (cue) {
        // The cue breve and semibreve keep their own shapes, drawn small.
        if (n.Duration <= 1 && !smallStave) {
            small = true;
            return n.Duration == 0 ? glyph::BREVE : glyph::SEMIBREV;
        }
        return n.Duration <= 2 || white ? glyph::SMALL_OPENHEAD : glyph::SMALL_BLACKHEAD;
    }
    if (n.Duration == 0) return glyph::BREVE;
    if (n.Duration == 1) return glyph::SEMIBREV;
    if (n.Duration == 2 || white) return glyph::OPENHEAD;
    return glyph::BLACKHEAD;
}

int RestGlyph(int duration, bool cue) {
    // Duration is clamped to 0..7 before indexing.
    static const int kNormal[8] = {50, 49, 51, 52, 53, 54, 55, 56};
    const int d = std::clamp(duration, 0, 7);
    // A cue rest's code is SMALL_REST_BASE plus the normal code's distance from 49; duration 0
    // gives 50, so SMALL_REST_BASE + 1.
    return cue ? glyph::SMALL_REST_BASE + (kNormal[d] - 49) : kNormal[d];
}

// Kinds run from -2 to 2; any other value draws a natural. Double flat and double sharp have no
// tiny glyph.
int AccidentalGlyph(int kind, bool small) {
    switch (kind) {
    case -2:
        return glyph::DFLAT;
    case -1:
        return small ? glyph::TINYFLAT : glyph::FLAT;
    case 1:
        return small ? glyph::TINYSHAR : glyph::SHARP;
    case 2:
        return glyph::DSHARP;
    default:
        return small ? glyph::TINYNATU : glyph::NATURAL;
    }
}

// Pitch 9 gives 6 and 8, pitch -7 gives -6, and pitches from -5 to 5 give none.
std::vector<int> LedgerPitches(int pitch) {
    std::vector<int> out;
    for (int p = 6; p <= pitch; p += 2) out.push_back(p);
    for (int p = -6; p >= pitch; p -= 2) out.push_back(p);
    return out;
}

// Mark positions are in the stave's unscaled units, converted by StaveY only when drawn. Invalid
// objects, non-notes and notes with no marks get an empty list.
std::vector<ArticulationMark> ArticulationMarks(const Score& score, int stave, int index) {
    std::vector<ArticulationMark> out;
    if (!ValidObject(score, stave, index)) return out;
    const Stave& st = score.staves[stave];
    const ScoreObject& o = st.Objects[index];
    if (!o.isNote()) return out;
    const NoteData& n = o.note;
    if (!n.Emphasis && !n.Stacc) return out;
    const NoteLayout l = LayoutOf(score.staves, stave, index);
    const bool up = IsStemUp(n), down = IsStemDown(n);
    const bool stemmed = up || down;
    const int head = l.headY;
    const int top = st.Ycoord - 16, bottom = st.Ycoord + 16; // the outer lines of five
    // A stave line lies every 8 units from Ycoord, between the outer lines.
    auto onLine = [&](int y) { return y >= top && y <= bottom && (y - st.Ycoord) % 8 == 0; };

    // At the head: away from the stem (above a stem-down or stemless note).
    const int side = up ? 1 : -1;
    // Staccato kinds 1 and 2 and emphases 1 to 3 stand at the head, the rest at the tail; a
    // stemless note takes them all at the head.
    const bool staccHead = n.Stacc == 1 || n.Stacc == 2 || (!stemmed && n.Stacc);
    const bool emphHead = (n.Emphasis >= 1 && n.Emphasis <= 3) || (!stemmed && n.Emphasis);
    const int x = o.X + l.headShift;
    int nearest = 0; // how far the marks already placed reach
    if (staccHead) {
        int y = head + side * 8;
        // A head on the middle line with side -1 gives Ycoord - 8, a line, so the dot moves to
        // Ycoord - 12.
        if (onLine(y)) y += side * 4; // a dot inside the stave stands in a space
        const int glyph = (n.Stacc == 1 || n.Stacc == 3) ? glyph::STACCUP
                          : side < 0                     ? glyph::STACCCDN
                                                         : glyph::STACCCUP;
        out.push_back({glyph, x, y});
        // An emphasis at the head is then placed beyond this reach.
        nearest = std::abs(y - head) + 4;
    }
    if (emphHead) {
        // Emphases 4 to 6 map onto 1 to 3 for their shapes.
        const int e = n.Emphasis > 3 ? n.Emphasis - 3 : n.Emphasis;
        int y;
        int glyph;
        if (e == 3) {
            // A marcato stands outside the stave.
            y = head + side * std::max(12, nearest + 8);
            // At least 12 from the head, and at least 5 beyond the outer line.
            y = side < 0 ? std::min(y, top - 5) : std::max(y, bottom + 5);
            glyph = side < 0 ? glyph::HATUP : glyph::V;
        } else {
            y = head + side * std::max(e == 1 ? 8 : 12, nearest + (e == 1 ? 4 : 8));
            if (onLine(y)) y += side * 4;
            glyph = e == 1 ? glyph::LINEUP : glyph::GREATER;
        }
        out.push_back({glyph, x, y});
    }

    // At the tail: beyond the stem end, kept clear of the stave's middle.
    if (stemmed) {
        const bool staccTail = n.Stacc == 3 || n.Stacc == 4;
        const bool emphTail = n.Emphasis >= 4;
        // Tail marks sit 4 units in from the stem end's x, on the head's side.
        const int tx = up ? l.stemEndX - 4 : l.stemEndX + 4;
        const int tside = up ? -1 : 1;
        const double endDrawn = DrawnStemEnd(score, stave, index, l, IsBeamDrawn(score.staves, stave, index));
        // Back into the stave's own (unscaled) units for the placement.
        const int end = st.isSmall()
                            ? st.Ycoord + static_cast<int>(std::lround((endDrawn - st.Ycoord) * 8 / 5))
                            : static_cast<int>(std::lround(endDrawn));
        int reach = 0;
        if (staccTail) {
            int y = end + tside * 6;
            // A tail dot stays at least 20 from the middle line, which is 4 beyond the outer line.
            y = tside < 0 ? std::min(y, st.Ycoord - 20) : std::max(y, st.Ycoord + 20);
            const int glyph = n.Stacc == 3 ? glyph::STACCUP : tside < 0 ? glyph::STACCCDN : glyph::STACCCUP;
            out.push_back({glyph, tx, y});
            reach = std::abs(y - end) + 4;
        }
        if (emphTail) {
            int y = end + tside * std::max(7, reach + 8);
            // A tail emphasis keeps 24 from the middle line, and at least 8 beyond a staccato's
            // reach.
            y = tside < 0 ? std::min(y, st.Ycoord - 24) : std::max(y, st.Ycoord + 24);
            int glyph = n.Emphasis == 4   ? glyph::LINEUP
                        : n.Emphasis == 5 ? glyph::GREATER
                        : tside < 0       ? glyph::HATUP
                                          : glyph::V;
            out.push_back({glyph, tx, y});
        }
    }
    return out;
}

void DrawAccidental(Canvas& canvas, const Score& score, int stave, int index, Colour c, bool xorMode) {
    if (!ValidObject(score, stave, index)) return;
    const Stave& st = score.staves[stave];
    const ScoreObject& o = st.Objects[index];
    if (!o.is(ObjectType::Accidental)) return;
    if (!ObjectColour(canvas, o, c)) return;
    const int kind = o.accidental.Kind;
    const bool tiny = o.accidental.Small != 0;
    const int code = AccidentalGlyph(kind, tiny);
    // Double accidentals have no tiny glyph, so a tiny one is drawn small instead.
    const bool small = st.isSmall() || (tiny && (kind == 2 || kind == -2));
    const int x = o.X - 3, y = StaveY(st, o.Y);
    DrawSymbol(canvas, code, x, y, c, xorMode, small);
    if (!o.accidental.Courtesy) return;
    // A cautionary accidental in round brackets of the text face, either side of its ink.
    static const double kInkSp[5][3] = {
        // width, top, bottom (sp, y up) of double flat, flat, natural, sharp, double sharp
        {1.644, 1.748, -0.7},
        {0.904, 1.756, -0.7},
        {0.672, 1.364, -1.34},
        {0.996, 1.4, -1.392},
        {0.988, 0.508, -0.5}};
    // Rows are chosen by kind from -2 to 2; a value outside that range takes the nearer end row.
    const auto& ink = kInkSp[std::clamp(kind, -2, 2) + 2];
    // Units per space for this accidental: a tiny sharp on a normal stave gives 8 × 5/8 = 5.
    double k = 8.0 * (small ? 5.0 / 8 : 1.0) * ((tiny && kind != 2 && kind != -2) ? 5.0 / 8 : 1.0);
    const double centreX = x + 1, half = ink[0] * k / 2;
    // The vertical middle of the ink, with y up in the table; for a natural it is (1.364 - 1.34) /
    // 2 = 0.012 spaces above y.
    const double centreY = y - (ink[1] + ink[2]) / 2 * k;
    TextStyle face{"Times New Roman", 16.0 * (st.isSmall() ? 5.0 / 8 : 1.0)};
    const double top = centreY - 0.656 * face.height;
    const double open = canvas.textWidth("(", face);
    // Each bracket stands one unit clear of the ink; on paper the brackets are always ink.
    canvas.text({centreX - half - 1 - open, top}, "(", face, canvas.paperOnly() ? Colour::Ink : c, xorMode);
    canvas.text({centreX + half + 1, top}, ")", face, canvas.paperOnly() ? Colour::Ink : c, xorMode);
}

void DrawRest(Canvas& canvas, const Score& score, int stave, int index, Colour c, bool xorMode) {
    if (!ValidObject(score, stave, index)) return;
    const Stave& st = score.staves[stave];
    const ScoreObject& o = st.Objects[index];
    if (!o.is(ObjectType::Note)) return;
    if (!NoteColour(canvas, o, c)) return;
    const NoteData& n = o.note;
    // A rest with no head keeps its voice's time unseen: on the screen in the non-printing
    // colour, so that it can be found and edited, and never on paper.
    if (n.Head == 4) {
        if (canvas.paperOnly()) return;
        if (c == Colour::Ink) c = Colour::Invisible;
    }
    const bool cue = IsCueSize(n);
    const int y = StaveY(st, o.Y);
    DrawSymbol(canvas, RestGlyph(n.Duration, cue), o.X, y, c, xorMode, st.isSmall());
    if (n.Dots) {
        // The rest's own layout gives the dot's place.
        NoteLayout l = RestLayout(st, index);
        const int code = n.Dots == 1 ? glyph::DOT : n.Dots == 2 ? glyph::DOT2 : glyph::DOT3;
        DrawSymbol(canvas, code, l.dotX, StaveY(st, l.dotY), c, xorMode, st.isSmall() || cue);
    }
    // Long rests outside the stave stand on (or hang from) a ledger line of their own.
    if (n.Duration <= 2) {
        // A semibreve counts as outside above pitch 3, a breve or minim above 5, and any of them
        // below -5.
        const int limit = n.Duration == 1 ? 3 : 5;
        if (n.Pitch > limit || n.Pitch < -5) {
            const int w = st.isSmall() ? 5 : 8;
            // The semibreve's line lies 8 units above its y, so the rest hangs from it; the others
            // stand on a line at their y.
            const int line = StaveY(st, n.Duration == 1 ? o.Y - 8 : o.Y);
            if (canvas.highRes()) {
                if (c == Colour::Ink || !canvas.paperOnly())
                    FillInk(canvas, 3 * (o.X - w), 3 * line - 1, 3 * (o.X + w) + 3, 3 * line + 1, c);
            } else {
                DrawLine(canvas, o.X - w, line - 1, o.X + w + 1, line - 1, 1, c, xorMode);
            }
        }
    }
}

void DrawNote(Canvas& canvas, const Score& score, int stave, int index, Colour c, bool xorMode) {
    if (!ValidObject(score, stave, index)) return;
    const StaveTable& staves = score.staves;
    const Stave& st = staves[stave];
    const ScoreObject& o = st.Objects[index];
    if (!o.is(ObjectType::Note)) return;
    const NoteData& n = o.note;
    if (n.Rest) {
        DrawRest(canvas, score, stave, index, c, xorMode);
        return;
    }
    // The beam group gets the colour as passed, before NoteColour's substitutions.
    const Colour base = c;
    if (!NoteColour(canvas, o, c)) return;
    const bool smallSt = st.isSmall();
    const NoteLayout l = LayoutOf(staves, stave, index);
    const int headX = o.X + l.headShift;
    const int headY = StaveY(st, l.headY);
    const bool beamed = IsBeamDrawn(staves, stave, index);
    const bool grace = IsAcciaccatura(n);
    const bool up = IsStemUp(n), down = IsStemDown(n);
    // Only minims and shorter have a stem to draw.
    const bool stemmed = (up || down) && n.Duration >= 2;

    // Head. An unbeamed grace note is one picture: head, stem, flag and slash.
    if (grace && !beamed) {
        int code;
        switch (n.Duration) {
        case 0:
        case 1:
        case 2:
            code = glyph::SMALL_OPENHEAD;
            break;
        case 3:
            code = down ? glyph::SMALL_CROTCHET_DOWN : glyph::SMALL_CROTCHET_UP;
            break;
        case 4:
            code = down ? glyph::ACC_QUAVER_DOWN : glyph::ACC_QUAVER_UP;
            break;
        default:
            // Slashed glyphs come in down/up pairs from quaver-length on; a duration-5 up note
            // gives SLASHED_BASE + 2, and durations above 7 are clamped.
            code = glyph::SLASHED_BASE + 2 * (std::min<int>(n.Duration, 7) - 4) + (down ? 1 : 0);
        }
        DrawSymbol(canvas, code, headX, headY, c, xorMode, smallSt);
    } else if (n.Head >= 6 && n.Head <= 10) {
        DrawShapeHead(canvas, n, st, headX, headY, l.stemStartX, c, xorMode);
    } else {
        bool small = false;
        const int code = HeadGlyph(n, smallSt, small);
        if (code != glyph::NOGLYPH) DrawSymbol(canvas, code, headX, headY, c, xorMode, small);
    }

    // Stem and flag of a note not drawn by its beam group.
    const StemEdges edges = StemEdgesOf(canvas, n, o.X, l.stemStartX, smallSt);
    if (stemmed && !beamed && !grace) {
        // Three and four flags reach beyond the standard stem: the stem goes on to meet them.
        double extra = 0;
        if (l.showTail && n.Duration >= 6)
            extra =
                (n.Duration == 6 ? (up ? 0.376 : 0.448) : (up ? 1.172 : 1.244)) * 8 * NoteScale(n, smallSt);
        const double end = StaveY(st, l.stemEndY) + (up ? -extra : extra);
        DrawStem(canvas, edges, l.stemStartX, StaveY(st, l.stemStartY), end, c, xorMode);
        if (l.showTail && n.Duration >= 4) {
            const int endY = StaveY(st, l.stemEndY);
            double scale = 1.0;
            const int length = std::abs(l.stemEndY - l.stemStartY);
            // A short stem of a normal note squeezes its flag.
            if (n.Size == 0 && !smallSt && length < kStandardStem && length > 0)
                scale = double(length) / kStandardStem;
            // The flag is anchored one unit left of the stem's left edge; on the screen an up
            // stem's flag sits one row lower.
            const double fx = edges.left - 1;
            const double fy = canvas.highRes() ? endY : (up ? endY + 1 : endY);
            DrawPicture(canvas, picture::Flag(std::min<int>(n.Duration, 7), down, IsCueSize(n)), fx, fy, c,
                        xorMode, smallSt, scale);
        }
    }

    // The beams, from the group's first note.
    if (n.BeamOn && !n.BeamBack && n.Duration >= 4) DrawBeamGroup(canvas, score, stave, index, base, xorMode);

    // Tremolo strokes.
    if (n.Tremulobars) {
        // BeamStemA marks a two-note tremolo drawn towards its partner; BeamStemB marks a single
        // note's strokes.
        if (n.BeamStemA)
            DrawBeamTremolo(canvas, score, stave, index, c, xorMode);
        else if (n.BeamStemB)
            DrawSingleTremolo(canvas, score, stave, index, l, beamed, c, xorMode);
    }

    // Dots, articulations, ledger lines, the grace note's slash.
    if (n.Dots) {
        const int code = n.Dots == 1 ? glyph::DOT : n.Dots == 2 ? glyph::DOT2 : glyph::DOT3;
        DrawSymbol(canvas, code, l.dotX, StaveY(st, l.dotY), c, xorMode, smallSt || IsCueSize(n));
    }
    for (const ArticulationMark& m : ArticulationMarks(score, stave, index))
        DrawSymbol(canvas, m.glyph, m.x, StaveY(st, m.y), c, xorMode, smallSt || IsCueSize(n));
    DrawLedgerLines(canvas, n, st, headX, c, xorMode);
    // Only the first note of a beamed grace group takes the slash.
    if (grace && beamed && n.Duration >= 4 && !n.BeamBack) {
        // The slash crosses the stem just inside the beam, rising to the right.
        const int sx = l.stemStartX;
        const int sy = static_cast<int>(std::lround(DrawnStemEnd(score, stave, index, l, true)));
        const int k = smallSt ? 5 : 8;
        // The slash is k wide, centred on the stem and sitting half a k to 1.5 k inside the drawn
        // end.
        if (up)
            DrawLine(canvas, sx - k / 2, sy + k + k / 2, sx + k / 2, sy + k / 2, 1, c, xorMode);
        else
            DrawLine(canvas, sx - k / 2, sy - k - k / 2, sx + k / 2, sy - k / 2, 1, c, xorMode);
    }

    // Ties come last, over everything else drawn for the note.
    DrawNoteTies(canvas, score, stave, index, c, xorMode);
}

} // namespace nv::render
