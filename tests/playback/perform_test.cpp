// The performance of scores built in code, read back from the written file with midicsv.
#include <gtest/gtest.h>

#include "model/strings.h"
#include "play.h"
#include "support/score_builder.h"

namespace nv::test {
namespace {

using Keys = std::vector<int>;
using Ticks = std::vector<long>;

// A treble stave with a clef at 40 and notes from x 100, 30 apart.
ScoreBuilder trebleStave() {
    // Starts at x 100 on a single-stave system with a treble clef; each note() then places the
    // next note further along.
    ScoreBuilder b;
    b.system(1).clef(Treble).at(100);
    return b;
}

TEST(Perform, ScaleAtTempo120) {
    ScoreBuilder b;
    // Positions -6 to 1 on a treble stave are C4 to C5, keys 60 to 72; barlines after positions -3
    // and 1 make two bars of four crotchets.
    b.system(1).clef(Treble).time(4, 4).at(100);
    for (int p = -6; p <= 1; ++p) {
        b.note(p);
        if (p == -3 || p == 1) b.barline();
    }
    auto score = b.build();
    auto played = Play(*score, WholePiece(*score));
    ASSERT_TRUE(played->ok);
    const MidiCsv& m = played->midi;
    EXPECT_EQ(m.exitCode, 0);
    EXPECT_EQ(m.errors, "");
    EXPECT_EQ(m.trackCount(), 2);
    EXPECT_EQ(m.division(), 96);
    EXPECT_EQ(m.keys(), (Keys{60, 62, 64, 65, 67, 69, 71, 72}));
    std::vector<SoundedNote> notes = m.notes();
    for (size_t i = 0; i < notes.size(); ++i) {
        // At 96 ticks per crotchet, the i-th crotchet starts at 96 × i.
        EXPECT_EQ(notes[i].on, 96 * static_cast<long>(i));
        EXPECT_EQ(notes[i].off - notes[i].on, 91) << "an untied crotchet sounds 91/96 of its length";
        // Downbeats fall on notes 0 and 4; 127 × 0.9 is 114.3, written as 114.
        EXPECT_EQ(notes[i].velocity, i % 4 == 0 ? 127 : 114) << "downbeats at full volume, the rest at 0.9";
        EXPECT_EQ(notes[i].track, 2);
    }
    // The conductor track: credit, tempo, the time signature.
    ASSERT_EQ(m.of("Tempo").size(), 1u);
    // 500000 microseconds per crotchet is 120 crotchets a minute.
    EXPECT_EQ(m.of("Tempo")[0].field(0), 500000);
    ASSERT_EQ(m.of("Time_signature").size(), 1u);
    // Cells are numerator, denominator as a power of two (2 for 4), 24 and 8.
    EXPECT_EQ(m.of("Time_signature")[0].fields, (std::vector<std::string>{"4", "2", "24", "8"}));
    EXPECT_EQ(m.of("Time_signature")[0].track, 1);
    ASSERT_EQ(m.of("Text_t").size(), 1u);
    EXPECT_EQ(m.of("Text_t")[0].fields[0], "\"Produced by Notavel 5\"");
    ASSERT_EQ(m.of("Program_c").size(), 1u);
    // Channel 0, program 0: the default program 1 written one lower.
    EXPECT_EQ(m.of("Program_c")[0].fields, (std::vector<std::string>{"0", "0"}));
    EXPECT_TRUE(RoundTripsThroughCsv(played->file)) << "the byte layout is what a canonical writer makes";
}

TEST(Perform, LaterVoiceWinsAcrossStaves) {
    // Stave 1: crotchets at 100 and 200. Stave 2: a minim at 100, a crotchet at 200.
    ScoreBuilder b;
    // Stave 2's minim lasts 192 ticks, so the column at x 200 waits for it and starts at 192
    // rather than 96.
    b.system(2).onStave(1).clef(Treble).at(100).note(0).at(200).note(1);
    b.onStave(2).clef(Treble).at(100).note(-2, 2).at(200).note(-1);
    auto score = b.build();
    auto played = Play(*score, WholePiece(*score));
    ASSERT_TRUE(played->ok);
    EXPECT_EQ(played->midi.onsets(), (Ticks{0, 0, 192, 192}));
    // A conductor track plus one track per stave.
    EXPECT_EQ(played->midi.trackCount(), 3);
}

TEST(Perform, KeyHeldOnOneStaveOfAnInstrumentIsNotStruckOnTheOther) {
    // Stave 1 holds a minim C5 from beat 1; stave 2 strikes C5 on beat 2. The staves of one
    // instrument (braced, no name of its own or the first one's, same transposition and program)
    // play one keyboard: the key sounds once, to the later end, on the track that struck it.
    // Other staves keep their own keys.
    struct Case {
        const char* what;
        bool braced;
        const char* upper;
        const char* lower;
        int lowerProgram;
        bool once;
    };
    const Case cases[] = {
        {"braced, unnamed", true, "", "", 0, true},
        {"braced, one name", true, "Piano", "", 0, true},
        {"braced, the same name", true, "Piano", "Piano", 0, true},
        {"not braced", false, "", "", 0, false},
        {"braced, named apart", true, "Right hand", "Left hand", 0, false},
        {"braced, another program", true, "", "", 41, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScoreBuilder b;
        // Stave 1 holds a minim C5 (key 72) from tick 0; stave 2 plays A4 (69) at 0 and C5 at 96.
        b.system(2).onStave(1).clef(Treble).at(100).note(1, 2);
        b.onStave(2).clef(Treble).sound(c.lowerProgram, c.lowerProgram).at(100).note(-1).at(200).note(1);
        // The builder's staves are indexed from 1, so these are the upper and lower staves of the
        // system.
        b.score().staves[1].BraceNext = c.braced;
        b.score().staves[1].StaveName.set(c.upper);
        b.score().staves[2].StaveName.set(c.lower);
        auto score = b.build();
        auto played = Play(*score, WholePiece(*score));
        ASSERT_TRUE(played->ok);
        const std::vector<SoundedNote> notes = played->midi.notes();
        if (!c.once) {
            // Played apart, both notes at tick 0 sound and the lower stave's C5 is struck again at
            // 96.
            EXPECT_EQ(played->midi.onsets(), (Ticks{0, 0, 96}));
            continue;
        }
        EXPECT_EQ(played->midi.keys(), (Keys{72, 69}));
        ASSERT_EQ(notes.size(), 2u);
        EXPECT_EQ(notes[0].track, 2);
        // The lower crotchet starts at 96 and sounds 91 ticks, so the held key now ends at 187.
        EXPECT_EQ(notes[0].off, 96 + 91) << "to the end of the lower stave's crotchet";
    }
}

TEST(Perform, ProximityAlignsColumns) {
    struct Case {
        int proximity;
        Ticks onsets;
    };
    for (const Case& c : {Case{5, {0, 0, 0}}, Case{0, {0, 96, 192}}, Case{2, {0, 96, 192}}}) {
        ScoreBuilder b;
        b.system(3);
        // Gaps of 3 and 4 between neighbours: proximity 5 joins all three into one column,
        // proximity 0 and 2 join none, so each note takes its own crotchet.
        int xs[] = {100, 103, 107};
        for (int s = 1; s <= 3; ++s) b.onStave(s).clef(Treble).at(xs[s - 1]).note(0);
        auto score = b.build();
        PerformInput in = WholePiece(*score);
        in.proximity = c.proximity;
        auto played = Play(*score, in);
        ASSERT_TRUE(played->ok);
        EXPECT_EQ(played->midi.onsets(), c.onsets) << "proximity " << c.proximity;
        // The aligned column is at the average x, 103.
        if (c.proximity == 5) {
            ASSERT_EQ(played->perf.columns.size(), 1u);
            // (100 + 103 + 107) / 3 is 103.33, kept as 103.
            EXPECT_EQ(played->perf.columns[0].x(), 103);
        }
    }
}

TEST(Perform, FullBarRestsLastTheirBar) {
    // A semibreve rest alone in its bar lasts the bar: 3/4 and 6/8 three crotchets, common time
    // and no time signature at all (4/4 assumed, and said once) four, 5/4 five.
    struct Case {
        int num, den, kind; // num 0: no time signature
        long second;        // where the note after the first bar starts
    };
    // The note after the first bar starts at beats per bar × 96: 288 for 3/4 and for six quavers
    // of 6/8, 384 for four beats, 480 for five.
    for (const Case& c : {Case{3, 4, 0, 288}, Case{6, 8, 0, 288}, Case{4, 4, 1, 384}, Case{5, 4, 0, 480},
                          Case{0, 0, 0, 384}}) {
        ScoreBuilder b;
        b.system(1).clef(Treble);
        if (c.num) b.time(c.num, c.den, c.kind);
        // A semibreve rest in the first bar, a crotchet B4 in the second and a semibreve rest in
        // the third; only the B4 sounds.
        b.at(130).rest(1).at(160).barline().at(190).note(0).barline().at(250).rest(1).at(280).barline();
        auto score = b.build();
        auto played = Play(*score, WholePiece(*score));
        ASSERT_TRUE(played->ok);
        EXPECT_EQ(played->midi.onsets(), (Ticks{c.second})) << c.num << "/" << c.den;
        std::string warning(MessageText(msg::FourFourAssumed));
        int shown = 0;
        // Counts how many times the 4/4 warning was shown; it must appear only when the score has
        // no time signature.
        for (const auto& e : played->ui.entries()) shown += e.text == warning;
        EXPECT_EQ(shown, c.num ? 0 : 1) << c.num << "/" << c.den;
    }
}

TEST(Perform, MultiBarRestCountsItsBarsExceptWhenTiming) {
    ScoreBuilder b;
    // Three bars of 2/4 rest, each 192 ticks, put the note at 576.
    b.system(1).clef(Treble).time(2, 4).at(130).barRest(3).at(160).barline().at(190).note(0);
    auto score = b.build();
    auto played = Play(*score, WholePiece(*score));
    ASSERT_TRUE(played->ok);
    EXPECT_EQ(played->midi.onsets(), (Ticks{576}));

    PerformInput timing = WholePiece(*score);
    timing.timingOnly = true;
    timing.quiet = true;
    auto columns = Play(*score, timing);
    ASSERT_TRUE(columns->ok);
    ASSERT_FALSE(columns->perf.columns.empty());
    EXPECT_EQ(columns->perf.columns.back().x(), 190);
    // Timing only counts the multi-bar rest as one bar, so the note's column falls at 2 crotchets
    // rather than 6.
    EXPECT_DOUBLE_EQ(columns->perf.columns.back().Time, 2.0);
    EXPECT_FALSE(FileExists(columns->file)) << "timing only writes no file";
}

TEST(Perform, TiesSoundOnceAcrossBarlineAndSystem) {
    // Across a barline: one note for both crotchets, no staccato shortening.
    auto b = trebleStave();
    // The tie joins the two B4 crotchets across the barline into one note from 0 to 192, held to
    // its full length.
    b.note(0).barline().note(0).tie().note(1);
    auto score = b.build();
    auto played = Play(*score, WholePiece(*score));
    ASSERT_TRUE(played->ok);
    ASSERT_EQ(played->midi.notes().size(), 2u);
    EXPECT_EQ(played->midi.notes()[0].off, 192);
    EXPECT_EQ(played->midi.notes()[1].on, 192);

    // Tied on into a note of the same pitch: the note off at the join comes before the new note
    // on, or the new note would be cut at once.
    auto d = trebleStave();
    // The first two B4s are joined into one note from 0 to 192; the third, struck at 192, then
    // sounds its 91 ticks.
    d.note(0).note(0).tie().note(0);
    auto again = d.build();
    auto repeated = Play(*again, WholePiece(*again));
    ASSERT_TRUE(repeated->ok);
    auto notes = repeated->midi.notes();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].off, 192);
    EXPECT_EQ(notes[1].on, 192);
    EXPECT_EQ(notes[1].off, 192 + 91);

    // Across a system break.
    ScoreBuilder c;
    c.system(1).clef(Treble).at(100).note(-1).note(0);
    // TieRight and TieLeft set directly on the notes at the end of system 1 and the start of
    // system 2 mark a tie across the break.
    c.lastObject().note.TieRight = 255;
    c.system(1).clef(Treble).at(100).note(0);
    c.lastObject().note.TieLeft = 255;
    c.note(-2);
    auto twoSystems = c.build();
    auto across = Play(*twoSystems, WholePiece(*twoSystems));
    ASSERT_TRUE(across->ok);
    EXPECT_EQ(across->midi.keys(), (Keys{69, 71, 67}));
    // A4 at 0, then B4 from 96 tied over to the next system for 192 ticks, so G4 starts at 288.
    EXPECT_EQ(across->midi.onsets(), (Ticks{0, 96, 288}));
    EXPECT_EQ(across->midi.notes()[1].off, 288);

    // Played alone, the second system sounds the note that is tied into it.
    PerformInput second;
    second.firstStave = second.lastStave = 2;
    // Playing only the second system; its tied-in B4 still sounds, then G4.
    second.rangeKind = ThisSystem;
    auto alone = Play(*twoSystems, second);
    ASSERT_TRUE(alone->ok);
    EXPECT_EQ(alone->midi.keys(), (Keys{71, 67}));
}

TEST(Perform, TripletOfQuaversSpansOneCrotchet) {
    auto b = trebleStave();
    // Three quavers in the time of two: 192 / 3 = 64 ticks for the group, 32 each, and the
    // following crotchet starts at 96.
    b.note(0, 4).note(1, 4).note(2, 4).tuplet(3, 2, 3).note(3);
    auto score = b.build();
    auto played = Play(*score, WholePiece(*score));
    ASSERT_TRUE(played->ok);
    EXPECT_EQ(played->midi.onsets(), (Ticks{0, 32, 64, 96}));
}

TEST(Perform, StaccatoKindsSoundTheirFraction) {
    // none 91/96, dot at head 5/8, wedge at head 5/16, dot at tail 5/8, wedge at tail 5/16.
    const long expected[] = {91, 60, 30, 60, 30};
    for (int kind = 0; kind <= 4; ++kind) {
        auto b = trebleStave();
        // A two-note chord then a single note, three notes in all; only the chord's notes are
        // checked.
        b.chord({-2, 0}, 3, 0);
        // Staccato kind 0 means none; the marking on one note shortens the whole chord.
        b.lastObject().note.Stacc = static_cast<uint8_t>(kind); // one note of the chord carries it
        b.note(1);
        auto score = b.build();
        auto played = Play(*score, WholePiece(*score));
        ASSERT_TRUE(played->ok);
        auto notes = played->midi.notes();
        ASSERT_EQ(notes.size(), 3u);
        EXPECT_EQ(notes[0].off - notes[0].on, expected[kind]) << "kind " << kind << ", whole chord";
        EXPECT_EQ(notes[1].off - notes[1].on, expected[kind]) << "kind " << kind << ", whole chord";
    }
}

TEST(Perform, TwoVoicesOfOneStave) {
    // A minim stem up against two crotchets stem down, then a crotchet when both voices end.
    auto build = [](int down) {
        ScoreBuilder b;
        b.system(1).sound(1, down).clef(Treble);
        // Voice 0 holds a minim D5 (74) then plays B4 (71) at 192; voice 1 plays crotchets G4 (67)
        // and F4 (65) at 0 and 96.
        b.at(100).note(2, 2, 0).at(100).note(-2, 3, 1).at(130).note(-3, 3, 1).at(160).note(0, 3, 0);
        return b.build();
    };
    auto twoInstruments = build(41);
    auto played = Play(*twoInstruments, WholePiece(*twoInstruments));
    ASSERT_TRUE(played->ok);
    EXPECT_EQ(played->midi.trackCount(), 3);
    std::vector<std::pair<int, long>> upper, lower;
    for (const SoundedNote& n : played->midi.notes())
        (n.track == 2 ? upper : lower).emplace_back(n.key, n.on);
    EXPECT_EQ(upper, (std::vector<std::pair<int, long>>{{74, 0}, {71, 192}}));
    EXPECT_EQ(lower, (std::vector<std::pair<int, long>>{{67, 0}, {65, 96}}));
    auto programs = played->midi.of("Program_c");
    ASSERT_EQ(programs.size(), 2u);
    EXPECT_EQ(programs[0].track, 2);
    EXPECT_EQ(programs[0].fields[1], "0");
    EXPECT_EQ(programs[1].track, 3);
    // The lower voice's program 41 is written one lower, 40, on its own track.
    EXPECT_EQ(programs[1].fields[1], "40");

    auto oneInstrument = build(1);
    auto shared = Play(*oneInstrument, WholePiece(*oneInstrument));
    ASSERT_TRUE(shared->ok);
    EXPECT_EQ(shared->midi.trackCount(), 2) << "voices with one instrument share a track";
    // With one program both voices go to one track, and onsets merge in time: 0, 0, 96, 192.
    EXPECT_EQ(shared->midi.onsets(), (Ticks{0, 0, 96, 192}));
}

TEST(Perform, KeySignaturesAndAccidentals) {
    struct Case {
        const char* what;
        int key;
        std::vector<int> pitches;
        Keys expected;
    };
    const Case cases[] = {
        {"two sharps: F and C", 2, {-3, 1, -2}, {66, 73, 67}},
        {"three flats: B, E and A", -3, {0, -4, -1, 2}, {70, 63, 68, 74}},
    };
    for (const Case& c : cases) {
        auto b = trebleStave();
        b.at(70).key(c.key).at(100);
        for (int p : c.pitches) b.note(p);
        auto score = b.build();
        auto played = Play(*score, WholePiece(*score));
        ASSERT_TRUE(played->ok);
        EXPECT_EQ(played->midi.keys(), c.expected) << c.what;
        auto keys = played->midi.of("Key_signature");
        ASSERT_EQ(keys.size(), 1u);
        // The key is written as a signed count of sharps, on the conductor track.
        EXPECT_EQ(keys[0].field(0), c.key);
        EXPECT_EQ(keys[0].track, 1);
    }

    // A sharp holds for its stave position to the barline; not for the same letter an octave
    // down; a natural cancels the key.
    auto b = trebleStave();
    b.at(70).key(2).at(100);
    // In two sharps, the sharp on F5 (77) gives 78 until the barline; F4 keeps the key's 66 until
    // its natural gives 65; after the barline the key alone still gives 78 and 66.
    b.accidentalAt(4, 1).note(4).note(4).note(-3).accidentalAt(-3, 0).note(-3).barline().note(4).note(-3);
    auto score = b.build();
    auto played = Play(*score, WholePiece(*score));
    ASSERT_TRUE(played->ok);
    EXPECT_EQ(played->midi.keys(), (Keys{78, 78, 66, 65, 78, 66}));

    auto c = trebleStave();
    c.accidentalAt(4, 1).note(4).note(4).note(-3).barline().note(4);
    auto plain = c.build();
    auto inC = Play(*plain, WholePiece(*plain));
    ASSERT_TRUE(inC->ok);
    // In C, F5 is sharp (78) until the barline and plain (77) after it, while F4 (65) never takes
    // the sharp.
    EXPECT_EQ(inC->midi.keys(), (Keys{78, 78, 65, 77}));
}

TEST(Perform, ClefsAndTransposition) {
    ScoreBuilder b;
    // The stave sounds 12 semitones lower than written.
    b.system(1).sound(1, 1, -12).clef(Bass).at(100).note(0).note(-1);
    b.clef(Alto).note(0).clef(Tenor).note(-1);
    auto score = b.build();
    auto played = Play(*score, WholePiece(*score));
    ASSERT_TRUE(played->ok);
    // Bass clef's middle line is D3 (50), alto's C4 (60), tenor's A3, so position -1 there is G3
    // (55); each then drops 12.
    EXPECT_EQ(played->midi.keys(), (Keys{50 - 12, 48 - 12, 60 - 12, 55 - 12}));
}

TEST(Perform, OctaveSignLastsToTheEndOfItsLine) {
    // 8va at 100 with a line to 162: the notes at 100 and 130 sound an octave up, 190 does not.
    auto b = trebleStave();
    b.octaveSign(146, 50).note(0).note(0).at(190).note(0);
    auto score = b.build();
    auto played = Play(*score, WholePiece(*score));
    ASSERT_TRUE(played->ok);
    // B4 is 71; the two notes under the line sound 12 higher, 83, and the note at 190 does not.
    EXPECT_EQ(played->midi.keys(), (Keys{83, 83, 71}));

    // Without a line the sign covers only itself; 8vb and 15ma shift by -12 and +24.
    for (auto [glyph, shift] : {std::pair{146, 12}, std::pair{165, -12}, std::pair{242, 24}}) {
        auto c = trebleStave();
        c.octaveSign(glyph, 0).note(0).note(0);
        auto s = c.build();
        auto p = Play(*s, WholePiece(*s));
        ASSERT_TRUE(p->ok);
        EXPECT_EQ(p->midi.keys(), (Keys{71 + shift, 71})) << "glyph " << glyph;
    }
}

TEST(Perform, NotesBeyondMidiAreLeftOutWithOneWarning) {
    ScoreBuilder b;
    // Positions 10 and 11 are E6 (88) and F6 (89); the 15ma sign and the stave's transposition add
    // 24 each, giving 136 and 137, past MIDI's top key 127. B4 at 200 gets only the transposition:
    // 95.
    b.system(1).sound(1, 1, 24).clef(Treble).at(100).octaveSign(242, 60).note(10).note(11).at(200).note(0);
    auto score = b.build();
    auto played = Play(*score, WholePiece(*score));
    ASSERT_TRUE(played->ok);
    EXPECT_EQ(played->midi.errors, "");
    EXPECT_EQ(played->midi.keys(), (Keys{95}));
    EXPECT_TRUE(played->ui.saw(Message(msg::NotesOutOfRange, 2)));
    EXPECT_EQ(played->perf.notesOutOfRange, 2);
}

TEST(Perform, VelocityFollowsVolume) {
    // Off-beat velocity is volume × 0.9 rounded: 90, 114.3 to 114, 57.6 to 58.
    for (auto [volume, offBeat] : {std::pair{100, 90}, std::pair{127, 114}, std::pair{64, 58}}) {
        auto b = trebleStave();
        b.note(0).note(1);
        auto score = b.build();
        PerformInput in = WholePiece(*score);
        in.volume = volume;
        auto played = Play(*score, in);
        ASSERT_TRUE(played->ok);
        auto notes = played->midi.notes();
        ASSERT_EQ(notes.size(), 2u);
        EXPECT_EQ(notes[0].velocity, volume);
        EXPECT_EQ(notes[1].velocity, offBeat);
    }
}

TEST(Perform, Tremolos) {
    // A crotchet with two strokes on its stem: four semiquavers, each 22.75 ticks.
    auto b = trebleStave();
    b.note(0);
    // Two strokes on a crotchet make four semiquavers sharing its 91 sounding ticks, 22.75 each.
    b.lastObject().note.Tremulobars = 2;
    b.lastObject().note.BeamStemB = 1;
    b.note(1);
    auto score = b.build();
    auto played = Play(*score, WholePiece(*score));
    ASSERT_TRUE(played->ok);
    // 22.75, 45.5 and 68.25 are rounded one by one to 23, 46 and 68; the next crotchet still
    // starts at 96.
    EXPECT_EQ(played->midi.onsets(), (Ticks{0, 23, 46, 68, 96}));
    for (const SoundedNote& n : played->midi.notes())
        EXPECT_GT(n.off, n.on) << "each repetition ends before the next starts, at " << n.on;

    // Two minims beamed as a tremolo of one stroke: quavers alternating between them, in the
    // time of one minim; the second minim does not sound by itself.
    auto c = trebleStave();
    c.note(0, 2, 0);
    // The builder's index of the note just added, used to link the two minims as a beam.
    int firstSlot = c.last();
    c.note(2, 2, 0);
    int secondSlot = c.last();
    c.note(1);
    Stave& st = c.score().staves[1];
    st.Objects[firstSlot].note.BeamOn = static_cast<uint8_t>(secondSlot);
    NoteData& partner = st.Objects[secondSlot].note;
    partner.BeamBack = static_cast<uint8_t>(firstSlot);
    partner.Tremulobars = 1;
    partner.BeamStemA = 1;
    auto beamed = c.build();
    auto tremolo = Play(*beamed, WholePiece(*beamed));
    ASSERT_TRUE(tremolo->ok);
    EXPECT_EQ(tremolo->midi.keys(), (Keys{71, 74, 71, 74, 72}));
    // Four quavers alternate B4 and D5 over the first minim's 182 sounding ticks, 45.5 apart; the
    // next note starts at 192, as if the second minim took no time.
    EXPECT_EQ(tremolo->midi.onsets(), (Ticks{0, 46, 91, 137, 192}));
}

TEST(Perform, GraceNotesOnlyWhenIncluded) {
    auto b = trebleStave();
    b.note(2, 4);
    // Size 5 marks the note as a grace note, an acciaccatura.
    b.lastObject().note.Size = 5; // acciaccatura
    b.note(0).note(1);
    auto score = b.build();
    auto without = Play(*score, WholePiece(*score));
    ASSERT_TRUE(without->ok);
    EXPECT_EQ(without->midi.keys(), (Keys{71, 72}));
    PerformInput in = WholePiece(*score);
    in.withGrace = true;
    auto with = Play(*score, in);
    ASSERT_TRUE(with->ok);
    EXPECT_EQ(with->midi.keys(), (Keys{74, 71, 72}));
    // 96 / 16 is 6 ticks for the acciaccatura; the two main notes are pushed along by the same 6.
    EXPECT_EQ(with->midi.onsets(), (Ticks{0, 6, 102})) << "an acciaccatura takes 1/16 crotchet";
}

TEST(Perform, AlignToBarShiftsByTheUpbeat) {
    auto b = trebleStave();
    b.at(70).time(4, 4).at(100).note(0).barline().note(1).note(2).note(3).note(4).barline();
    auto score = b.build();
    PerformInput in = WholePiece(*score);
    in.alignToBar = true;
    auto played = Play(*score, in);
    ASSERT_TRUE(played->ok);
    // The single-crotchet upbeat in 4/4 is moved to the last beat of a bar: 3 crotchets, 288
    // ticks, later.
    EXPECT_DOUBLE_EQ(played->perf.startOffset, 3.0);
    EXPECT_EQ(played->midi.onsets(), (Ticks{288, 384, 480, 576, 672}));
    auto plain = Play(*score, WholePiece(*score));
    EXPECT_EQ(plain->midi.onsets(), (Ticks{0, 96, 192, 288, 384}));
}

TEST(Perform, NothingToPlay) {
    auto b = trebleStave();
    b.rest().rest().barline();
    auto score = b.build();
    auto played = Play(*score, WholePiece(*score));
    // A score with only rests fails, says so, and writes no file.
    EXPECT_FALSE(played->ok);
    EXPECT_TRUE(played->ui.saw(std::string(MessageText(msg::NoNotesToPlay))));
    EXPECT_FALSE(FileExists(played->file));
}

TEST(Perform, RangeOfOneStaveKeepsTheSystemsTracks) {
    ScoreBuilder b;
    b.system(2).onStave(1).clef(Treble).at(100).note(0).note(1);
    b.onStave(2).clef(Bass).at(100).note(0).note(1);
    b.system(2).onStave(3).clef(Treble).at(100).note(2);
    b.onStave(4).clef(Bass).at(100).note(2);
    auto score = b.build();
    PerformInput in;
    // Stave 2 is the lower, bass stave of the first system.
    in.firstStave = in.lastStave = 2;
    in.rangeKind = OneStave;
    auto played = Play(*score, in);
    ASSERT_TRUE(played->ok);
    // Bass clef positions 0 and 1 are D3 (50) and E3 (52).
    EXPECT_EQ(played->midi.keys(), (Keys{50, 52}));
    EXPECT_EQ(played->midi.trackCount(), 3);
    // Track 3 is still the second stave's track: the system's other stave keeps track 2 though it
    // is not played.
    EXPECT_EQ(played->midi.notes()[0].track, 3);

    in.toEnd = true;
    auto toEnd = Play(*score, in);
    ASSERT_TRUE(toEnd->ok);
    // With toEnd the matching stave of the next system, stave 4, adds its F3 (53) at 192.
    EXPECT_EQ(toEnd->midi.keys(), (Keys{50, 52, 53}));
    EXPECT_EQ(toEnd->midi.onsets(), (Ticks{0, 96, 192}));
}

} // namespace
} // namespace nv::test
