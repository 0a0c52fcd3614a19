// nvl midi end to end: a score file in, a MIDI file out that midicsv reads and FluidSynth plays
// for as long as the music lasts.
#include <gtest/gtest.h>

#include <filesystem>

#include "../cli/run_nvl.h"
#include "files/save.h"
#include "midi_csv.h"
#include "model/strings.h"
#include "model/user_dialogs.h"
#include "render_audio.h"
#include "support/score_builder.h"

namespace nv::test {
namespace {

using Keys = std::vector<int>;

// FluidSynth's player ends when the last voices have died away, up to about three seconds after
// the last note off, depending on the instrument.
constexpr double kReleaseTail = 3.5;

// Quotes a path for the shell command line that RunNvl runs.
std::string q(const std::string& s) {
    return "'" + s + "'";
}

// Two staves: |: C D E F :| G A B C on the treble stave; minims C and G, then a bar's rest, below.
std::string saveDuet(const std::string& dir) {
    ScoreBuilder b;
    b.system(2).onStave(1).clef(Treble).time(4, 4).barline(2);
    for (int p : {-6, -5, -4, -3}) b.note(p);
    b.barline(3);
    for (int p : {-2, -1, 0, 1}) b.note(p);
    b.barline();
    b.onStave(2).clef(Bass).time(4, 4).at(130).note(-1, 2).at(190).note(-4, 2).at(330).rest(1);
    auto score = b.build();
    RecordingDialogs ui;
    std::string path = dir + "/duet.nvl";
    // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in functions
    // returning void.
    EXPECT_TRUE(SaveScore(path, *score, ui));
    return path;
}

TEST(NvlMidi, WritesWhatMidicsvReadsAndFluidSynthPlays) {
    std::string dir = FreshDir("nvl-duet");
    std::string score = saveDuet(dir), out = dir + "/duet.mid";
    NvlResult r = RunNvl("midi " + q(score) + " -o " + q(out));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    MidiCsv m = ReadMidi(out);
    EXPECT_EQ(m.exitCode, 0);
    EXPECT_EQ(m.errors, "");
    EXPECT_EQ(m.trackCount(), 3);
    // Notes come in order of start. The repeated bar sounds C4 with the bass C3, D, E with the
    // bass G2, and F twice, then the second bar sounds once.
    EXPECT_EQ(m.keys(), (Keys{60, 48, 62, 64, 43, 65, 60, 48, 62, 64, 43, 65, 67, 69, 71, 72}));
    // 96 ticks to the crotchet, so the last note ends at tick 1147, 91 ticks into the twelfth
    // crotchet.
    EXPECT_EQ(m.notes().back().off, 11 * 96 + 91);

    std::string soundFont = SoundFont();
    if (soundFont.empty()) GTEST_SKIP() << "no General MIDI soundfont installed";
    Rendered audio = RenderMidi(out, soundFont);
    ASSERT_TRUE(audio.ok);
    // The music lasts 11 95/96 crotchets at 120; the synthesizer then lets the last notes die away.
    const double music = (11 + 91.0 / 96) * 0.5;
    EXPECT_GE(audio.seconds, music);
    EXPECT_LE(audio.seconds, music + kReleaseTail);
    EXPECT_GT(audio.peak, 0.01) << "and is not silent";

    // Without repeats and at half the speed.
    NvlResult slow = RunNvl("midi " + q(score) + " -o " + q(out) + " --no-repeats --tempo 60");
    ASSERT_EQ(slow.exitCode, 0) << slow.err;
    MidiCsv s = ReadMidi(out);
    EXPECT_EQ(s.keys(), (Keys{60, 48, 62, 64, 43, 65, 67, 69, 71, 72}));
    ASSERT_EQ(s.of("Tempo").size(), 1u);
    // Tempo is given in microseconds per crotchet: 1,000,000 is 60 a minute, half the default
    // speed.
    EXPECT_EQ(s.of("Tempo")[0].field(0), 1000000);
    Rendered slower = RenderMidi(out, soundFont);
    ASSERT_TRUE(slower.ok);
    // Same instrument, same dying away: the lengths differ by exactly the music's.
    EXPECT_NEAR(slower.seconds - audio.seconds, (7 + 91.0 / 96) - music, 0.05);
}

TEST(NvlMidi, RangesAndOptions) {
    std::string dir = FreshDir("nvl-options");
    std::string score = saveDuet(dir), out = dir + "/part.mid";
    NvlResult r = RunNvl("midi " + q(score) + " -o " + q(out) + " --staves 2-2 --volume 100 --instrument 41");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    MidiCsv m = ReadMidi(out);
    // Only the bass stave plays: C3 and G2, heard twice through the repeat, all on one track.
    EXPECT_EQ(m.keys(), (Keys{48, 43, 48, 43}));
    for (const SoundedNote& n : m.notes()) EXPECT_EQ(n.track, 3);
    EXPECT_EQ(m.notes()[0].velocity, 100);
    EXPECT_EQ(m.notes()[1].velocity, 90);
    ASSERT_EQ(m.of("Program_c").size(), 1u);
    // --instrument 41 arrives as MIDI program 40: the option counts from one, the program number
    // from zero.
    EXPECT_EQ(m.of("Program_c")[0].field(1), 40);

    struct Usage {
        std::string args;
        int exitCode;
    };
    // A stave range the score does not have exits with 1. A malformed or out-of-range option value
    // exits with 2. No case writes a file.
    for (const Usage& u : {Usage{"--staves 2-9", 1}, Usage{"--staves x", 2}, Usage{"--tempo 0", 2},
                           Usage{"--volume 200", 2}}) {
        NvlResult bad = RunNvl("midi " + q(score) + " -o " + q(dir + "/bad.mid") + " " + u.args);
        EXPECT_EQ(bad.exitCode, u.exitCode) << u.args;
        EXPECT_FALSE(FileExists(dir + "/bad.mid")) << u.args;
    }
    // With no -o target, the command exits with 2.
    EXPECT_EQ(RunNvl("midi " + q(score)).exitCode, 2);
}

TEST(NvlMidi, RefusalsSayWhyAndWriteNothing) {
    std::string dir = FreshDir("nvl-refusals");
    RecordingDialogs ui;

    ScoreBuilder bad;
    // Two repeat starts in a row make the repeat walk refuse the score, but only when repeats are
    // played.
    bad.system(1).clef(Treble).barline(2).note(0).barline(2).note(1).barline(3);
    auto badScore = bad.build();
    ASSERT_TRUE(SaveScore(dir + "/bad.nvl", *badScore, ui));
    NvlResult r = RunNvl("midi " + q(dir + "/bad.nvl") + " -o " + q(dir + "/bad.mid"));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "error: Consecutive repeat start bars found in stave 1.\n\nPlayback aborted.\n\n");
    EXPECT_FALSE(FileExists(dir + "/bad.mid"));
    // Without repeats the same score plays.
    EXPECT_EQ(RunNvl("midi " + q(dir + "/bad.nvl") + " -o " + q(dir + "/bad.mid") + " --no-repeats").exitCode,
              0);

    ScoreBuilder rests;
    // A score of rests alone gives a warning, exit code 1 and no file.
    rests.system(1).clef(Treble).rest().rest();
    auto restScore = rests.build();
    ASSERT_TRUE(SaveScore(dir + "/rests.nvl", *restScore, ui));
    NvlResult none = RunNvl("midi " + q(dir + "/rests.nvl") + " -o " + q(dir + "/rests.mid"));
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.err, "warning: " + std::string(MessageText(msg::NoNotesToPlay)) + "\n");
    EXPECT_FALSE(FileExists(dir + "/rests.mid"));
}

TEST(NvlMidi, EverySampleScore) {
    std::filesystem::path samples = std::filesystem::path(NOTAVEL_SOURCE_DIR) / "resources" / "samples";
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(samples))
        for (const auto& e : std::filesystem::directory_iterator(samples)) {
            std::string ext = e.path().extension().string();
            // Extensions are lower-cased so that .NVL samples are found as well.
            for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (ext == ".nvl") files.push_back(e.path());
        }
    if (files.empty()) GTEST_SKIP() << "no sample scores in " << samples;
    std::string dir = FreshDir("nvl-samples");
    std::string soundFont = SoundFont();
    for (const auto& f : files) {
        std::string out = dir + "/" + f.stem().string() + ".mid";
        NvlResult r = RunNvl("midi " + q(f.string()) + " -o " + q(out));
        if (r.exitCode != 0) {
            ADD_FAILURE() << f << ": " << r.err;
            continue;
        }
        MidiCsv m = ReadMidi(out);
        EXPECT_EQ(m.exitCode, 0) << f;
        EXPECT_EQ(m.errors, "") << f;
        // Without a soundfont, or for a score with no notes, only the file's validity is checked.
        if (soundFont.empty() || m.notes().empty()) continue;
        long lastOff = 0;
        for (const SoundedNote& n : m.notes()) lastOff = std::max(lastOff, n.off);
        auto tempo = m.of("Tempo");
        // With no Tempo event, the default is 500,000 microseconds per crotchet, spread over 96
        // ticks.
        double secondsPerTick = (tempo.empty() ? 500000 : tempo[0].field(0)) / 1e6 / 96;
        Rendered audio = RenderMidi(out, soundFont);
        EXPECT_TRUE(audio.ok) << f;
        // The audio must last at least as long as the last note and at most the release tail
        // longer.
        EXPECT_GE(audio.seconds, lastOff * secondsPerTick) << f;
        EXPECT_LE(audio.seconds, lastOff * secondsPerTick + kReleaseTail) << f;
        EXPECT_GT(audio.peak, 0.01) << f;
    }
}

} // namespace
} // namespace nv::test
