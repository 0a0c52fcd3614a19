#include "raster/glyph_set.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTransform>

#include "render/glyph_compose.h"
#include "render/smufl.h"

namespace nv::raster {

using namespace nv::render;

namespace {

// Outlines are taken at 1000 pixels per em: 250 per stave space.
constexpr double kOutlineEm = 1000.0;
constexpr double kOutlineSp = kOutlineEm / 4.0;

QPainterPath CrescentPath(const SpBox& b) {
    // Tips 0.1 sp thick, 0.22 sp in the middle; arched upwards. In sp, y up.
    const double tipTop = b.bottom + 0.1, tipBottom = b.bottom;
    const double w = b.right - b.left;
    const double outerControl = 2 * b.top - tipTop;             // the outer curve peaks at the top
    const double innerControl = 2 * (b.top - 0.22) - tipBottom; // the inner one 0.22 lower
    QPainterPath p;
    p.moveTo(b.left, tipTop);
    p.quadTo(b.left + w / 2, outerControl, b.right, tipTop);
    p.lineTo(b.right, tipBottom);
    p.quadTo(b.left + w / 2, innerControl, b.left, tipBottom);
    p.closeSubpath();
    return p;
}

} // namespace

GlyphSet::GlyphSet(const SmuflFont& font) : m_font(font) {
    m_raw = std::make_unique<QRawFont>(QString::fromStdString(font.fontFile()), kOutlineEm,
                                       QFont::PreferNoHinting);
}

GlyphSet::~GlyphSet() = default;

CellSize GlyphSet::cell(int id, int pixelsPerUnit) {
    auto it = m_cells.find(id);
    if (it == m_cells.end()) {
        // The screen cell holds the ink with a margin on every side, the reference point in
        // the middle by the centring rule.
        Composite c = Compose(id, m_font);
        CellSize s{1, 1};
        if (!c.ink.empty()) {
            const double px = 8.0;
            double halfW = std::max(std::abs(c.ink.left), std::abs(c.ink.right)) * px + registrationX(1);
            double halfH =
                std::max(std::abs(c.ink.top), std::abs(c.ink.bottom)) * px + std::abs(registrationY(1));
            s.width = 2 * static_cast<int>(std::ceil(halfW)) + 8;
            s.height = 2 * static_cast<int>(std::ceil(halfH)) + 8;
        }
        it = m_cells.emplace(id, s).first;
    }
    return {it->second.width * pixelsPerUnit, it->second.height * pixelsPerUnit};
}

const GlyphMask& GlyphSet::mask(int id, bool small, int pixelsPerUnit, double scale) {
    const int scaleKey = static_cast<int>(std::lround(scale * 1000));
    auto key = std::make_tuple(id, small, pixelsPerUnit, scaleKey);
    auto it = m_cache.find(key);
    if (it != m_cache.end()) return it->second;
    CellSize base = cell(id, pixelsPerUnit);
    CellSize dest = GlyphDestSize(id, base.width, base.height, small, scale);
    double pxPerSp = 8.0 * pixelsPerUnit * (small ? 5.0 / 8.0 : 1.0);
    double sx = 1.0, sy = 1.0;
    if (small && id == glyph::HORITWID) sx = 8.0 / 5.0; // the twiddle keeps its width
    if (scale != 1.0) {
        sy *= scale;
        sx *= (scale + 1.0) / 2.0;
    }
    double refX = dest.width / 2 + 1 + registrationX(pixelsPerUnit);
    double refY = dest.height / 2 + registrationY(pixelsPerUnit);
    GlyphMask m = render(id, dest.width, dest.height, refX, refY, pxPerSp, sx, sy);
    return m_cache.emplace(key, std::move(m)).first->second;
}

GlyphMask GlyphSet::render(int id, int width, int height, double refX, double refY, double pxPerSp, double sx,
                           double sy) {
    GlyphMask out;
    out.width = width;
    out.height = height;
    Composite c = Compose(id, m_font);
    if (c.parts.empty() || width <= 0 || height <= 0) return out;

    // One path in device pixels: sp (y up) about the reference point, stretched by sx, sy.
    QTransform toDevice(pxPerSp * sx, 0, 0, -pxPerSp * sy, refX, refY);
    QPainterPath all;
    all.setFillRule(Qt::WindingFill);
    for (const GlyphPart& p : c.parts) {
        QPainterPath path;
        if (p.kind == GlyphPart::Kind::Glyph) {
            QString text = QString::fromUcs4(&p.codepoint, 1);
            QList<quint32> indexes = m_raw->glyphIndexesForString(text);
            if (indexes.isEmpty() || indexes[0] == 0) continue;
            // The outline is y down at 250 units per sp; place it at the part's origin.
            QTransform t;
            t.translate(p.x, p.y);
            if (p.upright) t.rotate(90); // anticlockwise in y-up coordinates
            t.scale(p.scale / kOutlineSp, -p.scale / kOutlineSp);
            path = t.map(m_raw->pathForGlyph(indexes[0]));
        } else if (p.kind == GlyphPart::Kind::Rect) {
            path.addRect(
                QRectF(p.box.left, p.box.bottom, p.box.right - p.box.left, p.box.top - p.box.bottom));
        } else {
            path = CrescentPath(p.box);
        }
        all.addPath(toDevice.map(path));
    }

    QImage img(width, height, QImage::Format_Grayscale8);
    img.fill(0);
    {
        QPainter painter(&img);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.fillPath(all, QColor(255, 255, 255));
    }
    // Black where at least half the pixel is covered. At the screen's size a thin stroke (of a flag,
    // a digit, an open head) may cover no pixel by half: a pixel at least a fifth covered whose
    // neighbours across the stroke are both less covered than half is kept, so strokes keep their
    // pixels while the edges of solid shapes stay where they are.
    const bool keepThin = pxPerSp * std::max(sx, sy) < 12;
    out.coverage.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        std::copy_n(img.constScanLine(y), width,
                    out.coverage.begin() + static_cast<std::ptrdiff_t>(y) * width);
    std::vector<uchar> on(static_cast<size_t>(width) * height, 0);
    auto at = [&](int x, int y) -> int {
        return x < 0 || y < 0 || x >= width || y >= height ? 0 : img.constScanLine(y)[x];
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int v = at(x, y);
            bool black = v >= 128;
            if (!black && keepThin && v >= 51) {
                const bool acrossH =
                    at(x - 1, y) < 128 && at(x + 1, y) < 128 && v >= at(x - 1, y) && v >= at(x + 1, y);
                const bool acrossV =
                    at(x, y - 1) < 128 && at(x, y + 1) < 128 && v >= at(x, y - 1) && v >= at(x, y + 1);
                black = acrossH || acrossV;
            }
            on[static_cast<size_t>(y) * width + x] = black;
        }
    for (int y = 0; y < height; ++y) {
        const uchar* row = on.data() + static_cast<size_t>(y) * width;
        int x = 0;
        while (x < width) {
            while (x < width && !row[x]) ++x;
            int start = x;
            while (x < width && row[x]) ++x;
            if (x > start)
                out.runs.push_back(
                    {static_cast<int16_t>(y), static_cast<int16_t>(start), static_cast<int16_t>(x)});
        }
    }
    return out;
}

} // namespace nv::raster
