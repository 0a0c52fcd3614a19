// Undo and redo of the commands that change a score's structure, judged by the bytes the score
// would be saved as: each undo gives back the file of the step before, each redo the file of the
// step after, however many staves the step added or took away.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "editcore/ring_undo.h"
#include "files/save.h"
#include "harness.h"
#include "model/score.h"
#include "support/score_builder.h"

namespace nv::test {
namespace {

using editcore::Act;

std::vector<uint8_t> FileOf(Score& score) {
    return ScoreFileBytes(score);
}

// Where two files first differ, or nothing when they are the same.
std::string Difference(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want) {
    if (got == want) return {};
    size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
    return "first difference at byte " + std::to_string(at) + " of " + std::to_string(got.size()) +
           " (expected " + std::to_string(want.size()) + ")";
}

// Two systems of two staves with two bars each, and a third system of one stave.
std::unique_ptr<Score> TwoBarSystems() {
    ScoreBuilder b;
    b.system(2)
        .at(100)
        .note(0)
        .at(150)
        .note(2)
        .at(200)
        .barline()
        .at(250)
        .note(2)
        .at(300)
        .note(7)
        .at(400)
        .barline();
    b.onStave(2).at(100).note(1).at(260).note(3);
    b.system(2).at(100).note(4).at(300).barline().at(500).note(8);
    b.onStave(4).at(100).note(5);
    b.system(1).at(100).note(6);
    return b.build();
}

TEST(UndoRedo, AWalkThroughEveryStructuralCommandUndoesAndRedoesToTheByte) {
    struct Step {
        const char* what;
        int stave;
        Act action;
        std::vector<Answer> answers;
    };
    // The bar moves come first, while the first two systems have the same number of staves.
    const Step steps[] = {
        {"move last bar down", 1, Act::MoveLastDown, {}},
        {"move first bar up", 3, Act::MoveFirstUp, {}},
        {"new system", 1, Act::NewSystem, {}},
        {"new stave above", 1, Act::NewStaveAbove, {}},
        {"join to the stave below", 1, Act::JoinDown, {}},
        {"brace with the stave below", 1, Act::BraceBelow, {}},
        {"separate from the stave below", 1, Act::NoJoinDown, {}},
        {"new stave below", 4, Act::NewStaveBelow, {}},
        {"delete stave", 2, Act::DeleteStave, {Answer::Ok}},
        {"small stave", 3, Act::ChangeSize, {}},
        {"new system again", 2, Act::NewSystem, {}},
    };
    Harness h;
    h.realUndo = std::make_unique<RingUndo>(h.ui, 100);
    h.options.userLevel = 3;
    h.documents.toLoad = TwoBarSystems();
    ASSERT_TRUE(h.open());
    Score& score = *h->score();

    std::vector<std::vector<uint8_t>> files{FileOf(score)};
    std::vector<int> staves{score.Nstaves()};
    for (const Step& step : steps) {
        h->SetCurrentStave(step.stave);
        ASSERT_TRUE(h->Snapshot()[step.action].enabled) << step.what;
        h.ui.script(step.answers);
        h->Execute(step.action);
        files.push_back(FileOf(score));
        staves.push_back(score.Nstaves());
        ASSERT_NE(Difference(files.back(), files[files.size() - 2]), "") << step.what << " changed nothing";
        EXPECT_TRUE(h->Snapshot()[Act::Undo].enabled) << step.what;
    }
    const int n = static_cast<int>(std::size(steps));

    // Undo all, then redo all, then undo all again: the redone steps are steps like the others.
    for (int round = 0; round < 2; ++round) {
        for (int i = n; i >= 1; --i) {
            ASSERT_TRUE(h->Snapshot()[Act::Undo].enabled) << "undo " << steps[i - 1].what;
            h->Execute(Act::Undo);
            EXPECT_EQ(score.Nstaves(), staves[static_cast<size_t>(i - 1)]) << "undo " << steps[i - 1].what;
            EXPECT_EQ(Difference(FileOf(score), files[static_cast<size_t>(i - 1)]), "")
                << "undo " << steps[i - 1].what;
        }
        EXPECT_FALSE(h->Snapshot()[Act::Undo].enabled);
        if (round == 1) break;
        for (int i = 1; i <= n; ++i) {
            ASSERT_TRUE(h->Snapshot()[Act::Redo].enabled) << "redo " << steps[i - 1].what;
            h->Execute(Act::Redo);
            EXPECT_EQ(score.Nstaves(), staves[static_cast<size_t>(i)]) << "redo " << steps[i - 1].what;
            EXPECT_EQ(Difference(FileOf(score), files[static_cast<size_t>(i)]), "")
                << "redo " << steps[i - 1].what;
            EXPECT_TRUE(h->Snapshot()[Act::Undo].enabled) << "redo " << steps[i - 1].what;
        }
        EXPECT_FALSE(h->Snapshot()[Act::Redo].enabled);
    }
}

// New system, Undo, Redo: the system comes back and can be undone again; a new change after an
// undo makes the undone steps unreachable.
TEST(UndoRedo, ANewSystemComesBackWithRedo) {
    Harness h;
    h.realUndo = std::make_unique<RingUndo>(h.ui, 100);
    h.documents.toLoad = TwoBarSystems();
    ASSERT_TRUE(h.open());
    int before = h->score()->Nstaves();
    h->Execute(Act::NewSystem);
    int after = h->score()->Nstaves();
    ASSERT_GT(after, before);
    h->Execute(Act::Undo);
    EXPECT_EQ(h->score()->Nstaves(), before);
    h->Execute(Act::Redo);
    EXPECT_EQ(h->score()->Nstaves(), after);
    EXPECT_TRUE(h->Snapshot()[Act::Undo].enabled);
    h->Execute(Act::Undo);
    EXPECT_EQ(h->score()->Nstaves(), before);
    h->SetCurrentStave(1);
    h->Execute(Act::NewStaveBelow);
    EXPECT_FALSE(h->Snapshot()[Act::Redo].enabled);
}

} // namespace
} // namespace nv::test
