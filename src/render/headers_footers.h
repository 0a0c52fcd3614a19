// The header and footer of a printed page: the texts and lines of the header stave, repeated on
// every page with the page number, file name, date and time filled in. Qt-free.
#pragma once

#include <string>

#include "render/canvas.h"

namespace nv {
struct Score;
}

namespace nv::render {

// What the fields of a printed page are filled from, besides its number.
struct PrintInfo {
    std::string path;      // the score's file with its folder
    std::string longDate;  // today in the long date format
    std::string shortDate; // and in the short one
    std::string time;      // the time in the short time format
};

// How far below the top of the printable area the footer area begins, in page units.
int FooterTop(const Score& score);

// Draws the header stave's lines and texts for printed page `page` (1 is the first page; its
// number as printed follows the score's first page number). Texts have their pieces joined and
// their fields filled in; footer texts stand relative to the top of the footer area. The canvas's
// origin must be the top of the printable area.
void DrawHeaderAndFooter(Canvas& canvas, const Score& score, int page, const PrintInfo& info);

// The header/footer page (page 0) as the screen shows it: the header stave's texts and lines in
// the navy of universal texts with their field codes as typed, a red line under the header area,
// the music area in silver, and a few lines telling what the page is for, in a face small enough
// for the narrower of the page and the screen (`screenWidth` page units).
void DrawHeaderFooterPage(Canvas& canvas, const Score& score, int screenWidth);

} // namespace nv::render
