// The independent readers the MusicXML tests ask: xmllint with the MusicXML 4.0 schema, MuseScore 3
// (its MIDI export, read with midicsv) and LilyPond (musicxml2ly, then lilypond).
#pragma once

#include <string>
#include <vector>

namespace nv {
struct Score;
}

namespace nv::test {

// A note on: onset in crotchets from the start of the file, and its key.
struct Onset {
    double time;
    int key;
    bool operator<(const Onset& o) const { return time != o.time ? time < o.time : key < o.key; }
};

// The note ons of a MIDI file, sorted; empty with `error` set when midicsv could not read it.
std::vector<Onset> MidiOnsets(const std::string& path, std::string& error);

// Lists where two note-on lists differ (onsets compared to a 1/96 crotchet); empty when equal.
std::string CompareOnsets(const std::vector<Onset>& expected, const std::vector<Onset>& actual);

bool HaveTool(const std::string& name);
// Runs a shell command with a time limit; answers its exit code and puts its output in `output`.
int RunTool(const std::string& command, std::string& output, int seconds = 120);

// xmllint against the schema; empty when valid, else what it said.
std::string SchemaErrors(const std::string& path);
std::string SchemaDir();

// Where the sample scores are.
std::vector<std::string> SampleScores();

} // namespace nv::test
