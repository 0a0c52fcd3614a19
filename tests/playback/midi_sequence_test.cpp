// The player's reading of a MIDI file: every channel message of every track, merged in time
// order as an independent reader (midicsv) lists them, timed by the file's tempo; and bytes
// that are not a whole file refused without harm.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "files/load.h"
#include "play.h"
#include "playback/midi_sequence.h"
#include "playback/midi_writer.h"

namespace nv::test {
namespace {

using Message = std::tuple<long, int, int, int>; // tick, status, data 1, data 2

std::vector<Message> channelMessages(const MidiCsv& csv) {
    std::vector<std::pair<int, Message>> byTrack;
    for (const CsvRecord& r : csv.records) {
        int status = 0, d1 = r.field(1), d2 = r.field(2);
        if (r.type == "Note_on_c")
            status = 0x90;
        else if (r.type == "Note_off_c")
            status = 0x80;
        else if (r.type == "Program_c")
            status = 0xC0, d2 = 0;
        else if (r.type == "Pitch_bend_c")
            status = 0xE0, d2 = d1 >> 7, d1 &= 0x7F;
        else
            continue;
        byTrack.push_back({r.track, {r.tick, status | r.field(0), d1, d2}});
    }
    // At one tick the earlier track first, each track in its own order.
    std::stable_sort(byTrack.begin(), byTrack.end(), [](const auto& a, const auto& b) {
        return std::get<0>(a.second) != std::get<0>(b.second) ? std::get<0>(a.second) < std::get<0>(b.second)
                                                              : a.first < b.first;
    });
    std::vector<Message> out;
    for (const auto& [track, m] : byTrack) out.push_back(m);
    return out;
}

TEST(MidiSequence, ReadsEveryTrackInTimeOrderAsAnotherReaderDoes) {
    Score score;
    RecordingDialogs ui;
    ASSERT_TRUE(LoadScore(std::string(NOTAVEL_SOURCE_DIR) + "/resources/samples/sample.nvl", score, ui));
    struct Case {
        const char* name;
        int temperament; // under a temperament: programs and pitch bends on twelve tracks
        int tempo;
    };
    for (const Case& c : {Case{"plain", 0, 120}, Case{"tempered, fast", 2, 240}}) {
        SCOPED_TRACE(c.name);
        PerformInput in = WholePiece(score);
        in.tempo = c.tempo;
        PerformSettings settings;
        settings.temperament = c.temperament;
        auto played = Play(score, in, settings);
        ASSERT_TRUE(played->ok);
        MidiSequence sequence;
        std::string error;
        ASSERT_TRUE(sequence.read(ReadBytes(played->file), error)) << error;
        std::vector<Message> got;
        for (const SequencedEvent& e : sequence.events())
            got.emplace_back(e.tick, e.status, e.data1, e.data2);
        std::vector<Message> expected = channelMessages(played->midi);
        ASSERT_GT(expected.size(), 100u);
        EXPECT_EQ(got, expected);
        // A crotchet is 96 ticks: half a second at 120, a quarter at 240.
        const int64_t microsPerCrotchet = 60'000'000 / c.tempo;
        for (const SequencedEvent& e : sequence.events())
            ASSERT_EQ(e.micros, e.tick * microsPerCrotchet / 96);
        EXPECT_EQ(sequence.tickAt(sequence.events().back().micros), sequence.events().back().tick);
        EXPECT_GE(sequence.endTick(), sequence.events().back().tick);
    }
}

TEST(MidiSequence, RefusesWhatIsNotAWholeFile) {
    Tmidistream m;
    m.WriteHeader(1, 2, 96);
    m.StartTrack();
    m.WriteTempo(120, 0);
    m.WriteEndOfTrack(0);
    m.FinishTrack();
    m.StartTrack();
    m.WriteNoteOn(0, 60, 0, 100);
    m.WriteNoteOff(0, 60, 1);
    m.WriteEndOfTrack(1);
    m.FinishTrack();
    const std::string whole = m.bytes();
    MidiSequence sequence;
    std::string error;
    ASSERT_TRUE(sequence.read(whole, error)) << error;
    EXPECT_EQ(sequence.events().size(), 2u);
    EXPECT_EQ(sequence.endMicros(), 500'000);
    // Every shorter piece of it is refused with a reason.
    for (size_t n = 0; n < whole.size(); ++n) {
        EXPECT_FALSE(sequence.read(whole.substr(0, n), error)) << n;
        EXPECT_FALSE(error.empty());
    }
    // A status byte where data should be, a second format, frames: refused as well.
    std::string broken = whole;
    broken[broken.size() - 7] = static_cast<char>(0xF2); // the note off's status
    EXPECT_FALSE(sequence.read(broken, error));
    std::string format2 = whole;
    format2[9] = 2;
    EXPECT_FALSE(sequence.read(format2, error));
    std::string frames = whole;
    frames[12] = static_cast<char>(0xE7);
    EXPECT_FALSE(sequence.read(frames, error));
}

} // namespace
} // namespace nv::test
