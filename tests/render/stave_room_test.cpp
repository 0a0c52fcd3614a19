// The user's Repaginate gives the staves of a system the room their words need between them,
// judged by the engraving check on the drawn page: a verse under a voice over the piano's high
// notes, a chord symbol over the lower stave under the upper one's low stems. Staves move apart
// only where a word meets ink at its own x, and only as far as it must. The dynamics and hairpins
// of a sung stave go above it first, and a verse set on its own stave's stems goes down.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/glyph_ink.h"
#include "layout/pagination.h"
#include "layout/stave_room.h"
#include "model/glyph_codes.h"
#include "model/user_dialogs.h"
#include "render/ink_check.h"
#include "render/page.h"
#include "render/recording_canvas.h"
#include "support/score_builder.h"

namespace nv::render {
namespace {

using nv::test::ScoreBuilder;

std::string Collisions(Score& score) {
    RecordingCanvas measure(3);
    std::string out;
    for (const Collision& c : CheckScore(score, measure))
        out += c.kind + " at " + std::to_string(c.left) + "," + std::to_string(c.top) + "\n";
    return out;
}

// A system of a voice (stave 1, centre line 54) and a piano stave (134, its top line at 118),
// then a one-stave system (254). `upper` adds the voice's notes and words, `lower` the piano's.
struct Case {
    const char* name;
    std::function<void(ScoreBuilder&)> upper, lower;
    bool collides; // before
    bool moves;    // the piano stave must go down
    int mostMoved; // and by no more than this
};

void Verse(ScoreBuilder& b, int y) {
    for (auto [x, w] : {std::pair{100, "sleep"}, {160, "my"}, {220, "dear"}})
        b.at(x).textAt(w, y, ObjectType::Text);
}

const Case kCases[] = {
    {"AVerseOverTheHighNotesBelowIt",
     [](ScoreBuilder& b) {
         b.at(100).step(60).note(0, 3, 1).note(0, 3, 1).note(0, 3, 1);
         Verse(b, 84);
     },
     [](ScoreBuilder& b) { b.at(160).note(6, 3, 0); }, true, true, 40},
    {"TheSameNoteWhereNoWordStands",
     [](ScoreBuilder& b) {
         b.at(100).step(60).note(0, 3, 1).note(0, 3, 1).note(0, 3, 1);
         Verse(b, 84);
     },
     [](ScoreBuilder& b) { b.at(400).note(6, 3, 0); }, false, false, 0},
    {"OnlyTheNoteUnderAWordCounts",
     [](ScoreBuilder& b) {
         b.at(100).step(60).note(0, 3, 1).note(0, 3, 1).note(0, 3, 1);
         Verse(b, 84);
     },
     // A far higher note beside the verse asks for nothing: the move is the one under "my".
     [](ScoreBuilder& b) { b.at(160).note(6, 3, 0).at(420).note(12, 3, 0); }, true, true, 40},
    {"AChordSymbolUnderTheStemsAbove", [](ScoreBuilder& b) { b.at(100).note(-8, 3, 1); },
     [](ScoreBuilder& b) { b.at(96).textAt("Am", 98, ObjectType::Text).at(100).note(0, 3, 1); }, true, true,
     40},
    {"ADynamicAndAHairpinOnTheVerse",
     // Set under the voice on its syllables, they go above it, as the neaten sets them; nothing
     // reaches the piano stave.
     [](ScoreBuilder& b) {
         b.at(100).step(60).note(0, 3, 1).note(0, 3, 1).note(0, 3, 1);
         Verse(b, 84);
         b.at(96).symbol(glyph::kP, 36).at(150).hairpin(80, 4, 38);
     },
     [](ScoreBuilder& b) { b.at(100).note(0, 3, 1); }, true, false, 0},
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class StaveRoom : public ::testing::TestWithParam<Case> {};

TEST_P(StaveRoom, RepaginateMovesTheLowerStaveClearOfTheWords) {
    const Case& c = GetParam();
    ScoreBuilder b;
    b.system(2).onStave(1);
    c.upper(b);
    b.onStave(2);
    c.lower(b);
    b.system(1).at(100).rest();
    auto score = b.build();
    const int gap = score->staves[2].Ycoord - score->staves[1].Ycoord;
    const int systems = score->staves[3].Ycoord - score->staves[2].Ycoord;
    const std::string before = Collisions(*score);
    EXPECT_EQ(!before.empty(), c.collides) << before;

    RecordingDialogs ui;
    ASSERT_EQ(RepaginateMakingRoom(*score, 1000, ui, geometry::MusicMetrics()), 1);
    EXPECT_EQ(Collisions(*score), "");
    const int moved = score->staves[2].Ycoord - score->staves[1].Ycoord - gap;
    if (c.moves) {
        EXPECT_GT(moved, 0);
        EXPECT_LE(moved, c.mostMoved);
    } else {
        EXPECT_EQ(moved, 0);
    }
    // The next system keeps its distance below the stave that moved.
    EXPECT_EQ(score->staves[3].Ycoord - score->staves[2].Ycoord, systems);
    // Asked again, nothing lacks.
    EXPECT_LE(LeastStaveDistance(*score, 1, geometry::MusicMetrics()),
              score->staves[2].Ycoord - score->staves[1].Ycoord);
}

INSTANTIATE_TEST_SUITE_P(Words, StaveRoom, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A verse set on the stems of its own stave's low notes goes down clear of them, its second verse
// and its hyphen with it; a verse already clear stays.
TEST(StaveRoom, AVerseOnItsOwnStemsGoesDownClearOfThem) {
    for (const bool low : {true, false}) {
        ScoreBuilder b;
        b.system(1).onStave(1);
        b.at(106).step(60).note(low ? -6 : 2, 3, low ? 1 : 0).note(0, 3, 0).note(0, 3, 0);
        Verse(b, 84);
        b.at(190).textAt("-", 84, ObjectType::Text);
        Verse(b, 102);
        auto score = b.build();
        std::vector<int> before;
        for (int k = 1; k <= score->staves[1].Nobjec; ++k) before.push_back(score->staves[1].Objects[k].Y);
        EXPECT_EQ(!Collisions(*score).empty(), low);
        RecordingDialogs ui;
        ASSERT_EQ(RepaginateMakingRoom(*score, 1000, ui, geometry::MusicMetrics()), 1);
        EXPECT_EQ(Collisions(*score), "");
        // The words all moved by one distance, down; the notes not at all.
        int moved = -1;
        const Stave& st = score->staves[1];
        for (int k = 1; k <= st.Nobjec; ++k) {
            const int dy = st.Objects[k].Y - before[static_cast<size_t>(k - 1)];
            if (st.Objects[k].Type == ObjectType::Note) {
                EXPECT_EQ(dy, 0);
            } else if (moved < 0) {
                moved = dy;
            } else {
                EXPECT_EQ(dy, moved) << "object " << k;
            }
        }
        EXPECT_EQ(moved > 0, low);
        EXPECT_LE(moved, 32);
    }
}

} // namespace
} // namespace nv::render
