// Curves and lines at an engraver's proportions, on the recording canvas: ties as tapered outlines
// that keep their middle off the stave lines, clear the notes they pass and never shrink below a
// readable length; barlines, repeat dots and brackets at the chosen proportions; the brace as one
// smooth outline.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/engraving.h"
#include "model/score.h"
#include "render/barlines.h"
#include "render/chord_layout.h"
#include "render/fixtures.h"
#include "render/lines_curves.h"
#include "render/notes.h"
#include "render/page.h"
#include "render/recording_canvas.h"
#include "support/score_builder.h"

namespace nv::render {
namespace {

using nv::test::ScoreBuilder;
using nv::test::StaveWriter;
using Kind = RecordingCanvas::Kind;

// One stave at Ycoord 54: lines at 38, 46, 54, 62 and 70, eight units to the line space.
constexpr int kLines[] = {38, 46, 54, 62, 70};
constexpr double kSpace = 8;

// The slot of the note at x on stave 1.
int NoteSlotAt(const Score& score, int x) {
    const Stave& st = score.staves[1];
    for (int k = 1; k <= st.Nobjec; ++k)
        if (st.Objects[k].isNote() && st.Objects[k].X == x) return k;
    return 0;
}

std::unique_ptr<Score> OneStave() {
    ScoreBuilder b;
    b.system(1);
    return b.build();
}

// The one polygon a tied note draws: its inner curve from the left end, then its outer curve back.
struct Tie {
    std::vector<PointF> points;
    size_t half() const { return points.size() / 2; }
    const PointF& inner(size_t i) const { return points[i]; }
    const PointF& outer(size_t i) const { return points[points.size() - 1 - i]; }
    double thickness(size_t i) const { return std::hypot(inner(i).x - outer(i).x, inner(i).y - outer(i).y); }
    double left() const { return points.front().x; }
    double right() const { return points[half() - 1].x; }
};

Tie TieOf(int pitchA, int xA, int pitchB, int xB, bool over, int middlePitch = 99) {
    auto score = OneStave();
    StaveWriter w(*score, 1);
    const int a = w.note(xA, pitchA);
    if (middlePitch != 99) w.note((xA + xB) / 2, middlePitch);
    const int b = w.note(xB, pitchB);
    w.tie(a, b);
    w.at(a).TieOver = over ? 1 : 0;
    RecordingCanvas canvas;
    DrawNote(canvas, *score, 1, a, Colour::Ink, false);
    const auto polygons = canvas.ofKind(Kind::Polygon);
    EXPECT_EQ(polygons.size(), 1u);
    return polygons.empty() ? Tie{} : Tie{polygons[0].points};
}

TEST(TieShape, ATaperedOutlineThickestInTheMiddle) {
    const struct {
        int pitch, distance;
        bool over;
    } cases[] = {{0, 30, false}, {0, 60, true}, {3, 120, false}, {-5, 200, true}, {8, 40, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE("pitch " + std::to_string(c.pitch) + " over " + std::to_string(c.distance));
        const Tie t = TieOf(c.pitch, 100, c.pitch, 100 + c.distance, c.over);
        ASSERT_GE(t.points.size(), 8u);
        ASSERT_EQ(t.points.size() % 2, 0u); // one point out for every point in: a closed band
        const size_t mid = t.half() / 2;
        // A tenth of a space at the ends, a fifth in the middle, as fine engraving has them.
        EXPECT_NEAR(t.thickness(0), 0.1 * kSpace, 0.05 * kSpace);
        EXPECT_NEAR(t.thickness(t.half() - 1), 0.1 * kSpace, 0.05 * kSpace);
        EXPECT_NEAR(t.thickness(mid), 0.2 * kSpace, 0.03 * kSpace);
        EXPECT_GT(t.thickness(mid), 1.8 * t.thickness(0));
        // Swelling steadily from either end to the middle.
        for (size_t i = 1; i <= mid; ++i) EXPECT_GE(t.thickness(i) + 1e-9, t.thickness(i - 1));
        // The outer curve lies beyond the inner one, on the side the tie bends to.
        const double bend = c.over ? -1 : 1;
        EXPECT_GT(bend * (t.outer(mid).y - t.inner(mid).y), 0);
        EXPECT_GT(bend * (t.inner(mid).y - t.inner(0).y), 0);
    }
}

TEST(TieShape, ItsMiddleKeepsOffTheStaveLines) {
    // Stave lines are drawn a unit above their y on the screen and from a third of a unit above to
    // two thirds below it when printing: the tie's middle, from inner to outer edge, keeps out of
    // both, for every height of note, way of bending and width.
    int checked = 0;
    for (int pitch = -7; pitch <= 7; ++pitch)
        for (bool over : {false, true})
            for (int distance : {20, 32, 44, 56, 68, 80, 100, 140, 220}) {
                const Tie t = TieOf(pitch, 100, pitch, 100 + distance, over);
                if (t.points.empty()) continue;
                const size_t mid = t.half() / 2;
                const double top = std::min(t.inner(mid).y, t.outer(mid).y);
                const double bottom = std::max(t.inner(mid).y, t.outer(mid).y);
                for (int line : kLines)
                    EXPECT_TRUE(bottom <= line - 1 || top >= line + 2.0 / 3)
                        << "pitch " << pitch << (over ? " over" : " under") << ", " << distance
                        << " units: the middle " << top << ".." << bottom << " on the line at " << line;
                ++checked;
            }
    EXPECT_EQ(checked, 15 * 2 * 9);
}

TEST(TieShape, CrowdedHeadsStillGetAReadableTie) {
    // The spacing is asked to keep tied notes this far apart; closer, the tie reaches towards
    // the heads' centres (to two units from them) rather than shrink to a dot.
    EXPECT_EQ(MinTiedNoteDistance(false), kMinTieLength + 2 * kTieClear);
    EXPECT_EQ(MinTiedNoteDistance(false), 24);
    EXPECT_EQ(MinTiedNoteDistance(true), 15);
    const struct {
        int distance;
        double least;
    } cases[] = {{60, 48}, {24, kMinTieLength}, {20, kMinTieLength}, {16, kMinTieLength}, {12, 8}};
    for (const auto& c : cases) {
        const Tie t = TieOf(0, 100, 0, 100 + c.distance, false);
        ASSERT_FALSE(t.points.empty());
        EXPECT_GE(t.right() - t.left(), c.least - 1e-9) << c.distance << " units apart";
        EXPECT_GE(t.left(), 100 + 1 + 2 - 1e-9) << c.distance;
    }
}

TEST(TieShape, ItClearsTheHeadsOfTheNotesItPasses) {
    // Under the heads from pitch 0 to pitch 0, past a note a third lower in between: the tie dips
    // beneath that head (its y 54 + 8, its bottom four units lower).
    const Tie t = TieOf(0, 100, 0, 200, false, -4);
    ASSERT_FALSE(t.points.empty());
    double innerAtMiddleNote = -1e9;
    for (size_t i = 0; i < t.half(); ++i)
        if (std::abs(t.inner(i).x - 150) < 3) innerAtMiddleNote = std::max(innerAtMiddleNote, t.inner(i).y);
    EXPECT_GT(innerAtMiddleNote, 54 + 16 + 4);
    // Over the same notes, the lower note is no matter: the tie keeps its usual rise.
    const Tie plain = TieOf(0, 100, 0, 200, true), past = TieOf(0, 100, 0, 200, true, -4);
    EXPECT_EQ(plain.points.size(), past.points.size());
    EXPECT_DOUBLE_EQ(plain.inner(plain.half() / 2).y, past.inner(past.half() / 2).y);
}

TEST(CurveShape, ASlurTapersToATenthOfASpaceAtItsEnds) {
    ScoreBuilder b;
    b.system(1);
    b.curve({{100, 0}, {150, -10}, {200, 0}}, 3); // three units thick in the middle
    auto score = b.build();
    RecordingCanvas rec;
    DrawCurve(rec, *score, 1, 1, Colour::Ink, false);
    const auto polygons = rec.ofKind(Kind::Polygon);
    ASSERT_EQ(polygons.size(), 1u);
    const std::vector<PointF>& p = polygons[0].points;
    ASSERT_EQ(p.size() % 2, 0u);
    const size_t n = p.size() / 2;
    auto thick = [&](size_t i) { return p[p.size() - 1 - i].y - p[i].y; };
    EXPECT_NEAR(thick(0), 0.8, 1e-9);
    EXPECT_NEAR(thick(n - 1), 0.8, 1e-9);
    EXPECT_NEAR(thick(n / 2), 3, 1e-9);
    // The line through the points is the top edge, where it always was.
    const std::vector<PointF> through = CurvePoints(score->staves[1], 1);
    ASSERT_EQ(through.size(), 3u);
    EXPECT_DOUBLE_EQ(p[n / 2].x, through[1].x);
    EXPECT_NEAR(p[n / 2].y, through[1].y, 1e-9);
}

// A slur drawn from its points bows further where the notes it passes would poke through it: over
// a rising arpeggio it clears the high heads (and the stems on its side), under a falling one the
// low heads; one that already clears its notes passes through its points as before.
TEST(CurveShape, ASlurClearsTheNotesItPasses) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> notes; // pitch, stem (0 up, 1 down) at x 100, 125 ... 200
        int bow;                                // the middle point's offset from the ends'
        int ends;                               // the ends' y offset from the centre line
        bool clearAlready;
    };
    const std::vector<Case> cases = {
        {"over high heads", {{0, 1}, {4, 1}, {7, 1}, {4, 1}, {0, 1}}, -6, -14, false},
        {"over a stem up", {{0, 1}, {-2, 0}, {3, 1}, {2, 1}, {0, 1}}, -6, -14, false},
        {"under low heads", {{0, 0}, {-4, 0}, {-7, 0}, {-4, 0}, {0, 0}}, 6, 14, false},
        {"clear over low notes", {{0, 1}, {-2, 1}, {-3, 1}, {-2, 1}, {0, 1}}, -6, -14, true},
    };
    for (const Case& c : cases) {
        ScoreBuilder b;
        b.system(1);
        for (size_t i = 0; i < c.notes.size(); ++i)
            b.at(100 + 25 * static_cast<int>(i)).note(c.notes[i].first, 2, c.notes[i].second);
        b.curve({{100, c.ends}, {150, c.ends + c.bow}, {210, c.ends}}, 2);
        auto score = b.build();
        LayoutPage(*score, 1);
        int slot = 0;
        for (int k = 1; k <= score->staves[1].Nobjec; ++k)
            if (score->staves[1].Objects[k].Type == ObjectType::Curve && !slot) slot = k;
        RecordingCanvas rec;
        DrawCurve(rec, *score, 1, slot, Colour::Ink, false);
        const auto polygons = rec.ofKind(Kind::Polygon);
        ASSERT_EQ(polygons.size(), 1u) << c.name;
        const std::vector<PointF>& p = polygons[0].points;
        const size_t n = p.size() / 2;
        auto edge = [&](double x, bool top) {
            size_t best = 0;
            for (size_t i = 0; i < n; ++i)
                if (std::abs(p[i].x - x) < std::abs(p[best].x - x)) best = i;
            return top ? p[best].y : p[p.size() - 1 - best].y;
        };
        if (c.clearAlready) {
            EXPECT_NEAR(edge(150, true), 54 + c.ends + c.bow, 0.5) << c.name;
            continue;
        }
        const bool over = c.bow < 0;
        for (size_t i = 1; i + 1 < c.notes.size(); ++i) {
            const NoteLayout l =
                LayoutOf(score->staves, 1, NoteSlotAt(*score, 100 + 25 * static_cast<int>(i)));
            const double x = 100 + 25 * static_cast<double>(i) + 5;
            if (over) {
                double top = l.headY - 4;
                if (l.stemEndY < l.headY) top = std::min<double>(top, l.stemEndY);
                EXPECT_LE(edge(x, false), top) << c.name << " note " << i;
            } else {
                EXPECT_GE(edge(x, true), l.headY + 4) << c.name << " note " << i;
            }
        }
    }
}

// The bars and dots a barline of each style draws, in line spaces: widths from left to right, the
// white between them, the dots' diameter and the white between dots and bars; and the room (in
// units about x) that the neaten keeps for the style, which the ink must not leave.
TEST(BarlineProportions, AsTheChosenTable) {
    const struct {
        int style;
        std::vector<double> widths;
        double gap;    // between neighbouring bars
        double dot;    // diameter, 0 without dots
        double dotGap; // between a dot and the nearest bar
        int roomLeft, roomRight;
    } cases[] = {
        {0, {0.16}, 0, 0, 0, -1, 1},
        {1, {0.16, 0.16}, 0.3, 0, 0, -6, 0},
        {2, {0.5, 0.16}, 0.3, 0.45, 0.3, -4, 11},
        {3, {0.16, 0.5}, 0.3, 0.45, 0.3, -8, 6},
        {4, {0.16, 0.5, 0.16}, 0.3, 0.45, 0.3, -11, 13},
        {5, {0.16, 0.5}, 0.3, 0, 0, -8, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("style " + std::to_string(c.style));
        ScoreBuilder b;
        b.system(1);
        b.at(300).barline(c.style);
        auto score = b.build();
        RecordingCanvas rec(3);
        DrawBarline(rec, *score, 1, 1, Colour::Ink, false);
        auto bars = rec.ofKind(Kind::Rect);
        std::sort(bars.begin(), bars.end(), [](const auto& a, const auto& b) { return a.x1 < b.x1; });
        ASSERT_EQ(bars.size(), c.widths.size());
        for (size_t i = 0; i < bars.size(); ++i) {
            EXPECT_NEAR((bars[i].x2 - bars[i].x1) / kSpace, c.widths[i], 1e-9);
            if (i > 0) EXPECT_NEAR((bars[i].x1 - bars[i - 1].x2) / kSpace, c.gap, 1e-9);
        }
        double left = bars.front().x1, right = bars.back().x2;
        const auto dots = rec.ofKind(Kind::Ellipse);
        ASSERT_EQ(dots.size(), c.dot > 0 ? (c.style == 4 ? 4u : 2u) : 0u);
        for (const auto& d : dots) {
            // Ellipses record their centre and radii.
            EXPECT_NEAR(2 * d.x2 / kSpace, c.dot, 1e-9);
            const bool onRight = d.x1 > bars.back().x2;
            const double white = onRight ? d.x1 - d.x2 - bars.back().x2 : bars.front().x1 - (d.x1 + d.x2);
            EXPECT_NEAR(white / kSpace, c.dotGap, 1e-9);
            left = std::min(left, d.x1 - d.x2);
            right = std::max(right, d.x1 + d.x2);
        }
        EXPECT_GE(left, 300 + c.roomLeft);
        EXPECT_LE(right, 300 + c.roomRight);
    }
}

TEST(BraceShape, OneSmoothOutline) {
    const std::vector<PointF> o = BraceOutline(0, 100, 50, 8);
    ASSERT_GE(o.size(), 200u);
    // Down the outer edge and back up the inner one, in steps too small to see at 600 dpi.
    const size_t n = o.size() / 2;
    for (size_t i = 1; i < o.size(); ++i) {
        if (i == n) continue; // across the bottom end
        EXPECT_LE(std::abs(o[i].x - o[i - 1].x), 0.5) << i;
        EXPECT_LE(std::abs(o[i].y - o[i - 1].y), 0.5) << i;
    }
    auto thickness = [&](size_t i) { return o[o.size() - 1 - i].x - o[i].x; };
    // Thin at its ends beside x0 and at its tip, eight units left at mid-height; about half a
    // space thick between.
    EXPECT_LT(thickness(0), 1);
    EXPECT_NEAR(o[0].x, 50, 1);
    EXPECT_NEAR(o[n / 2].y, 50, 1e-9);
    EXPECT_NEAR(o[n / 2].x, 42, 0.5);
    EXPECT_LT(thickness(n / 2), 1);
    double thickest = 0;
    for (size_t i = 0; i < n; ++i) thickest = std::max(thickest, thickness(i));
    EXPECT_NEAR(thickest / kSpace, 0.55, 0.1);
    EXPECT_TRUE(BraceOutline(70, 70, 50, 8).empty());
}

} // namespace
} // namespace nv::render
