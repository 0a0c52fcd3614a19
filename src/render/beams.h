// Beam groups: the line the beams follow, the stems that reach it, and the beams themselves,
// within a stave or across to the stave above or below. Qt-free.
#pragma once

#include <vector>

#include "render/canvas.h"
#include "render/chord_layout.h"

namespace nv {
struct Score;
}

namespace nv::render {

// Beam thickness, gap and the shortest free stem, by cue notes in the group and a small stave.
int BeamThickness(bool cue, bool smallStave);
int BeamGap(bool cue, bool smallStave);
int MinimumBeamStem(bool cue, bool smallStave);

struct BeamGroupGeometry {
    struct Member {
        int stave = 0, slot = 0;
        int x = 0;          // the note's X
        int stemX = 0;      // the stem's x
        double headY = 0;   // drawn (scaled on a small stave)
        double anchorY = 0; // the stem end the layout gave, drawn
        bool up = true;
        bool virtualStem = false; // a stemless note in the group: its stem is shown, not printed
        bool turned = false;      // drawn the other way from its stored stem, to keep the beam off the heads
        int beams = 1;
    };
    std::vector<Member> members;
    double slope = 0;
    double intercept = 0; // the line y = slope * x + intercept, the centre of the principal beam
    int thickness = 4;
    int gap = 2;
    bool cue = false;
    bool smallStave = false;
    bool single = false; // the principal beam only
    bool mixed = false;  // stems both ways (a knee)
    double lineAt(double x) const { return slope * x + intercept; }
};

// The geometry of the group `slot` belongs to; no members when it has no drawn beams.
BeamGroupGeometry ComputeBeamGroup(const Score& score, int stave, int slot);

// Draws stems and beams of the group whose first note is (stave, index).
void DrawBeamGroup(Canvas& canvas, const Score& score, int stave, int index, Colour c, bool xorMode);

} // namespace nv::render
