// MainImage: the page image, with the editing feedback painted over it on every repaint. The
// feedback never touches the page image itself, so removing it is simply not painting it.
#pragma once

#include <array>
#include <vector>

#include <QImage>
#include <QRegion>
#include <QWidget>

#include "editcore/outputs.h"

namespace nv {
struct Score;
}

namespace nv::edit {

class PageView : public QWidget {
    Q_OBJECT
public:
    explicit PageView(QWidget* parent = nullptr);

    // The page image at one pixel per page unit.
    QImage& image() { return m_image; }
    const QImage& image() const { return m_image; }
    void setImageSize(QSize size);
    // The zoom in percent: the widget shows the page that much larger, from the high-resolution
    // image (three pixels per unit) above 100 %, from the page image otherwise.
    void setZoom(int percent);
    int zoom() const { return m_zoom; }
    // The part `units` of the page (in page units) at three pixels per unit, made to size when a
    // zoom above 100 % needs it: what is in view and a little around it. A null image otherwise.
    QImage& highResImage(QRect units);
    const QImage& highResImage() const { return m_hires; }
    QRect highResRect() const { return m_hires.isNull() ? QRect() : m_hiresRect; }
    void dropHighResImage() { m_hires = QImage(); }
    // The feedback over the page; the view repaints where it was and where it is now.
    void setOverlay(std::vector<editcore::OverlayItem> items, const Score* score);
    // Repaints where the page image (`pixelsPerUnit` 1) or the sharp image (3, whose first pixel
    // is page unit `origin`) changed: `pixels` in that image's device pixels.
    void pageChanged(const QRegion& pixels, int pixelsPerUnit, QPoint origin);
    // The colour of each overlay role, 0x00BBGGRR as the settings keep them.
    void setRoleColour(editcore::Role role, uint32_t bgr);
    QSize sizeHint() const override { return shownSize(); }
    QSize shownSize() const;

    // The column sounding while the score plays, in page units; an empty rectangle for none.
    void setPlayMarker(QRect marker);
    QRect playMarker() const { return m_playMarker; }

    // The page with its overlay, as it is on the screen.
    QImage composed() const;

signals:
    void mousePressed(QMouseEvent* e);
    void mouseMoved(QMouseEvent* e);
    void mouseReleased(QMouseEvent* e);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override { emit mousePressed(e); }
    void mouseMoveEvent(QMouseEvent* e) override { emit mouseMoved(e); }
    void mouseReleaseEvent(QMouseEvent* e) override { emit mouseReleased(e); }

private:
    void paintOverlay(QPainter& p) const;
    // The page units each item covers, pen and cursor included.
    QRegion overlayUnits(const std::vector<editcore::OverlayItem>& items) const;
    // Repaints the page units `units` at the zoom shown.
    void updateUnits(const QRegion& units);
    QColor colour(editcore::Role role) const;

    QImage m_image;
    QImage m_hires;
    QRect m_hiresRect; // page units
    int m_zoom = 100;
    std::vector<editcore::OverlayItem> m_overlay;
    const Score* m_score = nullptr;
    std::array<uint32_t, 10> m_roles{};
    QRect m_playMarker;
};

} // namespace nv::edit
