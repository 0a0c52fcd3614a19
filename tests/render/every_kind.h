// A score whose first page uses every object kind the page draws: clefs of every code with
// octave marks and small forms, key signatures that cancel, time signatures of every display
// kind, barlines of every style with repeats and bar numbers, braces and brackets, texts in
// several fonts (boxed, global, chained, with accidentals), lines of every style with legs,
// hairpins, curves, shapes, arpeggios, "~~~" symbols and a multi-bar rest, and a header and
// footer with fields.
#pragma once

#include <memory>

#include "model/score.h"

namespace nv::test {

std::unique_ptr<Score> EveryKindScore();

// A page of `staves` staves in braced and bracketed pairs, every stave full of every kind in
// turn (barlines of each style, clefs, keys, times, beamed notes, chained texts, styled lines,
// hairpins, curves, shapes, arpeggios, repeated symbols), with a header and footer: for timing.
std::unique_ptr<Score> DenseEveryKindPage(int staves = 12);

} // namespace nv::test
