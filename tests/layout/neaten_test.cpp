#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "files/save.h"
#include "layout/edit_hooks.h"
#include "layout/neaten.h"
#include "model/credits.h"
#include "model/engraving.h"
#include "model/strings.h"
#include "model/text_width.h"
#include "model/user_dialogs.h"
#include "playback/perform.h"
#include "support/score_builder.h"

namespace nv {
namespace {

struct CountingHooks : LayoutHooks {
    int saves = 0, first = 0, last = 0;
    void saveStaves(int f, int l) override {
        ++saves;
        first = f;
        last = l;
    }
};

// The x of every note (not rest) of a stave, in order.
std::vector<int> noteXs(const Score& score, int stave) {
    std::vector<int> xs;
    const Stave& st = score.staves[stave];
    for (int k = 1; k <= st.Nobjec; ++k)
        if (st.Objects[k].Type == ObjectType::Note) xs.push_back(st.Objects[k].X);
    return xs;
}

int lastX(const Score& score, int stave) {
    const Stave& st = score.staves[stave];
    return st.Objects[st.Nobjec].X;
}

// A 4/4 bar of minim, crotchet, crotchet crowded at the start of the stave, closed by a barline.
std::unique_ptr<Score> minimBar() {
    test::ScoreBuilder b;
    b.system(1).at(30).clef(0).at(50).time(4, 4);
    b.at(80).note(0, 2).at(100).note(1, 3).at(115).note(2, 3).at(600).barline();
    return b.build();
}

TEST(Neaten, DurationalSpacingGivesAMinimTwiceTheGapOfACrotchet) {
    auto score = minimBar();
    RecordingDialogs ui;
    NeatenNotices notices;
    NeatenSettings set;
    set.factor = 0;
    ASSERT_TRUE(NeatenSystem(*score, 1, set, ui, notices, DefaultMetrics()));
    std::vector<int> x = noteXs(*score, 1);
    ASSERT_EQ(x.size(), 3u);
    const int afterMinim = x[1] - x[0], afterCrotchet = x[2] - x[1];
    const int toBar = lastX(*score, 1) - x[2];
    // Heads are 10 wide: the free space is the distance less a head.
    EXPECT_NEAR(afterMinim - 10, 2 * (afterCrotchet - 10), 3);
    // The barline (2 wide) follows the last crotchet by a crotchet's gap too.
    EXPECT_NEAR(toBar - 6, afterCrotchet - 10, 2);
    EXPECT_TRUE(ui.entries().empty());
}

TEST(Neaten, EqualSpacingGivesEveryColumnTheSameGap) {
    auto score = minimBar();
    RecordingDialogs ui;
    NeatenNotices notices;
    NeatenSettings set;
    set.factor = 1;
    ASSERT_TRUE(NeatenSystem(*score, 1, set, ui, notices, DefaultMetrics()));
    std::vector<int> x = noteXs(*score, 1);
    ASSERT_EQ(x.size(), 3u);
    EXPECT_NEAR(x[1] - x[0], x[2] - x[1], 2);
}

TEST(Neaten, TheMusicEndsWhereItEndedOrAtTheStaveEndWithJustify) {
    for (bool justify : {false, true}) {
        auto score = minimBar();
        const int before = lastX(*score, 1);
        RecordingDialogs ui;
        CountingHooks hooks;
        ASSERT_TRUE(neatennotes(*score, NeatenThisSystem, justify, 1, 1, NeatenSettings{}, ui, hooks,
                                DefaultMetrics()));
        if (justify)
            EXPECT_NEAR(lastX(*score, 1), score->staves[1].RightX, 1);
        else
            EXPECT_EQ(lastX(*score, 1), before);
        // The neaten is one undo step (justify records its own as well).
        EXPECT_EQ(hooks.saves, justify ? 2 : 1);
    }
}

TEST(Neaten, OpeningElementsTakeTheirStandardDistances) {
    auto score = minimBar();
    RecordingDialogs ui;
    NeatenNotices notices;
    ASSERT_TRUE(NeatenSystem(*score, 1, NeatenSettings{}, ui, notices, DefaultMetrics()));
    const Stave& st = score->staves[1];
    // The clef (22 wide about its point) 8 units into the stave.
    EXPECT_EQ(st.Objects[1].X - 11, st.LeftX + 8);
    // The time signature (5 either side) 8 units after the clef, and the first note 18 after it.
    EXPECT_EQ(st.Objects[2].X - 5, st.Objects[1].X + 11 + 8);
    EXPECT_EQ(st.Objects[3].X - 5, st.Objects[2].X + 5 + 18);
}

TEST(Neaten, AnAccidentalStandsJustBeforeItsNoteAndKeepsTheNotesTime) {
    test::ScoreBuilder b;
    b.system(1)
        .at(30)
        .clef(0)
        .at(60)
        .note(0)
        .at(90)
        .accidentalAt(2, 1)
        .note(2)
        .at(100)
        .note(3)
        .at(500)
        .barline();
    auto score = b.build();
    RecordingDialogs ui;
    NeatenNotices notices;
    NeatenSettings set;
    set.factor = 1;
    ASSERT_TRUE(NeatenSystem(*score, 1, set, ui, notices, DefaultMetrics()));
    const Stave& st = score->staves[1];
    int acc = 0, sharpNote = 0;
    for (int k = 1; k <= st.Nobjec; ++k) {
        if (st.Objects[k].Type == ObjectType::Accidental) acc = k;
        if (st.Objects[k].isNote() && st.Objects[k].note.Pitch == 2) sharpNote = k;
    }
    ASSERT_TRUE(acc && sharpNote);
    // Drawn 3 left of its point, 10 wide: its ink ends 2 units before the head (5 left of X).
    const int inkRight = st.Objects[acc].X - 3 + 5;
    const int headLeft = st.Objects[sharpNote].X - 5;
    EXPECT_GE(headLeft - inkRight, 1);
    EXPECT_LE(headLeft - inkRight, 3);
    EXPECT_LT(acc, sharpNote); // it still comes first
    // Equal spacing holds with the accidental fused into its note's column.
    std::vector<int> x = noteXs(*score, 1);
    ASSERT_EQ(x.size(), 3u);
    EXPECT_GT(x[2] - x[1], 0);
}

TEST(Neaten, AFirstBarOfSemibreveRestsIsCentredOnEveryStave) {
    test::ScoreBuilder b;
    b.system(2).at(30).clef(0).at(50).time(4, 4).at(70).rest(1).at(90).barline().at(110).note(0).at(140).note(
        1);
    b.at(300).barline();
    b.onStave(2).at(30).clef(1).at(50).time(4, 4).at(70).rest(1).at(110).note(0).at(140).note(1);
    auto score = b.build();
    RecordingDialogs ui;
    NeatenNotices notices;
    ASSERT_TRUE(NeatenSystem(*score, 1, NeatenSettings{}, ui, notices, DefaultMetrics()));
    int bar = 0;
    const Stave& top = score->staves[1];
    for (int k = 1; k <= top.Nobjec; ++k)
        if (top.Objects[k].Type == ObjectType::Barline) {
            bar = top.Objects[k].X;
            break;
        }
    for (int s : {1, 2}) {
        const Stave& st = score->staves[s];
        int rest = 0, timeSig = 0;
        for (int k = 1; k <= st.Nobjec; ++k) {
            const ScoreObject& o = st.Objects[k];
            if (o.Type == ObjectType::Note && o.note.Rest) rest = o.X;
            if (o.Type == ObjectType::Timesig) timeSig = o.X;
        }
        ASSERT_GT(rest, timeSig) << "stave " << s;
        // In the middle of the bar, between the time signature and the barline.
        EXPECT_NEAR(rest, (timeSig + bar) / 2, 12) << "stave " << s;
        // The rest is a semibreve again, and the lower stave has no barlines of its own.
        for (int k = 1; k <= st.Nobjec; ++k) {
            const ScoreObject& o = st.Objects[k];
            if (o.Type == ObjectType::Note && o.note.Rest) {
                EXPECT_EQ(o.note.Duration, 1);
            }
            if (s == 2) {
                EXPECT_NE(o.Type, ObjectType::Barline);
            }
        }
    }
}

TEST(Neaten, OddSystemsNeitherCrashNorDivideByZero) {
    struct Case {
        const char* what;
        std::unique_ptr<Score> score;
    };
    std::vector<Case> cases;
    {
        test::ScoreBuilder b; // one chord: one timed column, T and k - 1 both zero
        b.system(1).at(40).chord({0, 1, 2}, 3, 1);
        cases.push_back({"single chord", b.build()});
    }
    {
        test::ScoreBuilder b; // everything at one x
        b.system(2).at(40).clef(0).at(40).note(0).onStave(2).at(40).note(0);
        cases.push_back({"all at one x", b.build()});
    }
    {
        test::ScoreBuilder b; // a stave full of notes in no room at all
        b.system(1).step(2).at(20);
        for (int i = 0; i < 240; ++i) b.note(i % 7, 4 + i % 3);
        cases.push_back({"crowded", b.build()});
    }
    for (Case& c : cases) {
        RecordingDialogs ui;
        CountingHooks hooks;
        EXPECT_NO_FATAL_FAILURE(neatennotes(*c.score, NeatenThisSystem, false, 1, 1, NeatenSettings{}, ui,
                                            hooks, DefaultMetrics()))
            << c.what;
        // Any warning comes once, however many objects or columns meet it.
        int errors = 0;
        for (const auto& e : ui.entries()) errors += e.text == "error";
        EXPECT_LE(errors, 1) << c.what;
        const Stave& st = c.score->staves[1];
        for (int k = 1; k <= st.Nobjec; ++k) {
            EXPECT_GE(st.Objects[k].X, st.LeftX) << c.what;
            EXPECT_LE(st.Objects[k].X, st.RightX) << c.what;
        }
    }
}

TEST(Neaten, ExtentsAndTheirRefusals) {
    // Two systems: "all except last" leaves the second alone; with one system there is nothing.
    test::ScoreBuilder b;
    b.system(1).at(30).clef(0).at(60).note(0).at(70).note(1).at(500).barline();
    b.system(1).at(30).clef(0).at(60).note(0).at(70).note(1).at(500).barline();
    auto score = b.build();
    const std::vector<int> second = noteXs(*score, 2);
    RecordingDialogs ui;
    CountingHooks hooks;
    ASSERT_TRUE(
        neatennotes(*score, NeatenAllButLast, false, 1, 1, NeatenSettings{}, ui, hooks, DefaultMetrics()));
    EXPECT_EQ(noteXs(*score, 2), second);
    EXPECT_NE(noteXs(*score, 1)[1] - noteXs(*score, 1)[0], 10);
    EXPECT_EQ(hooks.first, 1);
    EXPECT_EQ(hooks.last, 1);

    test::ScoreBuilder one;
    one.system(2).at(60).note(0).onStave(2).at(60).note(0);
    auto single = one.build();
    RecordingDialogs ui2;
    CountingHooks hooks2;
    EXPECT_FALSE(
        neatennotes(*single, NeatenAllButLast, false, 1, 1, NeatenSettings{}, ui2, hooks2, DefaultMetrics()));
    EXPECT_TRUE(ui2.saw("No notes to neaten on these staves!"));
    EXPECT_EQ(hooks2.saves, 0);

    test::ScoreBuilder empty;
    empty.system(1).at(30).clef(0).at(60).barline();
    auto noNotes = empty.build();
    RecordingDialogs ui3;
    EXPECT_FALSE(neatennotes(*noNotes, NeatenWholeScore, false, 1, 1, NeatenSettings{}, ui3, hooks2,
                             DefaultMetrics()));
    EXPECT_TRUE(ui3.saw("No notes to neaten on these staves!"));
}

TEST(Neaten, ImmobileTextsStayAndLinesFollowTheMusic) {
    test::ScoreBuilder b;
    b.system(1).at(30).clef(0).at(60).note(0).at(70).note(1).at(80).note(2);
    b.at(75).text("still", 1, textflag::Immobile);
    b.at(70).line(10, 0);
    b.at(500).barline();
    auto score = b.build();
    RecordingDialogs ui;
    NeatenNotices notices;
    ASSERT_TRUE(NeatenSystem(*score, 1, NeatenSettings{}, ui, notices, DefaultMetrics()));
    const Stave& st = score->staves[1];
    std::vector<int> x = noteXs(*score, 1);
    for (int k = 1; k <= st.Nobjec; ++k) {
        const ScoreObject& o = st.Objects[k];
        if (o.Type == ObjectType::Text) {
            EXPECT_EQ(o.X, 75);
        }
        if (o.Type == ObjectType::Line) {
            EXPECT_EQ(o.X, x[1]);                // the line began at the second note
            EXPECT_EQ(o.X + o.dataI16(0), x[2]); // and ended at the third, as it still does
        }
    }
}

// Neatening a range shares what the staves before each system set up (clef, key, time) between
// the systems; the result must be what neatening each system alone, in order, gives.
TEST(Neaten, AWholeScoreNeatensAsItsSystemsDoOneByOne) {
    auto make = [] {
        test::ScoreBuilder b;
        // Clefs, keys and a time signature set once and changed mid-system, so that what a
        // later system starts with comes from the systems before it.
        b.system(2).step(12).at(30).clef(0).at(50).key(2).at(70).time(3, 4);
        b.at(90).note(0, 2).at(102).note(1, 3).at(114).barline().at(126).accidentalAt(3, 0).note(3, 3);
        b.at(138).note(2, 2).at(150).barline().at(160).clef(1).at(172).key(-3).at(184).note(-2, 2, 3, 1);
        b.onStave(2).step(12).at(30).clef(1).at(50).key(2).at(70).time(3, 4);
        b.at(90).note(-4, 2, 3, 1).at(126).rest(3).at(138).note(-3, 2).at(184).note(-5, 2, 3, 1);
        for (int i = 0; i < 3; ++i) {
            b.system(2).step(11).at(30).clef(i == 1 ? 2 : 0).at(60).note(0, 3).at(70).accidentalAt(1, 1);
            b.note(1, 4)
                .at(80)
                .note(2, 4)
                .at(90)
                .note(3, 2)
                .at(100)
                .barline()
                .at(110)
                .rest(1)
                .at(400)
                .barline();
            b.onStave(4 + 2 * i).step(11).at(30).clef(1).at(60).note(-3, 2).at(80).note(-2, 2).at(110).rest(
                1);
        }
        return b.build();
    };
    auto whole = make();
    auto oneByOne = make();
    RecordingDialogs ui;
    CountingHooks hooks;
    NeatenSettings set;
    set.factor = 0.3;
    ASSERT_TRUE(neatennotes(*whole, NeatenWholeScore, false, 1, 1, set, ui, hooks, DefaultMetrics()));
    NeatenNotices notices;
    for (int s = 1; s <= oneByOne->Nstaves(); s += 2)
        NeatenSystem(*oneByOne, s, set, ui, notices, DefaultMetrics());
    auto bytes = [](Score& score) { return ScoreFileBytes(score); };
    const std::vector<uint8_t> a = bytes(*whole), b = bytes(*oneByOne);
    EXPECT_EQ(a, b);
    auto untouched = make();
    EXPECT_NE(a, bytes(*untouched)); // the neaten did move things
}

// The notes and their times as playback hears the whole score.
std::vector<std::tuple<int, int, int, int>> heard(const Score& score) {
    PerformInput in;
    in.noFile = true;
    in.quiet = true;
    in.rangeKind = WholePiece;
    in.toEnd = true;
    in.lastStave = score.staves.SystemOf(1).last;
    Performance perf;
    RecordingDialogs ui;
    EXPECT_TRUE(Perform(score, in, ui, perf));
    std::vector<std::tuple<int, int, int, int>> notes;
    for (const MidiEvent& e : perf.events)
        if (e.Kind == NoteOn || e.Kind == NoteOff) notes.emplace_back(e.Tick, e.Track, e.Kind, e.Data1);
    return notes;
}

// Flats and naturals on neighbouring steps, a quaver each, typed close together as the ABC
// import does: no free space before the old end, so the music takes the stave up to its end. Each accidental
// must still be read after the note before it (playback reads it ten units early), or D flat would sound as D
// and the flat would fall on C.
TEST(Neaten, SqueezedAccidentalsStayWithTheirNotes) {
    test::ScoreBuilder b;
    b.system(1).at(30).clef(0).at(50).time(13, 8).step(16).at(70).note(0, 4);
    for (int i = 0; i < 3; ++i) {
        for (int pitch : {1, 2}) {
            b.accidentalAt(pitch, -1).note(pitch, 4);
            b.accidentalAt(pitch, 0).note(pitch, 4);
        }
    }
    b.barline();
    auto score = b.build();
    // Room enough to the stave's end for the music, but not for an accidental ten units clear
    // of each note: a few units less and the system cannot be neatened without changing what
    // it plays; without the accidentals kept in reading order this one could not either.
    score->staves[1].RightX = 335;
    const auto before = heard(*score);
    ASSERT_FALSE(before.empty());
    RecordingDialogs ui;
    NeatenNotices notices;
    ASSERT_TRUE(NeatenSystem(*score, 1, NeatenSettings{}, ui, notices, DefaultMetrics()));
    EXPECT_TRUE(notices.noFreeSpace);   // squeezed indeed
    EXPECT_FALSE(notices.changesMusic); // and neatened, not left as it was
    EXPECT_EQ(heard(*score), before);
    const Stave& st = score->staves[1];
    int previousNote = -1000;
    for (int k = 1; k <= st.Nobjec; ++k) {
        const ScoreObject& o = st.Objects[k];
        if (o.isNote()) previousNote = o.X;
        if (o.Type == ObjectType::Accidental) {
            EXPECT_GT(o.X - 10, previousNote) << "slot " << k;
        }
    }
}

// A system whose music cannot be neatened without changing how it plays (here the notes would
// cross the barline the key change pushes right) is left as it was, with one warning.
TEST(Neaten, ASystemThatWouldPlayDifferentlyIsLeftAsItWas) {
    auto make = [] {
        test::ScoreBuilder b;
        for (int i = 0; i < 2; ++i) {
            b.system(1).at(30).clef(0).at(55).key(7).at(130).key(-7).at(200).note(-6).at(215).note(-4);
            b.at(230).note(-2).at(245).note(1).at(260).barline();
        }
        auto score = b.build();
        for (int s : {1, 2}) score->staves[s].RightX = 270;
        return score;
    };
    auto score = make();
    auto untouched = make();
    const auto before = heard(*score);
    RecordingDialogs ui;
    CountingHooks hooks;
    ASSERT_TRUE(
        neatennotes(*score, NeatenWholeScore, false, 1, 1, NeatenSettings{}, ui, hooks, DefaultMetrics()));
    EXPECT_EQ(heard(*score), before);
    int warnings = 0;
    for (const auto& e : ui.entries()) warnings += e.text.find("too crowded to neaten") != std::string::npos;
    EXPECT_EQ(warnings, 1);
    EXPECT_TRUE(
        ui.saw("System 1 is too crowded to neaten without changing how it plays: it is left as it was."));
    for (int k = 1; k <= score->staves[1].Nobjec; ++k)
        EXPECT_EQ(score->staves[1].Objects[k].X, untouched->staves[1].Objects[k].X);
}

// Bars of whole-bar rests one after another, in 4/2 and 3/4, as a MusicXML import types them:
// each keeps a bar of its own with the rest in its middle, the barlines stay in order, and the
// music after them still comes in on time (squeezed together, a rest was read in the bar before
// and played a second time).
TEST(Neaten, ConsecutiveWholeBarRestsKeepTheirBarsAndTheirTime) {
    test::ScoreBuilder b;
    b.system(1).at(25).clef(0).at(55).time(4, 4).at(90).note(1, 3).at(200).note(2, 2).at(300).note(3);
    b.at(330).barline().at(333).time(4, 2).at(350).rest(1).at(430).barline().at(433).time(3, 4);
    b.at(450).rest(1).at(500).barline().at(520).rest(1).at(570).barline().at(590).rest(1).at(640).barline();
    b.at(660).note(2, 2).at(760).barline(5);
    auto score = b.build();
    const auto before = heard(*score);
    RecordingDialogs ui;
    CountingHooks hooks;
    ASSERT_TRUE(
        neatennotes(*score, NeatenWholeScore, false, 1, 1, NeatenSettings{}, ui, hooks, DefaultMetrics()));
    EXPECT_EQ(heard(*score), before);
    EXPECT_FALSE(
        ui.saw("System 1 is too crowded to neaten without changing how it plays: it is left as it was."));
    const Stave& st = score->staves[1];
    std::vector<int> bars, rests;
    for (int k = 1; k <= st.Nobjec; ++k) {
        const ScoreObject& o = st.Objects[k];
        if (o.Type == ObjectType::Barline) bars.push_back(o.X);
        if (o.Type == ObjectType::Note && o.note.Rest) {
            EXPECT_EQ(o.note.Duration, 1);
            rests.push_back(o.X);
        }
        if (k > 1) {
            EXPECT_LE(st.Objects[k - 1].X, o.X) << "slot " << k;
        }
    }
    ASSERT_EQ(bars.size(), 6u);
    ASSERT_EQ(rests.size(), 4u);
    for (size_t i = 0; i < rests.size(); ++i) {
        // A bar wide enough to show its rest, which stands inside it, clear of both barlines.
        EXPECT_GE(bars[i + 1] - bars[i], 30) << "bar " << i + 2;
        EXPECT_GT(rests[i], bars[i] + 5) << "bar " << i + 2;
        EXPECT_LT(rests[i], bars[i + 1] - 10) << "bar " << i + 2;
    }
}

// Objects in no column: a row of shapes between two notes keeps its room, never crowded; a bar
// holding only a multi-bar rest keeps its width between its barlines; a line and a hairpin set
// before the first note stay there (the first note is not pulled in over them); an arpeggio
// keeps its distance before its chord; a hairpin under notes still ends at the note it ended at.
TEST(Neaten, FreeObjectsKeepTheirRoomAndStayWithTheirMusic) {
    test::ScoreBuilder b;
    b.system(1).at(30).clef(0).at(80).note(0).at(95).note(1);
    for (int x : {110, 130, 150}) b.at(x).shape(1, 10, 10, -30);
    b.at(175).note(2).at(190).note(3).at(600).barline(5);
    b.system(1).at(30).clef(0).at(80).note(0, 1).at(120).barline();
    b.at(160).symbol(137, 0).lastObject().setDataU16(7, 4);
    b.at(200).barline().at(230).note(1, 1).at(600).barline(5);
    b.system(1).at(30).clef(0).at(60).line(120, 0).at(60).hairpin(100, 8, 40);
    b.at(300).note(0).at(320).note(1).at(340).note(2).at(600).barline(5);
    b.system(1).at(30).clef(0).at(80).note(0).at(88).arpeggio(3, 10).at(95).chord({-2, 1}, 3);
    b.at(80).hairpin(30, 8, 40).at(110).note(2).at(125).note(3).at(600).barline(5);
    auto score = b.build();
    RecordingDialogs ui;
    LayoutHooks hooks;
    ASSERT_TRUE(
        neatennotes(*score, NeatenWholeScore, false, 1, 1, NeatenSettings{}, ui, hooks, DefaultMetrics()));
    auto all = [&](int s, ObjectType type) {
        std::vector<const ScoreObject*> out;
        const Stave& st = score->staves[s];
        for (int k = 1; k <= st.Nobjec; ++k)
            if (st.Objects[k].Type == type) out.push_back(&st.Objects[k]);
        return out;
    };

    std::vector<int> x = noteXs(*score, 1);
    auto shapes = all(1, ObjectType::Drawobject);
    ASSERT_EQ(shapes.size(), 3u);
    EXPECT_GE(shapes[1]->X - shapes[0]->X, 20);
    EXPECT_GE(shapes[2]->X - shapes[1]->X, 20);
    EXPECT_LT(x[1], shapes[0]->X);
    EXPECT_GT(x[2], shapes[2]->X + 10);

    auto bars = all(2, ObjectType::Barline);
    auto rest = all(2, ObjectType::Tilde);
    ASSERT_EQ(bars.size(), 3u);
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_GE(bars[1]->X - bars[0]->X, 80);
    EXPECT_LT(bars[0]->X, rest[0]->X);
    EXPECT_LT(rest[0]->X, bars[1]->X);
    EXPECT_LT(bars[1]->X, noteXs(*score, 2)[1]);

    const ScoreObject* line = all(3, ObjectType::Line).at(0);
    const ScoreObject* pin = all(3, ObjectType::Hairpin).at(0);
    EXPECT_NEAR(line->X, 60, 2);
    EXPECT_EQ(line->dataI16(0), 120);
    EXPECT_NEAR(pin->X, 60, 2);
    EXPECT_GE(noteXs(*score, 3)[0], 180);

    x = noteXs(*score, 4);
    const ScoreObject* arpeggio = all(4, ObjectType::Other).at(0);
    EXPECT_EQ(x[1] - arpeggio->X, 7);
    EXPECT_GT(arpeggio->X, x[0]);
    pin = all(4, ObjectType::Hairpin).at(0);
    EXPECT_EQ(pin->X, x[0]);
    EXPECT_EQ(pin->X + pin->dataI16(0), x[3]);
}

// Syllables centred under their notes (as the imports store them, by half an em a letter) stay
// under them, centred as they are drawn, and a verse's neighbouring syllables keep a space between
// them, however close the notes were.
TEST(Neaten, SyllablesStayUnderTheirNotesAndClearOfEachOther) {
    test::ScoreBuilder b;
    b.system(1).at(30).clef(0).at(50).time(4, 4);
    const int xs[] = {80, 92, 104, 116};
    const char* words[] = {"Wonderful", "marvellous", "glorious", "day"};
    for (int x : xs) b.at(x).note(0, 4);
    b.at(600).barline(5);
    Score& score = b.score();
    const int y = score.staves[1].Ycoord + 60;
    for (int i = 0; i < 4; ++i) {
        const int w = EstimatedTextWidth(score.fonts[1], words[i], score.unitsPerInch());
        b.at(xs[i] - w / 2).textAt(words[i], y, ObjectType::Text);
    }
    auto built = b.build();
    RecordingDialogs ui;
    NeatenNotices notices;
    ASSERT_TRUE(NeatenSystem(*built, 1, NeatenSettings{}, ui, notices, DefaultMetrics()));
    std::vector<int> notes = noteXs(*built, 1);
    ASSERT_EQ(notes.size(), 4u);
    const Stave& st = built->staves[1];
    std::vector<std::pair<int, int>> spans; // left, right of each syllable, in order
    for (int i = 0; i < 4; ++i)
        for (int k = 1; k <= st.Nobjec; ++k) {
            const ScoreObject& o = st.Objects[k];
            if (o.Type != ObjectType::Text || o.text.Piece.str() != std::string(words[i]).substr(0, 10))
                continue;
            const int w = DrawnTextWidth(built->fonts[1], words[i]);
            EXPECT_NEAR(o.X + w / 2, notes[static_cast<size_t>(i)], 2) << words[i];
            spans.push_back({o.X, o.X + w});
        }
    ASSERT_EQ(spans.size(), 4u);
    for (size_t i = 1; i < spans.size(); ++i) EXPECT_GE(spans[i].first, spans[i - 1].second + 3) << words[i];
}

// Four bars of semiquavers on one stave: two tied ones get the distance a tie of its shortest
// length needs, whichever pair it is.
TEST(Neaten, TiedNotesStandFarEnoughApartForTheirTie) {
    for (const int tied : {1, 21, 45}) {
        test::ScoreBuilder b;
        b.system(1).at(30).clef(0).at(50).time(4, 4);
        for (int bar = 0; bar < 4; ++bar) {
            for (int i = 0; i < 16; ++i) {
                const int n = 16 * bar + i;
                b.at(80 + 220 * bar + 12 * i).note(n == tied + 1 ? n % 5 - 1 : n % 5, 4);
                if (n == tied + 1) b.tie();
            }
            b.at(280 + 220 * bar).barline(bar == 3 ? 5 : 0);
        }
        auto score = b.build();
        RecordingDialogs ui;
        NeatenNotices notices;
        ASSERT_TRUE(NeatenSystem(*score, 1, NeatenSettings{}, ui, notices, DefaultMetrics()));
        const std::vector<int> x = noteXs(*score, 1);
        ASSERT_EQ(x.size(), 64u);
        const auto t = static_cast<size_t>(tied);
        EXPECT_GE(x[t + 1] - x[t], MinTiedNoteDistance(false)) << tied;
    }
}

// A sign just before the barline that closes a bar without notes stays in that bar, however much
// the bar before the next notes is squeezed.
TEST(Neaten, ASignBeforeTheBarlineOfAnEmptyBarStaysInItsBar) {
    test::ScoreBuilder b;
    b.system(1).at(30).clef(0).at(60).note(0).at(470).barline().at(485).symbol(137, 0);
    b.lastObject().setDataU16(7, 2);
    b.at(500).barline();
    for (int i = 0; i < 10; ++i) b.at(520 + 30 * i).note(i % 4);
    b.at(900).barline(5);
    auto score = b.build();
    RecordingDialogs ui;
    NeatenNotices notices;
    NeatenSettings set;
    set.factor = 1;
    ASSERT_TRUE(NeatenSystem(*score, 1, set, ui, notices, DefaultMetrics()));
    const Stave& st = score->staves[1];
    std::vector<int> bars;
    int sign = 0;
    for (int k = 1; k <= st.Nobjec; ++k) {
        if (st.Objects[k].Type == ObjectType::Barline) bars.push_back(st.Objects[k].X);
        if (st.Objects[k].Type == ObjectType::Tilde) sign = st.Objects[k].X;
    }
    ASSERT_EQ(bars.size(), 3u);
    EXPECT_LT(bars[0], sign);
    EXPECT_LT(sign, bars[1]);
}

// A title high above the first stave belongs to the page: crowded music under it still spreads.
TEST(Neaten, ATitleAboveTheStaveDoesNotHoldTheMusicBack) {
    test::ScoreBuilder b;
    b.system(1).at(30).clef(0).at(50).time(4, 4).at(80).note(0).at(92).note(1).at(104).note(2);
    b.at(116).note(3).at(300).textAt("Title", b.score().staves[1].Ycoord - 90, ObjectType::Text, 1);
    b.at(600).barline(5);
    auto score = b.build();
    RecordingDialogs ui;
    NeatenNotices notices;
    ASSERT_TRUE(NeatenSystem(*score, 1, NeatenSettings{}, ui, notices, DefaultMetrics()));
    std::vector<int> x = noteXs(*score, 1);
    ASSERT_EQ(x.size(), 4u);
    EXPECT_GT(x[3] - x[2], 60);
}

// Words of one line as the page draws them: left and right end of each text of the stave at `y`,
// in order, and how many hyphens the line holds.
struct LineOfWords {
    std::vector<std::pair<int, int>> spans;
    std::vector<std::string> words;
    int hyphens = 0;
};
LineOfWords wordsAt(const Score& score, int stave, int y) {
    LineOfWords line;
    const Stave& st = score.staves[stave];
    std::vector<std::pair<int, int>> order; // x, slot
    for (int k = 1; k <= st.Nobjec; ++k) {
        const ScoreObject& o = st.Objects[k];
        if (o.Type == ObjectType::Text && !(o.text.TextFlags & textflag::Continuation) && o.Y == y)
            order.emplace_back(int{o.X}, k);
    }
    std::sort(order.begin(), order.end());
    for (const auto& [x, k] : order) {
        const std::string text = st.Objects[k].text.Piece.str();
        if (text == "-") {
            ++line.hyphens;
            continue;
        }
        line.spans.push_back({x, x + DrawnTextWidth(score.fonts[st.Objects[k].text.FontNumber], text)});
        line.words.push_back(text);
    }
    return line;
}

// Syllables under crowded notes and chord symbols over them, on a stave of the normal size and
// on the large stave an import makes (where half an em of estimate is much narrower than the
// words are drawn): after the neaten no two words of a line come nearer than a space as drawn
// ("brightup", "AmD7", "Bm7 E7sus4A" were seen), each syllable stands centred under its note and
// each chord symbol still starts at its note.
TEST(Neaten, WordsOfALineKeepClearOfEachOtherAsDrawn) {
    struct Case {
        const char* name;
        double staveSize;
        bool above; // chord symbols from the head, else syllables centred under the note
        std::vector<const char*> words;
    };
    const std::vector<Case> cases = {
        {"syllables", 0.25, false, {"The", "bright", "up", "and", "the", "morn"}},
        {"syllables on a large stave", 0.646, false, {"Im", "wun", "der", "sch\xF6", "nen", "Mo"}},
        {"chord symbols", 0.25, true, {"Am", "D7", "Bm7", "E7sus4", "A", "G"}},
        {"chord symbols on a large stave", 0.646, true, {"Am", "D7", "Bm7", "E7sus4", "A", "G"}},
    };
    for (const Case& c : cases) {
        test::ScoreBuilder b;
        b.score().StvSiz = c.staveSize;
        b.system(1).at(30).clef(0).at(50).time(4, 4);
        const int top = b.score().staves[1].Ycoord;
        const int y = c.above ? top - 40 : top + 44;
        FontRecord font = DefaultFont();
        if (c.above) font.Style = fontstyle::Bold;
        b.score().fonts[2] = font;
        b.score().fonts.setUsed(2);
        for (size_t i = 0; i < c.words.size(); ++i) b.at(80 + 12 * static_cast<int>(i)).note(0, 4);
        b.at(400).barline(5);
        for (size_t i = 0; i < c.words.size(); ++i) {
            const int x = 80 + 12 * static_cast<int>(i);
            const int w = DrawnTextWidth(font, c.words[i]);
            b.at(c.above ? x : x - w / 2).textAt(c.words[i], y, ObjectType::Text, 2);
        }
        auto score = b.build();
        RecordingDialogs ui;
        NeatenNotices notices;
        ASSERT_TRUE(NeatenSystem(*score, 1, NeatenSettings{}, ui, notices, DefaultMetrics())) << c.name;
        const std::vector<int> notes = noteXs(*score, 1);
        const LineOfWords line = wordsAt(*score, 1, y);
        ASSERT_EQ(line.spans.size(), c.words.size()) << c.name;
        for (size_t i = 0; i < line.spans.size(); ++i) {
            const auto [left, right] = line.spans[i];
            if (c.above)
                EXPECT_EQ(left, notes[i]) << c.name << " " << c.words[i];
            else
                EXPECT_NEAR((left + right) / 2.0, notes[i], 1) << c.name << " " << c.words[i];
            if (i > 0) EXPECT_GE(left - line.spans[i - 1].second, 5) << c.name << " " << c.words[i];
        }
    }
}

// A hyphen between two syllables stands in the middle of the gap between them when the neaten can
// make room for it; in a system too full for that it is left out rather than drawn through a
// syllable ("derschö-nen").
TEST(Neaten, AHyphenStandsBetweenItsSyllablesOrIsLeftOut) {
    for (const bool full : {false, true}) {
        test::ScoreBuilder b;
        b.system(1).at(30).clef(0).at(50).time(4, 4);
        const int y = b.score().staves[1].Ycoord + 44;
        const char* syllables[] = {"wun", "der", "sch\xF6", "nen", "Mo", "nat", "Mai"};
        for (int i = 0; i < 7; ++i) b.at(80 + 14 * i).note(0, 4);
        b.at(full ? 190 : 600).barline(5);
        const FontRecord& font = b.score().fonts[1];
        for (int i = 0; i < 7; ++i) {
            const int x = 80 + 14 * i;
            const int w = DrawnTextWidth(font, syllables[i]);
            b.at(x - w / 2).textAt(syllables[i], y, ObjectType::Text);
            // Hyphens inside the words, set just after each syllable as the imports do.
            if (i != 1 && i != 5 && i != 6) b.at(x - w / 2 + w + 1).textAt("-", y, ObjectType::Text);
        }
        if (full) b.score().staves[1].RightX = 190;
        auto score = b.build();
        ASSERT_EQ(wordsAt(*score, 1, y).hyphens, 4);
        RecordingDialogs ui;
        NeatenNotices notices;
        ASSERT_TRUE(NeatenSystem(*score, 1, NeatenSettings{}, ui, notices, DefaultMetrics())) << full;
        const LineOfWords line = wordsAt(*score, 1, y);
        ASSERT_EQ(line.spans.size(), 7u) << full;
        const Stave& st = score->staves[1];
        const int dash = DrawnTextWidth(font, "-");
        if (full) {
            EXPECT_EQ(line.hyphens, 0);
            continue;
        }
        EXPECT_EQ(line.hyphens, 4);
        for (int k = 1; k <= st.Nobjec; ++k) {
            const ScoreObject& o = st.Objects[k];
            if (o.Type != ObjectType::Text || o.text.Piece.str() != "-") continue;
            // Between the syllable that ends before it and the one that starts after it, clear of
            // both and as far from either.
            int before = -100000, after = 100000;
            for (const auto& [l, r] : line.spans) {
                if (r <= o.X) before = std::max(before, r);
                if (l >= o.X + dash) after = std::min(after, l);
            }
            EXPECT_GE(o.X - before, 3);
            EXPECT_GE(after - (o.X + dash), 3);
            EXPECT_NEAR(o.X - before, after - (o.X + dash), 1);
        }
    }
}

} // namespace
} // namespace nv
