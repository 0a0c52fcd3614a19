// abc_corpus [--roundtrip] [--together] [--no-neaten] [--keep DIR] [FILE.abc | FOLDER]...: how far the scores
// `nvl abc-import` makes from public tunebooks sound like abc2midi's reading of the same tunes.
//
// Each single-voice tune is written alone to a file, imported with `nvl abc-import`, played with
// `nvl midi`, and compared with what abc2midi makes of the same text (grace notes left out on both
// sides, as the editor's playback leaves them out). A note agrees when the other side has a note
// of the same key starting at the same time (in crotchets from the start, so tempo and the
// tools' ticks per crotchet do not matter). With --roundtrip the imported score is exported again
// with `nvl abc-export` and abc2midi's reading of that is compared with the score's own playback.
// With --together a tune of several voices (no overlays) is compared whole, its voices sounding
// together; without, voice by voice.
// Prints one line per tune and the totals.
#include <algorithm>
#include <cctype>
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

// What abc2midi does differently from the notation, as it performs it or by a fault of its own.
// The second figure gives abc2midi the tune without these (the importer reads all of them as
// signs that change neither pitch nor time), so the notes they touch are still compared:
//  - ornaments: it plays "~", "T", "R" and "!trill!" as several notes (a roll before a chord
//    also shortens the chord by a crotchet); the marks are taken out of its text;
//  - hornpipe swing: with "R:hornpipe" it plays broken rhythm 2:1 instead of 3:1; the R: field is
//    taken out;
//  - a key accidental written straight after the key letter ("K:C^f^c^a") is lost (it plays F
//    natural there, but F sharp for "K:C ^f^c^a"); a space is put after the key;
//  - an accidental holds for the rest of the bar in every octave ("^G g" plays g sharp), where
//    the notation (and the ABC standard's default) alters only the octave written; it is given
//    "%%propagate-accidentals octave".
std::string withoutQuirks(const std::string& text, std::vector<std::string>& quirks) {
    auto note = [&](const char* q) {
        if (std::find(quirks.begin(), quirks.end(), q) == quirks.end()) quirks.push_back(q);
    };
    auto lower = [](std::string t) {
        for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return t;
    };
    // "K:C^f" -> "K:C ^f", in a K: line or an inline [K:...] from `at` (the first character of the value).
    auto spaceKey = [&](std::string& line, size_t at) {
        size_t i = line.find_first_not_of(" \t", at);
        if (i == std::string::npos || !std::isalpha(static_cast<unsigned char>(line[i]))) return;
        size_t j = i;
        while (j < line.size() && (std::isalnum(static_cast<unsigned char>(line[j])) || line[j] == '#')) ++j;
        if (j < line.size() && (line[j] == '^' || line[j] == '_' || line[j] == '=')) {
            line.insert(j, " ");
            note("key accidental after the key letter");
        }
    };
    std::string out;
    size_t start = 0;
    bool textBlock = false;
    bool inBody = false;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.rfind("%%begintext", 0) == 0) textBlock = true;
        if (line.rfind("%%endtext", 0) == 0) textBlock = false;
        if (textBlock) {
            out += line + "\n";
            continue;
        }
        if (line.rfind("R:", 0) == 0 && lower(line).find("hornpipe") != std::string::npos) {
            note("hornpipe swing");
            continue;
        }
        // abc2midi takes a text in the body's P: field ("P:Fine", "P:D.S.", "P:To A") for a part
        // named by its first letter, and leaves that part's music out when the order does not
        // name it: the notation marks a part with a letter alone.
        if (inBody && line.rfind("P:", 0) == 0) {
            std::string v = line.substr(2);
            v = v.substr(0, v.find('%'));
            v.erase(0, v.find_first_not_of(" \t"));
            v.erase(v.find_last_not_of(" \t") + 1);
            if (!(v.size() == 1 && v[0] >= 'A' && v[0] <= 'Z')) {
                note("a text in a body P: field read as a part");
                continue;
            }
        }
        if (line.rfind("K:", 0) == 0) {
            spaceKey(line, 2);
            inBody = true;
        }
        if (!abc::IsFieldLine(line) && !line.empty() && line[0] != '%') {
            std::string m;
            for (size_t i = 0; i < line.size(); ++i) {
                char c = line[i];
                if (c == '%') {
                    m += line.substr(i);
                    break;
                }
                if (c == '"' || c == '!' || (c == '[' && i + 2 < line.size() && line[i + 2] == ':')) {
                    char close = c == '[' ? ']' : c;
                    size_t e = line.find(close, i + 1);
                    if (e == std::string::npos) e = line.size() - 1;
                    std::string piece = line.substr(i, e - i + 1);
                    if (c == '!' && (piece == "!trill!" || piece == "!roll!")) {
                        note("ornaments played as notes");
                        i = e;
                        continue;
                    }
                    if (c == '[' && (line[i + 1] == 'K')) {
                        spaceKey(piece, 3);
                    }
                    m += piece;
                    i = e;
                    continue;
                }
                if (c == '~' || c == 'T' || c == 'R') {
                    note("ornaments played as notes");
                    continue;
                }
                m += c;
            }
            line = m;
        }
        out += line + "\n";
    }
    return out;
}

// Tunes whose difference is abc2midi's alone, with no way to take it out of its text: left out of
// the second figure, each with the reason (the first figure counts them).
struct Excluded {
    const char* file;
    int tune;
    const char* voice;
    const char* reason;
};
// abc2midi's reading of a repeat end with no start that follows endings: it goes back to the
// start of the tune (or to the last "|:"), so the section is not repeated and the first one is
// played again in part.
constexpr const char* kRepeatAfterEndings =
    "a repeat end with no start after endings (\"|1 x :|2 y || B-part :|\"): abc2midi goes back to the start "
    "of the tune or the first section, we repeat the section";
constexpr const char* kEndingRepeatedAgain =
    "\"|1 x :|2 y :|\": abc2midi takes the repeat sign closing the second ending as one more repeat and "
    "plays part of the section a third time; we end the section there";
const Excluded kExcluded[] = {
    {"slip.abc", 2, "", kEndingRepeatedAgain},
    {"morris.abc", 2, "", kEndingRepeatedAgain},
    {"ashover.abc", 6, "", kRepeatAfterEndings},
    {"ashover.abc", 27, "", kRepeatAfterEndings},
    {"ashover.abc", 28, "", kRepeatAfterEndings},
    {"ashover.abc", 36, "", kRepeatAfterEndings},
    {"ashover.abc", 41, "", kRepeatAfterEndings},
    {"ashover.abc", 40, "",
     "\"A-part :| B-part || A3/2d/2 :|\": abc2midi does not repeat the second section, we repeat it from the "
     "first repeat end"},
    {"ashover.abc", 33, "",
     "\"(3a/4/g/4f/4\": abc2midi reads \"a/4/\" as a/4 (the written length is half that), so every later "
     "note is early"},
    {"accordion.abc", 3, "",
     "\"|1 x :|2 y :|\" with no repeat start: abc2midi goes back to the start of the tune after the second "
     "line and plays one and a half bars of it"},
    {"sample3.abc", 1, "",
     "from the text ending [\"last time\" on, abc2midi plays the notes 1/48 crotchet apart (before it both "
     "agree)"},
    {"deco.abc", 1, "",
     "after \"K:C treble-8\", abc2midi keeps playing an octave down under \"K: clef=treble\"; its ornaments "
     "also (taken out, the rest still differs)"},
    {"sample4.abc", 2, "(first)",
     "abc2midi passes over a tuplet inside a tuplet (\"(7:8:8(3\"), so its bar lasts 4 4/7 crotchets and "
     "every later note is late"},
    {"temperament.abc", 1, "1",
     "microtones: abc2midi plays the written letter and bends it (\"_141/100B\", 141 cents down, is B bent "
     "down), we play the nearest semitone (B flat)"},
    {"temperament.abc", 2, "1",
     "microtones: abc2midi plays the written letter and bends it (\"^2/3c\" is C bent up), we play the "
     "nearest semitone (C sharp)"},
};
const Excluded* excluded(const std::string& file, int tune, const std::string& voice) {
    for (const Excluded& e : kExcluded)
        if (file == e.file && tune == e.tune && (voice == e.voice || voice == "*")) return &e;
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    bool roundtrip = false;
    bool together = false; // tunes of several voices compared whole, as the import sets them
    std::string keep;      // a folder that receives each tune or voice as compared, numbered
    int kept = 0;
    std::string importFlags;
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--roundtrip")
            roundtrip = true;
        else if (a == "--keep" && i + 1 < argc)
            keep = argv[++i];
        else if (a == "--together")
            together = true;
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
    size_t fairTotal = 0, fairAgreeing = 0, fairTunes = 0; // without abc2midi's documented quirks
    size_t writtenTotal = 0, writtenAgreeing = 0;          // and without P: play orders
    std::vector<std::string> partLines;
    std::vector<std::string> excludedLines, neutralisedLines;
    for (const fs::path& file : files) {
        std::vector<std::string> lines;
        std::string error;
        if (!abc::ReadAbcFile(file.string(), lines, error)) continue;
        for (const abc::TuneEntry& t : abc::ListTunes(lines, file.filename().string())) {
            std::vector<std::string> whole = abc::TuneSource(lines, t);
            bool overlays = false;
            std::vector<VoiceTune> voices = splitVoices(whole, overlays);
            // With --together, a tune of several voices is compared whole: the import sets its
            // voices as the staves of each system, and playback plays them together as abc2midi
            // does. Overlays are still compared voice by voice.
            if (together && voices.size() > 1 && !overlays) voices = {{"*", whole}};
            if (voices.size() > 1 || (voices.size() == 1 && !voices.front().id.empty())) ++multiVoiceTunes;
            if (overlays)
                std::printf("%-50.50s  (overlays after \"&\" left out)\n",
                            (file.filename().string() + " " + t.label()).c_str());
            for (const VoiceTune& voice : voices) {
                const std::vector<std::string>& tune = voice.lines;
                std::string name = file.filename().string() + " " + t.label();
                if (voice.id == "*")
                    name = name.substr(0, 38) + " (voices)";
                else if (!voice.id.empty())
                    name = name.substr(0, 40) + " V:" + voice.id;
                // abc2midi's own playing instructions (%%MIDI: accompaniment, drones, drums, the
                // ratio of broken rhythm) are not notation; the importer passes them over as comments.
                std::string text;
                for (const std::string& l : tune)
                    if (l.rfind("%%MIDI", 0) != 0) text += l + "\n";
                std::string abcPath = dir + "/t.abc";
                std::ofstream(abcPath, std::ios::binary) << text;
                if (!keep.empty())
                    std::ofstream(keep + "/" + std::to_string(++kept) + ".abc", std::ios::binary) << text;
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
                    // A pipe tune is exported in the pipes key, which abc2midi plays at written
                    // pitch: compared a semitone up, as the pipe set-up sounds it.
                    if (exported.out.find("\nK:HP") != std::string::npos)
                        for (SoundingNote& n : theirs) ++n.key;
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
                // The second figure: abc2midi's documented quirks taken out of its text, or the
                // tune left out when that cannot be done.
                if (const Excluded* x = excluded(file.filename().string(), t.number, voice.id)) {
                    char buf[160];
                    std::snprintf(buf, sizeof buf, "%-50.50s  %5zu / %5zu  ", name.c_str(), m, n);
                    excludedLines.push_back(buf + std::string(x->reason));
                    continue;
                }
                size_t fm = m, fn = n;
                size_t wm = m, wn = n;
                if (m != n && !roundtrip) {
                    std::vector<std::string> quirks;
                    std::string fair = withoutQuirks(text, quirks);
                    auto agree = [&](const std::vector<SoundingNote>& t) {
                        return std::min(matched(ours.notes, t), matched(t, ours.notes));
                    };
                    std::vector<SoundingNote> plain = PlayWithAbc2Midi(fair, "", "-NGRA -NGUI -NFER").notes;
                    std::vector<SoundingNote> octave =
                        PlayWithAbc2Midi(fair, "%%propagate-accidentals octave", "-NGRA -NGUI -NFER").notes;
                    // A highland pipes tune gets the pipe set-up, which sounds the pipe scale a
                    // semitone above the written pitch that abc2midi plays (the tuning of the pipes,
                    // not a misread note): compared a semitone up.
                    bool pipes = false;
                    for (size_t a = 0; a < fair.size();) {
                        size_t b = fair.find('\n', a);
                        if (b == std::string::npos) b = fair.size();
                        if (fair.compare(a, 4, "K:HP") == 0 || fair.compare(a, 4, "K:Hp") == 0) pipes = true;
                        a = b + 1;
                    }
                    if (pipes) {
                        for (std::vector<SoundingNote>* v : {&plain, &octave})
                            for (SoundingNote& n : *v) ++n.key;
                        quirks.push_back("pipe pitch (a semitone up)");
                    }
                    if (agree(octave) != agree(plain)) {
                        quirks.push_back("accidentals in every octave");
                        plain = std::move(octave);
                    }
                    if (!quirks.empty()) {
                        fn = std::max(ours.notes.size(), plain.size());
                        fm = agree(plain);
                        std::string list;
                        for (const std::string& q : quirks) list += (list.empty() ? "" : ", ") + q;
                        char buf[160];
                        std::snprintf(buf, sizeof buf, "%-50.50s  %5zu / %5zu -> %5zu / %5zu  ", name.c_str(),
                                      m, n, fm, fn);
                        neutralisedLines.push_back(buf + list);
                    }
                    wm = fm, wn = fn;
                    // The third figure: the music as written, once: both sides read the tune without
                    // the play order of its header P: field.
                    std::string written;
                    bool order = false, header = true;
                    for (size_t a = 0; a < fair.size();) {
                        size_t b = fair.find('\n', a);
                        if (b == std::string::npos) b = fair.size();
                        std::string l = fair.substr(a, b - a);
                        a = b + 1;
                        if (header && l.rfind("P:", 0) == 0) {
                            order = true;
                            continue;
                        }
                        if (l.rfind("K:", 0) == 0) header = false;
                        written += l + "\n";
                    }
                    if (order) {
                        const bool octaveRule = std::find(quirks.begin(), quirks.end(),
                                                          "accidentals in every octave") != quirks.end();
                        std::vector<SoundingNote> once =
                            PlayWithAbc2Midi(written, octaveRule ? "%%propagate-accidentals octave" : "",
                                             "-NGRA -NGUI -NFER")
                                .notes;
                        if (pipes)
                            for (SoundingNote& n : once) ++n.key;
                        // The importer reads the order too: it gets the same text without it.
                        std::ofstream(abcPath, std::ios::binary) << written;
                        fs::remove(dir + "/t.nvl");
                        fs::remove(dir + "/t.mid");
                        MidiFileNotes oursOnce;
                        if (RunNvl("abc-import " + quote(abcPath) + " -o " + quote(dir + "/t.nvl") +
                                   importFlags)
                                    .exitCode == 0 &&
                            RunNvl("midi " + quote(dir + "/t.nvl") + " -o " + quote(dir + "/t.mid"))
                                    .exitCode == 0)
                            oursOnce = ReadMidiFile(dir + "/t.mid");
                        wn = std::max(oursOnce.notes.size(), once.size());
                        wm = std::min(matched(oursOnce.notes, once), matched(once, oursOnce.notes));
                        char buf[160];
                        std::snprintf(buf, sizeof buf, "%-50.50s  %5zu / %5zu -> %5zu / %5zu", name.c_str(),
                                      fm, fn, wm, wn);
                        partLines.push_back(buf);
                    }
                }
                writtenTotal += wn;
                writtenAgreeing += wm;
                fairTotal += fn;
                fairAgreeing += fm;
                ++fairTunes;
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
    if (roundtrip) return 0;
    std::printf(
        "\nWithout abc2midi's documented quirks: %zu tunes and voices, %zu of %zu notes agree: %.2f%%\n",
        fairTunes, fairAgreeing, fairTotal, percent(fairAgreeing, fairTotal));
    std::printf("compared again with the quirks taken out of abc2midi's text (before -> after):\n");
    for (const std::string& l : neutralisedLines) std::printf("  %s\n", l.c_str());
    std::printf("left out, the difference being abc2midi's alone:\n");
    for (const std::string& l : excludedLines) std::printf("  %s\n", l.c_str());
    std::printf(
        "\nThe music as written (both sides also without the play order of header P: fields): %zu of %zu "
        "notes agree: %.2f%%\n",
        writtenAgreeing, writtenTotal, percent(writtenAgreeing, writtenTotal));
    for (const std::string& l : partLines) std::printf("  %s\n", l.c_str());
    return 0;
}
