// The drawing modes: texts split into words and pieces, lyrics under their notes, lines,
// curves, hairpins, shapes and symbols placed with the mouse within the stave's reach.
#include <gtest/gtest.h>

#include "files/load.h"
#include "files/save.h"
#include "key_script.h"
#include "model/extent.h"
#include "model/score.h"
#include "model/strings.h"
#include "model/text.h"

namespace nv::test {
namespace {

using edit::Button;
using edit::EditMode;

// Every character six units wide, a line sixteen high.
class FixedMetrics : public edit::TextMetrics {
public:
    edit::TextSize measure(const FontRecord&, std::string_view text) const override {
        return {6 * static_cast<int>(text.size()), 16};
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
            edit::KeyEvent e{
                c == ' ' ? edit::Key::Space : edit::Key::Character, {}, static_cast<char32_t>(c)};
            h->KeyPress(e);
            h->KeyRelease(e);
        }
    }
};

TEST_F(Drawing, WordsBecomeObjectsAtTheirMeasuredPlaces) {
    open();
    h->Execute(edit::Act::TextMode);
    ASSERT_EQ(h.state().Mode, EditMode::Text);
    typeText("Allegro moderato");
    Keys(h, {"Enter"});
    EXPECT_EQ(h.state().Mode, EditMode::Music);
    auto words = firstPieces();
    ASSERT_EQ(words.size(), 2u);
    const ScoreObject& a = obj(words[0]);
    const ScoreObject& b = obj(words[1]);
    EXPECT_EQ(JoinTextPieces(stave(), words[0]), "Allegro");
    EXPECT_EQ(JoinTextPieces(stave(), words[1]), "moderato");
    // The caret started at the cursor, two line spaces above the stave.
    EXPECT_EQ(a.X, 37);
    EXPECT_EQ(a.Y, 54 - 16);
    EXPECT_EQ(b.X, 37 + 6 * 8);
    EXPECT_EQ(b.Y, a.Y);
    EXPECT_TRUE(h.state().Modified);
}

TEST_F(Drawing, LongWordsContinueInPiecesAndHardSpacesJoinWords) {
    open();
    h->Execute(edit::Act::TextMode);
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
    h->Execute(edit::Act::TextMode);
    typeText("a");
    h->KeyPress({edit::Key::Space, edit::Mods{false, true, false}, U' '});
    typeText("b");
    Keys(h, {"Enter"});
    EXPECT_EQ(firstPieces().size(), 2u);
}

TEST_F(Drawing, TextsAndLyricsSurviveSavingAndLoadingByteForByte) {
    open();
    Keys(h, {"4", "I", "c", "Space", "Space", "d", "Space", "Space"});
    h->Execute(edit::Act::TextMode);
    typeText("Con moto, sempre legatissimo");
    Keys(h, {"Enter"});
    h->Execute(edit::Act::Lyric);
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
    h->Execute(edit::Act::TextMode);
    typeText("one two three");
    Keys(h, {"Enter"});
    EXPECT_EQ(st.Nobjec, kMaxEditObjects - 2);
    EXPECT_TRUE(h.sawText(std::string(MessageText(msg::TextTooComplex))));
}

TEST_F(Drawing, CharactersScoresCannotHoldAreRefused) {
    open(1, 2);
    h->Execute(edit::Act::TextMode);
    h->KeyPress({edit::Key::Character, {}, U'é'});
    h->KeyPress({edit::Key::Character, {}, U'\u4e2d'});
    h->KeyPress({edit::Key::Character, {}, U'€'});
    Keys(h, {"Enter"});
    ASSERT_EQ(stave().Nobjec, 1);
    EXPECT_EQ(obj(1).text.Piece.str(), "\xE9\x80");
    EXPECT_TRUE(h.sawText("The text holds a character that scores cannot store: \xE4\xB8\xAD"));
}

TEST_F(Drawing, LyricsStepFromNoteToNoteWithHyphens) {
    open();
    Keys(h, {"4", "I", "c", "Space", "d", "Space", "e", "Space"});
    h->Execute(edit::Act::Lyric);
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

TEST_F(Drawing, LinesCurvesHairpinsAndShapesFromTheMouse) {
    // Below level 3 what is drawn keeps within reach of the current stave.
    open(2, 2);
    h->Execute(edit::Act::LineMode);
    h.press(100, 40);
    h.move(180, 50, true, edit::Mods{true, false, false});
    h.release(180, 50, Button::Left, edit::Mods{true, false, false});
    ASSERT_EQ(stave().Nobjec, 1);
    EXPECT_EQ(obj(1).Type, ObjectType::Line);
    EXPECT_EQ(obj(1).dataI16(0), 80);
    EXPECT_EQ(obj(1).dataI16(2), 0);
    EXPECT_EQ(h.state().Mode, EditMode::Line) << "line mode goes on";
    Keys(h, {"Esc"});

    h->Execute(edit::Act::CurveMode);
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

    h->Execute(edit::Act::HairpinMode);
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

    // A point far below the stave is held at the next stave's centre line.
    h->Execute(edit::Act::LineMode);
    h.press(400, 900);
    h.release(450, 900);
    int low = 0;
    for (int k = 1; k <= stave().Nobjec; ++k)
        if (obj(k).Type == ObjectType::Line && obj(k).X == 400) low = k;
    ASSERT_NE(low, 0);
    EXPECT_EQ(obj(low).Y, stave(2).Ycoord);
    Keys(h, {"Esc"});

    h.dialogs.shape = edit::ShapeChoice{3, false}; // a solid circle
    h->Execute(edit::Act::ShapeMode);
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
    h.dialogs.symbol = edit::SymbolChoice{180, false, 558};
    h->Execute(edit::Act::SymbolMode);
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
