/*
 * Turns the renderer's canvas calls into paths in printer-bitmap pixels and hands them to a
 * VectorSink. VectorCanvas maps each unit to three pixels plus the context origin, rounding where
 * the printer bitmap rounds, and caches sized music fonts and composed glyphs in its Fonts struct
 * on first use. PainterSink draws on a QPainter. It batches consecutive upright rectangles of one
 * colour, and consecutive glyphs that share a font, linear transform and colour, and it flushes
 * any batch before other drawing so painting order holds. OutlineSink reduces strokes, glyphs and
 * text to filled paths passed to fillPath, which a derived sink supplies.
 */
#include "output/vector_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QPainterPathStroker>
#include <QPolygonF>
#include <QRawFont>
#include <QTransform>

#include "raster/glyph_set.h"
#include "raster/image_canvas.h"
#include "render/glyph_compose.h"
#include "render/glyph_table.h"
#include "render/smufl.h"

namespace nv::output {

using render::Colour;
using render::PointF;

namespace {

// Glyph outlines are taken at 1000 pixels per em: 250 per stave space.
constexpr double kOutlineEm = 1000.0;
constexpr double kOutlineSp = kOutlineEm / 4.0;
// Must agree with pixelsPerUnit() and the literal 3 in dx() and dy() in the header.
constexpr int kPpu = 3;

QColor colourOf(bool white) {
    return white ? QColor(255, 255, 255) : QColor(0, 0, 0);
}

// The box is in stave spaces with y upwards. A quadratic's midpoint is (P0 + 2C + P2) / 4, so the
// control point 2 * top - tipTop puts the upper curve's middle exactly at b.top. The lower curve's
// control point puts its middle at top - 0.22.
QPainterPath crescentPath(const render::SpBox& b) {
    // As the glyph pictures draw it: tips 0.1 sp thick, 0.22 sp in the middle, arched upwards.
    const double tipTop = b.bottom + 0.1, tipBottom = b.bottom;
    const double w = b.right - b.left;
    QPainterPath p;
    p.moveTo(b.left, tipTop);
    p.quadTo(b.left + w / 2, 2 * b.top - tipTop, b.right, tipTop);
    p.lineTo(b.right, tipBottom);
    p.quadTo(b.left + w / 2, 2 * (b.top - 0.22) - tipBottom, b.left, tipBottom);
    p.closeSubpath();
    return p;
}

QFont textFont(const render::TextStyle& style) {
    QFont font(raster::MapFamily(style.family));
    // Pixel size is the height in units times three, rounded, and at least 1: a height of 4.2
    // gives 12.6, so 13 px; a height of 0.1 gives 0.3, which rounds to 0 and is raised to 1.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(style.height * kPpu))));
    font.setBold(style.bold);
    font.setItalic(style.italic);
    font.setUnderline(style.underline);
    font.setStrikeOut(style.strikeOut);
    // The printer bitmap's hinting, so that text measures the same and lands in the same place.
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

} // namespace

namespace {

// An upright rectangle given as its four corners (and the first again), as addRect makes it.
std::optional<QRectF> UprightRect(const QPainterPath& path) {
    // Only moveTo plus three or four lineTo elements qualify; each vertex must lie on the bounding
    // box's edges, and each step must change exactly one coordinate.
    const int n = path.elementCount();
    if (n != 4 && n != 5) return std::nullopt;
    const QRectF box = path.boundingRect();
    for (int i = 0; i < n; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (i == 0 ? !e.isMoveTo() : !e.isLineTo()) return std::nullopt;
        if ((e.x != box.left() && e.x != box.right()) || (e.y != box.top() && e.y != box.bottom()))
            return std::nullopt;
        if (i > 0) {
            const QPainterPath::Element p = path.elementAt(i - 1);
            // Rejects both a diagonal step, where x and y both change, and a repeated point, where
            // neither changes.
            if ((e.x != p.x) == (e.y != p.y)) return std::nullopt; // along one side at a time
        }
    }
    // A fifth element must return exactly to the start, or the shape is not closed along the box.
    if (n == 5 && (path.elementAt(4).x != path.elementAt(0).x || path.elementAt(4).y != path.elementAt(0).y))
        return std::nullopt;
    return box;
}

} // namespace

// Waiting glyphs are drawn first so that this fill paints over them. Upright rectangles join the
// waiting list, which is drawn first if its colour differs; any other shape flushes the list and
// is filled at once.
void PainterSink::fillPath(const QPainterPath& path, bool white) {
    flushGlyphs();
    if (std::optional<QRectF> r = UprightRect(path)) {
        if (!m_rects.isEmpty() && white != m_rectsWhite) flushRects();
        m_rectsWhite = white;
        m_rects.push_back(*r);
        return;
    }
    flushRects();
    m_painter.fillPath(path, colourOf(white));
}

// Both batches are drawn first to keep order; the pen's own colour is replaced by ink or paper.
void PainterSink::strokePath(const QPainterPath& path, const QPen& pen, bool white) {
    flush();
    QPen p = pen;
    p.setColor(colourOf(white));
    m_painter.strokePath(path, p);
}

QString MusicTrueTypeFamily() {
    // The static initialiser runs once, so the lookup and registration happen once and a missing
    // file stays empty for the rest of the run. addApplicationFont returns a negative id on
    // failure.
    static const QString family = [] {
        QString file = qEnvironmentVariable("NOTAVEL_MUSIC_TTF");
#ifdef NOTAVEL_MUSIC_TTF
        if (file.isEmpty()) file = QStringLiteral(NOTAVEL_MUSIC_TTF);
#endif
        if (file.isEmpty() || !QFile::exists(file)) return QString();
        const int id = QFontDatabase::addApplicationFont(file);
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QString() : families.first();
    }();
    return family;
}

// Without a family, m_music stays invalid, and glyph() then draws with the font it is given.
PainterSink::PainterSink(QPainter& painter) : m_painter(painter) {
    const QString family = MusicTrueTypeFamily();
    if (family.isEmpty()) return;
    // The TrueType copy keeps the glyphs' order, so a glyph index of the music font is the same
    // glyph there; set at the em the outlines are taken at.
    QFont music(family);
    music.setPixelSize(static_cast<int>(kOutlineEm));
    music.setHintingPreference(QFont::PreferNoHinting);
    music.setStyleStrategy(QFont::NoFontMerging);
    m_music = QRawFont::fromFont(music);
}

// The full transform is split into a linear part shared by the run and a translation. The
// translation is mapped through the inverse, so drawing with the linear transform puts the glyph
// back at the same device point. For example, a linear scale of 2 with a translation of (10, 4)
// stores the position (5, 2). The painter's current transform is folded in here, at the time of
// the call.
void PainterSink::glyph(const QRawFont& font, quint32 index, char32_t, const QTransform& t, bool white) {
    const bool embedded = m_music.isValid();
    const QRawFont& raw = embedded ? m_music : font;
    const double scale = embedded ? font.pixelSize() / m_music.pixelSize() : 1.0;
    const QTransform full = QTransform::fromScale(scale, scale) * t * m_painter.transform();
    const QTransform linear(full.m11(), full.m12(), full.m21(), full.m22(), 0, 0);
    if (!linear.isInvertible()) return; // a glyph squeezed to nothing
    flushRects();
    // A change of colour, linear transform or font ends the waiting run.
    if (!m_runGlyphs.isEmpty() && (white != m_runWhite || linear != m_runLinear || !(raw == m_runFont)))
        flushGlyphs();
    if (m_runGlyphs.isEmpty()) {
        m_runFont = raw;
        m_runLinear = linear;
        m_runInverse = linear.inverted();
        m_runWhite = white;
    }
    m_runGlyphs.push_back(index);
    m_runPositions.push_back(m_runInverse.map(QPointF(full.dx(), full.dy())));
}

// fillPath flushes glyphs before queueing a rectangle, and glyph flushes rectangles before
// queueing a glyph, so at most one batch waits and the order of these two calls does not matter.
void PainterSink::flush() {
    flushGlyphs();
    flushRects();
}

// NoPen keeps the rectangles from getting an outlined edge.
void PainterSink::flushRects() {
    if (m_rects.isEmpty()) return;
    // Every other drawing here sets the pen or brush it needs, so these are left as they are.
    m_painter.setPen(Qt::NoPen);
    m_painter.setBrush(colourOf(m_rectsWhite));
    m_painter.drawRects(m_rects.constData(), static_cast<int>(m_rects.size()));
    m_rects.clear();
}

// m_runLinear already holds the painter's transform from when the glyphs arrived, so it replaces
// the painter's transform rather than combining with it. The pen colour sets the colour of the
// glyphs.
void PainterSink::flushGlyphs() {
    if (m_runGlyphs.isEmpty()) return;
    QGlyphRun run;
    run.setRawFont(m_runFont);
    run.setGlyphIndexes(m_runGlyphs);
    run.setPositions(m_runPositions);
    const QTransform saved = m_painter.transform();
    m_painter.setTransform(m_runLinear);
    m_painter.setPen(colourOf(m_runWhite));
    m_painter.drawGlyphRun(QPointF(0, 0), run);
    m_painter.setTransform(saved);
    m_runGlyphs.clear();
    m_runPositions.clear();
}

// The transform t is combined with the painter's own; save and restore undo that, along with the
// font and pen.
void PainterSink::text(const QFont& font, const QString& s, QPointF baseline, const QTransform& t,
                       bool white) {
    flush();
    m_painter.save();
    m_painter.setTransform(t, true);
    m_painter.setFont(font);
    m_painter.setPen(colourOf(white));
    m_painter.drawText(baseline, s);
    m_painter.restore();
}

// Strokes become their outline, at least one pixel wide. Winding fill keeps places where the
// outline overlaps itself, as at joins, from cancelling out.
void OutlineSink::strokePath(const QPainterPath& path, const QPen& pen, bool white) {
    QPainterPathStroker stroker(pen);
    stroker.setWidth(std::max(pen.widthF(), 1.0));
    QPainterPath outline = stroker.createStroke(path);
    outline.setFillRule(Qt::WindingFill);
    fillPath(outline, white);
}

// The outline comes at the raw font's pixel size and is placed entirely by t.
void OutlineSink::glyph(const QRawFont& font, quint32 index, char32_t, const QTransform& t, bool white) {
    fillPath(t.map(font.pathForGlyph(index)), white);
}

void OutlineSink::text(const QFont& font, const QString& s, QPointF baseline, const QTransform& t,
                       bool white) {
    QPainterPath p;
    p.addText(baseline, font, s);
    fillPath(t.map(p), white);
}

// Methods reach these caches through the pointer, so the const musicFont() can still add entries.
// The map nodes stay put, so returned references remain valid.
struct VectorCanvas::Fonts {
    QRawFont outline; // the music font at 1000 pixels per em
    std::map<long, QRawFont> sized;
    std::map<int, render::Composite> composites;
};

// Forces highRes in the canvas's own copy of the context. If the music font file cannot be loaded,
// the outline font is invalid and glyph() draws nothing.
VectorCanvas::VectorCanvas(VectorSink& sink, const render::SmuflFont& font,
                           const render::DrawContext& context)
    : m_sink(sink), m_font(font), m_context(context), m_fonts(std::make_unique<Fonts>()) {
    m_context.highRes = true;
    m_fonts->outline = QRawFont(QString::fromStdString(font.fontFile()), kOutlineEm, QFont::PreferNoHinting);
}

VectorCanvas::~VectorCanvas() = default;

const QRawFont& VectorCanvas::musicFont(double pixelSize) const {
    // Sizes are keyed in sixteenths of a pixel and rounded, so 12.6 px becomes key 202 and a font
    // of 12.625 px. Entries are never removed.
    const long key = std::lround(pixelSize * 16);
    auto it = m_fonts->sized.find(key);
    if (it == m_fonts->sized.end())
        it = m_fonts->sized
                 .emplace(key, QRawFont(QString::fromStdString(m_font.fontFile()), key / 16.0,
                                        QFont::PreferNoHinting))
                 .first;
    return it->second;
}

void VectorCanvas::clear(Colour c) {
    if (!paints(c)) return;
    QPainterPath page;
    // A rectangle 200000 pixels square around the origin covers the whole page; being upright,
    // PainterSink queues it as a rectangle.
    page.addRect(QRectF(-1e5, -1e5, 2e5, 2e5));
    m_sink.fillPath(page, c == Colour::Paper);
}

void VectorCanvas::fillRect(double x1, double y1, double x2, double y2, Colour c, bool) {
    if (!paints(c)) return;
    // The same device pixels the printer bitmap fills.
    const double ix0 = std::llround(dx(std::min(x1, x2))), ix1 = std::llround(dx(std::max(x1, x2)));
    const double iy0 = std::llround(dy(std::min(y1, y2))), iy1 = std::llround(dy(std::max(y1, y2)));
    if (ix1 <= ix0 || iy1 <= iy0) return;
    QPainterPath p;
    p.addRect(QRectF(ix0, iy0, ix1 - ix0, iy1 - iy0));
    m_sink.fillPath(p, c == Colour::Paper);
}

void VectorCanvas::line(PointF a, PointF b, double width, Colour c, bool, double dash, double gap) {
    if (!paints(c)) return;
    const double w = width * kPpu;
    QPen pen;
    // The thinnest line is one printer pixel wide.
    pen.setWidthF(std::max(w, 1.0));
    // At one pixel or less, flat caps keep a hairline from growing past its ends.
    pen.setCapStyle(w <= 1 ? Qt::FlatCap : Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    if (dash > 0) {
        const double unit = std::max(w, 1.0);
        // Qt measures dashes in pen widths, hence the division. With width 0.2 (pen 1 px), a dash
        // of 2 units gives 6 and a gap of 0.3 units is raised to 0.5, giving 1.5.
        pen.setDashPattern({dash * kPpu / unit, std::max(gap, 0.5) * kPpu / unit});
    }
    QPainterPath p;
    p.moveTo(dx(a.x), dy(a.y));
    p.lineTo(dx(b.x), dy(b.y));
    m_sink.strokePath(p, pen, c == Colour::Paper);
}

void VectorCanvas::polygon(const PointF* points, int count, Colour c, bool) {
    // Fewer than three points enclose nothing; winding fill fills self-overlapping polygons
    // throughout.
    if (!paints(c) || count < 3) return;
    QPolygonF poly;
    for (int i = 0; i < count; ++i) poly << QPointF(dx(points[i].x), dy(points[i].y));
    QPainterPath p;
    p.setFillRule(Qt::WindingFill);
    p.addPolygon(poly);
    p.closeSubpath();
    m_sink.fillPath(p, c == Colour::Paper);
}

void VectorCanvas::ellipse(PointF centre, double rx, double ry, double penWidth, bool filled, Colour c,
                           bool) {
    if (!paints(c)) return;
    QPainterPath p;
    p.addEllipse(QPointF(dx(centre.x), dy(centre.y)), rx * kPpu, ry * kPpu);
    if (filled) {
        m_sink.fillPath(p, c == Colour::Paper);
        return;
    }
    QPen pen;
    // Radii and pen width are scaled by three; the outline pen is at least one pixel.
    pen.setWidthF(std::max(penWidth * kPpu, 1.0));
    m_sink.strokePath(p, pen, c == Colour::Paper);
}

void VectorCanvas::glyph(const render::GlyphRequest& g, Colour c, bool) {
    if (!m_fonts->outline.isValid()) return;
    // The reference point where the printer bitmap puts it: the picture's cell is centred on the
    // rounded device point and registered a unit right and a sixth of a unit down.
    const double refX = std::lround(g.x * kPpu) + m_context.originX + render::GlyphRegistrationX(kPpu);
    const double refY = std::lround(g.y * kPpu) + m_context.originY + render::GlyphRegistrationY(kPpu);
    // Eight units per stave space at three pixels each gives 24 pixels per stave space, reduced by
    // kCueScale for small glyphs.
    const double pxPerSp = 8.0 * kPpu * (g.small ? render::kCueScale : 1.0);
    double sx = 1.0, sy = 1.0;
    if (g.small && g.id == render::glyph::HORITWID) sx = 8.0 / 5.0; // the twiddle keeps its width
    if (g.scale != 1.0) {
        sy *= g.scale;
        // A scaled glyph stretches vertically in full but horizontally only half as much: a scale
        // of 2 gives sy 2 and sx 1.5.
        sx *= (g.scale + 1.0) / 2.0;
    }
    // Negative y scale: composites have y upwards, the device has y downwards.
    const QTransform toDevice(pxPerSp * sx, 0, 0, -pxPerSp * sy, refX, refY);
    auto it = m_fonts->composites.find(g.id);
    if (it == m_fonts->composites.end())
        it = m_fonts->composites.emplace(g.id, render::Compose(g.id, m_font)).first;
    const render::Composite& composite = it->second;
    // Every picture is ink at printer resolution.
    for (const render::GlyphPart& p : composite.parts) {
        if (p.kind == render::GlyphPart::Kind::Glyph) {
            const QList<quint32> indexes =
                m_fonts->outline.glyphIndexesForString(QString::fromUcs4(&p.codepoint, 1));
            // A codepoint the font lacks yields no index or index 0, and that part is left out.
            if (indexes.isEmpty() || indexes[0] == 0) continue;
            QTransform t;
            t.translate(p.x, p.y);
            if (p.upright) t.rotate(90);
            // Outline pixels, which point down, become stave spaces pointing up, and toDevice
            // flips them back.
            t.scale(p.scale / kOutlineSp, -p.scale / kOutlineSp);
            m_sink.glyph(m_fonts->outline, indexes[0], p.codepoint, t * toDevice, false);
        } else if (p.kind == render::GlyphPart::Kind::Rect) {
            QPainterPath r;
            // Built from bottom and height because composite y runs upwards; toDevice turns it the
            // right way up.
            r.addRect(QRectF(p.box.left, p.box.bottom, p.box.right - p.box.left, p.box.top - p.box.bottom));
            m_sink.fillPath(toDevice.map(r), false);
        } else {
            m_sink.fillPath(toDevice.map(crescentPath(p.box)), false);
        }
    }
}

void VectorCanvas::text(PointF topLeft, std::string_view utf8, const render::TextStyle& style, Colour c,
                        bool) {
    if (!paints(c)) return;
    const QString s = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    const double squeeze = style.squeeze > 0 ? style.squeeze : 1.0;
    const QPointF origin(dx(topLeft.x), dy(topLeft.y));
    // Squeezed about the top of the line box.
    QTransform t;
    t.translate(0, origin.y());
    t.scale(1, squeeze);
    t.translate(0, -origin.y());
    // Bravura text is drawn glyph by glyph with the sized raw font, each placed by the sum of
    // earlier advances and with its baseline at top plus ascent. A codepoint is passed only when
    // glyphs and characters pair one to one.
    if (style.family == "Bravura") {
        const QRawFont& raw = musicFont(style.height * kPpu);
        if (!raw.isValid()) return;
        const QList<quint32> glyphs = raw.glyphIndexesForString(s);
        const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs);
        const QList<uint> chars = s.toUcs4();
        double pen = 0;
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            QTransform at;
            at.translate(origin.x() + pen, origin.y() + raw.ascent());
            const char32_t cp = chars.size() == glyphs.size() ? chars[i] : 0;
            m_sink.glyph(raw, glyphs[i], cp, at * t, c == Colour::Paper);
            pen += advances.value(i).x();
        }
        return;
    }
    const QFont font = textFont(style);
    const QFontMetricsF fm(font);
    m_sink.text(font, s, QPointF(origin.x(), origin.y() + fm.ascent()), t, c == Colour::Paper);
}

// Widths come in units (pixels divided by three) from the same fonts that text() draws with, so
// laid-out widths match what is drawn.
double VectorCanvas::textWidth(std::string_view utf8, const render::TextStyle& style) const {
    const QString s = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    if (style.family == "Bravura") {
        const QRawFont& raw = musicFont(style.height * kPpu);
        double w = 0;
        for (const QPointF& a : raw.advancesForGlyphIndexes(raw.glyphIndexesForString(s))) w += a.x();
        return w / kPpu;
    }
    return QFontMetricsF(textFont(style)).horizontalAdvance(s) / kPpu;
}

// Ascent and descent in units, from the same fonts as text() and textWidth().
render::TextMetrics VectorCanvas::textMetrics(const render::TextStyle& style) const {
    if (style.family == "Bravura") {
        const QRawFont& raw = musicFont(style.height * kPpu);
        return {raw.ascent() / kPpu, raw.descent() / kPpu};
    }
    const QFontMetricsF fm(textFont(style));
    return {fm.ascent() / kPpu, fm.descent() / kPpu};
}

} // namespace nv::output
