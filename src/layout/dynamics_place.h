// Where the dynamics and hairpins of a system stand up and down: what a layout command that
// respaces a system also puts right, since the marks are read against the notes and words they
// stand by.
#pragma once

#include "model/extent.h"

namespace nv {

struct Score;

// Dynamics are the dynamic objects and the signs that show a dynamic's glyph (as the MusicXML import
// stores them). On a stave with words sung under it (a line of syllables below the stave) the dynamics and
// hairpins set below it go above it, clear of the notes, as a singer reads them: under the stave
// they would stand on the syllables. On every stave of staves first..last a dynamic is kept off
// the heads, stems and beams of the notes it stands over or under, moved away from the stave
// until it clears them. Only y changes. Answers how many marks moved.
int PlaceDynamics(Score& score, int first, int last, const GlyphMetrics& metrics);

// Whether the stave has a line of sung words under it: three or more texts at one height below
// the stave.
bool HasWordsUnder(const Score& score, int stave);

} // namespace nv
