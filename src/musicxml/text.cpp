/*
 * Turns UTF-8 text into the score's one-byte text, and finds which texts of stave 1 match the
 * piece's title and composer and which texts are a stave's name. Utf8ToScoreText reads code points
 * one at a time through nextCodePoint. TitleTextSlots compares each stave-1 text with the credits
 * that ScoreCredits gives. IsStaveNameText judges a text by its place and estimated width against
 * the stave's start.
 */
#include "musicxml/text.h"

#include <algorithm>
#include <cstdint>

#include "model/encoding.h"
#include "model/score.h"

namespace nv::musicxml {

namespace {

// Decodes one UTF-8 character at `i`; answers U+FFFD for a broken sequence.
uint32_t nextCodePoint(std::string_view s, size_t& i) {
    auto c = static_cast<unsigned char>(s[i++]);
    if (c < 0x80) return c;
    // The lead byte's high bits give how many continuation bytes follow; a stray continuation byte
    // (0x80..0xBF) gives -1.
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0) return 0xFFFD;
    // Keeps only the lead byte's payload bits: with two extra bytes the mask is 0x3F >> 2 = 0x0F.
    uint32_t cp = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // A short or broken sequence stops at the offending byte without consuming it, so the next
        // call starts there.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp;
}

} // namespace

std::string Utf8ToScoreText(std::string_view text) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        uint32_t cp = nextCodePoint(text, i);
        if (cp == 0x266F) {
            out += '\x1B';
            continue;
        }
        if (cp == 0x266E) {
            out += '\x1C';
            continue;
        }
        if (cp == 0x266D) {
            out += '\x1D';
            continue;
        }
        if (cp == '\n' || cp == '\r' || cp == '\t') {
            out += ' ';
            continue;
        }
        // Other control characters are dropped, while line breaks and tabs have already become one
        // space each.
        if (cp < 32) continue;
        // Code points up to 0x7F and 0xA0..0xFF have the same value in the one-byte text, so they
        // pass through unchanged.
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out += static_cast<char>(cp);
            continue;
        }
        // The code page's characters in 0x80..0x9F.
        static const uint16_t high[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                          0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                          0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                          0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
        char found = '?';
        // Zero entries are gaps in the table and never match; a code point found nowhere stays
        // '?'.
        for (int k = 0; k < 32; ++k)
            if (high[k] && high[k] == cp) found = static_cast<char>(0x80 + k);
        out += found;
    }
    return out;
}

Credits TitleAndComposer(const Score& score) {
    return ScoreCredits(score);
}

std::set<std::pair<int, int>> TitleTextSlots(const Score& score) {
    std::set<std::pair<int, int>> out;
    if (score.Nstaves() < 1) return out;
    Credits c = TitleAndComposer(score);
    const Stave& st = score.staves[1];
    bool title = false, composer = false;
    // Slot 0 is never read and slots stop at kSlots - 1; title and composer are each taken at most
    // once, at their first match.
    for (int k = 1; k <= std::min<int>(st.Nobjec, kSlots - 1); ++k) {
        const ScoreObject& o = st.Objects[k];
        if (o.Type != ObjectType::Text || (o.text.TextFlags & textflag::Continuation)) continue;
        // ChainText joins a text's continuation pieces before the comparison, which is why the
        // pieces themselves are skipped above.
        std::string t = ScoreTextToUtf8(ChainText(st, k));
        if (!title && !c.title.empty() && t == c.title) {
            out.insert({1, k});
            title = true;
        } else if (!composer && !c.composer.empty() && t == c.composer) {
            out.insert({1, k});
            composer = true;
        }
    }
    return out;
}

bool IsStaveNameText(const Score& score, int s, int slot) {
    if (s < 1 || s > score.Nstaves()) return false;
    const Stave& st = score.staves[s];
    if (slot < 1 || slot > std::min<int>(st.Nobjec, kSlots - 1)) return false;
    const ScoreObject& o = st.Objects[slot];
    if (o.Type != ObjectType::Text || (o.text.TextFlags & textflag::Continuation)) return false;
    const int width =
        EstimatedTextWidth(score.fonts[o.text.FontNumber], ChainText(st, slot), score.unitsPerInch());
    // The text must start and end left of LeftX, and its Y must exceed Ycoord - 24, so a text more
    // than 24 units above the stave's line is not taken.
    return o.X < st.LeftX && o.X + width <= st.LeftX && o.Y > st.Ycoord - 24;
}

} // namespace nv::musicxml
