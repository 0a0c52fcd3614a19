/*
 * Keeps the page image at one pixel per page unit, plus an optional sharp image at three pixels
 * per unit, and paints the editing feedback and play marker over a copy of the exposed part on
 * each repaint. Changes to the overlay, the play marker or the page pixels become regions in page
 * units, then widget pixels, so only the affected part is repainted. At 100 % the page image is
 * copied straight to the widget. At other zooms a scaled painter draws the page image, the sharp
 * image or both, then the overlay in page units. Stave-line items need the score given to
 * setOverlay.
 */
#include "edit/page_view.h"

#include <QPaintEvent>
#include <QPainter>

#include "editcore/viewport.h"
#include "model/score.h"

namespace nv::edit {

namespace {

// The low byte is red and the third byte is blue: 255 gives red (255,0,0) and 16711680 (0xFF0000)
// gives blue.
QColor fromBgr(uint32_t v) {
    return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

// Used both to paint the stave cursor and to find the units it covers in overlayUnits, so the
// repaint area always matches what is drawn.
constexpr int kCursorHalfWidth = 14; // the cursor is 28 wide and 50 high about the centre line
constexpr int kCursorHalfHeight = 25;

} // namespace

PageView::PageView(QWidget* parent) : QWidget(parent) {
    // Both paths of paintEvent fill every exposed pixel, so Qt need not clear the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Lets mouseMoved be emitted while no button is held.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // The default colours of the settings file.
    setRoleColour(editcore::Role::Ink, 0);
    setRoleColour(editcore::Role::Cursor, 16711680);
    setRoleColour(editcore::Role::Strings, 16711935);
    setRoleColour(editcore::Role::Edit, 255);
    setRoleColour(editcore::Role::Block, 8453888);
    setRoleColour(editcore::Role::Line, 32768);
    setRoleColour(editcore::Role::Selecting, 16711680);
    setRoleColour(editcore::Role::Marked, 16711680);
    setRoleColour(editcore::Role::Putative, 8421504);
    setRoleColour(editcore::Role::Aligned, 0x00FF00); // the note-position lines: pure green
}

// A new image is made and whitened only when the size changes; an image of the same size keeps its
// pixels.
void PageView::setImageSize(QSize size) {
    if (m_image.size() != size) {
        m_image = QImage(size, QImage::Format_RGB32);
        m_image.fill(Qt::white);
    }
    setFixedSize(shownSize());
}

QSize PageView::shownSize() const {
    return {editcore::PageToPixel(m_image.width(), m_zoom), editcore::PageToPixel(m_image.height(), m_zoom)};
}

void PageView::setZoom(int percent) {
    m_zoom = editcore::ClampZoom(percent);
    // paintEvent uses the sharp image only above 100 %, so at or below it the image is dropped to
    // free its memory.
    if (m_zoom <= 100) m_hires = QImage();
    setFixedSize(shownSize());
    update();
}

QImage& PageView::highResImage(QRect units) {
    // Units outside the page are clipped away. If nothing is left, the wanted size is empty, the
    // image is null and it is not filled; highResRect then reports an empty rectangle.
    units &= m_image.rect();
    const QSize want = units.size() * 3;
    // The image is reallocated only when its size differs; otherwise it keeps its old pixels,
    // which the caller must redraw.
    if (m_hires.size() != want) {
        m_hires = QImage(want, QImage::Format_RGB32);
        if (!m_hires.isNull()) m_hires.fill(Qt::white);
    }
    m_hiresRect = units;
    return m_hires;
}

void PageView::setOverlay(std::vector<editcore::OverlayItem> items, const Score* score) {
    // Another score may place the same stave-line items elsewhere, so the whole view is repainted.
    // An equal list repaints nothing. The comparison is made before m_overlay is replaced.
    if (score != m_score) {
        update();
    } else if (items != m_overlay) {
        // Items kept in place are painted again with the rest of their part of the page.
        updateUnits(overlayUnits(m_overlay) + overlayUnits(items));
    }
    m_overlay = std::move(items);
    m_score = score;
}

QRegion PageView::overlayUnits(const std::vector<editcore::OverlayItem>& items) const {
    QRegion units;
    for (const editcore::OverlayItem& item : items) {
        // The thickness is taken as at least 1, as paintOverlay does, with two units more for the
        // pen's spread.
        const int pen = std::max(1, item.thickness) + 2;
        QRect r;
        switch (item.kind) {
        case editcore::OverlayItem::Kind::StaveCursor:
            r = QRect(QPoint(item.x1 - kCursorHalfWidth, item.y1 - kCursorHalfHeight),
                      QPoint(item.x1 + kCursorHalfWidth, item.y1 + kCursorHalfHeight));
            break;
        case editcore::OverlayItem::Kind::StaveLines:
            // Stave numbers start at 1. One out of range leaves r null and adds no area, which
            // matches paintOverlay skipping it.
            if (m_score && item.stave >= 1 && item.stave <= m_score->Nstaves()) {
                const Stave& st = m_score->staves[item.stave];
                // Six lines at most, three spaces of eight either side of the centre line.
                r = QRect(QPoint(st.LeftX, item.y1 - 26), QPoint(st.RightX, item.y1 + 26));
            }
            break;
        case editcore::OverlayItem::Kind::Line:
        case editcore::OverlayItem::Kind::Box:
        case editcore::OverlayItem::Kind::FilledBox:
            r = QRect(QPoint(item.x1, item.y1), QPoint(item.x2, item.y2)).normalized();
            break;
        }
        if (!r.isNull()) units += r.adjusted(-pen, -pen, pen, pen);
    }
    return units;
}

void PageView::updateUnits(const QRegion& units) {
    if (units.isEmpty()) return;
    // Two pixels more each way: a magnified image is smoothed from its neighbouring pixels.
    QRegion pixels;
    for (const QRect& u : units)
        pixels += QRect(
            QPoint(editcore::PageToPixel(u.left(), m_zoom) - 2, editcore::PageToPixel(u.top(), m_zoom) - 2),
            QPoint(editcore::PageToPixel(u.right() + 1, m_zoom) + 2,
                   editcore::PageToPixel(u.bottom() + 1, m_zoom) + 2));
    update(pixels);
}

void PageView::pageChanged(const QRegion& pixels, int pixelsPerUnit, QPoint origin) {
    if (pixels.isEmpty()) return;
    QRegion units;
    // The division truncates, so a unit is added each way. Example: with 3 pixels per unit, origin
    // (100,50) and pixels x 7..11, x gives 7/3=2 and 11/3=3, so units 101..104.
    for (const QRect& p : pixels)
        units += QRect(
            QPoint(origin.x() + p.left() / pixelsPerUnit - 1, origin.y() + p.top() / pixelsPerUnit - 1),
            QPoint(origin.x() + p.right() / pixelsPerUnit + 1, origin.y() + p.bottom() / pixelsPerUnit + 1));
    updateUnits(units);
}

void PageView::setRoleColour(editcore::Role role, uint32_t bgr) {
    // The role's colour may be anywhere in the overlay or marker, so the whole view is repainted
    // when it changes.
    if (m_roles[static_cast<size_t>(role)] != bgr) update();
    m_roles[static_cast<size_t>(role)] = bgr;
}

QColor PageView::colour(editcore::Role role) const {
    return fromBgr(m_roles[static_cast<size_t>(role)]);
}

void PageView::setPlayMarker(QRect marker) {
    if (marker == m_playMarker) return;
    QRect old = m_playMarker;
    m_playMarker = marker;
    // Only at 100 % are page units the same as widget pixels; at any other zoom the whole view is
    // repainted.
    if (m_zoom != 100) {
        update();
        return;
    }
    // One pixel more each way covers the edges of both the old and the new marker.
    update(old.adjusted(-1, -1, 1, 1));
    update(marker.adjusted(-1, -1, 1, 1));
}

void PageView::paintOverlay(QPainter& p) const {
    if (!m_playMarker.isEmpty()) {
        // A translucent band over the sounding column, so the music stays readable under it.
        QColor band = colour(editcore::Role::Cursor);
        band.setAlpha(70);
        p.fillRect(m_playMarker, band);
    }
    for (const editcore::OverlayItem& item : m_overlay) {
        // Inverting feedback shows its own colour on paper and stays visible on ink.
        p.setCompositionMode(item.invert ? QPainter::RasterOp_NotSourceXorDestination
                                         : QPainter::CompositionMode_SourceOver);
        QColor c = colour(item.role);
        QPen pen(c);
        pen.setWidth(std::max(1, item.thickness));
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        switch (item.kind) {
        case editcore::OverlayItem::Kind::StaveCursor: {
            int x = item.x1, y = item.y1;
            int l = x - kCursorHalfWidth, r = x + kCursorHalfWidth;
            int t = y - kCursorHalfHeight, b = y + kCursorHalfHeight;
            // Style 1 draws a full box, style 2 four corner brackets, and any other style an
            // I-beam whose upright stops a pixel short of each bar.
            if (item.style == 1) {
                p.drawRect(l, t, r - l, b - t);
            } else if (item.style == 2) {
                int k = 6; // arm of each corner bracket
                p.drawLine(l, t, l + k, t), p.drawLine(l, t, l, t + k);
                p.drawLine(r, t, r - k, t), p.drawLine(r, t, r, t + k);
                p.drawLine(l, b, l + k, b), p.drawLine(l, b, l, b - k);
                p.drawLine(r, b, r - k, b), p.drawLine(r, b, r, b - k);
            } else {
                p.drawLine(l, t, r, t);
                p.drawLine(l, b, r, b);
                p.drawLine(x, t + 1, x, b - 1);
            }
            break;
        }
        case editcore::OverlayItem::Kind::StaveLines: {
            if (!m_score || item.stave < 1 || item.stave > m_score->Nstaves()) break;
            const Stave& st = m_score->staves[item.stave];
            int spacing = st.isSmall() ? 5 : 8;
            // A line count outside 1..6 is drawn as five lines.
            int lines = st.Lines >= 1 && st.Lines <= 6 ? st.Lines : 5;
            p.setPen(c);
            int offset = 0;
            for (int i = 0; i < lines; ++i) {
                int y = item.y1 + spacing * offset - 1;
                p.drawLine(st.LeftX, y, st.RightX - 1, y);
                offset = offset <= 0 ? -offset + 1 : -offset;
            }
            break;
        }
        case editcore::OverlayItem::Kind::Line:
            p.drawLine(item.x1, item.y1, item.x2, item.y2);
            break;
        case editcore::OverlayItem::Kind::Box:
        case editcore::OverlayItem::Kind::FilledBox: {
            QRect r = QRect(QPoint(item.x1, item.y1), QPoint(item.x2, item.y2)).normalized();
            if (item.kind == editcore::OverlayItem::Kind::FilledBox)
                p.fillRect(r, c);
            else
                p.drawRect(r);
            break;
        }
        }
    }
}

QImage PageView::composed() const {
    // Always at one pixel per unit, whatever the zoom, and without the sharp image.
    QImage out = m_image.copy();
    QPainter p(&out);
    paintOverlay(p);
    return out;
}

void PageView::paintEvent(QPaintEvent* e) {
    if (m_zoom == 100) {
        // The exposed rectangle is clipped to the image, and an exposure outside it paints
        // nothing.
        QRect r = e->rect() & m_image.rect();
        if (r.isEmpty()) return;
        // The feedback goes on a copy of the exposed part of the page.
        QImage part = m_image.copy(r);
        {
            QPainter p(&part);
            p.translate(-r.topLeft());
            paintOverlay(p);
        }
        QPainter w(this);
        w.drawImage(r.topLeft(), part);
        return;
    }
    // Zoomed: the exposed part of the page drawn at its size on the screen, from the sharpest
    // image there is, with the feedback over it in page units.
    const double scale = m_zoom / 100.0;
    QRect r = e->rect() & rect();
    if (r.isEmpty()) return;
    QImage part(r.size(), QImage::Format_RGB32);
    part.fill(Qt::white);
    {
        QPainter p(&part);
        p.translate(-r.topLeft());
        p.scale(scale, scale);
        // The page units exposed; the sharp image where it reaches, the page image elsewhere.
        const QRectF exposed(r.x() / scale, r.y() / scale, r.width() / scale, r.height() / scale);
        const bool sharp = m_zoom > 100 && !m_hires.isNull();
        // The page image goes underneath unless the sharp image covers everything exposed. It is
        // smoothed only when shrunk, so enlarged page pixels stay square.
        if (!sharp || !QRectF(m_hiresRect).contains(exposed)) {
            p.setRenderHint(QPainter::SmoothPixmapTransform, m_zoom < 100);
            p.drawImage(QRectF(0, 0, m_image.width(), m_image.height()), m_image);
        }
        if (sharp) {
            p.setRenderHint(QPainter::SmoothPixmapTransform, true);
            // Drawn into its rectangle in page units, the three-pixel image is scaled by the
            // painter's transform, smoothed from its neighbours.
            p.drawImage(QRectF(m_hiresRect), m_hires);
        }
        // The painter is still scaled, so the overlay is drawn in page units like the images.
        paintOverlay(p);
    }
    QPainter w(this);
    w.drawImage(r.topLeft(), part);
}

} // namespace nv::edit
