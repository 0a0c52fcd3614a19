// What the score window shows besides the editable page: the rulers along the page with their
// pointer markers, the preview of whole sheets (one page or a facing pair, full or bare, with or
// without margins), the attachments and note-position tool buttons, and the bar fill
// percentages written over the page. Nothing here draws into the page image.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QImage>
#include <QWidget>

#include "editcore/controller.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolBar;
class QToolButton;

namespace nv {
struct Score;
class UserDialogs;
} // namespace nv

namespace nv::raster {
class GlyphSet;
} // namespace nv::raster

namespace nv::edit {

class PageView;

// A ruler along the top or the left of the page: a tick every tenth of an inch or centimetre,
// numbered at whole units, green on white, and the pointer's marker inverted across it.
class RulerBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kThickness = 25;
    RulerBar(Qt::Orientation orientation, QWidget* parent);
    // `shown`: how many pixels of the page widget a page unit takes (the zoom).
    void setScale(double stvSiz, bool inches, double shown = 1.0);
    // Where the page image's origin is along the ruler, and how long the image is.
    void setSpan(int origin, int length);
    // The pointer's position along the ruler in pixels from the page's origin; -1 for none.
    void setMarker(int pos);
    int marker() const { return m_marker; }
    bool inches() const { return m_inches; }
    QSize sizeHint() const override;

signals:
    void menuRequested(QPoint global);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    Qt::Orientation m_orientation;
    double m_stvSiz = 0.25;
    bool m_inches = true;
    double m_shown = 1.0;
    int m_origin = 0;
    int m_length = 0;
    int m_marker = -1;
};

// Draws preview sheet `page` at `scale` pixels per inch: the music of the page stretched into
// the music area with its header and footer, or (bare) only the staves in blue with their ends
// in red; the margins in red when asked. Without glyphs the full view shows the staves only.
QImage DrawPreviewSheet(Score& score, int page, double scale, bool bare, bool margins,
                        raster::GlyphSet* glyphs, const std::string& path, UserDialogs& ui);

// The preview panel: the page pair, its buttons and its page numbers.
class PreviewPanel : public QWidget {
    Q_OBJECT
public:
    PreviewPanel(UserDialogs& ui, QWidget* parent);
    // Shows the pair that holds `page` of `score` (drawn with `glyphs`).
    void open(Score* score, int page, raster::GlyphSet* glyphs, const std::string& path);
    void next();
    void previous();
    void redraw();
    int leftPage() const { return m_left; }
    QLabel* pageNumbers() const { return m_label; }
    QPushButton* nextButton() const { return m_next; }
    QPushButton* previousButton() const { return m_previous; }
    QCheckBox* bare() const { return m_bare; }
    QCheckBox* margins() const { return m_margins; }
    const QImage& leftImage() const { return m_leftImage; }
    const QImage& rightImage() const { return m_rightImage; }

    // The choices the panel starts with: the music shown (not the bare outline), the margins.
    void setChoices(bool details, bool margins);

signals:
    void closeRequested();
    // "Bare Outline only" or "Show Margins" was changed by the user.
    void choicesChanged(bool details, bool margins);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    UserDialogs& m_ui;
    Score* m_score = nullptr;
    raster::GlyphSet* m_glyphs = nullptr;
    std::string m_path;
    int m_left = 0;
    QLabel* m_label = nullptr;
    QLabel* m_leftView = nullptr;
    QLabel* m_rightView = nullptr;
    QWidget* m_sheets = nullptr;
    QPushButton* m_previous = nullptr;
    QPushButton* m_next = nullptr;
    QCheckBox* m_bare = nullptr;
    QCheckBox* m_margins = nullptr;
    QImage m_leftImage;
    QImage m_rightImage;
};

// The score window's part: owns the rulers, the preview panel, the inspection tool buttons and
// the fill texts, and brings them up to date after every event the window handles.
class InspectView : public QObject {
    Q_OBJECT
public:
    InspectView(editcore::EditorController& controller, QScrollArea* scroll, PageView* page, UserDialogs& ui,
                std::function<void()> sync, QWidget* parent);
    ~InspectView() override;
    // The window's body: the page in its scroll box with the rulers, or the preview.
    QWidget* body() const;
    // The attachments and note-position buttons, on a tool bar of their own at the right of the
    // window's tool bars (which hold more than a narrow window shows), always in view.
    void addButtons(QStackedWidget* toolBars);
    void setInches(bool inches);
    void apply(const editcore::UiSnapshot& s);

    RulerBar* topRuler() const { return m_top; }
    RulerBar* leftRuler() const { return m_left; }
    PreviewPanel* preview() const { return m_preview; }
    QToolButton* attachmentsButton() const { return m_attachments; }
    QToolButton* notePositionsButton() const { return m_notePositions; }
    QLabel* coordinates() const { return m_coords; }

signals:
    // The page's scroll box changed size (the rulers came or went): the page is placed again.
    void viewportResized();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeRulers();
    void pointerAt(QPoint widget);
    void rulerMenu(QPoint global);

    editcore::EditorController& m_controller;
    QScrollArea* m_scroll;
    PageView* m_page;
    UserDialogs& m_ui;
    std::function<void()> m_sync;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_corner = nullptr;
    QLabel* m_coords = nullptr;
    RulerBar* m_top = nullptr;
    RulerBar* m_left = nullptr;
    PreviewPanel* m_preview = nullptr;
    QWidget* m_fill = nullptr;
    QToolButton* m_attachments = nullptr;
    QToolButton* m_notePositions = nullptr;
    std::unique_ptr<raster::GlyphSet> m_glyphs;
    bool m_inches = true;
};

} // namespace nv::edit
