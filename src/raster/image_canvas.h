// The canvas over a page image: the screen page (32-bit colour, one pixel per unit, XOR
// feedback, the edges of shapes, glyphs and text blended into the paper) or the printer bitmap
// (8-bit grey, three pixels per unit, ink only, whole pixels).
#pragma once

#include <algorithm>
#include <limits>

#include <string>

#include <QImage>
#include <QString>

#include "render/canvas.h"

namespace nv::raster {

using namespace nv::render;

class GlyphSet;

// The face a score's font name is set in here: the Windows faces scores name map to the
// metric-compatible Liberation faces; any other name is taken as it is.
QString MapFamily(const std::string& family);

class ImageCanvas : public Canvas {
public:
    // The screen page. `image` must be Format_RGB32.
    ImageCanvas(QImage& image, GlyphSet& glyphs, const Palette& palette);
    // The printer bitmap: `image` must be Format_Grayscale8; `context.highRes` is taken as set.
    ImageCanvas(QImage& image, GlyphSet& glyphs, const DrawContext& context);
    // The screen page drawn the printer's way, at three pixels per unit in the screen's colours:
    // the page of a zoomed window. `image` must be Format_RGB32.
    struct HighResScreen {};
    ImageCanvas(QImage& image, GlyphSet& glyphs, const Palette& palette, HighResScreen);

    static QImage NewScreenImage(int width, int height);  // null when it cannot be allocated
    static QImage NewPrinterImage(int width, int height); // null when it cannot be allocated

    void setOrigin(int16_t x, int16_t y) {
        m_context.originX = x;
        m_context.originY = y;
    }
    void setSlopedLinesEnabled(bool on) { m_context.slopedLinesEnabled = on; }
    // From here on only the device pixels inside `r` are written; inside it, every pixel is what
    // drawing without the clip gives. For drawing a small part of a page again.
    void setClip(const QRect& r) {
        m_clipLeft = r.left();
        m_clipTop = r.top();
        m_clipRight = r.left() + r.width();
        m_clipBottom = r.top() + r.height();
    }

    int pixelsPerUnit() const override { return m_ppu; }
    const DrawContext& context() const override { return m_context; }
    bool canXor() const override { return !highRes(); }
    bool paperOnly() const override { return m_grey; }

    void clear(Colour c) override;
    void fillRect(double x1, double y1, double x2, double y2, Colour c, bool xorMode) override;
    void line(PointF a, PointF b, double width, Colour c, bool xorMode, double dash, double gap) override;
    void polygon(const PointF* points, int count, Colour c, bool xorMode) override;
    void ellipse(PointF centre, double rx, double ry, double penWidth, bool filled, Colour c,
                 bool xorMode) override;
    void glyph(const GlyphRequest& g, Colour c, bool xorMode) override;
    void text(PointF topLeft, std::string_view utf8, const TextStyle& style, Colour c, bool xorMode) override;
    double textWidth(std::string_view utf8, const TextStyle& style) const override;
    TextMetrics textMetrics(const TextStyle& style) const override;
    TextInk textInk(std::string_view utf8, const TextStyle& style) const override;

private:
    // Whether anything in colour `c` is drawn here, and the pixel value that colour writes.
    bool paints(Colour c) const;
    uint32_t pixel(Colour c) const;
    // Text in the music font, from its outlines.
    void musicText(PointF topLeft, const QString& s, const TextStyle& style, Colour c, bool xorMode);
    double dx(double x) const { return x * m_ppu + m_context.originX; }
    double dy(double y) const { return y * m_ppu + m_context.originY; }
    void fillDevice(int x0, int y0, int x1, int y1, Colour c, bool xorMode);
    void runs(int y, int x0, int x1, uint32_t value, bool xorMode);
    // Paints `count` pixels of row y from x0, each moved towards `value` by its coverage (0..255).
    void blend(int y, int x0, const uchar* coverage, int count, uint32_t value);
    // Whether shapes, glyphs and text are drawn with their edges blended: on the screen page, in
    // copy mode. XOR marks and the printer's ink-only pixels keep whole pixels, so that an XOR
    // drawn twice restores the page.
    bool antialiased(bool xorMode) const { return !m_grey && !xorMode; }
    // Paints a shape through a one-bit mask so that copy, XOR and ink-only all behave alike.
    template <typename Draw>
    void shape(double left, double top, double right, double bottom, Colour c, bool xorMode, Draw draw);

    QImage& m_image;
    GlyphSet& m_glyphs;
    Palette m_palette;
    DrawContext m_context;
    int m_ppu = 1;
    bool m_grey = false;
    QImage m_scratch;
    // The pixels that may be written: columns m_clipLeft.. and rows m_clipTop.. up to, not
    // including, m_clipRight and m_clipBottom (within the image).
    int m_clipLeft = 0, m_clipTop = 0;
    int m_clipRight = std::numeric_limits<int>::max(), m_clipBottom = std::numeric_limits<int>::max();
    int rowsFrom() const { return std::max(m_clipTop, 0); }
    int rowsTo() const { return std::min(m_clipBottom, m_image.height()); }
};

} // namespace nv::raster
