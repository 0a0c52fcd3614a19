// Clefs with their octave marks, key signatures with the naturals that cancel the previous key,
// and time signatures as numbers or signs. Qt-free.
#pragma once

#include <vector>

#include "render/canvas.h"

namespace nv {
struct Score;
}

namespace nv::render {

// A glyph the signature drawing stamps, with its reference point in page units.
struct PlacedGlyph {
    int glyph = 0;
    int x = 0;
    int y = 0;
    Colour colour = Colour::Ink;
    bool operator==(const PlacedGlyph&) const = default;
};

// The glyph of a clef code (treble, bass, alto, tenor), in its small mid-stave form when asked;
// any other clef draws the blank glyph.
int ClefGlyph(int clef, bool smallForm);
void DrawClef(Canvas& canvas, const Score& score, int stave, int index, Colour c, bool xorMode);

// The stave step (half spaces above the centre line) of the n-th sharp or flat (n = 1..7) of a
// key signature under a clef; clefs other than bass, alto and tenor place it as the treble does.
int KeySignatureStep(int clef, bool sharps, int n);
// The clef in force at an object: the last clef before it on the stave, treble when there is none.
int ClefAt(const Score& score, int stave, int index);
// The glyphs of a key signature in drawing order: the naturals cancelling the previous key (when
// the new key has none or is of the other sign, and with the cancellation flag also for the
// accidentals a same-sign key drops), then the new accidentals. On the screen a key of no
// accidentals after one of none shows as a natural in the non-printing colour.
std::vector<PlacedGlyph> KeySignatureGlyphs(const Score& score, int stave, int index, bool screen);
void DrawKeySignature(Canvas& canvas, const Score& score, int stave, int index, Colour c, bool xorMode);

// The digit glyphs of a number whose reference point (the digits' foot, or their centre for the
// small digits) is (x, y): one digit centred on x; more with 3 units between them, centred
// together.
std::vector<PlacedGlyph> NumberGlyphs(int number, int x, int y, bool small);
// The glyphs of a time signature (type Timesig) or a preset one (type CommonTime).
std::vector<PlacedGlyph> TimeSignatureGlyphs(const Score& score, int stave, int index);
void DrawTimeSignature(Canvas& canvas, const Score& score, int stave, int index, Colour c, bool xorMode);

// The ink width of a glyph in page units, from the music font's metrics.
int GlyphInkWidth(int glyph, bool small);

} // namespace nv::render
