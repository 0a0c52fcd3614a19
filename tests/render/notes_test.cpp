// Notes on the recording canvas: the chord layout's numbers, beams, ledger lines, ties, rests,
// accidentals, articulations, colours, and links that point nowhere.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "model/score.h"
#include "render/beams.h"
#include "render/chord_layout.h"
#include "render/fixtures.h"
#include "render/geometry.h"
#include "render/glyph_table.h"
#include "render/notes.h"
#include "render/page.h"
#include "render/recording_canvas.h"
#include "render/ties.h"

namespace nv::render {
namespace {

using nv::test::ScoreBuilder;
using nv::test::StaveWriter;
using Kind = RecordingCanvas::Kind;

// One stave at Ycoord 54, LeftX 17, RightX 955 (or two joined ones).
std::unique_ptr<Score> Staves(int n = 1) {
    ScoreBuilder b;
    b.system(n);
    return b.build();
}

// Each row puts one note at x 100 and checks the stem LayoutChord stores: up stems start 5 right
// of the head and down stems 4 left, while a stemless note keeps x 100 and no length. An ordinary
// stem is 28 units (seven spaces of 4), so pitch 0 up runs from 54 to 26. Pitch 3 up shortens to
// 24 (42 to 18), and NoShorten keeps 28 (42 to 14). An increment of 2 adds 8, giving 54 to 18.
TEST(StemLayout, LengthsAndOffsets) {
    const struct {
        const char* what;
        int pitch, duration, stem;
        // The defaulted fields are still written in every row, because aggregate initialisation is
        // positional and startX comes after them.
        int size = 0, head = 0, incr = 0, noShorten = 0;
        int startX, startY, endY;
    } cases[] = {
        {"crotchet on the centre line, up", 0, 3, 0, 0, 0, 0, 0, 105, 54, 26},
        {"shortened: pitch 3 up is 24 units", 3, 3, 0, 0, 0, 0, 0, 105, 42, 18},
        {"shortened: pitch 1 up", 1, 3, 0, 0, 0, 0, 0, 105, 50, 23},
        {"no shortening asked", 3, 3, 0, 0, 0, 0, 1, 105, 42, 14},
        {"down from pitch 9 reaches the centre line", 9, 3, 1, 0, 0, 0, 0, 96, 18, 54},
        {"up from pitch -8 reaches the centre line", -8, 3, 0, 0, 0, 0, 0, 105, 86, 54},
        {"shortened down below the centre", -3, 3, 1, 0, 0, 0, 0, 96, 66, 90},
        {"length increment", 0, 3, 0, 0, 0, 2, 0, 105, 54, 18},
        {"a negative increment cannot turn the stem", 0, 3, 0, 0, 0, -10, 0, 105, 54, 54},
        {"no stem", 0, 3, 2, 0, 0, 0, 0, 100, 54, 54},
        {"semibreve", 0, 1, 0, 0, 0, 0, 0, 105, 54, 38},
        {"breve down", 0, 0, 1, 0, 0, 0, 0, 96, 54, 70},
        {"cue note", 0, 3, 0, 1, 0, 0, 0, 103, 54, 38},
        {"cue note down", 0, 3, 1, 1, 0, 0, 0, 98, 54, 70},
        {"grace note", 0, 4, 0, 5, 0, 0, 0, 103, 54, 38},
        {"cue shortening never lengthens", 3, 3, 0, 1, 0, 0, 0, 103, 42, 28},
        {"cross head up", 0, 3, 0, 0, 1, 0, 0, 106, 54, 26},
        {"cross head down", 0, 3, 1, 0, 1, 0, 0, 97, 54, 82},
        {"slash head starts a space along", 0, 3, 0, 0, 5, 0, 0, 109, 46, 18},
        {"circle head down", 0, 3, 1, 0, 6, 0, 0, 95, 54, 82},
    };
    // A fresh score per case keeps the stored layout and links of one row from reaching the next.
    for (const auto& c : cases) {
        auto score = Staves();
        StaveWriter w(*score, 1);
        // Stem code 0 is up, 1 down and 2 none, as the expected stem columns of the table show.
        int k = w.note(100, c.pitch, c.duration, c.stem);
        // The note's fields are narrow integers, so the row values are cast; the negative
        // increment needs the signed LengthIncr to survive.
        w.at(k).Size = static_cast<uint8_t>(c.size);
        w.at(k).Head = static_cast<uint8_t>(c.head);
        w.at(k).LengthIncr = static_cast<int8_t>(c.incr);
        w.at(k).NoShorten = static_cast<uint8_t>(c.noShorten);
        // Only the chord at x 100 on stave 1 is laid out; the results are read back from the
        // stored NoteData.
        LayoutChord(score->staves, 1, 100, false);
        const NoteData& n = score->staves[1].Objects[k].note;
        EXPECT_EQ(n.StemStart[0], c.startX) << c.what;
        EXPECT_EQ(n.StemStart[1], c.startY) << c.what;
        // Stems are vertical, so the end shares the start's x.
        EXPECT_EQ(n.StemEnd[0], c.startX) << c.what;
        EXPECT_EQ(n.StemEnd[1], c.endY) << c.what;
        // Head height follows 54 − 4 × pitch, so pitch −8 sits at 86 and pitch 9 at 18.
        EXPECT_EQ(score->staves[1].Objects[k].Y, 54 - 4 * c.pitch) << c.what;
        // LayoutChord marks the note as laid out, whatever stem it produced.
        EXPECT_TRUE(n.Validated) << c.what;
    }
}

// SizeCode 1 scales the head-to-stem offsets, so the up note's +5 lands at 103 and the down note's
// −4 lands at 138.
TEST(StemLayout, SmallStaveTakesFiveEighthsOfTheOffset) {
    auto score = Staves();
    score->staves[1].SizeCode = 1;
    StaveWriter w(*score, 1);
    int up = w.note(100, -2, 3, 0), down = w.note(140, 2, 3, 1);
    // LayoutStave lays out every chord on the stave, not just one x position.
    LayoutStave(score->staves, 1);
    EXPECT_EQ(score->staves[1].Objects[up].note.StemStart[0], 103);
    EXPECT_EQ(score->staves[1].Objects[down].note.StemStart[0], 138);
}

// Three dotted quavers share x 100 at pitches 0, 1 and 4; the fifth argument gives the dot that
// the dot checks rely on.
TEST(ChordLayout, OneStemSecondsBesideItAndOneDotColumn) {
    auto score = Staves();
    StaveWriter w(*score, 1);
    int a = w.note(100, 0, 4, 0, 1), b = w.note(100, 1, 4, 0, 1), c = w.note(100, 4, 4, 0, 1);
    // ComputeChord returns one layout per note of the chord, in no order the test depends on, so
    // the lambda below finds each one by slot.
    std::vector<NoteLayout> chord = ComputeChord(score->staves, 1, 100);
    ASSERT_EQ(chord.size(), 3u);
    auto of = [&](int slot) {
        return *std::find_if(chord.begin(), chord.end(), [&](auto& l) { return l.slot == slot; });
    };
    // The top head keeps its own (shortened) stem end; the others run up to it.
    EXPECT_EQ(of(c).stemEndY, 38 - static_cast<int>(std::lround(4 * (7 - 4 / 3.0))));
    // Worked: the top head is at 38, and 4 × (7 − 4/3) ≈ 22.67 rounds to 23, so its stem ends at
    // 15. The lower heads' stems stop at 38, so the part above is drawn once.
    EXPECT_EQ(of(a).stemEndY, 38);
    EXPECT_EQ(of(b).stemEndY, 38);
    // The upper head of the second goes right of the stem; only the top note shows the flag.
    EXPECT_EQ(of(a).headShift, 0);
    // Pitch 1 is a second above pitch 0, so it cannot share the stem's side and is shifted right.
    EXPECT_GT(of(b).headShift, 0);
    EXPECT_EQ(of(c).headShift, 0);
    EXPECT_TRUE(of(c).showTail);
    EXPECT_FALSE(of(a).showTail);
    // One dot column, clear of the moved head; the line note's dot finds its space taken by the
    // note above it and goes to the space below.
    EXPECT_EQ(of(a).dotX, of(c).dotX);
    // The dot column starts 6 right of the head column and moves by the displaced head's shift, so
    // no dot overlaps it.
    EXPECT_EQ(of(a).dotX, 100 + 6 + of(b).headShift);
    EXPECT_EQ(of(b).dotY, 50 - 1 + 4);
    // Worked: b is in a space at 50, so its dot is at 53. a is on the line at 54 and would also
    // take 53, so it drops a space to 61. c is on a line at 38 and goes to 37.
    EXPECT_EQ(of(a).dotY, 53 + 8);
    EXPECT_EQ(of(c).dotY, 38 - 1);
}

// dx and dy are offsets from the head at (100, 54 − 4 × pitch). A line note takes −1 and a space
// note +3, while longer heads and flags push the dot further right.
TEST(ChordLayout, DotPositions) {
    const struct {
        int pitch, duration, stem, size;
        int dx, dy;
    } cases[] = {
        {0, 3, 0, 0, 1, -1},  // on a line: the dot a space up (with its glyph offset)
        {1, 3, 0, 0, 1, 3},   // in a space
        {0, 1, 0, 0, 2, -1},  // semibreve
        {0, 0, 0, 0, 7, -1},  // breve
        {-2, 4, 0, 0, 6, -1}, // a flag to clear
        {2, 4, 1, 0, 1, -1},  // a flag on the other side
        {0, 3, 0, 1, -2, -1}, // a cue note
    };
    for (const auto& c : cases) {
        auto score = Staves();
        StaveWriter w(*score, 1);
        // Every case is dotted, since only a dotted note has a dot position to check.
        int k = w.note(100, c.pitch, c.duration, c.stem, 1);
        w.at(k).Size = static_cast<uint8_t>(c.size);
        // LayoutOf gives the layout of one object, computed here because nothing was stored first.
        NoteLayout l = LayoutOf(score->staves, 1, k);
        EXPECT_EQ(l.dotX, 100 + c.dx) << c.pitch << "/" << c.duration;
        EXPECT_EQ(l.dotY, 54 - 4 * c.pitch + c.dy) << c.pitch << "/" << c.duration;
    }
    // A stem-down voice of a chord with a stem-up voice puts its dot a space lower.
    auto score = Staves();
    StaveWriter w(*score, 1);
    int up = w.note(100, 2, 3, 0, 1), down = w.note(100, -2, 3, 1, 1);
    // The stem-down note at pitch −2 (head 62) would put its dot at 61; sharing x with a stem-up
    // voice sends it to 69.
    EXPECT_EQ(LayoutOf(score->staves, 1, down).dotY, 62 - 1 + 8);
    EXPECT_EQ(LayoutOf(score->staves, 1, up).dotY, 46 - 1);
}

// Layout is stored first, then the stave is moved down 10; head 54, stem end 26 and dot 53 must
// all read 10 lower, so stored values follow the stave's position.
TEST(ChordLayout, StoredLayoutMovesWithTheStave) {
    auto score = Staves();
    StaveWriter w(*score, 1);
    int k = w.note(100, 0, 3, 0, 1);
    LayoutStave(score->staves, 1);
    score->staves.MoveStave(1, 10);
    NoteLayout l = LayoutOf(score->staves, 1, k);
    EXPECT_EQ(l.headY, 64);
    EXPECT_EQ(l.stemEndY, 36);
    EXPECT_EQ(l.dotY, 63);
}

// A group of notes with their stem ends set, as a laid-out note keeps them.
int Placed(StaveWriter& w, Score& score, int x, int pitch, int stemEndY, bool up = true) {
    // The quaver's stem offsets (+5 up, −4 down) match those LayoutChord produces, so a stored
    // layout looks like a real one.
    int k = w.note(x, pitch, 4, up ? 0 : 1);
    ScoreObject& o = score.staves[1].Objects[k];
    NoteLayout l;
    l.headY = 54 - 4 * pitch;
    l.stemStartX = l.stemEndX = x + (up ? 5 : -4);
    l.stemStartY = l.headY;
    l.stemEndY = stemEndY;
    l.dotX = x;
    l.dotY = l.headY;
    // The stem end is written straight into the object, and beam tests using this helper read it
    // instead of a computed one. Pitch −30 puts the head far below, so only stemEndY matters.
    StoreLayout(o, l);
    return k;
}

// Stems at 105 and 165 are 60 apart, and the first ends at 200. An end of 230 is a raw slope of
// 0.5, halved to 0.25. An end of 260 is 1.0, halved to 0.5 and capped at 0.4. A 10° limit caps
// 0.25 at tan(10/57.3) ≈ 0.176.
TEST(Beams, SlopeIsHalvedAndLimited) {
    const struct {
        int beamang;
        int end2;
        double slope;
    } cases[] = {
        {45, 230, 0.25},                // raw 0.5 halved
        {45, 260, 0.4},                 // raw 1.0: at most 0.4
        {10, 230, std::tan(10 / 57.3)}, // the score's largest angle
        {45, 200, 0.0},
        {0, 230, 0.0},
    };
    for (const auto& c : cases) {
        auto score = Staves();
        // BeamSlope turns the score's largest beam angle in degrees into the header value that
        // limits every group's slope.
        score->header.BeamSlope = BeamSlope(c.beamang);
        StaveWriter w(*score, 1);
        int a = Placed(w, *score, 100, -30, 200), b = Placed(w, *score, 160, -30, c.end2);
        w.beam({a, b});
        BeamGroupGeometry g = ComputeBeamGroup(*score, 1, a);
        ASSERT_EQ(g.members.size(), 2u);
        EXPECT_NEAR(g.slope, c.slope, 1e-9) << c.beamang << " " << c.end2;
    }
}

// Unbeamed, the stems end at 26 (x 105) and 42 (x 165). Worked: the slope of 16 over 60 is halved
// to 8, so the line runs 26 to 34. Flat on the second note levels it at the higher end, 26.
TEST(Beams, QuaversOnTheCentreLineAndBelow) {
    for (bool flat : {false, true}) {
        auto score = Staves();
        StaveWriter w(*score, 1);
        int a = w.note(100, 0, 4, 0), b = w.note(160, -4, 4, 0);
        w.beam({a, b});
        w.at(b).Flat = flat;
        BeamGroupGeometry g = ComputeBeamGroup(*score, 1, a);
        EXPECT_NEAR(g.lineAt(105), 26, 1e-9);
        EXPECT_NEAR(g.lineAt(165), flat ? 26 : 34, 1e-9);
        // Thickness 4 and gap 2 are the normal-size values from the tables tested below.
        EXPECT_EQ(g.thickness, 4);
        EXPECT_EQ(g.gap, 2);
    }
}

TEST(Beams, FlatGroupKeepsTheShortestStem) {
    auto score = Staves();
    StaveWriter w(*score, 1);
    int a = w.note(100, 0, 4, 0), b = w.note(130, 8, 4, 0), c = w.note(160, 0, 4, 0);
    w.beam({a, b, c});
    w.at(a).Flat = 1;
    BeamGroupGeometry g = ComputeBeamGroup(*score, 1, a);
    // With Flat on the first note the slope is zero, and the level is set by whichever head needs
    // the highest line, here the middle one at 22.
    EXPECT_DOUBLE_EQ(g.slope, 0);
    // The middle head at 22 keeps 20 units of free stem: head - line + gap = 20.
    EXPECT_NEAR(g.lineAt(135), 22 + 2 - 20, 1e-9);
}

// Either flag halves the beam to 2 and both flags remove the gap. The minimum free stem is 20, 10,
// 12 or 6 for the four flag pairs shown.
TEST(Beams, Tables) {
    EXPECT_EQ(BeamThickness(false, false), 4);
    EXPECT_EQ(BeamThickness(true, false), 2);
    EXPECT_EQ(BeamThickness(false, true), 2);
    EXPECT_EQ(BeamGap(false, false), 2);
    EXPECT_EQ(BeamGap(true, true), 0);
    EXPECT_EQ(MinimumBeamStem(false, false), 20);
    EXPECT_EQ(MinimumBeamStem(true, false), 10);
    EXPECT_EQ(MinimumBeamStem(false, true), 12);
    EXPECT_EQ(MinimumBeamStem(true, true), 6);
}

// A dotted quaver beamed to a semiquaver, so only the second note needs a second beam.
TEST(Beams, MixedValuesDrawPartialBeams) {
    auto score = Staves();
    StaveWriter w(*score, 1);
    int a = w.note(100, -2, 4, 0, 1), b = w.note(130, -1, 5, 0);
    w.beam({a, b});
    RecordingCanvas c;
    DrawNote(c, *score, 1, a, Colour::Ink, false);
    DrawNote(c, *score, 1, b, Colour::Ink, false);
    // The principal beam and the semiquaver's part of a second, pointing back at the quaver.
    auto beams = c.ofKind(Kind::Polygon);
    ASSERT_EQ(beams.size(), 2u);
    const auto& partial = beams[1].points;
    // The partial beam is 9 wide and ends at the semiquaver stem's right edge, 136 for a stem at
    // 135, so it points back toward the quaver.
    EXPECT_NEAR(partial[1].x - partial[0].x, 1 + 8, 1e-9);
    EXPECT_NEAR(partial[1].x, 136, 1e-9); // ends at the stem's right edge
    // A beam and a gap nearer the heads than the principal beam.
    BeamGroupGeometry g = ComputeBeamGroup(*score, 1, a);
    EXPECT_NEAR(partial[0].y, g.lineAt(partial[0].x) - 2 + 6, 1e-9);
    // Top and bottom edges of the partial beam differ by the beam thickness, 4.
    EXPECT_NEAR(partial[3].y - partial[0].y, 4, 1e-9);
    // Stems are drawn by the group, not by the notes: two hairlines, no flags.
    EXPECT_TRUE(c.glyphs(picture::Flag(4, false, false)).empty());
    EXPECT_TRUE(c.glyphs(picture::Flag(5, false, false)).empty());
}

// Stems stored both ways in one group: a knee where the heads leave it room, else the group is
// drawn one way, away from the note furthest from the centre line, and no beam crosses a head.
TEST(Beams, KneesOnlyWhereTheHeadsLeaveRoom) {
    // Each case gives (pitch, stem) pairs, whether the group may keep both stem directions, and
    // the direction all stems take when it may not.
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> notes; // (pitch, stem)
        bool knee;
        bool up; // the drawn direction when there is no knee
    };
    const std::vector<Case> cases = {
        {"d B A stored note by note", {{2, 1}, {0, 1}, {-1, 0}}, false, false},
        {"A B: up below the line", {{-1, 0}, {0, 1}}, false, true},
        {"stems up above stems down", {{4, 0}, {-4, 1}}, false, false},
        {"a leap of two octaves", {{-8, 0}, {6, 1}}, true, true},
    };
    for (const Case& c : cases) {
        auto score = Staves();
        StaveWriter w(*score, 1);
        std::vector<int> slots;
        int x = 100;
        // The pre-increment places the notes at 130, 160 and 190.
        for (auto [pitch, stem] : c.notes) slots.push_back(w.note(x += 30, pitch, 4, stem));
        for (size_t i = 1; i < slots.size(); ++i) {
            // Links are written directly in both directions, leaving each note's own stem code as
            // stored, unlike w.beam.
            w.at(slots[i - 1]).BeamOn = static_cast<uint8_t>(slots[i]);
            w.at(slots[i]).BeamBack = static_cast<uint8_t>(slots[i - 1]);
        }
        BeamGroupGeometry g = ComputeBeamGroup(*score, 1, slots.front());
        ASSERT_EQ(g.members.size(), c.notes.size()) << c.what;
        // mixed reports a group that keeps stems on both sides of the beam.
        EXPECT_EQ(g.mixed, c.knee) << c.what;
        if (c.knee) continue;
        for (const auto& m : g.members) {
            EXPECT_EQ(m.up, c.up) << c.what;
            // The beam stays on the stems' side of every head.
            const double line = g.lineAt(m.stemX);
            if (c.up)
                EXPECT_LT(line, m.headY - 10) << c.what;
            else
                EXPECT_GT(line, m.headY + 10) << c.what;
        }
        // Drawn: the stems reach the beam from the heads, each on the side the group takes.
        RecordingCanvas rc;
        for (int k : slots) DrawNote(rc, *score, 1, k, Colour::Ink, false);
        for (const auto& m : g.members) {
            // A stem counts only if a drawn Rect at the stem's x spans from the head to the beam
            // line, within 1 unit at each end.
            bool stem = false; // a hairline from the head to the beam
            for (const auto& op : rc.ofKind(Kind::Rect))
                stem =
                    stem || (op.x1 == m.stemX &&
                             std::abs(std::min(op.y1, op.y2) - std::min(m.headY, g.lineAt(m.stemX))) <= 1 &&
                             std::abs(std::max(op.y1, op.y2) - std::max(m.headY, g.lineAt(m.stemX))) <= 1);
            EXPECT_TRUE(stem) << c.what << " at " << m.stemX;
        }
    }
}

// Two staves: a and c are stem-down semiquavers on the upper stave, b is a stem-up one on the
// lower, and the two CrossBeam links chain a→b→c.
TEST(Beams, SingleBeamAndStemsAcrossStaves) {
    auto score = Staves(2);
    StaveWriter up(*score, 1), down(*score, 2);
    int a = up.note(100, -2, 5, 1), c = up.note(160, -1, 5, 1);
    int b = down.note(130, 4, 5, 0);
    test::CrossBeam(*score, 1, a, 2, b);
    test::CrossBeam(*score, 2, b, 1, c);
    BeamGroupGeometry g = ComputeBeamGroup(*score, 1, a);
    ASSERT_EQ(g.members.size(), 3u);
    EXPECT_TRUE(g.mixed);
    // Members follow x order, so the middle one (x 130) is b from stave 2.
    EXPECT_EQ(g.members[1].stave, 2);
    // The line runs between the staves: below the upper heads, above the lower one.
    for (const auto& m : g.members) {
        if (m.up)
            EXPECT_LT(g.lineAt(m.stemX), m.headY);
        else
            EXPECT_GT(g.lineAt(m.stemX), m.headY);
    }
    // The same group from any of its notes.
    EXPECT_EQ(ComputeBeamGroup(*score, 2, b).members.size(), 3u);
    // With SingleBeam set, the semiquavers draw one beam polygon instead of two.
    score->staves[1].Objects[a].note.SingleBeam = 1;
    RecordingCanvas canvas;
    DrawNote(canvas, *score, 1, a, Colour::Ink, false);
    EXPECT_EQ(canvas.ofKind(Kind::Polygon).size(), 1u);
}

// RecordingCanvas(1) acts as the screen and (3) as the printer. The stemless note's stem is drawn
// in Virtualstem only on screen, and the printer gets just the stem of a.
TEST(Beams, StemlessNoteInAGroupHasAScreenOnlyStem) {
    auto score = Staves();
    StaveWriter w(*score, 1);
    int a = w.note(100, -2, 4, 0), b = w.note(130, -1, 4, 2);
    w.beam({a, b});
    RecordingCanvas screen(1), print(3);
    DrawNote(screen, *score, 1, a, Colour::Ink, false);
    DrawNote(print, *score, 1, a, Colour::Ink, false);
    auto coloured = [](const RecordingCanvas& c, Colour col) {
        int n = 0;
        // The comparison adds 1 for each op drawn in the colour.
        for (const auto& op : c.ops()) n += op.colour == col;
        return n;
    };
    EXPECT_EQ(coloured(screen, Colour::Virtualstem), 1);
    EXPECT_EQ(coloured(print, Colour::Virtualstem), 0);
    EXPECT_EQ(print.ofKind(Kind::Rect).size(), 1u); // the one printed stem
}

// a is a full 28-unit quaver stem, b a semiquaver at pitch 3 whose stem shortens to 24, and c a
// stem-down demisemiquaver; flags are scaled by stem length over 28.
TEST(Notes, FlagsAndTheirSqueeze) {
    auto score = Staves();
    StaveWriter w(*score, 1);
    int a = w.note(100, -2, 4, 0), b = w.note(140, 3, 5, 0), c = w.note(180, 2, 6, 1);
    RecordingCanvas canvas;
    for (int k : {a, b, c}) DrawNote(canvas, *score, 1, k, Colour::Ink, false);
    auto qa = canvas.glyphs(picture::Flag(4, false, false));
    ASSERT_EQ(qa.size(), 1u);
    EXPECT_DOUBLE_EQ(qa[0].scale, 1.0);
    auto qb = canvas.glyphs(picture::Flag(5, false, false));
    ASSERT_EQ(qb.size(), 1u);
    EXPECT_DOUBLE_EQ(qb[0].scale, 24.0 / 28.0); // a 24-unit stem
    // The second argument of Flag selects the stem-down picture used for c.
    EXPECT_EQ(canvas.glyphs(picture::Flag(6, true, false)).size(), 1u);
    // A grace quaver on its own is one picture with its slash.
    score->staves[1].Objects[a].note.Size = 5;
    RecordingCanvas grace;
    DrawNote(grace, *score, 1, a, Colour::Ink, false);
    EXPECT_EQ(grace.glyphs(glyph::ACC_QUAVER_UP).size(), 1u);
    EXPECT_TRUE(grace.ofKind(Kind::Rect).empty());
}

// Head 3 forces an open head even on a crotchet, and head 4 draws no glyph. small is set only when
// a normal-size note sits on a small stave.
TEST(Notes, HeadGlyphs) {
    const struct {
        int duration, size, head;
        bool smallStave;
        int glyph;
        bool small;
    } cases[] = {
        {0, 0, 0, false, glyph::BREVE, false},          {1, 0, 0, false, glyph::SEMIBREV, false},
        {2, 0, 0, false, glyph::OPENHEAD, false},       {3, 0, 0, false, glyph::BLACKHEAD, false},
        {3, 0, 0, true, glyph::BLACKHEAD, true},        {3, 1, 0, false, glyph::SMALL_BLACKHEAD, false},
        {2, 1, 0, false, glyph::SMALL_OPENHEAD, false}, {3, 0, 3, false, glyph::OPENHEAD, false},
        {3, 0, 1, false, glyph::CROSSHEAD, false},      {3, 0, 2, false, glyph::DIAMOND, false},
        {3, 0, 5, false, glyph::DIAGLINE, false},       {3, 0, 4, false, glyph::NOGLYPH, false},
    };
    for (const auto& c : cases) {
        // Value-initialised, so only the three fields under test differ from zero.
        NoteData n{};
        n.Duration = static_cast<uint8_t>(c.duration);
        n.Size = static_cast<uint8_t>(c.size);
        n.Head = static_cast<uint8_t>(c.head);
        bool small = false;
        EXPECT_EQ(HeadGlyph(n, c.smallStave, small), c.glyph) << c.duration << "/" << c.size << "/" << c.head;
        EXPECT_EQ(small, c.small);
    }
}

// Ledger lines are the even pitches from ±6 out to the note: −7 needs only −6, −8 needs −6 and −8,
// and pitches within ±5 need none.
TEST(Notes, LedgerLines) {
    EXPECT_EQ(LedgerPitches(-7), (std::vector<int>{-6}));
    EXPECT_EQ(LedgerPitches(-8), (std::vector<int>{-6, -8}));
    EXPECT_EQ(LedgerPitches(7), (std::vector<int>{6}));
    EXPECT_TRUE(LedgerPitches(5).empty());
    auto score = Staves();
    StaveWriter w(*score, 1);
    // Pitch −8 puts the head at 86, below ledgers for pitches −6 (78) and −8 (86).
    int k = w.note(100, -8, 3, 0);
    RecordingCanvas screen(1), print(3);
    DrawNote(screen, *score, 1, k, Colour::Ink, false);
    DrawNote(print, *score, 1, k, Colour::Ink, false);
    std::vector<double> rows;
    for (const auto& op : screen.ofKind(Kind::Rect))
        if (op.x2 - op.x1 == 17) rows.push_back(op.y1);
    // On screen each ledger row starts 1 unit above its line: 77 and 85.
    EXPECT_EQ(rows, (std::vector<double>{77, 85}));
    // Printed: rows 3y - 1 .. 3y + 1, from 3(x - 8) + 1 to 3(x + 8) + 4.
    int printed = 0;
    // The printer canvas works in thirds of a unit, so the checks multiply by 3. Each row starts a
    // third above the line, is one unit tall, and runs from x 92⅓ to 109⅔ around the head at 100.
    for (const auto& op : print.ofKind(Kind::Rect))
        if (std::abs(op.y1 * 3 - (3 * 78 - 1)) < 1e-6 || std::abs(op.y1 * 3 - (3 * 86 - 1)) < 1e-6) {
            EXPECT_NEAR(op.x1 * 3, 3 * 92 + 1, 1e-6);
            EXPECT_NEAR(op.x2 * 3, 3 * 108 + 5, 1e-6);
            EXPECT_NEAR((op.y2 - op.y1) * 3, 3, 1e-6);
            ++printed;
        }
    EXPECT_EQ(printed, 2);
}

// Height grows with the span between the two x values from a floor of 2 to 9 at a 150-unit span; a
// third argument of 5 gives 4 where 8 gives 6.
TEST(Ties, HeightByWidth) {
    EXPECT_EQ(TieHeight(100, 153, 8), 6); // 2 + MulDiv(7, 47, 94)
    EXPECT_EQ(TieHeight(100, 104, 8), 2);
    EXPECT_EQ(TieHeight(100, 250, 8), 9);
    EXPECT_EQ(TieHeight(100, 106, 8), 2);
    EXPECT_EQ(TieHeight(100, 153, 5), 1 + 3);
}

// Stem-down crotchets at 100 and 160 are tied, and the one at 900 has a tie leaving the system.
TEST(Ties, OnTheStaveAndOverASystemBreak) {
    auto score = Staves(1);
    StaveWriter w(*score, 1);
    int a = w.note(100, 0, 3, 1), b = w.note(160, 0, 3, 1), c = w.note(900, 2, 3, 1);
    w.tie(a, b);
    // TieRight of 255 is the tie-out-of-the-system marker, so the tie runs to the stave's right
    // end.
    w.at(c).TieRight = 255;
    RecordingCanvas canvas;
    DrawNote(canvas, *score, 1, a, Colour::Ink, false);
    auto ties = canvas.ofKind(Kind::Polygon);
    ASSERT_EQ(ties.size(), 1u);
    double lo = 1e9, hi = -1e9, deepest = -1e9;
    for (const auto& p : ties[0].points) {
        lo = std::min(lo, p.x);
        hi = std::max(hi, p.x);
        deepest = std::max(deepest, p.y);
    }
    // The tie starts 7 right of the first head and ends 5 left of the second.
    EXPECT_NEAR(lo, 107, 1e-9);
    EXPECT_NEAR(hi, 155, 1e-9);
    EXPECT_GT(deepest, 54 + 4 + TieHeight(107, 155, 8) - 0.5); // under the heads, by default
    RecordingCanvas half;
    DrawNote(half, *score, 1, c, Colour::Ink, false);
    auto h = half.ofKind(Kind::Polygon);
    ASSERT_EQ(h.size(), 1u);
    double right = -1e9;
    for (const auto& p : h[0].points) right = std::max(right, p.x);
    EXPECT_NEAR(right, 955, 1e-9); // to the end of the stave
    // The second half starts after what opens the next stave.
    auto next = Staves(1);
    StaveWriter v(*next, 1);
    // A clef is appended by raising Nobjec before the note is added, so it precedes the note in
    // slot order.
    ScoreObject clef = EmptyObject();
    clef.Type = ObjectType::Clef;
    clef.X = 30;
    next->staves[1].Objects[++next->staves[1].Nobjec] = clef;
    int d = v.note(80, 0, 3, 1);
    // TieLeft of 255 marks the second half of a tie arriving from the previous system.
    v.at(d).TieLeft = 255;
    RecordingCanvas second;
    DrawNote(second, *next, 1, d, Colour::Ink, false);
    auto s = second.ofKind(Kind::Polygon);
    ASSERT_EQ(s.size(), 1u);
    double left = 1e9;
    for (const auto& p : s[0].points) left = std::min(left, p.x);
    // The arriving half starts 12 past the clef's x, clear of what opens the stave.
    EXPECT_NEAR(left, 30 + 12, 1e-9);
}

TEST(Rests, GlyphsDotsAndLedgers) {
    // Rest glyphs are looked up by duration; the second argument selects a separate set (231 and
    // 230 here).
    EXPECT_EQ(RestGlyph(0, false), 50); // 1Z: the breve rest
    EXPECT_EQ(RestGlyph(1, false), 49); // 0Z: the semibreve rest
    EXPECT_EQ(RestGlyph(7, false), 56);
    EXPECT_EQ(RestGlyph(0, true), 231);
    EXPECT_EQ(RestGlyph(1, true), 230);
    const struct {
        int duration, pitch;
        bool ledger;
    } cases[] = {{1, 4, true}, {1, 3, false}, {2, 6, true}, {2, 5, false}, {0, -6, true}, {3, 8, false}};
    for (const auto& c : cases) {
        auto score = Staves();
        StaveWriter w(*score, 1);
        // Each rest is dotted, which the single DOT glyph below confirms.
        int k = w.rest(100, c.duration, c.pitch, 1);
        RecordingCanvas canvas;
        DrawNote(canvas, *score, 1, k, Colour::Ink, false);
        EXPECT_EQ(canvas.glyphs(RestGlyph(c.duration, false)).size(), 1u);
        EXPECT_EQ(canvas.glyphs(glyph::DOT).size(), 1u);
        EXPECT_EQ(canvas.ofKind(Kind::Rect).size(), c.ledger ? 1u : 0u) << c.duration << " at " << c.pitch;
    }
}

TEST(Colours, ModifiedAndInvisibleNotes) {
    auto score = Staves();
    StaveWriter w(*score, 1);
    int a = w.note(100, 0, 3, 1), b = w.note(140, 0, 3, 1), c = w.note(180, 0, 3, 1);
    // A 3/2 duration modifier marks a as modified; b's 2/2 is a ratio of one and stays ink.
    w.at(a).DurModNum = 3;
    w.at(a).DurModDen = 2;
    w.at(b).DurModNum = w.at(b).DurModDen = 2;
    score->staves[1].Objects[c].Invisible = 1;
    RecordingCanvas screen(1), print(3);
    for (int k : {a, b, c}) {
        DrawNote(screen, *score, 1, k, Colour::Ink, false);
        DrawNote(print, *score, 1, k, Colour::Ink, false);
    }
    // Heads are found by glyph x; Colour::Count is returned when none is drawn there.
    auto headColour = [](const RecordingCanvas& cv, double x) {
        for (const auto& op : cv.ops())
            if (op.kind == Kind::Glyph && op.glyph.x == x) return op.colour;
        return Colour::Count;
    };
    EXPECT_EQ(headColour(screen, 100), Colour::Modnote);
    EXPECT_EQ(headColour(screen, 140), Colour::Ink);
    EXPECT_EQ(headColour(screen, 180), Colour::Invisible);
    EXPECT_EQ(headColour(print, 100), Colour::Ink);
    // An invisible note draws nothing on the printer.
    EXPECT_EQ(headColour(print, 180), Colour::Count); // not printed
    // A modified note is ink on paper, stem and all.
    for (const auto& op : print.ops()) EXPECT_EQ(op.colour, Colour::Ink);
}

TEST(Accidentals, BeforeTheirNotes) {
    auto score = Staves();
    StaveWriter w(*score, 1);
    // A sharp, a tiny flat and a bracketed natural, one before each of three notes.
    int s = w.accidental(100, 1, 1), f = w.accidental(140, -1, -1, false, true),
        n = w.accidental(180, 3, 0, true);
    RecordingCanvas canvas;
    for (int k : {s, f, n}) DrawAccidental(canvas, *score, 1, k, Colour::Ink, false);
    auto sharp = canvas.glyphs(glyph::SHARP);
    ASSERT_EQ(sharp.size(), 1u);
    // The sharp for the note at 100 is drawn at 87, on its head's line at 50.
    EXPECT_EQ(sharp[0].x, 90 - 3);
    EXPECT_EQ(sharp[0].y, 50);
    EXPECT_EQ(canvas.glyphs(glyph::TINYFLAT).size(), 1u);
    // The cautionary natural in brackets either side of it.
    auto texts = canvas.ofKind(Kind::Text);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "(");
    EXPECT_EQ(texts[1].text, ")");
    // The brackets are 8 wide and sit either side of x 168.
    EXPECT_LT(texts[0].x1 + 8, 170 - 3 + 1);
    EXPECT_GT(texts[1].x1, 170 - 3 + 1);
    // ±2 map to the double-sharp and double-flat glyphs.
    EXPECT_EQ(AccidentalGlyph(2, true), glyph::DSHARP);
    EXPECT_EQ(AccidentalGlyph(-2, false), glyph::DFLAT);
}

// Plain marks go on the side away from the stem, and Stacc 3 with Emphasis 5 and 6 put their marks
// at the stem's tail. yLimit is the height each mark must reach or pass.
TEST(Articulations, AboveAndBelow) {
    const struct {
        const char* what;
        int pitch, stem, emphasis, stacc;
        int glyph;
        bool above;
        int yLimit; // beyond (above: at most, below: at least); 0 for none
    } cases[] = {
        {"staccato under a stem-up note", -2, 0, 0, 1, glyph::STACCUP, false, 62 + 8},
        {"staccato over a stem-down note: in a space", 0, 1, 0, 1, glyph::STACCUP, true, 54 - 12},
        {"tenuto over a stem-down note", 3, 1, 1, 0, glyph::LINEUP, true, 42 - 8},
        {"accent", -3, 0, 2, 0, glyph::GREATER, false, 66 + 12},
        {"marcato stands outside the stave", 0, 1, 3, 0, glyph::HATUP, true, 38 - 5},
        {"marcato below", 0, 0, 3, 0, glyph::V, false, 70 + 5},
        {"wedge over", 2, 1, 0, 2, glyph::STACCCDN, true, 46 - 8},
        {"wedge under", -2, 0, 0, 2, glyph::STACCCUP, false, 62 + 8},
        {"staccato at the tail of a stem-up note", -1, 0, 0, 3, glyph::STACCUP, true, 54 - 20},
        {"accent at the tail, kept three spaces out", 1, 1, 5, 0, glyph::GREATER, false, 54 + 24},
        {"marcato at the tail of a stem-down note", 1, 1, 6, 0, glyph::V, false, 54 + 24},
    };
    for (const auto& c : cases) {
        auto score = Staves();
        StaveWriter w(*score, 1);
        int k = w.note(100, c.pitch, 3, c.stem);
        w.at(k).Emphasis = static_cast<uint8_t>(c.emphasis);
        w.at(k).Stacc = static_cast<uint8_t>(c.stacc);
        // The marks come back with glyph and y, ordered outward from the head.
        auto marks = ArticulationMarks(*score, 1, k);
        ASSERT_EQ(marks.size(), 1u) << c.what;
        EXPECT_EQ(marks[0].glyph, c.glyph) << c.what;
        const int head = 54 - 4 * c.pitch;
        if (c.above) {
            EXPECT_LT(marks[0].y, head) << c.what;
            EXPECT_LE(marks[0].y, c.yLimit) << c.what;
        } else {
            EXPECT_GT(marks[0].y, head) << c.what;
            EXPECT_GE(marks[0].y, c.yLimit) << c.what;
        }
    }
    // Staccato and accent at the head: the dot nearer the note.
    auto score = Staves();
    StaveWriter w(*score, 1);
    int k = w.note(100, -2, 3, 0);
    w.at(k).Stacc = 1;
    w.at(k).Emphasis = 2;
    auto marks = ArticulationMarks(*score, 1, k);
    // Staccato and accent both sit below the stem-up head at 62.
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_LT(marks[0].y, marks[1].y);
    // The staccato dot comes first, nearer the head, and the accent is at least 8 units further
    // out.
    EXPECT_GE(marks[1].y - marks[0].y, 8);
}

// a is a stem-up minim with three tremolo strokes on its own stem. b and c are a beamed minim pair
// whose two strokes lie between them.
TEST(Tremolos, StrokesOnTheStemAndBetweenNotes) {
    auto score = Staves();
    StaveWriter w(*score, 1);
    int a = w.note(100, -1, 2, 0);
    w.at(a).Tremulobars = 3;
    w.at(a).BeamStemB = 1;
    int b = w.note(200, -3, 2, 0), c = w.note(250, 1, 2, 0);
    w.beam({b, c});
    w.at(c).Tremulobars = 2;
    w.at(c).BeamStemA = 1;
    RecordingCanvas single, pair;
    DrawNote(single, *score, 1, a, Colour::Ink, false);
    // Each stroke is one polygon, drawn above the head at 58 on the up stem.
    EXPECT_EQ(single.ofKind(Kind::Polygon).size(), 3u);
    for (const auto& p : single.ofKind(Kind::Polygon))
        for (const auto& pt : p.points) EXPECT_LT(pt.y, 58) << "strokes sit on the stem above the head";
    DrawNote(pair, *score, 1, b, Colour::Ink, false);
    DrawNote(pair, *score, 1, c, Colour::Ink, false);
    auto strokes = pair.ofKind(Kind::Polygon);
    ASSERT_EQ(strokes.size(), 2u);
    for (const auto& p : strokes) {
        // The stems are at 205 and 255, so each stroke starts after the first and ends before the
        // second.
        EXPECT_GT(p.points[0].x, 205); // clear of both stems
        EXPECT_LT(p.points[1].x, 255);
    }
}

TEST(BadLinks, NeverHangOrReachOutside) {
    auto score = Staves(2);
    StaveWriter w(*score, 1);
    int a = w.note(100, 0, 4, 0), b = w.note(130, 0, 4, 0), c = w.note(160, 0, 4, 0);
    // A circle, links past the last object, to a rest, to the header stave, and a wild tie.
    w.at(a).BeamOn = static_cast<uint8_t>(b);
    w.at(b).BeamBack = static_cast<uint8_t>(a);
    w.at(b).BeamOn = static_cast<uint8_t>(a);
    w.at(a).BeamBack = static_cast<uint8_t>(b);
    // 250 is past the last object, and TieRight 240 and TieLeft 3 point at slots that hold no tie
    // partner.
    w.at(c).BeamOn = 250;
    w.at(c).BeamOnUp = 1;
    w.at(c).TieRight = 240;
    w.at(c).TieLeft = 3;
    int r = w.rest(190);
    int d = w.note(220, 0, 4, 0);
    // d links forward to a rest and back to slot 1 on the neighbouring stave, given by BeamBackUp.
    w.at(d).BeamOn = static_cast<uint8_t>(r);
    w.at(d).BeamBackUp = 1;
    w.at(d).BeamBack = 1;
    int e = w.note(250, 0, 4, 0);
    // e asks for 7 tremolo strokes with a link back to slot 200, which does not exist.
    w.at(e).Tremulobars = 7;
    w.at(e).BeamStemA = 1;
    w.at(e).BeamBack = 200;
    // The cycle yields at most its two notes, and c's outside link leaves it alone.
    EXPECT_LE(BeamGroupOf(score->staves, 1, a).size(), 2u);
    EXPECT_EQ(BeamGroupOf(score->staves, 1, c).size(), 1u);
    // Laying out and drawing the whole page must finish and still draw something despite the bad
    // links.
    LayoutPage(*score, 0);
    RecordingCanvas canvas;
    DrawPage(canvas, *score, 1);
    EXPECT_FALSE(canvas.ops().empty());
    // Objects outside the stave are not drawn at all.
    RecordingCanvas none;
    // Slot 0, slot 251 and stave 3 are outside what the two-stave score holds, and DrawAccidental
    // on a note draws nothing.
    DrawNote(none, *score, 1, 0, Colour::Ink, false);
    DrawNote(none, *score, 1, 251, Colour::Ink, false);
    DrawNote(none, *score, 3, 1, Colour::Ink, false);
    DrawAccidental(none, *score, 1, a, Colour::Ink, false);
    EXPECT_TRUE(none.ops().empty());
}

TEST(Pages, SampleScoreDrawsAtBothResolutions) {
    // A larger built-in score, laid out and drawn to both canvases.
    auto score = test::SampleScore();
    LayoutPage(*score, 1);
    RecordingCanvas screen(1), print(3);
    DrawPage(screen, *score, 1);
    DrawPage(print, *score, 1);
    EXPECT_GT(screen.ops().size(), 300u);
    // The printer gets ink (and the page's paper) only.
    for (const auto& op : print.ops()) EXPECT_TRUE(op.colour == Colour::Ink || op.colour == Colour::Paper);
    // Invisible notes and virtual stems appear only on screen, so the printer records fewer
    // operations.
    EXPECT_LT(print.ops().size(), screen.ops().size()); // no invisible note, no virtual stems
}

} // namespace
} // namespace nv::render
