// Editing objects on the page: the focus object dragged, nudged, deleted and changed through
// its popup menu; selections; and every edit undone and redone to the same bytes.
#include <gtest/gtest.h>

#include "editcore/ring_undo.h"
#include "files/save.h"
#include "key_script.h"
#include "model/score.h"
#include "model/strings.h"
#include "support/score_builder.h"

namespace nv::test {
namespace {

using editcore::Button;
using editcore::EditMode;

struct Editing : ::testing::Test {
    Harness h;
    void open(std::unique_ptr<Score> score, int level = 3) {
        h.options.userLevel = level;
        h.options.objectsUnlocked = true; // editing released: the pointer finds objects
        h.documents.toLoad = std::move(score);
        ASSERT_TRUE(h.open());
    }
    Stave& stave(int s = 1) { return h->score()->staves[s]; }
    ScoreObject& obj(int slot, int s = 1) { return stave(s).Objects[slot]; }
    // Moves the pointer onto a point and checks that an object took the focus.
    void hoverOn(int x, int y) {
        h.move(x, y);
        ASSERT_GE(h.state().FocusStave, 1) << "nothing under (" << x << ", " << y << ")";
    }
    void drag(int x, int y, int dx, int dy, editcore::Mods mods = {}) {
        hoverOn(x, y);
        h.press(x, y, Button::Left, {});
        ASSERT_EQ(h.state().Mode, EditMode::MovingObject);
        h.move(x + dx, y + dy, true, mods);
        h.release(x + dx, y + dy, Button::Left, mods);
    }
};

std::unique_ptr<Score> oneOf(const std::function<void(ScoreBuilder&)>& add) {
    ScoreBuilder b;
    b.system(1);
    add(b);
    return b.build();
}

TEST_F(Editing, DraggingMovesByKindAndShiftKeepsTheLine) {
    open(oneOf([](ScoreBuilder& b) {
        b.at(100).clef(Treble);
        b.at(300).textAt("Allegro", 20, ObjectType::Text);
        b.at(100).object([] {
            ScoreObject o = EmptyObject();
            o.Type = ObjectType::Line;
            o.X = 400;
            o.Y = 100;
            o.setDataI16(0, 80);
            o.Data[4] = 1;
            return o;
        }());
    }));
    int clefY = obj(1).Y;
    drag(100, clefY, 25, 40);
    EXPECT_EQ(obj(1).X, 125);
    EXPECT_EQ(obj(1).Y, clefY) << "a clef keeps to its stave";

    // The line's middle moves both ends.
    drag(440, 100, 10, 20);
    int line = 0;
    for (int k = 1; k <= stave().Nobjec; ++k)
        if (obj(k).Type == ObjectType::Line) line = k;
    ASSERT_NE(line, 0);
    EXPECT_EQ(obj(line).X, 410);
    EXPECT_EQ(obj(line).Y, 120);
    EXPECT_EQ(obj(line).dataI16(0), 80);
    // Its end, with Shift, keeps level with the start.
    drag(490, 120, -5, 30, editcore::Mods{true, false, false});
    EXPECT_EQ(obj(line).X + obj(line).dataI16(0), 485);
    EXPECT_EQ(obj(line).dataI16(2), 0);

    // A text moves both ways; with Shift only sideways.
    int text = 0;
    for (int k = 1; k <= stave().Nobjec; ++k)
        if (obj(k).Type == ObjectType::Text) text = k;
    // It is grabbed by its letters, which hang from its y.
    drag(302, 24, 5, 7);
    EXPECT_EQ(obj(text).X, 305);
    EXPECT_EQ(obj(text).Y, 27);
    drag(307, 31, 5, 7, editcore::Mods{true, false, false});
    EXPECT_EQ(obj(text).X, 310);
    EXPECT_EQ(obj(text).Y, 27);
}

TEST_F(Editing, ASelectionOfWordsDragsAsOne) {
    // Two words stored apart, as older scores keep a title; and a note, which moves sideways only.
    h.realUndo = std::make_unique<RingUndo>(h.ui, 100);
    open(oneOf([](ScoreBuilder& b) {
        b.at(300).textAt("Skye", 20, ObjectType::Text);
        b.at(340).textAt("Boat", 20, ObjectType::Text);
        b.at(200).note(0, 3);
    }));
    struct Start {
        std::string what;
        int x, y;
    };
    std::vector<Start> before;
    for (int k = 1; k <= stave().Nobjec; ++k)
        before.push_back({obj(k).isTextPiece() ? obj(k).text.Piece.str() : "note", obj(k).X, obj(k).Y});
    // Shift + click on each word and the note, then a drag from the second word.
    int noteY = 0;
    for (int k = 1; k <= stave().Nobjec; ++k)
        if (obj(k).isNote()) noteY = obj(k).Y;
    for (auto [x, y] : {std::pair{302, 26}, std::pair{356, 26}, std::pair{200, noteY}}) {
        h.move(x, y);
        h.release(x, y, Button::Left, Shift());
    }
    ASSERT_EQ(h.state().Mode, EditMode::Selecting);
    ASSERT_EQ(h->selection().size(), 3u);
    h.press(356, 26, Button::Left);
    ASSERT_EQ(h.state().Mode, EditMode::MovingObject);
    h.move(366, 31, true);
    h.move(376, 36, true);
    h.release(376, 36, Button::Left);
    EXPECT_EQ(h.state().Mode, EditMode::Music);
    for (const Start& s : before) {
        bool found = false;
        for (int k = 1; k <= stave().Nobjec; ++k) {
            const std::string what = obj(k).isTextPiece() ? obj(k).text.Piece.str() : "note";
            if (what != s.what) continue;
            found = true;
            EXPECT_EQ(obj(k).X, s.x + 20) << s.what;
            EXPECT_EQ(obj(k).Y, s.what == "note" ? s.y : s.y + 10) << s.what;
        }
        EXPECT_TRUE(found) << s.what;
    }
    // One Undo puts them all back.
    h->Execute(editcore::Act::Undo);
    for (int k = 1; k <= stave().Nobjec; ++k)
        if (obj(k).isTextPiece()) EXPECT_EQ(obj(k).Y, 20);
}

TEST_F(Editing, DeletingTheMiddleOfABeamBridgesItAndUndoBringsItBack) {
    auto score = oneOf([](ScoreBuilder& b) { b.note(0, 4).note(1, 4).note(2, 4).beam(3); });
    h.realUndo = std::make_unique<RingUndo>(h.ui, 100);
    open(std::move(score));
    std::vector<uint8_t> before = ScoreFileBytes(*h->score());
    hoverOn(obj(2).X, obj(2).Y);
    Keys(h, {"Del"});
    ASSERT_EQ(stave().Nobjec, 2);
    EXPECT_EQ(obj(1).note.BeamOn, 2);
    EXPECT_EQ(obj(2).note.BeamBack, 1);
    h->Execute(editcore::Act::Undo);
    EXPECT_EQ(stave().Nobjec, 3);
    EXPECT_EQ(ScoreFileBytes(*h->score()), before);
}

TEST_F(Editing, PopupItemsChangeTheFocusObject) {
    open(oneOf([](ScoreBuilder& b) {
        b.key(2);
        b.at(100).shape(2, 40, 20, 46);
    }));
    hoverOn(obj(1).X + 4, obj(1).Y);
    h.dialogs.popupChoices.push_back("3 flats");
    h.press(obj(1).X + 4, obj(1).Y, Button::Right);
    EXPECT_EQ(static_cast<int8_t>(obj(1).Data[0]), -3);
    // The menu ticked the present count.
    const auto& menu = h.dialogs.popups.back();
    auto ticked =
        std::find_if(menu.begin(), menu.end(), [](const editcore::MenuItem& m) { return m.checked; });
    ASSERT_NE(ticked, menu.end());
    EXPECT_EQ(ticked->caption, "2 sharps");

    // A rectangle 40 x 20 at (100, 100) becomes a square centred where it was.
    obj(2).X = 100;
    obj(2).Y = 100;
    hoverOn(110, 105);
    h.dialogs.popupChoices.push_back("Square");
    h.press(110, 105, Button::Right);
    EXPECT_EQ(obj(2).Data[2], 1);
    EXPECT_EQ(obj(2).X, 120);
    EXPECT_EQ(obj(2).Y, 110);
    EXPECT_EQ(obj(2).dataI16(3), 10);
}

TEST_F(Editing, CurvePointsShareVisibilityAndTheArrowsNudgeAndStep) {
    open(oneOf([](ScoreBuilder& b) {
        b.at(100).curve({{0, -20}, {40, -30}, {80, -20}});
        b.at(300).note(0).note(1);
    }));
    hoverOn(obj(2).X, obj(2).Y);
    h->Execute(editcore::Act::ToggleVisible);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(obj(k).Invisible, 1) << k;

    int slot = 0;
    for (int k = 1; k <= stave().Nobjec; ++k)
        if (obj(k).Type == ObjectType::Note && !slot) slot = k;
    hoverOn(obj(slot).X, obj(slot).Y);
    int x = obj(slot).X;
    Keys(h, {"Right"});
    EXPECT_EQ(obj(slot).X, x + 1);
    Keys(h, {"^Right"});
    EXPECT_EQ(obj(slot).X, x + 11);
    Keys(h, {"Alt+Right"});
    EXPECT_EQ(h.state().FocusIndex, slot + 1);
}

TEST_F(Editing, ShiftClickSelectsAndCounts) {
    open(oneOf([](ScoreBuilder& b) { b.note(0).note(2).note(4); }), 2);
    auto shiftClick = [&](int slot) {
        h.move(obj(slot).X, obj(slot).Y);
        h.press(obj(slot).X, obj(slot).Y, Button::Left, editcore::Mods{true, false, false});
        h.release(obj(slot).X, obj(slot).Y, Button::Left, editcore::Mods{true, false, false});
    };
    shiftClick(1);
    EXPECT_EQ(h.state().Mode, EditMode::Selecting);
    shiftClick(2);
    EXPECT_EQ(h->Snapshot().modeText, " Selecting: 2 objects selected.");
    shiftClick(2);
    EXPECT_EQ(h->Snapshot().modeText, " Selecting: 1 object selected.");
    shiftClick(3);
    // Deleting the selection empties every slot before the stave is renumbered.
    h->DeleteSelection();
    ASSERT_EQ(stave().Nobjec, 1);
    EXPECT_EQ(obj(1).note.Pitch, 2);
    EXPECT_EQ(h.state().Mode, EditMode::Music);
}

TEST_F(Editing, LockedEditingFindsNothingAndRefusesSelecting) {
    h.options.userLevel = 2;
    h.documents.toLoad = oneOf([](ScoreBuilder& b) { b.note(0); });
    ASSERT_TRUE(h.open());
    h.move(obj(1).X, obj(1).Y);
    EXPECT_LT(h.state().FocusStave, 0);
    Keys(h, {"Del"});
    EXPECT_EQ(stave().Nobjec, 1);
    h.release(obj(1).X, obj(1).Y, Button::Left, editcore::Mods{true, false, false});
    EXPECT_NE(h.state().Mode, EditMode::Selecting);
}

// Every edit of the table is undone by one Undo and made again by one Redo: the saved bytes
// before the edit come back after Undo, those after it after Redo.
TEST(UndoRedo, EveryKeystrokeIsOneStep) {
    struct Case {
        const char* name;
        std::vector<std::string> setup; // keys typed before the edit, not compared
        std::vector<std::string> edit;
        bool focusOnLast = false; // the edit acts on the stave's last object, editing released
    } cases[] = {
        {"note", {}, {"c", "Space"}},
        {"chord note", {"c", "Enter"}, {"e", "Enter"}},
        {"accidental", {}, {"s", "Enter"}},
        {"barline", {"c", "Space"}, {"/", "Enter"}},
        {"key signature", {}, {"K", "K", "Enter"}},
        {"clef", {}, {"^Q", "^Q", "Enter"}},
        {"rest", {}, {"z", "Space"}},
        {"tie", {"c", "Space"}, {"c", "T", "Space"}},
        {"beam", {"5", "c", "Space"}, {"d", "BS", "Space"}},
        {"focus octave", {"c", "Space"}, {"Up"}, true},
        {"focus duration", {"c", "Space"}, {"6"}, true},
        {"focus nudge", {"c", "Space"}, {"^Right"}, true},
        {"focus delete", {"c", "Space", "d", "Space"}, {"Del"}, true},
        {"focus dot", {"c", "Space"}, {"."}, true},
        {"stave size", {"c", "Space"}, {"+"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.options.userLevel = 3;
        h.realUndo = std::make_unique<RingUndo>(h.ui, 100);
        h.documents.toLoad = LetterScore(1);
        ASSERT_TRUE(h.open());
        Keys(h, {"4", "I"});
        for (const std::string& k : c.setup) Keys(h, {k});
        if (c.focusOnLast) {
            const Stave& st = h->score()->staves[1];
            const ScoreObject& last = st.Objects[st.Nobjec];
            h->Execute(editcore::Act::ToggleEdit);
            h.move(last.X, last.Y);
            ASSERT_GE(h.state().FocusStave, 1);
        }
        std::vector<uint8_t> before = ScoreFileBytes(*h->score());
        for (const std::string& k : c.edit) Keys(h, {k});
        ASSERT_FALSE(h.state().ProvisionalPending);
        std::vector<uint8_t> after = ScoreFileBytes(*h->score());
        ASSERT_NE(before, after);
        h->Execute(editcore::Act::Undo);
        std::vector<uint8_t> undone = ScoreFileBytes(*h->score());
        EXPECT_EQ(undone, before);
        for (size_t i = 0; i < std::min(undone.size(), before.size()); ++i)
            if (undone[i] != before[i]) {
                ADD_FAILURE() << "first difference at byte " << i << " of " << before.size();
                break;
            }
        h->Execute(editcore::Act::Redo);
        EXPECT_EQ(ScoreFileBytes(*h->score()), after);
        // A new change after an undo leaves nothing to redo.
        h->Execute(editcore::Act::Undo);
        Keys(h, {"g", "Space"});
        EXPECT_FALSE(h->Snapshot()[editcore::Act::Redo].enabled);
    }
}

} // namespace
} // namespace nv::test
