// The visible part of the page and the scrolling rules that keep the cursor in view.
#pragma once

#include "editcore/input.h"

namespace nv::editcore {

// Where the page image lies in the window's scrolled content and what part of it is visible.
struct Viewport {
    int imageLeft = 10; // page image origin in content coordinates
    int imageTop = 20;
    int contentWidth = 0; // the whole scrolled content
    int viewWidth = 0;    // the visible area
    int viewHeight = 0;
    int scrollX = 0;
    int scrollY = 0;
    int maxScrollX = 0;
    int maxScrollY = 0;
    // Automatic scrolling is off while the window is narrower than the main window's client
    // area (the user is arranging windows).
    bool suppressed = false;
    // The page image is shown at this many percent of one pixel per page unit; the image origin,
    // the content, the view and the scroll positions are in pixels of the shown image.
    int zoom = 100;
};

struct ScrollResult {
    int scrollX = 0;
    int scrollY = 0;
    // How far the view moved; the mouse pointer moves by as much in the other direction so that
    // it stays over the same point of the page.
    int dx = 0;
    int dy = 0;
    bool moved() const { return dx != 0 || dy != 0; }
};

// Scrolls in steps of `step` pixels until `point` lies 50 pixels inside the top and bottom of
// the visible area and 20 pixels inside its sides (sideways only when the page is wider than
// the view), stopping where the scroll range ends.
ScrollResult KeepVisible(const Viewport& view, PagePoint point, int step);

// Zoom of the score window, 50 % to 400 %: the steps Ctrl+plus and Ctrl+minus go through.
constexpr int kMinZoom = 50;
constexpr int kMaxZoom = 400;
int ZoomIn(int percent);
int ZoomOut(int percent);
int ClampZoom(int percent);
// The one mapping between the shown page image and the page: the page unit under a pixel (the
// unit that holds the pixel's centre) and the first pixel whose centre lies in a unit.
PagePoint PixelToPage(int x, int y, int zoom);
int PageToPixel(int units, int zoom);

// The page image's left edge in the content: centred when narrower than the view, else 10.
int ImageLeftFor(int imageWidth, int viewWidth);

} // namespace nv::editcore
