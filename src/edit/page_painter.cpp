#include "edit/page_painter.h"

#include <QPainter>

#include "model/score.h"

namespace nv::edit {

void DrawStaveLinesAt(QImage& image, const Score& score, int stave, int dy, QRgb colour) {
    if (stave < 1 || stave > score.Nstaves()) return;
    const Stave& st = score.staves[stave];
    int spacing = st.isSmall() ? 5 : 8;
    int lines = st.Lines >= 1 && st.Lines <= 6 ? st.Lines : 5;
    QPainter p(&image);
    p.setPen(QColor(colour));
    // Lines are added below and above the centre line in turn: 0, +1, -1, +2, -2, +3 spaces.
    int offset = 0;
    for (int i = 0; i < lines; ++i) {
        int y = st.Ycoord + dy + spacing * offset - 1; // the screen line sits one pixel above
        p.drawLine(st.LeftX, y, st.RightX - 1, y);
        offset = offset <= 0 ? -offset + 1 : -offset;
    }
}

void DrawScorePage(QImage& image, const Score& score, int page) {
    image.fill(Qt::white);
    for (int s = 1; s <= score.Nstaves(); ++s) {
        const Stave& st = score.staves[s];
        if (st.PageNum != page || st.Invisible) continue;
        DrawStaveLinesAt(image, score, s, 0, qRgb(0, 0, 0));
    }
}

} // namespace nv::edit
