/*
 * Runs the midicsv tool on a MIDI file, keeps its exit status and what it printed on stderr, and
 * splits each line of its listing into a record of track, tick, type and the cells after the type.
 * MidiCsv answers queries over those records: the records of one type, the track count and
 * division from the Header record, and sounded notes paired from note ons and offs in listing
 * order, then sorted by onset and track. keys() and onsets() each call notes() again. ReadMidi
 * writes a .csv and a .err file beside the input, and the helpers below it compare bytes, test for
 * files and make empty scratch folders.
 */
#include "midi_csv.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <tuple>

#include <unistd.h>

namespace nv::test {

namespace {

// Cuts leading spaces and trailing spaces, carriage returns and newlines; a string of nothing but
// spaces gives an empty string.
std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(' ');
    size_t b = s.find_last_not_of(" \r\n");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// The shell's exit code when the command ended normally, otherwise -1, so a command killed by a
// signal never looks like success.
int run(const std::string& command) {
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

// Any cell that is missing or does not start with a number gives -1, so a cell that really holds
// -1 looks the same as a missing one.
int CsvRecord::field(size_t i) const {
    if (i >= fields.size()) return -1;
    try {
        return std::stoi(fields[i]);
    } catch (...) {
        return -1;
    }
}

std::vector<CsvRecord> MidiCsv::of(const std::string& type) const {
    std::vector<CsvRecord> out;
    for (const CsvRecord& r : records)
        if (r.type == type) out.push_back(r);
    return out;
}

std::vector<SoundedNote> MidiCsv::notes() const {
    std::vector<SoundedNote> out;
    // Indices into out of the notes still sounding for each key; a second note on before any note
    // off adds a second index.
    std::map<std::tuple<int, int, int>, std::vector<size_t>> open; // (track, channel, key) -> notes sounding
    for (const CsvRecord& r : records) {
        // A note on of velocity 0 counts as a note off, as midicsv lists such events as Note_on_c.
        bool on = r.type == "Note_on_c" && r.field(2) > 0;
        bool off = r.type == "Note_off_c" || (r.type == "Note_on_c" && r.field(2) == 0);
        if (!on && !off) continue;
        auto id = std::make_tuple(r.track, r.field(0), r.field(1));
        if (on) {
            open[id].push_back(out.size());
            // off stays -1 until a matching note off arrives, and stays -1 for a note never ended.
            out.push_back({r.track, r.field(0), r.field(1), r.tick, -1, r.field(2)});
        } else {
            // As a synthesizer does: a note off ends every sounding note of its key and channel,
            // so a note off written after a new note on of the same key cuts that note short.
            for (size_t k : open[id]) out[k].off = r.tick;
            open[id].clear();
        }
    }
    // The sort is stable, so notes at one tick on one track keep their listing order.
    std::stable_sort(out.begin(), out.end(), [](const SoundedNote& a, const SoundedNote& b) {
        return a.on != b.on ? a.on < b.on : a.track < b.track;
    });
    return out;
}

std::vector<int> MidiCsv::keys() const {
    std::vector<int> out;
    for (const SoundedNote& n : notes()) out.push_back(n.key);
    return out;
}

std::vector<long> MidiCsv::onsets() const {
    std::vector<long> out;
    for (const SoundedNote& n : notes()) out.push_back(n.on);
    return out;
}

int MidiCsv::trackCount() const {
    auto h = of("Header");
    // In midicsv's Header record the cells after the type are format, number of tracks and
    // division, so field(1) is the track count and field(2) the division.
    return h.empty() ? -1 : h[0].field(1);
}

int MidiCsv::division() const {
    auto h = of("Header");
    return h.empty() ? -1 : h[0].field(2);
}

MidiCsv ReadMidi(const std::string& path) {
    MidiCsv result;
    std::string csv = path + ".csv", err = path + ".err";
    result.exitCode = run("/usr/bin/midicsv '" + path + "' > '" + csv + "' 2> '" + err + "'");
    // Read even when midicsv fails, so a test can show why.
    result.errors = ReadBytes(err);
    std::ifstream in(csv);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> parts;
        std::string cell;
        bool quoted = false;
        for (char c : line) {
            // Quotes are kept in the cell; only commas inside a quoted text become part of it
            // instead of splitting it.
            if (c == '"') quoted = !quoted;
            if (c == ',' && !quoted) {
                parts.push_back(trim(cell));
                cell.clear();
            } else {
                cell += c;
            }
        }
        parts.push_back(trim(cell));
        // Lines with fewer than three cells cannot name a track, tick and type and are skipped.
        if (parts.size() < 3) continue;
        CsvRecord r;
        // atoi and atol give 0 for a cell that is not a number.
        r.track = std::atoi(parts[0].c_str());
        r.tick = std::atol(parts[1].c_str());
        r.type = parts[2];
        r.fields.assign(parts.begin() + 3, parts.end());
        result.records.push_back(r);
    }
    return result;
}

bool RoundTripsThroughCsv(const std::string& path) {
    std::string again = path + ".again.mid";
    // Both tools must exit with 0 before the bytes are compared; a file that fails the pipe counts
    // as not round-tripping.
    if (run("/usr/bin/midicsv '" + path + "' | /usr/bin/csvmidi > '" + again + "'") != 0) return false;
    return ReadBytes(again) == ReadBytes(path);
}

std::string ReadBytes(const std::string& path) {
    // A missing file reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool FileExists(const std::string& path) {
    return std::filesystem::exists(path);
}

std::string FreshDir(const std::string& name) {
    const char* tmp = std::getenv("TMPDIR");
    // The process's own folder: two test runs at once (two build folders) must not share one.
    std::filesystem::path dir = std::filesystem::path(tmp && *tmp ? tmp : "/tmp") /
                                ("nv-playback-" + name + "-" + std::to_string(::getpid()));
    // Emptied first, so files from an earlier run under the same process id cannot leak into a
    // test.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

} // namespace nv::test
