// Ties: between two notes of a stave, and the halves of a tie that crosses a system break.
// Qt-free.
#pragma once

#include <vector>

#include "render/canvas.h"

namespace nv {
struct Score;
}

namespace nv::render {

// The rise of a tie over its width, by the stave's line spacing.
int TieHeight(int x1, int x2, int spacing);

// A tie's thickness in its middle, for a stave of this line spacing.
double TieThickness(double spacing);

// The rise of a tie whose ends lie at endY, changed as little as it must be so that its middle,
// `thickness` thick, neither touches nor hides under a stave line (their rows `lines`); a rise
// is shortened only down to `least`, else lengthened.
double TieApexClearOfLines(double endY, double height, bool over, double thickness,
                           const std::vector<int>& lines, double least);

// A tie through (x1, y1) and (x2, y2) whose middle rises `height` units up (over) or down
// (under): the outline of two cubic Béziers, a tenth of a space thick at the ends and a fifth in
// the middle, `scale` 5/8 on a small stave.
void DrawTieCurve(Canvas& canvas, PointF a, PointF b, double height, bool over, double scale, Colour c,
                  bool xorMode);

// The ties a note starts: to its partner on the stave, or the first half of a tie into the next
// system; and the second half of one coming from the previous system.
void DrawNoteTies(Canvas& canvas, const Score& score, int stave, int index, Colour c, bool xorMode);

// The half tie at the end (toRight) or the start of a stave.
void DrawSystemBreakTie(Canvas& canvas, const Score& score, int stave, int index, bool toRight, Colour c,
                        bool xorMode = false);

} // namespace nv::render
