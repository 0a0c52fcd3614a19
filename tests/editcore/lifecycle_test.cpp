// Opening, saving, the automatic save and closing.
#include <gtest/gtest.h>

#include "harness.h"
#include "key_script.h"

namespace nv::test {
namespace {

using namespace nv::editcore;

// Looks through every requested timer start, so a test can check for one start among several.
bool startsTimer(const Outputs& out, Timer t, int ms) {
    for (auto [timer, interval] : out.startTimers)
        if (timer == t && interval == ms) return true;
    return false;
}

// Creation only starts timers; the score loads on the first Activate tick, so the mode stays
// Nothing until then.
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
    // backupMinutes of 3 gives 3 × 60 × 1000 = 180000 ms.
    EXPECT_TRUE(startsTimer(out, Timer::Backup, 180000));
    EXPECT_EQ(h.state().Mode, EditMode::Nothing);
    h->TimerTick(Timer::Activate);
    EXPECT_EQ(h.state().Mode, EditMode::Music);
    out = h->TakeOutputs();
    // The activation timer fires once: its tick stops it, and the whole page is then redrawn.
    EXPECT_EQ(out.stopTimers, std::vector<Timer>{Timer::Activate});
    EXPECT_EQ(out.redraws.front().kind, Redraw::Kind::Page);
}

// A harness built with no score stands for a failed load: the window is not Loaded, so closing
// asks nothing and leaves no automatic save to remove.
TEST(Lifecycle, AFailedLoadClosesWithoutAsking) {
    Harness h(nullptr);
    EXPECT_FALSE(h.state().Loaded);
    EXPECT_TRUE(h->FormCloseQuery());
    EXPECT_EQ(h.dialogs.closeQuestions, 0);
    EXPECT_FALSE(h->ShouldDeleteAutoSave());
}

TEST(Lifecycle, ANewScoreHasOneStaveAndItsWindowName) {
    Harness h(nullptr);
    // The last constructor argument marks a new score: Load builds a single stave instead of
    // reading the named file.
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

// One row of the close table gives the answer and whether the save works, followed by the expected
// close result, Modified flag and number of saves.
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
    // With Save and a failing save, one save is tried, the window stays open and the score stays
    // modified; Discard closes without saving and leaves Modified set.
    EXPECT_EQ(h->FormCloseQuery(), c.closes);
    EXPECT_EQ(h.dialogs.closeQuestions, 1);
    EXPECT_EQ(h.state().Modified, c.modifiedAfter);
    EXPECT_EQ(h.documents.saves, c.saves);
    EXPECT_EQ(h.state().Mode, EditMode::Music); // the mode stays until the window really closes
}

using A = EditorDialogs::CloseAnswer;
// Discard and DontClose never save, so their saveSucceeds value has no effect.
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
    // Save on a new score goes through Save As, and the chosen name becomes the file name, the
    // caption and the single history entry.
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
    // A cancelled Save As also fails and keeps the old file name.
    h.documents.saveAsCancelled = true;
    EXPECT_FALSE(h->SaveScoreAs());
    EXPECT_EQ(h.state().FileName, "/scores/test.nvl");
}

TEST(Lifecycle, SavingWaitsForTheGreyObject) {
    Harness h(ThreePageScore());
    ScoreObject o = EmptyObject();
    o.Type = ObjectType::Clef;
    // A pending grey clef on stave 1 makes SaveScore fail before anything is written.
    ASSERT_TRUE(h->BeginProvisional(provisional::Clef, o));
    h->SetModified(true);
    EXPECT_FALSE(h->SaveScore());
    EXPECT_EQ(h.documents.saves, 0);
    // Closing drops the grey object before asking, so it is never saved.
    h.dialogs.closeAnswer = EditorDialogs::CloseAnswer::Save;
    EXPECT_TRUE(h->FormCloseQuery());
    // Stave 1 ends with no objects after the one save, which shows the grey clef was dropped
    // first.
    EXPECT_EQ(h->score()->staves[1].Nobjec, 0);
    EXPECT_EQ(h.documents.saves, 1);
}

// The second harness argument is the user level; at level 1 both commands are disabled, and
// executing them writes nothing.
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
    // Preview leaves music mode, so ExportAbc is disabled and the export count stays at 1.
    h->Execute(Act::Preview);
    EXPECT_FALSE(h->Snapshot()[Act::ExportAbc].enabled);
    h->Execute(Act::ExportAbc);
    EXPECT_EQ(h.documents.abcExports, 1);
    EXPECT_FALSE(h.state().Modified);
}

TEST(Lifecycle, TheAutomaticSaveWritesOnlyChangedScores) {
    Harness h(ThreePageScore());
    h->TimerTick(Timer::Backup); // unchanged: look again in five seconds
    EXPECT_EQ(h.documents.autoSaves, 0);
    EXPECT_TRUE(startsTimer(h->TakeOutputs(), Timer::Backup, 5000));

    h->SetModified(true);
    h->TimerTick(Timer::Backup);
    EXPECT_EQ(h.documents.autoSaves, 1);
    EXPECT_EQ(h.documents.autoSavedName, "/scores/test.nvl");
    // After an automatic save the next one comes 600000 ms (ten minutes) later, instead of the
    // 5000 ms retry used for an unchanged score.
    EXPECT_TRUE(startsTimer(h->TakeOutputs(), Timer::Backup, 600000));
    EXPECT_TRUE(h.state().Modified); // the score itself is still unsaved
    EXPECT_TRUE(h->ShouldDeleteAutoSave());
}

// No mode holds the automatic save back: what is half made is left out of the copy, and the
// work goes on afterwards as it was.
TEST(Lifecycle, TheAutomaticSaveWritesInEveryModeLeavingOutWhatIsHalfMade) {
    // Each case names an optional mode command and the text typed, plus the mode expected both
    // before and after the backup tick.
    struct Case {
        const char* what;
        std::optional<Act> mode;
        std::string typed;
        EditMode expected;
    };
    const Case cases[] = {
        {"text being typed", Act::TextMode, "abc", EditMode::Text},
        {"line mode", Act::LineMode, "", EditMode::Line},
        {"grey note", std::nullopt, "c", EditMode::Music},
        {"block mode", Act::BlockMode, "", EditMode::Blocksoon},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh one-stave letter score at user level 2, so the cases do
        // not affect one another.
        Harness h(LetterScore(1), 2);
        h->SetModified(true);
        if (c.mode) h->Execute(*c.mode);
        Typed(h, c.typed);
        ASSERT_EQ(h.state().Mode, c.expected) << c.what;
        // The object count is taken with any grey object still on the stave.
        int before = h->score()->staves[1].Nobjec;
        h->TakeOutputs();
        h->TimerTick(Timer::Backup);
        EXPECT_EQ(h.documents.autoSaves, 1) << c.what;
        EXPECT_TRUE(startsTimer(h->TakeOutputs(), Timer::Backup, 600000)) << c.what;
        // The grey note is not in the copy and is still on its stave.
        int pending = h.state().ProvisionalPending ? 1 : 0;
        EXPECT_EQ(h.documents.autoSavedCounts, std::vector<int>{before - pending}) << c.what;
        EXPECT_EQ(h->score()->staves[1].Nobjec, before) << c.what;
        EXPECT_EQ(h.state().Mode, c.expected) << c.what;
    }
    // The text typed so far is still there to be entered.
    Harness t(LetterScore(1), 2);
    t->SetModified(true);
    t->Execute(Act::TextMode);
    Typed(t, "xy");
    t->TimerTick(Timer::Backup);
    // The backup tick neither enters nor clears the text being typed.
    EXPECT_EQ(t->typedText(), "xy");
}

TEST(Lifecycle, ANewBackupIntervalAppliesAtOnce) {
    Harness h(ThreePageScore());
    h->TakeOutputs();
    EditorOptions o = h->options();
    o.backupMinutes = 2;
    h->SetOptions(o);
    // The new interval restarts the backup timer at once: 2 minutes gives 120000 ms.
    EXPECT_TRUE(startsTimer(h->TakeOutputs(), Timer::Backup, 120000));
    o.autoBackup = false;
    h->SetOptions(o);
    Outputs out = h->TakeOutputs();
    // Turning autoBackup off stops the backup timer and starts no other.
    EXPECT_EQ(out.stopTimers, std::vector<Timer>{Timer::Backup});
    // Options that leave the automatic save alone leave its timer running.
    o.userLevel = 3;
    h->SetOptions(o);
    out = h->TakeOutputs();
    EXPECT_TRUE(out.startTimers.empty());
    EXPECT_TRUE(out.stopTimers.empty());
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

// A recovered score goes by its own name again; its first save asks where to write it, and once
// saved the automatic save file is gone, so the next start does not offer it again.
TEST(Lifecycle, ARecoveredScoreTakesBackItsNameAndAsksWhereToSave) {
    Harness h;
    h.documents.autoSavedName = "/scores/skye.nvl";
    h.documents.toLoad = ThreePageScore();
    h.documents.saveAsName = "/scores/skye-recovered.nvl";
    // Recovering takes back the name the documents kept for the automatic save, so the caption
    // shows that name with "(modified)".
    ASSERT_TRUE(h.open("/prog/AutoSave.NVL"));
    h->SetModified(true);
    EXPECT_EQ(h.state().FileName, "/scores/skye.nvl");
    EXPECT_EQ(h->Snapshot().caption, "/scores/skye.nvl(modified)");
    // A cancelled Save As keeps the kept name, the Modified flag and the automatic save file.
    h.documents.saveAsCancelled = true;
    h->Execute(Act::Save);
    EXPECT_EQ(h.state().FileName, "/scores/skye.nvl");
    EXPECT_EQ(h.documents.autoSaveDiscards, 0);
    EXPECT_TRUE(h.state().Modified);
    h.documents.saveAsCancelled = false;
    // Once Save As succeeds, the automatic save file is discarded exactly once, and the window no
    // longer needs to delete it.
    h->Execute(Act::Save);
    EXPECT_EQ(h.state().FileName, "/scores/skye-recovered.nvl");
    EXPECT_EQ(h.documents.autoSaveDiscards, 1);
    EXPECT_FALSE(h->ShouldDeleteAutoSave());
    // From then on Save writes where the user chose, without asking.
    h->SetModified(true);
    h.documents.saveAsName = "/scores/elsewhere.nvl";
    h->Execute(Act::Save);
    // The second Save writes to the name already chosen and ignores the new saveAsName.
    EXPECT_EQ(h.state().FileName, "/scores/skye-recovered.nvl");

    // Without a kept name the score is a new one.
    Harness unnamed;
    unnamed.documents.toLoad = ThreePageScore();
    ASSERT_TRUE(unnamed.open("/prog/AutoSave.NVL"));
    // With no kept name, the recovered score takes the new-score name NONAME1.NVL.
    EXPECT_EQ(unnamed.state().FileName, "NONAME1.NVL");
}

// Saving a score whose automatic save this window wrote removes that file.
TEST(Lifecycle, SavingDiscardsTheAutomaticSaveItMade) {
    Harness h(ThreePageScore());
    h->SetModified(true);
    // The backup tick writes the automatic save, so this window now owns the file and its Save
    // removes it.
    h->TimerTick(Timer::Backup);
    ASSERT_TRUE(h->ShouldDeleteAutoSave());
    h->Execute(Act::Save);
    EXPECT_EQ(h.documents.autoSaveDiscards, 1);
    EXPECT_FALSE(h->ShouldDeleteAutoSave());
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
    // Only the backup timer's presence among the stopped timers is checked; other timers may stop
    // too.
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
    // The redraw time appears only after SetOptions turns diagnostics on.
    EXPECT_EQ(h->Snapshot().diagnosticText, "Page redraw time 0.00 sec.");
    h->Execute(Act::RedrawSystem);
    h->SetCurrentStave(4);
    h->Execute(Act::RedrawStave);
    Outputs out = h->TakeOutputs();
    ASSERT_GE(out.redraws.size(), 2u);
    // RedrawSystem asks for staves 1 to 2 of the current system; after SetCurrentStave(4),
    // RedrawStave asks for stave 4 alone.
    EXPECT_EQ(out.redraws[out.redraws.size() - 2], (Redraw{Redraw::Kind::Staves, 1, 2}));
    EXPECT_EQ(out.redraws.back(), (Redraw{Redraw::Kind::Staves, 4, 4}));
}

} // namespace
} // namespace nv::test
