// Stem directions set again from the notes' positions, as for automatic stems.
#pragma once

namespace nv {

class StaveTable;

// Every stemmed note of the stave points its stem away from the centre line: down when the note
// furthest from the centre line is on or above it, up otherwise. The notes of a chord and of a
// beam group on the stave follow one direction, taken from the furthest of them. Stemless notes
// and rests keep theirs. Chord beam links are then kept on the note nearest the beam.
void AdjustStems(StaveTable& staves, int stave);

} // namespace nv
