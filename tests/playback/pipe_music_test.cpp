// The pipe-music set-up, and what sounds from a pipe score; numbers from damaged files that
// must not reach the MIDI file.
#include <gtest/gtest.h>

#include "play.h"
#include "playback/pipe_music.h"
#include "playback/temperament.h"
#include "support/score_builder.h"

namespace nv::test {
namespace {

constexpr int A4 = -1, C5 = 1, D5 = 2;

// A melody note, a grace note and a rest on one stave.
std::unique_ptr<Score> Tune() {
    ScoreBuilder b;
    b.system(1).clef(Treble).at(100).note(A4, 3, 0).note(D5, 4, 1).note(C5).rest();
    auto score = b.build();
    score->staves[1].Objects[3].note.Size = 1; // the D is a grace note, stem down, one beam
    return score;
}

struct Fields {
    int temperament, transpose, up, down, implied;
    bool pipeMusic;
};
Fields FieldsOf(const Score& s) {
    const Stave& st = s.staves[1];
    return {s.header.Temperament, st.Transpose,  st.InstrumentUp,
            st.InstrumentDown,    st.ImpliedKey, s.header.PipeMusic};
}

TEST(PipeMusic, EverythingOnFormatsForThePipes) {
    auto score = Tune();
    SetUpPipeMusic(*score, PipeSetup{});
    Fields f = FieldsOf(*score);
    EXPECT_EQ(f.temperament, 4);
    EXPECT_EQ(f.transpose, 1);
    EXPECT_EQ(f.up, 110);
    EXPECT_EQ(f.down, 110);
    EXPECT_EQ(f.implied, 2);
    EXPECT_TRUE(f.pipeMusic);
    const Stave& st = score->staves[1];
    EXPECT_EQ(st.Objects[2].note.Stem, 1) << "a melody note's stem goes down";
    EXPECT_EQ(st.Objects[3].note.Stem, 0) << "a grace note's stem goes up";
    EXPECT_EQ(st.Objects[3].note.Duration, 6) << "with three beams";
}

TEST(PipeMusic, BoxesDecideWhatIsDoneOrUndone) {
    struct Case {
        const char* what;
        std::array<bool, 7>
            boxes; // in the dialog's order: grace up, 3 beams, main down, key, sound, tuning, transpose
        Fields expected;
    };
    const Case cases[] = {
        {"only the tuning ticked removes the pipe settings", {0, 0, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 0, false}},
        {"nothing ticked removes them too", {0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, false}},
        {"the sound alone", {0, 0, 0, 0, 1, 0, 0}, {0, 0, 110, 110, 0, true}},
        {"the key and transposition without the tuning", {0, 0, 0, 1, 0, 0, 1}, {0, 1, 0, 0, 2, true}},
    };
    for (const Case& c : cases) {
        auto score = Tune();
        const auto& b = c.boxes;
        PipeSetup setup = PipeSetup::FromBoxes(b[0], b[1], b[2], b[3], b[4], b[5], b[6]);
        // Removing starts from a pipe score; the rest from a plain one, whose other settings stay.
        if (setup.removeAll) SetUpPipeMusic(*score, PipeSetup{});
        SetUpPipeMusic(*score, setup);
        Fields f = FieldsOf(*score);
        EXPECT_EQ(f.temperament, c.expected.temperament) << c.what;
        EXPECT_EQ(f.transpose, c.expected.transpose) << c.what;
        EXPECT_EQ(f.up, c.expected.up) << c.what;
        EXPECT_EQ(f.down, c.expected.down) << c.what;
        EXPECT_EQ(f.implied, c.expected.implied) << c.what;
        EXPECT_EQ(f.pipeMusic, c.expected.pipeMusic) << c.what;
    }
    // Removing leaves the notes' stems as the set-up made them.
    auto score = Tune();
    SetUpPipeMusic(*score, PipeSetup{});
    SetUpPipeMusic(*score, PipeSetup::FromBoxes(false, false, false, false, false, false, false));
    EXPECT_EQ(score->staves[1].Objects[2].note.Stem, 1);
}

TEST(PipeMusic, APipeTuneSoundsOnTheBagpipeWithItsTuning) {
    auto score = Tune();
    SetUpPipeMusic(*score, PipeSetup{});
    auto played = Play(*score, WholePiece(*score));
    ASSERT_TRUE(played->ok);
    const MidiCsv& m = played->midi;
    EXPECT_EQ(m.trackCount(), 13);
    // The written A sounds a semitone up; C sounds sharp by the implied key and transposed.
    auto keys = m.keys();
    ASSERT_EQ(keys.size(), 2u) << "the grace note is left out";
    EXPECT_EQ(keys[0], 70);
    EXPECT_EQ(keys[1], 74);
    int programs = 0;
    bool dBend = false;
    for (const CsvRecord& r : m.records) {
        if (r.type == "Program_c") {
            ++programs;
            EXPECT_EQ(r.fields.back(), "109");
        }
        if (r.type == "Pitch_bend_c" && r.track == 4) dBend = r.fields.back() == "10346";
    }
    EXPECT_EQ(programs, 2) << "a program on each track that sounds";
    EXPECT_TRUE(dBend) << "pitch class 2 (D) bends 52.6 cents up";
}

TEST(PipeMusic, NumbersOutsideTheirTablesCountAsNone) {
    // Instruments past Silence and a temperament past the table, as a damaged file may hold.
    ScoreBuilder b;
    b.system(2).onStave(1).sound(200, 200).clef(Treble).at(100).note(0);
    b.onStave(2).sound(41, 41).clef(Treble).at(100).note(1);
    auto score = b.build();
    score->header.Temperament = 9;
    PerformSettings settings;
    settings.defaultInstrument = 20;
    auto played = Play(*score, WholePiece(*score), settings);
    ASSERT_TRUE(played->ok);
    EXPECT_EQ(played->perf.temperament, 0);
    EXPECT_EQ(played->perf.tracks.count, 3);
    EXPECT_EQ(played->perf.tracks.programs[2], 20) << "no instrument: the default one plays";
    EXPECT_EQ(played->perf.tracks.programs[3], 41);
    EXPECT_EQ(played->midi.keys(), (std::vector<int>{71, 72}));
}

TEST(PipeMusic, TwoVoicesAreNotesOfBothStemsOrARestBesideNotesAtOneX) {
    ScoreBuilder b;
    b.system(4).onStave(1).clef(Treble).at(100).note(0, 3, 0).note(2, 3, 0);
    b.onStave(2).clef(Treble).at(100).note(0, 3, 0).at(100).note(-4, 3, 1);
    b.onStave(3).clef(Treble).at(100).note(0, 3, 0).at(100).rest();
    b.onStave(4).clef(Treble).at(100).chord({0, 2}, 3, 0);
    auto score = b.build();
    EXPECT_FALSE(StaveHasTwoParts(score->staves[1]));
    EXPECT_TRUE(StaveHasTwoParts(score->staves[2]));
    EXPECT_TRUE(StaveHasTwoParts(score->staves[3]));
    EXPECT_FALSE(StaveHasTwoParts(score->staves[4]));
}

TEST(PipeMusic, CuesSayWhereEveryNoteSounds) {
    ScoreBuilder b;
    b.system(1).clef(Treble).at(100).note(0).note(1).barline().note(2);
    auto score = b.build();
    PerformInput in = WholePiece(*score);
    in.withCues = true;
    auto played = Play(*score, in);
    ASSERT_TRUE(played->ok);
    const auto& cues = played->perf.cues;
    ASSERT_EQ(cues.size(), 3u);
    EXPECT_EQ(cues[0].tick, 0);
    EXPECT_EQ(cues[1].tick, 96);
    EXPECT_EQ(cues[2].tick, 192);
    EXPECT_EQ(cues[0].stave, 1);
    EXPECT_EQ(cues[0].x, 100);
    EXPECT_LT(cues[1].x, cues[2].x);
}

} // namespace
} // namespace nv::test
