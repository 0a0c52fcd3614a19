#include "abc/abc_export.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "abc/abc_keys.h"
#include "abc/abc_line.h"
#include "model/credits.h"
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

} // namespace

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
    Credits credits = ScoreCredits(score, width);
    o.title = std::move(credits.title);
    o.composer = std::move(credits.composer);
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
            std::string raw = ChainText(st, k);
            std::string text = fieldText(ScoreTextToUtf8(raw));
            if (text.empty()) continue;
            if (text == title || text == fieldText(options.composer) || text == fieldText(defaults.title) ||
                text == fieldText(defaults.composer)) {
                headerTexts.insert(raw);
            } else if (options.withTempo && tempoText.empty() && IsTempoText(text) &&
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
        out += "Q:" + (marking.empty() ? std::string() : marking + " ") +
               "1/4=" + std::to_string(options.tempo) + "\n";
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
