// How close two staves of a system may stand for the words and marks between them: a verse sung
// under a voice, dynamics and hairpins, chord symbols and tempo words over the stave below keep
// clear of the other stave's notes, column by column, as an engraver spaces a song's voice over
// its piano. Where nothing of either stave reaches across at the same x, the staves may stand as
// close as they like.
#pragma once

#include "model/extent.h"

namespace nv {

struct Score;

// How far each stave's words and marks stay clear of the other stave's ink: half a space.
constexpr int kStaveWordsClearance = 4;

// The least distance between the centre lines of stave s and stave s + 1 at which, at every x,
// the words and marks under stave s stand kStaveWordsClearance clear of all the ink over stave
// s + 1, and the words and marks over stave s + 1 as clear of all the ink under stave s; 0 when
// no word or mark of either stave has the other's ink above or below it. Ink is taken as the
// page draws it, roughly: heads, stems and beams of the notes, rests, glyphs of clefs,
// accidentals, signs and dynamics, texts by their drawn width, hairpins, lines, the stave's own
// lines. Slurs and ties are left out.
int LeastStaveDistance(const Score& score, int s, const GlyphMetrics& metrics);

// The verses under stave s (lines of three or more words at one height below the stave) go down,
// together and with their hyphens and held-syllable lines, until the first of them stands
// kStaveWordsClearance clear of the stave's notes over its words: a verse set on the stems of
// notes below the stave. Only y changes, only downwards. Answers how many objects moved.
int LowerVersesClearOfNotes(Score& score, int s, const GlyphMetrics& metrics);

} // namespace nv
