// Page pictures: PCX, BMP and PNG of the same pixels as outside decoders read them, SVG that
// librsvg rasterises to the printed page, the clipboard, and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include "image_compare.h"
#include "output/picture.h"
#include "output/printed_page.h"
#include "output_fixture.h"
#include "render/glyph_set.h"
#include "render/headers_footers.h"
#include "render/offscreen.h"
#include "render/page_image.h"
#include "render/smufl.h"
#include "run_nvl.h"

namespace nv::test {
namespace {

QImage Grey(const std::string& path) {
    return QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_Grayscale8);
}

long DifferentPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return -1;
    long n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += (a.constScanLine(y)[x] < 128) != (b.constScanLine(y)[x] < 128);
    return n;
}

// ImageMagick's converter, by the name Debian installs it under.
std::string ImageMagick() {
    for (const char* p : {"/usr/bin/convert-im6.q16", "/usr/bin/magick", "/usr/bin/convert"})
        if (std::filesystem::exists(p)) return p;
    return "convert";
}

TEST(PagePicture, PcxBmpAndPngHoldTheSamePixels) {
    const std::string dir = TempDir("picture");
    const std::string score = SavedFixture(dir);
    for (const char* ext : {"pcx", "bmp"}) {
        NvlResult r = RunNvl("render '" + score + "' -o '" + dir + "/page." + ext + "' --page 2");
        ASSERT_EQ(r.exitCode, 0) << ext << ": " << r.err;
        int code = 0;
        Shell(ImageMagick() + " '" + dir + "/page." + ext + "' '" + dir + "/" + ext + ".png'", &code);
        ASSERT_EQ(code, 0) << "ImageMagick could not read the " << ext;
    }
    NvlResult r = RunNvl("render '" + score + "' -o '" + dir + "/page.png' --page 2 --hires");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const QImage png = Grey(dir + "/page.png"), pcx = Grey(dir + "/pcx.png"), bmp = Grey(dir + "/bmp.png");
    ASSERT_FALSE(png.isNull());
    EXPECT_EQ(DifferentPixels(pcx, png), 0);
    EXPECT_EQ(DifferentPixels(bmp, png), 0);

    std::ifstream in(dir + "/page.pcx", std::ios::binary);
    unsigned char head[4] = {};
    in.read(reinterpret_cast<char*>(head), 4);
    EXPECT_EQ(head[0], 0x0A); // ZSoft
    EXPECT_EQ(head[1], 5);    // version
    EXPECT_EQ(head[2], 1);    // run-length encoded
    EXPECT_EQ(head[3], 1);    // one bit per pixel
    std::filesystem::remove_all(dir);
}

TEST(PagePicture, SvgIsThePrintedPageAsOutlines) {
    const std::string dir = TempDir("picture-svg");
    const std::string score = SavedFixture(dir);
    ASSERT_EQ(RunNvl("render '" + score + "' -o '" + dir + "/page.svg'").exitCode, 0);
    ASSERT_EQ(RunNvl("render '" + score + "' -o '" + dir + "/page.png' --hires").exitCode, 0);
    const QImage png = Grey(dir + "/page.png");
    int code = 0;
    Shell("rsvg-convert -b white -w " + std::to_string(png.width()) + " -h " + std::to_string(png.height()) +
              " '" + dir + "/page.svg' -o '" + dir + "/svg.png'",
          &code);
    ASSERT_EQ(code, 0);
    const InkMatch m = CompareInk(png, Grey(dir + "/svg.png"), 2);
    EXPECT_GT(m.inkA, 10000);
    EXPECT_LT(m.strayFraction(), 0.01)
        << m.strayA << " + " << m.strayB << " stray of " << m.inkA << " + " << m.inkB;
    // Glyphs and text are outlines: the file names no font.
    std::ifstream in(dir + "/page.svg");
    const std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(svg.find("<text"), std::string::npos);
    EXPECT_EQ(svg.find("font"), std::string::npos);
    std::filesystem::remove_all(dir);
}

TEST(PagePicture, ABoxIsTheSamePieceOfPageAsBitmapAndAsOutlines) {
    // The box is given in the 600-dpi bitmap's pixels for SVG as well.
    const std::string dir = TempDir("picture-box");
    const std::string score = SavedFixture(dir);
    const std::string box = " --box 600,300,1200,600";
    ASSERT_EQ(RunNvl("render '" + score + "' -o '" + dir + "/box.bmp'" + box).exitCode, 0);
    ASSERT_EQ(RunNvl("render '" + score + "' -o '" + dir + "/box.svg'" + box).exitCode, 0);
    int code = 0;
    Shell("rsvg-convert -b white -w 1200 -h 600 '" + dir + "/box.svg' -o '" + dir + "/svg.png'", &code);
    ASSERT_EQ(code, 0);
    const QImage bmp = Grey(dir + "/box.bmp");
    ASSERT_EQ(bmp.size(), QSize(1200, 600));
    const InkMatch m = CompareInk(bmp, Grey(dir + "/svg.png"), 2);
    EXPECT_GT(m.inkA, 1000);
    EXPECT_LT(m.strayFraction(), 0.01)
        << m.strayA << " + " << m.strayB << " stray of " << m.inkA << " + " << m.inkB;
    std::filesystem::remove_all(dir);
}

TEST(PagePicture, RefusalsWriteNothing) {
    const std::string dir = TempDir("picture-refusals");
    const std::string score = SavedFixture(dir);
    NvlResult r = RunNvl("render '" + score + "' -o '" + dir + "/box.pcx' --box 10,10,0,50");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("The box to be output has no thickness. File not saved."), std::string::npos)
        << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir + "/box.pcx"));
    // A target that cannot be written is refused, as by every command, before the page is drawn.
    r = RunNvl("render '" + score + "' -o '" + dir + "/no/such/folder/page.bmp'");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("its folder does not exist"), std::string::npos) << r.err;
    // A box is cut from the page.
    r = RunNvl("render '" + score + "' -o '" + dir + "/box.bmp' --box 100,200,300,120");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(QImage(QString::fromStdString(dir + "/box.bmp")).size(), QSize(300, 120));
    std::filesystem::remove_all(dir);
}

TEST(PagePicture, TheClipboardHoldsThePage) {
    render::EnsureGuiApplication();
    const render::SmuflFont* font = render::SmuflFont::Shared();
    ASSERT_NE(font, nullptr);
    render::GlyphSet glyphs(*font);
    auto score = PrintFixture();
    RecordingDialogs ui;
    const render::PrintInfo info = render::PrintInfoNow("");
    ASSERT_TRUE(output::CopyPagePicture(*score, 1, std::nullopt, glyphs, info, ui));
    const QImage held = QGuiApplication::clipboard()->image();
    const QImage page = output::PagePicture(*score, 1, std::nullopt, glyphs, info, ui);
    ASSERT_FALSE(held.isNull());
    EXPECT_EQ(held.size(), page.size());
    EXPECT_EQ(DifferentPixels(held.convertToFormat(QImage::Format_Grayscale8),
                              page.convertToFormat(QImage::Format_Grayscale8)),
              0);
}

TEST(PagePicture, SixHundredDotsPerInchWhateverTheStaveSize) {
    render::EnsureGuiApplication();
    const render::SmuflFont* font = render::SmuflFont::Shared();
    ASSERT_NE(font, nullptr);
    render::GlyphSet glyphs(*font);
    const render::PrintInfo info = render::PrintInfoNow("");
    long ink[3] = {};
    const double sizes[] = {0.15, 0.25, 0.4};
    for (int i = 0; i < 3; ++i) {
        auto score = PrintFixture();
        score->StvSiz = sizes[i];
        RecordingDialogs ui;
        const QImage page = output::PagePicture(*score, 1, std::nullopt, glyphs, info, ui);
        ASSERT_FALSE(page.isNull()) << sizes[i];
        const QSizeF area = output::PrintAreaSize(score->page);
        EXPECT_EQ(page.width(), std::lround(area.width() * 600)) << sizes[i];
        EXPECT_EQ(page.height(), std::lround(area.height() * 600)) << sizes[i];
        EXPECT_EQ(std::lround(page.dotsPerMeterX() * 0.0254), 600);
        const QImage grey = page.convertToFormat(QImage::Format_Grayscale8);
        for (int y = 0; y < grey.height(); ++y)
            for (int x = 0; x < grey.width(); ++x) ink[i] += grey.constScanLine(y)[x] < 128;
    }
    // The same music drawn larger on the same pixels: more ink as the staves grow.
    EXPECT_LT(ink[0], ink[1]);
    EXPECT_LT(ink[1], ink[2]);
}

} // namespace
} // namespace nv::test
