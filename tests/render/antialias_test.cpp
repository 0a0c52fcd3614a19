// The screen page is anti-aliased: the edges of glyphs, ties and text blend into the paper, marks
// drawn again in a colour cover what they mark, and XOR marks still undo themselves.
#include <algorithm>

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

#include "model/score.h"
#include "model/user_dialogs.h"
#include "raster/image_canvas.h"
#include "raster/page_image.h"
#include "render/fixtures.h"
#include "render/image_support.h"
#include "render/notes.h"
#include "render/page.h"
#include "render/ties.h"

namespace nv::render {

using namespace nv::raster;
namespace {

using namespace nv::render::test;

// Pixels of the image by how they are painted: paper, ink, or grey between (an edge blended).
struct Shades {
    long paper = 0, ink = 0, grey = 0, other = 0;
};
Shades Count(const QImage& img) {
    Shades s;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            const int r = qRed(p), g = qGreen(p), b = qBlue(p);
            if (r != g || g != b)
                ++s.other;
            else if (r == 255)
                ++s.paper;
            else if (r == 0)
                ++s.ink;
            else
                ++s.grey;
        }
    return s;
}

QImage White(int w, int h) {
    QImage img = ImageCanvas::NewScreenImage(w, h);
    img.fill(Qt::white);
    return img;
}

TEST(ScreenPage, EdgesAreBlendedIntoThePaper) {
    auto score = nv::test::SampleScore();
    RecordingDialogs ui;
    const QImage page = RenderPage(*score, 1, false, Glyphs(), Palette{}, ui, nullptr);
    ASSERT_FALSE(page.isNull());
    const Shades s = Count(page);
    EXPECT_GT(s.ink, 1000);
    // Every glyph, tie and text has a soft edge (drawn one bit a pixel, none was grey); the stave
    // lines, stems and barlines are whole pixels and most of the ink.
    EXPECT_GT(s.grey, s.ink / 10) << s.ink << " ink, " << s.grey << " grey";
}

TEST(ScreenPage, ATieIsOneUnbrokenStroke) {
    // A long flat tie, a fifth of a space thick at most: drawn one bit a pixel it broke into
    // dashes; blended, every column along it holds some of its ink.
    QImage img = White(200, 60);
    ImageCanvas canvas(img, Glyphs(), Palette{});
    DrawTieCurve(canvas, {20, 20}, {180, 20}, 6, false, 1.0, Colour::Ink, false);
    for (int x = 22; x < 178; ++x) {
        int darkest = 255;
        for (int y = 0; y < img.height(); ++y) darkest = std::min(darkest, qGray(img.pixel(x, y)));
        EXPECT_LT(darkest, 160) << "column " << x;
    }
}

TEST(ScreenPage, AMarkInColourCoversWhatItMarks) {
    // The focus is the object drawn again in its colour over the ink: the head's solid pixels
    // turn wholly red.
    auto score = nv::test::SampleScore();
    QImage img = White(960, 400);
    ImageCanvas canvas(img, Glyphs(), Palette{});
    DrawObject(canvas, *score, 1, 2, Colour::Ink, false);
    const QImage inked = img.copy();
    DrawObject(canvas, *score, 1, 2, Colour::Edit, false);
    long wasInk = 0, nowRed = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((inked.pixel(x, y) & 0xFFFFFF) == 0) {
                ++wasInk;
                nowRed += (img.pixel(x, y) & 0xFFFFFF) == 0xFF0000;
            }
    ASSERT_GT(wasInk, 10);
    EXPECT_EQ(nowRed, wasInk);
}

TEST(ScreenPage, XorMarksUndoThemselves) {
    auto score = nv::test::SampleScore();
    RecordingDialogs ui;
    QImage page = RenderPage(*score, 1, false, Glyphs(), Palette{}, ui, nullptr);
    ASSERT_FALSE(page.isNull());
    const QImage before = page.copy();
    ImageCanvas canvas(page, Glyphs(), Palette{});
    const Stave& st = score->staves[1];
    for (int pass = 0; pass < 2; ++pass)
        for (int k = 1; k <= st.Nobjec && k < kSlots; ++k)
            DrawObject(canvas, *score, 1, k, Colour::Selecting, true);
    EXPECT_TRUE(page == before);
    // And in between, the marks changed the page.
    for (int k = 1; k <= st.Nobjec && k < kSlots; ++k)
        DrawObject(canvas, *score, 1, k, Colour::Selecting, true);
    EXPECT_FALSE(page == before);
}

} // namespace
} // namespace nv::render
