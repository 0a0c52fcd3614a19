// Small pieces of note geometry shared by the note, beam and tie drawing. Qt-free.
#pragma once

#include "model/object.h"
#include "render/canvas.h"
#include "render/chord_layout.h"

namespace nv {
struct Stave;
}

namespace nv::render {

// Half the width of the printed head in page units, at the note's size on its stave.
double HeadHalfWidth(const NoteData& n, bool smallStave);

// The drawing scale of a note: 5/8 for cue and grace notes, 5/8 again on a small stave.
double NoteScale(const NoteData& n, bool smallStave);

// The left and right edges of the drawn stem, in page units. On the screen the stem is the
// one-pixel column of its x; when printing it is a unit wide and stands inside the head's edge so
// the printed stem meets the printed head.
struct StemEdges {
    double left = 0, right = 0;
};
StemEdges StemEdgesOf(const Canvas& canvas, const NoteData& n, int x, int stemX, bool smallStave);

// A vertical stem from y1 to y2 (either order) between the edges: the hairline of the screen or
// the printed bar.
void DrawStem(Canvas& canvas, const StemEdges& e, int stemX, double y1, double y2, Colour c, bool xorMode);

// The note's colour: modified notes (n:m duration) in Modnote when drawn in ink; invisible objects
// in the fixed magenta on the screen. Answers false when the object is not drawn at all (an
// invisible object when printing).
bool NoteColour(const Canvas& canvas, const ScoreObject& o, Colour& c);
// The same for any object: only the invisible rule.
bool ObjectColour(const Canvas& canvas, const ScoreObject& o, Colour& c);

} // namespace nv::render
