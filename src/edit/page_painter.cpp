#include "edit/page_painter.h"

#include <cmath>

#include <QPainter>

#include "model/score.h"

namespace nv::edit {

QSize PageImageSize(const Score& score) {
    double upi = score.unitsPerInch();
    const PageSetup& p = score.page;
    double width = p.Width - p.LeftM - p.RightM - p.GutM;
    double height = p.Length - p.TopM - p.BotM - p.Header - p.Footer;
    return {static_cast<int>(std::lround(std::max(width, 0.0) * upi)),
            static_cast<int>(std::lround(std::max(height, 0.0) * upi))};
}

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
