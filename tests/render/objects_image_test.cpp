// The page that uses every object kind drawn into the page images: where barlines, the header and
// footer and white shapes leave their pixels on the screen and on paper.
#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

#include "model/score.h"
#include "model/user_dialogs.h"
#include "raster/page_image.h"
#include "render/every_kind.h"
#include "render/headers_footers.h"
#include "render/image_support.h"

namespace nv::render {

using namespace nv::raster;
namespace {

using namespace nv::render::test;

QImage Render(Score& score, bool highRes) {
    RecordingDialogs ui;
    const PrintInfo info{"/scores/every-kind.nvl", "Saturday, 12 December 2026", "12/12/2026", "14:05"};
    return RenderPage(score, 1, highRes, Glyphs(), Palette{}, ui, &info);
}

TEST(EveryKindImage, SystemBarlineThroughTwoStaves) {
    auto score = nv::test::EveryKindScore();
    QImage screen = Render(*score, false);
    ASSERT_FALSE(screen.isNull());
    // The barline at x 200 of the braced pair: columns 199 and 200, from stave 1's top line row
    // (37) through the gap to stave 2's bottom line row (149).
    for (int y = 37; y <= 149; ++y) {
        EXPECT_TRUE(IsInk(screen, 199, y) && IsInk(screen, 200, y)) << y;
        EXPECT_FALSE(IsInk(screen, 201, y) && y > 71 && y < 117) << y;
    }
    QImage print = Render(*score, true);
    ASSERT_FALSE(print.isNull());
    const int origin = 192; // the half-inch header at 384 pixels an inch
    // Printed, a thin barline is 0.16 of a space: four of the 24 pixels a space, about 3 x 200.
    for (int y = origin + 3 * 38 - 1; y <= origin + 3 * 150 + 1; ++y) {
        EXPECT_TRUE(IsInk(print, 3 * 200 - 2, y) && IsInk(print, 3 * 200 + 1, y)) << y;
        const bool between = y > origin + 3 * 72 && y < origin + 3 * 116; // no stave line crosses
        EXPECT_FALSE(between && (IsInk(print, 3 * 200 - 3, y) || IsInk(print, 3 * 200 + 2, y))) << y;
    }
}

TEST(EveryKindImage, HeaderAndFooterOnlyOnPaper) {
    auto score = nv::test::EveryKindScore();
    QImage print = Render(*score, true);
    ASSERT_FALSE(print.isNull());
    // Header texts and line above the music; footer texts below (11 - 1.5) x 384 = 3648.
    std::set<int> rows = InkRows(print);
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](int y) { return y < 192; }));
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](int y) { return y > 3648; }));
    // The header line at y 46: 3 x 46 - 1 .. 3 x 46 + 1 across the page.
    for (int x = 3; x < 2800; x += 97) EXPECT_TRUE(IsInk(print, x, 3 * 46)) << x;
}

TEST(EveryKindImage, WhiteShapeErasesOnPaperAndShowsOnScreen) {
    auto score = nv::test::EveryKindScore();
    // The white circle of radius 9 about (462, 644), drawn after the note at 455 whose head it
    // covers.
    QImage screen = Render(*score, false);
    ASSERT_FALSE(screen.isNull());
    EXPECT_EQ(QColor(screen.pixel(462, 644)), QColor(211, 215, 170)); // Erase, 11196371
    QImage print = Render(*score, true);
    ASSERT_FALSE(print.isNull());
    const int origin = 192;
    for (int y = 3 * 638; y < 3 * 650; ++y)
        for (int x = 3 * 456; x < 3 * 468; ++x) ASSERT_FALSE(IsInk(print, x, origin + y)) << x << "," << y;
}

} // namespace
} // namespace nv::render
