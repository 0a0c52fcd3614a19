#include "musicxml/reader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>

#include <pugixml.hpp>

#include "model/glyph_codes.h"
#include "playback/perform.h"

namespace nv::musicxml {

namespace {

constexpr int kMaxMeasures = 20000;
constexpr int kMaxRows = 64;
constexpr double kMaxMeasureLength = 256; // crotchets
constexpr size_t kMaxNotesPerRowMeasure = 2000;
// Elements and attributes of a document: each costs the parser some 40 to 64 bytes, so a
// document of millions of empty elements (a few bytes each, or a small compressed file) would
// cost gigabytes. Four million is some 400,000 notes, far more than a score can hold.
constexpr size_t kMaxMarkup = 4000000;

// An upper bound on the elements and attributes: every '<' and every '='.
size_t markupCount(const std::string& text) {
    size_t n = 0;
    for (char c : text) n += c == '<' || c == '=';
    return n;
}

// A number from text, or `fallback` when there is none; never infinite or NaN.
double number(const char* s, double fallback) {
    if (!s) return fallback;
    while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r') ++s;
    char* end = nullptr;
    double v = std::strtod(s, &end);
    if (end == s || !std::isfinite(v)) return fallback;
    return v;
}
int integer(const char* s, int fallback, int low, int high) {
    double v = number(s, fallback);
    if (v < low) return low;
    if (v > high) return high;
    return static_cast<int>(std::lround(v));
}
int integer(pugi::xml_node n, int fallback, int low, int high) {
    return n ? integer(n.child_value(), fallback, low, high) : fallback;
}
bool is(const char* a, const char* b) {
    return std::strcmp(a, b) == 0;
}

int typeCode(const char* t) {
    static const char* names[] = {"breve", "whole", "half", "quarter", "eighth", "16th", "32nd", "64th"};
    for (int i = 0; i < 8; ++i)
        if (is(t, names[i])) return i;
    if (is(t, "maxima") || is(t, "long")) return 0;
    if (is(t, "128th") || is(t, "256th") || is(t, "512th") || is(t, "1024th")) return 7;
    return -1;
}

int headCode(const char* h) {
    static const std::pair<const char*, int> heads[] = {
        {"x", 1},        {"cross", 1},      {"diamond", 2},           {"none", 4},
        {"slash", 5},    {"circle dot", 6}, {"circled", 6},           {"square", 7},
        {"circle-x", 8}, {"triangle", 9},   {"inverted triangle", 10}};
    for (const auto& [name, code] : heads)
        if (is(h, name)) return code;
    return 0;
}

struct PartState {
    double divisions = 1;
    int staves = 1;
    int firstRow = 0;
    // Voices met on each staff, in order: the first two are the stave's voices.
    std::vector<std::vector<std::string>> voices;
};

class Reader {
public:
    Reader(XScore& out) : m_out(out) {}
    bool run(const pugi::xml_document& doc, std::string& error);

private:
    void header(pugi::xml_node root);
    void impliedRepeatStarts();
    void endingsPlaybackFollows();
    void octaveClefs();
    void tempoChanges();
    void readPart(pugi::xml_node part, PartState& ps, size_t partIndex);
    void readMeasure(pugi::xml_node measure, PartState& ps, XMeasure& m, size_t partIndex);
    int rowOf(const PartState& ps, pugi::xml_node n) const {
        int staff = integer(n.child("staff"), 1, 1, ps.staves);
        return ps.firstRow + staff - 1;
    }
    void note(pugi::xml_node n, PartState& ps, XMeasure& m, double& cursor, double& lastStart,
              double& extent);
    void laterVoices(XMeasure& m);
    void impliedTuplets(XMeasure& m, const PartState& ps);
    // Notes of a stave's third and later voices in the measure being read, with their row.
    std::vector<std::pair<size_t, XNote>> m_later;
    void left(const std::string& what, int count = 1) { m_out.leftOut[what] += count; }

    XScore& m_out;
};

bool Reader::run(const pugi::xml_document& doc, std::string& error) {
    pugi::xml_node root = doc.child("score-partwise");
    if (!root) {
        if (doc.child("score-timewise"))
            error = "only partwise MusicXML is read (this is a timewise document)";
        else
            error = "its root element is not score-partwise";
        return false;
    }
    header(root);

    // Parts of the part list, in order; each gets rows for its staves once they are known.
    std::vector<std::string> ids;
    std::vector<std::string> names;
    std::vector<bool> namesShown;
    std::vector<std::string> shortNames;
    std::vector<int> programs;
    std::map<std::string, std::pair<int, bool>> openGroups;
    std::vector<std::pair<int, int>> groupRanges;
    std::vector<bool> groupBrace;
    for (pugi::xml_node n : root.child("part-list").children()) {
        if (is(n.name(), "score-part")) {
            ids.push_back(n.attribute("id").as_string());
            names.push_back(n.child_value("part-name"));
            namesShown.push_back(!is(n.child("part-name").attribute("print-object").as_string(), "no"));
            shortNames.push_back(is(n.child("part-abbreviation").attribute("print-object").as_string(), "no")
                                     ? std::string()
                                     : std::string(n.child_value("part-abbreviation")));
            programs.push_back(integer(n.child("midi-instrument").child("midi-program"), 0, 0, 128));
        } else if (is(n.name(), "part-group")) {
            std::string number = n.attribute("number").as_string("1");
            if (is(n.attribute("type").as_string(), "start")) {
                openGroups[number] = {static_cast<int>(ids.size()),
                                      is(n.child_value("group-symbol"), "brace")};
            } else if (openGroups.count(number)) {
                auto [first, brace] = openGroups[number];
                groupRanges.push_back({first, static_cast<int>(ids.size()) - 1});
                groupBrace.push_back(brace);
                openGroups.erase(number);
            }
        }
    }
    std::vector<pugi::xml_node> parts;
    for (pugi::xml_node p : root.children("part")) parts.push_back(p);
    if (parts.empty()) {
        error = "it holds no parts";
        return false;
    }
    if (parts.size() > static_cast<size_t>(kMaxRows)) {
        left("parts beyond the 64th", static_cast<int>(parts.size()) - kMaxRows);
        parts.resize(kMaxRows);
    }

    std::vector<PartState> states(parts.size());
    std::vector<std::pair<int, int>> partRows(parts.size());
    for (size_t i = 0; i < parts.size(); ++i) {
        // The staves of a part: the largest <staves> it declares.
        int staves = 1;
        for (pugi::xml_node meas : parts[i].children("measure"))
            for (pugi::xml_node at : meas.children("attributes"))
                staves = std::max(staves, integer(at.child("staves"), 1, 1, 8));
        if (static_cast<int>(m_out.rows.size()) + staves > kMaxRows) {
            left("parts beyond the 64th stave");
            states.resize(i);
            parts.resize(i);
            break;
        }
        states[i].staves = staves;
        states[i].firstRow = static_cast<int>(m_out.rows.size());
        states[i].voices.resize(static_cast<size_t>(staves));
        std::string id = parts[i].attribute("id").as_string();
        size_t listed = std::find(ids.begin(), ids.end(), id) - ids.begin();
        for (int s = 0; s < staves; ++s) {
            XRow row;
            if (listed < names.size()) {
                row.name = names[listed];
                row.nameShown = namesShown[listed];
                row.shortName = shortNames[listed];
                row.instrument = programs[listed];
            }
            row.braceNext = s + 1 < staves; // the staves of one instrument are braced
            row.staffOfPart = s;
            row.partStaves = staves;
            m_out.rows.push_back(row);
        }
        partRows[i] = {states[i].firstRow, static_cast<int>(m_out.rows.size()) - 1};
    }
    for (size_t g = 0; g < groupRanges.size(); ++g) {
        auto [a, b] = groupRanges[g];
        if (a < 0 || b < a || static_cast<size_t>(b) >= partRows.size()) continue;
        int first = partRows[static_cast<size_t>(a)].first, last = partRows[static_cast<size_t>(b)].second;
        for (int r = first; r <= last; ++r) {
            XRow& row = m_out.rows[static_cast<size_t>(r)];
            if (groupBrace[g]) {
                if (r < last) row.braceNext = true;
            } else {
                row.bracket = true;
                if (r < last) row.bracketNext = true;
            }
        }
    }

    for (size_t i = 0; i < parts.size(); ++i) readPart(parts[i], states[i], i);
    if (m_out.measures.empty()) {
        error = "it holds no measures";
        return false;
    }
    // Every measure lasts as long as its longest part.
    for (XMeasure& m : m_out.measures) {
        m.rows.resize(m_out.rows.size());
        if (m.length <= 0) m.length = 4;
    }
    endingsPlaybackFollows();
    impliedRepeatStarts();
    octaveClefs();
    tempoChanges();
    return true;
}

void Reader::tempoChanges() {
    // The first tempo is the piece's; each later one that changes it is a mark over the top stave
    // where it changes.
    int current = 0;
    for (XMeasure& m : m_out.measures) {
        std::stable_sort(m.tempi.begin(), m.tempi.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [time, bpm] : m.tempi) {
            if (!current && &m == &m_out.measures.front() && time < 1e-9) {
                m_out.tempo = current = bpm;
                continue;
            }
            if (!current) current = 120; // a piece that gives no tempo at its start plays at 120
            if (bpm == current || m.rows.empty()) continue;
            XDirection d;
            d.kind = XDirection::Tempo;
            d.time = time;
            d.tempo = current = bpm;
            m.rows[0].directions.push_back(d);
        }
    }
}

void Reader::octaveClefs() {
    // A stave whose clefs all sound an octave away (a tenor's treble clef with its 8 below) is
    // written as with the plain clef, the octave mark on the clef and the octave in the stave's
    // transposition. One that changes between an octave clef and a plain one keeps the pitches
    // and reports the marks.
    for (size_t r = 0; r < m_out.rows.size(); ++r) {
        std::set<int> octaves;
        for (const XMeasure& m : m_out.measures)
            if (r < m.rows.size())
                for (const XAttribute& a : m.rows[r].attributes)
                    if (a.kind == XAttribute::Clef) octaves.insert(a.value1 == 4 ? 0 : a.value2);
        if (octaves.size() > 1) {
            int marks = 0;
            for (XMeasure& m : m_out.measures)
                if (r < m.rows.size())
                    for (XAttribute& a : m.rows[r].attributes)
                        if (a.kind == XAttribute::Clef && a.value2) ++marks, a.value2 = 0;
            left("octave marks of clefs", marks);
            continue;
        }
        const int k = octaves.empty() ? 0 : *octaves.begin();
        if (!k) continue;
        m_out.rows[r].clefOctave = k;
        m_out.rows[r].transpose = std::clamp(m_out.rows[r].transpose + 12 * k, -127, 127);
        for (XMeasure& m : m_out.measures)
            if (r < m.rows.size())
                for (XNote& n : m.rows[r].notes)
                    if (!n.rest) n.octave -= k;
    }
}

void Reader::endingsPlaybackFollows() {
    // Endings as readers play them, written so that playback follows them: a later ending with
    // no ending before it (its first bracket left out, or only stopped) plays like the bars
    // around it and is left out; a first ending closed by a repeat with no ending after it gets
    // the second its next bar implies (the bar played instead of it on the way through).
    int lastStop = 0; // the number of the ending that stopped at the bar before, 0 none
    bool open = false;
    for (size_t i = 0; i < m_out.measures.size(); ++i) {
        XMeasure& m = m_out.measures[i];
        if (m.endingStart > 1 && lastStop == 0 && !open) {
            left("second-time brackets without a first");
            // Its bars lose the bracket: up to the bar that stops it.
            size_t j = i;
            while (j < m_out.measures.size() && !m_out.measures[j].endingStop &&
                   (j == i || !m_out.measures[j].endingStart))
                ++j;
            if (j < m_out.measures.size() && !(j > i && m_out.measures[j].endingStart))
                m_out.measures[j].endingStop = 0;
            m.endingStart = 0;
        }
        if (m.endingStart) open = true;
        if (m.endingStop && !open) m.endingStop = 0; // a stop with no start
        if (m.endingStop) open = false;
        const int stopped = m.endingStop;
        if (stopped == 1 && m.rightStyle == 3 && i + 1 < m_out.measures.size() &&
            !m_out.measures[i + 1].endingStart) {
            XMeasure& next = m_out.measures[i + 1];
            next.endingStart = 2;
            if (!next.endingStop) next.endingStop = 2, next.endingClosed = false;
        }
        lastStop = stopped;
    }
}

void Reader::impliedRepeatStarts() {
    // A repeat end with no start of its own goes back to the start of its section: the piece's
    // start (which counts as a repeat start) or the bar after the last repeat end. That bar gets
    // the start the writer left implied. A repeat end inside a later ending ("|1 A :|2 B :|3 C")
    // repeats the same section again and needs none.
    bool open = true;         // the piece's start
    bool endingsGoOn = false; // the last repeat end closed an ending, and endings follow it
    bool inEnding = false;
    size_t afterEnd = 0;
    for (size_t i = 0; i < m_out.measures.size(); ++i) {
        XMeasure& m = m_out.measures[i];
        if (m.repeatForward) open = true;
        if (m.endingStart) inEnding = true;
        if (!inEnding) endingsGoOn = false;
        if (m.rightStyle == 3) {
            if (!open && !endingsGoOn) m_out.measures[afterEnd].repeatForward = true;
            open = false;
            endingsGoOn = inEnding;
            afterEnd = i + 1;
        }
        if (m.endingStop) inEnding = false;
    }
}

void Reader::header(pugi::xml_node root) {
    // The work's title over the movement's; a movement of a named work is its subtitle.
    m_out.title = root.child("work").child_value("work-title");
    m_out.subtitle = root.child_value("movement-title");
    if (m_out.title.empty() || m_out.title == m_out.subtitle)
        m_out.title = m_out.subtitle, m_out.subtitle.clear();
    for (pugi::xml_node c : root.child("identification").children("creator")) {
        if (is(c.attribute("type").as_string(), "composer") && m_out.composer.empty())
            m_out.composer = c.child_value();
        if ((is(c.attribute("type").as_string(), "lyricist") ||
             is(c.attribute("type").as_string(), "poet")) &&
            m_out.lyricist.empty())
            m_out.lyricist = c.child_value();
    }
    // What only the page's credits name.
    for (pugi::xml_node cr : root.children("credit")) {
        const std::string type = cr.child_value("credit-type");
        std::string words;
        for (pugi::xml_node w : cr.children("credit-words")) {
            if (!words.empty()) words += ' ';
            words += w.child_value();
        }
        std::string* field = type == "title"      ? &m_out.title
                             : type == "subtitle" ? &m_out.subtitle
                             : type == "composer" ? &m_out.composer
                             : type == "lyricist" ? &m_out.lyricist
                                                  : nullptr;
        if (field && field->empty() && words.find('\n') == std::string::npos) *field = words;
    }
    if (m_out.subtitle == m_out.title) m_out.subtitle.clear();
    pugi::xml_node def = root.child("defaults");
    double mm = number(def.child("scaling").child_value("millimeters"), 0);
    double tenths = number(def.child("scaling").child_value("tenths"), 0);
    if (mm > 0 && tenths > 0) {
        m_out.staveInches = std::clamp(mm / 25.4 * 40 / tenths, 0.1, 1.0);
        double inchesPerTenth = mm / 25.4 / tenths;
        pugi::xml_node pl = def.child("page-layout");
        auto len = [&](pugi::xml_node n, const char* name) {
            return std::clamp(number(n.child_value(name), 0) * inchesPerTenth, 0.0, 100.0);
        };
        m_out.pageWidth = len(pl, "page-width");
        m_out.pageHeight = len(pl, "page-height");
        pugi::xml_node mg = pl.child("page-margins");
        m_out.leftMargin = len(mg, "left-margin");
        m_out.rightMargin = len(mg, "right-margin");
        m_out.topMargin = len(mg, "top-margin");
        m_out.bottomMargin = len(mg, "bottom-margin");
    }
}

void Reader::readPart(pugi::xml_node part, PartState& ps, size_t partIndex) {
    size_t index = 0;
    for (pugi::xml_node measure : part.children("measure")) {
        if (index >= static_cast<size_t>(kMaxMeasures)) {
            left("measures beyond the 20000th");
            break;
        }
        if (index >= m_out.measures.size()) m_out.measures.emplace_back();
        XMeasure& m = m_out.measures[index++];
        m.rows.resize(m_out.rows.size());
        readMeasure(measure, ps, m, partIndex);
    }
}

void Reader::note(pugi::xml_node n, PartState& ps, XMeasure& m, double& cursor, double& lastStart,
                  double& extent) {
    XNote x;
    const int row = rowOf(ps, n);
    x.grace = static_cast<bool>(n.child("grace"));
    x.slash = is(n.child("grace").attribute("slash").as_string(), "yes");
    x.chord = static_cast<bool>(n.child("chord"));
    x.cue = n.child("cue") || is(n.child("type").attribute("size").as_string(), "cue");
    double dur = number(n.child_value("duration"), 0);
    dur = std::clamp(dur / ps.divisions, 0.0, kMaxMeasureLength);
    if (x.grace) dur = 0;
    x.start = x.chord ? lastStart : cursor;
    x.length = dur;
    if (!x.chord) {
        lastStart = cursor;
        cursor = std::min(cursor + dur, kMaxMeasureLength);
        extent = std::max(extent, cursor);
    }
    if (pugi::xml_node r = n.child("rest")) {
        x.rest = true;
        x.measureRest = is(r.attribute("measure").as_string(), "yes");
    } else {
        pugi::xml_node p = n.child("pitch");
        const char* stepText = p ? p.child_value("step") : nullptr;
        int octave = p ? integer(p.child("octave"), 4, 0, 9) : 4;
        double alter = p ? number(p.child_value("alter"), 0) : 0;
        if (!p) {
            // Unpitched notes stand where they are displayed.
            pugi::xml_node u = n.child("unpitched");
            stepText = u.child_value("display-step");
            octave = integer(u.child("display-octave"), 4, 0, 9);
            left("unpitched notes (written at their display position)");
        }
        static const char* steps = "CDEFGAB";
        const char* at = stepText && *stepText
                             ? std::strchr(steps, std::toupper(static_cast<unsigned char>(stepText[0])))
                             : nullptr;
        x.step = at ? static_cast<int>(at - steps) : 0;
        x.octave = octave;
        if (alter != std::round(alter)) left("microtonal alterations (rounded)");
        x.alter = std::clamp(static_cast<int>(std::lround(alter)), -2, 2);
    }
    x.type = typeCode(n.child_value("type"));
    for (pugi::xml_node d : n.children("dot")) {
        (void)d;
        if (x.dots < 3) ++x.dots;
    }
    if (pugi::xml_node tm = n.child("time-modification")) {
        x.actual = integer(tm.child("actual-notes"), 0, 0, 63);
        x.normal = integer(tm.child("normal-notes"), 0, 0, 63);
        if (!x.actual || !x.normal) x.actual = x.normal = 0;
        x.normalType = typeCode(tm.child_value("normal-type"));
    }
    for (pugi::xml_node t : n.children("tie")) {
        if (is(t.attribute("type").as_string(), "start")) x.tieStart = true;
        if (is(t.attribute("type").as_string(), "stop")) x.tieStop = true;
    }
    for (pugi::xml_node b : n.children("beam")) {
        if (b.attribute("number").as_int(1) != 1) continue;
        const char* v = b.child_value();
        x.beam = is(v, "begin") ? 1 : is(v, "continue") ? 2 : is(v, "end") ? 3 : 0;
    }
    const char* stem = n.child_value("stem");
    x.stem = is(stem, "up") ? 0 : is(stem, "down") ? 1 : -1;
    x.head = headCode(n.child_value("notehead"));
    if (x.head == 0 && is(n.child("notehead").attribute("filled").as_string(), "no") && x.type >= 3)
        x.head = 3;
    for (pugi::xml_node nt : n.children("notations")) {
        for (pugi::xml_node t : nt.children("tied")) {
            if (is(t.attribute("type").as_string(), "start")) x.tieStart = true;
            if (is(t.attribute("type").as_string(), "stop")) x.tieStop = true;
        }
        for (pugi::xml_node a : nt.child("articulations").children()) {
            bool below = is(a.attribute("placement").as_string(), "below");
            (void)below;
            if (is(a.name(), "tenuto"))
                x.emphasis = 1;
            else if (is(a.name(), "accent"))
                x.emphasis = 2;
            else if (is(a.name(), "strong-accent"))
                x.emphasis = 3;
            else if (is(a.name(), "staccato"))
                x.stacc = 1;
            else if (is(a.name(), "staccatissimo") || is(a.name(), "spiccato"))
                x.stacc = 2;
            else
                left("articulations of other kinds");
        }
        pugi::xml_node tr = nt.child("ornaments").child("tremolo");
        const char* trType = tr.attribute("type").as_string("single");
        if (tr && !is(trType, "unmeasured")) x.tremolo = integer(tr.child_value(), 1, 1, 4);
        if (tr && (is(trType, "start") || is(trType, "stop")))
            x.tremoloPair = is(trType, "start") ? 1 : 2;
        else if (tr && !is(trType, "single"))
            left("unmeasured tremolos");
        for (pugi::xml_node sl : nt.children("slur")) {
            const int number = integer(sl.attribute("number").as_string("1"), 1, 1, 16);
            const std::string type = sl.attribute("type").as_string();
            if (type == "start") {
                x.slurStarts.push_back(number);
                x.slurAbove = is(sl.attribute("placement").as_string(), "above") ||
                              is(sl.attribute("orientation").as_string(), "over");
            } else if (type == "stop") {
                x.slurStops.push_back(number);
            }
        }
        if (pugi::xml_node f = nt.child("fermata")) {
            x.fermata = true;
            x.fermataBelow = is(f.attribute("type").as_string(), "inverted");
        }
        if (nt.child("ornaments").child("trill-mark")) x.trill = true;
        for (pugi::xml_node t : nt.children("tuplet")) {
            const std::string type = t.attribute("type").as_string();
            x.tupletMarked = true;
            if (type == "stop") x.tupletStop = true;
            // A tuplet whose notations are not printed shows no number.
            if (type != "start" || is(t.attribute("show-number").as_string(), "none") ||
                is(nt.attribute("print-object").as_string(), "no") ||
                is(t.attribute("print-object").as_string(), "no"))
                continue;
            const int shown = integer(t.child("tuplet-actual").child("tuplet-number"), 0, 0, 99);
            x.tuplet = shown ? shown : x.actual;
        }
    }
    for (pugi::xml_node l : n.children("lyric")) {
        XNote::Lyric lyric;
        lyric.verse = integer(l.attribute("number").as_string("1"), 1, 1, 8);
        for (pugi::xml_node t : l.children("text")) lyric.text += t.child_value();
        const std::string syllabic = l.child_value("syllabic");
        lyric.hyphenAfter = syllabic == "begin" || syllabic == "middle";
        if (lyric.text.empty()) continue;
        if (x.lyrics.size() >= 8) {
            left("lyrics beyond the eighth verse of a note");
            continue;
        }
        x.lyrics.push_back(std::move(lyric));
    }

    // What the file does not draw only keeps its voice's time (the rests that fill the voice's
    // gaps are not drawn either). A note not drawn that sounds (a written-out ornament, say) has
    // no place in the score: a note that is not drawn does not sound here.
    if (is(n.attribute("print-object").as_string(), "no")) {
        if (!x.rest && !x.grace && !x.cue) left("notes not drawn (their time is kept; they do not sound)");
        return;
    }
    // The stave's first two voices are kept; later ones are placed in them when the measure ends.
    std::string voice = n.child_value("voice");
    auto& seen = ps.voices[static_cast<size_t>(row - ps.firstRow)];
    size_t v = std::find(seen.begin(), seen.end(), voice) - seen.begin();
    if (v == seen.size()) seen.push_back(voice);
    if (v >= 2) {
        // Placed once the measure's first two voices are known.
        x.voice = 3;
        m_later.push_back({static_cast<size_t>(row), x});
        return;
    }
    x.voice = static_cast<int>(v) + 1;
    auto& notes = m.rows[static_cast<size_t>(row)].notes;
    // A chord whose notes stand on two staves: the first of them on this stave is the chord's
    // note here, which takes the voice's time (else the voice would wait for a note it never
    // gets and play the rest of the bar late).
    if (x.chord && !x.grace && std::none_of(notes.begin(), notes.end(), [&](const XNote& o) {
            return o.voice == x.voice && !o.grace && !o.rest && std::fabs(o.start - x.start) < 1e-9;
        }))
        x.chord = false;
    if (notes.size() >= kMaxNotesPerRowMeasure) {
        left("notes beyond 2000 in one measure");
        return;
    }
    notes.push_back(x);
}

void Reader::readMeasure(pugi::xml_node measure, PartState& ps, XMeasure& m, size_t partIndex) {
    double cursor = 0, lastStart = 0, extent = 0;
    for (auto& v : ps.voices) v.clear();
    for (pugi::xml_node n : measure.children()) {
        const char* name = n.name();
        if (is(name, "note")) {
            note(n, ps, m, cursor, lastStart, extent);
        } else if (is(name, "backup")) {
            cursor = std::max(0.0, cursor - std::clamp(number(n.child_value("duration"), 0) / ps.divisions,
                                                       0.0, kMaxMeasureLength));
        } else if (is(name, "forward")) {
            cursor = std::min(kMaxMeasureLength,
                              cursor + std::clamp(number(n.child_value("duration"), 0) / ps.divisions, 0.0,
                                                  kMaxMeasureLength));
            extent = std::max(extent, cursor);
        } else if (is(name, "attributes")) {
            if (pugi::xml_node d = n.child("divisions")) {
                double div = number(d.child_value(), 1);
                ps.divisions = div >= 1e-6 && div <= 1e9 ? div : 1;
            }
            for (pugi::xml_node k : n.children("key")) {
                XAttribute a;
                a.time = cursor;
                a.kind = XAttribute::Key;
                a.value1 = integer(k.child("fifths"), 0, -7, 7);
                // A key that is not drawn leaves the notes their own accidentals.
                if (is(k.attribute("print-object").as_string(), "no")) a.value1 = 0;
                int staff = k.attribute("number").as_int(0);
                for (int s = 1; s <= ps.staves; ++s)
                    if (staff == 0 || staff == s)
                        m.rows[static_cast<size_t>(ps.firstRow + s - 1)].attributes.push_back(a);
            }
            for (pugi::xml_node t : n.children("time")) {
                XAttribute a;
                a.time = cursor;
                a.kind = XAttribute::Time;
                a.value1 = integer(t.child("beats"), 4, 1, 99);
                a.value2 = integer(t.child("beat-type"), 4, 1, 64);
                const char* sym = t.attribute("symbol").as_string();
                if (is(sym, "common")) a.display = 1, a.value1 = a.value2 = 4;
                if (is(sym, "cut")) a.display = 2, a.value1 = a.value2 = 4;
                if (is(sym, "single-number")) a.display = 3;
                if (t.child("senza-misura")) continue;
                // A hidden time signature only gives an irregular bar its length, which the
                // notes of the bar already give.
                if (is(t.attribute("print-object").as_string(), "no")) continue;
                for (int s = 1; s <= ps.staves; ++s)
                    m.rows[static_cast<size_t>(ps.firstRow + s - 1)].attributes.push_back(a);
            }
            for (pugi::xml_node c : n.children("clef")) {
                // A clef that is not drawn is not followed: the notes stand by the clef in sight.
                if (is(c.attribute("print-object").as_string(), "no")) continue;
                XAttribute a;
                a.time = cursor;
                a.kind = XAttribute::Clef;
                const char* sign = c.child_value("sign");
                int line = integer(c.child("line"), 0, 0, 6);
                if (is(sign, "F"))
                    a.value1 = 1;
                else if (is(sign, "C"))
                    a.value1 = line == 4 ? 3 : 2;
                else
                    a.value1 = 0;
                if (is(sign, "percussion")) a.value1 = 4;
                a.value2 = integer(c.child("clef-octave-change"), 0, -2, 2);
                int staff = integer(c.attribute("number").as_string("1"), 1, 1, ps.staves);
                m.rows[static_cast<size_t>(ps.firstRow + staff - 1)].attributes.push_back(a);
            }
            if (pugi::xml_node tr = n.child("transpose")) {
                int t = integer(tr.child("chromatic"), 0, -24, 24) +
                        12 * integer(tr.child("octave-change"), 0, -4, 4);
                for (int s = 0; s < ps.staves; ++s)
                    m_out.rows[static_cast<size_t>(ps.firstRow + s)].transpose = std::clamp(t, -127, 127);
            }
            for (pugi::xml_node sd : n.children("staff-details")) {
                int lines = integer(sd.child("staff-lines"), 5, 0, 9);
                int staff = sd.attribute("number").as_int(1);
                if (staff >= 1 && staff <= ps.staves)
                    m_out.rows[static_cast<size_t>(ps.firstRow + staff - 1)].lines = lines == 1 ? 1 : 5;
            }
        } else if (is(name, "direction") || is(name, "sound")) {
            pugi::xml_node snd = is(name, "sound") ? n : n.child("sound");
            if (snd && snd.attribute("tempo")) {
                const double bpm = number(snd.attribute("tempo").as_string(), 0);
                if (bpm >= 1) m.tempi.push_back({cursor, std::min(999, static_cast<int>(std::lround(bpm)))});
            } else if (pugi::xml_node mt = n.child("direction-type").child("metronome")) {
                // A mark without its sound: its beat in crotchets, dotted or not.
                const int unit = typeCode(mt.child_value("beat-unit"));
                double beat = unit >= 0 ? 8.0 / (1 << unit) : 0;
                if (mt.child("beat-unit-dot")) beat *= 1.5;
                const double perMinute = number(mt.child_value("per-minute"), 0);
                if (beat > 0 && perMinute >= 1)
                    m.tempi.push_back(
                        {cursor, std::clamp(static_cast<int>(std::lround(perMinute * beat)), 1, 999)});
            }
            if (!is(name, "direction")) continue;
            int row = rowOf(ps, n);
            XDirection d;
            d.time = cursor;
            d.below = is(n.attribute("placement").as_string(), "below");
            // Signs that send the performance elsewhere stand once, over the top stave, where
            // playback reads them: D.C., D.S., Fine and To Coda as their words, segno and coda as
            // their signs.
            {
                int nav = 0;
                std::string words;
                for (pugi::xml_node w : n.children("direction-type"))
                    if (pugi::xml_node t = w.child("words")) words += t.child_value();
                nav = NavigationOfText(words);
                if (!nav && snd) {
                    if (snd.attribute("dacapo")) nav = DaCapo;
                    if (snd.attribute("dalsegno")) nav = DalSegno;
                    if (snd.attribute("fine")) nav = Fine;
                    if (snd.attribute("tocoda")) nav = ToCoda;
                }
                int sign = 0;
                for (pugi::xml_node w : n.children("direction-type")) {
                    if (w.child("segno")) sign = glyph::kSEGNO2;
                    if (w.child("coda")) sign = glyph::kSEGNO1;
                }
                if (nav || sign) {
                    const int key = sign ? 100 + sign : nav;
                    const bool placed = std::any_of(m.signs.begin(), m.signs.end(), [&](const auto& p) {
                        return std::fabs(p.first - cursor) < 1e-6 && p.second == key;
                    });
                    if (placed) continue; // written again by a lower part
                    m.signs.push_back({cursor, key});
                    if (nav && NavigationOfText(words) != nav) {
                        static const char* const kWords[] = {"", "D.C.", "D.S.", "Fine", "", "To Coda"};
                        d.kind = XDirection::Words;
                        d.text = nav < 6 ? kWords[nav] : "";
                        if (!d.text.empty()) m.rows[0].directions.push_back(d);
                    }
                    if (sign) {
                        XDirection g = d;
                        g.kind = XDirection::Sign;
                        g.glyph = sign;
                        m.rows[0].directions.push_back(g);
                    }
                    if (!words.empty()) {
                        d.kind = XDirection::Words;
                        d.text = words;
                        m.rows[0].directions.push_back(d);
                    }
                    continue;
                }
            }
            for (pugi::xml_node dt : n.children("direction-type")) {
                for (pugi::xml_node c : dt.children()) {
                    // What is not drawn is left out (a tempo it gives is read above).
                    if (is(c.attribute("print-object").as_string(), "no")) continue;
                    if (is(c.name(), "words")) {
                        d.kind = XDirection::Words;
                        d.text = c.child_value();
                        if (!d.text.empty()) m.rows[static_cast<size_t>(row)].directions.push_back(d);
                    } else if (is(c.name(), "dynamics")) {
                        for (pugi::xml_node dyn : c.children()) {
                            d.kind = XDirection::Dynamic;
                            d.text = dyn.name();
                            m.rows[static_cast<size_t>(row)].directions.push_back(d);
                        }
                    } else if (is(c.name(), "wedge")) {
                        const char* t = c.attribute("type").as_string();
                        d.kind = is(t, "stop") ? XDirection::WedgeStop : XDirection::WedgeStart;
                        d.crescendo = is(t, "crescendo");
                        if (is(t, "stop") || is(t, "crescendo") || is(t, "diminuendo"))
                            m.rows[static_cast<size_t>(row)].directions.push_back(d);
                    } else if (is(c.name(), "metronome")) {
                        // Its tempo is read above.
                    } else if (is(c.name(), "octave-shift")) {
                        if (!is(c.attribute("type").as_string(), "stop"))
                            left("octave signs (the notes are written at pitch)");
                    } else {
                        left(std::string("directions of other kinds (") + c.name() + ")");
                    }
                }
            }
        } else if (is(name, "barline")) {
            const bool atLeft = is(n.attribute("location").as_string("right"), "left");
            const char* style = n.child_value("bar-style");
            const char* repeat = n.child("repeat").attribute("direction").as_string();
            if (partIndex == 0) {
                if (atLeft) {
                    if (is(repeat, "forward")) m.repeatForward = true;
                } else {
                    if (is(repeat, "backward")) {
                        m.rightStyle = 3;
                        m.repeatTimes =
                            integer(n.child("repeat").attribute("times").as_string("2"), 2, 2, 99);
                    } else if (is(style, "light-light"))
                        m.rightStyle = 1;
                    else if (is(style, "light-heavy"))
                        m.rightStyle = 5;
                    else if (is(style, "dotted") || is(style, "dashed"))
                        m.rightStyle = 6;
                    else if (is(style, "short") || is(style, "tick"))
                        m.rightStyle = 8;
                    else if (is(style, "none"))
                        m.rightStyle = -1;
                }
                if (pugi::xml_node e = n.child("ending")) {
                    int numberOf = integer(e.attribute("number").as_string("1"), 1, 1, 9);
                    const char* t = e.attribute("type").as_string();
                    if (is(t, "start")) {
                        m.endingStart = numberOf;
                        for (const char* c = e.attribute("number").as_string("1"); *c; ++c)
                            if (*c != ' ') m.endingNumbers += *c;
                    } else {
                        m.endingStop = numberOf;
                        m.endingClosed = is(t, "stop");
                    }
                }
            }
        } else if (is(name, "print")) {
            if (partIndex == 0) {
                if (is(n.attribute("new-system").as_string(), "yes")) m.newSystem = true;
                if (is(n.attribute("new-page").as_string(), "yes")) m.newPage = true;
            }
        } else if (is(name, "harmony")) {
            left("chord symbols");
        } else if (is(name, "figured-bass")) {
            left("figured bass");
        }
    }
    m.length = std::max(m.length, extent);
    impliedTuplets(m, ps);
    laterVoices(m);
}

// Tuplets that a file gives only by their notes' time modification, with no tuplet marks in the
// voice, show their number as marked ones do: a run of notes and rests of one ratio, a:n, is a
// tuplet once it fills the time of n notes of its value (the normal type the file names, else
// the shortest written value of the run so far), and shows a. A run broken before that (another
// ratio, a plain note, a gap) shows nothing.
void Reader::impliedTuplets(XMeasure& m, const PartState& ps) {
    for (int s = 0; s < ps.staves; ++s) {
        std::vector<XNote>& notes = m.rows[static_cast<size_t>(ps.firstRow + s)].notes;
        for (int v = 1; v <= 2; ++v) {
            std::vector<XNote*> voice;
            bool marked = false;
            for (XNote& n : notes) {
                if (n.voice != v) continue;
                marked = marked || n.tupletMarked || n.tuplet;
                if (!n.chord && !n.grace) voice.push_back(&n);
            }
            if (marked) continue;
            std::stable_sort(voice.begin(), voice.end(),
                             [](const XNote* a, const XNote* b) { return a->start < b->start - 1e-9; });
            XNote* first = nullptr;
            double sum = 0, unit = 0;
            for (XNote* n : voice) {
                if (first && (n->actual != first->actual || n->normal != first->normal ||
                              std::fabs(n->start - (first->start + sum)) > 1e-6))
                    first = nullptr;
                // The time modification of a two-note tremolo's chords is no tuplet.
                if (!n->actual || n->actual == n->normal || n->type < 0 || n->tremoloPair) {
                    first = nullptr;
                    continue;
                }
                if (!first) first = n, sum = 0, unit = 0;
                const double written = 8.0 / (1 << std::clamp(n->type, 0, 7));
                unit = n->normalType >= 0 ? 8.0 / (1 << n->normalType)
                       : unit > 0         ? std::min(unit, written)
                                          : written;
                sum += n->length;
                // The span only shrinks as the run goes on: past it, the run is no tuplet.
                const double span = n->normal * unit;
                if (std::fabs(sum - span) < 1e-6) {
                    first->tuplet = first->actual;
                    n->tupletStop = true;
                    first = nullptr;
                } else if (sum > span + 1e-6) {
                    first = nullptr;
                }
            }
        }
    }
}

// Rests of plain values that fill from `from` to `to`, largest first: onset and value code of each.
std::vector<std::pair<double, int>> plainRests(double from, double to) {
    std::vector<std::pair<double, int>> out;
    for (int c = 0; c <= 7 && to - from > 1e-6;) {
        const double value = 8.0 / (1 << c);
        if (value <= to - from + 1e-9) {
            out.push_back({from, c});
            from += value;
        } else {
            ++c;
        }
    }
    return out;
}

// Whether the rests fill from `from` to `to` exactly.
bool fills(const std::vector<std::pair<double, int>>& rests, double from, double to) {
    double end = from;
    for (auto [at, code] : rests) end = at + 8.0 / (1 << code);
    return std::fabs(end - std::max(from, to)) < 1e-6;
}

// A stave holds two voices. A note of a later voice joins the chord of the first two that sounds
// with it (same onset, same length); failing that, it takes the second voice, then the first,
// where that voice has nothing but rests at its time (the voices' gaps are filled with rests);
// else it is left out and counted. Rests of later voices only keep their voice's time, which these notes
// keep.
void Reader::laterVoices(XMeasure& m) {
    std::vector<std::pair<size_t, XNote>> later = std::move(m_later);
    m_later.clear();
    int lost = 0;
    for (size_t i = 0; i < later.size();) {
        size_t end = i + 1; // the chord the note begins
        while (end < later.size() && later[end].second.chord && later[end].first == later[i].first) ++end;
        const size_t row = later[i].first;
        XNote& head = later[i].second;
        std::vector<XNote>& notes = m.rows[row].notes;
        auto group = [&](int voice, bool chord) {
            for (size_t k = i; k < end; ++k) {
                XNote x = later[k].second;
                if (x.rest) continue;
                x.voice = voice;
                x.chord = chord || k > i;
                if (chord) x.beam = 0, x.slurStarts.clear(), x.slurStops.clear(), x.lyrics.clear();
                notes.push_back(x);
            }
        };
        bool placed = head.rest;
        if (!placed && !head.grace)
            for (const XNote& n : notes)
                if (!n.rest && !n.grace && !n.chord && std::fabs(n.start - head.start) < 1e-9 &&
                    std::fabs(n.length - head.length) < 1e-9) {
                    group(n.voice, true);
                    placed = true;
                    break;
                }
        // Failing a chord, the second voice, then the first, where it has nothing but rests over
        // the note's time: those rests give way to the note, and what they held before and
        // after it is kept by rests of their own.
        for (int v : {2, 1}) {
            if (placed || head.grace) break;
            const double from = head.start, to = head.start + head.length;
            auto over = [&](const XNote& n) {
                return n.voice == v && !n.grace && n.start < to - 1e-9 && from < n.start + n.length - 1e-9;
            };
            std::vector<XNote> pieces;
            bool resting = true;
            for (const XNote& n : notes) {
                if (!over(n)) continue;
                const bool plain = !n.actual || n.actual == n.normal;
                std::vector<std::pair<double, int>> before = plainRests(n.start, from),
                                                    after = plainRests(to, n.start + n.length);
                if (!n.rest || !plain || !fills(before, n.start, from) ||
                    !fills(after, to, n.start + n.length)) {
                    resting = false;
                    break;
                }
                before.insert(before.end(), after.begin(), after.end());
                for (auto [at, code] : before) {
                    XNote r = n;
                    r.start = at;
                    r.length = 8.0 / (1 << code);
                    r.type = code;
                    r.dots = 0;
                    r.measureRest = false;
                    r.tuplet = 0;
                    r.tupletStop = false;
                    pieces.push_back(r);
                }
            }
            if (!resting) continue;
            notes.erase(std::remove_if(notes.begin(), notes.end(), over), notes.end());
            notes.insert(notes.end(), pieces.begin(), pieces.end());
            group(v, false);
            placed = true;
        }
        if (!placed)
            for (size_t k = i; k < end; ++k) lost += !later[k].second.rest;
        i = end;
    }
    if (lost) left("notes of a third or later voice that share no chord's time", lost);
}

} // namespace

bool ReadDocument(std::string& text, XScore& out, std::string& error) {
    if (markupCount(text) > kMaxMarkup) {
        error = "the document has more than " + std::to_string(kMaxMarkup) + " elements and attributes";
        return false;
    }
    pugi::xml_document doc;
    // No entity of the document's own is ever expanded, and no external one fetched. The tree is
    // made in the text's own buffer, not in a copy of it: a document near the size limit would
    // otherwise be held twice.
    pugi::xml_parse_result r =
        doc.load_buffer_inplace(text.data(), text.size(),
                                (pugi::parse_default | pugi::parse_ws_pcdata_single) & ~pugi::parse_doctype);
    if (!r) {
        error = std::string(r.description()) + " at byte " + std::to_string(r.offset);
        return false;
    }
    Reader reader(out);
    return reader.run(doc, error);
}

} // namespace nv::musicxml
