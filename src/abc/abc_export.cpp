#include "abc/abc_export.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "abc/abc_keys.h"
#include "abc/abc_line.h"
#include "model/encoding.h"
#include "model/score.h"

#ifndef NOTAVEL_VERSION
#define NOTAVEL_VERSION "5.0"
#endif

namespace nv::abc {

namespace {

constexpr size_t kMaxVersionText = 39;

const ScoreObject* firstOfType(const Score& score, ObjectType type) {
    if (score.Nstaves() < 1) return nullptr;
    const Stave& st = score.staves[1];
    int count = std::min<int>(st.Nobjec, kSlots - 1);
    for (int k = 1; k <= count; ++k)
        if (st.Objects[k].Type == type) return &st.Objects[k];
    return nullptr;
}

std::optional<Meter> headerMeter(const Score& score) {
    const Stave* st = score.Nstaves() >= 1 ? &score.staves[1] : nullptr;
    if (!st) return std::nullopt;
    int count = std::min<int>(st->Nobjec, kSlots - 1);
    for (int k = 1; k <= count; ++k)
        if (st->Objects[k].Type == ObjectType::Timesig) return MeterOf(st->Objects[k]);
    return std::nullopt;
}

// A text of the score (Windows-1252, with the program's inline sharp, natural and flat
// characters) as UTF-8 for a field of the header.
std::string scoreText(std::string_view text) {
    std::string plain;
    for (char ch : text) {
        switch (static_cast<unsigned char>(ch)) {
        case 27:
            plain += "\xE2\x99\xAF";
            break; // sharp sign
        case 28:
            plain += "\xE2\x99\xAE";
            break; // natural sign
        case 29:
            plain += "\xE2\x99\xAD";
            break; // flat sign
        case 9:
        case 30:
            plain += ' ';
            break; // tab, narrow space
        default:
            if (static_cast<unsigned char>(ch) >= 32) plain += Cp1252ToUtf8(std::string_view(&ch, 1));
        }
    }
    return plain;
}

// A field's text on one line, with the characters ABC gives a meaning escaped.
std::string fieldText(std::string_view text) {
    std::string out;
    for (char ch : text) {
        if (ch == '\n' || ch == '\r' || ch == '\t')
            out += ' ';
        else if (ch == '%')
            out += "\\%";
        else if (ch == '\\')
            out += "\\\\";
        else if (static_cast<unsigned char>(ch) >= 32 || (ch & 0x80))
            out += ch;
    }
    size_t first = out.find_first_not_of(' ');
    size_t last = out.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : out.substr(first, last - first + 1);
}

// The whole text of a chain of text pieces, starting at the first piece.
std::string chainText(const Stave& st, int slot) {
    std::string text;
    std::set<int> seen;
    int count = std::min<int>(st.Nobjec, kSlots - 1);
    while (slot >= 1 && slot <= count && seen.insert(slot).second) {
        const ScoreObject& o = st.Objects[slot];
        if (o.Type != ObjectType::Text) break;
        text += o.text.Piece.str();
        slot = o.text.NextPiece;
    }
    return text;
}

// Words that open a tempo marking.
bool isTempoText(std::string text) {
    static constexpr std::string_view kTerms[] = {
        "grave",  "largo",    "larghetto", "lento",  "adagio",     "adagietto", "andante", "andantino",
        "moderato", "allegretto", "allegro", "vivace", "vivacissimo", "presto",   "prestissimo", "tempo",
        "maestoso", "con moto", "allegramente", "rubato"};
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (std::string_view t : kTerms)
        if (text.compare(0, t.size(), t) == 0 && (text.size() == t.size() || !std::isalpha(static_cast<unsigned char>(text[t.size()]))))
            return true;
    return false;
}

} // namespace

int EstimatedTextWidth(const FontRecord& font, std::string_view text, double unitsPerInch) {
    double em = font.Size / 72.0 * unitsPerInch;
    return static_cast<int>(text.size() * em / 2);
}

int FirstKeySignature(const Score& score) {
    const ScoreObject* key = firstOfType(score, ObjectType::Keysig);
    return key ? std::clamp<int>(key->keysig.Key, -7, 7) : 0;
}

int DefaultNoteLength(const Score& score) {
    std::optional<Meter> m = headerMeter(score);
    if (!m || m->sign || m->numerator >= 0.75 * m->denominator) return 8;
    return 16;
}

AbcExportOptions DefaultAbcOptions(const Score& score, const TextWidthFn& width) {
    AbcExportOptions o;
    o.keySharps = FirstKeySignature(score);
    o.keyField = KeyName(o.keySharps);
    // Pipe music written without a key signature, its scale implied: the highland pipes key.
    if (score.header.PipeMusic && score.Nstaves() >= 1 && !firstOfType(score, ObjectType::Keysig) &&
        score.staves[1].ImpliedKey == 2) {
        o.keySharps = 2;
        o.keyField = "HP";
    }
    o.tempo = score.header.Tempo;
    o.versionText = std::string("Internal version : ") + NOTAVEL_VERSION;
    if (score.Nstaves() < 1) return o;

    struct Candidate {
        std::string text;
        int size;
        int rightEnd;
    };
    std::vector<Candidate> texts;
    const Stave& st = score.staves[1];
    int count = std::min<int>(st.Nobjec, kSlots - 1);
    for (int k = 1; k <= count; ++k) {
        const ScoreObject& obj = st.Objects[k];
        if (obj.Type != ObjectType::Text || (obj.text.TextFlags & textflag::Continuation)) continue;
        // Words below the stave are sung, never a title or a composer.
        if (obj.Y > st.Ycoord + 20) continue;
        const FontRecord& font = score.fonts[obj.text.FontNumber];
        std::string text = chainText(st, k);
        int w = width ? width(font, text, score.unitsPerInch()) : 0;
        texts.push_back({text, font.Size, obj.X + w});
    }
    if (texts.empty()) return o;
    size_t title = 0;
    for (size_t i = 1; i < texts.size(); ++i)
        if (texts[i].size > texts[title].size) title = i;
    o.title = scoreText(texts[title].text);
    // A tempo marking ("Allegro") is no composer: it goes into Q:.
    std::optional<size_t> composer;
    for (size_t i = 0; i < texts.size(); ++i)
        if (i != title && !isTempoText(scoreText(texts[i].text)) &&
            (!composer || texts[i].rightEnd > texts[*composer].rightEnd))
            composer = i;
    if (composer) o.composer = scoreText(texts[*composer].text);
    return o;
}

std::string ExportAbc(const Score& score, const AbcExportOptions& options) {
    std::string out;
    out += "X:" + std::to_string(options.tuneNumber) + "\n";
    std::string title = fieldText(options.title);
    if (!title.empty()) out += "T:" + title + "\n";
    std::string composer = fieldText(options.composer);
    if (!composer.empty()) out += "C:" + composer + "\n";

    // A reader's header ends at K:, and a meter given after it no longer sets the default
    // length, so the meter, an explicit length and the tempo come first.
    std::optional<Meter> meter = headerMeter(score);
    out += "M:" + (meter ? meter->text : std::string("none")) + "\n";
    int length = DefaultNoteLength(score);
    out += "L:1/" + std::to_string(length) + "\n";
    // Texts of stave 1 the header says: the title, the composer and a tempo marking, which
    // goes into Q: with the beat.
    // The texts the form would take for title and composer are header material too, even
    // where the user has typed others.
    std::set<std::string> headerTexts;
    std::string tempoText;
    const AbcExportOptions defaults = DefaultAbcOptions(score);
    if (score.Nstaves() >= 1) {
        const Stave& st = score.staves[1];
        int count = std::min<int>(st.Nobjec, kSlots - 1);
        for (int k = 1; k <= count; ++k) {
            const ScoreObject& o = st.Objects[k];
            if (o.Type != ObjectType::Text || (o.text.TextFlags & textflag::Continuation)) continue;
            std::string raw = chainText(st, k);
            std::string text = fieldText(scoreText(raw));
            if (text.empty()) continue;
            if (text == title || text == fieldText(options.composer) || text == fieldText(defaults.title) ||
                text == fieldText(defaults.composer)) {
                headerTexts.insert(raw);
            } else if (options.withTempo && tempoText.empty() && isTempoText(text) &&
                       !(o.text.TextFlags & textflag::Transposable)) {
                tempoText = text;
                headerTexts.insert(raw);
            }
        }
    }
    for (char& c : tempoText)
        if (c == '"') c = '\'';
    std::string marking = tempoText.empty() ? std::string() : "\"" + tempoText + "\"";
    if (options.withTempo && options.tempo >= 1)
        out += "Q:" + (marking.empty() ? std::string() : marking + " ") + "1/4=" + std::to_string(options.tempo) + "\n";
    std::string key = fieldText(options.keyField);
    out += "K:" + (key.empty() ? KeyName(options.keySharps) : key) + "\n";

    ExportContext ctx(score, length == 8 ? 4 : 5);
    ctx.headerTexts = std::move(headerTexts);
    ctx.start.key = std::clamp(options.keySharps, -7, 7);
    ctx.start.meter = meter;
    ctx.start.headerMeter = meter;
    for (int s = 1; s <= score.Nstaves() && !ctx.voices; ++s) ctx.voices = score.staves.SystemSize(s) > 1;
    for (int s = 1; s <= score.Nstaves(); ++s) {
        // An empty line would end the tune, so a stave with nothing to say writes no line.
        std::string line = WriteStaveLine(ctx, s);
        if (!line.empty()) out += line + "\n";
    }

    out += " \n";
    out += " %%abc-creator Notavel 5 " + options.versionText.substr(0, kMaxVersionText) + "\n";
    return out;
}

} // namespace nv::abc
