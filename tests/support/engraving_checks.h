// What an engraver looks for on a page, counted from the score: beams kneed through close heads,
// slurs, tuplet numbers, endings' numbers.
#pragma once

#include "model/score.h"

namespace nv::test {

// Beam groups of one stave whose stems go both ways while their heads leave less than three
// spaces between the notes of stems down (above the beam) and those of stems up (below it): a
// beam so kneed runs through the heads.
int CloseKnees(const Score& score);

// Slurs the score holds: links from a note to a later note of another pitch.
int SlurLinks(const Score& score);

// Tuplet numbers printed (the digits of one number side by side count once).
int TupletNumbers(const Score& score);

} // namespace nv::test
