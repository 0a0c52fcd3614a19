// Where the words of the music stand up and down: directions, annotations, chord symbols, tempo
// words and the like, set over or under a stave, kept clear of its notes, of its marks and of each
// other, as the page draws them.
#pragma once

#include <string_view>

#include "model/extent.h"

namespace nv {

struct FontRecord;
struct Score;

// How far the ink of a text reaches down from the top of its line, in page units: from where its
// tallest letter starts to where its lowest ends, by the letters it has (capitals, figures and tall
// letters reach higher than small letters, accented capitals higher still; g, j, p, q, y and commas
// hang below the baseline).
struct TextInk {
    int top;
    int bottom;
};
TextInk TextInkBelowLineTop(const FontRecord& font, std::string_view cp1252);

// On every stave of first..last, the words set over or under the stave (not the page's words, not
// immobile ones, not the syllables and hyphens of its verses, not those standing on its lines)
// are moved up (over it) or down (under it) until their ink stands clear of the stave, its notes,
// rests, accidentals, barlines, ornaments, tuplet numbers, dynamics and hairpins, of its verses
// and of the other words. The page's title and composer are in the way only of a word that moves
// for the music or for words elsewhere (it goes over them): one that meets only them or stacks on
// the words written at its place stays or stacks through them, and the room under them is made by
// taking the music down (RoomUnderPageTexts, as Repaginate does). Texts at one place stack, the
// earlier of two over the later one (under the stave, the earlier nearer the stave). A text that
// meets nothing stays where it is. Only y changes, for every piece of a text, but for a bracket
// about a dynamic or hairpin ("(" and ")" either side of it), which goes sideways off its end.
// Answers how many texts moved.
int PlaceWords(Score& score, int first, int last, const GlyphMetrics& metrics);

} // namespace nv
