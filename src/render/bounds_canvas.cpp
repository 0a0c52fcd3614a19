/*
 * Measures instead of drawing: each shape call is reduced to an axis-aligned page box, and unite()
 * merges it into one rectangle, ignoring colour and XOR. The rectangle starts empty (right below
 * left), so the first box is taken as it stands and later ones only widen it; reset() returns to
 * that state. Glyphs use the metrics' stamped ink when given and fixed boxes otherwise, and text
 * gets an estimated width.
 */
#include "render/bounds_canvas.h"

#include <algorithm>

#include "render/glyph_metrics.h"

namespace nv::render {

BoundsCanvas::BoundsCanvas(const BravuraMetrics* metrics, int pixelsPerUnit)
    : m_metrics(metrics), m_ppu(pixelsPerUnit) {
    m_context.highRes = pixelsPerUnit > 1;
}

// Corners may come in either order and are swapped first; a zero-size box still counts, since
// empty() only rejects inverted ones.
void BoundsCanvas::unite(double left, double top, double right, double bottom) {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    if (m_bounds.empty()) {
        m_bounds = {left, top, right, bottom};
        return;
    }
    m_bounds.left = std::min(m_bounds.left, left);
    m_bounds.top = std::min(m_bounds.top, top);
    m_bounds.right = std::max(m_bounds.right, right);
    m_bounds.bottom = std::max(m_bounds.bottom, bottom);
}

void BoundsCanvas::fillRect(double x1, double y1, double x2, double y2, Colour, bool) {
    unite(x1, y1, x2, y2);
}

void BoundsCanvas::line(PointF a, PointF b, double width, Colour, bool, double, double) {
    // Each side grows by half the pen, at least half a unit: a width-0 line from (0,0) to (10,0)
    // covers (-0.5,-0.5) to (10.5,0.5).
    const double h = std::max(width, 1.0) / 2;
    unite(std::min(a.x, b.x) - h, std::min(a.y, b.y) - h, std::max(a.x, b.x) + h, std::max(a.y, b.y) + h);
}

void BoundsCanvas::polygon(const PointF* points, int count, Colour, bool) {
    for (int i = 0; i < count; ++i) unite(points[i].x, points[i].y, points[i].x, points[i].y);
}

void BoundsCanvas::ellipse(PointF centre, double rx, double ry, double penWidth, bool filled, Colour, bool) {
    const double h = filled ? 0 : penWidth / 2;
    unite(centre.x - rx - h, centre.y - ry - h, centre.x + rx + h, centre.y + ry + h);
}

void BoundsCanvas::glyph(const GlyphRequest& g, Colour, bool) {
    InkBox b{-16, -16, 16, 16};
    if (m_metrics)
        b = m_metrics->stampedInk(g.id, g.small);
    else if (g.small)
        b = {-10, -10, 10, 10};
    if (b.empty()) return;
    // A squeezed picture shrinks about its point: by the scale upright, half as much across.
    const double sx = (g.scale + 1) / 2, sy = g.scale;
    unite(g.x + b.left * sx, g.y + b.top * sy, g.x + b.right * sx, g.y + b.bottom * sy);
}

void BoundsCanvas::text(PointF topLeft, std::string_view utf8, const TextStyle& style, Colour, bool) {
    unite(topLeft.x, topLeft.y, topLeft.x + textWidth(utf8, style), topLeft.y + style.height);
}

double BoundsCanvas::textWidth(std::string_view utf8, const TextStyle& style) const {
    // Half the height per byte, so a multi-byte UTF-8 character counts more than once: "abc" at
    // height 16 is 24 units wide.
    return 0.5 * style.height * static_cast<double>(utf8.size());
}

} // namespace nv::render
