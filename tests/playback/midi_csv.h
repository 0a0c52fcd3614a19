// Reads MIDI files back through the independent reader midicsv, so that tests check what any
// sequencer would see rather than the bytes the writer meant to produce.
#pragma once

#include <string>
#include <vector>

namespace nv::test {

struct CsvRecord {
    int track = 0;
    long tick = 0;
    std::string type;                // "Note_on_c", "Tempo", "Time_signature", ...
    std::vector<std::string> fields; // the values after the type
    int field(size_t i) const;       // a numeric field; -1 when missing
};

// A sounding note: a note on and the next note off (or note on with velocity 0) of the same key
// on the same track and channel, which ends every note of that key then sounding.
struct SoundedNote {
    int track;
    int channel;
    int key;
    long on;
    long off;
    int velocity;
};

struct MidiCsv {
    int exitCode = -1;
    std::string errors; // what midicsv printed on stderr
    std::vector<CsvRecord> records;

    std::vector<CsvRecord> of(const std::string& type) const;
    std::vector<SoundedNote> notes() const; // in order of note on, then track
    std::vector<int> keys() const;          // the keys of notes()
    std::vector<long> onsets() const;       // the note-on ticks of notes()
    int trackCount() const;                 // from the header
    int division() const;
};

MidiCsv ReadMidi(const std::string& path);

// Whether csvmidi rebuilds exactly the same bytes from midicsv's listing.
bool RoundTripsThroughCsv(const std::string& path);

std::string ReadBytes(const std::string& path);
bool FileExists(const std::string& path);
// A fresh empty folder for a test's files.
std::string FreshDir(const std::string& name);

} // namespace nv::test
