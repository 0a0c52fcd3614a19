/*
 * Tests an undo ring that saves byte images of a score's staves before edits and puts them back
 * one step at a time. Each test builds a tidied score with makeScore and wraps it in Fixture,
 * which sets the ring's depth, feeds it the editor place through a callback and resets it. The
 * test then saves staves, edits the score and calls Undo, comparing snapshot images against a copy
 * taken first. The cases cover depth limits, deleted, added and grouped staves, the ring growing
 * or wrapping round, write failures, dropped records and the ring's temporary file.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

#include <sys/resource.h>

#include "model/score.h"
#include "model/strings.h"
#include "model/tidy.h"
#include "model/user_dialogs.h"
#include "support/score_builder.h"
#include "undo/undo.h"

namespace fs = std::filesystem;

namespace nv {
namespace {

using test::ScoreBuilder;

// A score of `systems` systems of `size` staves, each stave with a few notes of its own and a
// StartBar naming it, tidied so that a tidy after undo changes nothing.
std::unique_ptr<Score> makeScore(int systems, int size = 1) {
    ScoreBuilder b;
    for (int i = 0; i < systems; ++i) b.system(size);
    for (int s = 1; s <= b.score().Nstaves(); ++s) {
        // Pitches vary with the stave number so staves differ: stave 6 gets notes 1 and -2.
        b.onStave(s).clef(0).note(s % 5).note(-(s % 4)).barline();
        // StartBar 100 + s tells later tests which stave sits at an index; stave 2 reads 102.
        b.score().staves[s].StartBar = static_cast<uint16_t>(100 + s);
    }
    auto score = b.build();
    for (int s = 1; s <= score->Nstaves(); ++s) TidyStave(score->staves, s, false);
    return score;
}

std::vector<unsigned char> bytes(const Stave& st) {
    // Comparing whole images catches any change to a stave, not just the fields a test edits.
    std::vector<unsigned char> image(kStaveImageSize);
    WriteStaveImage(st, image.data());
    return image;
}

std::vector<std::vector<unsigned char>> snapshot(const Score& score) {
    std::vector<std::vector<unsigned char>> out;
    // Starts at 0 so the header stave is compared too.
    for (int s = 0; s <= score.Nstaves(); ++s) out.push_back(bytes(score.staves[s]));
    return out;
}

struct Fixture {
    std::unique_ptr<Score> score;
    RecordingDialogs ui;
    UndoRing ring;
    // The place the editor reports; tests change it to see which value Undo hands back.
    UndoPlace place{1, 40};

    explicit Fixture(std::unique_ptr<Score> s, int depth = 100) : score(std::move(s)), ring(*score, ui) {
        ring.setDepth(depth);
        // The lambda reads place through this, so the ring sees later assignments to f.place.
        ring.setPlaceSource([this] { return place; });
        ring.ResetUndo();
    }
    bool sawExceeded() const { return ui.saw("Undo depth exceeded. Cannot undo."); }
};

TEST(Undo, DepthThreeAfterFiveChangesUndoesThree) {
    Fixture f(makeScore(1), 3);
    Stave& st = f.score->staves[1];
    // Each save records the value before the edit, so the five records hold 101, 1, 2, 3, 4; with
    // room for three, only 2, 3 and 4 survive.
    for (int i = 1; i <= 5; ++i) {
        f.ring.SaveStave(1, kUndoChange);
        st.StartBar = static_cast<uint16_t>(i);
    }
    // count reports 5 although only three records fit.
    EXPECT_EQ(f.ring.count(), 5);
    for (int expected : {4, 3, 2}) {
        UndoResult r = f.ring.Undo();
        EXPECT_TRUE(r.undone);
        EXPECT_TRUE(r.redraw);
        EXPECT_EQ(st.StartBar, expected);
    }
    EXPECT_FALSE(f.sawExceeded());
    // A fourth undo fails, shows the depth message and leaves StartBar at 2.
    EXPECT_FALSE(f.ring.Undo().undone);
    EXPECT_TRUE(f.sawExceeded());
    EXPECT_EQ(st.StartBar, 2);
}

TEST(Undo, NothingToUndoAfterLoadingAndNothingWithDepthZero) {
    Fixture f(makeScore(2));
    EXPECT_FALSE(f.ring.canUndo());
    EXPECT_FALSE(f.ring.Undo().undone);
    // Even with nothing saved, Undo answers with the depth-exceeded message.
    EXPECT_TRUE(f.sawExceeded());

    Fixture off(makeScore(2), 0);
    // At depth 0 every save is ignored.
    off.ring.SaveStave(1, kUndoChange);
    off.ring.SaveStaveGroup(1, kUndoSeveral, 2);
    EXPECT_EQ(off.ring.count(), 0);
    EXPECT_FALSE(off.ring.Undo().undone);
    // Exactly one dialog, of the information kind, rather than the depth-exceeded text.
    ASSERT_EQ(off.ui.entries().size(), 1u);
    EXPECT_EQ(off.ui.entries()[0].text, "Undo is off: depth set at 0.\n\nCannot undo.");
    EXPECT_EQ(off.ui.entries()[0].kind, MsgKind::Information);
}

TEST(Undo, TheEditorGoesBackToWhereTheSnapshotWasTaken) {
    Fixture f(makeScore(3));
    f.place = {2, 333};
    f.ring.SaveStave(2, kUndoChange);
    // The place moves after the save; Undo still reports the place captured at save time.
    f.place = {3, 10};
    UndoResult r = f.ring.Undo();
    EXPECT_EQ(r.place.stave, 2);
    EXPECT_EQ(r.place.cursorX, 333);
}

TEST(Undo, DeletedStaveFourOfSixComesBack) {
    Fixture f(makeScore(6));
    auto before = snapshot(*f.score);
    // As deleting a stave does: the stave below (whose beams may point at it) and the stave.
    f.ring.SaveStave(5, kUndoChange);
    f.ring.SaveStaveGroup(4, kUndoDeleted, 2);
    f.score->staves.erase(4, 4);
    // The former stave 5 now sits at index 4; its change must be undone as well.
    f.score->staves[4].Objects[1].X += 7; // the former stave 5 loses a link
    ASSERT_EQ(f.score->Nstaves(), 5);

    UndoResult r = f.ring.Undo();
    EXPECT_TRUE(r.undone);
    ASSERT_EQ(f.score->Nstaves(), 6);
    for (int s = 1; s <= 6; ++s) EXPECT_EQ(f.score->staves[s].StartBar, 100 + s) << s;
    // Restored staves carry their own index again.
    EXPECT_EQ(f.score->staves[4].StaveIndex, 4);
    EXPECT_EQ(f.score->staves[6].StaveIndex, 6);
    // Part links are recomputed before comparing, so the test does not require Undo itself to
    // rebuild them.
    f.score->staves.ComputePartLinks();
    EXPECT_EQ(snapshot(*f.score), before);
    // Both records came back in the one undo step.
    EXPECT_FALSE(f.ring.canUndo());

    // The last stave has no stave below to save.
    f.ring.SaveStave(6, kUndoDeleted);
    f.score->staves.erase(6, 6);
    f.ring.Undo();
    EXPECT_EQ(snapshot(*f.score), before);
}

TEST(Undo, AddedStavesAreRemovedAndTheStavesBelowMoveBack) {
    Fixture f(makeScore(4));
    auto before = snapshot(*f.score);
    // Two staves inserted after stave 2; the staves below move down to make room.
    f.ring.SaveStaveGroup(2, kUndoAdded, 2);
    StaveTable& t = f.score->staves;
    t.insert(2, 2);
    // The former staves 3 and 4, now 5 and 6, are moved; undo must move them back.
    for (int s = 5; s <= 6; ++s) t.MoveStave(s, 160);
    ASSERT_EQ(t.Nstaves(), 6);

    f.ring.Undo();
    ASSERT_EQ(t.Nstaves(), 4);
    t.ComputePartLinks();
    EXPECT_EQ(snapshot(*f.score), before);

    // Staves appended at the end: no stave below to move.
    f.ring.SaveStaveGroup(4, kUndoAdded, 3);
    t.insert(4, 3);
    // Three appended staves make one step.
    EXPECT_EQ(f.ring.count(), 1);
    f.ring.Undo();
    EXPECT_EQ(t.Nstaves(), 4);
}

TEST(Undo, GroupsOfSeveralStavesComeBackInOneStep) {
    struct Case {
        const char* what;
        std::function<void(UndoRing&)> save;
    } cases[] = {
        {"group of kind 6", [](UndoRing& r) { r.SaveStaveGroup(2, kUndoSeveral, 3); }},
        {"range of kind 6", [](UndoRing& r) { r.SaveStaveRange(2, 4, kUndoSeveral); }},
    };
    for (const Case& c : cases) {
        Fixture f(makeScore(5));
        f.ring.SaveStave(1, kUndoChange);
        f.score->staves[1].StartBar = 7;
        auto before = snapshot(*f.score);
        c.save(f.ring);
        // Moving staves 2 to 4 changes their images so the group restore is visible.
        for (int s = 2; s <= 4; ++s) f.score->staves.MoveStave(s, -13);
        f.ring.Undo();
        EXPECT_EQ(snapshot(*f.score), before) << c.what;
        // Only the group's step is undone; the earlier single save remains.
        EXPECT_EQ(f.ring.count(), 1) << c.what;
    }

    Fixture two(makeScore(3));
    auto before = snapshot(*two.score);
    // Two-staves kind saves stave 2 and the stave below it as two records that one undo restores.
    two.ring.SaveStave(2, kUndoTwoStaves);
    EXPECT_EQ(two.ring.count(), 2);
    two.score->staves[2].StartBar = 1;
    two.score->staves[3].StartBar = 1;
    two.ring.Undo();
    EXPECT_EQ(snapshot(*two.score), before);
    EXPECT_FALSE(two.ring.canUndo());
}

TEST(Undo, TheHeaderStaveIsRestoredToo) {
    Fixture f(makeScore(1));
    auto before = snapshot(*f.score);
    f.ring.SaveStave(0, kUndoChange);
    f.score->staves[0].Nobjec = 3;
    f.score->staves[0].Objects[1].X = 99;
    f.ring.Undo();
    EXPECT_EQ(snapshot(*f.score), before);
}

TEST(Undo, AGroupLargerThanTheFreeRingEnlargesIt) {
    Fixture f(makeScore(6), 4);
    for (int i = 0; i < 3; ++i) f.ring.SaveStave(6, kUndoChange);
    auto before = snapshot(*f.score);
    f.ring.SaveStaveGroup(1, kUndoSeveral, 5);
    // A group of five cannot fit in a ring of four, so the depth grows to 8.
    EXPECT_EQ(f.ring.depth(), 8);
    for (int s = 1; s <= 5; ++s) f.score->staves[s].StartBar = 0;
    f.ring.Undo();
    EXPECT_EQ(snapshot(*f.score), before);
    // The ring keeps its new size for new scores too.
    f.ring.ResetUndo();
    EXPECT_EQ(f.ring.depth(), 8);
}

TEST(Undo, AStepPartlyOverwrittenByTheRingGoingRoundRestoresNothing) {
    Fixture f(makeScore(3), 3);
    f.ring.SaveStaveGroup(1, kUndoSeveral, 2); // records at 0 and 1
    f.score->staves[1].StartBar = 1;
    f.score->staves[2].StartBar = 2;
    f.ring.SaveStave(3, kUndoChange); // at 2
    f.ring.SaveStave(3, kUndoChange); // at 0, over the group's first record
    // These two undos restore stave 3 from the records at 2 and at 0; the third reaches the broken
    // group.
    f.ring.Undo();
    f.ring.Undo();
    EXPECT_FALSE(f.sawExceeded());
    EXPECT_FALSE(f.ring.Undo().undone);
    EXPECT_TRUE(f.sawExceeded());
    // Neither stave of the broken group was touched.
    EXPECT_EQ(f.score->staves[1].StartBar, 1);
    EXPECT_EQ(f.score->staves[2].StartBar, 2);
    EXPECT_FALSE(f.ring.canUndo());
}

TEST(Undo, AGroupCutShortByAWriteErrorIsDroppedWhole) {
    Fixture f(makeScore(6), 20);
    f.ring.SaveStave(1, kUndoChange);
    f.score->staves[1].StartBar = 9;

    // Let the undo file hold three records, no more.
    struct sigaction ignore {
    }, old{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &old);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // Writes past three records exceed the file size limit; with SIGXFSZ ignored the write fails
    // instead of the process being killed.
    small.rlim_cur = 3 * UndoRing::recordSize();
    setrlimit(RLIMIT_FSIZE, &small);
    // The first record plus five more cannot fit, so saving the group fails partway.
    EXPECT_THROW(f.ring.SaveStaveGroup(2, kUndoSeveral, 5), UndoFileError);
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &old, nullptr);

    // None of the group's records survive; only the first save is left.
    EXPECT_EQ(f.ring.count(), 1);
    f.ring.Undo();
    // Undo reaches the first save, not part of the failed group.
    EXPECT_EQ(f.score->staves[1].StartBar, 101);
    EXPECT_EQ(f.score->staves[2].StartBar, 102);
    EXPECT_FALSE(f.sawExceeded());
}

TEST(Undo, DropForgetsTheLastRecordsAndTheActionFollowsTheCount) {
    Fixture f(makeScore(2));
    std::vector<bool> told;
    // The listener hears when undo becomes available or unavailable.
    f.ring.setAvailabilityListener([&](bool on) { told.push_back(on); });
    f.ring.SaveStave(1, kUndoChange);
    f.score->staves[1].StartBar = 1;
    f.ring.SaveStave(2, kUndoChange);
    f.ring.SaveStave(2, kUndoNoRedraw); // never saved
    f.ring.SaveStave(3, kUndoChange);   // no such stave
    EXPECT_EQ(f.ring.count(), 2);
    // Forgets the record of stave 2, so the next undo reaches stave 1.
    f.ring.DropUndo(1);
    f.ring.Undo();
    EXPECT_EQ(f.score->staves[1].StartBar, 101);
    // Told once when the first record arrives and once when the last is undone; the second save
    // sends nothing.
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
}

TEST(Undo, TheUndoFileLeavesNothingBehind) {
    // A directory of its own for this process, so other runs cannot put files in it.
    fs::path dir = fs::temp_directory_path() / ("nvundo" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string old = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    setenv("TMPDIR", dir.c_str(), 1);
    {
        Fixture f(makeScore(2));
        f.ring.SaveStave(1, kUndoChange);
        // No file shows in the directory even while the ring is open.
        EXPECT_TRUE(fs::is_empty(dir));
    }
    if (old.empty())
        unsetenv("TMPDIR");
    else
        setenv("TMPDIR", old.c_str(), 1);
    fs::remove_all(dir);

    // A directory that does not exist, so the ring cannot create its file.
    setenv("TMPDIR", "/nonexistent/folder", 1);
    {
        RecordingDialogs ui;
        auto score = makeScore(1);
        UndoRing ring(*score, ui);
        EXPECT_THROW(ring.ResetUndo(), UndoFileError);
        // Without a file, saving records nothing and throws nothing.
        ring.SaveStave(1, kUndoChange); // no file: nothing happens
        EXPECT_EQ(ring.count(), 0);
    }
    // TMPDIR goes back to its first value so later tests are not affected.
    if (old.empty())
        unsetenv("TMPDIR");
    else
        setenv("TMPDIR", old.c_str(), 1);
}

} // namespace
} // namespace nv
