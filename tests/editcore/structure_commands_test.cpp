// The stave, system and bar commands of the score window: their refusals, the undo snapshots
// they take and what they change.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "editcore/commands/structure.h"
#include "editcore/ring_undo.h"
#include "files/save.h"
#include "key_script.h"
#include "layout/bars.h"
#include "model/score.h"
#include "model/strings.h"
#include "model/tidy.h"
#include "support/score_builder.h"

namespace nv::test {
namespace {

using editcore::Act;

// Fixture for the structure tests. It holds one Harness, and its helpers read the score that
// Harness has loaded, so each test calls open before using score, stave or at.
struct Structure : ::testing::Test {
    Harness h;
    // Loads the given score at the given user level, which defaults to 3, and requires the open to
    // succeed.
    void open(std::unique_ptr<Score> score, int level = 3) {
        h.options.userLevel = level;
        h.documents.toLoad = std::move(score);
        ASSERT_TRUE(h.open());
    }
    Score& score() { return *h->score(); }
    // Staves are numbered from 1 in these tests. Index 0 is read only in the header-screen case.
    Stave& stave(int s) { return score().staves[s]; }
    // Selects stave s and clicks at x on that stave's own Ycoord, which puts the cursor on the
    // stave at x before a command runs.
    void at(int s, int x) {
        h->SetCurrentStave(s);
        h.press(x, stave(s).Ycoord);
        h.release(x, stave(s).Ycoord);
    }
};

// Collects the X of every barline on a stave in stored order, walking objects 1 to Nobjec. For a
// stave with a note at 100 and barlines at 200 and 400, it gives {200, 400}.
std::vector<int> barXs(const Stave& st) {
    std::vector<int> out;
    for (int k = 1; k <= st.Nobjec; ++k)
        if (st.Objects[k].Type == ObjectType::Barline) out.push_back(st.Objects[k].X);
    return out;
}

TEST_F(Structure, RefusalsLeaveTheScoreAndTheHistoryAlone) {
    struct Case {
        const char* what;
        int staves;
        Act action;
        std::string message;
    };
    // In the second case the only note stands at 100 on a two-stave system, so nothing lies off
    // the page and the command has nothing to delete.
    const Case cases[] = {
        {"only stave", 1, Act::DeleteStave, std::string(MessageText(msg::CannotDeleteOnlyStave))},
        {"clean page", 2, Act::DeleteOffscreen, std::string(MessageText(msg::NoOffscreen))},
    };
    // Each case builds its own Harness, so no message, snapshot or stave from an earlier case is
    // seen by a later one.
    for (const Case& c : cases) {
        ScoreBuilder b;
        b.system(c.staves).at(100).note(0);
        Harness local(b.build(), 3);
        // A Yes answer is scripted so that, if a confirmation is asked, the answer is not what
        // stops the command; the refusal must come from the command itself.
        local.ui.script({Answer::Yes});
        local->SetCurrentStave(1);
        local->Execute(c.action);
        EXPECT_TRUE(local.sawText(c.message)) << c.what;
        EXPECT_TRUE(local.undo.snapshots.empty()) << c.what;
        EXPECT_EQ(local->score()->Nstaves(), c.staves) << c.what;
    }
}

TEST_F(Structure, OffPaperObjectsAreDeletedAfterOneSnapshot) {
    ScoreBuilder b;
    // The note at 3000 on stave 1 and the note at -40 on stave 2 are the off-paper ones. The note
    // at 100 stays, so stave 1 ends with one object and stave 2 with none.
    b.system(2).at(100).note(0).at(3000).note(0);
    b.onStave(2).at(-40).note(0);
    open(b.build());
    h.ui.script({Answer::Yes});
    int before = stave(1).Nobjec + stave(2).Nobjec;
    h->Execute(Act::DeleteOffscreen);
    // The number removed picks the message: 1 gives the fixed OneOffscreen text, and more gives
    // SomeOffscreen with the count. Here two are removed.
    int removed = before - stave(1).Nobjec - stave(2).Nobjec;
    ASSERT_GE(removed, 1);
    EXPECT_TRUE(h.sawText(removed == 1 ? std::string(MessageText(msg::OneOffscreen))
                                       : Message(msg::SomeOffscreen, removed)));
    ASSERT_EQ(h.undo.snapshots.size(), 1u);
    // One snapshot covering staves 1 to 2 is taken before anything is deleted. Across these tests
    // the pair reads as the first and last stave the snapshot keeps.
    EXPECT_EQ(h.undo.snapshots[0], (std::pair<int, int>{1, 2}));
    EXPECT_EQ(stave(1).Nobjec, 1);
    EXPECT_EQ(stave(2).Nobjec, 0);
}

TEST_F(Structure, SystemEndIsCutOnTheLastBarlineAndRefusedOneUnitShort) {
    ScoreBuilder b;
    b.system(1).at(100).note(0).at(400).barline(5);
    open(b.build());
    // An x of 399 is one unit left of the barline at 400. That barline is then the single object
    // beyond the cursor, so the cut is refused with a count of 1.
    at(1, 399);
    h->Execute(Act::CutRight);
    EXPECT_TRUE(h.sawText(std::string(MessageText(msg::ObjectsBeyondCursor)) + "1" +
                          std::string(MessageText(msg::CannotChopHere))));
    EXPECT_TRUE(h.undo.snapshots.empty());
    // With the cursor on the barline itself nothing lies beyond it, so the stave's right end
    // becomes 400 and one snapshot is taken.
    at(1, 400);
    h->Execute(Act::CutRight);
    EXPECT_EQ(stave(1).RightX, 400);
    EXPECT_EQ(h.undo.snapshots.size(), 1u);
}

TEST_F(Structure, BraceAndBracketKeysNeedAJoinWhichCtrlBracketMakes) {
    ScoreBuilder b;
    // Two single-stave systems, each with one barline, so stave 1 has no stave joined below it.
    b.system(1).at(100).barline();
    b.system(1).at(200).barline();
    open(b.build());
    h->SetCurrentStave(1);
    // Brace and bracket keys are refused while stave 1 is not joined to the stave below. Neither
    // key changes the stave or takes a snapshot.
    Keys(h, {"{"});
    EXPECT_TRUE(h.sawText(std::string(MessageText(msg::BraceNeedsJoin))));
    Keys(h, {"["});
    EXPECT_TRUE(h.sawText(std::string(MessageText(msg::BracketNeedsJoin))));
    EXPECT_EQ(stave(1).BraceNext, 0);
    EXPECT_TRUE(h.undo.snapshots.empty());

    // Ctrl+[ joins stave 1 to stave 2. The barline at 200 moves up to stave 1, because the joined
    // system keeps all its barlines on its top stave.
    Keys(h, {"^["});
    ASSERT_EQ(stave(1).JoinNext, 1);
    EXPECT_EQ(barXs(stave(1)), (std::vector<int>{100, 200}));
    EXPECT_TRUE(barXs(stave(2)).empty());
    EXPECT_EQ(h.undo.snapshots.back(), (std::pair<int, int>{1, 2})); // both staves kept
    Keys(h, {"{"});
    EXPECT_EQ(stave(1).BraceNext, 1);
    // The bracket key sets BracketNext on stave 1 and Bracket on both staves of the join.
    Keys(h, {"["});
    EXPECT_EQ(stave(1).BracketNext, 1);
    EXPECT_EQ(stave(1).Bracket, 1);
    EXPECT_EQ(stave(2).Bracket, 1);

    // On the last stave of the score the join is refused.
    h->SetCurrentStave(2);
    // Clearing the recorded ui text makes sure the message checked next comes from this key and
    // not from an earlier one.
    h.ui.clear();
    Keys(h, {"^["});
    EXPECT_TRUE(h.sawText(std::string(MessageText(msg::JoinLastStave))));
}

TEST_F(Structure, AJoinAcrossAPageBreakBringsTheSystemOntoOnePage) {
    ScoreBuilder b;
    b.system(1).at(100).barline();
    b.page();
    b.system(1).at(200).barline();
    open(b.build());
    // The page() call has put stave 2 on a page of its own; this precondition confirms it.
    ASSERT_NE(stave(1).PageNum, stave(2).PageNum);
    h->SetCurrentStave(1);
    EXPECT_FALSE(h->Snapshot()[Act::JoinDown].enabled); // the menu's join stops at the page's end
    // The Ctrl+[ key does join across the page break. It moves stave 2 onto stave 1's page, below
    // it, and takes one snapshot of both staves.
    Keys(h, {"^["});
    ASSERT_EQ(stave(1).JoinNext, 1);
    EXPECT_EQ(stave(1).PageNum, stave(2).PageNum);
    EXPECT_GT(stave(2).Ycoord, stave(1).Ycoord);
    EXPECT_EQ(barXs(stave(1)), (std::vector<int>{100, 200}));
    EXPECT_EQ(h.undo.snapshots, (std::vector<std::pair<int, int>>{{1, 2}}));
}

TEST_F(Structure, SeparatingFromTheMenuKeepsTheBarlinesThroughTheNextTidy) {
    ScoreBuilder b;
    b.system(2).at(100).barline().at(300).barline();
    open(b.build());
    h->SetCurrentStave(1);
    // Separating from the menu gives stave 2 its own copies of the barlines at 100 and 300.
    h->Execute(Act::NoJoinDown);
    EXPECT_EQ(stave(1).JoinNext, 0);
    EXPECT_EQ(barXs(stave(2)), (std::vector<int>{100, 300}));
    // A tidy of stave 2 must not strip those copied barlines.
    TidyStave(score().staves, 2, true);
    EXPECT_EQ(barXs(stave(2)), (std::vector<int>{100, 300}));
    // Joining again takes the barlines off stave 2 and leaves them on stave 1 only.
    h->Execute(Act::JoinDown);
    EXPECT_EQ(stave(1).JoinNext, 1);
    EXPECT_TRUE(barXs(stave(2)).empty());
    EXPECT_EQ(barXs(stave(1)), (std::vector<int>{100, 300}));
}

TEST_F(Structure, SmallStaveWarnsAndStavesComeAndGoWithUndo) {
    // A real RingUndo of 20 steps is used, so Undo here restores the score rather than only
    // recording snapshots.
    h.realUndo = std::make_unique<RingUndo>(h.ui, 20);
    ScoreBuilder b;
    b.system(2).at(100).note(0).at(200).barline();
    b.system(2).at(100).note(1);
    open(b.build(), 2);
    h->SetCurrentStave(1);
    h->Execute(Act::ChangeSize);
    EXPECT_EQ(stave(1).SizeCode, 1);
    EXPECT_TRUE(h.sawText(std::string(MessageText(msg::SmallStaveWarning))));
    h->Execute(Act::Undo);
    EXPECT_EQ(stave(1).SizeCode, 0);

    h->SetCurrentStave(1);
    // The count goes from 4 to 5. The new stave becomes stave 1, so the old first stave, with its
    // barline at 200, is now stave 2.
    h->Execute(Act::NewStaveAbove);
    ASSERT_EQ(score().Nstaves(), 5);
    // A stave above the first is a system of its own; the old first stave keeps its barlines.
    EXPECT_EQ(stave(1).JoinNext, 0);
    EXPECT_TRUE(barXs(stave(1)).empty());
    EXPECT_EQ(barXs(stave(2)), std::vector<int>{200});
    h->SetCurrentStave(5);
    // Stave 5 ends a two-stave system, so the new system adds two staves (5 to 7) and the cursor
    // lands on stave 6, its first stave.
    h->Execute(Act::NewSystem);
    ASSERT_EQ(score().Nstaves(), 7);
    EXPECT_EQ(h.state().CurrentStave, 6);
    h->SetCurrentStave(3);
    h.ui.script({Answer::Ok});
    // The Ok answer confirms the deletion of stave 3, which takes the count from 7 to 6.
    h->Execute(Act::DeleteStave);
    EXPECT_EQ(score().Nstaves(), 6);

    // Three undos step back over the delete, the new system and the new stave in turn: 6 to 7, 7
    // to 5, 5 to 4. The size change was already undone earlier.
    h->Execute(Act::Undo);
    EXPECT_EQ(score().Nstaves(), 7);
    h->Execute(Act::Undo);
    EXPECT_EQ(score().Nstaves(), 5);
    h->Execute(Act::Undo);
    ASSERT_EQ(score().Nstaves(), 4);
    // After the last undo the original four staves are back, with their notes and with stave 1's
    // barline at 200.
    EXPECT_EQ(stave(1).Objects[1].note.Pitch, 0);
    EXPECT_EQ(barXs(stave(1)), std::vector<int>{200});
    EXPECT_EQ(stave(3).Objects[1].note.Pitch, 1);
}

TEST_F(Structure, MultiBarRestCountAndGotoBarRefuseWhatTheirFieldsCannotHold) {
    ScoreBuilder b;
    // Bar 1 is closed by the barline at 150. The multi-bar rest of 3 stands between the barlines
    // at 150 and 260, and a last note follows the barline at 260.
    b.system(1)
        .time(4, 4)
        .at(100)
        .note(0, 1)
        .at(150)
        .barline()
        .at(200)
        .barRest(3)
        .at(260)
        .barline()
        .at(300)
        .note(0, 1);
    auto built = b.build();
    open(std::move(built));
    // Finds the rest by scanning all objects and keeping the last index that matches; 0 means none
    // was found.
    int rest = 0;
    for (int k = 1; k <= stave(1).Nobjec; ++k)
        if (IsMultiBarRest(stave(1).Objects[k])) rest = k;
    ASSERT_GT(rest, 0);
    struct Case {
        std::string typed;
        int count;
        bool refused;
    };
    // Each refused entry leaves the count at 3. Here 32768 is one past 32767, the largest 16-bit
    // signed value, and x is not a number. The accepted 12 comes last, so it stays for the Goto
    // bar part.
    const Case cases[] = {{"0", 3, true}, {"32768", 3, true}, {"x", 3, true}, {"12", 12, false}};
    for (const Case& c : cases) {
        h.ui.clear();
        h.ui.scriptInputs({c.typed});
        h->SetCurrentStave(1);
        // Edit mode is switched on at the start of each case and off again at its end, so every
        // case starts from the same mode.
        h->Execute(Act::ToggleEdit);
        // Moving over the rest gives it focus. The queued popup choice is the entry the right
        // click then picks, and the scripted text answers the number prompt.
        h.move(stave(1).Objects[rest].X, stave(1).Objects[rest].Y);
        ASSERT_EQ(h.state().FocusIndex, rest);
        h.dialogs.popupChoices.push_back("Change multi-bar rest value");
        h.press(stave(1).Objects[rest].X, stave(1).Objects[rest].Y, editcore::Button::Right);
        h.release(stave(1).Objects[rest].X, stave(1).Objects[rest].Y, editcore::Button::Right);
        EXPECT_EQ(int(stave(1).Objects[rest].tilde.Bars), c.count) << c.typed;
        EXPECT_EQ(h.sawText(std::string(MessageText(msg::BadNumberFormat))), c.refused) << c.typed;
        h->Execute(Act::ToggleEdit);
    }

    // Goto bar: numbers are computed (the rest counts 12 bars), nothing is deleted.
    int objects = stave(1).Nobjec;
    h.ui.clear();
    h.ui.scriptInputs({"abc"});
    // Text that is not a number gets the format message. 70000 parses as a number but gets the
    // range message.
    h->Execute(Act::GotoBar);
    EXPECT_TRUE(h.sawText(std::string(MessageText(msg::BadNumberFormat))));
    h.ui.scriptInputs({"70000"});
    h->Execute(Act::GotoBar);
    EXPECT_TRUE(h.sawText(std::string(MessageText(msg::BarNumberRange))));
    // Bar 14 is the first bar after the rest. Bar 1 ends at 150, and the rest now counts bars 2 to
    // 13 and ends at 260, so the cursor goes to X 260.
    h.ui.scriptInputs({"14"});
    h->Execute(Act::GotoBar);
    EXPECT_EQ(h.state().CursorX, 260);
    // Goto bar only moves the cursor; the unchanged object count shows that nothing was removed.
    EXPECT_EQ(stave(1).Nobjec, objects);
}

TEST_F(Structure, MergeIsRefusedInsideASystemAndUndoneInOneStep) {
    h.realUndo = std::make_unique<RingUndo>(h.ui, 20);
    // A fresh temporary directory holds the file to merge. It is removed first, so a file left by
    // an earlier run cannot be read.
    std::string dir = (std::filesystem::temp_directory_path() / "nvl-structure-merge").string();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    ScoreBuilder other;
    other.system(2).at(100).note(4);
    auto file = other.build();
    RecordingDialogs quiet;
    // The file to merge is one system of two staves whose note has pitch 4. It must save before
    // the merge steps mean anything.
    ASSERT_TRUE(SaveScore(dir + "/other.nvl", *file, quiet));

    ScoreBuilder b;
    // The main score has a system of staves 1 to 3 and a one-stave system as stave 4.
    b.system(3).at(100).note(0);
    b.system(1).at(100).note(1);
    open(b.build());
    h.documents.mergeFile = dir + "/other.nvl";
    // Stave 2 is inside a system, so merging after it or before it is refused and the count stays
    // at 4.
    h->SetCurrentStave(2);
    h->Execute(Act::MergeAfter);
    EXPECT_TRUE(h.sawText(std::string(MessageText(msg::MergeAfterRefused))));
    h->Execute(Act::MergeBefore);
    EXPECT_TRUE(h.sawText(std::string(MessageText(msg::MergeBeforeRefused))));
    EXPECT_EQ(score().Nstaves(), 4);

    h->SetCurrentStave(3);
    // After stave 3, the end of its system, the two merged staves become staves 4 and 5 and form a
    // system of their own. The old stave 4 moves to 6.
    h->Execute(Act::MergeAfter);
    ASSERT_EQ(score().Nstaves(), 6);
    EXPECT_EQ(stave(4).Objects[1].note.Pitch, 4);
    EXPECT_EQ(stave(6).Objects[1].note.Pitch, 1);
    EXPECT_EQ(score().staves.SystemOf(4).last, 5);

    h->SetCurrentStave(1);
    // Merging at the end adds two more staves, and either of the two message forms is accepted.
    h->Execute(Act::MergeAtEnd);
    ASSERT_EQ(score().Nstaves(), 8);
    EXPECT_TRUE(h.sawText(Message(msg::MergedStill, 1)) || h.sawText(Message(msg::MergedNow, 2)));

    // A refused merge (a missing file) takes no undo step: undo goes back over the real ones.
    h.documents.mergeFile = dir + "/missing.nvl";
    // The missing file leaves 8 staves. The two undos that follow go from 8 to 6 to 4, so no step
    // was recorded for the refused merge.
    h->Execute(Act::MergeAtEnd);
    EXPECT_EQ(score().Nstaves(), 8);
    h->Execute(Act::Undo);
    EXPECT_EQ(score().Nstaves(), 6);
    h->Execute(Act::Undo);
    ASSERT_EQ(score().Nstaves(), 4);
    EXPECT_EQ(stave(4).Objects[1].note.Pitch, 1);
}

TEST_F(Structure, RandomTuneOnlyOnAnEmptyStave) {
    ScoreBuilder b;
    b.system(2).at(100).note(0);
    open(b.build());
    h->SetCurrentStave(1);
    // The generator always returns 0, so the tune comes out the same on every run.
    auto zero = [](int, int) { return 0; };
    auto tune = [&](editcore::EditContext& ctx) { editcore::RandomTuneOn(ctx, false, 8, 2, zero); };
    // Stave 1 already holds a note, so no tune is written and its count stays 1.
    h->Run(tune);
    EXPECT_EQ(stave(1).Nobjec, 1);
    h->SetCurrentStave(2);
    // On the empty stave 2, a tune of length 8 gives 10 objects and one snapshot of stave 2 alone.
    h->Run(tune);
    EXPECT_EQ(stave(2).Nobjec, 10);
    EXPECT_EQ(h.undo.snapshots.back(), (std::pair<int, int>{2, 2}));
}

// The pitches of a stave's notes and 99 for each barline, in stored order.
std::vector<int> sequence(const Stave& st) {
    std::vector<int> out;
    for (int k = 1; k <= st.Nobjec; ++k) {
        const ScoreObject& o = st.Objects[k];
        if (o.Type == ObjectType::Barline) out.push_back(99);
        if (o.Type == ObjectType::Note) out.push_back(o.note.Pitch);
    }
    return out;
}

TEST_F(Structure, BarsMoveBetweenSystemsWithTheirTiesAndOneSnapshot) {
    ScoreBuilder b;
    // System 1 (staves 1 and 2) has two closed bars. Its second bar holds stave 1's notes at 250
    // and 300 and stave 2's note at 260.
    b.system(2)
        .at(100)
        .note(0)
        .at(150)
        .note(2)
        .at(200)
        .barline()
        .at(250)
        .note(2)
        .tie()
        .at(300)
        .note(7)
        .at(400)
        .barline();
    b.onStave(2).at(100).note(1).at(260).note(3);
    // System 2 is full: its last note stands near the stave's end, and must not be pushed off it.
    b.system(2).at(100).note(4).at(300).barline().at(940).note(8);
    b.onStave(4).at(100).note(5);
    b.system(1).at(100).note(6);
    open(b.build());
    // Object 2 of stave 1 is tied to object 4, which sits in the second bar beyond the barline at
    // 200.
    ASSERT_EQ(stave(1).Objects[2].note.TieRight, 4);

    // The last bar of system 1 opens system 2; the tie into it now crosses the system break.
    h->SetCurrentStave(1);
    // The second bar moves down to open system 2. Stave 1 keeps 0, 2 and its first barline, stave
    // 3 gets 2, 7 and a barline ahead of its own bars, and stave 2's note at 260 goes with its bar
    // to stave 4.
    h->Execute(Act::MoveLastDown);
    EXPECT_EQ(sequence(stave(1)), (std::vector<int>{0, 2, 99}));
    EXPECT_EQ(sequence(stave(2)), (std::vector<int>{1}));
    EXPECT_EQ(sequence(stave(3)), (std::vector<int>{2, 7, 99, 4, 99, 8}));
    EXPECT_EQ(sequence(stave(4)), (std::vector<int>{3, 5}));
    EXPECT_EQ(stave(1).Objects[2].note.TieRight, 255);
    EXPECT_EQ(stave(3).Objects[1].note.TieLeft, 255);
    // Both systems are justified to their right ends.
    EXPECT_EQ(stave(1).Objects[stave(1).Nobjec].X, stave(1).RightX);
    EXPECT_EQ(stave(3).Objects[stave(3).Nobjec].X, stave(3).RightX);
    ASSERT_EQ(h.undo.snapshots.size(), 1u);
    // One snapshot covers both systems, staves 1 to 4.
    EXPECT_EQ(h.undo.snapshots[0], (std::pair<int, int>{1, 4}));

    // And back up: system 2's first bar goes to the end of system 1.
    h->SetCurrentStave(3);
    // Moving the first bar up puts back the content the earlier move took down, and it adds a
    // second snapshot.
    h->Execute(Act::MoveFirstUp);
    EXPECT_EQ(sequence(stave(1)), (std::vector<int>{0, 2, 99, 2, 7, 99}));
    EXPECT_EQ(sequence(stave(2)), (std::vector<int>{1, 3}));
    EXPECT_EQ(sequence(stave(3)), (std::vector<int>{4, 99, 8}));
    EXPECT_EQ(sequence(stave(4)), (std::vector<int>{5}));
    EXPECT_EQ(h.undo.snapshots.size(), 2u);

    // Systems of different sizes: the commands are not offered.
    h->SetCurrentStave(3);
    // System 2 (staves 3 and 4) and system 3 (stave 5) differ in size, so neither move between
    // them is offered.
    EXPECT_FALSE(h->Snapshot()[Act::MoveLastDown].enabled);
    h->SetCurrentStave(5);
    EXPECT_FALSE(h->Snapshot()[Act::MoveFirstUp].enabled);
}

TEST_F(Structure, BarMovesAreRefusedWithoutClearBars) {
    struct Case {
        const char* what;
        std::function<void(ScoreBuilder&)> first, second;
        Act action;
        int stave;
        int message;
    };
    // Each case builds two one-stave systems: first fills stave 1 and second fills stave 2. Notes
    // after the last barline make an open bar. In the last case the open bar is on stave 1, the
    // target of MoveFirstUp, which gives the target message.
    const Case cases[] = {
        {"no barline", [](ScoreBuilder& b) { b.at(100).note(0).at(200).note(1); },
         [](ScoreBuilder& b) { b.at(100).note(2); }, Act::MoveLastDown, 1, msg::NoClearlyDefinedBars},
        {"one bar only", [](ScoreBuilder& b) { b.at(100).note(0).at(200).barline(); },
         [](ScoreBuilder& b) { b.at(100).note(2); }, Act::MoveLastDown, 1, msg::NoClearBars},
        {"open last bar", [](ScoreBuilder& b) { b.at(100).note(0).at(200).barline().at(250).note(1); },
         [](ScoreBuilder& b) { b.at(100).note(2); }, Act::MoveLastDown, 1, msg::NoClearBars},
        {"no first barline", [](ScoreBuilder& b) { b.at(100).note(0).at(200).barline(); },
         [](ScoreBuilder& b) { b.at(100).note(2); }, Act::MoveFirstUp, 2, msg::NoClearBars},
        {"target open", [](ScoreBuilder& b) { b.at(100).note(0).at(200).barline().at(250).note(1); },
         [](ScoreBuilder& b) { b.at(100).note(2).at(200).barline(); }, Act::MoveFirstUp, 2,
         msg::NoClearBarsTarget},
    };
    for (const Case& c : cases) {
        ScoreBuilder b;
        b.system(1);
        c.first(b);
        b.system(1);
        c.second(b);
        Harness local(b.build(), 3);
        local->SetCurrentStave(c.stave);
        // The object counts of both staves are summed before and after, so a refused move that
        // changed either stave would fail the check.
        const int before = local->score()->staves[1].Nobjec + local->score()->staves[2].Nobjec;
        local->Execute(c.action);
        EXPECT_TRUE(local.sawText(std::string(MessageText(c.message)))) << c.what;
        EXPECT_TRUE(local.undo.snapshots.empty()) << c.what;
        EXPECT_EQ(local->score()->staves[1].Nobjec + local->score()->staves[2].Nobjec, before) << c.what;
    }
}

TEST_F(Structure, RandomTuneKeyAsksOnAnEmptyStaveInMusicOnly) {
    ScoreBuilder b;
    b.system(1).at(100).note(0);
    b.system(1);
    open(b.build());
    // The dialog must open with length 32 and complexity 2. The answer then picks bass and length
    // 8 and accepts.
    auto answer = [](editcore::RandomTuneChoice& c) {
        EXPECT_EQ(c.length, 32);
        EXPECT_EQ(c.complexity, 2);
        c.bass = true;
        c.length = 8;
        return true;
    };
    // A stave with objects: nothing is asked.
    h->SetCurrentStave(1);
    // On stave 1, which holds a note, Ctrl+Shift+M shows no dialog.
    Keys(h, {"^Shift+M"});
    EXPECT_TRUE(h.dialogs.randomTunes.shown.empty());
    // The empty stave: cancel changes nothing, OK writes the tune in one step.
    h->SetCurrentStave(2);
    // With no answer queued the dialog is shown once, and the stave stays empty with no snapshot.
    Keys(h, {"^Shift+M"});
    ASSERT_EQ(h.dialogs.randomTunes.shown.size(), 1u);
    EXPECT_EQ(stave(2).Nobjec, 0);
    EXPECT_TRUE(h.undo.snapshots.empty());
    h.dialogs.randomTunes.answers.push_back(answer);
    // Ctrl let go before M: the key still counts as pressed with it.
    editcore::KeyEvent m;
    m.key = editcore::Key::Character;
    m.ch = U'M';
    m.mods.ctrl = m.mods.shift = true;
    // The key is pressed with Ctrl and Shift and released with Ctrl cleared. The tune is still
    // written, so the modifiers held at the press decide.
    h->KeyPress(m);
    m.mods.ctrl = false;
    h->KeyRelease(m);
    ASSERT_EQ(stave(2).Nobjec, 10);
    // The first object's data records the bass choice made in the answer.
    EXPECT_EQ(stave(2).Objects[1].Data[0], Bass);
    EXPECT_EQ(h.undo.snapshots, (std::vector<std::pair<int, int>>{{2, 2}}));

    // Not in the header screen, where no stave is current.
    ScoreBuilder e;
    e.system(1);
    Harness head(e.build(), 3);
    // Choosing the header puts the editor in Head mode, where no stave is current.
    head.dialogs.headFoot = editcore::HeadFootChoice::Header;
    head->Execute(Act::HeadFoot);
    ASSERT_EQ(head.state().Mode, editcore::EditMode::Head);
    head.dialogs.randomTunes.answers.push_back(answer);
    // In this mode the key shows no dialog, the neaten command is disabled and stave 0 stays
    // empty.
    Keys(head, {"^Shift+M"});
    EXPECT_TRUE(head.dialogs.randomTunes.shown.empty());
    EXPECT_FALSE(head->Snapshot()[Act::NeatenScore].enabled);
    EXPECT_EQ(head->score()->staves[0].Nobjec, 0);
}

TEST_F(Structure, PostLoadCommandsRunOnceAndIgnoreWhatTheyDoNotKnow) {
    ScoreBuilder b;
    b.system(1)
        .at(100)
        .note(0, 4)
        .at(130)
        .note(1, 4)
        .at(160)
        .note(2, 4)
        .beam(3)
        .at(250)
        .note(3)
        .at(400)
        .barline();
    open(b.build());
    const int objects = stave(1).Nobjec;
    // The first line adds a tuplet number over objects 1 to 3. The second names object 99, which
    // is not there, and adds nothing. Lines the list cannot use are skipped without effect.
    h->SetPostLoadCommands({"tuplet 1 3 [1,2,3]", "TUPLET 1 3 [1,99]", "FOO 1", "NEATEN x", "ghb"});
    EXPECT_EQ(stave(1).Nobjec, objects + 1); // one tuplet number; the bad line adds nothing
    EXPECT_EQ(stave(1).Objects[stave(1).Nobjec].Glyph, 172);
    // Running the list also sets the header's PipeMusic flag and marks the score as modified.
    EXPECT_TRUE(score().header.PipeMusic);
    EXPECT_TRUE(h.state().Modified);
    // The list is emptied: running again does nothing.
    h->playmacrocommands();
    EXPECT_EQ(stave(1).Nobjec, objects + 1);

    // NEATEN respaces the notes from their durations.
    ScoreBuilder n;
    // Notes of different durations stand only 10 units apart, with the barline far off at 700, so
    // a respacing must move them.
    n.system(1).at(100).note(0, 1).at(110).note(1, 4).at(120).note(2).at(700).barline();
    Harness neat(n.build(), 3);
    std::vector<int> before;
    for (int k = 1; k <= neat->score()->staves[1].Nobjec; ++k)
        before.push_back(neat->score()->staves[1].Objects[k].X);
    // NEATEN 3 given as a post-load command respaces the stave, so the X positions before and
    // after must differ.
    neat->SetPostLoadCommands({"NEATEN 3"});
    std::vector<int> after;
    for (int k = 1; k <= neat->score()->staves[1].Nobjec; ++k)
        after.push_back(neat->score()->staves[1].Objects[k].X);
    EXPECT_NE(before, after);
}

TEST_F(Structure, BarMaintenanceRefreshesFromItsNumberAndRefusesWhatABarCannotHold) {
    ScoreBuilder b;
    b.system(1).at(100).note(0).at(200).barline().at(300).note(0).at(400).barline();
    b.system(1).at(100).note(0).at(200).barline();
    open(b.build());
    // Too large a number: refused, nothing changes.
    h.dialogs.barForms.answers.push_back([](editcore::BarMaintenanceForm& f) {
        f.number = 70000;
        return true;
    });
    h->Execute(Act::BarMaintenance);
    EXPECT_TRUE(h.sawText(std::string(MessageText(msg::BarNumberRange))));
    EXPECT_TRUE(h.undo.snapshots.empty());
    // The first form shown opens on Refresh. From the current stave, moving the last bar is
    // offered and moving the first bar is not.
    ASSERT_EQ(h.dialogs.barForms.shown.size(), 1u);
    EXPECT_EQ(h.dialogs.barForms.shown[0].operation, editcore::BarMaintenanceForm::Refresh);
    EXPECT_TRUE(h.dialogs.barForms.shown[0].moveLastEnabled);
    EXPECT_FALSE(h.dialogs.barForms.shown[0].moveFirstEnabled);

    // Refresh from 10 with numbers above every second barline.
    h.dialogs.barForms.answers.push_back([](editcore::BarMaintenanceForm& f) {
        f.number = 10;
        f.position = 3;
        f.frequency = 2;
        return true;
    });
    h->Execute(Act::BarMaintenance);
    EXPECT_EQ(stave(1).StartBar, 10);
    EXPECT_EQ(int(stave(1).Objects[2].barline.Number), 11);
    EXPECT_EQ(int(stave(1).Objects[4].barline.Number), 12);
    EXPECT_EQ(int(stave(2).Objects[2].barline.Number), 13);
    EXPECT_EQ(score().header.BarNumberPosition, 3);
    EXPECT_EQ(stave(1).ShowBarNumbers, 1);
    EXPECT_EQ(stave(2).ShowBarNumbers, 1);
    EXPECT_EQ(h.undo.snapshots.size(), 1u);

    // Go to bar 12: the cursor goes to its barline; nothing is renumbered or kept for undo.
    h.dialogs.barForms.answers.push_back([](editcore::BarMaintenanceForm& f) {
        f.setOperation(editcore::BarMaintenanceForm::GoTo);
        f.number = 13;
        return true;
    });
    h->Execute(Act::BarMaintenance);
    EXPECT_EQ(h.state().CurrentStave, 2);
    EXPECT_EQ(h.state().CursorX, 200);
    EXPECT_EQ(h.undo.snapshots.size(), 1u);
}

TEST(BarMaintenanceForm, ShowsWhatItsOperationNeeds) {
    editcore::BarMaintenanceForm f;
    // A fresh form opens on Refresh with the bar wording. Frequency is shown only once a position
    // is set.
    EXPECT_EQ(f.caption(), "Bar Maintenance");
    EXPECT_EQ(f.numberLabel(), "Bar &number");
    EXPECT_TRUE(f.positionShown());
    EXPECT_FALSE(f.frequencyShown());
    f.position = 3;
    EXPECT_TRUE(f.frequencyShown());
    // setOperation ignores MoveLast while moveLastEnabled is false, so the operation stays
    // Refresh.
    f.setOperation(editcore::BarMaintenanceForm::MoveLast); // not enabled: ignored
    EXPECT_EQ(f.operation, editcore::BarMaintenanceForm::Refresh);
    // GoTo relabels the number field and hides both position and frequency.
    f.setOperation(editcore::BarMaintenanceForm::GoTo);
    EXPECT_EQ(f.numberLabel(), "Target Bar &number");
    EXPECT_FALSE(f.positionShown());
    EXPECT_FALSE(f.frequencyShown());
    // american switches the wording to measures. MoveLast, now enabled, hides the number field.
    f.american = true;
    f.moveLastEnabled = true;
    f.setOperation(editcore::BarMaintenanceForm::MoveLast);
    EXPECT_FALSE(f.numberShown());
    EXPECT_EQ(f.caption(), "Measure Maintenance");
    f.setOperation(editcore::BarMaintenanceForm::Refresh);
    EXPECT_EQ(f.numberLabel(), "First Measure &number");
}

TEST(StaveForm, ControlsFollowTheirRules) {
    ScoreBuilder b;
    // Staves 1 and 2 form a joined system; stave 3 is a system of its own and the score's last
    // stave.
    b.system(2).system(1);
    auto score = b.build();
    score->staves[1].BraceNext = 1;
    score->staves[3].BraceNext = 1; // an unjoined stave opens without it
    // From the joined stave 1, the brace stays ticked and a page break is not offered.
    editcore::StaveAttrForm joined = editcore::StaveAttrForm::From(score->staves, 1);
    EXPECT_TRUE(joined.brace);
    EXPECT_FALSE(joined.pageBreakEnabled());
    // Stave 3 is unjoined and last, so its brace is unticked and a join is not offered.
    editcore::StaveAttrForm last = editcore::StaveAttrForm::From(score->staves, 3);
    EXPECT_FALSE(last.brace);
    EXPECT_FALSE(last.joinEnabled());

    struct Case {
        const char* what;
        std::function<void(editcore::StaveAttrForm&)> act;
        std::function<bool(const editcore::StaveAttrForm&)> holds;
    };
    // Each case calls setters that carry the form's rules and then checks the state they leave. In
    // one case a transposition of 30 is held to 24 and ticks Replicate.
    const Case cases[] = {
        {"separating unticks the joined options",
         [](auto& f) {
             f.fullEndBar = true;
             f.setBracketNext(true);
             f.setJoin(false);
         },
         [](const auto& f) {
             return !f.brace && !f.bracketNext && !f.fullEndBar && f.bracket && f.invisibleEnabled();
         }},
        {"unticking the bracket unticks bracket-with-next",
         [](auto& f) {
             f.setBracketNext(true);
             f.setBracket(false);
         },
         [](const auto& f) { return !f.bracket && !f.bracketNext; }},
        {"bracket-with-next ticks the bracket", [](auto& f) { f.setBracketNext(true); },
         [](const auto& f) { return f.bracket && f.bracketNext; }},
        {"one line: normal size, no brackets, size disabled",
         [](auto& f) {
             f.size = editcore::StaveAttrForm::Small;
             f.setBracketNext(true);
             f.setLines(1);
         },
         [](const auto& f) {
             return f.size == editcore::StaveAttrForm::Normal && !f.bracket && !f.sizeEnabled();
         }},
        {"one line: the bracket boxes go together",
         [](auto& f) {
             f.setLines(1);
             f.setBracket(true);
         },
         [](const auto& f) { return f.bracket && f.bracketNext; }},
        {"a transposition presses Replicate", [](auto& f) { f.setTranspose(30); },
         [](const auto& f) { return f.replicate && f.transpose == 24; }},
        {"stems-down unallocated takes the All instrument",
         [](auto& f) {
             // A stems-down instrument of 0 takes the stems-up value, 41 here.
             f.setInstrumentUp(41);
             f.setInstrumentDown(0);
         },
         [](const auto& f) { return f.instrumentUp == 41 && f.instrumentDown == 41; }},
        {"a page break or invisibility disables the join",
         [](auto& f) {
             // Separating and then ticking invisible makes setJoin(true) have no effect and
             // disables the join box.
             f.setJoin(false);
             f.invisible = true;
             f.setJoin(true);
         },
         [](const auto& f) { return !f.join && !f.joinEnabled(); }},
    };
    for (const Case& c : cases) {
        // Each case works on its own copy of the joined form, so no case sees another's changes.
        editcore::StaveAttrForm f = joined;
        c.act(f);
        EXPECT_TRUE(c.holds(f)) << c.what;
    }
}

TEST_F(Structure, StaveAttributesJoinReplicateAndCancel) {
    ScoreBuilder b;
    // Staves 1 and 2 are joined, with a barline at 100 on stave 1. Stave 3 stands alone with a
    // barline at 200. Then come systems of 2, 3 and 2 staves, numbered 4-5, 6-8 and 9-10.
    b.system(2).at(100).barline();
    b.system(1).at(200).barline();
    b.system(2).system(3).system(2);
    open(b.build());
    // Cancel: nothing changes and no undo step is left.
    h->SetCurrentStave(2);
    // No answer is queued, so the form is shown once and cancelled, leaving the score and the undo
    // list untouched.
    h->Execute(Act::StaveAttributes);
    EXPECT_TRUE(h.undo.snapshots.empty());
    ASSERT_EQ(h.dialogs.staveForms.shown.size(), 1u);
    EXPECT_FALSE(h.dialogs.staveForms.shown[0].join);

    // Joining stave 2 to stave 3 moves stave 3's barline to stave 1.
    h.dialogs.staveForms.answers.push_back([](editcore::StaveAttrForm& f) {
        f.setJoin(true);
        f.setBracketNext(true);
        return true;
    });
    h->Execute(Act::StaveAttributes);
    EXPECT_EQ(stave(2).JoinNext, 1);
    EXPECT_EQ(barXs(stave(1)), (std::vector<int>{100, 200}));
    EXPECT_TRUE(barXs(stave(3)).empty());
    EXPECT_EQ(stave(3).Bracket, 1);
    // The snapshot covers staves 1 to 3, the whole system the join makes.
    EXPECT_EQ(h.undo.snapshots.back(), (std::pair<int, int>{1, 3}));

    // Replicate: staves 4-5, 6-8, 9-10; the second stave of each two-stave system is transposed.
    h->SetCurrentStave(5);
    // Setting a transposition presses Replicate. The change made from stave 5 then reaches the
    // second stave of each two-stave system, staves 5 and 10, but not stave 7 in the three-stave
    // system. The snapshot reaches stave 10.
    h.dialogs.staveForms.answers.push_back([](editcore::StaveAttrForm& f) {
        f.setTranspose(-12);
        return true;
    });
    h->Execute(Act::StaveAttributes);
    EXPECT_EQ(stave(5).Transpose, -12);
    EXPECT_EQ(stave(7).Transpose, 0);
    EXPECT_EQ(stave(10).Transpose, -12);
    EXPECT_EQ(h.undo.snapshots.back().second, 10);
}

} // namespace
} // namespace nv::test
