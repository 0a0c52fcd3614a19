// The links objects hold to one another (beams, ties and slurs, curve points, text pieces, an
// ending's bracket and number) and the values the attribute dialogs put into objects, as plain
// functions of the staves, shared by the editing commands.
#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "model/object.h"

namespace nv {
struct Stave;
class StaveTable;
class UserDialogs;
} // namespace nv

namespace nv::editcore {

struct ClefAttributes;
struct TimesigAttributes;
struct NoteAttributes;

// Takes a note out of its beam: the partners on its stave lose their link to it, and so do
// the partners of a beam across staves.
void UnbeamNote(StaveTable& staves, int stave, int slot);

// Links `slot` to the nearest earlier note of the stave, of the same pitch for a tie or of the
// same voice for a slur; with none, a tie comes from the previous system. A stem left to the
// program says nothing about the voice (a B points down, the A after it up, and both are one
// line of melody), so a slur from such a note goes to the note just before it; only a stem set
// by hand keeps a slur within the notes whose stems point its way.
void LinkTie(Stave& st, int slot, bool over, bool slur, bool pending);

// Takes the tie or slur from the note at `slot` off, on its partner too.
void UnlinkTie(Stave& st, int slot);

// A clef's values from the dialog, its glyph made again.
void ApplyClefAttributes(ScoreObject& o, const ClefAttributes& a);

// A time signature's values from the dialog; false with the message when the lower number is
// not one.
bool ApplyTimesigAttributes(ScoreObject& o, const TimesigAttributes& a, UserDialogs& ui);

// Notes of the stave standing at x with the given resolved stem (any stem for -1), not
// counting the pending object.
std::vector<int> NotesAt(const Stave& st, int x, int stem, int except);

// The objects that go with the one at `slot` wherever it goes: an ending's bracket and its number.
std::vector<int> GroupMates(const StaveTable& staves, int s, int slot);

// Moves the mates of an object by its own move.
void MoveMates(Stave& st, const std::vector<int>& mates, int dx, int dy);

// Two of the notes share a place and a pitch: beaming them together would be nonsense.
bool HasDuplicateNotes(const StaveTable& staves, const std::vector<std::pair<int, int>>& notes);

// Only the principal beam may join a note to its predecessor when the note is beamed back, has
// two beams or more, and its partner has too and is itself beamed back.
bool PrincipalBeamEligible(const StaveTable& staves, const std::vector<std::pair<int, int>>& notes);

// "Beam back/together": on each stave the beamable notes of the selection are chained in the
// order of their x, one note per place (the chord's beam holder), after their old links go.
void BeamTogether(StaveTable& staves, const std::vector<std::pair<int, int>>& notes);

// The dialog's duration modifiers lie in 1..63; false, with the messages, when they do not.
bool CheckDurMod(const NoteAttributes& a, UserDialogs& ui);

// A text's words replaced: the chain is rebuilt in pieces of ten characters, after checking
// that the stave has room for all of them.
bool ReplaceText(Stave& st, int slot, const std::string& bytes, UserDialogs& ui);

// Changing between the shape kinds keeps the shape where it is: a corner anchor becomes the
// centre and the other way round.
void ChangeShapeKind(ScoreObject& b, int kind);

// The links other objects hold to the grey object's slot: taken away before the stave is kept
// for undo or the object abandoned, and put back once it is stored.
void DetachPendingLinks(Stave& st, int slot);

// The grey note's beam and tie partners learn of it once it is stored at `slot`.
void AttachPendingLinks(Stave& st, int slot);

// Every point of the curve through `slot`, following the links both ways.
std::vector<int> CurvePoints(const Stave& st, int slot);

// Empties one slot, bridging its beam, unlinking its ties and curve neighbours and taking a
// text's continuation pieces with it. The staves touched are added to `touched`.
void ClearSlot(StaveTable& staves, int s, int slot, std::set<int>& touched);

} // namespace nv::editcore
