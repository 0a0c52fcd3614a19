// Block mode: the box and what it encloses, copy once and many, moves to other staves with the
// keys, links cut at the block's edge, the capacity rule, delete with the barline question,
// alignment and attributes of the whole block, each one undo step.
#include <gtest/gtest.h>

#include "editcore/ring_undo.h"
#include "files/save.h"
#include "key_script.h"
#include "model/score.h"
#include "model/strings.h"
#include "support/score_builder.h"

namespace nv::test {
namespace {

using editcore::Act;
using editcore::BlockAction;
using editcore::Button;
using editcore::EditMode;
using editcore::Key;

// Fixture for block-mode tests: opens a score through the Harness at a chosen user level and reads
// stave objects by slot, which run from 1 to Nobjec; stave 1 is the default.
struct Block : ::testing::Test {
    Harness h;
    // The user level is set before loading. Because ASSERT_TRUE sits inside a void helper, a
    // failed open returns only from this helper, and the test body keeps running.
    void open(std::unique_ptr<Score> score, int level = 3) {
        h.options.userLevel = level;
        h.documents.toLoad = std::move(score);
        ASSERT_TRUE(h.open());
    }
    Stave& stave(int s = 1) { return h->score()->staves[s]; }
    ScoreObject& obj(int slot, int s = 1) { return stave(s).Objects[slot]; }
    // F3, then a box dragged from (x1, y1) to (x2, y2); the dialog answers `action`.
    void box(int x1, int y1, int x2, int y2, std::optional<BlockAction> action) {
        h->Execute(Act::BlockMode);
        ASSERT_EQ(h.state().Mode, EditMode::Blocksoon);
        if (action) h.dialogs.blockActions.push_back(*action);
        h.move(x1, y1);
        h.press(x1, y1);
        ASSERT_EQ(h.state().Mode, EditMode::DefBlock);
        h.move(x2, y2, true);
        h.release(x2, y2);
    }
    // X values are gathered in slot order rather than sorted, so the expected vectors also check
    // where new objects were put among the slots.
    std::vector<int> xsOf(ObjectType t, int s = 1) {
        std::vector<int> xs;
        for (int k = 1; k <= stave(s).Nobjec; ++k)
            if (obj(k, s).Type == t) xs.push_back(obj(k, s).X);
        return xs;
    }
};

// Builds one system of `staves` staves, then lets `add` fill it.
std::unique_ptr<Score> build(const std::function<void(ScoreBuilder&)>& add, int staves = 1) {
    ScoreBuilder b;
    b.system(staves);
    add(b);
    return b.build();
}

TEST_F(Block, CopyOnceShiftsXAndKeepsY) {
    open(LetterScore());
    Keys(h, {"4", "I", "^Q", "Space", "c", "Space", "d", "Space", "e", "Space"});
    ASSERT_EQ(xsOf(ObjectType::Note), (std::vector<int>{61, 87, 113}));
    // The three notes sit in slots 2 to 4; their Y values are kept to check the copies.
    std::vector<int> ys{obj(2).Y, obj(3).Y, obj(4).Y};
    size_t snapshots = h.undo.snapshots.size();
    // The box runs from x 50 to 125, which takes in all three notes at 61, 87 and 113.
    box(50, 20, 125, 80, BlockAction::CopyOnce);
    ASSERT_EQ(h.state().Mode, EditMode::BlockCpy);
    EXPECT_EQ(h->selection().size(), 3u);
    EXPECT_NE(h->Snapshot().infoText.find("Copy to: Page 1"), std::string::npos);
    // The overlay shows both boxes and a mark at each object's landing place.
    h.move(125 + 200, 80 + 15);
    auto overlay = h->Overlay();
    auto target = std::find_if(overlay.begin(), overlay.end(), [](const editcore::OverlayItem& i) {
        return i.kind == editcore::OverlayItem::Kind::Box && i.role == editcore::Role::Selecting && i.invert;
    });
    ASSERT_NE(target, overlay.end());
    // The target box moves by the same offset as the pointer: 50 + 200 = 250.
    EXPECT_EQ(target->x1, 50 + 200);
    EXPECT_EQ(target->y1, 20) << "notes do not let the box move up or down";
    EXPECT_EQ(std::count_if(overlay.begin(), overlay.end(),
                            [](const editcore::OverlayItem& i) { return !i.invert; }),
              3)
        << "a mark for each object of the moving block";
    // The click drops the copies at 61+200, 87+200 and 113+200, and they take the next slots, 5 to
    // 7.
    h.press(125 + 200, 80 + 15);
    EXPECT_EQ(xsOf(ObjectType::Note), (std::vector<int>{61, 87, 113, 261, 287, 313}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(obj(5 + i).Y, ys[static_cast<size_t>(i)]);
    EXPECT_EQ(h.state().Mode, EditMode::Music);
    EXPECT_TRUE(h->selection().empty());
    // The whole copy adds exactly one undo snapshot.
    EXPECT_EQ(h.undo.snapshots.size(), snapshots + 1);
    EXPECT_EQ(h.undo.snapshots.back(), (std::pair{1, 1}));
    // After the copy the cursor goes to the target box's left edge, 50 + 200.
    EXPECT_EQ(h.state().CursorX, 250);
}

TEST_F(Block, CopyManyAddsACopyPerClickUntilEsc) {
    open(build([](ScoreBuilder& b) { b.at(100).note(0, 3).textAt("dolce", 20, ObjectType::Text); }));
    box(90, 20, 150, 70, BlockAction::CopyMany);
    ASSERT_EQ(h.state().Mode, EditMode::BlockCpy);
    // The block may move vertically because it holds a text; with notes alone it could not, as the
    // test above shows.
    ASSERT_TRUE(h->blockTarget().verticalFree) << "a text lets the block move up and down";
    // First copy: 100 right and 10 down. Copy-many keeps the mode, so a second click can follow.
    h.move(150 + 100, 70 + 10);
    h.press(150 + 100, 70 + 10);
    EXPECT_EQ(h.state().Mode, EditMode::BlockCpy);
    // Second copy: 200 right, no vertical offset; Escape then ends the mode.
    h.move(150 + 200, 70);
    h.press(150 + 200, 70);
    h.key(Key::Escape);
    EXPECT_EQ(h.state().Mode, EditMode::Music);
    EXPECT_EQ(xsOf(ObjectType::Note), (std::vector<int>{100, 200, 300}));
    // Only the text copied by the first click, which moved the block 10 down, is expected at x
    // 230, so its Y must be 30.
    int text = 0;
    for (int k = 1; k <= stave().Nobjec; ++k)
        if (obj(k).Type == ObjectType::Text && obj(k).X == 230) text = k;
    ASSERT_NE(text, 0);
    EXPECT_EQ(obj(text).Y, 20 + 10) << "the text follows the pointer down";
    for (int k = 1; k <= stave().Nobjec; ++k)
        if (obj(k).Type == ObjectType::Note) EXPECT_EQ(obj(k).Y, stave().Ycoord) << "notes keep their place";
}

TEST_F(Block, MoveToTheStaveBelowWithPgDnIsOneUndoStep) {
    auto score = build(
        [](ScoreBuilder& b) { b.at(100).note(0, 4).note(1, 4).beam(2).onStave(2).at(300).note(2, 3); }, 2);
    // A real ring undo with room for 100 steps, so that Undo can restore the score exactly.
    h.realUndo = std::make_unique<RingUndo>(h.ui, 100);
    open(std::move(score));
    std::vector<uint8_t> before = ScoreFileBytes(*h->score());
    // The box takes in both beamed quavers on stave 1; Move puts the editor in BlockVb.
    box(90, 20, 140, 80, BlockAction::Move);
    ASSERT_EQ(h.state().Mode, EditMode::BlockVb);
    int y1 = obj(1).Y;
    // PageDown moves the target one stave down, onto stave 2.
    h.key(Key::PageDown);
    EXPECT_EQ(h->blockTarget().tgtFirst, 2);
    h.key(Key::Enter);
    EXPECT_EQ(stave(1).Nobjec, 0);
    // The moved notes come before the note already on stave 2 in slot order.
    ASSERT_EQ(xsOf(ObjectType::Note, 2), (std::vector<int>{100, 130, 300}));
    // The moved notes shift by the 80 units between the two staves.
    EXPECT_EQ(obj(1, 2).Y, y1 + 80);
    // Beam links are renumbered for the new slots: slot 1 points on to 2, and 2 points back to 1.
    EXPECT_EQ(obj(1, 2).note.BeamOn, 2) << "the beam moves with its notes";
    EXPECT_EQ(obj(2, 2).note.BeamBack, 1);
    EXPECT_EQ(h.state().CurrentStave, 2);
    // A single Undo restores both staves byte for byte, so the move counted as one step.
    h->Execute(Act::Undo);
    EXPECT_EQ(ScoreFileBytes(*h->score()), before);
}

TEST_F(Block, TargetKeysStayWithinTheScoreAndItsPages) {
    ScoreBuilder b;
    // Three systems of two staves, with a page break before the third: staves 1–4 are on page 1
    // and 5–6 on page 2.
    b.system(2).system(2).page().system(2);
    b.onStave(2).at(100).note(0, 3);
    b.onStave(3).at(100).note(0, 3);
    open(b.build());
    // A block over staves 2 and 3 (one page).
    box(90, stave(2).Ycoord - 10, 110, stave(3).Ycoord + 10, BlockAction::CopyOnce);
    ASSERT_EQ(h->blockTarget().srcFirst, 2);
    ASSERT_EQ(h->blockTarget().srcLast, 3);
    // One stave down: 3-4. Down again would split pages (4 on page 1, 5 on page 2), so the
    // range steps on to 5-6.
    h.key(Key::PageDown);
    EXPECT_EQ(h->blockTarget().tgtFirst, 3);
    h.key(Key::PageDown);
    EXPECT_EQ(h->blockTarget().tgtFirst, 5);
    EXPECT_EQ(h.state().CurrentPage, 2);
    h.key(Key::PageDown);
    EXPECT_EQ(h->blockTarget().tgtFirst, 5) << "no stave below the last";
    // Ctrl+PgUp: the same place in the previous system; Ctrl+PgDn past the end does not fit.
    h.key(Key::PageUp, Ctrl());
    EXPECT_EQ(h->blockTarget().tgtFirst, 3);
    h.key(Key::PageDown, Ctrl());
    EXPECT_EQ(h->blockTarget().tgtFirst, 5);
    // There is no system after the last, so the target stays at 5.
    h.key(Key::PageDown, Ctrl());
    EXPECT_EQ(h->blockTarget().tgtFirst, 5);
    h.ui.clear();
    // Alt+PgUp takes the target to the first stave. The recording is cleared just before,
    // presumably so that later checks see only what follows.
    h.key(Key::PageUp, Alt());
    EXPECT_EQ(h->blockTarget().tgtFirst, 1);
    h.key(Key::Escape);
    EXPECT_EQ(h.state().Mode, EditMode::Music);
    EXPECT_EQ(h.state().CurrentStave, 2) << "a rejected copy goes back to the source";
    // Escape threw the copy away, so the score is still unmodified.
    EXPECT_FALSE(h.state().Modified);
}

TEST_F(Block, LinksAreRenumberedInsideAndCutAtTheEdge) {
    open(build([](ScoreBuilder& b) {
        // Three quavers beamed into one chain, followed by two crotchets joined by a tie.
        b.at(100).note(0, 4).note(1, 4).note(2, 4).beam(3);
        b.at(135).note(-3, 3).note(-3, 3).tie();
    }));
    // The box leaves out the first quaver.
    box(120, 20, 175, 80, BlockAction::CopyOnce);
    h.move(175 + 300, 80);
    h.press(175 + 300, 80);
    int first = 0;
    for (int k = 1; k <= stave().Nobjec; ++k)
        if (obj(k).X == 430 && obj(k).note.Duration == 4) first = k;
    ASSERT_NE(first, 0);
    EXPECT_EQ(obj(first).note.BeamBack, 0) << "the copied beam is cut at the box's edge";
    ASSERT_NE(obj(first).note.BeamOn, 0);
    // BeamOn holds a slot index in the copied block, and that slot is the copy at 460.
    EXPECT_EQ(obj(obj(first).note.BeamOn).X, 460);
    EXPECT_EQ(obj(obj(first).note.BeamOn).note.BeamBack, first);
    int tied = 0;
    for (int k = 1; k <= stave().Nobjec; ++k)
        if (obj(k).X == 435) tied = k;
    ASSERT_NE(tied, 0);
    ASSERT_NE(obj(tied).note.TieRight, 0);
    // The tie link is also rebuilt between the copies, here 435 to 465.
    EXPECT_EQ(obj(obj(tied).note.TieRight).X, 465);
}

// Stave 2 is filled with 250 barlines. One more object makes 251 and is accepted; two would make
// 252 and are refused.
TEST_F(Block, CopiesMustLeaveTheTargetAtMost251Objects) {
    struct Case {
        int copied;
        bool accepted;
    } cases[] = {{1, true}, {2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.copied);
        // The harness is reused across cases, so its message record and undo record are cleared
        // first.
        h.ui.clear();
        h.undo.snapshots.clear();
        ScoreBuilder b;
        b.system(1).at(100);
        for (int i = 0; i < c.copied; ++i) b.note(i, 3);
        b.system(1);
        // 250 barlines at x 300, 302 and so on, all on the second system's stave.
        for (int i = 0; i < 250; ++i) b.at(300 + 2 * i).barline();
        open(b.build());
        ASSERT_EQ(stave(2).Nobjec, 250);
        box(90, 10, 140, 90, BlockAction::CopyOnce);
        // PageDown aims at stave 2 and Enter commits. A refused copy must leave the stave and the
        // Modified flag unchanged.
        h.key(Key::PageDown);
        h.key(Key::Enter);
        bool refused = h.sawText(std::string(MessageText(msg::BlockTooMany)));
        EXPECT_EQ(refused, !c.accepted);
        EXPECT_EQ(stave(2).Nobjec, c.accepted ? 251 : 250);
        EXPECT_EQ(h.undo.snapshots.empty(), !c.accepted) << "a refusal takes no snapshot";
        EXPECT_EQ(h.state().Modified, c.accepted);
        // Escape is pressed before the next case reopens a score.
        h.key(Key::Escape);
    }
}

TEST_F(Block, DeleteAsksAboutBarlinesAndAlignUsesTheMean) {
    open(build([](ScoreBuilder& b) {
        b.at(100).note(0, 3).at(110).barline().at(121).note(1, 3).at(300).note(2, 3);
    }));
    // The answer No is scripted for the question about deleting barlines.
    h.ui.script({Answer::No});
    // The box takes in the notes at 100 and 121 and the barline at 110, but not the note at 300.
    box(90, 10, 130, 90, BlockAction::Delete);
    EXPECT_TRUE(h.sawText(std::string(MessageText(msg::BlockDeleteBarlines))));
    EXPECT_EQ(xsOf(ObjectType::Note), (std::vector<int>{300}));
    EXPECT_EQ(xsOf(ObjectType::Barline), (std::vector<int>{110})) << "No keeps the barlines";
    EXPECT_EQ(h.state().Mode, EditMode::Music);

    // Align horizontally: x 100, 110, 121 -> 110.
    open(build([](ScoreBuilder& b) { b.at(100).note(0, 3).at(110).note(3, 3).at(121).note(-2, 3); }));
    box(90, 10, 130, 90, BlockAction::AlignH);
    EXPECT_EQ(xsOf(ObjectType::Note), (std::vector<int>{110, 110, 110}));
    EXPECT_EQ(h.undo.snapshots.size(), 1u);
    // Vertically only freely placed objects count: notes alone are too few.
    h.ui.clear();
    box(90, 10, 130, 90, BlockAction::AlignV);
    // Vertical alignment needs freely placed objects; this box holds only notes, so it is refused.
    EXPECT_TRUE(h.sawText(std::string(MessageText(msg::BlockAlignTooFew))));
    // The snapshot count stays at 1: the refused alignment recorded nothing.
    EXPECT_EQ(h.undo.snapshots.size(), 1u);
}

TEST_F(Block, AttributesOfOneKindForTheWholeBlock) {
    open(build([](ScoreBuilder& b) { b.at(60).clef(Treble).at(100).note(0, 3).note(1, 3).note(2, 4); }));
    // In the dialog that chooses an object type, Note is picked.
    h.dialogs.objectTypes = {static_cast<int>(ObjectType::Note)};
    // The note dialog shows kNoChange for duration because the enclosed notes have durations 3, 3
    // and 4; the answer sets 5 for all of them.
    h.dialogs.notes.answers.push_back([](editcore::NoteAttributes& a) {
        EXPECT_EQ(a.duration, editcore::kNoChange) << "the notes differ in length";
        a.duration = 5;
        return true;
    });
    box(50, 10, 170, 90, BlockAction::Attributes);
    ASSERT_EQ(h.dialogs.objectTypeChoices.size(), 1u);
    // The box holds a clef and notes, so two kinds are offered.
    EXPECT_EQ(h.dialogs.objectTypeChoices[0].size(), 2u);
    for (int k = 1; k <= stave().Nobjec; ++k)
        if (obj(k).Type == ObjectType::Note) EXPECT_EQ(obj(k).note.Duration, 5);
    // The clef keeps slot 1 and is left unchanged.
    EXPECT_EQ(obj(1).Type, ObjectType::Clef);
    EXPECT_EQ(h.state().Mode, EditMode::Music);
}

// The note dialog's beam settings over a block: beaming together in order (a chord by its beam
// holder), duplicates refused, the principal beam only where every note is eligible, stems
// lengthened for many beams.
TEST_F(Block, NoteDialogBeamSettings) {
    // Wraps a change to NoteAttributes into a dialog answer that always accepts.
    auto answer = [&](std::function<void(editcore::NoteAttributes&)> f) {
        h.dialogs.notes.answers.push_back([f](editcore::NoteAttributes& a) {
            f(a);
            return true;
        });
    };
    // Three quavers and a chord of two, beamed together: one chain through the chord's holder.
    open(build([](ScoreBuilder& b) {
        b.at(100).note(0, 4, 1).note(1, 4, 1).note(2, 4, 1).chord({-2, 3}, 4, 1);
    }));
    answer([](editcore::NoteAttributes& a) { a.beams = 1; });
    box(90, 0, 200, 100, BlockAction::Attributes);
    std::vector<int> chain;
    // The beam chain is followed through BeamOn from slot 1; the limit of 10 stops a linked cycle
    // from looping forever.
    for (int k = 1; k && chain.size() < 10; k = obj(k).note.BeamOn) chain.push_back(k);
    // Three quavers plus one entry for the chord: only its beam holder takes part in the chain.
    ASSERT_EQ(chain.size(), 4u);
    EXPECT_EQ(obj(chain[3]).X, 190);
    EXPECT_EQ(obj(chain[3]).note.Pitch, -2) << "stems down: the lowest chord note holds the beam";
    // "Not beamed" takes every link away again.
    answer([](editcore::NoteAttributes& a) { a.beams = 0; });
    box(90, 0, 200, 100, BlockAction::Attributes);
    for (int k = 1; k <= stave().Nobjec; ++k) EXPECT_EQ(obj(k).note.BeamOn + obj(k).note.BeamBack, 0) << k;

    // Two notes on top of each other stop the beaming, and the rest of the dialog with it.
    open(build([](ScoreBuilder& b) { b.at(100).note(0, 4).at(100).note(0, 4).at(140).note(1, 4); }));
    std::vector<uint8_t> before = ScoreFileBytes(*h->score());
    // Staccato is also asked for, but the beam error stops the dialog before it is applied, so the
    // bytes stay the same.
    answer([](editcore::NoteAttributes& a) {
        a.beams = 1;
        a.staccato = 1;
    });
    box(90, 0, 160, 100, BlockAction::Attributes);
    EXPECT_TRUE(h.sawText(std::string(MessageText(msg::BeamDuplicateNotes))));
    EXPECT_EQ(ScoreFileBytes(*h->score()), before);

    // Semiquavers 1-2-3 beamed: only the third is beamed back to a note that is beamed back.
    for (auto [x2, eligible] : {std::pair{160, true}, {130, false}}) {
        SCOPED_TRACE(x2);
        h.ui.clear();
        open(build([](ScoreBuilder& b) { b.at(100).note(0, 5).note(1, 5).note(2, 5).beam(3); }));
        answer([](editcore::NoteAttributes& a) { a.singleBeam = 1; });
        box(x2 - 15, 0, 175, 100, BlockAction::Attributes);
        EXPECT_EQ(h.sawText(std::string(MessageText(msg::PrincipalNotEligible))), !eligible);
        // When eligibility fails, the third note is left unset as well.
        EXPECT_EQ(obj(3).note.SingleBeam, eligible ? 1 : 0);
    }

    // A hemidemisemiquaver's four beams ask two spaces more of its stem.
    h.ui.clear();
    open(build([](ScoreBuilder& b) { b.at(100).note(0, 4).note(1, 4); }));
    // Duration 7 is four beams, so the stems of both enclosed quavers are lengthened.
    answer([](editcore::NoteAttributes& a) { a.duration = 7; });
    box(90, 0, 140, 100, BlockAction::Attributes);
    EXPECT_EQ(obj(1).note.LengthIncr, 4);
    EXPECT_EQ(obj(2).note.LengthIncr, 4);
    EXPECT_TRUE(h.sawText(std::string(MessageText(msg::StemIncrementSome))));
}

TEST_F(Block, WhatTheBoxEncloses) {
    // Nothing enclosed: the note at level 2, the cursor at the release.
    open(build([](ScoreBuilder& b) { b.at(100).note(0, 3); }), 2);
    // The box from 300 to 350 misses the note at 100. No dialog answer is queued because no dialog
    // is expected.
    box(300, 10, 350, 90, std::nullopt);
    EXPECT_TRUE(h.sawText(std::string(MessageText(msg::BlockNothingEnclosed))));
    EXPECT_EQ(h.state().Mode, EditMode::Music);
    EXPECT_EQ(h.state().CursorX, 350);
    EXPECT_EQ(h.dialogs.blockDialogs, 0);

    // A curve half in the box is left out with a warning; a text goes with its pieces; the
    // dialog cancelled changes nothing.
    open(build([](ScoreBuilder& b) {
             // The curve runs out to x 400, past the box's right edge at 200, so it is only partly
             // enclosed.
             b.at(100).curve({{100, 10}, {140, 0}, {400, 10}});
             b.at(120).textAt("averyveryverylongword", 30, ObjectType::Text);
         }),
         2);
    h.ui.clear();
    // The dialog counter is reset so that only this box's dialog is counted.
    h.dialogs.blockDialogs = 0;
    box(90, 0, 200, 100, std::nullopt);
    EXPECT_TRUE(h.sawText(std::string(MessageText(msg::BlockCurvesIncomplete))));
    // The dialog still appears after the warning about incomplete curves. With no answer queued it
    // is cancelled, so the mode returns to Music and no snapshot is taken.
    EXPECT_EQ(h.dialogs.blockDialogs, 1);
    EXPECT_EQ(h.state().Mode, EditMode::Music);
    EXPECT_TRUE(h.undo.snapshots.empty());
}

TEST_F(Block, PicturesOfTheMarkedBoxLeaveTheScoreAlone) {
    for (auto [action, clipboard] :
         {std::pair{BlockAction::PictureFile, false}, {BlockAction::PictureClipboard, true}}) {
        h.dialogs.pictures.clear();
        open(build([](ScoreBuilder& b) { b.at(100).note(0, 4).note(1, 4).beam(2); }));
        std::vector<uint8_t> before = ScoreFileBytes(*h->score());
        // Each case boxes x 90 to 140. The picture action only reports a picture; the score, the
        // Modified flag and undo stay untouched.
        box(90, 20, 140, 80, action);
        ASSERT_EQ(h.dialogs.pictures.size(), 1u);
        const auto& [picture, toClipboard] = h.dialogs.pictures[0];
        ASSERT_TRUE(picture);
        // The picture's bounds are exactly the block target's box.
        EXPECT_EQ(std::tie(picture->left, picture->top, picture->right, picture->bottom),
                  std::tie(h->blockTarget().left, h->blockTarget().top, h->blockTarget().right,
                           h->blockTarget().bottom));
        // 140 − 90 = 50 units wide.
        EXPECT_EQ(picture->right - picture->left, 50);
        EXPECT_EQ(toClipboard, clipboard);
        EXPECT_EQ(h.state().Mode, EditMode::Music);
        EXPECT_FALSE(h.state().Modified);
        EXPECT_TRUE(h.undo.snapshots.empty());
        EXPECT_EQ(ScoreFileBytes(*h->score()), before);
    }
}

} // namespace
} // namespace nv::test
