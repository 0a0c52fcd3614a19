// The page image of the score window: its size for the page setup and what is drawn on it.
#pragma once

#include <QImage>
#include <QSize>

namespace nv {
struct Score;
}

namespace nv::edit {

// One pixel per page unit: the printable width by the printable height less the header and
// footer margins.
QSize PageImageSize(const Score& score);

// Draws page `page` of the score: paper, then every stave whose page it is.
void DrawScorePage(QImage& image, const Score& score, int page);

// The lines of one stave, `dy` units below where it stands, in `colour`.
void DrawStaveLinesAt(QImage& image, const Score& score, int stave, int dy, QRgb colour);

} // namespace nv::edit
