#include "render/headers_footers.h"

#include <algorithm>
#include <cmath>

#include "model/score.h"
#include "model/text.h"
#include "render/lines_curves.h"
#include "render/note_geometry.h"
#include "render/texts.h"

namespace nv::render {

int FooterTop(const Score& score) {
    const PageSetup& p = score.page;
    return static_cast<int>(std::lround((p.Length - p.TopM - p.BotM - p.Footer) * 32.0 / score.StvSiz));
}

void DrawHeaderAndFooter(Canvas& canvas, const Score& score, int page, const PrintInfo& info) {
    const HeaderFields fields =
        PrepareHeaderFields(page, score.header.Page1, info.path, info.longDate, info.shortDate, info.time);
    const Stave& hs = score.staves[0];
    const int footerTop = FooterTop(score);
    const int n = std::min<int>(hs.Nobjec, kSlots - 1);
    for (int k = 1; k <= n; ++k) {
        const ScoreObject& o = hs.Objects[k];
        if (o.Type == ObjectType::Line) {
            DrawLineObject(canvas, score, 0, k, Colour::Ink, false);
            continue;
        }
        if (!o.isTextPiece() || (o.text.TextFlags & textflag::Continuation)) continue;
        Colour c = Colour::Ink;
        if (!ObjectColour(canvas, o, c)) continue;
        const std::string text = SubstituteFields(JoinTextPieces(hs, k), fields);
        const int y = o.Type == ObjectType::Footertext ? o.Y + footerTop : o.Y;
        DrawText(canvas, text, FontStyle(TextFont(score, o.text.FontNumber), canvas.pixelsPerUnit(), false),
                 o.X, y, c, false, o.text.TextFlags & textflag::Boxed);
    }
}

} // namespace nv::render
