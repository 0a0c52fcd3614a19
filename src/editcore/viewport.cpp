#include "editcore/viewport.h"

#include <algorithm>

namespace nv::edit {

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
    r.scrollY = settle(view.scrollY, std::max(view.maxScrollY, 0), view.imageTop + point.y, view.viewHeight,
                       kVerticalMargin, step);
    if (view.contentWidth > view.viewWidth)
        r.scrollX = settle(view.scrollX, std::max(view.maxScrollX, 0), view.imageLeft + point.x,
                           view.viewWidth, kHorizontalMargin, step);
    r.dx = r.scrollX - view.scrollX;
    r.dy = r.scrollY - view.scrollY;
    return r;
}

int ImageLeftFor(int imageWidth, int viewWidth) {
    if (imageWidth < viewWidth) return (viewWidth - imageWidth) / 2;
    return 10;
}

} // namespace nv::edit
