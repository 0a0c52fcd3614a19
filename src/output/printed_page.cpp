/*
 * Lays out where a page's printable area sits and draws a page into a canvas, a grayscale printer
 * bitmap or a painter. PrintAreaOrigin and PrintAreaSize give the area in inches. DrawPrintedPage
 * draws in the score's pixel units (PrinterPixelsPerInch per inch), and PrinterBitmap and
 * PaintPrintedPage scale those units to their own devices.
 */
#include "output/printed_page.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <QPainter>
#include <QTransform>

#include "model/score.h"
#include "model/strings.h"
#include "model/user_dialogs.h"
#include "output/vector_canvas.h"
#include "raster/page_image.h"
#include "render/geometry.h"
#include "render/headers_footers.h"
#include "render/page.h"
#include "render/smufl.h"

namespace nv::output {

QPointF PrintAreaOrigin(const Score& score, int page) {
    const PageSetup& ps = score.page;
    // Turns the page index into the printed page number. For example, with Page1 = 1, page 2 is
    // printed as 2, which is even, so on facing pages the gutter goes on the right and x = LeftM.
    const int printed = page + score.header.Page1 - 1;
    const bool gutterLeft = !ps.Facing || (printed % 2 != 0);
    return {ps.LeftM + (gutterLeft ? ps.GutM : 0.0), ps.TopM};
}

QSizeF PrintAreaSize(const PageSetup& page) {
    // The gutter is always subtracted from the width, whichever side it falls on.
    return {page.Width - page.LeftM - page.RightM - page.GutM, page.Length - page.TopM - page.BotM};
}

double PrinterPixelsPerInch(const Score& score) {
    return 96.0 / score.StvSiz;
}

double PrinterBitmapPixelsPerUnit(const Score& score) {
    return kPrinterBitmapDpi * score.StvSiz / 32.0;
}

QImage PrinterBitmap(Score& score, int page, const render::PrintInfo& info, UserDialogs& ui) {
    const QSizeF area = PrintAreaSize(score.page);
    const int width = static_cast<int>(std::lround(area.width() * kPrinterBitmapDpi));
    const int height = static_cast<int>(std::lround(area.height() * kPrinterBitmapDpi));
    QImage image;
    // A non-positive size leaves the image null, which is reported the same way as a failed
    // allocation.
    if (width > 0 && height > 0) image = QImage(width, height, QImage::Format_Grayscale8);
    if (image.isNull()) {
        ui.show(MsgKind::Error, std::string(MessageText(msg::PageImageNoMemory)));
        return image;
    }
    image.fill(255);
    if (const render::SmuflFont* font = render::SmuflFont::Shared()) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        // Converts the score's pixel units to bitmap pixels.
        const double scale = kPrinterBitmapDpi / PrinterPixelsPerInch(score);
        painter.setTransform(QTransform::fromScale(scale, scale));
        PainterSink sink(painter);
        render::DrawContext context;
        context.highRes = true;
        VectorCanvas canvas(sink, *font, context);
        DrawPrintedPage(canvas, score, page, info);
        sink.flush();
    }
    // A printer lays ink or leaves paper: a pixel is ink where the outlines cover half of it.
    for (int y = 0; y < height; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < width; ++x) row[x] = row[x] < 128 ? 0 : 255;
    }
    // Records the resolution in dots per metre, so that image readers see the bitmap at
    // kPrinterBitmapDpi.
    const int dpm = static_cast<int>(std::lround(kPrinterBitmapDpi / 0.0254));
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    return image;
}

void DrawPrintedPage(VectorCanvas& canvas, Score& score, int page, const render::PrintInfo& info) {
    // Layout runs first, because drawing reads the positions it computes.
    render::LayoutPage(score, page);
    canvas.setOrigin(0, render::PrintOriginY(score));
    // The body and white shapes are drawn at PrintOriginY, with the white shapes after the body so
    // they cover it.
    render::DrawPage(canvas, score, page);
    render::DrawWhiteShapes(canvas, score, page);
    // The header and footer are placed from the top of the printable area.
    canvas.setOrigin(0, 0);
    render::DrawHeaderAndFooter(canvas, score, page, info);
}

void PaintPrintedPage(QPainter& painter, double devicePerInch, Score& score, int page,
                      const render::SmuflFont& font, const render::PrintInfo& info) {
    const double d = PrinterPixelsPerInch(score);
    const QPointF origin = PrintAreaOrigin(score, page);
    const render::ImageSize area = render::PrintPageSize(score.page, score.StvSiz);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Maps score units to device pixels at the print-area origin, the same transform as
    // printAreaTransform.
    painter.setTransform(QTransform(devicePerInch / d, 0, 0, devicePerInch / d, origin.x() * devicePerInch,
                                    origin.y() * devicePerInch));
    // Nothing outside the printable area, as on the printer bitmap.
    painter.setClipRect(QRectF(0, 0, area.width, area.height));
    PainterSink sink(painter);
    render::DrawContext context;
    context.highRes = true;
    VectorCanvas canvas(sink, font, context);
    DrawPrintedPage(canvas, score, page, info);
    sink.flush();
    painter.restore();
}

} // namespace nv::output
