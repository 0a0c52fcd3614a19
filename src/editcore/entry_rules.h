// The rules of note entry that need no editor: the pitch a letter names, the glyph a note or
// rest is stored with, the clef in force, and the cycles of the articulation keys.
#pragma once

#include "model/object.h"

namespace nv {
struct Stave;
struct Score;
} // namespace nv

namespace nv::editcore {

// Where the letter keys count from under a clef: the pitch of A less the letter's distance.
// A percussion stave reads its letters as a treble stave does.
int LetterOffset(int clef);

// The pitch of `letter` (A..G, H read as B) under `clef` nearest to `reference`: within three
// steps of it.
int PitchOfLetter(int clef, char letter, int reference);

// The clef in force at x on a stave: the last clef at or left of x; a stave without one reads
// as treble.
int ClefInForce(const Stave& stave, int x);

// The stored glyph of a note from its duration, resolved stem (0 up, 1 down, 2 none) and
// style; of a rest; of a clef; of an accidental; of a barline style.
int NoteGlyph(int duration, int stem, int style);
int RestGlyphCode(int duration, bool small);
int ClefGlyphCode(int clef, bool small);
int AccidentalGlyphCode(int value, bool small);
int BarlineGlyphCode(int style);

// Stores the glyph a note or rest is drawn with, from its duration, resolved stem and size.
void SetNoteGlyph(ScoreObject& o);
// Whether a note at `pitch` would lie off the page.
bool OffPaper(const Score& score, const Stave& st, int pitch);

// The y of a stave position: two units a step above the centre line, in normal geometry on
// every stave.
int PitchY(const Stave& stave, int pitch);

// The cycles of the articulation keys on a pending note.
int NextEmphasisBar(int emphasis);     // - and =: None, Bar, BarTail, >, > tail, Marcato, MarcatoTail
int NextEmphasisGreater(int emphasis); // >: None, >, > tail, Marcato, MarcatoTail, Bar, BarTail
int NextStaccato(int staccato);        // ': None, ., . tail, ', ' tail
// The accidental cycles of #: on a pending accidental, and on a focus accidental.
int NextHashPending(int value);
int NextHashFocus(int value);

// The height of the page image in page units: what a note may not leave.
int PageImageHeight(const Score& score);

} // namespace nv::editcore
