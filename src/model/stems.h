// Automatic stems set as an engraver sets them: the notes of a chord take one direction, and so
// do all the notes of a beam group, pointing away from the note furthest from the centre line.
#pragma once

namespace nv {

class StaveTable;

// Gives every note of stave `stave` whose stem is automatic (3) a direction: each chord (the
// notes at one x) and each beam group lying on this stave as a whole points down when its
// highest note lies at least as far above the centre line as its lowest lies below, else up.
// Notes of a fixed stem (0, 1) or none (2) are left alone and take no part in the choice; a
// group beamed across staves gives each of its chords its own direction. The chords' beam links
// are then gathered onto the notes nearest the beam.
void SetAutomaticStems(StaveTable& staves, int stave);

// The direction (0 up, 1 down) notes between `lowest` and `highest` (stave steps from the centre
// line) point away from.
int StemAwayFrom(int lowest, int highest);

} // namespace nv
