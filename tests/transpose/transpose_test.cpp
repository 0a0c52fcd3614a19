// Transposition: neighbour keys, respelt accidentals and chord names, octave moves, clef changes,
// the refusals; and the performance as the oracle that every note sounds exactly the distance
// moved.
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "model/extent.h"
#include "model/score.h"
#include "model/strings.h"
#include "model/user_dialogs.h"
#include "playback/perform.h"
#include "support/score_builder.h"
#include "transpose/transpose.h"

namespace nv::test {
namespace {

// Stands in for the undo hooks: every range of staves that DoTranspose asks to save is appended
// here, in call order, so tests can check which staves the undo record spans, and that a refused
// or cancelled run asks for none.
class CountingHooks : public TransposeHooks {
public:
    void saveStaves(int first, int last) override { saved.push_back({first, last}); }
    std::vector<std::pair<int, int>> saved;
};

// The sounding keys of the whole piece, in performance order.
std::vector<int> SoundingKeys(const Score& score) {
    // Performs the whole piece from stave 1 through the last stave of the system holding stave 1,
    // timing only and quiet, then keeps just the sounding notes: items of kind 0 that are not
    // markers, rests or silent.
    PerformInput in;
    in.firstStave = 1;
    in.lastStave = score.staves.SystemOf(1).last;
    in.rangeKind = WholePiece;
    in.toEnd = true;
    in.timingOnly = true;
    in.quiet = true;
    RecordingDialogs ui;
    Performance perf;
    // A failed performance is recorded as a test failure, but the keys gathered so far, possibly
    // none, are still returned.
    EXPECT_TRUE(Perform(score, in, ui, perf));
    std::vector<int> keys;
    for (const PerformanceItem& it : perf.items)
        if (it.Kind == 0 && !it.IsMarker && !it.Note.Rest && !it.Silent) keys.push_back(it.MidiNote);
    return keys;
}

// kNoClefChange as the default leaves clefs alone, so the request only shifts pitch.
TransposeSetup Request(int distance, TransposeExtent extent = TransposeExtent::Score,
                       int clef = kNoClefChange) {
    TransposeSetup s;
    s.distance = distance;
    s.extent = extent;
    s.clef = clef;
    return s;
}

bool SawDoubleError(const RecordingDialogs& ui) {
    // rfind with position 0 is a prefix test: only texts that begin with the error heading count.
    for (const auto& e : ui.entries())
        if (e.text.rfind("Transposition error\n", 0) == 0) return true;
    return false;
}

// Objects are numbered from 1 to Nobjec; returns nullptr when the stave holds no object of the
// type.
const ScoreObject* FirstOf(const Stave& st, ObjectType type) {
    for (int k = 1; k <= st.Nobjec; ++k)
        if (st.Objects[k].Type == type) return &st.Objects[k];
    return nullptr;
}

int8_t KeyOf(const Stave& st) {
    // Dereferences FirstOf's result without a check, so the stave must hold a key signature;
    // Data[0] is read as signed because flat keys are negative (E flat major is -3 elsewhere in
    // these tests).
    return static_cast<int8_t>(FirstOf(st, ObjectType::Keysig)->Data[0]);
}

TEST(NeighbourKeys, EveryKeyMovesItsTonicOneSemitone) {
    // The tonic of a major key of k sharps is 7k semitones above C.
    auto tonic = [](int k) { return ((7 * k) % 12 + 12) % 12; };
    for (int k = -7; k <= 7; ++k) {
        for (int dir : {1, -1}) {
            // Each of the 15 keys, one semitone up and down, must land on another of the 15 keys,
            // with its tonic one semitone away.
            const int next = NeighbourKey(k, dir);
            EXPECT_GE(next, -7);
            EXPECT_LE(next, 7);
            EXPECT_EQ(tonic(next), (tonic(k) + dir + 12) % 12) << "key " << k << " dir " << dir;
        }
    }
    EXPECT_EQ(NeighbourKey(0, 1), -5); // C to D flat, never C sharp
    EXPECT_EQ(NeighbourKey(2, -1), -5);
    EXPECT_EQ(NeighbourKey(-1, 1), -6);
}

TEST(ChordNames, RootsMoveBySemitone) {
    // These two characters stand for the sharp and flat signs inside chord texts.
    const std::string sharp(1, '\x1b'), flat(1, '\x1d');
    struct Case {
        std::string in;
        int dir;
        std::string out;
    } cases[] = {
        {"B" + flat + "7", 1, "B7"},
        {"F", 1, "F" + sharp},
        {"G", -1, "F" + sharp},
        {"Am7/G", 1, "B" + flat + "m7/A" + flat},
        {"C" + sharp + "dim", -1, "Cdim"},
        {"E" + sharp, 1, "F" + sharp},
        {"C" + flat, -1, "B" + flat},
        {"x ", 1, "x "}, // a space of the text's own stays
        {"ABCDEFGABC", 1, "B" + flat + "CD" + flat + "E" + flat + "FF" + sharp}, // cut to 10
    };
    // Each case applies TransposeChordText once, one semitone in the given direction.
    for (const Case& c : cases) EXPECT_EQ(TransposeChordText(c.in, c.dir), c.out) << c.in;
}

TEST(SemitoneStep, CMajorUpTwoGoesByDFlat) {
    ScoreBuilder b;
    b.system(1).clef(Treble).key(0).accidentalAt(-3, 1).note(-3).note(0);
    auto score = b.build();
    Stave& st = score->staves[1];
    const ScoreObject* acc = FirstOf(st, ObjectType::Accidental);
    StepReport report;
    // One semitone up from C major gives D flat major (-5 flats); the note moves one letter, from
    // position -3 to -2, and its accidental is respelt for the new letter.
    TransposeStaveStep(st, 1, report);
    EXPECT_EQ(KeyOf(st), -5);
    EXPECT_EQ(static_cast<int8_t>(acc->Data[0]), -2); // F sharp became G natural
    EXPECT_EQ(static_cast<int8_t>(acc->Data[1]), 0);
    EXPECT_EQ(FirstOf(st, ObjectType::Note)->note.Pitch, -2);
    // A second semitone up reaches D major (2 sharps) by the same letters: positions stay at -2
    // and only the accidental kind changes. The report gathers both steps.
    TransposeStaveStep(st, 1, report);
    EXPECT_EQ(KeyOf(st), 2);
    EXPECT_EQ(static_cast<int8_t>(acc->Data[0]), -2); // and then G sharp
    EXPECT_EQ(static_cast<int8_t>(acc->Data[1]), 1);
    EXPECT_EQ(FirstOf(st, ObjectType::Note)->note.Pitch, -2);
    EXPECT_EQ(report.doubleErrors, 0);
}

TEST(SemitoneStep, EFlatMajorDownOneGivesDMajorWithAccidentalsRaised) {
    ScoreBuilder b;
    b.system(1).clef(Treble).key(-3).accidentalAt(2, 0).note(2).accidentalAt(1, 0).note(1);
    auto score = b.build();
    Stave& st = score->staves[1];
    const int y = FirstOf(st, ObjectType::Note)->Y;
    StepReport report;
    // Down a semitone from E flat major (-3) gives D major (2 sharps); each written letter moves
    // down one position.
    TransposeStaveStep(st, -1, report);
    EXPECT_EQ(KeyOf(st), 2);
    const ScoreObject* acc = FirstOf(st, ObjectType::Accidental);
    EXPECT_EQ(static_cast<int8_t>(acc->Data[1]), 1); // D natural becomes C sharp
    EXPECT_EQ(static_cast<int8_t>(acc->Data[0]), 1);
    EXPECT_EQ(FirstOf(st, ObjectType::Note)->note.Pitch, 1);
    // C to B is a semitone by the letter alone: C natural becomes B natural.
    EXPECT_EQ(static_cast<int8_t>(st.Objects[st.Nobjec - 1].Data[1]), 0);
    EXPECT_EQ(static_cast<int8_t>(st.Objects[st.Nobjec - 1].Data[0]), 0);
    // One stave position down adds 4 to Y, so Y grows downwards.
    EXPECT_EQ(FirstOf(st, ObjectType::Note)->Y, y + 4);
}

// Every key, every letter, single accidentals of every kind: for every distance the sounding
// notes move by exactly that distance, unless an accidental could not be respelt.
// Every key on a clef of its own, every letter; explicit naturals, or sharps and flats as well.
std::unique_ptr<Score> EveryKeyScore(bool sharpsAndFlats) {
    // One single-stave system per key from -7 to 7. C++ % keeps the sign, so negative keys give 0
    // (Bass) or a negative remainder (Alto), never Treble: key -7 has -7 % 3 = -1 and goes on an
    // alto clef.
    ScoreBuilder b;
    for (int key = -7; key <= 7; ++key) {
        b.system(1).clef(key % 3 == 0 ? Bass : key % 3 == 1 ? Treble : Alto).key(key).time(4, 4);
        for (int p = -5; p <= 5; ++p) {
            // The +20 keeps the sum non-negative, since p + key is at least -12, so an accidental
            // falls on every fourth letter; its kind ((p + key + 40) % 3) - 1 runs through -1, 0
            // and 1.
            if ((p + key + 20) % 4 == 0) b.accidentalAt(p, sharpsAndFlats ? ((p + key + 40) % 3) - 1 : 0);
            b.note(p);
            // (p + 6) % 4 == 3 for p = -3, 1 and 5, so a barline follows the third, seventh and
            // eleventh notes; the one after p = 5 is followed by the closing barline below.
            if ((p + 6) % 4 == 3) b.barline();
        }
        b.barline();
    }
    return b.build();
}

TEST(Transpose, EveryDistanceMovesEverySoundingNoteByExactlyThatDistance) {
    for (bool sharpsAndFlats : {false, true}) {
        const std::vector<int> before = SoundingKeys(*EveryKeyScore(sharpsAndFlats));
        ASSERT_GT(before.size(), 100u);
        int checked = 0;
        for (int d = -24; d <= 24; ++d) {
            if (d == 0) continue;
            // A fresh score for each distance, because DoTranspose changes the score in place.
            auto score = EveryKeyScore(sharpsAndFlats);
            RecordingDialogs ui;
            CountingHooks hooks;
            ASSERT_EQ(DoTranspose(*score, Request(d), ui, hooks, DefaultMetrics()), TransposeResult::Changed)
                << d;
            // A run that reports a double accidental has not moved every note exactly, so it is
            // left out of the count rather than compared.
            if (SawDoubleError(ui)) continue;
            ++checked;
            const std::vector<int> after = SoundingKeys(*score);
            ASSERT_EQ(after.size(), before.size()) << d;
            for (size_t i = 0; i < before.size(); ++i)
                ASSERT_EQ(after[i], before[i] + d) << "distance " << d << " note " << i;
        }
        // Sharps and flats run into double sharps and flats on longer walks; naturals never do.
        EXPECT_GE(checked, sharpsAndFlats ? 4 : 48);
    }
}

TEST(Transpose, OctaveLeavesKeysAndMovesSevenSteps) {
    for (int d : {12, -12}) {
        ScoreBuilder b;
        b.system(1).clef(Treble).key(-2).accidentalAt(2, -1).note(2);
        auto score = b.build();
        RecordingDialogs ui;
        CountingHooks hooks;
        ASSERT_EQ(DoTranspose(*score, Request(d), ui, hooks, DefaultMetrics()), TransposeResult::Changed);
        // An octave keeps the key (-2 stays -2) and moves both the note and its accidental's stave
        // position by seven letters.
        const Stave& st = score->staves[1];
        EXPECT_EQ(KeyOf(st), -2);
        EXPECT_EQ(FirstOf(st, ObjectType::Note)->note.Pitch, 2 + (d > 0 ? 7 : -7));
        EXPECT_EQ(static_cast<int8_t>(FirstOf(st, ObjectType::Accidental)->Data[0]), 2 + (d > 0 ? 7 : -7));
    }
}

TEST(ClefChange, KeepsTheSoundAndReplacesLaterClefs) {
    auto make = [] {
        ScoreBuilder b;
        b.system(1)
            .clef(Treble)
            .key(1)
            .accidentalAt(0, -1)
            .note(0)
            .note(-3)
            .clef(Bass)
            .note(2)
            .clef(Treble)
            .note(4);
        return b.build();
    };
    const std::vector<int> before = SoundingKeys(*make());

    auto bass = make();
    // Changing to bass rewrites written positions while the performance stays note for note the
    // same.
    ChangeClefs(bass->staves[1], Bass, false);
    const Stave& st = bass->staves[1];
    EXPECT_EQ(FirstOf(st, ObjectType::Note)->note.Pitch, 12); // the middle-line B, still B
    EXPECT_EQ(SoundingKeys(*bass), before);

    auto treble = make();
    // Changing to treble rewrites the later bass clef as treble; the treble clef after it then
    // repeats the clef already in force and becomes a Nothing object.
    ChangeClefs(treble->staves[1], Treble, false);
    std::vector<int> clefs;
    int nothings = 0;
    for (int k = 1; k <= treble->staves[1].Nobjec; ++k) {
        const ScoreObject& o = treble->staves[1].Objects[k];
        if (o.Type == ObjectType::Clef) clefs.push_back(o.Data[0]);
        nothings += o.Type == ObjectType::Nothing;
    }
    EXPECT_EQ(clefs, (std::vector<int>{Treble, Treble})); // the later bass clef changed
    EXPECT_EQ(nothings, 1);                               // the later treble clef went
    EXPECT_EQ(SoundingKeys(*treble), before);
}

TEST(Transpose, RefusalsLeaveTheScoreAsItWas) {
    struct Case {
        const char* name;
        int distance;
        bool noteBeforeKey;
        int farPitch;
        std::string message;
    } cases[] = {
        {"note before the key", 3, true, 0, Message(msg::TxNotesBeforeKey, std::string("1"))},
        {"octave beyond the byte", 12, false, 95, Message(msg::TxOutOfRange, 1, 100)},
        {"steps beyond the byte", -24, false, -88, Message(msg::TxOutOfRange, 1, 100)},
    };
    for (const Case& c : cases) {
        ScoreBuilder b;
        b.system(1).clef(Treble);
        if (c.noteBeforeKey) b.note(0);
        b.key(0).note(c.farPitch);
        auto score = b.build();
        // A copy taken before the attempt; the byte images written by WriteStaveImage then show
        // that a refusal changed nothing on the stave.
        const auto copy = std::make_unique<Stave>(score->staves[1]);
        RecordingDialogs ui;
        CountingHooks hooks;
        EXPECT_EQ(DoTranspose(*score, Request(c.distance), ui, hooks, DefaultMetrics()),
                  TransposeResult::Unchanged)
            << c.name;
        EXPECT_TRUE(ui.saw(c.message)) << c.name;
        // Refusals happen before the undo save is requested.
        EXPECT_TRUE(hooks.saved.empty()) << c.name;
        std::vector<unsigned char> was(kStaveImageSize), now(kStaveImageSize);
        WriteStaveImage(*copy, was.data());
        WriteStaveImage(score->staves[1], now.data());
        EXPECT_EQ(was, now) << c.name;
    }

    ScoreBuilder b;
    b.system(1).clef(Treble).key(0).note(0);
    auto score = b.build();
    RecordingDialogs ui;
    CountingHooks hooks;
    // Distance 0 with no clef change and no stem adjustment leaves nothing to do.
    EXPECT_EQ(DoTranspose(*score, Request(0), ui, hooks, DefaultMetrics()), TransposeResult::NothingToDo);
    EXPECT_TRUE(ui.saw(std::string(MessageText(msg::TxNothingToDo))));
    ui.clear();
    // The scripted Cancel answers the confirmation; the key stays 0 and nothing is saved, so the
    // confirmation comes before any change or undo save.
    ui.script({Answer::Cancel});
    EXPECT_EQ(DoTranspose(*score, Request(2), ui, hooks, DefaultMetrics()), TransposeResult::Unchanged);
    EXPECT_EQ(KeyOf(score->staves[1]), 0);
    EXPECT_TRUE(hooks.saved.empty());
}

TEST(Transpose, DoubleAccidentalErrorsShowTheFirstAndACount) {
    ScoreBuilder b;
    b.system(1).clef(Treble).key(0);
    for (int p = -3; p <= 2; ++p) b.accidentalAt(p, 2).note(p); // F## G## A## B## C## D##
    auto score = b.build();
    RecordingDialogs ui;
    CountingHooks hooks;
    ASSERT_EQ(DoTranspose(*score, Request(-1), ui, hooks, DefaultMetrics()), TransposeResult::Changed);
    // Going down from C major every letter takes one step down and its accidental one up, except
    // C and F: the double sharps on G, A, B and D cannot be raised.
    ASSERT_EQ(ui.entries().size(), 3u); // the confirmation, the first error, the count
    EXPECT_EQ(ui.entries()[1].text,
              "Transposition error\nStave      : 1\nNote       : G\nAccidental : Double sharp");
    // Four letters fail (G, A, B, D): the first is shown in full, and the other three are only
    // counted.
    EXPECT_EQ(ui.entries()[2].text, Message(msg::TxMoreErrors, 3));
}

TEST(Transpose, ConfirmationAndExtents) {
    TransposeSetup s = Request(-1, TransposeExtent::Position, Bass);
    s.adjustStems = true;
    // Position extent reads as one stave in each system; -1 becomes "1 semitone down".
    EXPECT_EQ(TransposeConfirmation(s),
              "You have chosen:\n\nTranspose one stave in each system by 1 semitone down"
              "\n\n  all clef(s) changed to Bass (F)\n\nwith automatic stem adjustments");
    EXPECT_EQ(TransposeConfirmation(Request(7, TransposeExtent::Stave)),
              "You have chosen:\n\nTranspose this one stave by 7 semitones up\n\nwithout automatic stem "
              "adjustments");

    // The third stave of four in every system: staves 3, 7 and 11.
    ScoreBuilder b;
    for (int n = 0; n < 3; ++n) {
        b.system(4);
        // Staves are numbered through the score, so system n holds staves 4n + 1 to 4n + 4.
        for (int s = 0; s < 4; ++s) b.onStave(4 * n + s + 1).clef(Treble).key(0).note(0);
    }
    auto score = b.build();
    TransposeSetup p = Request(2, TransposeExtent::Position);
    // Stave 7 is the third of its system, so the third stave of every system moves: 3, 7 and 11 go
    // from C to D (2 sharps).
    p.currentStave = 7;
    RecordingDialogs ui;
    CountingHooks hooks;
    ASSERT_TRUE(CheckTransposeCombination(*score, p, ui));
    ASSERT_EQ(DoTranspose(*score, p, ui, hooks, DefaultMetrics()), TransposeResult::Changed);
    for (int s = 1; s <= 12; ++s) EXPECT_EQ(KeyOf(score->staves[s]), s % 4 == 3 ? 2 : 0) << s;
    // The undo record covers every stave from the first system to the last, not just the three
    // transposed.
    EXPECT_EQ(hooks.saved, (std::vector<std::pair<int, int>>{{1, 12}}));

    // The current stave alone; the undo record holds its system.
    TransposeSetup one = Request(1, TransposeExtent::Stave);
    one.currentStave = 6;
    hooks.saved.clear();
    ASSERT_EQ(DoTranspose(*score, one, ui, hooks, DefaultMetrics()), TransposeResult::Changed);
    // C up one semitone is D flat (-5); stave 5 of the same system keeps its key.
    EXPECT_EQ(KeyOf(score->staves[6]), -5);
    EXPECT_EQ(KeyOf(score->staves[5]), 0);
    EXPECT_EQ(hooks.saved, (std::vector<std::pair<int, int>>{{5, 8}}));

    // Systems of different sizes: the extent cannot be used, and a stave missing is refused.
    ScoreBuilder u;
    u.system(2).onStave(1).clef(Treble).key(0).note(0).onStave(2).clef(Treble).key(0).note(0);
    u.system(1).clef(Treble).key(0).note(0);
    auto uneven = u.build();
    ui.clear();
    // A two-stave system followed by a one-stave system fails the size check for this extent.
    EXPECT_FALSE(CheckTransposeCombination(*uneven, p, ui));
    EXPECT_TRUE(ui.saw("Not all systems have the same size.\n\nPerform transposition one line at a time."));
    TransposeSetup second = Request(2, TransposeExtent::Position);
    second.currentStave = 2;
    // Stave 2 has no counterpart in the second system, so DoTranspose refuses outright and stave 2
    // keeps its key.
    EXPECT_EQ(DoTranspose(*uneven, second, ui, hooks, DefaultMetrics()), TransposeResult::Unchanged);
    EXPECT_TRUE(ui.saw("There is not a corresponding stave in all systems. Transpose aborted."));
    EXPECT_EQ(KeyOf(uneven->staves[2]), 0);
}

TEST(Transpose, RespacingKeepsTheRightEndAndSkipsMusicWithNoWidth) {
    ScoreBuilder b;
    b.system(1).at(20).clef(Treble).at(50).key(0).at(100).note(0).at(955).note(1);
    auto score = b.build();
    RecordingDialogs ui;
    CountingHooks hooks;
    ASSERT_EQ(DoTranspose(*score, Request(2), ui, hooks, DefaultMetrics()),
              TransposeResult::Changed); // C to D: two sharps
    const Stave& st = score->staves[1];
    // Old start 50, new start 66: 100 maps to 955 - round(855 * 889 / 905).
    EXPECT_EQ(st.Objects[3].X, 955 - 840);
    EXPECT_EQ(st.Objects[4].X, 955);
    // The key signature itself keeps its x.
    EXPECT_EQ(st.Objects[2].X, 50);

    ScoreBuilder n;
    n.system(1).at(20).clef(Treble).at(50).key(0).at(60).note(0);
    auto narrow = n.build();
    // With the stave's right end at 40, left of the music, there is no width to share out, so the
    // note keeps its x of 60.
    narrow->staves[1].RightX = 40; // the right end left of the music: nothing to share out
    ASSERT_EQ(DoTranspose(*narrow, Request(2), ui, hooks, DefaultMetrics()), TransposeResult::Changed);
    EXPECT_EQ(narrow->staves[1].Objects[3].X, 60);
}

TEST(Transpose, StemAdjustmentPointsChordsAwayFromTheCentre) {
    ScoreBuilder b;
    b.system(1).clef(Treble).key(0).chord({-5, -1}, 3, 1).note(3, 3, 0);
    auto score = b.build();
    // Distance 0 still counts as a change here because stem adjustment was asked for.
    TransposeSetup s = Request(0);
    s.adjustStems = true;
    RecordingDialogs ui;
    CountingHooks hooks;
    ASSERT_EQ(DoTranspose(*score, s, ui, hooks, DefaultMetrics()), TransposeResult::Changed);
    EXPECT_TRUE(ui.saw(std::string(MessageText(msg::TxStemsDangerous))));
    const Stave& st = score->staves[1];
    for (int k = 1; k <= st.Nobjec; ++k) {
        const ScoreObject& o = st.Objects[k];
        // The chord at -5 and -1 is built with stem 1 and the note at 3 with stem 0; afterwards
        // every note at or below the centre line has stem 0, and every note above it has stem 1.
        if (o.isNote()) EXPECT_EQ(o.note.Stem, o.note.Pitch > 0 ? 1 : 0) << "pitch " << int{o.note.Pitch};
    }
}

} // namespace
} // namespace nv::test
