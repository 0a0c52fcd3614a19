#include "editcore/viewport.h"

#include <algorithm>

namespace nv::editcore {

namespace {

constexpr int kVerticalMargin = 50;
constexpr int kHorizontalMargin = 20;

// One axis: scroll back while the point is within `margin` of the near edge, then forward
// while it is within `margin` of the far edge. Each loop ends when a step no longer moves.
int settle(int scroll, int maxScroll, int pos, int viewSize, int margin, int step) {
    while (pos - scroll < margin) {
        int next = std::max(0, scroll - step);
        if (next == scroll) break;
        scroll = next;
    }
    while (scroll + viewSize - pos < margin) {
        int next = std::min(maxScroll, scroll + step);
        if (next == scroll) break;
        scroll = next;
    }
    return scroll;
}

} // namespace

ScrollResult KeepVisible(const Viewport& view, PagePoint point, int step) {
    ScrollResult r{view.scrollX, view.scrollY, 0, 0};
    if (view.suppressed) return r;
    step = std::max(step, 1);
    const int zoom = ClampZoom(view.zoom);
    r.scrollY = settle(view.scrollY, std::max(view.maxScrollY, 0), view.imageTop + PageToPixel(point.y, zoom),
                       view.viewHeight, kVerticalMargin, step);
    if (view.contentWidth > view.viewWidth)
        r.scrollX =
            settle(view.scrollX, std::max(view.maxScrollX, 0), view.imageLeft + PageToPixel(point.x, zoom),
                   view.viewWidth, kHorizontalMargin, step);
    r.dx = r.scrollX - view.scrollX;
    r.dy = r.scrollY - view.scrollY;
    return r;
}

namespace {
constexpr int kZoomSteps[] = {50, 67, 75, 100, 125, 150, 200, 250, 300, 400};
}

int ClampZoom(int percent) {
    return std::clamp(percent, kMinZoom, kMaxZoom);
}

int ZoomIn(int percent) {
    for (int z : kZoomSteps)
        if (z > percent) return z;
    return kMaxZoom;
}

int ZoomOut(int percent) {
    int best = kMinZoom;
    for (int z : kZoomSteps)
        if (z < percent) best = z;
    return best;
}

PagePoint PixelToPage(int x, int y, int zoom) {
    zoom = ClampZoom(zoom);
    // floor((2p + 1) * 100 / (2 zoom)): the centre of the pixel, exact in integers.
    auto unit = [zoom](int p) {
        long long n = (2LL * p + 1) * 100, d = 2LL * zoom;
        long long q = n / d;
        if (n % d != 0 && n < 0) --q;
        return static_cast<int>(q);
    };
    return {unit(x), unit(y)};
}

int PageToPixel(int units, int zoom) {
    zoom = ClampZoom(zoom);
    // The first pixel whose centre lies in the unit: ceil(units * zoom / 100 - 1/2).
    long long n = 2LL * units * zoom - 100, d = 200;
    long long q = n / d;
    if (n % d != 0 && n > 0) ++q;
    return static_cast<int>(q);
}

int ImageLeftFor(int imageWidth, int viewWidth) {
    if (imageWidth < viewWidth) return (viewWidth - imageWidth) / 2;
    return 10;
}

} // namespace nv::editcore
