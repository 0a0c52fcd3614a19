/*
 * Draws shapes, glyph pictures and text onto a QImage, either as a colour screen page (RGB32,
 * palette colours, 1 or 3 pixels per unit) or as a grey printer page (3 pixels per unit, only ink
 * and paper). Lines, polygons, ellipses and texts are first rasterised by QPainter into a grey
 * scratch image. They are then copied onto the page either as runs of pixels at least half covered
 * or, where antialiased, blended by coverage. Glyphs come from the GlyphSet's cached masks in the
 * same two forms. Every write to the page ends in runs or blend, which clip to the rows in range
 * and to the horizontal clip.
 */
#include "raster/image_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRawFont>

#include "raster/glyph_set.h"
#include "render/smufl.h"

namespace nv::raster {

using namespace nv::render;

// The three names are matched without regard to case and replaced by metric-compatible Liberation
// families; any other family passes through unchanged.
QString MapFamily(const std::string& family) {
    QString f = QString::fromStdString(family);
    if (f.compare("Times New Roman", Qt::CaseInsensitive) == 0) return "Liberation Serif";
    if (f.compare("Arial", Qt::CaseInsensitive) == 0) return "Liberation Sans";
    if (f.compare("Courier New", Qt::CaseInsensitive) == 0) return "Liberation Mono";
    return f;
}

namespace {

// Example: 0x0000FF (red in the low byte) gives r = 0xFF, g = b = 0 and returns 0xFFFF0000, opaque
// red in Qt's ARGB order.
uint32_t ScreenPixel(ColourValue v) {
    // Stored the Windows way: red in the low byte.
    const uint32_t r = v & 0xFF, g = (v >> 8) & 0xFF, b = (v >> 16) & 0xFF;
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

// The music font, for the accidentals set inside texts: drawn from its outlines at a pixel size,
// one raw font kept per size. Null when the font cannot be found.
const QRawFont* MusicFont(double pixelSize) {
    // One table for the whole program, shared by every canvas; entries are never removed.
    static std::map<long, std::unique_ptr<QRawFont>> fonts;
    // The size is keyed in sixteenths of a pixel: 12.3 px gives lround(196.8) = 197, so the font
    // is built at 197 / 16 = 12.3125 px and sizes that round to the same key share it.
    const long key = std::lround(pixelSize * 16);
    auto it = fonts.find(key);
    if (it == fonts.end()) {
        std::unique_ptr<QRawFont> raw;
        // With no shared music font a null entry is stored, so later calls at this size return
        // null without trying again.
        if (const SmuflFont* font = SmuflFont::Shared()) {
            raw = std::make_unique<QRawFont>(QString::fromStdString(font->fontFile()), key / 16.0,
                                             QFont::PreferNoHinting);
            if (!raw->isValid()) raw.reset();
        }
        it = fonts.emplace(key, std::move(raw)).first;
    }
    return it->second.get();
}

// An exact, case-sensitive comparison: only this family is drawn from outlines.
bool IsMusicFace(const TextStyle& style) {
    return style.family == "Bravura";
}

// Text is set without antialiasing for measuring and for the printer's ink-only pixels, with it
// where the screen page blends its edges.
QFont MakeFont(const TextStyle& style, int ppu, bool antialias = false) {
    QFont font(MapFamily(style.family));
    // The pixel size is never below 1; for example, height 2.4 units at 3 pixels per unit gives
    // lround(7.2) = 7 px.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(style.height * ppu))));
    font.setBold(style.bold);
    font.setItalic(style.italic);
    font.setUnderline(style.underline);
    font.setStrikeOut(style.strikeOut);
    font.setStyleStrategy(antialias ? QFont::PreferAntialias : QFont::NoAntialias);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

} // namespace

// Screen canvas: colours from the palette, one pixel per unit, and a default drawing context.
ImageCanvas::ImageCanvas(QImage& image, GlyphSet& glyphs, const Palette& palette)
    : m_image(image), m_glyphs(glyphs), m_palette(palette), m_ppu(1), m_grey(false) {}

// Printer canvas: grey bytes at three pixels per unit; the copied context is always marked high
// resolution.
ImageCanvas::ImageCanvas(QImage& image, GlyphSet& glyphs, const DrawContext& context)
    : m_image(image), m_glyphs(glyphs), m_context(context), m_ppu(3), m_grey(true) {
    m_context.highRes = true;
}

// The tag argument only selects this overload, giving a colour page at printer resolution.
ImageCanvas::ImageCanvas(QImage& image, GlyphSet& glyphs, const Palette& palette, HighResScreen)
    : m_image(image), m_glyphs(glyphs), m_palette(palette), m_ppu(3), m_grey(false) {
    m_context.highRes = true;
}

// Sizes of zero or less give a null image rather than a failed allocation.
QImage ImageCanvas::NewScreenImage(int width, int height) {
    if (width <= 0 || height <= 0) return {};
    return QImage(width, height, QImage::Format_RGB32);
}

QImage ImageCanvas::NewPrinterImage(int width, int height) {
    if (width <= 0 || height <= 0) return {};
    return QImage(width, height, QImage::Format_Grayscale8);
}

// A grey page paints only ink and paper; fillDevice and shape silently drop every other colour.
bool ImageCanvas::paints(Colour c) const {
    return !m_grey || c == Colour::Ink || c == Colour::Paper;
}

uint32_t ImageCanvas::pixel(Colour c) const {
    // On grey pages paper is white (255) and every other colour is black (0).
    if (m_grey) return c == Colour::Paper ? 255 : 0;
    return ScreenPixel(m_palette[c]);
}

// Fills the half-open span [x0, x1) of row y. The span is clamped to the row range, to the image
// width and to the horizontal clip, so callers may pass spans that run off the page.
void ImageCanvas::runs(int y, int x0, int x1, uint32_t value, bool xorMode) {
    if (y < rowsFrom() || y >= rowsTo()) return;
    x0 = std::max({x0, 0, m_clipLeft});
    x1 = std::min({x1, m_image.width(), m_clipRight});
    if (x0 >= x1) return;
    if (m_grey) {
        // Grey rows are one byte per pixel, so only the low byte of value is written and xorMode
        // has no effect.
        std::memset(m_image.scanLine(y) + x0, static_cast<int>(value), static_cast<size_t>(x1 - x0));
        return;
    }
    uint32_t* row = reinterpret_cast<uint32_t*>(m_image.scanLine(y));
    if (xorMode) {
        // Reversible: the colour's complement is XORed in, so a second pass restores the page.
        const uint32_t flip = ~value & 0x00FFFFFFu;
        for (int x = x0; x < x1; ++x) row[x] ^= flip;
    } else {
        std::fill(row + x0, row + x1, value);
    }
}

// coverage[i] belongs to pixel x0 + i. Example: x0 = -3 with a left clip of 0 gives from = 3, so
// coverage[3] lands on x = 0 and the first three entries are skipped.
void ImageCanvas::blend(int y, int x0, const uchar* coverage, int count, uint32_t value) {
    if (y < rowsFrom() || y >= rowsTo()) return;
    // The part of the run inside the image and the clip.
    const int from = std::max({0, -x0, m_clipLeft - x0});
    const int to = std::min({count, m_image.width() - x0, m_clipRight - x0});
    if (from >= to) return;
    uint32_t* row = reinterpret_cast<uint32_t*>(m_image.scanLine(y));
    const uint32_t r = (value >> 16) & 0xFF, g = (value >> 8) & 0xFF, b = value & 0xFF;
    for (int i = from; i < to; ++i) {
        const int x = x0 + i;
        const uint32_t a = coverage[i];
        // An uncovered pixel is left untouched and a fully covered one takes the colour exactly,
        // with no rounding.
        if (a == 0) continue;
        if (a == 255) {
            row[x] = value;
            continue;
        }
        // Each channel moves from what lies under it towards the colour by the pixel's coverage.
        const uint32_t old = row[x], keep = 255 - a;
        // Adding 127 before dividing rounds to nearest. Example: old 0, colour 255, a = 128 gives
        // (32640 + 127) / 255 = 128.
        const uint32_t nr = (((old >> 16) & 0xFF) * keep + r * a + 127) / 255;
        const uint32_t ng = (((old >> 8) & 0xFF) * keep + g * a + 127) / 255;
        const uint32_t nb = ((old & 0xFF) * keep + b * a + 127) / 255;
        row[x] = 0xFF000000u | (nr << 16) | (ng << 8) | nb;
    }
}

// Fills the half-open device rectangle [x0, x1) × [y0, y1). Rows are clamped here and columns in
// runs; XOR is applied only on colour pages.
void ImageCanvas::fillDevice(int x0, int y0, int x1, int y1, Colour c, bool xorMode) {
    if (!paints(c)) return;
    const uint32_t v = pixel(c);
    y0 = std::max(y0, rowsFrom());
    y1 = std::min(y1, rowsTo());
    for (int y = y0; y < y1; ++y) runs(y, x0, x1, v, xorMode && !m_grey);
}

// Fills the whole image, ignoring the clip. On grey pages only ink is black, so any other colour
// clears to white.
void ImageCanvas::clear(Colour c) {
    if (m_grey)
        m_image.fill(c == Colour::Ink ? 0 : 255);
    else
        m_image.fill(ScreenPixel(m_palette[c]));
}

// The corners may come in either order; each is mapped to device pixels and rounded to the nearest
// pixel.
void ImageCanvas::fillRect(double x1, double y1, double x2, double y2, Colour c, bool xorMode) {
    int ix0 = static_cast<int>(std::llround(dx(std::min(x1, x2))));
    int ix1 = static_cast<int>(std::llround(dx(std::max(x1, x2))));
    int iy0 = static_cast<int>(std::llround(dy(std::min(y1, y2))));
    int iy1 = static_cast<int>(std::llround(dy(std::max(y1, y2))));
    fillDevice(ix0, iy0, ix1, iy1, c, xorMode);
}

// The bounds are in device pixels. The box grows by 2 pixels before and 3 after to catch
// antialiased spill and rounding, and is then clamped to the image.
template <typename Draw>
void ImageCanvas::shape(double left, double top, double right, double bottom, Colour c, bool xorMode,
                        Draw draw) {
    if (!paints(c)) return;
    int x0 = std::max(0, static_cast<int>(std::floor(left)) - 2);
    int y0 = std::max(0, static_cast<int>(std::floor(top)) - 2);
    int x1 = std::min(m_image.width(), static_cast<int>(std::ceil(right)) + 3);
    int y1 = std::min(m_image.height(), static_cast<int>(std::ceil(bottom)) + 3);
    if (x0 >= x1 || y0 >= y1) return;
    // Wholly outside the clip: nothing to write. (Inside, the shape is rasterised whole where it
    // stands, so that the pixels written are the same as without a clip.)
    if (x1 <= m_clipLeft || x0 >= m_clipRight || y1 <= m_clipTop || y0 >= m_clipBottom) return;
    const int w = x1 - x0, h = y1 - y0;
    // The scratch image only ever grows and is kept between calls, so each call clears just its
    // own w × h corner.
    if (m_scratch.width() < w || m_scratch.height() < h)
        m_scratch = QImage(std::max(w, m_scratch.width()), std::max(h, m_scratch.height()),
                           QImage::Format_Grayscale8);
    // A failed allocation leaves a null image, and nothing is drawn.
    if (m_scratch.isNull()) return;
    const bool smooth = antialiased(xorMode);
    for (int y = 0; y < h; ++y) std::memset(m_scratch.scanLine(y), 0, static_cast<size_t>(w));
    {
        QPainter p(&m_scratch);
        p.setClipRect(0, 0, w, h);
        p.setRenderHint(QPainter::Antialiasing, smooth);
        // draw works in page device coordinates; this translation puts the box's corner at the
        // scratch origin.
        p.translate(-x0, -y0);
        draw(p);
    }
    const uint32_t v = pixel(c);
    // Antialiased shapes are blended by their coverage; otherwise pixels at least half covered
    // (128 or more) become runs, the same threshold the glyph masks use.
    if (smooth) {
        for (int y = 0; y < h; ++y) blend(y0 + y, x0, m_scratch.constScanLine(y), w, v);
        return;
    }
    const bool x = xorMode && !m_grey;
    for (int y = 0; y < h; ++y) {
        const uchar* row = m_scratch.constScanLine(y);
        int i = 0;
        while (i < w) {
            while (i < w && row[i] < 128) ++i;
            int start = i;
            while (i < w && row[i] >= 128) ++i;
            if (i > start) runs(y0 + y, x0 + start, x0 + i, v, x);
        }
    }
}

// The width is in units and is scaled by pixels per unit. The box is padded by at least a pixel,
// enough to hold round caps, which reach half the width past each end.
void ImageCanvas::line(PointF a, PointF b, double width, Colour c, bool xorMode, double dash, double gap) {
    const QPointF pa(dx(a.x), dy(a.y)), pb(dx(b.x), dy(b.y));
    const double w = width * m_ppu;
    const double pad = std::max(w, 1.0);
    shape(std::min(pa.x(), pb.x()) - pad, std::min(pa.y(), pb.y()) - pad, std::max(pa.x(), pb.x()) + pad,
          std::max(pa.y(), pb.y()) + pad, c, xorMode, [&](QPainter& p) {
              QPen pen(QColor(255, 255, 255));
              // Pens one pixel wide or thinner become Qt's cosmetic pen with flat caps; thicker
              // pens get round caps.
              pen.setWidthF(w <= 1 ? 0 : w); // 0: the one-pixel cosmetic pen
              pen.setCapStyle(w <= 1 ? Qt::FlatCap : Qt::RoundCap);
              if (dash > 0) {
                  const double unit = w <= 1 ? 1.0 : w;
                  // Qt measures dash patterns in pen widths, so dividing by the width gives device
                  // pixels. Example: dash 2 at 3 pixels per unit with a 6-pixel pen gives 6 / 6 =
                  // 1, a 6-pixel dash. The gap is never below half a unit.
                  pen.setDashPattern({dash * m_ppu / unit, std::max(gap, 0.5) * m_ppu / unit});
              }
              p.setPen(pen);
              p.drawLine(pa, pb);
          });
}

void ImageCanvas::polygon(const PointF* points, int count, Colour c, bool xorMode) {
    // Fewer than three points draw nothing; the bounding box starts from ±1e9 sentinels.
    if (count < 3) return;
    QPolygonF poly;
    double l = 1e9, t = 1e9, r = -1e9, bt = -1e9;
    for (int i = 0; i < count; ++i) {
        QPointF q(dx(points[i].x), dy(points[i].y));
        poly << q;
        l = std::min(l, q.x());
        r = std::max(r, q.x());
        t = std::min(t, q.y());
        bt = std::max(bt, q.y());
    }
    shape(l, t, r, bt, c, xorMode, [&](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255));
        p.drawPolygon(poly, Qt::WindingFill);
    });
}

void ImageCanvas::ellipse(PointF centre, double rx, double ry, double penWidth, bool filled, Colour c,
                          bool xorMode) {
    const QPointF cc(dx(centre.x), dy(centre.y));
    // The pen is at least one pixel wide, and the box is padded by it on every side so that an
    // outline is not cut off.
    const double drx = rx * m_ppu, dry = ry * m_ppu, pw = std::max(penWidth * m_ppu, 1.0);
    shape(cc.x() - drx - pw, cc.y() - dry - pw, cc.x() + drx + pw, cc.y() + dry + pw, c, xorMode,
          [&](QPainter& p) {
              if (filled) {
                  p.setPen(Qt::NoPen);
                  p.setBrush(QColor(255, 255, 255));
              } else {
                  QPen pen(QColor(255, 255, 255));
                  pen.setWidthF(pw <= 1 ? 0 : pw);
                  p.setPen(pen);
                  p.setBrush(Qt::NoBrush);
              }
              p.drawEllipse(cc, drx, dry);
          });
}

// The position is in units, scaled to device pixels and shifted by the context's origin; the
// anchor offset is added only at printer resolution.
void ImageCanvas::glyph(const GlyphRequest& g, Colour c, bool xorMode) {
    int x = static_cast<int>(std::lround(g.x * m_ppu)) + m_context.originX;
    int y = static_cast<int>(std::lround(g.y * m_ppu)) + m_context.originY;
    if (m_ppu > 1) {
        Offset h = GlyphSet::highResAnchorOffset(g.id);
        x += h.dx;
        y += h.dy;
    }
    const GlyphMask& m = m_glyphs.mask(g.id, g.small, m_ppu, g.scale);
    const int left = GlyphLeft(x, m.width), top = GlyphTop(y, m.height);
    // At printer resolution every glyph is ink.
    const uint32_t v = m_grey ? 0 : pixel(c);
    // The mask's coverage is blended when antialiasing applies; otherwise its precomputed black
    // runs are copied.
    if (antialiased(xorMode) && !m.coverage.empty()) {
        for (int row = 0; row < m.height; ++row)
            blend(top + row, left, m.coverage.data() + static_cast<size_t>(row) * m.width, m.width, v);
        return;
    }
    const bool x2 = xorMode && !m_grey;
    for (const auto& r : m.runs) runs(top + r.row, left + r.x0, left + r.x1, v, x2);
}

// Text in the music family is drawn from outlines. Other text uses a Qt font whose antialiasing
// follows the mode, inside a box of its advance and squeezed height, each plus 2 pixels.
void ImageCanvas::text(PointF topLeft, std::string_view utf8, const TextStyle& style, Colour c,
                       bool xorMode) {
    QString s = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    if (IsMusicFace(style)) {
        musicText(topLeft, s, style, c, xorMode);
        return;
    }
    QFont font = MakeFont(style, m_ppu, antialiased(xorMode));
    QFontMetricsF fm(font);
    const QPointF origin(dx(topLeft.x), dy(topLeft.y));
    const double squeeze = style.squeeze > 0 ? style.squeeze : 1.0;
    shape(origin.x(), origin.y(), origin.x() + fm.horizontalAdvance(s) + 2,
          origin.y() + fm.height() * squeeze + 2, c, xorMode, [&](QPainter& p) {
              p.setFont(font);
              p.setPen(QColor(255, 255, 255));
              if (squeeze != 1.0) {
                  // Squeezed about the top of the line box.
                  p.translate(0, origin.y());
                  p.scale(1, squeeze);
                  p.translate(0, -origin.y());
              }
              // drawText places the baseline, so the pen goes down by the ascent from the top of
              // the line box.
              p.drawText(QPointF(origin.x(), origin.y() + fm.ascent()), s);
          });
}

// Lays the glyphs out side by side by their advances alone and fills the combined outline; if no
// music font is available, nothing is drawn.
void ImageCanvas::musicText(PointF topLeft, const QString& s, const TextStyle& style, Colour c,
                            bool xorMode) {
    const QRawFont* raw = MusicFont(style.height * m_ppu);
    if (!raw) return;
    const QList<quint32> glyphs = raw->glyphIndexesForString(s);
    const QList<QPointF> advances = raw->advancesForGlyphIndexes(glyphs);
    const double squeeze = style.squeeze > 0 ? style.squeeze : 1.0;
    const QPointF origin(dx(topLeft.x), dy(topLeft.y));
    QPainterPath path;
    double pen = 0;
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        path.addPath(raw->pathForGlyph(glyphs[i]).translated(pen, 0));
        // value(i) yields (0, 0) for a missing advance, so such a glyph does not move the pen.
        pen += advances.value(i).x();
    }
    // The outline about the baseline, squeezed about the top of the line box.
    QTransform t;
    t.translate(origin.x(), origin.y());
    t.scale(1, squeeze);
    t.translate(0, raw->ascent());
    path = t.map(path);
    const QRectF box = path.boundingRect();
    shape(box.left(), box.top(), box.right(), box.bottom(), c, xorMode, [&](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255));
        p.drawPath(path);
    });
}

// Ascent and descent come back in units (device pixels divided by pixels per unit); with no music
// font both are zero.
TextMetrics ImageCanvas::textMetrics(const TextStyle& style) const {
    if (IsMusicFace(style)) {
        const QRawFont* raw = MusicFont(style.height * m_ppu);
        if (!raw) return {};
        return {raw->ascent() / m_ppu, raw->descent() / m_ppu};
    }
    QFontMetricsF fm(MakeFont(style, m_ppu));
    return {fm.ascent() / m_ppu, fm.descent() / m_ppu};
}

// The music-face width is the sum of the glyph advances, matching how musicText moves its pen.
double ImageCanvas::textWidth(std::string_view utf8, const TextStyle& style) const {
    QString s = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    if (IsMusicFace(style)) {
        const QRawFont* raw = MusicFont(style.height * m_ppu);
        if (!raw) return 0;
        double w = 0;
        for (const QPointF& a : raw->advancesForGlyphIndexes(raw->glyphIndexesForString(s))) w += a.x();
        return w / m_ppu;
    }
    return QFontMetricsF(MakeFont(style, m_ppu)).horizontalAdvance(s) / m_ppu;
}

// Gives the tight ink box in units, measured from the top of the line box, with only the vertical
// edges squeezed. An empty box, as for an empty string, gives a default result.
TextInk ImageCanvas::textInk(std::string_view utf8, const TextStyle& style) const {
    const QString s = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    const double squeeze = style.squeeze > 0 ? style.squeeze : 1.0;
    QRectF box;
    double ascent = 0;
    if (IsMusicFace(style)) {
        const QRawFont* raw = MusicFont(style.height * m_ppu);
        if (!raw) return {};
        QPainterPath path;
        double pen = 0;
        const QList<quint32> glyphs = raw->glyphIndexesForString(s);
        const QList<QPointF> advances = raw->advancesForGlyphIndexes(glyphs);
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            path.addPath(raw->pathForGlyph(glyphs[i]).translated(pen, 0));
            pen += advances.value(i).x();
        }
        box = path.boundingRect();
        ascent = raw->ascent();
    } else {
        const QFontMetricsF fm(MakeFont(style, m_ppu));
        box = fm.tightBoundingRect(s);
        ascent = fm.ascent();
    }
    if (box.isEmpty()) return {};
    // Qt's boxes are about the pen on the baseline.
    return {box.left() / m_ppu, (ascent + box.top()) * squeeze / m_ppu, box.right() / m_ppu,
            (ascent + box.bottom()) * squeeze / m_ppu};
}

} // namespace nv::raster
