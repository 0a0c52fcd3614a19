// A printed page: where its printable area lies on the paper, and drawing it there as vectors.
#pragma once

#include <QImage>
#include <QPointF>
#include <QSizeF>

#include "render/svg_canvas.h"

namespace nv {
struct PageSetup;
struct Score;
class UserDialogs;
} // namespace nv

namespace nv::render {
class Canvas;
struct PrintInfo;
class SmuflFont;
} // namespace nv::render

class QPainter;

namespace nv::output {

class VectorCanvas;

// The top-left of the printable area of page `page` (1-based, as numbered in the score) in
// inches from the paper's top-left: the gutter lies on the binding side, left of odd printed
// pages (page + first page number - 1) and of every page when the score does not use facing
// pages.
QPointF PrintAreaOrigin(const Score& score, int page);
// The printable area's size in inches.
QSizeF PrintAreaSize(const PageSetup& page);
// The vector canvas's pixels per inch: three per unit, 32 / StvSiz units per inch.
double PrinterPixelsPerInch(const Score& score);

// The printer bitmap's resolution, whatever the stave size: the pictures of the printed page
// (PCX, BMP, PNG, the clipboard) and `nvl render --hires` are drawn at it.
using render::kPrinterBitmapDpi;
// Printer-bitmap pixels per page unit.
double PrinterBitmapPixelsPerUnit(const Score& score);

// The printed page as the printer bitmap: the printable area at kPrinterBitmapDpi, drawn from
// the same outlines as a PDF, 8-bit grey with every pixel ink (0, at least half covered) or paper
// (255). Null, told through `ui`, when there is no memory for it.
QImage PrinterBitmap(Score& score, int page, const render::PrintInfo& info, UserDialogs& ui);

// Lays out and draws page `page` as printed, header and footer included, on `canvas`, whose
// device is printer-bitmap pixels from the printable area's top-left.
void DrawPrintedPage(VectorCanvas& canvas, Score& score, int page, const render::PrintInfo& info);

// Draws page `page` on `painter` (whose device is a PDF writer or a printer) with
// `devicePerInch` device units per inch and (0, 0) at the paper's top-left, clipped to the
// printable area. Glyphs and text stay type.
void PaintPrintedPage(QPainter& painter, double devicePerInch, Score& score, int page,
                      const render::SmuflFont& font, const render::PrintInfo& info);

} // namespace nv::output
