// The printed page as vectors: the same geometry as the printer bitmap (three pixels per unit,
// ink only, the same rounding of positions), but every shape kept as an outline, so that a PDF
// or SVG page is sharp at any size. Glyphs and text either stay type (a PDF embeds the fonts
// and its text can be selected) or become outlines (SVG, which must not depend on the reader's
// fonts).
#pragma once

#include <memory>

#include <QPainterPath>
#include <QPen>
#include <QRawFont>
#include <QString>

#include "render/canvas.h"

class QFont;
class QPainter;
class QTransform;

namespace nv::render {
class SmuflFont;
}

namespace nv::output {

// Where the outlines go. Coordinates are printer-bitmap pixels; `white` draws in the paper's
// colour (white shapes mask what lies under them).
class VectorSink {
public:
    virtual ~VectorSink() = default;
    virtual void fillPath(const QPainterPath& path, bool white) = 0;
    virtual void strokePath(const QPainterPath& path, const QPen& pen, bool white) = 0;
    // One glyph of a raw font (the character `codepoint`, 0 when unknown), drawn at the origin and
    // then transformed by `t`.
    virtual void glyph(const QRawFont& font, quint32 index, char32_t codepoint, const QTransform& t,
                       bool white) = 0;
    // A string of a text face with its baseline starting at `baseline`, then transformed by `t`.
    virtual void text(const QFont& font, const QString& s, QPointF baseline, const QTransform& t,
                      bool white) = 0;
};

// Draws on a QPainter (a PDF writer, a printer, an image): type stays type. The music font is
// set from its TrueType copy where there is one (see MusicTrueTypeFamily), which a PDF embeds
// as a font; otherwise its glyphs go as outlines.
// Glyphs that follow one another with the same font, size, slant and colour are drawn as one
// glyph run, and upright rectangles filled one after another in one colour (stave lines, stems,
// barlines, beams of a flat group) as one list of rectangles: a PDF then holds one text object
// or one fill for each run instead of one for each glyph or rectangle. Anything else drawn, and
// flush(), draws the waiting run first, so the order of painting stays as asked.
class PainterSink : public VectorSink {
public:
    explicit PainterSink(QPainter& painter);
    ~PainterSink() override { flush(); }
    void fillPath(const QPainterPath& path, bool white) override;
    void strokePath(const QPainterPath& path, const QPen& pen, bool white) override;
    void glyph(const QRawFont& font, quint32 index, char32_t codepoint, const QTransform& t,
               bool white) override;
    void text(const QFont& font, const QString& s, QPointF baseline, const QTransform& t,
              bool white) override;
    // Draws the glyphs waiting in the run; call before the painter's state is restored.
    void flush();

private:
    QPainter& m_painter;
    QRawFont m_music; // the music font's TrueType copy, when there is one
    QRawFont m_runFont;
    QTransform m_runLinear;  // the run's transform without its translation
    QTransform m_runInverse; // takes a glyph's device origin into the run's coordinates
    bool m_runWhite = false;
    QList<quint32> m_runGlyphs;
    QList<QPointF> m_runPositions;
    QList<QRectF> m_rects; // rectangles waiting, in m_rectsWhite's colour
    bool m_rectsWhite = false;
    void flushGlyphs();
    void flushRects();
};

// The family of the music font's TrueType copy, registered with the font database on first use;
// empty when there is none. It is looked for in $NOTAVEL_MUSIC_TTF, then where the build made it.
QString MusicTrueTypeFamily();

// Turns everything into filled outlines, handed on to `fill`: strokes, glyphs and text alike.
class OutlineSink : public VectorSink {
public:
    void strokePath(const QPainterPath& path, const QPen& pen, bool white) override;
    void glyph(const QRawFont& font, quint32 index, char32_t codepoint, const QTransform& t,
               bool white) override;
    void text(const QFont& font, const QString& s, QPointF baseline, const QTransform& t,
              bool white) override;
};

class VectorCanvas : public render::Canvas {
public:
    // `font` is the music font; `context.highRes` is taken as set.
    VectorCanvas(VectorSink& sink, const render::SmuflFont& font, const render::DrawContext& context);
    ~VectorCanvas() override;

    void setOrigin(int16_t x, int16_t y) {
        m_context.originX = x;
        m_context.originY = y;
    }

    int pixelsPerUnit() const override { return 3; }
    const render::DrawContext& context() const override { return m_context; }
    bool canXor() const override { return false; }
    bool drawsOutlines() const override { return true; }

    void clear(render::Colour c) override;
    void fillRect(double x1, double y1, double x2, double y2, render::Colour c, bool xorMode) override;
    void line(render::PointF a, render::PointF b, double width, render::Colour c, bool xorMode, double dash,
              double gap) override;
    void polygon(const render::PointF* points, int count, render::Colour c, bool xorMode) override;
    void ellipse(render::PointF centre, double rx, double ry, double penWidth, bool filled, render::Colour c,
                 bool xorMode) override;
    void glyph(const render::GlyphRequest& g, render::Colour c, bool xorMode) override;
    void text(render::PointF topLeft, std::string_view utf8, const render::TextStyle& style, render::Colour c,
              bool xorMode) override;
    double textWidth(std::string_view utf8, const render::TextStyle& style) const override;
    render::TextMetrics textMetrics(const render::TextStyle& style) const override;

private:
    bool paints(render::Colour c) const { return c == render::Colour::Ink || c == render::Colour::Paper; }
    double dx(double x) const { return x * 3 + m_context.originX; }
    double dy(double y) const { return y * 3 + m_context.originY; }
    const QRawFont& musicFont(double pixelSize) const;

    VectorSink& m_sink;
    const render::SmuflFont& m_font;
    render::DrawContext m_context;
    struct Fonts;
    std::unique_ptr<Fonts> m_fonts;
};

} // namespace nv::output
