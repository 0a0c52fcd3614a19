// The page images: the screen page (one pixel per unit) and the printer bitmap (three), created
// for the score's page setup and drawn with a page of the score.
#pragma once

#include <string>

#include <QImage>

#include "render/canvas.h"

namespace nv {
struct Score;
class UserDialogs;
} // namespace nv

namespace nv::render {
struct PrintInfo;
}

namespace nv::raster {

using namespace nv::render;

class GlyphSet;

// The header and footer fields of a page printed now: the file, today's date in the locale's long
// and short forms, and the time.
PrintInfo PrintInfoNow(const std::string& path);

// The screen page at the score's page setup and stave size. Refuses with messages 1033 and 1034
// when it would pass 16 MiB at this colour depth, with 938 when it cannot be allocated; a null
// image then.
QImage CreatePageImage(const Score& score, UserDialogs& ui, int bitsPerPixel = 32);
// The printer bitmap of the whole printable area, 8-bit grey; null (and 938) when it cannot be
// allocated.
QImage CreatePrintImage(const Score& score, UserDialogs& ui);

// Lays out and draws page `page` as the screen shows it, or as the printer does with `highRes`,
// the printed page with its header and footer (their fields filled from `print`, or as printed
// now when it is null). A null image when the image cannot be made (the reason told through `ui`).
QImage RenderPage(Score& score, int page, bool highRes, GlyphSet& glyphs, const Palette& palette,
                  UserDialogs& ui, const PrintInfo* print = nullptr);

} // namespace nv::raster
