// Page units on the screen page and the printer bitmap: stave line rows, the line and fill
// primitives, and the size of the page image.
#include <gtest/gtest.h>

#include "model/score.h"
#include "model/strings.h"
#include "model/user_dialogs.h"
#include "raster/image_canvas.h"
#include "raster/page_image.h"
#include "render/geometry.h"
#include "render/image_support.h"
#include "render/page.h"
#include "render/recording_canvas.h"
#include "support/score_builder.h"

namespace nv::render {

using namespace nv::raster;
namespace {

using nv::test::ScoreBuilder;
using namespace nv::render::test;

// The letter page with half-inch margins and a quarter-inch stave: 960 x 1280 screen pixels.
std::unique_ptr<Score> EmptyPage(int lines = 5, double header = 0) {
    ScoreBuilder b;
    b.system(1);
    b.score().staves[1].Lines = static_cast<uint8_t>(lines);
    b.score().page.Header = header;
    return b.build();
}

QImage Render(Score& score, bool highRes) {
    RecordingDialogs ui;
    return RenderPage(score, 1, highRes, Glyphs(), Palette{}, ui);
}

TEST(PageUnits, LetterPageAtAQuarterInchStave) {
    auto score = EmptyPage();
    EXPECT_DOUBLE_EQ(UnitsPerInch(*score), 128.0);
    EXPECT_DOUBLE_EQ(HighResPerInch(*score), 384.0);
    ImageSize screen = ScreenPageSize(score->page, score->StvSiz);
    ImageSize print = PrintPageSize(score->page, score->StvSiz);
    EXPECT_EQ(screen.width, 960);
    EXPECT_EQ(screen.height, 1280);
    EXPECT_EQ(print.width, 2880);
    EXPECT_EQ(print.height, 3840);
}

TEST(StaveLines, RowsOnScreenAndInPrint) {
    auto score = EmptyPage();
    QImage screen = Render(*score, false);
    ASSERT_FALSE(screen.isNull());
    // One pixel above each line's y: lines at 38, 46, 54, 62, 70.
    EXPECT_EQ(InkRows(screen), (std::set<int>{37, 45, 53, 61, 69}));
    EXPECT_EQ(InkColumns(screen), Range(17, 954));

    QImage print = Render(*score, true);
    ASSERT_FALSE(print.isNull());
    std::set<int> rows;
    for (int y : {38, 46, 54, 62, 70})
        for (int r = 3 * y - 1; r <= 3 * y + 1; ++r) rows.insert(r);
    EXPECT_EQ(InkRows(print), rows);
    // Only paper and ink in the printer bitmap.
    for (int y = 0; y < print.height(); y += 7)
        for (int x = 0; x < print.width(); x += 5) {
            int v = print.constScanLine(y)[x];
            ASSERT_TRUE(v == 0 || v == 255) << x << "," << y;
        }
}

TEST(StaveLines, HeaderMarginMovesPrintedRows) {
    auto plain = EmptyPage();
    auto headed = EmptyPage(5, 0.5);
    std::set<int> a = InkRows(Render(*plain, true)), b = InkRows(Render(*headed, true));
    std::set<int> shifted;
    for (int r : a) shifted.insert(r + 192);
    EXPECT_EQ(b, shifted);
}

TEST(StaveLines, OneToSixLines) {
    const struct {
        int lines;
        std::set<int> rows;
        int top, bottom; // offsets of the outer lines in spaces
    } cases[] = {
        {1, {53}, 0, 0},
        {2, {53, 61}, 0, 1},
        {3, {45, 53, 61}, -1, 1},
        {4, {45, 53, 61, 69}, -1, 2},
        {5, {37, 45, 53, 61, 69}, -2, 2},
        {6, {37, 45, 53, 61, 69, 77}, -2, 3},
    };
    for (const auto& c : cases) {
        auto score = EmptyPage(c.lines);
        EXPECT_EQ(InkRows(Render(*score, false)), c.rows) << c.lines << " lines";
        EXPECT_EQ(TopLineOffset(c.lines), c.top);
        EXPECT_EQ(BottomLineOffset(c.lines), c.bottom);
        EXPECT_EQ(TopLineY(score->staves[1]), 54 + 8 * c.top);
    }
}

TEST(StaveLines, HiddenStaveAndSmallStave) {
    auto score = EmptyPage();
    score->staves[1].Invisible = 1;
    EXPECT_TRUE(InkRows(Render(*score, false)).empty());
    score->staves[1].Invisible = 0;
    score->staves[1].SizeCode = 1;
    EXPECT_EQ(SpacingOf(score->staves[1]), 5);
    EXPECT_EQ(HalfSpacingOf(score->staves[1]), 2);
    EXPECT_EQ(DoubleSpacingOf(score->staves[1]), 10);
    EXPECT_EQ(InkRows(Render(*score, false)), (std::set<int>{43, 48, 53, 58, 63}));
    // Object positions are kept in normal geometry and drawn at 5/8 of their distance.
    EXPECT_EQ(StaveY(score->staves[1], 54 - 16), 44);
    EXPECT_EQ(StaveY(score->staves[1], 54 + 12), 62); // 7.5 rounds away from zero
}

// A canvas over a small image of each kind, for the primitives.
struct Surfaces {
    QImage screen = ImageCanvas::NewScreenImage(120, 80);
    QImage print = ImageCanvas::NewPrinterImage(360, 240);
    ImageCanvas sc{screen, Glyphs(), Palette{}};
    ImageCanvas pc{print, Glyphs(), DrawContext{}};
    Surfaces() {
        sc.clear(Colour::Paper);
        pc.clear(Colour::Paper);
    }
};

TEST(Lines, HairlinesAndThickLinesInPrint) {
    {
        Surfaces s;
        DrawLine(s.pc, 20, 10, 20, 30, -1, Colour::Ink, false);
        EXPECT_EQ(InkColumns(s.print), Range(60, 62)); // exactly three pixels wide
    }
    const struct {
        int thickness;
        std::set<int> rows;
    } horizontal[] = {{1, Range(60, 62)}, {2, Range(57, 62)}, {3, Range(57, 65)}};
    for (const auto& c : horizontal) {
        Surfaces s;
        DrawLine(s.pc, 10, 20, 40, 20, c.thickness, Colour::Ink, false);
        EXPECT_EQ(InkRows(s.print), c.rows) << "thickness " << c.thickness;
        EXPECT_EQ(InkColumns(s.print), Range(30, 119));
    }
}

TEST(Lines, ScreenWidthsAndEnds) {
    {
        Surfaces s;
        DrawLine(s.sc, 10, 20, 40, 20, 1, Colour::Ink, false);
        EXPECT_EQ(InkRows(s.screen), (std::set<int>{20}));
        EXPECT_EQ(InkColumns(s.screen), Range(10, 39)); // the end point is not painted
    }
    {
        Surfaces s; // wider than two pixels: parallel lines with square ends
        DrawLine(s.sc, 10, 20, 40, 20, 4, Colour::Ink, false);
        EXPECT_EQ(InkRows(s.screen), Range(18, 21));
        EXPECT_EQ(InkColumns(s.screen), Range(10, 39));
    }
    {
        Surfaces s;
        DrawLine(s.sc, 10, 20, 10, 20, 3, Colour::Ink, false);
        EXPECT_TRUE(InkRows(s.screen).empty());
    }
}

TEST(Lines, FillInkGrowsAPointToThreePixels) {
    Surfaces s;
    FillInk(s.pc, 30, 40, 30, 40);
    EXPECT_EQ(InkColumns(s.print), Range(30, 32));
    EXPECT_EQ(InkRows(s.print), Range(39, 41));
    DrawContext exact;
    exact.exactFillInk = true;
    QImage img = ImageCanvas::NewPrinterImage(60, 60);
    ImageCanvas k(img, Glyphs(), exact);
    k.clear(Colour::Paper);
    FillInk(k, 30, 40, 30, 40);
    EXPECT_EQ(InkColumns(img), Range(31, 32));
    EXPECT_EQ(InkRows(img), Range(40, 41));
}

TEST(Colours, OnlyInkReachesThePrinter) {
    Surfaces s;
    DrawLine(s.pc, 10, 10, 50, 10, 1, Colour::Line, false);
    DrawLine(s.pc, 10, 12, 50, 40, 1, Colour::Selecting, false);
    s.pc.fillRect(5, 5, 30, 30, Colour::Block, false);
    EXPECT_TRUE(InkRows(s.print).empty());
    // The same on the screen is drawn in the role's colour.
    DrawLine(s.sc, 10, 10, 50, 10, 1, Colour::Line, false);
    EXPECT_EQ(s.screen.pixel(20, 10) & 0xFFFFFF, 0x008000u); // green: 32768 stored as 0x00BBGGRR
    Palette p;
    p.set(Colour::Ink, 255); // red ink
    ImageCanvas red(s.screen, Glyphs(), p);
    DrawLine(red, 10, 30, 50, 30, 1, Colour::Ink, false);
    EXPECT_EQ(s.screen.pixel(20, 30) & 0xFFFFFF, 0xFF0000u);
    EXPECT_STREQ(Palette::settingsKey(Colour::Virtualstem), "Virtualstem");
    EXPECT_EQ(Palette::defaultValue(Colour::Erase), 11196371u);
}

TEST(Colours, SlopedLinesFollowTheContext) {
    Surfaces s;
    s.pc.setSlopedLinesEnabled(false);
    DrawLine(s.pc, 10, 10, 50, 40, 1, Colour::Ink, false);
    EXPECT_TRUE(InkRows(s.print).empty());
    s.pc.setSlopedLinesEnabled(true);
    DrawLine(s.pc, 10, 10, 50, 40, 1, Colour::Ink, false);
    EXPECT_FALSE(InkRows(s.print).empty());
}

TEST(Xor, TwiceRestoresThePage) {
    auto score = EmptyPage();
    QImage page = Render(*score, false);
    const QImage before = page.copy();
    ImageCanvas c(page, Glyphs(), Palette{});
    for (int pass = 0; pass < 2; ++pass) {
        DrawLine(c, 30, 20, 200, 70, 1, Colour::Line, true);
        DrawLine(c, 30, 54, 300, 54, 3, Colour::Edit, true);
        PointF quad[4] = {{40, 30}, {90, 40}, {90, 44}, {40, 34}};
        c.polygon(quad, 4, Colour::Selecting, true);
        c.glyph({3, 60, 54, false, 1.0}, Colour::Selecting, true);
        c.glyph({52, 90, 54, true, 1.0}, Colour::Putative, true);
        if (pass == 0) {
            EXPECT_NE(page, before);
        }
    }
    EXPECT_EQ(page, before);
}

TEST(PageImage, SixteenMebibyteLimit) {
    EXPECT_TRUE(PageImageFits({4096, 4096}, 8));  // 16,777,216 bytes
    EXPECT_FALSE(PageImageFits({24929, 673}, 8)); // 16,777,217 bytes
    EXPECT_TRUE(PageImageFits({2048, 2048}, 32));
    EXPECT_FALSE(PageImageFits({2048, 2049}, 32));
    EXPECT_FALSE(PageImageFits({0, 100}, 32));

    PageSetup page; // letter, half-inch margins: 7.5 x 10 inches of music
    RecordingDialogs ui;
    EXPECT_TRUE(CheckPageImageSize(page, 0.1354, 32, ui));
    EXPECT_TRUE(ui.entries().empty());
    EXPECT_FALSE(CheckPageImageSize(page, 0.1353, 32, ui));
    ASSERT_EQ(ui.entries().size(), 2u);
    EXPECT_EQ(
        ui.entries()[0].text,
        "You have run up against a Windows limitation. With this page size and a colour depth of True "
        "Colour (32 bits per pixel) you cannot have a stave size less than 0.136\" ( 3.45mm). You could do "
        "one of the following:");
    EXPECT_EQ(ui.entries()[1].text, MessageText(msg::PageImageRemedies));
    EXPECT_TRUE(PageImageFits(ScreenPageSize(page, SmallestFittingStaveSize(page, 32)), 32));
    EXPECT_FALSE(PageImageFits(ScreenPageSize(page, SmallestFittingStaveSize(page, 32) - 0.001), 32));
}

TEST(PageImage, RefusedPageDrawsNothing) {
    auto score = EmptyPage();
    score->StvSiz = 0.1;
    RecordingDialogs ui;
    EXPECT_TRUE(CreatePageImage(*score, ui).isNull());
    EXPECT_EQ(ui.entries().size(), 2u);
    EXPECT_TRUE(RenderPage(*score, 1, false, Glyphs(), Palette{}, ui).isNull());
}

TEST(Arithmetic, MulDivRoundsHalvesAwayFromZero) {
    EXPECT_EQ(MulDiv(7, 47, 94), 4); // 3.5
    EXPECT_EQ(MulDiv(-7, 47, 94), -4);
    EXPECT_EQ(MulDiv(12, 5, 8), 8); // 7.5
    EXPECT_EQ(MulDiv(5, 1, 0), 0);
}

} // namespace
} // namespace nv::render
