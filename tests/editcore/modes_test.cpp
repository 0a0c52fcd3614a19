// The mode machine: every way into and out of each mode, with its tool bar, pointer,
// instruction and overlay; the editing lock; the provisional object across mode changes.
#include <gtest/gtest.h>

#include "editcore/keymap.h"
#include "harness.h"
#include "layout/spacing.h"
#include "support/score_builder.h"

namespace nv::test {
namespace {

using namespace nv::editcore;

// Builds a note from an empty object, taking x, pitch and y from the caller and fixing glyph 1,
// duration 3 and stem 3. The casts narrow the arguments to the field widths, so x and y must fit
// int16_t and pitch int8_t or the stored values wrap.
ScoreObject Note(int x, int pitch, int y) {
    ScoreObject o = EmptyObject();
    o.Type = ObjectType::Note;
    o.X = static_cast<int16_t>(x);
    o.Y = static_cast<int16_t>(y);
    o.Glyph = 1;
    o.note.Duration = 3;
    o.note.Pitch = static_cast<int8_t>(pitch);
    o.note.Stem = 3;
    return o;
}

// Scans the controller's current overlay list in order and returns true at the first item that
// matches both kind and role; an empty overlay gives false.
bool hasOverlay(const EditorController& c, OverlayItem::Kind kind, Role role) {
    for (const OverlayItem& i : c.Overlay())
        if (i.kind == kind && i.role == role) return true;
    return false;
}

// One row of expectations for the parameterised test: the command is executed from Music, and
// every other field is what the controller must show afterwards.
struct ModeCase {
    Act command;
    EditMode mode;
    ToolBar toolBar;
    CursorKind cursor;
    const char* instructionStart; // nullptr: no instruction
    bool strings;                 // the current stave's lines turn purple
    // Whether the music cursor stays visible in the mode; after Escape the test requires it
    // visible again whatever this field says.
    bool cursorShown;
};

// Has no setup of its own; each run gets one ModeCase from the instantiation below.
class EnterAndLeave : public testing::TestWithParam<ModeCase> {};

// Walks one command from Music into its mode, checks the tool bar, pointer, instruction and purple
// stave lines, then checks that Escape puts all of them back to the Music state.
TEST_P(EnterAndLeave, FromMusicAndBackWithEscape) {
    const ModeCase& m = GetParam();
    Harness h(ThreePageScore());
    // Symbol and Shape modes ask a dialog first; these scripted answers let those rows reach their
    // mode, since without them the mode stays Music, as the cancelled-dialogs test shows.
    h.dialogs.symbol = SymbolChoice{180, false, 558};
    h.dialogs.shape = ShapeChoice{4, false};
    h->Execute(m.command);
    ASSERT_EQ(h.state().Mode, m.mode);
    EXPECT_EQ(h.state().PreviousMode, EditMode::Music);
    UiSnapshot s = h->Snapshot();
    EXPECT_EQ(s.toolBar, m.toolBar);
    EXPECT_EQ(s.cursor, m.cursor);
    // rfind with position 0 can only match at the start, so this is a starts-with check and the
    // instruction may run on past the given prefix.
    if (m.instructionStart)
        EXPECT_EQ(s.instruction.rfind(m.instructionStart, 0), 0u) << s.instruction;
    else
        EXPECT_EQ(s.instruction, "");
    EXPECT_EQ(hasOverlay(*h, OverlayItem::Kind::StaveLines, Role::Strings), m.strings);
    EXPECT_EQ(h.state().CursorShown, m.cursorShown);
    // In every mode of the table Save is off, while Music stays on as the way back.
    EXPECT_FALSE(s[Act::Save].enabled);
    EXPECT_TRUE(s[Act::Music].enabled);

    h.key(Key::Escape);
    EXPECT_EQ(h.state().Mode, EditMode::Music);
    EXPECT_FALSE(hasOverlay(*h, OverlayItem::Kind::StaveLines, Role::Strings));
    EXPECT_TRUE(h.state().CursorShown);
    EXPECT_EQ(h->Snapshot().toolBar, ToolBar::Main);
    EXPECT_EQ(h->Snapshot().instruction, "");
}

// Eight rows. Symbol keeps the cursor shown but uses the empty tool bar; the shape command lands
// in Drawing and the block command in Blocksoon, neither with purple lines; Blocksoon and Preview
// show no instruction.
INSTANTIATE_TEST_SUITE_P(
    Modes, EnterAndLeave,
    testing::Values(ModeCase{Act::TextMode, EditMode::Text, ToolBar::Text, CursorKind::TextCaret,
                             "Type text:", true, true},
                    ModeCase{Act::SymbolMode, EditMode::Symbol, ToolBar::Empty, CursorKind::Hidden,
                             "To repeat the ~", true, true},
                    ModeCase{Act::LineMode, EditMode::Line, ToolBar::Line, CursorKind::Pen,
                             "Place the cursor where you want the line", true, false},
                    ModeCase{Act::CurveMode, EditMode::Curve, ToolBar::Curve, CursorKind::CurvePoint,
                             "Place the cursor where you want the curve", true, false},
                    ModeCase{Act::HairpinMode, EditMode::Hairpin, ToolBar::Hairpin, CursorKind::Pen,
                             "Place the mouse at the POINT", true, false},
                    ModeCase{Act::ShapeMode, EditMode::Drawing, ToolBar::Empty, CursorKind::Cross,
                             "Click to place one corner of the ellipse", false, false},
                    ModeCase{Act::BlockMode, EditMode::Blocksoon, ToolBar::Empty, CursorKind::Cross, nullptr,
                             false, false},
                    ModeCase{Act::Preview, EditMode::Preview, ToolBar::Main, CursorKind::Arrow, nullptr,
                             false, false}));

// A drawing mode leads straight to another while nothing is under way in it; a curve begun
// keeps its mode until it is ended.
TEST(Modes, DrawingModesStartFromMusicOrAnIdleDrawingMode) {
    Harness h(ThreePageScore());
    h->Execute(Act::LineMode);
    ASSERT_EQ(h.state().Mode, EditMode::Line);
    EXPECT_TRUE(h->Snapshot()[Act::TextMode].enabled);
    // With the line not begun, F9 leaves Line straight for Text, with no Escape needed first.
    h.key(Key::F9);
    EXPECT_EQ(h.state().Mode, EditMode::Text);
    h.key(Key::Escape);
    h->Execute(Act::HairpinMode);
    // Hairpin goes directly to Curve for the same reason: nothing is under way in Hairpin yet.
    h->Execute(Act::CurveMode);
    ASSERT_EQ(h.state().Mode, EditMode::Curve);
    const Stave& st = h->score()->staves[1];
    // A press and release on stave 1's area begins the curve, after which the Line command and F9
    // are both ignored.
    h.press(100, st.Ycoord - 20);
    h.release(100, st.Ycoord - 20);
    h->Execute(Act::LineMode);
    h.key(Key::F9);
    EXPECT_EQ(h.state().Mode, EditMode::Curve);
    // Text mode is greyed out as well as refused while the curve is unfinished.
    EXPECT_FALSE(h->Snapshot()[Act::TextMode].enabled);
}

TEST(Modes, CancelledDialogsLeaveMusicAsItWas) {
    Harness h(ThreePageScore());
    // The harness has no dialog answers scripted here, so each of these dialogs returns no choice.
    h->Execute(Act::SymbolMode); // no symbol chosen
    h->Execute(Act::ShapeMode);  // no shape chosen
    h->Execute(Act::HeadFoot);   // neither screen chosen
    EXPECT_EQ(h.state().Mode, EditMode::Music);
    EXPECT_FALSE(h.state().ProvisionalPending);
    // Nothing may leak from the cancelled dialogs: no provisional object and no object added to
    // stave 1.
    EXPECT_EQ(h->score()->staves[1].Nobjec, 0);
}

TEST(Modes, APendingObjectRefusesModeChanges) {
    Harness h(ThreePageScore());
    // BeginProvisional puts the grey object into stave 1 at once, which is why the stave already
    // counts one object below.
    ASSERT_TRUE(h->BeginProvisional(provisional::Note, Note(60, 1, 50)));
    // RequestMode reports the refusal through its false return.
    EXPECT_FALSE(h->RequestMode(EditMode::Text));
    h->Execute(Act::LineMode);
    h->Execute(Act::Preview);
    EXPECT_EQ(h.state().Mode, EditMode::Music);
    EXPECT_TRUE(h.state().ProvisionalPending);
    EXPECT_EQ(h->score()->staves[1].Nobjec, 1);
    // Each of the three refused requests (RequestMode, LineMode, Preview) adds one message entry.
    ASSERT_EQ(h.ui.entries().size(), 3u);
    EXPECT_EQ(h.ui.entries()[0].text,
              "Finish or abandon the provisional object first.\n\n(Esc=abandon, Enter=complete)");
    // The grey object occupies slot 1 of the current stave.
    EXPECT_EQ(h->Snapshot().provisionalSlot, 1);
}

TEST(Modes, EscapeAbandonsAndEnterCompletesTheGreyObject) {
    Harness h(ThreePageScore());
    ASSERT_TRUE(h->BeginProvisional(provisional::Note, Note(60, 1, 50)));
    // Abandoning removes the object and leaves no trace: no undo snapshot and the score not marked
    // modified.
    h.key(Key::Escape);
    EXPECT_FALSE(h.state().ProvisionalPending);
    EXPECT_EQ(h->score()->staves[1].Nobjec, 0);
    EXPECT_TRUE(h.undo.snapshots.empty());
    EXPECT_FALSE(h.state().Modified);

    ASSERT_TRUE(h->BeginProvisional(provisional::Note, Note(60, 1, 50)));
    h.key(Key::Enter);
    EXPECT_FALSE(h.state().ProvisionalPending);
    ASSERT_EQ(h->score()->staves[1].Nobjec, 1);
    EXPECT_EQ(h->score()->staves[1].obj(1).note.Stem, 1); // automatic resolved: down on or above the line
    // Completing also records the note's pitch, 1, as the stave's last pitch.
    EXPECT_EQ(h->score()->staves[1].LastPitch, 1);
    // One snapshot is recorded, its pair running from stave 1 to stave 1.
    EXPECT_EQ(h.undo.snapshots, (std::vector<std::pair<int, int>>{{1, 1}}));
    EXPECT_TRUE(h.state().Modified);
    // The caption is the file path with "(modified)" appended once Modified is set.
    EXPECT_EQ(h->Snapshot().caption, "/scores/test.nvl(modified)");
}

TEST(Modes, UndoGoesBackToWhereTheChangeWasMade) {
    Harness h(ThreePageScore());
    // The change is made on stave 2 of page 1 so that undo has both a page and a stave to return
    // to.
    h->SetCurrentStave(2);
    ASSERT_TRUE(h->BeginProvisional(provisional::Note, Note(60, 1, 130)));
    EXPECT_FALSE(h->Snapshot()[Act::Undo].enabled); // only what is stored can be undone
    h.key(Key::Enter);
    EXPECT_TRUE(h->Snapshot()[Act::Undo].enabled);
    h->Execute(Act::NextPage);
    ASSERT_EQ(h.state().CurrentPage, 2);
    // An unbound Ctrl key must neither undo nor disturb the pending state.
    h.key(Key::Character, Ctrl()); // a control key that names no command
    // Ctrl+Z undoes from page 2, moves back to page 1 and stave 2, and consumes the only snapshot,
    // so Undo is disabled again.
    h->KeyPress({Key::Character, Ctrl(), U'z'});
    EXPECT_EQ(h.state().CurrentPage, 1);
    EXPECT_EQ(h.state().CurrentStave, 2);
    EXPECT_TRUE(h.undo.snapshots.empty());
    EXPECT_FALSE(h->Snapshot()[Act::Undo].enabled);
}

TEST(Modes, SpaceCompletesAndMovesOnByTheObjectsSpacing) {
    Harness h(ThreePageScore());
    int x = h.state().CursorX;
    ASSERT_TRUE(h->BeginProvisional(provisional::Note, Note(x, 1, 50)));
    h.key(Key::Space);
    EXPECT_FALSE(h.state().ProvisionalPending);
    EXPECT_GT(h.state().CursorX, x);
    // The expected step is recomputed from the stored object with the same spacing call, so the
    // test follows any change to the spacing rules.
    EXPECT_EQ(h.state().CursorX, x + AdvanceAfter(h->score()->staves[1].obj(1), 3, 3, DefaultMetrics()));
}

TEST(Modes, MovingToAnotherStaveCompletesTheGreyObjectFirst) {
    Harness h(ThreePageScore());
    ASSERT_TRUE(h->BeginProvisional(provisional::Note, Note(60, 1, 50)));
    // The stave step completes the grey note on stave 1 before moving, so it stays there and stave
    // 2 stays empty.
    h.key(Key::PageDown);
    EXPECT_EQ(h.state().CurrentStave, 2);
    EXPECT_FALSE(h.state().ProvisionalPending);
    EXPECT_EQ(h->score()->staves[1].Nobjec, 1);
    EXPECT_EQ(h->score()->staves[2].Nobjec, 0);
}

TEST(Modes, ABarlineIsStoredOnTheTopStaveOfItsSystem) {
    Harness h(ThreePageScore());
    h->SetCurrentStave(2);
    ScoreObject bar = EmptyObject();
    bar.Type = ObjectType::Barline;
    bar.X = 200;
    bar.Y = 134;
    // While grey, the barline sits on stave 2, where it was begun.
    ASSERT_TRUE(h->BeginProvisional(provisional::Barline, bar));
    EXPECT_EQ(h->score()->staves[2].Nobjec, 1);
    h.key(Key::Enter);
    // Completing moves it from stave 2 to stave 1, the top of the system.
    EXPECT_EQ(h->score()->staves[2].Nobjec, 0);
    ASSERT_EQ(h->score()->staves[1].Nobjec, 1);
    // The stored Y, 54, is 80 below the 134 it was placed at, matching stave 2 lying 80 units
    // below stave 1.
    EXPECT_EQ(h->score()->staves[1].obj(1).Y, 54);
    EXPECT_EQ(h.undo.snapshots, (std::vector<std::pair<int, int>>{{1, 1}})); // the stave that changed
}

TEST(Modes, AFullStaveHasNoRoomForAGreyObject) {
    ScoreBuilder b;
    b.system(1).step(3);
    // Fills stave 1 with 250 notes, a count at which the controller refuses one more object.
    for (int i = 0; i < 250; ++i) b.note(0);
    Harness h(b.build());
    EXPECT_FALSE(h->BeginProvisional(provisional::Note, Note(60, 1, 50)));
    EXPECT_EQ(h->score()->staves[1].Nobjec, 250);
    EXPECT_FALSE(h.state().ProvisionalPending);
    EXPECT_TRUE(h.sawText("Stave too complex to add this object"));
}

TEST(Modes, AbandoningLongTextAsksAtLowLevels) {
    struct {
        int level;
        std::string text;
        bool asked;
    } cases[] = {{2, "Allegro", true}, {2, "Lento", false}, {1, "Andante", true}, {3, "Andantino", false}};
    for (const auto& c : cases) {
        Harness h(ThreePageScore(), c.level);
        h->Execute(Act::TextMode);
        h.type(c.text);
        EXPECT_EQ(h->typedText(), c.text);
        // The scripted No keeps Text mode when the question is asked; when it is not asked, the
        // answer is never used and Escape leaves for Music.
        h.ui.script({Answer::No});
        h.key(Key::Escape);
        EXPECT_EQ(!h.ui.entries().empty(), c.asked) << c.text;
        EXPECT_EQ(h.state().Mode, c.asked ? EditMode::Text : EditMode::Music) << c.text;
    }
}

TEST(Modes, FunctionKeysOfOtherModesDoNothingInText) {
    Harness h(ThreePageScore());
    h->Execute(Act::TextMode);
    // F11 belongs to another mode and leaves Text mode untouched.
    h.key(Key::F11);
    EXPECT_EQ(h.state().Mode, EditMode::Text);
    // Ctrl+S types a sharp sign in Text mode instead of saving.
    EXPECT_TRUE(h->Snapshot().textKeysTaken);
    // The second argument says whether text keys are taken: true gives Ctrl+S no command, false
    // maps it to Save.
    EXPECT_FALSE(ActionForKey({Key::Character, Ctrl(), U's'}, true).has_value());
    EXPECT_EQ(ActionForKey({Key::Character, Ctrl(), U's'}, false), Act::Save);
}

TEST(Modes, TextFromTheFooterScreenReturnsToIt) {
    Harness h(ThreePageScore());
    h.dialogs.headFoot = HeadFootChoice::Footer;
    h->Execute(Act::HeadFoot);
    ASSERT_EQ(h.state().Mode, EditMode::Foot);
    // The footer screen uses stave 0 and hides the music cursor.
    EXPECT_EQ(h.state().CurrentStave, 0);
    EXPECT_FALSE(h.state().CursorShown);
    EXPECT_EQ(h->Snapshot().infoText, "Header/Footer screen. 0 objects.");
    h->Execute(Act::TextMode);
    ASSERT_EQ(h.state().Mode, EditMode::Text);
    h.key(Key::Escape);
    // Escape from Text goes back to the screen Text was entered from, not to Music.
    EXPECT_EQ(h.state().Mode, EditMode::Foot);
    h.key(Key::F7); // Music leaves the screen, restoring the music view
    EXPECT_EQ(h.state().Mode, EditMode::Music);
    // Leaving the footer screen restores stave 1 as the current stave.
    EXPECT_EQ(h.state().CurrentStave, 1);
}

TEST(Modes, ADragReturnsToTheScreenItBeganOn) {
    Harness h(ThreePageScore());
    h.dialogs.headFoot = HeadFootChoice::Header;
    h->Execute(Act::HeadFoot);
    // A middle-button press on the header screen starts dragging; the release returns to Head.
    h.press(100, 100, Button::Middle);
    EXPECT_EQ(h.state().Mode, EditMode::Dragging);
    EXPECT_EQ(h->Snapshot().modeText, "Dragging");
    h.release(100, 100, Button::Middle);
    EXPECT_EQ(h.state().Mode, EditMode::Head);

    Harness m(ThreePageScore());
    // Ctrl+Shift with the left button also starts a drag on the music screen, and releasing it
    // returns to Music.
    m.press(100, 500, Button::Left, CtrlShift());
    EXPECT_EQ(m.state().Mode, EditMode::Dragging);
    m.release(100, 500);
    EXPECT_EQ(m.state().Mode, EditMode::Music);
}

TEST(Modes, DraggingScrollsThePageWithThePointer) {
    Harness h(ThreePageScore());
    Viewport v;
    v.viewWidth = 400;
    v.viewHeight = 300;
    v.scrollY = 100;
    v.maxScrollY = 800;
    v.maxScrollX = 500;
    h->SetViewport(v);
    // The pointer moves 20 left and 50 up; the expected scroll moves 20 right and from 100 down to
    // 150, so the page follows the pointer.
    h.press(200, 200, Button::Middle);
    MouseEvent e;
    e.viewport = {180, 150};
    e.middleHeld = true;
    h->MouseMove(e);
    Outputs out = h->TakeOutputs();
    ASSERT_TRUE(out.scrollTo);
    EXPECT_EQ(*out.scrollTo, (std::pair{20, 150}));
}

TEST(Modes, MovestaveMovesTheStaveAndThoseBelowItOnThePage) {
    Harness h(ThreePageScore());
    // Moving staves needs editing released, so the lock is opened first.
    h->Execute(Act::ToggleEdit); // release the objects
    ASSERT_TRUE(h.state().EditingReleased);
    // A Ctrl press on stave 1's centre line at y 54 enters Movestave.
    h.press(300, 54, Button::Left, Ctrl());
    ASSERT_EQ(h.state().Mode, EditMode::Movestave);
    h.move(300, 70, true);
    EXPECT_TRUE(hasOverlay(*h, OverlayItem::Kind::StaveLines, Role::Edit));
    h.release(300, 84);
    EXPECT_EQ(h.state().Mode, EditMode::Music);
    EXPECT_EQ(h->score()->staves[1].Ycoord, 84);
    // Releasing at 84 shifts stave 1 and those below it on page 1 by 30 (84 - 54), so stave 4 goes
    // from 334 to 364; the snapshot covers staves 1 to 4.
    EXPECT_EQ(h->score()->staves[4].Ycoord, 334 + 30);
    EXPECT_EQ(h->score()->staves[5].Ycoord, 54); // next page: unmoved
    EXPECT_EQ(h.undo.snapshots, (std::vector<std::pair<int, int>>{{1, 4}}));
    EXPECT_TRUE(h.state().Modified);
}

TEST(Modes, CtrlClickOnEmptyPaperDragsAndOnAStaveWhileLockedPlacesTheCursor) {
    Harness h(ThreePageScore());
    // At y 700 there is no stave under the pointer, so Ctrl+click drags the page.
    h.press(300, 700, Button::Left, Ctrl());
    EXPECT_EQ(h.state().Mode, EditMode::Dragging);
    h.release(300, 700);
    // On stave 2 (y 134) with editing locked, Ctrl+click does not drag and only places the cursor
    // there.
    h.press(300, 134, Button::Left, Ctrl());
    EXPECT_EQ(h.state().Mode, EditMode::Music);
    h.release(300, 134);
    EXPECT_EQ(h.state().CurrentStave, 2);
}

TEST(Modes, TheLockGuardsSelecting) {
    Harness h(ThreePageScore());
    EXPECT_EQ(h->Snapshot()[Act::ToggleEdit].hint, "Enable editing");
    // A shift-click while locked is refused with one message.
    h.press(60, 54, Button::Left, Shift());
    h.release(60, 54, Button::Left, Shift());
    ASSERT_EQ(h.ui.entries().size(), 1u);
    EXPECT_EQ(h.ui.entries()[0].text.rfind("Selecting is not allowed at the moment", 0), 0u);
    h.key(Key::F10);
    EXPECT_TRUE(h.state().EditingReleased);
    EXPECT_TRUE(h->Snapshot()[Act::ToggleEdit].checked);
    EXPECT_EQ(h->Snapshot()[Act::ToggleEdit].hint, "Disable editing");
    // Once released by F10, the same shift-click adds no further message.
    h.press(60, 54, Button::Left, Shift());
    h.release(60, 54, Button::Left, Shift());
    EXPECT_EQ(h.ui.entries().size(), 1u);

    // With this option set, opening a document starts with editing released.
    h.options.objectsUnlocked = true; // "With objects unlocked" starts released
    h.documents.toLoad = ThreePageScore();
    ASSERT_TRUE(h.open());
    EXPECT_TRUE(h.state().EditingReleased);
}

TEST(Modes, CtrlShowsWhatAClickWouldDoWhenReleased) {
    Harness h(ThreePageScore());
    h.key(Key::F10);
    h.move(300, 54);
    // With editing released, holding Ctrl over a stave line at y 54 shows the move-stave pointer,
    // over empty paper the page-drag pointer, and releasing Ctrl brings back the arrow.
    h->KeyPress({Key::Control, Ctrl(), 0});
    EXPECT_EQ(h->Snapshot().cursor, CursorKind::MoveStaveHint);
    h.move(300, 700);
    EXPECT_EQ(h->Snapshot().cursor, CursorKind::PageDrag);
    h->KeyRelease({Key::Control, {}, 0});
    EXPECT_EQ(h->Snapshot().cursor, CursorKind::Arrow);
}

TEST(Modes, PreviewRenamesItsCommand) {
    Harness h(ThreePageScore());
    // The & marks the menu accelerator letter in the caption.
    EXPECT_EQ(h->Snapshot()[Act::Preview].caption, "Pre&view");
    h->Execute(Act::Preview);
    EXPECT_EQ(h->Snapshot()[Act::Preview].caption, "Close pre&view");
    EXPECT_EQ(h->Snapshot()[Act::Preview].hint, "Return to normal view");
    h->Execute(Act::Preview);
    EXPECT_EQ(h.state().Mode, EditMode::Music);
    EXPECT_EQ(h->Snapshot()[Act::Preview].caption, "Pre&view");
}

TEST(Modes, EditModeIsRefusedOnASmallStave) {
    ScoreBuilder b;
    b.system(1);
    auto score = b.build();
    // A SizeCode of 1 marks stave 1 as small, which makes entering Edit refused with a message.
    score->staves[1].SizeCode = 1;
    Harness h(std::move(score));
    h->SetMode(EditMode::Edit);
    EXPECT_EQ(h.state().Mode, EditMode::Music);
    EXPECT_TRUE(h.sawText("You cannot edit a small stave.\n\nMake it larger before editing."));
}

TEST(Modes, BlockOutliningDrawsTheBoxOverThePage) {
    Harness h(ThreePageScore());
    h->Execute(Act::BlockMode);
    EXPECT_EQ(h->Snapshot().emptyToolBarText, "Drag a box around the objects to be selected.");
    // In Block mode a press starts outlining, in DefBlock.
    h.press(100, 40);
    ASSERT_EQ(h.state().Mode, EditMode::DefBlock);
    // Moving with the button held gives one inverted filled box from the press point (x 100) to
    // the pointer (y 90).
    h.move(200, 90, true);
    auto items = h->Overlay();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].kind, OverlayItem::Kind::FilledBox);
    EXPECT_TRUE(items[0].invert);
    EXPECT_EQ(items[0].x1, 100);
    EXPECT_EQ(items[0].y2, 90);
    // The right button is ignored while outlining and does not leave DefBlock.
    h.press(0, 0, Button::Right); // nothing for the right button while outlining
    EXPECT_EQ(h.state().Mode, EditMode::DefBlock);
}

TEST(Modes, TheAttachmentStringRunsFromTheCentreLineToThePointer) {
    Harness h(ThreePageScore());
    h->Execute(Act::LineMode);
    h.move(300, 84);
    auto items = h->Overlay();
    // Only the first Line-kind item is checked; other overlay items may also be present.
    auto it = std::find_if(items.begin(), items.end(),
                           [](const OverlayItem& i) { return i.kind == OverlayItem::Kind::Line; });
    ASSERT_NE(it, items.end());
    EXPECT_EQ(it->x1, 270); // 30 units left of the pointer, as far as the pointer is below the line
    EXPECT_EQ(it->y1, 54);
    EXPECT_EQ(it->x2, 300);
    EXPECT_TRUE(it->invert);
    // In Line mode PageDown changes the stave the line attaches to without leaving the mode.
    h.key(Key::PageDown); // attach to the next stave without leaving the mode
    EXPECT_EQ(h.state().Mode, EditMode::Line);
    EXPECT_EQ(h.state().CurrentStave, 2);
}

TEST(Modes, ReleasingOnTheHeaderScreenExplainsItAtMostFiveTimes) {
    Harness h(ThreePageScore());
    h.dialogs.headFoot = HeadFootChoice::Header;
    h->Execute(Act::HeadFoot);
    // Seven releases on the header screen produce only five explanations; the last two add
    // nothing.
    for (int i = 0; i < 7; ++i) h.release(10, 10);
    EXPECT_EQ(h.ui.entries().size(), 5u);
    EXPECT_EQ(h.ui.entries()[0].text,
              "The only operation you can do on a header or footer is to select Text Mode and place text.");
}

} // namespace
} // namespace nv::test
