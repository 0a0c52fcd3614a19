// The page of a zoomed score window: drawn at the printer's resolution, but with the screen's own
// marks and colours, which the printer bitmap leaves out.
#include <algorithm>

#include <gtest/gtest.h>

#include "model/score.h"
#include "raster/image_canvas.h"
#include "render/fixtures.h"
#include "render/image_support.h"
#include "render/notes.h"
#include "render/page.h"

namespace nv::render {

using namespace nv::raster;
namespace {

using nv::test::ScoreBuilder;
using nv::test::StaveWriter;
using test::Glyphs;

bool hasPixel(const QImage& image, QRgb rgb) {
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0xFFFFFF) == (rgb & 0xFFFFFF)) return true;
    }
    return false;
}

TEST(ZoomedPage, KeepsTheScreensMarksAtThePrintersResolution) {
    ScoreBuilder b;
    b.system(1);
    auto score = b.build();
    StaveWriter w(*score, 1);
    int shown = w.note(100, -6, 3, 0); // a ledger line below
    int hidden = w.note(160, 0, 3, 0);
    score->staves[1].Objects[hidden].Invisible = 1;
    for (int s = 1; s <= score->Nstaves(); ++s) score->staves[s].PageNum = 1;

    Palette palette;
    QImage sharp = ImageCanvas::NewScreenImage(3 * 400, 3 * 120);
    ImageCanvas zoomed(sharp, Glyphs(), palette, ImageCanvas::HighResScreen{});
    EXPECT_EQ(zoomed.pixelsPerUnit(), 3);
    EXPECT_TRUE(zoomed.highRes());
    EXPECT_FALSE(zoomed.paperOnly());
    DrawPage(zoomed, *score, 1);
    DrawNote(zoomed, *score, 1, shown, Colour::Edit, false);
    // The focus note in the edit colour, stem and ledger line too; the invisible note in magenta.
    const ColourValue edit = palette[Colour::Edit]; // 0x00BBGGRR
    const QRgb red = qRgb(edit & 0xFF, (edit >> 8) & 0xFF, (edit >> 16) & 0xFF);
    EXPECT_TRUE(hasPixel(sharp, red));
    EXPECT_TRUE(hasPixel(sharp, qRgb(255, 0, 255)));
    // The ledger line of the focus note is red: its row beside the head holds no black.
    bool blackLedger = false;
    const int ledgerY = 3 * (54 + 24) - 1;
    for (int x = 3 * 92; x < 3 * 108; ++x)
        for (int y = ledgerY - 1; y <= ledgerY + 1; ++y)
            if ((sharp.pixel(x, y) & 0xFFFFFF) == 0) blackLedger = true;
    EXPECT_FALSE(blackLedger);
    // Nor is its stem black: about the note, black comes only in the stave lines' short rows.
    int longestBlack = 0;
    for (int x = 3 * 90; x < 3 * 115; ++x) {
        int run = 0;
        for (int y = 3 * 20; y < 3 * 90; ++y) {
            run = (sharp.pixel(x, y) & 0xFFFFFF) == 0 ? run + 1 : 0;
            longestBlack = std::max(longestBlack, run);
        }
    }
    EXPECT_LE(longestBlack, 4);

    // The printer bitmap of the same page leaves the invisible note out.
    QImage print = ImageCanvas::NewPrinterImage(3 * 400, 3 * 120);
    ImageCanvas printer(print, Glyphs(), DrawContext{});
    EXPECT_TRUE(printer.paperOnly());
    DrawPage(printer, *score, 1);
    // Only the five stave lines, three pixels each, cross the invisible note's columns.
    EXPECT_LE(test::InkRows(print, 3 * 155, 3 * 166).size(), 15u);
    EXPECT_GT(test::InkRows(print, 3 * 95, 3 * 106).size(), 30u); // the shown note is printed
}

} // namespace
} // namespace nv::render
