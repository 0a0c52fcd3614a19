#include "musicxml/export.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <string_view>

#include <pugixml.hpp>

#include "io/safe_file.h"
#include "model/score.h"
#include "musicxml/container.h"
#include "musicxml/text.h"
#include "musicxml/timeline.h"
#include "playback/perform.h"

namespace nv::musicxml {

namespace {

const char* kTypeNames[8] = {"breve", "whole", "half", "quarter", "eighth", "16th", "32nd", "64th"};

std::string num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4f", v);
    std::string s = buf;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s.empty() ? "0" : s;
}

void text(pugi::xml_node parent, const char* name, const std::string& value) {
    parent.append_child(name).text().set(value.c_str());
}
void text(pugi::xml_node parent, const char* name, int64_t value) {
    parent.append_child(name).text().set(static_cast<long long>(value));
}

// The letter's semitone above C.
int semitoneOf(char letter) {
    static const int sem[7] = {9, 11, 0, 2, 4, 5, 7}; // A..G
    return (letter >= 'A' && letter <= 'G') ? sem[letter - 'A'] : 0;
}

struct Spelling {
    char step;
    int alter;
    int octave;
};

// A key spelt with the letter of its stave position.
Spelling spell(int key, char letter) {
    int sem = semitoneOf(letter);
    int octave = static_cast<int>(std::floor((key - sem + 6) / 12.0)) - 1;
    int alter = key - (12 * (octave + 1) + sem);
    return {letter, alter, octave};
}

const char* noteheadOf(const NoteData& n) {
    if (n.Size == 4) return "x";
    switch (n.Head) {
    case 1:
        return "x";
    case 2:
        return "diamond";
    case 3:
        return "normal"; // drawn white: filled="no"
    case 4:
        return "none";
    case 5:
        return "slash";
    case 6:
        return "circle dot";
    case 7:
        return "square";
    case 8:
        return "circle-x";
    case 9:
        return "triangle";
    case 10:
        return "inverted triangle";
    default:
        return nullptr;
    }
}

// The notes of voice `v` that sound in measure `m`: those starting in it, and a rest of several
// bars started before it. `part.notes` is sorted by voice, then onset.
std::pair<size_t, size_t> notesOf(const PartInfo& part, int v, const Measure& m) {
    auto key = [](const NoteEvent& e) { return std::pair<int, int64_t>(e.voice, e.start); };
    auto lo =
        std::lower_bound(part.notes.begin(), part.notes.end(), std::pair<int, int64_t>(v, m.start),
                         [&](const NoteEvent& e, const std::pair<int, int64_t>& k) { return key(e) < k; });
    auto hi =
        std::lower_bound(lo, part.notes.end(), std::pair<int, int64_t>(v, m.end),
                         [&](const NoteEvent& e, const std::pair<int, int64_t>& k) { return key(e) < k; });
    if (lo != part.notes.begin()) {
        const NoteEvent& before = *std::prev(lo);
        if (before.voice == v && before.rest && before.start + before.length > m.start) --lo;
    }
    return {static_cast<size_t>(lo - part.notes.begin()), static_cast<size_t>(hi - part.notes.begin())};
}

// Collects what pugixml prints.
class TextWriter : public pugi::xml_writer {
public:
    explicit TextWriter(std::string& out) : m_out(out) {}
    void write(const void* data, size_t size) override { m_out.append(static_cast<const char*>(data), size); }

private:
    std::string& m_out;
};

// The document is made and handed on a measure of a part at a time: each measure is built as a
// small tree, printed at its depth and dropped, so the whole tree is never held. The text is
// what printing the whole document at once gives, byte for byte.
class Writer {
public:
    Writer(const Score& score, const Timeline& t, ExportReport* report, const TextSink& sink)
        : m_score(score), m_t(t), m_report(report), m_sink(sink), m_printer(m_text) {}
    bool run();

private:
    // A part of the document: one stave position of the systems, or the braced staves of one
    // instrument (a piano's two), written as one part with a <staff> on each note.
    struct OutPart {
        std::vector<size_t> staves; // parts of the timeline, top to bottom
        bool sameKeys = true;       // every stave has the same key signatures (written once)
    };
    // The staves of one part and where the measure being written has got to in their events.
    struct StaffEvents {
        const PartInfo* part;
        size_t* attr;
        int staff; // 0 in a part of one stave
    };
    void groupParts();
    void header(pugi::xml_node root);
    void partList(pugi::xml_node root);
    bool part(size_t p);
    // Prints `node` at `depth` (its indentation) after the text so far.
    void print(pugi::xml_node node, unsigned depth);
    // Hands the text so far to the sink once there is enough of it (all of it with `all`).
    bool pass(bool all);
    void measure(pugi::xml_node mx, size_t p, size_t m);
    void staffMeasure(pugi::xml_node mx, const PartInfo& part, const Measure& m, size_t& attr, size_t& dir,
                      int64_t& cursor);
    void voice(pugi::xml_node mx, const PartInfo& part, const Measure& m, int v, int64_t& cursor,
               bool withEvents, size_t& attr, size_t& dir);
    // `marks`: the accent and staccato codes of the chord the note begins (the score keeps them
    // on any one of its notes; the file on its first).
    void note(pugi::xml_node mx, const NoteEvent& e, bool chord, const char* beam, int tuplet,
              const Measure& m, std::pair<int, int> marks = {0, 0});
    void attributes(pugi::xml_node mx, const std::vector<StaffEvents>& staves, int64_t upTo, bool first);
    void direction(pugi::xml_node mx, const DirectionEvent& d);
    void move(pugi::xml_node mx, int64_t& cursor, int64_t to, int v);
    std::vector<NoteEvent> measureRests(const NoteEvent& rest, const Measure& m) const;

    const Score& m_score;
    const Timeline& m_t;
    ExportReport* m_report;
    const TextSink& m_sink;
    std::string m_text; // made and not yet handed on
    TextWriter m_printer;
    std::vector<OutPart> m_parts;
    const OutPart* m_part = nullptr; // the part being written
    int m_staff = 0;                 // the stave of it being written (1, 2 ...), 0 in a part of one stave
    int m_voiceBase = 0;             // its voices are numbered from this on
    int m_multiRest = 0;             // bars of the multi-bar rest starting in the measure being written
    // A hidden time signature for the measure being written: an irregular bar's own length, or
    // the time signature again after one. Beats 0: none.
    int m_hiddenBeats = 0, m_hiddenType = 0;
    bool m_afterHidden = false; // the part's last measure had a hidden time signature of its own length
    bool m_ownTime = false;     // the measure being written has a hidden time signature of its own length
    void hiddenTime(const PartInfo& part, const Measure& m);
    // The number (1..16) each open slur of the part is written with, by its timeline number: a
    // number is taken at whichever end comes first in the document and freed at the other.
    std::map<int, int> m_slurNumbers;
    int slurNumber(int id);
};

int Writer::slurNumber(int id) {
    auto f = m_slurNumbers.find(id);
    if (f != m_slurNumbers.end()) {
        int n = f->second;
        m_slurNumbers.erase(f);
        return n;
    }
    for (int n = 1; n <= 16; ++n) {
        bool taken = false;
        for (const auto& [other, number] : m_slurNumbers) taken |= number == n;
        if (!taken) {
            m_slurNumbers[id] = n;
            return n;
        }
    }
    return 0; // more than sixteen slurs open at once: this one is left out
}

void Writer::print(pugi::xml_node node, unsigned depth) {
    node.print(m_printer, "  ", pugi::format_indent, pugi::encoding_utf8, depth);
}

bool Writer::pass(bool all) {
    constexpr size_t kPiece = size_t{256} << 10;
    if (m_text.empty() || (!all && m_text.size() < kPiece)) return true;
    const bool ok = m_sink(m_text);
    m_text.clear();
    return ok;
}

bool Writer::run() {
    pugi::xml_document doc;
    auto decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    pugi::xml_node doctype = doc.append_child(pugi::node_doctype);
    doctype.set_value("score-partwise PUBLIC \"-//Recordare//DTD MusicXML 4.0 Partwise//EN\" "
                      "\"http://www.musicxml.org/dtds/partwise.dtd\"");
    pugi::xml_node root = doc.append_child("score-partwise");
    groupParts();
    if (m_report) m_report->parts = static_cast<int>(m_parts.size());
    header(root);
    partList(root);
    print(decl, 0);
    print(doctype, 0);
    m_text += "<score-partwise version=\"4.0\">\n";
    for (pugi::xml_node child : root.children()) print(child, 1);
    doc.reset();
    for (size_t p = 0; p < m_parts.size(); ++p)
        if (!part(p)) return false;
    m_text += "</score-partwise>\n";
    return pass(true);
}

void Writer::header(pugi::xml_node root) {
    Credits c = TitleAndComposer(m_score);
    if (!c.title.empty()) text(root.append_child("work"), "work-title", c.title);
    pugi::xml_node id = root.append_child("identification");
    if (!c.composer.empty()) {
        pugi::xml_node cr = id.append_child("creator");
        cr.append_attribute("type") = "composer";
        cr.text().set(c.composer.c_str());
    }
    pugi::xml_node enc = id.append_child("encoding");
    text(enc, "software", "Notavel 5");

    // Page units: a stave is 40 tenths high, StvSiz inches.
    const double tenthsPerInch = 40.0 / m_score.StvSiz;
    const PageSetup& pg = m_score.page;
    pugi::xml_node def = root.append_child("defaults");
    pugi::xml_node sc = def.append_child("scaling");
    text(sc, "millimeters", num(m_score.StvSiz * 25.4));
    text(sc, "tenths", "40");
    pugi::xml_node pl = def.append_child("page-layout");
    double w = pg.Landscape ? std::max(pg.Width, pg.Length) : pg.Width;
    double h = pg.Landscape ? std::min(pg.Width, pg.Length) : pg.Length;
    text(pl, "page-height", num(h * tenthsPerInch));
    text(pl, "page-width", num(w * tenthsPerInch));
    pugi::xml_node mg = pl.append_child("page-margins");
    mg.append_attribute("type") = "both";
    text(mg, "left-margin", num((pg.LeftM + pg.GutM) * tenthsPerInch));
    text(mg, "right-margin", num(pg.RightM * tenthsPerInch));
    text(mg, "top-margin", num((pg.TopM + pg.Header) * tenthsPerInch));
    text(mg, "bottom-margin", num((pg.BotM + pg.Footer) * tenthsPerInch));

    auto credit = [&](const std::string& words, const char* type, double x, const char* justify) {
        pugi::xml_node cr = root.append_child("credit");
        cr.append_attribute("page") = "1";
        text(cr, "credit-type", type);
        pugi::xml_node cw = cr.append_child("credit-words");
        cw.append_attribute("default-x") = num(x * tenthsPerInch).c_str();
        cw.append_attribute("default-y") = num((h - pg.TopM - pg.Header) * tenthsPerInch).c_str();
        cw.append_attribute("justify") = justify;
        cw.append_attribute("valign") = "top";
        cw.text().set(words.c_str());
    };
    if (!c.title.empty()) credit(c.title, "title", w / 2, "center");
    if (!c.composer.empty()) credit(c.composer, "composer", w - pg.RightM, "right");
}

void Writer::groupParts() {
    // A brace over staves whose lower ones have no name of their own (or the first one's) joins
    // the staves of one instrument; they sound alike (transposition) and keep their stave count
    // within what readers take.
    std::vector<bool> taken(m_t.parts.size(), false);
    for (size_t p = 0; p < m_t.parts.size(); ++p) {
        if (taken[p]) continue;
        OutPart out;
        out.staves.push_back(p);
        for (const PartGroup& g : m_t.groups) {
            if (!g.brace || g.first != static_cast<int>(p) + 1 || g.last <= g.first || g.last - g.first > 3 ||
                static_cast<size_t>(g.last) > m_t.parts.size())
                continue;
            const PartInfo& top = m_t.parts[p];
            bool one = true;
            for (int q = g.first + 1; q <= g.last; ++q) {
                const PartInfo& lower = m_t.parts[static_cast<size_t>(q - 1)];
                one &= (lower.name.empty() || lower.name == top.name) && lower.transpose == top.transpose;
            }
            if (!one) continue;
            for (int q = g.first + 1; q <= g.last; ++q) out.staves.push_back(static_cast<size_t>(q - 1));
            break;
        }
        for (size_t q : out.staves) taken[q] = true;
        // Keys are written once for the part when every stave has the same ones.
        auto keys = [&](size_t q) {
            std::vector<std::pair<int64_t, int>> k;
            for (const AttributeEvent& a : m_t.parts[q].attributes)
                if (a.kind == AttributeEvent::Key) k.push_back({a.time, a.value1 * 4 + (a.value2 == -1)});
            return k;
        };
        for (size_t q : out.staves) out.sameKeys &= keys(q) == keys(out.staves.front());
        m_parts.push_back(out);
    }
}

void Writer::partList(pugi::xml_node root) {
    pugi::xml_node list = root.append_child("part-list");
    // The document's part of each part of the timeline (1-based).
    std::vector<int> outOf(m_t.parts.size() + 1, 0);
    for (size_t o = 0; o < m_parts.size(); ++o)
        for (size_t q : m_parts[o].staves) outOf[q + 1] = static_cast<int>(o) + 1;
    int number = 0;
    std::vector<std::pair<int, int>> open; // group number, last part
    for (size_t o = 0; o < m_parts.size(); ++o) {
        const int part = static_cast<int>(o) + 1;
        for (const PartGroup& g : m_t.groups) {
            if (g.first < 1 || static_cast<size_t>(g.last) > m_t.parts.size()) continue;
            const int first = outOf[static_cast<size_t>(g.first)], last = outOf[static_cast<size_t>(g.last)];
            // A brace that made one part of its staves is that part's own.
            if (first != part || last <= first) continue;
            pugi::xml_node pg = list.append_child("part-group");
            pg.append_attribute("type") = "start";
            pg.append_attribute("number") = ++number;
            text(pg, "group-symbol", g.brace ? "brace" : "bracket");
            text(pg, "group-barline", "yes");
            open.push_back({number, last});
        }
        const PartInfo& info = m_t.parts[m_parts[o].staves.front()];
        pugi::xml_node sp = list.append_child("score-part");
        std::string id = "P" + std::to_string(part);
        sp.append_attribute("id") = id.c_str();
        // A part without a name gets one that readers keep but do not print.
        pugi::xml_node pn = sp.append_child("part-name");
        pn.text().set(info.name.empty() ? ("Part " + std::to_string(part)).c_str() : info.name.c_str());
        if (info.name.empty()) pn.append_attribute("print-object") = "no";
        pugi::xml_node si = sp.append_child("score-instrument");
        si.append_attribute("id") = (id + "-I1").c_str();
        text(si, "instrument-name", info.name.empty() ? "Part " + std::to_string(part) : info.name);
        if (info.instrument >= 1 && info.instrument <= 128) {
            pugi::xml_node mi = sp.append_child("midi-instrument");
            mi.append_attribute("id") = (id + "-I1").c_str();
            text(mi, "midi-program", info.instrument);
        }
        for (auto it = open.begin(); it != open.end();) {
            if (it->second == part) {
                pugi::xml_node pg = list.append_child("part-group");
                pg.append_attribute("type") = "stop";
                pg.append_attribute("number") = it->first;
                it = open.erase(it);
            } else {
                ++it;
            }
        }
    }
}

bool Writer::part(size_t p) {
    m_slurNumbers.clear();
    m_afterHidden = false;
    m_part = &m_parts[p];
    m_text += "  <part id=\"P" + std::to_string(p + 1) + "\">\n";
    pugi::xml_document scratch;
    for (size_t m = 0; m < m_t.measures.size(); ++m) {
        pugi::xml_node mx = scratch.append_child("measure");
        mx.append_attribute("number") = std::to_string(m + 1).c_str();
        measure(mx, p, m);
        print(mx, 2);
        scratch.reset();
        if (!pass(false)) return false;
    }
    m_text += "  </part>\n";
    m_part = nullptr;
    return true;
}

void Writer::attributes(pugi::xml_node mx, const std::vector<StaffEvents>& staves, int64_t upTo, bool first) {
    struct Found {
        const AttributeEvent* key = nullptr;
        const AttributeEvent* time = nullptr;
        const AttributeEvent* clef = nullptr;
        int staff = 0;
    };
    std::vector<Found> found;
    bool any = false;
    // The first stave speaks for the part (its time signature, its keys when every stave has
    // the same); the rest for themselves.
    const bool leads = staves.empty() || staves.front().staff <= 1;
    for (const StaffEvents& se : staves) {
        Found f;
        f.staff = se.staff;
        while (*se.attr < se.part->attributes.size() && se.part->attributes[*se.attr].time <= upTo) {
            const AttributeEvent& a = se.part->attributes[(*se.attr)++];
            (a.kind == AttributeEvent::Key ? f.key : a.kind == AttributeEvent::Time ? f.time : f.clef) = &a;
        }
        if (se.staff > 1) f.time = nullptr;
        if (se.staff > 1 && m_part && m_part->sameKeys) f.key = nullptr;
        any |= f.key || f.time || f.clef;
        found.push_back(f);
    }
    const int multiRest = leads ? m_multiRest : 0, hiddenBeats = leads ? m_hiddenBeats : 0;
    if (!first && !any && multiRest <= 0 && hiddenBeats <= 0) return;
    pugi::xml_node ax = mx.append_child("attributes");
    if (first) text(ax, "divisions", m_t.divisions);
    const bool numbered = m_part && m_part->staves.size() > 1;
    for (const Found& f : found) {
        if (!f.key) continue;
        pugi::xml_node k = ax.append_child("key");
        if (numbered && !m_part->sameKeys) k.append_attribute("number") = f.staff;
        if (f.key->value2 == -1) k.append_attribute("print-object") = "no"; // a key playback implies
        text(k, "fifths", f.key->value1);
        text(k, "mode", "major");
    }
    const AttributeEvent* time = found.empty() ? nullptr : found.front().time;
    if (hiddenBeats > 0 && !time) {
        pugi::xml_node tx = ax.append_child("time");
        tx.append_attribute("print-object") = "no";
        text(tx, "beats", hiddenBeats);
        text(tx, "beat-type", m_hiddenType);
    }
    if (time) {
        pugi::xml_node tx = ax.append_child("time");
        int beats = time->value1, type = time->value2;
        if (time->display == 1) tx.append_attribute("symbol") = "common";
        if (time->display == 2) {
            tx.append_attribute("symbol") = "cut";
            beats = 2, type = 2;
        }
        if (time->display == 3) tx.append_attribute("symbol") = "single-number";
        // The schema wants a beat type of at least 1 and beats as digits.
        text(tx, "beats", std::max(beats, 1));
        text(tx, "beat-type", std::max(type, 1));
    }
    if (first && numbered) text(ax, "staves", static_cast<int64_t>(m_part->staves.size()));
    for (const Found& f : found) {
        if (!f.clef) continue;
        pugi::xml_node c = ax.append_child("clef");
        if (numbered) c.append_attribute("number") = f.staff;
        switch (f.clef->value1) {
        case Bass:
            text(c, "sign", "F"), text(c, "line", 4);
            break;
        case Alto:
            text(c, "sign", "C"), text(c, "line", 3);
            break;
        case Tenor:
            text(c, "sign", "C"), text(c, "line", 4);
            break;
        default:
            text(c, "sign", "G"), text(c, "line", 2);
            break;
        }
    }
    if (first) {
        for (const StaffEvents& se : staves)
            if (se.part->lines != 5) {
                pugi::xml_node sd = ax.append_child("staff-details");
                if (numbered) sd.append_attribute("number") = se.staff;
                text(sd, "staff-lines", se.part->lines);
            }
        const PartInfo& part = *staves.front().part;
        if (part.transpose != 0) {
            pugi::xml_node tr = ax.append_child("transpose");
            int t = part.transpose;
            int octaves = t >= 0 ? t / 12 : -((-t + 11) / 12);
            int rest = t - 12 * octaves;
            static const int diatonic[12] = {0, 1, 1, 2, 2, 3, 3, 4, 5, 5, 6, 6};
            text(tr, "diatonic", diatonic[rest] + 7 * octaves);
            text(tr, "chromatic", rest);
            if (octaves) text(tr, "octave-change", octaves);
        }
    }
    if (multiRest > 0) text(ax.append_child("measure-style"), "multiple-rest", multiRest);
}

// A bar holding more or less than its time signature says is written with a hidden time
// signature of the bar's own length, and the next regular bar with the time signature again
// (hidden too), so that every reader puts the barlines where the score has them. A bar that
// shows a time signature keeps it.
void Writer::hiddenTime(const PartInfo& part, const Measure& m) {
    m_hiddenBeats = m_hiddenType = 0;
    m_ownTime = false;
    const AttributeEvent* nominal = nullptr;
    bool shown = false;
    for (const AttributeEvent& a : part.attributes) {
        if (a.kind != AttributeEvent::Time || a.time > m.start) continue;
        nominal = &a;
        shown = a.time == m.start;
    }
    const bool after = m_afterHidden;
    m_afterHidden = false;
    if (!nominal || shown) return;
    const int beats = nominal->display == 1 ? 4 : nominal->display == 2 ? 2 : std::max(nominal->value1, 1);
    const int type = nominal->display == 1 ? 4 : nominal->display == 2 ? 2 : std::max(nominal->value2, 1);
    const int64_t len = m.end - m.start;
    const int64_t whole = 4 * m_t.divisions; // ticks of a semibreve
    if (len * type == whole * beats) {
        if (after) m_hiddenBeats = beats, m_hiddenType = type;
        return;
    }
    for (int t : {type, 1, 2, 4, 8, 16, 32, 64, 128}) {
        if ((len * t) % whole != 0) continue;
        m_hiddenBeats = static_cast<int>(std::min<int64_t>(len * t / whole, 1 << 20));
        m_hiddenType = t;
        m_afterHidden = m_ownTime = true;
        return;
    }
}

void Writer::direction(pugi::xml_node mx, const DirectionEvent& d) {
    pugi::xml_node dx = mx.append_child("direction");
    dx.append_attribute("placement") = d.below ? "below" : "above";
    pugi::xml_node dt = dx.append_child("direction-type");
    // What playback follows, for readers that play the file.
    switch (d.navigation) {
    case DaCapo:
        dx.append_child("sound").append_attribute("dacapo") = "yes";
        break;
    case DalSegno:
        dx.append_child("sound").append_attribute("dalsegno") = "segno";
        break;
    case Fine:
        dx.append_child("sound").append_attribute("fine") = "yes";
        break;
    case Segno:
        dx.append_child("sound").append_attribute("segno") = "segno";
        break;
    case ToCoda:
        dx.append_child("sound").append_attribute("tocoda") = "coda";
        break;
    case CodaTarget:
        dx.append_child("sound").append_attribute("coda") = "coda";
        break;
    default:
        break;
    }
    switch (d.kind) {
    case DirectionEvent::Words:
        text(dt, "words", d.text);
        break;
    case DirectionEvent::Dynamic:
        dt.append_child("dynamics").append_child(d.text.c_str());
        break;
    case DirectionEvent::WedgeCrescendo:
    case DirectionEvent::WedgeDiminuendo:
    case DirectionEvent::WedgeStop: {
        pugi::xml_node w = dt.append_child("wedge");
        w.append_attribute("type") = d.kind == DirectionEvent::WedgeCrescendo    ? "crescendo"
                                     : d.kind == DirectionEvent::WedgeDiminuendo ? "diminuendo"
                                                                                 : "stop";
        w.append_attribute("number") = d.number;
        break;
    }
    case DirectionEvent::OctaveShift:
    case DirectionEvent::OctaveStop: {
        pugi::xml_node o = dt.append_child("octave-shift");
        o.append_attribute("type") = d.kind == DirectionEvent::OctaveStop ? "stop" : d.up ? "up" : "down";
        o.append_attribute("number") = d.number;
        o.append_attribute("size") = d.size;
        break;
    }
    case DirectionEvent::Sign:
        dt.append_child(d.navigation == Segno ? "segno" : "coda");
        break;
    case DirectionEvent::Tempo: {
        pugi::xml_node mt = dt.append_child("metronome");
        text(mt, "beat-unit", "quarter");
        text(mt, "per-minute", d.number);
        dx.append_child("sound").append_attribute("tempo") = d.number;
        break;
    }
    }
    // The stave of a part of several it belongs to, after what it shows and before its sound.
    if (m_staff) dx.insert_child_after("staff", dt).text().set(m_staff);
}

// A rest of the whole measure: one measure rest when the measure is a whole bar of its time
// signature (or of the hidden one an irregular bar has), else rests of plain values that add up
// to it (readers take a measure rest to last the time signature's bar).
std::vector<NoteEvent> Writer::measureRests(const NoteEvent& rest, const Measure& m) const {
    double bar = 4;
    if (!m_t.parts.empty())
        for (const AttributeEvent& a : m_t.parts[0].attributes)
            if (a.kind == AttributeEvent::Time && a.time <= m.start)
                bar = a.display == 1 || a.display == 2 ? 4.0 : a.value1 * 4.0 / std::max(a.value2, 1);
    const int64_t len = m.end - m.start;
    if (std::llround(bar * static_cast<double>(m_t.divisions)) == len || m_ownTime) return {rest};
    std::vector<NoteEvent> out;
    int64_t at = m.start, left = len;
    for (int code = 0; code <= 7 && left > 0;) {
        int64_t value =
            static_cast<int64_t>(std::llround(8.0 / (1 << code) * static_cast<double>(m_t.divisions)));
        if (value > 0 && value <= left && (8 * m_t.divisions) % (1 << code) == 0) {
            NoteEvent r = rest;
            r.measureRest = false;
            r.piece = true;
            r.start = at;
            r.length = value;
            out.push_back(r);
            at += value;
            left -= value;
        } else {
            ++code;
        }
    }
    if (left > 0) {
        // What no plain value makes: one rest of that length.
        NoteEvent r = rest;
        r.measureRest = false;
        r.piece = true;
        r.start = at;
        r.length = left;
        out.push_back(r);
    }
    return out;
}

void Writer::move(pugi::xml_node mx, int64_t& cursor, int64_t to, int v) {
    if (to > cursor) {
        pugi::xml_node f = mx.append_child("forward");
        text(f, "duration", to - cursor);
        text(f, "voice", v + m_voiceBase);
        if (m_staff) text(f, "staff", m_staff);
    } else if (to < cursor) {
        text(mx.append_child("backup"), "duration", cursor - to);
    }
    cursor = to;
}

void Writer::note(pugi::xml_node mx, const NoteEvent& e, bool chord, const char* beam, int tuplet,
                  const Measure& m, std::pair<int, int> marks) {
    const ScoreObject* obj = nullptr;
    if (e.slot > 0 && e.stave >= 1 && e.stave <= m_score.Nstaves())
        obj = &m_score.staves[e.stave].obj(e.slot);
    pugi::xml_node nx = mx.append_child("note");
    const NoteData* nd = obj && obj->Type == ObjectType::Note ? &obj->note : nullptr;
    if (e.grace) {
        pugi::xml_node g = nx.append_child("grace");
        if (nd && nd->Size == 5) g.append_attribute("slash") = "yes";
    }
    // What is not drawn: an invisible object, a rest with no head.
    if (obj && (obj->Invisible || (nd && nd->Rest && nd->Head == 4)))
        nx.append_attribute("print-object") = "no";
    if (chord) nx.append_child("chord");
    if (e.rest) {
        pugi::xml_node r = nx.append_child("rest");
        if (e.measureRest) r.append_attribute("measure") = "yes";
    } else {
        pugi::xml_node px = nx.append_child("pitch");
        Spelling s = spell(e.written, e.letter);
        text(px, "step", std::string(1, s.step));
        if (s.alter) text(px, "alter", s.alter);
        text(px, "octave", std::clamp(s.octave, 0, 9));
    }
    if (!e.grace) text(nx, "duration", std::max<int64_t>(e.length, 1));
    if (e.tieStop) nx.append_child("tie").append_attribute("type") = "stop";
    if (e.tieStart) nx.append_child("tie").append_attribute("type") = "start";
    text(nx, "voice", e.voice + m_voiceBase);

    // The written value: from the note itself when it adds up to the length it plays.
    int code = -1, dots = 0, actual = 0, normal = 0;
    if (e.piece && !e.measureRest) {
        // A piece of a note cut at a barline: the value its length makes.
        static const double dotF[4] = {1, 1.5, 1.75, 1.875};
        double crotchets = static_cast<double>(e.length) / static_cast<double>(m_t.divisions);
        code = 7;
        bool exact = false;
        for (int c = 0; c <= 7 && !exact; ++c)
            for (int d = 0; d <= 3 && !exact; ++d)
                if (std::fabs(8.0 / (1 << c) * dotF[d] - crotchets) < 1e-9) code = c, dots = d, exact = true;
        if (!exact)
            for (code = 0; code < 7 && 8.0 / (1 << code) > crotchets + 1e-9;) ++code;
    } else if (nd && !e.measureRest) {
        code = std::clamp<int>(nd->Duration, 0, 7);
        dots = std::min<int>(nd->Dots, 3);
        if (nd->DurModNum && nd->DurModDen && nd->DurModNum != nd->DurModDen)
            actual = nd->DurModNum, normal = nd->DurModDen;
        if (e.tremoloPair) {
            // Each chord of a two-note tremolo takes half the time its value shows.
            if (actual)
                actual *= 2;
            else
                actual = 2, normal = 1;
        }
    }
    if (!e.measureRest) {
        pugi::xml_node ty = nx.append_child("type");
        if (!nd && e.rest && !e.piece) {
            // A rest playback made: the largest value that fits.
            double crotchets = static_cast<double>(e.length) / static_cast<double>(m_t.divisions);
            code = 0;
            while (code < 7 && 8.0 / (1 << code) > crotchets + 1e-9) ++code;
        }
        bool timedGrace = nd && !e.grace && nd->Size == 5 && !e.rest;
        ty.text().set(timedGrace ? "256th" : kTypeNames[code < 0 ? 3 : code]);
        if (timedGrace) dots = 0, actual = normal = 0;
        if (nd && (nd->Size == 1 || nd->Cue || (nd->Size == 5 && !e.grace)))
            ty.append_attribute("size") = "cue";
        for (int d = 0; d < dots; ++d) nx.append_child("dot");
        if (actual) {
            pugi::xml_node tm = nx.append_child("time-modification");
            text(tm, "actual-notes", actual);
            text(tm, "normal-notes", normal);
        }
    }
    if (nd && !e.rest) {
        text(nx, "stem", nd->Stem == 0 ? "up" : nd->Stem == 1 ? "down" : "none");
        if (const char* head = noteheadOf(*nd)) {
            pugi::xml_node h = nx.append_child("notehead");
            if (nd->Head == 3 || ((nd->Head >= 6 && nd->Head <= 10) && nd->WhiteHead))
                h.append_attribute("filled") = "no";
            h.text().set(head);
        }
    }
    if (m_staff) text(nx, "staff", m_staff);
    if (beam) {
        pugi::xml_node b = nx.append_child("beam");
        b.append_attribute("number") = "1";
        b.text().set(beam);
    }

    pugi::xml_node nt;
    auto notations = [&]() {
        if (!nt) nt = nx.append_child("notations");
        return nt;
    };
    if (e.tieStop) notations().append_child("tied").append_attribute("type") = "stop";
    if (e.tieStart) notations().append_child("tied").append_attribute("type") = "start";
    static const NoteExtras kNone;
    const NoteExtras& extras = e.extra >= 0 ? m_t.extras[static_cast<size_t>(e.extra)] : kNone;
    for (auto [ids, type] : {std::pair{&extras.slurStops, "stop"}, {&extras.slurStarts, "start"}})
        for (int id : *ids)
            if (int n = slurNumber(id)) {
                pugi::xml_node sl = notations().append_child("slur");
                sl.append_attribute("type") = type;
                sl.append_attribute("number") = n;
            }
    if (tuplet & 1) {
        pugi::xml_node t = notations().append_child("tuplet");
        t.append_attribute("type") = "start";
        t.append_attribute("bracket") = "yes";
    }
    if (tuplet & 2) notations().append_child("tuplet").append_attribute("type") = "stop";
    if (nd && !e.rest && !chord) {
        pugi::xml_node art;
        auto articulation = [&](const char* name, bool below) {
            if (!art) art = notations().append_child("articulations");
            art.append_child(name).append_attribute("placement") = below ? "below" : "above";
        };
        const bool down = nd->Stem == 1;
        switch (marks.first) {
        case 1:
            articulation("tenuto", down);
            break;
        case 2:
            articulation("accent", down);
            break;
        case 3:
            articulation("strong-accent", false);
            break;
        case 4:
            articulation("tenuto", !down);
            break;
        case 5:
            articulation("accent", !down);
            break;
        case 6:
            articulation("strong-accent", false);
            break;
        default:
            break;
        }
        switch (marks.second) {
        case 1:
            articulation("staccato", down);
            break;
        case 2:
            articulation("staccatissimo", down);
            break;
        case 3:
            articulation("staccato", !down);
            break;
        case 4:
            articulation("staccatissimo", !down);
            break;
        default:
            break;
        }
    }
    if (e.tremolo && !chord) {
        pugi::xml_node tr = notations().append_child("ornaments").append_child("tremolo");
        tr.append_attribute("type") = e.tremoloPair == 1 ? "start" : e.tremoloPair == 2 ? "stop" : "single";
        tr.text().set(e.tremolo);
    }
    for (const NoteEvent::Lyric& l : extras.lyrics) {
        static const char* const kSyllabic[] = {"single", "begin", "middle", "end"};
        pugi::xml_node lx = nx.append_child("lyric");
        lx.append_attribute("number") = std::to_string(l.verse).c_str();
        text(lx, "syllabic", kSyllabic[l.syllabic]);
        text(lx, "text", l.text);
    }
    if (m_report && !e.rest && !e.sounding) m_report->silent.push_back({e.crotchets, e.midi, e.grace});
    (void)m;
}

void Writer::voice(pugi::xml_node mx, const PartInfo& part, const Measure& m, int v, int64_t& cursor,
                   bool withEvents, size_t& attr, size_t& dir) {
    // The voice's notes in this measure, in order; a rest longer than the measure (a rest of
    // several bars) stands in every measure it covers.
    std::vector<NoteEvent> notes;
    auto [from, to] = notesOf(part, v, m);
    for (size_t i = from; i < to; ++i) {
        const NoteEvent& e = part.notes[i];
        NoteEvent c = e;
        if (c.rest && (c.start <= m.start && c.start + c.length >= m.end)) {
            c.start = m.start;
            c.length = m.end - m.start;
            c.measureRest = true;
        }
        if (c.measureRest) {
            c.length = m.end - m.start, c.start = m.start;
            for (const NoteEvent& r : measureRests(c, m)) notes.push_back(r);
            continue;
        }
        notes.push_back(c);
    }

    // Chords: notes of the voice at one onset (grace notes each their own).
    struct Chord {
        size_t first, last;
    };
    std::vector<Chord> chords;
    for (size_t i = 0; i < notes.size(); ++i) {
        if (!chords.empty() && !notes[i].grace && !notes[chords.back().first].grace &&
            notes[i].start == notes[chords.back().first].start && !notes[i].rest &&
            !notes[chords.back().first].rest)
            chords.back().last = i;
        else
            chords.push_back({i, i});
    }

    // Beams: a chord joined to the next one of the voice by the score's beam links.
    auto beamHolder = [&](const Chord& c) -> const NoteData* {
        for (size_t i = c.first; i <= c.last; ++i) {
            const NoteEvent& e = notes[i];
            if (e.rest || e.grace || e.slot == 0 || e.piece || e.tremoloPair) continue;
            const NoteData& n = m_score.staves[e.stave].obj(e.slot).note;
            if (n.BeamOn && !n.BeamOnUp && !n.BeamOnDown) return &n;
        }
        return nullptr;
    };
    std::vector<bool> joined(chords.size(), false);
    for (size_t c = 0; c + 1 < chords.size(); ++c) {
        const NoteData* h = beamHolder(chords[c]);
        if (!h || notes[chords[c + 1].first].grace) continue;
        for (size_t i = chords[c + 1].first; i <= chords[c + 1].last; ++i)
            if (!notes[i].rest && notes[i].stave == notes[chords[c].first].stave &&
                notes[i].slot == h->BeamOn)
                joined[c] = true;
    }

    // Tuplet brackets: runs of notes with one ratio, as many as fill the ratio's span.
    std::vector<int> tupletMark(chords.size(), 0);
    {
        double filled = 0, unit = 0;
        int open = -1;
        int ratio = 0;
        for (size_t c = 0; c < chords.size(); ++c) {
            const NoteEvent& e = notes[chords[c].first];
            const NoteData* nd = (e.slot > 0 && !e.grace && !e.measureRest && !e.piece && !e.tremoloPair)
                                     ? &m_score.staves[e.stave].obj(e.slot).note
                                     : nullptr;
            int r = nd && nd->DurModNum && nd->DurModDen && nd->DurModNum != nd->DurModDen
                        ? nd->DurModNum * 64 + nd->DurModDen
                        : 0;
            if (e.grace) continue;
            if (open >= 0 && r != ratio) {
                tupletMark[static_cast<size_t>(open)] |= 1;
                tupletMark[c - 1] |= 2;
                open = -1;
            }
            if (!r) continue;
            double written = 8.0 / (1 << std::clamp<int>(nd->Duration, 0, 7));
            static const double dotF[4] = {1, 1.5, 1.75, 1.875};
            if (open < 0) {
                open = static_cast<int>(c);
                ratio = r;
                filled = 0;
                unit = written;
            }
            // The bracket is full when it holds `actual` of its shortest value.
            unit = std::min(unit, written);
            filled += written * dotF[std::min<int>(nd->Dots, 3)];
            if (filled >= unit * nd->DurModNum - 1e-9) {
                tupletMark[static_cast<size_t>(open)] |= 1;
                tupletMark[c] |= 2;
                open = -1;
            }
        }
        if (open >= 0) {
            tupletMark[static_cast<size_t>(open)] |= 1;
            tupletMark.back() |= 2;
        }
        // A bracket of one note says nothing.
        for (int& t : tupletMark)
            if (t == 3) t = 0;
    }

    auto flushEvents = [&](int64_t upTo) {
        if (!withEvents) return;
        while (true) {
            bool haveAttr = attr < part.attributes.size() && part.attributes[attr].time <= upTo &&
                            part.attributes[attr].time < m.end;
            bool haveDir = dir < part.directions.size() && part.directions[dir].time <= upTo &&
                           part.directions[dir].time < m.end;
            if (!haveAttr && !haveDir) break;
            int64_t t = haveAttr ? part.attributes[attr].time : part.directions[dir].time;
            if (haveAttr && haveDir) t = std::min(t, part.directions[dir].time);
            if (t > cursor) move(mx, cursor, t, v);
            if (haveAttr && part.attributes[attr].time == t)
                attributes(mx, {{&part, &attr, m_staff}}, t, false);
            else
                direction(mx, part.directions[dir++]);
        }
    };

    for (size_t c = 0; c < chords.size(); ++c) {
        const NoteEvent& head = notes[chords[c].first];
        flushEvents(head.start);
        if (head.start != cursor) move(mx, cursor, head.start, v);
        const char* beam = nullptr;
        bool fromPrev = c > 0 && joined[c - 1];
        if (joined[c] && !fromPrev)
            beam = "begin";
        else if (joined[c] && fromPrev)
            beam = "continue";
        else if (!joined[c] && fromPrev)
            beam = "end";
        std::pair<int, int> marks{0, 0};
        for (size_t i = chords[c].first; i <= chords[c].last; ++i) {
            const NoteEvent& e = notes[i];
            if (e.rest || e.slot <= 0 || e.stave < 1 || e.stave > m_score.Nstaves()) continue;
            const ScoreObject& o = m_score.staves[e.stave].obj(e.slot);
            if (o.Type != ObjectType::Note) continue;
            if (!marks.first) marks.first = o.note.Emphasis;
            if (!marks.second) marks.second = o.note.Stacc;
        }
        for (size_t i = chords[c].first; i <= chords[c].last; ++i)
            note(mx, notes[i], i != chords[c].first, i == chords[c].first ? beam : nullptr,
                 i == chords[c].first ? tupletMark[c] : 0, m, marks);
        if (!head.grace) cursor = head.start + std::max<int64_t>(head.length, 1);
    }
    flushEvents(m.end - 1);
}

// One stave's voices in a measure: the main voice (or a rest of the whole measure), then the
// second; `cursor` is left at the measure's end.
void Writer::staffMeasure(pugi::xml_node mx, const PartInfo& part, const Measure& m, size_t& attr,
                          size_t& dir, int64_t& cursor) {
    auto r1 = notesOf(part, 1, m), r2 = notesOf(part, 2, m);
    bool any1 = r1.first < r1.second, any2 = r2.first < r2.second;
    if (!any1) {
        // Nothing in the main voice: a rest of the whole measure.
        while (dir < part.directions.size() && part.directions[dir].time < m.end)
            direction(mx, part.directions[dir++]);
        if (attr < part.attributes.size() && part.attributes[attr].time < m.end)
            attributes(mx, {{&part, &attr, m_staff}}, m.end - 1, false);
        NoteEvent rest;
        rest.rest = true;
        rest.measureRest = true;
        rest.start = m.start;
        rest.length = m.end - m.start;
        for (const NoteEvent& r : measureRests(rest, m)) note(mx, r, false, nullptr, 0, m);
        cursor = m.end;
    } else {
        voice(mx, part, m, 1, cursor, true, attr, dir);
    }
    if (any2) {
        move(mx, cursor, m.start, 2);
        size_t a = attr, d = dir;
        voice(mx, part, m, 2, cursor, false, a, d);
    }
    if (cursor < m.end) move(mx, cursor, m.end, 1);
}

void Writer::measure(pugi::xml_node mx, size_t p, size_t mi) {
    const Measure& m = m_t.measures[mi];
    if (m.newSystem || m.newPage) {
        pugi::xml_node pr = mx.append_child("print");
        if (m.newPage)
            pr.append_attribute("new-page") = "yes";
        else
            pr.append_attribute("new-system") = "yes";
    }
    if (m.leftStyle == 2 || m.endingStart) {
        pugi::xml_node b = mx.append_child("barline");
        b.append_attribute("location") = "left";
        if (m.leftStyle == 2) text(b, "bar-style", "heavy-light");
        if (m.endingStart) {
            pugi::xml_node en = b.append_child("ending");
            const std::string numbers =
                m.endingNumbers.empty() ? std::to_string(m.endingStart) : m.endingNumbers;
            en.append_attribute("number") = numbers.c_str();
            en.append_attribute("type") = "start";
            en.text().set((numbers + ".").c_str());
        }
        if (m.leftStyle == 2) b.append_child("repeat").append_attribute("direction") = "forward";
    }

    // Attributes and directions up to the measure's start come first, every stave's in one.
    const OutPart& out = m_parts[p];
    const size_t count = out.staves.size();
    std::vector<size_t> attrs(count), dirs(count);
    std::vector<StaffEvents> all;
    for (size_t k = 0; k < count; ++k) {
        const PartInfo& part = m_t.parts[out.staves[k]];
        attrs[k] = std::lower_bound(part.attributes.begin(), part.attributes.end(), m.start,
                                    [](const AttributeEvent& a, int64_t t) { return a.time < t; }) -
                   part.attributes.begin();
        dirs[k] = std::lower_bound(part.directions.begin(), part.directions.end(), m.start,
                                   [](const DirectionEvent& d, int64_t t) { return d.time < t; }) -
                  part.directions.begin();
    }
    for (size_t k = 0; k < count; ++k)
        all.push_back({&m_t.parts[out.staves[k]], &attrs[k], count > 1 ? static_cast<int>(k) + 1 : 0});
    m_multiRest = m.multiRest;
    hiddenTime(m_t.parts[out.staves.front()], m);
    attributes(mx, all, m.start, mi == 0);
    if (mi == 0 && p == 0) {
        pugi::xml_node d = mx.append_child("direction");
        d.append_attribute("placement") = "above";
        pugi::xml_node dt = d.append_child("direction-type");
        pugi::xml_node mt = dt.append_child("metronome");
        text(mt, "beat-unit", "quarter");
        text(mt, "per-minute", m_t.tempo);
        if (count > 1) text(d, "staff", 1);
        d.append_child("sound").append_attribute("tempo") = m_t.tempo;
    }
    m_multiRest = 0;
    m_hiddenBeats = 0;

    // Each stave's voices in turn, backing up to the measure's start between staves.
    int64_t cursor = m.start;
    for (size_t k = 0; k < count; ++k) {
        m_staff = count > 1 ? static_cast<int>(k) + 1 : 0;
        m_voiceBase = 4 * static_cast<int>(k);
        if (cursor != m.start) move(mx, cursor, m.start, 1);
        staffMeasure(mx, m_t.parts[out.staves[k]], m, attrs[k], dirs[k], cursor);
    }
    m_staff = 0;
    m_voiceBase = 0;

    if (m.rightStyle != 0 || m.endingStop || m.invisibleEnd) {
        pugi::xml_node b = mx.append_child("barline");
        b.append_attribute("location") = "right";
        const char* style = m.invisibleEnd ? "none" : nullptr;
        switch (m.rightStyle) {
        case 1:
            style = "light-light";
            break;
        case 3:
        case 5:
            style = "light-heavy";
            break;
        case 6:
        case 7:
            style = "dotted";
            break;
        case 8:
            style = "short";
            break;
        default:
            break;
        }
        if (style) text(b, "bar-style", style);
        if (m.endingStop) {
            pugi::xml_node en = b.append_child("ending");
            en.append_attribute("number") =
                (m.endingNumbers.empty() ? std::to_string(m.endingStop) : m.endingNumbers).c_str();
            en.append_attribute("type") = m.endingClosed ? "stop" : "discontinue";
        }
        if (m.rightStyle == 3) {
            pugi::xml_node r = b.append_child("repeat");
            r.append_attribute("direction") = "backward";
            if (m.repeatTimes > 2) r.append_attribute("times") = m.repeatTimes;
        }
    }
}

} // namespace

bool ExportMusicXml(const Score& score, const TextSink& sink, ExportReport* report) {
    Timeline t = BuildTimeline(score);
    if (t.parts.empty() || t.measures.empty()) {
        // A score without notes is still a document: one part of one empty measure.
        t.parts.assign(1, PartInfo{});
        t.parts[0].attributes.push_back({0, AttributeEvent::Clef, 0, 0, 0});
        t.divisions = 1;
        Measure m;
        m.end = 4;
        t.measures.assign(1, m);
        t.groups.clear();
    }
    if (report) {
        report->leftOut = t.leftOut;
        report->measures = static_cast<int>(t.measures.size());
        report->parts = static_cast<int>(t.parts.size());
        report->silent.clear();
        report->tremolos = t.tremolos;
    }
    Writer w(score, t, report, sink);
    return w.run();
}

std::string ExportMusicXml(const Score& score, ExportReport* report) {
    std::string document;
    ExportMusicXml(
        score,
        [&](std::string_view piece) {
            document += piece;
            return true;
        },
        report);
    return document;
}

bool IsCompressedName(const std::string& path) {
    if (path.size() < 4) return false;
    std::string ext = path.substr(path.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".mxl";
}

bool MusicXmlFileBytes(const std::string& path, const Score& score, std::string& bytes, std::string& error,
                       ExportReport* report) {
    std::string document = ExportMusicXml(score, report);
    if (!IsCompressedName(path)) {
        bytes = std::move(document);
        return true;
    }
    return PackContainer(document, "score.musicxml", bytes, error);
}

bool WriteMusicXmlFile(const std::string& path, const Score& score, std::string& error, ExportReport* report,
                       const std::vector<std::string>& inputs) {
    WriteOptions options;
    options.inputs = inputs;
    if (IsCompressedName(path)) {
        if (WriteError e = CheckOutputTarget(path, options)) {
            error = e.reason();
            return false;
        }
        std::string bytes;
        if (!MusicXmlFileBytes(path, score, bytes, error, report)) return false;
        if (WriteError e = WriteOutputFile(path, bytes, options)) {
            error = e.reason();
            return false;
        }
        return true;
    }
    // The plain document goes to the file as it is made.
    OutputFile file;
    WriteError fault = file.open(path, options);
    if (!fault) {
        ExportMusicXml(
            score,
            [&](std::string_view piece) {
                fault = file.write(piece);
                return !fault;
            },
            report);
        if (!fault) fault = file.commit();
    }
    if (fault) {
        error = fault.reason();
        return false;
    }
    return true;
}

} // namespace nv::musicxml
