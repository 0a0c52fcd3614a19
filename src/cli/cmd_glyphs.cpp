// nvl glyphs -o SHEET.png: every glyph code with its number, as the screen and the printer draw
// it, for review.
#ifdef NOTAVEL_WITH_RENDER

#include <cerrno>
#include <cstdio>
#include <string>

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>

#include "cli/command.h"
#include "cli/draw_input.h"
#include "io/safe_file.h"
#include "model/stave.h"
#include "raster/glyph_set.h"
#include "raster/image_canvas.h"
#include "render/geometry.h"
#include "render/glyph_table.h"
#include "render/smufl.h"
#include "render/symbols.h"

namespace nv::cli {
namespace {

using namespace nv::render;
using namespace nv::raster;

// One panel per resolution: 56 x 72 page units with the reference point on the middle line of a
// grey stave, marked by red ticks on the panel's edges.
constexpr int kPanelW = 56, kPanelH = 72, kRefX = 28, kRefY = 40;
// Three times matches the printer panel's size, so both panels come out kPanelW * kZoom by kPanelH
// * kZoom, 168 by 216 pixels.
constexpr int kZoom = 3; // the screen panel is magnified to the printer's scale
constexpr int kLabel = 22, kGap = 8;
// Each cell holds the label band and two panels side by side: 2 * 168 + 3 * 8 = 360 wide and 216 +
// 22 + 8 = 246 high.
constexpr int kCellW = 2 * kPanelW * kZoom + 3 * kGap, kCellH = kPanelH * kZoom + kLabel + kGap;

// Four ticks, each 3 * scale long and scale thick, sit on the image's edges in line with the
// reference column rx and row ry.
void MarkReference(QImage& img, int rx, int ry, int scale) {
    QPainter p(&img);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(220, 0, 0));
    const int t = 3 * scale;
    p.drawRect(rx, 0, scale, t);
    p.drawRect(rx, img.height() - t, scale, t);
    p.drawRect(0, ry, t, scale);
    p.drawRect(img.width() - t, ry, t, scale);
}

// The glyph is drawn at page-unit size, then enlarged with nearest-pixel scaling so that each
// screen pixel shows as a 3 by 3 block.
QImage ScreenPanel(GlyphSet& glyphs, int code) {
    QImage img = ImageCanvas::NewScreenImage(kPanelW, kPanelH);
    Palette palette;
    // Putative is set to light grey so the stave lines drawn with it stay behind the ink.
    palette.set(Colour::Putative, 0xC0C0C0);
    ImageCanvas canvas(img, glyphs, palette);
    canvas.clear(Colour::Paper);
    Stave stave{};
    stave.Ycoord = kRefY;
    stave.LeftX = 0;
    stave.RightX = kPanelW;
    stave.Lines = 5;
    DrawStaveLines(canvas, stave, Colour::Putative);
    DrawSymbol(canvas, code, kRefX, kRefY, Colour::Ink, false, false);
    QImage big = img.scaled(kPanelW * kZoom, kPanelH * kZoom, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    MarkReference(big, kRefX * kZoom, kRefY * kZoom, kZoom);
    return big;
}

// The canvas is three times the panel's page units, and the reference marks are placed at three
// times the reference point to match.
QImage PrinterPanel(GlyphSet& glyphs, int code) {
    QImage grey = ImageCanvas::NewPrinterImage(kPanelW * 3, kPanelH * 3);
    ImageCanvas canvas(grey, glyphs, DrawContext{});
    canvas.clear(Colour::Paper);
    DrawSymbol(canvas, code, kRefX, kRefY, Colour::Ink, false, false);
    QImage img(grey.width(), grey.height(), QImage::Format_RGB32);
    // The grey image becomes colour row by row: pixels below 128 become black ink, and the rest
    // become stave grey or white paper.
    for (int y = 0; y < img.height(); ++y) {
        // The stave lines the printer would draw, in grey behind the ink: rows 3y - 1 .. 3y + 1.
        bool onLine = false;
        for (int k = -16; k <= 16; k += 8)
            if (y >= 3 * (kRefY + k) - 1 && y <= 3 * (kRefY + k) + 1) onLine = true;
        const uchar* src = grey.constScanLine(y);
        QRgb* dst = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            dst[x] = src[x] < 128 ? qRgb(0, 0, 0) : onLine ? qRgb(192, 192, 192) : qRgb(255, 255, 255);
    }
    MarkReference(img, kRefX * 3, kRefY * 3, 3);
    return img;
}

int Run(const Args& args) {
    std::string out = args.value("-o");
    // The sheet takes no positional arguments; only a missing -o gets a reason.
    if (out.empty() || !args.positional.empty())
        return UsageError("glyphs", out.empty() ? "-o SHEET.png is needed" : "");
    // The target is checked before the sheet is drawn.
    if (WriteError e = CheckOutputTarget(out)) {
        std::fprintf(stderr, "error: %s\n", OutputErrorMessage(out, e).c_str());
        return kRefused;
    }
    const SmuflFont* font = DrawingFont();
    // Without a drawing font there is no sheet, and no message is printed here.
    if (!font) return kRefused;
    GlyphSet glyphs(*font);
    QImage sheet(16 * kCellW, 16 * kCellH, QImage::Format_RGB32);
    sheet.fill(qRgb(255, 255, 255));
    QPainter p(&sheet);
    QFont label("Liberation Sans");
    label.setPixelSize(15);
    p.setFont(label);
    // The 256 codes fill a 16 by 16 grid: code 37 sits in column 5, row 2, at cx 1800 and cy 492.
    for (int code = 0; code < 256; ++code) {
        const int cx = (code % 16) * kCellW, cy = (code / 16) * kCellH;
        p.setPen(QColor(0, 0, 0));
        // The label line holds the code's number and its glyph-row suffix; its baseline is 16
        // pixels down the 22-pixel label band.
        p.drawText(cx + kGap, cy + 16, QString("%1  %2").arg(code).arg(GlyphRowOf(code).suffix));
        p.drawImage(cx + kGap, cy + kLabel, ScreenPanel(glyphs, code));
        p.drawImage(cx + 2 * kGap + kPanelW * kZoom, cy + kLabel, PrinterPanel(glyphs, code));
        p.setPen(QColor(200, 200, 255));
        // Light blue frames run one pixel outside each panel.
        p.drawRect(cx + kGap - 1, cy + kLabel - 1, kPanelW * kZoom + 1, kPanelH * kZoom + 1);
        p.drawRect(cx + 2 * kGap + kPanelW * kZoom - 1, cy + kLabel - 1, kPanelW * kZoom + 1,
                   kPanelH * kZoom + 1);
    }
    // Painting must end before the sheet is encoded.
    p.end();
    // The picture is made in memory and written by the safe writer.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // A failed PNG encoding is reported as a write fault with EIO, like a failed write.
    if (!sheet.save(&buffer, "PNG")) {
        std::fprintf(stderr, "error: %s\n",
                     OutputErrorMessage(out, WriteError{OutputFault::Write, EIO}).c_str());
        return kRefused;
    }
    if (WriteError e =
            WriteOutputFile(out, std::string_view(png.constData(), static_cast<size_t>(png.size())))) {
        std::fprintf(stderr, "error: %s\n", OutputErrorMessage(out, e).c_str());
        return kRefused;
    }
    return kOk;
}

const Register
    reg({"glyphs",
         "-o SHEET.png",
         "every glyph code with its number, as the screen (left, magnified 3x) and the printer draw it",
         {"-o"},
         Run});

} // namespace
} // namespace nv::cli

#endif
