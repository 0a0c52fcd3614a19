#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout/words_place.h"
#include "model/glyph_codes.h"
#include "model/text.h"
#include "model/text_width.h"
#include "support/score_builder.h"

namespace nv {
namespace {

struct Placed {
    int slot;
    int top, bottom; // the text's ink, in page units
    int x0, x1;
};

Placed placed(const Score& score, int slot) {
    const Stave& st = score.staves[1];
    const ScoreObject& o = st.Objects[slot];
    const FontRecord& font = score.fonts[o.text.FontNumber];
    const std::string text = JoinTextPieces(st, slot);
    const TextInk ink = TextInkBelowLineTop(font, text);
    return {slot, o.Y + ink.top, o.Y + ink.bottom, o.X, o.X + DrawnTextWidth(font, text)};
}

// Where a direction or chord symbol ends up by what stands at its place. Directions written at one
// place (MusicXML's "Trio", "arco", "Un poco più mosso"; ABC's "^A" "^B" on one note) were drawn one
// on the other: they stack, the first written on top. A direction on a high note's stem, a chord
// symbol on a trill or on a tuplet's number, a direction under a voice on its verse were drawn
// through them: each goes up (over the stave) or down (under it) until its ink is clear. One that
// meets nothing stays.
TEST(PlaceWords, WordsStackAndStandClearOfTheMusic) {
    enum class Under { Nothing, HighStem, Trill, TupletNumber, Verse, Barline };
    struct Case {
        const char* name;
        std::vector<std::string> texts; // at one place, in the order written
        int y;                          // their line's top, from the centre line
        Under under;
        bool moves;
    };
    const std::vector<Case> cases = {
        {"one direction over low notes", {"dolce"}, -44, Under::Nothing, false},
        {"three directions at one place", {"Trio", "arco", "Un poco piu mosso"}, -44, Under::Nothing, true},
        {"a direction on a high note's stem", {"rit."}, -44, Under::HighStem, true},
        {"a chord symbol on a trill", {"Am7"}, -40, Under::Trill, true},
        {"a chord symbol and an annotation on a tuplet's number",
         {"Allegro", "G"},
         -40,
         Under::TupletNumber,
         true},
        {"a direction under a voice on its verse", {"poco cresc."}, 40, Under::Verse, true},
    };
    for (const Case& c : cases) {
        test::ScoreBuilder b;
        b.system(1).at(30).clef(0);
        const int centre = b.score().staves[1].Ycoord;
        const int pitch = c.under == Under::HighStem ? 6 : -4;
        for (int i = 0; i < 4; ++i) b.at(80 + 30 * i).note(pitch, 3, 0);
        if (c.under == Under::Trill) b.at(80).symbol(glyph::kTR, -34);
        if (c.under == Under::TupletNumber) b.at(80).symbol(glyph::kI3, -34);
        if (c.under == Under::Verse)
            for (int i = 0; i < 4; ++i) b.at(74 + 30 * i).textAt("la", centre + 40, ObjectType::Text);
        std::vector<int> slots;
        for (const std::string& t : c.texts) {
            b.at(76).textAt(t, centre + c.y, ObjectType::Text);
            slots.push_back(b.last() - static_cast<int>((t.size() - 1) / 10));
        }
        auto score = b.build();
        const int moved = PlaceWords(*score, 1, 1, DefaultMetrics());
        const Stave& st = score->staves[1];
        if (!c.moves) {
            EXPECT_EQ(moved, 0) << c.name;
            for (int k : slots) EXPECT_EQ(st.Objects[k].Y, centre + c.y) << c.name;
            continue;
        }
        EXPECT_GT(moved, 0) << c.name;
        // Each text clear of the one written after it, over it; all of them clear of the music.
        for (size_t i = 0; i + 1 < slots.size(); ++i)
            EXPECT_LT(placed(*score, slots[i]).bottom, placed(*score, slots[i + 1]).top) << c.name;
        for (int k : slots) {
            const Placed p = placed(*score, k);
            if (c.y < 0) {
                EXPECT_LE(p.bottom, centre - 16 - 2) << c.name; // over the top line
                if (c.under == Under::HighStem) EXPECT_LE(p.bottom, centre - 6 * 4 - 28) << c.name;
                if (c.under == Under::Trill || c.under == Under::TupletNumber)
                    EXPECT_LE(p.bottom, centre - 34 - 8) << c.name;
            } else {
                EXPECT_GT(p.top, centre + 40 + 14) << c.name; // under the verse's letters
            }
        }
        // The verse stays where it was.
        if (c.under == Under::Verse)
            for (int k = 1; k <= st.Nobjec; ++k)
                if (st.Objects[k].Type == ObjectType::Text && JoinTextPieces(st, k) == "la")
                    EXPECT_EQ(st.Objects[k].Y, centre + 40);
    }
}

// A metronome mark's number is read by playback where it stands, after its sign: a direction
// written over it moves, the number stays (moved, the song lost its tempo).
TEST(PlaceWords, AMetronomeNumberStaysByItsSign) {
    test::ScoreBuilder b;
    b.system(1).at(30).clef(0);
    const int centre = b.score().staves[1].Ycoord;
    b.at(80).note(-4, 3, 0);
    b.at(100).symbol(glyph::kCROTEQAL, -36);
    b.at(110).textAt("60", centre - 44, ObjectType::Text);
    const int number = b.last();
    b.at(90).textAt("ritenuto", centre - 44, ObjectType::Text);
    const int direction = b.last();
    auto score = b.build();
    EXPECT_EQ(PlaceWords(*score, 1, 1, DefaultMetrics()), 1);
    const Stave& st = score->staves[1];
    EXPECT_EQ(st.Objects[number].Y, centre - 44);
    EXPECT_LT(placed(*score, direction).bottom, placed(*score, number).top);
}

// The pieces of a long text go with its first one.
TEST(PlaceWords, ALongTextMovesWithAllItsPieces) {
    test::ScoreBuilder b;
    b.system(1).at(30).clef(0);
    const int centre = b.score().staves[1].Ycoord;
    b.at(80).note(6, 3, 0);
    b.at(70).textAt("Allegro ma non troppo", centre - 44, ObjectType::Text);
    const int lastPiece = b.last();
    auto score = b.build();
    ASSERT_EQ(PlaceWords(*score, 1, 1, DefaultMetrics()), 1);
    const Stave& st = score->staves[1];
    const int dy = st.Objects[lastPiece - 2].Y - (centre - 44);
    EXPECT_LT(dy, 0);
    for (int k = lastPiece - 1; k <= lastPiece; ++k) EXPECT_EQ(st.Objects[k].Y, dy) << k;
}

// How high a word's letters reach decides how far it moves: in Windows-1252 the accented small
// letters (é, ü from 0xE0) stand as high as a "t", not as high as the accented capitals (É, Ü); the
// sharp s is as tall as a "b" and the multiplication and division signs as low as an "x".
TEST(TextInk, LettersReachAsHighAsTheirShape) {
    FontRecord font;
    font.Size = 12;
    auto top = [&](const char* s) { return TextInkBelowLineTop(font, s).top; };
    EXPECT_LT(top("\xC9"), top("t")); // É
    EXPECT_LT(top("\xDC"), top("t")); // Ü
    EXPECT_GE(top("\xE9"), top("t")); // é
    EXPECT_GE(top("\xFC"), top("t")); // ü
    EXPECT_GT(top("\xE9"), top("\xC9"));
    EXPECT_EQ(top("\xDF"), top("b")); // ß
    EXPECT_EQ(top("\xD7"), top("x")); // ×
    EXPECT_EQ(top("\xF7"), top("x")); // ÷
}

} // namespace
} // namespace nv
