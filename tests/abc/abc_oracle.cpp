/*
 * Works out the notes a score should sound in two independent ways and compares them with what
 * abc2midi plays. ReferencePerformance walks the staves in order and builds a timed list of note,
 * repeat and bracket events, which unfold then expands into a single pass through the repeats.
 * PlaybackNotes runs the program's own Perform into a temporary MIDI file. PlayWithAbc2Midi writes
 * the ABC text to a temporary directory, runs abc2midi on it and reads the result back through
 * ReadMidiFile, which uses midicsv. CompareNotes groups both lists into columns of simultaneous
 * notes and reports the first column that disagrees.
 */
#include "abc_oracle.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <tuple>

#include <unistd.h>

#include "model/score.h"
#include "model/user_dialogs.h"
#include "playback/perform.h"

namespace nv::test {

namespace {

// A TieLeft or TieRight value that marks a tie crossing to or from another stave. Such ties are
// matched by pitch through tiedIn and tiedOut instead of by slot.
constexpr uint8_t kElsewhere = 255;

// The value of a note in crotchets. The Duration index selects from 8 crotchets down to 1/16 and
// is clamped at 7; dots multiply the value, and a duration modification scales it by Den/Num. For
// example, a dotted minim (Duration 2, Dots 1) gives 3, and a triplet crotchet (Num 3, Den 2)
// gives 2/3. If either part of the modification is zero, the value is left unscaled.
double noteValue(const NoteData& n) {
    static constexpr double kValues[8] = {8, 4, 2, 1, 0.5, 0.25, 0.125, 0.0625};
    static constexpr double kDots[4] = {1, 1.5, 1.75, 1.875};
    double v = kValues[std::min<int>(n.Duration, 7)] * kDots[std::min<int>(n.Dots, 3)];
    if (n.DurModNum != 0 && n.DurModDen != 0) v = v * n.DurModDen / n.DurModNum;
    return v;
}

// Sharps F C G D A E B, flats B E A D G C F.
int keyAlteration(int sharps, char letter) {
    const std::string sharpOrder = "FCGDAEB";
    const std::string flatOrder = "BEADGCF";
    if (sharps > 0) {
        auto at = sharpOrder.find(letter);
        return at != std::string::npos && static_cast<int>(at) < sharps ? 1 : 0;
    }
    if (sharps < 0) {
        auto at = flatOrder.find(letter);
        return at != std::string::npos && static_cast<int>(at) < -sharps ? -1 : 0;
    }
    return 0;
}

// Sizes 1 and 5 are the two that count as grace notes. Grace notes get an onset but no length, and
// they do not advance time.
bool isGrace(const NoteData& n) {
    return n.Size == 1 || n.Size == 5;
}

// A line counts as a first- or second-time bracket only when all five field tests hold. Each match
// becomes a Volta event in ReferencePerformance.
bool isVolta(const ScoreObject& o) {
    return o.Type == ObjectType::Line && o.dataI16(0) > 9 && o.dataI16(2) == 0 && o.Data[5] == 0 &&
           o.Data[9] == 1 && (o.Data[10] & 7) != 0;
}

// An event's time is in crotchets before repeats are unfolded. Plain is a Volta that unfold has
// already used, so it is passed over from then on.
struct Event {
    enum Kind { Note, Start, End, Volta, Plain } kind;
    double time;
    SoundingNote note;
};

// Slots of the rests (and bar-rest signs) that stand alone in a bar closed by a barline.
std::map<int, bool> loneBarRests(const Stave& st) {
    std::map<int, bool> out;
    int objects = 0;
    int only = 0;
    for (int k = 1; k <= st.Nobjec; ++k) {
        const ScoreObject& o = st.Objects[k];
        bool barRestSign = o.Type == ObjectType::Tilde && o.Glyph == 137;
        if (o.Type == ObjectType::Note || barRestSign) {
            ++objects;
            only = k;
        } else if (o.Type == ObjectType::Barline) {
            if (objects == 1) {
                const ScoreObject& r = st.Objects[only];
                if ((r.Type == ObjectType::Note && r.note.Rest && r.note.Duration == 1) ||
                    r.Type == ObjectType::Tilde)
                    out[only] = true;
            }
            objects = 0;
        }
    }
    return out;
}

// Replays the events with an offset that shifts each later note in time. A Start remembers the
// return point. The first End adds the span back to the return point to the offset and jumps back
// there (to the beginning when ret is -1). The second End moves on and becomes the next return
// point. Example: notes from 0 to 8 with an End at 8 play at 0-8, then again at 8-16.
std::vector<SoundingNote> unfold(std::vector<Event> ev) {
    std::vector<SoundingNote> out;
    double offset = 0;
    int ret = -1;
    bool firstPass = true;
    for (int i = 0; i < static_cast<int>(ev.size()); ++i) {
        Event& e = ev[static_cast<size_t>(i)];
        switch (e.kind) {
        case Event::Note: {
            SoundingNote n = e.note;
            n.onset += offset;
            out.push_back(n);
            break;
        }
        case Event::Start:
            ret = i;
            firstPass = true;
            break;
        // A bracket is ignored on the first pass. On a repeat pass it skips forward to the next
        // bracket, subtracting the skipped span from the offset. Example: a bracket at 4 and
        // another at 8 give offset 8-4=4 less, so the second ending plays right after the replayed
        // bar.
        case Event::Volta: {
            if (firstPass) break;
            int j = i + 1;
            while (j < static_cast<int>(ev.size()) && ev[static_cast<size_t>(j)].kind != Event::Volta) {
                // A repeat start inside the skipped span still becomes the return point for later
                // Ends.
                if (ev[static_cast<size_t>(j)].kind == Event::Start) ret = j;
                ++j;
            }
            // With no later bracket to skip to, the notes gathered so far are the result.
            if (j >= static_cast<int>(ev.size())) return out;
            offset -= ev[static_cast<size_t>(j)].time - e.time;
            // Marking the target as Plain keeps it from starting another skip once the loop
            // resumes on it.
            ev[static_cast<size_t>(j)].kind = Event::Plain;
            firstPass = true;
            // Setting i to j-1 makes the loop's increment land on j itself.
            i = j - 1;
            break;
        }
        case Event::End:
            if (firstPass) {
                offset += e.time - (ret >= 0 ? ev[static_cast<size_t>(ret)].time : 0);
                i = ret; // continues after the return point, or from the start
                firstPass = false;
            } else {
                firstPass = true;
                ret = i;
            }
            break;
        case Event::Plain:
            break;
        }
    }
    return out;
}

} // namespace

// Time t runs in crotchets across all staves, so the staves play one after another. The bar length
// starts at 4 crotchets until a time signature changes it. Notes at the same X form an open chord
// that shares one onset; close() then advances t by groupLength, which is the value of the last
// note added to the chord.
std::vector<SoundingNote> ReferencePerformance(const Score& score) {
    std::vector<Event> ev;
    double t = 0;
    double barLength = 4;
    std::map<int, size_t> tiedIn; // Pitch -> event of a note tied over the system break
    // Clef and key carry on from one stave to the next.
    int clef = 0;
    // The stored key byte is read as a signed count, so flats come out negative.
    int key = score.Nstaves() > 0 ? static_cast<int8_t>(score.staves[1].ImpliedKey) : 0;
    for (int s = 1; s <= score.Nstaves(); ++s) {
        const Stave& st = score.staves[s];
        // table holds accidentals by stave position, in force until the next barline or clef.
        // eventOfSlot maps object slots to their event index so that tied notes can be merged.
        std::map<int, int> table;
        std::map<int, size_t> eventOfSlot;
        std::map<int, bool> lone = loneBarRests(st);
        bool open = false;
        int groupX = 0;
        double groupOnset = 0;
        double groupLength = 0;
        auto close = [&] {
            if (open) t = groupOnset + groupLength;
            open = false;
        };
        std::map<int, size_t> tiedOut;
        bool barHasMusic = false;
        for (int k = 1; k <= st.Nobjec; ++k) {
            const ScoreObject& o = st.Objects[k];
            if (o.Type == ObjectType::Note || (o.Type == ObjectType::Tilde && o.Glyph == 137))
                barHasMusic = true;
            if (o.isNote()) {
                const NoteData& n = o.note;
                if (isGrace(n)) {
                    close();
                    SoundingNote g;
                    g.onset = t;
                    g.key = SoundingKey(clef, n.Pitch) +
                            (table.count(n.Pitch) ? table[n.Pitch]
                                                  : keyAlteration(key, NoteLetter(clef, n.Pitch)));
                    g.grace = true;
                    ev.push_back({Event::Note, t, g});
                    continue;
                }
                // A note at the X of the open chord joins it; any other note closes it and opens a
                // new one at the current time.
                if (!(open && o.X == groupX)) {
                    close();
                    open = true;
                    groupX = o.X;
                    groupOnset = t;
                }
                double len = noteValue(n);
                groupLength = len;
                const ScoreObject* from =
                    (n.TieLeft >= 1 && n.TieLeft < k) ? &st.Objects[n.TieLeft] : nullptr;
                // A tie from an earlier slot on this stave, with the same pitch and an existing
                // event, lengthens that event instead of adding a note. For example, a crotchet
                // tied to a quaver sounds as one note of 1.5.
                if (from && from->isNote() && from->note.Pitch == n.Pitch && eventOfSlot.count(n.TieLeft)) {
                    size_t e = eventOfSlot[n.TieLeft];
                    ev[e].note.length += len;
                    eventOfSlot[k] = e;
                } else if (n.TieLeft == kElsewhere && tiedIn.count(n.Pitch)) {
                    size_t e = tiedIn[n.Pitch];
                    ev[e].note.length += len;
                    eventOfSlot[k] = e;
                } else {
                    SoundingNote sn;
                    sn.onset = groupOnset;
                    sn.length = len;
                    // The accidental in force at this position wins over the key signature's
                    // alteration of the note's letter.
                    sn.key = SoundingKey(clef, n.Pitch) +
                             (table.count(n.Pitch) ? table[n.Pitch]
                                                   : keyAlteration(key, NoteLetter(clef, n.Pitch)));
                    ev.push_back({Event::Note, groupOnset, sn});
                    eventOfSlot[k] = ev.size() - 1;
                }
                // The note is remembered by pitch so that the first stave after it can extend it
                // across the system break.
                if (n.TieRight == kElsewhere) tiedOut[n.Pitch] = eventOfSlot[k];
                continue;
            }
            switch (o.Type) {
            case ObjectType::Note: // a rest
                close();
                // Notes that are not isNote() here are rests. A lone whole rest counts as a full
                // bar, so in 3/4 it advances 3 crotchets, not 4.
                t += lone.count(k) ? barLength : noteValue(o.note);
                break;
            case ObjectType::Tilde:
                if (o.Glyph == 137 && lone.count(k)) {
                    close();
                    // A multi-bar rest sign advances by its bar count (at least one) times the bar
                    // length.
                    t += barLength * std::max<int>(1, o.dataU16(7));
                }
                break;
            case ObjectType::Barline:
                close();
                // A bar with nothing in it, closed by a plain or double barline, rests for the bar.
                if (!barHasMusic && (o.Data[0] == 0 || o.Data[0] == 1)) t += barLength;
                barHasMusic = false;
                table.clear();
                // When one barline gives both events, End is pushed before Start, so the earlier
                // section is repeated before the new return point is set.
                if (o.Data[0] == 3 || o.Data[0] == 4) ev.push_back({Event::End, t, {}});
                if (o.Data[0] == 2 || o.Data[0] == 4) ev.push_back({Event::Start, t, {}});
                break;
            case ObjectType::Clef:
                close();
                // A clef change cancels the accidentals in force; a key change does not.
                clef = o.Data[0];
                table.clear();
                break;
            case ObjectType::Keysig:
                close();
                key = static_cast<int8_t>(o.Data[0]);
                break;
            case ObjectType::Timesig:
                close();
                // Types 1 and 2 count as 4 crotchets a bar; otherwise the bar is numerator × 4 /
                // denominator, so 6/8 gives 3. A zero denominator is treated as 1.
                barLength =
                    (o.Data[3] == 1 || o.Data[3] == 2) ? 4.0 : o.Data[0] * 4.0 / std::max<int>(1, o.Data[1]);
                break;
            case ObjectType::Accidental:
                close();
                table[static_cast<int8_t>(o.Data[0])] = static_cast<int8_t>(o.Data[1]);
                break;
            case ObjectType::Line:
                if (isVolta(o)) {
                    close();
                    ev.push_back({Event::Volta, t, {}});
                }
                break;
            default:
                break;
            }
        }
        // Closing the last chord makes sure the next stave starts after it.
        close();
        // Only ties from the stave just before carry over; pitches that are not continued are
        // dropped.
        tiedIn = tiedOut;
    }
    return unfold(std::move(ev));
}

// Plays the staves of the first system through Perform into a MIDI file in a fresh temporary
// directory; if that directory cannot be made, the result is empty. Messages are gathered even
// when Perform fails.
std::vector<SoundingNote> PlaybackNotes(const Score& score, std::string& messages) {
    std::vector<SoundingNote> notes;
    std::string pattern = (std::filesystem::temp_directory_path() / "nvplayXXXXXX").string();
    if (!mkdtemp(pattern.data())) return notes;
    PerformInput in;
    in.fileName = pattern + "/t.mid";
    in.firstStave = 1;
    in.lastStave = score.staves.SystemOf(1).last;
    in.rangeKind = WholePiece;
    in.toEnd = true;
    in.withRepeats = true;
    RecordingDialogs ui;
    Performance out;
    bool made = Perform(score, in, ui, out);
    std::filesystem::remove_all(pattern);
    for (const RecordingDialogs::Entry& e : ui.entries()) messages += e.text + "\n";
    if (!made) return notes;
    // NoteOns are paired with NoteOffs per track and key, first in, first out. A note that is
    // never switched off keeps length 0.
    std::map<std::pair<int, int>, std::vector<size_t>> sounding;
    for (const MidiEvent& e : out.events) {
        auto& stack = sounding[{e.Track, e.Data1}];
        if (e.Kind == NoteOn) {
            SoundingNote n;
            n.onset = e.time();
            n.key = e.Data1;
            notes.push_back(n);
            stack.push_back(notes.size() - 1);
        } else if (e.Kind == NoteOff && !stack.empty()) {
            notes[stack.front()].length = e.time() - notes[stack.front()].onset;
            stack.erase(stack.begin());
        }
    }
    return notes;
}

// Both tools must be found on the shell's path.
bool OracleToolsPresent() {
    return std::system("command -v abc2midi >/dev/null 2>&1 && command -v midicsv >/dev/null 2>&1") == 0;
}

// Fields are split on commas and their leading spaces are trimmed. In midicsv's layout, field 1 is
// the tick, field 3 the channel, field 4 the key and field 5 the velocity. Ticks are divided by
// the header's division (480 when there is no header) to give crotchets. A note-on with velocity 0
// ends a note, as a note-off does. ran reflects midicsv's exit status alone.
MidiFileNotes ReadMidiFile(const std::string& path) {
    MidiFileNotes result;
    std::string pattern = (std::filesystem::temp_directory_path() / "nvcsvXXXXXX").string();
    if (!mkdtemp(pattern.data())) return result;
    std::filesystem::path csvPath = std::filesystem::path(pattern) / "t.csv";
    result.ran = std::system(("midicsv '" + path + "' '" + csvPath.string() + "' 2>/dev/null").c_str()) == 0;
    std::ifstream csv(csvPath);
    double division = 480;
    std::map<std::tuple<int, int, int>, std::vector<std::pair<long, size_t>>> sounding;
    for (std::string line; std::getline(csv, line);) {
        std::vector<std::string> f;
        std::stringstream ss(line);
        for (std::string item; std::getline(ss, item, ',');) {
            item.erase(0, item.find_first_not_of(' '));
            f.push_back(item);
        }
        if (f.size() >= 6 && f[2] == "Header") division = std::stod(f[5]);
        // Only the first key signature is kept; 99 means none has been read yet.
        if (f.size() >= 4 && f[2] == "Key_signature" && result.keySignature == 99)
            result.keySignature = std::stoi(f[3]);
        if (f.size() < 6 || (f[2] != "Note_on_c" && f[2] != "Note_off_c")) continue;
        long tick = std::stol(f[1]);
        int velocity = std::stoi(f[5]);
        auto& stack = sounding[{std::stoi(f[0]), std::stoi(f[3]), std::stoi(f[4])}];
        if (f[2] == "Note_on_c" && velocity > 0) {
            SoundingNote n;
            n.onset = tick / division;
            n.key = std::stoi(f[4]);
            result.notes.push_back(n);
            stack.push_back({tick, result.notes.size() - 1});
        } else if (!stack.empty()) {
            auto [begin, index] = stack.front();
            stack.erase(stack.begin());
            result.notes[index].length = (tick - begin) / division;
        }
    }
    std::filesystem::remove_all(pattern);
    return result;
}

// The header lines go just before the first line that starts with K:. In "X:1\nM:4/4\nK:G\n…" they
// land between M: and K:, still inside the tune header. Text without a K: line runs with no header
// added. Only log lines containing "Warning" or "Error" are kept as diagnostics. ran needs
// abc2midi to exit with 0 and midicsv to run as well.
Abc2MidiResult PlayWithAbc2Midi(const std::string& abcText, const std::string& directive,
                                const std::string& flags) {
    Abc2MidiResult result;
    std::string text = abcText;
    // abc2midi starts the notes of a chord a few ticks apart unless told not to.
    std::string header = "%%MIDI chordattack 0\n" + (directive.empty() ? std::string() : directive + "\n");
    size_t key = text.find("\nK:");
    if (key != std::string::npos) text.insert(key + 1, header);
    std::string pattern = (std::filesystem::temp_directory_path() / "nvabcXXXXXX").string();
    if (!mkdtemp(pattern.data())) return result;
    std::filesystem::path dir = pattern;
    std::ofstream(dir / "t.abc", std::ios::binary) << text;
    std::string cd = "cd '" + dir.string() + "' && ";
    int rc = std::system((cd + "abc2midi t.abc -o t.mid " + flags + " >log.txt 2>&1").c_str());
    std::ifstream logFile(dir / "log.txt");
    for (std::string line; std::getline(logFile, line);)
        if (line.find("Warning") != std::string::npos || line.find("Error") != std::string::npos)
            result.diagnostics += line + "\n";
    MidiFileNotes read = ReadMidiFile((dir / "t.mid").string());
    result.ran = rc == 0 && read.ran;
    result.notes = std::move(read.notes);
    result.keySignature = read.keySignature;
    std::filesystem::remove_all(dir);
    return result;
}

namespace {

struct Column {
    double onset;
    bool grace;
    std::vector<SoundingNote> notes;
};

// Notes are sorted by onset, with grace notes first at equal onsets. A note joins the previous
// column only when neither is a grace note and its onset is close to that column's first note. For
// abc2midi's side the tolerance is 0.01 crotchet, about 4.8 ticks at 480, to allow for rounded
// tuplet onsets. Keys are then sorted so that chords compare in order.
std::vector<Column> columns(std::vector<SoundingNote> notes, bool expected) {
    std::stable_sort(notes.begin(), notes.end(), [](const SoundingNote& a, const SoundingNote& b) {
        if (std::abs(a.onset - b.onset) > 1e-9) return a.onset < b.onset;
        return a.grace && !b.grace;
    });
    std::vector<Column> out;
    for (const SoundingNote& n : notes) {
        // Ticks round tuplet onsets, so abc2midi's notes of one column may be a tick apart.
        bool join = !out.empty() && !n.grace && !out.back().grace &&
                    std::abs(n.onset - out.back().notes.front().onset) <= (expected ? 1e-9 : 0.01);
        if (!join) out.push_back({n.onset, n.grace, {}});
        out.back().notes.push_back(n);
    }
    for (Column& c : out)
        std::sort(c.notes.begin(), c.notes.end(),
                  [](const SoundingNote& a, const SoundingNote& b) { return a.key < b.key; });
    return out;
}

// Formats a column as "@onset {key/length …}", with "grace" after the onset for grace columns.
std::string describe(const Column& c) {
    std::ostringstream s;
    s << "@" << c.onset << (c.grace ? " grace" : "") << " {";
    for (const SoundingNote& n : c.notes) s << " " << n.key << "/" << n.length;
    s << " }";
    return s.str();
}

} // namespace

// Returns a message for the first column whose note count or keys differ. Grace columns stop at
// the pitch check. For the others, the onset may be up to 0.02 crotchet early or late, or up to
// 0.5 late straight after a grace column. Each note's end may differ by 0.02 plus a tenth of its
// expected length, so 0.12 for a crotchet.
std::string CompareNotes(const std::vector<SoundingNote>& expected, const std::vector<SoundingNote>& actual) {
    std::vector<Column> e = columns(expected, true);
    std::vector<Column> a = columns(actual, false);
    std::ostringstream err;
    size_t n = std::min(e.size(), a.size());
    for (size_t i = 0; i < n; ++i) {
        const Column& ec = e[i];
        const Column& ac = a[i];
        std::string where =
            "column " + std::to_string(i) + ": expected " + describe(ec) + ", abc2midi " + describe(ac);
        if (ec.notes.size() != ac.notes.size()) return where;
        for (size_t k = 0; k < ec.notes.size(); ++k)
            if (ec.notes[k].key != ac.notes[k].key) return where;
        if (ec.grace) continue;
        bool afterGrace = i > 0 && e[i - 1].grace;
        double late = ac.onset - ec.onset;
        if (late < -0.02 || late > (afterGrace ? 0.5 : 0.02)) return where + " (onset)";
        for (size_t k = 0; k < ec.notes.size(); ++k) {
            double eEnd = ec.notes[k].onset + ec.notes[k].length;
            double aEnd = ac.notes[k].onset + ac.notes[k].length;
            // Neither player need sound a note for its whole value.
            if (std::abs(aEnd - eEnd) > 0.02 + 0.1 * ec.notes[k].length) return where + " (length)";
        }
    }
    // A difference in the number of columns is reported only once every shared column agrees,
    // naming the first missing and the first extra column.
    if (e.size() != a.size()) {
        err << "expected " << e.size() << " columns, abc2midi gave " << a.size();
        if (n < e.size()) err << "; first missing " << describe(e[n]);
        if (n < a.size()) err << "; first extra " << describe(a[n]);
    }
    return err.str();
}

} // namespace nv::test
