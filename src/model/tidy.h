// Stave tidying: repairs links, drops dead objects, sorts objects into reading order and
// renumbers every link, including those held by the staves above and below.
#pragma once

#include "model/object.h"

namespace nv {

class StaveTable;
struct Stave;

void TidyStave(StaveTable& staves, int stave, bool dropLowerBarlines);
void RepairLinks(StaveTable& staves, int stave);
bool ObjectBefore(const ScoreObject& a, const ScoreObject& b);
// The x an object is read at in reading order: accidentals ten units and octave signs twenty
// units before their own x, repeat ends five (playback reads a stave in this order too).
int ReadingOrderKey(const ScoreObject& o);
bool IsRemovable(const ScoreObject& obj, const StaveTable& staves, int stave, bool dropLowerBarlines);

// Notes whose tie crosses a system break (255) are joined to the nearest note of the same
// pitch on their own stave, if there is one.
void LinkTiesBack(Stave& stave, int slot);
void LinkTiesForward(Stave& stave, int slot);
void LinkTies(StaveTable& staves, int first, int last);

// Keeps a chord's beam links on the note nearest the beam; answers whether any link moved.
bool GatherChordBeams(StaveTable& staves, int stave, int x, int stem);
// Gives every note of a chord the largest duration code (the shortest value) among them.
void UnifyChordDuration(Stave& stave, int x, int stem);

} // namespace nv
