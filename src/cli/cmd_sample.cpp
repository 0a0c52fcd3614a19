// nvl sample -o OUT.nvl [--systems N]: the demonstration score shipped with the editor, made
// here rather than by hand: a minuet for piano on two-stave systems over several pages, with
// chords, beamed quavers, accidentals, a tie, barlines and texts.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_dialogs.h"
#include "cli/command.h"
#include "files/save.h"
#include "layout/edit_hooks.h"
#include "layout/neaten.h"
#include "model/extent.h"
#include "model/score.h"
#include "model/text.h"
#include "model/tidy.h"

namespace nv::cli {
namespace {

constexpr int kBarsPerSystem = 4;
constexpr int kQuaversPerBar = 6; // 3/4
constexpr int kStaveGap = 80;     // treble to bass centre lines
constexpr int kSystemGap = 190;   // from one system's treble to the next's
constexpr int kFirstY = 130;      // room for the title on page 1
constexpr int kTopY = 60;

// Glyph codes of the pictures a note or clef is drawn with.
int NoteGlyph(int duration, bool stemDown) {
    switch (duration) {
    case 2:
        return stemDown ? 24 : 23;
    case 3:
        return stemDown ? 27 : 26;
    case 4:
        return stemDown ? 29 : 28;
    default:
        return 22;
    }
}
constexpr int kTrebleGlyph = 3;
constexpr int kBassGlyph = 2;
constexpr int kBarlineGlyph = 39;
constexpr int kFinalBarlineGlyph = 41;
constexpr int kFinalBarlineStyle = 5; // thin and thick
constexpr int kPianoGlyph = 139;
constexpr int kMezzoForteGlyph = 141;

constexpr int kNoAccidental = 99;

struct Event {
    int slot; // quaver position in the bar
    int duration;
    std::vector<int> pitches;
    int dots = 0;
    bool beamToNext = false;
    int accidental = kNoAccidental; // the kind of an accidental before the first pitch
    bool tieToNext = false;
};

// The tune: chords I IV V I by bar, melody moving by step and chord tone. Treble pitches count
// steps above B (the middle line), bass pitches steps above D.
std::vector<Event> TrebleBar(int bar, int systems) {
    int last = systems * kBarsPerSystem - 1;
    int phrase = bar % 8;
    int lift = (bar / 8) % 3; // each phrase a little higher, then back
    auto p = [&](int v) { return v + lift; };
    if (bar == last) return {{0, 2, {p(-2), p(0), p(2)}, 1}};
    switch (phrase) {
    case 0:
        return {{0, 3, {p(1)}},
                {2, 4, {p(-2)}, 0, true},
                {3, 4, {p(-1)}},
                {4, 4, {p(0)}, 0, true},
                {5, 4, {p(1)}}};
    case 1:
        return {{0, 3, {p(2)}}, {2, 3, {p(-2)}}, {4, 3, {p(-2)}}};
    case 2:
        return {
            {0, 3, {p(3)}}, {2, 4, {p(1)}, 0, true}, {3, 4, {p(2)}}, {4, 4, {p(3)}, 0, true}, {5, 4, {p(4)}}};
    case 3:
        return {{0, 3, {p(5)}}, {2, 3, {p(-2)}}, {4, 3, {p(-2)}}};
    case 4:
        return {
            {0, 3, {p(2)}}, {2, 4, {p(3)}, 0, true}, {3, 4, {p(2)}}, {4, 4, {p(1)}, 0, true}, {5, 4, {p(0)}}};
    case 5:
        return {{0, 3, {p(1)}},
                {2, 4, {p(2)}, 0, true},
                {3, 4, {p(1)}},
                {4, 4, {p(0)}, 0, true},
                {5, 4, {p(-1)}}};
    case 6:
        // A raised fourth on the way to the dominant.
        return {{0, 3, {p(0)}},
                {2, 4, {p(2)}, 0, true},
                {3, 4, {p(1)}, 0, false, 1},
                {4, 3, {p(2)}, 0, false, kNoAccidental, true}};
    default:
        return {{0, 2, {p(2), p(-1)}, 1}};
    }
}

std::vector<Event> BassBar(int bar, int systems) {
    int last = systems * kBarsPerSystem - 1;
    static const int roots[4] = {-4, -1, 0, -4}; // G, C, D, G
    int root = roots[bar % 4];
    if (bar == last) return {{0, 2, {-4, -2, 0}, 1}};
    if (bar % 2 == 0) return {{0, 2, {root, root + 2, root + 4}}, {4, 3, {root + 4}}};
    return {{0, 3, {root}}, {2, 3, {root + 2, root + 4}}, {4, 3, {root + 2, root + 4}}};
}

class SampleBuilder {
public:
    explicit SampleBuilder(int systems) : m_systems(systems) {
        m_score = NewScore();
        m_score->header.Spacing = 3;
        m_title = m_score->fonts.AddFont(font("Times New Roman", 20, fontstyle::Bold), m_ui);
        m_words = m_score->fonts.AddFont(font("Times New Roman", 11, fontstyle::Italic), m_ui);
        m_plain = m_score->fonts.AddFont(font("Times New Roman", 10, 0), m_ui);
    }

    std::unique_ptr<Score> build() {
        StaveTable& t = m_score->staves;
        t.resize(m_systems * 2);
        int page = 1;
        int y = kFirstY;
        int bottom = static_cast<int>(m_score->page.musicHeight() * m_score->unitsPerInch());
        for (int sys = 0; sys < m_systems; ++sys) {
            if (y + kStaveGap + 24 > bottom) {
                ++page;
                y = kTopY;
            }
            int treble = 2 * sys + 1;
            setupStave(treble, y, page, true);
            setupStave(treble + 1, y + kStaveGap, page, false);
            fillSystem(sys, treble);
            y += kSystemGap;
        }
        texts();
        for (int s = 1; s <= t.Nstaves(); ++s) TidyStave(t, s, false);
        t.ComputePartLinks();
        // Spaced from the music's timing, as the editor's neaten does it.
        LayoutHooks hooks;
        // Laid out and measured with the provisional glyph sizes, as the sample always was (the
        // font's sizes would set its dynamics a few units higher).
        const ProvisionalMetrics metrics;
        neatennotes(*m_score, NeatenWholeScore, false, 1, 1, NeatenSettings{}, m_ui, hooks, metrics);
        ComputeAllExtents(*m_score, metrics);
        return std::move(m_score);
    }

private:
    static FontRecord font(const char* name, int size, uint8_t style) {
        FontRecord f;
        f.Name = name;
        f.Size = static_cast<uint16_t>(size);
        f.Style = style;
        return f;
    }

    void setupStave(int s, int y, int page, bool upper) {
        Stave& st = m_score->staves[s];
        st.Ycoord = y;
        st.LeftX = 17;
        st.RightX =
            static_cast<int16_t>(std::lround(m_score->page.musicWidth() * m_score->unitsPerInch()) - 5);
        st.Lines = 5;
        st.PageNum = static_cast<uint8_t>(page);
        st.JoinNext = upper ? 1 : 0;
        st.BraceNext = upper ? 1 : 0;
        st.BarlineThrough = upper ? 1 : 0;
        st.StaveName.set(upper ? "Right hand" : "Left hand");
    }

    ScoreObject& add(int s, ObjectType type, int x, int y, int glyph) {
        Stave& st = m_score->staves[s];
        ScoreObject& o = st.Objects[++st.Nobjec];
        ClearObject(o);
        o.Type = type;
        o.X = static_cast<int16_t>(x);
        o.Y = static_cast<int16_t>(y);
        o.Glyph = static_cast<uint8_t>(glyph);
        return o;
    }

    void fillSystem(int sys, int treble) {
        int bass = treble + 1;
        const Stave& top = m_score->staves[treble];
        int x = top.LeftX + 12;
        for (int s : {treble, bass}) {
            const Stave& st = m_score->staves[s];
            ScoreObject& clef =
                add(s, ObjectType::Clef, x, st.Ycoord, s == treble ? kTrebleGlyph : kBassGlyph);
            clef.clef.Clef = s == treble ? Treble : Bass;
            ScoreObject& key = add(s, ObjectType::Keysig, x + 26, st.Ycoord, kNoGlyph);
            key.keysig.Key = 1; // G major
            key.keysig.Naturals = 1;
            if (sys == 0) {
                ScoreObject& time = add(s, ObjectType::Timesig, x + 44, st.Ycoord, kNoGlyph);
                time.timesig.Numerator = 3;
                time.timesig.Denominator = 4;
            }
        }
        int start = x + (sys == 0 ? 66 : 48);
        int barWidth = (top.RightX - start) / kBarsPerSystem;
        int step = (barWidth - 10) / kQuaversPerBar;
        for (int b = 0; b < kBarsPerSystem; ++b) {
            int bar = sys * kBarsPerSystem + b;
            int barX = start + b * barWidth + 12;
            addBar(treble, TrebleBar(bar, m_systems), barX, step);
            addBar(bass, BassBar(bar, m_systems), barX, step);
            bool final = bar == m_systems * kBarsPerSystem - 1;
            int bx = start + (b + 1) * barWidth - (final ? 4 : 2);
            ScoreObject& line =
                add(treble, ObjectType::Barline, bx, top.Ycoord, final ? kFinalBarlineGlyph : kBarlineGlyph);
            line.barline.Style = final ? kFinalBarlineStyle : 0;
        }
    }

    void addBar(int s, const std::vector<Event>& events, int barX, int step) {
        Stave& st = m_score->staves[s];
        int previous = 0;
        bool beamPending = false;
        // One stem direction for a chord or a beamed group, as a copyist chooses it: down when
        // the highest note lies at least as far above the middle line as the lowest lies below.
        std::vector<bool> downs(events.size());
        for (size_t i = 0; i < events.size();) {
            size_t j = i;
            while (j + 1 < events.size() && events[j].beamToNext) ++j;
            int high = events[i].pitches.front(), low = high;
            for (size_t k = i; k <= j; ++k)
                for (int p : events[k].pitches) {
                    high = std::max(high, p);
                    low = std::min(low, p);
                }
            for (size_t k = i; k <= j; ++k) downs[k] = high + low >= 0;
            i = j + 1;
        }
        for (size_t i = 0; i < events.size(); ++i) {
            const Event& e = events[i];
            int x = barX + e.slot * step;
            bool down = downs[i];
            if (e.accidental != kNoAccidental) {
                ScoreObject& acc =
                    add(s, ObjectType::Accidental, x - 10, st.Ycoord - 4 * e.pitches.front(), kNoGlyph);
                acc.accidental.Step = static_cast<int8_t>(e.pitches.front());
                acc.accidental.Kind = static_cast<int8_t>(e.accidental);
            }
            int first = 0;
            for (int p : e.pitches) {
                ScoreObject& n = add(s, ObjectType::Note, x, st.Ycoord - 4 * p, NoteGlyph(e.duration, down));
                n.note.Duration = static_cast<uint8_t>(e.duration);
                n.note.Pitch = static_cast<int8_t>(p);
                n.note.Dots = static_cast<uint8_t>(e.dots);
                n.note.Stem = down ? 1 : 0;
                int slot = st.Nobjec;
                if (!first) first = slot;
                // A tie waiting on this stave ends on the note of its pitch.
                TieEnd& tie = m_tie[s % 2];
                if (tie.slot && p == tie.pitch) {
                    NoteData& from = st.Objects[tie.slot].note;
                    from.TieRight = static_cast<uint8_t>(slot);
                    n.note.TieLeft = static_cast<uint8_t>(tie.slot);
                    // A tie curves away from the stems: over the heads of stem-down notes.
                    from.TieOver = n.note.TieOver = from.Stem == 1 ? 1 : 0;
                    tie = {};
                }
            }
            if (beamPending && previous) {
                st.Objects[previous].note.BeamOn = static_cast<uint8_t>(first);
                st.Objects[first].note.BeamBack = static_cast<uint8_t>(previous);
            }
            beamPending = e.beamToNext;
            previous = first;
            if (e.tieToNext) m_tie[s % 2] = {first, e.pitches.front()};
        }
    }

    void texts() {
        const Stave& top = m_score->staves[1];
        int width = top.RightX - top.LeftX;
        words(1, "Sample Minuet", m_title, top.LeftX + width / 2 - 90, top.Ycoord - 110);
        words(1, "Made by Notavel 5", m_plain, top.RightX - 150, top.Ycoord - 70);
        words(1, "Moderato", m_words, top.LeftX + 10, top.Ycoord - 52);
        dynamic(1, kPianoGlyph);
        if (m_score->Nstaves() >= 3)
            words(3, "cresc.", m_words, top.LeftX + 300, m_score->staves[3].Ycoord + 34);
        if (m_score->Nstaves() >= 5) dynamic(5, kMezzoForteGlyph);
    }

    // A dynamic mark from the glyph set, below the first note of the treble stave, between the
    // staves of the system.
    void dynamic(int s, int glyph) {
        const Stave& st = m_score->staves[s];
        int x = st.RightX;
        for (int k = 1; k <= st.Nobjec; ++k)
            if (st.Objects[k].Type == ObjectType::Note) {
                x = st.Objects[k].X;
                break;
            }
        ScoreObject& o = add(s, ObjectType::Tilde, x, st.Ycoord + 38, glyph);
        o.tilde.Repeats = 0; // drawn once
    }

    // A text as the text mode stores it with hard spaces (character 30) between its words: one
    // object whose pieces of ten characters continue in further objects, so the words keep their
    // spacing whatever the font measures.
    void words(int s, const std::string& text, int fontNumber, int x, int y) {
        std::string joined = text;
        std::replace(joined.begin(), joined.end(), ' ', '\x1E');
        AppendTextPieces(m_score->staves[s], TextHead(ObjectType::Text, x, y, fontNumber), joined,
                         kSlots - 1);
    }

    struct TieEnd {
        int slot = 0;
        int pitch = 0;
    };

    int m_systems;
    std::unique_ptr<Score> m_score;
    RecordingDialogs m_ui;
    int m_title = 1;
    int m_words = 1;
    int m_plain = 1;
    TieEnd m_tie[2]; // waiting on the bass (0) and treble (1) stave of the system
};

int runSample(const Args& args) {
    if (!args.positional.empty() || args.value("-o").empty()) return UsageError("sample");
    int systems = 14;
    std::string why;
    if (!args.number("--systems", 1, 1000, systems, why)) return UsageError("sample", why);
    CliDialogs ui(args);
    std::unique_ptr<Score> score = SampleBuilder(systems).build();
    return SaveScore(args.value("-o"), *score, ui) ? kOk : kRefused;
}

const Register reg({"sample",
                    "-o OUT.nvl [--systems N]",
                    "write the demonstration score: a piano minuet over several pages",
                    {"-o", "--systems"},
                    runSample});

} // namespace
} // namespace nv::cli
