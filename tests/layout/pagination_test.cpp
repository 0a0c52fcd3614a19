/*
 * Tests for pagination and for stave and system editing: Repaginate and RepaginateMakingRoom,
 * inserting and deleting staves, appending a system, setting a system's end, and respacing a page.
 * Scores are built as one-stave systems 120 units apart, either left on one strip or pre-placed
 * onto pages. The tests check page numbers, stave Ycoord, MinY and MaxY, and that each stave's
 * objects move with it. A recording hook logs every undo save as {call, stave, kind, n}, so tests
 * can check both the order and the ranges of the saves.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "layout/edit_hooks.h"
#include "layout/pagination.h"
#include "model/user_dialogs.h"
#include "support/score_builder.h"
#include "undo/undo.h"

namespace nv {
namespace {

// The first element marks the call: 1 for saveStave, 2 for saveStaveGroup and 3 for
// saveStaveRange. saveStaveRange puts its last stave in the fourth slot, so n means the last stave
// there.
struct RecordingHooks : LayoutHooks {
    std::vector<std::vector<int>> calls; // {what, stave, kind, n}
    void saveStave(int stave, int kind) override { calls.push_back({1, stave, kind, 1}); }
    void saveStaveGroup(int stave, int kind, int n) override { calls.push_back({2, stave, kind, n}); }
    void saveStaveRange(int first, int last, int kind) override { calls.push_back({3, first, kind, last}); }
};

// n one-stave systems, each 44 units tall (MinY = Ycoord - 22), 120 apart on one strip page.
std::unique_ptr<Score> systems(int n) {
    test::ScoreBuilder b;
    // A rest at 100 gives each system an object whose Y can be compared with its stave's Ycoord
    // after a move.
    for (int i = 0; i < n; ++i) b.system(1).at(100).rest();
    return b.build();
}

// n one-stave systems already on pages of `perPage` staves each, 120 apart from 54 down.
std::unique_ptr<Score> pagedSystems(int n, int perPage) {
    // Stave s goes to 54 + 120 x ((s - 1) % perPage). With perPage 8, stave 9 goes back to 54 on
    // page 2.
    auto score = systems(n);
    for (int s = 1; s <= n; ++s) {
        Stave& st = score->staves[s];
        score->staves.MoveStaveTo(s, 54 + 120 * ((s - 1) % perPage));
        // Page numbers are held in uint8_t, so values are capped at 255 before the cast.
        st.PageNum = static_cast<uint8_t>(std::min(255, 1 + (s - 1) / perPage));
        // Extents are reset to 22 units each side, because MoveStaveTo may not update MinY and
        // MaxY.
        st.MinY = st.Ycoord - 22;
        st.MaxY = st.Ycoord + 22;
    }
    return score;
}

TEST(Paginate, AScoreThatFitsOnOnePageKeepsEveryPosition) {
    auto score = systems(3);
    std::vector<int> before;
    for (int s = 1; s <= 3; ++s) before.push_back(score->staves[s].Ycoord);
    RecordingDialogs ui;
    // When everything fits, Repaginate returns one page, moves no stave and shows no message.
    EXPECT_EQ(Repaginate(*score, 1000, ui), 1);
    for (int s = 1; s <= 3; ++s) EXPECT_EQ(score->staves[s].Ycoord, before[static_cast<size_t>(s - 1)]);
    EXPECT_TRUE(ui.entries().empty());
}

// The third stave's bottom is 294 + 22 = 316. A height of exactly 316 still fits, because the
// comparison is inclusive, but 315 pushes the stave onto page 2.
TEST(Paginate, ASystemWhoseBottomIsExactlyTheHeightStillFits) {
    // Staves at 54, 174, 294: the third's bottom is 316.
    for (int H : {316, 315}) {
        auto score = systems(3);
        RecordingDialogs ui;
        const int pages = Repaginate(*score, H, ui);
        const Stave& third = score->staves[3];
        if (H == 316) {
            EXPECT_EQ(pages, 1);
            EXPECT_EQ(third.Ycoord, 294);
        } else {
            EXPECT_EQ(pages, 2);
            EXPECT_EQ(third.PageNum, 2);
            // A stave that starts a new page has its top 10 units below the page top. Its first
            // object moves with it.
            EXPECT_EQ(third.MinY, 10); // its top 10 units below the top of the page
            EXPECT_EQ(score->staves[3].Objects[1].Y, third.Ycoord);
        }
    }
}

// ForcedBk on stave 2 puts the break after it, so stave 3 starts page 2.
TEST(Paginate, AForcedBreakStartsANewPage) {
    auto score = systems(3);
    score->staves[2].ForcedBk = 1;
    RecordingDialogs ui;
    EXPECT_EQ(Repaginate(*score, 1000, ui), 2);
    EXPECT_EQ(score->staves[3].PageNum, 2);
    EXPECT_EQ(score->staves[3].MinY, 10);
    // Repaginating a paginated score gives the same result.
    EXPECT_EQ(Repaginate(*score, 1000, ui), 2);
    EXPECT_EQ(score->staves[3].MinY, 10);
    EXPECT_EQ(score->staves[2].Ycoord, 174);
}

// A height of 50 is too small for any 44-unit system placed 10 units down. Each system stays where
// it is and gets its own message, so there are two pages.
TEST(Paginate, OnlyTheFirstSystemStaysOnPageOneWhenTooTall) {
    // The first system is too tall for any page: it stays on page 1 and says so.
    auto score = systems(2);
    RecordingDialogs ui;
    EXPECT_EQ(Repaginate(*score, 50, ui), 2);
    EXPECT_TRUE(ui.saw("Cannot fit system 1 on page 1"));
    EXPECT_EQ(score->staves[1].PageNum, 1);
    EXPECT_EQ(score->staves[1].Ycoord, 54);
    // A later system too tall goes on a page of its own, never back to page 1.
    EXPECT_TRUE(ui.saw("Cannot fit system 2 on page 1"));
    EXPECT_EQ(score->staves[2].PageNum, 2);
}

// Three hundred forced breaks would need 300 pages. Every stave from 255 on shares page 255, and
// the overflow message appears only once.
TEST(Paginate, PageNumbersStopAtTheLastStoredPage) {
    auto score = pagedSystems(300, 1);
    for (int s = 1; s <= 300; ++s) score->staves[s].ForcedBk = 1;
    RecordingDialogs ui;
    EXPECT_EQ(Repaginate(*score, 1000, ui), 255);
    EXPECT_EQ(score->staves[254].PageNum, 254);
    EXPECT_EQ(score->staves[255].PageNum, 255);
    EXPECT_EQ(score->staves[300].PageNum, 255);
    ASSERT_EQ(ui.entries().size(), 1u); // told once
    EXPECT_EQ(ui.entries()[0].text.rfind("The score needs more than 255 pages.", 0), 0u);
}

// Eight systems per page across 2000 systems gives positions up to 240000 before repagination.
// Afterwards every stave must lie within the height of 1000, and each first object must match its
// stave's Ycoord.
TEST(Paginate, ALongScoreNeverOverflowsObjectPositions) {
    // 2000 systems of one stave on one strip: positions up to 240000 fit only once paginated.
    auto score = pagedSystems(2000, 8);
    RecordingDialogs ui;
    const int pages = Repaginate(*score, 1000, ui);
    EXPECT_GT(pages, 200);
    EXPECT_LE(pages, 255);
    for (int s = 1; s <= 2000; ++s) {
        const Stave& st = score->staves[s];
        ASSERT_EQ(st.Objects[1].Y, st.Ycoord) << s;
        ASSERT_LE(st.MaxY, 1000) << s;
    }
}

// The user's Repaginate: a system whose ink reaches into the next (verses under it, chord symbols
// over the next) pushes the next down, and those after it, to half a space clear; clear systems
// keep their places, and no gap shrinks.
TEST(Paginate, TheUsersRepaginateMovesASystemClearOfTheOneAbove) {
    // Stave 2's top is 174 - 22 = 152. The clearance needed is 4 units, so a reach of 148 just
    // fits, while 150 pushes stave 2 down by 2 (to 176) and 180 pushes it by 32 (to 206).
    struct Case {
        int firstBottom; // how far the first system's ink reaches down (stave 2's top is 152)
        int second, third;
    };
    for (const Case& c :
         std::vector<Case>{{76, 174, 294}, {148, 174, 294}, {150, 176, 296}, {180, 206, 326}}) {
        auto score = systems(3);
        score->staves[1].MaxY = c.firstBottom;
        RecordingDialogs ui;
        EXPECT_EQ(RepaginateMakingRoom(*score, 1000, ui, DefaultMetrics()), 1);
        EXPECT_EQ(score->staves[1].Ycoord, 54) << c.firstBottom;
        // The third system moves by the same amount as the second, so the gap between them never
        // shrinks.
        EXPECT_EQ(score->staves[2].Ycoord, c.second) << c.firstBottom;
        EXPECT_EQ(score->staves[3].Ycoord, c.third) << c.firstBottom;
    }
    // Pushed past the page, the last system starts the next.
    auto score = systems(3);
    score->staves[1].MaxY = 180;
    RecordingDialogs ui;
    // After a 32-unit push the third system's bottom is 326 + 22 = 348. That exceeds the height of
    // 330, so it starts page 2.
    EXPECT_EQ(RepaginateMakingRoom(*score, 330, ui, DefaultMetrics()), 2);
    EXPECT_EQ(score->staves[3].PageNum, 2);
}

// Inserting at 0 puts a new empty five-line stave at 54 with extents 32 to 76. Every stave below
// moves down 54 units, along with its objects.
TEST(InsertStave, AboveTheFirstStaveMovesEveryOtherDown) {
    auto score = systems(2);
    RecordingDialogs ui;
    RecordingHooks hooks;
    ASSERT_TRUE(InsertStave(*score, 0, 2000, ui, hooks, DefaultMetrics()));
    ASSERT_EQ(score->Nstaves(), 3);
    const Stave& st = score->staves[1];
    EXPECT_EQ(st.Ycoord, 54);
    EXPECT_EQ(st.MinY, 32);
    EXPECT_EQ(st.MaxY, 76);
    EXPECT_EQ(st.Nobjec, 0);
    EXPECT_EQ(score->staves[2].Ycoord, 108);
    EXPECT_EQ(score->staves[3].Ycoord, 228);
    EXPECT_EQ(score->staves[2].Objects[1].Y, 108);
    // The insert is recorded as one saveStaveGroup for stave 0 with kind kUndoAdded.
    EXPECT_EQ(hooks.calls, (std::vector<std::vector<int>>{{2, 0, kUndoAdded, 1}}));
}

TEST(InsertStave, BelowTheLastStaveTakesItsPosition) {
    auto score = systems(2);
    RecordingDialogs ui;
    RecordingHooks hooks;
    // Inserting after the last stave copies its Ycoord and LeftX, and the new stave gets five
    // lines.
    ASSERT_TRUE(InsertStave(*score, 2, 2000, ui, hooks, DefaultMetrics()));
    EXPECT_EQ(score->staves[3].Ycoord, score->staves[2].Ycoord);
    EXPECT_EQ(score->staves[3].LeftX, score->staves[2].LeftX);
    EXPECT_EQ(score->staves[3].Lines, 5);
}

// When the new stave goes inside a two-stave system, the old stave 1 keeps JoinNext and the new
// stave ends the system without it.
TEST(InsertStave, BetweenStavesOfASystemJoinsTheNewStave) {
    test::ScoreBuilder b;
    b.system(2).at(100).note(0).onStave(2).at(100).note(0);
    auto score = b.build();
    RecordingDialogs ui;
    RecordingHooks hooks;
    ASSERT_TRUE(InsertStave(*score, 1, 2000, ui, hooks, DefaultMetrics()));
    EXPECT_TRUE(score->staves[1].JoinNext);  // stave 1 keeps its flags
    EXPECT_FALSE(score->staves[2].JoinNext); // the new stave ends the system
    EXPECT_EQ(score->staves[2].Ycoord, 134);
    EXPECT_EQ(score->staves[3].Ycoord, 214);
}

TEST(DeleteStave, TheTopStaveOfASystemLeavesItsBarlines) {
    test::ScoreBuilder b;
    b.system(2).at(100).note(0).at(200).barline().at(300).barline(5);
    b.onStave(2).at(100).note(0);
    auto score = b.build();
    RecordingDialogs ui;
    ui.script({Answer::Ok});
    RecordingHooks hooks;
    int current = 2;
    // Ok is scripted for the confirmation. Deleting stave 1 of 2 moves the current stave down from
    // 2 to 1.
    ASSERT_TRUE(DeleteStave(*score, 1, current, 2000, ui, hooks, DefaultMetrics()));
    ASSERT_EQ(score->Nstaves(), 1);
    EXPECT_EQ(current, 1);
    int bars = 0;
    for (int k = 1; k <= score->staves[1].Nobjec; ++k) {
        const ScoreObject& o = score->staves[1].Objects[k];
        // Both barlines survive on the remaining stave, and their Y is moved to its Ycoord.
        if (o.Type == ObjectType::Barline) {
            ++bars;
            EXPECT_EQ(o.Y, score->staves[1].Ycoord);
        }
    }
    EXPECT_EQ(bars, 2);
    // Stave 2 is saved as a change before stave 1 is recorded as deleted. The deletion is a group
    // of 2 starting at 1.
    EXPECT_EQ(hooks.calls, (std::vector<std::vector<int>>{{1, 2, kUndoChange, 1}, {2, 1, kUndoDeleted, 2}}));
}

TEST(DeleteStave, RefusalsAndCancel) {
    auto score = systems(1);
    RecordingDialogs ui;
    RecordingHooks hooks;
    int current = 1;
    // The only stave cannot be deleted. A Cancel answer stops before any hook is called, so the
    // log stays empty.
    EXPECT_FALSE(DeleteStave(*score, 1, current, 2000, ui, hooks, DefaultMetrics()));
    EXPECT_TRUE(ui.saw("Cannot delete the only stave."));
    auto two = systems(2);
    ui.script({Answer::Cancel});
    EXPECT_FALSE(DeleteStave(*two, 2, current, 2000, ui, hooks, DefaultMetrics()));
    EXPECT_EQ(two->Nstaves(), 2);
    EXPECT_TRUE(hooks.calls.empty());
}

// Deleting the lower stave of a cross-stave beam clears the upper note's BeamOn and BeamOnDown. It
// also clears JoinNext on stave 1.
TEST(DeleteStave, CrossStaveBeamsLoseTheirPartner) {
    test::ScoreBuilder b;
    b.system(2).at(100).note(0, 4).onStave(2).at(140).note(0, 4);
    auto score = b.build();
    ScoreObject& up = score->staves[1].Objects[1];
    ScoreObject& down = score->staves[2].Objects[1];
    up.note.BeamOn = 1;
    up.note.BeamOnDown = 1;
    down.note.BeamBack = 1;
    down.note.BeamBackUp = 1;
    RecordingDialogs ui;
    ui.script({Answer::Ok});
    RecordingHooks hooks;
    int current = 2;
    ASSERT_TRUE(DeleteStave(*score, 2, current, 2000, ui, hooks, DefaultMetrics()));
    EXPECT_EQ(score->staves[1].Objects[1].note.BeamOn, 0);
    EXPECT_EQ(score->staves[1].Objects[1].note.BeamOnDown, 0);
    EXPECT_FALSE(score->staves[1].JoinNext);
}

TEST(AppendSystem, CopiesTheShapeClefAndKeyOfTheLastSystem) {
    test::ScoreBuilder b;
    b.system(1).at(40).clef(3).at(67).key(2).at(100).note(0).at(300).clef(7);
    auto score = b.build();
    score->staves[1].ForcedBk = 1;
    RecordingDialogs ui;
    RecordingHooks hooks;
    // Because stave 1 has a forced break, the new system goes onto page 2 at Ycoord 50 without a
    // question.
    AppendedSystem a = AppendSystem(*score, 1000, ui, hooks, DefaultMetrics());
    ASSERT_TRUE(a.done);
    EXPECT_TRUE(a.newPage); // after a forced break, without asking
    EXPECT_TRUE(ui.entries().empty());
    const Stave& st = score->staves[2];
    EXPECT_EQ(st.Ycoord, 50);
    EXPECT_EQ(st.PageNum, 2);
    ASSERT_EQ(st.Nobjec, 2);
    // The new stave holds only a clef at 37 and the key 50 after the stave start. The cursor is
    // left at 100.
    EXPECT_EQ(st.Objects[1].X, 37);
    EXPECT_EQ(st.Objects[1].Glyph, 3); // the last clef, full size again
    EXPECT_EQ(st.Objects[2].X, 67);    // the key 50 after the stave start
    EXPECT_EQ(a.cursorX, 100);
    EXPECT_EQ(hooks.calls, (std::vector<std::vector<int>>{{2, 1, kUndoAdded, 1}}));
}

TEST(AppendSystem, KeySignaturePlacesAndTheQuestionForANewPage) {
    struct Case {
        int keyX;
        int expected;
    };
    // A key at 57 keeps its place, but one at 97 is moved to 67.
    for (const Case& c : {Case{57, 57}, Case{97, 67}}) {
        test::ScoreBuilder b;
        b.system(1).at(37).clef(0).at(c.keyX).key(-1);
        auto score = b.build();
        RecordingDialogs ui;
        RecordingHooks hooks;
        AppendedSystem a = AppendSystem(*score, 1000, ui, hooks, DefaultMetrics());
        ASSERT_TRUE(a.done);
        EXPECT_FALSE(a.newPage);
        EXPECT_EQ(score->staves[2].Objects[2].X, c.expected) << c.keyX;
        // On the same page: 46 units below the bottom of the page's music.
        EXPECT_EQ(score->staves[2].Ycoord, score->staves[1].MaxY + 46);
    }
    // No room: Abort leaves the score alone.
    auto score = systems(1);
    RecordingDialogs ui;
    RecordingHooks hooks;
    // With a height of 100 there is no room, and the question is asked. With no scripted answer,
    // nothing is appended and done is false.
    AppendedSystem a = AppendSystem(*score, 100, ui, hooks, DefaultMetrics());
    EXPECT_FALSE(a.done);
    EXPECT_TRUE(ui.saw("No room on this page for another system of this size.\n\nStart new page?"));
    EXPECT_EQ(score->Nstaves(), 1);
}

TEST(SetSystemEnd, AcceptsTheLastBarlineAndRefusesLeftOfIt) {
    test::ScoreBuilder b;
    b.system(2).at(100).note(0).at(400).barline().onStave(2).at(100).note(0).at(300).text("free");
    // The end can be set at the barline (400) but not one unit left of it. The text at 300 on
    // stave 2 does not block the chop.
    for (int x : {400, 399}) {
        auto score = b.build();
        RecordingDialogs ui;
        RecordingHooks hooks;
        const bool done = SetSystemEnd(*score, 2, x, SystemSide::Right, ui, hooks);
        EXPECT_EQ(done, x == 400);
        if (done) {
            EXPECT_EQ(score->staves[1].RightX, 400);
            EXPECT_EQ(score->staves[2].RightX, 400);
        } else {
            EXPECT_TRUE(ui.saw("Objects beyond current cursor position on stave 1.\nCannot chop here"));
            // A refusal leaves RightX at 955 on stave 1.
            EXPECT_EQ(score->staves[1].RightX, 955);
        }
        // The builder is rebuilt for the next run so that iteration starts from the same two-stave
        // score.
        b = test::ScoreBuilder();
        b.system(2).at(100).note(0).at(400).barline().onStave(2).at(100).note(0).at(300).text("free");
    }
}

TEST(RespacePage, EvensTheMiddleSystemsOnly) {
    // Systems at 54, 300 and 1000.
    auto make = [] {
        auto score = systems(3);
        score->staves.MoveStaveTo(2, 300);
        score->staves.MoveStaveTo(3, 1000);
        return score;
    };
    for (bool equalSystems : {true, false}) {
        auto score = make();
        RecordingDialogs ui;
        RecordingHooks hooks;
        ASSERT_TRUE(RespacePage(*score, 1, equalSystems, ui, hooks));
        EXPECT_EQ(score->staves[1].Ycoord, 54);
        EXPECT_EQ(score->staves[3].Ycoord, 1000);
        // Only the middle system moves, to (54 + 1000) / 2 = 527. With a single middle system,
        // equalSystems gives the same result either way.
        EXPECT_EQ(score->staves[2].Ycoord, 527);
        // The respace saves stave 2 as a range from 2 to 2 with kind kUndoSeveral.
        EXPECT_EQ(hooks.calls, (std::vector<std::vector<int>>{{3, 2, kUndoSeveral, 2}}));
    }
    auto two = systems(2);
    RecordingDialogs ui;
    RecordingHooks hooks;
    // Two systems on the page are too few, and page 7 does not exist, so both calls return false.
    EXPECT_FALSE(RespacePage(*two, 1, false, ui, hooks));
    EXPECT_TRUE(
        ui.saw("There are not enough systems on this page to perform a respace.\nYou must have at least "
               "3 systems.\nOperation cancelled."));
    // A page that does not exist is left alone.
    EXPECT_FALSE(RespacePage(*two, 7, false, ui, hooks));
}

} // namespace
} // namespace nv
