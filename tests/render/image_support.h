// Helpers for the tests that look at pixels: the glyph set over the installed font, and rows and
// columns of ink in an image.
#pragma once

#include <set>

#include <QImage>

#include "raster/glyph_set.h"
#include "raster/offscreen.h"
#include "render/smufl.h"

namespace nv::render::test {

using namespace nv::raster;

inline GlyphSet& Glyphs() {
    EnsureGuiApplication();
    static GlyphSet glyphs(*SmuflFont::Shared());
    return glyphs;
}

inline bool IsInk(const QImage& img, int x, int y) {
    if (img.format() == QImage::Format_Grayscale8) return img.constScanLine(y)[x] < 128;
    return (img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
}

// Rows holding any non-paper pixel in the column range.
inline std::set<int> InkRows(const QImage& img, int x0 = 0, int x1 = -1) {
    if (x1 < 0) x1 = img.width();
    std::set<int> rows;
    for (int y = 0; y < img.height(); ++y)
        for (int x = x0; x < x1; ++x)
            if (IsInk(img, x, y)) {
                rows.insert(y);
                break;
            }
    return rows;
}

inline std::set<int> InkColumns(const QImage& img, int y0 = 0, int y1 = -1) {
    if (y1 < 0) y1 = img.height();
    std::set<int> cols;
    for (int x = 0; x < img.width(); ++x)
        for (int y = y0; y < y1; ++y)
            if (IsInk(img, x, y)) {
                cols.insert(x);
                break;
            }
    return cols;
}

inline std::set<int> Range(int from, int to) {
    std::set<int> s;
    for (int i = from; i <= to; ++i) s.insert(i);
    return s;
}

} // namespace nv::render::test
