#include "abc/abc_voices.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

#include "abc/abc_reflow.h"
#include "abc/abc_text.h"
#include "abc/abc_tunes.h"
#include "abc/key_field.h"
#include "model/credits.h"
#include "model/encoding.h"
#include "model/extent.h"
#include "model/fraction.h"
#include "model/score.h"
#include "model/strings.h"
#include "model/user_dialogs.h"

namespace nv::abc {

namespace {

std::string lowered(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A field's text before its comment.
std::string withoutComment(const std::string& s) {
    bool quoted = false;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '"') quoted = !quoted;
        if (s[i] == '%' && !quoted && (i == 0 || s[i - 1] != '\\')) return Trimmed(s.substr(0, i));
    }
    return Trimmed(s);
}

bool fieldIs(const std::string& line, char field) {
    return line.size() >= 2 && line[1] == ':' && line[0] == field;
}

// A clef word of a V: or K: field: the stave's clef and its octave mark.
bool clefOf(std::string lower, int& clef, int& octave) {
    const bool named = lower.rfind("clef=", 0) == 0;
    if (named) lower = lower.substr(5);
    struct Name {
        const char* name;
        int clef;
    };
    static constexpr Name kNames[] = {{"treble", Treble}, {"bass", Bass},       {"baritone", Bass},
                                      {"alto", Alto},     {"tenor", Tenor},     {"mezzo", Alto},
                                      {"soprano", Alto},  {"perc", Percussion}, {"none", Treble},
                                      {"g", Treble},      {"f", Bass},          {"c", Alto}};
    for (const Name& n : kNames) {
        const std::string_view name(n.name);
        if (lower.compare(0, name.size(), name) != 0) continue;
        std::string rest = lower.substr(name.size());
        // "bass3", "alto2": the line the clef sits on, which these staves do not move.
        while (!rest.empty() && std::isdigit(static_cast<unsigned char>(rest[0]))) rest.erase(0, 1);
        int oct = 0;
        if (rest == "-8" || rest == "-15")
            oct = -1;
        else if (rest == "+8" || rest == "+15")
            oct = 1;
        else if (!rest.empty())
            continue;
        // A single letter is a clef only as "clef=g" ("K:F" is a key).
        if (name.size() == 1 && (!named || lower.size() > 1)) continue;
        clef = n.clef;
        octave = oct;
        return true;
    }
    return false;
}

// The words of a field, a quoted value kept whole ("name="Tenor I"").
std::vector<std::string> fieldWords(const std::string& text) {
    std::vector<std::string> out;
    std::string cur;
    bool quoted = false;
    for (char c : text) {
        if (c == '"') quoted = !quoted;
        if (!quoted && (c == ' ' || c == '\t')) {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
            continue;
        }
        cur += c;
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

std::string unquoted(std::string v) {
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    return ReplaceEscapes(v);
}

// A voice field's name and the rest of its words.
std::pair<std::string, std::string> voiceIdAndWords(const std::string& value) {
    const std::string v = withoutComment(value);
    size_t end = v.find_first_of(" \t");
    if (end == std::string::npos) return {v, ""};
    return {v.substr(0, end), v.substr(end + 1)};
}

struct Voice {
    VoiceProps props;
    std::vector<std::string> lines; // its music lines, w: lines and fields, in order
    bool music = false;
};

// How the staves are joined, as a %%score (or %%staves) line says.
struct Grouping {
    std::vector<std::string> order;
    std::map<std::string, int> brace;   // a group number, or absent
    std::map<std::string, int> bracket; // a group number, or absent
    std::set<std::string> barlineOn;    // barlines through to the next stave
    std::set<std::string> shared;       // voices written to share one stave
    bool given = false;
};

Grouping readScoreLine(const std::string& text, bool staves) {
    Grouping g;
    g.given = true;
    int braceGroup = 0, bracketGroup = 0, braceAt = 0, bracketAt = 0, paren = 0;
    bool inBrace = false, inBracket = false;
    std::string last;
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '%') break;
        if (c == '{') inBrace = true, braceAt = ++braceGroup;
        if (c == '}') inBrace = false;
        if (c == '[') inBracket = true, bracketAt = ++bracketGroup;
        if (c == ']') inBracket = false;
        if (c == '(') ++paren;
        if (c == ')') paren = std::max(0, paren - 1);
        if (c == '|' && !last.empty()) g.barlineOn.insert(last);
        if (std::string("{}[]()| \t").find(c) != std::string::npos) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < text.size() && std::string("{}[]()| \t%").find(text[j]) == std::string::npos) ++j;
        std::string id = text.substr(i, j - i);
        i = j;
        if (std::find(g.order.begin(), g.order.end(), id) != g.order.end()) continue;
        g.order.push_back(id);
        if (inBrace) g.brace[id] = braceAt;
        if (inBracket) g.bracket[id] = bracketAt;
        if (paren) g.shared.insert(id);
        if ((inBrace || staves) && !last.empty() && !g.barlineOn.count(last)) g.barlineOn.insert(last);
        last = id;
    }
    return g;
}

struct Bar {
    std::string text;
    size_t line = 0; // the voice's music line it was written in
};

struct Split {
    std::vector<std::string> header;
    std::vector<Voice> voices;
    Grouping grouping;
    std::set<std::string> notCarried;
};

Voice& voiceNamed(Split& sp, const std::string& id) {
    for (Voice& v : sp.voices)
        if (v.props.id == id) return v;
    sp.voices.push_back({});
    sp.voices.back().props.id = id;
    return sp.voices.back();
}

Split splitVoices(const std::vector<std::string>& tune) {
    Split sp;
    bool header = true, sawX = false;
    std::string current; // "" is the voice of music before any voice field
    bool textBlock = false;
    for (const std::string& raw : tune) {
        const std::string line = raw;
        if (TextBlockLine(line, textBlock)) continue;
        if (Trimmed(line).empty()) {
            if (!header || sawX) {
                if (!header) break;
            }
            continue;
        }
        if (line.rfind("%%score", 0) == 0 || line.rfind("%%staves", 0) == 0) {
            const bool staves = line.rfind("%%staves", 0) == 0;
            if (!sp.grouping.given) sp.grouping = readScoreLine(line.substr(staves ? 8 : 7), staves);
            continue;
        }
        if (fieldIs(line, 'X')) {
            if (sawX) break;
            sawX = true;
        }
        if (fieldIs(line, 'V')) {
            auto [id, words] = voiceIdAndWords(line.substr(2));
            Voice& v = voiceNamed(sp, id);
            ReadVoiceProps(words, v.props);
            if (!header) current = id;
            continue;
        }
        if (header) {
            sp.header.push_back(line);
            if (fieldIs(line, 'K')) header = false;
            continue;
        }
        if (!IsMusicLine(line) || line[0] == '%') {
            voiceNamed(sp, current).lines.push_back(line);
            continue;
        }
        // A music line, its [V:] markers changing voice where they stand.
        size_t from = 0;
        for (size_t at = line.find("[V:"); from < line.size();
             at = at == std::string::npos ? at : line.find("[V:", at + 1)) {
            const size_t to = at == std::string::npos ? line.size() : at;
            const std::string piece = Trimmed(line.substr(from, to - from));
            if (!piece.empty()) {
                Voice& v = voiceNamed(sp, current);
                v.lines.push_back(piece);
                v.music = true;
            }
            if (at == std::string::npos) break;
            const size_t end = line.find(']', at);
            if (end == std::string::npos) break;
            auto [id, words] = voiceIdAndWords(line.substr(at + 3, end - at - 3));
            ReadVoiceProps(words, voiceNamed(sp, id).props);
            current = id;
            from = end + 1;
        }
    }
    return sp;
}

// The meter and unit note in force, for writing a whole bar's rest as a rest of its length.
struct BarTime {
    long num = 4, den = 4; // the meter
    long unit = 8;         // the unit note is 1/unit
    bool unitSet = false;
    void meter(const std::string& value) {
        std::string v = Trimmed(value);
        if (v == "C") v = "4/4";
        if (v == "C|") v = "2/2";
        const size_t slash = v.find('/');
        if (slash == std::string::npos) return;
        try {
            const long n = std::stol(v.substr(0, slash)), d = std::stol(v.substr(slash + 1));
            if (n < 1 || n > 64 || d < 1 || d > 64) return;
            num = n, den = d;
        } catch (...) {
            return;
        }
        if (!unitSet) unit = num * 4 >= den * 3 ? 8 : 16;
    }
    void length(const std::string& value) {
        const std::string v = Trimmed(value);
        if (v.rfind("1/", 0) != 0) return;
        try {
            const long u = std::stol(v.substr(2));
            if (u >= 1 && u <= 64) unit = u, unitSet = true;
        } catch (...) {
        }
    }
    // The fields a bar's text sets ("[M:3/4]", "[L:1/8]").
    void read(const std::string& text) {
        for (size_t at = text.find('['); at != std::string::npos; at = text.find('[', at + 1)) {
            if (at + 2 >= text.size() || text[at + 2] != ':') continue;
            const size_t end = text.find(']', at);
            if (end == std::string::npos) break;
            if (text[at + 1] == 'M') meter(text.substr(at + 3, end - at - 3));
            if (text[at + 1] == 'L') length(text.substr(at + 3, end - at - 3));
        }
    }
    // A rest as long as the bar.
    std::string rest() const {
        const Fraction bar(num * unit, den);
        return "z" + std::to_string(bar.num()) +
               (bar.den() > 1 ? "/" + std::to_string(bar.den()) : std::string());
    }
};

// A bar rest ("Z|", or "Z4|" for four bars) as bars of a rest of the bar's length: on a stave below
// the first of a system a rest of the bar stands with the notes of its time.
std::vector<std::string> barRests(const std::string& text, const BarTime& time) {
    std::string core;
    for (char c : text)
        if (c != ' ' && c != '\t') core += c;
    size_t end = core.find_first_of("|:]");
    size_t from = 0;
    // Inline fields and an ending's number before the rest stay with its first bar.
    while (from < core.size() && core[from] == '[') {
        const size_t close = core.find(']', from);
        if (close == std::string::npos || close >= end) break;
        from = close + 1;
        end = core.find_first_of("|:]", from);
    }
    if (end == std::string::npos) end = core.size();
    const std::string before = core.substr(0, from), music = core.substr(from, end - from);
    if (music.empty() || music[0] != 'Z') return {text};
    long n = music.size() == 1 ? 1 : 0;
    for (size_t i = 1; i < music.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(music[i]))) return {text};
        n = std::min<long>(n * 10 + (music[i] - '0'), 256);
    }
    n = std::max<long>(n, 1);
    std::vector<std::string> out;
    for (long i = 0; i < n; ++i)
        out.push_back((i == 0 ? before : std::string()) + time.rest() + (i + 1 < n ? "|" : core.substr(end)));
    return out;
}

// A voice's bars, each with what comes before it that is no music of its own (a repeat start, an
// inline field), and its words by music line.
struct VoiceBars {
    std::vector<Bar> bars;
    std::vector<bool> lineEnds;                         // by bar: its music line ends after it
    std::map<size_t, std::vector<std::string>> words;   // music line -> its w: lines
    std::map<size_t, std::pair<size_t, size_t>> ranges; // music line -> its bars [first, last)
};

VoiceBars cutVoice(Voice& v, char endLine, BarTime time, std::set<std::string>& notCarried) {
    VoiceBars out;
    std::string pending;
    size_t line = 0;
    bool sawMusic = false;
    for (const std::string& l : JoinContinuedLines(v.lines)) {
        if (l.empty() || l[0] == '%') continue;
        if (fieldIs(l, 'w')) {
            if (line > 0) out.words[line - 1].push_back(l.substr(2));
            continue;
        }
        if (IsFieldLine(l) && l[0] != '|') {
            const char f = l[0];
            std::string value = withoutComment(l.substr(2));
            if (f == 'K' && !sawMusic) {
                // The clef a voice names in its key field is its stave's.
                for (const std::string& w : fieldWords(value)) {
                    int clef = 0, octave = 0;
                    if (!v.props.clefGiven && clefOf(lowered(w), clef, octave)) {
                        v.props.clef = clef;
                        v.props.clefOctave = octave;
                        v.props.clefGiven = true;
                    }
                }
            }
            if (std::string("KMLQ").find(f) != std::string::npos && value.find(']') == std::string::npos)
                pending += "[" + std::string(1, f) + ":" + value + "]";
            else if (f == 'P')
                notCarried.insert("parts (P:) within voices");
            continue;
        }
        const size_t first = out.bars.size();
        for (const MusicBar& b : CutMusicBars(l, endLine)) {
            if (b.notes == 0) {
                pending += b.text;
                continue;
            }
            time.read(pending + b.text);
            for (const std::string& t : barRests(pending + b.text, time)) {
                pending.clear();
                out.bars.push_back({t, line});
                out.lineEnds.push_back(false);
            }
        }
        if (out.bars.size() > first) {
            out.lineEnds.back() = true;
            out.ranges[line] = {first, out.bars.size()};
            sawMusic = true;
        }
        ++line;
    }
    if (!pending.empty() && !out.bars.empty()) out.bars.back().text += pending;
    return out;
}

// The width of the longest name, in page units, in the default font at the score's size.
// The font of the staves' names: the default face at 11 points printed, whatever the stave size.
FontRecord nameFont(double staveSize) {
    FontRecord f = DefaultFont();
    f.Size = static_cast<uint16_t>(std::clamp<long>(std::lround(11 * 0.25 / staveSize), 4, 400));
    return f;
}

int namesWidth(const FontRecord& font, double upi, const std::vector<std::string>& names) {
    int widest = 0;
    for (const std::string& n : names)
        if (!n.empty())
            widest = std::max(widest, EstimatedTextWidth(font, Utf8ToCp1252(n).substr(0, 21), upi));
    return widest ? widest + 12 : 0;
}

// The length of a note or rest in crotchets: its value, its dots, its "n in the time of m".
double noteLength(const NoteData& n) {
    static constexpr double kDotted[] = {1, 1.5, 1.75, 1.875};
    double len = 8.0 / (1 << std::min<int>(n.Duration, 7)) * kDotted[std::min<int>(n.Dots, 3)];
    if (n.DurModNum != 0 && n.DurModDen != 0) len = len * n.DurModDen / n.DurModNum;
    return len;
}

// A grace note takes no time of its own; a rest of a whole bar stands in the bar's middle.
bool takesColumn(const ScoreObject& o) {
    if (o.Type != ObjectType::Note) return false;
    if (o.note.Rest) return o.note.Duration >= 2;
    return o.note.Size != 1 && o.note.Size != 5;
}

// Whether a voice set in the treble clef reads better in the bass clef: a note of it lies three
// ledger lines or more under the treble stave (F below middle C or lower), and such notes are no
// fewer than those that would lie as far over the bass stave (G above middle C or higher).
bool lowVoice(const Score& sc) {
    constexpr int kTrebleLow = -10, kBassHigh = -2; // steps from the treble stave's middle line
    int low = 0, high = 0;
    for (int s = 1; s <= sc.Nstaves(); ++s) {
        const Stave& st = sc.staves[s];
        for (int k = 1; k <= st.Nobjec; ++k) {
            const ScoreObject& o = st.Objects[k];
            if (o.Type != ObjectType::Note || o.note.Rest) continue;
            low += o.note.Pitch <= kTrebleLow ? 1 : 0;
            high += o.note.Pitch >= kBassHigh ? 1 : 0;
        }
    }
    return low > 0 && low >= high;
}

// A time at which a stave has music: a column of notes by its bar and onset, or a barline, with
// the x the stave's own spacing gave it and the x it gets with the other staves.
struct Anchor {
    long bar = 0;
    int kind = 0;   // 0 a barline before any music, 1 a column, 2 the barline ending the bar
    long onset = 0; // in 1/100000 crotchet
    int x = 0;
    int placed = 0;
    long time = 0; // from the stave's start, in 1/100000 crotchet
    int order = 0; // among the stave's anchors at one time, when they are placed by time alone
    bool operator<(const Anchor& o) const {
        return std::tie(bar, kind, onset, order) < std::tie(o.bar, o.kind, o.onset, o.order);
    }
    bool sameTime(const Anchor& o) const {
        return bar == o.bar && kind == o.kind && onset == o.onset && order == o.order;
    }
};

// The anchors of a stave; `length` gets how long its music lasts, in crotchets.
std::vector<Anchor> anchorsOf(const Stave& st, double* length = nullptr) {
    std::vector<int> slots;
    for (int k = 1; k <= st.Nobjec; ++k) {
        const ScoreObject& o = st.Objects[k];
        if (o.Type == ObjectType::Barline || o.Type == ObjectType::Note) slots.push_back(k);
    }
    std::stable_sort(slots.begin(), slots.end(),
                     [&](int a, int b) { return st.Objects[a].X < st.Objects[b].X; });
    std::vector<Anchor> out;
    long bar = 0;
    double t = 0, total = 0;
    bool music = false;
    for (int k : slots) {
        const ScoreObject& o = st.Objects[k];
        const int x = o.X;
        const long time = std::lround(total * 100000);
        if (o.Type == ObjectType::Barline) {
            if (!out.empty() && out.back().x == x && out.back().kind != 1) continue;
            out.push_back({bar, music ? 2 : 0, 0, x, 0, time, 0});
            if (music) ++bar;
            music = false;
            t = 0;
            continue;
        }
        if (!takesColumn(o)) { // a rest of a whole bar (its time, no column) or a grace note (none)
            music = true;
            const double length = o.note.Rest ? noteLength(o.note) : 0;
            t += length;
            total += length;
            continue;
        }
        if (!out.empty() && out.back().kind == 1 && out.back().x == x) continue; // a chord's other notes
        out.push_back({bar, 1, std::lround(t * 100000), x, 0, time, 0});
        music = true;
        t += noteLength(o.note);
        total += noteLength(o.note);
    }
    if (length) *length = total;
    return out;
}

// The anchors placed by their time from the stave's start alone, bars aside: a barline before the
// music that starts with it, two barlines at one time one after the other.
void byTimeAlone(std::vector<Anchor>& a) {
    for (size_t j = 0; j < a.size(); ++j) {
        const bool barline = a[j].kind != 1;
        a[j].order = barline ? 0 : 1000;
        if (j > 0 && a[j - 1].time == a[j].time && (a[j - 1].order >= a[j].order))
            a[j].order = a[j - 1].order + 1;
        a[j].bar = 0;
        a[j].kind = 1;
        a[j].onset = a[j].time;
    }
}

// The new x of an old x on a stave: at an anchor, its new place; between two, as far along;
// before the first, where it was; after the last, moved with it.
int alongAnchors(const std::vector<Anchor>& a, int x) {
    if (x < a.front().x) return x;
    for (size_t j = 0; j < a.size(); ++j) {
        if (x > a[j].x) continue;
        if (j == 0 || a[j].x == a[j - 1].x) return a[j].placed;
        return a[j - 1].placed +
               static_cast<int>(std::lround(double(x - a[j - 1].x) * (a[j].placed - a[j - 1].placed) /
                                            (a[j].x - a[j - 1].x)));
    }
    return x + a.back().placed - a.back().x;
}

// Every stave of a system spaced as one: each time at which a stave's note or rest begins gets
// one x on all the staves, as far from the time before it as the stave needing most room there
// spaced it, and each bar ends at one x. What stands with a note moves with it.
// Staves whose bars differ in number or end at other times are placed by the time from the
// system's start instead, as far as their times meet, and the answer says so.
bool alignSystem(Score& sc, int first, int count, int chordFont) {
    std::vector<std::vector<Anchor>> anchors;
    for (int s = first; s < first + count; ++s) anchors.push_back(anchorsOf(sc.staves[s]));
    for (const auto& a : anchors)
        if (a.empty()) return true;
    // The times from the stave's start at which its bars end: staves whose bars end at other times
    // (a voice with a bar before the first that another lacks, or a bar of rests filling it to the
    // other's count) are placed by their times, not bar by bar, or playback, which times each place
    // by the voice reaching it latest, would hold the shorter bar's notes back.
    auto barEnds = [](const std::vector<Anchor>& a) {
        std::vector<long> ends;
        for (const Anchor& x : a)
            if (x.kind == 2) ends.push_back(x.time);
        return ends;
    };
    bool byBars = true;
    const std::vector<long> firstEnds = barEnds(anchors[0]);
    for (const auto& a : anchors) {
        const std::vector<long> ends = barEnds(a);
        byBars = byBars && ends.size() == firstEnds.size() &&
                 std::equal(ends.begin(), ends.end(), firstEnds.begin(),
                            [](long p, long q) { return std::abs(p - q) <= 2; });
    }
    if (!byBars)
        for (auto& a : anchors) byTimeAlone(a);
    std::vector<Anchor> times;
    for (const auto& a : anchors) times.insert(times.end(), a.begin(), a.end());
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end(),
                            [](const Anchor& a, const Anchor& b) { return a.sameTime(b); }),
                times.end());
    constexpr int kLeast = 10; // between two times that no stave spaced
    std::vector<size_t> next(anchors.size(), 0);
    int prev = 0;
    for (size_t i = 0; i < times.size(); ++i) {
        const Anchor& t = times[i];
        int x = i == 0 ? 0 : prev + kLeast;
        for (std::vector<Anchor>& a : anchors) {
            const size_t j = next[static_cast<size_t>(&a - anchors.data())];
            if (j < a.size() && a[j].sameTime(t)) {
                x = std::max(x, j == 0 ? a[j].x : a[j - 1].placed + a[j].x - a[j - 1].x);
            } else if (j > 0 && j < a.size() && t.kind == 1 && a[j - 1].kind == 1 && a[j].kind == 1 &&
                       a[j].bar == t.bar && a[j].onset > a[j - 1].onset) {
                // Within one of this stave's notes: as far along its room as it is in time.
                const double part = double(t.onset - a[j - 1].onset) / double(a[j].onset - a[j - 1].onset);
                x = std::max(x,
                             a[j - 1].placed + static_cast<int>(std::lround((a[j].x - a[j - 1].x) * part)));
            }
        }
        prev = x;
        for (size_t v = 0; v < anchors.size(); ++v)
            if (next[v] < anchors[v].size() && anchors[v][next[v]].sameTime(t))
                anchors[v][next[v]++].placed = x;
    }
    const double upi = sc.unitsPerInch();
    for (size_t v = 0; v < anchors.size(); ++v) {
        Stave& st = sc.staves[first + static_cast<int>(v)];
        const std::vector<Anchor>& a = anchors[v];
        auto shift = [&](size_t j) { return a[j].placed - a[j].x; };
        auto nextShift = [&](int x) { // of the first anchor at or after x
            for (size_t j = 0; j < a.size(); ++j)
                if (a[j].x >= x) return shift(j);
            return shift(a.size() - 1);
        };
        auto prevShift = [&](int x) { // of the last anchor at or before x
            int d = 0;
            for (size_t j = 0; j < a.size() && a[j].x <= x; ++j) d = shift(j);
            return d;
        };
        auto nearestShift = [&](int x) {
            size_t best = 0;
            for (size_t j = 1; j < a.size(); ++j)
                if (std::abs(a[j].x - x) < std::abs(a[best].x - x)) best = j;
            return shift(best);
        };
        auto setX = [](ScoreObject& o, long x) { o.X = static_cast<int16_t>(std::clamp<long>(x, 0, 30000)); };
        for (int k = 1; k <= st.Nobjec; ++k) {
            ScoreObject& o = st.Objects[k];
            const int x = o.X;
            switch (o.Type) {
            case ObjectType::Nothing:
            case ObjectType::Headertext:
            case ObjectType::Footertext:
                break;
            case ObjectType::Note:
                if (takesColumn(o))
                    setX(o, x + nearestShift(x));
                else if (o.note.Rest)
                    setX(o, alongAnchors(a, x)); // a whole bar's rest, in the bar's middle
                else
                    setX(o, x + nextShift(x)); // a grace note, before its note
                break;
            case ObjectType::Accidental:
                setX(o, x + nextShift(x));
                break;
            case ObjectType::Clef:
            case ObjectType::Keysig:
            case ObjectType::Timesig:
            case ObjectType::CommonTime:
                setX(o, x + prevShift(x));
                break;
            case ObjectType::Line: {
                const int from = alongAnchors(a, x);
                o.line.Dx = static_cast<int16_t>(std::max(1, alongAnchors(a, x + o.line.Dx) - from));
                setX(o, from);
                break;
            }
            case ObjectType::Hairpin: {
                const int from = alongAnchors(a, x);
                o.hairpin.Dx = static_cast<int16_t>(std::max(1, alongAnchors(a, x + o.hairpin.Dx) - from));
                setX(o, from);
                break;
            }
            case ObjectType::Curve:
                setX(o, alongAnchors(a, x));
                break;
            case ObjectType::Text: {
                if (o.text.TextFlags & textflag::Continuation) break;
                if (o.text.FontNumber == chordFont) {
                    setX(o, x + nearestShift(x));
                    break;
                }
                if (o.Y < st.Ycoord - kPageWordsAbove) break; // the title and composer over the first stave
                // Words stand centred under their notes: their middle moves as the notes do.
                std::string text = o.text.Piece.str();
                for (int p = o.text.NextPiece, guard = 0; p > 0 && p <= st.Nobjec && guard < 32; ++guard) {
                    text += st.Objects[p].text.Piece.str();
                    p = st.Objects[p].text.NextPiece;
                }
                const int half = EstimatedTextWidth(sc.fonts[o.text.FontNumber], text, upi) / 2;
                setX(o, alongAnchors(a, x + half) - half);
                break;
            }
            default:
                setX(o, x + nearestShift(x));
                break;
            }
        }
    }
    return byBars;
}

} // namespace

void ReadVoiceProps(const std::string& words, VoiceProps& props) {
    for (const std::string& w : fieldWords(withoutComment(words))) {
        const std::string lower = lowered(w);
        const size_t eq = w.find('=');
        const std::string key = eq == std::string::npos ? lower : lower.substr(0, eq);
        const std::string value = eq == std::string::npos ? std::string() : unquoted(w.substr(eq + 1));
        int clef = 0, octave = 0;
        if (key == "name" || key == "nm") {
            props.name = value;
        } else if (key == "subname" || key == "snm" || key == "sname") {
            props.shortName = value;
        } else if (clefOf(lower, clef, octave)) {
            props.clef = clef;
            props.clefOctave = octave;
            props.clefGiven = true;
        }
    }
}

AbcImportResult ConvertOneVoice(const std::vector<std::string>& tune, const AbcImportOptions& options) {
    if (options.clef != Treble || options.clefOctave != 0) return ConvertSingleVoice(tune, options);
    VoiceProps props;
    for (const std::string& l : tune)
        if (fieldIs(l, 'K')) {
            ReadVoiceProps(l.substr(2), props);
            break;
        }
    AbcImportOptions o = options;
    o.clef = props.clef;
    o.clefOctave = props.clefOctave;
    AbcImportResult r = ConvertSingleVoice(tune, o);
    if (props.clefGiven || !r.score || !lowVoice(*r.score)) return r;
    o.clef = Bass;
    AbcImportResult bass = ConvertSingleVoice(tune, o);
    return bass.score ? std::move(bass) : std::move(r);
}

bool HasSeveralVoices(const std::vector<std::string>& tune) {
    bool any = false;
    for (const std::string& l : tune) any = any || fieldIs(l, 'V') || l.find("[V:") != std::string::npos;
    if (!any) return false;
    Split sp = splitVoices(tune);
    int withMusic = 0;
    for (const Voice& v : sp.voices) withMusic += v.music ? 1 : 0;
    return withMusic >= 2;
}

AbcImportResult ConvertVoicedTune(const std::vector<std::string>& tune, const AbcImportOptions& options,
                                  bool reflow) {
    Split sp = splitVoices(tune);
    auto asOneVoice = [&]() {
        return ConvertSingleVoice(reflow ? ReflowLines(tune, options) : tune, options);
    };
    // The voices in the order of the score line, then as they come.
    std::vector<Voice> voices;
    for (const std::string& id : sp.grouping.order)
        for (Voice& v : sp.voices)
            if (v.props.id == id && v.music) voices.push_back(v);
    for (Voice& v : sp.voices)
        if (v.music && std::none_of(voices.begin(), voices.end(),
                                    [&](const Voice& w) { return w.props.id == v.props.id; }))
            voices.push_back(v);
    if (voices.size() < 2) return asOneVoice();
    if (voices.size() > 64) return asOneVoice();

    // The header each voice is converted with: no voices, no play order; the title and composer
    // with the first voice only. A clef of the header's key is every voice's that names none.
    VoiceProps headerClef;
    std::vector<std::string> header, plainHeader;
    for (const std::string& l : sp.header) {
        if (fieldIs(l, 'P')) {
            sp.notCarried.insert("the play order (P:)");
            continue;
        }
        if (fieldIs(l, 'K')) ReadVoiceProps(l.substr(2), headerClef);
        header.push_back(l);
        if (!fieldIs(l, 'T') && !fieldIs(l, 'C')) plainHeader.push_back(l);
    }
    if (!sp.grouping.shared.empty())
        sp.notCarried.insert("voices sharing a stave (each is set on a stave of its own)");

    BarTime time;
    for (const std::string& l : header) {
        if (fieldIs(l, 'M')) time.meter(withoutComment(l.substr(2)));
        if (fieldIs(l, 'L')) time.length(withoutComment(l.substr(2)));
    }
    std::vector<VoiceBars> cut;
    std::vector<BarTime> endTimes;
    size_t bars = 0;
    for (Voice& v : voices) {
        if (!v.props.clefGiven && headerClef.clefGiven) {
            v.props.clef = headerClef.clef;
            v.props.clefOctave = headerClef.clefOctave;
        }
        cut.push_back(cutVoice(v, options.endLineChar, time, sp.notCarried));
        BarTime last = time;
        for (const Bar& b : cut.back().bars) last.read(b.text);
        endTimes.push_back(last);
        bars = std::max(bars, cut.back().bars.size());
    }
    if (bars == 0) return asOneVoice();

    // Where each voice's bars end, in crotchets from its start, as the converter reads them (its
    // bars on one line); empty where the barlines read are not the bars cut, or for overlays.
    auto barEnds = [&](size_t v) {
        std::vector<double> ends;
        std::string line;
        for (const Bar& b : cut[v].bars) line += b.text;
        // An overlay's second voice stands between the first's notes: no time of the bar tells.
        bool quoted = false;
        for (char c : line) {
            if (c == '"') quoted = !quoted;
            if (c == '&' && !quoted) return ends;
        }
        std::vector<std::string> text = plainHeader;
        text.push_back(line);
        AbcImportOptions o = options;
        o.wholeLines = true;
        o.keepLines = true;
        const AbcImportResult r = ConvertSingleVoice(text, o);
        if (!r.score) return ends;
        double offset = 0;
        for (int s = 1; s <= r.score->Nstaves(); ++s) {
            double length = 0;
            for (const Anchor& an : anchorsOf(r.score->staves[s], &length))
                if (an.kind == 2) ends.push_back(offset + static_cast<double>(an.time) / 100000.0);
            offset += length;
        }
        // The last bar, with no barline after it.
        if (ends.empty() || ends.back() < offset - 1e-6) ends.push_back(offset);
        if (ends.size() != cut[v].bars.size()) ends.clear();
        return ends;
    };
    std::vector<std::vector<double>> ends;
    bool timed = true;
    for (size_t v = 0; v < voices.size(); ++v) {
        ends.push_back(barEnds(v));
        timed = timed && !ends.back().empty();
    }
    // The bars of the voices taken together: a run of bars of each voice ending at one time, where
    // every voice has a barline. by[v] is the last bar of voice v in the run.
    auto commonRuns = [&]() {
        std::vector<std::vector<size_t>> out;
        std::vector<size_t> at(voices.size(), 0);
        for (size_t b = 0; b < ends[0].size(); ++b) {
            const double t = ends[0][b];
            std::vector<size_t> by(voices.size(), b);
            bool common = true;
            for (size_t v = 1; v < voices.size() && common; ++v) {
                while (at[v] < ends[v].size() && ends[v][at[v]] < t - 1e-4) ++at[v];
                common = at[v] < ends[v].size() && std::abs(ends[v][at[v]] - t) < 1e-4;
                by[v] = at[v];
            }
            // A bar of no time (grace notes alone) goes with the next.
            for (size_t v = 1; v < voices.size() && common && !out.empty(); ++v)
                common = by[v] > out.back()[v];
            if (common) out.push_back(by);
        }
        // The music after the last common barline ends the last run.
        std::vector<size_t> last(voices.size());
        for (size_t v = 0; v < voices.size(); ++v) last[v] = ends[v].size() - 1;
        if (out.empty() || out.back() != last) out.push_back(last);
        return out;
    };
    // Voices short of the longest are filled with bar rests: short in time where every voice's
    // bars were timed, else short in bars.
    const std::vector<VoiceBars> unpadded = cut;
    const std::vector<std::vector<double>> unpaddedEnds = ends;
    std::vector<std::string> padded;
    std::vector<std::vector<size_t>> runs;
    auto pad = [&]() {
        cut = unpadded;
        ends = unpaddedEnds;
        padded.clear();
        double longest = 0;
        if (timed)
            for (const auto& e : ends) longest = std::max(longest, e.back());
        for (size_t v = 0; v < voices.size(); ++v) {
            const double bar =
                4.0 * static_cast<double>(endTimes[v].num) / static_cast<double>(endTimes[v].den);
            size_t missing = 0;
            if (timed)
                while (ends[v].back() + static_cast<double>(missing) * bar < longest - 1e-6 && missing < 4096)
                    ++missing;
            else
                missing = bars - cut[v].bars.size();
            if (!missing) continue;
            padded.push_back("V:" + voices[v].props.id + " " + std::to_string(missing));
            const size_t line = cut[v].bars.empty() ? 0 : cut[v].bars.back().line + 1;
            for (size_t i = 0; i < missing; ++i) {
                cut[v].bars.push_back({endTimes[v].rest() + "|", line});
                cut[v].lineEnds.push_back(i + 1 == missing);
                if (timed) ends[v].push_back(ends[v].back() + bar);
            }
        }
        // Bar by bar where the voices were not timed.
        runs.clear();
        if (timed) {
            runs = commonRuns();
        } else {
            for (size_t b = 0; b < bars; ++b) runs.push_back(std::vector<size_t>(voices.size(), b));
        }
    };
    pad();
    // Where systems begin.
    const double upi = 32.0 / ClampStvSiz(options.staveSize);
    std::vector<std::string> names, shortNames;
    for (const Voice& v : voices) {
        names.push_back(v.props.name);
        shortNames.push_back(v.props.shortName);
    }
    const FontRecord namesFont = nameFont(ClampStvSiz(options.staveSize));
    const int firstIndent = namesWidth(namesFont, upi, names),
              laterIndent = namesWidth(namesFont, upi, shortNames);
    // Bars fill a system to the width (with `reflow`) and to what a stave's objects allow, the two
    // counted together: a system ends where either would overflow, both counts starting again.
    const double right = options.page.musicWidth() * upi - 5;
    int sharps = 0;
    for (const std::string& l : header)
        if (fieldIs(l, 'K')) {
            KeyField k = ParseKeyField(withoutComment(l.substr(2)));
            if (k.supported) sharps = k.sharps;
        }
    auto firstOf = [&](size_t r, size_t v) { return r == 0 ? size_t(0) : runs[r - 1][v] + 1; };
    // The room a run of bars takes (the widest voice's) and the objects it needs (the fullest's).
    auto runSize = [&](size_t r, double& w, int& cost) {
        w = 0;
        cost = 0;
        for (size_t v = 0; v < voices.size(); ++v) {
            double vw = 0;
            int vc = 0;
            for (size_t b = firstOf(r, v); b <= runs[r][v]; ++b) {
                vw += BarWidth(cut[v].bars[b].text, options);
                vc += CountNotes(cut[v].bars[b].text) * 6 + 4;
            }
            w = std::max(w, vw);
            cost = std::max(cost, vc);
        }
    };
    const double laterRoom = right - 8 - (37 + 24 + 8 + 8 * std::abs(sharps) + 22 + 8) - laterIndent;
    // Voices that seldom meet at a barline (one lacks the bar before the first that the others
    // have) make runs too long for a system: they are set bar by bar instead, as written.
    if (timed) {
        bool fits = true;
        for (size_t r = 0; r < runs.size() && fits; ++r) {
            double w = 0;
            int cost = 0;
            runSize(r, w, cost);
            bool single = true; // a bar of each voice: as wide as it is either way
            for (size_t v = 0; v < voices.size(); ++v) single = single && runs[r][v] == firstOf(r, v);
            fits = single || (cost <= kStaveObjectBudget - 40 && (!reflow || w <= laterRoom));
        }
        if (!fits) {
            timed = false;
            pad();
        }
    }
    std::set<size_t> breaks; // runs after which a system ends
    bool words = false;
    for (const VoiceBars& vb : cut) words = words || !vb.words.empty();
    for (size_t v = 0; v < voices.size(); ++v) {
        if (words && cut[v].words.empty()) continue;
        for (size_t r = 0; r < runs.size(); ++r)
            if (cut[v].lineEnds[runs[r][v]] && (words || !reflow)) breaks.insert(r);
        if (!words && !reflow) break; // the first voice's lines
    }
    double width = 0;
    int cost = 0;
    bool firstSystem = true;
    for (size_t r = 0; r < runs.size(); ++r) {
        double w = 0;
        int most = 0;
        runSize(r, w, most);
        const double room = right - 8 - (37 + 24 + 8 + 8 * std::abs(sharps) + 22 + 8) -
                            (firstSystem ? firstIndent : laterIndent);
        const bool full = !words && reflow && width > 0 && width + w > room;
        const bool crowded = cost > 0 && cost + most > kStaveObjectBudget - 40;
        if (r > 0 && (full || crowded)) breaks.insert(r - 1);
        if (r > 0 && breaks.count(r - 1)) {
            width = 0;
            cost = 0;
            firstSystem = false;
        }
        width += w;
        cost += most;
    }
    breaks.insert(runs.size() - 1);
    std::vector<std::vector<std::pair<size_t, size_t>>> systems; // by voice: its bars [first, last]
    size_t start = 0;
    for (size_t r : breaks) {
        if (r < start) continue;
        std::vector<std::pair<size_t, size_t>> sys;
        for (size_t v = 0; v < voices.size(); ++v) sys.push_back({firstOf(start, v), runs[r][v]});
        systems.push_back(std::move(sys));
        start = r + 1;
    }

    // Each voice converted on its own, a stave per system.
    std::vector<AbcImportResult> results;
    for (size_t v = 0; v < voices.size(); ++v) {
        std::vector<std::string> text = v == 0 ? header : plainHeader;
        std::string carry;
        bool ending = false;
        for (const auto& sys : systems) {
            const auto [first, last] = sys[v];
            std::string line = carry;
            carry.clear();
            for (size_t b = first; b <= last; ++b) {
                line += cut[v].bars[b].text;
                ending = EndingOpenAfter(cut[v].bars[b].text, ending) && !cut[v].lineEnds[b];
            }
            line = Trimmed(line);
            // A repeat on both sides cannot end one system and begin the next.
            if (line.size() >= 2 && line.compare(line.size() - 2, 2, "::") == 0) {
                line.replace(line.size() - 2, 2, ":|");
                carry = "|:";
            }
            // An ending open where the system ends, inside a line of the tune, goes on.
            if (ending) line += std::string(" ") + kEndingGoesOn;
            text.push_back(line);
            // The words of the music line the system is.
            const size_t ml = cut[v].bars[first].line;
            auto range = cut[v].ranges.find(ml);
            auto w = cut[v].words.find(ml);
            if (w != cut[v].words.end() && range != cut[v].ranges.end() && range->second.first == first)
                for (const std::string& verse : w->second) text.push_back("w:" + verse);
        }
        AbcImportOptions o = options;
        o.clef = voices[v].props.clef;
        o.clefOctave = voices[v].props.clefOctave;
        o.wholeLines = true;
        o.keepLines = true;
        AbcImportResult r = ConvertSingleVoice(text, o);
        if (!r.score) {
            if (r.tooLong) return r;
            return asOneVoice();
        }
        // A voice that names no clef, read in the treble clef, takes the bass clef when its notes
        // lie low.
        if (!voices[v].props.clefGiven && !headerClef.clefGiven && lowVoice(*r.score)) {
            o.clef = Bass;
            voices[v].props.clef = Bass;
            AbcImportResult bass = ConvertSingleVoice(text, o);
            if (bass.score) r = std::move(bass);
        }
        if (r.score->Nstaves() != static_cast<int>(systems.size())) return asOneVoice();
        results.push_back(std::move(r));
    }

    // The staves of each system together: the first voice's score takes the others' staves.
    const std::vector<ImportedTuplet> firstTuplets = results[0].tuplets;
    const int firstRead = results[0].tupletsRead;
    AbcImportResult out = std::move(results[0]);
    Score& sc = *out.score;
    const int n = static_cast<int>(voices.size());
    const int count = static_cast<int>(systems.size());
    if (count * n > kMaxImportStaves) {
        AbcImportResult r;
        r.tooLong = true;
        r.error = Message(msg::AbcTooLong, "more than " + std::to_string(kMaxImportStaves) + " staves");
        return r;
    }
    std::vector<Stave> assembled;
    assembled.reserve(static_cast<size_t>(count * n));
    for (int i = 0; i < count; ++i)
        for (int v = 0; v < n; ++v)
            assembled.push_back((v == 0 ? sc : *results[static_cast<size_t>(v)].score).staves[i + 1]);
    sc.staves.resize(count * n);
    for (int s = 1; s <= count * n; ++s) sc.staves[s] = assembled[static_cast<size_t>(s - 1)];
    // The voices' notes sounding together stand together.
    std::string byTime;
    bool several = false;
    for (int i = 0; i < count; ++i)
        if (!alignSystem(sc, i * n + 1, n, out.chordFont)) {
            several = !byTime.empty();
            byTime += (byTime.empty() ? "" : ", ") + std::to_string(i + 1);
        }
    // Where the voices' bars could not be timed, their systems start at one bar, not at one time.
    if (!byTime.empty() && !timed)
        sp.notCarried.insert(std::string("bar-by-bar alignment in system") + (several ? "s " : " ") + byTime +
                             " (the voices' barlines differ there: their notes stand by their time from the "
                             "system's start)");
    // Each voice's tuplets on its staves' new places.
    out.tuplets.clear();
    out.tupletsRead = 0;
    for (size_t v = 0; v < results.size(); ++v) {
        const AbcImportResult& r = results[v];
        for (ImportedTuplet t : v == 0 ? firstTuplets : r.tuplets) {
            t.stave = (t.stave - 1) * n + static_cast<int>(v) + 1;
            out.tuplets.push_back(std::move(t));
        }
        out.tupletsRead += v == 0 ? firstRead : r.tupletsRead;
        if (v == 0) continue;
        out.lyrics = out.lyrics || r.lyrics;
        out.words = out.words || r.words;
        out.linesSplit = out.linesSplit || r.linesSplit;
        for (const std::string& w : r.warnings)
            if (std::find(out.warnings.begin(), out.warnings.end(), w) == out.warnings.end())
                out.warnings.push_back(w);
        for (const std::string& f : r.fieldErrors)
            if (std::find(out.fieldErrors.begin(), out.fieldErrors.end(), f) == out.fieldErrors.end())
                out.fieldErrors.push_back(f);
    }
    std::stable_sort(out.tuplets.begin(), out.tuplets.end(),
                     [](const ImportedTuplet& a, const ImportedTuplet& b) { return a.stave < b.stave; });

    // How the staves of a system are joined, and their names.
    RecordingDialogs quiet;
    const int namesFontNumber = sc.fonts.AddFont(namesFont, quiet);
    const Grouping& g = sp.grouping;
    for (int i = 0; i < count; ++i) {
        const int indent = i == 0 ? firstIndent : laterIndent;
        for (int v = 0; v < n; ++v) {
            const int s = i * n + v + 1;
            Stave& st = sc.staves[s];
            const std::string& id = voices[static_cast<size_t>(v)].props.id;
            const std::string next = v + 1 < n ? voices[static_cast<size_t>(v) + 1].props.id : std::string();
            st.JoinNext = v + 1 < n ? 1 : 0;
            st.StaveIndex = static_cast<uint16_t>(s);
            if (g.given) {
                auto same = [&](const std::map<std::string, int>& m) {
                    auto a = m.find(id), b = m.find(next);
                    return a != m.end() && b != m.end() && a->second == b->second;
                };
                st.Bracket = g.bracket.count(id) ? 1 : 0;
                st.BracketNext = v + 1 < n && same(g.bracket) ? 1 : 0;
                st.BraceNext = v + 1 < n && same(g.brace) ? 1 : 0;
                st.BarlineThrough = v + 1 < n && g.barlineOn.count(id) ? 1 : 0;
            } else {
                st.Bracket = 1;
                st.BracketNext = v + 1 < n ? 1 : 0;
                st.BraceNext = 0;
                st.BarlineThrough = 0;
            }
            if (indent) {
                // The music stands in from the margin by the names; the title and composer over
                // the first stave stay where they are.
                st.LeftX = static_cast<int16_t>(st.LeftX + indent);
                for (int k = 1; k <= st.Nobjec; ++k) {
                    ScoreObject& o = st.Objects[k];
                    if (o.Type == ObjectType::Nothing) continue;
                    if (s == 1 && o.isTextPiece() && o.text.FontNumber != out.chordFont &&
                        o.Y < st.Ycoord - kPageWordsAbove)
                        continue;
                    if (o.isTextPiece() && (o.text.TextFlags & textflag::Continuation)) continue;
                    o.X = static_cast<int16_t>(std::min(30000, o.X + indent));
                }
            }
            const std::string& name = i == 0 ? voices[static_cast<size_t>(v)].props.name
                                             : voices[static_cast<size_t>(v)].props.shortName;
            const std::string cp = Utf8ToCp1252(name).substr(0, 21);
            st.StaveName.set(Utf8ToCp1252(voices[static_cast<size_t>(v)].props.name.empty()
                                              ? voices[static_cast<size_t>(v)].props.shortName
                                              : voices[static_cast<size_t>(v)].props.name)
                                 .substr(0, 21));
            if (!cp.empty() && st.Nobjec + 3 < kSlots - 1) {
                // The name before the stave, level with its middle lines.
                std::string text = cp;
                int prev = 0;
                for (size_t at = 0; at < text.size(); at += 10) {
                    const int slot = ++st.Nobjec;
                    ScoreObject& o = st.Objects[slot];
                    ClearObject(o);
                    o.Type = ObjectType::Text;
                    o.X = static_cast<int16_t>(at == 0 ? 17 : 0);
                    o.Y = static_cast<int16_t>(at == 0 ? st.Ycoord - 8 : 0);
                    o.Glyph = kNoGlyph;
                    o.text.FontNumber = static_cast<uint8_t>(namesFontNumber);
                    o.text.TextFlags = at == 0 ? 0 : textflag::Continuation;
                    o.text.Piece.set(std::string_view(text).substr(at, 10));
                    if (prev) st.Objects[prev].text.NextPiece = static_cast<uint8_t>(slot);
                    prev = slot;
                }
            }
        }
    }

    // The staves placed down the pages: a stave below the one above by what they hold, a system
    // further below the last, a system that would pass the page's foot on the next page. They are
    // measured with the provisional glyph sizes; the import measures again with the real ones when
    // it finishes the score.
    static const ProvisionalMetrics provisional;
    ComputeAllExtents(sc, provisional);
    const int pageBottom =
        std::max(220, static_cast<int>(std::lround(sc.page.musicHeight() * sc.unitsPerInch())));
    constexpr int kInside = 72, kBetween = 112, kTop = 70, kGapInside = 12, kGapBetween = 28;
    int page = 1;
    int y = sc.staves[1].Ycoord; // the first stave keeps its room under the title
    int prevBelow = 0;
    for (int i = 0; i < count; ++i) {
        // The system's height from its first stave's centre line.
        std::vector<int> at(static_cast<size_t>(n));
        int h = 0, below = 0;
        for (int v = 0; v < n; ++v) {
            const Stave& st = sc.staves[i * n + v + 1];
            const int above = std::max(16, st.Ycoord - st.MinY);
            if (v > 0) h += std::max(kInside, below + above + kGapInside);
            at[static_cast<size_t>(v)] = h;
            below = std::max(16, st.MaxY - st.Ycoord);
        }
        const int firstAbove = std::max(16, sc.staves[i * n + 1].Ycoord - sc.staves[i * n + 1].MinY);
        if (i > 0) {
            y += std::max(kBetween, prevBelow + firstAbove + kGapBetween);
            if (y + h + below > pageBottom) {
                ++page;
                y = kTop + std::max(0, firstAbove - 40);
            }
        }
        for (int v = 0; v < n; ++v) {
            const int s = i * n + v + 1;
            sc.staves.MoveStaveTo(s, y + at[static_cast<size_t>(v)]);
            sc.staves[s].PageNum = static_cast<uint8_t>(std::min(page, kMaxPages));
        }
        if (page > kMaxPages) {
            AbcImportResult r;
            r.tooLong = true;
            r.error = Message(msg::AbcTooLong, "more than " + std::to_string(kMaxPages) + " pages");
            return r;
        }
        y += h;
        prevBelow = below;
    }
    sc.staves.ComputePartLinks();
    ComputeAllExtents(sc, provisional);

    out.voices = false;
    out.voiceCount = n;
    out.voicesPadded = std::move(padded);
    out.notCarried.assign(sp.notCarried.begin(), sp.notCarried.end());
    return out;
}

} // namespace nv::abc
