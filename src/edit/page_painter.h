// The page image of the score window: its size for the page setup and what is drawn on it.
#pragma once

#include <QImage>

namespace nv {
struct Score;
}

namespace nv::edit {

// Draws page `page` of the score as bare staves: paper, then the lines of every stave whose page
// it is. What the window shows when the music font cannot be found.
void DrawScorePage(QImage& image, const Score& score, int page);

// The lines of one stave, `dy` units below where it stands, in `colour`.
void DrawStaveLinesAt(QImage& image, const Score& score, int stave, int dy, QRgb colour);

} // namespace nv::edit
