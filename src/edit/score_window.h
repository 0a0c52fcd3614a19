// ScoreWindow: the score window. It shows the page image in its scroll box, turns Qt's keys,
// mouse, timers and menu commands into calls of the editing controller, and shows what the
// controller says: the redrawn page, the feedback over it, the commands' state, the tool bar,
// the pointer and the hints.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include <QList>
#include <QString>
#include <QWidget>

#include "edit/page_redraw.h"
#include "editcore/controller.h"
#include "render/canvas.h"

class QAction;
class QLabel;
class QMenu;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QToolBar;

namespace nv {
class UserDialogs;
}

namespace nv::raster {
class GlyphSet;
} // namespace nv::raster

namespace nv::edit {

class EngravingCheckWindow;
class InspectView;
class PageView;
class QtEditorDialogs;

// What the main window lends a score window.
struct ScoreWindowServices {
    UserDialogs& ui;
    editcore::DocumentPort& documents;
    std::unique_ptr<editcore::UndoPort> undo; // the window's own undo history
};

class ScoreWindow : public QWidget {
    Q_OBJECT
public:
    ScoreWindow(ScoreWindowServices services, editcore::EditorOptions options, const QString& fileName,
                bool newScore, int templateIndex, QWidget* parent = nullptr);
    ~ScoreWindow() override;

    editcore::EditorController& controller() { return *m_controller; }
    PageView* pageView() const { return m_page; }
    QScrollArea* scrollBox() const { return m_scroll; }
    // The rulers, the preview and the inspection buttons.
    InspectView* inspection() const { return m_inspect.get(); }
    // The window's menus (File, Add, Mode, Page, System, Stave, Goto, Tools) for the main window
    // to merge with its own.
    const QList<QMenu*>& menus() const { return m_menus; }
    QAction* action(editcore::Act a) const { return m_actions[static_cast<size_t>(a)]; }
    QString caption() const;

    void SetModified(bool on);
    // The colours of the settings: the page's and the feedback's.
    void setColours(const render::Palette& palette);
    void setOptions(const editcore::EditorOptions& options);
    // The page image, and the sharp one of a zoomed view, drawn again whole from the score.
    void redrawWholePage();
    // A page tab was chosen.
    void selectPage(int page);
    // The application gained or lost the focus.
    void appActivated(bool on);
    // Called by the main window before it closes the window: false keeps it open.
    bool queryClose();
    // The window is closing for good.
    void finishClose();
    // Runs the deferred load at once instead of after the 200 ms delay (for tests).
    void loadNow();
    // For commands the main window runs on the open score (page setup, stave size): the page
    // image made again at the score's page size with page 1 shown (false when it cannot be made).
    bool remakePage();

    // Commands the window's owner carries out itself (playing, for one): answering true means
    // done, and the controller never sees the command.
    using CommandHook = std::function<bool(editcore::Act)>;
    void setCommandHook(CommandHook hook) { m_commandHook = std::move(hook); }
    // What the popup menus' "Notation Guide" opens; false when it could not be shown.
    void setNotationGuide(std::function<bool()> show);
    // Marks the column sounding at `x` on `stave` while the score plays, turning to its page.
    void showPlayPosition(int stave, int x);
    void clearPlayPosition();
    // Zoom, 50 % to 400 %: the page drawn that much larger (at the printer's resolution above
    // 100 %), every pointer position mapped back to page units.
    void setZoom(int percent);
    int zoom() const { return m_zoom; }
    // Scroll bars shown or hidden (the options' "With scrollbars").
    void setScrollbars(bool on);
    // The current page drawn again from the score.
    void redraw();
    // Runs a core command on the open score, then shows what it changed.
    void runCommand(const std::function<void(editcore::EditContext&)>& command);

    // The keyboard belongs to the page: `Check` takes it back from a widget of this window outside
    // the tool bar shown (a tool bar changed with the mode hides the widget that had it),
    // `FromToolBar` also from the tool bar's own boxes once they have been used, and `AfterDialog`
    // makes the window active again as well, since without a window manager nothing else does.
    enum class KeyboardReturn { Check, FromToolBar, AfterDialog };
    void returnKeyboard(KeyboardReturn how);

signals:
    void statusChanged(const QString& info, bool italic, const QString& mode, bool alert);
    void pagesChanged(int count, int current, int firstNumber);
    void captionChanged(const QString& caption);
    void addToHistory(const QString& name);
    // The window wants to close (its Close command, or a load that failed).
    void closeRequested();
    // The window has closed; the automatic save file should go when `deleteAutoSave`.
    void closed(bool deleteAutoSave);
    void zoomChanged(int percent);
    // The neaten dialog's note spacing factor changed (thousandths): the settings keep it.
    void neatenFactorChanged(int thousandths);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void buildActions();
    void buildZoomActions();
    // The page shown, its chords laid out first unless `layout` is false.
    void drawPageOn(render::Canvas& canvas, Score& score, bool layout = true);
    void buildToolBars(QWidget* host);
    void placeImage();
    void sync();
    void applyOutputs(const editcore::Outputs& out);
    void applySnapshot(const editcore::UiSnapshot& s);
    bool createPageImage();
    void redrawPage();
    void updateViewport();
    void startTimer(editcore::Timer t, int ms);
    void stopTimer(editcore::Timer t);
    editcore::MouseEvent mouseEvent(QMouseEvent* e) const;
    // The page unit under a point of the page widget, and the widget point of a page position.
    editcore::PagePoint toPage(QPoint widget) const;
    QPoint toWidget(int x, int y) const;
    // The page units in view, with a quarter of a view around them when asked, within the page.
    QRect visibleUnits(bool withMargin) const;
    void zoomAround(int percent, QPoint viewportPoint);

    std::unique_ptr<editcore::UndoPort> m_undo;
    std::unique_ptr<QtEditorDialogs> m_dialogs;
    struct RealClock : editcore::Clock {
        double seconds() const override;
    } m_clock;
    std::unique_ptr<editcore::EditorController> m_controller;
    // The rulers, the preview and the inspection buttons (inspect_view.cpp).
    std::unique_ptr<InspectView> m_inspect;
    EngravingCheckWindow* m_check = nullptr; // "Check engraving", a child of this window
    void showEngravingCheck();
    UserDialogs& m_ui;
    std::unique_ptr<raster::GlyphSet> m_glyphs; // none when the music font cannot be found
    render::Palette m_palette;
    // The page image and the sharp image are drawn again only where their ink changed.
    PageRedraw m_pageRedraw;
    PageRedraw m_sharpRedraw;
    // Texts measured in the faces the page is drawn in.
    struct PageTextMetrics : editcore::TextMetrics {
        ScoreWindow* window = nullptr;
        editcore::TextSize measure(const FontRecord& font, std::string_view cp1252) const override;
    } m_textMetrics;
    void buildDrawingTools(QToolBar* text, QToolBar* line, QToolBar* curve, QToolBar* hairpin);
    void drawPreview(render::Canvas& canvas, Score& score);
    // The drawing tools that show a state, checked as the controller's snapshot says.
    struct DrawingToolButton {
        QAction* button;
        std::function<bool(const editcore::UiSnapshot&)> down;
    };
    std::vector<DrawingToolButton> m_drawingButtons;

    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    PageView* m_page = nullptr;
    QStackedWidget* m_toolStack = nullptr;
    std::array<QToolBar*, 8> m_toolBars{};
    QLabel* m_emptyLabel = nullptr;
    QLabel* m_diagnostic = nullptr;
    std::array<QAction*, editcore::kActCount> m_actions{};
    struct ToolButton {
        QAction* button;
        editcore::Act act;
        int bit;
    };
    std::vector<ToolButton> m_toolButtons;
    QList<QMenu*> m_menus;
    std::array<QTimer*, editcore::kTimerCount> m_timers{};
    editcore::UiSnapshot m_shown;
    bool m_syncing = false;
    bool m_textKeysTaken = false;
    bool m_closed = false;
    CommandHook m_commandHook;
    int m_zoom = 100;
};

} // namespace nv::edit
