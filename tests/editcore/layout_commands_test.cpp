// The neaten, pagination and system-end commands of the score window's menus, each one undo step.
#include <gtest/gtest.h>

#include "editcore/ring_undo.h"
#include "files/save.h"
#include "harness.h"
#include "model/score.h"
#include "support/score_builder.h"

namespace nv::test {
namespace {

using editcore::Act;

// Two systems of two bars of crotchets crowded at the start of their staves.
std::unique_ptr<Score> crowded() {
    ScoreBuilder b;
    for (int i = 0; i < 2; ++i) {
        b.system(1).at(30).clef(0).at(50).time(4, 4).step(12).at(80);
        b.note(0).note(1).note(2).note(3).barline().note(4).note(3).note(2).note(1).at(500).barline(5);
    }
    return b.build();
}

struct LayoutCommands : ::testing::Test {
    Harness h;
    void open(std::unique_ptr<Score> score) {
        h.options.userLevel = 3;
        h.realUndo = std::make_unique<RingUndo>(h.ui, 100);
        h.documents.toLoad = std::move(score);
        ASSERT_TRUE(h.open());
    }
    std::vector<uint8_t> bytes() { return ScoreFileBytes(*h->score()); }
    // The stave cursor to x on a stave.
    void click(int stave, int x) {
        const int y = h->score()->staves[stave].Ycoord;
        h.press(x, y);
        h.release(x, y);
        ASSERT_EQ(h.state().CursorX, x);
    }
    int noteX(int stave, int n) {
        const Stave& st = h->score()->staves[stave];
        for (int k = 1; k <= st.Nobjec; ++k)
            if (st.Objects[k].isNote() && n-- == 0) return st.Objects[k].X;
        return -1;
    }
};

TEST_F(LayoutCommands, EachNeatenIsOneUndoStep) {
    open(crowded());
    const std::vector<uint8_t> before = bytes();
    const int secondSystem = noteX(2, 1) - noteX(2, 0);
    for (Act a : {Act::NeatenSystem, Act::NeatenScore, Act::NeatenPage}) {
        h->Execute(a);
        EXPECT_GT(noteX(1, 1) - noteX(1, 0), 12) << static_cast<int>(a); // spread out
        h->Execute(Act::Undo);
        EXPECT_EQ(bytes(), before) << static_cast<int>(a);
    }
    // "Neaten whole score" leaves the last system alone and asks first; Cancel stops it.
    h->Execute(Act::NeatenScore);
    EXPECT_EQ(noteX(2, 1) - noteX(2, 0), secondSystem);
    h->Execute(Act::Undo);
    h.ui.script({Answer::Cancel});
    h->Execute(Act::NeatenScore);
    EXPECT_EQ(bytes(), before);
}

TEST_F(LayoutCommands, TheNeatenDialogSetsExtentAndSpacing) {
    open(crowded());
    const std::vector<uint8_t> before = bytes();
    h->Execute(Act::NeatenBars); // cancelled: nothing happens
    ASSERT_EQ(h.dialogs.neatenShown.size(), 1u);
    EXPECT_EQ(h.dialogs.neatenShown[0].factor, 50);
    EXPECT_EQ(h.dialogs.neatenShown[0].proximity, 5);
    EXPECT_EQ(bytes(), before);

    editcore::NeatenRequest r;
    r.extent = 3;   // the whole score
    r.factor = 100; // equal spacing
    r.withJustify = true;
    h.dialogs.neatenAnswer = r;
    h->Execute(Act::NeatenBars);
    for (int s : {1, 2}) {
        EXPECT_NEAR(noteX(s, 2) - noteX(s, 1), noteX(s, 1) - noteX(s, 0), 2) << s;
        const Stave& st = h->score()->staves[s];
        EXPECT_NEAR(st.Objects[st.Nobjec].X, st.RightX, 2) << s; // justified
    }
    // The dialog shows the settings chosen last (cancelled this time).
    h.dialogs.neatenAnswer.reset();
    h->Execute(Act::NeatenBars);
    EXPECT_EQ(h.dialogs.neatenShown.back().factor, 100);
    // Undo takes back the neaten, then each system's justify.
    for (int i = 0; i < 3; ++i) h->Execute(Act::Undo);
    for (int s : {1, 2}) {
        EXPECT_EQ(noteX(s, 0), 80) << s;
        EXPECT_EQ(noteX(s, 1), 92) << s;
    }
}

TEST_F(LayoutCommands, RepaginateAndSystemEndsUndoInOneStep) {
    auto score = crowded();
    score->staves.MoveStave(2, 3000); // far down the strip: repagination moves it to page 2
    open(std::move(score));
    const std::vector<uint8_t> before = bytes();
    h->Execute(Act::Repaginate);
    EXPECT_NE(bytes(), before);
    h->Execute(Act::Undo);
    EXPECT_EQ(bytes(), before);

    // "Make end of stave here" at the cursor after the last barline, refused one unit inside it.
    const Stave& st = h->score()->staves[1];
    const int lastBar = st.Objects[st.Nobjec].X;
    click(1, lastBar);
    h->Execute(Act::CutRight);
    EXPECT_EQ(h->score()->staves[1].RightX, lastBar);
    h->Execute(Act::Undo);
    EXPECT_EQ(bytes(), before);
    click(1, lastBar - 1);
    h->Execute(Act::CutRight);
    EXPECT_TRUE(h.sawText("Objects beyond current cursor position on stave 1.\nCannot chop here"));
    EXPECT_EQ(bytes(), before);
}

TEST_F(LayoutCommands, JustifySystemStretchesTheCurrentSystemInOneUndoStep) {
    EXPECT_EQ(editcore::InfoOf(Act::JustifySystem).shortcut, "Ctrl+J");
    EXPECT_TRUE(editcore::InfoOf(Act::JustifySystem).ready);
    open(crowded());
    const std::vector<uint8_t> before = bytes();
    const Stave& second = h->score()->staves[2];
    const int clefX = second.Objects[1].X, timeX = second.Objects[2].X;
    click(2, 200);
    h->Execute(Act::JustifySystem);
    // The final barline reaches the stave's end; the clef and time signature before the music
    // stay, and the notes spread out.
    EXPECT_EQ(second.Objects[second.Nobjec].X, second.RightX);
    EXPECT_EQ(second.Objects[1].X, clefX);
    EXPECT_EQ(second.Objects[2].X, timeX);
    EXPECT_GT(noteX(2, 0), timeX);
    EXPECT_GT(noteX(2, 1) - noteX(2, 0), 12);
    EXPECT_EQ(noteX(1, 1) - noteX(1, 0), 12); // the other system is left alone
    h->Execute(Act::Undo);
    EXPECT_EQ(bytes(), before);

    // A system with nothing after the start of its music: the message, and no undo step.
    ScoreBuilder b;
    b.system(1).at(30).clef(0).at(50).time(4, 4);
    open(b.build());
    const std::vector<uint8_t> empty = bytes();
    h->Execute(Act::JustifySystem);
    EXPECT_TRUE(h.sawText("There are no objects beyond the cursor. Justify aborted."));
    EXPECT_EQ(bytes(), empty);
    EXPECT_FALSE(h.realUndo->canUndo());
}

TEST_F(LayoutCommands, TheNeatenFactorComesFromTheSettingsAndGoesBackAfterOk) {
    h.options.neatenFactor = 250;
    open(crowded());
    h->TakeOutputs();
    h->Execute(Act::NeatenBars); // cancelled
    ASSERT_EQ(h.dialogs.neatenShown.size(), 1u);
    EXPECT_EQ(h.dialogs.neatenShown[0].factor, 25);
    EXPECT_FALSE(h->TakeOutputs().neatenFactor);
    editcore::NeatenRequest r;
    r.factor = 70;
    h.dialogs.neatenAnswer = r;
    h->Execute(Act::NeatenBars);
    EXPECT_EQ(h->TakeOutputs().neatenFactor, 700);
    EXPECT_EQ(h->options().neatenFactor, 700); // the bar commands' neaten uses it too
    h->Execute(Act::NeatenBars);               // the same factor again: nothing new to keep
    EXPECT_FALSE(h->TakeOutputs().neatenFactor);
}

} // namespace
} // namespace nv::test
