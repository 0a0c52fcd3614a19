#include "layout/neaten.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "layout/dynamics_place.h"
#include "layout/edit_hooks.h"
#include "layout/note_words.h"
#include "layout/page_texts.h"
#include "layout/spacing.h"
#include "model/engraving.h"
#include "model/score.h"
#include "model/strings.h"
#include "model/tidy.h"
#include "model/user_dialogs.h"
#include "playback/perform.h"

namespace nv {

namespace {

constexpr int32_t kGone = 0x3FFFFFFF; // a removed column's extent: it sorts last
constexpr int kSemibreve = 1;
constexpr int kCrotchet = 3;
constexpr int kWordSpace = 6;   // the least room between two words of a line
constexpr int kHyphenClear = 3; // the room asked for either side of a lyric hyphen
constexpr int kHyphenLeast = 2; // the least room either side with which it is still drawn

int roundHalfAway(double v) {
    return static_cast<int>(std::lround(v));
}

int16_t clampX(int x) {
    return static_cast<int16_t>(std::clamp(x, -32768, 32767));
}

bool immobileText(const ScoreObject& o) {
    return o.isTextPiece() && (o.text.TextFlags & textflag::Immobile);
}

bool continuationText(const ScoreObject& o) {
    return o.isTextPiece() && (o.text.TextFlags & textflag::Continuation);
}

// Objects that stand on their own, in no column, by the stave: they are drawn at a fixed width
// that the map does not scale (shapes, signs and symbols, texts, arpeggios), or, with `lines`,
// lines and hairpins too, whose ends the map moves. A title or heading well above the stave
// belongs to the page, not to the music under it, and holds no room there.
bool holdsRoom(const Stave& st, const ScoreObject& o, bool lines) {
    constexpr int kNear = 48; // six line spaces from the centre line
    if (std::abs(o.Y - st.Ycoord) > kNear) return false;
    switch (o.Type) {
    case ObjectType::Drawobject:
    case ObjectType::Tilde:
    case ObjectType::Symbol:
    case ObjectType::Dynamic:
    case ObjectType::Other:
    case ObjectType::OldText:
    case ObjectType::Text:
        return true;
    case ObjectType::Line:
    case ObjectType::Hairpin:
        return lines;
    default:
        return false;
    }
}

bool hasLength(const ScoreObject& o) {
    return o.Type == ObjectType::Line || o.Type == ObjectType::Hairpin;
}

// The horizontal length of a line or hairpin.
int lengthDx(const ScoreObject& o) {
    return o.Type == ObjectType::Hairpin ? o.hairpin.Dx : o.line.Dx;
}
void setLengthDx(ScoreObject& o, int16_t dx) {
    if (o.Type == ObjectType::Hairpin)
        o.hairpin.Dx = dx;
    else
        o.line.Dx = dx;
}

bool isSemibreveRest(const ScoreObject& o) {
    return o.Type == ObjectType::Note && o.note.Rest && o.note.Duration == kSemibreve;
}

int lastSlot(const Stave& st) {
    return std::min<int>(st.Nobjec, kSlots - 1);
}

// Ink of a glyph about its reference point.
struct Span {
    int left;
    int right;
};

Span inkOf(const GlyphMetrics& m, int glyph, bool small) {
    const int w = std::max(0, m.glyphWidth(glyph, small));
    const int r = m.inkRight(glyph, small);
    return {r - w, r};
}

// Barline pieces by style, as they are drawn about the barline's x.
Span barlineSpan(int style) {
    switch (style) {
    case 1:
        return {-6, 0};
    case 2:
        return {-4, 11};
    case 3:
        return {-8, 6};
    case 4:
        return {-11, 13};
    case 5:
        return {-8, 1};
    case 6:
    case 7:
    case 8:
        return {-4, 4};
    default:
        return {-1, 1};
    }
}

int digits(int v) {
    v = std::abs(v);
    int n = 1;
    while (v >= 10) v /= 10, ++n;
    return n;
}

bool beamed(const NoteData& n) {
    return n.BeamBack || n.BeamOn || n.BeamBackUp || n.BeamBackDown || n.BeamOnUp || n.BeamOnDown;
}

int stemOf(const NoteData& n) {
    if (n.Stem != 3) return n.Stem;
    return n.Pitch >= 0 ? 1 : 0;
}

bool cueSize(const NoteData& n) {
    return n.Size == 1 || n.Size == 5 || n.Cue;
}

// How far the head of each note of the chord at x stands beside the stem: the upper head of a
// stem-up second goes right, the lower head of a stem-down second left, working away from the
// stem's root; a head moves only when its neighbour stayed.
int headShift(const Stave& st, int slot) {
    const ScoreObject& me = st.Objects[slot];
    const int x = me.X;
    const int dir = stemOf(me.note) == 1 ? 1 : 0;
    struct Head {
        int pitch;
        int slot;
        bool cue;
    };
    Head heads[kSlots];
    int n = 0;
    for (int k = 1; k <= lastSlot(st); ++k) {
        const ScoreObject& o = st.Objects[k];
        if (!o.isNote() || o.X != x || (stemOf(o.note) == 1 ? 1 : 0) != dir) continue;
        heads[n++] = {o.note.Pitch, k, cueSize(o.note)};
    }
    if (n < 2) return 0;
    std::sort(heads, heads + n,
              [&](const Head& a, const Head& b) { return dir == 0 ? a.pitch < b.pitch : a.pitch > b.pitch; });
    bool prevShifted = false;
    for (int j = 0; j < n; ++j) {
        bool shifted = j > 0 && std::abs(heads[j].pitch - heads[j - 1].pitch) == 1 && !prevShifted;
        if (heads[j].slot == slot) {
            if (!shifted) return 0;
            const int s = heads[j].cue ? 6 : 9;
            return dir == 0 ? s : -s;
        }
        prevShifted = shifted;
    }
    return 0;
}

// The x of every place on the stave where two or more notes stand: only there can a head stand
// beside the stem. Sorted.
std::vector<int> chordPlaces(const Stave& st) {
    std::vector<int> xs;
    for (int k = 1; k <= lastSlot(st); ++k)
        if (st.Objects[k].isNote()) xs.push_back(st.Objects[k].X);
    std::sort(xs.begin(), xs.end());
    std::vector<int> shared;
    for (size_t i = 1; i < xs.size(); ++i)
        if (xs[i] == xs[i - 1] && (shared.empty() || shared.back() != xs[i])) shared.push_back(xs[i]);
    return shared;
}

// headShift, asked only where a chord stands.
int headShiftAt(const Stave& st, int slot, const std::vector<int>& chords) {
    if (!std::binary_search(chords.begin(), chords.end(), static_cast<int>(st.Objects[slot].X))) return 0;
    return headShift(st, slot);
}

int receiverOf(const Stave& st, int k);

// The picture a clef is drawn with: by its clef code, in its mid-stave form when marked so.
int ClefGlyphCode(const ScoreObject& o) {
    static const int kByClef[] = {3, 2, 0, 1, 3}; // treble, bass, alto, tenor, percussion
    const int clef = o.clef.Clef < 5 ? o.clef.Clef : 0;
    return kByClef[clef] + (o.clef.Small ? 4 : 0);
}

int headGlyph(int duration) {
    return duration == 0 ? 21 : duration == 1 ? 156 : duration == 2 ? 22 : 25;
}

// The drawn extent of an object that takes a column.
Span extentOf(const Stave& st, int slot, const GlyphMetrics& m, const std::vector<int>& chords) {
    const ScoreObject& o = st.Objects[slot];
    const bool small = st.isSmall();
    const int x = o.X;
    switch (o.Type) {
    case ObjectType::Clef: {
        Span s = inkOf(m, ClefGlyphCode(o), small);
        return {x + s.left, x + s.right};
    }
    case ObjectType::CommonTime: {
        Span s = inkOf(m, o.Glyph, small);
        return {x + s.left, x + s.right};
    }
    case ObjectType::Timesig: {
        if (o.Glyph != kNoGlyph) {
            Span s = inkOf(m, o.Glyph, small);
            return {x + s.left, x + s.right};
        }
        const int half = 4 * std::max(digits(o.timesig.Numerator), digits(o.timesig.Denominator)) + 1;
        return {x - half, x + half};
    }
    case ObjectType::Barline: {
        Span s = barlineSpan(o.barline.Style);
        return {x + s.left, x + s.right};
    }
    case ObjectType::Keysig: {
        // From the left edge of its first accidental, the point 7 units before X, over the
        // naturals that cancel the key before it (when it has none or is of the other sign) and
        // its own accidentals, as they are drawn.
        const int key = std::clamp<int>(o.keysig.Key, -7, 7);
        int prev = 0;
        for (int k = 1; k <= lastSlot(st); ++k) {
            const ScoreObject& p = st.Objects[k];
            if (p.Type == ObjectType::Keysig && k != slot && p.X < x)
                prev = std::clamp<int>(p.keysig.Key, -7, 7);
        }
        const bool cancel = prev != 0 && (key == 0 || (key > 0) != (prev > 0));
        const int count = std::abs(key) + (cancel ? std::abs(prev) : 0);
        if (count == 0) return {x - 7, x - 6};
        const int advance = small ? 6 : key > 0 ? 10 : 8;
        return {x - 7, x - (cancel ? 2 : 0) + advance * (count - 1) + 5};
    }
    case ObjectType::Accidental: {
        if (o.accidental.Small != 0) {
            Span sharp = inkOf(m, 122, true);
            return {x - 12, x - 12 + (sharp.right - sharp.left) + 2};
        }
        // Drawn 3 units left of X; the extent keeps 3 units clear either side of the ink so that
        // the note it stands before keeps its distance once the two are fused.
        Span ink = inkOf(m, 46, small);
        return {x - 3 + ink.left - 3, x - 3 + ink.right + 3};
    }
    case ObjectType::Note: {
        const NoteData& n = o.note;
        const int dots = std::min<int>(n.Dots, 3);
        if (n.Rest) {
            const int room = dots ? 4 + 5 * dots : 0;
            return {x - 5, x + 5 + room};
        }
        if (n.Size != 0) {
            int right = x + 3 + (dots ? 2 + 3 * dots : 0);
            if (n.Duration >= 4 && stemOf(n) == 0 && !beamed(n)) right += 4;
            return {x - 3, right};
        }
        const int shift = headShiftAt(st, slot, chords);
        Span head = inkOf(m, headGlyph(n.Duration), small);
        int left = x + shift + head.left;
        int right = x + shift + head.right;
        if (dots) right += 4 + 5 * dots;
        if (n.Duration >= 4 && stemOf(n) == 0 && !beamed(n) && shift == 0) right += 9;
        return {left, right};
    }
    default:
        return {x, x};
    }
}

// Minimum gaps after the opening elements, by left spacing (tight, standard, broad).
int openingGap(uint8_t left, uint8_t right, int spacing) {
    enum { Clef, Key, Time, Bar, Note, Acc, Other };
    int to;
    switch (right) {
    case column::OpeningClef:
        to = Clef;
        break;
    case column::OpeningKey:
        to = Key;
        break;
    case column::OpeningTime:
        to = Time;
        break;
    case column::Barline:
        to = Bar;
        break;
    case column::Note:
        to = Note;
        break;
    case column::Accidental:
    case column::SmallAccidental:
        to = Acc;
        break;
    default:
        to = Other;
    }
    const int g = std::clamp(spacing, 0, 2);
    auto pick = [&](int tight, int standard, int broad) {
        return g == 0 ? tight : g == 1 ? standard : broad;
    };
    switch (left) {
    case column::StaveStart:
        return to == Clef ? 8 : 16;
    case column::OpeningClef:
        switch (to) {
        case Key:
        case Time:
            return pick(5, 8, 12);
        case Bar:
        case Note:
            return pick(18, 24, 32);
        case Acc:
            return pick(15, 20, 30);
        default:
            return 0;
        }
    case column::OpeningKey:
        switch (to) {
        case Time:
            return pick(10, 14, 21);
        case Bar:
        case Note:
            return pick(16, 22, 30);
        case Acc:
            return pick(12, 16, 24);
        default:
            return 0;
        }
    case column::OpeningTime:
        switch (to) {
        case Bar:
            return pick(12, 16, 24);
        case Note:
            return pick(14, 18, 22);
        case Acc:
            return pick(10, 14, 21);
        default:
            return 0;
        }
    default:
        return 0;
    }
}

// A point that the shifts and the final map move: an object's x (a key signature's point 7
// units before it) or a line's end.
struct Point {
    uint16_t stave;
    uint8_t slot;
    uint8_t role; // Plain, Accidental, KeyPoint, LineEnd
    int x;
    int owner; // the column the object belongs to, or -1
};
enum : uint8_t { Plain, AccidentalPoint, KeyPoint, LineEnd };

class SystemNeaten {
public:
    SystemNeaten(Score& score, StaveTable::Range sys, const NeatenSettings& settings, UserDialogs& ui,
                 NeatenNotices& notices, const GlyphMetrics& metrics, StaveStateCache* staveStates = nullptr)
        : m_score(score), m_t(score.staves), m_sys(sys), m_set(settings), m_ui(ui), m_notices(notices),
          m_metrics(metrics), m_staveStates(staveStates) {}

    bool run();
    std::vector<NeatenColumn> columns() const { return m_cols; }
    // The system's number in the score, when the caller knows it (0: found when needed).
    void setSystemNumber(int n) { m_systemNumber = n; }

private:
    bool hasNotes() const;
    void wholeBarRests();
    bool timing(std::vector<TimeColumn>& out);
    void placeAccidentals();
    void computeColumns(const std::vector<TimeColumn>& times);
    int musicThreshold() const;
    void placeOpeningClefs();
    void gatherColumns(int threshold);
    void markTimes(const std::vector<TimeColumn>& times);
    void fuseNeighbours();
    // The timed columns of the system while the free space is shared out between them.
    struct Spread {
        // An object of no column this near before a timed column belongs to it.
        static constexpr int kAttach = 20;
        std::vector<size_t> timed;   // indexes of the timed columns, the first column first
        size_t k = 0;                // how many
        std::vector<int> pos;        // each one's place from the first, by time and evenly
        std::vector<int> oldB, newB; // each one's left and right, before and after
        std::vector<int> lefts;      // each one's left before
        std::vector<bool> untimed;   // the gap before each holds an untimed column
        std::vector<int> need;       // the least width of the gap before each
        bool needs = false;
        std::vector<int> timedIndex; // column id -> its index among the timed, or -1
        size_t gapOf(int x, bool& attached) const;
    };
    void spreadColumns(int R0, double T);
    void timedPlaces(Spread& sp, double F, double T) const;
    void roomForFreeObjects(Spread& sp) const;
    void shareLack(Spread& sp, int za, int zb, int lacking) const;
    void roomForWords(Spread& sp) const;
    void roomForTies(Spread& sp) const;
    bool growGaps(Spread& sp) const;
    void mapPoints(const Spread& sp);
    void gatherPoints();
    void ownCentredTexts();
    void placeWords();
    void writePoints();
    void shift(size_t p, int delta);
    void sortColumns();
    void fuse(uint8_t a, int gap, uint8_t b, uint8_t c);
    void pad();
    void absorbOpening();
    void mapAll();
    void centreWholeBarRests();
    void keepAccidentalsAttached();
    bool readingOrderKept(const std::vector<Stave>& before) const;
    void tidyIfDisordered(int s);
    void addMember(NeatenColumn& c, int stave, int slot);
    NeatenColumn& newColumn(uint8_t kind, int left, int right);
    int resolve(int id) const;
    int positionOf(int id) const { return m_position[static_cast<size_t>(resolve(id))]; }
    bool sameStaveApart(const NeatenColumn& c, int stave, int x) const;
    bool freeObjectBetween(int left, int right, bool lines) const;
    bool holdsBarline(const NeatenColumn& c) const;

    Score& m_score;
    StaveTable& m_t;
    StaveTable::Range m_sys;
    const NeatenSettings& m_set;
    UserDialogs& m_ui;
    NeatenNotices& m_notices;
    const GlyphMetrics& m_metrics;
    StaveStateCache* m_staveStates; // shared by the systems of a range, neatened in order
    int m_systemNumber = 0;
    std::vector<NeatenColumn> m_cols;
    std::vector<Point> m_points;
    std::vector<int> m_alias;    // column id -> the id it was fused into (itself while it lives)
    std::vector<int> m_position; // column id -> its index in the list, -1 once removed
    std::vector<int> m_owner;    // (stave - first) * kSlots + slot -> column id, or -1
    // Words that stand by a note, lyric syllables centred under it and chord symbols set over it:
    // they belong to the note's column and move with it, and the words of one line keep clear
    // of each other.
    struct Sung {
        int stave, y, column;
        int note;        // its note's x
        int left, right; // how far the text reaches left and right of its note, as drawn
        int slot;        // the text's slot
        int noteSlot;
        bool centred; // a syllable: centred under its note again once the note has moved
    };
    std::vector<Sung> m_sung;
    // A lyric hyphen between two syllables of one line (indexes into m_sung).
    struct Hyphen {
        int slot;
        size_t before, after;
        int width;
    };
    std::vector<Hyphen> m_hyphens;
    std::vector<int> m_untidy; // staves holding an object cleared by the neaten
    int hyphenBetween(size_t a, size_t b) const;
    struct Remembered {
        int stave;
        int slot;
    };
    std::vector<Remembered> m_rests;
};

bool SystemNeaten::hasNotes() const {
    for (int s = m_sys.first; s <= m_sys.last; ++s) {
        const Stave& st = m_t[s];
        for (int k = 1; k <= lastSlot(st); ++k)
            if (st.Objects[k].Type == ObjectType::Note) return true;
    }
    return false;
}

// A bar that holds nothing but semibreve rests (on every stave that has anything in it) has no
// note to time it: playback stands its rests at the bar's end, where they make no column. Each
// stave's first such rest counts as a crotchet meanwhile, so that the bar gets a column and room
// of its own; without one, a run of whole-bar rests is squeezed together and playback can read a
// rest in the bar before.
void SystemNeaten::wholeBarRests() {
    const Stave& top = m_t[m_sys.first];
    std::vector<int> bars;
    for (int k = 1; k <= lastSlot(top); ++k)
        if (top.Objects[k].Type == ObjectType::Barline) bars.push_back(top.Objects[k].X);
    // The bar an object stands in: the number of the top stave's barlines at or before it.
    auto barOf = [&](int x) {
        return static_cast<size_t>(std::upper_bound(bars.begin(), bars.end(), x) - bars.begin());
    };
    std::vector<bool> hasNotes(bars.size() + 1, false);
    std::vector<Remembered> found;
    for (int s = m_sys.first; s <= m_sys.last; ++s) {
        const Stave& st = m_t[s];
        std::vector<bool> taken(bars.size() + 1, false);
        for (int k = 1; k <= lastSlot(st); ++k) {
            const ScoreObject& o = st.Objects[k];
            if (o.Type != ObjectType::Note) continue;
            const size_t b = barOf(o.X);
            if (!isSemibreveRest(o)) {
                hasNotes[b] = true;
            } else if (!taken[b]) {
                taken[b] = true;
                found.push_back({s, k});
            }
        }
    }
    m_rests.clear();
    for (const Remembered& r : found)
        if (!hasNotes[barOf(m_t[r.stave].Objects[r.slot].X)]) {
            m_t[r.stave].Objects[r.slot].note.Duration = kCrotchet;
            m_rests.push_back(r);
        }
}

bool SystemNeaten::timing(std::vector<TimeColumn>& out) {
    PerformInput in;
    in.timingOnly = true;
    in.quiet = true;
    in.tempo = 60;
    in.rangeKind = ThisSystem;
    in.firstStave = m_sys.first;
    in.lastStave = m_sys.last;
    in.withGrace = false;
    in.withRepeats = false;
    in.proximity = std::clamp(m_set.proximity, 0, 40);
    Performance perf;
    PerformSettings ps;
    ps.metrics = &m_metrics;
    ps.staveStates = m_staveStates;
    RecordingDialogs quiet;
    if (!Perform(m_score, in, quiet, perf, ps)) return false;
    const int system = m_systemNumber > 0 ? m_systemNumber : m_t.SystemNumberOf(m_sys.first);
    for (const TimeColumn& c : perf.columns)
        if (c.system() == system && c.Time >= 0) out.push_back(c);
    // A performance may number its systems from the range; take every column when none matched.
    if (out.empty())
        for (const TimeColumn& c : perf.columns)
            if (c.Time >= 0) out.push_back(c);
    return true;
}

// Every accidental goes before the note it belongs to: the first note at the next note position
// on its step. A stem-down note beside a head moved left of its stem pushes it further out.
void SystemNeaten::placeAccidentals() {
    for (int s = m_sys.first; s <= m_sys.last; ++s) {
        Stave& st = m_t[s];
        const int n = lastSlot(st);
        const std::vector<int> chords = chordPlaces(st);
        for (int k = 1; k <= n; ++k) {
            ScoreObject& acc = st.Objects[k];
            if (acc.Type != ObjectType::Accidental) continue;
            const int step = acc.accidental.Step;
            int x0 = 0;
            bool found = false;
            for (int j = k + 1; j <= n; ++j) {
                const ScoreObject& o = st.Objects[j];
                if (o.Type == ObjectType::Barline || o.Type == ObjectType::Accidental) break;
                if (o.Type != ObjectType::Note) continue;
                x0 = o.X;
                found = true;
                break;
            }
            if (!found) continue;
            int receiver = 0;
            for (int j = k + 1; j <= n; ++j) {
                const ScoreObject& o = st.Objects[j];
                if (o.Type == ObjectType::Accidental) continue;
                if (o.Type != ObjectType::Note || o.X != x0) {
                    if (o.X > x0) break;
                    continue;
                }
                if (o.note.Rest) break;
                if (o.note.Pitch == step) {
                    receiver = j;
                    break;
                }
            }
            if (!receiver) continue;
            // Accidentals are drawn before the point they stand at; ten units keeps them clear
            // of the head, as note entry places them.
            int x = x0 - 10;
            const ScoreObject& note = st.Objects[receiver];
            if (stemOf(note.note) == 1) {
                for (int j = 1; j <= n; ++j) {
                    const ScoreObject& o = st.Objects[j];
                    if (!o.isNote() || o.X != x0) continue;
                    if (std::abs(o.note.Pitch - note.note.Pitch) < 5 && headShiftAt(st, j, chords) != 0) {
                        x -= 10;
                        break;
                    }
                }
            }
            acc.X = clampX(x);
        }
    }
}

NeatenColumn& SystemNeaten::newColumn(uint8_t kind, int left, int right) {
    NeatenColumn c;
    c.Kind = kind;
    c.Left = c.OrigLeft = left;
    c.Right = c.OrigRight = right;
    c.Id = static_cast<int32_t>(m_alias.size());
    m_alias.push_back(c.Id);
    m_position.push_back(static_cast<int>(m_cols.size()));
    m_cols.push_back(std::move(c));
    return m_cols.back();
}

int SystemNeaten::resolve(int id) const {
    // Fusions only ever point forward to a live column, so the walk ends.
    for (size_t guard = 0; guard <= m_alias.size() && m_alias[static_cast<size_t>(id)] != id; ++guard)
        id = m_alias[static_cast<size_t>(id)];
    return id;
}

// Notes of one stave further apart than the proximity follow one another in time: they are not
// one column even when their heads overlap.
bool SystemNeaten::sameStaveApart(const NeatenColumn& c, int stave, int x) const {
    for (const NeatenColumn::Member& mb : c.Members)
        if (mb.stave == stave && std::abs(m_t[mb.stave].Objects[mb.index].X - x) > m_set.proximity)
            return true;
    return false;
}

bool SystemNeaten::holdsBarline(const NeatenColumn& c) const {
    for (const NeatenColumn::Member& mb : c.Members)
        if (m_t[mb.stave].Objects[mb.index].Type == ObjectType::Barline) return true;
    return false;
}

// Whether an object of no column, of the kinds that hold room, stands between two columns.
bool SystemNeaten::freeObjectBetween(int left, int right, bool lines) const {
    for (const Point& pt : m_points)
        if (pt.owner < 0 && pt.role == Plain && left < pt.x && pt.x < right &&
            holdsRoom(m_t[pt.stave], m_t[pt.stave].Objects[pt.slot], lines))
            return true;
    return false;
}

void SystemNeaten::addMember(NeatenColumn& c, int stave, int slot) {
    m_owner[static_cast<size_t>((stave - m_sys.first) * kSlots + slot)] = c.Id;
    if (c.Count >= kMaxColumnMembers) {
        if (!m_notices.tooComplex) {
            m_notices.tooComplex = true;
            m_ui.show(MsgKind::Warning, std::string(MessageText(msg::SystemTooComplex)));
        }
        return;
    }
    c.Members.push_back({static_cast<uint16_t>(stave), static_cast<uint8_t>(slot)});
    ++c.Count;
}

void SystemNeaten::gatherPoints() {
    m_points.clear();
    for (int s = m_sys.first; s <= m_sys.last; ++s) {
        const Stave& st = m_t[s];
        const std::vector<bool> page = PageTexts(m_score, s);
        for (int k = 1; k <= lastSlot(st); ++k) {
            const ScoreObject& o = st.Objects[k];
            if (o.Type == ObjectType::Nothing || immobileText(o) || continuationText(o)) continue;
            // The title and the composer are the page's: respacing the music under them leaves
            // them where they are.
            if (page[static_cast<size_t>(k)]) continue;
            const auto sv = static_cast<uint16_t>(s);
            const auto sl = static_cast<uint8_t>(k);
            const int owner = m_owner[static_cast<size_t>((s - m_sys.first) * kSlots + k)];
            if (o.Type == ObjectType::Keysig) {
                m_points.push_back({sv, sl, KeyPoint, o.X - 7, owner});
            } else if (o.Type == ObjectType::Accidental) {
                m_points.push_back({sv, sl, AccidentalPoint, o.X, owner});
            } else {
                m_points.push_back({sv, sl, Plain, o.X, owner});
                if (hasLength(o)) m_points.push_back({sv, sl, LineEnd, o.X + lengthDx(o), -1});
            }
        }
    }
}

// The words of a note (its syllables, the chord symbol over it) belong to the note's column: they
// move with it. A hyphen moves with the syllable before it until it is placed.
void SystemNeaten::ownCentredTexts() {
    m_sung.clear();
    m_hyphens.clear();
    for (int s = m_sys.first; s <= m_sys.last; ++s) {
        auto ownerOf = [&](int slot) -> int& {
            return m_owner[static_cast<size_t>((s - m_sys.first) * kSlots + slot)];
        };
        const StaveWords found = WordsByNotes(m_score, s);
        std::vector<size_t> index(found.words.size(), SIZE_MAX); // into m_sung
        for (size_t i = 0; i < found.words.size(); ++i) {
            const NoteWord& w = found.words[i];
            const int column = ownerOf(w.noteSlot);
            if (column < 0) continue;
            ownerOf(w.slot) = column;
            index[i] = m_sung.size();
            m_sung.push_back({s, w.y, column, m_t[s].Objects[w.noteSlot].X, w.left, w.right, w.slot,
                              w.noteSlot, w.centred});
        }
        for (const LyricHyphen& h : found.hyphens) {
            if (index[h.before] == SIZE_MAX || index[h.after] == SIZE_MAX) continue;
            ownerOf(h.slot) = m_sung[index[h.before]].column;
            m_hyphens.push_back({h.slot, index[h.before], index[h.after], h.width});
        }
    }
}

int SystemNeaten::hyphenBetween(size_t a, size_t b) const {
    for (const Hyphen& h : m_hyphens)
        if (h.before == a && h.after == b) return h.width;
    return -1;
}

// After the respacing: syllables centred under their notes by the width they are drawn with, and
// each hyphen in the middle of the gap between its syllables, or left out where the gap has no
// room for it, as engravers do (a hyphen drawn through a syllable reads as part of the word).
void SystemNeaten::placeWords() {
    for (const Sung& w : m_sung) {
        if (!w.centred) continue;
        Stave& st = m_t[w.stave];
        st.Objects[w.slot].X = clampX(st.Objects[w.noteSlot].X - w.left);
    }
    // The staves a hyphen left are tidied once the music is known to read as before (the check
    // compares slots).
    std::vector<bool> cleared(static_cast<size_t>(m_sys.last - m_sys.first + 1), false);
    for (const Hyphen& h : m_hyphens) {
        const Sung& a = m_sung[h.before];
        const Sung& b = m_sung[h.after];
        Stave& st = m_t[a.stave];
        const int from = st.Objects[a.slot].X + a.left + a.right;
        const int to = st.Objects[b.slot].X;
        ScoreObject& hyphen = st.Objects[h.slot];
        if (to - from >= h.width + 2 * kHyphenLeast) {
            hyphen.X = clampX(from + (to - from - h.width) / 2);
        } else {
            ClearObject(hyphen);
            cleared[static_cast<size_t>(a.stave - m_sys.first)] = true;
        }
    }
    for (int s = m_sys.first; s <= m_sys.last; ++s)
        if (cleared[static_cast<size_t>(s - m_sys.first)]) m_untidy.push_back(s);
}

void SystemNeaten::writePoints() {
    for (size_t i = 0; i < m_points.size(); ++i) {
        const Point& p = m_points[i];
        ScoreObject& o = m_t[p.stave].Objects[p.slot];
        switch (p.role) {
        case KeyPoint:
            o.X = clampX(p.x + 7);
            break;
        case LineEnd:
            break;
        default: {
            const int oldX = o.X;
            o.X = clampX(p.x);
            if (hasLength(o) && i + 1 < m_points.size() && m_points[i + 1].role == LineEnd) {
                setLengthDx(o, clampX(m_points[i + 1].x - o.X));
            }
            (void)oldX;
        }
        }
    }
}

// Moves everything right of column p by delta; objects in the gap before column p + 1 stretch
// in proportion, and the later columns (not the padding) follow.
void SystemNeaten::shift(size_t p, int delta) {
    if (delta == 0 || p + 1 >= m_cols.size()) return;
    const int R = m_cols[p].Right;
    const int L = m_cols[p + 1].Left;
    for (Point& pt : m_points) {
        const int x = pt.x;
        if (pt.owner >= 0) {
            // A column's objects move with it.
            if (positionOf(pt.owner) > static_cast<int>(p)) pt.x = x + delta;
            continue;
        }
        if (R <= x && x <= L) {
            pt.x = L == R ? R : x + roundHalfAway(static_cast<double>(x - R) * delta / (L - R));
        } else if (x > R + (pt.role == AccidentalPoint ? 3 : 0)) {
            pt.x = x + delta;
        }
    }
    for (size_t q = p + 1; q < m_cols.size(); ++q) {
        NeatenColumn& c = m_cols[q];
        if (c.Kind == column::Padding || c.Kind == column::Removed) continue;
        c.Left += delta;
        c.Right += delta;
    }
}

void SystemNeaten::sortColumns() {
    std::stable_sort(m_cols.begin(), m_cols.end(),
                     [](const NeatenColumn& a, const NeatenColumn& b) { return a.Left < b.Left; });
    while (!m_cols.empty() && m_cols.back().Kind == column::Removed) m_cols.pop_back();
    std::fill(m_position.begin(), m_position.end(), -1);
    for (size_t i = 0; i < m_cols.size(); ++i)
        m_position[static_cast<size_t>(m_cols[i].Id)] = static_cast<int>(i);
}

void SystemNeaten::fuse(uint8_t a, int gap, uint8_t b, uint8_t c) {
    for (;;) {
        bool fused = false, secondRemoved = false;
        for (size_t p = 0; p + 1 < m_cols.size();) {
            if (m_cols[p].Kind != a || m_cols[p + 1].Kind != b ||
                (a == column::Barline && holdsBarline(m_cols[p + 1]))) {
                // A barline joins the notes after it only once: a bar without notes between two
                // barlines (a multi-bar rest, say) is not squeezed away.
                ++p;
                continue;
            }
            int delta = m_cols[p].Right + gap - m_cols[p + 1].Left;
            // What stands between them on its own (a text, a sign) keeps its room.
            if (delta < 0 && freeObjectBetween(m_cols[p].Right, m_cols[p + 1].Left, false)) delta = 0;
            shift(p, delta);
            NeatenColumn& first = m_cols[p];
            NeatenColumn& second = m_cols[p + 1];
            second.Kind = c;
            second.Left = first.Left;
            if (first.Time != -1) second.Time = first.Time;
            for (const NeatenColumn::Member& mb : first.Members) {
                if (second.Count >= kMaxColumnMembers) break;
                second.Members.push_back(mb);
                ++second.Count;
            }
            m_alias[static_cast<size_t>(first.Id)] = second.Id;
            first.Kind = column::Removed;
            first.Left = first.Right = kGone;
            if (p == 1) secondRemoved = true;
            sortColumns();
            fused = true;
        }
        if (!fused || secondRemoved) break;
    }
}

void SystemNeaten::pad() {
    for (size_t p = 0; p + 1 < m_cols.size(); ++p) {
        int d = openingGap(m_cols[p].Kind, m_cols[p + 1].Kind, m_set.leftSpacing);
        if (d <= 0) continue;
        // Shapes, texts, signs and lines set between the opening and the music keep the room
        // they had: pulled in to the minimum gap they would be squeezed onto one another.
        if (freeObjectBetween(m_cols[p].Right, m_cols[p + 1].Left, true))
            d = std::max(d, m_cols[p + 1].Left - m_cols[p].Right);
        shift(p, m_cols[p].Right + d - m_cols[p + 1].Left);
        const int right = m_cols[p].Right;
        newColumn(column::Padding, right, right + d);
        sortColumns();
    }
}

// The opening elements and the first notes abut after the padding: column 1 takes them all in.
void SystemNeaten::absorbOpening() {
    NeatenColumn& first = m_cols[0];
    for (size_t i = 1; i < m_cols.size(); ++i) {
        NeatenColumn& c = m_cols[i];
        if (c.Kind == column::Removed || c.Left != first.Right) continue;
        // Up to and including the first notes: crowded notes after them that happen to abut
        // keep columns, and so times, of their own.
        const bool notes = c.Kind == column::Note || c.Kind == column::OtherSizeNote;
        first.Right = c.Right;
        first.Time = 0;
        first.Count = static_cast<uint16_t>(first.Count + c.Count);
        m_alias[static_cast<size_t>(c.Id)] = first.Id;
        c.Kind = column::Removed;
        c.Left = c.Right = kGone;
        if (notes) break;
    }
    sortColumns();
}

// The columns of the system: its objects gathered into columns by kind and overlap, the times
// marked, neighbouring columns fused at their distances, and the free space shared out between
// the timed columns.
void SystemNeaten::computeColumns(const std::vector<TimeColumn>& times) {
    const Stave& top = m_t[m_sys.first];
    m_cols.clear();
    m_alias.clear();
    m_position.clear();
    m_owner.assign(static_cast<size_t>(m_sys.last - m_sys.first + 1) * kSlots, -1);
    newColumn(column::StaveStart, top.LeftX, top.LeftX);
    const int threshold = musicThreshold();
    placeOpeningClefs();
    gatherColumns(threshold);
    markTimes(times);

    sortColumns();
    const int R0 = m_cols.back().Right;
    double T = 0;
    if (!times.empty()) T = times.back().Time + times.back().Longest - times.front().Time;
    if (m_cols.back().Kind != column::Note) m_cols.back().Time = T;

    ownCentredTexts();
    gatherPoints();
    fuseNeighbours();
    absorbOpening();
    spreadColumns(R0, T);
}

// The music threshold: the first barline or note of any stave.
int SystemNeaten::musicThreshold() const {
    int m = std::numeric_limits<int>::max();
    for (int s = m_sys.first; s <= m_sys.last; ++s) {
        const Stave& st = m_t[s];
        for (int k = 1; k <= lastSlot(st); ++k) {
            const ScoreObject& o = st.Objects[k];
            if (o.Type == ObjectType::Barline || o.Type == ObjectType::Note) {
                m = std::min<int>(m, o.X);
                break;
            }
        }
    }
    return m;
}

// An opening clef stands at a fixed place.
void SystemNeaten::placeOpeningClefs() {
    for (int s = m_sys.first; s <= m_sys.last; ++s) {
        Stave& st = m_t[s];
        for (int k = 1; k <= lastSlot(st); ++k) {
            ScoreObject& o = st.Objects[k];
            if (o.Type == ObjectType::Clef) {
                o.X = clampX(st.LeftX + 20);
                break;
            }
            if (o.Type == ObjectType::Keysig || o.Type == ObjectType::Barline || o.Type == ObjectType::Note ||
                o.Type == ObjectType::Accidental || o.Type == ObjectType::Other)
                break;
        }
    }
}

// The column kind an object joins, by its type and whether it opens the system (before the
// music threshold and any note of its stave); false for an object of no column.
bool columnKindOf(const ScoreObject& o, int threshold, bool& noteSeen, bool& clefSeen, bool& keySeen,
                  bool& timeSeen, uint8_t& kind) {
    switch (o.Type) {
    case ObjectType::Clef:
        kind = (!clefSeen && !noteSeen && o.X < threshold) ? column::OpeningClef : column::ClefChange;
        clefSeen = true;
        return true;
    case ObjectType::Keysig:
        kind = (!keySeen && !noteSeen && o.X < threshold) ? column::OpeningKey : column::KeyChange;
        keySeen = true;
        return true;
    case ObjectType::Timesig:
    case ObjectType::CommonTime:
        kind = (!timeSeen && !noteSeen && o.X < threshold) ? column::OpeningTime : column::TimeChange;
        timeSeen = true;
        return true;
    case ObjectType::Barline:
        kind = column::Barline;
        return true;
    case ObjectType::Note:
        noteSeen = true;
        if (isSemibreveRest(o)) return false;
        kind = o.note.Size != 0 ? column::OtherSizeNote : column::Note;
        return true;
    case ObjectType::Accidental:
        kind = o.accidental.Small != 0 ? column::SmallAccidental : column::Accidental;
        return true;
    default:
        return false;
    }
}

// Members. The last column made of each kind is tried first: the objects of a stave come in
// reading order, so a neighbour in time is nearly always the one that overlaps.
void SystemNeaten::gatherColumns(int threshold) {
    std::vector<size_t> byKind[16];
    for (int s = m_sys.first; s <= m_sys.last; ++s) {
        const Stave& st = m_t[s];
        const std::vector<int> chords = chordPlaces(st);
        // Accidentals of one stave share a column only when they stand before one chord: those
        // of neighbouring notes often touch, and would chain into one column across the bar.
        std::vector<int> chordOf(kSlots, 0);
        for (int k = 1; k <= lastSlot(st); ++k)
            if (st.Objects[k].Type == ObjectType::Accidental) {
                const int r = receiverOf(st, k);
                chordOf[static_cast<size_t>(k)] = r ? st.Objects[r].X : st.Objects[k].X + 10;
            }
        auto otherChord = [&](const NeatenColumn& c, int slot) {
            for (const NeatenColumn::Member& mb : c.Members)
                if (mb.stave == s && chordOf[mb.index] != chordOf[static_cast<size_t>(slot)]) return true;
            return false;
        };
        bool noteSeen = false, clefSeen = false, keySeen = false, timeSeen = false;
        for (int k = 1; k <= lastSlot(st); ++k) {
            const ScoreObject& o = st.Objects[k];
            uint8_t kind = 0;
            if (!columnKindOf(o, threshold, noteSeen, clefSeen, keySeen, timeSeen, kind)) continue;
            const Span e = extentOf(st, k, m_metrics, chords);
            const bool note = kind == column::Note || kind == column::OtherSizeNote;
            NeatenColumn* into = nullptr;
            std::vector<size_t>& same = byKind[kind];
            for (auto it = same.rbegin(); it != same.rend(); ++it) {
                NeatenColumn& c = m_cols[*it];
                if (e.left <= c.Right && c.Left <= e.right && !(note && sameStaveApart(c, s, o.X)) &&
                    !(o.Type == ObjectType::Accidental && otherChord(c, k))) {
                    into = &c;
                    break;
                }
            }
            if (into) {
                into->Left = std::min(into->Left, e.left);
                into->Right = std::max(into->Right, e.right);
            } else {
                same.push_back(m_cols.size());
                into = &newColumn(kind, e.left, e.right);
            }
            addMember(*into, s, k);
        }
    }
}

// Times: each time column marks the note column it falls in.
void SystemNeaten::markTimes(const std::vector<TimeColumn>& times) {
    // The first note column (in the order made) holding a note at each x.
    std::vector<std::pair<int, size_t>> noteAt;
    for (size_t i = 0; i < m_cols.size(); ++i) {
        if (m_cols[i].Kind != column::Note) continue;
        for (const NeatenColumn::Member& mb : m_cols[i].Members)
            noteAt.emplace_back(int{m_t[mb.stave].Objects[mb.index].X}, i); // X by value: it is unaligned
    }
    std::sort(noteAt.begin(), noteAt.end());
    for (const TimeColumn& tc : times) {
        const int x = tc.x();
        NeatenColumn* found = nullptr;
        // The column holding a note at that x; else the first whose extent takes it in.
        auto at = std::lower_bound(noteAt.begin(), noteAt.end(), std::make_pair(x, size_t{0}));
        if (at != noteAt.end() && at->first == x) found = &m_cols[at->second];
        for (size_t i = 0; i < m_cols.size() && !found; ++i)
            if (m_cols[i].Kind == column::Note && m_cols[i].Left <= x && x <= m_cols[i].Right)
                found = &m_cols[i];
        if (found) found->Time = tc.Time;
    }
}

// Neighbouring columns that keep their distance: they move as one.
void SystemNeaten::fuseNeighbours() {
    fuse(column::SmallAccidental, 0, column::SmallAccidental, column::SmallAccidental);
    fuse(column::SmallAccidental, 2, column::OtherSizeNote, column::OtherSizeNote);
    fuse(column::OtherSizeNote, 2, column::OtherSizeNote, column::OtherSizeNote);
    fuse(column::OtherSizeNote, 3, column::Note, column::Note);
    fuse(column::ClefChange, 3, column::Barline, column::Barline);
    fuse(column::Barline, 6, column::KeyChange, column::KeyChange);
    fuse(column::KeyChange, 0, column::Note, column::Note);
    fuse(column::Barline, 3, column::TimeChange, column::TimeChange);
    // A key change followed by a time change, and a time change followed by the notes it
    // governs, keep their distances too: untimed, they would be squeezed with the bar before.
    fuse(column::KeyChange, 4, column::TimeChange, column::TimeChange);
    fuse(column::Accidental, 0, column::Accidental, column::Accidental);
    fuse(column::ClefChange, 5, column::Note, column::Note);
    fuse(column::TimeChange, openingGap(column::OpeningTime, column::Note, m_set.leftSpacing), column::Note,
         column::Note);
    pad();
    fuse(column::Accidental, -1, column::Note, column::Note);
    fuse(column::Barline,
         m_set.leftSpacing <= 0   ? 5
         : m_set.leftSpacing == 1 ? 10
                                  : 15,
         column::Note, column::Note);
}

// The timed column a free point stands just before, or 0; and the gap it stands in, or 0.
size_t SystemNeaten::Spread::gapOf(int x, bool& attached) const {
    attached = false;
    const size_t z = static_cast<size_t>(std::upper_bound(lefts.begin(), lefts.end(), x) - lefts.begin());
    if (z == 0 || z >= k || x <= oldB[2 * z - 1]) return 0;
    attached = x >= oldB[2 * z] - kAttach && !untimed[z];
    return z;
}

// Free space, shared out between the timed columns. `R0` is where the music ended, `T` the
// system's time.
void SystemNeaten::spreadColumns(int R0, double T) {
    const NeatenColumn& first = m_cols.front();
    long long widths = 0;
    for (const NeatenColumn& c : m_cols) widths += c.Right - c.Left;
    double F = static_cast<double>(m_cols.back().Right) - first.Left - static_cast<double>(widths);
    Spread sp;
    for (size_t i = 0; i < m_cols.size(); ++i)
        if (m_cols[i].Time >= 0) sp.timed.push_back(i);
    // One timed column (a lone note after the opening) has no gap to share: nothing is wrong.
    if (F < 1) {
        if (!m_notices.noFreeSpace && sp.timed.size() > 1) {
            m_notices.noFreeSpace = true;
            // Nothing failed: the system is neatened all the same, its columns abutting.
            m_ui.show(MsgKind::Warning, std::string(MessageText(msg::NeatenError)));
        }
        // Negative free space would turn the columns back over one another: they abut instead,
        // and the end scaling below fits them in.
        F = std::max(F, 0.0);
    }
    timedPlaces(sp, F, T);
    roomForFreeObjects(sp);
    roomForWords(sp);
    roomForTies(sp);
    const bool grown = sp.needs && growGaps(sp);
    const size_t k = sp.k;
    sp.newB.assign(2 * k, 0);
    for (size_t z = 0; z < k; ++z) {
        const NeatenColumn& c = m_cols[sp.timed[z]];
        if (z == 0) {
            sp.newB[0] = c.Left;
            sp.newB[1] = c.Right;
        } else {
            sp.newB[2 * z] = sp.newB[2 * z - 1] + sp.pos[z] - sp.pos[z - 1];
            sp.newB[2 * z + 1] = sp.newB[2 * z] + (c.Right - c.Left);
        }
    }
    // The music ends where it ended, or at the stave's end when it reached beyond. Music that no
    // longer fits before its old end (no free space) takes the room it needs up to the stave's
    // end: squeezed further, its columns would overlap, heads would collide and notes could pass
    // their barlines.
    std::vector<int>& newB = sp.newB;
    const int nr1 = newB[1];
    const int lastNew = newB.back();
    const int target = std::min<int>(m_t[m_sys.first].RightX, F > 0 && !grown ? R0 : std::max(R0, lastNew));
    if (lastNew != nr1) {
        const double s = static_cast<double>(target - nr1) / (lastNew - nr1);
        if (s != 1.0)
            for (size_t i = 2; i < newB.size(); ++i) newB[i] = roundHalfAway((newB[i] - nr1) * s) + nr1;
    }
    mapPoints(sp);
    for (size_t z = 0; z < k; ++z) {
        m_cols[sp.timed[z]].Left = newB[2 * z];
        m_cols[sp.timed[z]].Right = newB[2 * z + 1];
    }
    writePoints();
}

// Each timed column's place by its time and evenly (mixed by the factor), its bounds before, and
// the gaps that hold an untimed column.
void SystemNeaten::timedPlaces(Spread& sp, double F, double T) const {
    if (sp.timed.empty() || sp.timed.front() != 0) sp.timed.insert(sp.timed.begin(), 0);
    const size_t k = sp.k = sp.timed.size();
    const double f = std::clamp(m_set.factor, 0.0, 1.0);
    sp.pos.assign(k, 0);
    for (size_t z = 0; z < k; ++z) {
        const double time = std::max(0.0, m_cols[sp.timed[z]].Time);
        const int dur = T > 0 ? roundHalfAway(F / T * time) : 0;
        const int eq = k > 1 ? roundHalfAway(static_cast<double>(z) * F / static_cast<double>(k - 1)) : 0;
        sp.pos[z] = roundHalfAway(f * eq + (1 - f) * dur);
    }
    sp.oldB.assign(2 * k, 0);
    for (size_t z = 0; z < k; ++z) {
        sp.oldB[2 * z] = m_cols[sp.timed[z]].Left;
        sp.oldB[2 * z + 1] = m_cols[sp.timed[z]].Right;
    }
    sp.lefts.assign(k, 0);
    for (size_t z = 0; z < k; ++z) sp.lefts[z] = sp.oldB[2 * z];
    // Gaps that hold an untimed column (the barline of a bar without notes, say): what stands
    // in them is mapped in proportion with it, so that nothing changes bars.
    sp.untimed.assign(k, false);
    for (size_t i = 0, z = 0; i < m_cols.size(); ++i) {
        if (z < k && i == sp.timed[z]) {
            ++z;
            continue;
        }
        if (z > 0 && z < k && m_cols[i].Kind != column::Removed) sp.untimed[z] = true;
    }
    sp.need.assign(k, 0);
    sp.timedIndex.assign(m_alias.size(), -1);
    for (size_t z = 0; z < k; ++z)
        sp.timedIndex[static_cast<size_t>(m_cols[sp.timed[z]].Id)] = static_cast<int>(z);
}

// Objects of no column between two timed columns. One standing just before a column (an
// arpeggio before its chord, a slur's end before its note) belongs to it and moves with it,
// keeping its distance; a gap holding shapes, signs or texts keeps at least the width it had, so
// that they are not squeezed onto one another or onto the music. The free space the other gaps
// would have had pays for it.
void SystemNeaten::roomForFreeObjects(Spread& sp) const {
    const std::vector<int>& oldB = sp.oldB;
    for (const Point& pt : m_points) {
        if (pt.owner >= 0) continue;
        bool attached = false;
        const size_t z = sp.gapOf(pt.x, attached);
        if (z == 0) continue;
        const ScoreObject& o = m_t[pt.stave].Objects[pt.slot];
        int n = 0;
        if (attached)
            n = oldB[2 * z] - pt.x + 3;
        else if (pt.role == Plain && holdsRoom(m_t[pt.stave], o, false))
            n = oldB[2 * z] - oldB[2 * z - 1];
        n = std::min(n, oldB[2 * z] - oldB[2 * z - 1]);
        if (n > sp.need[z]) sp.need[z] = n, sp.needs = true;
    }
}

// Two notes in timed columns za < zb lack `lacking` units between them beyond what their own
// columns reach: the columns between give their widths, the gaps share the rest.
void SystemNeaten::shareLack(Spread& sp, int za, int zb, int lacking) const {
    for (int z = za + 1; z < zb; ++z) {
        const NeatenColumn& c = m_cols[sp.timed[static_cast<size_t>(z)]];
        lacking -= c.Right - c.Left;
    }
    if (lacking <= 0) return;
    const int gaps = zb - za;
    const int each = (lacking + gaps - 1) / gaps;
    for (int z = za + 1; z <= zb; ++z)
        if (each > sp.need[static_cast<size_t>(z)]) sp.need[static_cast<size_t>(z)] = each, sp.needs = true;
}

// Neighbouring words of a line (a verse's syllables, the chord symbols over a stave) keep a space
// between them, with room for a hyphen where one joins them: the gaps between their columns
// share what the distance between their notes lacks.
void SystemNeaten::roomForWords(Spread& sp) const {
    std::vector<size_t> line(m_sung.size());
    for (size_t i = 0; i < line.size(); ++i) line[i] = i;
    std::sort(line.begin(), line.end(), [&](size_t a, size_t b) {
        const Sung& x = m_sung[a];
        const Sung& y = m_sung[b];
        return std::tie(x.stave, x.y, x.note) < std::tie(y.stave, y.y, y.note);
    });
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        const Sung& x = m_sung[line[i]];
        const Sung& y = m_sung[line[i + 1]];
        if (x.stave != y.stave || x.y != y.y) continue;
        const int za = sp.timedIndex[static_cast<size_t>(resolve(x.column))];
        const int zb = sp.timedIndex[static_cast<size_t>(resolve(y.column))];
        if (za < 0 || zb <= za) continue;
        const int hyphen = hyphenBetween(line[i], line[i + 1]);
        const int space = hyphen >= 0 ? std::max(kWordSpace, hyphen + 2 * kHyphenClear) : kWordSpace;
        // The notes' distance is what the first column reaches beyond its note, the gaps and the
        // columns between, and what the last column reaches before its note.
        const NeatenColumn& ca = m_cols[sp.timed[static_cast<size_t>(za)]];
        const NeatenColumn& cb = m_cols[sp.timed[static_cast<size_t>(zb)]];
        shareLack(sp, za, zb, x.right + y.left + space - (ca.Right - x.note) - (y.note - cb.Left));
    }
}

// Tied notes stand far enough apart for a tie of its shortest length between them: closer, it
// shrinks to a smile. The gaps between their columns share what their distance lacks.
void SystemNeaten::roomForTies(Spread& sp) const {
    std::vector<int> pointX(m_owner.size(), INT_MIN);
    for (const Point& pt : m_points)
        if (pt.role == Plain) pointX[static_cast<size_t>((pt.stave - m_sys.first) * kSlots + pt.slot)] = pt.x;
    for (int s = m_sys.first; s <= m_sys.last; ++s) {
        const Stave& st = m_t[s];
        const int least = MinTiedNoteDistance(st.isSmall());
        const size_t base = static_cast<size_t>(s - m_sys.first) * kSlots;
        for (int n = 1; n <= lastSlot(st); ++n) {
            const ScoreObject& o = st.Objects[n];
            if (!o.isNote()) continue;
            const int partner = o.note.TieRight;
            if (partner <= n || partner > lastSlot(st) || !st.Objects[partner].isNote()) continue;
            const int oa = m_owner[base + static_cast<size_t>(n)];
            const int ob = m_owner[base + static_cast<size_t>(partner)];
            const int xa = pointX[base + static_cast<size_t>(n)];
            const int xb = pointX[base + static_cast<size_t>(partner)];
            if (oa < 0 || ob < 0 || xa == INT_MIN || xb == INT_MIN) continue;
            const int za = sp.timedIndex[static_cast<size_t>(resolve(oa))];
            const int zb = sp.timedIndex[static_cast<size_t>(resolve(ob))];
            if (za < 0 || zb <= za) continue;
            const NeatenColumn& ca = m_cols[sp.timed[static_cast<size_t>(za)]];
            const NeatenColumn& cb = m_cols[sp.timed[static_cast<size_t>(zb)]];
            shareLack(sp, za, zb, least - (ca.Right - xa) - (xb - cb.Left));
        }
    }
}

// The gaps that need more room take it from the others' slack; true when there was not slack
// enough (the music grows beyond its old end).
bool SystemNeaten::growGaps(Spread& sp) const {
    const size_t k = sp.k;
    std::vector<int>& pos = sp.pos;
    std::vector<double> g(k, 0);
    std::vector<bool> fixed(k, false);
    double owed = 0, slack = 0;
    for (size_t z = 1; z < k; ++z) {
        g[z] = pos[z] - pos[z - 1];
        if (g[z] < sp.need[z]) {
            owed += sp.need[z] - g[z];
            g[z] = sp.need[z];
            fixed[z] = true;
        }
    }
    if (owed <= 0) return false;
    for (size_t z = 1; z < k; ++z)
        if (!fixed[z]) slack += g[z] - sp.need[z];
    const double take = slack > 0 ? std::min(1.0, owed / slack) : 0;
    double at = pos[0];
    for (size_t z = 1; z < k; ++z) {
        if (!fixed[z]) g[z] -= (g[z] - sp.need[z]) * take;
        at += g[z];
        pos[z] = roundHalfAway(at);
    }
    return slack < owed;
}

// The piecewise-linear map from the old breakpoints to the new. The objects of a timed column
// move with it and keep their distances from one another: overlapping columns cannot take each
// other's objects, and notes sounding together stay together for playback's proximity.
void SystemNeaten::mapPoints(const Spread& sp) {
    const std::vector<int>& oldB = sp.oldB;
    const std::vector<int>& newB = sp.newB;
    const int firstOld = oldB.front(), lastOld = oldB.back();
    const int endShift = newB.back() - lastOld;
    for (Point& pt : m_points) {
        const int x = pt.x;
        if (pt.owner >= 0) {
            const int z = sp.timedIndex[static_cast<size_t>(resolve(pt.owner))];
            if (z >= 0) {
                pt.x = x - oldB[2 * z] + newB[2 * z];
                continue;
            }
        } else {
            bool attached = false;
            const size_t z = sp.gapOf(x, attached);
            if (attached) {
                pt.x = x - oldB[2 * z] + newB[2 * z];
                continue;
            }
        }
        if (x <= firstOld) continue;
        if (x >= lastOld) {
            pt.x = x + endShift;
            continue;
        }
        for (size_t i = 0; i + 1 < oldB.size(); ++i) {
            const int o1 = oldB[i], o2 = oldB[i + 1];
            if (o1 <= x && x <= o2) {
                pt.x = o2 == o1 ? newB[i]
                                : roundHalfAway(newB[i] + static_cast<double>(newB[i + 1] - newB[i]) /
                                                              (o2 - o1) * (x - o1));
                break;
            }
        }
    }
}

// A bar holding one semibreve rest shows it in the middle of the bar. The staves below the
// first take the first stave's bars.
void SystemNeaten::centreWholeBarRests() {
    const Stave& top = m_t[m_sys.first];
    std::vector<int> bars;
    for (int k = 1; k <= lastSlot(top); ++k)
        if (top.Objects[k].Type == ObjectType::Barline) bars.push_back(top.Objects[k].X);
    const Span ink = inkOf(m_metrics, 49, false);
    for (int s = m_sys.first; s <= m_sys.last; ++s) {
        Stave& st = m_t[s];
        int start = MusicStartX(m_t, s, m_metrics);
        size_t nextBar = 0;
        auto centre = [&](int restSlot, int end) {
            ScoreObject& r = st.Objects[restSlot];
            // The rest's ink in the middle between the bar's start and end.
            r.X = clampX((end + start - (ink.left + ink.right)) / 2);
        };
        int count = 0, rest = 0;
        for (int k = 1; k <= lastSlot(st); ++k) {
            const ScoreObject& o = st.Objects[k];
            while (nextBar < bars.size() && bars[nextBar] < o.X) {
                if (count == 1) centre(rest, bars[nextBar]);
                count = 0;
                start = bars[nextBar];
                ++nextBar;
            }
            if (isSemibreveRest(o) && o.X > st.LeftX && o.X < st.RightX) {
                ++count;
                rest = k;
            }
        }
        while (nextBar < bars.size()) {
            if (count == 1) centre(rest, bars[nextBar]);
            count = 0;
            start = bars[nextBar];
            ++nextBar;
        }
        if (count == 1) centre(rest, st.RightX);
    }
}

// Respacing keeps reading order except where an object joins its neighbours at one x; the stave
// is tidied only then.
void SystemNeaten::tidyIfDisordered(int s) {
    const Stave& st = m_t[s];
    for (int k = 2; k <= lastSlot(st); ++k)
        if (ObjectBefore(st.Objects[k], st.Objects[k - 1])) {
            TidyStave(m_t, s, false);
            return;
        }
}

// The note an accidental belongs to as playback reads it: the first note after it on its step,
// at the first note position after it, before any barline; 0 when there is none.
int receiverOf(const Stave& st, int k) {
    const int n = lastSlot(st);
    const int step = st.Objects[k].accidental.Step;
    int x0 = 0;
    bool found = false;
    for (int j = k + 1; j <= n; ++j) {
        const ScoreObject& o = st.Objects[j];
        if (o.Type == ObjectType::Barline) return 0;
        if (!o.isNote()) continue;
        if (!found) {
            x0 = o.X;
            found = true;
        }
        if (o.X != x0) return 0;
        if (o.note.Pitch == step) return j;
    }
    return 0;
}

bool isMusical(const ScoreObject& o) {
    switch (o.Type) {
    case ObjectType::Note:
    case ObjectType::Barline:
    case ObjectType::Accidental:
    case ObjectType::Clef:
    case ObjectType::Keysig:
    case ObjectType::Timesig:
    case ObjectType::CommonTime:
        return true;
    default:
        return false;
    }
}

// Playback reads an accidental ten units before its x (the stave's reading order). Squeezed
// between its note and the note, barline or clef before it, an accidental placed just before
// its note can be read before that object instead: it would alter the note before, or be
// cleared by the barline. It moves right, towards its note, until it is read after them.
void SystemNeaten::keepAccidentalsAttached() {
    std::vector<int> bars; // the top stave's barlines, which playback gives the staves below
    const Stave& top = m_t[m_sys.first];
    for (int k = 1; k <= lastSlot(top); ++k)
        if (top.Objects[k].Type == ObjectType::Barline) bars.push_back(ReadingOrderKey(top.Objects[k]));
    for (int s = m_sys.first; s <= m_sys.last; ++s) {
        Stave& st = m_t[s];
        for (int k = 1; k <= lastSlot(st); ++k) {
            ScoreObject& acc = st.Objects[k];
            if (acc.Type != ObjectType::Accidental) continue;
            const int r = receiverOf(st, k);
            if (!r) continue;
            const int noteX = st.Objects[r].X;
            int need = std::numeric_limits<int>::min();
            for (int j = 1; j < k; ++j) {
                const ScoreObject& o = st.Objects[j];
                if (o.X >= noteX) continue; // the note's own chord
                bool matters = o.isNote() || o.Type == ObjectType::Barline || o.Type == ObjectType::Clef;
                if (o.Type == ObjectType::Accidental) {
                    const int other = receiverOf(st, j);
                    matters = other != 0 && st.Objects[other].X != noteX;
                }
                if (matters) need = std::max(need, ReadingOrderKey(o) + 11);
            }
            if (s != m_sys.first)
                for (int b : bars)
                    if (b < noteX) need = std::max(need, b + 11);
            // Read no later than its note: at most ten units right of it.
            if (acc.X < need) acc.X = clampX(std::min(need, noteX + 10));
        }
    }
}

// How playback reads each note and rest of a stave: which place in the stave's sequence of
// note positions it has (notes within `proximity` of the one before sharing one), in which bar,
// and under which clef, key and accidental. Semibreve rests take no place of their own in the
// sequence (they stand in the middle of their bar by design) but keep their bar: a rest alone in
// its bar is played as the whole bar from the bar's first column, or from ten units before its
// closing barline where the bar has none, so a bar too narrow for that loses its rest to the bar
// before and reads differently.
struct NoteReading {
    int group = 0;
    int bar = 0;
    int clef = 0;
    int key = 0;
    int accidental = 0;
    bool operator==(const NoteReading&) const = default;
};

std::vector<NoteReading> readStave(const Stave& st, const std::vector<int>& extraBars, int proximity) {
    struct Item {
        int key;
        int order; // accidentals first where keys tie; the top stave's barlines before the rest
        int slot;  // 0 for a barline of the top stave
    };
    std::vector<Item> items;
    const int n = lastSlot(st);
    for (int k = 1; k <= n; ++k) {
        const ScoreObject& o = st.Objects[k];
        if (!isMusical(o)) continue;
        items.push_back({ReadingOrderKey(o), o.Type == ObjectType::Accidental ? 0 : 2, k});
    }
    for (int b : extraBars) items.push_back({b, 1, 0});
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        return a.key != b.key ? a.key < b.key : a.order < b.order;
    });
    std::vector<NoteReading> out(static_cast<size_t>(n + 1));
    int clef = 0, key = 0, bar = 0, group = -1, groupKey = std::numeric_limits<int>::min();
    int inBar = 0, loneRest = 0, barStart = std::numeric_limits<int>::min();
    std::array<int8_t, 256> acc{};
    auto closeBar = [&](int barKey) {
        if (inBar == 1 && loneRest && barKey - 10 <= barStart)
            out[static_cast<size_t>(loneRest)].bar = -1 - bar;
        inBar = loneRest = 0;
        barStart = barKey;
        ++bar;
        acc.fill(0);
    };
    for (const Item& it : items) {
        if (it.slot == 0) {
            closeBar(it.key);
            continue;
        }
        const ScoreObject& o = st.Objects[it.slot];
        switch (o.Type) {
        case ObjectType::Clef:
            clef = o.clef.Clef;
            acc.fill(0);
            break;
        case ObjectType::Barline:
            closeBar(it.key);
            break;
        case ObjectType::Keysig:
            key = o.keysig.Key;
            break;
        case ObjectType::Accidental: {
            const int step = std::clamp(o.accidental.Step + 128, 0, 255);
            acc[static_cast<size_t>(step)] = static_cast<int8_t>(16 + o.accidental.Kind);
            break;
        }
        case ObjectType::Note: {
            ++inBar;
            NoteReading& r = out[static_cast<size_t>(it.slot)];
            r.bar = bar;
            r.clef = clef;
            r.key = key;
            if (isSemibreveRest(o)) {
                loneRest = it.slot;
                r.group = group;
                break;
            }
            // Notes closer than the proximity are one position to playback.
            if (group < 0 || it.key > groupKey + proximity) ++group;
            groupKey = it.key;
            r.group = group;
            r.accidental = o.note.Rest ? 0 : acc[static_cast<size_t>(std::clamp(o.note.Pitch + 128, 0, 255))];
            break;
        }
        default:
            break;
        }
    }
    return out;
}

// Whether every note and rest is read as it was before the neaten (a system too crowded for its
// music can fail this).
bool SystemNeaten::readingOrderKept(const std::vector<Stave>& before) const {
    auto topBars = [&](const Stave& top) {
        std::vector<int> bars;
        for (int k = 1; k <= lastSlot(top); ++k)
            if (top.Objects[k].Type == ObjectType::Barline) bars.push_back(ReadingOrderKey(top.Objects[k]));
        return bars;
    };
    const std::vector<int> barsBefore = topBars(before.front()), barsAfter = topBars(m_t[m_sys.first]);
    const int proximity = std::clamp(m_set.proximity, 0, 40);
    for (int s = m_sys.first; s <= m_sys.last; ++s) {
        const bool lower = s != m_sys.first;
        if (readStave(before[static_cast<size_t>(s - m_sys.first)], lower ? barsBefore : std::vector<int>{},
                      proximity) != readStave(m_t[s], lower ? barsAfter : std::vector<int>{}, proximity))
            return false;
    }
    return true;
}

bool SystemNeaten::run() {
    if (!hasNotes()) return false;
    std::vector<Stave> before;
    before.reserve(static_cast<size_t>(m_sys.last - m_sys.first + 1));
    for (int s = m_sys.first; s <= m_sys.last; ++s) before.push_back(m_t[s]);
    wholeBarRests();
    std::vector<TimeColumn> times;
    timing(times);
    placeAccidentals();
    computeColumns(times);
    placeWords();
    PlaceDynamics(m_score, m_sys.first, m_sys.last, m_metrics);
    for (const Remembered& r : m_rests) m_t[r.stave].Objects[r.slot].note.Duration = kSemibreve;
    centreWholeBarRests();
    keepAccidentalsAttached();
    // Neatening never changes what the music sounds: a system it would change stays as it was.
    if (!readingOrderKept(before)) {
        for (int s = m_sys.first; s <= m_sys.last; ++s) m_t[s] = before[static_cast<size_t>(s - m_sys.first)];
        if (!m_notices.changesMusic) {
            m_notices.changesMusic = true;
            m_ui.show(MsgKind::Warning,
                      Message(msg::NeatenWouldChangeMusic,
                              m_systemNumber > 0 ? m_systemNumber : m_t.SystemNumberOf(m_sys.first)));
        }
        return true;
    }
    for (int s : m_untidy) TidyStave(m_t, s, false);
    for (int s = m_sys.first; s <= m_sys.last; ++s) tidyIfDisordered(s);
    return true;
}

bool anyNotes(const StaveTable& t, int first, int last) {
    for (int s = first; s <= last; ++s) {
        const Stave& st = t[s];
        for (int k = 1; k <= lastSlot(st); ++k)
            if (st.Objects[k].Type == ObjectType::Note) return true;
    }
    return false;
}

} // namespace

bool NeatenSystem(Score& score, int stave, const NeatenSettings& settings, UserDialogs& ui,
                  NeatenNotices& notices, const GlyphMetrics& metrics) {
    if (score.Nstaves() == 0) return false;
    SystemNeaten n(score, score.staves.SystemOf(stave), settings, ui, notices, metrics);
    return n.run();
}

std::vector<NeatenColumn> NeatenSystemColumns(Score& score, int stave, const NeatenSettings& settings,
                                              UserDialogs& ui, const GlyphMetrics& metrics) {
    if (score.Nstaves() == 0) return {};
    NeatenNotices notices;
    SystemNeaten n(score, score.staves.SystemOf(stave), settings, ui, notices, metrics);
    n.run();
    return n.columns();
}

bool neatennotes(Score& score, int extent, bool withJustify, int currentStave, int currentPage,
                 const NeatenSettings& settings, UserDialogs& ui, LayoutHooks& hooks,
                 const GlyphMetrics& metrics) {
    StaveTable& t = score.staves;
    const int N = t.Nstaves();
    int first = 1, last = 0;
    if (N > 0) {
        switch (extent) {
        case NeatenThisSystem: {
            StaveTable::Range sys = t.SystemOf(currentStave);
            first = sys.first;
            last = sys.last;
            break;
        }
        case NeatenThisPage: {
            first = 0;
            for (int s = 1; s <= N; ++s)
                if (t[s].PageNum == currentPage) {
                    if (!first) first = s;
                    last = s;
                }
            if (!first) first = 1, last = 0;
            break;
        }
        case NeatenAllButLast:
            last = t.SystemOf(N).first - 1;
            break;
        default:
            last = N;
        }
    }
    if (last < first || !anyNotes(t, first, last)) {
        ui.show(MsgKind::Warning, std::string(MessageText(msg::NoNotesToNeaten)));
        return false;
    }
    hooks.saveStaves(first, last);
    NeatenNotices notices;
    // Each system is timed on its own, as when it is neatened alone; what the staves before it
    // set up (clef, key, time) is read once for the whole range.
    StaveStateCache staveStates;
    int number = t.SystemNumberOf(first);
    for (int s = first; s <= last; ++number) {
        StaveTable::Range sys = t.SystemOf(s);
        if (withJustify) Justify(score, sys.first, 0, false, ui, hooks);
        SystemNeaten neaten(score, sys, settings, ui, notices, metrics, &staveStates);
        neaten.setSystemNumber(number);
        neaten.run();
        s = sys.last + 1;
    }
    hooks.markModified();
    return true;
}

} // namespace nv
