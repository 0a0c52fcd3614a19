#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "layout/edit_hooks.h"
#include "layout/spacing.h"
#include "model/score.h"
#include "model/text_width.h"
#include "model/user_dialogs.h"
#include "support/score_builder.h"

namespace nv {
namespace {

using test::ScoreBuilder;

// Every glyph 10 units wide, so the note rules can be checked by hand.
class TenWide : public ProvisionalMetrics {
public:
    int glyphWidth(int, bool) const override { return 10; }
};

ScoreObject noteOf(int duration, int dots = 0) {
    ScoreObject o = EmptyObject();
    o.Type = ObjectType::Note;
    o.Glyph = 26;
    o.note.Duration = static_cast<uint8_t>(duration);
    o.note.Dots = static_cast<uint8_t>(dots);
    return o;
}

ScoreObject withGlyph(ObjectType t, int glyph, int data0 = 0) {
    ScoreObject o = EmptyObject();
    o.Type = t;
    o.Glyph = static_cast<uint8_t>(glyph);
    o.Data[0] = static_cast<uint8_t>(data0);
    return o;
}

TEST(Advance, NotesByPulseAndGrade) {
    TenWide m;
    struct Case {
        int duration, dots, pulse, grade, advance;
    };
    const Case cases[] = {
        {3, 0, 3, 3, 26},                // the pulse
        {2, 0, 3, 3, 2 * 26 - 10},       // longer: twice less the width
        {4, 0, 3, 3, (10 + 26) / 2 - 1}, // shorter
        {3, 1, 3, 3, 35},                // round(26 x 1.35)
        {3, 2, 3, 3, 44},                // round(26 x 1.7)
        {3, 3, 3, 3, 49},                // round(26 x 1.9)
        {3, 0, 3, 1, 15},
        {3, 0, 3, 5, 51},
        {4, 0, 4, 2, 19}, // a quaver pulse
        {3, 0, 2, 4, (10 + 36) / 2 - 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AdvanceAfter(noteOf(c.duration, c.dots), c.pulse, c.grade, m), c.advance)
            << "duration " << c.duration << " dots " << c.dots << " pulse " << c.pulse << " grade "
            << c.grade;
}

TEST(Advance, OtherObjectsByKind) {
    EXPECT_EQ(AdvanceAfter(withGlyph(ObjectType::Clef, 3), 3, 3, DefaultMetrics()), 24);
    EXPECT_EQ(AdvanceAfter(withGlyph(ObjectType::Clef, 7), 3, 3, DefaultMetrics()), 20);
    EXPECT_EQ(AdvanceAfter(withGlyph(ObjectType::Keysig, kNoGlyph, 4), 3, 1, DefaultMetrics()), 40);
    EXPECT_EQ(AdvanceAfter(withGlyph(ObjectType::Keysig, kNoGlyph, static_cast<uint8_t>(-3)), 3, 5,
                           DefaultMetrics()),
              24 + 21);
    const int grades[] = {1, 2, 3, 4, 5};
    const int time[] = {11, 19, 30, 47, 72}, bar[] = {6, 9, 13, 20, 30}, other[] = {12, 18, 27, 40, 60};
    for (int g : grades) {
        EXPECT_EQ(AdvanceAfter(withGlyph(ObjectType::Timesig, 12), 3, g, DefaultMetrics()), time[g - 1]);
        EXPECT_EQ(AdvanceAfter(withGlyph(ObjectType::Timesig, 19), 3, g, DefaultMetrics()), time[g - 1]);
        EXPECT_EQ(AdvanceAfter(withGlyph(ObjectType::Barline, 39), 3, g, DefaultMetrics()), bar[g - 1]);
        EXPECT_EQ(AdvanceAfter(withGlyph(ObjectType::Barline, 68), 3, g, DefaultMetrics()), bar[g - 1]);
        EXPECT_EQ(AdvanceAfter(withGlyph(ObjectType::Text, kNoGlyph), 3, g, DefaultMetrics()), other[g - 1]);
    }
    // A glyph wider than the rule allows counts as no width.
    class Wide : public ProvisionalMetrics {
        int glyphWidth(int, bool) const override { return 40; }
    } wide;
    EXPECT_EQ(AdvanceAfter(noteOf(2), 3, 3, wide), 52);
}

TEST(MusicStart, AfterClefKeyAndTime) {
    TenWide m; // a clef's ink reaches 5 right of its x
    ScoreBuilder b;
    b.system(1).at(20).clef(0).at(44).key(3).at(80).time(4, 4).at(130).note(0);
    auto score = b.build();
    // clef: r = max(17, 20 + 5 - 21) + 20 = 37, a = 30; key: r = max(37, 44 + 24) + 20 = 88,
    // a = 61; time: r = max(88, 90) = 90, a = 90; all three seen, stop.
    EXPECT_EQ(MusicStartX(score->staves, 1, m), 90);
}

TEST(MusicStart, ANoteBeforeTheSignaturesEnd) {
    TenWide m;
    ScoreBuilder b;
    b.system(1).at(20).clef(0).at(60).note(0);
    auto score = b.build();
    // clef: r = 37, a = 30; note: b = 55; r = min((30 + 55) / 2, 37) = 37.
    EXPECT_EQ(MusicStartX(score->staves, 1, m), 37);
    ScoreBuilder e;
    e.system(1).at(20).clef(0);
    auto clefOnly = e.build();
    EXPECT_EQ(MusicStartX(clefOnly->staves, 1, m), 57); // no note, barline or time: + 20
    ScoreBuilder bar;
    bar.system(1).at(20).clef(0).at(70).barline();
    auto withBar = bar.build();
    EXPECT_EQ(MusicStartX(withBar->staves, 1, m), 70);
}

class Hooks : public LayoutHooks {
public:
    void saveStaves(int first, int last) override { saved = {first, last}; }
    void markModified() override { modified = true; }
    int pageWidth() const override { return width; }
    std::pair<int, int> saved{0, 0};
    bool modified = false;
    int width = 960;
};

TEST(Justify, ASystemEndsExactlyAtItsRightEnd) {
    ScoreBuilder b;
    b.system(2).at(20).clef(0).at(100).note(0).at(150).note(1).at(300).barline(5);
    b.onStave(2).at(20).clef(1).at(125).note(0);
    auto score = b.build();
    RecordingDialogs ui;
    Hooks hooks;
    const int from = 50, right = score->staves[1].RightX; // 955
    ASSERT_TRUE(Justify(*score, 2, from, true, ui, hooks));
    const double f = double(right - from) / (300 - from);
    EXPECT_EQ(score->staves[1].Objects[4].X, right); // the final barline
    EXPECT_EQ(score->staves[1].Objects[1].X, 20);    // left of the start point: stays
    EXPECT_EQ(score->staves[1].Objects[2].X, std::lround((100 - from) * f) + from);
    EXPECT_EQ(score->staves[2].Objects[2].X, std::lround((125 - from) * f) + from);
    EXPECT_EQ(hooks.saved, std::make_pair(1, 2));
    EXPECT_TRUE(hooks.modified);
    EXPECT_TRUE(ui.entries().empty());

    // Already at the right end: f = 1, nothing moves.
    ScoreObject before = score->staves[1].Objects[2];
    ASSERT_TRUE(Justify(*score, 1, from, true, ui, hooks));
    EXPECT_EQ(score->staves[1].Objects[2].X, before.X);
}

TEST(Justify, SingleNoteLinesTextsAndStemlessHeads) {
    ScoreBuilder b;
    b.system(1).at(100).note(0);
    ScoreObject line = EmptyObject();
    line.Type = ObjectType::Line;
    line.X = 80;
    line.setDataI16(0, 70); // from 80 to 150
    b.object(line);
    b.at(140).text("fixed", 1, textflag::Immobile);
    b.at(146).note(3, 3, 2); // stemless, 4 units right of... nothing stemmed within 12? see below
    b.at(150).note(3, 3, 0);
    auto score = b.build();
    Stave& st = score->staves[1];
    st.RightX = 300;
    RecordingDialogs ui;
    Hooks hooks;
    ASSERT_TRUE(Justify(*score, 1, 100, false, ui, hooks));
    // maxX 150 maps to 300: f = 4.
    EXPECT_EQ(st.Objects[5].X, 300);
    EXPECT_EQ(st.Objects[2].X, 80);                       // the line keeps its start
    EXPECT_EQ(st.Objects[2].dataI16(0), 300 - 80);        // and its end moves
    EXPECT_EQ(st.Objects[3].X, 140);                      // the immobile text stays
    EXPECT_EQ(st.Objects[4].X, 146 + 4 * 50 + 100 - 150); // keeps its distance from the stemmed note
    EXPECT_EQ(st.Objects[1].X, 100);                      // at the start point: stays
}

// Justify stretches the distances between notes, not the words under them: each syllable moves as
// far as its note, staying centred under it as drawn, a chord symbol stays at its note's head, and
// a hyphen stands in the middle of the gap between its syllables.
TEST(Justify, WordsMoveWithTheirNotes) {
    ScoreBuilder b;
    b.system(1).at(30).clef(0);
    const int centre = b.score().staves[1].Ycoord;
    const FontRecord& font = b.score().fonts[1];
    const char* syllables[] = {"Mor", "ning", "has", "bro", "ken"};
    for (int i = 0; i < 5; ++i) {
        const int x = 80 + 40 * i;
        b.at(x).note(0, 4);
        const int w = DrawnTextWidth(font, syllables[i]);
        b.at(x - w / 2).textAt(syllables[i], centre + 44, ObjectType::Text);
        if (i == 0 || i == 3) b.at(x + w / 2 + 4).textAt("-", centre + 44, ObjectType::Text);
    }
    b.at(80).textAt("Am", centre - 40, ObjectType::Text);
    auto score = b.build();
    Stave& st = score->staves[1];
    st.RightX = 600;
    RecordingDialogs ui;
    Hooks hooks;
    ASSERT_TRUE(Justify(*score, 1, 60, false, ui, hooks));
    std::vector<int> notes;
    for (int k = 1; k <= st.Nobjec; ++k)
        if (st.Objects[k].Type == ObjectType::Note) notes.push_back(st.Objects[k].X);
    ASSERT_EQ(notes.size(), 5u);
    EXPECT_GT(notes[4] - notes[0], 4 * 40 * 2); // stretched
    for (int k = 1; k <= st.Nobjec; ++k) {
        const ScoreObject& o = st.Objects[k];
        if (o.Type != ObjectType::Text) continue;
        const std::string text = o.text.Piece.str();
        if (text == "Am") {
            EXPECT_EQ(o.X, notes[0]);
        } else if (text == "-") {
            // Between "Mor" and "ning" or "bro" and "ken".
            const size_t i = o.X < notes[1] ? 0 : 3;
            const int from =
                notes[i] - DrawnTextWidth(font, syllables[i]) / 2 + DrawnTextWidth(font, syllables[i]);
            const int to = notes[i + 1] - DrawnTextWidth(font, syllables[i + 1]) / 2;
            EXPECT_NEAR(o.X - from, to - (o.X + DrawnTextWidth(font, "-")), 1) << syllables[i];
        } else {
            const size_t i = std::find_if(std::begin(syllables), std::end(syllables),
                                          [&](const char* w) { return text == w; }) -
                             std::begin(syllables);
            ASSERT_LT(i, 5u) << text;
            EXPECT_EQ(o.X, notes[i] - DrawnTextWidth(font, syllables[i]) / 2) << text;
        }
    }
}

TEST(Justify, NothingBeyondTheStartAndObjectsOffThePaper) {
    ScoreBuilder b;
    b.system(1).at(40).clef(0);
    auto score = b.build();
    RecordingDialogs ui;
    Hooks hooks;
    EXPECT_FALSE(Justify(*score, 1, 60, true, ui, hooks));
    EXPECT_TRUE(ui.saw("There are no objects beyond the cursor. Justify aborted."));
    ui.clear();
    EXPECT_FALSE(Justify(*score, 1, 60, false, ui, hooks));
    EXPECT_TRUE(ui.entries().empty());

    auto empty = ScoreBuilder().system(1).build();
    EXPECT_TRUE(Justify(*empty, 1, 60, true, ui, hooks));

    ScoreBuilder off;
    off.system(1).at(100).note(0).at(1000).note(1);
    auto wide = off.build();
    EXPECT_TRUE(Justify(*wide, 1, 50, true, ui, hooks));
    EXPECT_TRUE(
        ui.saw("Objects have gone off the paper during this Justify.\n\nYou may like to Undo before the "
               "objects are lost.\n"));
    EXPECT_EQ(wide->staves[1].Objects[2].X, 955);
}

} // namespace
} // namespace nv
