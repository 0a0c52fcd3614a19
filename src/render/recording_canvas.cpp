/*
 * Records drawing instead of painting it: each drawing call appends one Op to m_ops, and ofKind
 * and glyphs filter that list afterwards in call order. Fields an Op does not use keep their
 * defaults.
 */
#include "render/recording_canvas.h"

namespace nv::render {

// Any scale above one pixel per unit sets the context's highRes flag, overriding what the passed
// context said. So 3 pixels per unit is reported as high resolution.
RecordingCanvas::RecordingCanvas(int pixelsPerUnit, DrawContext context)
    : m_ppu(pixelsPerUnit), m_context(context) {
    m_context.highRes = pixelsPerUnit > 1;
}

void RecordingCanvas::clear(Colour c) {
    Op op;
    op.kind = Kind::Clear;
    op.colour = c;
    m_ops.push_back(op);
}

void RecordingCanvas::fillRect(double x1, double y1, double x2, double y2, Colour c, bool xorMode) {
    Op op;
    op.kind = Kind::Rect;
    op.colour = c;
    op.xorMode = xorMode;
    op.x1 = x1, op.y1 = y1, op.x2 = x2, op.y2 = y2;
    m_ops.push_back(op);
}

void RecordingCanvas::line(PointF a, PointF b, double width, Colour c, bool xorMode, double dash,
                           double gap) {
    Op op;
    op.kind = Kind::Line;
    op.colour = c;
    op.xorMode = xorMode;
    op.x1 = a.x, op.y1 = a.y, op.x2 = b.x, op.y2 = b.y;
    op.width = width;
    op.dash = dash, op.gap = gap;
    m_ops.push_back(op);
}

void RecordingCanvas::polygon(const PointF* points, int count, Colour c, bool xorMode) {
    Op op;
    op.kind = Kind::Polygon;
    op.colour = c;
    op.xorMode = xorMode;
    // The points are copied into the Op, so the caller's array need not outlive the call; count
    // must not exceed that array's length.
    op.points.assign(points, points + count);
    m_ops.push_back(op);
}

void RecordingCanvas::ellipse(PointF centre, double rx, double ry, double penWidth, bool filled, Colour c,
                              bool xorMode) {
    Op op;
    op.kind = Kind::Ellipse;
    op.colour = c;
    op.xorMode = xorMode;
    // The ellipse reuses the rectangle fields: x1 and y1 hold the centre, x2 and y2 the radii.
    op.x1 = centre.x, op.y1 = centre.y, op.x2 = rx, op.y2 = ry;
    // A filled ellipse records width 0 whatever pen width was passed.
    op.width = filled ? 0 : penWidth;
    op.filled = filled;
    m_ops.push_back(op);
}

void RecordingCanvas::glyph(const GlyphRequest& g, Colour c, bool xorMode) {
    Op op;
    op.kind = Kind::Glyph;
    op.colour = c;
    op.xorMode = xorMode;
    op.glyph = g;
    m_ops.push_back(op);
}

void RecordingCanvas::text(PointF topLeft, std::string_view utf8, const TextStyle& style, Colour c,
                           bool xorMode) {
    Op op;
    op.kind = Kind::Text;
    op.colour = c;
    op.xorMode = xorMode;
    op.x1 = topLeft.x, op.y1 = topLeft.y;
    // width carries the text height, repeating style.height.
    op.width = style.height;
    op.text = std::string(utf8);
    op.style = style;
    m_ops.push_back(op);
}

// Width grows with the byte count, not the character count. For example, a 4-byte string at height
// 10 gives 20, and each byte of a multi-byte UTF-8 character counts separately.
double RecordingCanvas::textWidth(std::string_view utf8, const TextStyle& style) const {
    return 0.5 * style.height * static_cast<double>(utf8.size());
}

std::vector<RecordingCanvas::Op> RecordingCanvas::ofKind(Kind k) const {
    std::vector<Op> out;
    for (const auto& op : m_ops)
        if (op.kind == k) out.push_back(op);
    return out;
}

// A negative id returns every glyph; any other id returns only glyphs with that id, in drawing
// order.
std::vector<GlyphRequest> RecordingCanvas::glyphs(int id) const {
    std::vector<GlyphRequest> out;
    for (const auto& op : m_ops)
        if (op.kind == Kind::Glyph && (id < 0 || op.glyph.id == id)) out.push_back(op.glyph);
    return out;
}

} // namespace nv::render
