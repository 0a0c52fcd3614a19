// Sound: nvl audio renders every sample score to WAV, FLAC and Ogg files that sox reads, as long
// as the music and not silent where it plays; the player plays, notices its end and stops at
// once; stale play files are cleaned up.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include <sys/stat.h>
#include <utime.h>

#include "../cli/run_nvl.h"
#include "midi_csv.h"
#include "play.h"
#include "playback/audio_render.h"
#include "playback/midi_writer.h"
#include "playback/player.h"
#include "support/score_builder.h"

namespace nv::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Seconds; the same allowance bounds the rendered file's length and how long the player may take
// to finish.
constexpr double kRelease = 3.0; // the longest ring after the last event

// Single quotes make the shell take a path with spaces as one word.
std::string q(const std::string& s) {
    return "'" + s + "'";
}

// What a shell command prints on stdout and stderr together.
std::string Capture(const std::string& command, int& status) {
    std::string out;
    // " 2>&1" sends stderr into the same pipe, so error text is captured with the output.
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    // When popen fails, status is -1 and the output is empty.
    if (!p) {
        status = -1;
        return out;
    }
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    // pclose returns the command's wait status, which is 0 only when it exited with 0.
    status = pclose(p);
    return out;
}

// The `command -v` builtin exits 0 only when sox is on the PATH.
bool HaveSox() {
    return std::system("command -v sox >/dev/null 2>&1") == 0;
}

// soxi -D prints the duration in seconds; -1 is returned when the command fails.
double SoxLength(const std::string& file) {
    int status = 0;
    std::string out = Capture("soxi -D " + q(file), status);
    return status == 0 ? std::stod(out) : -1;
}

// The RMS level in dB of `length` seconds from `start`, from sox stats.
double SoxRms(const std::string& file, double start, double length) {
    int status = 0;
    std::string out = Capture("sox " + q(file) + " -n trim " + std::to_string(start) + " " +
                                  std::to_string(length) + " stats",
                              status);
    std::smatch m;
    // The character class takes digits, the dot, minus and the letters of "inf", so "-inf" also
    // matches; -999, below any real level, stands for a failed command, a missing line or silence.
    if (status != 0 || !std::regex_search(out, m, std::regex(R"(RMS lev dB\s+(-?[0-9.inf]+))"))) return -999;
    return m[1].str() == "-inf" ? -999 : std::stod(m[1].str());
}

TEST(NvlAudio, EverySampleSoundsForAsLongAsItsMusic) {
    if (!HaveSox() || FindSoundFont().empty()) GTEST_SKIP() << "sox or a sound font is missing";
    std::string dir = TempDir("nvl-audio-samples");
    int checked = 0;
    // Every .nvl file in the source tree's samples folder is checked; other files there are passed
    // over.
    for (const auto& entry : fs::directory_iterator(fs::path(NOTAVEL_SOURCE_DIR) / "resources/samples")) {
        if (entry.path().extension() != ".nvl") continue;
        std::string name = entry.path().stem().string();
        std::string in = entry.path().string();
        std::string mid = dir + "/" + name + ".mid";
        // The MIDI file is written first so the music's length can be read from its events.
        ASSERT_EQ(RunNvl("midi " + q(in) + " -o " + q(mid)).exitCode, 0) << name;
        MidiCsv m = ReadMidi(mid);
        long last = 0;
        // last is the largest tick of any record, where the music ends; firstOn is the first
        // onset, or 0 when there is none.
        for (const CsvRecord& r : m.records) last = std::max(last, r.tick);
        long firstOn = m.onsets().empty() ? 0 : m.onsets().front();
        // Seconds a crotchet, from the file's one tempo.
        double perCrotchet = 0.5;
        // A Tempo field is microseconds per crotchet (500000 gives 0.5 s), and the last record
        // wins; with none, 0.5 s stays.
        for (const CsvRecord& t : m.of("Tempo")) perCrotchet = t.field(0) / 1e6;
        // Ticks become seconds at 96 a crotchet: last 1536 at 0.5 s a crotchet gives 8 s.
        const double music = last / 96.0 * perCrotchet;

        std::string wav = dir + "/" + name + ".wav";
        NvlResult r = RunNvl("audio " + q(in) + " -o " + q(wav));
        ASSERT_EQ(r.exitCode, 0) << name << ": " << r.err;
        double length = SoxLength(wav);
        // The audio may be up to 0.2 s short of the music and up to 0.2 s plus kRelease longer.
        EXPECT_GE(length, music - 0.2) << name;
        EXPECT_LE(length, music + 0.2 + kRelease) << name;
        // The 0.4 s from the first onset must be louder than -45 dB, and the file's last 50 ms
        // quieter than that span.
        EXPECT_GT(SoxRms(wav, firstOn / 96.0 * perCrotchet, 0.4), -45)
            << name << ": silent where the first notes sound";
        EXPECT_LT(SoxRms(wav, length - 0.05, 0.05), SoxRms(wav, firstOn / 96.0 * perCrotchet, 0.4)) << name;

        // The extension alone selects the format; each file must last within 0.05 s of the WAV and
        // decode through sox stats.
        for (const char* ext : {".flac", ".ogg"}) {
            std::string other = dir + "/" + name + ext;
            NvlResult o = RunNvl("audio " + q(in) + " -o " + q(other));
            ASSERT_EQ(o.exitCode, 0) << other << ": " << o.err;
            EXPECT_NEAR(SoxLength(other), length, 0.05) << other;
            int status = 0;
            Capture("sox " + q(other) + " -n stats", status);
            EXPECT_EQ(status, 0) << other << " does not decode";
        }
        ++checked;
    }
    EXPECT_GE(checked, 3);
    // Nothing of the writing is left beside the files.
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
}

TEST(NvlAudio, RefusesWhatItCannotWrite) {
    std::string dir = TempDir("nvl-audio-refusals");
    std::string sample = std::string(NOTAVEL_SOURCE_DIR) + "/resources/samples/sample.nvl";
    // An .mp3 target is refused with exit code 2 and a message naming the accepted extensions.
    NvlResult mp3 = RunNvl("audio " + q(sample) + " -o " + q(dir + "/x.mp3"));
    EXPECT_EQ(mp3.exitCode, 2);
    EXPECT_NE(mp3.err.find("should end in .wav, .flac or .ogg"), std::string::npos) << mp3.err;
    NvlResult font =
        RunNvl("audio " + q(sample) + " -o " + q(dir + "/x.wav") + " --soundfont /nonexistent.sf2");
    // A sound font that cannot be found gives exit code 1 and leaves no output file behind.
    EXPECT_EQ(font.exitCode, 1);
    EXPECT_FALSE(fs::exists(dir + "/x.wav"));
    // The missing-folder case needs a working sound font to get as far as writing, so it is
    // skipped without one.
    if (FindSoundFont().empty()) return;
    NvlResult folder = RunNvl("audio " + q(sample) + " -o " + q(dir + "/missing/x.wav"));
    EXPECT_EQ(folder.exitCode, 1);
    EXPECT_NE(folder.err.find("could not be written"), std::string::npos) << folder.err;
}

// One bar of crotchets at `tempo`.
std::string Bar(int tempo) {
    // Four crotchets on a treble stave; Perform writes the MIDI file into bytes instead of to
    // disk.
    ScoreBuilder b;
    b.system(1).clef(Treble).at(100).note(-2).note(0).note(2).note(4);
    auto score = b.build();
    PerformInput in = WholePiece(*score);
    in.tempo = tempo;
    std::string bytes;
    in.midiBytes = &bytes;
    RecordingDialogs ui;
    Performance p;
    EXPECT_TRUE(Perform(*score, in, ui, p));
    return bytes;
}

TEST(Player, PlaysToItsEndAndStopsAtOnce) {
    if (FindSoundFont().empty()) GTEST_SKIP() << "no sound font";
    // The file driver writes the sound in real time, as a sound card would take it.
    Player::Options options;
    options.driver = "file";
    options.fileName = TempDir("player") + "/out.raw";
    Player player(options);
    // waitUntilLoaded returns an empty string on success and the reason otherwise.
    ASSERT_EQ(player.waitUntilLoaded(), "");
    EXPECT_EQ(player.driver(), "file");

    // Four crotchets at 480 a minute: half a second.
    std::string error;
    Clock::time_point start = Clock::now();
    ASSERT_TRUE(player.play(Bar(480), error)) << error;
    // Polls every 5 ms, capped at 5 s, so a player that never ends fails the test instead of
    // hanging it.
    while (player.playing() && Clock::now() - start < std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    double took = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_FALSE(player.playing());
    EXPECT_GT(took, 0.35) << "played in real time";
    // The bound is 0.5 s of music, kRelease and one second of slack: 4.5 s.
    EXPECT_LT(took, 0.5 + kRelease + 1) << "done once the last notes have died away";
    EXPECT_GT(player.firstNoteAt().time_since_epoch().count(), 0);
    player.stop(false);

    // A long bar, stopped while it sounds: silent within 100 ms.
    ASSERT_TRUE(player.play(Bar(30), error)) << error;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(player.playing());
    EXPECT_GE(player.tick(), 0);
    EXPECT_GT(player.activeVoices(), 0);
    Clock::time_point stop = Clock::now();
    player.stop();
    // Polls each millisecond for up to a second until no voice sounds; the check below then needs
    // silence within 0.1 s.
    while (player.activeVoices() > 0 && Clock::now() - stop < std::chrono::seconds(1))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(player.playing());
    EXPECT_EQ(player.activeVoices(), 0);
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - stop).count(), 0.1);
}

TEST(Player, WithoutAnOutputItSaysWhy) {
    if (FindSoundFont().empty()) GTEST_SKIP() << "no sound font";
    Player::Options options;
    options.driver = "nosuchdriver";
    Player player(options);
    std::string why = player.waitUntilLoaded();
    EXPECT_NE(why.find("No sound can be played"), std::string::npos) << why;
    std::string error;
    // With no output, play fails and reports the same reason the load gave.
    EXPECT_FALSE(player.play(Bar(120), error));
    EXPECT_EQ(error, why);

    Player::Options badFont;
    badFont.soundFont = TempDir("player-bad-font") + "/empty.sf2";
    // The file holds plain text, so it exists but is no sound font.
    std::ofstream(badFont.soundFont) << "not a sound font";
    Player second(badFont);
    EXPECT_NE(second.waitUntilLoaded().find("could not be loaded"), std::string::npos);
}

TEST(PlaybackFiles, OnlyTheUsersStaleOnesAreRemoved) {
    std::string dir = TempDir("stale-play-files");
    // TMPDIR points at the test folder, so the cleanup below scans only these files.
    setenv("TMPDIR", dir.c_str(), 1);
    auto make = [&](const std::string& name, int ageHours) {
        std::string path = dir + "/" + name;
        std::ofstream(path) << "MThd";
        struct utimbuf t;
        // Access and modification times are both set ageHours in the past.
        t.actime = t.modtime = time(nullptr) - ageHours * 3600;
        utime(path.c_str(), &t);
        return path;
    };
    std::string old = make("NVPabc123.mid", 30);
    std::string oldSample = make("Temperxyz789.MID", 48);
    std::string fresh = make("NVPdef456.mid", 1);
    std::string other = make("NVPnotes.txt", 30);
    std::string mine = make("score.mid", 30);
    // Two go: the 30-hour NVP .mid and the 48-hour Temper .MID, upper-case extension included; the
    // 1-hour file, the .txt and the unprefixed name stay.
    EXPECT_EQ(RemoveStalePlaybackFiles(), 2);
    EXPECT_FALSE(fs::exists(old));
    EXPECT_FALSE(fs::exists(oldSample));
    EXPECT_TRUE(fs::exists(fresh)) << "another editor may be playing it";
    EXPECT_TRUE(fs::exists(other));
    EXPECT_TRUE(fs::exists(mine));
    // EXPECT failures do not abort the test, so TMPDIR is restored even after one fails.
    unsetenv("TMPDIR");
}

} // namespace
} // namespace nv::test
