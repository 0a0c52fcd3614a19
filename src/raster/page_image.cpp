/*
 * Makes the page images and draws score pages into them. CreatePageImage checks the page size
 * before allocating a screen image, while CreatePrintImage allocates an 8-bit grey printer bitmap
 * with no size check. RenderPage lays out the page and then draws it on one of two canvases: a
 * screen canvas, or a printer canvas whose origin is moved down by PrintOriginY and then reset to
 * zero before the header and footer are drawn. Every failure is reported through `ui` and returns
 * a null image.
 */
#include "raster/page_image.h"

#include <cmath>
#include <string>

#include <QDateTime>
#include <QLocale>

#include "model/score.h"
#include "model/strings.h"
#include "model/user_dialogs.h"
#include "raster/image_canvas.h"
#include "render/geometry.h"
#include "render/headers_footers.h"
#include "render/page.h"

namespace nv::raster {

using namespace nv::render;

QImage CreatePageImage(const Score& score, UserDialogs& ui, int bitsPerPixel) {
    // `bitsPerPixel` only enters this check; the image itself always comes from NewScreenImage.
    if (!CheckPageImageSize(score.page, score.StvSiz, bitsPerPixel, ui)) return {};
    ImageSize size = ScreenPageSize(score.page, score.StvSiz);
    QImage image = ImageCanvas::NewScreenImage(size.width, size.height);
    if (image.isNull()) ui.show(MsgKind::Error, std::string(MessageText(msg::PageImageNoMemory)));
    return image;
}

QImage CreatePrintImage(const Score& score, UserDialogs& ui) {
    // A failed allocation is the only refusal here; there is no size check first.
    ImageSize size = PrintPageSize(score.page, score.StvSiz);
    QImage image = ImageCanvas::NewPrinterImage(size.width, size.height);
    if (image.isNull()) ui.show(MsgKind::Error, std::string(MessageText(msg::PageImageNoMemory)));
    return image;
}

PrintInfo PrintInfoNow(const std::string& path) {
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale locale = QLocale::system();
    PrintInfo info;
    info.path = path;
    // Both dates and the time take the system locale's formats.
    info.longDate = locale.toString(now.date(), QLocale::LongFormat).toStdString();
    info.shortDate = locale.toString(now.date(), QLocale::ShortFormat).toStdString();
    info.time = locale.toString(now.time(), QLocale::ShortFormat).toStdString();
    return info;
}

QImage RenderPage(Score& score, int page, bool highRes, GlyphSet& glyphs, const Palette& palette,
                  UserDialogs& ui, const PrintInfo* print) {
    // The layout runs before any image is made, so it still happens when the allocation then
    // fails.
    LayoutPage(score, page);
    if (!highRes) {
        QImage image = CreatePageImage(score, ui);
        if (image.isNull()) return image;
        ImageCanvas canvas(image, glyphs, palette);
        DrawPage(canvas, score, page);
        return image;
    }
    QImage image = CreatePrintImage(score, ui);
    if (image.isNull()) return image;
    DrawContext context;
    context.highRes = true;
    context.originY = PrintOriginY(score);
    ImageCanvas canvas(image, glyphs, context);
    // The header and footer areas are paper; the music is drawn below the header margin.
    canvas.clear(Colour::Paper);
    DrawPage(canvas, score, page);
    // The header and footer are placed from the top of the printable area.
    canvas.setOrigin(0, 0);
    // Without `print`, the fields come from PrintInfoNow with an empty path: no file name, with
    // the current date and time.
    DrawHeaderAndFooter(canvas, score, page, print ? *print : PrintInfoNow(""));
    return image;
}

} // namespace nv::raster
