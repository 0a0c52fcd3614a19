#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "layout/dynamics_place.h"
#include "model/glyph_codes.h"
#include "support/score_builder.h"

namespace nv {
namespace {

ScoreObject dynamicAt(int x, int y, uint8_t glyph) {
    ScoreObject o = EmptyObject();
    o.Type = ObjectType::Dynamic;
    o.X = static_cast<int16_t>(x);
    o.Y = static_cast<int16_t>(y);
    o.Glyph = glyph;
    return o;
}

const ScoreObject* first(const Score& score, ObjectType type) {
    const Stave& st = score.staves[1];
    for (int k = 1; k <= st.Nobjec; ++k)
        if (st.Objects[k].Type == type) return &st.Objects[k];
    return nullptr;
}

// Where a dynamic ends up, by what stands around it. Under a voice's stave a dynamic stands on the
// syllables ("p" on "Im" was seen): it goes above the stave, clear of the notes, and its hairpin
// with it. Under a beam of stems down ("mf" on a viola's beam) it goes below the beam; one already
// clear of everything stays where it is.
TEST(PlaceDynamics, MarksGoWhereTheyAreReadClearOfNotesAndWords) {
    struct Case {
        const char* name;
        bool words;   // syllables under the stave
        int stem;     // the notes' stems: 0 up, 1 down
        int dynamicY; // from the centre line
        bool moves;
        bool sign = false; // the dynamic's glyph shown by a sign object
    };
    const std::vector<Case> cases = {
        {"a voice's p among its syllables", true, 0, 44, true},
        {"a voice's p as a sign, as the MusicXML import stores it", true, 0, 36, true, true},
        {"mf on a beam of stems down", false, 1, 30, true},
        {"p well below stems up", false, 0, 40, false},
        {"f well above stems down", false, 1, -40, false},
        {"f above the stave on stems up", false, 0, -30, true},
    };
    for (const Case& c : cases) {
        test::ScoreBuilder b;
        b.system(1).at(30).clef(0);
        const int centre = b.score().staves[1].Ycoord;
        for (int i = 0; i < 4; ++i) b.at(80 + 20 * i).note(2, 4, c.stem);
        b.beam(4);
        if (c.words)
            for (int i = 0; i < 4; ++i) b.at(74 + 20 * i).textAt("la", centre + 44, ObjectType::Text);
        ScoreObject mark = dynamicAt(78, centre + c.dynamicY, glyph::kP);
        if (c.sign) mark.Type = ObjectType::Tilde;
        b.object(mark);
        b.at(100).hairpin(40, 4, c.dynamicY);
        auto score = b.build();
        const GlyphMetrics::Box box = DefaultMetrics().glyphBox(glyph::kP, false);
        PlaceDynamics(*score, 1, 1, DefaultMetrics());
        const ScoreObject* p = first(*score, c.sign ? ObjectType::Tilde : ObjectType::Dynamic);
        const ScoreObject* pin = first(*score, ObjectType::Hairpin);
        ASSERT_TRUE(p && pin);
        if (!c.moves) {
            EXPECT_EQ(p->Y, centre + c.dynamicY) << c.name;
            continue;
        }
        EXPECT_NE(p->Y, centre + c.dynamicY) << c.name;
        const int head = centre - 2 * 4; // pitch 2
        const int notesTop = head - (c.stem == 0 ? 28 : 4);
        const int notesBottom = head + (c.stem == 1 ? 28 : 4);
        if (c.words || c.dynamicY < 0) {
            EXPECT_LE(p->Y + box.bottom, std::min(notesTop, centre - 16) - 4) << c.name;
        } else {
            EXPECT_GE(p->Y + box.top, notesBottom + 4) << c.name;
        }
        if (c.words) EXPECT_LT(pin->Y, centre - 16) << c.name << ": the hairpin was left under the stave";
    }
}

// A hairpin taken above a voice's stave goes over a chord symbol standing where it would land
// (seen: the hairpin's upper line through the letters of "C"), and only there.
TEST(PlaceDynamics, AHairpinTakenAboveGoesOverTheChordSymbolsThere) {
    int usual = 0;
    for (const int chordX : {400, 110}) {
        test::ScoreBuilder b;
        b.system(1).at(30).clef(0);
        const int centre = b.score().staves[1].Ycoord;
        for (int i = 0; i < 4; ++i) b.at(80 + 20 * i).note(2, 2, 0);
        for (int i = 0; i < 4; ++i) b.at(74 + 20 * i).textAt("la", centre + 44, ObjectType::Text);
        b.at(chordX).textAt("Am", centre - 52, ObjectType::Text);
        b.at(100).hairpin(40, 4, 30);
        auto score = b.build();
        PlaceDynamics(*score, 1, 1, DefaultMetrics());
        const ScoreObject* pin = first(*score, ObjectType::Hairpin);
        ASSERT_TRUE(pin);
        const int spread = std::abs(int{pin->hairpin.HalfOpening}) + pin->hairpin.Width;
        if (chordX == 400) {
            usual = pin->Y;
            EXPECT_LT(usual, centre - 16);
        } else {
            EXPECT_LE(pin->Y + spread, centre - 52 - 2);
            EXPECT_LT(pin->Y, usual);
        }
    }
}

// A dynamic under the accidental of a low note, or under a rest set low, goes below it (seen on
// imported songs: "p" on a flat before the piano's low note, on a quaver rest), though clear of
// the stave's lines and of the heads beside it.
TEST(PlaceDynamics, ADynamicGoesBelowTheAccidentalsAndRestsOverIt) {
    for (const bool rest : {false, true}) {
        test::ScoreBuilder b;
        b.system(1).at(30).clef(0);
        const int centre = b.score().staves[1].Ycoord;
        if (rest) {
            b.at(100).rest(4);
            b.lastObject().Y = static_cast<int16_t>(centre + 24);
        } else {
            b.at(100).accidentalAt(-6, -1).note(-6, 3, 0);
        }
        // Under the accidental (drawn left of its note) or the rest, beside the note's head.
        b.object(dynamicAt(rest ? 100 : 88, centre + 36, glyph::kP));
        auto score = b.build();
        const GlyphMetrics::Box box = DefaultMetrics().glyphBox(glyph::kP, false);
        const int over = centre + 24 + (rest ? 12 : DefaultMetrics().glyphBox(glyph::kFLAT, false).bottom);
        EXPECT_EQ(PlaceDynamics(*score, 1, 1, DefaultMetrics()), 1) << (rest ? "rest" : "accidental");
        const ScoreObject* p = first(*score, ObjectType::Dynamic);
        ASSERT_TRUE(p);
        EXPECT_GE(p->Y + box.top, over + 4) << (rest ? "rest" : "accidental");
    }
}

// A line of syllables is words sung under the stave; a text or two under it are not.
TEST(PlaceDynamics, AStaveWithALineOfSyllablesIsSung) {
    for (int count : {2, 3}) {
        test::ScoreBuilder b;
        b.system(1).at(30).clef(0);
        const int centre = b.score().staves[1].Ycoord;
        for (int i = 0; i < count; ++i)
            b.at(80 + 20 * i).note(0).at(76 + 20 * i).textAt("la", centre + 44, ObjectType::Text);
        auto score = b.build();
        EXPECT_EQ(HasWordsUnder(*score, 1), count == 3);
    }
}

// A mark under a stave whose ink meets a sung word goes above the stave, however few the words: a
// verse of two syllables is no line of three, and "p" and a hairpin stood on them. Where the mark
// passes between the words (measured as drawn, not estimated) it stays; brackets about a hairpin
// are no words.
TEST(PlaceDynamics, AMarkOnASungWordGoesAboveByItsInk) {
    struct Case {
        const char* name;
        int wordX; // the second word's x; the first stands at 200, away from the marks
        const char* word;
        bool moves;
    };
    const std::vector<Case> cases = {
        {"p on a syllable", 80, "Ah", true},
        {"p beside a long word it reaches", 50, "Gloria", true},
        {"p after a short word it clears", 60, "O", false},
        {"p in brackets", 80, "(", false},
    };
    for (const Case& c : cases) {
        test::ScoreBuilder b;
        b.system(1).at(30).clef(0);
        const int centre = b.score().staves[1].Ycoord;
        for (int i = 0; i < 4; ++i) b.at(80 + 30 * i).note(-2, 3, 0);
        b.at(200).textAt("la", centre + 40, ObjectType::Text);
        b.at(c.wordX).textAt(c.word, centre + 40, ObjectType::Text);
        b.object(dynamicAt(86, centre + 44, glyph::kP));
        auto score = b.build();
        PlaceDynamics(*score, 1, 1, DefaultMetrics());
        const ScoreObject* p = first(*score, ObjectType::Dynamic);
        ASSERT_TRUE(p);
        if (c.moves)
            EXPECT_LT(p->Y, centre - 16) << c.name;
        else
            EXPECT_EQ(p->Y, centre + 44) << c.name;
    }
}

// A voice's hairpin goes above the stave, and there over the signs set over its notes: a fermata,
// a turn and a tuplet's number (signs shown once, as the imports store them), not through them.
TEST(PlaceDynamics, AHairpinAboveGoesOverTheSignsOverTheNotes) {
    for (uint8_t sign : {uint8_t{65}, uint8_t{136}, glyph::kI3}) {
        test::ScoreBuilder b;
        b.system(1).at(30).clef(0);
        const int centre = b.score().staves[1].Ycoord;
        for (int i = 0; i < 4; ++i)
            b.at(80 + 30 * i).note(0, 3, 1).at(76 + 30 * i).textAt("la", centre + 40, ObjectType::Text);
        ScoreObject mark = dynamicAt(140, centre - 28, sign);
        mark.Type = ObjectType::Tilde;
        b.object(mark);
        ScoreObject pin = EmptyObject();
        pin.Type = ObjectType::Hairpin;
        pin.X = 80;
        pin.Y = static_cast<int16_t>(centre + 40);
        pin.hairpin.Dx = 100;
        pin.hairpin.HalfOpening = 6;
        pin.hairpin.Width = 1;
        b.object(pin);
        auto score = b.build();
        PlaceDynamics(*score, 1, 1, DefaultMetrics());
        const ScoreObject* h = first(*score, ObjectType::Hairpin);
        ASSERT_TRUE(h);
        const GlyphMetrics::Box box = DefaultMetrics().glyphBox(sign, false);
        EXPECT_LT(h->Y + 7, centre - 28 + box.top) << int{sign};
    }
}

} // namespace
} // namespace nv
