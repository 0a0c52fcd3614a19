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
#include "raster/glyph_set.h"
#include "raster/offscreen.h"
#include "raster/page_image.h"
#include "render/headers_footers.h"
#include "render/smufl.h"
#include "run_nvl.h"
#include "support/score_builder.h"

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

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The letters of the text element at `at`, without its runs' tags.
std::string TextOf(const std::string& svg, size_t at) {
    std::string letters;
    if (at == std::string::npos) return letters;
    const size_t end = svg.find("</text>", at);
    bool inTag = false;
    for (size_t i = svg.find('>', at) + 1; i < end; ++i) {
        if (svg[i] == '<' || svg[i] == '>')
            inTag = svg[i] == '<';
        else if (!inTag)
            letters += svg[i];
    }
    return letters;
}

// The SVG page, rasterised by a reader (rsvg-convert) at the printer bitmap's size, against the
// printer bitmap of the same page.
void SvgBesideHires(const std::string& score, const std::string& dir, InkMatch& m) {
    ASSERT_EQ(RunNvl("render '" + score + "' -o '" + dir + "/page.svg'").exitCode, 0);
    ASSERT_EQ(RunNvl("render '" + score + "' -o '" + dir + "/page.png' --hires").exitCode, 0);
    const QImage png = Grey(dir + "/page.png");
    int code = 0;
    Shell("rsvg-convert -b white -w " + std::to_string(png.width()) + " -h " + std::to_string(png.height()) +
              " '" + dir + "/page.svg' -o '" + dir + "/svg.png'",
          &code);
    ASSERT_EQ(code, 0);
    m = CompareInk(png, Grey(dir + "/svg.png"), 2);
}

TEST(PagePicture, SvgIsThePrintedPage) {
    const std::string dir = TempDir("picture-svg");
    const std::string score = SavedFixture(dir);
    InkMatch m;
    ASSERT_NO_FATAL_FAILURE(SvgBesideHires(score, dir, m));
    EXPECT_GT(m.inkA, 10000);
    EXPECT_LT(m.strayFraction(), 0.01)
        << m.strayA << " + " << m.strayB << " stray of " << m.inkA << " + " << m.inkB;
    // The music glyphs are outlines, defined once and used where they stand: the file names no
    // music font. The title is text in the Liberation face the score's Times New Roman maps to.
    const std::string svg = Slurp(dir + "/page.svg");
    EXPECT_EQ(svg.find("Bravura"), std::string::npos);
    EXPECT_NE(svg.find("<use xlink:href=\"#gE0A4\""), std::string::npos); // a black notehead
    EXPECT_NE(svg.find("font-family=\"Liberation Serif\""), std::string::npos);
    EXPECT_EQ(TextOf(svg, svg.find("<text")), "Minuet in G");
    int code = 0;
    Shell("xmllint --noout '" + dir + "/page.svg'", &code);
    EXPECT_EQ(code, 0) << "xmllint could not parse the SVG";
    std::filesystem::remove_all(dir);
}

// nvl draws the SVG page itself, without nvl-draw and its Qt libraries: a copy of nvl alone draws
// it. What its font tables cannot answer as the printer would (a face they do not hold, the
// locale's date in a header) it hands to nvl-draw, which that copy has not. nvl-draw draws the same
// bytes.
TEST(PagePicture, NvlDrawsTheSvgPageWithoutItsDrawingHelper) {
    const std::string dir = TempDir("picture-svg-alone");
    const std::string build = NOTAVEL_BUILD_DIR;
    std::filesystem::copy_file(build + "/src/cli/nvl", dir + "/nvl");
    std::filesystem::permissions(dir + "/nvl", std::filesystem::perms::owner_all);
    struct Case {
        const char* name;
        std::string header; // a header text
        const char* face;   // the texts' face
        bool here;
    };
    const Case cases[] = {
        {"plain", "", "Times New Roman", true},
        {"a page number in the header", "Page @P", "Arial", true},
        {"another face", "", "DejaVu Sans", false},
        {"a date in the header", "Printed @D", "Times New Roman", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScoreBuilder b;
        b.system(1);
        b.onStave(1).at(20).clef(0).note(2, 4).note(3, 4).barline();
        b.at(200).text("Minuet in G");
        if (!c.header.empty()) b.onStave(0).at(100).text(c.header);
        auto score = b.build();
        score->fonts[1].Name = c.face;
        RecordingDialogs ui;
        ASSERT_TRUE(SaveScore(dir + "/in.nvl", *score, ui));
        const std::string alone =
            "'" + dir + "/nvl' render '" + dir + "/in.nvl' -o '" + dir + "/alone.svg' 2>&1";
        int code = 0;
        const std::string said = Shell(alone, &code);
        if (!c.here) {
            EXPECT_NE(code, 0);
            EXPECT_NE(said.find("nvl-draw could not be run"), std::string::npos) << said;
            EXPECT_FALSE(std::filesystem::exists(dir + "/alone.svg"));
            continue;
        }
        ASSERT_EQ(code, 0) << said;
        ASSERT_EQ(
            Shell("'" + build + "/src/cli/nvl-draw' render '" + dir + "/in.nvl' -o '" + dir + "/helper.svg'",
                  &code),
            "");
        ASSERT_EQ(code, 0);
        EXPECT_EQ(Slurp(dir + "/alone.svg"), Slurp(dir + "/helper.svg"));
        std::filesystem::remove(dir + "/alone.svg");
    }
    // A picture of pixels is nvl-draw's.
    int code = 0;
    Shell("'" + dir + "/nvl' render '" + dir + "/in.nvl' -o '" + dir + "/p.png' 2>/dev/null", &code);
    EXPECT_NE(code, 0);
    std::filesystem::remove_all(dir);
}

// Texts stand where the printer sets them: in each face and style the tables hold, squeezed on
// a small stave, and in the fixed pitch of the mono face, whose letters a reader spaces
// differently from the printer's hinted advances. A page of texts alone, so that their ink is
// what is compared.
TEST(PagePicture, SvgTextsStandWhereThePrinterSetsThem) {
    const std::string dir = TempDir("picture-svg-texts");
    ScoreBuilder b;
    b.system(2);
    b.onStave(1).at(20).text("Allegro moderato, with the pedal held to the bar's end");
    b.onStave(2).at(20).text("a squeezed text on the small stave, to the right");
    b.onStave(1).at(20).text("AVATAR Wo To: fixed pitch, and the letters kerned", 2);
    auto score = b.build();
    score->staves[2].SizeCode = 1;
    score->fonts[1].Name = "Times New Roman";
    score->fonts[2] = score->fonts[1];
    score->fonts[2].Name = "Courier New";
    score->fonts.setUsed(2);
    RecordingDialogs ui;
    ASSERT_TRUE(SaveScore(dir + "/texts.nvl", *score, ui));
    InkMatch m;
    ASSERT_NO_FATAL_FAILURE(SvgBesideHires(dir + "/texts.nvl", dir, m));
    EXPECT_GT(m.inkA, 5000);
    EXPECT_LT(m.strayFraction(), 0.001) // the stave lines are most of the ink: a text off by pixels shows
        << m.strayA << " + " << m.strayB << " stray of " << m.inkA << " + " << m.inkB;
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
    raster::EnsureGuiApplication();
    const render::SmuflFont* font = render::SmuflFont::Shared();
    ASSERT_NE(font, nullptr);
    raster::GlyphSet glyphs(*font);
    auto score = PrintFixture();
    RecordingDialogs ui;
    const render::PrintInfo info = raster::PrintInfoNow("");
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
    raster::EnsureGuiApplication();
    const render::SmuflFont* font = render::SmuflFont::Shared();
    ASSERT_NE(font, nullptr);
    raster::GlyphSet glyphs(*font);
    const render::PrintInfo info = raster::PrintInfoNow("");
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
