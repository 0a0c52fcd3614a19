// MainImage: the page image, with the editing feedback painted over it on every repaint. The
// feedback never touches the page image itself, so removing it is simply not painting it.
#pragma once

#include <array>
#include <vector>

#include <QImage>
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

    QImage& image() { return m_image; }
    const QImage& image() const { return m_image; }
    void setImageSize(QSize size);
    void setOverlay(std::vector<OverlayItem> items, const Score* score);
    // The colour of each overlay role, 0x00BBGGRR as the settings keep them.
    void setRoleColour(Role role, uint32_t bgr);
    QSize sizeHint() const override { return m_image.size(); }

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
    QColor colour(Role role) const;

    QImage m_image;
    std::vector<OverlayItem> m_overlay;
    const Score* m_score = nullptr;
    std::array<uint32_t, 10> m_roles{};
    QRect m_playMarker;
};

} // namespace nv::edit
