// The measuring canvas: what a note covers, for erasing and hit-testing.
#include <gtest/gtest.h>

#include "model/score.h"
#include "render/bounds_canvas.h"
#include "render/fixtures.h"
#include "render/glyph_metrics.h"
#include "render/glyph_table.h"
#include "render/notes.h"
#include "render/smufl.h"
#include "render/symbols.h"

namespace nv::render {
namespace {

TEST(Bounds, ANoteWithItsStemFlagAndDot) {
    nv::test::ScoreBuilder b;
    b.system(1);
    auto score = b.build();
    nv::test::StaveWriter w(*score, 1);
    int k = w.note(100, 0, 4, 0, 1);
    BravuraMetrics metrics(*SmuflFont::Shared());
    BoundsCanvas canvas(&metrics);
    DrawNote(canvas, *score, 1, k, Colour::Ink, false);
    BoundsCanvas::Rect r = canvas.bounds();
    EXPECT_LE(r.top, 27);    // the stem end (not painted itself), and the flag beside it
    EXPECT_GE(r.bottom, 57); // the head's lower half
    EXPECT_LE(r.left, 97);   // the head's left edge
    EXPECT_GE(r.right, 114); // the flag and the dot after it
    EXPECT_LE(r.right, 124);
    canvas.reset();
    EXPECT_TRUE(canvas.bounds().empty());
    // A squeezed glyph covers less; a blank one nothing.
    DrawSymbol(canvas, 28, 100, 54, Colour::Ink, false, false, 0.5);
    const double squeezed = canvas.bounds().bottom - canvas.bounds().top;
    canvas.reset();
    DrawSymbol(canvas, 28, 100, 54, Colour::Ink, false, false);
    EXPECT_NEAR(squeezed, (canvas.bounds().bottom - canvas.bounds().top) / 2, 0.5);
    canvas.reset();
    DrawSymbol(canvas, glyph::NOTHING, 100, 54, Colour::Ink, false, false);
    EXPECT_TRUE(canvas.bounds().empty());
}

} // namespace
} // namespace nv::render
