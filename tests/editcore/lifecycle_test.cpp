// Opening, saving, the automatic save and closing.
#include <gtest/gtest.h>

#include "harness.h"

namespace nv::test {
namespace {

using namespace nv::edit;

bool startsTimer(const Outputs& out, Timer t, int ms) {
    for (auto [timer, interval] : out.startTimers)
        if (timer == t && interval == ms) return true;
    return false;
}

TEST(Lifecycle, CreationStartsTheDeferredLoadAndTheBackupTimer) {
    Harness h(ThreePageScore());
    h.options.backupMinutes = 3;
    h.documents.toLoad = ThreePageScore();
    h.c = std::make_unique<EditorController>(
        EditorController::Ports{h.ui, h.dialogs, h.documents, h.undo, h.clock}, h.options, "/scores/a.nvl",
        false);
    h->FormCreate();
    Outputs out = h->TakeOutputs();
    EXPECT_TRUE(startsTimer(out, Timer::Activate, 200));
    EXPECT_TRUE(startsTimer(out, Timer::Backup, 180000));
    EXPECT_EQ(h.state().Mode, EditMode::Nothing);
    h->TimerTick(Timer::Activate);
    EXPECT_EQ(h.state().Mode, EditMode::Music);
    out = h->TakeOutputs();
    EXPECT_EQ(out.stopTimers, std::vector<Timer>{Timer::Activate});
    EXPECT_EQ(out.redraws.front().kind, Redraw::Kind::Page);
}

TEST(Lifecycle, AFailedLoadClosesWithoutAsking) {
    Harness h(nullptr);
    EXPECT_FALSE(h.state().Loaded);
    EXPECT_TRUE(h->FormCloseQuery());
    EXPECT_EQ(h.dialogs.closeQuestions, 0);
    EXPECT_FALSE(h->ShouldDeleteAutoSave());
}

TEST(Lifecycle, ANewScoreHasOneStaveAndItsWindowName) {
    Harness h(nullptr);
    h.c = std::make_unique<EditorController>(
        EditorController::Ports{h.ui, h.dialogs, h.documents, h.undo, h.clock}, h.options, "NONAME1.NVL",
        true);
    ASSERT_TRUE(h->Load());
    EXPECT_EQ(h->score()->Nstaves(), 1);
    EXPECT_EQ(h->Snapshot().caption, "NONAME1.NVL");
    EXPECT_FALSE(h.state().Modified);
}

TEST(Lifecycle, ClosingAnUnchangedScoreAsksNothing) {
    Harness h(ThreePageScore());
    EXPECT_TRUE(h->FormCloseQuery());
    EXPECT_EQ(h.dialogs.closeQuestions, 0);
}

struct CloseCase {
    EditorDialogs::CloseAnswer answer;
    bool saveSucceeds;
    bool closes;
    bool modifiedAfter;
    int saves;
};

class ClosingModified : public testing::TestWithParam<CloseCase> {};

TEST_P(ClosingModified, ClosesOnlyWhenTheUserAgreesAndTheSaveWorked) {
    const CloseCase& c = GetParam();
    Harness h(ThreePageScore());
    h->SetModified(true);
    h.dialogs.closeAnswer = c.answer;
    h.documents.saveSucceeds = c.saveSucceeds;
    EXPECT_EQ(h->FormCloseQuery(), c.closes);
    EXPECT_EQ(h.dialogs.closeQuestions, 1);
    EXPECT_EQ(h.state().Modified, c.modifiedAfter);
    EXPECT_EQ(h.documents.saves, c.saves);
    EXPECT_EQ(h.state().Mode, EditMode::Music); // the mode stays until the window really closes
}

using A = EditorDialogs::CloseAnswer;
INSTANTIATE_TEST_SUITE_P(Answers, ClosingModified,
                         testing::Values(CloseCase{A::Save, true, true, false, 1},
                                         CloseCase{A::Save, false, false, true, 1},
                                         CloseCase{A::Discard, true, true, true, 0},
                                         CloseCase{A::DontClose, true, false, true, 0}));

TEST(Lifecycle, SavingANewScoreTakesTheChosenNameIntoCaptionAndHistory) {
    Harness h(nullptr);
    h.c = std::make_unique<EditorController>(
        EditorController::Ports{h.ui, h.dialogs, h.documents, h.undo, h.clock}, h.options, "NONAME1.NVL",
        true);
    ASSERT_TRUE(h->Load());
    h->SetModified(true);
    h->TakeOutputs();
    h.key(Key::Character, Ctrl()); // not a key of any command: nothing
    h->Execute(Act::Save);
    EXPECT_EQ(h.state().FileName, "/scores/chosen.nvl");
    EXPECT_EQ(h->Snapshot().caption, "/scores/chosen.nvl");
    Outputs out = h->TakeOutputs();
    EXPECT_EQ(out.addToHistory, std::vector<std::string>{"/scores/chosen.nvl"});
}

TEST(Lifecycle, AFailedSaveKeepsTheScoreModified) {
    Harness h(ThreePageScore());
    h->SetModified(true);
    h.documents.saveSucceeds = false;
    EXPECT_FALSE(h->SaveScore());
    EXPECT_TRUE(h.state().Modified);
    EXPECT_TRUE(h->TakeOutputs().addToHistory.empty());
    h.documents.saveAsCancelled = true;
    EXPECT_FALSE(h->SaveScoreAs());
    EXPECT_EQ(h.state().FileName, "/scores/test.nvl");
}

TEST(Lifecycle, SavingWaitsForTheGreyObject) {
    Harness h(ThreePageScore());
    ScoreObject o = EmptyObject();
    o.Type = ObjectType::Clef;
    ASSERT_TRUE(h->BeginProvisional(provisional::Clef, o));
    h->SetModified(true);
    EXPECT_FALSE(h->SaveScore());
    EXPECT_EQ(h.documents.saves, 0);
    // Closing drops the grey object before asking, so it is never saved.
    h.dialogs.closeAnswer = EditorDialogs::CloseAnswer::Save;
    EXPECT_TRUE(h->FormCloseQuery());
    EXPECT_EQ(h->score()->staves[1].Nobjec, 0);
    EXPECT_EQ(h.documents.saves, 1);
}

TEST(Lifecycle, PartsAndTemplatesAreSavedAboveTheFirstLevel) {
    Harness beginner(ThreePageScore(), 1);
    EXPECT_FALSE(beginner->Snapshot()[Act::SaveTemplate].enabled);
    beginner->Execute(Act::SaveTemplate);
    beginner->Execute(Act::SavePart);
    EXPECT_EQ(beginner.documents.templateSaves + beginner.documents.partSaves, 0);
    Harness h(ThreePageScore(), 2);
    EXPECT_TRUE(h->Snapshot()[Act::SavePart].enabled);
    h->Execute(Act::SaveTemplate);
    h->Execute(Act::SavePart);
    EXPECT_EQ(h.documents.templateSaves, 1);
    EXPECT_EQ(h.documents.partSaves, 1);
    EXPECT_FALSE(h.state().Modified); // a part or a template leaves the score as it was
}

TEST(Lifecycle, ExportAsAbcOpensTheFormInMusicModeOnly) {
    Harness h(ThreePageScore());
    EXPECT_TRUE(h->Snapshot()[Act::ExportAbc].enabled);
    h->Execute(Act::ExportAbc);
    EXPECT_EQ(h.documents.abcExports, 1);
    h->Execute(Act::Preview);
    EXPECT_FALSE(h->Snapshot()[Act::ExportAbc].enabled);
    h->Execute(Act::ExportAbc);
    EXPECT_EQ(h.documents.abcExports, 1);
    EXPECT_FALSE(h.state().Modified);
}

TEST(Lifecycle, TheAutomaticSaveWritesOnlyChangedScoresInMusicMode) {
    Harness h(ThreePageScore());
    h->TimerTick(Timer::Backup); // unchanged: look again in five seconds
    EXPECT_EQ(h.documents.autoSaves, 0);
    EXPECT_TRUE(startsTimer(h->TakeOutputs(), Timer::Backup, 5000));

    h->SetModified(true);
    h->Execute(Act::LineMode);
    h->TimerTick(Timer::Backup); // another mode's work is under way
    EXPECT_EQ(h.documents.autoSaves, 0);
    h.key(Key::Escape);
    h->TakeOutputs();
    h->TimerTick(Timer::Backup);
    EXPECT_EQ(h.documents.autoSaves, 1);
    EXPECT_TRUE(startsTimer(h->TakeOutputs(), Timer::Backup, 600000));
    EXPECT_TRUE(h.state().Modified); // the score itself is still unsaved
    EXPECT_TRUE(h->ShouldDeleteAutoSave());
}

TEST(Lifecycle, TheAutomaticSaveFileIsKeptUnlessThisWindowWroteOrRecoveredIt) {
    // A window that neither wrote nor read it leaves it for the next start.
    Harness plain(ThreePageScore());
    EXPECT_FALSE(plain->ShouldDeleteAutoSave());
    // A recovery that failed to load keeps it.
    Harness failed(nullptr, 2, "/prog/AutoSave.NVL");
    EXPECT_FALSE(failed->ShouldDeleteAutoSave());
    // A recovered score: the file has served.
    Harness recovered(ThreePageScore(), 2, "/prog/AutoSave.NVL");
    EXPECT_TRUE(recovered->ShouldDeleteAutoSave());
}

TEST(Lifecycle, ClosingSetsModeNothingAndStopsTheTimers) {
    Harness h(ThreePageScore());
    h->FormClose();
    EXPECT_EQ(h.state().Mode, EditMode::Nothing);
    UiSnapshot s = h->Snapshot();
    EXPECT_EQ(s.infoText, "");
    EXPECT_EQ(s.modeText, "");
    EXPECT_EQ(s.pageCount, 0);
    Outputs out = h->TakeOutputs();
    EXPECT_NE(std::find(out.stopTimers.begin(), out.stopTimers.end(), Timer::Backup), out.stopTimers.end());
    EXPECT_TRUE(h->Overlay().empty());
}

TEST(Lifecycle, RedrawShowsItsTimeOnlyWithDiagnostics) {
    Harness h(ThreePageScore());
    h->Execute(Act::Redraw);
    EXPECT_EQ(h->Snapshot().diagnosticText, "");
    h.options.diagnostics = true;
    h->SetOptions(h.options);
    h->Execute(Act::Redraw);
    EXPECT_EQ(h->Snapshot().diagnosticText, "Page redraw time 0.00 sec.");
    h->Execute(Act::RedrawSystem);
    h->SetCurrentStave(4);
    h->Execute(Act::RedrawStave);
    Outputs out = h->TakeOutputs();
    ASSERT_GE(out.redraws.size(), 2u);
    EXPECT_EQ(out.redraws[out.redraws.size() - 2], (Redraw{Redraw::Kind::Staves, 1, 2}));
    EXPECT_EQ(out.redraws.back(), (Redraw{Redraw::Kind::Staves, 4, 4}));
}

} // namespace
} // namespace nv::test
