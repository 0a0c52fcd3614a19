// Note entry: the keys of Music mode making and changing the grey (provisional) object at the
// stave cursor, or the focus object when editing is released, and the Add menu's clef, key and
// time signatures. Plain functions over the edit context: the controller reads the keys and
// hands each to its function here.
#pragma once

#include "model/object.h"

namespace nv {
struct Stave;
} // namespace nv

namespace nv::editcore {

class EditContext;

// Provisional kind codes: what the grey object being entered is.
namespace provisional {
constexpr int Clef = 0;
constexpr int Keysig = 1;
constexpr int Timesig = 2;
constexpr int Barline = 4;
constexpr int Note = 5;
constexpr int Accidental = 7;
constexpr int Other = 14; // the arpeggiando
constexpr int Symbol = 13;
constexpr int Shape = 18;
} // namespace provisional

// The grey object being entered: it is the last object of its stave while it exists.
struct ProvisionalObject {
    ScoreObject object;
    int kind = 0;
    int stave = 0;
    // Dots typed on it so far: a note that joined a chord shows the chord's dots until then.
    int dotsTyped = 0;
    // Beamed or unbeamed by hand (Backspace): completion leaves its beam as it is.
    bool beamChosen = false;
};

// The grey object (the last object of its stave), the current stave.
ScoreObject* Pending(EditContext& ctx);
Stave& CurrentStaveOf(EditContext& ctx);
// A grey object made at the cursor of the current stave: null when the stave is full.
ScoreObject* MakePending(EditContext& ctx, int kind, ObjectType type, int y, int glyph);
void RedrawPending(EditContext& ctx);
// The grey note (with `articulation` not one that joined a chord), or null.
ScoreObject* PendingNote(EditContext& ctx, bool articulation);
// A small stave takes no notes and no signatures: refused with the warning.
bool RefuseSmallStave(EditContext& ctx, bool signature);
// How many dots a note may take.
int MaxDots(EditContext& ctx);
void UnbeamPending(EditContext& ctx);
// A key or time signature just stored on `stave`: offered to the other staves of the system
// (a key signature on the first stave also to every later stave without one).
void PropagateSignature(EditContext& ctx, int stave, const ScoreObject& obj);

// The keys, each on the grey object or, with `focus`, on the focus object.
void LetterKey(EditContext& ctx, char letter, bool shift, bool focus);
void DurationKey(EditContext& ctx, int duration, bool focus);
void RestKey(EditContext& ctx, bool shift);
void OctaveKey(EditContext& ctx, int direction);
void AccidentalKey(EditContext& ctx, int value, bool focus);
void HashKey(EditContext& ctx, bool focus);
void DotKey(EditContext& ctx, bool focus);
void EmphasisKey(EditContext& ctx, char key, bool focus);
void StaccatoKey(EditContext& ctx, bool focus);
void GraceKey(EditContext& ctx, bool focus);
void StemKey(EditContext& ctx, int code, bool focus);
void TieKey(EditContext& ctx, bool upperCase, bool slur, bool focus);
void SmallKey(EditContext& ctx, bool focus);
void BackspaceKey(EditContext& ctx, bool ctrl, bool focus);
void StepToObject(EditContext& ctx, int direction);
void TabKey(EditContext& ctx, bool back);
void ArpeggioKey(EditContext& ctx, int change, bool focus);
void BarlineKey(EditContext& ctx, bool focus);
void KeysigKey(EditContext& ctx, bool sharp, bool focus);
void ClefKey(EditContext& ctx);
void HeadKey(EditContext& ctx);
void AtKey(EditContext& ctx);
void BraceKey(EditContext& ctx, bool brace);
void JoinKey(EditContext& ctx);

// The focus object changed by the keys: a letter's pitch, a duration, up and down, nudged.
void FocusLetter(EditContext& ctx, char letter);
void FocusDuration(EditContext& ctx, int duration);
void FocusUpDown(EditContext& ctx, int direction, bool ctrl);
void NudgeFocus(EditContext& ctx, int dx);

} // namespace nv::editcore
