// abc_corpus [--roundtrip] [--no-neaten] [--keep DIR] [FILE.abc | FOLDER]...: how far the scores `nvl abc-import` makes from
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

// The voice a "V:" field or "[V:...]" marker names: the first word of its value.
std::string voiceId(const std::string& value) {
    size_t b = value.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    size_t e = value.find_first_of(" \t%]", b);
    return value.substr(b, e == std::string::npos ? std::string::npos : e - b);
}

// A music line with its voice overlays ("&" up to the next barline) taken out, so that only the
// bar's first voice is left. Answers whether anything was taken out.
bool dropOverlays(std::string& line) {
    std::string out;
    bool dropped = false, skipping = false;
    char quote = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (quote) {
            if (c == quote) quote = 0;
            if (!skipping) out += c;
            continue;
        }
        if (c == '%') {
            if (!skipping) out += line.substr(i);
            break;
        }
        if (c == '"' || c == '!') {
            quote = c;
            if (!skipping) out += c;
            continue;
        }
        if (c == '&') {
            skipping = dropped = true;
            continue;
        }
        bool bar =
            c == '|' || (c == ':' && i + 1 < line.size() && (line[i + 1] == '|' || line[i + 1] == ':'));
        if (skipping && bar) skipping = false;
        if (!skipping) out += c;
    }
    line = out;
    return dropped;
}

// A tune of several voices ("V:" fields, "[V:...]" markers or "&" overlays) as one tune per voice,
// each with the tune's header and that voice's lines (its own "V:" fields kept, so both readers
// see its clef and octave), in order of first appearance. Music before the first voice field is
// voice "". Overlays are left out of every voice; `overlays` says whether there were any. A tune
// of one voice is answered as it stands.
struct VoiceTune {
    std::string id;
    std::vector<std::string> lines;
};
std::vector<VoiceTune> splitVoices(const std::vector<std::string>& tune, bool& overlays) {
    overlays = false;
    bool several = false;
    for (const std::string& l : tune) {
        if (l.size() >= 2 && l[0] == 'V' && l[1] == ':') several = true;
        if (l.find("[V:") != std::string::npos) several = true;
        if (!abc::IsFieldLine(l) && l.find('&') != std::string::npos && l[0] != '%') several = true;
    }
    if (!several) return {{"", tune}};
    // The header: up to the first K: field.
    size_t body = 0;
    while (body < tune.size() && !(tune[body].size() >= 2 && tune[body][0] == 'K' && tune[body][1] == ':'))
        ++body;
    if (body < tune.size()) ++body;
    // Each line of the body as (voice, text) segments.
    struct Segment {
        std::string voice;
        std::string text;
        bool field = false; // a field or comment line, kept with its voice
    };
    std::vector<Segment> segments;
    std::vector<std::string> order;
    auto note = [&](const std::string& v) {
        if (std::find(order.begin(), order.end(), v) == order.end()) order.push_back(v);
    };
    std::string current;
    for (size_t i = body; i < tune.size(); ++i) {
        const std::string& l = tune[i];
        if (l.size() >= 2 && l[0] == 'V' && l[1] == ':') {
            current = voiceId(l.substr(2));
            note(current);
            segments.push_back({current, l, true});
            continue;
        }
        // How the voices share staves is no part of one voice (and abc2midi starts its voices
        // again at each such line).
        if (l.rfind("%%staves", 0) == 0 || l.rfind("%%score", 0) == 0) continue;
        if (l.empty() || l[0] == '%' || (abc::IsFieldLine(l) && l[0] != '|')) {
            segments.push_back({current, l, true});
            continue;
        }
        std::string rest = l;
        std::string piece;
        for (size_t at; (at = rest.find("[V:")) != std::string::npos;) {
            size_t end = rest.find(']', at);
            if (end == std::string::npos) break;
            piece += rest.substr(0, at);
            if (piece.find_first_not_of(" \t") != std::string::npos) {
                note(current);
                segments.push_back({current, piece, false});
            }
            piece.clear();
            current = voiceId(rest.substr(at + 3, end - at - 3));
            note(current);
            segments.push_back({current, "V:" + rest.substr(at + 3, end - at - 3), true});
            rest = rest.substr(end + 1);
        }
        piece += rest;
        if (piece.find_first_not_of(" \t") != std::string::npos) {
            note(current);
            if (dropOverlays(piece)) overlays = true;
            segments.push_back({current, piece, false});
        }
    }
    std::vector<VoiceTune> out;
    for (const std::string& v : order) {
        VoiceTune t;
        t.id = v.empty() ? "(first)" : v;
        // The header without other voices' definitions or the layout of the voices together.
        for (size_t i = 0; i < body; ++i) {
            const std::string& l = tune[i];
            if (l.size() >= 2 && l[0] == 'V' && l[1] == ':' && voiceId(l.substr(2)) != v) continue;
            if (l.rfind("%%staves", 0) == 0 || l.rfind("%%score", 0) == 0) continue;
            t.lines.push_back(l);
        }
        bool music = false;
        std::string lastField; // a voice field repeated as it stands says nothing new
        for (const Segment& s : segments) {
            if (s.voice == v && s.field && s.text.rfind("V:", 0) == 0) {
                if (s.text == lastField) continue;
                lastField = s.text;
            }
            // Fields before the first voice (a key or meter for all) hold for every voice.
            if (s.voice == v || (s.field && s.voice.empty() && s.text.rfind("V:", 0) != 0))
                t.lines.push_back(s.text);
            music = music || (s.voice == v && !s.field);
        }
        if (music) out.push_back(std::move(t));
    }
    return out;
}

std::string quote(const std::string& s) {
    return "'" + s + "'";
}

} // namespace

int main(int argc, char** argv) {
    bool roundtrip = false;
    std::string keep; // a folder that receives each tune or voice as compared, numbered
    int kept = 0;
    std::string importFlags;
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--roundtrip")
            roundtrip = true;
        else if (a == "--keep" && i + 1 < argc)
            keep = argv[++i];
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
    size_t multiVoiceTunes = 0, voiceTotal = 0, voiceAgreeing = 0;
    for (const fs::path& file : files) {
        std::vector<std::string> lines;
        std::string error;
        if (!abc::ReadAbcFile(file.string(), lines, error)) continue;
        for (const abc::TuneEntry& t : abc::ListTunes(lines, file.filename().string())) {
            std::vector<std::string> whole = abc::TuneSource(lines, t);
            bool overlays = false;
            std::vector<VoiceTune> voices = splitVoices(whole, overlays);
            if (voices.size() > 1 || (voices.size() == 1 && !voices.front().id.empty())) ++multiVoiceTunes;
            if (overlays)
                std::printf("%-50.50s  (overlays after \"&\" left out)\n",
                            (file.filename().string() + " " + t.label()).c_str());
            for (const VoiceTune& voice : voices) {
                const std::vector<std::string>& tune = voice.lines;
                std::string name = file.filename().string() + " " + t.label();
                if (!voice.id.empty()) name = name.substr(0, 40) + " V:" + voice.id;
                // abc2midi's own playing instructions (%%MIDI: accompaniment, drones, drums, the
                // ratio of broken rhythm) are not notation; the importer passes them over as comments.
                std::string text;
                for (const std::string& l : tune)
                    if (l.rfind("%%MIDI", 0) != 0) text += l + "\n";
                std::string abcPath = dir + "/t.abc";
                std::ofstream(abcPath, std::ios::binary) << text;
                if (!keep.empty()) std::ofstream(keep + "/" + std::to_string(++kept) + ".abc", std::ios::binary) << text;
                fs::remove(dir + "/t.nvl");
                fs::remove(dir + "/t.mid");
                NvlResult imported =
                    RunNvl("abc-import " + quote(abcPath) + " -o " + quote(dir + "/t.nvl") + importFlags);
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
                size_t m =
                    std::min(matched(ours.notes, theirs, &ourMiss), matched(theirs, ours.notes, &theirMiss));
                total += n;
                agreeing += m;
                ++tunes;
                if (!voice.id.empty()) voiceTotal += n, voiceAgreeing += m;
                std::printf("%-50.50s  %5zu / %5zu%s%s\n", name.c_str(), m, n, m == n ? "" : "  DIFFERS",
                        keep.empty() ? "" : ("  (" + std::to_string(kept) + ".abc)").c_str());
                if (m != n)
                    std::printf("    first of ours unmatched: %s; of abc2midi's: %s\n", ourMiss.c_str(),
                                theirMiss.c_str());
            }
        }
    }
    auto percent = [](size_t a, size_t b) {
        return b ? 100.0 * static_cast<double>(a) / static_cast<double>(b) : 0.0;
    };
    std::printf("\n%zu tunes and voices compared (%zu refused), %zu of %zu notes agree: %.2f%%\n", tunes,
                skipped, agreeing, total, percent(agreeing, total));
    std::printf("voices of the %zu tunes of several voices: %zu of %zu notes agree: %.2f%%\n",
                multiVoiceTunes, voiceAgreeing, voiceTotal, percent(voiceAgreeing, voiceTotal));
    std::printf("tunes of one voice: %zu of %zu notes agree: %.2f%%\n", agreeing - voiceAgreeing,
                total - voiceTotal, percent(agreeing - voiceAgreeing, total - voiceTotal));
    return 0;
}
