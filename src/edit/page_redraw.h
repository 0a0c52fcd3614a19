// Redrawing a page image where its ink changed. Each drawing of the page is first taken down as
// a list of marks (every line, glyph, text and shape with the device pixels it may touch); the
// list is compared with the one the image was last drawn from, and only the pixels under marks
// that appeared or went away are painted again, with every mark that reaches them, in their
// order. The rest of the image is kept as it is.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QImage>
#include <QRegion>

#include "render/canvas.h"

namespace nv::raster {
class GlyphSet;
class ImageCanvas;
} // namespace nv::raster

namespace nv::edit {

// One drawing call, with the box of device pixels it can touch.
struct PageMark {
    enum class Kind : uint8_t { Clear, Rect, Line, Polygon, Ellipse, Glyph, Text };
    Kind kind = Kind::Clear;
    render::Colour colour = render::Colour::Ink;
    bool xorMode = false;
    bool filled = false;
    bool sloped = false; // drawn between beginSlopedLine and endSlopedLine
    double v[6] = {};    // rect corners, line ends and width, ellipse centre, radii and pen
    double dash = 0, gap = 0;
    render::GlyphRequest glyph;
    std::vector<render::PointF> points;
    std::string text;
    render::TextStyle style;
    QRect box; // device pixels, generous
    size_t hash = 0;
    bool operator==(const PageMark& o) const;
};

// Makes the canvas a page image is drawn with: the same kind of canvas over another image of the
// same size and format, at the same origin.
using PageCanvasMaker = std::function<std::unique_ptr<raster::ImageCanvas>(QImage&)>;

class PageRedraw {
public:
    // Draws the page with `draw` onto `image` and returns the device pixels that changed. The
    // image is painted whole the first time, after forget(), when it was written by anything
    // else since, when the canvas's resolution, origin or colours differ, and when most of it
    // changed; otherwise only where the marks differ.
    QRegion draw(QImage& image, raster::GlyphSet& glyphs, const PageCanvasMaker& make,
                 const std::function<void(render::Canvas&)>& draw, const render::Palette& palette);
    // The next drawing paints the whole image.
    void forget();
    // The image now shows another part of the page, `by` device pixels from where it was (the
    // canvas's origin moves by as much): what it holds of the last drawing is moved with it, and
    // the next drawing paints only the part uncovered besides what changed. Anything but the
    // last drawing in the image makes the next drawing whole.
    void scroll(QImage& image, QPoint by);
    // Whether the last drawing painted the whole image.
    bool lastWasWhole() const { return m_lastWhole; }

private:
    QRegion changed(const std::vector<PageMark>& now) const;

    std::vector<PageMark> m_marks; // what the image was last drawn from
    std::vector<PageMark> m_spare; // the list before, kept for its room
    qint64 m_imageKey = 0;         // the image's cache key after that drawing
    int m_ppu = 0;
    int16_t m_originX = 0, m_originY = 0;
    std::vector<render::ColourValue> m_colours;
    bool m_lastWhole = true;
    QRegion m_uncovered; // pixels a scroll left without the drawing: painted by the next one
    QImage m_scratch;    // the changed part is drawn here, then copied
};

} // namespace nv::edit
