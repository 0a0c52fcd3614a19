#include "abc/abc_import.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "abc/abc_export.h"
#include "abc/abc_keys.h"
#include "abc/abc_lyrics.h"
#include "abc/abc_parts.h"
#include "abc/abc_reflow.h"
#include "abc/abc_text.h"
#include "abc/abc_tunes.h"
#include "abc/abc_voices.h"
#include "abc/key_field.h"
#include "model/credits.h"
#include "model/encoding.h"
#include "model/extent.h"
#include "model/fraction.h"
#include "model/glyph_codes.h"
#include "model/score.h"
#include "model/stems.h"
#include "model/strings.h"
#include "model/text.h"
#include "model/tidy.h"
#include "model/user_dialogs.h"
#include "playback/repeats.h"

namespace nv::abc {

namespace {

// How many steps above its treble stave position a pitch stands on a stave of the clef: the
// centre line is B for treble, D for bass, C for alto, A for tenor.
int ClefShift(int clef) {
    switch (clef) {
    case Bass:
        return 12;
    case Alto:
        return 6;
    case Tenor:
        return 8;
    default:
        return 0;
    }
}

bool powerOfTwo(long v) {
    return v > 0 && (v & (v - 1)) == 0;
}

constexpr int kTrebleGlyph = 3;
constexpr int kBarlineGlyph = 39;
constexpr int kDoubleBarGlyph = 40;
constexpr int kFinalBarGlyph = 41;
constexpr int kBarRestGlyph = 137;
constexpr uint8_t kTieElsewhere = 255;
constexpr int kNoAcc = 99;
constexpr int kFirstStaveY = 158;
constexpr int kStaveGap = 112;
constexpr int kEndingRoom = 24;    // more room above a stave with an ending's bracket
constexpr int kRoomOverStave = 56; // what a stave's chord symbols need above it, and a gap
constexpr int kTopStaveY = 70;
constexpr int kLeftX = 17;
constexpr int kClefX = 37;
constexpr int kMaxTextPieces = 8;

// Decorations by name, with the glyph each draws; kNoGlyph draws nothing.
struct Decoration {
    const char* name;
    uint8_t glyph;
};
constexpr Decoration kDecorations[] = {{"nil", 254},
                                       {"none", 254},
                                       {"trill", 166},
                                       {"fermata", 65},
                                       {"emphasis", 76},
                                       {"lowermordent", 130},
                                       {"uppermordent", 129},
                                       {"segno", 116},
                                       {"coda", 115},
                                       {"upbow", 126},
                                       {"downbow", 127},
                                       {"roll", 254},
                                       {"mordent", 130},
                                       {"accent", 76},
                                       {"pralltriller", 129},
                                       {"invertedmordent", 66},
                                       {"tenuto", 254},
                                       {"tenuto", 254},
                                       {"tenuto", 254},
                                       {"0", 244},
                                       {"1", 245},
                                       {"2", 246},
                                       {"3", 247},
                                       {"4", 248},
                                       {"5", 249},
                                       {"+", 254},
                                       {"wedge", 74},
                                       {"open", 133},
                                       {"thumb", 254},
                                       {"snap", 254},
                                       {"turn", 136},
                                       {"breath", 125},
                                       {"D.S.", 214},
                                       {"D.C.", 213}};

std::optional<uint8_t> decorationGlyph(std::string_view name) {
    for (const Decoration& d : kDecorations) {
        std::string_view n(d.name);
        if (n.size() != name.size()) continue;
        bool same = true;
        for (size_t i = 0; i < n.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(n[i])) ==
                   std::tolower(static_cast<unsigned char>(name[i]));
        if (same) return d.glyph;
    }
    // The dynamics ABC names as decorations.
    for (const glyph::DynamicMark& d : glyph::kDynamics) {
        if (!d.abcDecoration || d.word.size() != name.size()) continue;
        bool same = true;
        for (size_t i = 0; i < name.size() && same; ++i)
            same = d.word[i] == std::tolower(static_cast<unsigned char>(name[i]));
        if (same) return d.code;
    }
    return std::nullopt;
}

// The hairpin decorations: "<(" and "crescendo(" start a crescendo at the next note, "<)" and
// "crescendo)" end it there; ">(", "diminuendo(", ">)" and "diminuendo)" the same for a
// diminuendo. Gives 1 or -1 for the kind and whether the mark starts one; 0 for another name.
int hairpinMark(std::string_view name, bool& starts) {
    if (name.size() < 2) return 0;
    const char last = name.back();
    if (last != '(' && last != ')') return 0;
    starts = last == '(';
    const std::string_view word = name.substr(0, name.size() - 1);
    if (word == "<" || word == "crescendo") return 1;
    if (word == ">" || word == "diminuendo") return -1;
    return 0;
}

// The text of a field line or inline field before any comment.
std::string fieldValue(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && (i == 0 || text[i - 1] != '\\')) break;
        out += text[i];
    }
    return Trimmed(out);
}

bool parseLong(std::string_view s, long& v) {
    std::string t = Trimmed(s);
    if (t.empty() || t.size() > 9) return false;
    for (char c : t)
        if (c < '0' || c > '9') return false;
    v = std::stol(t);
    return true;
}

struct Meter {
    bool present = false;
    int num = 4;
    int den = 4;
    int sign = 0; // 1 common time, 2 cut time
    Fraction bar() const { return present ? Fraction(num, den) : Fraction(1, 1); }
};

struct Head {
    int pitch = 0;    // steps above the treble stave's centre line
    int acc = kNoAcc; // -2..2 written, or none
    bool tie = false;
    Fraction len; // its own length, for a chord's first note
};

enum class Kind { Notes, Rest, BarRest, Bar, Volta, Key, Meter, Overlay };

// The marks of a voice overlay in a bar: "(&" where it begins, "&" where its second voice
// begins (at the "(&", else at the start of the bar), "&)" where the first voice goes on.
enum OverlayMark { OverlayFrom = 1, OverlayVoice = 2, OverlayEnd = 3 };

struct Event {
    Kind kind = Kind::Notes;
    std::vector<Head> heads;
    Fraction len; // written length in whole notes
    bool grace = false;
    bool acciaccatura = false;
    bool invisible = false;
    bool stacc = false;
    bool roll = false;
    bool joined = false; // no space before it since the previous note
    int tupN = 0, tupD = 0;
    int tuplet = 0;          // the tuplet whose mark the note stands under (numbered in the tune), or 0
    int outerTuplet = 0;     // the tuplet holding that one, for a tuplet inside another
    int slurStarts = 0;      // slurs beginning at the note
    int slurEnds = 0;        // slurs ending at it
    int hairpinStart = 0;    // a hairpin begins at it: 1 a crescendo, -1 a diminuendo
    bool hairpinEnd = false; // the open hairpin ends at it
    int bars = 1;            // bar rest
    int style = 0;           // barline style
    std::string volta;       // ending number text
    bool voltaText = false;  // an ending named by a text ("[\"last time\""), not by numbers
    int key = 0;             // key change
    std::array<int, 7> keyAcc{};
    Meter meter; // meter change
    std::vector<uint8_t> glyphs;
    std::vector<std::string> texts; // chord symbols and annotations (UTF-8)
    // The syllables of the w: lines sung to this note, one a verse.
    struct Sung {
        int verse = 1;
        std::string text;         // UTF-8
        bool hyphenAfter = false; // the word goes on in the verse's next syllable
        int held = 0;             // the notes after it the syllable is held over ("_")
    };
    std::vector<Sung> sung;
};

// What holds for the music from one point of the tune on.
struct TuneState {
    Fraction unit{1, 8};
    bool unitSet = false;
    Meter meter;
    bool meterSeen = false;
    int key = 0;
    std::array<int, 7> keyAcc{}; // explicit accidentals of K:, by letter C..B
    std::map<char, uint8_t> userSymbols;
};

// The column of the notes at x: how many other x values notes or rests of the stave stand at
// before it.
int NoteColumn(const Stave& st, int x) {
    std::set<int> before;
    for (int k = 1; k <= st.Nobjec; ++k)
        if (st.Objects[k].Type == ObjectType::Note && st.Objects[k].X < x) before.insert(st.Objects[k].X);
    return static_cast<int>(before.size());
}

int letterIndex(char upper) {
    static constexpr std::string_view letters = "CDEFGAB";
    return static_cast<int>(letters.find(upper));
}

class Converter {
public:
    explicit Converter(const AbcImportOptions& o) : m_opt(o) {
        for (int& a : m_state.keyAcc) a = kNoAcc;
        m_state.userSymbols = {{'H', 65},  {'L', 76},  {'M', 130}, {'O', 115}, {'P', 129},
                               {'S', 116}, {'T', 166}, {'u', 126}, {'v', 127}};
    }

    AbcImportResult run(const std::vector<std::string>& lines);

private:
    // Fields -------------------------------------------------------------------------------
    void fieldError(const std::string& line) { m_result.fieldErrors.push_back(line); }
    void applyField(char field, const std::string& value, const std::string& line, bool inHeader);
    bool readKey(const std::string& value, const std::string& line, int& key, std::array<int, 7>& acc);
    bool readMeter(const std::string& value, Meter& m);
    bool readLength(const std::string& value, Fraction& unit);
    void readTempo(const std::string& value, const std::string& line);
    void readUserSymbol(const std::string& value, const std::string& line);
    void firstMeter();

    // Music ---------------------------------------------------------------------------------
    class MusicReader;
    std::vector<Event> parseMusic(const std::string& text);
    Fraction readLengthAfter(const std::string& s, size_t& i);
    bool readPitch(const std::string& s, size_t& i, Head& h);

    // Building ------------------------------------------------------------------------------
    void buildLine(std::vector<Event>& events);
    int objectCost(const Event& e) const;
    int eventWidth(const Event& e) const;
    bool buildStave(const std::vector<Event>& events, size_t from, size_t to);
    // A voice overlay: each note of the second voice stands where the first voice has a note
    // starting with it (between two of them by its time where none does), stems down, and the
    // first voice's notes under the overlay turn their stems up; playback hears two voices.
    struct Overlay {
        Fraction time;                                            // the first voice's time in the bar
        std::vector<std::pair<Fraction, int>> onsets;             // its onsets in the bar, and their x
        std::vector<std::pair<Fraction, std::vector<int>>> notes; // its notes' slots by onset
        bool from = false;                                        // "(&" has marked where it begins
        Fraction fromTime;
        bool second = false; // the second voice is being read
        Fraction secondTime, startTime, resumeTime;
        int resumeX = 0;
    };
    // The stave being built from its events.
    struct StaveBuild {
        Stave& st;
        int y0;                       // its centre line
        int room;                     // the room a note takes
        std::optional<Event> carried; // an ending carried from the stave before
        std::vector<const Event*> list;
        bool hasMusic = false;
        std::vector<std::pair<const Event*, int>>
            sungNotes;               // the notes (not grace notes), and their first slots
        std::map<int, int> wordsEnd; // by verse: where its last syllable ends, and room after
        Overlay ov;
    };
    void startStave(StaveBuild& b);
    void buildEvent(StaveBuild& b, size_t li);
    bool carriesVolta(StaveBuild& b, size_t li);
    void overlayMark(StaveBuild& b, const Event& e);
    int overlayX(const StaveBuild& b, const Fraction& t) const;
    void endOverlay(StaveBuild& b);
    void overlayVoices(StaveBuild& b, const Event& e, int firstObject, int overlayTarget);
    void addEventTexts(const StaveBuild& b, const Event& e);
    void addNoteEvent(StaveBuild& b, const Event& e);
    void addRestEvent(StaveBuild& b, size_t li);
    void addBarRest(StaveBuild& b, const Event& e);
    void addBarline(StaveBuild& b, const Event& e);
    void addVolta(StaveBuild& b, const Event& e);
    void closeStave(StaveBuild& b);
    bool newStave(int roomAbove);
    // Stops a tune that needs more staves or pages than a score holds, saying at what stave size
    // it would fit.
    bool tooLong();
    ScoreObject& add(ObjectType type, int x, int y, int glyph);
    // An ending's dashed bracket over the stave from the current place, `room` long; its first
    // leg only where the ending starts, not where it goes on from the stave before.
    void addEndingBracket(int y0, int room, bool opening);
    void addText(const std::string& utf8, int font, int x, int y, uint8_t flags);
    void addNotes(const Event& e, int x);
    void finishStave(int contentEnd);
    void addTitles();
    void setWords(std::vector<Event>& events, const std::vector<std::string>& verses);
    void placeWords(const std::vector<std::pair<const Event*, int>>& sungNotes);

    const AbcImportOptions& m_opt;
    AbcImportResult m_result;
    TuneState m_state;
    std::unique_ptr<Score> m_score;
    bool m_headerDone = false;
    bool m_tempoSet = false;
    std::string m_composer;
    std::string m_partLabel; // the letter of a written-out part, for its first stave
    // The number font serves endings and words: it grows with the stave, as the music does.
    int m_titleFont = 0, m_composerFont = 0, m_chordFont = 0, m_numberFont = 0;

    // The stave being built.
    int m_stave = 0;
    int m_page = 1;
    int m_y = 0;
    int m_pageBottom = 0;
    int m_rightX = 0;
    Meter m_staveMeter; // the meter the last stave showed
    bool m_meterShown = false;
    int m_x = 0;
    int m_chordRight = 0;          // where the last chord symbol of the stave ends, with a gap
    std::map<int, int> m_barAcc;   // pitch -> alteration in force in the bar
    std::set<int> m_graceAcc;      // pitches whose bar accidental a grace note set
    std::map<int, int> m_openTies; // pitch -> slot tied on from the previous note
    int m_lastBeamSlot = 0;        // the last beamable note's first slot
    int m_voltaSlot = 0;           // an ending bracket whose length is still open
    int m_lineKey = 0;             // the key and meter in force as a line starts
    std::array<int, 7> m_lineKeyAcc{};
    Meter m_lineMeter;
    bool m_zeroDivisor = false;                // a length divided by 0 in the line
    bool m_repeatOpen = false;                 // a repeat start waits for its end
    std::pair<int, int> m_lastRepeatEnd{0, 0}; // (stave, slot) of the last repeat end
    std::pair<int, int> m_firstMusic{0, 0};    // (stave, slot) of the first note or rest
    std::string m_voltaNumber;                 // the number of the ending being read
    std::optional<Event> m_carriedVolta;       // an ending that begins at the end of a line
    // An ending lasts over plain barlines until a double barline or repeat sign, another ending
    // or the end of its music line ("|1 A | B :|2 C | D ||"). A line cut from a longer one (by the
    // page's line breaks, or for a stave's room) ends no ending: its bracket ends at the stave's
    // end and goes on over the next stave.
    bool m_endingOpen = false;
    bool m_lineGoesOn = false;                 // the music line read says its open ending goes on
    bool m_staveGoesOn = false;                // the stave being built is not the end of its music line
    bool m_endingCarried = false;              // an ending open at the end of the stave before goes on here
    bool m_endingHasMusic = false;             // notes or rests read since the ending began
    bool m_firstEndingRepeated = false;        // a first ending closed with a repeat, no start since
    std::pair<int, int> m_closingRepeat{0, 0}; // (stave, slot) of a repeat sign closing a last ending
    std::pair<int, int> m_bareBar{0, 0};       // (stave, slot) of a barline with no music after it yet
    bool m_startWithoutMusic = false;          // a repeat start with no music after it yet
    uint16_t m_sectionPasses = 0;              // the passes the section's brackets name, bit p for pass p
    uint16_t m_closingPasses = 0;              // those of the ending m_closingRepeat closes
    void openRepeat();
    void settleClosingRepeat(bool anotherEnding);
    void noteMusicAt(int) {
        if (!m_firstMusic.first) m_firstMusic = {m_stave, m_score->staves[m_stave].Nobjec + 1};
    }
    int m_octaveShift = 0; // octaves the clef moves the music (treble-8)
    bool m_ok = true;

    // Engraving: tuplet marks, slurs, stems and the brackets of endings.
    int m_tupletCount = 0;
    std::map<int, int> m_tupletNumbers;                        // tuplet -> the number it prints
    std::map<int, std::vector<std::pair<int, int>>> m_tuplets; // tuplet -> (stave, slot) of its notes
    std::vector<std::pair<int, int>> m_openSlurs;              // (stave, slot) of the notes slurs start at
    std::vector<std::pair<int, int>> m_staveSlurs;             // slurs of the stave being built: (from, to)
    std::vector<std::pair<int, int>> m_staveEndings;           // brackets of the stave: (line, number) slots
    void noteTuplet(const Event& e, int slot);
    void slurNotes(const Event& e, int from, int to);
    // Hairpins. The marks read wait for the next note, over a line's end too; the hairpin open
    // runs from the slot of its start note on the stave being built (0: from the stave's music,
    // going on from the stave before). The stave's hairpins are drawn once its stems are set and
    // its music spread, under its notes. One still open where a stave ends goes on over the next
    // stave of the voice; one never closed ends at the last note of the stave it was last drawn on.
    struct StaveHairpin {
        int from, to, kind; // slots of the notes, 0 for the stave's music start or end
        bool goesOn;        // drawn to the stave's end, the hairpin going on
    };
    int m_hairpinMarkStart = 0;
    bool m_hairpinMarkEnd = false;
    int m_hairpinKind = 0; // of the hairpin open: 1 a crescendo, -1 a diminuendo, or 0
    int m_hairpinSlot = 0;
    int m_lastNoteSlot = 0; // of the stave being built
    std::vector<StaveHairpin> m_staveHairpins;
    std::pair<int, int> m_carriedHairpin{0, 0}; // (stave, slot) of the last piece drawn to a stave's end
    int m_carriedHairpinLastNote = 0;           // the last note's x on that stave
    void hairpinAt(const Event& e, int slot);
    void drawHairpins();
    void endOpenHairpin();
    void engraveStave();
    // Where the conversion is in the tune's music lines, to tell how much a score too long had left.
    size_t m_lineIndex = 0;
    size_t m_lineCount = 0;
};

// Fields ---------------------------------------------------------------------------------------

// A clef name as K: and V: write it ("bass", "alto4", "treble-8", "clef=bass+8"), with the
// octave a "-8" or "+8" puts the music in.
bool clefWord(std::string lower, int& octave) {
    if (lower.rfind("clef=", 0) == 0) lower = lower.substr(5);
    static constexpr std::string_view kClefs[] = {"treble", "bass",    "alto", "tenor", "baritone",
                                                  "mezzo",  "soprano", "perc", "none"};
    for (std::string_view c : kClefs) {
        if (lower.compare(0, c.size(), c) != 0) continue;
        std::string rest = lower.substr(c.size());
        while (!rest.empty() && std::isdigit(static_cast<unsigned char>(rest[0])) && rest[0] != '1')
            rest.erase(0, 1);
        if (!rest.empty() && rest[0] == '1' && rest.size() == 1) rest.clear(); // "treble1"
        octave = 0;
        if (rest == "-8")
            octave = -1;
        else if (rest == "+8")
            octave = 1;
        else if (rest == "-15")
            octave = -2;
        else if (rest == "+15")
            octave = 2;
        else if (!rest.empty())
            return false;
        return true;
    }
    return false;
}

// Reads a K: field. The key and its accidentals change only where the field names a key: a
// field of clef settings alone keeps them. A clef an octave up or down moves the notes with it.
bool Converter::readKey(const std::string& value, const std::string& line, int& key,
                        std::array<int, 7>& acc) {
    // Clef and other settings ("clef=bass", "middle=d", "bass") say nothing about the key.
    std::string kept;
    size_t i = 0;
    bool first = true;
    while (i < value.size()) {
        size_t j = value.find_first_of(" \t", i);
        if (j == std::string::npos) j = value.size();
        std::string word = value.substr(i, j - i);
        std::string lower = word;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        i = j + 1;
        if (word.empty()) continue;
        // "none" first is the key (no signature); after it, "none" is a clef.
        const bool keyWord = first && lower == "none";
        first = false;
        if (keyWord) {
            kept += "none ";
            continue;
        }
        int octave = 0;
        if (clefWord(lower, octave)) {
            m_octaveShift = octave;
            continue;
        }
        if (lower.rfind("octave=", 0) == 0) {
            long n = 0;
            std::string v = lower.substr(7);
            bool negative = !v.empty() && v[0] == '-';
            if (negative || (!v.empty() && v[0] == '+')) v.erase(0, 1);
            if (parseLong(v, n) && n <= 3) m_octaveShift = static_cast<int>(negative ? -n : n);
            continue;
        }
        bool setting = word.find('=') != std::string::npos && word.find_first_of("^_") == std::string::npos &&
                       !(word.size() >= 2 && word[0] == '=');
        if (!setting && lower != "exp") kept += word + " ";
    }
    if (Trimmed(kept).empty() && !Trimmed(value).empty()) return true;
    KeyField k = ParseKeyField(kept);
    for (int l = 0; l < 7; ++l) {
        // The field's accidentals are kept by letter A..G; ours by C..B.
        char letter = "CDEFGAB"[l];
        int a = k.accidentals[static_cast<size_t>(letter - 'A')];
        acc[static_cast<size_t>(l)] = a == KeyField::kNoAccidental ? kNoAcc : a;
    }
    if (k.bagpipe) m_result.bagpipe = true;
    if (!k.supported) {
        m_result.warnings.push_back(KeyNotSupportedText(Trimmed(value)));
        key = 0;
        return true;
    }
    if (k.error) {
        // "K:none" and an empty field are C major without being errors of the tune.
        std::string t = Trimmed(kept);
        if (!t.empty() && t != "none" && t != "NONE") fieldError(line);
        key = 0;
        return false;
    }
    key = k.sharps;
    return true;
}

bool Converter::readMeter(const std::string& value, Meter& m) {
    std::string v = Trimmed(value);
    m = Meter{};
    if (v.empty()) return false;
    if (v == "C") {
        m.present = true, m.num = 4, m.den = 4, m.sign = 1;
        return true;
    }
    if (v == "C|") {
        m.present = true, m.num = 2, m.den = 2, m.sign = 2;
        return true;
    }
    if (v[0] == 'N' || v[0] == 'n') return true; // none
    // Alternative meters shown beside the first ("2/4 3/4", "5/4 (2/4 3/4)"): the first one counts.
    size_t gap = v.find_first_of(" \t");
    if (gap != std::string::npos && v.find('/') < gap) {
        size_t next = v.find_first_not_of(" \t", gap);
        if (next != std::string::npos &&
            (std::isdigit(static_cast<unsigned char>(v[next])) || v[next] == '('))
            v.resize(gap);
    }
    size_t slash = v.find('/');
    if (slash == std::string::npos) return false;
    // A numerator may be a sum: "2+3+2/8".
    long num = 0;
    std::string top = v.substr(0, slash);
    if (top.size() >= 2 && top.front() == '(' && top.back() == ')') top = top.substr(1, top.size() - 2);
    size_t p = 0;
    while (p <= top.size()) {
        size_t q = top.find('+', p);
        if (q == std::string::npos) q = top.size();
        long part = 0;
        if (!parseLong(top.substr(p, q - p), part)) return false;
        num += part;
        p = q + 1;
    }
    long den = 0;
    if (!parseLong(v.substr(slash + 1), den)) return false;
    if (num < 1 || num > 64 || den < 1 || den > 64) return false;
    m.present = true;
    m.num = static_cast<int>(num);
    m.den = static_cast<int>(den);
    return true;
}

bool Converter::readLength(const std::string& value, Fraction& unit) {
    std::string v = Trimmed(value);
    static const std::array<std::pair<const char*, Fraction>, 8> kAllowed = {{{"1/1", {1, 1}},
                                                                              {"1/2", {1, 2}},
                                                                              {"1/4", {1, 4}},
                                                                              {"1/8", {1, 8}},
                                                                              {"1/16", {1, 16}},
                                                                              {"1/32", {1, 32}},
                                                                              {"1/64", {1, 64}},
                                                                              {"2/1", {2, 1}}}};
    for (const auto& [text, f] : kAllowed)
        if (v == text) {
            unit = f;
            return true;
        }
    return false;
}

// The first meter also sets the default length, unless L: did, and the beat of a plain Q:.
void Converter::firstMeter() {
    if (m_state.meterSeen) return;
    m_state.meterSeen = true;
    if (!m_state.unitSet) {
        const Meter& m = m_state.meter;
        bool eighth = !m.present || m.num * 4 >= m.den * 3;
        m_state.unit = eighth ? Fraction(1, 8) : Fraction(1, 16);
    }
}

void Converter::readTempo(const std::string& value, const std::string& line) {
    // Texts in quotes ("Allegro") go; what is left is "beat=t", "C=t" or a plain number.
    std::string v;
    bool quoted = false;
    for (char c : value) {
        if (c == '"')
            quoted = !quoted;
        else if (!quoted)
            v += c;
    }
    v = Trimmed(v);
    if (v.empty()) return;
    Fraction beat;
    long t = 0;
    size_t eq = v.find('=');
    if (eq == std::string::npos) {
        if (!parseLong(v, t)) return fieldError(line);
        // A plain number counts beats of the meter: a dotted beat in compound time.
        const Meter& m = m_state.meter;
        int den = m.present ? m.den : 4;
        beat = (m.present && m.num % 3 == 0 && m.num > 3) ? Fraction(3, den) : Fraction(1, den);
    } else {
        if (!parseLong(v.substr(eq + 1), t)) return fieldError(line);
        std::string left = Trimmed(v.substr(0, eq));
        if (left == "C" || left == "c") {
            beat = m_state.unit;
        } else {
            beat = Fraction(0, 1);
            size_t p = 0;
            while (p < left.size()) {
                size_t q = left.find(' ', p);
                if (q == std::string::npos) q = left.size();
                std::string part = left.substr(p, q - p);
                p = q + 1;
                if (part.empty()) continue;
                size_t slash = part.find('/');
                long a = 0, b = 0;
                if (slash == std::string::npos || !parseLong(part.substr(0, slash), a) ||
                    !parseLong(part.substr(slash + 1), b) || b == 0 || a > 64 || b > 64)
                    return fieldError(line);
                beat = beat + Fraction(a, b);
            }
            if (beat.num() <= 0) return fieldError(line);
        }
    }
    if (t <= 0) return fieldError(line);
    double crotchets = static_cast<double>(t) * beat.value() * 4;
    long tempo = std::lround(crotchets);
    m_score->header.Tempo = static_cast<uint16_t>(std::clamp<long>(tempo, 1, 2000));
    m_tempoSet = true;
}

void Converter::readUserSymbol(const std::string& value, const std::string& line) {
    // U:T = !trill!
    std::string v = Trimmed(value);
    size_t eq = v.find('=');
    if (eq == std::string::npos) return fieldError(line);
    std::string sym = Trimmed(v.substr(0, eq));
    std::string def = Trimmed(v.substr(eq + 1));
    if (sym.size() != 1 || def.size() < 3 || (def.front() != '!' && def.front() != '+') ||
        def.back() != def.front())
        return fieldError(line);
    std::optional<uint8_t> glyph = decorationGlyph(def.substr(1, def.size() - 2));
    if (!glyph) return fieldError(line);
    m_state.userSymbols[sym[0]] = *glyph;
}

void Converter::applyField(char field, const std::string& value, const std::string& line, bool inHeader) {
    switch (field) {
    case 'T':
        if (m_result.title.empty() && inHeader) m_result.title = ReplaceEscapes(value);
        break;
    case 'C':
        if (inHeader) m_composer += (m_composer.empty() ? "" : ", ") + ReplaceEscapes(value);
        break;
    case 'K': {
        int key = m_state.key;
        std::array<int, 7> acc = m_state.keyAcc;
        readKey(value, line, key, acc);
        m_state.key = key;
        m_state.keyAcc = acc;
        if (!m_headerDone) {
            firstMeter();
            m_headerDone = true;
        }
        break;
    }
    case 'L':
        if (!readLength(value, m_state.unit)) return fieldError(line);
        m_state.unitSet = true;
        break;
    case 'M': {
        Meter m;
        if (!readMeter(value, m)) return fieldError(line);
        m_state.meter = m;
        firstMeter();
        break;
    }
    case 'Q':
        readTempo(value, line);
        break;
    case 'U':
        readUserSymbol(value, line);
        break;
    case 'V':
        m_result.voices = true;
        break;
    case 'W':
        m_result.words = true;
        break;
    default:
        break; // R:, O:, S:, Z:, N:, B:, D:, H:, A:, G:, F:, I:, P: and the rest are kept out
    }
}

// Music ----------------------------------------------------------------------------------------

Fraction Converter::readLengthAfter(const std::string& s, size_t& i) {
    auto digits = [&](long& v) {
        size_t start = i;
        v = 0;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
            if (v < 100000) v = v * 10 + (s[i] - '0');
            ++i;
        }
        return i > start;
    };
    long num = 1, den = 1;
    long v = 0;
    if (digits(v)) num = v;
    while (i < s.size() && s[i] == '/') {
        ++i;
        if (digits(v)) {
            if (v == 0) {
                m_zeroDivisor = true; // refused: the length stays as it was
                continue;
            }
            den *= v;
        } else {
            den *= 2;
        }
        if (den > 4096) den = 4096;
    }
    if (num == 0) num = 1; // "A0" is read as A
    num = std::min<long>(num, 64);
    return Fraction(num, den);
}

bool Converter::readPitch(const std::string& s, size_t& i, Head& h) {
    // Accidentals, letter, octave marks.
    int acc = kNoAcc;
    if (s.compare(i, 2, "^^") == 0)
        acc = 2, i += 2;
    else if (s.compare(i, 2, "__") == 0)
        acc = -2, i += 2;
    else if (s[i] == '^')
        acc = 1, ++i;
    else if (s[i] == '_')
        acc = -1, ++i;
    else if (s[i] == '=')
        acc = 0, ++i;
    if ((acc == 1 || acc == -1) && i < s.size() &&
        (s[i] == '/' || std::isdigit(static_cast<unsigned char>(s[i])))) {
        // A microtone: "^/" a quarter tone, "^3/2" and "^3/" three, "^1/3" a third of a semitone.
        // Each is played as the nearest semitone, a half going to the note without it.
        long n = 0, d = 1;
        bool digits = false;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
            if (n < 100) n = n * 10 + (s[i] - '0');
            ++i, digits = true;
        }
        if (!digits) n = 1;
        if (i < s.size() && s[i] == '/') {
            ++i;
            d = 0;
            while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
                if (d < 100) d = d * 10 + (s[i] - '0');
                ++i;
            }
            if (d == 0) d = 2;
        }
        long semitones = (2 * n + d) / (2 * d);      // n/d rounded
        if ((2 * n + d) % (2 * d) == 0) --semitones; // a half: down
        acc = acc * static_cast<int>(std::min<long>(semitones, 2));
    }
    if (i >= s.size()) return false;
    char c = s[i];
    int octave;
    char upper;
    if (c >= 'A' && c <= 'G')
        octave = 4, upper = c;
    else if (c >= 'a' && c <= 'g')
        octave = 5, upper = static_cast<char>(c - 'a' + 'A');
    else
        return false;
    ++i;
    while (i < s.size() && (s[i] == '\'' || s[i] == ',')) {
        octave += s[i] == '\'' ? 1 : -1;
        ++i;
    }
    octave = std::clamp(octave + m_octaveShift, 0, 9);
    h.pitch = octave * 7 + letterIndex(upper) - 34;
    // No further than 40 steps from the stave's middle line in its clef: octaves past it are
    // dropped, the letter kept.
    const int shift = ClefShift(m_opt.clef);
    while (h.pitch + shift > 40) h.pitch -= 7;
    while (h.pitch + shift < -40) h.pitch += 7;
    h.acc = acc;
    return true;
}

// Reads one line of a tune's music into events, a construct at a time: the marks that wait for
// the next note (texts, decorations), barlines and endings, inline fields, the groups (grace
// notes, overlays, tuplets, slurs, ties, broken rhythm), rests, chords and notes.
class Converter::MusicReader {
public:
    MusicReader(Converter& converter, const std::string& text)
        : m_c(converter), s(text), m_chordOpen(converter.m_opt.chordChar == '+' ? '+' : '['),
          m_chordClose(converter.m_opt.chordChar == '+' ? '+' : ']') {}
    std::vector<Event> read();

private:
    // Each reads the construct at i when the character c there starts one, and says so.
    bool readMark(char c);
    bool readBar(char c);
    bool readInlineField(char c);
    bool readGroup(char c);
    bool readTuplet();
    bool readBrokenRhythm(char c);
    bool readRest(char c);
    bool readChord(char c);
    bool readNote(char c);
    void readSymbol(char c);

    void takeAttachments(Event& e);
    void readHairpinMark(std::string_view name);
    void applyBrokenAndTuplet(Event& e);
    void push(Event& e, bool joinsNext);
    Event* lastMusic();
    void barline(int style);
    void volta(bool bracket);

    Converter& m_c;
    const std::string& s;
    size_t i = 0;
    const char m_chordOpen, m_chordClose;
    std::vector<Event> m_events;
    // What waits for the next note or rest.
    std::vector<uint8_t> m_glyphs;
    std::vector<std::string> m_texts;
    bool m_stacc = false, m_roll = false;
    int m_slursOpened = 0; // "(" read since the last note
    int m_broken = 0;      // pending broken rhythm for the next note: +n longer first, -n
    bool m_joined = false; // no space since the last note
    bool m_inGrace = false, m_acciaccatura = false;
    int m_tupletLeft = 0, m_tupN = 0, m_tupD = 0;
    int m_outerLeft = 0, m_outerN = 0, m_outerD = 0; // a tuplet that holds the one being read
    int m_tupletId = 0, m_outerId = 0;               // the tuplets' numbers in the tune, for their marks
};

std::vector<Event> Converter::parseMusic(const std::string& text) {
    return MusicReader(*this, text).read();
}

std::vector<Event> Converter::MusicReader::read() {
    while (i < s.size()) {
        const char c = s[i];
        // Comments end the line.
        if (c == '%') break;
        if (readMark(c) || readBar(c) || readInlineField(c) || readGroup(c) || readRest(c) || readChord(c) ||
            readNote(c))
            continue;
        readSymbol(c);
    }
    return std::move(m_events);
}

void Converter::MusicReader::takeAttachments(Event& e) {
    e.glyphs = std::move(m_glyphs);
    e.texts = std::move(m_texts);
    m_glyphs.clear();
    m_texts.clear();
    e.stacc = m_stacc;
    e.roll = m_roll;
    m_stacc = m_roll = false;
    if (e.kind == Kind::Notes) {
        e.slurStarts = m_slursOpened;
        m_slursOpened = 0;
    }
    // A hairpin starts or ends at a note or rest of its own time, not at a grace note.
    if (!e.grace && (e.kind == Kind::Notes || e.kind == Kind::Rest || e.kind == Kind::BarRest)) {
        e.hairpinStart = m_c.m_hairpinMarkStart;
        e.hairpinEnd = m_c.m_hairpinMarkEnd;
        m_c.m_hairpinMarkStart = 0;
        m_c.m_hairpinMarkEnd = false;
    }
}

void Converter::MusicReader::readHairpinMark(std::string_view name) {
    bool starts = false;
    const int kind = hairpinMark(name, starts);
    if (kind && starts)
        m_c.m_hairpinMarkStart = kind;
    else if (kind)
        m_c.m_hairpinMarkEnd = true;
}

void Converter::MusicReader::applyBrokenAndTuplet(Event& e) {
    if (e.grace) return;
    if (m_broken != 0) {
        int n = std::abs(m_broken);
        Fraction shorter(1, 1L << n);
        e.len = e.len * (m_broken > 0 ? shorter : Fraction((1L << (n + 1)) - 1, 1L << n));
        m_broken = 0;
    }
    if (m_tupletLeft > 0) {
        e.tupN = m_tupN;
        e.tupD = m_tupD;
        e.tuplet = m_tupletId;
        --m_tupletLeft;
        // A tuplet inside another: its notes take both ratios, and count for the outer one.
        if (m_outerLeft > 0) {
            e.outerTuplet = m_outerId;
            const Fraction both = Fraction(m_tupN, m_tupD) * Fraction(m_outerN, m_outerD);
            if (both.num() <= 255 && both.den() <= 255)
                e.tupN = static_cast<int>(both.num()), e.tupD = static_cast<int>(both.den());
            if (--m_outerLeft > 0 && m_tupletLeft == 0) {
                m_tupN = m_outerN, m_tupD = m_outerD, m_tupletLeft = m_outerLeft;
                m_tupletId = m_outerId;
                m_outerLeft = 0;
            }
        }
    }
}

// A note, chord or rest with what waited for it; the next note is joined to it (beamed) unless a
// space comes between.
void Converter::MusicReader::push(Event& e, bool joinsNext) {
    takeAttachments(e);
    applyBrokenAndTuplet(e);
    m_events.push_back(std::move(e));
    m_joined = joinsNext;
}

Event* Converter::MusicReader::lastMusic() {
    for (size_t k = m_events.size(); k-- > 0;) {
        Event& e = m_events[k];
        if (e.kind == Kind::Notes || e.kind == Kind::Rest) return e.grace ? nullptr : &e;
        if (e.kind == Kind::Bar) return nullptr;
    }
    return nullptr;
}

// A broken rhythm before a barline ("A>|B") shortens the note after it.
void Converter::MusicReader::barline(int style) {
    Event e;
    e.kind = Kind::Bar;
    e.style = style;
    m_events.push_back(std::move(e));
    m_joined = false;
}

// A number straight after a barline starts an ending: "|1", ":|2", "|1,2"; after "|[", a text
// names one: |["last time".
void Converter::MusicReader::volta(bool bracket) {
    Event e;
    e.kind = Kind::Volta;
    if (bracket && i + 1 < s.size() && s[i] == '"') {
        size_t end = s.find('"', i + 1);
        if (end == std::string::npos) end = s.size();
        e.volta = ReplaceEscapes(s.substr(i + 1, std::min<size_t>(end - i - 1, 20)));
        e.voltaText = true;
        i = std::min(end + 1, s.size());
        m_events.push_back(std::move(e));
        return;
    }
    std::string number;
    // "1", "1,2", "1-3" and "1.2"
    while (i < s.size() && number.size() < 8 &&
           (std::isdigit(static_cast<unsigned char>(s[i])) ||
            ((s[i] == ',' || s[i] == '-' || s[i] == '.') && !number.empty() && i + 1 < s.size() &&
             std::isdigit(static_cast<unsigned char>(s[i + 1])))))
        number += s[i++];
    if (number.empty()) return;
    e.volta = number;
    m_events.push_back(std::move(e));
}

// Spaces, texts and decorations, which wait for the next note.
bool Converter::MusicReader::readMark(char c) {
    if (c == ' ' || c == '\t') {
        m_joined = false;
        ++i;
        return true;
    }
    if (c == '`') {
        ++i;
        return true;
    }
    if (c == '"') {
        size_t end = s.find('"', i + 1);
        if (end == std::string::npos) end = s.size();
        std::string t = s.substr(i + 1, end - i - 1);
        if (m_texts.size() < 4) m_texts.push_back(ReplaceEscapes(t));
        i = end + 1;
        return true;
    }
    if (c == '!' || (c == '+' && m_chordOpen != '+')) {
        size_t end = s.find(c, i + 1);
        if (end != std::string::npos && end - i <= 20) {
            std::string name = s.substr(i + 1, end - i - 1);
            std::optional<uint8_t> g = decorationGlyph(name);
            if (name == "roll") m_roll = true;
            readHairpinMark(name);
            if (g && *g != kNoGlyph && m_glyphs.size() < 4) m_glyphs.push_back(*g);
            i = end + 1;
            return true;
        }
        ++i; // a lone "!" is an old line break
        return true;
    }
    if (c == '.') {
        m_stacc = true;
        ++i;
        return true;
    }
    if (c == '~') {
        if (m_c.m_opt.tildeIsRoll)
            m_roll = true;
        else if (m_glyphs.size() < 4)
            m_glyphs.push_back(136);
        ++i;
        return true;
    }
    return false;
}

// Barlines, endings and repeats.
bool Converter::MusicReader::readBar(char c) {
    if (c == '|' || (c == ':' && i + 1 < s.size() && (s[i + 1] == '|' || s[i + 1] == ':'))) {
        size_t j = i;
        std::string bar;
        while (j < s.size() && (s[j] == '|' || s[j] == ':') && bar.size() < 6) bar += s[j++];
        if (j < s.size() && s[j] == ']' && bar.back() == '|') bar += s[j++];
        int style = 0;
        bool startsRepeat = bar.size() >= 2 && bar.back() == ':';
        bool endsRepeat = bar.size() >= 2 && bar.front() == ':';
        if (startsRepeat && endsRepeat)
            style = 4;
        else if (endsRepeat)
            style = 3;
        else if (startsRepeat)
            style = 2;
        else if (bar.find("|]") != std::string::npos)
            style = 5;
        else if (bar.find("||") != std::string::npos)
            style = 1;
        else if (bar == "[|")
            style = 1;
        barline(style);
        i = j;
        // "|[" that does not open an inline field is a plain space.
        const bool bracket = i + 1 < s.size() && s[i] == '[' &&
                             (std::isdigit(static_cast<unsigned char>(s[i + 1])) || s[i + 1] == '"');
        if (bracket) ++i;
        volta(bracket);
        return true;
    }
    if (c == '[' && i + 1 < s.size() && s[i + 1] == '|') {
        barline(1);
        i += 2;
        return true;
    }
    if (c == '[' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1]))) {
        ++i;
        volta(true);
        return true;
    }
    return false;
}

// An inline field: a key or meter change, a unit length, a voice, a tempo, or the mark that an
// ending goes on past the line.
bool Converter::MusicReader::readInlineField(char c) {
    if (!(c == '[' && i + 2 < s.size() && std::isalpha(static_cast<unsigned char>(s[i + 1])) &&
          s[i + 2] == ':'))
        return false;
    size_t end = s.find(']', i);
    if (end == std::string::npos) end = s.size();
    char field = static_cast<char>(std::toupper(static_cast<unsigned char>(s[i + 1])));
    std::string value = s.substr(i + 3, end - i - 3);
    std::string whole = s.substr(i, end - i + 1);
    i = end + 1;
    TuneState& state = m_c.m_state;
    if (field == 'K') {
        Event e;
        e.kind = Kind::Key;
        e.key = state.key;
        e.keyAcc = state.keyAcc;
        m_c.readKey(value, whole, e.key, e.keyAcc);
        if (e.key == state.key && e.keyAcc == state.keyAcc) return true; // a clef change only
        state.key = e.key;
        state.keyAcc = e.keyAcc;
        m_events.push_back(std::move(e));
    } else if (field == 'M') {
        Event e;
        e.kind = Kind::Meter;
        if (!m_c.readMeter(value, e.meter)) {
            m_c.fieldError(whole);
            return true;
        }
        state.meter = e.meter;
        m_events.push_back(std::move(e));
    } else if (field == 'L') {
        if (!m_c.readLength(value, state.unit)) m_c.fieldError(whole);
    } else if (field == 'V') {
        m_c.m_result.voices = true;
    } else if (field == 'Q') {
        m_c.readTempo(value, whole);
    } else if (whole == kEndingGoesOn) {
        m_c.m_lineGoesOn = true;
    }
    return true;
}

// Grace notes' braces, overlays, tuplets, slurs, ties and broken rhythm.
bool Converter::MusicReader::readGroup(char c) {
    if (c == '{') {
        m_inGrace = true;
        m_acciaccatura = i + 1 < s.size() && s[i + 1] == '/';
        i += m_acciaccatura ? 2 : 1;
        return true;
    }
    if (c == '}') {
        m_inGrace = false;
        ++i;
        return true;
    }
    if (c == '(' && i + 1 < s.size() && s[i + 1] == '&') {
        Event e;
        e.kind = Kind::Overlay;
        e.style = OverlayFrom;
        m_events.push_back(std::move(e));
        i += 2;
        return true;
    }
    if (c == '&') {
        const bool end = i + 1 < s.size() && s[i + 1] == ')';
        Event e;
        e.kind = Kind::Overlay;
        e.style = end ? OverlayEnd : OverlayVoice;
        m_events.push_back(std::move(e));
        m_joined = false;
        m_broken = 0;
        m_tupletLeft = m_outerLeft = 0;
        i += end ? 2 : 1;
        return true;
    }
    if (c == '(') {
        if (i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1]))) return readTuplet();
        ++i; // a slur, from the next note
        ++m_slursOpened;
        return true;
    }
    if (c == ')') {
        // A slur ends at the last note (a slur with no note before it on the line, one crossing
        // a line break, is not carried).
        for (size_t k = m_events.size(); k-- > 0;)
            if (m_events[k].kind == Kind::Notes) {
                ++m_events[k].slurEnds;
                break;
            }
        ++i;
        return true;
    }
    if (c == '-') {
        // A tie from the last note (or every note of the last chord).
        if (!m_events.empty() && m_events.back().kind == Kind::Notes)
            for (Head& h : m_events.back().heads) h.tie = true;
        ++i;
        return true;
    }
    return readBrokenRhythm(c);
}

// A tuplet "(p:q:r": p notes in the time of q, for the next r notes.
bool Converter::MusicReader::readTuplet() {
    ++i;
    long p = 0, q = 0, r = 0;
    auto num = [&](long& v) {
        v = 0;
        bool any = false;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
            if (v < 1000) v = v * 10 + (s[i] - '0');
            ++i, any = true;
        }
        return any;
    };
    num(p);
    if (i < s.size() && s[i] == ':') {
        ++i;
        num(q);
        if (i < s.size() && s[i] == ':') {
            ++i;
            num(r);
        }
    }
    if (p < 2 || p > 64) return true; // "(0" and "(1" make no tuplet
    if (q == 0) {
        if (p == 3 || p == 6)
            q = 2;
        else if (p == 2 || p == 4 || p == 8)
            q = 3;
        else {
            const Meter& m = m_c.m_state.meter;
            q = (m.present && m.num % 3 == 0) ? 3 : 2;
        }
    }
    q = std::clamp<long>(q, 1, 64);
    if (r <= 0) r = p;
    if (m_tupletLeft > 0 && m_outerLeft == 0 && m_tupN != 0)
        m_outerN = m_tupN, m_outerD = m_tupD, m_outerLeft = m_tupletLeft, m_outerId = m_tupletId;
    else
        m_outerLeft = 0;
    m_tupN = static_cast<int>(p);
    m_tupD = static_cast<int>(q);
    m_tupletLeft = static_cast<int>(std::min<long>(r, 64));
    m_tupletId = ++m_c.m_tupletCount;
    m_c.m_tupletNumbers[m_tupletId] = static_cast<int>(p);
    if (m_tupN == m_tupD) m_tupletLeft = 0;
    if (m_tupletLeft == 0 && m_outerLeft > 0) {
        m_tupN = m_outerN, m_tupD = m_outerD, m_tupletLeft = m_outerLeft;
        m_tupletId = m_outerId;
        m_outerLeft = 0;
    }
    return true;
}

// ">" lengthens the note before and shortens the next, "<" the other way; doubled, by more.
bool Converter::MusicReader::readBrokenRhythm(char c) {
    if (c != '>' && c != '<') return false;
    size_t j = i;
    while (j < s.size() && s[j] == c && j - i < 3) ++j;
    int n = static_cast<int>(j - i);
    while (j < s.size() && s[j] == c) ++j;
    i = j;
    Event* prev = lastMusic();
    if (!prev) return true;
    Fraction longer((1L << (n + 1)) - 1, 1L << n), shorter(1, 1L << n);
    prev->len = prev->len * (c == '>' ? longer : shorter);
    m_broken = c == '>' ? n : -n;
    return true;
}

// Rests: "z" and the unseen "x"; "Z" and "X" for whole bars, so many of them.
bool Converter::MusicReader::readRest(char c) {
    if (c != 'z' && c != 'x' && c != 'Z' && c != 'X') return false;
    ++i;
    Event e;
    e.invisible = c == 'x' || c == 'X';
    if (c == 'Z' || c == 'X') {
        long n = 1;
        if (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
            Fraction f = m_c.readLengthAfter(s, i);
            n = std::clamp<long>(f.num() / std::max<long>(f.den(), 1), 1, 999);
        }
        e.kind = Kind::BarRest;
        e.bars = static_cast<int>(n);
        takeAttachments(e);
        m_events.push_back(std::move(e));
        m_joined = false;
        return true;
    }
    e.kind = Kind::Rest;
    e.len = m_c.m_state.unit * m_c.readLengthAfter(s, i);
    push(e, false);
    return true;
}

// A chord: its notes, and the texts and decorations written inside it.
bool Converter::MusicReader::readChord(char c) {
    if (c != m_chordOpen) return false;
    size_t j = i + 1;
    Event e;
    while (j < s.size() && s[j] != m_chordClose) {
        if (s[j] == '"') {
            size_t end = s.find('"', j + 1);
            if (end == std::string::npos) end = s.size();
            if (m_texts.size() < 4) m_texts.push_back(ReplaceEscapes(s.substr(j + 1, end - j - 1)));
            j = end + 1;
            continue;
        }
        // Decorations inside the chord: "!trill!", and the older "+slide+".
        if (s[j] == '!' || (s[j] == '+' && m_chordClose != '+')) {
            size_t end = s.find(s[j], j + 1);
            if (end != std::string::npos && end < s.find(m_chordClose, j + 1)) {
                std::optional<uint8_t> g = decorationGlyph(s.substr(j + 1, end - j - 1));
                if (g && *g != kNoGlyph && m_glyphs.size() < 4) m_glyphs.push_back(*g);
                readHairpinMark(s.substr(j + 1, end - j - 1));
                j = end + 1;
                continue;
            }
        }
        if (s[j] == '.') m_stacc = true;
        Head h;
        size_t k = j;
        if (m_c.readPitch(s, k, h)) {
            h.len = m_c.readLengthAfter(s, k);
            if (k < s.size() && s[k] == '-') h.tie = true, ++k;
            if (e.heads.size() < 12) e.heads.push_back(h);
            j = k;
            continue;
        }
        ++j;
    }
    i = j < s.size() ? j + 1 : j;
    if (e.heads.empty()) return true;
    Fraction outer = m_c.readLengthAfter(s, i);
    e.kind = Kind::Notes;
    e.len = m_c.m_state.unit * e.heads.front().len * outer;
    e.grace = m_inGrace;
    e.acciaccatura = m_inGrace && m_acciaccatura;
    e.joined = m_joined;
    push(e, true);
    return true;
}

bool Converter::MusicReader::readNote(char c) {
    if (!((c >= 'A' && c <= 'G') || (c >= 'a' && c <= 'g') || c == '^' || c == '_' || c == '=')) return false;
    Head h;
    size_t k = i;
    if (!m_c.readPitch(s, k, h)) {
        ++i;
        return true;
    }
    i = k;
    Event e;
    e.kind = Kind::Notes;
    e.len = m_c.m_state.unit * m_c.readLengthAfter(s, i);
    e.heads.push_back(h);
    e.grace = m_inGrace;
    e.acciaccatura = m_inGrace && m_acciaccatura;
    e.joined = m_joined;
    push(e, true);
    return true;
}

// A user symbol or a default decoration letter; anything else (spacers "y", "$", "*", stray
// characters) is passed over.
void Converter::MusicReader::readSymbol(char c) {
    const auto& symbols = m_c.m_state.userSymbols;
    auto sym = symbols.find(c);
    if (sym != symbols.end() && sym->second != kNoGlyph && m_glyphs.size() < 4)
        m_glyphs.push_back(sym->second);
    ++i;
}

// Building -------------------------------------------------------------------------------------

void Converter::addEndingBracket(int y0, int room, bool opening) {
    ScoreObject& v = add(ObjectType::Line, m_x - 8, y0 - 40, kNoGlyph);
    v.line.Dx = static_cast<int16_t>(room * 4);
    v.line.Dy = 0;
    v.line.Thickness = 1;
    v.line.Style = 0;
    v.line.Dash = v.line.Gap = 5;
    v.line.LegLength = 15;
    v.line.LegDirection = 1; // down
    v.line.Legs = opening ? 1 : 0;
}

ScoreObject& Converter::add(ObjectType type, int x, int y, int glyph) {
    Stave& st = m_score->staves[m_stave];
    ScoreObject& o = st.Objects[++st.Nobjec];
    ClearObject(o);
    o.Type = type;
    o.X = static_cast<int16_t>(std::clamp(x, 0, 30000));
    o.Y = static_cast<int16_t>(std::clamp(y, -30000, 30000));
    o.Glyph = static_cast<uint8_t>(glyph);
    return o;
}

void Converter::addText(const std::string& utf8, int font, int x, int y, uint8_t flags) {
    std::string text = Utf8ToCp1252(utf8);
    if (text.empty()) return;
    text = text.substr(0, kMaxTextPieces * kTextPieceLength);
    const ScoreObject head =
        TextHead(ObjectType::Text, std::clamp(x, 0, 30000), std::clamp(y, -30000, 30000), font, flags);
    AppendTextPieces(m_score->staves[m_stave], head, text, kSlots - 1);
}

// How many objects an event makes, so that a line can be split before a stave overflows.
int Converter::objectCost(const Event& e) const {
    int cost = 0;
    for (const std::string& t : e.texts) {
        const bool placed = !t.empty() && std::string("^_<>@").find(t[0]) != std::string::npos;
        const size_t most = placed ? static_cast<size_t>(kMaxTextPieces * kTextPieceLength) : 10;
        cost += std::max<int>(1, static_cast<int>((std::min<size_t>(t.size(), most) + 9) / 10));
    }
    cost += static_cast<int>(e.glyphs.size()) + (e.hairpinStart || e.hairpinEnd ? 1 : 0);
    for (const Event::Sung& w : e.sung)
        cost += static_cast<int>((std::min<size_t>(w.text.size(), kMaxTextPieces * 10) + 9) / 10) +
                (w.hyphenAfter ? 1 : 0) + (w.held ? 1 : 0);
    switch (e.kind) {
    case Kind::Notes: {
        // A length no single value holds is written as up to four tied notes.
        int pieces = 4;
        cost += static_cast<int>(e.heads.size()) * (pieces + 1);
        break;
    }
    case Kind::Rest:
        cost += 4;
        break;
    case Kind::Volta:
        cost += 2;
        break;
    default:
        cost += 1;
        break;
    }
    return cost;
}

bool Converter::tooLong() {
    // From the share of the tune placed so far. Each music line takes a stave of its own (or
    // more, split at a barline), whatever the stave size, so a tune with more lines than the
    // import's staves cannot be helped by it; the pages grow with the stave size, as fewer staves
    // fit a page, so a smaller one (with a little to spare) is the advice.
    const double done = m_lineCount ? static_cast<double>(m_lineIndex + 1) / m_lineCount : 1.0;
    const double size = m_score->StvSiz;
    const double staves = m_score->staves.Nstaves() / done;
    const double pages = (m_page + 1) / done;
    const double advised = std::floor(0.95 * size * kMaxPages / pages * 100) / 100;
    auto inches = [](double v) {
        char text[16];
        std::snprintf(text, sizeof text, "%.2f", v);
        return std::string(text);
    };
    m_result.tooLong = true;
    if (staves >= kMaxImportStaves)
        m_result.error =
            Message(msg::AbcTooLong, "more than " + std::to_string(kMaxImportStaves) + " staves");
    else if (advised < kMinStvSiz)
        m_result.error =
            Message(msg::AbcTooLong, "more than " + std::to_string(kMaxPages) + " pages at any stave size");
    else
        m_result.error =
            Message(msg::AbcTooManyPages, std::to_string(kMaxPages), inches(size), inches(advised));
    return false;
}

// `roomAbove`: units more than the usual gap above the stave, for brackets standing high.
bool Converter::newStave(int roomAbove) {
    StaveTable& t = m_score->staves;
    if (t.Nstaves() >= kMaxImportStaves) return tooLong();
    if (t.Nstaves() == 0) {
        m_y = kFirstStaveY + roomAbove;
    } else {
        // Below the stave before: its verses may reach further down than the usual gap allows.
        const Stave& prev = t[m_stave];
        int depth = 0;
        for (int k = 1; k <= prev.Nobjec; ++k) {
            const ScoreObject& o = prev.Objects[k];
            if (o.Type == ObjectType::Text && !(o.text.TextFlags & textflag::Continuation)) {
                const FontRecord& f = m_score->fonts[o.text.FontNumber];
                const int height = static_cast<int>(
                    std::lround((f.Size > 0 ? f.Size : 12) / 72.0 * m_score->unitsPerInch()));
                depth = std::max(depth, o.Y + height - prev.Ycoord);
            } else if (o.Type == ObjectType::Line) {
                depth = std::max(depth, o.Y - prev.Ycoord);
            }
        }
        m_y += std::max(kStaveGap, depth + kRoomOverStave) + roomAbove;
        if (m_y + 60 > m_pageBottom) {
            if (m_page >= kMaxPages) return tooLong();
            ++m_page;
            m_y = kTopStaveY + roomAbove;
        }
    }
    t.resize(t.Nstaves() + 1);
    m_stave = t.Nstaves();
    Stave& st = t[m_stave];
    st.Ycoord = m_y;
    st.LeftX = kLeftX;
    st.RightX = static_cast<int16_t>(m_rightX);
    st.Lines = 5;
    st.PageNum = static_cast<uint8_t>(m_page);
    st.StaveIndex = static_cast<uint16_t>(m_stave);
    return true;
}

void Converter::addNotes(const Event& e, int x) {
    Stave& st = m_score->staves[m_stave];
    const int y0 = st.Ycoord;
    // The length as note values: one value with dots where one fits, else tied pieces; a length
    // that no sum of values makes exactly (A/3) is one note with a duration ratio.
    struct Piece {
        int code;
        int dots;
        int modNum = 0, modDen = 0;
    };
    std::vector<Piece> pieces;
    Fraction len = e.len;
    Fraction cap(8, 1);
    if (cap < len) len = cap;
    if (len.num() <= 0) len = Fraction(1, 64);
    if (!powerOfTwo(len.den()) && e.tupN == 0) {
        // The longest plain value not longer than the length, stretched to it.
        int code = 0;
        while (code < 7 && len < Fraction(2, 1L << code)) ++code;
        Fraction base(2, 1L << code);
        Fraction ratio = base / len; // n notes in the time of m: value × m / n = len
        if (ratio.num() <= 255 && ratio.den() <= 255)
            pieces.push_back({code, 0, static_cast<int>(ratio.num()), static_cast<int>(ratio.den())});
    }
    if (pieces.empty()) {
        Fraction left = len;
        while (left.num() > 0 && pieces.size() < 4) {
            bool found = false;
            for (int code = 0; code <= 7 && !found; ++code) {
                for (int dots = 3; dots >= 0 && !found; --dots) {
                    if (code + dots > 7) continue;
                    Fraction v(2 * ((1L << (dots + 1)) - 1), (1L << code) * (1L << dots));
                    if (v <= left) {
                        pieces.push_back({code, dots});
                        left = left - v;
                        found = true;
                    }
                }
            }
            if (!found) break;
        }
        if (pieces.empty()) pieces.push_back({7, 0});
    }

    const bool grace = e.grace;
    // Pitches are read as treble stave positions; another clef puts them elsewhere on the stave.
    const int shift = ClefShift(m_opt.clef);
    const int step = grace ? std::max(11, RoomPerNote(m_opt) * 3 / 4) : RoomPerNote(m_opt);
    // The accidental each head needs: its own, else that of the key field for its letter where
    // the bar has none yet.
    std::vector<int> wants;
    bool anyAccidental = false;
    for (const Head& h : e.heads) {
        int want = h.acc;
        int letter = ((h.pitch + 34) % 7 + 7) % 7;
        if (want == kNoAcc && m_state.keyAcc[static_cast<size_t>(letter)] != kNoAcc &&
            !m_barAcc.count(h.pitch) && !m_openTies.count(h.pitch))
            want = m_state.keyAcc[static_cast<size_t>(letter)];
        // A grace note's accidental is its own: the next note at its place takes back the key's.
        if (!e.grace && want == kNoAcc && m_graceAcc.count(h.pitch)) {
            int keyAcc = m_state.keyAcc[static_cast<size_t>(letter)];
            want = keyAcc != kNoAcc ? keyAcc : KeyAlteration(m_lineKey, "CDEFGAB"[letter]);
        }
        if (!e.grace)
            m_graceAcc.erase(h.pitch);
        else if (want != kNoAcc)
            m_graceAcc.insert(h.pitch);
        wants.push_back(want);
        anyAccidental = anyAccidental || want != kNoAcc;
    }
    // An accidental takes room of its own in front of the note; read ten units early, it must
    // still come after the note before.
    int px = x + (anyAccidental ? 8 : 0);
    std::map<int, int> tiedNow;
    int firstSlotOfEvent = 0;
    int lastPieceSlot = 0; // the first slot of the last piece: a slur from the note starts there
    for (size_t p = 0; p < pieces.size(); ++p) {
        const Piece& pc = pieces[p];
        int firstSlot = 0;
        std::map<int, int> slotsByPitch;
        for (size_t hi = 0; hi < e.heads.size(); ++hi) {
            const Head& h = e.heads[hi];
            if (slotsByPitch.count(h.pitch)) continue;
            // Accidentals stand before the first piece only.
            if (p == 0) {
                int want = wants[hi];
                if (want != kNoAcc) {
                    ScoreObject& a =
                        add(ObjectType::Accidental, px - 8, y0 - 4 * (h.pitch + shift), kNoGlyph);
                    a.accidental.Step = static_cast<int8_t>(h.pitch + shift);
                    a.accidental.Kind = static_cast<int8_t>(want);
                    m_barAcc[h.pitch] = want;
                }
            }
            ScoreObject& o = add(ObjectType::Note, px, y0 - 4 * (h.pitch + shift), 25);
            NoteData& n = o.note;
            n.Duration = static_cast<uint8_t>(pc.code);
            n.Dots = static_cast<uint8_t>(pc.dots);
            n.Pitch = static_cast<int8_t>(std::clamp(h.pitch + shift, -127, 127));
            // Grace notes point up; the others are set by chord and beam group when the stave is
            // done (engraveStave).
            n.Stem = grace ? 0 : 3;
            n.Size = grace ? (e.acciaccatura ? 5 : 1) : 0;
            n.Stacc = e.stacc ? 1 : 0;
            if (e.roll && p == 0) n.Tremulobars = 3;
            if (e.tupN && !grace) {
                n.DurModNum = static_cast<uint8_t>(e.tupN);
                n.DurModDen = static_cast<uint8_t>(e.tupD);
            } else if (pc.modNum) {
                n.DurModNum = static_cast<uint8_t>(pc.modNum);
                n.DurModDen = static_cast<uint8_t>(pc.modDen);
            }
            int slot = st.Nobjec;
            if (!firstSlot) firstSlot = slot;
            slotsByPitch[h.pitch] = slot;
            // A tie waiting for this pitch ends here.
            if (p == 0) {
                auto it = m_openTies.find(h.pitch);
                if (it != m_openTies.end()) {
                    if (it->second == 0) {
                        n.TieLeft = kTieElsewhere;
                    } else {
                        st.Objects[it->second].note.TieRight = static_cast<uint8_t>(slot);
                        n.TieLeft = static_cast<uint8_t>(it->second);
                    }
                }
            } else {
                int from = tiedNow[h.pitch];
                st.Objects[from].note.TieRight = static_cast<uint8_t>(slot);
                n.TieLeft = static_cast<uint8_t>(from);
            }
            tiedNow[h.pitch] = slot;
        }
        if (!firstSlotOfEvent) firstSlotOfEvent = firstSlot;
        lastPieceSlot = firstSlot;
        noteTuplet(e, firstSlot);
        // Beams: notes shorter than a crotchet written together.
        bool beamable = pc.code >= 4 && !grace;
        if (beamable && m_lastBeamSlot && (e.joined || p > 0)) {
            st.Objects[m_lastBeamSlot].note.BeamOn = static_cast<uint8_t>(firstSlot);
            st.Objects[firstSlot].note.BeamBack = static_cast<uint8_t>(m_lastBeamSlot);
        }
        if (!grace) m_lastBeamSlot = beamable ? firstSlot : 0;
        px += step;
    }
    if (!grace) {
        std::map<int, int> open;
        for (const Head& h : e.heads)
            if (h.tie) open[h.pitch] = tiedNow[h.pitch];
        m_openTies = std::move(open);
    }
    slurNotes(e, firstSlotOfEvent, lastPieceSlot);
    // Decorations above the first note, chord symbols and annotations by it.
    for (uint8_t g : e.glyphs) add(ObjectType::Tilde, x, y0 - 36, g);
    m_x = px;
}

// A hairpin mark at a note or rest standing at x: the open hairpin ends there, and a new one
// starts there.
void Converter::hairpinAt(const Event& e, int slot) {
    if (m_hairpinKind && (e.hairpinEnd || e.hairpinStart)) {
        m_staveHairpins.push_back({m_hairpinSlot, slot, m_hairpinKind, false});
        m_hairpinKind = 0;
        m_carriedHairpin = {0, 0};
    }
    if (e.hairpinStart) {
        m_hairpinKind = e.hairpinStart;
        m_hairpinSlot = slot;
    }
    m_lastNoteSlot = slot;
}

// The stave's hairpins, under its notes and stems and no nearer the stave than a dynamic mark
// stands; a crescendo opens towards its end, a diminuendo closes.
void Converter::drawHairpins() {
    Stave& st = m_score->staves[m_stave];
    const int lastNoteX = m_lastNoteSlot ? st.Objects[m_lastNoteSlot].X : 0;
    // A piece going on from the stave before starts with the music; one going on to the next
    // ends at the stave's last barline, or past its last note.
    int musicStart = lastNoteX ? lastNoteX : kClefX + 28,
        musicEnd = lastNoteX ? lastNoteX + 12 : st.RightX - 8;
    for (int k = 1; k <= st.Nobjec; ++k) {
        const ScoreObject& o = st.Objects[k];
        if (o.Type == ObjectType::Note) musicStart = std::min<int>(musicStart, o.X);
        if (o.Type == ObjectType::Barline && o.X > lastNoteX) musicEnd = o.X - 4;
    }
    for (const StaveHairpin& h : m_staveHairpins) {
        const int from = h.from ? st.Objects[h.from].X : musicStart - 4;
        const int to = h.to ? st.Objects[h.to].X : musicEnd;
        const int len = std::max(12, to - from);
        int y = st.Ycoord + 44;
        for (int k = 1; k <= st.Nobjec; ++k) {
            const ScoreObject& o = st.Objects[k];
            if (o.Type != ObjectType::Note || o.X + 10 < from || o.X > from + len) continue;
            const int bottom = o.Y + (!o.note.Rest && o.note.Stem == 1 ? 28 : 6);
            y = std::max(y, bottom + 14);
        }
        if (st.Nobjec >= kSlots - 1) return;
        ScoreObject& o = add(ObjectType::Hairpin, h.kind > 0 ? from : from + len, y, kNoGlyph);
        o.hairpin.Dx = static_cast<int16_t>(h.kind > 0 ? len : -len);
        o.hairpin.HalfOpening = 4;
        o.hairpin.Width = 1;
        if (h.goesOn) {
            m_carriedHairpin = {m_stave, st.Nobjec};
            m_carriedHairpinLastNote = lastNoteX;
        }
    }
}

// A hairpin never closed ends at the last note of the stave it was last drawn on.
void Converter::endOpenHairpin() {
    if (!m_hairpinKind || !m_carriedHairpin.first) return;
    ScoreObject& o = m_score->staves[m_carriedHairpin.first].Objects[m_carriedHairpin.second];
    const bool crescendo = o.hairpin.Dx > 0;
    const int from = crescendo ? o.X : o.X + o.hairpin.Dx;
    // A piece too short to read as a hairpin that way (the stave's only note) keeps to the stave's end.
    const int to = crescendo ? o.X + o.hairpin.Dx : o.X;
    const int len = m_carriedHairpinLastNote - from >= 32 ? m_carriedHairpinLastNote - from : to - from;
    o.X = static_cast<int16_t>(crescendo ? from : from + len);
    o.hairpin.Dx = static_cast<int16_t>(crescendo ? len : -len);
    m_hairpinKind = 0;
}

void Converter::noteTuplet(const Event& e, int slot) {
    if (e.grace || !slot) return;
    for (int id : {e.tuplet, e.outerTuplet})
        if (id) m_tuplets[id].push_back({m_stave, slot});
}

// Slurs are kept as the editor keeps a slur to an earlier note: the link a tie would use,
// between notes of different pitch (the same pitch would tie them) on one stave. A note tied on
// (or tied into) keeps its tie.
void Converter::slurNotes(const Event& e, int from, int to) {
    if (!from) return;
    for (int k = 0; k < e.slurStarts; ++k) m_openSlurs.push_back({m_stave, to});
    Stave& st = m_score->staves[m_stave];
    for (int k = 0; k < e.slurEnds && !m_openSlurs.empty(); ++k) {
        auto [stave, start] = m_openSlurs.back();
        m_openSlurs.pop_back();
        if (stave != m_stave || start == to) continue;
        NoteData& a = st.Objects[start].note;
        NoteData& b = st.Objects[from].note;
        if (a.Pitch == b.Pitch || a.TieRight || b.TieLeft) continue;
        a.TieRight = static_cast<uint8_t>(from);
        b.TieLeft = static_cast<uint8_t>(start);
        m_staveSlurs.push_back({start, from});
    }
}

// What is drawn from the finished stave's music: the stems, by chord and beam group; slurs on
// the heads' side (under stems up, else over); endings' brackets over everything beneath them.
void Converter::engraveStave() {
    SetAutomaticStems(m_score->staves, m_stave);
    Stave& st = m_score->staves[m_stave];
    for (auto [from, to] : m_staveSlurs) {
        const bool under = st.Objects[from].note.Stem == 0 && st.Objects[to].note.Stem == 0;
        st.Objects[from].note.TieOver = st.Objects[to].note.TieOver = under ? 0 : 1;
    }
    const int y0 = st.Ycoord;
    auto textHeight = [&](int font) {
        const FontRecord& f = m_score->fonts[font];
        return (f.Size > 0 ? f.Size : 12) * 4 / 3;
    };
    // A chord symbol stands clear of the stems and beams of the notes under it, however high.
    for (int k = 1; k <= st.Nobjec; ++k) {
        ScoreObject& t = st.Objects[k];
        if (t.Type != ObjectType::Text || (t.text.TextFlags & textflag::Continuation) ||
            t.text.FontNumber != m_chordFont || t.Y >= y0 - 16)
            continue;
        std::string text = t.text.Piece.str();
        for (int j = t.text.NextPiece, n = 0; j > k && j <= st.Nobjec && n < kMaxTextPieces;
             j = st.Objects[j].text.NextPiece, ++n)
            text += st.Objects[j].text.Piece.str();
        const int height = textHeight(t.text.FontNumber);
        const int right = t.X + static_cast<int>(text.size()) * 11;
        int top = t.Y + height + 3;
        for (int j = 1; j <= st.Nobjec; ++j) {
            const ScoreObject& o = st.Objects[j];
            if (o.Type != ObjectType::Note || o.note.Rest || o.X + 8 < t.X || o.X > right) continue;
            top = std::min(top, o.Y - (o.note.Stem == 0 ? (o.note.Size ? 22 : 32) : 8));
        }
        if (top < t.Y + height + 3) t.Y = static_cast<int16_t>(top - height - 3);
    }
    std::set<int> endingObjects;
    for (auto [line, number] : m_staveEndings) endingObjects.insert(line), endingObjects.insert(number);
    endingObjects.erase(0);
    for (auto [line, number] : m_staveEndings) {
        ScoreObject& v = st.Objects[line];
        const int x1 = v.X, x2 = v.X + v.line.Dx;
        // The top of what stands under the bracket: heads and stems up, signs, chord symbols.
        int top = y0 - 16;
        for (int k = 1; k <= st.Nobjec; ++k) {
            const ScoreObject& o = st.Objects[k];
            if (endingObjects.count(k)) continue;
            int y = y0;
            switch (o.Type) {
            case ObjectType::Note:
                if (o.note.Rest)
                    y = o.Y - 12;
                else
                    y = o.Y - (o.note.Stem == 0 ? (o.note.Size ? 20 : 30) : 6);
                break;
            case ObjectType::Accidental:
                y = o.Y - 12;
                break;
            case ObjectType::Tilde:
                y = o.Y - 10;
                break;
            case ObjectType::Text:
                if (o.text.TextFlags & textflag::Continuation) continue;
                // A text reaches to the right of where it starts.
                if (o.X + 40 < x1 || o.X > x2) continue;
                top = std::min(top, static_cast<int>(o.Y));
                continue;
            default:
                continue;
            }
            if (o.X >= x1 && o.X <= x2) top = std::min(top, y);
        }
        const int room = textHeight(m_numberFont) + 6;
        const int lineY = std::min(y0 - 40, top - room);
        v.Y = static_cast<int16_t>(lineY);
        // The number inside the bracket, by its opening leg (a bracket going on has none).
        if (!number) continue;
        ScoreObject& label = st.Objects[number];
        label.X = static_cast<int16_t>(x1 + 5);
        label.Y = static_cast<int16_t>(lineY + 3);
    }
}

// "|1 A :|2 B :|": the repeat sign closing the second ending has already been played through,
// as its repeat was taken at the end of the first. With no third ending after it, it ends the
// section: a double barline, which opens the next section's repeat if that has no start.
void Converter::settleClosingRepeat(bool anotherEnding) {
    if (!m_closingRepeat.first) return;
    // The section's last pass, the highest its brackets name.
    uint16_t last = 0;
    for (int p = 15; p >= 1 && !last; --p)
        if (m_sectionPasses & (1u << p)) last = static_cast<uint16_t>(1u << p);
    if (anotherEnding) {
        // A third ending follows: the repeat goes back to the same start once more, and the
        // next bracket is the ending played after it.
    } else if (m_closingPasses & ~last) {
        // An ending for several passes ("|1,3 A :|2,4 B :|") goes back from its repeat sign on
        // each pass but the last.
    } else {
        ScoreObject& b = m_score->staves[m_closingRepeat.first].Objects[m_closingRepeat.second];
        b.barline.Style = 1;
        b.Glyph = kDoubleBarGlyph;
    }
    m_lastRepeatEnd = m_closingRepeat;
    m_closingRepeat = {0, 0};
    if (!anotherEnding) m_sectionPasses = 0;
}

void Converter::openRepeat() {
    if (m_lastRepeatEnd.first) {
        ScoreObject& b = m_score->staves[m_lastRepeatEnd.first].Objects[m_lastRepeatEnd.second];
        uint8_t& style = b.barline.Style;
        if (style == 3) style = 4;
        if (style == 0 || style == 1 || style == 5) style = 2, b.Glyph = kBarlineGlyph;
        return;
    }
    if (!m_firstMusic.first) return;
    int saved = m_stave;
    m_stave = m_firstMusic.first;
    // Before the first note (or its accidental), wherever the stave's spacing has put it.
    const Stave& st = m_score->staves[m_stave];
    int x = st.Objects[m_firstMusic.second].X;
    // Before the note's accidental too, which is read ten units early.
    for (int k = m_firstMusic.second; k <= st.Nobjec; ++k) {
        if (st.Objects[k].Type == ObjectType::Accidental) x = std::min<int>(x, st.Objects[k].X - 10);
        if (st.Objects[k].Type == ObjectType::Note) break;
    }
    ScoreObject& b = add(ObjectType::Barline, x - 2, st.Ycoord, kBarlineGlyph);
    b.barline.Style = 2;
    m_stave = saved;
}

void Converter::finishStave(int contentEnd) {
    Stave& st = m_score->staves[m_stave];
    // Music running past the right end is drawn closer together so that it ends there; music
    // ending short of it is drawn wider apart, at most by 5/3 and up to the end, so that the
    // neatening that follows has room to space it by its durations (a one-bar line packed at the
    // fixed room per note leaves it none, and notes of it touch). The reading order must
    // survive: an accidental is read ten units early, so it keeps more than that from whatever
    // comes before it, and its note stays to its right; the notes of a chord stay together.
    const int start = kClefX + 20;
    const int right = st.RightX - 8;
    if (contentEnd <= start) return;
    const double f = std::min(5.0 / 3.0, static_cast<double>(right - start) / (contentEnd - start));
    if (f >= 1 && f < 1.01) return;
    std::map<int, int> placed;      // original x -> new x of notes, barlines, clefs, keys, meters
    std::map<int, int> accidentals; // original x -> new x of accidentals
    int last = start;
    // In the order of the page, not of the slots: a repeat start put in front of the music later
    // holds a slot after the music it stands before.
    std::vector<int> order;
    for (int k = 1; k <= st.Nobjec; ++k) order.push_back(k);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return st.Objects[a].X < st.Objects[b].X; });
    for (int k : order) {
        ScoreObject& o = st.Objects[k];
        if (o.X <= start || (o.Type == ObjectType::Text && (o.text.TextFlags & textflag::Continuation)))
            continue;
        const int orig = o.X;
        int nx = start + static_cast<int>(std::lround((orig - start) * f));
        switch (o.Type) {
        case ObjectType::Accidental: {
            auto it = placed.lower_bound(orig);
            int before = it == placed.begin() ? start : std::prev(it)->second;
            nx = std::max(nx, before + 11);
            accidentals[orig] = nx;
            break;
        }
        case ObjectType::Note:
        case ObjectType::Barline:
        case ObjectType::Clef:
        case ObjectType::Keysig:
        case ObjectType::Timesig: {
            auto same = placed.find(orig);
            if (same != placed.end()) {
                nx = same->second;
                break;
            }
            auto acc = accidentals.find(orig - 8);
            if (acc != accidentals.end()) nx = std::max(nx, acc->second + 8);
            nx = std::max(nx, last + 1);
            placed[orig] = nx;
            last = nx;
            break;
        }
        case ObjectType::Line:
            o.line.Dx = static_cast<int16_t>(std::max<long>(10, std::lround(o.line.Dx * f)));
            break;
        default:
            break;
        }
        o.X = static_cast<int16_t>(std::min(nx, 30000));
    }
}

bool Converter::buildStave(const std::vector<Event>& events, size_t from, size_t to) {
    // An ending's bracket stands over the chord symbols of its music: the stave gets room for it.
    bool ending = m_carriedVolta.has_value() || m_endingCarried;
    for (size_t i = from; i < to; ++i) ending = ending || events[i].kind == Kind::Volta;
    if (!newStave(ending ? kEndingRoom : 0)) return false;
    Stave& st = m_score->staves[m_stave];
    StaveBuild b{st, st.Ycoord, RoomPerNote(m_opt), {}, {}, false, {}, {}, {}};
    startStave(b);
    for (size_t i = from; i < to; ++i) b.list.push_back(&events[i]);
    for (size_t li = 0; li < b.list.size(); ++li) buildEvent(b, li);
    endOverlay(b);
    closeStave(b);
    engraveStave();
    finishStave(m_x);
    drawHairpins();
    placeWords(b.sungNotes);
    return true;
}

// The stave's opening: clef, part letter, key and meter; what the stave before leaves open (ties,
// an ending) carried on.
void Converter::startStave(StaveBuild& b) {
    Stave& st = b.st;
    const int y0 = b.y0;
    ScoreObject& clef = add(ObjectType::Clef, kClefX, y0, kTrebleGlyph);
    clef.clef.Clef = static_cast<uint8_t>(std::clamp(m_opt.clef, 0, kClefCount - 1));
    clef.clef.OctaveDown = m_opt.clefOctave < 0 ? 1 : 0;
    clef.clef.OctaveUp = m_opt.clefOctave > 0 ? 1 : 0;
    // A written-out part is marked with its letter above its first stave.
    if (!m_partLabel.empty()) {
        addText(m_partLabel, m_chordFont, kLeftX, y0 - 44, 0);
        m_partLabel.clear();
    }
    int x = kClefX + 24;
    // The key in force at the start of the line: a key change at its very start is that key.
    // Pipe music (K:HP) has none: its scale is the implied key of the pipe set-up.
    if (!(m_result.bagpipe && m_lineKey == 0)) {
        ScoreObject& key = add(ObjectType::Keysig, x, y0, kNoGlyph);
        key.keysig.Key = static_cast<int8_t>(m_lineKey);
        key.keysig.Naturals = 1;
    }
    x += 8 + 8 * std::abs(m_lineKey);
    if (m_lineMeter.present &&
        (!m_meterShown || m_lineMeter.num != m_staveMeter.num || m_lineMeter.den != m_staveMeter.den ||
         m_lineMeter.sign != m_staveMeter.sign)) {
        ScoreObject& t = add(ObjectType::Timesig, x, y0, kNoGlyph);
        t.timesig.Numerator = static_cast<uint8_t>(m_lineMeter.num);
        t.timesig.Denominator = static_cast<uint8_t>(m_lineMeter.den);
        t.timesig.Display = static_cast<uint8_t>(m_lineMeter.sign);
        x += 22;
        m_staveMeter = m_lineMeter;
        m_meterShown = true;
    }
    x += 8;
    m_x = x;
    m_chordRight = 0;
    m_barAcc.clear();
    m_graceAcc.clear();
    m_lastBeamSlot = 0;
    m_staveSlurs.clear();
    m_staveEndings.clear();
    m_staveHairpins.clear();
    m_lastNoteSlot = 0;
    // A hairpin open at the end of the stave before goes on from the music's start.
    m_hairpinSlot = 0;
    // A slur does not cross a line break.
    m_openSlurs.clear();
    // Ties from the line before end on the first notes of this one.
    std::map<int, int> open;
    for (const auto& [pitch, slot] : m_openTies) {
        (void)slot;
        open[pitch] = 0;
    }
    m_openTies = std::move(open);

    // An ending that began at the very end of the line before is drawn over its music, here.
    b.carried = std::move(m_carriedVolta);
    m_carriedVolta.reset();
    if (b.carried) b.list.push_back(&*b.carried);
    // An ending open at the end of the stave before: its bracket goes on from the music's start,
    // with no opening leg and no number.
    if (m_endingCarried && m_endingOpen) {
        addEndingBracket(y0, b.room, false);
        m_voltaSlot = st.Nobjec;
        m_staveEndings.push_back({m_voltaSlot, 0});
    }
    m_endingCarried = false;
}

// The time an event takes in its voice (none for a grace note).
Fraction playedLength(const Event& e) {
    if (e.grace) return Fraction(0, 1);
    return e.tupN ? e.len * Fraction(e.tupD, e.tupN) : e.len;
}

// The li-th event of the stave's list.
void Converter::buildEvent(StaveBuild& b, size_t li) {
    const Event& e = *b.list[li];
    Overlay& ov = b.ov;
    if (carriesVolta(b, li)) return;
    if (e.kind == Kind::Overlay) {
        overlayMark(b, e);
        return;
    }
    if (e.kind == Kind::Bar) endOverlay(b);
    const bool voiced = e.kind == Kind::Notes || e.kind == Kind::Rest;
    const int overlayTarget = ov.second && voiced ? overlayX(b, ov.secondTime) : 0;
    if (ov.second && voiced) m_x = overlayTarget;
    // A chord symbol keeps clear of the one before it: its music waits for the room (Arial bold at
    // 12 points: under 11 units a letter, and a gap).
    const bool timed = e.kind == Kind::Notes || e.kind == Kind::Rest || e.kind == Kind::BarRest;
    size_t chordLetters = 0;
    for (const std::string& t : e.texts)
        if (!t.empty() && std::string("^_<>@").find(t[0]) == std::string::npos)
            chordLetters = std::max(chordLetters, std::min<size_t>(t.size(), 10));
    if (chordLetters && timed && !ov.second) {
        m_x = std::max(m_x, m_chordRight);
        m_chordRight = m_x + 11 * static_cast<int>(chordLetters) + 6;
    }
    const int firstObject = b.st.Nobjec + 1;
    addEventTexts(b, e);
    if (timed) {
        settleClosingRepeat(false);
        m_bareBar = {0, 0};
        m_startWithoutMusic = false;
        m_endingHasMusic = true;
    }
    switch (e.kind) {
    case Kind::Notes:
        addNoteEvent(b, e);
        break;
    case Kind::Rest:
        addRestEvent(b, li);
        break;
    case Kind::BarRest:
        addBarRest(b, e);
        break;
    case Kind::Bar:
        addBarline(b, e);
        break;
    case Kind::Volta:
        addVolta(b, e);
        break;
    case Kind::Key: {
        ScoreObject& k = add(ObjectType::Keysig, m_x, b.y0, kNoGlyph);
        k.keysig.Key = static_cast<int8_t>(e.key);
        k.keysig.Naturals = 1;
        m_x += 8 + 8 * std::abs(e.key);
        m_lineKey = e.key;
        m_lineKeyAcc = e.keyAcc;
        m_state.keyAcc = e.keyAcc;
        break;
    }
    case Kind::Overlay:
        break;
    case Kind::Meter:
        if (e.meter.present) {
            ScoreObject& t = add(ObjectType::Timesig, m_x, b.y0, kNoGlyph);
            t.timesig.Numerator = static_cast<uint8_t>(e.meter.num);
            t.timesig.Denominator = static_cast<uint8_t>(e.meter.den);
            t.timesig.Display = static_cast<uint8_t>(e.meter.sign);
            m_x += 22;
            m_staveMeter = e.meter;
            m_meterShown = true;
        }
        m_lineMeter = e.meter;
        break;
    }
    if (voiced) overlayVoices(b, e, firstObject, overlayTarget);
    if (timed && !e.grace) {
        // The note's first head, or the rest.
        int slot = 0;
        for (int k = firstObject; k <= b.st.Nobjec && !slot; ++k)
            if (b.st.Objects[k].Type == ObjectType::Note) slot = k;
        if (slot) hairpinAt(e, slot);
    }
    if (e.kind == Kind::Bar) {
        ov.time = Fraction(0, 1);
        ov.onsets.clear();
        ov.notes.clear();
        ov.from = false;
    }
}

// An ending with no music after it on the stave is drawn over its music on the next: true when
// the li-th event is one, kept for the next stave.
bool Converter::carriesVolta(StaveBuild& b, size_t li) {
    const Event& e = *b.list[li];
    if (e.kind != Kind::Volta) return false;
    if (li + 1 < b.list.size() && e.texts.empty() && e.glyphs.empty()) {
        bool musicAfter = false;
        for (size_t k = li + 1; k < b.list.size() && !musicAfter; ++k)
            musicAfter = b.list[k]->kind == Kind::Notes || b.list[k]->kind == Kind::Rest ||
                         b.list[k]->kind == Kind::BarRest;
        if (musicAfter) return false;
    } else if (li + 1 != b.list.size()) {
        return false;
    }
    m_carriedVolta = e;
    return true;
}

// "(&" marks where an overlay begins, "&" starts (or restarts) its second voice, "&)" ends it.
void Converter::overlayMark(StaveBuild& b, const Event& e) {
    Overlay& ov = b.ov;
    if (e.style == OverlayFrom && !ov.second) {
        ov.from = true;
        ov.fromTime = ov.time;
    } else if (e.style == OverlayVoice) {
        if (!ov.second) {
            ov.second = true;
            ov.resumeTime = ov.time;
            ov.resumeX = m_x;
            m_lastBeamSlot = 0;
        }
        // A third voice is read as the second again, from the same place.
        ov.startTime = ov.secondTime = ov.from ? ov.fromTime : Fraction(0, 1);
    } else if (e.style == OverlayEnd) {
        endOverlay(b);
    }
}

// Where the second voice's note at time t of the bar stands: at the first voice's note of that
// onset, else between its neighbours by time.
int Converter::overlayX(const StaveBuild& b, const Fraction& t) const {
    const Overlay& ov = b.ov;
    int lo = -1, hi = -1;
    for (size_t k = 0; k < ov.onsets.size(); ++k) {
        if (ov.onsets[k].first == t) return ov.onsets[k].second;
        if (ov.onsets[k].first < t)
            lo = static_cast<int>(k);
        else if (hi < 0)
            hi = static_cast<int>(k);
    }
    Fraction t1 = ov.resumeTime;
    int x1 = ov.resumeX;
    if (hi >= 0) {
        t1 = ov.onsets[static_cast<size_t>(hi)].first;
        x1 = ov.onsets[static_cast<size_t>(hi)].second;
    } else if (!(t < ov.resumeTime)) {
        return ov.resumeX + static_cast<int>(std::lround(b.room * 8 * (t - ov.resumeTime).value()));
    }
    if (lo < 0) return x1 - b.room;
    const Fraction t0 = ov.onsets[static_cast<size_t>(lo)].first;
    const int x0 = ov.onsets[static_cast<size_t>(lo)].second;
    return x0 + static_cast<int>(std::lround((x1 - x0) * (t - t0).value() / (t1 - t0).value()));
}

// The second voice ends: the first voice's notes under it turn their stems up, and the music
// goes on after the furthest of the two.
void Converter::endOverlay(StaveBuild& b) {
    Overlay& ov = b.ov;
    if (!ov.second) return;
    ov.second = false;
    ov.from = false;
    for (const auto& [t, slots] : ov.notes)
        if (!(t < ov.startTime) && t < ov.resumeTime)
            for (int slot : slots) b.st.Objects[slot].note.Stem = 0;
    m_x = std::max(m_x, ov.resumeX);
    m_lastBeamSlot = 0;
}

// A note or rest just added: in the second voice, moved onto its place with its stems down;
// in the first, its onset and heads noted for the second.
void Converter::overlayVoices(StaveBuild& b, const Event& e, int firstObject, int overlayTarget) {
    Stave& st = b.st;
    Overlay& ov = b.ov;
    int noteX = -1;
    std::vector<int> heads;
    for (int k = firstObject; k <= st.Nobjec; ++k) {
        const ScoreObject& o = st.Objects[k];
        if (o.Type != ObjectType::Note) continue;
        if (noteX < 0) noteX = o.X;
        if (!o.note.Rest) heads.push_back(k);
    }
    if (ov.second) {
        // The second voice: moved onto its place, stems down, a rest below the middle.
        const int dx = noteX < 0 ? 0 : overlayTarget - noteX;
        for (int k = firstObject; k <= st.Nobjec; ++k) {
            ScoreObject& o = st.Objects[k];
            if (o.Type == ObjectType::Text && (o.text.TextFlags & textflag::Continuation)) continue;
            o.X = static_cast<int16_t>(std::clamp(o.X + dx, 0, 30000));
            if (o.Type == ObjectType::Note && o.note.Rest) o.Y = static_cast<int16_t>(o.Y + 8);
            if (o.Type == ObjectType::Note && !o.note.Rest) o.note.Stem = 1;
        }
        if (!e.grace) ov.secondTime = ov.secondTime + playedLength(e);
    } else if (!e.grace) {
        if (noteX >= 0) ov.onsets.emplace_back(ov.time, noteX);
        ov.notes.emplace_back(ov.time, std::move(heads));
        ov.time = ov.time + playedLength(e);
    }
}

// Texts of an event, before its music: chord symbols above, annotations where they ask.
void Converter::addEventTexts(const StaveBuild& b, const Event& e) {
    const int y0 = b.y0;
    for (const std::string& t : e.texts) {
        if (t.empty()) continue;
        char place = t[0];
        bool placed = place == '^' || place == '_' || place == '<' || place == '>' || place == '@';
        std::string body = placed ? t.substr(1) : t;
        if (!placed) {
            // Chord names carry the program's own sharp and flat characters.
            std::string named;
            for (size_t k = 0; k < body.size(); ++k) {
                char ch = body[k];
                bool afterRoot = k > 0 && ((body[k - 1] >= 'A' && body[k - 1] <= 'G'));
                if (afterRoot && ch == '#')
                    named += '\x1B';
                else if (afterRoot && ch == 'b')
                    named += '\x1D';
                else
                    named += ch;
            }
            body = named;
        }
        int ty = y0 - 44, tx = m_x;
        // Over a note's ornaments (drawn just above the stave), a chord symbol stands above them.
        if ((!placed || place == '^') && !e.glyphs.empty()) {
            const FontRecord& f = m_score->fonts[m_chordFont];
            ty -= (f.Size > 0 ? f.Size : 12) * 4 / 3 + 2;
        }
        if (place == '_') ty = y0 + 56;
        if (place == '<') tx = std::max(kLeftX, m_x - 8 * static_cast<int>(body.size()) - 4);
        if (place == '>') tx = m_x + 12;
        // A chord name is one piece; an annotation is kept whole.
        addText(placed ? body : body.substr(0, 10), m_chordFont, tx, ty, placed ? 0 : textflag::Transposable);
    }
}

// A note or chord, its syllables kept clear of those before them.
void Converter::addNoteEvent(StaveBuild& b, const Event& e) {
    Stave& st = b.st;
    b.hasMusic = true;
    auto wordWidth = [&](const std::string& utf8) {
        return EstimatedTextWidth(m_score->fonts[m_numberFont], Utf8ToCp1252(utf8), m_score->unitsPerInch());
    };
    // A syllable keeps clear of the one before it: the note moves right where it must.
    for (const Event::Sung& w : e.sung) {
        auto end = b.wordsEnd.find(w.verse);
        if (end != b.wordsEnd.end()) m_x = std::max(m_x, end->second + wordWidth(w.text) / 2);
    }
    noteMusicAt(m_x);
    const int before = st.Nobjec;
    addNotes(e, m_x);
    for (int k = before + 1; k <= st.Nobjec && !e.grace && !b.ov.second; ++k)
        if (st.Objects[k].Type == ObjectType::Note) {
            b.sungNotes.emplace_back(&e, k);
            for (const Event::Sung& w : e.sung)
                b.wordsEnd[w.verse] = st.Objects[k].X + wordWidth(w.text) / 2 + (w.hyphenAfter ? 14 : 6);
            break;
        }
    if (m_x > 29000) m_x = 29000;
}

// A rest (the li-th event); lengths beyond one value rest in pieces.
void Converter::addRestEvent(StaveBuild& b, size_t li) {
    const Event& e = *b.list[li];
    const int y0 = b.y0, room = b.room;
    b.hasMusic = true;
    noteMusicAt(m_x);
    Fraction len = e.len;
    Fraction cap(8, 1);
    if (cap < len) len = cap;
    int pieces = 0;
    // A semibreve rest alone in its bar fills the bar, whatever its meter: where the meter's bar
    // is not a semibreve, the rest is two minims and lasts as written.
    const auto barSide = [&](size_t k) { return k >= b.list.size() || b.list[k]->kind == Kind::Bar; };
    const bool alone = (li == 0 || barSide(li - 1)) && barSide(li + 1);
    const int longest = alone && e.tupN == 0 && len == Fraction(1, 1) && m_lineMeter.present &&
                                !(m_lineMeter.bar() == Fraction(1, 1))
                            ? 2
                            : 0;
    while (len.num() > 0 && pieces < 4) {
        bool found = false;
        for (int code = longest; code <= 7 && !found; ++code)
            for (int dots = 3; dots >= 0 && !found; --dots) {
                if (code + dots > 7) continue;
                Fraction v(2 * ((1L << (dots + 1)) - 1), (1L << code) * (1L << dots));
                if (v <= len) {
                    ScoreObject& r = add(ObjectType::Note, m_x, y0, 52);
                    r.note.Rest = 1;
                    r.note.Stem = 2;
                    r.note.Duration = static_cast<uint8_t>(code);
                    r.note.Dots = static_cast<uint8_t>(dots);
                    if (e.tupN) {
                        r.note.DurModNum = static_cast<uint8_t>(e.tupN);
                        r.note.DurModDen = static_cast<uint8_t>(e.tupD);
                    }
                    noteTuplet(e, b.st.Nobjec);
                    r.Invisible = e.invisible ? 1 : 0;
                    len = len - v;
                    found = true;
                    m_x += room;
                }
            }
        if (!found) break;
        ++pieces;
    }
    if (pieces == 0) {
        ScoreObject& r = add(ObjectType::Note, m_x, y0, 52);
        r.note.Rest = 1, r.note.Stem = 2, r.note.Duration = 7;
        m_x += room;
    }
    m_lastBeamSlot = 0;
}

// A bar's rest, or a sign for several.
void Converter::addBarRest(StaveBuild& b, const Event& e) {
    b.hasMusic = true;
    noteMusicAt(m_x);
    if (e.bars <= 1) {
        ScoreObject& r = add(ObjectType::Note, m_x + b.room / 2, b.y0, 49);
        r.note.Rest = 1, r.note.Stem = 2, r.note.Duration = 1;
        r.Invisible = e.invisible ? 1 : 0;
    } else {
        ScoreObject& r = add(ObjectType::Tilde, m_x + b.room / 2, b.y0, kBarRestGlyph);
        r.tilde.Bars = static_cast<uint16_t>(e.bars);
    }
    m_x += 2 * b.room;
    m_lastBeamSlot = 0;
}

// A barline: the repeats and endings it opens or closes.
void Converter::addBarline(StaveBuild& b, const Event& e) {
    Stave& st = b.st;
    // A plain barline that opens a line repeats the one that closed the line before; kept, it
    // would make an empty bar, which plays as a bar of rest.
    if ((e.style == 0 || e.style == 1) && !b.hasMusic) return;
    // Two barlines with nothing between ("| |", "|\" and a line opening with "|") make no empty
    // bar, which would play as a bar of rest: a plain second one is dropped, and a plain first
    // one takes the second one's kind.
    const bool afterBar = m_bareBar.first == m_stave;
    if (afterBar && e.style == 0) return;
    // A repeat start with no music since the last one ("|: || |:") starts the same repeat; a
    // double barline straight after a repeat start adds nothing either.
    if (m_startWithoutMusic && (e.style == 2 || (afterBar && e.style == 1))) return;
    if (afterBar && e.style == 2 && st.Objects[m_bareBar.second].barline.Style == 3) {
        st.Objects[m_bareBar.second].barline.Style = 4; // ":| |:" is "::"
        m_repeatOpen = true;
        m_startWithoutMusic = true;
        m_firstEndingRepeated = false;
        return;
    }
    int glyph = e.style == 1 ? kDoubleBarGlyph : e.style == 5 ? kFinalBarGlyph : kBarlineGlyph;
    const int bareStyle = afterBar ? st.Objects[m_bareBar.second].barline.Style : -1;
    const bool reuse = bareStyle == 0 || (bareStyle == 1 && e.style != 0);
    if (!reuse) m_x += 4;
    ScoreObject& bar = reuse ? st.Objects[m_bareBar.second] : add(ObjectType::Barline, m_x, b.y0, glyph);
    bar.Glyph = static_cast<uint8_t>(glyph);
    bar.barline.Style = static_cast<uint8_t>(e.style);
    const int barSlot = reuse ? m_bareBar.second : st.Nobjec;
    m_bareBar = {m_stave, barSlot};
    const bool closesEnding = m_endingOpen && e.style != 0;
    const bool firstEnding = closesEnding && m_voltaNumber.find('1') != std::string::npos;
    if (closesEnding) m_endingOpen = false;
    if (e.style == 3 && closesEnding && !firstEnding && m_firstEndingRepeated) {
        m_closingRepeat = {m_stave, barSlot};
        m_closingPasses = PassesNamed(m_voltaNumber);
        m_firstEndingRepeated = false;
    } else if (e.style == 3 || e.style == 4) {
        // A repeat with no start repeats from the end of the repeat before it, or from the
        // beginning: that barline becomes the start, as playback wants one.
        if (!m_repeatOpen) openRepeat();
        m_repeatOpen = e.style == 4;
        m_startWithoutMusic = e.style == 4;
        m_lastRepeatEnd = {m_stave, barSlot};
        m_firstEndingRepeated = e.style == 3 && firstEnding;
    } else if (e.style == 2) {
        m_repeatOpen = true;
        m_startWithoutMusic = true;
        m_sectionPasses = 0;
        m_firstEndingRepeated = false;
    } else if (closesEnding && !firstEnding && !m_repeatOpen) {
        // The barline closing a second ending ("|1 A :|2 B || C :|") is where the next section
        // starts: a repeat with no start goes back there, not into the ending.
        m_lastRepeatEnd = {m_stave, barSlot};
    }
    if (m_voltaSlot) {
        ScoreObject& v = st.Objects[m_voltaSlot];
        v.line.Dx = static_cast<int16_t>(std::max(10, m_x - v.X - 2));
        // The bracket closes with a leg where its ending closes with a repeat; one going on from
        // the stave before has no legs, as a line with a leg is an ending of its own.
        if ((e.style == 3 || e.style == 4) && (v.line.Legs & 1))
            v.line.Legs = static_cast<uint8_t>(v.line.Legs | 2);
        if (!m_endingOpen) m_voltaSlot = 0;
    }
    // An accidental after the barline must be read after it: accidentals are read ten units
    // early, and one read before the barline would be cleared by it.
    m_x += 12;
    m_barAcc.clear();
    m_graceAcc.clear();
    m_lastBeamSlot = 0;
}

// An ending: its bracket and number; the ending before ends where it begins.
void Converter::addVolta(StaveBuild& b, const Event& e) {
    Stave& st = b.st;
    settleClosingRepeat(true);
    if (m_voltaSlot) {
        ScoreObject& prev = st.Objects[m_voltaSlot];
        prev.line.Dx = static_cast<int16_t>(std::max(10, m_x - 10 - prev.X));
        m_voltaSlot = 0;
    }
    m_voltaNumber = e.volta;
    if (!e.voltaText) m_sectionPasses = static_cast<uint16_t>(m_sectionPasses | PassesNamed(e.volta));
    m_endingOpen = true;
    m_endingHasMusic = false;
    addEndingBracket(b.y0, b.room, true);
    m_voltaSlot = st.Nobjec;
    addText(e.voltaText ? e.volta : e.volta + ".", m_numberFont, m_x - 4, b.y0 - 28, 0);
    m_staveEndings.push_back({m_voltaSlot, m_voltaSlot + 1});
}

// The stave's end: ties and an ending that go on into the next stave, the last ending's bracket
// closed.
void Converter::closeStave(StaveBuild& b) {
    Stave& st = b.st;
    // A hairpin open where the stave ends is drawn to its last barline (or past its last note)
    // and goes on over the next stave, unless its end mark closes the music line ("F!<)!|").
    if (m_hairpinKind) {
        const bool endsHere = m_hairpinMarkEnd && !m_staveGoesOn;
        m_staveHairpins.push_back({m_hairpinSlot, 0, m_hairpinKind, !endsHere});
        if (endsHere) {
            m_hairpinKind = 0;
            m_hairpinMarkEnd = false;
            m_carriedHairpin = {0, 0};
        }
    }
    // Ties still open at the end of the line go on into the next.
    for (const auto& [pitch, slot] : m_openTies)
        if (slot) st.Objects[slot].note.TieRight = kTieElsewhere;
    // An ending open where the stave ends but its music line does not: the bracket ends with the
    // stave's last barline, open, and goes on over the next stave.
    const bool endingGoesOn = m_staveGoesOn && m_endingOpen && m_voltaSlot;
    if (endingGoesOn) {
        ScoreObject& v = st.Objects[m_voltaSlot];
        const int end = m_bareBar.first == m_stave ? st.Objects[m_bareBar.second].X : m_x;
        v.line.Dx = static_cast<int16_t>(std::max(10, end - v.X));
        v.line.Legs = static_cast<uint8_t>(v.line.Legs & 1);
        m_voltaSlot = 0;
        m_endingCarried = true;
    }
    if (m_voltaSlot) {
        ScoreObject& v = st.Objects[m_voltaSlot];
        v.line.Dx = static_cast<int16_t>(std::max(10, m_x - v.X));
        m_voltaSlot = 0;
    }
    // An ending that began at the end of the line ("...|1" and its music on the next line) goes on.
    if (m_endingHasMusic && m_endingOpen && !endingGoesOn) {
        m_endingOpen = false;
        // A second ending that ends the line with a barline ends its section there (as a double
        // barline closing it does).
        if (m_voltaNumber.find('1') == std::string::npos && m_bareBar.first == m_stave && !m_repeatOpen &&
            st.Objects[m_bareBar.second].barline.Style <= 1)
            m_lastRepeatEnd = m_bareBar;
    }
}

// The syllables of each w: line go to the notes of the line above in turn (grace notes and
// rests have none), as ReadWords steps along them.
void Converter::setWords(std::vector<Event>& events, const std::vector<std::string>& verses) {
    for (size_t v = 0; v < verses.size(); ++v) {
        std::vector<WordStep> steps = ReadWords(verses[v]);
        size_t next = 0;
        int bar = 0, lastBar = 0, fromBar = 0;
        Event::Sung* lastSung = nullptr;
        bool overlay = false; // the words are the first voice's
        for (Event& e : events) {
            if (e.kind == Kind::Bar) ++bar, overlay = false;
            if (e.kind == Kind::Overlay) overlay = e.style == OverlayVoice;
            if (e.kind != Kind::Notes || e.grace || overlay || bar < fromBar) continue;
            // Steps that take no note of their own: a move to the next bar.
            while (next < steps.size() && steps[next].kind == WordStep::NextBar) {
                fromBar = lastBar + 1;
                ++next;
            }
            if (next >= steps.size()) break;
            if (bar < fromBar) continue;
            lastBar = bar;
            const WordStep& step = steps[next++];
            if (step.kind == WordStep::Syllable) {
                e.sung.push_back({static_cast<int>(v) + 1, step.text, step.hyphenAfter, 0});
                lastSung = &e.sung.back();
            } else if (step.kind == WordStep::Hold && lastSung) {
                ++lastSung->held;
            }
        }
    }
}

// Each syllable centred under its note as the editor's lyric mode stores it, a verse a row below
// the lowest note or the bottom line; a hyphen midway to the verse's next syllable (or after
// the last one on the stave), and a line under the notes a syllable is held over.
void Converter::placeWords(const std::vector<std::pair<const Event*, int>>& sungNotes) {
    bool any = false;
    for (const auto& [e, slot] : sungNotes) any = any || !e->sung.empty();
    if (!any) return;
    Stave& st = m_score->staves[m_stave];
    const FontRecord& font = m_score->fonts[m_numberFont];
    const double upi = m_score->unitsPerInch();
    const int height = static_cast<int>(std::lround(font.Size / 72.0 * upi));
    int lowest = st.Ycoord + 16;
    for (int k = 1; k <= st.Nobjec; ++k)
        if (st.Objects[k].Type == ObjectType::Note) lowest = std::max<int>(lowest, st.Objects[k].Y);
    // The notes' final places, in the order they were read.
    std::vector<int> xs;
    for (const auto& [e, slot] : sungNotes) xs.push_back(st.Objects[slot].X);
    int verses = 0;
    for (const auto& [e, slot] : sungNotes)
        for (const Event::Sung& w : e->sung) verses = std::max(verses, w.verse);
    const int room = kSlots - 1;
    for (int v = 1; v <= verses; ++v) {
        const int y = lowest + 20 + height + (height + 4) * (v - 1);
        int hyphenFrom = -1; // the right end of a syllable whose word goes on
        for (size_t n = 0; n < sungNotes.size(); ++n) {
            for (const Event::Sung& w : sungNotes[n].first->sung) {
                if (w.verse != v) continue;
                std::string text = Utf8ToCp1252(w.text).substr(0, kMaxTextPieces * 10);
                const int width = EstimatedTextWidth(font, text, upi);
                const int x = std::max(kLeftX, xs[n] - width / 2);
                const int pieces = static_cast<int>((text.size() + 9) / 10);
                if (st.Nobjec + pieces + 2 > room) return;
                if (hyphenFrom >= 0) {
                    const int dash = EstimatedTextWidth(font, "-", upi);
                    addText("-", m_numberFont, std::max(hyphenFrom + 1, (hyphenFrom + x) / 2 - dash / 2), y,
                            0);
                    hyphenFrom = -1;
                }
                if (!text.empty()) addText(w.text, m_numberFont, x, y, 0);
                if (w.held > 0) {
                    // The extender runs to the last note held, or the stave's last note.
                    const size_t to = std::min(n + static_cast<size_t>(w.held), xs.size() - 1);
                    const int from = x + width + 2;
                    const int end = to + 1 < xs.size() ? std::min(xs[to] + 8, xs[to + 1] - 3) : xs[to] + 8;
                    if (end > from + 4) {
                        ScoreObject& line = add(ObjectType::Line, from, y, kNoGlyph);
                        line.line.Dx = static_cast<int16_t>(end - from);
                        line.line.Thickness = 1;
                        line.line.Legs = 0;
                    }
                }
                if (w.hyphenAfter) hyphenFrom = x + width;
            }
        }
        if (hyphenFrom >= 0 && st.Nobjec + 1 <= room) addText("-", m_numberFont, hyphenFrom + 4, y, 0);
    }
}

// The room an event takes on the stave, as buildStave places it.
int Converter::eventWidth(const Event& e) const {
    const int room = RoomPerNote(m_opt);
    switch (e.kind) {
    case Kind::Notes: {
        bool accidental = false;
        for (const Head& h : e.heads) accidental = accidental || h.acc != kNoAcc;
        int pieces = powerOfTwo(e.len.den()) ? 1 : 1;
        // A length of tied values takes one room per value.
        Fraction left = e.len;
        for (int guard = 0; guard < 4 && left.num() > 0; ++guard) {
            Fraction v(2, 1);
            while (left < v && v.den() < 64) v = v * Fraction(1, 2);
            left = left - v;
            if (left.num() > 0 && !(left < Fraction(1, 64))) ++pieces;
        }
        int step = e.grace ? std::max(11, room * 3 / 4) : room;
        return std::min(pieces, 4) * step + (accidental ? 8 : 0);
    }
    case Kind::Rest:
        return room;
    case Kind::BarRest:
        return 2 * room;
    case Kind::Bar:
        return 16;
    case Kind::Key:
        return 8 + 8 * std::abs(e.key);
    case Kind::Meter:
        return 22;
    default:
        return 0;
    }
}

void Converter::buildLine(std::vector<Event>& events) {
    if (events.empty()) {
        m_staveGoesOn = m_lineGoesOn;
        m_ok = buildStave(events, 0, 0);
        return;
    }
    // The line is cut into bars; bars go onto a stave while its objects and its width allow,
    // the rest onto the next stave. A bar wider than a stave stands alone and is drawn closer
    // together; a bar with more objects than a stave holds cannot be imported.
    std::vector<size_t> barEnds;
    for (size_t i = 0; i < events.size(); ++i)
        if (events[i].kind == Kind::Bar) barEnds.push_back(i + 1);
    if (barEnds.empty() || barEnds.back() != events.size()) barEnds.push_back(events.size());
    size_t from = 0, bar = 0;
    while (from < events.size()) {
        // What the stave shows before its music: clef, key and (when new) the meter.
        const int available =
            m_rightX - 8 - (kClefX + 24 + 8 + 8 * std::abs(m_lineKey) + (m_meterShown ? 0 : 22) + 8);
        const int budget = kStaveObjectBudget - 4 - (m_score->Nstaves() == 0 ? 2 * kMaxTextPieces : 0) -
                           (m_partLabel.empty() ? 0 : 1);
        int used = 0, width = 0;
        size_t to = from;
        while (bar < barEnds.size()) {
            int cost = 0, w = 0;
            for (size_t i = to; i < barEnds[bar]; ++i) {
                cost += objectCost(events[i]);
                w += eventWidth(events[i]);
            }
            bool first = to == from;
            if (first && cost > budget) {
                m_result.error = "a bar with more notes than a stave holds";
                m_ok = false;
                return;
            }
            if (!first && (used + cost > budget || (!m_opt.wholeLines && width + w > available))) {
                if (used + cost > budget) m_result.linesSplit = true;
                break;
            }
            used += cost;
            width += w;
            to = barEnds[bar++];
        }
        m_staveGoesOn = to < events.size() || m_lineGoesOn;
        m_ok = buildStave(events, from, to);
        if (!m_ok) return;
        from = to;
    }
}

namespace {

// The stave size at which the title and composer fonts print at the sizes they are given in:
// they keep that printed size at any other stave size.
constexpr double kTitleStave = 0.25;

// The width of a text in page units, a little over what a serif face needs, so that a text
// measured to fit does fit: capitals and wide letters take more than half an em, narrow ones
// less. An em is the font's point size times 4/3 units, as the page draws it.
int TitleWidth(const std::string& cp1252, int points) {
    double ems = 0;
    for (unsigned char c : cp1252) {
        if (c == 'M' || c == 'W' || c == 'm' || c == 'w' || c >= 0xC0)
            ems += c >= 0xC0 ? 0.75 : 0.95;
        else if (std::isupper(c))
            ems += 0.74;
        else if (std::strchr("ijlft.,;:'!|I ()[]-r", c))
            ems += 0.34;
        else
            ems += 0.54;
    }
    return static_cast<int>(std::ceil(ems * points * 4.0 / 3.0 * 1.05));
}

// Splits a text at the space nearest its middle; a text without one is cut in two.
std::pair<std::string, std::string> SplitNearMiddle(const std::string& text) {
    const size_t mid = text.size() / 2;
    size_t best = std::string::npos;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == ' ' && (best == std::string::npos ||
                               (i > mid ? i - mid : mid - i) < (best > mid ? best - mid : mid - best)))
            best = i;
    if (best == std::string::npos) return {text.substr(0, mid), text.substr(mid)};
    return {text.substr(0, best), text.substr(best + 1)};
}

} // namespace

void Converter::addTitles() {
    if (m_score->Nstaves() < 1) return;
    int saved = m_stave;
    m_stave = 1;
    Stave& st = m_score->staves[1];
    const double scale = kTitleStave / m_score->StvSiz;
    const int full = m_rightX - kLeftX;
    RecordingDialogs quiet;
    // A text too wide for the margins is set smaller, down to two thirds of its size, then on two
    // lines. Answers the font and the lines.
    auto fit = [&](const std::string& utf8, int fontNumber) {
        std::string text = Utf8ToCp1252(utf8).substr(0, kMaxTextPieces * 10);
        FontRecord f = m_score->fonts[fontNumber];
        const int size = f.Size;
        std::vector<std::string> lines{text};
        if (TitleWidth(text, size) > full) {
            const int smaller = std::max(size * 2 / 3, size * full / std::max(1, TitleWidth(text, size)));
            f.Size = static_cast<uint16_t>(std::max(4, smaller));
            if (TitleWidth(text, f.Size) > full) {
                auto [a, b] = SplitNearMiddle(text);
                lines = {a, b};
                f.Size = static_cast<uint16_t>(size);
                const int widest = std::max(TitleWidth(a, size), TitleWidth(b, size));
                if (widest > full) f.Size = static_cast<uint16_t>(std::max(4, size * full / widest));
            }
            fontNumber = m_score->fonts.AddFont(f, quiet);
        }
        return std::make_pair(fontNumber, lines);
    };
    // The composer's line stands over the stave's music (its chord symbols, endings, high notes)
    // as one of the page's words, the title above it.
    int musicTop = st.Ycoord - kPageWordsAbove;
    for (int k = 1; k <= st.Nobjec; ++k) {
        const ScoreObject& o = st.Objects[k];
        if (o.Type == ObjectType::Note)
            musicTop = std::min(musicTop, o.Y - 28); // a stem up from the head
        else if ((o.isTextPiece() && !(o.text.TextFlags & textflag::Continuation) && o.Y < st.Ycoord) ||
                 o.Type == ObjectType::Line)
            musicTop = std::min<int>(musicTop, o.Y);
    }
    int top = st.Ycoord - 36;
    if (!m_composer.empty()) {
        top = std::min(top, musicTop - 4);
        auto [font, lines] = fit(m_composer, m_composerFont);
        const int size = m_score->fonts[font].Size;
        const int height = static_cast<int>(std::lround(size * 4.0 / 3.0));
        top -= height * static_cast<int>(lines.size());
        int y = top;
        for (const std::string& line : lines) {
            addText(Cp1252ToUtf8(line), font, std::max(kLeftX, m_rightX - TitleWidth(line, size)), y, 0);
            y += height;
        }
        top -= static_cast<int>(std::lround(14 * scale));
    } else {
        top -= static_cast<int>(std::lround(30 * scale));
    }
    if (!m_result.title.empty()) {
        auto [font, lines] = fit(m_result.title, m_titleFont);
        int size = m_score->fonts[font].Size;
        int height = static_cast<int>(std::lround(size * 4.0 / 3.0));
        // At a small stave the page above the first stave may be short of room: the title is set
        // smaller to stay on it.
        const int room = top - 4;
        if (height * static_cast<int>(lines.size()) > room && room > 0) {
            FontRecord f = m_score->fonts[font];
            f.Size =
                static_cast<uint16_t>(std::max(4, size * room / (height * static_cast<int>(lines.size()))));
            font = m_score->fonts.AddFont(f, quiet);
            size = f.Size;
            height = static_cast<int>(std::lround(size * 4.0 / 3.0));
        }
        int y = top - height * static_cast<int>(lines.size());
        for (const std::string& line : lines) {
            const int w = TitleWidth(line, size);
            addText(Cp1252ToUtf8(line), font, std::max(kLeftX, (kLeftX + m_rightX) / 2 - w / 2), y, 0);
            y += height;
        }
    }
    m_stave = saved;
}

AbcImportResult Converter::run(const std::vector<std::string>& input) {
    m_score = std::make_unique<Score>();
    Score& sc = *m_score;
    sc.header.BeamSlope = BeamSlope(10);
    sc.page = m_opt.page;
    sc.StvSiz = ClampStvSiz(m_opt.staveSize);
    sc.fonts.clear();
    sc.fonts[0] = DefaultFont();
    RecordingDialogs quiet;
    // Title and composer print at one size whatever the stave size; the music's texts grow with it.
    auto font = [&](const FontRecord& chosen, const char* name, int size, uint8_t style, bool fixed) {
        FontRecord f = chosen;
        if (f.Name.empty()) {
            f = FontRecord{};
            f.Name = name;
            f.Size = static_cast<uint16_t>(size);
            f.Style = style;
        }
        if (fixed)
            f.Size = static_cast<uint16_t>(
                std::clamp<long>(std::lround(f.Size * kTitleStave / sc.StvSiz), 4, 400));
        return sc.fonts.AddFont(f, quiet);
    };
    m_titleFont = font(m_opt.titleFont, "Times New Roman", 24, 0, true);
    m_composerFont = font(m_opt.composerFont, "Times New Roman", 12, 0, true);
    m_chordFont = font(m_opt.chordFont, "Arial", 12, fontstyle::Bold, false);
    m_numberFont = font(m_opt.composerFont, "Times New Roman", 12, 0, false);
    double upi = sc.unitsPerInch();
    m_rightX = std::clamp<int>(static_cast<int>(std::lround(sc.page.musicWidth() * upi)) - 5, 100, 30000);
    m_pageBottom = static_cast<int>(std::lround(sc.page.musicHeight() * upi));
    if (m_pageBottom < kFirstStaveY + 60) m_pageBottom = kFirstStaveY + 60;

    // Continuation lines joined; the tune ends at its first empty line after the header.
    std::vector<std::string> lines;
    std::string pending;
    bool continuing = false;
    // Between %%begintext and %%endtext, and any such block (%%beginsvg, %%beginps): free
    // text or drawing instructions, not music.
    bool inTextBlock = false;
    for (const std::string& raw : input) {
        std::string line = raw;
        if (line.rfind("%%begin", 0) == 0) inTextBlock = true;
        if (inTextBlock) {
            if (line.rfind("%%end", 0) == 0) inTextBlock = false;
            continue;
        }
        if (continuing) {
            // Comments and directives between continued lines leave the line going on.
            if (!line.empty() && line[0] == '%') continue;
            // Field lines such as w: between continued music lines are kept for what they say.
            if (!IsFieldLine(pending) && IsFieldLine(line) && line.compare(0, 1, "|") != 0) {
                // A part starts where its P: field stands: the music before it ends its line.
                if (line[0] == 'P') {
                    lines.push_back(pending);
                    lines.push_back(line);
                    continuing = false;
                    continue;
                }
                // A key, meter, length or tempo field holds from where it stands in the music:
                // the line going on takes it as an inline field.
                const char f = static_cast<char>(std::toupper(static_cast<unsigned char>(line[0])));
                if (f == 'K' || f == 'M' || f == 'L' || f == 'Q') {
                    std::string value = line.substr(2);
                    size_t comment = value.find('%');
                    if (comment != std::string::npos && (comment == 0 || value[comment - 1] != '\\'))
                        value.resize(comment);
                    if (value.find(']') == std::string::npos) {
                        pending += " [" + std::string(1, f) + ":" + Trimmed(value) + "]";
                        continue;
                    }
                }
                lines.push_back(line);
                continue;
            }
            pending += line;
        } else {
            pending = line;
        }
        std::string body = pending;
        size_t end = body.find_last_not_of(" \t");
        // A backslash ends a music line or a field that goes on in the next line; in a field
        // it may stand before a comment.
        if (IsFieldLine(body) && body[0] != '|') {
            size_t comment = body.find('%');
            size_t bodyEnd =
                body.find_last_not_of(" \t", comment == std::string::npos ? std::string::npos : comment - 1);
            if (comment != std::string::npos && comment > 0 && body[comment - 1] != '\\' &&
                bodyEnd != std::string::npos && body[bodyEnd] == '\\')
                end = bodyEnd;
        }
        if (end != std::string::npos && body[end] == '\\' && (end == 0 || body[end - 1] != '\\')) {
            pending = body.substr(0, end);
            continuing = true;
            continue;
        }
        continuing = false;
        lines.push_back(pending);
    }
    if (continuing) lines.push_back(pending);

    // A header P: order with parts marked in the body: the parts are written out as it plays them.
    WrittenOutParts parts = WriteOutParts(lines);
    for (const std::string& e : parts.fieldErrors) fieldError(e);
    m_result.partsOrder = parts.order;
    lines = std::move(parts.lines);

    bool sawX = false;
    m_lineCount = lines.size();
    for (size_t li = 0; li < lines.size(); ++li) {
        m_lineIndex = li;
        if (auto part = parts.partStarts.find(li); part != parts.partStarts.end())
            m_partLabel = std::string(1, part->second);
        const std::string& line = lines[li];
        std::string t = Trimmed(line);
        if (t.empty()) {
            if (m_headerDone || sawX) {
                if (m_score->Nstaves() > 0 || m_headerDone) break;
            }
            continue;
        }
        if (line[0] == '%') continue; // comments and directives
        if (IsFieldLine(line) && line[0] != '|') {
            char field = line[0];
            std::string value = fieldValue(std::string_view(line).substr(2));
            if (field == 'X') {
                if (sawX) break; // the next tune
                sawX = true;
                long n = 0;
                std::string num = value;
                m_result.tuneNumber = parseLong(num, n) ? static_cast<int>(std::min<long>(n, 99999999)) : 0;
                continue;
            }
            if (field == 'w') continue; // set under the music line before it
            char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(field)));
            if (upper == 'W' || upper == 'V' || upper == 'T' || upper == 'C' || upper == 'K' ||
                upper == 'L' || upper == 'M' || upper == 'Q' || upper == 'U')
                applyField(upper == 'U' ? 'U' : upper, value, line, !m_headerDone);
            continue;
        }
        // A music line.
        if (!m_headerDone) {
            firstMeter();
            m_headerDone = true;
        }
        m_lineKey = m_state.key;
        m_lineKeyAcc = m_state.keyAcc;
        m_lineMeter = m_state.meter;
        m_zeroDivisor = false;
        m_lineGoesOn = false;
        std::vector<Event> events = parseMusic(line);
        if (m_zeroDivisor) fieldError(line.substr(0, 60));
        // A key or meter change that opens the line is the line's own.
        size_t first = 0;
        while (first < events.size() &&
               (events[first].kind == Kind::Key || events[first].kind == Kind::Meter)) {
            if (events[first].kind == Kind::Key) {
                m_lineKey = events[first].key;
                m_lineKeyAcc = events[first].keyAcc;
            } else {
                m_lineMeter = events[first].meter;
            }
            ++first;
        }
        // The accidentals of the line's key hold while it is built.
        m_state.keyAcc = m_lineKeyAcc;
        std::vector<Event> rest(events.begin() + static_cast<std::ptrdiff_t>(first), events.end());
        // The key and meter after the line hold for the next.
        int keyAfter = m_lineKey;
        std::array<int, 7> accAfter = m_lineKeyAcc;
        Meter meterAfter = m_lineMeter;
        for (const Event& e : rest) {
            if (e.kind == Kind::Key) keyAfter = e.key, accAfter = e.keyAcc;
            if (e.kind == Kind::Meter) meterAfter = e.meter;
        }
        // The w: lines after the music line are its verses.
        std::vector<std::string> verses;
        for (size_t w = li + 1; w < lines.size() && verses.size() < 8; ++w) {
            if (!lines[w].empty() && lines[w][0] == '%') continue;
            if (lines[w].rfind("w:", 0) != 0) break;
            verses.push_back(lines[w].substr(2));
        }
        if (!verses.empty()) {
            setWords(rest, verses);
            m_result.lyrics = true;
        }
        buildLine(rest);
        if (!m_ok) break;
        m_state.key = keyAfter;
        m_state.keyAcc = accAfter;
        m_state.meter = meterAfter;
    }
    if (m_ok) settleClosingRepeat(false);
    if (m_ok) endOpenHairpin();
    if (m_ok && m_score->Nstaves() == 0) {
        m_result.error = "no music";
        m_ok = false;
    }
    if (!m_ok) {
        m_result.score.reset();
        return std::move(m_result);
    }
    // The last stave ends with its music where that leaves room to spare.
    Stave& last = m_score->staves[m_score->Nstaves()];
    int end = kClefX;
    for (int k = 1; k <= last.Nobjec; ++k) end = std::max<int>(end, last.Objects[k].X);
    int natural = kLeftX + (end - kLeftX) * 4 / 3;
    if (natural < last.RightX) last.RightX = static_cast<int16_t>(std::max(natural, 120));

    addTitles();
    sc.header.Description = Utf8ToCp1252(m_result.title).substr(0, 21);
    sc.header.FileVer = kFileVersion;
    if (!m_tempoSet) sc.header.Tempo = 120;
    // Tuplet marks are placed once the score is spaced (FinishImportedScore): their notes are
    // named by column, which the tidy and the spacing keep in order.
    m_result.chordFont = m_chordFont;
    m_result.tupletsRead = static_cast<int>(m_tuplets.size());
    for (const auto& [id, notes] : m_tuplets) {
        ImportedTuplet t;
        t.stave = notes.front().first;
        t.number = m_tupletNumbers[id];
        bool oneStave = true;
        for (const auto& [s, k] : notes) {
            oneStave = oneStave && s == t.stave;
            t.columns.push_back(NoteColumn(sc.staves[s], sc.staves[s].Objects[k].X));
        }
        if (oneStave && t.number >= 1) m_result.tuplets.push_back(std::move(t));
    }
    for (int s = 1; s <= sc.Nstaves(); ++s) TidyStave(sc.staves, s, false);
    sc.staves.ComputePartLinks();
    // The builder lays the tune out with the provisional glyph sizes; the import measures again
    // with the real ones when it finishes the score.
    static const ProvisionalMetrics provisional;
    ComputeAllExtents(sc, provisional);
    m_result.score = std::move(m_score);
    return std::move(m_result);
}

} // namespace

int RoomPerNote(const AbcImportOptions& options) {
    return options.lowDensity ? 22 : 15;
}

AbcImportResult ConvertSingleVoice(const std::vector<std::string>& lines, const AbcImportOptions& options) {
    return Converter(options).run(lines);
}

AbcImportResult ConvertAbcTune(const std::vector<std::string>& lines, const AbcImportOptions& options) {
    if (HasSeveralVoices(lines)) return ConvertVoicedTune(lines, options, false);
    return ConvertOneVoice(lines, options);
}

std::vector<ImportWarning> ImportWarnings(const AbcImportResult& r) {
    std::vector<ImportWarning> out;
    for (const std::string& w : r.warnings) out.push_back({0, w});
    if (!r.fieldErrors.empty()) {
        std::string list;
        for (const std::string& f : r.fieldErrors) list += (list.empty() ? "" : "\n") + f;
        out.push_back({0, Message(msg::AbcFieldErrors, list)});
    }
    if (!r.partsOrder.empty()) out.push_back({0, Message(msg::AbcPartsWrittenOut, r.partsOrder)});
    if (r.linesSplit) out.push_back({0, std::string(MessageText(msg::AbcLineSplit))});
    if (r.voiceCount >= 2) {
        std::string more;
        if (!r.voicesPadded.empty()) {
            std::string list;
            for (const std::string& p : r.voicesPadded) list += (list.empty() ? "" : ", ") + p;
            more += "\n" + Message(msg::AbcVoicesPadded, list);
        }
        if (!r.notCarried.empty()) {
            std::string list;
            for (const std::string& p : r.notCarried) list += (list.empty() ? "" : "; ") + p;
            more += "\n" + Message(msg::AbcVoicesNotCarried, list);
        }
        out.push_back({0, Message(msg::AbcVoicesAsStaves, std::to_string(r.voiceCount)) + more});
    } else if (r.voices) {
        out.push_back({msg::AbcPartsUnsupported, std::string(MessageText(msg::AbcPartsUnsupported))});
    }
    if (r.words)
        out.push_back({msg::AbcLyricsUnsupported, std::string(MessageText(msg::AbcLyricsUnsupported))});
    return out;
}

std::string ImportFileName(const std::string& title, const std::string& abcPath, int tuneNumber) {
    std::string stem;
    for (size_t i = 0; i < title.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(title[i]);
        if (c < 32 || c == 127) continue;
        if (c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' ||
            c == '|')
            stem += ' ';
        else
            stem += static_cast<char>(c);
    }
    // Runs of spaces and of dots become one; no leading dots or spaces (no "..", no hidden file).
    std::string clean;
    for (char c : stem)
        if (!((c == ' ' || c == '.') && !clean.empty() && clean.back() == c) && !(c == ' ' && clean.empty()))
            clean += c;
    while (!clean.empty() && (clean.front() == '.' || clean.front() == ' ')) clean.erase(clean.begin());
    while (!clean.empty() && (clean.back() == '.' || clean.back() == ' ')) clean.pop_back();
    if (clean.size() > 80) {
        size_t cut = 80;
        while (cut > 0 && (static_cast<unsigned char>(clean[cut]) & 0xC0) == 0x80) --cut;
        clean.resize(cut);
        while (!clean.empty() && (clean.back() == '.' || clean.back() == ' ')) clean.pop_back();
    }
    if (clean.empty() || !IsValidUtf8(clean)) {
        std::string base = std::filesystem::path(abcPath).stem().string();
        if (base.empty() || base[0] == '.') base = "tune";
        clean = base + "-" + std::to_string(tuneNumber);
    }
    return clean + ".NVL";
}

std::string ChooseImportTarget(const std::string& path, UserDialogs& ui) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec))) return path;
    Answer a =
        ui.ask(MsgKind::Confirmation, Message(msg::AbcScoreExists, path), Buttons::YesNoCancel, Answer::No);
    if (a == Answer::Yes) return path;
    if (a == Answer::Cancel) return {};
    fs::path p(path);
    std::string stem = p.stem().string(), ext = p.extension().string();
    for (int n = 2; n < 10000; ++n) {
        fs::path candidate = p.parent_path() / (stem + " (" + std::to_string(n) + ")" + ext);
        if (!fs::exists(fs::symlink_status(candidate, ec))) return candidate.string();
    }
    return {};
}

} // namespace nv::abc
