// The MIDI file writer: byte layout of events and chunks, temperaments, silent tracks, and the
// temperament sample file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "play.h"
#include "playback/midi_writer.h"
#include "playback/temperament.h"
#include "support/score_builder.h"

namespace nv::test {
namespace {

// Each byte becomes two uppercase hex digits, bytes separated by single spaces; for example the
// bytes 0x90 0x3C give "90 3C".
std::string hex(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The bytes an operation adds to an open track.
template <typename F> std::string written(F&& op) {
    // A header of format 1 with one track and 96 ticks per crotchet, so one crotchet of time is
    // the delta 0x60.
    Tmidistream m;
    m.WriteHeader(1, 1, 96);
    m.StartTrack();
    // Only the bytes after the opened track are returned, so the header and track chunk start are
    // left out of every expectation.
    size_t from = m.bytes().size();
    op(m);
    return hex(m.bytes().substr(from));
}

TEST(MidiWriter, EventBytes) {
    // Delta 0, then note on for channel 0 (status 0x90), key 60 (0x3C), velocity 100 (0x64).
    EXPECT_EQ(written([](Tmidistream& m) { m.WriteNoteOn(0, 60, 0, 100); }), "00 90 3C 64");
    EXPECT_EQ(written([](Tmidistream& m) {
                  // Times are in crotchets: 1.0 is 96 ticks, delta 0x60; the note off at the same
                  // time gets delta 0, and its velocity is written as 0.
                  m.WriteNoteOn(0, 60, 1.0, 100);
                  m.WriteNoteOff(0, 60, 1.0);
              }),
              "60 90 3C 64 00 80 3C 00");
    // One third of a crotchet is 32 ticks, 0x20.
    EXPECT_EQ(written([](Tmidistream& m) { m.WriteNoteOff(0, 60, 1.0 / 3); }), "20 80 3C 00");
    // 200/96 crotchets is 200 ticks, 0xC8, which needs two bytes as a variable-length delta: 0x81
    // 0x48.
    EXPECT_EQ(written([](Tmidistream& m) { m.WriteNoteOff(0, 60, 200.0 / 96); }), "81 48 80 3C 00");
    // 120 crotchets a minute is 500000 microseconds a crotchet, written in three bytes as 07 A1
    // 20.
    EXPECT_EQ(written([](Tmidistream& m) { m.WriteTempo(120, 0); }), "00 FF 51 03 07 A1 20");
    EXPECT_EQ(written([](Tmidistream& m) { m.WriteTempo(0, 5); }), "") << "no tempo, not even a delta";
    // The denominator is written as a power of two (8 becomes 3), followed by the cells 0x18 and
    // 0x08.
    EXPECT_EQ(written([](Tmidistream& m) { m.WriteTimeSignature(6, 8, 0); }), "00 FF 58 04 06 03 18 08");
    EXPECT_EQ(written([](Tmidistream& m) { m.WriteTimeSignature(5, 3, 0); }), "00 FF 58 04 05 02 18 08");
    // A key of three flats is written as the signed byte 0xFD, with 00 after it.
    EXPECT_EQ(written([](Tmidistream& m) { m.WriteKeySignature(-3, 0); }), "00 FF 59 02 FD 00");
    // Channel 9 is written with low nibble A, while channel 8 just below keeps its number.
    EXPECT_EQ(written([](Tmidistream& m) { m.WriteNoteOn(9, 60, 0, 1); }), "00 9A 3C 01")
        << "channel 9 is skipped";
    EXPECT_EQ(written([](Tmidistream& m) { m.WriteNoteOn(8, 60, 0, 1); }), "00 98 3C 01");
    // Program numbers here are one-based and written one lower, so 1 becomes 00; 0 is also written
    // as 00.
    EXPECT_EQ(written([](Tmidistream& m) { m.WriteProgram(0, 1, 0); }), "00 C0 00");
    EXPECT_EQ(written([](Tmidistream& m) { m.WriteProgram(0, 0, 0); }), "00 C0 00");
    // The bend 9544 is 0x2548, written low seven bits first (0x48) then high seven bits (0x4A), on
    // channel 1 (0xE1).
    EXPECT_EQ(written([](Tmidistream& m) { m.WritePitchBend(1, 9544, 0); }), "00 E1 48 4A");
    // Rounding never accumulates: each time is turned into ticks on its own.
    EXPECT_EQ(written([](Tmidistream& m) {
                  // The ticks are 32, 64 and 96 from the track start, so every delta is exactly
                  // 0x20.
                  for (int i = 1; i <= 3; ++i) m.WriteNoteOff(0, 60, i / 3.0);
              }),
              "20 80 3C 00 20 80 3C 00 20 80 3C 00");
}

TEST(MidiWriter, TrackLengthCoversItsEvents) {
    Tmidistream m;
    m.WriteHeader(1, 1, 96);
    m.StartTrack();
    m.WriteNoteOn(0, 60, 0, 100);
    m.WriteNoteOff(0, 60, 1);
    m.WriteEndOfTrack(1);
    m.FinishTrack();
    // Track length 0x0C is the twelve bytes of note on, note off and end of track, four each; the
    // header's last two bytes give division 0x60, 96.
    EXPECT_EQ(hex(m.bytes()), "4D 54 68 64 00 00 00 06 00 01 00 01 00 60 "
                              "4D 54 72 6B 00 00 00 0C 00 90 3C 64 60 80 3C 00 00 FF 2F 00");
}

TEST(MidiWriter, TemperamentBends) {
    // The first argument is a pitch class and the second a temperament; 8192 is the centre value,
    // no bend.
    EXPECT_EQ(TemperamentPitchBend(0, 4), 9544); // the bagpipe's C, 33 cents sharp
    EXPECT_EQ(TemperamentPitchBend(1, 1), 8753); // Pythagorean C sharp
    EXPECT_EQ(TemperamentPitchBend(4, 2), 7631); // just E
    EXPECT_EQ(TemperamentPitchBend(6, 3), 7352); // meantone F sharp
    EXPECT_EQ(TemperamentPitchBend(5, 0), 8192);
    EXPECT_EQ(TemperamentPitchBend(5, 9), 8192) << "outside the table plays equal";
}

TEST(MidiWriter, TemperamentGivesEachPitchClassItsTrack) {
    ScoreBuilder b;
    // Two C5s and an F4 on the bagpipe program (110), under temperament 4.
    b.system(1).sound(110, 110).clef(Treble).at(100).note(1).note(-3).note(1);
    auto score = b.build();
    PerformSettings settings;
    settings.temperament = 4;
    auto played = Play(*score, WholePiece(*score), settings);
    ASSERT_TRUE(played->ok);
    const MidiCsv& m = played->midi;
    EXPECT_EQ(m.errors, "");
    // One conductor track and one track for each of the twelve pitch classes.
    EXPECT_EQ(m.trackCount(), 13);
    // C5 on the C track (2, channel 0), F4 on the F track (7, channel 5); program then bend.
    auto notes = m.notes();
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0].track, 2);
    EXPECT_EQ(notes[0].channel, 0);
    EXPECT_EQ(notes[1].track, 7);
    EXPECT_EQ(notes[1].channel, 5);
    std::vector<std::string> track2;
    for (const CsvRecord& r : m.records)
        if (r.track == 2 && r.type != "Start_track")
            track2.push_back(r.type + " " + (r.fields.empty() ? "" : r.fields.back()));
    ASSERT_GE(track2.size(), 3u);
    // Program 110 is written one lower, 109, and comes before the bend, which must be in place
    // before the first note on.
    EXPECT_EQ(track2[0], "Program_c 109");
    // The same bend that TemperamentPitchBend(0, 4) gives for C under this temperament.
    EXPECT_EQ(track2[1], "Pitch_bend_c 9544");
    EXPECT_EQ(track2[2].substr(0, 9), "Note_on_c");
}

TEST(MidiWriter, SilentInstrumentTrackHoldsOnlyItsEnd) {
    ScoreBuilder b;
    // Stave 1 uses program 129, which InstrumentName calls Silence; only stave 2's C5, key 72, may
    // sound.
    b.system(2).onStave(1).sound(129, 129).clef(Treble).at(100).note(0);
    b.onStave(2).sound(41, 41).clef(Treble).at(100).note(1);
    auto score = b.build();
    auto played = Play(*score, WholePiece(*score));
    ASSERT_TRUE(played->ok);
    std::vector<std::string> track2;
    for (const CsvRecord& r : played->midi.records)
        if (r.track == 2) track2.push_back(r.type);
    EXPECT_EQ(track2, (std::vector<std::string>{"Start_track", "End_track"}));
    EXPECT_EQ(played->midi.keys(), (std::vector<int>{72}));
}

TEST(MidiWriter, InstrumentNames) {
    EXPECT_EQ(InstrumentName(1), "Acoustic Grand Piano");
    EXPECT_EQ(InstrumentName(110), "Bagpipe");
    EXPECT_EQ(InstrumentName(128), "Gunshot");
    EXPECT_EQ(InstrumentName(129), "Silence");
    EXPECT_EQ(InstrumentName(0), "");
    EXPECT_EQ(InstrumentName(130), "");
    EXPECT_EQ(InstrumentNumber("Violin"), 41);
    EXPECT_EQ(InstrumentNumber("Silence"), 129);
    // Only a name on its own is matched; a number in front of it gives 0.
    EXPECT_EQ(InstrumentNumber("41 Violin"), 0);
}

TEST(MidiWriter, TemporaryFilesAreUnique) {
    std::string error;
    std::string a = NewPlaybackFile(error), b = NewPlaybackFile(error);
    std::string sample = NewTemperamentSampleFile(error);
    ASSERT_FALSE(a.empty() || b.empty() || sample.empty()) << error;
    EXPECT_NE(a, b);
    EXPECT_EQ(std::filesystem::path(a).filename().string().substr(0, 3), "NVP");
    EXPECT_EQ(std::filesystem::path(a).extension(), ".mid");
    EXPECT_EQ(std::filesystem::path(sample).filename().string().substr(0, 6), "Temper");
    EXPECT_EQ(std::filesystem::path(sample).extension(), ".MID");
    for (const std::string& f : {a, b, sample}) std::filesystem::remove(f);
}

TEST(MidiWriter, TemperamentSampleFile) {
    std::string error;
    std::string path = NewTemperamentSampleFile(error);
    ASSERT_FALSE(path.empty()) << error;
    // Writes the sample for temperament 1 into the fresh file.
    ASSERT_TRUE(WriteTemperamentSample(path, 1, error)) << error;
    MidiCsv m = ReadMidi(path);
    std::filesystem::remove(path);
    EXPECT_EQ(m.errors, "");
    EXPECT_EQ(m.trackCount(), 2);
    std::vector<std::pair<long, int>> bends1;
    for (const CsvRecord& r : m.of("Pitch_bend_c"))
        if (r.field(0) == 1) bends1.emplace_back(r.tick, r.field(1));
    // Bends on channel 1 alternate between 8192 and 7631, so each pair of notes is heard once
    // without and once with that bend.
    EXPECT_EQ(bends1, (std::vector<std::pair<long, int>>{
                          {0, 8192}, {480, 7631}, {864, 8192}, {1344, 7631}, {1728, 8192}, {2208, 7631}}));
    std::vector<long> ons;
    for (const SoundedNote& n : m.notes()) ons.push_back(n.on);
    // Notes come in pairs struck together: 48 and 52, then 60 and 64, then 72 and 76, each pair
    // twice.
    EXPECT_EQ(ons, (std::vector<long>{96, 96, 480, 480, 960, 960, 1344, 1344, 1824, 1824, 2208, 2208}));
    EXPECT_EQ(m.keys(), (std::vector<int>{48, 52, 48, 52, 60, 64, 60, 64, 72, 76, 72, 76}));
    auto ends = m.of("End_track");
    ASSERT_EQ(ends.size(), 2u);
    // The second track ends at tick 2592, after the last pair at 2208.
    EXPECT_EQ(ends[1].tick, 2592);
}

TEST(MidiWriter, FailedWriteKeepsTheOldFile) {
    std::string dir = FreshDir("keep");
    std::string path = dir + "/old.mid";
    { std::ofstream(path) << "previous"; }
    Tmidistream m;
    m.WriteHeader(1, 1, 96);
    m.StartTrack();
    // 1e7 crotchets is 960000000 ticks, more than 268435455, the largest delta four bytes of
    // variable-length quantity can hold.
    m.WriteNoteOn(0, 60, 1e7, 100); // 2^28 ticks and more cannot be a delta
    m.WriteEndOfTrack(1e7);
    m.FinishTrack();
    std::string error;
    EXPECT_FALSE(m.save(path, error));
    EXPECT_FALSE(error.empty());
    // The failed save leaves the earlier file's contents untouched.
    EXPECT_EQ(ReadBytes(path), "previous");
    Tmidistream fine;
    fine.WriteHeader(1, 0, 96);
    error.clear();
    // A path in a folder that does not exist fails with a reason rather than creating the folder.
    EXPECT_FALSE(fine.save(dir + "/no/such/folder/x.mid", error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(fine.save(dir + "/new.mid", error)) << error;
    std::filesystem::remove(dir + "/new.mid");
    // Only old.mid is left once new.mid is removed.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()),
              1)
        << "no temporary file is left behind";
}

} // namespace
} // namespace nv::test
