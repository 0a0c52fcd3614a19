// Printing: the capability check, pages, copies and collation, the placement of facing pages,
// sloped lines drawn once, and what a stopped print says it left.
#include <gtest/gtest.h>

#include <filesystem>

#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

#include "image_compare.h"
#include "model/strings.h"
#include "output/print_score.h"
#include "output/printed_page.h"
#include "output_fixture.h"
#include "raster/glyph_set.h"
#include "raster/offscreen.h"
#include "raster/page_image.h"
#include "render/headers_footers.h"
#include "render/smufl.h"
#include "run_nvl.h"

namespace nv::test {
namespace {

// pdfinfo runs through the Shell helper with stderr joined to stdout, so when a file is missing or
// broken, its message shows in the failing assertion.
std::string PdfInfo(const std::string& path) {
    return Shell("pdfinfo '" + path + "' 2>&1");
}

// The "none" metrics give 8 inches of width, and the page is set to the same 8 inches. So the
// check passes with no question asked until the width or the left margin goes past the printer's
// limit.
TEST(PrintCheck, PageAgainstThePrinter) {
    const output::Tpagedata none = output::NoPrinterMetrics(); // 8 x 11 inches, 0.6 inch unprintable
    PageSetup page;
    page.Width = 8.0;
    page.Length = 11.0001;
    page.LeftM = page.TopM = page.RightM = page.BotM = 0.6;
    RecordingDialogs ui;
    // The false argument makes the questions use inches; true, as below, makes them use
    // millimetres.
    EXPECT_TRUE(output::CheckPageAgainstPrinter(page, none, false, ui));
    EXPECT_TRUE(ui.entries().empty()); // 11.0001 inches passes at a thousandth of an inch

    page.Width = 8.5;
    page.LeftM = 0.5;
    // Yes to the width question lets the check go on to the left margin, and No there makes it
    // return false. The two entries show that both were asked, in that order.
    ui.script({Answer::Yes, Answer::No});
    EXPECT_FALSE(output::CheckPageAgainstPrinter(page, none, false, ui));
    ASSERT_EQ(ui.entries().size(), 2u);
    EXPECT_EQ(ui.entries()[0].text,
              "Your page width is 8.500\", printer maximum is 8.000\".\n\nDo you wish to print anyway?");
    EXPECT_EQ(ui.entries()[1].text,
              "Your left margin is 0.500\", printer min is 0.600\".\n\nDo you wish to print anyway?");

    // In millimetres, 8.5 inches reads 215.9mm and the 8-inch maximum reads 203.2mm (8 x 25.4).
    // Answering No to the first question returns false.
    ui.clear();
    ui.script({Answer::No});
    EXPECT_FALSE(output::CheckPageAgainstPrinter(page, none, true, ui));
    EXPECT_EQ(ui.entries()[0].text,
              "Your page width is 215.9mm, printer maximum is 203.2mm.\n\nDo you wish to print anyway?");

    // A4 to a printer with Letter paper: the papers named and what is lost said in words, asked
    // as a warning, never shown as an error.
    output::Tpagedata letter = none;
    // The printer metrics count 300 to the inch, so Letter is 2550 by 3300. With zero offsets and
    // margins, the whole sheet is printable, so only the paper size can differ from the score's.
    letter.pageWidth = 8.5 * 300;
    letter.pageHeight = 11 * 300;
    letter.offsetLeft = letter.offsetTop = letter.marginRight = letter.marginBottom = 0;
    PageSetup a4;
    a4.Width = 8.27;
    a4.Length = 11.69;
    ui.clear();
    ui.script({Answer::No});
    // The A4 page is 8.27 x 11.69 inches, or 210.1 x 296.9 mm. Letter is 11 inches long, so 0.69
    // inch (17.526 mm, shown as 17.5mm) of each page would fall off the bottom.
    EXPECT_FALSE(output::CheckPageAgainstPrinter(a4, letter, true, ui));
    ASSERT_EQ(ui.entries().size(), 1u);
    EXPECT_EQ(ui.entries()[0].kind, MsgKind::Warning);
    EXPECT_EQ(ui.entries()[0].text,
              "This score's pages are A4 (210.1mm x 296.9mm), but the printer has Letter (215.9mm x 279.4mm) "
              "paper: the bottom 17.5mm of every page would not be printed.\n\nDo you wish to print anyway? "
              "Choose No to pick A4 paper in the print dialog instead, or to change the score's page with "
              "Options | Page setup.");

    // PrinterMetric reads one entry by index and converts it. Here entry 1 gives 11 inches, entry
    // 3 gives 0.6 inch as 15.24 mm, and entry 5 gives 0.6 inch as 180 pixels at 300 per inch.
    EXPECT_DOUBLE_EQ(output::PrinterMetric(none, 1, output::MetricUnit::Inches), 11.0);
    EXPECT_DOUBLE_EQ(output::PrinterMetric(none, 3, output::MetricUnit::Millimetres), 15.24);
    EXPECT_DOUBLE_EQ(output::PrinterMetric(none, 5, output::MetricUnit::Pixels), 180);
}

// PlanPrint turns a range, a copy count, collation and "driver makes copies" into passes, the page
// lists the program sends, and a count of copies left to the driver. Collated copies of several
// pages are sent by the program. Uncollated ones, or a single page, go to the driver when it can
// make them. Switch S makes the program repeat each page instead.
TEST(PrintPlan, RangesCopiesAndCollation) {
    struct Case {
        int first, last, copies;
        bool collate, driverCopies, switchS;
        std::vector<std::vector<int>> passes;
        int driver;
    } cases[] = {
        {1, 3, 2, true, true, false, {{1, 2, 3}, {1, 2, 3}}, 1},
        {3, 3, 2, true, false, false, {{3, 3}}, 1}, // one page cannot be collated
        {3, 3, 2, true, true, false, {{3}}, 2},     // so the printer makes the copies
        {1, 2, 2, false, true, false, {{1, 2}}, 2},
        {1, 2, 2, false, true, true, {{1, 1, 2, 2}}, 1}, // "S": the program repeats the pages
    };
    for (const Case& c : cases) {
        // The request is filled in field order: first, last, copies, collate, driverCopies.
        output::PrintRequest r{c.first, c.last, c.copies, c.collate, c.driverCopies};
        output::PrintSwitches s;
        s.repeatCopies = c.switchS;
        const output::PrintPlan plan = output::PlanPrint(r, s);
        EXPECT_EQ(plan.passes, c.passes) << c.first << "-" << c.last;
        EXPECT_EQ(plan.driverCopies, c.driver) << c.first << "-" << c.last;
    }
}

// Each case prints to one PDF and counts its pages. Pages 2-3 twice make 4 whether collated or
// not, the current page twice makes 2, and a two-page bitmap print makes 2.
TEST(NvlPrint, PagesCopiesAndPaper) {
    const std::string dir = TempDir("print");
    const std::string score = SavedFixture(dir);
    struct Case {
        const char* options;
        const char* pages;
    } cases[] = {
        {"", "Pages:           3"},
        {"--pages 2-3 --copies 2", "Pages:           4"},
        {"--pages 2-3 --copies 2 --uncollated", "Pages:           4"},
        {"--current 3 --copies 2", "Pages:           2"},
        {"--pages 1-2 --bitmap", "Pages:           2"},
    };
    for (const Case& c : cases) {
        const std::string out = dir + "/out.pdf";
        NvlResult r = RunNvl("print '" + score + "' -o '" + out + "' --yes " + c.options);
        ASSERT_EQ(r.exitCode, 0) << c.options << ": " << r.err;
        const std::string info = PdfInfo(out);
        EXPECT_NE(info.find(c.pages), std::string::npos) << c.options << "\n" << info;
        EXPECT_NE(info.find("612 x 792 pts"), std::string::npos) << info; // the fixture's 8.5 x 11 inches
    }
    // A range running past the last page exits with 1 and leaves no file. A copy count of 0 exits
    // with 2, a different code.
    NvlResult r = RunNvl("print '" + score + "' -o '" + dir + "/x.pdf' --pages 3-9");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(std::filesystem::exists(dir + "/x.pdf"));
    EXPECT_EQ(RunNvl("print '" + score + "' -o '" + dir + "/x.pdf' --copies 0").exitCode, 2);
    std::filesystem::remove_all(dir);
}

// With facing pages and a 1-inch gutter, the fixture's half-inch left margin stands alone on page
// 2. On page 3 it grows to 1.5 inches, so the gutter sits on the left of odd pages and the right
// of even ones.
TEST(NvlPrint, FacingPagesPutTheGutterOnTheBindingSide) {
    const std::string dir = TempDir("print-facing");
    auto score = PrintFixture();
    score->page.Facing = 1;
    score->page.GutM = 1.0;
    RecordingDialogs ui;
    ASSERT_TRUE(SaveScore(dir + "/facing.nvl", *score, ui));
    NvlResult r = RunNvl("print '" + dir + "/facing.nvl' -o '" + dir + "/facing.pdf' --bitmap --yes");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // pdftoppm writes one 300-dpi greyscale PNG per page, named p-N.png by page number.
    Shell("pdftoppm -r 300 -gray -png '" + dir + "/facing.pdf' '" + dir + "/p'");
    // The scan runs column by column, so the first dark pixel found is in the leftmost inked
    // column. A blank page gives -1.
    auto leftmostInk = [&](int page) {
        const QImage img(QString::fromStdString(dir + "/p-" + std::to_string(page) + ".png"));
        const QImage g = img.convertToFormat(QImage::Format_Grayscale8);
        for (int x = 0; x < g.width(); ++x)
            for (int y = 0; y < g.height(); ++y)
                if (g.constScanLine(y)[x] < 128) return x;
        return -1;
    };
    // The stave lines start 17 units (17 / 128 inch) into the printable area.
    const double stave = 17.0 / 128 * 300;
    EXPECT_NEAR(leftmostInk(2), 0.5 * 300 + stave, 2.0);
    EXPECT_NEAR(leftmostInk(3), 1.5 * 300 + stave, 2.0);
    std::filesystem::remove_all(dir);
}

// Whatever the stave size, a 7-inch area at 600 dpi is 4200 pixels wide. The test looks for that
// width in what nvl writes to stderr when run with switch P.
TEST(NvlPrint, TheBitmapIsSixHundredDotsPerInchWhateverTheStaveSize) {
    for (double staveSize : {0.3, 0.2}) {
        const std::string dir = TempDir("print-size");
        auto score = PrintFixture();
        score->StvSiz = staveSize;
        score->page.Width = 8.0; // a 7-inch print area between half-inch margins
        RecordingDialogs ui;
        ASSERT_TRUE(SaveScore(dir + "/s.nvl", *score, ui));
        NvlResult r = RunNvl("print '" + dir + "/s.nvl' -o '" + dir +
                             "/s.pdf' --bitmap --switches P --current 1 --yes");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.err.find("Print bitmap 4200 x "), std::string::npos) << staveSize << ": " << r.err;
        std::filesystem::remove_all(dir);
    }
}

// The printer bitmap leaves the sloped lines out and the vector pass draws exactly those; with
// switch "R" the bitmap has them and there is no vector pass.
TEST(PrintBitmap, SlopedLinesAreDrawnExactlyOnce) {
    raster::EnsureGuiApplication();
    const render::SmuflFont* font = render::SmuflFont::Shared();
    ASSERT_NE(font, nullptr);
    raster::GlyphSet glyphs(*font);
    ScoreBuilder b;
    b.system(1).at(20).clef(0).at(200).line(200, 16); // above the stave, clear of its lines
    auto score = b.build();
    const render::PrintInfo info = raster::PrintInfoNow("");
    RecordingDialogs ui;
    // A device of the printer bitmap's own resolution, paper-sized.
    const double d = output::PrinterPixelsPerInch(*score);
    auto page = [&](auto draw) {
        QImage img(static_cast<int>(score->page.Width * d), static_cast<int>(score->page.Length * d),
                   QImage::Format_Grayscale8);
        img.fill(255);
        QPainter p(&img);
        draw(p);
        p.end();
        return img;
    };
    // The middle of the line, on the paper.
    const Stave& st = score->staves[1];
    // Positions are in 1/128-inch units past the half-inch margins, then scaled by d. This is the
    // point the sloped line passes through, clear of stave lines and clef.
    const QPoint mid(static_cast<int>((0.5 + 300.0 / 128) * d),
                     static_cast<int>((0.5 + (st.Ycoord - 40 + 8) / 128.0) * d));
    // A 7 x 7 window around the point lets a line a few pixels off its expected place still count
    // as present.
    auto inkNear = [&](const QImage& img) {
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                if (qGray(img.pixel(mid + QPoint(dx, dy))) < 128) return true;
        return false;
    };
    // plain leaves the sloped lines out of the bitmap. r, with slopedInBitmap, draws them into it.
    output::PrintSwitches plain, r;
    r.slopedInBitmap = true;
    const QImage bitmap = page(
        [&](QPainter& p) { output::SendPageBitmap(p, d, d, *score, 1, glyphs, info, plain, ui, 1 << 20); });
    const QImage overlay = page([&](QPainter& p) { output::DrawVectorOverlay(p, d, *score, 1, info); });
    const QImage withR =
        page([&](QPainter& p) { output::SendPageBitmap(p, d, d, *score, 1, glyphs, info, r, ui); });
    EXPECT_FALSE(inkNear(bitmap));
    EXPECT_TRUE(inkNear(overlay));
    EXPECT_TRUE(inkNear(withR));
    // The vector pass draws nothing else: no stave lines, no clef.
    long overlayInk = 0, lineInk = 0;
    for (int y = 0; y < overlay.height(); ++y)
        for (int x = 0; x < overlay.width(); ++x) {
            const bool ink = qGray(overlay.pixel(x, y)) < 128;
            overlayInk += ink;
            lineInk += ink && qGray(bitmap.pixel(x, y)) >= 128;
        }
    EXPECT_GT(overlayInk, 0);
    EXPECT_EQ(lineInk, overlayInk);
}

TEST(PrintPlanned, ACancelledPrintSaysWhatItLeft) {
    raster::EnsureGuiApplication();
    const render::SmuflFont* font = render::SmuflFont::Shared();
    ASSERT_NE(font, nullptr);
    raster::GlyphSet glyphs(*font);
    auto score = PrintFixture();
    const std::string dir = TempDir("print-cancel");
    const std::string file = dir + "/cancelled.pdf";
    // A QPrinter writing straight to a PDF file keeps whatever pages reached it, so the cancelled
    // file holds one page.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(file));
    // page() answers true while no page has gone, so exactly one page is sent before the print
    // stops.
    class StopAfterOne : public output::PrintProgress {
    public:
        bool page(const std::string& text, int sent, int total) override { return sent < 1; }
    } progress;
    RecordingDialogs ui;
    // The plan covers pages 1-3, one copy, collated, with no driver copies.
    const output::PrintPlan plan = output::PlanPrint({1, 3, 1, true, false}, {});
    const output::PrintOutcome out =
        output::PrintPlanned(printer, *score, plan, output::PageMethod::Vector, glyphs,
                             raster::PrintInfoNow(""), {}, progress, ui, "x.nvl");
    EXPECT_TRUE(out.cancelled);
    EXPECT_EQ(out.sent, 1);
    EXPECT_TRUE(ui.saw("Printing aborted.\n\n1 of 3 pages had been sent when printing stopped.\nThe file " +
                       file + " holds the pages sent so far."));
    EXPECT_NE(PdfInfo(file).find("Pages:           1"), std::string::npos);
    std::filesystem::remove_all(dir);
}

// PrintPlannedToPdf leaves the target untouched when a print stops: "old" survives. A whole print
// replaces it, and ls -A shows that no other file is left in the folder.
TEST(PrintPlanned, APdfFileIsReplacedOnlyWhenWhole) {
    raster::EnsureGuiApplication();
    const render::SmuflFont* font = render::SmuflFont::Shared();
    ASSERT_NE(font, nullptr);
    raster::GlyphSet glyphs(*font);
    auto score = PrintFixture();
    const std::string dir = TempDir("print-safe");
    const std::string file = dir + "/old.pdf";
    auto contents = [&] { return Shell("cat '" + file + "'"); };
    Shell("printf old > '" + file + "'");
    const QPageLayout layout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF());
    const output::PrintPlan plan = output::PlanPrint({1, 3, 1, true, false}, {});
    class StopAfterOne : public output::PrintProgress {
    public:
        bool page(const std::string& text, int sent, int total) override { return sent < 1; }
    } stop;
    RecordingDialogs ui;
    output::PrintOutcome out =
        output::PrintPlannedToPdf(file, layout, *score, plan, output::PageMethod::Vector, glyphs,
                                  raster::PrintInfoNow(""), {}, stop, ui, "x.nvl");
    EXPECT_TRUE(out.cancelled);
    EXPECT_TRUE(ui.saw("Printing aborted.\n\n1 of 3 pages had been sent when printing stopped.\nThe file " +
                       file + " was left as it was."));
    EXPECT_EQ(contents(), "old");
    // A plain PrintProgress lets all three pages through, as the page count after it shows.
    output::PrintProgress all;
    out = output::PrintPlannedToPdf(file, layout, *score, plan, output::PageMethod::Bitmap, glyphs,
                                    raster::PrintInfoNow(""), {}, all, ui, "x.nvl");
    EXPECT_FALSE(out.failed || out.cancelled);
    EXPECT_NE(PdfInfo(file).find("Pages:           3"), std::string::npos);
    EXPECT_EQ(Shell("ls -A '" + dir + "'"), "old.pdf\n");
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace nv::test
