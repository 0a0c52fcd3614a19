#include "abc/abc_line.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <map>
#include <numeric>
#include <set>

#include "abc/abc_export.h"
#include "abc/abc_keys.h"
#include "model/encoding.h"
#include "model/fonts.h"
#include "model/glyph_codes.h"
#include "model/score.h"
#include "model/text.h"
#include "model/tidy.h"

namespace nv::abc {

namespace {

int floorDiv(int a, int b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}
int floorMod(int a, int b) {
    return a - b * floorDiv(a, b);
}

// The centre line of each clef as a diatonic step number, octave × 7 + letter (C = 0), so that
// B4 (treble) is 34 and middle C 28. Percussion staves place notes as treble.
constexpr std::array<int, kClefCount> kCentreStep = {34, 22, 28, 26, 34};
constexpr std::string_view kLetters = "CDEFGAB";

constexpr uint8_t kBarRestGlyph = 137; // the multi-bar rest sign of a "~~~" object
constexpr uint8_t kTieElsewhere = 255; // a tie into or out of another system

// The ABC name of a stave position under a clef: letter, case and octave marks. Octave 4
// (middle C up to B) is upper case, octave 5 lower case; each octave further is one mark.
struct AbcPitch {
    int step;   // diatonic step number
    int letter; // 0..6 for C..B
    int octave;
};

AbcPitch pitchOf(int clef, int pitch) {
    int step = kCentreStep[static_cast<size_t>(clef >= 0 && clef < kClefCount ? clef : 0)] + pitch;
    return {step, floorMod(step, 7), floorDiv(step, 7)};
}

std::string pitchName(const AbcPitch& p) {
    char letter = kLetters[static_cast<size_t>(p.letter)];
    std::string out;
    if (p.octave >= 5) {
        out += static_cast<char>(letter - 'A' + 'a');
        out.append(static_cast<size_t>(p.octave - 5), '\'');
    } else {
        out += letter;
        out.append(static_cast<size_t>(4 - p.octave), ',');
    }
    return out;
}

std::string_view accidentalSign(int alteration) {
    switch (alteration) {
    case -2:
        return "__";
    case -1:
        return "_";
    case 1:
        return "^";
    case 2:
        return "^^";
    default:
        return "=";
    }
}

// A length in default note lengths, written the ABC way: 1 nothing, 1/2 "/", 1/d "/d", n, n/d.
std::string lengthText(long num, long den) {
    long g = std::gcd(num, den);
    num /= g;
    den /= g;
    if (num == den) return "";
    if (den == 1) return std::to_string(num);
    if (num == 1) return den == 2 ? "/" : "/" + std::to_string(den);
    return std::to_string(num) + "/" + std::to_string(den);
}

// The decoration a glyph shows, as ABC names it; empty for a glyph ABC has no name for.
std::string_view decorationName(int glyph) {
    switch (glyph) {
    case 166:
        return "trill";
    case 65:
        return "fermata";
    case 76:
        return "accent";
    case 130:
        return "lowermordent";
    case 129:
        return "uppermordent";
    case 66:
        return "invertedmordent";
    case 116:
        return "segno";
    case 115:
        return "coda";
    case 126:
        return "upbow";
    case 127:
        return "downbow";
    case 244:
        return "0";
    case 245:
        return "1";
    case 246:
        return "2";
    case 247:
        return "3";
    case 248:
        return "4";
    case 249:
        return "5";
    case 74:
        return "wedge";
    case 133:
        return "open";
    case 136:
        return "turn";
    case 125:
        return "breath";
    case 214:
        return "D.S.";
    case 213:
        return "D.C.";
    default: {
        const glyph::DynamicMark* d = glyph::DynamicOfGlyph(glyph);
        return d && d->abcDecoration ? d->word : "";
    }
    }
}

bool isDynamicWord(std::string_view t) {
    return glyph::DynamicOfWord(t) != nullptr;
}

// A score text as ABC text: the program's sharp, natural and flat characters as "#", "=" and
// "b", hard spaces as spaces, double quotes (which would end the text) as single ones.
std::string abcText(std::string_view text) {
    std::string out;
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c == 27)
            out += '#';
        else if (c == 28)
            out += '=';
        else if (c == 29)
            out += 'b';
        else if (c == 9 || c == 30)
            out += ' ';
        else if (c == '"')
            out += '\'';
        else if (c >= 32)
            out += Cp1252ToUtf8(std::string_view(&ch, 1));
    }
    size_t a = out.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    return out.substr(a, out.find_last_not_of(' ') - a + 1);
}

bool isGrace(const NoteData& n) {
    return n.Size == 1 || n.Size == 5;
}

// n notes in the time of d; none unless both are set and differ.
struct Ratio {
    int n = 0;
    int d = 0;
    bool operator==(const Ratio&) const = default;
};

Ratio ratioOf(const NoteData& note) {
    if (note.DurModNum == 0 || note.DurModDen == 0 || note.DurModNum == note.DurModDen) return {};
    return {note.DurModNum, note.DurModDen};
}

// A ratio of one note in the time of d cannot be a tuplet; the note is written d times longer.
bool isTuplet(const Ratio& r) {
    return r.n >= 2;
}

int tupletQ(const std::optional<Meter>& m) {
    return (m && m->numerator % 3 == 0) ? 3 : 2;
}

// What one stave line is made of, in order. Notes at one x make one group (a chord).
enum class ItemKind { Group, Rest, BarRest, Barline, Clef, Key, Time, Accidental, Volta, Text, Deco };

struct Item {
    ItemKind kind = ItemKind::Group;
    int x = 0;
    std::vector<int> slots; // the notes of a group; else the one object
    int bars = 1;           // bar rest: how many bars
    bool fullBar = false;   // rest: the only rest of its bar, lasting the bar
    bool dropped = false;   // bar rest that does not stand alone in a closed bar
    std::string broken;     // first of a broken-rhythm pair: its sign
    std::string prefix;     // decorations, chord symbols and annotations written before it
    std::string volta;      // an ending's number, read from the text written by its bracket
    bool brokenSecond = false;
    const ScoreObject* obj = nullptr; // the object of anything but a group (a barline may be
                                      // the first stave's)
    bool emptyBarRest = false;        // barline: the bar it closes rests for its whole length
    bool startsNothing = false;       // repeat start with no music after it in its part
    std::string lyric;                // group: the syllable sung to it
    bool lyricContinues = false;      // group: its syllable is joined to the next by a hyphen
};

// A first- or second-time bracket as playback recognises it: a solid horizontal line with
// legs pointing down, longer than 9 units.
bool isVoltaLine(const ScoreObject& o) {
    return o.line.Dx > 9 && o.line.Dy == 0 && o.line.Style == 0 && o.line.LegDirection == 1 &&
           (o.line.Legs & 0x07) != 0;
}

class LineWriter {
public:
    LineWriter(ExportContext& ctx, int stave)
        : m_ctx(ctx), m_voice(voiceOf(ctx, stave)), m_r(ctx.voice(m_voice)), m_stave(ctx.score.staves[stave]),
          m_staveIndex(stave) {
        m_count = std::min<int>(m_stave.Nobjec, kSlots - 1);
        m_key = std::clamp<int>(static_cast<int8_t>(m_stave.ImpliedKey), -7, 7);
        m_alteration.fill(kNoAccidental);
        // A part's clef and key carry on from one system to the next, as playback hears them.
        int prev = previousInPart();
        if (prev > 0) {
            m_tiedIn = m_ctx.openTies[static_cast<size_t>(prev)];
            m_clef = m_ctx.endClef[static_cast<size_t>(prev)];
            m_key = m_ctx.endKey[static_cast<size_t>(prev)];
        }
    }

    std::string write() {
        collectItems();
        attachTexts();
        markBarRests();
        markBrokenRhythm();
        markRepeatsOfNothing();
        for (size_t i = 0; i < m_items.size(); ++i) writeItem(i);
        closeGrace();
        keepForNextSystem();
        std::string words = lyricLine();
        if (!words.empty() && !m_out.empty()) m_out += "\nw:" + words;
        if (m_out.empty() || !m_ctx.voices) return m_out;
        // Each voice's music under its own V: field.
        return "V:" + std::to_string(m_voice) + "\n" + m_out;
    }

    static int voiceOf(const ExportContext& ctx, int stave) {
        return ctx.voices ? stave - ctx.score.staves.SystemOf(stave).first + 1 : 1;
    }

private:
    const NoteData& note(int slot) const { return m_stave.Objects[slot].note; }
    bool validSlot(int slot) const { return slot >= 1 && slot <= m_count; }

    // Items -----------------------------------------------------------------------------

    bool topOfSystem() const { return m_ctx.score.staves.SystemOf(m_staveIndex).first == m_staveIndex; }

    // The stave's own objects and, on a stave below the first of its system, the first stave's
    // barlines, time signatures and first- and second-time brackets that it lacks: playback
    // plays every stave of a system with the system's bars and meters, and each voice must say
    // so, as readers keep a meter for each voice.
    std::vector<std::pair<const ScoreObject*, int>> objectsInOrder() const {
        std::vector<std::pair<const ScoreObject*, int>> list;
        for (int k = 1; k <= m_count; ++k) list.push_back({&m_stave.Objects[k], k});
        if (topOfSystem()) return list;
        const Stave& head = m_ctx.score.staves[m_ctx.score.staves.SystemOf(m_staveIndex).first];
        int count = std::min<int>(head.Nobjec, kSlots - 1);
        for (int k = 1; k <= count; ++k) {
            const ScoreObject& b = head.Objects[k];
            bool barline = b.Type == ObjectType::Barline;
            bool volta = b.Type == ObjectType::Line && isVoltaLine(b);
            if (!barline && !volta && b.Type != ObjectType::Timesig) continue;
            bool present = std::any_of(list.begin(), list.end(), [&](const auto& e) {
                const ScoreObject& o = *e.first;
                if (barline) return o.Type == ObjectType::Barline && o.X == b.X;
                if (volta) return o.Type == ObjectType::Line && isVoltaLine(o) && std::abs(o.X - b.X) <= 10;
                return o.Type == ObjectType::Timesig && std::abs(o.X - b.X) <= 10;
            });
            if (present) continue;
            auto at = std::find_if(list.begin(), list.end(),
                                   [&](const auto& e) { return ObjectBefore(b, *e.first); });
            list.insert(at, {&b, 0});
        }
        return list;
    }

    // Texts and decorations are kept apart from the music items and go with a note later.
    void attached(ItemKind kind, const ScoreObject& o, int k) {
        Item item;
        item.kind = kind;
        item.x = o.X;
        item.obj = &o;
        item.slots.push_back(k);
        m_attached.push_back(std::move(item));
    }

    void collectItems() {
        bool groupOpen = false;
        for (const auto& entry : objectsInOrder()) {
            // Not a structured binding: lambdas below capture the slot (clang 14 refuses those).
            const ScoreObject& o = *entry.first;
            const int k = entry.second;
            auto add = [&](ItemKind kind) {
                groupOpen = false;
                Item item;
                item.kind = kind;
                item.x = o.X;
                item.obj = &o;
                if (k) item.slots.push_back(k);
                m_items.push_back(std::move(item));
            };
            switch (o.Type) {
            case ObjectType::Note:
                if (o.note.Rest) {
                    add(ItemKind::Rest);
                } else if (groupOpen && m_items.back().x == o.X) {
                    m_items.back().slots.push_back(k);
                } else {
                    add(ItemKind::Group);
                    groupOpen = true;
                }
                break;
            case ObjectType::Accidental:
                add(ItemKind::Accidental);
                break;
            case ObjectType::Clef:
                add(ItemKind::Clef);
                break;
            case ObjectType::Keysig:
                add(ItemKind::Key);
                break;
            case ObjectType::Timesig:
                if (MeterOf(o)) add(ItemKind::Time);
                break;
            case ObjectType::Barline:
                add(ItemKind::Barline);
                break;
            case ObjectType::Line:
                if (isVoltaLine(o)) add(ItemKind::Volta);
                break;
            case ObjectType::Tilde:
                if (o.Glyph == kBarRestGlyph) {
                    add(ItemKind::BarRest);
                    m_items.back().bars = std::max<int>(1, o.tilde.Bars);
                } else if (o.tilde.Repeats == 0 && !decorationName(o.Glyph).empty()) {
                    attached(ItemKind::Deco, o, k);
                }
                break;
            case ObjectType::Text:
                if (k && !(o.text.TextFlags & textflag::Continuation)) attached(ItemKind::Text, o, k);
                break;
            default:
                break; // texts, lines, curves and the rest say nothing about the music
            }
        }
    }

    // The whole text of a chain of pieces from its first.
    std::vector<int> m_hyphens; // where the verse's hyphens stand

    std::string chainText(int slot) const { return JoinTextPieces(m_stave, slot); }

    // Texts and decoration glyphs go with the note, chord or rest nearest them: ending numbers
    // to their brackets, dynamics as decorations, chord names as chord symbols, other texts as
    // annotations above or below. What the header says already is not said again.
    // The words under the stave: texts in one row below its bottom line, each centred on a
    // note, are a verse; a lone hyphen between two of them joins their syllables. They are
    // sung, not annotated, so they go into a w: line under the music.
    void attachLyrics(std::set<const Item*>& used) {
        std::map<int, std::vector<Item*>> rows;
        for (Item& t : m_attached) {
            if (t.kind != ItemKind::Text || t.obj->Y <= m_stave.Ycoord + 20) continue;
            if (t.obj->text.TextFlags & (textflag::Transposable | textflag::Boxed)) continue;
            std::string text = abcText(chainText(t.slots[0]));
            if (text.empty() || isDynamicWord(text)) continue;
            rows[t.obj->Y].push_back(&t);
        }
        std::vector<Item*>* verse = nullptr;
        for (auto& [y, row] : rows)
            if (row.size() >= 2 && (!verse || row.size() > verse->size())) verse = &row;
        if (!verse) return;
        const double upi = m_ctx.score.unitsPerInch();
        for (Item* t : *verse) {
            std::string raw = chainText(t->slots[0]);
            std::string text = abcText(raw);
            const FontRecord& font = m_ctx.score.fonts[t->obj->text.FontNumber];
            int centre = t->x + EstimatedTextWidth(font, raw, upi) / 2;
            if (text == "-") {
                // Joins the syllable before it to the one after.
                used.insert(t);
                m_hyphens.push_back(centre);
                continue;
            }
            Item* target = nullptr;
            for (Item& n : m_items) {
                if (n.kind != ItemKind::Group || isGrace(note(n.slots.back())) || !n.lyric.empty()) continue;
                if (!target || std::abs(n.x - centre) < std::abs(target->x - centre)) target = &n;
            }
            if (!target || std::abs(target->x - centre) > 30) continue;
            for (char& c : text)
                if (c == ' ' || c == '-' || c == '*' || c == '_' || c == '|' || c == '~') c = '~';
            target->lyric = text;
            used.insert(t);
        }
        // Each hyphen joins the nearest sung syllable left of it to the next.
        for (int h : m_hyphens) {
            Item* before = nullptr;
            for (Item& n : m_items)
                if (n.kind == ItemKind::Group && !n.lyric.empty() && n.x < h && (!before || n.x > before->x))
                    before = &n;
            if (before) before->lyricContinues = true;
        }
    }

    // The w: line: a syllable for each note, "*" for a note without one.
    std::string lyricLine() const {
        bool any = false;
        for (const Item& n : m_items) any = any || !n.lyric.empty();
        if (!any) return {};
        std::string line;
        std::string gap;
        for (const Item& n : m_items) {
            if (n.kind != ItemKind::Group || n.slots.empty() || isGrace(note(n.slots.back()))) continue;
            line += gap + (n.lyric.empty() ? std::string("*") : n.lyric);
            gap = n.lyricContinues ? "-" : " ";
        }
        return line;
    }

    void attachTexts() {
        std::set<const Item*> used;
        attachLyrics(used);
        for (Item& v : m_items) {
            if (v.kind != ItemKind::Volta) continue;
            for (Item& t : m_attached) {
                if (t.kind != ItemKind::Text || used.count(&t)) continue;
                std::string text = abcText(chainText(t.slots[0]));
                while (!text.empty() && text.back() == '.') text.pop_back();
                bool number = !text.empty() && text.size() <= 8 &&
                              text.find_first_not_of("0123456789,-.") == std::string::npos;
                if (number && std::abs(t.x - v.x) <= 30 && std::abs(t.obj->Y - v.obj->Y) <= 30) {
                    v.volta = text;
                    used.insert(&t);
                    break;
                }
            }
        }
        for (Item& t : m_attached) {
            if (used.count(&t)) continue;
            std::string token;
            if (t.kind == ItemKind::Deco) {
                token = "!" + std::string(decorationName(t.obj->Glyph)) + "!";
            } else {
                std::string raw = chainText(t.slots[0]);
                if (m_staveIndex == 1 && m_ctx.headerTexts.count(raw)) continue;
                std::string text = abcText(raw);
                if (text.empty()) continue;
                if (isDynamicWord(text))
                    token = "!" + text + "!";
                else if (t.obj->text.TextFlags & textflag::Transposable)
                    token = "\"" + text + "\"";
                else
                    token = std::string("\"") + (t.obj->Y > m_stave.Ycoord ? "_" : "^") + text + "\"";
            }
            Item* target = nullptr;
            for (Item& n : m_items) {
                bool music = (n.kind == ItemKind::Group && !isGrace(note(n.slots.back()))) ||
                             (n.kind == ItemKind::Rest && !n.slots.empty());
                if (!music) continue;
                if (!target || std::abs(n.x - t.x) < std::abs(target->x - t.x)) target = &n;
            }
            if (target) target->prefix += token;
        }
    }

    // Whether any stave of the system has a note or rest strictly between two x positions.
    bool systemHasMusic(int from, int to) const {
        StaveTable::Range sys = m_ctx.score.staves.SystemOf(m_staveIndex);
        for (int s = sys.first; s <= sys.last; ++s) {
            const Stave& st = m_ctx.score.staves[s];
            int count = std::min<int>(st.Nobjec, kSlots - 1);
            for (int k = 1; k <= count; ++k) {
                const ScoreObject& o = st.Objects[k];
                if (o.Type == ObjectType::Note && o.X > from && o.X < to) return true;
            }
        }
        return false;
    }

    // A bar that holds nothing but a semibreve rest, or a bar-rest sign, rests for the whole
    // bar however long the meter makes it; only a bar closed by a barline counts. A bar with
    // nothing at all rests for its length too where the system's other staves have music in it,
    // and on the first stave where a plain or double barline closes it, as playback hears it.
    void markBarRests() {
        int objects = 0;
        Item* only = nullptr;
        int previousBarX = std::numeric_limits<int>::min();
        const bool top = topOfSystem();
        for (Item& item : m_items) {
            switch (item.kind) {
            case ItemKind::Group:
            case ItemKind::Rest:
            case ItemKind::BarRest:
                objects += std::max<int>(1, static_cast<int>(item.slots.size()));
                only = &item;
                if (item.kind == ItemKind::BarRest) item.dropped = true;
                break;
            case ItemKind::Barline: {
                if (objects == 1 && only->kind == ItemKind::Rest && note(only->slots[0]).Duration == 1)
                    only->fullBar = true;
                if (objects == 1 && only->kind == ItemKind::BarRest) only->dropped = false;
                int style = item.obj->barline.Style;
                if (objects == 0 &&
                    (systemHasMusic(previousBarX, item.x) || (top && (style == 0 || style == 1))))
                    item.emptyBarRest = true;
                objects = 0;
                only = nullptr;
                previousBarX = item.x;
                break;
            }
            default:
                break;
            }
        }
    }

    // A repeat that would start after the last music of the part cannot be written: readers
    // take the tune to end inside an open repeat. It is written as the plain barline (or the
    // repeat end, for a double repeat) that it amounts to.
    void markRepeatsOfNothing() {
        bool musicAfter = m_ctx.partHasMusicAfter(m_staveIndex);
        for (size_t i = m_items.size(); i-- > 0;) {
            Item& item = m_items[i];
            switch (item.kind) {
            case ItemKind::Group:
            case ItemKind::Rest:
                musicAfter = true;
                break;
            case ItemKind::BarRest:
                musicAfter = musicAfter || !item.dropped;
                break;
            case ItemKind::Barline:
                if (!musicAfter && (item.obj->barline.Style == 2 || item.obj->barline.Style == 4))
                    item.startsNothing = true;
                musicAfter = musicAfter || item.emptyBarRest;
                break;
            default:
                break;
            }
        }
    }

    bool singleNormalNote(const Item& item) const {
        return item.kind == ItemKind::Group && item.slots.size() == 1 && !isGrace(note(item.slots[0])) &&
               !ratioOf(note(item.slots[0])).n;
    }

    // A dotted note beamed to a note as many values shorter as it has dots (or the reverse) is
    // written as a broken-rhythm pair, "A>B", when the longer note has the default length.
    void markBrokenRhythm() {
        const int L = m_ctx.lengthCode;
        for (size_t i = 0; i < m_items.size(); ++i) {
            Item& first = m_items[i];
            if (!singleNormalNote(first) || first.brokenSecond) continue;
            int k = first.slots[0];
            const NoteData& a = note(k);
            if (a.BeamOnUp || a.BeamOnDown || !validSlot(a.BeamOn) || a.TieRight) continue;
            size_t j = i + 1;
            while (j < m_items.size() && m_items[j].kind == ItemKind::Accidental) ++j;
            if (j >= m_items.size() || !singleNormalNote(m_items[j]) || m_items[j].slots[0] != a.BeamOn)
                continue;
            const NoteData& b = note(a.BeamOn);
            std::string sign;
            if (a.Duration == L && a.Dots >= 1 && a.Dots <= 3 && b.Dots == 0 && b.Duration == L + a.Dots)
                sign.assign(a.Dots, '>');
            else if (b.Duration == L && b.Dots >= 1 && b.Dots <= 3 && a.Dots == 0 && a.Duration == L + b.Dots)
                sign.assign(b.Dots, '<');
            if (sign.empty()) continue;
            first.broken = sign;
            m_items[j].brokenSecond = true;
        }
    }

    Ratio itemRatio(const Item& item) const {
        if (item.kind == ItemKind::Rest && !item.fullBar) return ratioOf(note(item.slots[0]));
        if (item.kind == ItemKind::Group && !isGrace(note(item.slots.back())))
            return ratioOf(note(item.slots.back()));
        return {};
    }

    // How many notes, chords and rests from item i on share its ratio; grace notes, accidentals,
    // clefs and keys are passed over, anything else ends the run.
    int tupletLength(size_t i, const Ratio& r) const {
        int count = 0;
        for (size_t j = i; j < m_items.size(); ++j) {
            const Item& item = m_items[j];
            switch (item.kind) {
            case ItemKind::Accidental:
            case ItemKind::Clef:
            case ItemKind::Key:
                continue;
            case ItemKind::Group:
                if (isGrace(note(item.slots.back()))) continue;
                [[fallthrough]];
            case ItemKind::Rest:
                if (item.fullBar || !(itemRatio(item) == r)) return count;
                ++count;
                continue;
            default:
                return count;
            }
        }
        return count;
    }

    // Writing -------------------------------------------------------------------------------

    void writeItem(size_t i) {
        const Item& item = m_items[i];
        const ScoreObject& o = *item.obj;
        switch (item.kind) {
        case ItemKind::Group:
            writeGroup(i);
            break;
        case ItemKind::Rest:
            writeRest(i);
            break;
        case ItemKind::BarRest:
            if (!item.dropped) writeBarRest(item.bars);
            break;
        case ItemKind::Barline:
            if (item.emptyBarRest) writeBarRest(1);
            writeBarline(item.startsNothing ? (o.barline.Style == 4 ? 3 : 0) : o.barline.Style);
            break;
        case ItemKind::Clef:
            // A clef starts afresh: the accidentals written before it no longer hold.
            m_clef =
                o.clef.Clef < kClefCount ? int{o.clef.Clef} : int{Treble}; // as playback takes a bad code
            m_table.clear();
            m_pending.clear();
            announceClef();
            break;
        case ItemKind::Key:
            m_key = std::clamp<int>(o.keysig.Key, -7, 7);
            announceKey();
            break;
        case ItemKind::Time: {
            std::optional<Meter> m = MeterOf(o);
            if (!m_r.meter || m_r.meter->text != m->text) {
                closeGrace();
                m_out += " [M:" + m->text + "]";
                m_lastWasNote = false;
            }
            m_r.meter = m;
            break;
        }
        case ItemKind::Accidental: {
            int kind = o.accidental.Kind;
            if (kind < -2 || kind > 2) break;
            int step = o.accidental.Step;
            m_table[step] = kind;
            m_pending.insert(step);
            break;
        }
        case ItemKind::Volta:
            if (m_r.expectSecondTime) {
                m_volta = "2";
                m_r.expectSecondTime = false;
            } else {
                m_volta = "1";
                m_r.firstTimePending = true;
            }
            // The number the bracket shows, where a text by it gives one.
            if (!item.volta.empty()) m_volta = item.volta;
            break;
        case ItemKind::Text:
        case ItemKind::Deco:
            break; // written with the note they belong to
        }
    }

    void closeGrace() {
        if (!m_inGrace) return;
        m_out += "}";
        m_inGrace = false;
        m_lastWasNote = false;
        m_afterGrace = true;
    }

    // Tells the reader the clef and key in force before music that depends on them: the line
    // before may have been another part's.
    void announce() {
        announceClef();
        announceKey();
    }

    void announceClef() {
        if (m_clef == m_r.clef) return;
        closeGrace();
        m_out += " [K:clef=" + std::string(ClefName(m_clef)) + "]";
        m_r.clef = m_clef;
        m_lastWasNote = false;
        m_afterGrace = false;
    }

    void announceKey() {
        if (m_key == m_r.key) return;
        closeGrace();
        m_out += " [K:" + KeyName(m_key) + "]";
        m_r.key = m_key;
        m_lastWasNote = false;
        m_afterGrace = false;
    }

    void writePendingVolta() {
        if (m_volta.empty()) return;
        m_out += " [" + m_volta;
        m_volta.clear();
        m_lastWasNote = false;
        m_afterGrace = false;
    }

    // Everything that comes before the music of a note, chord or rest.
    void beginMusic(bool grace) {
        if (!grace || !m_volta.empty()) closeGrace();
        announce();
        writePendingVolta();
    }

    void writeBarline(int style) {
        closeGrace();
        switch (style) {
        case 1:
        case 7:
            m_out += " ||";
            break;
        case 2:
            m_out += " |:";
            break;
        case 3:
            m_out += " :|";
            break;
        case 4:
            m_out += " ::";
            break;
        case 5:
            m_out += " |]";
            break;
        default:
            m_out += " |";
            break;
        }
        if (style == 3 || style == 4) {
            m_r.expectSecondTime = m_r.firstTimePending;
            m_r.firstTimePending = false;
        }
        m_r.clearBar();
        m_table.clear();
        m_pending.clear();
        m_tupletLeft = 0;
        m_lastWasNote = false;
        m_afterGrace = false;
        writePendingVolta();
    }

    // The length of a note in default lengths, as num/den.
    std::pair<long, long> lengthOf(const NoteData& n) const {
        int duration = std::min<int>(n.Duration, 7);
        int dots = std::min<int>(n.Dots, 3);
        int shift = m_ctx.lengthCode - duration; // -3 .. 5
        long num = shift >= 0 ? (1L << shift) : 1;
        long den = shift >= 0 ? 1 : (1L << -shift);
        num *= (1L << (dots + 1)) - 1;
        den *= 1L << dots;
        Ratio r = ratioOf(n);
        if (r.n == 1 && !isGrace(n)) num *= r.d;
        return {num, den};
    }

    void startTuplet(size_t i) {
        Ratio r = itemRatio(m_items[i]);
        if (m_tupletLeft > 0 || !isTuplet(r)) return;
        int count = tupletLength(i, r);
        m_out += "(" + std::to_string(r.n);
        static constexpr std::array<std::pair<int, int>, 5> kStandard = {
            {{2, 3}, {3, 2}, {4, 3}, {6, 2}, {8, 3}}};
        bool standard = std::find(kStandard.begin(), kStandard.end(), std::pair{r.n, r.d}) != kStandard.end();
        // Readers take q of 5, 7 and 9 from the meter of the header, so it is left to them only
        // when the meter in force agrees.
        if ((r.n == 5 || r.n == 7 || r.n == 9) && m_r.meter && m_r.headerMeter && r.d == tupletQ(m_r.meter) &&
            r.d == tupletQ(m_r.headerMeter))
            standard = true;
        if (count != r.n)
            m_out += ":" + std::to_string(r.d) + ":" + std::to_string(count);
        else if (!standard)
            m_out += ":" + std::to_string(r.d);
        m_tupletLeft = count;
    }

    void space(bool joined) {
        if (!joined && !m_afterGrace) m_out += ' ';
        m_afterGrace = false;
    }

    void writeRest(size_t i) {
        const Item& item = m_items[i];
        const NoteData& n = note(item.slots[0]);
        beginMusic(false);
        if (item.fullBar && m_r.meter) {
            space(false);
            m_out += item.prefix + "Z";
        } else {
            space(false);
            startTuplet(i);
            m_out += item.prefix;
            auto [num, den] = lengthOf(n);
            m_out += "z" + lengthText(num, den);
            if (m_tupletLeft > 0) --m_tupletLeft;
        }
        m_lastWasNote = false;
    }

    void writeBarRest(int bars) {
        beginMusic(false);
        space(false);
        if (m_r.meter) {
            m_out += "Z";
            if (bars > 1) m_out += std::to_string(bars);
        } else {
            // Without a meter a bar is taken as 4/4.
            m_out += "z" + lengthText(8L * bars << (m_ctx.lengthCode - 4), 1);
        }
        m_lastWasNote = false;
    }

    // A tie is written only where it joins notes of one stave position.
    bool tiesOn(int slot) const {
        const NoteData& n = note(slot);
        if (n.TieRight == kTieElsewhere) return true;
        if (!validSlot(n.TieRight) || n.TieRight <= slot) return false;
        const ScoreObject& to = m_stave.Objects[n.TieRight];
        return to.isNote() && to.note.Pitch == n.Pitch;
    }

    // The alteration the score gives a note: the tied-from note's for a tied note, else an
    // accidental earlier in the bar at its position, else the key signature.
    int intendedAlteration(int slot, const AbcPitch& p) const {
        const NoteData& n = note(slot);
        if (n.TieLeft == kTieElsewhere) {
            auto it = m_tiedIn.find(n.Pitch);
            if (it != m_tiedIn.end()) return it->second;
        } else if (validSlot(n.TieLeft) && n.TieLeft < slot && m_alteration[n.TieLeft] != kNoAccidental &&
                   m_stave.Objects[n.TieLeft].note.Pitch == n.Pitch) {
            return m_alteration[n.TieLeft];
        }
        auto it = m_table.find(n.Pitch);
        if (it != m_table.end()) return it->second;
        // Positions on a percussion stave have no letter, so the key signature leaves them alone.
        if (m_clef == Percussion) return 0;
        return KeyAlteration(m_key, kLetters[static_cast<size_t>(p.letter)]);
    }

    void writeGroup(size_t i) {
        const Item& item = m_items[i];
        const NoteData& g = note(item.slots.back()); // the group's note: the last one added
        bool grace = isGrace(g);
        bool beamedBack = false;
        for (int k : item.slots) {
            const NoteData& n = note(k);
            if (validSlot(n.BeamBack) && !n.BeamBackUp && !n.BeamBackDown) beamedBack = true;
        }
        beginMusic(grace);
        if (!(grace && m_inGrace)) {
            space(item.brokenSecond || (beamedBack && m_lastWasNote));
            if (!grace) startTuplet(i);
        }
        if (grace && !m_inGrace) {
            m_out += g.Size == 5 ? "{/" : "{";
            m_inGrace = true;
        }

        std::set<int> pitches;
        for (int k : item.slots) pitches.insert(note(k).Pitch);
        std::string length;
        if (item.broken.empty() && !item.brokenSecond) {
            auto [num, den] = lengthOf(g);
            length = lengthText(num, den);
        }
        m_out += item.prefix;
        if (pitches.size() > 1) m_out += "[";
        for (int pitch : pitches) {
            AbcPitch p = pitchOf(m_clef, pitch);
            int first = 0;
            bool tie = false;
            for (int k : item.slots)
                if (note(k).Pitch == pitch) {
                    if (!first) first = k;
                    tie = tie || (!grace && tiesOn(k));
                }
            int intended = intendedAlteration(first, p);
            m_out += signFor(pitch, p, intended, grace);
            m_out += pitchName(p) + length;
            if (tie) m_out += "-";
            for (int k : item.slots)
                if (note(k).Pitch == pitch) m_alteration[k] = intended;
        }
        if (pitches.size() > 1) m_out += "]";
        m_out += item.broken;
        if (!grace && m_tupletLeft > 0) --m_tupletLeft;
        m_lastWasNote = true;
    }

    // The accidental a note needs: its own accidental object, or whatever makes the reader
    // sound it as the score does.
    std::string signFor(int pitch, const AbcPitch& p, int intended, bool grace) {
        bool write = m_pending.erase(pitch) > 0;
        int keyAlt = KeyAlteration(m_r.key, kLetters[static_cast<size_t>(p.letter)]);
        auto byPitch = m_r.barByPitch.find(p.step);
        int heardPerOctave = byPitch != m_r.barByPitch.end() ? byPitch->second : keyAlt;
        int heardPerLetter = m_r.barByLetter[static_cast<size_t>(p.letter)];
        if (heardPerLetter == kNoAccidental) heardPerLetter = keyAlt;
        if (heardPerOctave != intended || heardPerLetter != intended) write = true;
        if (!write) return "";
        int kept = grace ? kUnsure : intended;
        m_r.barByPitch[p.step] = kept;
        m_r.barByLetter[static_cast<size_t>(p.letter)] = kept;
        return std::string(accidentalSign(intended));
    }

    // Ties across a system break ---------------------------------------------------------------

    // The stave of the same part in the system before: the one whose next-in-part is this one.
    int previousInPart() const {
        const StaveTable& t = m_ctx.score.staves;
        StaveTable::Range sys = t.SystemOf(m_staveIndex);
        if (sys.first <= 1) return 0;
        StaveTable::Range prev = t.SystemOf(sys.first - 1);
        int k = prev.first + (m_staveIndex - prev.last - 1);
        return (k >= prev.first && k <= prev.last) ? k : 0;
    }

    void keepForNextSystem() {
        std::map<int, int> open;
        for (int k = 1; k <= m_count; ++k) {
            const ScoreObject& o = m_stave.Objects[k];
            if (o.isNote() && o.note.TieRight == kTieElsewhere && m_alteration[k] != kNoAccidental)
                open[o.note.Pitch] = m_alteration[k];
        }
        auto at = static_cast<size_t>(m_staveIndex);
        m_ctx.openTies[at] = std::move(open);
        m_ctx.endClef[at] = m_clef;
        m_ctx.endKey[at] = m_key;
    }

    ExportContext& m_ctx;
    int m_voice;
    ReaderState& m_r;
    const Stave& m_stave;
    int m_staveIndex;
    int m_count = 0;
    std::vector<Item> m_items;
    std::vector<Item> m_attached; // texts and decoration glyphs
    std::string m_out;

    int m_clef = Treble;                    // the clef in force on the stave
    int m_key = 0;                          // the key signature in force on the stave
    std::map<int, int> m_table;             // stave position -> alteration from accidentals in the bar
    std::set<int> m_pending;                // positions whose accidental object has no note yet
    std::array<int, kSlots> m_alteration{}; // the alteration each written note sounds with
    std::map<int, int> m_tiedIn;            // ties from the system before, by Pitch

    bool m_inGrace = false;
    bool m_afterGrace = false; // a grace group was just closed: its note follows without a space
    bool m_lastWasNote = false;
    int m_tupletLeft = 0;
    std::string m_volta;
};

} // namespace

std::optional<Meter> MeterOf(const ScoreObject& timesig) {
    Meter m;
    const TimesigData& t = timesig.timesig;
    if (t.Display == 1 || t.Display == 2) {
        // Both signs count four crotchets, whatever numbers are stored with them.
        m.sign = true;
        m.text = t.Display == 1 ? "C" : "C|";
        m.numerator = 4;
        m.denominator = 4;
        return m;
    }
    m.numerator = t.Numerator;
    if (m.numerator == 0) return std::nullopt;
    // A single number is stored over 1; a denominator of 0 counts as 1, as playback takes it.
    m.denominator = (t.SingleNumber != 0 || t.Denominator == 0) ? 1 : t.Denominator;
    m.text = std::to_string(m.numerator) + "/" + std::to_string(m.denominator);
    return m;
}

ExportContext::ExportContext(const Score& s, int code)
    : score(s), lengthCode(code), openTies(static_cast<size_t>(s.Nstaves()) + 1),
      endClef(static_cast<size_t>(s.Nstaves()) + 1, Treble), endKey(static_cast<size_t>(s.Nstaves()) + 1, 0) {
}

bool ExportContext::partHasMusicAfter(int stave) const {
    const StaveTable& t = score.staves;
    int position = stave - t.SystemOf(stave).first;
    for (int s = t.SystemOf(stave).last + 1; s <= t.Nstaves(); s = t.SystemOf(s).last + 1) {
        StaveTable::Range sys = t.SystemOf(s);
        for (int k = sys.first; k <= sys.last; ++k) {
            if (voices && k - sys.first != position) continue;
            const Stave& st = t[k];
            int count = std::min<int>(st.Nobjec, kSlots - 1);
            for (int j = 1; j <= count; ++j)
                if (st.Objects[j].Type == ObjectType::Note) return true;
        }
    }
    return false;
}

ReaderState& ExportContext::voice(int v) {
    auto it = voiceStates.find(v);
    if (it == voiceStates.end()) it = voiceStates.emplace(v, start).first;
    return it->second;
}

std::string WriteStaveLine(ExportContext& ctx, int stave) {
    return LineWriter(ctx, stave).write();
}

} // namespace nv::abc
