// The chord layout pass: from the stored musical attributes of the notes standing at one x, the
// geometry that drawing, hit-testing and spacing use: head y, stem start and end, dot position,
// which note shows the flag, and heads moved beside the stem in seconds.
//
// Geometry is in normal-stave page units; a small stave scales y towards its centre line when
// drawn. Qt-free.
#pragma once

#include <cstdint>
#include <vector>

#include "model/object.h"

namespace nv {
class StaveTable;
struct Stave;
} // namespace nv

namespace nv::render {

constexpr int kStandardStem = 28; // units: three and a half spaces

// Where a note's layout is kept in its record: StemStart and StemEnd are named fields; the dot
// position and the head displacement live in the computed bytes (the dot's y moves with the
// stave like the other computed y values).
struct NoteLayout {
    int slot = 0;
    int headY = 0;
    int stemStartX = 0, stemStartY = 0;
    int stemEndX = 0, stemEndY = 0;
    int dotX = 0, dotY = 0;
    int headShift = 0; // the head drawn this far right (+) or left (-) of X: seconds in a chord
    bool showTail = false;
};

bool IsStemUp(const NoteData& n);
bool IsStemDown(const NoteData& n);
bool IsCueSize(const NoteData& n); // small or acciaccatura
bool IsAcciaccatura(const NoteData& n);
// Beams drawn for the note: duration - 3 for quavers and shorter, else 1.
int BeamCount(const NoteData& n);

// The stem's x offset from the note's X by size, head and direction; 5/8 of it on a small stave.
int StemXOffset(const NoteData& n, bool smallStave);
// Stem length in half spaces, negative for a stem down, 0 without a stem.
double StemLength(const NoteData& n);

// The layout of every note of the chord at x (non-rest notes with X == x), computed afresh.
std::vector<NoteLayout> ComputeChord(const StaveTable& staves, int stave, int x);
// Lays out the chord at x and stores the result; with `linkBeams` the chord's beam links are
// first gathered onto the note nearest the beam.
void LayoutChord(StaveTable& staves, int stave, int x, bool linkBeams);
// Every chord and rest of the stave.
void LayoutStave(StaveTable& staves, int stave);

// A note's layout: the stored one when Validated, else computed (without storing).
NoteLayout LayoutOf(const StaveTable& staves, int stave, int slot);
void StoreLayout(ScoreObject& o, const NoteLayout& l);
NoteLayout StoredLayout(const ScoreObject& o, int slot);

// A rest's dot position (rests take no part in chords).
NoteLayout RestLayout(const Stave& stave, int slot);

// The notes of the beam group `slot` belongs to, from its first note, following the links across
// staves; empty when the note has no beam links. Broken or circular links end the walk.
struct BeamMember {
    int stave = 0;
    int slot = 0;
};
std::vector<BeamMember> BeamGroupOf(const StaveTable& staves, int stave, int slot);
// Whether the note is drawn as part of a beam group: it has beam links and its group starts with
// a quaver or shorter.
bool IsBeamDrawn(const StaveTable& staves, int stave, int slot);

} // namespace nv::render
