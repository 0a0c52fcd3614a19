/*
 * Builds a complete new score from the user's choices. CheckNewScoreChoices validates the choices,
 * and BuildNewScore fits the paper, orientation and stave size into the defaults and creates the
 * empty score. Builder then sizes the bars, packs them greedily into systems, stacks every
 * system's staves on one long first page, and fills each stave with its clef, key, time and
 * barlines. It adds the part names and credits, and finally tidies, measures, paginates and
 * numbers the bars. The lookup tables for ensembles, paper sizes and short part names, and the
 * key, tempo and time-signature text helpers, serve both the builder and the dialog that gathers
 * the choices.
 */
#include "editcore/new_score.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "layout/bars.h"
#include "layout/page_setup.h"
#include "layout/pagination.h"
#include "layout/spacing.h"
#include "model/encoding.h"
#include "model/extent.h"
#include "model/glyph_codes.h"
#include "model/strings.h"
#include "model/text.h"
#include "model/tidy.h"
#include "model/user_dialogs.h"

namespace nv::editcore {

namespace {

// General MIDI programs, counted from 1.
constexpr uint8_t kPiano = 1, kOrgan = 20, kGuitar = 25, kViolin = 41, kViola = 42, kCello = 43, kChoir = 53,
                  kVoice = 54, kFlute = 74;

// A single unjoined stave in treble clef. bass below is the same in bass clef.
constexpr StavePlan treble(std::string_view name, uint8_t instrument) {
    return {name, Treble, false, instrument, false, false, false};
}
constexpr StavePlan bass(std::string_view name, uint8_t instrument) {
    return {name, Bass, false, instrument, false, false, false};
}
// The two staves of a keyboard: braced, barlines through.
void addKeyboard(std::vector<StavePlan>& staves, std::string_view name, uint8_t instrument) {
    // Only the upper stave carries the name and the joining flags. The lower one ends the pair.
    staves.push_back({name, Treble, false, instrument, true, false, true});
    staves.push_back({"", Bass, false, instrument, false, false, false});
}
// Staves bracketed together from `first` to the last one added; `through` draws the barlines
// through them (instruments), else each stave keeps its own (voices, so that the words between
// them stay clear).
void bracket(std::vector<StavePlan>& staves, size_t first, bool through) {
    // Marks every stave from first up to the second-to-last, so the final stave ends the bracket.
    // For example, four voices from 0 mark staves 0, 1 and 2. A group of one stave is left
    // unmarked.
    for (size_t i = first; i + 1 < staves.size(); ++i) {
        staves[i].bracketNext = true;
        staves[i].barlineThrough = through;
    }
}

std::vector<Ensemble> makeEnsembles() {
    std::vector<Ensemble> list;
    list.push_back({"treble", "Solo line, treble clef", {treble("", kPiano)}});
    list.push_back({"bass", "Solo line, bass clef", {bass("", kPiano)}});
    list.push_back({"lead-sheet", "Lead sheet (melody and chord symbols)", {treble("", kPiano)}});
    list.push_back({"voice", "Voice", {treble("Voice", kVoice)}});
    {
        Ensemble e{"voice-piano", "Voice and piano", {treble("Voice", kVoice)}};
        addKeyboard(e.staves, "Piano", kPiano);
        list.push_back(std::move(e));
    }
    {
        Ensemble e{"satb",
                   "SATB choir (four staves)",
                   {treble("Soprano", kChoir),
                    treble("Alto", kChoir),
                    {"Tenor", Treble, true, kChoir, false, false, false},
                    bass("Bass", kChoir)}};
        bracket(e.staves, 0, false);
        list.push_back(std::move(e));
    }
    {
        // Hymn style: soprano and alto share the upper stave, tenor and bass the lower.
        Ensemble e{"satb-closed", "SATB choir (two staves)", {}};
        e.staves.push_back({"S.A.", Treble, false, kChoir, true, false, true});
        e.staves.push_back({"T.B.", Bass, false, kChoir, false, false, false});
        list.push_back(std::move(e));
    }
    {
        Ensemble e{"satb-piano",
                   "SATB choir and piano",
                   {treble("Soprano", kChoir),
                    treble("Alto", kChoir),
                    {"Tenor", Treble, true, kChoir, false, false, false},
                    bass("Bass", kChoir)}};
        // The bracket is applied before the piano is added, so the piano stays outside the choir's
        // bracket.
        bracket(e.staves, 0, false);
        addKeyboard(e.staves, "Piano", kPiano);
        list.push_back(std::move(e));
    }
    {
        Ensemble e{"piano", "Piano", {}};
        addKeyboard(e.staves, "", kPiano);
        list.push_back(std::move(e));
    }
    {
        Ensemble e{"organ", "Organ (manuals and pedals)", {}};
        addKeyboard(e.staves, "Manuals", kOrgan);
        e.staves.push_back(bass("Pedals", kOrgan));
        list.push_back(std::move(e));
    }
    list.push_back({"guitar", "Guitar", {{"", Treble, true, kGuitar, false, false, false}}});
    // These three ensembles differ only in their id, caption, part name, clef and instrument. Each
    // one is followed by a piano.
    for (auto [id, caption, name, clef, instrument] :
         {std::tuple{"violin-piano", "Violin and piano", "Violin", Treble, kViolin},
          std::tuple{"flute-piano", "Flute and piano", "Flute", Treble, kFlute},
          std::tuple{"cello-piano", "Cello and piano", "Cello", Bass, kCello}}) {
        Ensemble e{id, caption, {{name, static_cast<uint8_t>(clef), false, instrument, false, false, false}}};
        addKeyboard(e.staves, "Piano", kPiano);
        list.push_back(std::move(e));
    }
    {
        Ensemble e{"string-quartet",
                   "String quartet",
                   {treble("Violin I", kViolin),
                    treble("Violin II", kViolin),
                    {"Viola", Alto, false, kViola, false, false, false},
                    bass("Cello", kCello)}};
        bracket(e.staves, 0, true);
        list.push_back(std::move(e));
    }
    return list;
}

constexpr int kFirstY = 54;     // the first centre line on a page with nothing over it
constexpr int kStaveGap = 88;   // centre line to centre line within a system
constexpr int kBracedGap = 76;  // the two staves of a keyboard sit closer
constexpr int kSystemGap = 112; // from the last stave of a system to the first of the next
constexpr int kLeft = 17;       // where a stave starts, as on every new stave
constexpr int kMaxBarsInSystem = 6;
constexpr int kTitleSize = 20, kSubtitleSize = 14, kCreditSize = 11; // points

// Answers every dialog without showing it: show is silent, ask returns its fallback, and
// suppressible returns Ok. Font adding, pagination and bar numbering during building therefore
// never prompt the user.
class QuietDialogs : public UserDialogs {
public:
    void show(MsgKind, const std::string&) override {}
    Answer ask(MsgKind, const std::string&, Buttons, Answer fallback) override { return fallback; }
    Answer suppressible(int, int, bool, bool) override { return Answer::Ok; }
};

// The room a bar is given before anything is typed into it: enough for its beats at the
// spacing note entry steps by, so that typing rarely runs past the barline.
int naturalBarWidth(double crotchets) {
    // For example, 4/4 has 4 crotchets, giving 30 + 128 = 158. 2/4 gives 94. 3/8 has 1.5
    // crotchets, giving 78, which is raised to the minimum of 90.
    return std::max(90, static_cast<int>(std::lround(30 + 32 * crotchets)));
}

double crotchetsInBar(const NewScoreChoices& c) {
    // The bar's length in crotchets, for example 6/8 gives 3.0 and 2/2 gives 4.0.
    return c.timeNumerator * 4.0 / c.timeDenominator;
}

// Holds references to the choices, ensemble, font, metrics and score for a single run call. The
// other members are working values set while run works.
class Builder {
public:
    Builder(const NewScoreChoices& c, const Ensemble& e, const FontRecord& font, const GlyphMetrics& metrics,
            Score& score)
        : m_c(c), m_e(e), m_font(font), m_metrics(metrics), m_score(score) {}
    bool run(std::string& error);

private:
    int textUnits(int points) const {
        // Converts a point size to score units at 72 points to the inch. At 144 units an inch, 20
        // points gives 40 units.
        return static_cast<int>(std::lround(points * m_score.unitsPerInch() / 72.0));
    }
    // A little more than half an em a character: what a text is taken to be wide before it is
    // drawn, so that a centred title is near enough centred and nothing runs past the margin.
    int textWidth(const std::string& text, int points) const {
        return static_cast<int>(std::lround(0.55 * textUnits(points) * static_cast<double>(text.size())));
    }
    // A text of the score in pieces of ten characters, after the stave's objects.
    void addText(int s, const std::string& utf8, int points, uint8_t style, int x, int y);
    // The gap below a stave of the plan: closer when it is braced to the next one.
    int staveGapAfter(size_t row) const { return m_e.staves[row].braceNext ? kBracedGap : kStaveGap; }
    // The distance from the first centre line of a system to its last. For example, voice and
    // piano gives 88 + 76 = 164, and a single stave gives 0.
    int systemHeight() const {
        int h = 0;
        for (size_t r = 0; r + 1 < m_e.staves.size(); ++r) h += staveGapAfter(r);
        return h;
    }
    void placeCredits();
    void fillSystem(int firstStave, size_t firstBar, size_t lastBar, bool firstSystem, bool lastSystem);

    const NewScoreChoices& m_c;
    const Ensemble& m_e;
    const FontRecord& m_font; // the score's text font, at the sizes each text needs
    const GlyphMetrics& m_metrics;
    Score& m_score;
    QuietDialogs m_quiet;
    // Indexed by bar position: with a pickup, index 0 is the pickup and whole bar n is at index n.
    std::vector<int> m_barWidths; // the pickup (when there is one) and then every whole bar
    int m_right = 500;
    int m_indent = 0;      // the first system's, for the parts' names
    int m_laterIndent = 0; // the later systems', for their short names
    int m_headerRoom = 0;
};

// The text is converted to the score's code page first, and a text that converts to nothing adds
// nothing. It is cut to 100 characters. Its font is the score font at the given size and style,
// added to the score's font table.
void Builder::addText(int s, const std::string& utf8, int points, uint8_t style, int x, int y) {
    Stave& st = m_score.staves[s];
    std::string text = Utf8ToCp1252Lossy(utf8);
    if (text.empty()) return;
    if (text.size() > 100) text.resize(100);
    FontRecord f = m_font;
    f.Size = static_cast<uint16_t>(points);
    f.Style = style;
    const int font = m_score.fonts.AddFont(f, m_quiet);
    AppendTextPieces(st, TextHead(ObjectType::Text, x, y, font), text, kMaxEditObjects);
}

// first is the number of the system's first stave, and firstBar to lastBar are indexes into
// m_barWidths.
void Builder::fillSystem(int first, size_t firstBar, size_t lastBar, bool firstSystem, bool lastSystem) {
    StaveTable& staves = m_score.staves;
    const size_t rows = m_e.staves.size();
    const int left = kLeft + (firstSystem ? m_indent : m_laterIndent);
    // The clef, key and time stand where note entry would put them, each after the last by its
    // advance, and the first bar starts where the next note would go.
    const int grade = m_score.header.Spacing;
    const int clefX = left + 8;
    const int keyX = clefX + 24;
    // For example, with two sharps the time signature follows the key by 16 units plus the key
    // spacing. With no key, it takes the key's place.
    const int timeX = m_c.key ? keyX + 8 * std::abs(m_c.key) + SpacingTable(SpacingRow::Key, grade) : keyX;
    // Later systems have no time signature, so their first bar starts 6 units after where it would
    // stand.
    const int musicX = firstSystem ? timeX + SpacingTable(SpacingRow::Other, grade) : timeX + 6;
    int used = 0;
    for (size_t b = firstBar; b <= lastBar; ++b) used += m_barWidths[b];
    // The bars share the system's width; the last system keeps its bars' natural width when
    // stretching them would leave them wide and empty-looking.
    const int avail = m_right - musicX;
    // For example, with avail 600 and two 4/4 bars using 316 on the last system, 316 is below 420,
    // so the bars keep their natural width. On any other system they are stretched by 600/316.
    const double stretch = lastSystem && used < avail * 0.7 ? 1.0 : static_cast<double>(avail) / used;
    auto blank = [](ObjectType t, int x, int y) {
        ScoreObject o = EmptyObject();
        o.Type = t;
        o.X = static_cast<int16_t>(x);
        o.Y = static_cast<int16_t>(y);
        return o;
    };
    for (size_t r = 0; r < rows; ++r) {
        const int s = first + static_cast<int>(r);
        Stave& st = staves[s];
        const StavePlan& plan = m_e.staves[r];
        // Objects are numbered from slot 1, so k counts both the slot and the objects added.
        int k = 0;
        ScoreObject c = blank(ObjectType::Clef, clefX, st.Ycoord);
        c.clef.Clef = plan.clef;
        c.clef.OctaveDown = plan.octaveDown ? 1 : 0;
        c.Glyph = plan.clef;
        st.Objects[++k] = c;
        if (m_c.key != 0) {
            ScoreObject key = blank(ObjectType::Keysig, keyX, st.Ycoord);
            key.keysig.Key = static_cast<int8_t>(m_c.key);
            key.keysig.Naturals = m_score.header.KeysigNaturals ? 1 : 0;
            st.Objects[++k] = key;
        }
        if (firstSystem) {
            ScoreObject t = blank(ObjectType::Timesig, timeX, st.Ycoord);
            t.timesig.Numerator = static_cast<uint8_t>(m_c.timeNumerator);
            t.timesig.Denominator = static_cast<uint8_t>(m_c.timeDenominator);
            t.timesig.Display = static_cast<uint8_t>(m_c.timeDisplay);
            st.Objects[++k] = t;
        }
        double x = musicX;
        // x accumulates as a double so that rounding does not drift across bars. Each barline
        // stands at the rounded running total.
        for (size_t b = firstBar; b <= lastBar; ++b) {
            x += m_barWidths[b] * stretch;
            const bool end = lastSystem && b == lastBar;
            // The closing barline stands at the stave's end.
            const int barX = b == lastBar ? static_cast<int>(std::lround(x)) - (end ? 3 : 0)
                                          : static_cast<int>(std::lround(x));
            ScoreObject bar = blank(ObjectType::Barline, barX, st.Ycoord);
            // Only the score's final barline takes the closing style. It is set 3 units in.
            bar.barline.Style = end ? 5 : 0;
            st.Objects[++k] = bar;
        }
        // The stave ends at its last barline. On an unstretched last system, this is short of the
        // margin.
        st.RightX = static_cast<int16_t>(std::lround(x));
        st.Nobjec = static_cast<uint8_t>(k);
    }
    // The metronome mark over the first bar: the crotchet-equals sign and the number, which
    // playback reads as the tempo.
    if (firstSystem && m_c.tempo > 0) {
        Stave& st = staves[first];
        // The sign and the number are appended after the barlines, the number through addText.
        ScoreObject sign = blank(ObjectType::Tilde, musicX, st.Ycoord - 30);
        sign.Glyph = glyph::kCROTEQAL;
        st.Objects[++st.Nobjec] = sign;
        addText(first, std::to_string(m_c.tempo), 12, 0, musicX + 24, st.Ycoord - 44);
    }
}

// Stacks the credits downward from the headroom left above stave 1, and attaches them to stave 1.
void Builder::placeCredits() {
    const int y0 = m_score.staves[1].Ycoord;
    const int width = m_right - kLeft;
    auto fitted = [&](const std::string& text, int points, int room) {
        while (points > 6 && textWidth(text, points) > room) --points;
        return points;
    };
    int y = y0 - m_headerRoom;
    auto centred = [&](const std::string& utf8, int points, uint8_t style) {
        if (utf8.empty()) return;
        const std::string text = Utf8ToCp1252Lossy(utf8);
        points = fitted(text, points, width);
        // y drops by the text's height before the text is placed, and by a third of that after, as
        // the gap to the next line.
        y += textUnits(points);
        addText(1, utf8, points, style, kLeft + std::max(0, (width - textWidth(text, points)) / 2), y);
        y += textUnits(points) / 3;
    };
    centred(m_c.title, kTitleSize, fontstyle::Bold);
    centred(m_c.subtitle, kSubtitleSize, 0);
    // The composer at the right and the lyricist at the left share a line.
    if (!m_c.composer.empty() || !m_c.lyricist.empty()) {
        // When both names are given, each gets half the width less 8. Otherwise the one present
        // may use the whole width.
        const int half = m_c.composer.empty() || m_c.lyricist.empty() ? width : width / 2 - 8;
        y += textUnits(kCreditSize) + 4;
        if (!m_c.composer.empty()) {
            const std::string text = Utf8ToCp1252Lossy(m_c.composer);
            const int points = fitted(text, kCreditSize, half);
            // The composer is right-aligned on the margin. An estimate wider than the room still
            // starts no further left than kLeft.
            addText(1, m_c.composer, points, 0, std::max(kLeft, m_right - textWidth(text, points)), y);
        }
        if (!m_c.lyricist.empty()) {
            const std::string text = Utf8ToCp1252Lossy(m_c.lyricist);
            addText(1, m_c.lyricist, fitted(text, kCreditSize, half), 0, kLeft, y);
        }
    }
}

bool Builder::run(std::string& error) {
    const size_t rows = m_e.staves.size();
    m_right = MusicWidthUnits(m_score) - 5;
    const int pageHeight = MusicHeightUnits(m_score);

    // Names stand before the first system, which starts in from the margin by the longest.
    const bool named = std::count_if(m_e.staves.begin(), m_e.staves.end(),
                                     [](const StavePlan& p) { return !p.name.empty(); }) > 1;
    if (named)
        for (const StavePlan& p : m_e.staves) {
            // The first system is indented by the widest full name plus 12. Later systems are
            // indented by the widest short name plus 12.
            m_indent = std::max(m_indent, textWidth(std::string(p.name), m_font.Size) + 12);
            const std::string_view abbreviated = ShortPartName(p.name);
            if (!abbreviated.empty())
                m_laterIndent =
                    std::max(m_laterIndent, textWidth(std::string(abbreviated), m_font.Size) + 12);
        }
    // The indent is capped at a quarter of the stave width. Later systems are never indented more
    // than the first.
    m_indent = std::min(m_indent, (m_right - kLeft) / 4);
    m_laterIndent = std::min(m_laterIndent, m_indent);

    // The title area: each text's height and a gap, then room over the stave for the tempo.
    int credits = 0;
    if (!m_c.title.empty()) credits += textUnits(kTitleSize) * 4 / 3;
    if (!m_c.subtitle.empty()) credits += textUnits(kSubtitleSize) * 4 / 3;
    // The composer's line keeps clear of a first-time bar over the first system's last bar.
    if (!m_c.composer.empty() || !m_c.lyricist.empty()) credits += textUnits(kCreditSize) + 16;
    // With a title only, this is the title's height times 4/3, plus 16, plus 34 for the tempo
    // mark. With no credits, the first stave is not pushed down.
    m_headerRoom = credits ? credits + 16 + 34 : 0;

    // Bars: a pickup first when there is one, then the whole bars.
    const double crotchets = crotchetsInBar(m_c);
    // For example, a one-crotchet pickup in 4/4 is 16 + 32 * 4 * 1 / 4 = 48 units wide, and never
    // less than 40.
    if (m_c.pickup > 0)
        m_barWidths.push_back(
            std::max(40, static_cast<int>(std::lround(16 + 32 * crotchets * m_c.pickup /
                                                               std::max(1, m_c.timeNumerator)))));
    for (int b = 0; b < m_c.bars; ++b) m_barWidths.push_back(naturalBarWidth(crotchets));

    // Systems of as many bars as fit, never more than six.
    const int header = 8 + 24 + 8 * std::abs(m_c.key) + 2 * SpacingTable(SpacingRow::Other, 5);
    struct System {
        size_t first, last;
    };
    std::vector<System> systems;
    // Greedy packing: each system takes bars while they fit the available width, up to six bars,
    // or seven on a first system with a pickup. A single bar too wide for the room still gets a
    // system of its own.
    for (size_t b = 0; b < m_barWidths.size();) {
        const bool firstSystem = systems.empty();
        // For example, with 700 units available and 4/4 bars of 158, a system takes four bars
        // (632), since a fifth would need 790.
        const int avail = m_right - kLeft - header - (firstSystem ? m_indent + 20 : m_laterIndent);
        System sys{b, b};
        int used = m_barWidths[b];
        while (sys.last + 1 < m_barWidths.size() && used + m_barWidths[sys.last + 1] <= avail &&
               sys.last + 1 - sys.first <
                   static_cast<size_t>(kMaxBarsInSystem) + (firstSystem && m_c.pickup > 0 ? 1 : 0)) {
            used += m_barWidths[++sys.last];
        }
        systems.push_back(sys);
        b = sys.last + 1;
    }
    // For example, 40 bars in systems of four, for choir and piano with six staves each, needs 60
    // staves.
    const size_t total = systems.size() * rows;
    if (total > static_cast<size_t>(kMaxStaves)) {
        error = Message(msg::NsTooLarge, m_c.bars, total, kMaxStaves);
        return false;
    }

    // Every stave on one long first page; pagination then deals the systems out to pages.
    StaveTable& staves = m_score.staves;
    staves.resize(static_cast<int>(total));
    // y runs down past the page's end as needed.
    int y = kFirstY + m_headerRoom;
    for (size_t i = 0; i < systems.size(); ++i) {
        for (size_t r = 0; r < rows; ++r) {
            const int s = static_cast<int>(i * rows + r) + 1;
            const StavePlan& plan = m_e.staves[r];
            Stave& st = staves[s];
            InitStave(st);
            st.StaveName.set(Utf8ToCp1252Lossy(plan.name).substr(0, 21));
            st.InstrumentUp = st.InstrumentDown = plan.instrument;
            st.Ycoord = y;
            st.LeftX = static_cast<int16_t>(kLeft + (i == 0 ? m_indent : m_laterIndent));
            st.RightX = static_cast<int16_t>(m_right);
            st.Lines = 5;
            st.PageNum = 1;
            st.StaveIndex = static_cast<uint16_t>(s);
            // Staves are joined only within a system. The last row of each system joins nothing,
            // so the flags never reach into the next system.
            const bool joined = r + 1 < rows;
            st.JoinNext = joined ? 1 : 0;
            st.BraceNext = joined && plan.braceNext ? 1 : 0;
            st.BracketNext = joined && plan.bracketNext ? 1 : 0;
            // The bracket mark goes on every stave inside a bracket group: the ones that bracket
            // the next stave, and the one that closes the group.
            st.Bracket = plan.bracketNext || (r > 0 && m_e.staves[r - 1].bracketNext) ? 1 : 0;
            st.BarlineThrough = joined && (plan.barlineThrough || plan.braceNext) ? 1 : 0;
            if (m_score.header.PipeMusic) {
                st.Transpose = 1;
                st.ImpliedKey = 2;
            }
            if (joined) y += staveGapAfter(r);
        }
        y += kSystemGap;
    }
    // Filling needs every stave's Ycoord, so it runs only after all the staves are placed.
    for (size_t i = 0; i < systems.size(); ++i)
        fillSystem(static_cast<int>(i * rows) + 1, systems[i].first, systems[i].last, i == 0,
                   i + 1 == systems.size());

    // Each part's name before its staves on the first system, level with their middle; its
    // short name on the later systems.
    if (named)
        for (size_t i = 0; i < systems.size(); ++i)
            for (size_t r = 0; r < rows; ++r) {
                const StavePlan& plan = m_e.staves[r];
                const std::string_view name = i == 0 ? plan.name : ShortPartName(plan.name);
                // A stave with no name, or with no short name on later systems, gets no text.
                if (plan.name.empty() || name.empty()) continue;
                // Unnamed rows below a named one count as its part. This centres "Piano" between
                // the keyboard's two staves.
                size_t last = r;
                while (last + 1 < rows && m_e.staves[last + 1].name.empty()) ++last;
                const int s = static_cast<int>(i * rows + r) + 1;
                const int middle =
                    (staves[s].Ycoord + staves[static_cast<int>(i * rows + last) + 1].Ycoord) / 2;
                addText(s, std::string(name), m_font.Size, 0, kLeft, middle + 4);
            }
    // The finishing steps run over the whole score once every object is in place.
    placeCredits();
    for (int s = 1; s <= staves.Nstaves(); ++s) TidyStave(staves, s, false);
    ComputeAllExtents(m_score, m_metrics);
    staves.ComputePartLinks();
    Repaginate(m_score, pageHeight, m_quiet);
    RefreshBarNumbers(m_score, m_quiet);
    return true;
}

} // namespace

// Matches exact names only, so "Violin I" gets its own entry. Any other name gives an empty view,
// and run then shows no name on later systems.
std::string_view ShortPartName(std::string_view name) {
    // As players know them.
    static constexpr std::pair<std::string_view, std::string_view> kShort[] = {
        {"Voice", "V."},     {"Piano", "Pno."},      {"Soprano", "S."},        {"Alto", "A."},
        {"Tenor", "T."},     {"Bass", "B."},         {"S.A.", "S.A."},         {"T.B.", "T.B."},
        {"Manuals", "Man."}, {"Pedals", "Ped."},     {"Violin", "Vln."},       {"Flute", "Fl."},
        {"Cello", "Vc."},    {"Violin I", "Vln. I"}, {"Violin II", "Vln. II"}, {"Viola", "Va."},
    };
    for (const auto& [full, abbreviated] : kShort)
        if (name == full) return abbreviated;
    return {};
}

// The list is built on the first call and kept for the program's life, so pointers from
// FindEnsemble stay valid.
const std::vector<Ensemble>& Ensembles() {
    static const std::vector<Ensemble> list = makeEnsembles();
    return list;
}

// Searches by id in list order and returns null for an unknown id.
const Ensemble* FindEnsemble(std::string_view id) {
    for (const Ensemble& e : Ensembles())
        if (e.id == id) return &e;
    return nullptr;
}

// Widths and lengths in inches, given in portrait.
const std::vector<PaperSize>& PaperSizes() {
    static const std::vector<PaperSize> list = {
        {"A4", 8.27, 11.69}, {"Letter", 8.5, 11.0}, {"A3", 11.69, 16.54},
        {"A5", 5.83, 8.27},  {"Legal", 8.5, 14.0},  {"B4", 9.84, 13.90},
    };
    return list;
}

const PaperSize* FindPaper(std::string_view name) {
    for (const PaperSize& p : PaperSizes())
        if (p.name == name) return &p;
    return nullptr;
}

// Returns an empty string when every choice is valid, or the message for the first failing check.
// An empty paper keeps the default size, and a tempo or stave size of 0 means none or the default.
// For example, in 3/4 a pickup may be 0 to 2 beats.
std::string CheckNewScoreChoices(const NewScoreChoices& c) {
    if (!FindEnsemble(c.ensemble)) return Message(msg::NsUnknownEnsemble, c.ensemble);
    if (!c.paper.empty() && !FindPaper(c.paper)) return Message(msg::NsUnknownPaper, c.paper);
    if (c.key < -7 || c.key > 7) return std::string(MessageText(msg::NsKeyOutOfRange));
    static constexpr std::array kDenominators{1, 2, 4, 8, 16, 32, 64};
    if (c.timeNumerator < 1 || c.timeNumerator > 99 ||
        std::find(kDenominators.begin(), kDenominators.end(), c.timeDenominator) == kDenominators.end() ||
        c.timeDisplay < 0 || c.timeDisplay > 2)
        return std::string(MessageText(msg::NsTimeInvalid));
    if (c.pickup < 0 || c.pickup >= c.timeNumerator)
        return Message(msg::NsPickupTooLong, c.timeNumerator - 1, TimeSignatureText(c));
    if (c.bars < 1 || c.bars > kMaxNewScoreBars) return Message(msg::NsBarsOutOfRange, kMaxNewScoreBars);
    if (c.tempo != 0 && (c.tempo < 20 || c.tempo > 400))
        return std::string(MessageText(msg::NsTempoOutOfRange));
    if (c.staveInches != 0 && (c.staveInches < kMinStvSiz || c.staveInches > kMaxStvSiz))
        return std::string(MessageText(msg::NsStaveSizeOutOfRange));
    return {};
}

// On any error, returns null with the message in error.
std::unique_ptr<Score> BuildNewScore(const NewScoreChoices& choices, const NewScoreDefaults& defaults,
                                     const GlyphMetrics& metrics, std::string& error) {
    error = CheckNewScoreChoices(choices);
    if (!error.empty()) return nullptr;
    NewScoreDefaults d = defaults;
    if (const PaperSize* paper = FindPaper(choices.paper)) {
        // The paper's portrait sizes are laid into the defaults according to the defaults' own
        // orientation. SetOrientation then applies the orientation that was chosen.
        d.page.Width = d.page.Landscape ? paper->length : paper->width;
        d.page.Length = d.page.Landscape ? paper->width : paper->length;
    }
    SetOrientation(d.page, choices.landscape);
    if (choices.staveInches > 0) d.stvSiz = ClampStvSiz(choices.staveInches);
    std::unique_ptr<Score> score = NewScore(d);
    if (choices.tempo > 0) score->header.Tempo = static_cast<uint16_t>(choices.tempo);
    // The score's description (shown in the information window and the template list) is its
    // title.
    score->header.Description = Utf8ToCp1252Lossy(choices.title).substr(0, 63);
    // The ensemble was checked above, so the lookup cannot be null here.
    Builder builder(choices, *FindEnsemble(choices.ensemble), d.defaultFont, metrics, *score);
    if (!builder.run(error)) return nullptr;
    return score;
}

// Scans the stave's leading objects until the first barline or note, within the slot limit. It
// returns the furthest point reached after a clef or key by its advance, or after a time signature
// by the Other spacing step. A missing stave, or one with none of these objects, gives 0.
int FirstBarX(const Score& score, int s, const GlyphMetrics& metrics) {
    if (!score.staves.exists(s) || s < 1) return 0;
    const Stave& st = score.staves[s];
    int x = 0;
    for (int k = 1; k <= std::min<int>(st.Nobjec, kSlots - 1); ++k) {
        const ScoreObject& o = st.Objects[k];
        if (o.Type == ObjectType::Barline || o.Type == ObjectType::Note) break;
        if (o.Type == ObjectType::Clef || o.Type == ObjectType::Keysig)
            x = std::max(x, o.X + AdvanceAfter(o, score.header.Pulse, score.header.Spacing, metrics));
        else if (o.Type == ObjectType::Timesig)
            x = std::max<int>(x, o.X + SpacingTable(SpacingRow::Other, score.header.Spacing));
    }
    return x;
}

std::string KeyCaption(int key) {
    static constexpr std::array<const char*, 15> majors{"C flat", "G flat", "D flat", "A flat",  "E flat",
                                                        "B flat", "F",      "C",      "G",       "D",
                                                        "A",      "E",      "B",      "F sharp", "C sharp"};
    static constexpr std::array<const char*, 15> minors{
        "A flat", "E flat", "B flat",  "F",       "C",       "G",       "D",      "A",
        "E",      "B",      "F sharp", "C sharp", "G sharp", "D sharp", "A sharp"};
    // For example, key -3 is index 4, giving "E flat major / C minor (3 flats)". Key 1 gives "G
    // major / E minor (1 sharp)". Keys outside -7 to 7 give an empty string.
    if (key < -7 || key > 7) return {};
    const size_t i = static_cast<size_t>(key + 7);
    std::string pair = std::string(majors[i]) + " major / " + minors[i] + " minor";
    if (key == 0) return pair + " (no sharps or flats)";
    const int n = std::abs(key);
    return pair + " (" + std::to_string(n) + (key > 0 ? " sharp" : " flat") + (n > 1 ? "s)" : ")");
}

std::string_view TempoTerm(int perMinute) {
    static constexpr std::pair<int, std::string_view> kTerms[] = {
        {40, "Grave"},     {60, "Largo"},    {66, "Larghetto"}, {76, "Adagio"},  {108, "Andante"},
        {120, "Moderato"}, {156, "Allegro"}, {176, "Vivace"},   {200, "Presto"},
    };
    // Returns the term of the first threshold above the value. For example, 100 gives Andante,
    // since it is not below 76 but is below 108. Values of 200 and above give Prestissimo, and 0
    // or less gives an empty view.
    if (perMinute <= 0) return {};
    for (const auto& [below, term] : kTerms)
        if (perMinute < below) return term;
    return "Prestissimo";
}

// Surrounding spaces are ignored. C and C| set the common and cut time displays. Otherwise each
// side of the slash must be one or two digits, so " 6 / 8 " parses and "100/4" does not. The
// values are not range-checked here; CheckNewScoreChoices does that.
bool ParseTimeSignature(std::string_view text, NewScoreChoices& c) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text == "C" || text == "c") {
        c.timeNumerator = 4, c.timeDenominator = 4, c.timeDisplay = 1;
        return true;
    }
    if (text == "C|" || text == "c|") {
        c.timeNumerator = 2, c.timeDenominator = 2, c.timeDisplay = 2;
        return true;
    }
    const size_t slash = text.find('/');
    if (slash == std::string_view::npos) return false;
    auto number = [](std::string_view digits, int& out) {
        while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
        while (!digits.empty() && digits.back() == ' ') digits.remove_suffix(1);
        if (digits.empty() || digits.size() > 2) return false;
        out = 0;
        for (char ch : digits) {
            if (ch < '0' || ch > '9') return false;
            out = out * 10 + (ch - '0');
        }
        return true;
    };
    // Parsing works on a copy, so a failure leaves c unchanged, even when the numerator alone has
    // parsed.
    NewScoreChoices t = c;
    if (!number(text.substr(0, slash), t.timeNumerator) || !number(text.substr(slash + 1), t.timeDenominator))
        return false;
    t.timeDisplay = 0;
    c = t;
    return true;
}

// The inverse of ParseTimeSignature. Display 1 and 2 give the symbols, and any other value gives
// the numbers.
std::string TimeSignatureText(const NewScoreChoices& c) {
    if (c.timeDisplay == 1) return "C";
    if (c.timeDisplay == 2) return "C|";
    return std::to_string(c.timeNumerator) + "/" + std::to_string(c.timeDenominator);
}

} // namespace nv::editcore
