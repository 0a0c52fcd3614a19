// Which texts of a score are its title and composer, and score texts as UTF-8: what the exports
// write into their headers.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "model/text.h"

namespace nv {

struct FontRecord;
struct Score;
struct Stave;

// A text of the score (Windows-1252, with the program's own sharp, natural and flat characters)
// as UTF-8; tabs and narrow spaces become spaces, other control characters are left out.
std::string ScoreTextToUtf8(std::string_view text);

// The whole text of a chain of text pieces from its first piece, as the exports name it.
inline std::string ChainText(const Stave& stave, int slot) {
    return JoinTextPieces(stave, slot);
}

// Whether a text opens with a tempo word ("Allegro", "Andante con moto"): such a text is a
// marking, never a composer.
bool IsTempoText(std::string text);

// Whether a text (Windows-1252) is one that playback follows: "D.C.", "D.S.", "Fine", "To Coda",
// a metronome mark's number or how often a repeat plays ("3 times"). Such a text is never a
// title or composer.
bool IsPlayingText(std::string text);

// The width of a text in a font of the score, in page units at `unitsPerInch`.
using TextWidthFn = std::function<int(const FontRecord& font, std::string_view text, double unitsPerInch)>;

// Half an em per character: good enough to tell which text ends furthest right when no measured
// widths are at hand.
int EstimatedTextWidth(const FontRecord& font, std::string_view text, double unitsPerInch);

struct Credits {
    std::string title;    // UTF-8, may be empty
    std::string composer; // UTF-8, may be empty
};
// Of the texts above stave 1, the title is the one in the largest font and the composer the other
// that ends furthest right (a tempo marking is never the composer, nor the stave's name written
// before its start).
Credits ScoreCredits(const Score& score, const TextWidthFn& width = EstimatedTextWidth);

} // namespace nv
