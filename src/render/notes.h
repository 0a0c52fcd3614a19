// Notes, rests and accidentals: heads of every style, stems and flags, beams (through the
// group's first note), tremolo strokes, dots, articulations, ledger lines and ties. Qt-free.
#pragma once

#include <vector>

#include "render/canvas.h"

namespace nv {
struct NoteData;
struct Score;
} // namespace nv

namespace nv::render {

// Draws one note completely; a rest is passed on to DrawRest. Notes not yet laid out are laid
// out on the fly (the stored layout is not changed).
void DrawNote(Canvas& canvas, const Score& score, int stave, int index, Colour c, bool xorMode);
void DrawRest(Canvas& canvas, const Score& score, int stave, int index, Colour c, bool xorMode);
void DrawAccidental(Canvas& canvas, const Score& score, int stave, int index, Colour c, bool xorMode);

// The glyph code of a note's head (glyph::NOGLYPH for heads drawn as shapes or not at all), and
// whether it is asked for small.
int HeadGlyph(const NoteData& n, bool smallStave, bool& small);
// The rest glyph for a duration: codes 49..56, or the cue forms 230..237.
int RestGlyph(int duration, bool cue);
// The glyph of an accidental kind -2..2 (small: the tiny forms where there are any).
int AccidentalGlyph(int kind, bool small);
// The pitches at which a note at `pitch` gets ledger lines: 6, 8, ... up to it, or -6, -8, ...
std::vector<int> LedgerPitches(int pitch);

// An articulation mark of a note: glyph and reference point in normal-stave page units.
struct ArticulationMark {
    int glyph = 0;
    int x = 0;
    int y = 0;
};
std::vector<ArticulationMark> ArticulationMarks(const Score& score, int stave, int index);

} // namespace nv::render
