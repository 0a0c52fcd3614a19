#include "edit/page_redraw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "raster/glyph_set.h"
#include "raster/image_canvas.h"
#include "render/glyph_table.h"

namespace nv::edit {

namespace {

using render::Canvas;
using render::Colour;
using render::PointF;

void Mix(size_t& h, size_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
}

size_t Bits(double d) {
    uint64_t u = 0;
    std::memcpy(&u, &d, sizeof u);
    return static_cast<size_t>(u);
}

bool SameStyle(const render::TextStyle& a, const render::TextStyle& b) {
    return a.family == b.family && a.height == b.height && a.bold == b.bold && a.italic == b.italic &&
           a.underline == b.underline && a.strikeOut == b.strikeOut && a.squeeze == b.squeeze;
}

// Takes the page down as marks. Every question about resolution, type and colour goes to the
// canvas the page is painted on, so the page drawing makes the same marks as it would there.
class Recorder : public Canvas {
public:
    // `buffer`'s room is used again for the marks.
    Recorder(Canvas& target, raster::GlyphSet& glyphs, std::vector<PageMark> buffer)
        : m_target(target), m_glyphs(glyphs), m_marks(std::move(buffer)) {
        m_marks.clear();
    }

    std::vector<PageMark> take() { return std::move(m_marks); }

    int pixelsPerUnit() const override { return m_target.pixelsPerUnit(); }
    bool paperOnly() const override { return m_target.paperOnly(); }
    const render::DrawContext& context() const override { return m_target.context(); }
    bool canXor() const override { return m_target.canXor(); }
    bool drawsOutlines() const override { return m_target.drawsOutlines(); }
    void beginSlopedLine() override { m_sloped = true; }
    void endSlopedLine() override { m_sloped = false; }
    double textWidth(std::string_view utf8, const render::TextStyle& style) const override {
        return m_target.textWidth(utf8, style);
    }
    render::TextMetrics textMetrics(const render::TextStyle& style) const override {
        return m_target.textMetrics(style);
    }
    render::TextInk textInk(std::string_view utf8, const render::TextStyle& style) const override {
        return m_target.textInk(utf8, style);
    }

    void clear(Colour c) override {
        PageMark& m = add(PageMark::Kind::Clear, c, false);
        finish(m, 0, 0, 0, 0, -1);
    }
    void fillRect(double x1, double y1, double x2, double y2, Colour c, bool xorMode) override {
        PageMark& m = add(PageMark::Kind::Rect, c, xorMode);
        set(m, {x1, y1, x2, y2});
        finish(m, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2), 1);
    }
    void line(PointF a, PointF b, double width, Colour c, bool xorMode, double dash, double gap) override {
        PageMark& m = add(PageMark::Kind::Line, c, xorMode);
        set(m, {a.x, a.y, b.x, b.y, width});
        m.dash = dash;
        m.gap = gap;
        Mix(m.hash, Bits(dash));
        Mix(m.hash, Bits(gap));
        const double pad = std::max(width, 1.0) / 2 + 1;
        finish(m, std::min(a.x, b.x) - pad, std::min(a.y, b.y) - pad, std::max(a.x, b.x) + pad,
               std::max(a.y, b.y) + pad, 0);
    }
    void polygon(const PointF* points, int count, Colour c, bool xorMode) override {
        PageMark& m = add(PageMark::Kind::Polygon, c, xorMode);
        m.points.assign(points, points + std::max(count, 0));
        double l = 1e9, t = 1e9, r = -1e9, b = -1e9;
        for (const PointF& p : m.points) {
            Mix(m.hash, Bits(p.x));
            Mix(m.hash, Bits(p.y));
            l = std::min(l, p.x), r = std::max(r, p.x), t = std::min(t, p.y), b = std::max(b, p.y);
        }
        finish(m, l, t, r, b, 1);
    }
    void ellipse(PointF centre, double rx, double ry, double penWidth, bool filled, Colour c,
                 bool xorMode) override {
        PageMark& m = add(PageMark::Kind::Ellipse, c, xorMode);
        set(m, {centre.x, centre.y, rx, ry, penWidth});
        m.filled = filled;
        Mix(m.hash, filled);
        const double pad = std::abs(penWidth) + 1;
        finish(m, centre.x - std::abs(rx) - pad, centre.y - std::abs(ry) - pad, centre.x + std::abs(rx) + pad,
               centre.y + std::abs(ry) + pad, 0);
    }
    void glyph(const render::GlyphRequest& g, Colour c, bool xorMode) override {
        PageMark& m = add(PageMark::Kind::Glyph, c, xorMode);
        m.glyph = g;
        Mix(m.hash, static_cast<size_t>(g.id));
        Mix(m.hash, Bits(g.x));
        Mix(m.hash, Bits(g.y));
        Mix(m.hash, g.small);
        Mix(m.hash, Bits(g.scale));
        // The picture's cell, centred on its point as the page image stamps it, and a little
        // more.
        const int ppu = pixelsPerUnit();
        const render::DrawContext& cx = context();
        const raster::GlyphMask& mask = m_glyphs.mask(g.id, g.small, ppu, g.scale);
        int x = static_cast<int>(std::lround(g.x * ppu)) + cx.originX;
        int y = static_cast<int>(std::lround(g.y * ppu)) + cx.originY;
        if (ppu > 1) {
            const render::Offset h = raster::GlyphSet::highResAnchorOffset(g.id);
            x += h.dx;
            y += h.dy;
        }
        const int left = render::GlyphLeft(x, mask.width), top = render::GlyphTop(y, mask.height);
        const int pad = 2 + ppu;
        m.box = QRect(left - pad, top - pad, mask.width + 2 * pad, mask.height + 2 * pad);
    }
    void text(PointF topLeft, std::string_view utf8, const render::TextStyle& style, Colour c,
              bool xorMode) override {
        PageMark& m = add(PageMark::Kind::Text, c, xorMode);
        set(m, {topLeft.x, topLeft.y});
        m.text.assign(utf8);
        m.style = style;
        Mix(m.hash, std::hash<std::string_view>{}(utf8));
        Mix(m.hash, std::hash<std::string>{}(style.family));
        Mix(m.hash, Bits(style.height));
        Mix(m.hash, Bits(style.squeeze));
        Mix(m.hash, static_cast<size_t>(style.bold | style.italic << 1 | style.underline << 2 |
                                        style.strikeOut << 3));
        // Slanted letters and the music face's signs reach beyond the line box.
        const double h = std::max(style.height, 1.0);
        finish(m, topLeft.x - h, topLeft.y - h, topLeft.x + textWidth(utf8, style) + h, topLeft.y + 2 * h, 0);
    }

private:
    PageMark& add(PageMark::Kind kind, Colour c, bool xorMode) {
        PageMark& m = m_marks.emplace_back();
        m.kind = kind;
        m.colour = c;
        m.xorMode = xorMode;
        m.sloped = m_sloped;
        m.hash = static_cast<size_t>(kind) * 31 + static_cast<size_t>(c);
        Mix(m.hash, static_cast<size_t>(xorMode) | static_cast<size_t>(m_sloped) << 1);
        return m;
    }
    static void set(PageMark& m, std::initializer_list<double> values) {
        size_t i = 0;
        for (double v : values) {
            m.v[i++] = v;
            Mix(m.hash, Bits(v));
        }
    }
    // The mark's box in device pixels from its page box, grown by `grow` units and two pixels;
    // `grow` -1: the whole image.
    void finish(PageMark& m, double l, double t, double r, double b, double grow) {
        if (grow < 0) {
            m.box = QRect(-(1 << 28), -(1 << 28), 1 << 29, 1 << 29);
            return;
        }
        const int ppu = pixelsPerUnit();
        const render::DrawContext& cx = context();
        auto dev = [&](double u, int16_t origin) { return u * ppu + origin; };
        const int x0 = static_cast<int>(std::floor(dev(l - grow, cx.originX))) - 2;
        const int y0 = static_cast<int>(std::floor(dev(t - grow, cx.originY))) - 2;
        const int x1 = static_cast<int>(std::ceil(dev(r + grow, cx.originX))) + 2;
        const int y1 = static_cast<int>(std::ceil(dev(b + grow, cx.originY))) + 2;
        m.box = QRect(QPoint(x0, y0), QPoint(x1, y1));
    }

    Canvas& m_target;
    raster::GlyphSet& m_glyphs;
    std::vector<PageMark> m_marks;
    bool m_sloped = false;
};

void Replay(const PageMark& m, Canvas& c) {
    if (m.sloped) c.beginSlopedLine();
    switch (m.kind) {
    case PageMark::Kind::Clear:
        c.clear(m.colour);
        break;
    case PageMark::Kind::Rect:
        c.fillRect(m.v[0], m.v[1], m.v[2], m.v[3], m.colour, m.xorMode);
        break;
    case PageMark::Kind::Line:
        c.line({m.v[0], m.v[1]}, {m.v[2], m.v[3]}, m.v[4], m.colour, m.xorMode, m.dash, m.gap);
        break;
    case PageMark::Kind::Polygon:
        c.polygon(m.points.data(), static_cast<int>(m.points.size()), m.colour, m.xorMode);
        break;
    case PageMark::Kind::Ellipse:
        c.ellipse({m.v[0], m.v[1]}, m.v[2], m.v[3], m.v[4], m.filled, m.colour, m.xorMode);
        break;
    case PageMark::Kind::Glyph:
        c.glyph(m.glyph, m.colour, m.xorMode);
        break;
    case PageMark::Kind::Text:
        c.text({m.v[0], m.v[1]}, m.text, m.style, m.colour, m.xorMode);
        break;
    }
    if (m.sloped) c.endSlopedLine();
}

// The part `r` of `image` as an image of its own over the same pixels.
QImage View(QImage& image, const QRect& r) {
    const int bytes = image.depth() / 8;
    uchar* first = image.bits() + static_cast<qsizetype>(r.y()) * image.bytesPerLine() + r.x() * bytes;
    return QImage(first, r.width(), r.height(), image.bytesPerLine(), image.format());
}

} // namespace

bool PageMark::operator==(const PageMark& o) const {
    if (hash != o.hash || kind != o.kind || colour != o.colour || xorMode != o.xorMode || sloped != o.sloped)
        return false;
    switch (kind) {
    case Kind::Clear:
        return true;
    case Kind::Rect:
        return std::equal(v, v + 4, o.v);
    case Kind::Line:
        return std::equal(v, v + 5, o.v) && dash == o.dash && gap == o.gap;
    case Kind::Polygon:
        return points.size() == o.points.size() &&
               std::equal(points.begin(), points.end(), o.points.begin(),
                          [](const PointF& a, const PointF& b) { return a.x == b.x && a.y == b.y; });
    case Kind::Ellipse:
        return std::equal(v, v + 5, o.v) && filled == o.filled;
    case Kind::Glyph:
        return glyph.id == o.glyph.id && glyph.x == o.glyph.x && glyph.y == o.glyph.y &&
               glyph.small == o.glyph.small && glyph.scale == o.glyph.scale;
    case Kind::Text:
        return v[0] == o.v[0] && v[1] == o.v[1] && text == o.text && SameStyle(style, o.style);
    }
    return false;
}

void PageRedraw::forget() {
    m_marks.clear();
    m_imageKey = 0;
    m_uncovered = QRegion();
}

void PageRedraw::scroll(QImage& image, QPoint by) {
    if (by.isNull()) return;
    const QRect whole = image.rect();
    const QRect kept = whole & whole.translated(by);
    if (m_marks.empty() || image.cacheKey() != m_imageKey || kept.isEmpty()) {
        forget();
        return;
    }
    // Rows are moved in the order that never reads a row already written.
    const int bytes = image.depth() / 8;
    const int height = kept.height();
    const size_t length = static_cast<size_t>(kept.width() * bytes);
    for (int i = 0; i < height; ++i) {
        const int y = by.y() > 0 ? kept.bottom() - i : kept.top() + i;
        std::memmove(image.scanLine(y) + kept.x() * bytes,
                     image.constScanLine(y - by.y()) + (kept.x() - by.x()) * bytes, length);
    }
    for (PageMark& m : m_marks)
        if (m.kind != PageMark::Kind::Clear) m.box.translate(by);
    m_originX = static_cast<int16_t>(m_originX + by.x());
    m_originY = static_cast<int16_t>(m_originY + by.y());
    m_uncovered = m_uncovered.translated(by) + (QRegion(whole) - QRegion(kept));
    m_imageKey = image.cacheKey();
}

QRegion PageRedraw::changed(const std::vector<PageMark>& now) const {
    // Most marks stand where they stood in the list: the same marks at the start and towards the
    // end of both lists are passed over at once.
    const std::vector<PageMark>& was = m_marks;
    size_t head = 0;
    while (head < now.size() && head < was.size() && now[head] == was[head]) ++head;
    // The longest run of the same marks ending a few marks short of either end at most: what is
    // drawn last (the grey note of a key) may change while all before it stays as it was.
    constexpr size_t kEndSlack = 8;
    size_t runNow = now.size(), runWas = was.size(), run = 0;
    for (size_t skipNow = 0; skipNow <= kEndSlack && skipNow <= now.size() - head; ++skipNow)
        for (size_t skipWas = 0; skipWas <= kEndSlack && skipWas <= was.size() - head; ++skipWas) {
            const size_t endNow = now.size() - skipNow, endWas = was.size() - skipWas;
            // A run that goes on past these ends was measured from them already.
            if (skipNow > 0 && skipWas > 0 && now[endNow] == was[endWas]) continue;
            size_t length = 0;
            while (endNow - length > head && endWas - length > head &&
                   now[endNow - length - 1] == was[endWas - length - 1])
                ++length;
            if (length > run) run = length, runNow = endNow - length, runWas = endWas - length;
        }
    // The rest is matched by what the marks draw, wherever they stand: an object added before
    // others shifts the list but not their ink.
    struct Keyed {
        size_t hash;
        uint32_t index;
    };
    std::vector<Keyed> old;
    old.reserve(was.size() - head - run);
    for (size_t i = head; i < was.size(); ++i) {
        if (i == runWas) i += run;
        if (i < was.size()) old.push_back({was[i].hash, static_cast<uint32_t>(i)});
    }
    std::sort(old.begin(), old.end(), [](const Keyed& x, const Keyed& y) { return x.hash < y.hash; });
    std::vector<bool> used(was.size(), false);
    QRegion damage;
    for (size_t k = head; k < now.size(); ++k) {
        if (k == runNow) k += run;
        if (k >= now.size()) break;
        const PageMark& m = now[k];
        auto it = std::lower_bound(old.begin(), old.end(), m.hash,
                                   [](const Keyed& o, size_t h) { return o.hash < h; });
        bool found = false;
        for (; it != old.end() && it->hash == m.hash; ++it)
            if (!used[it->index] && was[it->index] == m) {
                used[it->index] = true;
                found = true;
                break;
            }
        if (!found) damage += m.box;
    }
    for (const Keyed& o : old)
        if (!used[o.index]) damage += was[o.index].box;
    return damage;
}

QRegion PageRedraw::draw(QImage& image, raster::GlyphSet& glyphs, const PageCanvasMaker& make,
                         const std::function<void(Canvas&)>& drawPage, const render::Palette& palette) {
    std::unique_ptr<raster::ImageCanvas> canvas = make(image);
    Recorder recorder(*canvas, glyphs, std::move(m_spare));
    drawPage(recorder);
    std::vector<PageMark> now = recorder.take();

    std::vector<render::ColourValue> colours;
    for (int c = 0; c < render::kColourCount; ++c) colours.push_back(palette[static_cast<Colour>(c)]);
    const render::DrawContext& cx = canvas->context();
    // The image holds the last drawing only when nothing else wrote to it since and it was
    // drawn the same way; the partial way also needs one clearing, first.
    auto clears = std::count_if(now.begin(), now.end(),
                                [](const PageMark& m) { return m.kind == PageMark::Kind::Clear; });
    const bool same = !m_marks.empty() && image.cacheKey() == m_imageKey &&
                      m_ppu == canvas->pixelsPerUnit() && m_originX == cx.originX &&
                      m_originY == cx.originY && m_colours == colours && clears == 1 &&
                      now.front().kind == PageMark::Kind::Clear;
    const QRect whole = image.rect();
    QRegion damage = same ? (changed(now) + m_uncovered) & whole : QRegion(whole);
    m_uncovered = QRegion();
    // Painting most of the page a piece at a time costs more than painting it at once.
    const auto area = [](const QRegion& r) {
        qint64 a = 0;
        for (const QRect& x : r) a += static_cast<qint64>(x.width()) * x.height();
        return a;
    };
    m_lastWhole = !same || area(damage) * 2 > static_cast<qint64>(whole.width()) * whole.height();
    if (m_lastWhole) {
        damage = whole;
        for (const PageMark& m : now) Replay(m, *canvas);
    } else if (!damage.isEmpty()) {
        // Drawn on a scratch image of the same size at the same place, so every mark lands on
        // the pixels it would in a whole drawing; then the changed pixels are copied across.
        if (m_scratch.size() != image.size() || m_scratch.format() != image.format())
            m_scratch = QImage(image.size(), image.format());
        if (m_scratch.isNull()) {
            m_lastWhole = true;
            damage = whole;
            for (const PageMark& m : now) Replay(m, *canvas);
        } else {
            for (const QRect& r : damage) {
                QImage part = View(m_scratch, r);
                make(part)->clear(now.front().colour);
            }
            std::unique_ptr<raster::ImageCanvas> scratch = make(m_scratch);
            // Only the changed part is copied across: a mark reaching beyond it (a stave line
            // across the page, a glyph at its edge) is drawn only there.
            scratch->setClip(damage.boundingRect());
            for (size_t i = 1; i < now.size(); ++i)
                if (damage.intersects(now[i].box)) Replay(now[i], *scratch);
            const int bytes = image.depth() / 8;
            for (const QRect& r : damage)
                for (int y = r.top(); y <= r.bottom(); ++y)
                    std::memcpy(image.scanLine(y) + r.x() * bytes, m_scratch.constScanLine(y) + r.x() * bytes,
                                static_cast<size_t>(r.width() * bytes));
        }
    }
    m_spare = std::move(m_marks);
    m_marks = std::move(now);
    m_imageKey = image.cacheKey();
    m_ppu = canvas->pixelsPerUnit();
    m_originX = cx.originX;
    m_originY = cx.originY;
    m_colours = std::move(colours);
    return damage;
}

} // namespace nv::edit
