/*
 * Finds a score's title and composer among the texts of its first stave. ScoreCredits skips texts
 * below the stave, texts that playback follows and a stave's name. It takes the largest font as
 * the title and, among the rest that are not tempo words, the text reaching furthest right as the
 * composer. ScoreTextToUtf8 turns the chosen texts from Windows-1252 with its music-sign codes
 * into UTF-8. IsTempoText and IsPlayingText sort texts by how their lowercased start reads, and
 * EstimatedTextWidth gives a rough width from the font size alone.
 */
#include "model/credits.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>
#include <vector>

#include "model/encoding.h"
#include "model/score.h"
#include "model/text.h"

namespace nv {

// Works byte by byte, so each Windows-1252 byte goes through Cp1252ToUtf8 on its own; bytes under
// 32 other than the ones named below are dropped.
std::string ScoreTextToUtf8(std::string_view text) {
    std::string out;
    for (char ch : text) {
        switch (static_cast<unsigned char>(ch)) {
        case 27:
            out += "\xE2\x99\xAF";
            break; // sharp sign
        case 28:
            out += "\xE2\x99\xAE";
            break; // natural sign
        case 29:
            out += "\xE2\x99\xAD";
            break; // flat sign
        case 9:
        case 30:
            out += ' ';
            break; // tab, narrow space
        default:
            // Neither a header field nor XML 1.0 has a place for the other control characters.
            if (static_cast<unsigned char>(ch) >= 32) out += Cp1252ToUtf8(std::string_view(&ch, 1));
        }
    }
    return out;
}

// The text is taken by value, so lowering it leaves the caller's copy alone; a term matches only
// at the start and as a whole word, so "Presto!" matches "presto" while "Prestamente" matches
// nothing.
bool IsTempoText(std::string text) {
    static constexpr std::string_view kTerms[] = {
        "grave",       "largo",    "larghetto",  "lento",    "adagio",       "adagietto",   "andante",
        "andantino",   "moderato", "allegretto", "allegro",  "vivace",       "vivacissimo", "presto",
        "prestissimo", "tempo",    "maestoso",   "con moto", "allegramente", "rubato"};
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (std::string_view t : kTerms)
        if (text.compare(0, t.size(), t) == 0 &&
            (text.size() == t.size() || !std::isalpha(static_cast<unsigned char>(text[t.size()]))))
            return true;
    return false;
}

// Leading spaces are skipped, and the repeat signs match as bare prefixes, so "D.S. al Coda"
// counts; "fine" must stand as a whole word, so "Finale" does not.
bool IsPlayingText(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    while (!text.empty() && text.front() == ' ') text.erase(text.begin());
    static constexpr std::string_view kSigns[] = {"d.c.", "d.s.", "da capo", "dal segno", "to coda"};
    for (std::string_view t : kSigns)
        if (text.compare(0, t.size(), t) == 0) return true;
    if (text.compare(0, 4, "fine") == 0 &&
        (text.size() == 4 || !std::isalpha(static_cast<unsigned char>(text[4]))))
        return true;
    // A metronome mark's number, or how often a repeat plays ("3 times", "3x").
    size_t digits = 0;
    while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) ++digits;
    if (!digits) return false;
    // After the leading digits only spaces may come, then nothing, "x", the multiplication sign
    // byte or "times": "120" and "3 times" count, "3 verses" does not.
    std::string_view rest = std::string_view(text).substr(digits);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    return rest.empty() || rest == "x" || rest == "\xD7" || rest == "times";
}

// Takes every byte as half an em, the em being the point size in units: 12 points at 720 units per
// inch is 120 units, so ten bytes are 600 wide.
int EstimatedTextWidth(const FontRecord& font, std::string_view text, double unitsPerInch) {
    double em = font.Size / 72.0 * unitsPerInch;
    return static_cast<int>(text.size() * em / 2);
}

Credits ScoreCredits(const Score& score, const TextWidthFn& width) {
    Credits credits;
    // With no staves or no qualifying texts both fields stay empty.
    if (score.Nstaves() < 1) return credits;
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
        std::string text = JoinTextPieces(st, k);
        // Without a width function every text counts as zero wide, so a text counts as a stave's
        // name only when it starts left of the stave.
        int w = width ? width(font, text, score.unitsPerInch()) : 0;
        // Words that playback follows are not the piece's title or composer.
        if (IsPlayingText(text)) continue;
        // A text that ends before the stave begins is the stave's name.
        if (obj.X < st.LeftX && obj.X + w <= st.LeftX && obj.Y > st.Ycoord - 24) continue;
        texts.push_back({text, font.Size, obj.X + w});
    }
    if (texts.empty()) return credits;
    // A tie in size goes to the earliest text, since only a strictly larger size replaces it.
    size_t title = 0;
    for (size_t i = 1; i < texts.size(); ++i)
        if (texts[i].size > texts[title].size) title = i;
    credits.title = ScoreTextToUtf8(texts[title].text);
    // The composer stays empty when every other text reads as tempo words.
    std::optional<size_t> composer;
    for (size_t i = 0; i < texts.size(); ++i)
        if (i != title && !IsTempoText(ScoreTextToUtf8(texts[i].text)) &&
            (!composer || texts[i].rightEnd > texts[*composer].rightEnd))
            composer = i;
    if (composer) credits.composer = ScoreTextToUtf8(texts[*composer].text);
    return credits;
}

} // namespace nv
