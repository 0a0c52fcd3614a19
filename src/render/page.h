// A page of the score: its staves' lines and the objects this library draws on them. Qt-free.
#pragma once

#include "render/canvas.h"

namespace nv {
struct Score;
}

namespace nv::render {

// Lays out every chord of the staves on `page` (0: every stave), storing the layout in the notes.
void LayoutPage(Score& score, int page);

// Draws one object by its type; invisible objects are magenta on the screen and not printed.
void DrawObject(Canvas& canvas, const Score& score, int stave, int index, Colour c, bool xorMode);

// Draws the white shapes of the page's staves once more, in the paper's colour, so that they mask
// everything drawn before them.
void DrawWhiteShapes(Canvas& canvas, const Score& score, int page);

// Clears the page and draws every stave on it with its objects. The page's notes should be laid
// out (LayoutPage); those that are not are laid out on the fly.
void DrawPage(Canvas& canvas, const Score& score, int page);

} // namespace nv::render
