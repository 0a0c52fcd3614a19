/*
 * Draws the texts and lines of stave 0, the header stave, in two ways. For a printed page, each
 * text's field codes are filled from the page number and PrintInfo. For the on-screen
 * header/footer page, the codes are shown as typed, with guide areas and a short explanation. Both
 * draw footer texts relative to FooterTop and skip continuation pieces, whose words arrive joined
 * to their first piece. Page-setup inches become page units by the factor 32 / StvSiz.
 */
#include "render/headers_footers.h"

#include <algorithm>
#include <cmath>

#include "model/score.h"
#include "model/strings.h"
#include "model/text.h"
#include "render/geometry.h"
#include "render/lines_curves.h"
#include "render/note_geometry.h"
#include "render/texts.h"

namespace nv::render {

int FooterTop(const Score& score) {
    const PageSetup& p = score.page;
    // Printable height less the footer area, scaled to page units: for example, Length 11, TopM
    // 0.5, BotM 0.5, Footer 1, StvSiz 4 gives 9 * 8 = 72.
    return static_cast<int>(std::lround((p.Length - p.TopM - p.BotM - p.Footer) * 32.0 / score.StvSiz));
}

void DrawHeaderAndFooter(Canvas& canvas, const Score& score, int page, const PrintInfo& info) {
    const HeaderFields fields =
        PrepareHeaderFields(page, score.header.Page1, info.path, info.longDate, info.shortDate, info.time);
    const Stave& hs = score.staves[0];
    const int footerTop = FooterTop(score);
    // Objects are numbered from 1, and no more than kSlots - 1 of them are read.
    const int n = std::min<int>(hs.Nobjec, kSlots - 1);
    for (int k = 1; k <= n; ++k) {
        const ScoreObject& o = hs.Objects[k];
        // Announced before any drawing, so that a recording canvas can tag the ink that follows
        // with this object.
        canvas.beginObject(0, k);
        if (o.Type == ObjectType::Line) {
            DrawLineObject(canvas, score, 0, k, Colour::Ink, false);
            continue;
        }
        if (!o.isTextPiece() || (o.text.TextFlags & textflag::Continuation)) continue;
        Colour c = Colour::Ink;
        // An object that ObjectColour rejects is not drawn at all.
        if (!ObjectColour(canvas, o, c)) continue;
        const std::string text = SubstituteFields(JoinTextPieces(hs, k), fields);
        // Header texts use their Y as it stands; footer texts are shifted down to the footer area.
        const int y = o.Type == ObjectType::Footertext ? o.Y + footerTop : o.Y;
        DrawText(canvas, text, FontStyle(TextFont(score, o.text.FontNumber), canvas.pixelsPerUnit(), false),
                 o.X, y, c, false, o.text.TextFlags & textflag::Boxed);
    }
}

void DrawHeaderFooterPage(Canvas& canvas, const Score& score, int screenWidth) {
    if (canvas.paperOnly()) return;
    const PageSetup& p = score.page;
    const double upi = 32.0 / score.StvSiz;
    const int h = static_cast<int>(std::lround(p.Header * upi));
    const int width = static_cast<int>(std::lround(p.musicWidth() * upi));
    const int footerTop = FooterTop(score);

    // The items as typed, footer texts from the top of the footer area.
    const Stave& hs = score.staves[0];
    const int n = std::min<int>(hs.Nobjec, kSlots - 1);
    for (int k = 1; k <= n; ++k) {
        const ScoreObject& o = hs.Objects[k];
        if (o.Type == ObjectType::Line) {
            DrawLineObject(canvas, score, 0, k, Colour::UniversalText, false);
            continue;
        }
        if (!o.isTextPiece() || (o.text.TextFlags & textflag::Continuation)) continue;
        Colour c = Colour::UniversalText;
        if (!ObjectColour(canvas, o, c)) continue;
        const int y = o.Type == ObjectType::Footertext ? o.Y + footerTop : o.Y;
        // Text faces are set at one pixel per unit here, whatever the canvas's own resolution.
        DrawText(canvas, JoinTextPieces(hs, k), FontStyle(TextFont(score, o.text.FontNumber), 1, false), o.X,
                 y, c, false, o.text.TextFlags & textflag::Boxed);
    }

    DrawLine(canvas, 0, h, width, h, 1, Colour::Edit, false);
    // The silver fill is drawn only when there is room between the line under the header and the
    // footer area.
    if (footerTop - 2 > h + 1) canvas.fillRect(0, h + 1, width, footerTop - 2, Colour::MusicArea, false);

    // The explanation, its face shrunk until the widest line fits (never below one point).
    double points = 15;
    const double room = std::min(width, screenWidth);
    TextStyle face = PointStyle("Times New Roman", points);
    // Shrinks one point at a time until the widest message fits the narrower of page and screen,
    // stopping at one point.
    while (points > 1 && MeasureText(canvas, MessageText(msg::HeaderPageAreas), face).width > room)
        face = PointStyle("Times New Roman", --points);
    // Line spacing is one and a half times the height of an "M" in the chosen face.
    const double advance = 1.5 * MeasureText(canvas, "M", face).height;
    double y = h + 40;
    for (int id : {msg::HeaderPageThis, msg::HeaderPageAreas, msg::HeaderPageEnter, msg::HeaderPageBlank,
                   msg::HeaderPageModes, msg::HeaderPageMove}) {
        const std::string_view text = MessageText(id);
        const double w = MeasureText(canvas, text, face).width;
        // Each line is centred across the page's music width.
        DrawText(canvas, text, face, (width - w) / 2, y, Colour::Ink, false);
        y += advance;
    }
}

} // namespace nv::render
