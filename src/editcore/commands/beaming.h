// Beam groups, tuplet marks and block geometry as plain functions of the score, so that the
// editing commands and the importers' post-load commands share them and tests call them directly.
#pragma once

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "editcore/edit_mode.h"
#include "layout/tuplet_marks.h"
#include "model/extent.h"
#include "model/object.h"

namespace nv {
struct Score;
struct Stave;
class StaveTable;
struct NoteData;
struct ScoreObject;
} // namespace nv

namespace nv::editcore {

// A note of quaver or shorter value can be beamed.
bool Beamable(const NoteData& n);
// The stem code with an automatic stem resolved (0 up, 1 down, 2 none).
int ResolvedStem(const NoteData& n);
// The note of the chord at `slot`'s x and stem that holds the chord's beam links: the highest for
// a stem up, the lowest otherwise.
int ChordBeamHolder(const Stave& st, int slot);
// The note a note at `slot` would be beamed back to: the nearest earlier note of its voice (same
// resolved stem and size), taken at the chord's beam holder; 0 when that note is longer than a
// quaver or already beamed on, or when there is none.
int BeamToPreviousPartner(const Stave& st, int slot);
// Beaming by the beat as notes are entered. The beat at x on stave `s`, in crotchets: the time
// signature's (a dotted value in compound time), or the score's pulse where none is in force.
double BeatLength(const StaveTable& staves, int s, int x, int pulse);
// The note the note at `slot` is beamed back to as it is entered: the note just before it in its
// voice (every note of the stave when `anyVoice`, else those whose stems point its way), when both
// are quavers or shorter in the same beat of the same bar with no rest between; 0 otherwise.
int AutoBeamPartner(const StaveTable& staves, int s, int slot, int pulse, bool anyVoice);
// The barline that closes the bar of the note or rest at `slot` once the bar holds all its time
// signature asks for (in the note's voice) and nothing of the stave stands between the note and
// that barline: a copy of it, from the top stave of the system. Empty when the bar is not full
// yet, has no time signature in force or no barline after it.
std::optional<ScoreObject> FullBarEnd(const StaveTable& staves, int s, int slot);
// Beams the note at `slot` to that partner; with `anyVoice` the stems of the whole beam are set
// again as automatic stems are. False when there is no partner.
bool BeamByTheBeat(StaveTable& staves, int s, int slot, int pulse, bool anyVoice);
// The notes of the beam group `slot` belongs to, as (stave, slot) from its first note, following
// links across staves; just the note itself when it is not beamed. Broken or circular links end
// the walk.
std::vector<std::pair<int, int>> BeamGroup(const StaveTable& staves, int stave, int slot);

// The notes at the two ends of a beam's staves: a note of stave `stave` and the staves its beam
// links reach, as (first, last).
std::pair<int, int> LinkedStaves(const StaveTable& staves, int stave, int slot);
// Turns `note`, of stave `s`, from stem `old` (0 up, 1 down) the other way and keeps it there: its
// glyph made again, the chord column's beam links gathered onto the notes that now hold them and
// the stave tidied, so the note may stand in another slot afterwards.
void TurnStem(StaveTable& staves, int s, ScoreObject& note, int old);
// Beams note (s1, k1) on to note (s2, k2), the flags saying where each partner lives.
void LinkBeam(StaveTable& staves, int s1, int k1, int s2, int k2);
// Breaks the beam from a note on to its partner, on both sides.
void BreakBeamOn(StaveTable& staves, int s, int k);

// The objects of a selection, as (stave, slot).
using Selection = std::vector<std::pair<int, int>>;
// The notes (and rests) of the selection, in reading order; false when anything else is selected.
bool SelectedNotes(const Score& score, const Selection& selection, std::vector<std::pair<int, int>>& notes);
// Whether the block actions on the notes selected in Selecting mode can run.
bool CanCrossStaveBeam(const Score& score, EditMode mode, const Selection& selection);
bool CanTremoloBeam(const Score& score, EditMode mode, const Selection& selection);
bool CanMakeTriplets(const Score& score, EditMode mode, const Selection& selection);
bool CanInsertTuplets(const Score& score, EditMode mode, const Selection& selection);

// The tuplet mark of the editor's commands and of the importers (layout/tuplet_marks.h).
using nv::AddTupletMark;
// The post-load command "TUPLET s n [i,j,...]" (`argument` is what follows the keyword): false,
// and nothing changed, when the line is malformed, the stave does not exist or an index is not
// an object of that stave.
bool TupletCommand(Score& score, std::string_view argument, const GlyphMetrics& metrics);

} // namespace nv::editcore
