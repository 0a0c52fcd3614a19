// A canvas that only measures: the page rectangle everything drawn on it covers, for erase
// rectangles and hit-testing. No pixels, no Qt.
#pragma once

#include "render/canvas.h"

namespace nv::render {

class BravuraMetrics;

class BoundsCanvas : public Canvas {
public:
    struct Rect {
        double left = 0, top = 0, right = 0, bottom = 0;
        bool empty() const { return right < left || bottom < top; }
    };

    // Glyph boxes come from `metrics`; without them a glyph counts as two spaces either way.
    explicit BoundsCanvas(const BravuraMetrics* metrics = nullptr, int pixelsPerUnit = 1);

    Rect bounds() const { return m_bounds; }
    void reset() { m_bounds = Rect{1, 1, 0, 0}; }

    int pixelsPerUnit() const override { return m_ppu; }
    const DrawContext& context() const override { return m_context; }
    bool canXor() const override { return true; }

    void clear(Colour) override {}
    void fillRect(double x1, double y1, double x2, double y2, Colour c, bool xorMode) override;
    void line(PointF a, PointF b, double width, Colour c, bool xorMode, double dash, double gap) override;
    void polygon(const PointF* points, int count, Colour c, bool xorMode) override;
    void ellipse(PointF centre, double rx, double ry, double penWidth, bool filled, Colour c,
                 bool xorMode) override;
    void glyph(const GlyphRequest& g, Colour c, bool xorMode) override;
    void text(PointF topLeft, std::string_view utf8, const TextStyle& style, Colour c, bool xorMode) override;
    double textWidth(std::string_view utf8, const TextStyle& style) const override;

private:
    void unite(double left, double top, double right, double bottom);
    const BravuraMetrics* m_metrics;
    int m_ppu;
    DrawContext m_context;
    Rect m_bounds{1, 1, 0, 0};
};

} // namespace nv::render
