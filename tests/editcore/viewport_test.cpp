// The scrolling that keeps a point of the page in view.
#include <gtest/gtest.h>

#include "editcore/viewport.h"

namespace nv::editcore {
namespace {

Viewport View() {
    Viewport v;
    v.imageLeft = 10;
    v.imageTop = 20;
    v.contentWidth = 1000;
    v.viewWidth = 500;
    v.viewHeight = 400;
    v.scrollX = 0;
    v.scrollY = 300;
    v.maxScrollX = 500;
    v.maxScrollY = 700;
    return v;
}

TEST(KeepVisible, ScrollsInStepsUntilTheMarginsHold) {
    struct {
        PagePoint p;
        int step;
        int scrollX, scrollY;
    } cases[] = {
        {{100, 400}, 10, 0, 300},  // inside: nothing
        {{100, 320}, 10, 0, 290},  // 40 below the top: up until 50
        {{100, 20}, 7, 0, 0},      // above: up to the top, where scrolling stops
        {{100, 700}, 10, 0, 370},  // 720 in content must sit 50 above the bottom
        {{100, 2000}, 10, 0, 700}, // beyond the end: as far as it goes
        {{495, 400}, 10, 30, 300}, // sideways with a 20-pixel margin
        {{495, 400}, 0, 25, 300},  // a step below 1 counts as 1
    };
    for (const auto& c : cases) {
        ScrollResult r = KeepVisible(View(), c.p, c.step);
        EXPECT_EQ(r.scrollX, c.scrollX) << c.p.x << "," << c.p.y;
        EXPECT_EQ(r.scrollY, c.scrollY) << c.p.x << "," << c.p.y;
        EXPECT_EQ(r.dy, c.scrollY - 300);
    }
}

TEST(KeepVisible, APageNarrowerThanTheViewNeverScrollsSideways) {
    Viewport v = View();
    v.contentWidth = 400;
    EXPECT_EQ(KeepVisible(v, {495, 400}, 10).scrollX, 0);
}

TEST(KeepVisible, SuppressedWhileTheWindowIsNarrow) {
    Viewport v = View();
    v.suppressed = true;
    EXPECT_FALSE(KeepVisible(v, {100, 20}, 10).moved());
}

TEST(KeepVisible, ImagePlacement) {
    EXPECT_EQ(ImageLeftFor(600, 1000), 200);
    EXPECT_EQ(ImageLeftFor(1000, 600), 10);
}

TEST(Zoom, StepsStayBetweenFiftyAndFourHundred) {
    EXPECT_EQ(ZoomIn(100), 125);
    EXPECT_EQ(ZoomIn(300), 400);
    EXPECT_EQ(ZoomIn(400), 400);
    EXPECT_EQ(ZoomOut(100), 75);
    EXPECT_EQ(ZoomOut(50), 50);
    EXPECT_EQ(ZoomOut(110), 100); // a zoom between steps goes to the step below
    EXPECT_EQ(ClampZoom(10), 50);
    EXPECT_EQ(ClampZoom(1000), 400);
}

TEST(Zoom, ThePointerMapsBackToThePageUnitItShows) {
    // Every pixel of a unit maps back to it, at every zoom of 100 % and above.
    for (int zoom : {100, 125, 150, 200, 250, 300, 400})
        for (int unit : {-3, 0, 1, 7, 45, 333}) {
            const int first = PageToPixel(unit, zoom), next = PageToPixel(unit + 1, zoom);
            for (int px = first; px < next; ++px) {
                PagePoint p = PixelToPage(px, px, zoom);
                EXPECT_EQ(p.x, unit) << "zoom " << zoom << " pixel " << px;
            }
        }
    // Below 100 % a pixel covers more than a unit: the unit at its centre.
    EXPECT_EQ(PixelToPage(10, 0, 50).x, 21);
    EXPECT_EQ(PixelToPage(0, 0, 50).x, 1);
    EXPECT_EQ(PixelToPage(15, 15, 100).y, 15);
    EXPECT_EQ(PageToPixel(80, 200), 160);
}

TEST(KeepVisible, MeasuresThePointAtTheZoom) {
    Viewport v = View();
    v.zoom = 200;
    // Page y 200 is 420 pixels down the content: 50 above the bottom of the view is 650.
    ScrollResult r = KeepVisible(v, {100, 200}, 10);
    EXPECT_EQ(r.scrollY, 300);
    r = KeepVisible(v, {100, 350}, 10);
    EXPECT_EQ(r.scrollY, 370); // 20 + 700 must sit 50 above the bottom: 370 + 400 - 50 = 720
}

} // namespace
} // namespace nv::editcore
