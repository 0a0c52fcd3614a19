// abc_corpus [--roundtrip] [--no-neaten] [FILE.abc | FOLDER]...: how far the scores `nvl abc-import` makes from
// public tunebooks sound like abc2midi's reading of the same tunes.
//
// Each single-voice tune is written alone to a file, imported with `nvl abc-import`, played with
// `nvl midi`, and compared with what abc2midi makes of the same text (grace notes left out on both
// sides, as the editor's playback leaves them out). A note agrees when the other side has a note
// of the same key starting at the same time (in crotchets from the start, so tempo and the
// tools' ticks per crotchet do not matter). With --roundtrip the imported score is exported again
// with `nvl abc-export` and abc2midi's reading of that is compared with the score's own playback.
// Prints one line per tune and the totals.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "abc/abc_tunes.h"
#include "abc_oracle.h"
#include "run_nvl.h"

namespace fs = std::filesystem;
using namespace nv;
using namespace nv::test;

namespace {

// How many notes of `a` find a partner in `b` (same key, same onset), each used once; the first
// note without one goes to `firstMiss`.
size_t matched(std::vector<SoundingNote> a, std::vector<SoundingNote> b, std::string* firstMiss = nullptr) {
    auto order = [](const SoundingNote& x, const SoundingNote& y) {
        return x.onset != y.onset ? x.onset < y.onset : x.key < y.key;
    };
    std::sort(a.begin(), a.end(), order);
    std::sort(b.begin(), b.end(), order);
    std::vector<bool> used(b.size());
    size_t count = 0, from = 0;
    for (const SoundingNote& n : a) {
        while (from < b.size() && b[from].onset < n.onset - 0.02) ++from;
        bool found = false;
        for (size_t j = from; j < b.size() && b[j].onset <= n.onset + 0.02 && !found; ++j)
            if (!used[j] && b[j].key == n.key) {
                used[j] = true;
                ++count;
                found = true;
            }
        if (!found && firstMiss && firstMiss->empty())
            *firstMiss = "key " + std::to_string(n.key) + " at " + std::to_string(n.onset);
    }
    return count;
}

bool multiVoice(const std::vector<std::string>& tune) {
    for (const std::string& l : tune) {
        if (l.size() >= 2 && l[0] == 'V' && l[1] == ':') return true;
        if (l.find("[V:") != std::string::npos) return true;
        if (!abc::IsFieldLine(l) && l.find('&') != std::string::npos && l[0] != '%') return true;
    }
    return false;
}

std::string quote(const std::string& s) {
    return "'" + s + "'";
}

} // namespace

int main(int argc, char** argv) {
    bool roundtrip = false;
    std::string importFlags;
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--roundtrip")
            roundtrip = true;
        else if (a == "--no-neaten")
            importFlags = " --no-neaten";
        else
            inputs.emplace_back(a);
    }
    if (inputs.empty())
        for (const char* d : {"/usr/share/doc/abcmidi/examples", "/usr/share/doc/abcm2ps/examples"})
            if (fs::exists(d)) inputs.emplace_back(d);
    std::vector<fs::path> files;
    for (const fs::path& p : inputs) {
        if (fs::is_directory(p)) {
            for (const auto& e : fs::directory_iterator(p))
                if (e.path().extension() == ".abc") files.push_back(e.path());
        } else {
            files.push_back(p);
        }
    }
    std::sort(files.begin(), files.end());
    if (!OracleToolsPresent()) {
        std::fprintf(stderr, "abc2midi and midicsv are needed (scripts/setup installs them)\n");
        return 2;
    }
    std::string dir = TempDir("abc_corpus");
    size_t total = 0, agreeing = 0, tunes = 0, skipped = 0;
    for (const fs::path& file : files) {
        std::vector<std::string> lines;
        std::string error;
        if (!abc::ReadAbcFile(file.string(), lines, error)) continue;
        for (const abc::TuneEntry& t : abc::ListTunes(lines, file.filename().string())) {
            std::vector<std::string> tune = abc::TuneSource(lines, t);
            std::string name = file.filename().string() + " " + t.label();
            if (multiVoice(tune)) {
                std::printf("%-50.50s  (several voices: left out)\n", name.c_str());
                ++skipped;
                continue;
            }
            // abc2midi's own playing instructions (%%MIDI: accompaniment, drones, drums, the
            // ratio of broken rhythm) are not notation; the importer passes them over as comments.
            std::string text;
            for (const std::string& l : tune)
                if (l.rfind("%%MIDI", 0) != 0) text += l + "\n";
            std::string abcPath = dir + "/t.abc";
            std::ofstream(abcPath, std::ios::binary) << text;
            fs::remove(dir + "/t.nvl");
            fs::remove(dir + "/t.mid");
            NvlResult imported = RunNvl("abc-import " + quote(abcPath) + " -o " + quote(dir + "/t.nvl") + importFlags);
            if (imported.exitCode != 0) {
                std::printf("%-50.50s  import refused: %s", name.c_str(), imported.err.c_str());
                ++skipped;
                continue;
            }
            NvlResult midi = RunNvl("midi " + quote(dir + "/t.nvl") + " -o " + quote(dir + "/t.mid"));
            // A tune of rests only plays nothing ("No notes to play").
            MidiFileNotes ours;
            if (midi.exitCode == 0) ours = ReadMidiFile(dir + "/t.mid");
            std::vector<SoundingNote> theirs;
            if (roundtrip) {
                NvlResult exported = RunNvl("abc-export " + quote(dir + "/t.nvl") + " -o -");
                theirs = PlayWithAbc2Midi(exported.out, "", "-NGRA -NGUI -NFER").notes;
            } else {
                theirs = PlayWithAbc2Midi(text, "", "-NGRA -NGUI -NFER").notes;
            }
            size_t n = std::max(ours.notes.size(), theirs.size());
            std::string ourMiss, theirMiss;
            size_t m = std::min(matched(ours.notes, theirs, &ourMiss), matched(theirs, ours.notes, &theirMiss));
            total += n;
            agreeing += m;
            ++tunes;
            std::printf("%-50.50s  %5zu / %5zu%s\n", name.c_str(), m, n, m == n ? "" : "  DIFFERS");
            if (m != n)
                std::printf("    first of ours unmatched: %s; of abc2midi's: %s\n", ourMiss.c_str(), theirMiss.c_str());
        }
    }
    std::printf("\n%zu tunes compared (%zu left out), %zu of %zu notes agree: %.2f%%\n", tunes, skipped, agreeing,
                total, total ? 100.0 * static_cast<double>(agreeing) / static_cast<double>(total) : 0.0);
    return 0;
}
