// Performs a score into a MIDI file in a fresh folder and reads it back with midicsv.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "midi_csv.h"
#include "model/score.h"
#include "model/user_dialogs.h"
#include "playback/perform.h"

namespace nv::test {

struct Played {
    bool ok = false;
    Performance perf;
    RecordingDialogs ui;
    MidiCsv midi;
    std::string file;
};

// The whole piece, to the end, with repeats, at tempo 120 and full volume.
inline PerformInput WholePiece(const Score& score) {
    PerformInput in;
    in.firstStave = 1;
    in.lastStave = score.staves.SystemOf(1).last;
    in.rangeKind = nv::WholePiece;
    in.toEnd = true;
    in.withRepeats = true;
    return in;
}

inline std::unique_ptr<Played> Play(const Score& score, PerformInput in,
                                    const PerformSettings& settings = {}) {
    auto p = std::make_unique<Played>();
    const testing::TestInfo* t = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(t->test_suite_name()) + "-" + t->name();
    for (char& c : name)
        if (c == '/') c = '_';
    p->file = FreshDir(name) + "/out.mid";
    in.fileName = p->file;
    p->ok = Perform(score, in, p->ui, p->perf, settings);
    if (p->ok && !in.timingOnly) p->midi = ReadMidi(p->file);
    return p;
}

} // namespace nv::test
