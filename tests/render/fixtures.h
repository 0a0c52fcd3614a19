// Scores for the drawing tests and the sample pages: notes placed by hand on staves made by
// ScoreBuilder, with the attributes the note drawing reads.
#pragma once

#include <memory>

#include "model/score.h"
#include "support/score_builder.h"

namespace nv::test {

// Adds objects at explicit x positions to stave `s` of a built score. Objects must be added in x
// order (accidentals before their notes), as the tidy would leave them.
class StaveWriter {
public:
    StaveWriter(Score& score, int stave) : m_score(score), m_stave(stave) {}

    // A note or rest; answers its slot. Stem 3 is resolved as loading resolves it.
    int note(int x, int pitch, int duration = 3, int stem = 3, int dots = 0);
    int rest(int x, int duration = 3, int pitch = 0, int dots = 0);
    int chord(int x, std::initializer_list<int> pitches, int duration = 3, int stem = 0);
    // An accidental 10 units before a note at (x, pitch).
    int accidental(int x, int pitch, int kind, bool cautionary = false, bool small = false);
    NoteData& at(int slot);
    // Beams the notes at these slots of this stave, in order.
    void beam(std::initializer_list<int> slots);
    void tie(int from, int to);

private:
    Score& m_score;
    int m_stave;
};

// Beams note (s1, k1) on to note (s2, k2) on the stave above or below.
void CrossBeam(Score& score, int s1, int k1, int s2, int k2);

// The sample pages: chords and seconds, beamed groups of mixed values, cross-stave beams, ties
// over a system break, dotted rests, cue and grace notes, tremolos, articulations above and
// below, head styles, a small stave.
std::unique_ptr<Score> SampleScore();
// A page with every stave full of beamed and chorded music, for timing.
std::unique_ptr<Score> DensePage(int staves = 12);

} // namespace nv::test
