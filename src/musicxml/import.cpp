#include "musicxml/import.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <utility>

#include "io/safe_file.h"
#include "layout/edit_hooks.h"
#include "layout/neaten.h"
#include "layout/note_words.h"
#include "layout/page_texts.h"
#include "layout/pagination.h"
#include "layout/tuplet_marks.h"
#include "model/credits.h"
#include "model/extent.h"
#include "model/glyph_codes.h"
#include "model/score.h"
#include "model/stems.h"
#include "model/strings.h"
#include "model/text.h"
#include "model/text_width.h"
#include "model/tidy.h"
#include "model/user_dialogs.h"
#include "musicxml/container.h"
#include "musicxml/reader.h"
#include "musicxml/text.h"
#include "playback/perform.h"
#include "playback/repeats.h"

namespace nv::musicxml {

namespace {

constexpr size_t kMaxFileSize = 256u << 20;
constexpr int kStaveGap = 88;      // centre line to centre line within a system
constexpr int kSystemGap = 112;    // between systems
constexpr int kFirstY = 54;        // the first centre line on a page
constexpr int kObjectBudget = 236; // objects a stave of one system may take, leaving room to edit

class QuietDialogs : public UserDialogs {
public:
    void show(MsgKind, const std::string&) override {}
    Answer ask(MsgKind, const std::string&, Buttons, Answer fallback) override { return fallback; }
    Answer suppressible(int, int, bool, bool) override { return Answer::Ok; }
};

// Centre-line step (octave × 7 + letter) of each clef.
int centreStep(int clef) {
    switch (clef) {
    case Bass:
        return 3 * 7 + 1; // D3
    case Alto:
        return 4 * 7 + 0; // C4
    case Tenor:
        return 3 * 7 + 5; // A3
    default:
        return 4 * 7 + 6; // B4
    }
}

const char* kLetters = "CDEFGAB";

// The room an onset takes before the next, `crotchets` later, before a system is stretched.
int columnWidth(double crotchets) {
    return std::max(13, static_cast<int>(std::lround(9 + 18 * std::sqrt(std::max(crotchets, 0.0)))));
}

int dynamicGlyph(const std::string& name) {
    const glyph::DynamicMark* d = glyph::DynamicOfWord(name);
    return d ? d->code : 0;
}

const double kDotFactor[4] = {1, 1.5, 1.75, 1.875};

// The largest note value (with dots) that fits `crotchets`: code and dots; false when none does.
bool valueFor(double crotchets, int& code, int& dots) {
    for (int c = 0; c <= 7; ++c)
        for (int d = 3; d >= 0; --d)
            if (std::fabs(8.0 / (1 << c) * kDotFactor[d] - crotchets) < 1e-6) {
                code = c, dots = d;
                return true;
            }
    return false;
}

// Rests that fill a gap in a voice, largest values first: onset and value code of each.
std::vector<std::pair<double, int>> gapRests(double from, double to) {
    std::vector<std::pair<double, int>> out;
    double gap = to - from, at = from;
    for (int c = 0; c <= 7 && gap > 1e-6;) {
        double val = 8.0 / (1 << c);
        if (val <= gap + 1e-9) {
            out.push_back({at, c});
            gap -= val;
            at += val;
        } else {
            ++c;
        }
    }
    return out;
}

// Rests of a minim and shorter that fill `length` crotchets: onset and value code of each.
std::vector<std::pair<double, int>> minimRests(double length) {
    std::vector<std::pair<double, int>> out;
    double at = 0;
    for (int c = 2; c <= 7 && length - at > 1e-6;) {
        const double value = 8.0 / (1 << c);
        if (value > length - at + 1e-9) {
            ++c;
            continue;
        }
        if (out.size() >= 64) break;
        out.push_back({at, c});
        at += value;
    }
    return out;
}

// The notes of one voice of a row in time order (a chord's notes and grace notes keep theirs).
std::vector<const XNote*> voiceNotes(const XRowMeasure& row, int v) {
    std::vector<const XNote*> notes;
    for (const XNote& n : row.notes)
        if (n.voice == v) notes.push_back(&n);
    std::stable_sort(notes.begin(), notes.end(),
                     [](const XNote* a, const XNote* b) { return a->start < b->start - 1e-9; });
    return notes;
}

// The rests that keep a main voice's time from where its notes stop (the file moves on with a
// forward) to the end of the bar, so that the next bar starts on time; none when plain values
// cannot fill it.
std::vector<std::pair<double, int>> tailRests(double cursor, double length) {
    if (cursor <= 1e-6 || cursor >= length - 1e-6) return {};
    std::vector<std::pair<double, int>> out = gapRests(cursor, length);
    if (out.empty() || std::fabs(out.back().first + 8.0 / (1 << out.back().second) - length) > 1e-6)
        return {};
    return out;
}

// Onsets of the rests that fill the gaps of a row's voices (before a voice's first note too: a
// voice that starts late is placed by its own time, not after the voice before it), and the
// main voice's up to the bar's end.
std::vector<double> gapOnsets(const XRowMeasure& row, double length) {
    std::vector<double> out;
    for (int v = 1; v <= 2; ++v) {
        double cursor = 0;
        for (const XNote* n : voiceNotes(row, v)) {
            if (n->grace || n->chord) continue;
            if (n->start > cursor + 1e-6)
                for (auto [at, code] : gapRests(cursor, n->start)) out.push_back(at);
            cursor = std::max(cursor, n->start + n->length);
        }
        if (v == 1)
            for (auto [at, code] : tailRests(cursor, length)) out.push_back(at);
    }
    return out;
}

// An object under construction: its place, and links to other pending objects by id.
struct Pending {
    ScoreObject obj;
    int rank = 0;             // order at one x: signatures, barlines, accidentals, grace notes, notes
    int id = -1;              // for links
    int tieTo = -1;           // id of the note this one is tied to; -2 into the next system
    bool tieFromPrev = false; // tied from the previous system
    int beamTo = -1;          // id of the next chord holder of the beam
    int slurTo = -1;          // id of the note a slur from this one ends at
    bool slurOver = false;
    // A slur from the previous system ends here: drawn from the system's start, over or under.
    bool slurFromPrev = false, slurFromOver = false;
    int slurFromPitch = 0; // its start's stave position
    double at = -1;        // a rest's onset in its measure
    double length = 0;     // and the time it stands for
    int voice = 0;         // a note's or rest's voice of the stave (1, 2), 0 for other objects
};

struct Column {
    double time;
    int x;
};

class Builder {
public:
    Builder(XScore& x, ImportReport& report) : m_x(x), m_report(report) {}
    std::unique_ptr<Score> run(std::string& error);

private:
    struct System {
        size_t first, last; // measures
        int page;
        int y;                // first centre line
        bool newPage = false; // begins a page as the source does
    };
    int measureWidth(size_t m) const;
    std::map<double, int> wordRoom(size_t m) const;
    void planSystems();
    class SystemFill;
    void fillSystem(const System& sys, size_t index);
    double barLength(int num, int den) const { return num * 4.0 / std::max(den, 1); }

    XScore& m_x;
    ImportReport& m_report;
    std::unique_ptr<Score> m_score;
    std::vector<System> m_systems;
    size_t m_rows = 0;
    int headerHeight() const {
        const bool any =
            !m_x.title.empty() || !m_x.subtitle.empty() || !m_x.composer.empty() || !m_x.lyricist.empty();
        return any ? 48 + (m_x.subtitle.empty() || m_x.title.empty() ? 0 : 26) : 0;
    }
    // The width a text of `chars` characters takes in a font of `size` points (a little more than
    // half an em each, so that nothing placed by it runs past the margin).
    int textWidth(size_t chars, int size) const {
        return static_cast<int>(
            std::lround(0.55 * size * m_score->unitsPerInch() / 72.0 * static_cast<double>(chars)));
    }
    void addNames();
    void addCredits();

    int m_left = 17, m_right = 500, m_pageHeight = 800;
    int m_indent = 0;      // the first system's, for the parts' names
    int m_shortIndent = 0; // the later systems', for their abbreviations
    int indentOf(size_t system) const { return system == 0 ? m_indent : m_shortIndent; }
    // State carried from system to system, per row.
    std::vector<int> m_clef, m_key;
    // Per row: the lines the upper voice's verses take, where the lower voice has words of its
    // own; its verses go on the lines under them (0: the voices share the lines).
    std::vector<int> m_upperVerses;
    std::vector<std::array<int, 3>> m_time;   // num, den, display
    std::vector<std::vector<int>> m_openTies; // per row: step positions of notes tied into the next system
    struct OpenSlur {
        int pitch;
        bool over;
    };
    std::vector<std::map<int, OpenSlur>> m_openSlurs; // per row: slurs on into the next system, by number
    int m_nextId = 0;
};

// The room the words sung at each onset of a measure ask before the next onset: the widest
// syllable there and its hyphen.
std::map<double, int> Builder::wordRoom(size_t m) const {
    std::map<double, int> room;
    for (const XRowMeasure& r : m_x.measures[m].rows)
        for (const XNote& n : r.notes) {
            if (n.grace) continue;
            int& words = room[std::round(n.start * 960) / 960];
            for (const XNote::Lyric& l : n.lyrics)
                words = std::max(words, DrawnTextWidth(DefaultFont(), Utf8ToScoreText(l.text)) + 8 +
                                            (l.hyphenAfter ? 10 : 0));
        }
    return room;
}

// The width a measure asks of its system: each onset's room by the time to the next, or by the
// widest syllable sung there (and its hyphen) when that is wider, as the neaten will space them.
int Builder::measureWidth(size_t m) const {
    const XMeasure& me = m_x.measures[m];
    std::map<double, int> times = wordRoom(m); // onset -> widest syllable there
    times.emplace(0.0, 0);
    bool accidentalRoom = false;
    int graces = 0;
    for (const XRowMeasure& r : me.rows)
        for (const XNote& n : r.notes) {
            if (n.alter) accidentalRoom = true;
            if (n.grace) ++graces;
        }
    int w = 12;
    for (auto it = times.begin(); it != times.end(); ++it) {
        auto next = std::next(it);
        const double d = (next != times.end() ? next->first : me.length) - it->first;
        w += std::max(columnWidth(d), it->second);
    }
    if (accidentalRoom) w += 6;
    return w + graces * 10 / static_cast<int>(std::max<size_t>(1, m_rows)) + 6;
}

// Systems are filled by width. The source's system breaks are followed where its system fits:
// a system that begins where the source begins one ends where the source ends it. The bars that
// overflow a source's system do not make a system of their own before the next break; they run
// on into the next source system's bars, and a break is followed again once a system is full
// enough. The last system, when it would hold little after a full one, shares the bars of the two.
void Builder::planSystems() {
    // Room for a system's header: a clef, the widest key signature of the piece and, on the
    // first system, a time signature.
    int widestKey = 0;
    for (const XMeasure& me : m_x.measures)
        for (const XRowMeasure& r : me.rows)
            for (const XAttribute& a : r.attributes)
                if (a.kind == XAttribute::Key) widestKey = std::max(widestKey, std::abs(a.value1));
    const int header = 26 + 7 * widestKey + 4 + 8;
    const size_t count = m_x.measures.size();
    auto avail = [&](size_t system) {
        return m_right - m_left - header - indentOf(system) - (system ? 0 : 20);
    };
    auto sourceBreak = [&](size_t k) { return m_x.measures[k].newSystem || m_x.measures[k].newPage; };
    struct Run {
        size_t first, last;
        int used;
    };
    std::vector<Run> runs;
    size_t m = 0;
    bool atSourceStart = true;
    while (m < count) {
        const int room = avail(runs.size());
        Run run{m, m, measureWidth(m)};
        std::vector<size_t> objects(m_rows, 0);
        auto add = [&](size_t k) {
            for (size_t r = 0; r < m_rows; ++r)
                objects[r] +=
                    m_x.measures[k].rows[r].notes.size() * 2 + m_x.measures[k].rows[r].directions.size() + 3;
        };
        add(m);
        while (run.last + 1 < count) {
            const size_t next = run.last + 1;
            if (sourceBreak(next) && (atSourceStart || run.used * 4 >= room * 3)) break;
            const int w = measureWidth(next);
            if (run.used + w > room) break;
            bool fits = true;
            for (size_t r = 0; r < m_rows; ++r)
                if (objects[r] + m_x.measures[next].rows[r].notes.size() * 2 +
                        m_x.measures[next].rows[r].directions.size() + 3 >
                    kObjectBudget)
                    fits = false;
            if (!fits) break;
            run.used += w;
            add(next);
            run.last = next;
        }
        runs.push_back(run);
        m = run.last + 1;
        atSourceStart = m < count && sourceBreak(m);
    }
    // A thin last system after a full one takes bars from it until the two are even.
    if (runs.size() >= 2) {
        Run& last = runs.back();
        Run& before = runs[runs.size() - 2];
        const int room = avail(runs.size() - 1);
        if (!sourceBreak(last.first) && last.used * 3 < room)
            while (before.last > before.first) {
                const int w = measureWidth(before.last);
                if (last.used + w > before.used - w) break;
                before.used -= w, last.used += w;
                --before.last, --last.first;
            }
    }
    size_t page = 1;
    int y = kFirstY + headerHeight();
    const int height = static_cast<int>(m_rows - 1) * kStaveGap + 32;
    // A page break of the source is followed where the page before it is at least half full.
    for (const Run& run : runs) {
        System s{run.first, run.last, static_cast<int>(page), y};
        const bool pageBreak = m_x.measures[s.first].newPage && y > m_pageHeight / 2;
        if (!m_systems.empty() && (y + height > m_pageHeight || pageBreak)) {
            ++page;
            y = kFirstY;
            s.page = static_cast<int>(page);
            s.y = y;
            s.newPage = pageBreak;
        }
        m_systems.push_back(s);
        y += height + kSystemGap;
    }
}

// One system being filled: the objects of each row before they go into the score, sorted and
// linked at the end, and the links (ties, slurs, beams, tremolos, tuplets) waiting for their
// other end.
class Builder::SystemFill {
public:
    SystemFill(Builder& builder, const System& sys, size_t index);
    void run();

private:
    using Tuplet = std::pair<int, std::vector<int>>; // its number and its notes' ids
    // One measure of the system: where it starts and ends, and the x of each of its onsets.
    struct Bar {
        size_t index;
        const XMeasure& me;
        int x, barX;
        std::vector<double> times;
        std::vector<int> colX;
        int xAt(double t) const;
    };
    // One row of one measure while its objects are placed.
    struct Row {
        size_t r;
        const XRowMeasure& src;
        int yc;
        size_t first; // its first object in the row's list
        // Accidentals in force, by stave position.
        std::map<int, int> accidentals;
        // The clef and key in force from each onset.
        std::vector<std::pair<double, int>> clefs, keys;
        bool twoVoices = false;
        std::set<const XNote*> marked; // notes that need an accidental
        // Ties into first-voice notes that no tie of their voice reaches, by position: their
        // onsets and ids (a tie from the second voice).
        std::map<int, std::vector<std::pair<double, int>>> tiedInto;
    };
    // One voice of a row while its notes are placed.
    struct Voice {
        int v;
        std::vector<const XNote*> notes;
        double cursor = 0; // where its time has reached
        int graceCount = 0;
        const XNote* prevHead = nullptr;
        std::array<int, 2> chordTremolo{0, 0}; // strokes and pair role of the chord's first note
    };

    Pending& place(size_t r, const ScoreObject& o, int rank);
    Pending* pending(size_t r, int id);
    static ScoreObject blank(ObjectType t, int x, int y);
    int ycoord(size_t r) const { return m_sys.y + static_cast<int>(r) * kStaveGap; }
    int placeText(size_t r, const std::string& utf8, int x, int y, bool centred);
    static int inForce(const std::vector<std::pair<double, int>>& changes, double t);
    int positionOf(const Row& row, const XNote& n) const;
    int restPosition(const Row& row, int v, double at) const;
    double timeSignatureBar(size_t r) const;

    void header();
    Bar barAt(size_t mi, int x) const;
    void fillRow(const Bar& bar, size_t r);
    void attributeChanges(Row& row, const Bar& bar);
    void markAccidentals(Row& row);
    void placeVoice(Row& row, const Bar& bar, int v);
    void placeBarRest(const Row& row, const Bar& bar);
    void placeUnseenRests(const Row& row, const Bar& bar, int v,
                          const std::vector<std::pair<double, int>>& rests);
    void placeNote(Row& row, const Bar& bar, Voice& voice, size_t i);
    void placeRest(const Row& row, const Bar& bar, Voice& voice, const XNote& n, ScoreObject o);
    void linkTies(Row& row, const Bar& bar, int v, const XNote& n, int pos, int id);
    void linkSlurs(size_t r, const XNote& n, const NoteData& d, int id);
    void placeOrnaments(const Row& row, const XNote& n, const ScoreObject& o);
    void linkBeam(size_t r, int v, const XNote& n, int id);
    void keepSilentChordTime(const Row& row, const Voice& voice, size_t i, const ScoreObject& o);
    void inTuplet(size_t r, int v, const XNote& n, int id);
    void splitSemibreves(const Row& row, const Bar& bar);
    void splitLoneRest(const Row& row, const Bar& bar);
    void placeDirections(const Row& row, const Bar& bar);
    void placeBarEnd(const Bar& bar);
    void placeEnding(const Bar& bar);
    void intoScore(size_t r);
    void writeLinks(size_t r, std::vector<Pending>& list, const std::map<int, int>& slotOf);
    void markTuplets(size_t r, int s, const std::vector<Pending>& list, std::map<int, int>& slotOf);
    void slursOn(size_t r, const std::vector<Pending>& list, std::map<int, int>& slotOf);
    void finishStave(int s);

    Builder& m_b;
    const XScore& m_x;
    const System& m_sys;
    const size_t m_index;
    const size_t m_rows;
    int m_clefX = 0, m_keyX = 0, m_timeX = 0, m_musicX = 0;
    bool m_showTime = false;
    double m_stretch = 1;

    std::vector<std::vector<Pending>> m_objs;
    int m_placingVoice = 0; // the voice whose notes are being placed
    // Slurs waiting for their end, per row: slur number -> pending id of the start.
    std::vector<std::map<int, int>> m_slurWait;
    // Slurs from the previous system: they end in this one.
    std::vector<std::map<int, OpenSlur>> m_slursIn;
    // Notes waiting for the note they are tied to, per row: step position -> pending id.
    std::vector<std::map<int, int>> m_tieWait;
    std::vector<std::map<int, int>> m_carried;            // ties from the previous system, by position
    std::vector<std::array<int, 2>> m_beamWait;           // per voice: holder id of an open beam
    std::vector<std::array<int, 2>> m_tremoloWait;        // per voice: first note of a two-note tremolo
    std::vector<std::map<int, int>> m_carriedAccidentals; // per row: those in force at the last measure's end
    std::vector<std::array<Tuplet, 2>> m_tupletOpen; // per row and voice: the number and the notes so far
    std::vector<std::vector<Tuplet>> m_tupletsHere;  // those closed in this system
};

Builder::SystemFill::SystemFill(Builder& builder, const System& sys, size_t index)
    : m_b(builder), m_x(builder.m_x), m_sys(sys), m_index(index), m_rows(builder.m_rows), m_objs(m_rows),
      m_slurWait(m_rows), m_slursIn(std::move(builder.m_openSlurs)), m_tieWait(m_rows), m_carried(m_rows),
      m_beamWait(m_rows, {-1, -1}), m_tremoloWait(m_rows, {-1, -1}), m_carriedAccidentals(m_rows),
      m_tupletOpen(m_rows), m_tupletsHere(m_rows) {
    m_slursIn.resize(m_rows);
    m_b.m_openSlurs.assign(m_rows, {});
    for (size_t r = 0; r < m_rows; ++r)
        for (int pos : m_b.m_openTies[r]) m_carried[r][pos] = 1;
}

void Builder::fillSystem(const System& sys, size_t index) {
    SystemFill(*this, sys, index).run();
}

void Builder::SystemFill::run() {
    header();
    int mx = m_musicX;
    for (size_t mi = m_sys.first; mi <= m_sys.last; ++mi) {
        const Bar bar = barAt(mi, mx);
        // A repeat start at the head of a system is a barline of its own.
        if (bar.me.repeatForward && mi == m_sys.first)
            for (size_t r = 0; r < m_rows; ++r) {
                ScoreObject b = blank(ObjectType::Barline, mx - 2, ycoord(r));
                b.barline.Style = 2;
                place(r, b, 3);
            }
        for (size_t r = 0; r < m_rows; ++r) fillRow(bar, r);
        placeBarEnd(bar);
        mx = bar.barX;
    }
    for (size_t r = 0; r < m_rows; ++r) intoScore(r);
}

Pending& Builder::SystemFill::place(size_t r, const ScoreObject& o, int rank) {
    Pending p;
    p.obj = o;
    if (o.Type == ObjectType::Note) p.voice = m_placingVoice;
    // The glyph codes the editor gives these objects when it makes them.
    if (o.Type == ObjectType::Note) p.obj.Glyph = o.note.Duration;
    if (o.Type == ObjectType::Note && o.note.Rest) p.obj.note.Stem = 2;
    if (o.Type == ObjectType::Clef) p.obj.Glyph = o.clef.Clef;
    if (o.Type == ObjectType::Accidental) p.obj.Glyph = kNoGlyph;
    p.rank = rank;
    p.id = m_b.m_nextId++;
    m_objs[r].push_back(p);
    return m_objs[r].back();
}

Pending* Builder::SystemFill::pending(size_t r, int id) {
    for (Pending& q : m_objs[r])
        if (q.id == id) return &q;
    return nullptr;
}

ScoreObject Builder::SystemFill::blank(ObjectType t, int x, int y) {
    ScoreObject o = EmptyObject();
    o.Type = t;
    o.X = static_cast<int16_t>(x);
    o.Y = static_cast<int16_t>(y);
    return o;
}

// A text in pieces of ten characters, linked after sorting through beamTo; a centred one (a
// lyric syllable) stands with its middle at x. Answers the text's width.
int Builder::SystemFill::placeText(size_t r, const std::string& utf8, int x, int y, bool centred) {
    std::string text = Utf8ToScoreText(utf8);
    if (text.empty()) return 0;
    if (text.size() > 120) text.resize(120);
    static QuietDialogs quiet;
    const int font = m_b.m_score->fonts.AddFont(DefaultFont(), quiet);
    // A syllable is centred under its note by the width it is drawn with; other texts start at x.
    const double unitsPerPoint = m_b.m_score->unitsPerInch() / 72.0;
    const int width =
        centred ? DrawnTextWidth(m_b.m_score->fonts[font], text)
                : static_cast<int>(std::lround(0.5 * DefaultFont().Size * unitsPerPoint * text.size()));
    if (centred) x = std::max(m_b.m_left, x - width / 2);
    int prevId = -1;
    for (const ScoreObject& t : SplitTextPieces(TextHead(ObjectType::Text, x, y, font), text)) {
        Pending& p = place(r, t, prevId < 0 ? 8 : 9);
        if (prevId >= 0)
            if (Pending* q = pending(r, prevId)) q->beamTo = p.id;
        prevId = p.id;
    }
    return width;
}

int Builder::SystemFill::inForce(const std::vector<std::pair<double, int>>& changes, double t) {
    int v = changes.front().second;
    for (const auto& [at, value] : changes)
        if (at <= t + 1e-9) v = value;
    return v;
}

// A note's stave position under the clef in force at its onset.
int Builder::SystemFill::positionOf(const Row& row, const XNote& n) const {
    return n.octave * 7 + n.step - centreStep(inForce(row.clefs, n.start));
}

// Playback tells a rest's voice by its height against the note at its x: a rest of the upper
// voice stands above the lower voice's notes at its onset, one of the lower voice below the
// upper voice's.
int Builder::SystemFill::restPosition(const Row& row, int v, double at) const {
    if (!row.twoVoices) return 0;
    int pos = v == 1 ? 4 : -6;
    for (const XNote& n : row.src.notes) {
        if (n.voice == v || n.rest || n.grace || std::fabs(n.start - at) > 1e-6) continue;
        const int p = positionOf(row, n);
        pos = v == 1 ? std::max(pos, p + 2) : std::min(pos, p - 2);
    }
    return std::clamp(pos, -40, 40);
}

// The length of a bar by the row's time signature (4/4 while it has none).
double Builder::SystemFill::timeSignatureBar(size_t r) const {
    const std::array<int, 3>& t = m_b.m_time[r];
    return m_b.barLength(t[0] ? t[0] : 4, t[0] ? t[1] : 4);
}

// The header: clef, key and (on the first system, or where it changes) time; and how much the
// system's bars are stretched to fill it.
void Builder::SystemFill::header() {
    const bool firstSystem = m_index == 0;
    const bool lastSystem = m_index + 1 == m_b.m_systems.size();
    const int left = m_b.m_left + m_b.indentOf(m_index);
    m_clefX = left + 8;
    m_keyX = m_clefX + 26;
    m_showTime = firstSystem;
    for (size_t r = 0; r < m_rows; ++r) {
        // Changes at the very start of the first measure belong to the header.
        for (const XAttribute& a : m_x.measures[m_sys.first].rows[r].attributes) {
            if (a.time > 1e-9) continue;
            if (a.kind == XAttribute::Clef) m_b.m_clef[r] = a.value1;
            if (a.kind == XAttribute::Key) m_b.m_key[r] = a.value1;
            if (a.kind == XAttribute::Time) {
                std::array<int, 3>& t = m_b.m_time[r];
                if (t[0] != a.value1 || t[1] != a.value2 || t[2] != a.display) m_showTime = true;
                t = {a.value1, a.value2, a.display};
            }
        }
    }
    int keyWidth = 0;
    for (size_t r = 0; r < m_rows; ++r) keyWidth = std::max(keyWidth, std::abs(m_b.m_key[r]) * 7);
    m_timeX = m_keyX + keyWidth + 4;
    m_musicX = m_timeX + (m_showTime && m_b.m_time[0][0] ? 20 : 4);
    // The bars share what the system has left over, unless a last system would be stretched thin.
    int natural = 0;
    for (size_t m = m_sys.first; m <= m_sys.last; ++m) natural += m_b.measureWidth(m);
    const int avail = m_b.m_right - m_musicX - 4;
    if (natural > 0 && (!lastSystem || natural > avail * 0.7))
        m_stretch = std::max(1.0, static_cast<double>(avail) / natural);
    // A bar wider than the whole system is squeezed, never pushed past its end.
    if (natural > avail && natural > 0) m_stretch = std::max(0.4, static_cast<double>(avail) / natural);
    for (size_t r = 0; r < m_rows; ++r) {
        ScoreObject c = blank(ObjectType::Clef, m_clefX, ycoord(r));
        c.clef.Clef = static_cast<uint8_t>(m_b.m_clef[r]);
        c.clef.OctaveUp = m_x.rows[r].clefOctave > 0 ? 1 : 0;
        c.clef.OctaveDown = m_x.rows[r].clefOctave < 0 ? 1 : 0;
        c.Glyph = 0;
        place(r, c, 0);
        if (m_b.m_key[r] != 0) {
            ScoreObject k = blank(ObjectType::Keysig, m_keyX, ycoord(r));
            k.keysig.Key = static_cast<int8_t>(m_b.m_key[r]);
            k.keysig.Naturals = m_b.m_score->header.KeysigNaturals ? 1 : 0;
            place(r, k, 1);
        }
        const std::array<int, 3>& time = m_b.m_time[r];
        if (m_showTime && time[0]) {
            ScoreObject t = blank(ObjectType::Timesig, m_timeX, ycoord(r));
            t.timesig.Numerator = static_cast<uint8_t>(time[0]);
            t.timesig.Denominator = static_cast<uint8_t>(time[1]);
            t.timesig.SingleNumber = time[2] == 3 ? 1 : 0;
            t.timesig.Display = time[2] == 1 ? 1 : time[2] == 2 ? 2 : 0;
            place(r, t, 2);
        }
    }
}

int Builder::SystemFill::Bar::xAt(double t) const {
    double key = std::round(t * 960) / 960;
    auto it = std::lower_bound(times.begin(), times.end(), key - 1e-9);
    if (it == times.end()) return barX - 8;
    return colX[static_cast<size_t>(it - times.begin())];
}

// A measure starting at x: its end, and its onsets spread over its width by their distances.
Builder::SystemFill::Bar Builder::SystemFill::barAt(size_t mi, int x) const {
    const XMeasure& me = m_x.measures[mi];
    const int width = static_cast<int>(std::lround(m_b.measureWidth(mi) * m_stretch));
    Bar bar{mi, me, x, mi == m_sys.last ? m_b.m_right : x + width, {}, {}};
    std::set<double> timeSet{0};
    for (const XRowMeasure& row : me.rows) {
        for (const XNote& n : row.notes)
            if (!n.grace) timeSet.insert(std::round(n.start * 960) / 960);
        for (double at : gapOnsets(row, me.length)) timeSet.insert(std::round(at * 960) / 960);
        // Room for the minim rests a semibreve rest may become (splitSemibreves).
        if (row.notes.empty())
            for (auto [at, c] : minimRests(me.length)) timeSet.insert(std::round(at * 960) / 960);
        for (const XNote& n : row.notes)
            if (n.rest)
                for (auto [at, c] : minimRests(n.length))
                    timeSet.insert(std::round((n.start + at) * 960) / 960);
    }
    bar.times.assign(timeSet.begin(), timeSet.end());
    // Each onset's share of the width as the measure's width was asked for: by the time to the
    // next onset or by the words sung there, so that a column widened for a syllable keeps it.
    const std::map<double, int> words = m_b.wordRoom(mi);
    std::vector<int> weights;
    int total = 0;
    for (size_t i = 0; i < bar.times.size(); ++i) {
        double d = (i + 1 < bar.times.size() ? bar.times[i + 1] : me.length) - bar.times[i];
        const auto sung = words.find(bar.times[i]);
        weights.push_back(std::max(columnWidth(d), sung != words.end() ? sung->second : 0));
    }
    // Two syllables in a row reach half their widths towards each other: where the columns
    // between their notes are narrower than that, the first widens.
    size_t last = SIZE_MAX;
    for (size_t i = 0; i < bar.times.size(); ++i) {
        const auto sung = words.find(bar.times[i]);
        if (sung == words.end() || sung->second == 0) continue;
        if (last != SIZE_MAX) {
            int between = 0;
            for (size_t j = last; j < i; ++j) between += weights[j];
            const int need = (words.at(bar.times[last]) + sung->second) / 2;
            if (need > between) weights[last] += need - between;
        }
        last = i;
    }
    for (int w : weights) total += w;
    // The first column stands clear of the barline by more than an accidental's ten units.
    const int inner = std::max(bar.barX - x - 22, 8);
    int acc = 0;
    for (size_t i = 0; i < bar.times.size(); ++i) {
        bar.colX.push_back(x + 16 + static_cast<int>(static_cast<double>(acc) * inner / std::max(total, 1)));
        acc += weights[i];
    }
    return bar;
}

void Builder::SystemFill::fillRow(const Bar& bar, size_t r) {
    const XRowMeasure& src = bar.me.rows[r];
    Row row{r,     src, ycoord(r), m_objs[r].size(), {}, {{-1.0, m_b.m_clef[r]}}, {{-1.0, m_b.m_key[r]}},
            false, {},  {}};
    // Accidentals are cleared at each barline and clef; a measure joined to the last one goes
    // on with its accidentals.
    if (bar.index > m_sys.first && m_x.measures[bar.index - 1].rightStyle < 0 && !bar.me.repeatForward)
        row.accidentals = m_carriedAccidentals[r];
    attributeChanges(row, bar);
    markAccidentals(row);
    row.twoVoices =
        std::any_of(src.notes.begin(), src.notes.end(), [](const XNote& n) { return n.voice == 2; });
    for (int v = 1; v <= 2; ++v) placeVoice(row, bar, v);
    splitSemibreves(row, bar);
    m_placingVoice = 0;
    if (row.twoVoices) splitLoneRest(row, bar);
    m_carriedAccidentals[r] = row.accidentals;
    placeDirections(row, bar);
}

// Clef, key and time changes inside the measure, just before their onset; a note takes the clef
// and key in force at its onset.
void Builder::SystemFill::attributeChanges(Row& row, const Bar& bar) {
    const size_t r = row.r;
    for (const XAttribute& a : row.src.attributes) {
        if (bar.index == m_sys.first && a.time <= 1e-9) continue;
        int ax = a.time <= 1e-9 ? bar.x + 3 : bar.xAt(a.time) - 13;
        if (a.kind == XAttribute::Clef) {
            if (a.value1 == m_b.m_clef[r]) continue;
            m_b.m_clef[r] = a.value1;
            row.clefs.push_back({a.time, a.value1});
            ScoreObject c = blank(ObjectType::Clef, ax, row.yc);
            c.clef.Clef = static_cast<uint8_t>(a.value1);
            c.clef.Small = 1;
            c.clef.OctaveUp = m_x.rows[r].clefOctave > 0 ? 1 : 0;
            c.clef.OctaveDown = m_x.rows[r].clefOctave < 0 ? 1 : 0;
            place(r, c, 0);
        } else if (a.kind == XAttribute::Key) {
            if (a.value1 == m_b.m_key[r]) continue;
            m_b.m_key[r] = a.value1;
            row.keys.push_back({a.time, a.value1});
            ScoreObject k = blank(ObjectType::Keysig, ax, row.yc);
            k.keysig.Key = static_cast<int8_t>(a.value1);
            k.keysig.Naturals = m_b.m_score->header.KeysigNaturals ? 1 : 0;
            place(r, k, 1);
        } else {
            std::array<int, 3> t{a.value1, a.value2, a.display};
            if (t == m_b.m_time[r]) continue;
            m_b.m_time[r] = t;
            ScoreObject o = blank(ObjectType::Timesig, ax, row.yc);
            o.timesig.Numerator = static_cast<uint8_t>(a.value1);
            o.timesig.Denominator = static_cast<uint8_t>(a.value2);
            o.timesig.SingleNumber = a.display == 3 ? 1 : 0;
            o.timesig.Display = a.display == 1 ? 1 : a.display == 2 ? 2 : 0;
            place(r, o, 2);
        }
    }
}

// Which notes need an accidental: the key and the accidentals before them in the bar (in time,
// whatever their voice) would play them otherwise.
void Builder::SystemFill::markAccidentals(Row& row) {
    std::vector<const XNote*> byTime;
    for (const XNote& n : row.src.notes)
        if (!n.rest) byTime.push_back(&n);
    std::stable_sort(byTime.begin(), byTime.end(),
                     [](const XNote* a, const XNote* b) { return a->start < b->start - 1e-9; });
    for (const XNote* n : byTime) {
        const int pos = positionOf(row, *n);
        if (pos < -60 || pos > 60) continue;
        auto in = row.accidentals.find(pos);
        const int current = in != row.accidentals.end()
                                ? in->second
                                : KeyAlteration(inForce(row.keys, n->start), kLetters[n->step]);
        if (n->alter == current) continue;
        row.marked.insert(n);
        if (!n->grace) row.accidentals[pos] = n->alter;
    }
}

// The notes of one voice. Gaps in a voice are filled with rests, so that nothing moves earlier;
// a voice that starts after the bar's start gets rests up to its first note.
void Builder::SystemFill::placeVoice(Row& row, const Bar& bar, int v) {
    m_placingVoice = v;
    Voice voice{v, voiceNotes(row.src, v)};
    if (voice.notes.empty() && v == 1) {
        placeBarRest(row, bar);
        return;
    }
    for (size_t i = 0; i < voice.notes.size(); ++i) {
        const XNote& n = *voice.notes[i];
        // The file shows nothing there: the rests keep the voice's time unseen.
        if (!n.grace && !n.chord && n.start > voice.cursor + 1e-6)
            placeUnseenRests(row, bar, v, gapRests(voice.cursor, n.start));
        if (!n.grace && !n.chord) voice.cursor = std::max(voice.cursor, n.start + n.length);
        placeNote(row, bar, voice, i);
    }
    // A main voice that stops before the bar's end (the file moves on with a forward) keeps the
    // rest of the bar by rests with no head, so the next bar starts on time.
    if (v == 1) placeUnseenRests(row, bar, v, tailRests(voice.cursor, bar.me.length));
}

// Nothing in the main voice: a bar's rest.
void Builder::SystemFill::placeBarRest(const Row& row, const Bar& bar) {
    ScoreObject o = blank(ObjectType::Note, bar.xAt(0), row.yc);
    o.note.Rest = 1;
    o.note.Duration = 1;
    o.note.Stem = 0;
    o.Glyph = 0;
    int code = 1, dots = 0;
    if (std::fabs(timeSignatureBar(row.r) - bar.me.length) > 1e-6 && valueFor(bar.me.length, code, dots)) {
        o.note.Duration = static_cast<uint8_t>(code);
        o.note.Dots = static_cast<uint8_t>(dots);
    }
    Pending& p = place(row.r, o, 5);
    p.at = 0, p.length = bar.me.length;
}

// Rests with no head (not drawn, kept by saving) that keep a voice's time: onset and value code
// of each.
void Builder::SystemFill::placeUnseenRests(const Row& row, const Bar& bar, int v,
                                           const std::vector<std::pair<double, int>>& rests) {
    for (auto [at, c] : rests) {
        const int rp = restPosition(row, v, at);
        ScoreObject o = blank(ObjectType::Note, bar.xAt(at), row.yc - 4 * rp);
        o.note.Head = 4;
        o.note.Rest = 1;
        o.note.Pitch = static_cast<int8_t>(rp);
        o.note.Duration = static_cast<uint8_t>(c);
        Pending& p = place(row.r, o, 5);
        p.at = at, p.length = 8.0 / (1 << c);
    }
}

// The value a note is written with: code, dots and tuplet ratio.
void setWrittenValue(NoteData& d, const XNote& n, int pair) {
    int code = n.type, dots = n.dots;
    const double written = n.length * (n.actual ? static_cast<double>(n.actual) / n.normal : 1);
    if (code < 0) {
        if (!valueFor(written, code, dots)) code = 3, dots = 0;
    } else if (!n.grace && !pair && n.length > 0 &&
               std::fabs(8.0 / (1 << std::clamp(code, 0, 7)) * kDotFactor[std::clamp(dots, 0, 3)] - written) >
                   1e-6) {
        // A value that does not add up to the note's time (some programs write a triple-dotted
        // note as the next longer plain value): the time decides when a value with up to three
        // dots gives it.
        int c2 = 0, d2 = 0;
        if (valueFor(written, c2, d2)) code = c2, dots = d2;
    }
    int actual = n.actual, normal = n.normal;
    if (pair && actual) {
        // The chords of a two-note tremolo are written each at half its time (2 in the time of
        // 1); the score's first chord holds the whole time.
        if (actual % 2 == 0)
            actual /= 2;
        else
            normal *= 2;
        if (actual == normal || normal > 63) actual = normal = 0;
    }
    d.Duration = static_cast<uint8_t>(std::clamp(code, 0, 7));
    d.Dots = static_cast<uint8_t>(dots);
    d.DurModNum = static_cast<uint8_t>(actual);
    d.DurModDen = static_cast<uint8_t>(normal);
}

// The i-th note (or rest) of a voice, with its accidental and its links, lyrics and signs.
void Builder::SystemFill::placeNote(Row& row, const Bar& bar, Voice& voice, size_t i) {
    const XNote& n = *voice.notes[i];
    const size_t r = row.r;
    const int v = voice.v;
    // A chord's notes share its tremolo, written on its first note.
    int bars = n.tremolo, pair = n.tremoloPair;
    if (!n.chord)
        voice.chordTremolo = {bars, pair};
    else if (!bars)
        bars = voice.chordTremolo[0], pair = voice.chordTremolo[1];

    const int nx = bar.xAt(n.start);
    ScoreObject o = blank(ObjectType::Note, nx, row.yc);
    o.Glyph = 0;
    NoteData& d = o.note;
    setWrittenValue(d, n, pair);
    if (n.rest) {
        placeRest(row, bar, voice, n, o);
        return;
    }
    const int pos = positionOf(row, n);
    if (pos < -60 || pos > 60) {
        ++m_b.m_report.leftOut["notes too far from the stave"];
        return;
    }
    d.Pitch = static_cast<int8_t>(pos);
    o.Y = static_cast<int16_t>(row.yc - 4 * pos);
    if (row.twoVoices)
        d.Stem = v == 1 ? 0 : 1;
    else if (n.stem >= 0)
        d.Stem = static_cast<uint8_t>(n.stem);
    else
        d.Stem = 3; // automatic: set by chord and beam group once the stave is filled
    if (n.chord && voice.prevHead && !voice.prevHead->rest) {
        // A chord keeps one stem direction.
        for (auto it = m_objs[r].rbegin(); it != m_objs[r].rend(); ++it)
            if (it->obj.Type == ObjectType::Note && it->obj.X == nx && !it->obj.note.Rest) {
                d.Stem = it->obj.note.Stem;
                break;
            }
    }
    if (n.grace) {
        d.Size = n.slash ? 5 : 1;
        d.Stem = 0;
        ++voice.graceCount;
        o.X = static_cast<int16_t>(std::max(nx - 6 - 8 * voice.graceCount, bar.x + 2));
    } else {
        voice.graceCount = 0;
    }
    d.Cue = n.cue ? 1 : 0;
    d.Head = static_cast<uint8_t>(n.head);
    d.Emphasis = static_cast<uint8_t>(n.emphasis);
    d.Stacc = static_cast<uint8_t>(n.stacc);
    if (bars && pair == 0) {
        d.Tremulobars = static_cast<uint8_t>(bars);
        d.BeamStemB = 1;
    } else if (bars && pair == 2) {
        // The second chord of a two-note tremolo carries the strokes; it is beamed back to the
        // first, which sounds the whole tremolo.
        d.Tremulobars = static_cast<uint8_t>(bars);
        d.BeamStemA = 1;
    }

    // An accidental where the key and the bar's accidentals would play it otherwise.
    if (row.marked.count(&n) && !n.grace) {
        ScoreObject a =
            blank(ObjectType::Accidental, o.X, o.Y); // read ten units early, as the editor keeps it
        a.accidental.Step = static_cast<int8_t>(pos);
        a.accidental.Kind = static_cast<int8_t>(n.alter);
        a.Glyph = 0;
        place(r, a, 4);
    } else if (row.marked.count(&n)) {
        ++m_b.m_report.leftOut["grace notes whose accidental is not kept"];
    }

    const int id = place(r, o, n.grace ? 6 : 7).id;
    int& tremolo = m_tremoloWait[r][static_cast<size_t>(v - 1)];
    if (!n.grace && !n.chord && bars && pair == 1) tremolo = id;
    if (!n.grace && !n.chord && bars && pair == 2 && tremolo >= 0) {
        if (Pending* q = pending(r, tremolo)) q->beamTo = id;
        tremolo = -1;
    }
    linkTies(row, bar, v, n, pos, id);
    linkSlurs(r, n, d, id);

    // Lyrics: each syllable centred under its note, a hyphen after a word's first and middle
    // syllables. Two voices that both have words sing them on lines of their own, the upper
    // voice's first.
    if (!n.chord && !n.grace)
        for (const XNote::Lyric& l : n.lyrics) {
            const int line = l.verse - 1 + (v == 2 ? m_b.m_upperVerses[r] : 0);
            const int ly = row.yc + 26 + 18 * line;
            // Spaces about a syllable are the file's, not the words': they would push it off centre.
            const size_t from = l.text.find_first_not_of(" \t\n");
            if (from == std::string::npos) continue;
            const std::string text = l.text.substr(from, l.text.find_last_not_of(" \t\n") - from + 1);
            const int width = placeText(r, text, nx, ly, true);
            // The hyphen goes clear of the syllable by the wider of its widths drawn and estimated
            // (the page's type may set it a little wider); between two syllables it is then
            // centred in their gap.
            const int reach =
                std::max(width, static_cast<int>(EstimatedTextWidth(DefaultFont(), Utf8ToScoreText(text),
                                                                    m_b.m_score->unitsPerInch())));
            if (l.hyphenAfter) placeText(r, "-", nx + reach / 2 + 4, ly, false);
        }
    placeOrnaments(row, n, o);
    if (!n.grace && !n.chord) inTuplet(r, v, n, id);
    if (!n.grace) {
        linkBeam(r, v, n, id);
        voice.prevHead = &n;
    }
    keepSilentChordTime(row, voice, i, o);
}

void Builder::SystemFill::placeRest(const Row& row, const Bar& bar, Voice& voice, const XNote& n,
                                    ScoreObject o) {
    NoteData& d = o.note;
    d.Rest = 1;
    // A rest of no written value that fills the measure is a whole-measure rest (as some
    // programs write the bars of a multi-bar rest).
    const XMeasure& me = bar.me;
    const bool wholeMeasure =
        n.measureRest || (n.type < 0 && n.start < 1e-9 && std::fabs(n.length - me.length) < 1e-6);
    if (wholeMeasure) {
        int c2 = 1, d2 = 0;
        d.Duration = 1;
        d.Dots = 0;
        d.DurModNum = d.DurModDen = 0;
        if (std::fabs(timeSignatureBar(row.r) - me.length) > 1e-6 && valueFor(me.length, c2, d2))
            d.Duration = static_cast<uint8_t>(c2), d.Dots = static_cast<uint8_t>(d2);
        o.X = static_cast<int16_t>(bar.xAt(0));
    }
    // Rests of two voices stand above and below, as playback tells the voices apart.
    const int pos = restPosition(row, voice.v, wholeMeasure ? 0 : n.start);
    d.Pitch = static_cast<int8_t>(pos);
    o.Y = static_cast<int16_t>(row.yc - 4 * pos);
    Pending& p = place(row.r, o, 5);
    p.at = wholeMeasure ? 0 : n.start;
    p.length = wholeMeasure ? me.length : n.length;
    const int id = p.id;
    voice.prevHead = &n;
    if (!n.chord) inTuplet(row.r, voice.v, n, id);
}

// Ties join the next note of the same position in this voice (or, failing that, in the other
// voice: a tie from one voice into the other). The note just placed is the row's last object.
void Builder::SystemFill::linkTies(Row& row, const Bar& bar, int v, const XNote& n, int pos, int id) {
    const size_t r = row.r;
    if (n.tieStop && !n.grace) {
        auto w = m_tieWait[r].find(pos * 4 + v);
        if (w == m_tieWait[r].end()) w = m_tieWait[r].find(pos * 4 + 3 - v);
        if (w != m_tieWait[r].end()) {
            if (Pending* q = pending(r, w->second)) q->tieTo = id;
            m_tieWait[r].erase(w);
        } else if (bar.index == m_sys.first && m_carried[r].count(pos)) {
            m_objs[r].back().tieFromPrev = true;
        } else if (v == 1) {
            row.tiedInto[pos].push_back({n.start, id});
        }
    }
    if (n.tieStart && !n.grace) {
        // A tie into a first-voice note read before this voice.
        auto& into = row.tiedInto[pos];
        auto next = std::find_if(into.begin(), into.end(),
                                 [&](const std::pair<double, int>& t) { return t.first > n.start + 1e-9; });
        if (v == 2 && next != into.end()) {
            m_objs[r].back().tieTo = next->second;
            into.erase(next);
        } else {
            m_tieWait[r][pos * 4 + v] = id;
        }
    }
}

// Slurs join two notes of one stave and system, as a slur to the previous note. The note just
// placed is the row's last object.
void Builder::SystemFill::linkSlurs(size_t r, const XNote& n, const NoteData& d, int id) {
    for (int number : n.slurStops) {
        auto w = m_slurWait[r].find(number);
        if (w == m_slurWait[r].end()) {
            auto from = m_slursIn[r].find(number);
            if (from == m_slursIn[r].end()) {
                ++m_b.m_report.leftOut["slurs across systems"];
                continue;
            }
            Pending& end = m_objs[r].back();
            end.slurFromPrev = true;
            end.slurFromOver = from->second.over;
            end.slurFromPitch = from->second.pitch;
            m_slursIn[r].erase(from);
            continue;
        }
        if (Pending* q = pending(r, w->second)) q->slurTo = id;
        m_slurWait[r].erase(w);
    }
    for (int number : n.slurStarts) {
        m_slurWait[r][number] = id;
        m_objs[r].back().slurOver = n.slurAbove || d.Stem == 1 || (d.Stem == 3 && d.Pitch >= 0);
    }
}

// A pause and a trill over the note (a pause under it when inverted), clear of its head and
// stem and of the stave; on a chord, over its first note.
void Builder::SystemFill::placeOrnaments(const Row& row, const XNote& n, const ScoreObject& o) {
    if (n.grace || (!n.fermata && !n.trill)) return;
    const NoteData& d = o.note;
    const int nx = o.X, yc = row.yc;
    const bool stemUp = d.Stem == 0 || (d.Stem == 3 && d.Pitch < 0);
    const int top = std::min(yc - 26, o.Y - (stemUp && n.type >= 2 ? 40 : 14));
    const int bottom = std::max(yc + 26, o.Y + (!stemUp && n.type >= 2 ? 40 : 14));
    int over = top;
    if (n.trill) {
        place(row.r, blank(ObjectType::Tilde, nx, over), 8).obj.Glyph = glyph::kTR;
        over -= 16;
    }
    if (n.fermata && n.fermataBelow)
        place(row.r, blank(ObjectType::Tilde, nx, bottom), 8).obj.Glyph = glyph::kHOLDDN;
    else if (n.fermata)
        place(row.r, blank(ObjectType::Tilde, nx, over), 8).obj.Glyph = glyph::kHOLDUP;
}

// Beams join chord holders: the highest note of an up stem, the lowest of a down stem. A chord's
// beam stays with its first note.
void Builder::SystemFill::linkBeam(size_t r, int v, const XNote& n, int id) {
    if (n.chord) return;
    int& open = m_beamWait[r][static_cast<size_t>(v - 1)];
    if ((n.beam == 2 || n.beam == 3) && open >= 0)
        if (Pending* q = pending(r, open)) q->beamTo = id;
    open = (n.beam == 1 || n.beam == 2) ? id : -1;
}

// A chord whose heads are all of another shape (a white head on a short note where it shares a
// longer note's head, a cross) is not played, and so does not count its time: a rest with no
// head beside it keeps the voice's time.
void Builder::SystemFill::keepSilentChordTime(const Row& row, const Voice& voice, size_t i,
                                              const ScoreObject& o) {
    const XNote& n = *voice.notes[i];
    const NoteData& d = o.note;
    if (n.grace || n.chord || d.Head == 0) return;
    bool sounds = false;
    for (size_t k = i + 1; k < voice.notes.size() && voice.notes[k]->chord; ++k)
        sounds = sounds || (voice.notes[k]->head == 0 && !voice.notes[k]->grace);
    if (sounds) return;
    const int rp = restPosition(row, voice.v, n.start);
    ScoreObject keeper = blank(ObjectType::Note, o.X, row.yc - 4 * rp);
    keeper.note.Head = 4;
    keeper.note.Rest = 1;
    keeper.note.Pitch = static_cast<int8_t>(rp);
    keeper.note.Duration = d.Duration;
    keeper.note.Dots = d.Dots;
    keeper.note.DurModNum = d.DurModNum;
    keeper.note.DurModDen = d.DurModDen;
    Pending& q = place(row.r, keeper, 5);
    q.at = n.start, q.length = n.length;
}

// A tuplet's number goes over its notes once the page is laid out: its notes (and rests) are
// gathered here, each chord by its first note.
void Builder::SystemFill::inTuplet(size_t r, int v, const XNote& n, int id) {
    Tuplet& open = m_tupletOpen[r][static_cast<size_t>(v - 1)];
    if (n.tuplet) open = {n.tuplet, {}};
    if (open.first) open.second.push_back(id);
    if (n.tupletStop && open.first) {
        m_tupletsHere[r].push_back(open);
        open = {0, {}};
    }
}

// A semibreve rest standing alone in its bar lasts the bar its time signature makes (and the
// neaten centres it there). One in a bar of another length (an irregular bar, or one shorter
// than its time signature says), beside other notes, or in a measure joined to its neighbour
// becomes minim and shorter rests of its own time.
void Builder::SystemFill::splitSemibreves(const Row& row, const Bar& bar) {
    const size_t r = row.r, mi = bar.index;
    const XMeasure& me = bar.me;
    const bool joinedBar = (me.rightStyle < 0 && mi != m_sys.last && !m_x.measures[mi + 1].repeatForward) ||
                           (mi > m_sys.first && m_x.measures[mi - 1].rightStyle < 0 && !me.repeatForward);
    std::vector<Pending>& objs = m_objs[r];
    size_t notesHere = 0;
    std::vector<size_t> semibreves;
    for (size_t k = row.first; k < objs.size(); ++k) {
        const ScoreObject& o = objs[k].obj;
        if (o.Type != ObjectType::Note) continue;
        ++notesHere;
        if (o.note.Rest && o.note.Duration == 1 && !o.note.DurModNum && objs[k].at >= 0)
            semibreves.push_back(k);
    }
    const bool keep = notesHere == 1 && !joinedBar && std::fabs(timeSignatureBar(r) - me.length) < 1e-6;
    for (auto k = semibreves.rbegin(); k != semibreves.rend() && !keep; ++k) {
        ScoreObject o = objs[*k].obj;
        const double from = objs[*k].at;
        const double length =
            objs[*k].length > 0 ? objs[*k].length : 4 * kDotFactor[std::min<int>(o.note.Dots, 3)];
        objs.erase(objs.begin() + static_cast<std::ptrdiff_t>(*k));
        // Each piece stands clear of the other voice's notes at its own onset, where playback
        // tells its voice (the rest's height says which voice it was).
        const int voice = o.note.Pitch < 0 ? 2 : 1;
        m_placingVoice = voice;
        for (auto [at, c] : minimRests(length)) {
            o.X = static_cast<int16_t>(bar.xAt(from + at));
            const int rp = restPosition(row, voice, from + at);
            o.note.Pitch = static_cast<int8_t>(rp);
            o.Y = static_cast<int16_t>(row.yc - 4 * rp);
            o.note.Duration = static_cast<uint8_t>(c);
            o.note.Dots = 0;
            Pending& piece = place(r, o, 5);
            piece.at = from + at, piece.length = 8.0 / (1 << c);
        }
    }
}

// A first voice of rests only beside a second voice's notes: playback tells the two voices of a
// stave apart only where a rest of one stands at a note of the other. Where none does (the
// second voice crosses from the other stave, say), the rest that the second voice's first note
// falls in is split there: unseen up to the note, drawn from it on; else the second voice would
// wait for the rest.
void Builder::SystemFill::splitLoneRest(const Row& row, const Bar& bar) {
    const size_t r = row.r;
    std::vector<Pending>& objs = m_objs[r];
    std::vector<double> onsets2;
    bool notes1 = false;
    for (const XNote& n : row.src.notes) {
        if (n.grace || n.rest) continue;
        if (n.voice == 1) notes1 = true;
        if (n.voice == 2) onsets2.push_back(n.start);
    }
    std::sort(onsets2.begin(), onsets2.end());
    auto meets = [&](double t) {
        return std::any_of(onsets2.begin(), onsets2.end(), [&](double u) { return std::fabs(u - t) < 1e-6; });
    };
    size_t split = objs.size();
    double at = 0;
    bool beside = false;
    for (size_t k = row.first; k < objs.size(); ++k) {
        const Pending& p = objs[k];
        if (p.voice != 1 || !p.obj.note.Rest || p.at < 0) continue;
        beside = beside || meets(p.at);
        for (double t : onsets2)
            if (split == objs.size() && t > p.at + 1e-6 && t < p.at + p.length - 1e-6) split = k, at = t;
    }
    if (notes1 || onsets2.empty() || beside || split >= objs.size()) return;
    const Pending rest = objs[split];
    const double end = rest.at + rest.length;
    std::vector<std::pair<double, int>> unseen = gapRests(rest.at, at), seen = gapRests(at, end);
    double filled = 0;
    for (auto [t, c] : unseen) filled += 8.0 / (1 << c);
    for (auto [t, c] : seen) filled += 8.0 / (1 << c);
    if (std::fabs(filled - rest.length) >= 1e-6) return;
    objs.erase(objs.begin() + static_cast<std::ptrdiff_t>(split));
    m_placingVoice = 1;
    for (int drawn = 0; drawn < 2; ++drawn)
        for (auto [t, c] : drawn ? seen : unseen) {
            const int rp = restPosition(row, 1, t);
            ScoreObject o = rest.obj;
            o.X = static_cast<int16_t>(bar.xAt(t));
            o.Y = static_cast<int16_t>(row.yc - 4 * rp);
            o.note.Pitch = static_cast<int8_t>(rp);
            o.note.Duration = static_cast<uint8_t>(c);
            o.note.Dots = 0;
            o.note.Head = drawn ? rest.obj.note.Head : 4;
            Pending& q = place(r, o, 5);
            q.at = t, q.length = 8.0 / (1 << c);
        }
    m_placingVoice = 0;
}

// Words, dynamics, signs, metronome marks and hairpins.
void Builder::SystemFill::placeDirections(const Row& row, const Bar& bar) {
    const size_t r = row.r;
    const int yc = row.yc;
    for (const XDirection& dir : row.src.directions) {
        int dx = bar.xAt(dir.time);
        if (dir.kind == XDirection::Words) {
            placeText(r, dir.text, dx, dir.below ? yc + 40 : yc - 40, false);
        } else if (dir.kind == XDirection::Dynamic) {
            int glyph = dynamicGlyph(dir.text);
            if (!glyph) {
                ++m_b.m_report.leftOut["dynamics of other kinds"];
                continue;
            }
            ScoreObject s = blank(ObjectType::Tilde, dx, yc + 36);
            s.Glyph = static_cast<uint8_t>(glyph);
            place(r, s, 8);
        } else if (dir.kind == XDirection::Sign) {
            ScoreObject g = blank(ObjectType::Tilde, dx, yc - 30);
            g.Glyph = static_cast<uint8_t>(dir.glyph);
            place(r, g, 8);
        } else if (dir.kind == XDirection::Tempo) {
            // A metronome mark: the crotchet-equals sign and the number, which playback reads as
            // a change of tempo.
            ScoreObject m = blank(ObjectType::Tilde, dx, yc - 30);
            m.Glyph = glyph::kCROTEQAL;
            place(r, m, 8);
            placeText(r, std::to_string(dir.tempo), dx + 24, yc - 44, false);
        } else if (dir.kind == XDirection::WedgeStart) {
            // Its end is the next wedge stop of the row in this system.
            int endX = -1;
            for (size_t mj = bar.index; mj <= m_sys.last && endX < 0; ++mj)
                for (const XDirection& e : m_x.measures[mj].rows[r].directions)
                    if (e.kind == XDirection::WedgeStop && (mj > bar.index || e.time >= dir.time)) {
                        endX = mj == bar.index ? bar.xAt(e.time) : -2;
                        break;
                    }
            if (endX == -2 || endX < 0) endX = std::min(dx + 60, m_b.m_right - 4);
            int len = std::max(endX - dx, 12);
            ScoreObject h = blank(ObjectType::Hairpin, dir.crescendo ? dx : dx + len, yc + 44);
            h.hairpin.Dx = static_cast<int16_t>(dir.crescendo ? len : -len);
            h.hairpin.HalfOpening = 4;
            h.hairpin.Width = 1;
            place(r, h, 8);
        }
    }
}

// The barline that ends the measure and a repeat start after it, how often a repeat is played,
// and a first- or second-time bracket.
void Builder::SystemFill::placeBarEnd(const Bar& bar) {
    const size_t mi = bar.index;
    const XMeasure& me = bar.me;
    // A barline that is not drawn joins the measure to the next into one bar of the score.
    int style = std::max(me.rightStyle, 0);
    const bool joined = me.rightStyle < 0 && mi != m_sys.last && !m_x.measures[mi + 1].repeatForward;
    if (mi + 1 < m_x.measures.size() && m_x.measures[mi + 1].repeatForward && mi != m_sys.last)
        style = style == 3 ? 4 : 2;
    if (style == 5 && mi + 1 < m_x.measures.size() && m_x.measures[mi + 1].repeatForward) style = 0;
    for (size_t r = 0; r < m_rows && !joined; ++r) {
        ScoreObject b = blank(ObjectType::Barline, bar.barX, ycoord(r));
        b.barline.Style = static_cast<uint8_t>(style);
        place(r, b, 3);
    }

    // A repeat played more than twice says how often over its last bar, where playback reads it.
    if (me.rightStyle == 3 && me.repeatTimes > 2) {
        const std::string times = std::to_string(me.repeatTimes) + " times";
        const int w = m_b.textWidth(times.size(), DefaultFont().Size);
        placeText(0, times, std::max(bar.x + 4, bar.barX - w - 4), ycoord(0) - 40, false);
    }
    if (me.endingStart) placeEnding(bar);
}

// A first- or second-time bracket over the top stave, from this measure to its ending's last.
void Builder::SystemFill::placeEnding(const Bar& bar) {
    const size_t mi = bar.index;
    const XMeasure& me = bar.me;
    const int mx = bar.x;
    size_t last = mi;
    while (last < m_sys.last && !m_x.measures[last].endingStop) ++last;
    int endX = last == mi ? bar.barX : -1;
    if (endX < 0) {
        int bx = mx;
        for (size_t k = mi; k <= last; ++k)
            bx = k == m_sys.last ? m_b.m_right
                                 : bx + static_cast<int>(std::lround(m_b.measureWidth(k) * m_stretch));
        endX = bx;
    }
    ScoreObject l = blank(ObjectType::Line, mx + 2, ycoord(0) - 40);
    l.line.Dx = static_cast<int16_t>(std::max(endX - mx - 6, 12));
    l.line.Thickness = 1;
    l.line.Dash = 5;
    l.line.Gap = 5;
    l.line.LegLength = 10;
    l.line.LegDirection = 1; // down
    l.line.Legs = m_x.measures[last].endingClosed && m_x.measures[last].endingStop ? 3 : 1;
    place(0, l, 8);
    // Its number under the start, which tells playback the passes it is played on ("1,2." for a
    // bracket of the first two passes).
    std::string label = me.endingNumbers;
    if (PassesNamed(label) == 0 || (PassesNamed(label) & (1u << me.endingStart)) == 0)
        label = std::to_string(me.endingStart);
    placeText(0, label + ".", mx + 6, ycoord(0) - 28, false);
}

// A row into its stave: sorted by x, then its links resolved to slots.
void Builder::SystemFill::intoScore(size_t r) {
    const int s = static_cast<int>(m_index * m_rows) + 1 + static_cast<int>(r);
    Stave& st = m_b.m_score->staves[s];
    std::vector<Pending>& list = m_objs[r];
    std::stable_sort(list.begin(), list.end(), [](const Pending& a, const Pending& b) {
        if (a.obj.X != b.obj.X) return a.obj.X < b.obj.X;
        return a.rank < b.rank;
    });
    if (list.size() > static_cast<size_t>(kMaxEditObjects)) {
        m_b.m_report.leftOut["objects beyond a stave's capacity"] +=
            static_cast<int>(list.size()) - kMaxEditObjects;
        list.resize(static_cast<size_t>(kMaxEditObjects));
    }
    std::map<int, int> slotOf;
    for (size_t k = 0; k < list.size(); ++k) slotOf[list[k].id] = static_cast<int>(k) + 1;
    for (size_t k = 0; k < list.size(); ++k) st.Objects[k + 1] = list[k].obj;
    st.Nobjec = static_cast<uint8_t>(list.size());
    writeLinks(r, list, slotOf);
    markTuplets(r, s, list, slotOf);
    slursOn(r, list, slotOf);
    finishStave(s);
}

// Ties, slurs, beams and the pieces of texts as links between slots; ties and slurs from the
// previous system and on into the next.
void Builder::SystemFill::writeLinks(size_t r, std::vector<Pending>& list, const std::map<int, int>& slotOf) {
    Stave& st = m_b.m_score->staves[static_cast<int>(m_index * m_rows) + 1 + static_cast<int>(r)];
    auto slot = [&](int id) { return slotOf.at(id); };
    std::set<int> tieTargets; // notes a tie ends at, or that are tied from the previous system
    for (const Pending& p : list) {
        if (p.tieTo >= 0) tieTargets.insert(p.tieTo);
        if (p.tieFromPrev) tieTargets.insert(p.id);
    }
    std::set<int> tiedOn; // notes whose tie runs on into the next system
    for (const auto& [key, id] : m_tieWait[r]) tiedOn.insert(id);
    std::vector<int>& openTies = m_b.m_openTies[r];
    openTies.clear();
    for (size_t k = 0; k < list.size(); ++k) {
        Pending& p = list[k];
        ScoreObject& o = st.Objects[k + 1];
        if (o.Type == ObjectType::Text && p.beamTo >= 0 && slotOf.count(p.beamTo))
            o.text.NextPiece = static_cast<uint8_t>(slot(p.beamTo));
        if (o.Type != ObjectType::Note || o.note.Rest) continue;
        if (p.tieTo >= 0 && slotOf.count(p.tieTo)) {
            o.note.TieRight = static_cast<uint8_t>(slot(p.tieTo));
        } else if (p.tieTo < 0 && tiedOn.count(p.id)) {
            o.note.TieRight = 255; // on into the next system
            openTies.push_back(o.note.Pitch);
        }
        if (p.tieFromPrev) o.note.TieLeft = 255;
        // The second half of a slur across the systems: the link a tie from the previous system
        // would use, at a position no tie comes into (else it would be that tie).
        if (p.slurFromPrev) {
            if (o.note.TieLeft || o.note.Pitch == p.slurFromPitch || m_carried[r].count(o.note.Pitch)) {
                ++m_b.m_report.leftOut["slurs across systems"];
            } else {
                o.note.TieLeft = 255;
                o.note.TieOver = p.slurFromOver ? 1 : 0;
            }
        }
        if (p.beamTo >= 0 && slotOf.count(p.beamTo)) o.note.BeamOn = static_cast<uint8_t>(slot(p.beamTo));
        // A slur is the link a tie would use: a note tied on, or tied into, keeps its tie.
        if (p.slurTo >= 0 && slotOf.count(p.slurTo)) {
            if (list[static_cast<size_t>(slot(p.slurTo)) - 1].obj.note.Pitch == o.note.Pitch) {
                // The link would tie the two notes into one.
                ++m_b.m_report.leftOut["slurs between two notes of one pitch"];
            } else if (o.note.TieRight || tieTargets.count(p.slurTo)) {
                ++m_b.m_report.leftOut["slurs on tied notes"];
            } else {
                o.note.TieRight = static_cast<uint8_t>(slot(p.slurTo));
                o.note.TieOver = p.slurOver ? 1 : 0;
            }
        }
    }
}

// Each tuplet by the columns of its notes (the distinct places of the stave's notes, in order),
// which the layout keeps while it moves them.
void Builder::SystemFill::markTuplets(size_t r, int s, const std::vector<Pending>& list,
                                      std::map<int, int>& slotOf) {
    const Stave& st = m_b.m_score->staves[s];
    std::vector<int> noteXs;
    for (const Pending& p : list)
        if (p.obj.Type == ObjectType::Note) noteXs.push_back(p.obj.X);
    std::sort(noteXs.begin(), noteXs.end());
    noteXs.erase(std::unique(noteXs.begin(), noteXs.end()), noteXs.end());
    for (const Tuplet& t : m_tupletsHere[r]) {
        TupletMark mark{s, {}, t.first};
        for (int id : t.second) {
            if (!slotOf.count(id)) break;
            const int x = st.Objects[slotOf[id]].X;
            mark.columns.push_back(
                static_cast<int>(std::lower_bound(noteXs.begin(), noteXs.end(), x) - noteXs.begin()));
        }
        if (mark.columns.size() == t.second.size() && !mark.columns.empty())
            m_b.m_report.tuplets.push_back(std::move(mark));
    }
}

// Slurs still open run on into the next system, drawn to the system's end, from a note at a
// position no tie runs on from (else playback would take it for that tie).
void Builder::SystemFill::slursOn(size_t r, const std::vector<Pending>& list, std::map<int, int>& slotOf) {
    Stave& st = m_b.m_score->staves[static_cast<int>(m_index * m_rows) + 1 + static_cast<int>(r)];
    const std::vector<int>& openTies = m_b.m_openTies[r];
    for (const auto& [number, id] : m_slurWait[r]) {
        if (!slotOf.count(id)) continue;
        ScoreObject& o = st.Objects[slotOf[id]];
        const Pending& p = list[static_cast<size_t>(slotOf[id]) - 1];
        const bool tiedOnHere = std::find(openTies.begin(), openTies.end(), o.note.Pitch) != openTies.end();
        if (o.note.TieRight || tiedOnHere || m_b.m_systems.size() <= m_index + 1) continue;
        o.note.TieRight = 255;
        o.note.TieOver = p.slurOver ? 1 : 0;
        m_b.m_openSlurs[r][number] = {o.note.Pitch, p.slurOver};
    }
}

// The backward links, the stems the file leaves open, and the beams and tremolos by chord.
void Builder::SystemFill::finishStave(int s) {
    StaveTable& staves = m_b.m_score->staves;
    Stave& st = staves[s];
    for (int k = 1; k <= st.Nobjec; ++k) {
        ScoreObject& o = st.Objects[k];
        if (o.Type != ObjectType::Note || o.note.Rest) continue;
        if (o.note.TieRight && o.note.TieRight != 255) {
            st.Objects[o.note.TieRight].note.TieLeft = static_cast<uint8_t>(k);
            st.Objects[o.note.TieRight].note.TieOver = o.note.TieOver;
        }
        if (o.note.BeamOn) st.Objects[o.note.BeamOn].note.BeamBack = static_cast<uint8_t>(k);
    }
    // Stems the file leaves open point one way for a chord and for a beam group, away from the
    // note furthest from the centre line.
    SetAutomaticStems(staves, s);
    // Beam links belong to the chord's note nearest the beam.
    for (int k = 1; k <= st.Nobjec; ++k) {
        const ScoreObject& o = st.Objects[k];
        if (o.Type == ObjectType::Note && !o.note.Rest && (k == 1 || st.Objects[k - 1].X != o.X))
            GatherChordBeams(staves, s, o.X, o.note.Stem);
    }
    // The tremolo strokes stay with the note that holds the link back to the first chord (a
    // second chord whose first chord was not found is a plain chord).
    for (int k = 1; k <= st.Nobjec; ++k) {
        NoteData& d = st.Objects[k].note;
        if (st.Objects[k].Type == ObjectType::Note && d.BeamStemA && !d.BeamBack)
            d.BeamStemA = 0, d.Tremulobars = 0;
    }
}

std::unique_ptr<Score> Builder::run(std::string& error) {
    m_rows = m_x.rows.size();
    NewScoreDefaults defaults;
    if (m_x.staveInches > 0) defaults.stvSiz = m_x.staveInches;
    if (m_x.pageWidth > 1 && m_x.pageHeight > 1) {
        defaults.page.Width = m_x.pageWidth;
        defaults.page.Length = m_x.pageHeight;
        defaults.page.Landscape = m_x.pageWidth > m_x.pageHeight ? 1 : 0;
        defaults.page.LeftM = std::min(m_x.leftMargin, m_x.pageWidth / 4);
        defaults.page.RightM = std::min(m_x.rightMargin, m_x.pageWidth / 4);
        defaults.page.TopM = std::min(m_x.topMargin, m_x.pageHeight / 4);
        defaults.page.BotM = std::min(m_x.bottomMargin, m_x.pageHeight / 4);
    }
    m_score = NewScore(defaults);
    if (m_x.tempo > 0) m_score->header.Tempo = static_cast<uint16_t>(m_x.tempo);
    const double upi = m_score->unitsPerInch();
    m_right = static_cast<int>(std::lround(m_score->page.musicWidth() * upi)) - 5;
    m_pageHeight = static_cast<int>(std::lround(m_score->page.musicHeight() * upi));
    if (m_right - m_left < 200) m_right = m_left + 200;
    if (m_pageHeight < 200) m_pageHeight = 200;

    // The first system stands in from the margin by the longest part name.
    for (const XRow& row : m_x.rows)
        if (row.staffOfPart == 0 && !row.name.empty() && row.nameShown)
            m_indent = std::max(
                m_indent,
                textWidth(std::min<size_t>(Utf8ToScoreText(row.name).size(), 24), DefaultFont().Size) + 12);
    m_indent = std::min(m_indent, (m_right - m_left) / 4);
    for (const XRow& row : m_x.rows)
        if (row.staffOfPart == 0 && !row.shortName.empty() && row.nameShown)
            m_shortIndent =
                std::max(m_shortIndent, textWidth(std::min<size_t>(Utf8ToScoreText(row.shortName).size(), 12),
                                                  DefaultFont().Size) +
                                            12);
    m_shortIndent = std::min(m_shortIndent, (m_right - m_left) / 6);
    planSystems();
    const size_t total = m_systems.size() * m_rows;
    if (total > static_cast<size_t>(kMaxStaves)) {
        error = Message(msg::MxlTooLarge, kMaxStaves);
        return nullptr;
    }
    m_score->staves.resize(static_cast<int>(total));
    m_clef.assign(m_rows, 0);
    m_key.assign(m_rows, 0);
    m_time.assign(m_rows, {0, 0, 0});
    m_openTies.assign(m_rows, {});
    m_openSlurs.assign(m_rows, {});
    for (size_t i = 0; i < m_systems.size(); ++i) {
        const System& sys = m_systems[i];
        for (size_t r = 0; r < m_rows; ++r) {
            const int s = static_cast<int>(i * m_rows + r) + 1;
            Stave& st = m_score->staves[s];
            InitStave(st);
            const XRow& row = m_x.rows[r];
            st.StaveName.set(Utf8ToScoreText(row.name).substr(0, 21));
            st.InstrumentUp = st.InstrumentDown = static_cast<uint8_t>(row.instrument);
            st.Ycoord = sys.y + static_cast<int>(r) * kStaveGap;
            st.LeftX = static_cast<int16_t>(m_left + indentOf(i));
            st.RightX = static_cast<int16_t>(m_right);
            st.Lines = static_cast<uint8_t>(row.lines);
            st.PageNum = static_cast<uint8_t>(std::min(sys.page, 255));
            st.StaveIndex = static_cast<uint16_t>(s);
            st.Transpose = static_cast<int8_t>(std::clamp(row.transpose, -127, 127));
            st.JoinNext = r + 1 < m_rows ? 1 : 0;
            st.BraceNext = (r + 1 < m_rows && row.braceNext) ? 1 : 0;
            st.BracketNext = (r + 1 < m_rows && row.bracketNext) ? 1 : 0;
            st.Bracket = row.bracket ? 1 : 0;
            st.BarlineThrough = st.BraceNext;
            st.ForcedBk = 0;
        }
        if (i + 1 < m_systems.size() && m_systems[i + 1].newPage)
            m_score->staves[static_cast<int>((i + 1) * m_rows)].ForcedBk = 1;
    }
    if (m_systems.size() > 255) ++m_report.leftOut["pages beyond the 255th (numbered 255)"];
    m_upperVerses.assign(m_rows, 0);
    std::vector<bool> lowerSung(m_rows, false);
    for (const XMeasure& me : m_x.measures)
        for (size_t r = 0; r < me.rows.size() && r < m_rows; ++r)
            for (const XNote& n : me.rows[r].notes)
                for (const XNote::Lyric& l : n.lyrics) {
                    if (n.voice == 2) lowerSung[r] = true;
                    if (n.voice == 1) m_upperVerses[r] = std::max(m_upperVerses[r], l.verse);
                }
    for (size_t r = 0; r < m_rows; ++r)
        if (!lowerSung[r]) m_upperVerses[r] = 0;
    for (size_t i = 0; i < m_systems.size(); ++i) fillSystem(m_systems[i], i);
    // Each hyphen was set after its syllable by the width the syllable was centred with; it goes
    // to the middle of the gap to the next syllable as drawn.
    for (int s = 1; s <= m_score->Nstaves(); ++s) CentreHyphens(*m_score, s, WordsByNotes(*m_score, s));

    addNames();
    addCredits();

    // Measured with the provisional glyph sizes; FinishImportedScore measures again with the real
    // ones.
    static const ProvisionalMetrics provisional;
    ComputeAllExtents(*m_score, provisional);
    m_score->staves.ComputePartLinks();
    m_report.staves = static_cast<int>(m_rows);
    m_report.measures = static_cast<int>(m_x.measures.size());
    for (const auto& [k, n] : m_x.leftOut) m_report.leftOut[k] += n;
    return std::move(m_score);
}

// A text on a stave, in pieces of ten characters, after the stave's music.
void AddStaveText(Score& score, int s, const std::string& utf8, int size, int x, int y) {
    Stave& st = score.staves[s];
    std::string text = Utf8ToScoreText(utf8);
    if (text.empty()) return;
    if (text.size() > 100) text.resize(100);
    QuietDialogs quiet;
    FontRecord f = DefaultFont();
    f.Size = static_cast<uint16_t>(size);
    const int font = score.fonts.AddFont(f, quiet);
    AppendTextPieces(st, TextHead(ObjectType::Text, x, y, font), text, kMaxEditObjects);
}

// Each part's name before its staves on the first system, its abbreviation before them on the
// later systems, level with the middle of them; cut at a character's start when longer than the room.
void Builder::addNames() {
    if (m_systems.empty()) return;
    for (size_t i = 0; i < m_systems.size(); ++i) {
        const int indent = indentOf(i);
        if (!indent) continue;
        for (size_t r = 0; r < m_rows; ++r) {
            const XRow& row = m_x.rows[r];
            if (row.staffOfPart != 0 || !row.nameShown) continue;
            std::string name = i == 0 ? row.name : row.shortName;
            if (name.empty()) continue;
            const int s = static_cast<int>(i * m_rows + r) + 1;
            const int lastRow = s + std::min<int>(row.partStaves, static_cast<int>(m_rows - r)) - 1;
            const int middle = (m_score->staves[s].Ycoord + m_score->staves[lastRow].Ycoord) / 2;
            for (char& c : name)
                if (c == '\n' || c == '\r' || c == '\t') c = ' ';
            size_t room = 1;
            while (room < 64 && textWidth(room + 1, DefaultFont().Size) <= indent - 12) ++room;
            if (Utf8ToScoreText(name).size() > room) {
                size_t cut = 0, chars = 0;
                while (cut < name.size() && chars < room) {
                    ++cut;
                    while (cut < name.size() && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) ++cut;
                    ++chars;
                }
                name.resize(cut);
            }
            AddStaveText(*m_score, s, name, DefaultFont().Size, m_left, middle + 4);
            TidyStave(m_score->staves, s, false);
        }
    }
}

// The title centred over the first system, a movement's title under it, the composer at the
// right margin and the lyricist at the left; each made smaller, never cut, when it would not fit.
void Builder::addCredits() {
    if (!headerHeight()) return;
    const int y0 = m_score->staves[1].Ycoord;
    const int width = m_right - m_left;
    auto fitted = [&](const std::string& utf8, int size, int room) {
        const size_t chars = Utf8ToScoreText(utf8).size();
        while (size > 6 && textWidth(chars, size) > room) --size;
        return size;
    };
    const bool both = !m_x.title.empty() && !m_x.subtitle.empty();
    const int titleY = y0 - 80 - (both ? 26 : 0);
    auto centred = [&](const std::string& text, int size, int y) {
        if (text.empty()) return;
        size = fitted(text, size, width);
        const int w = textWidth(Utf8ToScoreText(text).size(), size);
        AddStaveText(*m_score, 1, text, size, std::max(m_left, m_left + (width - w) / 2), y);
    };
    centred(m_x.title.empty() ? m_x.subtitle : m_x.title, 20, titleY);
    if (both) centred(m_x.subtitle, 14, y0 - 80);
    // The composer at the right and the lyricist at the left share the line.
    const int half = m_x.lyricist.empty() || m_x.composer.empty() ? width : width / 2 - 8;
    if (!m_x.composer.empty()) {
        const int size = fitted(m_x.composer, 12, half);
        const int w = textWidth(Utf8ToScoreText(m_x.composer).size(), size);
        AddStaveText(*m_score, 1, m_x.composer, size, std::max(m_left, m_right - w), y0 - 50);
    }
    if (!m_x.lyricist.empty())
        AddStaveText(*m_score, 1, m_x.lyricist, fitted(m_x.lyricist, 10, half), m_left, y0 - 50);
    TidyStave(m_score->staves, 1, false);
}

} // namespace

ImportResult ImportMusicXml(std::string bytes) {
    ImportResult result;
    std::string document;
    std::string* text = &bytes;
    if (LooksLikeContainer(bytes)) {
        if (!UnpackContainer(bytes, document, result.error, kMaxFileSize)) return result;
        // The archive is no longer needed once its document is out.
        std::string().swap(bytes);
        text = &document;
    }
    XScore x;
    if (!ReadDocument(*text, x, result.error)) return result;
    if (x.rows.empty()) {
        result.error = std::string(MessageText(msg::MxlNoParts));
        return result;
    }
    Builder b(x, result.report);
    result.score = b.run(result.error);
    return result;
}

namespace {

// What a range of the score plays, as `nvl midi` performs it: its notes' ticks, keys and ends.
// Empty when nothing plays.
std::vector<std::array<int32_t, 3>> soundOf(const Score& score, int firstStave, bool wholePiece) {
    PerformInput in;
    in.firstStave = firstStave;
    in.lastStave = score.staves.SystemOf(firstStave).last;
    in.rangeKind = wholePiece ? WholePiece : ThisSystem;
    in.toEnd = wholePiece;
    in.withRepeats = wholePiece;
    in.withGrace = score.header.WithGrace;
    in.proximity = std::min<int>(score.header.Granularity, 40);
    in.noFile = true;
    in.quiet = true;
    QuietDialogs quiet;
    Performance out;
    std::vector<std::array<int32_t, 3>> notes;
    if (!Perform(score, in, quiet, out)) return notes;
    std::map<std::pair<int, int>, std::vector<int32_t>> open; // track, key -> onsets sounding
    for (const MidiEvent& e : out.events) {
        if (e.Kind == NoteOn) {
            open[{e.Track, e.Data1}].push_back(e.Tick);
        } else if (e.Kind == NoteOff) {
            auto& on = open[{e.Track, e.Data1}];
            if (on.empty()) continue;
            notes.push_back({on.front(), e.Data1, e.Tick});
            on.erase(on.begin());
        }
    }
    std::sort(notes.begin(), notes.end());
    return notes;
}

} // namespace

namespace {

// Words set over a stave (tempo words, directions) stand clear of the notes under them: a text
// that a high note or its stem reaches is raised, with its pieces, until half a space of paper
// is left between them. The page's own texts (title, composer) are not the music's and stay.
void RaiseWordsOverNotes(Score& score) {
    constexpr int kSpace = 8, kStemReach = 28, kClear = 4;
    for (int s = 1; s <= score.Nstaves(); ++s) {
        Stave& st = score.staves[s];
        const int last = std::min<int>(st.Nobjec, kSlots - 1);
        const std::vector<bool> page = PageTexts(score, s);
        for (int k = 1; k <= last; ++k) {
            const ScoreObject& o = st.Objects[k];
            if (o.Type != ObjectType::Text ||
                (o.text.TextFlags & (textflag::Continuation | textflag::Immobile)) ||
                page[static_cast<size_t>(k)] || o.Y >= st.Ycoord - 2 * kSpace)
                continue;
            const FontRecord& font = score.fonts[o.text.FontNumber];
            const int x0 = o.X, x1 = o.X + DrawnTextWidth(font, JoinTextPieces(st, k));
            const int bottom = o.Y + static_cast<int>(DrawnTextEm(font) * 0.8);
            int top = st.Ycoord - 2 * kSpace;
            for (int j = 1; j <= last; ++j) {
                const ScoreObject& n = st.Objects[j];
                if (n.Type != ObjectType::Note || n.X + 6 < x0 || n.X - 6 > x1) continue;
                int reach = n.Y - kSpace / 2;
                const int stem = n.note.Stem == 3 ? (n.note.Pitch >= 0 ? 1 : 0) : n.note.Stem;
                if (!n.note.Rest && n.note.Duration > 0 && stem == 0) reach = n.Y - kStemReach;
                top = std::min(top, reach);
            }
            const int lift = bottom + kClear - top;
            if (lift <= 0) continue;
            std::set<int> seen;
            for (int j = k; j >= 1 && j <= last && seen.insert(j).second; j = st.Objects[j].text.NextPiece) {
                ScoreObject& piece = st.Objects[j];
                if (piece.Type != ObjectType::Text) break;
                piece.Y = static_cast<int16_t>(piece.Y - lift);
                if (!piece.text.NextPiece) break;
            }
        }
    }
}

} // namespace

void LayOutImportedScore(Score& score, UserDialogs& ui, const GlyphMetrics& metrics,
                         const std::vector<TupletMark>& tuplets) {
    NeatenSettings settings;
    settings.proximity = score.header.Granularity;
    LayoutHooks hooks; // a new score: nothing to undo, nothing to mark
    // Neatening respaces the music and must never change how it plays: a system whose sound it
    // would change keeps the import's own spacing (the neaten's own guard compares each stave's
    // reading order, which does not see every shift of time between staves).
    // The staves as loading the saved score will read them (tidied), which is what plays.
    for (int s = 1; s <= score.staves.Nstaves(); ++s) TidyStave(score.staves, s, false);
    std::vector<Stave> before;
    for (int s = 0; s <= score.staves.Nstaves(); ++s) before.push_back(score.staves[s]);
    const auto sound = soundOf(score, 1, true);
    // Messages of the neaten about systems it could not space are the import's to avoid, not
    // the user's to read: a system it leaves alone keeps the import's spacing.
    QuietDialogs quiet;
    // The title area (texts high over the first stave) stays where the import centred it; the
    // neaten would move it with the music under it.
    struct Credit {
        int y;
        std::string text;
        int x;
    };
    std::vector<Credit> credits;
    auto isCredit = [&](const Stave& st, int k) {
        const ScoreObject& o = st.Objects[k];
        return o.Type == ObjectType::Text && !(o.text.TextFlags & textflag::Continuation) &&
               o.Y <= st.Ycoord - 48;
    };
    if (score.staves.Nstaves() >= 1) {
        const Stave& st = score.staves[1];
        for (int k = 1; k <= std::min<int>(st.Nobjec, kSlots - 1); ++k)
            if (isCredit(st, k)) credits.push_back({st.Objects[k].Y, ChainText(st, k), st.Objects[k].X});
    }
    neatennotes(score, NeatenWholeScore, false, 1, 1, settings, quiet, hooks, metrics);
    if (score.staves.Nstaves() >= 1) {
        Stave& st = score.staves[1];
        for (int k = 1; k <= std::min<int>(st.Nobjec, kSlots - 1); ++k) {
            if (!isCredit(st, k)) continue;
            for (const Credit& c : credits)
                if (c.y == st.Objects[k].Y && c.text == ChainText(st, k))
                    st.Objects[k].X = static_cast<int16_t>(c.x);
        }
    }
    const int N = score.staves.Nstaves();
    if (N == static_cast<int>(before.size()) - 1 && soundOf(score, 1, true) != sound) {
        // Each system as it sounds alone, neatened and as imported: one that differs goes back.
        for (int s = 1; s <= N; s = score.staves.SystemOf(s).last + 1) {
            const int last = score.staves.SystemOf(s).last;
            std::vector<Stave> neatened;
            const auto after = soundOf(score, s, false);
            for (int k = s; k <= last; ++k) {
                neatened.push_back(score.staves[k]);
                score.staves[k] = before[static_cast<size_t>(k)];
            }
            if (soundOf(score, s, false) == after)
                for (int k = s; k <= last; ++k) score.staves[k] = neatened[static_cast<size_t>(k - s)];
        }
        // Whatever still differs (a system that sounds alike alone but not in the piece): the
        // whole score keeps the import's spacing.
        if (soundOf(score, 1, true) != sound)
            for (int s = 1; s <= N; ++s) score.staves[s] = before[static_cast<size_t>(s)];
    }
    RaiseWordsOverNotes(score);
    // The numbers go where the neaten has put the notes, over the stems it has settled, before
    // the room between staves and systems is made for them.
    ComputeAllExtents(score, metrics);
    for (const TupletMark& t : tuplets)
        AddTupletMarkOverColumns(score, t.stave, t.columns, t.number, metrics);
    ComputeAllExtents(score, metrics);
    // Systems as close as their music lets them: `floor` units between one system's last stave
    // and the next one's first at least, more where notes, words or marks reach out, and two
    // spaces between their ink.
    auto stacked = [&](long long floor) {
        std::vector<long long> strip = StackedPositions(score);
        long long moved = 0;
        for (int s = 2; s <= N; ++s) {
            const Stave& prev = score.staves[s - 1];
            const Stave& st = score.staves[s];
            const long long was = strip[static_cast<size_t>(s)];
            if (!prev.JoinNext) {
                const long long ink = (prev.MaxY - prev.Ycoord) + (st.Ycoord - st.MinY) + 16;
                strip[static_cast<size_t>(s)] = strip[static_cast<size_t>(s - 1)] + std::max(floor, ink);
            } else {
                strip[static_cast<size_t>(s)] = was + moved;
            }
            moved = strip[static_cast<size_t>(s)] - was;
        }
        return strip;
    };
    // Then the room the user's Repaginate makes: the marks set as the neaten sets them, the staves
    // of a system apart for the words between them, the systems clear of each other. That room
    // comes first out of the page's spare height: the pages the systems take at eight spaces
    // apart without it are kept where the systems, brought closer (never closer than their ink
    // allows), still fit on them with it; only where they cannot does the score take a page more.
    const int H = MusicHeightUnits(score);
    std::vector<Stave> spaced;
    for (int s = 0; s <= N; ++s) spaced.push_back(score.staves[s]);
    auto restore = [&] {
        for (int s = 0; s <= N; ++s) score.staves[s] = spaced[static_cast<size_t>(s)];
    };
    QuietDialogs trial;
    const int plain = RepaginateStrip(score, stacked(96), H, trial);
    restore();
    SetMarksForRoom(score, metrics);
    ComputeAllExtents(score, metrics);
    for (int s = 0; s <= N; ++s) spaced[static_cast<size_t>(s)] = score.staves[s];
    long long floor = 96;
    while (floor > 0 && PaginateStripMakingRoom(score, stacked(floor), H, trial, metrics) > plain) {
        restore();
        floor -= 16;
    }
    restore();
    PaginateStripMakingRoom(score, stacked(std::max(floor, 0LL)), H, ui, metrics);
}

void FinishImportedScore(ImportResult& result, bool neaten, UserDialogs& ui, const GlyphMetrics& metrics) {
    if (!result.score) return;
    if (neaten) {
        LayOutImportedScore(*result.score, ui, metrics, result.report.tuplets);
        ComputeAllExtents(*result.score, metrics);
        return;
    }
    // The numbers go over the notes where the import has put them.
    ComputeAllExtents(*result.score, metrics);
    for (const TupletMark& t : result.report.tuplets)
        AddTupletMarkOverColumns(*result.score, t.stave, t.columns, t.number, metrics);
    ComputeAllExtents(*result.score, metrics);
}

ImportResult ImportMusicXmlFile(const std::string& path) {
    ImportResult result;
    std::string bytes;
    // Only a regular file is read, and nothing larger than the limit.
    if (WriteError e = ReadInputFile(path, kMaxFileSize, bytes)) {
        result.error = e.fault == OutputFault::TooLarge ? "it is larger than 256 MB" : e.reason();
        result.unreadable = true;
        return result;
    }
    return ImportMusicXml(std::move(bytes));
}

} // namespace nv::musicxml
