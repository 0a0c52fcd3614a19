// Note entry from the keyboard: where objects land, their pitches, durations and chords, the
// signatures and barlines, and the refusals.
#include <gtest/gtest.h>

#include "editcore/entry_rules.h"
#include "editcore/new_score.h"
#include "editcore/ring_undo.h"
#include "key_script.h"
#include "model/score.h"
#include "model/strings.h"

namespace nv::test {
namespace {

using editcore::EditMode;

struct Entry : ::testing::Test {
    Harness h;
    void open(int staves = 1, int level = 3) {
        h.options.userLevel = level;
        h.documents.toLoad = LetterScore(staves);
        ASSERT_TRUE(h.open());
        // Crotchets with automatic stems, as the checks assume.
        Keys(h, {"4", "I"});
    }
    const Stave& stave(int s = 1) { return h->score()->staves[s]; }
    const ScoreObject& obj(int slot, int s = 1) { return stave(s).Objects[slot]; }
};

TEST(EntryRules, LetterPitchIsTheNearestOfItsName) {
    struct Case {
        int clef;
        char letter;
        int reference;
        int pitch;
    } cases[] = {
        {Treble, 'C', 0, 1}, {Treble, 'F', 0, -3},    {Treble, 'G', 0, -2},    {Treble, 'A', 3, 6},
        {Treble, 'H', 0, 0}, {Bass, 'D', 0, 0},       {Bass, 'C', 0, -1},      {Alto, 'C', 0, 0},
        {Tenor, 'A', 0, 0},  {Treble, 'B', -20, -21}, {Percussion, 'C', 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(editcore::PitchOfLetter(c.clef, c.letter, c.reference), c.pitch)
            << "clef " << c.clef << " letter " << c.letter << " from " << c.reference;
}

TEST_F(Entry, ClefAndThreeNotesLandWhereTheSpacingPutsThem) {
    open();
    Keys(h, {"^Q", "Space", "c", "Space", "d", "Space", "e", "Space"});
    ASSERT_EQ(stave().Nobjec, 4);
    EXPECT_EQ(obj(1).Type, ObjectType::Clef);
    EXPECT_EQ(obj(1).X, 37);
    const int xs[] = {61, 87, 113};
    for (int i = 0; i < 3; ++i) {
        const ScoreObject& n = obj(2 + i);
        EXPECT_EQ(n.X, xs[i]);
        EXPECT_EQ(n.note.Pitch, 1 + i);
        EXPECT_EQ(n.Y, 50 - 4 * i);
        EXPECT_EQ(n.note.Duration, 3);
        EXPECT_EQ(n.note.Stem, 1);
    }
    EXPECT_EQ(h.state().CursorX, 139);
    EXPECT_FALSE(h.state().ProvisionalPending);
    EXPECT_TRUE(h.state().Modified);
}

TEST_F(Entry, RepeatedLettersShortenAndShiftLengthens) {
    open();
    Keys(h, {"f"});
    EXPECT_EQ(h->score()->staves[1].Objects[1].note.Pitch, -3);
    Keys(h, {"Esc"});
    h->score()->staves[1].LastPitch = 3;
    Keys(h, {"a"});
    EXPECT_EQ(stave().Objects[stave().Nobjec].note.Pitch, 6);
    Keys(h, {"Esc", "Space", "c", "c", "c"});
    EXPECT_EQ(stave().Objects[stave().Nobjec].note.Duration, 5);
    Keys(h, {"C"});
    EXPECT_EQ(stave().Objects[stave().Nobjec].note.Duration, 4);
}

TEST_F(Entry, NotesAtOnePlaceMakeAChordAnOctaveApartWhenTheyWouldClash) {
    open();
    Keys(h, {"c", "Enter", "e", "Enter", "c", "Enter"});
    ASSERT_EQ(stave().Nobjec, 3);
    std::vector<int> pitches;
    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(obj(k).X, 37);
        pitches.push_back(obj(k).note.Pitch);
    }
    std::sort(pitches.begin(), pitches.end());
    EXPECT_EQ(pitches, (std::vector<int>{1, 3, 8}));
}

TEST_F(Entry, KeySignatureCountWrapsFromSevenSharpsToSevenFlats) {
    open();
    for (int i = 0; i < 8; ++i) Keys(h, {"K"});
    Keys(h, {"Enter"});
    ASSERT_EQ(stave().Nobjec, 1);
    EXPECT_EQ(obj(1).Type, ObjectType::Keysig);
    EXPECT_EQ(static_cast<int8_t>(obj(1).Data[0]), -7);
}

TEST_F(Entry, AnAccidentalWithSpaceIsFollowedByItsNote) {
    open();
    Keys(h, {"c", "s", "Space", "Enter"});
    ASSERT_EQ(stave().Nobjec, 2);
    EXPECT_EQ(obj(1).Type, ObjectType::Accidental);
    EXPECT_EQ(obj(1).Data[1], 1);
    EXPECT_EQ(static_cast<int8_t>(obj(1).Data[0]), 1);
    EXPECT_EQ(obj(2).Type, ObjectType::Note);
    EXPECT_EQ(obj(2).note.Pitch, 1);
    EXPECT_EQ(obj(1).X, obj(2).X);
}

TEST_F(Entry, BarlinesGoToTheTopStaveAndNotesStayOnThePaper) {
    open(2, 2);
    Keys(h, {"PgDn"});
    ASSERT_EQ(h.state().CurrentStave, 2);
    Keys(h, {"/", "Enter"});
    EXPECT_EQ(stave(1).Nobjec, 1);
    EXPECT_EQ(stave(1).Objects[1].Type, ObjectType::Barline);
    EXPECT_EQ(stave(2).Nobjec, 0);
    // The barline's stave was kept for undo, not the stave the cursor is on.
    ASSERT_FALSE(h.undo.snapshots.empty());
    EXPECT_EQ(h.undo.snapshots.back(), (std::pair{1, 1}));

    Keys(h, {"PgUp", "Space", "c", "Up"});
    EXPECT_EQ(stave(1).Objects[stave(1).Nobjec].note.Pitch, 8);
    Keys(h, {"Up"});
    EXPECT_EQ(stave(1).Objects[stave(1).Nobjec].note.Pitch, 8);
    EXPECT_TRUE(h.sawText(std::string(MessageText(msg::NoteOffPaper))));
}

TEST_F(Entry, TimeSignatureCopiesSkipStavesThatHaveOneNearby) {
    open(3, 2);
    // Stave 3 already has a time signature 10 units to the right of the cursor.
    Keys(h, {"PgDn", "PgDn"});
    h.dialogs.timesigs.answers.push_back([](editcore::TimesigAttributes& a) {
        a.kind = 0;
        a.upper = 3;
        a.lower = "4";
        return true;
    });
    for (int i = 0; i < 10; ++i) Keys(h, {"Right"});
    h.ui.script({Answer::No});
    Keys(h, {"^T", "Enter"});
    Keys(h, {"PgUp", "PgUp"});
    for (int i = 0; i < 10; ++i) Keys(h, {"Left"});
    h.dialogs.timesigs.answers.push_back([](editcore::TimesigAttributes& a) {
        a.upper = 6;
        a.lower = "8";
        return true;
    });
    h.ui.script({Answer::Yes});
    Keys(h, {"^T", "Enter"});
    EXPECT_EQ(stave(1).Objects[1].Data[0], 6);
    ASSERT_EQ(stave(2).Nobjec, 1);
    EXPECT_EQ(stave(2).Objects[1].Data[1], 8);
    EXPECT_EQ(stave(3).Nobjec, 1);
    EXPECT_EQ(stave(3).Objects[1].Data[0], 3);
    EXPECT_TRUE(h.sawText("Stave 3 already contains a time signature at (or close to) this position.\n\n"
                          "Time signature not added."));
}

TEST_F(Entry, SmallStavesTakeNoNotesAndBadTimeSignaturesAreRefused) {
    open(1, 2);
    Keys(h, {"+", "c"});
    EXPECT_EQ(stave().Nobjec, 0);
    EXPECT_TRUE(h.sawText(std::string(MessageText(msg::NoNotesOnSmallStave))));
    Keys(h, {"+"});
    h.dialogs.timesigs.answers.push_back([](editcore::TimesigAttributes& a) {
        a.lower = "Q";
        return true;
    });
    Keys(h, {"^T"});
    EXPECT_TRUE(h.sawText(std::string(MessageText(msg::BadLowerNumber))));
    Keys(h, {"Esc"});
    EXPECT_EQ(stave().Nobjec, 0);
    // A numerator its byte cannot hold is refused rather than wrapped to 0.
    h.dialogs.timesigs.answers.push_back([](editcore::TimesigAttributes& a) {
        a.kind = 0;
        a.upper = 256;
        a.lower = "4";
        return true;
    });
    Keys(h, {"^T"});
    EXPECT_TRUE(h.sawText(std::string(MessageText(msg::TimesigTooLarge))));
    Keys(h, {"Esc"});
    EXPECT_EQ(stave().Nobjec, 0);
}

TEST_F(Entry, KeysChangeThePendingNote) {
    open();
    struct Case {
        std::vector<std::string> keys;
        int duration, dots, emphasis, stacc, size, stem, head;
    } cases[] = {
        {{"c", "5"}, 4, 0, 0, 0, 0, 3, 0},      {{"c", "."}, 3, 1, 0, 0, 0, 3, 0},
        {{"c", ".", "."}, 3, 0, 0, 0, 0, 3, 0}, {{"c", "-", "-"}, 3, 0, 4, 0, 0, 3, 0},
        {{"c", ">", ">"}, 3, 0, 5, 0, 0, 3, 0}, {{"c", "'", "'"}, 3, 0, 0, 3, 0, 3, 0},
        {{"c", "%"}, 4, 0, 0, 0, 5, 3, 0},      {{"c", "J"}, 3, 0, 0, 0, 0, 0, 0},
        {{"c", "0"}, 3, 0, 0, 0, 1, 3, 0},      {{"c", "^X"}, 3, 0, 0, 0, 0, 3, 1},
    };
    for (const Case& c : cases) {
        Keys(h, {"4", "I"});
        if (h->score()->staves[1].SizeCode) Keys(h, {"+"});
        for (const std::string& k : c.keys) Keys(h, {k});
        const NoteData& n = stave().Objects[stave().Nobjec].note;
        EXPECT_EQ(n.Duration, c.duration) << c.keys.back();
        EXPECT_EQ(n.Dots, c.dots) << c.keys.back();
        EXPECT_EQ(n.Emphasis, c.emphasis) << c.keys.back();
        EXPECT_EQ(n.Stacc, c.stacc) << c.keys.back();
        EXPECT_EQ(n.Size, c.size) << c.keys.back();
        EXPECT_EQ(n.Stem, c.stem) << c.keys.back();
        EXPECT_EQ(n.Head, c.head) << c.keys.back();
        Keys(h, {"Esc"});
        // "0" made small the default; back to normal for the next case.
        if (c.keys.back() == "0") Keys(h, {"0"});
    }
    EXPECT_EQ(stave().Nobjec, 0);
}

TEST_F(Entry, RestsTiesAndBeamsFromTheKeys) {
    open();
    Keys(h, {"z", "Up", "Space"});
    EXPECT_TRUE(obj(1).note.Rest);
    EXPECT_EQ(obj(1).note.Pitch, 2);
    // Two quavers beamed by Backspace, the second tied to a third.
    Keys(h, {"5", "c", "Space", "d", "BS", "Space", "d", "T", "Space"});
    ASSERT_EQ(stave().Nobjec, 4);
    EXPECT_EQ(obj(3).note.BeamBack, 2);
    EXPECT_EQ(obj(2).note.BeamOn, 3);
    EXPECT_EQ(obj(4).note.TieLeft, 3);
    EXPECT_EQ(obj(3).note.TieRight, 4);
    EXPECT_EQ(obj(4).note.TieOver, 1);
}

TEST_F(Entry, AStaveFullOfObjectsTakesNoGreyObject) {
    open(1, 2);
    Stave& st = h->score()->staves[1];
    for (int k = 1; k <= kMaxEditObjects; ++k) {
        st.Objects[k] = EmptyObject();
        st.Objects[k].Type = ObjectType::Barline;
        st.Objects[k].X = static_cast<int16_t>(500 + k);
        st.Objects[k].Y = static_cast<int16_t>(st.Ycoord);
    }
    st.Nobjec = kMaxEditObjects;
    Keys(h, {"c", "s", "~", "/"});
    EXPECT_EQ(st.Nobjec, kMaxEditObjects);
    EXPECT_FALSE(h.state().ProvisionalPending);
    EXPECT_TRUE(h.sawText(std::string(MessageText(msg::StaveTooComplex))));
}

TEST_F(Entry, PendingObjectsBlockUndoAndSaving) {
    h.realUndo = std::make_unique<RingUndo>(h.ui, 100);
    open(1, 2);
    Keys(h, {"c", "Space", "d"});
    Keys(h, {"^Z"});
    EXPECT_TRUE(h.state().ProvisionalPending);
    EXPECT_EQ(stave().Nobjec, 2);
    h->Execute(editcore::Act::Save);
    EXPECT_EQ(h.documents.saves, 0);
    Keys(h, {"Esc", "^Z"});
    EXPECT_EQ(stave().Nobjec, 0);
}

} // namespace
} // namespace nv::test

namespace nv::test {
namespace {

// Slurs and dots as a musician types them: a slur from a note whose stem is left to the program
// goes to the note before it, whichever way that note's stem points; a dot typed on each note of
// a chord leaves each with one.
TEST_F(Entry, SlursGoToTheNoteBeforeAndChordsTakeTheDotsTyped) {
    struct Case {
        const char* name;
        bool threeDot;
        std::vector<std::string> keys;
        std::vector<int> dots; // of the notes at the cursor's first place, low to high
    } cases[] = {
        {"a dot on each note",
         false,
         {"3", "d", ".", "Enter", "f", ".", "Enter", "a", ".", "Space"},
         {1, 1, 1}},
        {"a dot on each note, three dots allowed",
         true,
         {"3", "d", ".", "Enter", "f", ".", "Enter", "a", ".", "Space"},
         {1, 1, 1}},
        {"the chord's dot taken over", true, {"3", "d", ".", "Enter", "f", "Enter", "a", "Space"}, {1, 1, 1}},
        {"a dot typed later dots the chord",
         true,
         {"3", "d", "Enter", "f", ".", "Enter", "a", "Space"},
         {1, 1, 1}},
        {"two dots typed", true, {"3", "d", ".", ".", "Enter", "f", ".", ".", "Space"}, {2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness one;
        one.options.userLevel = 3;
        one.options.threeDot = c.threeDot;
        one.documents.toLoad = LetterScore(1);
        ASSERT_TRUE(one.open());
        Keys(one, {"4", "I"});
        for (const std::string& k : c.keys) Keys(one, {k});
        const Stave& st = one->score()->staves[1];
        std::vector<std::pair<int, int>> chord; // (pitch, dots)
        for (int k = 1; k <= st.Nobjec; ++k)
            if (st.Objects[k].isNote() && st.Objects[k].X == 37)
                chord.push_back({st.Objects[k].note.Pitch, st.Objects[k].note.Dots});
        std::sort(chord.begin(), chord.end());
        std::vector<int> dots;
        for (auto [pitch, d] : chord) dots.push_back(d);
        EXPECT_EQ(dots, c.dots);
    }

    // 4 b space 5 a u space, after a dotted A and a barline: the slur joins the B to the A.
    open();
    Keys(h, {"4", "a", ".", "Space", "/", "Space", "b", "Space", "5", "a", "u", "Space"});
    int dottedA = 0, b = 0, a = 0;
    for (int k = 1; k <= stave().Nobjec; ++k) {
        const ScoreObject& o = obj(k);
        if (!o.isNote()) continue;
        if (o.note.Dots)
            dottedA = k;
        else if (o.note.Duration == 3)
            b = k;
        else
            a = k;
    }
    ASSERT_TRUE(dottedA && b && a);
    EXPECT_EQ(obj(a).note.TieLeft, b);
    EXPECT_EQ(obj(b).note.TieRight, a);
    EXPECT_EQ(obj(dottedA).note.TieRight, 0);
    // A stem set by hand keeps the slur in its voice: a down-stemmed note skips the up-stemmed one.
    Keys(h, {"4", "P", "d", "Space", "J", "e", "Space", "P", "f", "U", "Space"});
    int d = 0, f = 0;
    for (int k = 1; k <= stave().Nobjec; ++k) {
        if (!obj(k).isNote() || obj(k).note.Duration != 3) continue;
        if (obj(k).note.Pitch == 2) d = k;
        if (obj(k).note.Pitch == 4) f = k;
    }
    ASSERT_TRUE(d && f);
    EXPECT_EQ(obj(f).note.TieLeft, d);
}

// Quavers and shorter are beamed by the beat as they are completed.
TEST_F(Entry, QuaversAreBeamedByTheBeatAsTheyAreEntered) {
    struct Case {
        const char* name;
        int numerator, denominator; // 0: no time signature (the crotchet pulse)
        bool autoBeam;
        std::vector<std::string> keys;
        std::string beamedOn; // per note or rest, in order: '1' beamed on to the next
    } cases[] = {
        {"4/4 in crotchet beats",
         4,
         4,
         true,
         {"5", "c", "Space", "d", "Space", "e", "Space", "f", "Space"},
         "1010"},
        {"6/8 in dotted crotchets",
         6,
         8,
         true,
         {"5", "c", "Space", "d", "Space", "e", "Space", "f", "Space", "g", "Space", "a", "Space"},
         "110110"},
        {"2/2 in minims", 2, 2, true, {"5", "c", "Space", "d", "Space", "e", "Space", "f", "Space"}, "1110"},
        {"no time signature", 0, 0, true, {"5", "c", "Space", "d", "Space", "e", "Space"}, "100"},
        {"a rest breaks the beam",
         4,
         4,
         true,
         {"5", "c", "Space", "z", "Space", "d", "Space", "e", "Space"},
         "0010"},
        {"a crotchet is never beamed", 4, 4, true, {"5", "c", "Space", "4", "d", "Space"}, "00"},
        {"semiquavers fill their beat",
         4,
         4,
         true,
         {"6", "c", "Space", "d", "Space", "e", "Space", "f", "Space", "g", "Space"},
         "11100"},
        {"a barline ends the beam",
         3,
         8,
         true,
         {"5", "c", "Space", "d", "Space", "/", "Space", "e", "Space"},
         "100"},
        {"unbeamed by hand", 4, 4, true, {"5", "c", "Space", "d", "BS", "BS", "Space"}, "00"},
        {"beamed by hand over the beat",
         4,
         4,
         true,
         {"5", "c", "Space", "d", "Space", "e", "BS", "Space"},
         "110"},
        {"the option off", 4, 4, false, {"5", "c", "Space", "d", "Space"}, "00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness one;
        one.options.autoBeam = c.autoBeam;
        one.options.userLevel = 3;
        auto score = LetterScore(1);
        if (c.numerator) {
            ScoreObject& t = score->staves[1].Objects[1];
            t = EmptyObject();
            t.Type = ObjectType::Timesig;
            t.X = 30;
            t.Y = score->staves[1].Ycoord;
            t.timesig.Numerator = static_cast<uint8_t>(c.numerator);
            t.timesig.Denominator = static_cast<uint8_t>(c.denominator);
            score->staves[1].Nobjec = 1;
        }
        one.documents.toLoad = std::move(score);
        ASSERT_TRUE(one.open());
        Keys(one, {"4", "I"});
        for (const std::string& k : c.keys) Keys(one, {k});
        std::string beamedOn;
        std::vector<int> stems;
        const Stave& st = one->score()->staves[1];
        for (int k = 1; k <= st.Nobjec; ++k) {
            const NoteData& n = st.Objects[k].note;
            if (st.Objects[k].Type != ObjectType::Note) continue;
            beamedOn += n.BeamOn ? '1' : '0';
            if (n.BeamOn || n.BeamBack) stems.push_back(n.Stem);
        }
        EXPECT_EQ(beamedOn, c.beamedOn);
        // The stems of a beam point one way.
        if (!stems.empty())
            EXPECT_EQ(std::count(stems.begin(), stems.end(), stems.front()), std::ssize(stems));
    }
}

} // namespace
} // namespace nv::test

namespace nv::test {
namespace {

// In a score laid out with its bars, a bar typed full sends the cursor past its barline into the
// next bar, and the last bar of a system to the first bar of the same stave on the next system.
TEST(EntryInBars, AFullBarSendsTheCursorOnIntoTheNextBar) {
    struct Case {
        const char* time;
        std::vector<std::string> bar; // the keys that fill one bar
    } cases[] = {
        {"6/8", {"4", "d", ".", "Space", "5", "e", "Space", "f", "Space", "g", "Space"}},
        // A chord fills its time once; a rest fills the bar as a note does.
        {"4/4", {"3", "c", "Enter", "e", "Space", "4", "g", "Space", "z", "Space"}},
        {"3/4", {"3", "c", ".", "Space"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        Harness h;
        editcore::NewScoreChoices choices;
        choices.ensemble = "voice-piano";
        choices.bars = 12;
        ASSERT_TRUE(editcore::ParseTimeSignature(c.time, choices));
        std::string error;
        // Opened as the New score dialog opens it: the cursor after the clef, key and time, so
        // that the first bar's notes stand under its time signature.
        h.newScore = true;
        h.documents.prepared = editcore::BuildNewScore(choices, {}, DefaultMetrics(), error);
        ASSERT_TRUE(h.open("NONAME1.NVL"));
        ASSERT_EQ(h.state().CursorX, editcore::FirstBarX(*h->score(), 1, DefaultMetrics()));
        const Stave& voice = h->score()->staves[1];
        std::vector<int> bars;
        for (int k = 1; k <= voice.Nobjec; ++k)
            if (voice.Objects[k].Type == ObjectType::Barline) bars.push_back(int(voice.Objects[k].X));
        ASSERT_GE(bars.size(), 2u);
        // Until the bar is full the cursor stays in it; the note that fills it takes the cursor
        // past the barline.
        for (size_t i = 0; i + 1 < c.bar.size(); ++i) Keys(h, {c.bar[i]});
        EXPECT_LT(h.state().CursorX, bars[0]);
        Keys(h, {"Space"});
        EXPECT_GT(h.state().CursorX, bars[0]);
        // Every bar of the first system filled: the cursor goes on to the voice's stave of the
        // second system, into its first bar, and the next note stands there.
        for (size_t b = 1; b < bars.size(); ++b)
            for (const std::string& k : c.bar) Keys(h, {k});
        ASSERT_EQ(h.state().CurrentStave, 4);
        const int first = editcore::FirstBarX(*h->score(), 4, DefaultMetrics());
        EXPECT_EQ(h.state().CursorX, first);
        Keys(h, {"a", "Space"});
        const Stave& next = h->score()->staves[4];
        int noteX = 0, barX = 0;
        for (int k = 1; k <= next.Nobjec; ++k) {
            if (next.Objects[k].isNote()) noteX = int(next.Objects[k].X);
            if (next.Objects[k].Type == ObjectType::Barline && !barX) barX = int(next.Objects[k].X);
        }
        EXPECT_GE(noteX, first);
        EXPECT_LT(noteX, barX);
    }
}

} // namespace
} // namespace nv::test
