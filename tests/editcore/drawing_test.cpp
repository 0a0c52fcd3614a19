// The drawing modes: texts split into words and pieces, lyrics under their notes, lines,
// curves, hairpins, shapes and symbols placed with the mouse within the stave's reach.
#include <gtest/gtest.h>

#include <set>

#include "editcore/ring_undo.h"
#include "files/load.h"
#include "files/save.h"
#include "key_script.h"
#include "model/extent.h"
#include "model/score.h"
#include "model/strings.h"
#include "model/text.h"

namespace nv::test {
namespace {

using editcore::Button;
using editcore::EditMode;

// Every character six units wide, a line sixteen high with its baseline twelve below its top.
class FixedMetrics : public editcore::TextMetrics {
public:
    editcore::TextSize measure(const FontRecord&, std::string_view text) const override {
        return {6 * static_cast<int>(text.size()), 16, 12};
    }
};

struct Drawing : ::testing::Test {
    Harness h;
    FixedMetrics metrics;
    void open(int staves = 1, int level = 3) {
        h.options.userLevel = level;
        h.documents.toLoad = LetterScore(staves);
        ASSERT_TRUE(h.open());
        h->SetTextMetrics(metrics);
    }
    const Stave& stave(int s = 1) { return h->score()->staves[s]; }
    const ScoreObject& obj(int slot, int s = 1) { return stave(s).Objects[slot]; }
    std::vector<int> firstPieces(int s = 1) {
        std::vector<int> out;
        for (int k = 1; k <= stave(s).Nobjec; ++k)
            if (obj(k, s).Type == ObjectType::Text && !(obj(k, s).text.TextFlags & textflag::Continuation))
                out.push_back(k);
        return out;
    }
    void typeText(const std::string& text) {
        for (char c : text) {
            editcore::KeyEvent e{
                c == ' ' ? editcore::Key::Space : editcore::Key::Character, {}, static_cast<char32_t>(c)};
            h->KeyPress(e);
            h->KeyRelease(e);
        }
    }
};

TEST_F(Drawing, ATextOfSeveralWordsIsOneObjectAtTheCaret) {
    open();
    h->Execute(editcore::Act::TextMode);
    ASSERT_EQ(h.state().Mode, EditMode::Text);
    typeText(" Allegro  moderato ");
    Keys(h, {"Enter"});
    EXPECT_EQ(h.state().Mode, EditMode::Music);
    auto texts = firstPieces();
    ASSERT_EQ(texts.size(), 1u);
    const ScoreObject& a = obj(texts[0]);
    // Its inner spaces kept, the outer ones dropped; the caret started at the cursor, the
    // text's baseline a line space above the top line (centre line 54, top line 38), and the
    // text begins where its first letter was typed.
    EXPECT_EQ(JoinTextPieces(stave(), texts[0]), "Allegro  moderato");
    EXPECT_EQ(a.X, 37 + 6);
    EXPECT_EQ(a.Y + 12, 38 - 8);
    EXPECT_TRUE(h.state().Modified);
}

TEST_F(Drawing, ATextStandsOnThePointClicked) {
    open();
    // The click marks the baseline: the letters rise from it, none hangs below into the stave.
    const std::multiset<int> clicks = {34, 26, 18};
    int x = 60;
    for (int y : clicks) {
        h->Execute(editcore::Act::TextMode);
        h.press(x += 40, y);
        typeText("Title");
        Keys(h, {"Enter"});
    }
    std::multiset<int> baselines;
    for (int k : firstPieces()) baselines.insert(obj(k).Y + 12);
    EXPECT_EQ(baselines, clicks);
}

TEST_F(Drawing, ATextIsGrabbedByItsLettersAndGoesAsOne) {
    open();
    h->Execute(editcore::Act::TextMode);
    typeText("Skye Boat Song");
    Keys(h, {"Enter"});
    ASSERT_EQ(firstPieces().size(), 1u);
    const int x = obj(firstPieces()[0]).X, y = obj(firstPieces()[0]).Y;
    // The text is drawn from its y down, sixteen units a line, 14 letters six units each.
    struct Probe {
        int dx, dy;
        bool hit;
    } probes[] = {{2, 2, true}, {80, 14, true}, {40, 8, true}, {2, -6, false}, {90, 8, false}};
    for (const Probe& p : probes) {
        auto hit = h->FindObjectAt({x + p.dx, y + p.dy});
        EXPECT_EQ(hit.has_value(), p.hit) << p.dx << "," << p.dy;
    }
    // Released for editing, the pointer on its last word: the arrows nudge it all, Del takes it all.
    h->Execute(editcore::Act::ToggleEdit);
    h.move(x + 70, y + 8);
    ASSERT_EQ(h.state().FocusStave, 1);
    Keys(h, {"Right", "Right"});
    EXPECT_EQ(obj(firstPieces()[0]).X, x + 2);
    EXPECT_EQ(JoinTextPieces(stave(), firstPieces()[0]), "Skye Boat Song");
    Keys(h, {"Del"});
    EXPECT_TRUE(firstPieces().empty());
    EXPECT_EQ(stave().Nobjec, 0);
}

TEST_F(Drawing, LongWordsContinueInPiecesAndHardSpacesJoinWords) {
    open();
    h->Execute(editcore::Act::TextMode);
    typeText("Pianississimamentelontano");
    Keys(h, {"Enter"});
    ASSERT_EQ(stave().Nobjec, 3);
    auto words = firstPieces();
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(JoinTextPieces(stave(), words[0]), "Pianississimamentelontano");
    int pieces = 0;
    for (int k = 1; k <= 3; ++k) {
        pieces += obj(k).text.Piece.len;
        if (k != words[0]) {
            EXPECT_TRUE(obj(k).text.TextFlags & textflag::Continuation);
            EXPECT_EQ(obj(k).X, 0);
        }
    }
    EXPECT_EQ(pieces, 25);

    // With Ctrl a space is hard (the option is off): one word.
    h->Execute(editcore::Act::TextMode);
    typeText("a");
    h->KeyPress({editcore::Key::Space, editcore::Mods{false, true, false}, U' '});
    typeText("b");
    Keys(h, {"Enter"});
    EXPECT_EQ(firstPieces().size(), 2u);
}

TEST_F(Drawing, TextsAndLyricsSurviveSavingAndLoadingByteForByte) {
    open();
    Keys(h, {"4", "I", "c", "Space", "Space", "d", "Space", "Space"});
    h->Execute(editcore::Act::TextMode);
    typeText("Con moto, sempre legatissimo");
    Keys(h, {"Enter"});
    h->Execute(editcore::Act::Lyric);
    typeText("Ky-ri e");
    Keys(h, {"Enter"});
    int maxY = h->score()->staves[1].MaxY;
    h->UpdateExtents();
    EXPECT_EQ(maxY, h->score()->staves[1].MaxY) << "update";
    ComputeExtent(*h->score(), 1, DefaultMetrics());
    EXPECT_EQ(maxY, h->score()->staves[1].MaxY) << "direct";

    std::vector<uint8_t> saved = ScoreFileBytes(*h->score());
    EXPECT_EQ(maxY, h->score()->staves[1].MaxY) << "saving measured the stave again";
    Score loaded;
    RecordingDialogs ui;
    LoadScoreBytes(saved.data(), saved.size(), "texts.nvl", loaded, ui);
    std::vector<uint8_t> again = ScoreFileBytes(loaded);
    EXPECT_EQ(again.size(), saved.size());
    auto diff = std::mismatch(again.begin(), again.end(), saved.begin(), saved.end());
    EXPECT_TRUE(diff.first == again.end())
        << "first difference at byte " << (diff.first - again.begin()) << ": " << int(*diff.first) << " for "
        << int(*diff.second) << " of " << saved.size();
    EXPECT_EQ(loaded.staves[1].MaxY, h->score()->staves[1].MaxY);
    EXPECT_EQ(loaded.staves[0].Lines, h->score()->staves[0].Lines);
    EXPECT_EQ(loaded.staves[1].Nobjec, h->score()->staves[1].Nobjec);
}

TEST_F(Drawing, TextThatDoesNotFitIsNotStoredAtAll) {
    open(1, 2);
    Stave& st = h->score()->staves[1];
    for (int k = 1; k <= kMaxEditObjects - 2; ++k) {
        st.Objects[k] = EmptyObject();
        st.Objects[k].Type = ObjectType::Barline;
        st.Objects[k].X = static_cast<int16_t>(600 + k / 2);
    }
    st.Nobjec = kMaxEditObjects - 2;
    h->Execute(editcore::Act::TextMode);
    // Twenty-three letters: three pieces, one more than there is room for.
    typeText("one two three four five");
    Keys(h, {"Enter"});
    EXPECT_EQ(st.Nobjec, kMaxEditObjects - 2);
    EXPECT_TRUE(h.sawText(std::string(MessageText(msg::TextTooComplex))));
}

TEST_F(Drawing, CharactersScoresCannotHoldAreRefused) {
    open(1, 2);
    h->Execute(editcore::Act::TextMode);
    h->KeyPress({editcore::Key::Character, {}, U'é'});
    h->KeyPress({editcore::Key::Character, {}, U'\u4e2d'});
    h->KeyPress({editcore::Key::Character, {}, U'€'});
    Keys(h, {"Enter"});
    ASSERT_EQ(stave().Nobjec, 1);
    EXPECT_EQ(obj(1).text.Piece.str(), "\xE9\x80");
    EXPECT_TRUE(h.sawText("The text holds a character that scores cannot store: \xE4\xB8\xAD"));
}

TEST_F(Drawing, LyricsStepFromNoteToNoteWithHyphens) {
    open();
    Keys(h, {"4", "I", "c", "Space", "d", "Space", "e", "Space"});
    h->Execute(editcore::Act::Lyric);
    ASSERT_EQ(h.state().Mode, EditMode::Text);
    typeText("Hal-le lu");
    Keys(h, {"Enter"});
    auto words = firstPieces();
    std::vector<std::string> texts;
    for (int k : words) texts.push_back(JoinTextPieces(stave(), k));
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"-", "Hal", "le", "lu"}));
    // Each syllable is centred under its note, all on one line under the stave.
    for (int k : words) {
        std::string t = JoinTextPieces(stave(), k);
        int centre = obj(k).X + 3 * static_cast<int>(t.size());
        if (t == "Hal") EXPECT_EQ(centre, 37);
        if (t == "le") EXPECT_EQ(centre, 63);
        if (t == "lu") EXPECT_EQ(centre, 89);
        EXPECT_GT(obj(k).Y, 54 + 16);
    }
}

TEST_F(Drawing, AVerseHangsUnderItsOwnStaveAndUndoesInOneStep) {
    // Two staves 80 units apart: the verse is typed on the upper one.
    h.options.userLevel = 3;
    h.realUndo = std::make_unique<RingUndo>(h.ui, 100);
    h.documents.toLoad = LetterScore(2);
    ASSERT_TRUE(h.open());
    h->SetTextMetrics(metrics);
    Keys(h, {"4", "I", "c", "Space", "d", "Space", "e", "Space", "f", "Space"});
    const std::vector<uint8_t> notesOnly = ScoreFileBytes(*h->score());
    h->Execute(editcore::Act::Lyric);
    typeText("Speed bon-nie boat");
    Keys(h, {"Enter"});
    ASSERT_EQ(firstPieces().size(), 5u); // four syllables and a hyphen
    for (int k : firstPieces()) {
        // The line's top is below the stave's lowest ink (the C's stem down reaches 78) and its
        // letters end a line space above the next stave's top line.
        EXPECT_GE(obj(k).Y, 78 + 4) << JoinTextPieces(stave(), k);
        EXPECT_LE(obj(k).Y + 16, stave(2).Ycoord - 16 - 8) << JoinTextPieces(stave(), k);
    }
    h->Execute(editcore::Act::Undo);
    EXPECT_EQ(ScoreFileBytes(*h->score()), notesOnly);
}

TEST_F(Drawing, LinesCurvesHairpinsAndShapesFromTheMouse) {
    // Below level 3 what is drawn keeps within reach of the current stave.
    open(2, 2);
    h->Execute(editcore::Act::LineMode);
    h.press(100, 40);
    h.move(180, 50, true, editcore::Mods{true, false, false});
    h.release(180, 50, Button::Left, editcore::Mods{true, false, false});
    ASSERT_EQ(stave().Nobjec, 1);
    EXPECT_EQ(obj(1).Type, ObjectType::Line);
    EXPECT_EQ(obj(1).dataI16(0), 80);
    EXPECT_EQ(obj(1).dataI16(2), 0);
    EXPECT_EQ(h.state().Mode, EditMode::Line) << "line mode goes on";
    Keys(h, {"Esc"});

    h->Execute(editcore::Act::CurveMode);
    h.press(200, 40);
    h.press(200, 40); // the same point twice counts once
    h.press(230, 30);
    h.press(260, 40);
    h.press(0, 0, Button::Right);
    EXPECT_EQ(h.state().Mode, EditMode::Music);
    std::vector<int> points;
    for (int k = 1; k <= stave().Nobjec; ++k)
        if (obj(k).Type == ObjectType::Curve) points.push_back(k);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(obj(points[0]).Data[1], points[1]);
    EXPECT_EQ(obj(points[1]).Data[2], points[0]);
    EXPECT_EQ(obj(points[1]).Data[1], points[2]);
    EXPECT_EQ(obj(points[2]).Data[1], 0);

    h->Execute(editcore::Act::HairpinMode);
    h.press(300, 80);
    h.move(360, 86, true);
    h.release(360, 86);
    int hairpin = 0;
    for (int k = 1; k <= stave().Nobjec; ++k)
        if (obj(k).Type == ObjectType::Hairpin) hairpin = k;
    ASSERT_NE(hairpin, 0);
    EXPECT_EQ(obj(hairpin).X, 300);
    EXPECT_EQ(obj(hairpin).dataI16(0), 60);
    EXPECT_EQ(obj(hairpin).dataI16(2), 6);
    // Dragged level, it still opens by a line space.
    if (h.state().Mode != EditMode::Hairpin) h->Execute(editcore::Act::HairpinMode);
    h.press(300, 90);
    h.move(360, 90, true);
    h.release(360, 90);
    for (int k = 1; k <= stave().Nobjec; ++k)
        if (obj(k).Type == ObjectType::Hairpin && obj(k).Y == 90) hairpin = k;
    ASSERT_EQ(int(obj(hairpin).Y), 90);
    EXPECT_EQ(obj(hairpin).dataI16(2), 8);

    // A point far below the stave is held at the next stave's centre line.
    h->Execute(editcore::Act::LineMode);
    h.press(400, 900);
    h.release(450, 900);
    int low = 0;
    for (int k = 1; k <= stave().Nobjec; ++k)
        if (obj(k).Type == ObjectType::Line && obj(k).X == 400) low = k;
    ASSERT_NE(low, 0);
    EXPECT_EQ(obj(low).Y, stave(2).Ycoord);
    Keys(h, {"Esc"});

    h.dialogs.shape = editcore::ShapeChoice{3, false}; // a solid circle
    h->Execute(editcore::Act::ShapeMode);
    h.press(500, 60);
    h.press(503, 64);
    int shape = 0;
    for (int k = 1; k <= stave().Nobjec; ++k)
        if (obj(k).Type == ObjectType::Drawobject) shape = k;
    ASSERT_NE(shape, 0);
    EXPECT_EQ(obj(shape).Data[2], 0);
    EXPECT_EQ(obj(shape).Data[0], 1);
    EXPECT_EQ(obj(shape).dataI16(3), 5);
}

TEST_F(Drawing, SymbolsFollowThePointerAndTheTrillRepeats) {
    open();
    h.dialogs.symbol = editcore::SymbolChoice{180, false, 558};
    h->Execute(editcore::Act::SymbolMode);
    ASSERT_EQ(h.state().Mode, EditMode::Symbol);
    h.move(150, 30);
    Keys(h, {"Space", "Space", "Space", "BS"});
    h.press(150, 30);
    ASSERT_EQ(stave().Nobjec, 1);
    EXPECT_EQ(obj(1).Type, ObjectType::Tilde);
    EXPECT_EQ(obj(1).Glyph, 180);
    EXPECT_EQ(obj(1).Data[1], 2);
    EXPECT_EQ(obj(1).X, 150);
    EXPECT_EQ(obj(1).Y, 30);
    EXPECT_EQ(h.state().Mode, EditMode::Music);
}

} // namespace
} // namespace nv::test
