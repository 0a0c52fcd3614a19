// "Flip stem or tie" on the focus note, and the edit context's guard that a command keeps for
// undo every stave it changes.
#include <gtest/gtest.h>

#include "editcore/commands/commands.h"
#include "editcore/edit_context.h"
#include "editcore/keymap.h"
#include "editcore/ring_undo.h"
#include "files/save.h"
#include "key_script.h"
#include "model/score.h"
#include "support/score_builder.h"

namespace nv::test {
namespace {

using editcore::Act;

struct Flip : ::testing::Test {
    Harness h;
    // Builds the score with the requested number of staves at user level 3 with objects unlocked,
    // so the pointer can find objects. An ASSERT here returns only from this helper, not from the
    // test.
    void open(const std::function<void(ScoreBuilder&)>& notes, int staves = 1) {
        ScoreBuilder b;
        b.system(staves);
        notes(b);
        h.options.userLevel = 3;
        h.options.objectsUnlocked = true;
        h.documents.toLoad = b.build();
        ASSERT_TRUE(h.open());
    }
    Stave& stave(int s = 1) { return h->score()->staves[s]; }
    ScoreObject& obj(int slot, int s = 1) { return stave(s).Objects[slot]; }
    // Hovering on an object's own X and Y must give it the focus, on exactly this stave and slot,
    // before any command is sent to it.
    void focusOn(int slot, int s = 1) {
        h.move(obj(slot, s).X, obj(slot, s).Y);
        ASSERT_EQ(h.state().FocusStave, s);
        ASSERT_EQ(h.state().FocusIndex, slot);
    }
    // Sends Ctrl+D as a key press and release, not through Execute, so the keymap's route to the
    // command is exercised too.
    void ctrlD() {
        editcore::KeyEvent e{editcore::Key::Character, Ctrl(), U'd'};
        h->KeyPress(e);
        h->KeyRelease(e);
    }
};

// Each case opens a fresh one-note score, puts the focus on it and sends Ctrl+D as a key event, so
// the key's mapping is tested along with the command. A case either turns the stem to the expected
// code or leaves everything as it was.
TEST_F(Flip, StemsTurnAndStayFixed) {
    struct Case {
        const char* name;
        int pitch, stem;
        bool rest;
        int after; // -1: nothing changes
    } cases[] = {
        {"up turns down", -2, 0, false, 1},
        {"down turns up", 3, 1, false, 0},
        {"an automatic stem below the centre line (up) turns down", -3, 3, false, 1},
        {"an automatic stem above it (down) turns up", 4, 3, false, 0},
        {"a note without a stem keeps none", 0, 2, false, -1},
        {"a rest has no stem to turn", 0, 3, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open([&](ScoreBuilder& b) {
            if (c.rest)
                b.rest(3);
            else
                b.note(c.pitch, 3, c.stem);
        });
        focusOn(1);
        const int before = obj(1).note.Stem;
        ctrlD();
        // A negative after means the command must do nothing at all: no undo snapshot, no Modified
        // flag and an unchanged stem code.
        if (c.after < 0) {
            EXPECT_TRUE(h.undo.snapshots.empty()) << "nothing to turn keeps nothing for undo";
            EXPECT_FALSE(h.state().Modified);
            EXPECT_EQ(obj(1).note.Stem, before);
        } else {
            EXPECT_EQ(obj(1).note.Stem, c.after);
            // Exactly one snapshot, covering stave 1 alone, which is the scope the flip keeps for
            // undo.
            EXPECT_EQ(h.undo.snapshots, (std::vector<std::pair<int, int>>{{1, 1}}));
            EXPECT_TRUE(h.state().Modified);
        }
    }
}

TEST_F(Flip, ATiedNoteTurnsItsTieOnBothEndsAndUndoTakesItBack) {
    h.realUndo = std::make_unique<RingUndo>(h.ui, 100);
    open([](ScoreBuilder& b) { b.note(0, 3, 0).note(0, 3, 0).tie(); });
    ASSERT_EQ(obj(2).note.TieLeft, 1);
    // The builder's tie direction is read first, so the expected flip holds whichever way the tie
    // was placed.
    const uint8_t over = obj(2).note.TieOver;
    std::vector<uint8_t> before = ScoreFileBytes(*h->score());
    focusOn(2);
    h->Execute(Act::FlipStemOrTie);
    EXPECT_EQ(obj(1).note.TieOver, over ? 0 : 1);
    EXPECT_EQ(obj(2).note.TieOver, over ? 0 : 1);
    // The second note's stem code was 0 before, so the command turned only the tie, not the stem.
    EXPECT_EQ(obj(2).note.Stem, 0) << "the stem stays where it was";
    h->Execute(Act::Undo);
    EXPECT_EQ(ScoreFileBytes(*h->score()), before);
}

TEST_F(Flip, OnTheToolsMenuWithAKeyNoOtherCommandTakes) {
    // Both Tools commands are checked: their menu and readiness, the shortcut text, that the
    // parsed key maps back to the command with either value of the text flag, and that no other
    // action uses the shortcut.
    for (auto [act, shortcut] :
         {std::pair{Act::FlipStemOrTie, "Ctrl+D"}, std::pair{Act::ReverseHairpin, "Ctrl+H"}}) {
        SCOPED_TRACE(shortcut);
        const editcore::ActionInfo& info = editcore::InfoOf(act);
        EXPECT_EQ(info.menu, editcore::Menu::Tools);
        EXPECT_TRUE(info.ready);
        EXPECT_EQ(info.shortcut, shortcut);
        auto key = editcore::ParseShortcut(info.shortcut);
        ASSERT_TRUE(key);
        for (bool text : {false, true}) EXPECT_EQ(editcore::ActionForKey(*key, text), act);
        for (const editcore::ActionInfo& other : editcore::AllActions()) {
            if (other.id != act) {
                // This is a substring search, so any other shortcut that merely contains these
                // characters also fails the test.
                EXPECT_EQ(other.shortcut.find(shortcut), std::string_view::npos);
            }
        }
    }
}

// "Reverse hairpin": the apex goes to the other end of the same span, and back; Ctrl+H on
// anything else changes nothing and keeps nothing for undo.
TEST_F(Flip, AHairpinTurnsRoundOverTheSameSpan) {
    for (int length : {40, -40}) {
        SCOPED_TRACE(length);
        // A new RingUndo on each pass keeps the first pass's undo steps out of the second pass.
        h.realUndo = std::make_unique<RingUndo>(h.ui, 100);
        open([&](ScoreBuilder& b) { b.at(60).note(0, 3, 0).at(100).hairpin(length, 6, 30, 2); });
        // Taken as a copy, not a reference into the stave, so the values from before the reversal
        // survive the edit.
        const ScoreObject pin = obj(2);
        ASSERT_EQ(pin.Type, ObjectType::Hairpin);
        const std::vector<uint8_t> before = ScoreFileBytes(*h->score());
        focusOn(1);
        editcore::KeyEvent ctrlH{editcore::Key::Character, Ctrl(), U'h'};
        h->KeyPress(ctrlH);
        h->KeyRelease(ctrlH);
        EXPECT_EQ(ScoreFileBytes(*h->score()), before) << "a note is no hairpin";
        EXPECT_FALSE(h.state().Modified);

        focusOn(2);
        h->KeyPress(ctrlH);
        h->KeyRelease(ctrlH);
        const ScoreObject& now = obj(2);
        // Worked case: with length 40, a pin at X with Dx 40 becomes X+40 with Dx −40. Its far
        // end, X+40−40, is X again, so the span is unchanged.
        EXPECT_EQ(now.X, pin.X + length);
        EXPECT_EQ(now.hairpin.Dx, -length);
        EXPECT_EQ(now.X + now.hairpin.Dx, pin.X) << "the same span";
        EXPECT_EQ(now.Y, pin.Y);
        EXPECT_EQ(now.hairpin.HalfOpening, 6);
        EXPECT_EQ(now.hairpin.Width, 2);
        EXPECT_TRUE(h.state().Modified);
        // A second reversal, this time through Execute, must give back the first bytes. The two
        // undos then step back through each reversal in turn.
        h->Execute(Act::ReverseHairpin);
        EXPECT_EQ(ScoreFileBytes(*h->score()), before) << "reversed twice is as it was";
        h->Execute(Act::Undo);
        EXPECT_EQ(obj(2).X, pin.X + length) << "one undo takes back one reversal";
        h->Execute(Act::Undo);
        EXPECT_EQ(ScoreFileBytes(*h->score()), before);
    }
}

// A host for a context made without a window.
struct NoHost : editcore::CommandHost {
    void clearFocus() override {}
    void endSelecting() override {}
    bool refuseWhilePending() override { return false; }
    void setCurrentStave(int) override {}
    void showCursor(bool) override {}
    void staveLayoutChanged() override {}
    void abandonProvisional() override {}
    void setMode(editcore::EditMode) override {}
    void showInstruction(int) override {}
    int provisionalStave() const override { return 0; }
    editcore::ProvisionalObject* provisional() override { return nullptr; }
    bool beginProvisional(int, const ScoreObject&) override { return false; }
    bool completeProvisional(bool) override { return false; }
    void moveProvisional(int) override {}
    void setFocus(int, int) override {}
    bool requestMode(editcore::EditMode) override { return false; }
    void keepVisible(editcore::PagePoint) override {}
    editcore::PagePoint& pointer() override { return where; }
    void setToolBarText(std::string) override {}
    void execute(editcore::Act) override {}
    editcore::PagePoint where;
};

TEST(EditContextScope, AChangeReachingPastItsScopeIsCaught) {
    ScoreBuilder b;
    b.system(2);
    b.note(0).onStave(2).note(0);
    std::unique_ptr<Score> score = b.build();
    editcore::EditorState state;
    RecordingDialogs ui;
    FakeDialogs dialogs;
    FakeDocuments documents;
    FakeUndo undo;
    FakeClock clock;
    editcore::EditPorts ports{ui, dialogs, documents, undo, clock};
    editcore::EditorOptions options;
    editcore::Outputs out;
    std::vector<std::pair<int, int>> selection;
    std::set<int> changed;
    NoHost host;
    editcore::EditContext ctx(*score, state, ports, options, out, selection, DefaultMetrics(), changed, host);

    // Both are statics shared by every context, so the counter is reset here and the check is
    // switched off again before the test ends.
    editcore::EditContext::checkScopes = true;
    editcore::EditContext::scopeViolations = 0;
    ctx.change(editcore::StaveScope::stave(1), [&] { score->staves[1].Objects[1].note.Pitch = 2; });
    EXPECT_EQ(editcore::EditContext::scopeViolations, 0);
    // The change is still made and still recorded for undo; the guard only counts the stave it
    // touched outside the scope.
    ctx.change(editcore::StaveScope::stave(1), [&] { score->staves[2].Objects[1].note.Pitch = 2; });
    EXPECT_EQ(editcore::EditContext::scopeViolations, 1) << "stave 2 changed under a scope of stave 1";
    ctx.change(editcore::StaveScope::stave(2), [&] { score->staves.resize(3); });
    EXPECT_EQ(editcore::EditContext::scopeViolations, 2) << "a stave added under a scope of one stave";
    // An open-ended scope from stave 2 allows new staves, so the count stays at 2.
    ctx.change(editcore::StaveScope::from(2), [&] { score->staves.resize(4); });
    EXPECT_EQ(editcore::EditContext::scopeViolations, 2) << "a scope to the end may add staves";
    // A change spread over several events (a drag) is checked when it closes, and its staves are
    // measured again then, not only when it opened.
    editcore::EditContext::OpenChange drag = ctx.open(editcore::StaveScope::stave(1));
    // Cleared so that after close() it holds only what this drag reported, which must be stave 1
    // alone.
    changed.clear();
    score->staves[1].Objects[1].note.Pitch = 3;
    ctx.close(drag);
    EXPECT_EQ(editcore::EditContext::scopeViolations, 2) << "a drag inside its scope";
    EXPECT_EQ(changed, std::set<int>{1});
    drag = ctx.open(editcore::StaveScope::stave(1));
    score->staves[2].Objects[1].note.Pitch = 3;
    ctx.close(drag);
    EXPECT_EQ(editcore::EditContext::scopeViolations, 3)
        << "a drag that moved stave 2 under a scope of stave 1";
    editcore::EditContext::checkScopes = false;
    // One snapshot for each change or open, in order, even where the guard counted a violation.
    // The second entry is still {1,1}, although that change touched stave 2.
    EXPECT_EQ(undo.snapshots,
              (std::vector<std::pair<int, int>>{{1, 1}, {1, 1}, {2, 2}, {2, 3}, {1, 1}, {1, 1}}));
    EXPECT_TRUE(state.Modified);
}

// The beam and stem commands, run with the guard on, stay inside the staves they keep.
TEST_F(Flip, BeamAndStemCommandsKeepWhatTheyChange) {
    // The guard is on across eight commands on two staves, a beamed group of three on stave 1 and
    // two notes on stave 2, and none may touch a stave outside the scope it keeps.
    editcore::EditContext::checkScopes = true;
    editcore::EditContext::scopeViolations = 0;
    open(
        [](ScoreBuilder& b) {
            b.note(0, 4, 0).note(1, 4, 0).note(2, 4, 0).beam(3).onStave(2).at(40).note(0, 4, 1).note(1, 4, 1);
        },
        2);
    focusOn(3);
    for (Act a : {Act::FlatBeam, Act::Unbeam, Act::BeamToPrevious, Act::Tripletise, Act::FlipStemOrTie})
        h->Execute(a);
    focusOn(2, 2);
    for (Act a : {Act::BeamToPrevious, Act::FlipStemOrTie, Act::OptimiseStems}) h->Execute(a);
    // Switched off before the checks, so the static flag does not carry into later tests.
    editcore::EditContext::checkScopes = false;
    // Eight commands ran, but only at least six snapshots are required.
    EXPECT_GE(h.undo.snapshots.size(), 6u);
    EXPECT_EQ(editcore::EditContext::scopeViolations, 0);
}

} // namespace
} // namespace nv::test
