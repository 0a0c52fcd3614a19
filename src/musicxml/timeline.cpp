#include "musicxml/timeline.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <numeric>
#include <set>
#include <span>

#include "model/encoding.h"
#include "model/fraction.h"
#include "model/glyph_codes.h"
#include "model/score.h"
#include "model/user_dialogs.h"
#include "musicxml/text.h"
#include "playback/perform.h"
#include "playback/repeats.h"

namespace nv::musicxml {

static_assert(kMaxStaves <= INT16_MAX, "a note's stave is kept in 16 bits");
static_assert(kSlots <= 256, "a note's slot is kept in 8 bits");

namespace {

constexpr int64_t kMaxDivisions = 1000000;

// Messages of the performance are not the exporter's to show.
class SilentDialogs : public UserDialogs {
public:
    void show(MsgKind, const std::string&) override {}
    Answer ask(MsgKind, const std::string&, Buttons, Answer fallback) override { return fallback; }
    Answer suppressible(int, int, bool, bool) override { return Answer::Ok; }
};

struct NoteKey {
    int stave;
    int slot;
    bool operator<(const NoteKey& o) const { return stave != o.stave ? stave < o.stave : slot < o.slot; }
};

// The dynamics the symbol glyphs show, by glyph code.
const char* dynamicOf(int code) {
    const glyph::DynamicMark* d = glyph::DynamicOfGlyph(code);
    return d ? d->word.data() : nullptr;
}

// Sorts notes by voice, then onset, grace notes before the note they lead to, keeping the order
// of notes alike (a stable sort), in less room than a stable sort of the whole list takes: the
// main voice's notes are gathered in place while the second voice's are set aside, and each
// voice is sorted only when it is not in order already (as a voice made in play order is).
void SortByVoiceAndOnset(std::vector<NoteEvent>& notes) {
    auto byOnset = [](const NoteEvent& a, const NoteEvent& b) {
        if (a.start != b.start) return a.start < b.start;
        return a.grace && !b.grace;
    };
    auto byVoice = [&](const NoteEvent& a, const NoteEvent& b) {
        if (a.voice != b.voice) return a.voice < b.voice;
        return byOnset(a, b);
    };
    if (std::is_sorted(notes.begin(), notes.end(), byVoice)) return;
    auto main = [](const NoteEvent& e) { return e.voice <= 1; };
    if (!std::all_of(notes.begin(), notes.end(),
                     [](const NoteEvent& e) { return e.voice >= 1 && e.voice <= 2; })) {
        std::stable_sort(notes.begin(), notes.end(), byVoice);
        return;
    }
    std::vector<NoteEvent> second;
    second.reserve(static_cast<size_t>(std::count_if(notes.begin(), notes.end(), std::not_fn(main))));
    auto end = notes.begin();
    for (const NoteEvent& e : notes)
        if (main(e))
            *end++ = e;
        else
            second.push_back(e);
    std::copy(second.begin(), second.end(), end);
    second = {};
    for (auto [from, to] : {std::pair{notes.begin(), end}, std::pair{end, notes.end()}})
        if (!std::is_sorted(from, to, byOnset)) std::stable_sort(from, to, byOnset);
}

class Builder {
public:
    Builder(const Score& score) : m_score(score), m_staves(score.staves) {}

    Timeline run();

private:
    bool perform(bool timingOnly, Performance& out);
    double timeAtKey(PositionKey key) const;   // the first column at or after the key
    double timeUpToKey(PositionKey key) const; // the last column at or before the key
    int64_t ticks(double crotchets) const { return static_cast<int64_t>(std::llround(crotchets * m_div)); }
    void takeDivisions(const Performance& perf, bool played);
    void takePlayed(Performance& play);
    void placeNotes();
    void takeUnplayed(const Performance& timing);
    void sortNotes();
    NoteEvent makeEvent(const PerformanceItem& it);
    void addTremoloPair(int tremolo, const NoteEvent& first, std::vector<NoteEvent>& out);
    void collectBoundaries();
    void collectAttributes();
    void collectDirections();
    void collectSlursAndLyrics();
    void makeMeasures();
    void cutAtBarlines();
    int partOf(int stave) const { return stave - m_staves.SystemOf(stave).first + 1; }
    NoteExtras& extrasOf(NoteEvent& e) {
        if (e.extra < 0) {
            e.extra = static_cast<int>(m_t.extras.size());
            m_t.extras.emplace_back();
        }
        return m_t.extras[static_cast<size_t>(e.extra)];
    }
    int systemOf(int stave) const { return m_systemNumber[static_cast<size_t>(stave)]; }

    const Score& m_score;
    const StaveTable& m_staves;
    // What is read from the performances once they are gone: the whole-piece performances of a
    // long score are several times its notes, so the two are never held at once and each is let
    // go as soon as this much is taken from it.
    struct Column {
        PositionKey key;
        double time;
    };
    std::vector<Column> m_columns;        // playback's columns, by key
    std::vector<TremoloNotes> m_tremolos; // playback's tremolos, by PerformanceItem::Tremolo
    struct RepeatEnd {
        int stave, slot, times;
    };
    std::vector<RepeatEnd> m_repeatEndItems; // the repeat ends playback follows
    struct TempoMark {
        int stave, number;
        double start;
    };
    std::vector<TempoMark> m_tempoMarks; // where playback changes its tempo
    std::vector<NoteKey> m_played;       // the places of the notes playback sounds, sorted
    // A note playback sounds, as a note left out is placed against it; kept only for the staves
    // that have such notes.
    struct Anchor {
        PositionKey key;
        double start, length;
        int part; // PerformanceItem::PartNumber
    };
    std::map<int, std::vector<Anchor>> m_anchors; // by stave, in play order
    // A two-note tremolo waiting for the divisions to be written as its two chords.
    struct PendingPair {
        size_t part, index;
        int tremolo;
    };
    std::vector<PendingPair> m_pairs;
    bool m_needEveryNote = true; // the every-note performance adds to what playback's gave
    // A note tied from an earlier one goes on sounding that note's pitch, whatever its own stave
    // position would give after a barline (a sharp tied over the barline stays sharp); it is
    // written as that pitch, as the tie asks.
    struct Sounded {
        int midi;
        int written;
        char letter;
    };
    std::map<NoteKey, Sounded> m_tiedInto;             // by the place its tie leads to
    std::map<std::pair<int, int>, Sounded> m_intoNext; // ties into the next system, by stave and Pitch
    Timeline m_t;
    int64_t m_div = 1;
    double m_end = 0;
    std::vector<int> m_systemNumber;
    std::vector<int> m_systemFirst; // by system number

    struct Boundary {
        int rightStyle = 0;
        int repeatTimes = 2;
        int leftStyle = -1;
        bool newSystem = false;
        bool newPage = false;
    };
    std::map<int64_t, Boundary> m_bounds;
    struct Volta {
        int64_t start;
        int64_t end;
        bool closed;
        uint16_t passes; // those its number names; 0 when it names none
    };
    std::vector<Volta> m_voltas;
    std::set<std::pair<int, int>> m_lyricTexts; // (stave, slot) of texts written as lyrics
    std::vector<int64_t> m_repeatEnds;
};

bool Builder::perform(bool timingOnly, Performance& out) {
    PerformInput in;
    in.firstStave = 1;
    in.lastStave = m_staves.SystemOf(1).last;
    in.rangeKind = WholePiece;
    in.toEnd = true;
    in.withRepeats = !timingOnly;
    in.withGrace = timingOnly || m_score.header.WithGrace;
    in.proximity = std::min<int>(m_score.header.Granularity, 40);
    in.timingOnly = timingOnly;
    in.itemsOnly = true;
    in.noFile = true;
    in.quiet = true;
    SilentDialogs ui;
    return Perform(m_score, in, ui, out);
}

double Builder::timeAtKey(PositionKey key) const {
    auto c = std::lower_bound(m_columns.begin(), m_columns.end(), key,
                              [](const Column& col, PositionKey k) { return col.key < k; });
    return c != m_columns.end() ? c->time : m_end;
}

double Builder::timeUpToKey(PositionKey key) const {
    auto c = std::upper_bound(m_columns.begin(), m_columns.end(), key,
                              [](PositionKey k, const Column& col) { return k < col.key; });
    if (c == m_columns.begin()) return 0;
    return std::prev(c)->time;
}

// The divisions are the least common multiple of the lengths' and onsets' denominators, taken
// in order (those that would pass the largest count allowed are left out): playback's items,
// then the every-note performance's lengths.
void Builder::takeDivisions(const Performance& perf, bool played) {
    int64_t div = m_div;
    auto take = [&](double v) {
        if (v <= 0) return;
        int64_t den = NearFraction(v, 4096).den();
        int64_t next = std::lcm(div, den);
        if (next <= kMaxDivisions) div = next;
    };
    for (const PerformanceItem& it : perf.items) {
        take(it.OwnLength);
        if (!played) continue;
        if (it.Kind == 2) take(it.BarLength);
        take(it.Start);
        // The two chords of a two-note tremolo are written at half its time each.
        if (it.Tremolo >= 0 && static_cast<size_t>(it.Tremolo) < perf.tremolos.size() &&
            !perf.tremolos[static_cast<size_t>(it.Tremolo)].second.empty())
            take(it.OwnLength / 2);
    }
    m_div = div;
    m_t.divisions = div;
}

// A note or rest of a performance, its onset and length in crotchets until the divisions are
// known: the onset in `crotchets`, the length's bits in `length` (see placeNotes).
NoteEvent Builder::makeEvent(const PerformanceItem& it) {
    NoteEvent e;
    e.length = std::bit_cast<int64_t>(it.OwnLength);
    e.stave = it.StaveIndex;
    e.slot = it.ObjectIndex;
    e.voice = it.PartNumber % 2 == 0 ? 2 : 1;
    e.rest = it.Letter == 'Z' || it.Note.Rest;
    e.measureRest = e.rest && it.ObjectIndex == 0;
    e.crotchets = it.Start;
    if (!e.rest) {
        const Stave& st = m_staves[it.StaveIndex];
        e.midi = it.MidiNote;
        e.written = it.MidiNote - st.Transpose;
        e.letter = it.Letter == '?' ? NoteLetter(Treble, it.Note.Pitch) : it.Letter;
        e.tieStart = it.TiedOn;
        e.tieStop = it.Silent;
        if (e.tieStop) {
            const Sounded* from = nullptr;
            if (it.Note.TieLeft == 255) {
                int prev = m_staves.PrevSystemStave(it.StaveIndex);
                auto f = m_intoNext.find({prev, it.Note.Pitch});
                if (f != m_intoNext.end()) from = &f->second;
            } else {
                auto f = m_tiedInto.find({it.StaveIndex, it.ObjectIndex});
                if (f != m_tiedInto.end()) from = &f->second;
            }
            if (from) e.midi = from->midi, e.written = from->written, e.letter = from->letter;
        }
        Sounded here{e.midi, e.written, e.letter};
        if (it.Note.TieRight == 255)
            m_intoNext[{it.StaveIndex, it.Note.Pitch}] = here;
        else if (it.Note.TieRight != 0)
            m_tiedInto[{it.StaveIndex, it.Note.TieRight}] = here;
        if (it.Tremolo >= 0 && static_cast<size_t>(it.Tremolo) < m_tremolos.size()) {
            const TremoloNotes& t = m_tremolos[static_cast<size_t>(it.Tremolo)];
            e.tremolo = std::clamp(t.bars, 1, 4);
            TremoloSpan span{it.Start, it.OwnLength, it.Sounding, {}};
            for (const auto* chord : {&t.first, &t.second})
                for (int16_t k : *chord) span.keys.push_back(k);
            if (!it.Silent) m_t.tremolos.push_back(span);
        }
    }
    return e;
}

// Takes from playback's performance what the timeline reads of it: the notes it sounds (their
// times in crotchets until the divisions are known), its columns, tremolos, repeat ends and
// tempo marks; and for the staves with notes it leaves out, what places those. The performance
// is then let go.
void Builder::takePlayed(Performance& play) {
    m_tremolos = std::move(play.tremolos);
    m_columns.reserve(play.columns.size());
    for (const TimeColumn& c : play.columns) m_columns.push_back({c.Key, c.Time});
    std::vector<TimeColumn>().swap(play.columns);

    auto isNote = [](const PerformanceItem& it) { return it.Kind == 0 && !it.IsMarker; };
    for (const PerformanceItem& it : play.items) {
        if (it.IsRepeatEnd) m_repeatEndItems.push_back({it.StaveIndex, it.ObjectIndex, it.Value1});
        if (it.Kind == 4) m_tempoMarks.push_back({it.StaveIndex, it.Value1, it.Start});
        if (isNote(it) && it.ObjectIndex) m_played.push_back({it.StaveIndex, it.ObjectIndex});
    }
    std::sort(m_played.begin(), m_played.end());
    m_played.erase(std::unique(m_played.begin(), m_played.end(),
                               [](const NoteKey& a, const NoteKey& b) { return !(a < b) && !(b < a); }),
                   m_played.end());
    m_played.shrink_to_fit();

    // The staves with a note or rest playback leaves out (a grace note, a special head): the only
    // ones where a note is placed against the notes played. A multi-bar rest sign is a bar long
    // in the every-note performance, as long as its bars in playback's.
    std::set<int> leftOut;
    bool multiBarRest = false;
    for (int s = 1; s <= m_staves.Nstaves(); ++s) {
        const Stave& st = m_staves[s];
        for (int k = 1; k <= std::min<int>(st.Nobjec, kSlots - 1); ++k) {
            const ScoreObject& o = st.obj(k);
            if (o.Type == ObjectType::Tilde && o.Glyph == glyph::kBARSREST && o.tilde.Bars > 1)
                multiBarRest = true;
            if (o.Type == ObjectType::Note && !leftOut.count(s) &&
                !std::binary_search(m_played.begin(), m_played.end(), NoteKey{s, k}))
                leftOut.insert(s);
        }
    }
    // Otherwise that performance holds the notes and lengths of this one and no others, and
    // adds nothing to the timeline: it is not made.
    m_needEveryNote = !leftOut.empty() || multiBarRest;
    for (const PerformanceItem& it : play.items)
        if (isNote(it) && !it.Note.Rest && it.Letter != 'Z' && leftOut.count(it.StaveIndex))
            m_anchors[it.StaveIndex].push_back({it.Key, it.Start, it.OwnLength, it.PartNumber});

    const int parts = static_cast<int>(m_t.parts.size());
    // Each part's notes are made in a list of their number (a little over, for the notes playback
    // leaves out), never grown twice over.
    std::vector<size_t> counts(static_cast<size_t>(parts), 0);
    for (const PerformanceItem& it : play.items)
        if (int p = (it.PartNumber + 1) / 2; isNote(it) && p >= 1 && p <= parts)
            ++counts[static_cast<size_t>(p - 1)];
    for (int p = 0; p < parts; ++p)
        m_t.parts[static_cast<size_t>(p)].notes.reserve(counts[static_cast<size_t>(p)] * 17 / 16 + 16);
    for (const PerformanceItem& it : play.items) {
        int p = (it.PartNumber + 1) / 2;
        if (!isNote(it) || p < 1 || p > parts) continue;
        std::vector<NoteEvent>& notes = m_t.parts[static_cast<size_t>(p - 1)].notes;
        NoteEvent e = makeEvent(it);
        if (e.tremolo && !m_tremolos[static_cast<size_t>(it.Tremolo)].second.empty())
            m_pairs.push_back({static_cast<size_t>(p - 1), notes.size(), it.Tremolo});
        notes.push_back(e);
    }
    play = Performance{};
}

// The divisions known, the notes played get their times in them, and each two-note tremolo
// becomes its two chords.
void Builder::placeNotes() {
    auto place = [&](NoteEvent& e) {
        e.start = ticks(e.crotchets);
        e.length = ticks(std::bit_cast<double>(e.length));
    };
    std::sort(m_pairs.begin(), m_pairs.end(), [](const PendingPair& a, const PendingPair& b) {
        return a.part != b.part ? a.part < b.part : a.index < b.index;
    });
    size_t pair = 0;
    for (size_t p = 0; p < m_t.parts.size(); ++p) {
        std::vector<NoteEvent>& notes = m_t.parts[p].notes;
        if (pair == m_pairs.size() || m_pairs[pair].part != p) {
            for (NoteEvent& e : notes) place(e);
            continue;
        }
        std::vector<NoteEvent> out;
        out.reserve(notes.capacity());
        for (size_t i = 0; i < notes.size(); ++i) {
            NoteEvent e = notes[i];
            place(e);
            if (pair < m_pairs.size() && m_pairs[pair].part == p && m_pairs[pair].index == i)
                addTremoloPair(m_pairs[pair++].tremolo, e, out);
            else
                out.push_back(e);
        }
        notes = std::move(out);
    }
    m_pairs.clear();
}

// Notes playback leaves out (grace notes unless asked for, special heads) are still written:
// a grace note before the note it leads to, a special head in the chord it stands in.
void Builder::takeUnplayed(const Performance& timing) {
    const int parts = static_cast<int>(m_t.parts.size());
    for (const PerformanceItem& it : timing.items) {
        if (it.Kind != 0 || it.IsMarker || it.Note.Rest || it.Letter == 'Z' || !it.ObjectIndex) continue;
        if (std::binary_search(m_played.begin(), m_played.end(), NoteKey{it.StaveIndex, it.ObjectIndex}))
            continue;
        const ScoreObject& obj = m_staves[it.StaveIndex].obj(it.ObjectIndex);
        const bool grace = obj.note.Size == 1 || obj.note.Size == 5;
        const int sys = PositionKeySystem(it.Key);
        const Anchor* anchor = nullptr;
        if (auto f = m_anchors.find(it.StaveIndex); f != m_anchors.end())
            for (const Anchor& a : f->second) {
                if (grace ? (a.key > it.Key && PositionKeySystem(a.key) == sys &&
                             (!anchor || a.key < anchor->key))
                          : a.key == it.Key) {
                    anchor = &a;
                    if (!grace) break;
                }
            }
        if (!anchor) {
            ++m_t.leftOut[grace ? "grace notes with no note to lead to"
                                : "notes that do not play, standing alone"];
            continue;
        }
        NoteEvent e = makeEvent(it);
        e.start = ticks(anchor->start);
        e.crotchets = anchor->start;
        e.voice = anchor->part % 2 == 0 ? 2 : 1;
        e.grace = grace;
        e.length = grace ? 0 : ticks(anchor->length);
        e.sounding = false;
        e.tieStart = e.tieStop = false;
        int p = (anchor->part + 1) / 2;
        if (p >= 1 && p <= parts) m_t.parts[static_cast<size_t>(p - 1)].notes.push_back(e);
    }
}

void Builder::sortNotes() {
    m_played = {};
    m_anchors.clear();
    m_tiedInto.clear();
    m_intoNext.clear();
    for (PartInfo& part : m_t.parts) SortByVoiceAndOnset(part.notes);

    // Notes without stems are never played, so they have no time of their own.
    int stemless = 0;
    for (int s = 1; s <= m_staves.Nstaves(); ++s) {
        const Stave& st = m_staves[s];
        for (int k = 1; k <= std::min<int>(st.Nobjec, kSlots - 1); ++k) {
            const ScoreObject& o = st.obj(k);
            if (o.isNote() && o.note.Stem == 2) ++stemless;
        }
    }
    if (stemless) m_t.leftOut["notes without a stem (they take no time)"] += stemless;
}

// The clef in force at a slot of a stave: the last clef before it on the stave, or on the
// part's staves of earlier systems.
static int clefAt(const StaveTable& staves, int s, int slot) {
    for (int stave = s, k = slot; stave >= 1; stave = staves.PrevSystemStave(stave), k = kSlots) {
        const Stave& st = staves[stave];
        for (int j = std::min<int>({k, st.Nobjec, kSlots - 1}); j >= 1; --j)
            if (st.obj(j).Type == ObjectType::Clef)
                return st.obj(j).clef.Clef <= Percussion ? static_cast<int>(st.obj(j).clef.Clef)
                                                         : static_cast<int>(Treble);
    }
    return Treble;
}

// A two-note tremolo sounds from its first note for that note's time, alternating the chord it
// stands in with the chord it is beamed to, which takes no time of its own. It is written as
// the two chords, each at half the time (two in the time of one), the tremolo marked on both.
void Builder::addTremoloPair(int tremolo, const NoteEvent& first, std::vector<NoteEvent>& out) {
    const TremoloNotes& t = m_tremolos[static_cast<size_t>(tremolo)];
    const ScoreObject& head = m_staves[first.stave].obj(first.slot);
    const int partnerStave = first.stave + (head.note.BeamOnUp ? -1 : head.note.BeamOnDown ? 1 : 0);
    const int64_t half = first.length / 2;
    auto chord = [&](int s, int slot, const std::vector<int16_t>& keys, int64_t start, int64_t length,
                     int pair) {
        const Stave& st = m_staves[s];
        const ScoreObject& anchor = st.obj(slot);
        const int clef = clefAt(m_staves, s, slot);
        size_t i = 0;
        for (int k = 1; k <= std::min<int>(st.Nobjec, kSlots - 1) && i < keys.size(); ++k) {
            const ScoreObject& o = st.obj(k);
            if (!o.isNote() || o.note.Rest || o.X != anchor.X || o.note.Stem != anchor.note.Stem) continue;
            NoteEvent e = first;
            e.stave = s;
            e.slot = k;
            e.start = start;
            e.length = length;
            e.midi = keys[i++];
            e.written = e.midi - st.Transpose;
            e.letter = NoteLetter(clef, o.note.Pitch);
            e.tremoloPair = pair;
            if (pair == 2 || k != first.slot) e.tieStart = e.tieStop = false, e.extra = -1;
            if (k == first.slot) e.letter = first.letter, e.written = first.written;
            out.push_back(e);
        }
    };
    chord(first.stave, first.slot, t.first, first.start, half, 1);
    chord(partnerStave, head.note.BeamOn, t.second, first.start + half, first.length - half, 2);
}

void Builder::collectBoundaries() {
    const int N = m_staves.Nstaves();
    int prevPage = -1;
    bool pendingRepeatEnd = false;
    int64_t lastVoltaStart = -1;
    for (int s = 1; s <= N; s = m_staves.SystemOf(s).last + 1) {
        const int sys = systemOf(s);
        const Stave& st = m_staves[s];
        // The system's first column.
        double start = -1;
        auto c = std::lower_bound(m_columns.begin(), m_columns.end(), MakePositionKey(sys, -32768),
                                  [](const Column& col, PositionKey k) { return col.key < k; });
        if (c != m_columns.end() && PositionKeySystem(c->key) == sys) start = c->time;
        if (start >= 0 && start < m_end) {
            Boundary& b = m_bounds[ticks(start)];
            b.newSystem = true;
            b.newPage = prevPage >= 0 && st.PageNum != prevPage;
        }
        prevPage = st.PageNum;
        for (int k = 1; k <= std::min<int>(st.Nobjec, kSlots - 1); ++k) {
            const ScoreObject& o = st.obj(k);
            if (o.Type == ObjectType::Barline) {
                int64_t t = ticks(timeAtKey(MakePositionKey(sys, o.X)));
                Boundary& b = m_bounds[t];
                int style = o.barline.Style;
                if (style == 2 || style == 4) b.leftStyle = 2;
                if (style == 3 || style == 4) {
                    b.rightStyle = 3;
                    for (const RepeatEnd& r : m_repeatEndItems)
                        if (r.stave == s && r.slot == k) b.repeatTimes = std::max<int>(2, r.times);
                    m_repeatEnds.push_back(t);
                    pendingRepeatEnd = true;
                } else if (style != 2 && style != 0 && b.rightStyle == 0) {
                    b.rightStyle = style;
                }
            } else if (o.Type == ObjectType::Line && IsVoltaLine(o.line)) {
                int x0 = std::min<int>(o.X, o.X + o.line.Dx), x1 = std::max<int>(o.X, o.X + o.line.Dx);
                Volta v;
                v.start = ticks(timeAtKey(MakePositionKey(sys, x0)));
                v.end = ticks(timeAtKey(MakePositionKey(sys, x1)));
                v.closed = (o.line.Legs & 2) != 0;
                v.passes = VoltaPasses(st, k);
                if (v.start != lastVoltaStart) m_voltas.push_back(v);
                lastVoltaStart = v.start;
            }
        }
    }
    (void)pendingRepeatEnd;
}

void Builder::collectAttributes() {
    const int N = m_staves.Nstaves();
    std::vector<std::array<int, 4>> state(m_t.parts.size(), {-99, -99, -99, -99});
    for (int s = 1; s <= N; ++s) {
        const Stave& st = m_staves[s];
        const int p = partOf(s);
        if (p < 1 || p > static_cast<int>(m_t.parts.size())) continue;
        PartInfo& part = m_t.parts[static_cast<size_t>(p - 1)];
        auto& cur = state[static_cast<size_t>(p - 1)];
        const bool leads = m_staves.SystemOf(s).first == s;
        const int sys = systemOf(s);
        if (cur[0] == -99) {
            // What the part starts with: the treble clef and the stave's implied key unless the
            // stave says otherwise.
            part.attributes.push_back({0, AttributeEvent::Clef, 0, 0, 0});
            cur[0] = 0;
            if (st.ImpliedKey) {
                part.attributes.push_back({0, AttributeEvent::Key, st.ImpliedKey, -1, 0});
                cur[1] = st.ImpliedKey;
            }
        }
        for (int k = 1; k <= std::min<int>(st.Nobjec, kSlots - 1); ++k) {
            const ScoreObject& o = st.obj(k);
            int64_t t = ticks(timeAtKey(MakePositionKey(sys, o.X)));
            if (o.Type == ObjectType::Clef) {
                int clef = o.clef.Clef <= Percussion ? o.clef.Clef : 0;
                if (clef != cur[0]) part.attributes.push_back({t, AttributeEvent::Clef, clef, 0, 0});
                cur[0] = clef;
            } else if (o.Type == ObjectType::Keysig) {
                int key = std::clamp<int>(o.keysig.Key, -7, 7);
                if (key != cur[1]) part.attributes.push_back({t, AttributeEvent::Key, key, 0, 0});
                cur[1] = key;
            } else if (o.Type == ObjectType::Timesig && leads) {
                int num = o.timesig.Numerator, den = o.timesig.Denominator ? o.timesig.Denominator : 1;
                int display = o.timesig.Display == 1   ? 1
                              : o.timesig.Display == 2 ? 2
                              : o.timesig.SingleNumber ? 3
                                                       : 0;
                if (display == 1 || display == 2) num = 4, den = 4;
                int code = num * 1000 + den * 10 + display;
                // The time signature of the leading stave is every part's.
                for (size_t q = 0; q < m_t.parts.size(); ++q) {
                    if (state[q][2] == code) continue;
                    m_t.parts[q].attributes.push_back({t, AttributeEvent::Time, num, den, display});
                    state[q][2] = code;
                }
            }
        }
    }
    for (PartInfo& part : m_t.parts)
        std::stable_sort(part.attributes.begin(), part.attributes.end(),
                         [](const AttributeEvent& a, const AttributeEvent& b) { return a.time < b.time; });
}

void Builder::collectDirections() {
    const int N = m_staves.Nstaves();
    std::set<std::pair<int, int>> skipTexts = TitleTextSlots(m_score);
    // Tempo marks, where playback changes its tempo; the number beside a mark's sign is part of it.
    for (const TempoMark& it : m_tempoMarks) {
        const int p = partOf(it.stave);
        if (p < 1 || p > static_cast<int>(m_t.parts.size())) continue;
        DirectionEvent d;
        d.kind = DirectionEvent::Tempo;
        d.number = it.number;
        d.time = ticks(it.start);
        if (d.time > 0 || d.number != m_t.tempo)
            m_t.parts[static_cast<size_t>(p - 1)].directions.push_back(d);
    }
    for (int s = 1; s <= N; ++s) {
        const Stave& st = m_staves[s];
        const int count = std::min<int>(st.Nobjec, kSlots - 1);
        for (int k = 1; k <= count; ++k) {
            const ScoreObject& o = st.obj(k);
            if (o.Type != ObjectType::Tilde || o.Glyph != glyph::kCROTEQAL) continue;
            for (int j = 1; j <= count; ++j) {
                const ScoreObject& t = st.obj(j);
                if (t.Type == ObjectType::Text && t.X >= o.X && t.X <= o.X + 60 && std::abs(t.Y - o.Y) <= 20)
                    skipTexts.insert({s, j});
            }
        }
    }
    for (int s = 1; s <= N; ++s) {
        const Stave& st = m_staves[s];
        const int p = partOf(s);
        if (p < 1 || p > static_cast<int>(m_t.parts.size())) continue;
        PartInfo& part = m_t.parts[static_cast<size_t>(p - 1)];
        const int sys = systemOf(s);
        const int count = std::min<int>(st.Nobjec, kSlots - 1);
        for (int k = 1; k <= count; ++k) {
            const ScoreObject& o = st.obj(k);
            const PositionKey key = MakePositionKey(sys, o.X);
            DirectionEvent d;
            d.below = o.Y > st.Ycoord;
            if (o.Type == ObjectType::Text && !(o.text.TextFlags & textflag::Continuation)) {
                if (skipTexts.count({s, k}) || m_lyricTexts.count({s, k}) || IsStaveNameText(m_score, s, k))
                    continue;
                d.kind = DirectionEvent::Words;
                d.text = ScoreTextToUtf8(ChainText(st, k));
                if (d.text.find_first_not_of(' ') == std::string::npos) continue;
                if (s == m_staves.SystemOf(s).first && o.Y < st.Ycoord)
                    d.navigation = NavigationOfText(ChainText(st, k));
                // D.C., D.S., Fine and To Coda belong to the bar they end, not to the next.
                d.time = ticks(d.navigation && d.navigation != Segno && d.navigation != CodaTarget
                                   ? timeUpToKey(key)
                                   : timeAtKey(key));
                part.directions.push_back(d);
            } else if (o.Type == ObjectType::Tilde) {
                const bool leads = s == m_staves.SystemOf(s).first;
                if (leads && (o.Glyph == glyph::kdc || o.Glyph == glyph::kds)) {
                    d.kind = DirectionEvent::Words;
                    d.text = o.Glyph == glyph::kdc ? "D.C." : "D.S.";
                    d.navigation = o.Glyph == glyph::kdc ? DaCapo : DalSegno;
                    d.time = ticks(timeUpToKey(key));
                    part.directions.push_back(d);
                } else if (leads && (o.Glyph == glyph::kSEGNO1 || o.Glyph == glyph::kSEGNO2)) {
                    d.kind = DirectionEvent::Sign;
                    d.navigation = o.Glyph == glyph::kSEGNO2 ? Segno : CodaTarget;
                    d.time = ticks(timeAtKey(key));
                    part.directions.push_back(d);
                } else if (const char* dyn = dynamicOf(o.Glyph)) {
                    d.kind = DirectionEvent::Dynamic;
                    d.text = dyn;
                    d.time = ticks(timeAtKey(key));
                    part.directions.push_back(d);
                } else if (o.Glyph == 146 || o.Glyph == 165 || o.Glyph == 242) {
                    // The sign lasts to the end of the line drawn after it.
                    int end = o.X + 20;
                    int best = 1 << 30;
                    for (int j = 1; j <= count; ++j) {
                        const ScoreObject& l = st.obj(j);
                        if (l.Type != ObjectType::Line || std::abs(l.line.Dy) >= 3) continue;
                        int dist = std::abs(l.X - o.X);
                        if (dist <= 60 && dist < best) {
                            best = dist;
                            end = std::max<int>(l.X, l.X + l.line.Dx);
                        }
                    }
                    d.kind = DirectionEvent::OctaveShift;
                    d.size = o.Glyph == 242 ? 15 : 8;
                    d.up = o.Glyph == 165; // the notes are written higher than they sound
                    d.time = ticks(timeAtKey(key));
                    part.directions.push_back(d);
                    DirectionEvent stop = d;
                    stop.kind = DirectionEvent::OctaveStop;
                    // Just after the last note it covers, so that the note is inside.
                    stop.time = std::max(d.time, ticks(timeUpToKey(MakePositionKey(sys, end))) + 1);
                    part.directions.push_back(stop);
                }
            } else if (o.Type == ObjectType::Hairpin) {
                int dx = o.hairpin.Dx;
                if (dx == 0 || o.hairpin.HalfOpening == 0) continue;
                int x0 = std::min<int>(o.X, o.X + dx), x1 = std::max<int>(o.X, o.X + dx);
                d.kind = dx > 0 ? DirectionEvent::WedgeCrescendo : DirectionEvent::WedgeDiminuendo;
                d.time = ticks(timeAtKey(MakePositionKey(sys, x0)));
                part.directions.push_back(d);
                DirectionEvent stop = d;
                stop.kind = DirectionEvent::WedgeStop;
                stop.time = std::max(d.time, ticks(timeUpToKey(MakePositionKey(sys, x1))) + 1);
                part.directions.push_back(stop);
            }
        }
    }
    for (PartInfo& part : m_t.parts) {
        for (DirectionEvent& d : part.directions)
            d.time = std::clamp<int64_t>(d.time, 0, std::max<int64_t>(0, ticks(m_end) - 1));
        std::stable_sort(part.directions.begin(), part.directions.end(),
                         [](const DirectionEvent& a, const DirectionEvent& b) { return a.time < b.time; });
        // A coda sign that a later one follows is where the performance leaves for it.
        DirectionEvent* lastCoda = nullptr;
        for (DirectionEvent& d : part.directions)
            if (d.kind == DirectionEvent::Sign && d.navigation == CodaTarget) {
                if (lastCoda) lastCoda->navigation = ToCoda;
                lastCoda = &d;
            }
    }
}

// Slurs: a note's slur to a previous note of another pitch (the same pitch is a tie), and a curve
// whose ends lie at two notes of its stave. Lyrics: the syllables of a line of one-word texts
// under the stave, each centred under a note, joined by hyphen texts between them.
void Builder::collectSlursAndLyrics() {
    // The events of each note, in play order (a repeated passage plays a note more than once):
    // one sorted list of a few bytes an event, as the largest scores have millions of them.
    struct Played {
        uint32_t place; // stave << 8 | slot
        uint32_t part;
        uint32_t index;
        bool operator<(const Played& o) const {
            return place != o.place ? place < o.place : part != o.part ? part < o.part : index < o.index;
        }
    };
    auto placeOf = [](int s, int k) { return static_cast<uint32_t>(s) << 8 | static_cast<uint32_t>(k); };
    std::vector<Played> eventsOf;
    {
        size_t count = 0;
        for (const PartInfo& part : m_t.parts)
            for (const NoteEvent& e : part.notes) count += e.slot && !e.rest;
        eventsOf.reserve(count);
    }
    for (size_t p = 0; p < m_t.parts.size(); ++p)
        for (size_t i = 0; i < m_t.parts[p].notes.size(); ++i) {
            const NoteEvent& e = m_t.parts[p].notes[i];
            if (e.slot && !e.rest)
                eventsOf.push_back(
                    {placeOf(e.stave, e.slot), static_cast<uint32_t>(p), static_cast<uint32_t>(i)});
        }
    std::sort(eventsOf.begin(), eventsOf.end());
    // The note's events, empty when it has none.
    auto events = [&](int s, int k) -> std::span<const Played> {
        const uint32_t place = placeOf(s, k);
        auto lo = std::lower_bound(eventsOf.begin(), eventsOf.end(), place,
                                   [](const Played& e, uint32_t v) { return e.place < v; });
        auto hi = std::upper_bound(lo, eventsOf.end(), place,
                                   [](uint32_t v, const Played& e) { return v < e.place; });
        return {lo, hi};
    };
    int nextSlur = 0;
    std::set<std::pair<NoteKey, NoteKey>> slurred;
    auto addSlurBetween = [&](int s, int from, int t, int to) {
        const auto a = events(s, from);
        const auto b = events(t, to);
        if (a.empty() || b.empty() || !slurred.insert({{s, from}, {t, to}}).second) return false;
        for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
            if (a[i].part != b[i].part) continue; // the ends must share a part
            ++nextSlur;
            extrasOf(m_t.parts[a[i].part].notes[a[i].index]).slurStarts.push_back(nextSlur);
            extrasOf(m_t.parts[b[i].part].notes[b[i].index]).slurStops.push_back(nextSlur);
        }
        return true;
    };
    auto addSlur = [&](int s, int from, int to) { return addSlurBetween(s, from, s, to); };
    // A slur across a system break: its first half runs from a note to the system's end, its
    // second from the next system's start to a note (of another position: the same one would be a
    // tie). The halves pair up in order.
    for (int s = 1; s <= m_staves.Nstaves(); ++s) {
        const int t = m_staves.NextSystemStave(s);
        if (t < 1 || t > m_staves.Nstaves()) continue;
        const Stave& a = m_staves[s];
        const Stave& b = m_staves[t];
        auto has = [](const Stave& st, int pitch, bool right) {
            for (int k = 1; k <= std::min<int>(st.Nobjec, kSlots - 1); ++k) {
                const ScoreObject& o = st.obj(k);
                if (o.isNote() && !o.note.Rest && o.note.Pitch == pitch &&
                    (right ? o.note.TieRight : o.note.TieLeft) == 255)
                    return true;
            }
            return false;
        };
        std::vector<int> starts, ends;
        for (int k = 1; k <= std::min<int>(a.Nobjec, kSlots - 1); ++k) {
            const ScoreObject& o = a.obj(k);
            if (o.isNote() && !o.note.Rest && o.note.TieRight == 255 && !has(b, o.note.Pitch, false))
                starts.push_back(k);
        }
        for (int k = 1; k <= std::min<int>(b.Nobjec, kSlots - 1); ++k) {
            const ScoreObject& o = b.obj(k);
            if (o.isNote() && !o.note.Rest && o.note.TieLeft == 255 && !has(a, o.note.Pitch, true))
                ends.push_back(k);
        }
        for (size_t i = 0; i < std::min(starts.size(), ends.size()); ++i)
            addSlurBetween(s, starts[i], t, ends[i]);
    }
    const double unitsPerPoint = m_score.unitsPerInch() / 72.0;
    for (int s = 1; s <= m_staves.Nstaves(); ++s) {
        const Stave& st = m_staves[s];
        const int count = std::min<int>(st.Nobjec, kSlots - 1);
        auto nearestNote = [&](double x, int y, int reach) {
            int best = 0;
            double bestDist = reach + 0.5;
            for (int k = 1; k <= count; ++k) {
                const ScoreObject& o = st.obj(k);
                if (!o.isNote() || o.note.Rest || events(s, k).empty()) continue;
                if (y != INT32_MIN && std::abs(o.Y - y) > 48) continue;
                const double d = std::abs(o.X - x);
                if (d < bestDist) best = k, bestDist = d;
            }
            return best;
        };
        for (int k = 1; k <= count; ++k) {
            const ScoreObject& o = st.obj(k);
            if (o.isNote() && !o.note.Rest && o.note.TieLeft >= 1 && o.note.TieLeft <= count) {
                const ScoreObject& from = st.obj(o.note.TieLeft);
                if (from.isNote() && from.note.Pitch != o.note.Pitch) addSlur(s, o.note.TieLeft, k);
            } else if (o.Type == ObjectType::Curve && o.curve.Previous == 0 && o.curve.Next != 0) {
                // The curve's points, from this first one along the chain.
                std::vector<std::pair<int, int>> pts;
                std::set<int> seen;
                for (int j = k; j >= 1 && j <= count && seen.insert(j).second; j = st.obj(j).curve.Next) {
                    if (st.obj(j).Type != ObjectType::Curve) break;
                    pts.push_back(
                        {int{st.obj(j).X}, int{st.obj(j).Y}}); // copies: the record's fields are unaligned
                }
                std::sort(pts.begin(), pts.end());
                int a = pts.size() >= 2 ? nearestNote(pts.front().first, pts.front().second, 14) : 0;
                int b = pts.size() >= 2 ? nearestNote(pts.back().first, pts.back().second, 14) : 0;
                if (!a || !b || st.obj(a).X >= st.obj(b).X || !addSlur(s, a, b))
                    ++m_t.leftOut["curves that join no two notes"];
            }
        }

        // Lyrics: one-word texts under the bottom line; a line of them needs two at one height.
        struct Syllable {
            int slot, y, note;
            double left, right;
            std::string text;
        };
        std::vector<Syllable> words, hyphens;
        const int bottom = st.Ycoord + 4 * std::max<int>(1, st.Lines - 1);
        for (int k = 1; k <= count; ++k) {
            const ScoreObject& o = st.obj(k);
            if (o.Type != ObjectType::Text || (o.text.TextFlags & textflag::Continuation) || o.Y <= bottom)
                continue;
            std::string text = ScoreTextToUtf8(ChainText(st, k));
            if (text.empty() || text.find(' ') != std::string::npos) continue;
            const int font = o.text.FontNumber;
            const double size =
                m_score.fonts.used(font) && m_score.fonts[font].Size ? m_score.fonts[font].Size : 12;
            const double width = 0.5 * size * unitsPerPoint * static_cast<double>(text.size());
            Syllable syl{k, o.Y, 0, double(o.X), o.X + width, text};
            if (text == "-" || text == "_") {
                hyphens.push_back(syl);
                continue;
            }
            syl.note = nearestNote(o.X + width / 2, INT32_MIN, std::max(12, static_cast<int>(width / 2) + 4));
            if (syl.note) words.push_back(syl);
        }
        std::map<int, std::vector<Syllable*>> lines; // by height
        for (Syllable& w : words) lines[w.y].push_back(&w);
        int verse = 0;
        for (auto& [height, line] : lines) {
            const int y = height; // a plain name the lambdas below can capture
            if (line.size() < 2) continue;
            ++verse;
            std::sort(line.begin(), line.end(),
                      [](const Syllable* a, const Syllable* b) { return a->left < b->left; });
            for (const Syllable* w : line) m_lyricTexts.insert({s, w->slot});
            for (const Syllable& h : hyphens)
                if (std::abs(h.y - y) <= 2) m_lyricTexts.insert({s, h.slot});
            for (size_t i = 0; i < line.size(); ++i) {
                auto joined = [&](const Syllable* a, const Syllable* b) {
                    for (const Syllable& h : hyphens)
                        if (std::abs(h.y - y) <= 2 && h.left >= a->left && h.left <= b->left) return true;
                    return false;
                };
                const bool before = i > 0 && joined(line[i - 1], line[i]);
                const bool after = i + 1 < line.size() && joined(line[i], line[i + 1]);
                NoteEvent::Lyric lyric;
                lyric.verse = verse;
                lyric.text = line[i]->text;
                lyric.syllabic = before && after ? NoteEvent::Lyric::Middle
                                 : before        ? NoteEvent::Lyric::End
                                 : after         ? NoteEvent::Lyric::Begin
                                                 : NoteEvent::Lyric::Single;
                for (const Played& e : events(s, line[i]->note))
                    extrasOf(m_t.parts[e.part].notes[e.index]).lyrics.push_back(lyric);
            }
        }
    }
}

void Builder::makeMeasures() {
    const int64_t end = ticks(m_end);
    m_bounds[0];
    std::vector<int64_t> times;
    for (auto& [t, b] : m_bounds)
        if (t >= 0 && t < end) times.push_back(t);
    times.push_back(end);
    for (size_t i = 0; i + 1 < times.size(); ++i) {
        Measure m;
        m.start = times[i];
        m.end = times[i + 1];
        const Boundary& left = m_bounds[m.start];
        m.leftStyle = left.leftStyle;
        m.newSystem = left.newSystem && i > 0;
        m.newPage = left.newPage && i > 0;
        auto right = m_bounds.find(m.end);
        m.rightStyle = right != m_bounds.end() ? right->second.rightStyle : 0;
        m.repeatTimes = right != m_bounds.end() ? right->second.repeatTimes : 2;
        m_t.measures.push_back(m);
    }
    // The time signatures in force, by time (the later of two at one time counts), and the starts
    // of every sounding note: each measure looks them up instead of scanning them all, so the
    // work grows with the score, not with its square.
    struct TimeSignature {
        int64_t time;
        double crotchets; // a bar's length
    };
    std::vector<TimeSignature> signatures;
    if (!m_t.parts.empty())
        for (const AttributeEvent& a : m_t.parts[0].attributes)
            if (a.kind == AttributeEvent::Time)
                signatures.push_back({a.time, a.display == 1 || a.display == 2
                                                  ? 4.0
                                                  : a.value1 * 4.0 / std::max(a.value2, 1)});
    std::stable_sort(signatures.begin(), signatures.end(),
                     [](const TimeSignature& a, const TimeSignature& b) { return a.time < b.time; });
    // The last signature at or before `t`, or null.
    auto signatureAt = [&](int64_t t) -> const TimeSignature* {
        auto after = std::upper_bound(signatures.begin(), signatures.end(), t,
                                      [](int64_t v, const TimeSignature& s) { return v < s.time; });
        return after == signatures.begin() ? nullptr : &*(after - 1);
    };
    std::vector<int64_t> soundingStarts;
    for (const PartInfo& part : m_t.parts)
        for (const NoteEvent& e : part.notes)
            if (!e.rest) soundingStarts.push_back(e.start);
    std::sort(soundingStarts.begin(), soundingStarts.end());
    auto soundsIn = [&](int64_t from, int64_t to) {
        auto at = std::lower_bound(soundingStarts.begin(), soundingStarts.end(), from);
        return at != soundingStarts.end() && *at < to;
    };

    // A bar of several bars' rest (the multi-bar rest sign) becomes as many measures.
    std::vector<Measure> split;
    for (const Measure& m : m_t.measures) {
        const TimeSignature* in = signatureAt(m.start);
        const int64_t bar = ticks(in ? in->crotchets : 4.0);
        const int64_t len = m.end - m.start;
        bool onlyRests = bar > 0 && len >= 2 * bar && len % bar == 0 && !soundsIn(m.start, m.end);
        if (!onlyRests) {
            split.push_back(m);
            continue;
        }
        const int64_t count = len / bar;
        for (int64_t k = 0; k < count; ++k) {
            Measure part = m;
            part.start = m.start + k * bar;
            part.end = part.start + bar;
            if (k > 0) part.leftStyle = -1, part.newSystem = part.newPage = false, part.endingStart = 0;
            if (k + 1 < count) part.rightStyle = 0, part.endingStop = 0;
            part.multiRest = k == 0 ? static_cast<int>(count) : 0;
            split.push_back(part);
        }
    }
    m_t.measures = std::move(split);

    // A bar that shows a time signature and holds more than a bar of it: readers count bars
    // from the time signature shown, so it is written as whole bars of it and what is left,
    // joined by barlines that are not drawn. (Without a time signature of its own, an irregular
    // bar has a hidden one of its own length instead.)
    split.clear();
    for (const Measure& m : m_t.measures) {
        const TimeSignature* shown = signatureAt(m.start);
        if (shown && shown->time != m.start) shown = nullptr;
        const int64_t bar = shown ? ticks(shown->crotchets) : 0;
        if (!shown || bar <= 0 || m.end - m.start <= bar || (m.end - m.start) / bar > 64) {
            split.push_back(m);
            continue;
        }
        for (int64_t from = m.start; from < m.end; from += bar) {
            Measure piece = m;
            piece.start = from;
            piece.end = std::min(from + bar, m.end);
            if (from > m.start)
                piece.leftStyle = -1, piece.newSystem = piece.newPage = false, piece.endingStart = 0;
            if (piece.end < m.end) piece.rightStyle = 0, piece.endingStop = 0, piece.invisibleEnd = true;
            split.push_back(piece);
        }
    }
    m_t.measures = std::move(split);

    if (!m_t.measures.empty() && m_t.measures.back().rightStyle == 0) {
        // The piece's last barline, whatever its style, is at the end.
        auto last = m_bounds.find(end);
        if (last != m_bounds.end()) m_t.measures.back().rightStyle = last->second.rightStyle;
    }

    // First- and second-time brackets: a bracket after a repeat end is the second. A first-time
    // bracket that no repeat end follows (before the next bracket) changes nothing in playback;
    // an exchange file would make it skip the bar on the way through, so it is left out, and
    // so is a second-time bracket without its first.
    int64_t prevVolta = -1;
    bool prevActive = false;
    for (size_t i = 0; i < m_voltas.size(); ++i) {
        const Volta& v = m_voltas[i];
        bool second = std::any_of(m_repeatEnds.begin(), m_repeatEnds.end(),
                                  [&](int64_t t) { return t > prevVolta && t <= v.start; }) &&
                      prevVolta >= 0;
        prevVolta = v.start;
        int number = second ? 2 : 1;
        const int64_t until = i + 1 < m_voltas.size() ? m_voltas[i + 1].start : INT64_MAX;
        bool active = second ? prevActive
                             : std::any_of(m_repeatEnds.begin(), m_repeatEnds.end(),
                                           [&](int64_t t) { return t > v.start && t <= until; });
        prevActive = active && !second;
        if (!active) {
            ++m_t.leftOut["first- and second-time brackets that close no repeat"];
            continue;
        }
        Measure* first = nullptr;
        Measure* last = nullptr;
        for (Measure& m : m_t.measures) {
            if (m.start >= v.start && !first) first = &m;
            if (first && m.end <= std::max(v.end, first->end)) last = &m;
        }
        if (!first || !last || first->endingStart || last->endingStop) continue;
        // A bracket whose number names its passes ("1,2.") is written with them.
        std::string numbers;
        if (v.passes) {
            for (int p = 1; p <= 15; ++p)
                if (v.passes & (1u << p)) numbers += (numbers.empty() ? "" : ", ") + std::to_string(p);
            number = std::countr_zero(static_cast<unsigned>(v.passes));
        }
        first->endingStart = number;
        last->endingStop = number;
        first->endingNumbers = last->endingNumbers = numbers;
        last->endingClosed = v.closed;
    }
}

void Builder::cutAtBarlines() {
    // A note that sounds on over a barline is written as tied pieces, one in each measure, so
    // that every measure holds exactly its own time; a rest is cut the same way without ties.
    std::vector<int64_t> starts;
    for (const Measure& m : m_t.measures) starts.push_back(m.start);
    auto whole = [&](const NoteEvent& e) {
        auto at = std::upper_bound(starts.begin(), starts.end(), e.start);
        size_t mi = at == starts.begin() ? 0 : static_cast<size_t>(at - starts.begin()) - 1;
        return e.grace || mi >= m_t.measures.size() || e.start + e.length <= m_t.measures[mi].end;
    };
    for (PartInfo& part : m_t.parts) {
        // The notes are in order: a part with no note to cut stays as it is.
        if (std::all_of(part.notes.begin(), part.notes.end(), whole)) continue;
        std::vector<NoteEvent> out;
        out.reserve(part.notes.size());
        for (const NoteEvent& e : part.notes) {
            if (whole(e)) {
                out.push_back(e);
                continue;
            }
            auto at = std::upper_bound(starts.begin(), starts.end(), e.start);
            size_t mi = at == starts.begin() ? 0 : static_cast<size_t>(at - starts.begin()) - 1;
            int64_t from = e.start;
            const int64_t end = e.start + e.length;
            bool first = true;
            while (from < end && mi < m_t.measures.size()) {
                NoteEvent p = e;
                p.start = from;
                p.length = std::min(end, m_t.measures[mi].end) - from;
                p.piece = true;
                const bool last = from + p.length >= end || mi + 1 >= m_t.measures.size();
                if (!e.rest) {
                    p.tieStop = first ? e.tieStop : true;
                    p.tieStart = last ? e.tieStart : true;
                    if (!first) p.sounding = true, p.tremolo = 0;
                }
                if (!first) {
                    p.crotchets = static_cast<double>(from) / static_cast<double>(m_div);
                    p.extra = -1; // a slur or a syllable belongs to the note's start
                }
                out.push_back(p);
                from += p.length;
                first = false;
                ++mi;
            }
        }
        part.notes = {};
        SortByVoiceAndOnset(out);
        part.notes = std::move(out);
    }
}

Timeline Builder::run() {
    const int N = m_staves.Nstaves();
    m_t.tempo = m_score.header.Tempo ? m_score.header.Tempo : 120;
    if (N < 1) return m_t;
    m_systemNumber.assign(static_cast<size_t>(N) + 1, 0);
    int parts = 0;
    for (int s = 1, n = 1; s <= N; ++n) {
        StaveTable::Range r = m_staves.SystemOf(s);
        for (int k = r.first; k <= r.last; ++k) m_systemNumber[static_cast<size_t>(k)] = n;
        parts = std::max(parts, r.last - r.first + 1);
        s = r.last + 1;
    }
    Performance play;
    bool timingIsPlay = false;
    if (!perform(false, play)) {
        // No notes at all (or repeats playback cannot follow): times from every note instead.
        if (!perform(true, play)) return m_t;
        timingIsPlay = true;
    }
    for (const PerformanceItem& it : play.items)
        if (it.Kind == 0 && !it.IsMarker) m_end = std::max(m_end, it.Start + it.OwnLength);
    if (m_end <= 0) return m_t;

    m_t.parts.resize(static_cast<size_t>(parts));
    StaveTable::Range first = m_staves.SystemOf(1);
    for (int p = 1; p <= parts; ++p) {
        PartInfo& part = m_t.parts[static_cast<size_t>(p - 1)];
        int s = first.first + p - 1;
        if (s > first.last) s = first.last;
        part.firstStave = s;
        const Stave& st = m_staves[s];
        part.name = Cp1252ToUtf8(st.StaveName.str());
        // A stave's name is kept in the file as a text before the stave's start.
        for (int k = 1; part.name.empty() && k <= std::min<int>(st.Nobjec, kSlots - 1); ++k)
            if (IsStaveNameText(m_score, s, k)) part.name = ScoreTextToUtf8(ChainText(st, k));
        part.transpose = st.Transpose;
        part.lines = st.Lines ? st.Lines : 5;
        part.instrument = st.InstrumentUp;
    }
    for (int s = first.first; s <= first.last;) {
        StaveTable::Range br = m_staves.BraceGroupOf(s);
        if (br.last > br.first && br.first >= first.first && br.last <= first.last) {
            m_t.groups.push_back({br.first - first.first + 1, br.last - first.first + 1, true});
            s = br.last + 1;
            continue;
        }
        if (m_staves[s].Bracket || m_staves[s].BracketNext) {
            int e = s;
            while (e < first.last && m_staves[e].BracketNext) ++e;
            if (e > s) m_t.groups.push_back({s - first.first + 1, e - first.first + 1, false});
            s = e + 1;
            continue;
        }
        ++s;
    }

    takeDivisions(play, true);
    takePlayed(play);
    // The performance of every note (for the pitches of those playback leaves out) is made only
    // once playback's is gone, and only when it differs from it. It is playback's own when that
    // was made of every note.
    if (!timingIsPlay && m_needEveryNote) {
        Performance timing;
        const bool made = perform(true, timing);
        if (made) takeDivisions(timing, false);
        placeNotes();
        if (made) takeUnplayed(timing);
    } else {
        placeNotes();
    }
    sortNotes();
    collectBoundaries();
    collectAttributes();
    collectSlursAndLyrics();
    collectDirections();
    m_columns = {};
    m_tremolos = {};
    makeMeasures();
    cutAtBarlines();
    return std::move(m_t); // not copied: on the largest scores the notes are most of the memory
}

} // namespace

Timeline BuildTimeline(const Score& score) {
    Builder b(score);
    return b.run();
}

} // namespace nv::musicxml
