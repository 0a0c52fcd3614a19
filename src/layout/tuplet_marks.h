// Tuplet marks: the number of a tuplet over its notes, at the beam or on a bracket. The editor's
// tuplet commands and the importers place them with the same function.
#pragma once

#include <vector>

#include "model/extent.h"

namespace nv {

struct Score;
struct ScoreObject;

// Puts the tuplet number `n` over the notes `indices` of a stave: at the stems' ends when they
// form one beam group with one stem direction, else on a bracket line (which is added too).
// Nothing is added (false) when a note of the group is beamed across staves, when the group has
// no width for a bracket, when n is not 1..99, or when the stave has no room left.
bool AddTupletMark(Score& score, int stave, std::vector<int> indices, int n, const GlyphMetrics& metrics);

// The same over the notes of the given columns of a stave (the distinct places of its notes, in
// order, which a respacing keeps), each column by the note that holds its beam: the highest of a
// stem up, else the lowest. False when a column is not there.
bool AddTupletMarkOverColumns(Score& score, int stave, const std::vector<int>& columns, int n,
                              const GlyphMetrics& metrics);

// Whether an object is a digit of a tuplet number.
bool IsTupletDigit(const ScoreObject& o);

} // namespace nv
