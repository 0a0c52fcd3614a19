// A canvas that keeps a list of what was drawn, for tests: every primitive with its page
// coordinates, colour and mode. No pixels, no Qt.
#pragma once

#include <string>
#include <vector>

#include "render/canvas.h"

namespace nv::render {

class RecordingCanvas : public Canvas {
public:
    enum class Kind { Clear, Rect, Line, Polygon, Ellipse, Glyph, Text };
    struct Op {
        Kind kind = Kind::Clear;
        Colour colour = Colour::Ink;
        bool xorMode = false;
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0; // rect corners, line ends, ellipse centre and radii
        double width = 0;                      // line width, ellipse pen (0 when filled)
        bool filled = false;
        std::vector<PointF> points; // polygon
        GlyphRequest glyph;
        std::string text;
        TextStyle style; // text
        double dash = 0, gap = 0;
    };

    explicit RecordingCanvas(int pixelsPerUnit = 1, DrawContext context = {});

    int pixelsPerUnit() const override { return m_ppu; }
    const DrawContext& context() const override { return m_context; }
    bool canXor() const override { return true; }

    void clear(Colour c) override;
    void fillRect(double x1, double y1, double x2, double y2, Colour c, bool xorMode) override;
    void line(PointF a, PointF b, double width, Colour c, bool xorMode, double dash, double gap) override;
    void polygon(const PointF* points, int count, Colour c, bool xorMode) override;
    void ellipse(PointF centre, double rx, double ry, double penWidth, bool filled, Colour c,
                 bool xorMode) override;
    void glyph(const GlyphRequest& g, Colour c, bool xorMode) override;
    void text(PointF topLeft, std::string_view utf8, const TextStyle& style, Colour c, bool xorMode) override;
    // Half an em per character: enough for placement tests.
    double textWidth(std::string_view utf8, const TextStyle& style) const override;

    const std::vector<Op>& ops() const { return m_ops; }
    std::vector<Op> ofKind(Kind k) const;
    std::vector<GlyphRequest> glyphs(int id = -1) const; // all, or those of one id
    void reset() { m_ops.clear(); }

private:
    int m_ppu;
    DrawContext m_context;
    std::vector<Op> m_ops;
};

} // namespace nv::render
