/*
 * Runs the program's main frame, which holds at most one score window in a stacked widget above a
 * painted background. The constructor loads history and settings, builds the menus, tool bar and
 * status bar, and fits the window to the screens. The first show schedules firstActivation, which
 * opens a command-line score and offers to recover the automatic save file. OpenScoreWindow
 * connects the score window's signals to the status line, page tabs, title and history, and
 * scoreWindowClosed undoes this. The File menu is rebuilt whenever the history or the open score
 * changes, and closeEvent writes the settings back.
 */
#include "app/main_window.h"
#include "app/page_setup_dialog.h"

#include <filesystem>
#include <random>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWhatsThis>

#include "app/dialog_colour.h"
#include "app/error_window.h"
#include "app/favourite_fonts.h"
#include "app/manual_window.h"
#include "app/playback_controls.h"
#include "app/score_documents.h"
#include "app/shared_dialogs.h"
#include "app/template_dialog.h"
#include "edit/inspect_view.h"
#include "edit/qt_editor_dialogs.h"
#include "edit/save_file_dialog.h"
#include "edit/score_window.h"
#include "editcore/ring_undo.h"
#include "files/load.h"
#include "files/save.h"
#include "geometry/glyph_ink.h"
#include "model/strings.h"
#include "musicxml/export.h"
#include "musicxml/import.h"
#include "playback/perform.h"

namespace nv {

namespace fs = std::filesystem;

namespace {

// Looks up message text by its id and converts it for Qt.
QString text(int id) {
    return ToQt(std::string(MessageText(id)));
}

// Colours are stored with red in the low byte, e.g. 0x004080 gives red 0x80, green 0x40, blue 0.
QColor fromBgr(uint32_t v) {
    return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

// The window colour of each background picture, and whether it is tiled.
constexpr uint32_t kPictureColours[10] = {0xC0FFFF, 0xC0FFFF, 0x004080, 0x408080, 0x408000,
                                          0x996666, 0xAEE0F9, 0xC0FFFF, 0xC0FFFF, 0x31702B};

// The picture behind the score window while no score is open: the window colour with the
// program's logo tiled over it.
class Background : public QWidget {
public:
    explicit Background(QWidget* parent) : QWidget(parent) { setObjectName("Background"); }
    void setColour(QColor c) {
        m_colour = c;
        update();
    }

protected:
    // Fills with the window colour, then tiles the logo from the top left; tiles at the right and
    // bottom edges are cut off by the widget.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), m_colour);
        // The logo is drawn afresh on every paint, so it follows the current colour.
        QPixmap tile = logo();
        for (int y = 0; y < height(); y += tile.height())
            for (int x = 0; x < width(); x += tile.width()) p.drawPixmap(x, y, tile);
    }

private:
    QPixmap logo() const {
        QPixmap pm(240, 120);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // The ink contrasts with the background: light colours (lightness above 128) get a darker
        // ink, dark ones a lighter ink.
        QColor ink = m_colour.lightness() > 128 ? m_colour.darker(125) : m_colour.lighter(125);
        p.setPen(QPen(ink, 1));
        for (int i = 0; i < 5; ++i) p.drawLine(20, 40 + 8 * i, 220, 40 + 8 * i);
        QFont f("Liberation Serif", 20, QFont::Bold, true);
        p.setFont(f);
        p.drawText(QRect(20, 80, 200, 36), Qt::AlignCenter, "Notavel 5");
        return pm;
    }
    // Teal until setColour is called.
    QColor m_colour{0, 0x80, 0x80};
};

// A few things worth knowing, one a start.
const char* const kTips[] = {
    "You can refresh the screen at any time by pressing F5.",
    "Alt+PgDn and Alt+PgUp turn the pages of the score.",
    "PgDn and PgUp move the stave cursor to the next or previous stave of the page.",
    "Ctrl+PgDn takes the stave cursor to the first stave of the next system.",
    "Shift+Ctrl+PgUp goes back to the first page; Shift+Ctrl+PgDn to the last stave of the score.",
    "Click a page tab at the bottom of the window to show that page.",
    "Home and End take the stave cursor to the start and end of the stave.",
    "The * key changes the shape of the stave cursor.",
    "Drag the page with the middle mouse button, or with Ctrl on empty paper.",
    "Unlock the objects with F10, then drag a stave with Ctrl held to move it and the staves below.",
    "The Goto menu goes straight to a page, a system or a stave.",
    "With Backups on, every save keeps the previous version as \"Backup of ...\".",
    "A changed score is saved to the automatic save file every few minutes, and recovered after a crash.",
    "The User menu sets how much the program explains as you work.",
    "The mouse wheel scrolls the page; with Shift it scrolls sideways.",
    "F1 opens the manual at the page about what you are doing.",
};

} // namespace

MainWindow::MainWindow(SettingsFile& file, Settings& settings, SettingsLocation location, QStringList args,
                       QWidget* parent)
    : QMainWindow(parent), m_file(file), m_settings(settings), m_location(std::move(location)),
      m_args(std::move(args)), m_autoSave(m_location.autosave()) {
    setObjectName("MainWindow");
    setWindowTitle(text(msg::ApplicationName));
    // The saved history passes through RecentFiles, which drops empty and duplicate entries and
    // keeps at most nine.
    m_history = RecentFiles(m_settings.history);
    // The Open dialog starts in the folder saved at the last close.
    m_history.setLastFolder(m_settings.startup.fileDirectory);
    m_shared = std::make_unique<SharedDialogs>(m_settings, this);
    m_ui = std::make_unique<QtDialogs>(*m_shared);
    m_documents = std::make_unique<ScoreDocuments>(m_settings, m_autoSave, m_templates,
                                                   m_location.templateFolder(), this);
    m_documents->setAmerican(m_settings.americanTerms(m_file.context()));
    // The colour is handed over as a function, so each use reads the current dialog colour rather
    // than the one set now.
    m_documents->setDialogColour([this] { return m_shared->dialogColour(); });
    // Logical dots per inch are rounded to a whole number; without a primary screen the documents
    // keep their own value.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        m_documents->setScreenPPI(static_cast<int>(std::lround(screen->logicalDotsPerInch())));
    // Only one running copy saves and recovers the automatic save file.
    m_autoSave.acquire();
    // The synthesiser starts loading its sound font now, so that Play sounds at once.
    m_playback = new PlaybackControls(m_settings, *m_ui, PlaybackControls::MakeSound(m_settings), this);

    // The start count rises before chooseBackground and the tip of the day, which both read it.
    ++m_settings.user.starts;
    chooseBackground();
    // The background is the stack's first page; a score window goes on top, and the stack returns
    // to the background when it closes.
    m_stack = new QStackedWidget(this);
    auto* bg = new Background(m_stack);
    bg->setColour(fromBgr(m_colour));
    m_background = bg;
    m_stack->addWidget(m_background);
    setCentralWidget(m_stack);
    m_shared->setMainColour(m_colour);

    buildMenus();
    buildToolBar();
    buildStatusBar();
    // The File menu is built a second time here; buildMenus already ended with rebuildFileMenu.
    RebuildHistoryMenu();
    // Must follow buildMenus, since the level actions it checks are made there.
    applyUserLevel();
    // Status messages from the dialogs stay for five seconds.
    m_ui->setStatusSink([this](const std::string& s) { statusBar()->showMessage(ToQt(s), 5000); });

    // What the Explain button tells about each command: its hint.
    for (QAction* a : findChildren<QAction*>())
        if (a->whatsThis().isEmpty())
            a->setWhatsThis(!a->statusTip().isEmpty() ? a->statusTip() : a->toolTip());
    // Filtering the whole application lets eventFilter see tool tips and What's This events of
    // every window, dialogs included.
    qApp->installEventFilter(this);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // The score window is told when the program gains or loses activation, and only while one
        // is open.
        if (m_child) m_child->appActivated(state == Qt::ApplicationActive);
    });
    if (m_settings.form.maximised) {
        // Sized to the screen as well, for desktops without a window manager to maximise it.
        if (QScreen* screen = QGuiApplication::primaryScreen()) setGeometry(screen->availableGeometry());
        setWindowState(Qt::WindowMaximized);
    } else {
        // The saved place is fitted to the screens there are now: never larger than a screen, and
        // never off every screen.
        std::vector<ScreenArea> areas;
        // Each screen's area without task bars is collected.
        for (QScreen* screen : QGuiApplication::screens()) {
            const QRect r = screen->availableGeometry();
            areas.push_back({r.x(), r.y(), r.width(), r.height()});
        }
        // setGeometry then applies the form values after FitWindowToScreens has been given them.
        FitWindowToScreens(m_settings.form.left, m_settings.form.top, m_settings.form.width,
                           m_settings.form.height, areas);
        setGeometry(m_settings.form.left, m_settings.form.top, m_settings.form.width, m_settings.form.height);
    }
}

MainWindow::~MainWindow() = default;

// startpic 10 picks one of the first nine pictures at random; 11 cycles with the start count, e.g.
// the 14th start gives 14 % 9 = 5. Picture 9 can only be chosen directly.
void MainWindow::chooseBackground() {
    int pic = m_settings.options.startpic;
    if (pic == 10) {
        std::mt19937 random(std::random_device{}());
        pic = std::uniform_int_distribution<int>(0, 8)(random);
    } else if (pic == 11)
        pic = m_settings.user.starts % 9;
    // Clamping keeps any stored value inside the ten-entry colour table.
    m_picture = std::clamp(pic, 0, 9);
    // The pictures themselves are not shipped: the logo stands in for them, on the picture's
    // own colour.
    m_colour = kPictureColours[m_picture];
}

void MainWindow::buildMenus() {
    m_fileMenu = menuBar()->addMenu("&File");
    // The File menu actions are made once and kept, because rebuildFileMenu clears the menu and
    // adds them again.
    m_newAction = new QAction("&New", this);
    m_newAction->setStatusTip("Open a new score");
    connect(m_newAction, &QAction::triggered, this, &MainWindow::newScore);
    m_openAction = new QAction("&Open", this);
    m_openAction->setStatusTip("Open an existing score");
    connect(m_openAction, &QAction::triggered, this, &MainWindow::openScore);
    m_sampleAction = new QAction("&Load Sample File", this);
    m_sampleAction->setStatusTip("Open one of the sample files supplied with the program");
    connect(m_sampleAction, &QAction::triggered, this, &MainWindow::loadSample);
    m_importAbcAction = new QAction("&Import ABC", this);
    m_importAbcAction->setObjectName("acImportABC");
    m_importAbcAction->setStatusTip("Import an ABC format file");
    connect(m_importAbcAction, &QAction::triggered, this, &MainWindow::importAbc);
    m_checkHistoryAction = new QAction(text(msg::CheckHistoryCaption), this);
    connect(m_checkHistoryAction, &QAction::triggered, this, &MainWindow::checkHistory);
    m_deleteHistoryAction = new QAction("Delete History List", this);
    connect(m_deleteHistoryAction, &QAction::triggered, this, &MainWindow::deleteHistory);
    m_exitAction = new QAction("E&xit Notavel", this);
    m_exitAction->setStatusTip("Close this program");
    m_exitAction->setShortcut(QKeySequence("Alt+F4"));
    // Exit closes the window, so it goes through closeEvent and its questions.
    connect(m_exitAction, &QAction::triggered, this, &QWidget::close);

    m_fontsMenu = menuBar()->addMenu("Fonts");
    QAction* favourites = m_fontsMenu->addAction("Edit Favourites");
    favourites->setToolTip("Edit favourite fonts");
    connect(favourites, &QAction::triggered, this, [this] {
        // Favourites can be edited with no score open; then no score texts follow the change.
        Score* score = m_child ? m_child->controller().score() : nullptr;
        FavouriteFontsDialog dialog(m_settings, FavouriteFontsMode::Edit,
                                    m_settings.americanTerms(m_file.context()), score,
                                    m_shared->dialogColour(), this);
        dialog.exec();
        // Texts that took a changed favourite mark the score as changed, so it is offered for
        // saving.
        if (dialog.scoreChanged() && m_child) m_child->SetModified(true);
    });

    m_optionsMenu = menuBar()->addMenu("&Options");
    m_optionsMenu->setToolTipsVisible(true);
    QAction* options = m_optionsMenu->addAction("&Configure");
    options->setObjectName("acConfigure");
    options->setShortcut(QKeySequence("Ctrl+O"));
    options->setStatusTip("Choose your options for the program");
    connect(options, &QAction::triggered, this, [this] { ShowOptions(); });
    QAction* monitor = m_optionsMenu->addAction("Other Monitor");
    monitor->setShortcut(QKeySequence("Ctrl+Shift+Home"));
    // Shown only when exactly two screens exist while the menus are built; the handler checks the
    // count again.
    monitor->setVisible(QGuiApplication::screens().size() == 2);
    connect(monitor, &QAction::triggered, this, [this] {
        const auto screens = QGuiApplication::screens();
        if (screens.size() != 2) return;
        setWindowState(Qt::WindowNoState);
        // The target is the screen that does not hold the window's top left. The window is
        // unmaximised, moved there and maximised again.
        QScreen* target = screens[0]->geometry().contains(geometry().topLeft()) ? screens[1] : screens[0];
        move(target->geometry().topLeft());
        setWindowState(Qt::WindowMaximized);
    });
    QAction* zoom = m_optionsMenu->addAction("&Zoom");
    zoom->setShortcut(QKeySequence("Shift+F3"));
    zoom->setEnabled(false);
    zoom->setToolTip(text(msg::NotYetAvailable));
    // Beaming as notes are entered, kept with the other settings (also on the options' Music page).
    QAction* autoBeam = m_optionsMenu->addAction("&Beam quavers as entered");
    autoBeam->setObjectName("acAutoBeam");
    autoBeam->setCheckable(true);
    autoBeam->setStatusTip(
        "Beam quavers and shorter notes by the beat of the time signature as they are entered");
    // The setting is changed and fresh options are pushed to the open score window at once.
    connect(autoBeam, &QAction::toggled, this, [this](bool on) {
        m_settings.options.autoBeam = on;
        if (m_child) m_child->setOptions(editorOptions());
    });
    // The open score's page setup and stave size.
    QAction* pageSetup = m_optionsMenu->addAction(text(msg::PageSetupCommand));
    connect(pageSetup, &QAction::triggered, this, [this] {
        if (!m_child) return;
        // units is a flag: true means inches.
        LengthUnit unit = m_settings.options.units ? LengthUnit::Inch : LengthUnit::Millimetre;
        PageSetupCommand(*m_child, unit, *m_ui, m_shared->dialogColour(), this);
        // The flag is set again from unit after the command returns.
        m_settings.options.units = unit == LengthUnit::Inch;
    });
    QAction* staveSize = m_optionsMenu->addAction(text(msg::StaveSizeCommand));
    connect(staveSize, &QAction::triggered, this, [this] {
        if (!m_child) return;
        StaveSizeCommand(*m_child, m_settings.options.units ? LengthUnit::Inch : LengthUnit::Millimetre,
                         *m_ui, m_shared->dialogColour(), this);
    });
    // Each opening of the menu refreshes the score commands' state and the check mark. The signal
    // blocker stops setChecked from firing toggled, which would write the setting and push options
    // again.
    connect(m_optionsMenu, &QMenu::aboutToShow, this, [this, pageSetup, staveSize, autoBeam] {
        pageSetup->setEnabled(m_child != nullptr);
        staveSize->setEnabled(m_child != nullptr);
        const QSignalBlocker quiet(autoBeam);
        autoBeam->setChecked(m_settings.options.autoBeam);
    });

    m_userMenu = menuBar()->addMenu("&User");
    // The group is exclusive, so only one level is checked at a time.
    auto* group = new QActionGroup(this);
    const char* levels[4] = {
        "Set User Competence Level &1 - Beginner", "Set User Competence Level &2 - Standard",
        "Set User Competence Level &3 - Advanced", "Set User Competence Level &4 - no tooltips"};
    const char* hints[4] = {"Select the beginner level", "Select the standard level",
                            "Pretend you are accomplished with the program", ""};
    for (int i = 0; i < 4; ++i) {
        QAction* a = m_userMenu->addAction(levels[i]);
        a->setCheckable(true);
        a->setStatusTip(hints[i]);
        group->addAction(a);
        // Menu item i sets level i + 1, so levels run from 1 to 4.
        connect(a, &QAction::triggered, this, [this, i] { setUserLevel(i + 1); });
        m_levelActions[i] = a;
    }
    m_userMenu->addSeparator();
    connect(m_userMenu->addAction("&Please explain this!"), &QAction::triggered, this, [this] {
        QMessageBox box(QMessageBox::Information, text(msg::UserOptionsCaption),
                        text(msg::UserLevelExplanation), QMessageBox::Ok, this);
        box.exec();
    });

    m_helpMenu = menuBar()->addMenu("&Help");
    m_helpMenu->setToolTipsVisible(true);
    QAction* search = m_helpMenu->addAction("&Search for help on...");
    search->setStatusTip("Open the manual and find a word in it");
    connect(search, &QAction::triggered, this, [this] {
        // showManual answers null when no page could be shown; then there is nothing to search.
        if (ManualWindow* manual = showManual("index.html")) manual->startFind();
    });
    // F1 opens the manual at the page about what the score window is doing.
    QAction* contents = m_helpMenu->addAction("Help &Contents");
    contents->setObjectName("acHelpContents");
    contents->setShortcut(QKeySequence("F1"));
    contents->setStatusTip("The manual, at the page about the mode you are in");
    connect(contents, &QAction::triggered, this, [this] { showManual(currentManualPage()); });
    // A page may carry a fragment naming a place inside it.
    struct Topic {
        const char* caption;
        const char* page;
        const char* hint;
    } topics[] = {{"&How do I...?", "getting-started.html#howto", "Frequently Asked Questions"},
                  {"&Problems with playback", "playback.html#problems", ""},
                  {"&Keyboard shortcuts", "keys.html", ""},
                  {"&Getting started", "getting-started.html", "How to get going"},
                  {"Upgrading from a previous &version", "settings.html#upgrading", ""},
                  {"Additions to the Printed &Manual", "index.html#new", ""}};
    for (const Topic& t : topics) {
        QAction* a = m_helpMenu->addAction(t.caption);
        a->setStatusTip(t.hint);
        // The page is copied into the lambda, so it is kept after the loop ends.
        QString page = t.page;
        connect(a, &QAction::triggered, this, [this, page] { showManual(page); });
    }
    QAction* guide = m_helpMenu->addAction("&Notation Guidelines");
    guide->setObjectName("acNotationGuide");
    guide->setStatusTip("How music is best written down, and how this program does it");
    connect(guide, &QAction::triggered, this, &MainWindow::notationGuide);
    QAction* tutorial = m_helpMenu->addAction("Run T&utorial");
    tutorial->setShortcut(QKeySequence("Alt+F1"));
    tutorial->setEnabled(false);
    tutorial->setToolTip(text(msg::NotYetAvailable));
    QAction* tip = m_helpMenu->addAction("&Tip of the day");
    tip->setStatusTip("See or restore the Tip Of The Day");
    connect(tip, &QAction::triggered, this, &MainWindow::tipOfTheDay);
    QAction* about = m_helpMenu->addAction("&About");
    about->setStatusTip("Program and system information");
    connect(about, &QAction::triggered, this, [this] {
        QMessageBox box(QMessageBox::Information, text(msg::AboutCaption),
                        ToQt("Notavel 5\n\nA music notation editor.\n\n" + ProgramDetailsText()),
                        QMessageBox::Ok, this);
        box.exec();
    });
    // Needs every action made above, and m_fileMenu made at the top.
    rebuildFileMenu();
}

void MainWindow::buildToolBar() {
    // The tool bar shares the menus' actions, so their shortcuts and enabled state are the same in
    // both places.
    m_toolBar = addToolBar("ToolBar1");
    m_toolBar->setObjectName("MainToolBar");
    m_toolBar->setMovable(false);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_toolBar->addAction(m_newAction);
    m_toolBar->addAction(m_openAction);
    m_toolBar->addAction(m_sampleAction);
    m_toolBar->addSeparator();
    // value(0) answers null on an empty menu. Edit Favourites and Configure are the first items of
    // their menus.
    QAction* favourites = m_fontsMenu->actions().value(0);
    if (favourites) m_toolBar->addAction(favourites);
    QAction* configure = m_optionsMenu->actions().value(0);
    if (configure) m_toolBar->addAction(configure);
    m_toolBar->addSeparator();
    m_toolBar->addAction(m_exitAction);
    QAction* explain = m_toolBar->addAction("Explain");
    explain->setObjectName("acExplain");
    explain->setShortcut(QKeySequence("Shift+F1"));
    explain->setToolTip("Press this button twice to see what it does");
    explain->setWhatsThis("Click Explain (or press Shift+F1), then click a button, a menu command or a "
                          "field to be told what it does. Click the page, or anything else with no "
                          "explanation of its own, and the manual opens at the page about what you "
                          "are doing.");
    // In this mode the next click is explained; clicks nothing explains are caught in eventFilter.
    connect(explain, &QAction::triggered, this, [] { QWhatsThis::enterWhatsThisMode(); });
}

void MainWindow::buildStatusBar() {
    auto* line = new QWidget(this);
    line->setObjectName("StatusLine");
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(2, 0, 2, 0);
    m_pageLabel = new QLabel("Page ", line);
    m_pageLabel->setObjectName("LabPage");
    m_tabs = new QTabBar(line);
    m_tabs->setObjectName("pgControl");
    m_tabs->setShape(QTabBar::RoundedSouth);
    m_tabs->setExpanding(false);
    m_tabs->setDrawBase(false);
    m_info = new QLabel(line);
    m_info->setObjectName("LabInfo");
    layout->addWidget(m_pageLabel);
    layout->addWidget(m_tabs);
    layout->addWidget(m_info, 1);
    statusBar()->addWidget(line, 1);
    m_mode = new QLabel(this);
    m_mode->setObjectName("defaults");
    QScreen* screen = QGuiApplication::primaryScreen();
    // Screens narrower than 800 pixels get a narrower mode label.
    m_mode->setFixedWidth(screen && screen->size().width() < 800 ? 120 : 160);
    m_coords = new QLabel(this);
    m_coords->setObjectName("labcoords");
    m_zoom = new QLabel(this);
    m_zoom->setObjectName("labzoom");
    m_zoom->setToolTip("Zoom (Ctrl+plus, Ctrl+minus, Ctrl+0)");
    statusBar()->addPermanentWidget(m_zoom);
    statusBar()->addPermanentWidget(m_mode);
    statusBar()->addPermanentWidget(m_coords);
    // Page label and tabs stay hidden until a score reports its pages.
    m_pageLabel->hide();
    m_tabs->hide();
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        // m_updatingTabs is set while the tabs are filled or selected by the program, so those
        // changes do not move the score. Emptying the tabs gives index -1.
        if (m_updatingTabs || !m_child || index < 0) return;
        // The tab's caption is the printed number; the page shown counts from 1.
        m_child->selectPage(index + 1);
    });
}

void MainWindow::rebuildFileMenu() {
    // clear also deletes the actions the menu itself made, such as the history items, the import
    // item and the export submenu. The kept actions belong to the window and survive.
    m_fileMenu->clear();
    m_fileMenu->setToolTipsVisible(true);
    m_fileMenu->addAction(m_newAction);
    m_fileMenu->addAction(m_openAction);
    m_fileMenu->addAction(m_sampleAction);
    m_fileMenu->addSeparator()->setObjectName("N8");
    m_fileMenu->addAction(m_importAbcAction);
    {
        QAction* in = m_fileMenu->addAction(text(msg::MenuImportMusicXml));
        in->setObjectName("importMusicXml");
        in->setStatusTip(text(msg::MenuImportMusicXmlTip));
        connect(in, &QAction::triggered, this, &MainWindow::importMusicXml);
        // The export submenu exists only while a score is open, since its commands work on that
        // score.
        if (m_child) buildExportMenu();
    }
    if (m_child) {
        // The score window's File menu takes the place of the frame's.
        m_fileMenu->addSeparator();
        // Only the score window's first menu is merged here; its other menus go to the menu bar
        // through mergeScoreMenus.
        QMenu* own = m_child->menus().value(0);
        if (own)
            for (QAction* a : own->actions()) m_fileMenu->addAction(a);
    }
    QAction* n4 = m_fileMenu->addSeparator();
    n4->setObjectName("N4");
    int i = 0;
    for (const std::string& entry : m_history.entries()) {
        // The digit before each path is the accelerator, 1 to 9 at most since the history holds
        // nine.
        QAction* a = m_fileMenu->addAction(QString("&%1 %2").arg(i + 1).arg(ToQt(entry)));
        a->setObjectName(QString("history%1").arg(i + 1));
        // The lambda keeps the position, not the path, so openHistoryEntry reads whatever entry is
        // there when clicked.
        connect(a, &QAction::triggered, this, [this, i] { openHistoryEntry(i); });
        ++i;
    }
    m_fileMenu->addSeparator(); // HistorySeparator, also after an empty list
    m_fileMenu->addAction(m_checkHistoryAction);
    m_fileMenu->addAction(m_deleteHistoryAction);
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(m_exitAction);
}

void MainWindow::RebuildHistoryMenu() {
    rebuildFileMenu();
}

// Menus from the second on are placed before Fonts, or taken off the bar again; the first is the
// File menu, merged in rebuildFileMenu. Nothing happens without a score window.
void MainWindow::mergeScoreMenus(bool on) {
    if (!m_child) return;
    const QList<QMenu*>& menus = m_child->menus();
    for (int i = 1; i < menus.size(); ++i) {
        if (on)
            menuBar()->insertMenu(m_fontsMenu->menuAction(), menus[i]);
        else
            menuBar()->removeAction(menus[i]->menuAction());
    }
}

// Answers null for any level outside 1 to 4.
QAction* MainWindow::userLevelAction(int level) const {
    return level >= 1 && level <= 4 ? m_levelActions[level - 1] : nullptr;
}

void MainWindow::applyUserLevel() {
    // A stored level outside 1 to 4 is treated as the nearest end.
    int level = std::clamp(m_settings.user.level, 1, 4);
    if (QAction* a = userLevelAction(level)) a->setChecked(true);
    // Tool tips are for levels 1 to 3 (the event filter drops them at level 4).
    m_tooltipsOff = level >= 4;
}

void MainWindow::setUserLevel(int level) {
    m_settings.user.level = std::clamp(level, 1, 4);
    applyUserLevel();
    // The open score window gets the new level at once.
    if (m_child) m_child->setOptions(editorOptions());
}

// Builds the score window's colours, one role for each colour in the settings.
render::Palette MainWindow::palette() const {
    using render::Colour;
    const Settings::Colours& c = m_settings.colours;
    render::Palette p;
    const std::pair<Colour, uint32_t> roles[] = {{Colour::Ink, c.ink},
                                                 {Colour::Nonprinting, c.nonprinting},
                                                 {Colour::Modnote, c.modnote},
                                                 {Colour::Putative, c.putative},
                                                 {Colour::Selecting, c.selecting},
                                                 {Colour::Line, c.line},
                                                 {Colour::Erase, c.erase},
                                                 {Colour::Anchor, c.anchor},
                                                 {Colour::Edit, c.edit},
                                                 {Colour::Cursor, c.cursor},
                                                 {Colour::Block, c.block},
                                                 {Colour::Marked, c.marked},
                                                 {Colour::UniversalText, c.universalText},
                                                 {Colour::Virtualstem, c.virtualstem},
                                                 {Colour::Strings, c.strings},
                                                 {Colour::Defaultform, c.defaultform},
                                                 {Colour::Grid, c.grid}};
    for (auto [role, value] : roles) p.set(role, value);
    return p;
}

// Translates the settings into the score window's options, keeping each value inside the range the
// editor takes, e.g. a scroll speed of 0 becomes 1 and a neaten factor of 1500 becomes 1000.
editcore::EditorOptions MainWindow::editorOptions() const {
    editcore::EditorOptions o;
    const Settings::Options& s = m_settings.options;
    o.userLevel = std::clamp(m_settings.user.level, 1, 4);
    o.objectsUnlocked = s.lock;
    // Timed backups, and a writable program folder, are given only to the copy that owns the
    // automatic save file.
    o.autoBackup = s.autobackup && m_autoSave.owned();
    o.backupMinutes = std::max(0, s.backupinterval);
    o.programFolderReadOnly = !m_autoSave.owned();
    o.scrollSpeed = std::max(1, s.scrollspeed);
    o.slowScroll = s.slowscroll;
    o.cursorType = std::clamp(s.cursortype, 0, 2);
    o.cursorThickness = std::max(1, s.cursorthickness);
    o.lineWidth = std::max(1, s.linewidth);
    o.american = m_settings.americanTerms(m_file.context());
    o.pictureFolder = m_settings.startup.picDirectory;
    o.toolbarMask = s.toolbar;
    o.diagnostics = m_settings.debug.any();
    o.cClef = s.cClef;
    o.threeDot = s.threeDot;
    o.autoBeam = s.autoBeam;
    o.naturalsInKeyChange = s.naturalsInKeyChange;
    o.neatenFactor = std::clamp(s.neatenfactor, 0, 1000);
    o.rulers = s.ruler;
    o.rulerInches = s.units;
    o.previewDetails = m_settings.preview.details;
    o.previewMargins = m_settings.preview.margins;
    return o;
}

void MainWindow::refuseSecondScore() {
    m_ui->show(MsgKind::Warning, std::string(MessageText(msg::CloseCurrentScoreFirst)));
}

// modified marks a score that starts out changed, such as a recovered automatic save, which then
// also clears m_newScoreNext.
void MainWindow::OpenScoreWindow(const QString& name, bool modified, int templateIndex) {
    if (m_child) {
        // One score at a time: the score model is the program's one document.
        refuseSecondScore();
        return;
    }
    if (modified) m_newScoreNext = false;
    // Each score window gets its own undo ring, built from the undo setting.
    edit::ScoreWindowServices services{*m_ui, *m_documents,
                                       std::make_unique<RingUndo>(*m_ui, m_settings.options.undo)};
    // m_newScoreNext is true only after newScore; every opening path sets it false first.
    auto* child = new edit::ScoreWindow(std::move(services), editorOptions(), name, m_newScoreNext,
                                        templateIndex, m_stack);
    // m_child is set before the signals are connected and the menus rebuilt, since both read it.
    m_child = child;
    child->setColours(palette());
    child->setNotationGuide([this] { return showManual("notation.html") != nullptr; });
    connect(child, &edit::ScoreWindow::statusChanged, this,
            [this](const QString& info, bool italic, const QString& mode, bool alert) {
                m_info->setText(info);
                QFont f = m_info->font();
                f.setItalic(italic);
                m_info->setFont(f);
                m_mode->setText(mode);
                m_mode->setStyleSheet(alert ? "QLabel { color: red; font-weight: bold; }" : QString());
            });
    connect(child, &edit::ScoreWindow::pagesChanged, this, [this](int count, int current, int first) {
        // No pages hides and empties the tabs.
        if (count == 0) {
            SelectPageTab(0);
            return;
        }
        // The tabs are rebuilt when the page count changes or the first printed number changes.
        // E.g. three pages numbered from 5 give tabs 5, 6 and 7, and current 2 selects the tab
        // captioned 6.
        if (m_tabs->count() != count || m_tabs->tabText(0) != QString::number(first))
            BuildPageTabs(count, first);
        SelectPageTab(current);
    });
    connect(child, &edit::ScoreWindow::captionChanged, this, &MainWindow::updateTitle);
    auto showZoom = [this](int percent) { m_zoom->setText(QString("%1%").arg(percent)); };
    connect(child, &edit::ScoreWindow::zoomChanged, this, showZoom);
    // Called once by hand for the zoom the window starts with.
    showZoom(child->zoom());
    connect(child, &edit::ScoreWindow::addToHistory, this, &MainWindow::AddToHistory);
    connect(child, &edit::ScoreWindow::neatenFactorChanged, this, [this](int thousandths) {
        // A new neaten factor is clamped and the settings file is written straight away.
        m_settings.options.neatenfactor = std::clamp(thousandths, 0, 1000);
        m_file.write(m_settings, *m_ui);
    });
    connect(child, &edit::ScoreWindow::closeRequested, this,
            [this] { QTimer::singleShot(0, this, [this] { closeScoreWindow(); }); });
    connect(child, &edit::ScoreWindow::closed, this, &MainWindow::scoreWindowClosed);
    // The preview's choices are kept in the settings.
    connect(child->inspection()->preview(), &edit::PreviewPanel::choicesChanged, this,
            [this](bool details, bool margins) {
                m_settings.preview.details = details;
                m_settings.preview.margins = margins;
            });
    // The stack shows the new window in place of the background.
    m_stack->addWidget(child);
    m_stack->setCurrentWidget(child);
    child->SetModified(modified);
    // Merging the menus and rebuilding the File menu after m_child is set brings in the score's
    // menus, its File commands and the export submenu.
    mergeScoreMenus(true);
    rebuildFileMenu();
    // Playback follows the newly opened score window.
    m_playback->attach(child);
    child->setFocus();
}

void MainWindow::updateTitle(const QString& caption) {
    // With no caption the title is the program's name alone.
    setWindowTitle(caption.isEmpty() ? text(msg::ApplicationName)
                                     : text(msg::ApplicationName) + " - " + caption);
}

// The menu is rebuilt only when the list changed. The last folder is copied on every call, since
// add may change it even when the list stays the same.
void MainWindow::AddToHistory(const QString& name) {
    if (m_history.add(FromQt(name))) RebuildHistoryMenu();
    m_settings.startup.fileDirectory = m_history.lastFolder();
}

void MainWindow::SelectPageTab(int n) {
    m_updatingTabs = true;
    // A page number of zero or less hides and empties the tabs.
    if (n <= 0) {
        m_pageLabel->hide();
        m_tabs->hide();
        while (m_tabs->count() > 0) m_tabs->removeTab(0);
    } else {
        m_pageLabel->show();
        m_tabs->show();
        // Missing tabs are made first, numbered from the score's first page number, or from 1
        // without a score.
        if (m_tabs->count() < n)
            BuildPageTabs(n, m_child ? m_child->controller().Snapshot().firstPageNumber : 1);
        // Page n is tab n - 1.
        m_tabs->setCurrentIndex(n - 1);
    }
    m_updatingTabs = false;
}

void MainWindow::BuildPageTabs(int count, int firstNumber) {
    // The flag is put back as it was, so a call from SelectPageTab leaves it set until
    // SelectPageTab itself clears it.
    bool was = m_updatingTabs;
    m_updatingTabs = true;
    while (m_tabs->count() > 0) m_tabs->removeTab(0);
    for (int i = 0; i < count; ++i) m_tabs->addTab(QString::number(firstNumber + i));
    m_updatingTabs = was;
}

void MainWindow::newScore() {
    if (m_child) {
        refuseSecondScore();
        return;
    }
    // Cancelled leaves everything as it was. Template passes the chosen template on. Built makes
    // the score now and hands it to the documents before the window opens. Blank opens an empty
    // score.
    const NewScoreAnswer answer = chooseNewScore();
    int templateIndex = -1;
    switch (answer.result) {
    case NewScoreDialog::Result::Cancelled:
        return;
    case NewScoreDialog::Result::Template:
        templateIndex = answer.templateIndex;
        break;
    case NewScoreDialog::Result::Built: {
        std::string error;
        std::unique_ptr<Score> score =
            editcore::BuildNewScore(answer.choices, m_documents->defaults(), geometry::MusicMetrics(), error);
        // A score that cannot be built is reported with the builder's error, and no window opens.
        if (!score) {
            m_ui->show(MsgKind::Error, error);
            return;
        }
        m_documents->prepareNewScore(std::move(score));
        break;
    }
    case NewScoreDialog::Result::Blank:
        break;
    }
    m_newScoreNext = true;
    // The score that was current goes back into the history before the current name is cleared for
    // the unnamed new score.
    if (!m_history.currentScoreName().empty()) AddToHistory(ToQt(m_history.currentScoreName()));
    m_history.setCurrentScoreName({});
    OpenScoreWindow("NONAME1.NVL", false, templateIndex);
}

MainWindow::NewScoreAnswer MainWindow::chooseNewScore() {
    // When m_chooseNewScore is set it answers in place of the dialog.
    if (m_chooseNewScore) return m_chooseNewScore();
    // The templates are offered beside the ensembles unless the option turns them off.
    NewScoreDialog dialog(m_settings, m_templates, m_settings.options.templates, *m_ui,
                          m_shared->dialogColour(), this);
    dialog.setAmericanTerms(m_settings.americanTerms(m_file.context()));
    dialog.exec();
    NewScoreAnswer answer;
    answer.result = dialog.result();
    answer.choices = dialog.choices();
    answer.templateIndex = dialog.templateIndex();
    return answer;
}

QString MainWindow::askOpenFile(const QString& title, const QString& folder, bool withBackups) {
    // When m_askOpen is set it answers in place of the file dialog, whatever the backups flag.
    if (m_askOpen) return m_askOpen(title, folder);
    QString filter = "Notavel (*.NVL *.nvl)";
    // Backup files can be opened from Open but not from the samples.
    if (withBackups) filter += ";;NV Backup files (*.NVB *.nvb)";
    QFileDialog dialog(this, title, folder, filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix("NVL");
    // Cancelling, or choosing nothing, answers an empty name.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

void MainWindow::openScore() {
    if (m_child) {
        refuseSecondScore();
        return;
    }
    QString name = askOpenFile(text(msg::OpenDialogTitle), ToQt(m_history.lastFolder()), true);
    if (name.isEmpty()) return;
    m_newScoreNext = false;
    // The file enters the history, and its folder may become the last folder, before the window
    // opens.
    AddToHistory(name);
    OpenScoreWindow(name, false);
}

QString MainWindow::samplesFolder() const {
    // The installed samples lie beside the program's folder. The source tree is tried only when
    // that macro is defined, and an empty answer means no samples, which hides Load Sample File.
    QString installed = QCoreApplication::applicationDirPath() + "/../share/notavel5/samples";
    if (QDir(installed).exists()) return QDir(installed).absolutePath();
#ifdef NOTAVEL_SOURCE_TREE
    QString source = QString(NOTAVEL_SOURCE_TREE) + "/resources/samples";
    if (QDir(source).exists()) return source;
#endif
    return {};
}

void MainWindow::loadSample() {
    if (m_child) {
        refuseSecondScore();
        return;
    }
    QString folder = samplesFolder();
    if (folder.isEmpty()) return;
    QString name = askOpenFile(text(msg::OpenDialogTitle), folder, false);
    if (name.isEmpty()) return;
    // Samples stay out of the history and leave the last folder as it was.
    m_newScoreNext = false;
    OpenScoreWindow(name, false);
}

void MainWindow::importMusicXml() {
    if (m_child) {
        refuseSecondScore();
        return;
    }
    QString name = QFileDialog::getOpenFileName(this, text(msg::MxlImportDialogTitle),
                                                ToQt(m_history.lastFolder()), text(msg::MxlFileFilter));
    if (name.isEmpty()) return;
    musicxml::ImportResult r = musicxml::ImportMusicXmlFile(name.toStdString());
    if (!r.score) {
        // A file that cannot be read and a file that is not MusicXML get different messages.
        m_ui->show(MsgKind::Error, Message(r.unreadable ? msg::MxlReadFailed : msg::MxlNotMusicXml,
                                           name.toStdString(), r.error));
        return;
    }
    if (!r.report.leftOut.empty()) {
        std::string list;
        // Each thing left out is one line of its count and kind, e.g. "  3 kind".
        for (const auto& [kind, count] : r.report.leftOut)
            list += "  " + std::to_string(count) + " " + kind + "\n";
        m_ui->show(MsgKind::Warning, Message(msg::MxlImportLeftOut, list));
    }
    // The score is finished before it is saved, so what is written and then opened is the finished
    // score.
    musicxml::FinishImportedScore(r, true, *m_ui, geometry::MusicMetrics());
    // The new score is saved under a name of the user's choosing, then opened like any other.
    QFileInfo source(name);
    // A bare name typed here gets the score's extension, as Open looks for it.
    QString target = edit::AskSaveFileName(this, text(msg::ImportSaveDialogTitle),
                                           source.dir().filePath(source.completeBaseName() + ".nvl"),
                                           "Notavel (*.nvl *.NVL)");
    // Cancelling the name, or a failed save, leaves no window and no history entry.
    if (target.isEmpty()) return;
    if (!SaveScore(target.toStdString(), *r.score, *m_ui)) return;
    m_newScoreNext = false;
    AddToHistory(target);
    OpenScoreWindow(target, false);
}

void MainWindow::exportMusicXml() {
    if (!m_child || !m_child->controller().score()) return;
    // The score's own name proposed, as for the other exports.
    const std::string fileName = m_child->controller().state().FileName;
    // The proposal joins the last folder with the score's name without its extension, e.g.
    // "/scores/Song.nvl" with last folder "/home/m" gives "/home/m/Song.musicxml".
    const QString proposed =
        ToQt((fs::path(m_history.lastFolder()) / fs::path(fileName).stem()).string() + ".musicxml");
    QString name =
        edit::AskSaveFileName(this, text(msg::MxlExportDialogTitle), proposed, text(msg::MxlExportFilter));
    if (name.isEmpty()) return;
    std::string error;
    musicxml::ExportReport report;
    if (!musicxml::WriteMusicXmlFile(name.toStdString(), *m_child->controller().score(), error, &report)) {
        m_ui->show(MsgKind::Error, Message(msg::MxlWriteFailed, name.toStdString(), error));
        return;
    }
    if (!report.leftOut.empty()) {
        std::string list;
        for (const auto& [kind, count] : report.leftOut)
            list += "  " + std::to_string(count) + " " + kind + "\n";
        m_ui->show(MsgKind::Warning, Message(msg::MxlExportLeftOut, list));
    }
    statusBar()->showMessage(ToQt(Message(msg::MxlSavedAs, name.toStdString())), 5000);
}

// File > Export: every kind of file the score can be written as, each asking for a name and
// giving it the extension of the type chosen.
void MainWindow::buildExportMenu() {
    QMenu* menu = m_fileMenu->addMenu("&Export");
    menu->setObjectName("exportMenu");
    menu->setToolTipsVisible(true);
    // Each item gets the tip both as status text and as tool tip, which the menu shows since its
    // tool tips are visible.
    auto add = [&](const QString& caption, const QString& name, const QString& tip, auto&& run) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(name);
        a->setStatusTip(tip);
        a->setToolTip(tip);
        connect(a, &QAction::triggered, this, run);
    };
    add("&PDF...", "exportPdf", "Write every page as a PDF file, as it prints", [this] { exportPdf(); });
    add("Music&XML...", "exportMenuMusicXml", text(msg::MenuExportMusicXmlTip), [this] { exportMusicXml(); });
    add("&MIDI...", "exportMidi", "Write the whole score's performance as a standard MIDI file",
        [this] { exportMidi(); });
    // The score window's own commands for the others.
    struct Own {
        const char* caption;
        const char* name;
        editcore::Act act;
    };
    // These items trigger the score window's own actions and reuse their status tips.
    for (const Own& own : {Own{"&ABC...", "exportAbc", editcore::Act::ExportAbc},
                           Own{"A&udio...", "exportAudio", editcore::Act::ExportAudio},
                           Own{"P&icture of this page...", "exportPicture", editcore::Act::PagePicture}}) {
        QAction* command = m_child->action(own.act);
        add(own.caption, own.name, command->statusTip(), [command] { command->trigger(); });
    }
}

void MainWindow::exportPdf() {
    if (!m_child || !m_child->controller().score()) return;
    const std::string fileName = m_child->controller().state().FileName;
    // The PDF name is proposed the same way as for MusicXML, with ".pdf".
    const QString proposed =
        ToQt((fs::path(m_history.lastFolder()) / fs::path(fileName).stem()).string() + ".pdf");
    QString name = edit::AskSaveFileName(this, "Export PDF", proposed, "PDF file (*.pdf)");
    if (name.isEmpty()) return;
    // The status message appears only when the export reports success; the score's own file name
    // goes with the pages.
    if (edit::ExportPdf(this, *m_child->controller().score(), name.toStdString(), fileName, *m_ui))
        statusBar()->showMessage("PDF saved as " + name, 5000);
}

void MainWindow::exportMidi() {
    if (!m_child || !m_child->controller().score()) return;
    Score& score = *m_child->controller().score();
    const std::string fileName = m_child->controller().state().FileName;
    const QString proposed =
        ToQt((fs::path(m_history.lastFolder()) / fs::path(fileName).stem()).string() + ".mid");
    QString name = edit::AskSaveFileName(this, "Export MIDI", proposed, "MIDI file (*.mid *.midi)");
    if (name.isEmpty()) return;
    // The whole piece with its repeats, at the score's tempo, as nvl midi writes it.
    PerformInput in;
    in.firstStave = 1;
    // The staves played run from 1 to the last stave of the first system.
    in.lastStave = score.staves.SystemOf(1).last;
    in.rangeKind = WholePiece;
    in.toEnd = true;
    in.withRepeats = true;
    in.withGrace = score.header.WithGrace;
    // The proximity is capped at 40. A tempo below 1 leaves the input's own tempo, and a higher
    // one is capped at 1000.
    in.proximity = std::min<int>(score.header.Granularity, 40);
    if (score.header.Tempo >= 1) in.tempo = std::min<int>(score.header.Tempo, 1000);
    in.fileName = name.toStdString();
    in.eventsOnly = true;
    PerformSettings settings;
    settings.defaultInstrument = m_settings.options.instrument;
    Performance performance;
    // The message appears only when Perform succeeds.
    if (Perform(score, in, *m_ui, performance, settings))
        statusBar()->showMessage("MIDI file saved as " + name, 5000);
}

void MainWindow::openHistoryEntry(int index) {
    const auto& entries = m_history.entries();
    // Any index outside the list does nothing.
    if (index < 0 || index >= static_cast<int>(entries.size())) return;
    // A copy is taken, since add and moveToTop below change the vector the reference would point
    // into.
    std::string entry = entries[static_cast<size_t>(index)];
    if (m_child) {
        refuseSecondScore();
        return;
    }
    // The score that was current goes back into the history first, so the chosen entry is then
    // moved above it.
    if (!m_history.currentScoreName().empty()) m_history.add(m_history.currentScoreName());
    m_history.setCurrentScoreName(entry);
    m_newScoreNext = false;
    // The entry goes to the top before its file is checked, so even an entry whose file has gone
    // moves up.
    m_history.moveToTop(entry);
    RebuildHistoryMenu();
    std::error_code ec;
    // Only a regular file is opened; a missing file, or a folder, gets the error pair pointing to
    // Check History.
    if (fs::is_regular_file(entry, ec)) {
        OpenScoreWindow(ToQt(entry), false);
    } else {
        m_shared->ShowErrorPair(Message(msg::FileCannotBeFound, entry),
                                std::string(MessageText(msg::SuggestCheckHistory)) +
                                    std::string(MessageText(msg::CheckHistoryCaption)));
    }
}

void MainWindow::checkHistory() {
    // An empty history is reported rather than checked.
    if (m_history.entries().empty()) {
        m_ui->show(MsgKind::Information, std::string(MessageText(msg::NoFilesInHistory)));
        return;
    }
    std::vector<std::string> missing = m_history.missing();
    if (missing.empty()) {
        m_ui->show(MsgKind::Information, std::string(MessageText(msg::HistoryAllAvailable)));
        return;
    }
    std::string question(MessageText(msg::HistoryMissingHead));
    for (const std::string& m : missing) question += m + "\n";
    question += MessageText(msg::HistoryMissingQuestion);
    // The question lists each missing file and defaults to No; only Yes removes them.
    if (m_ui->ask(MsgKind::Confirmation, question, Buttons::YesNo, Answer::No) != Answer::Yes) return;
    m_history.remove(missing);
    RebuildHistoryMenu();
}

void MainWindow::deleteHistory() {
    if (m_history.entries().empty()) {
        m_ui->show(MsgKind::Information, std::string(MessageText(msg::NoFilesInHistory)));
        return;
    }
    // Only an Ok answer clears the list; every other answer leaves it as it was.
    if (m_shared->ShowSuppressible(msg::ClearHistoryQuestion, 3, true) != Answer::Ok) return;
    m_history.clear();
    RebuildHistoryMenu();
}

bool MainWindow::closeScoreWindow() {
    // With no score window there is nothing to refuse, so closing may go on.
    if (!m_child) return true;
    // The score window may refuse, for instance when its changes are not to be dropped; then
    // nothing changes.
    if (!m_child->queryClose()) return false;
    m_child->finishClose();
    return true;
}

void MainWindow::scoreWindowClosed(bool deleteAutoSave) {
    // The menus are taken off and playback detached while m_child still names the window, since
    // mergeScoreMenus needs it.
    edit::ScoreWindow* child = m_child;
    if (!child) return;
    mergeScoreMenus(false);
    m_playback->attach(nullptr);
    m_child = nullptr;
    // The automatic save file is removed only when the closing window asks for it.
    if (deleteAutoSave) m_autoSave.remove();
    // Whatever the closed window still says before it goes (its caption, its status) is no
    // longer the main window's to show.
    child->disconnect(this);
    m_stack->removeWidget(child);
    // deleteLater, because this may run inside the closing window's own signal.
    child->deleteLater();
    m_stack->setCurrentWidget(m_background);
    // Status, zoom, page tabs, title and File menu all go back to their state with no score.
    m_info->clear();
    m_mode->clear();
    m_zoom->clear();
    m_mode->setStyleSheet({});
    SelectPageTab(0);
    updateTitle({});
    rebuildFileMenu();
}

ManualWindow* MainWindow::showManual(const QString& page) {
    // One manual window serves the main window and is kept for reuse.
    ManualWindow* manual = m_manual;
    if (QWidget* modal = QApplication::activeModalWidget()) {
        // Over a dialog that keeps the keyboard and mouse to itself the manual is a window of
        // that dialog, or it could not be read until the dialog closed.
        manual = new ManualWindow(modal);
        manual->setAttribute(Qt::WA_DeleteOnClose);
    } else if (!manual) {
        manual = m_manual = new ManualWindow(this);
    }
    // A missing page falls back to the index. If that fails too, the manual is closed, a warning
    // is shown and null is answered.
    if (!manual->showPage(page) && !manual->showPage("index.html")) {
        manual->close();
        m_ui->show(MsgKind::Warning, std::string(MessageText(msg::HelpFileNotFound)));
        return nullptr;
    }
    return manual;
}

QString MainWindow::currentManualPage() const {
    // With no score the manual opens at its index.
    if (!m_child) return "index.html";
    // Lyric entry counts only when the score window has that action and it is checked.
    const bool lyric =
        m_child->action(editcore::Act::Lyric) && m_child->action(editcore::Act::Lyric)->isChecked();
    return ManualPageFor(m_child->controller().state().Mode, lyric);
}

void MainWindow::notationGuide() {
    showManual("notation.html");
}

void MainWindow::tipOfTheDay() {
    QDialog dialog(this);
    dialog.setObjectName("TipOfTheDay");
    dialog.setWindowTitle(text(msg::TipCaption));
    ApplyDialogColour(&dialog, m_shared->dialogColour());
    auto* layout = new QVBoxLayout(&dialog);
    auto* title = new QLabel("<b>" + text(msg::TipTitle) + "</b>", &dialog);
    int count = static_cast<int>(std::size(kTips));
    // The first tip cycles with the start count, e.g. start 20 of 16 tips shows tip 4.
    int index = m_settings.user.starts % count;
    auto* tip = new QLabel(kTips[index], &dialog);
    tip->setWordWrap(true);
    tip->setMinimumSize(360, 60);
    auto* show = new QCheckBox(text(msg::TipShowAtStartup), &dialog);
    show->setChecked(m_settings.options.tips);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    QPushButton* next = buttons->addButton("&Next Tip", QDialogButtonBox::ActionRole);
    // index is captured by reference; this is valid because exec keeps the function running until
    // the dialog closes.
    connect(next, &QPushButton::clicked, &dialog, [tip, &index, count] {
        index = (index + 1) % count;
        tip->setText(kTips[index]);
    });
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(title);
    layout->addWidget(tip);
    layout->addWidget(show);
    layout->addWidget(buttons);
    dialog.exec();
    // The start-up choice is kept however the dialog was closed.
    m_settings.options.tips = show->isChecked();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // At level 4 every tool tip is swallowed before it shows.
    if (event->type() == QEvent::ToolTip && m_tooltipsOff) return true;
    // After Explain, a click that no widget of a window explains reaches the window itself
    // unclaimed: the manual answers it, at the page about that window or the current mode.
    if ((event->type() == QEvent::WhatsThis || event->type() == QEvent::QueryWhatsThis) &&
        watched->isWidgetType()) {
        auto* window = static_cast<QWidget*>(watched);
        // Only a whole window with no text of its own is answered, and never the manual itself.
        if (window->isWindow() && window->whatsThis().isEmpty() && !qobject_cast<ManualWindow*>(window)) {
            if (event->type() == QEvent::WhatsThis) {
                const QString page =
                    window == this ? currentManualPage() : ManualPageForWindow(window->objectName());
                // Out of the explaining mode first: the manual then takes clicks as usual.
                QTimer::singleShot(0, this, [this, page] {
                    QWhatsThis::leaveWhatsThisMode();
                    showManual(page);
                });
            }
            // Accepting the query tells Qt the window can be clicked; accepting the click itself
            // stops Qt's own empty answer.
            event->accept();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    // Started from the event loop after the first show, so firstActivation runs once the window is
    // on screen; m_activated keeps it from running twice.
    if (!m_activated) QTimer::singleShot(0, this, &MainWindow::firstActivation);
}

void MainWindow::firstActivation() {
    if (m_activated) return;
    m_activated = true;
    // Load Sample File is shown only when a samples folder exists.
    m_sampleAction->setVisible(!samplesFolder().isEmpty());
    m_history.setCurrentScoreName({});
    // The template folder is made if needed and scanned before any New can ask for templates.
    EnsureTemplateFolder(m_location.templateFolder(), ShippedTemplateFolder(ProgramFolder()));
    m_templates.ScanTemplates(m_location.templateFolder());
    bool withFile = !m_args.isEmpty();
    // The tip of the day is skipped when a score was named on the command line.
    if (m_settings.options.tips && !withFile) tipOfTheDay();
    if (withFile) {
        m_newScoreNext = false;
        QString name = m_args.first();
        // A non-zero code means the file cannot be opened as a score; it is reported and left out
        // of the history.
        int code = CheckScoreFile(FromQt(name));
        if (code != 0) {
            // A file that cannot be a score: say which, and carry on without it.
            m_ui->show(MsgKind::Error, Message(CheckMessage(code), FromQt(name)));
        } else {
            AddToHistory(name);
            OpenScoreWindow(name, false);
        }
    }
    std::error_code ec;
    if (!m_autoSave.owned()) {
        // Another copy of the program owns the automatic save file: leave it alone.
        if (fs::exists(m_autoSave.path(), ec))
            m_ui->show(MsgKind::Information, std::string(MessageText(msg::AutoSaveInUse)));
        return;
    }
    if (m_autoSave.recoverable()) {
        // Recovery defaults to No, and No removes the automatic save file.
        Answer a = m_ui->ask(MsgKind::Warning, std::string(MessageText(msg::BackupFilesExist)),
                             Buttons::YesNo, Answer::No);
        if (a == Answer::Yes) {
            // With the command-line score already open the backup waits for the next start.
            if (m_child)
                refuseSecondScore();
            else
                OpenScoreWindow(ToQt(m_autoSave.path().string()), true);
        } else {
            m_autoSave.remove();
        }
    }
}

void MainWindow::closeEvent(QCloseEvent* e) {
    // The score window is asked first, so that "Don't close" leaves everything as it was.
    if (!closeScoreWindow()) {
        e->ignore();
        return;
    }
    // History, last folder and window state are copied into the settings before they are written.
    m_settings.history = m_history.entries();
    m_settings.startup.fileDirectory = m_history.lastFolder();
    m_settings.form.maximised = isMaximized();
    // The position is stored only while not maximised, so the last normal place is kept for the
    // next start.
    if (!isMaximized()) {
        m_settings.form.left = x();
        m_settings.form.top = y();
        m_settings.form.width = width();
        m_settings.form.height = height();
    }
    m_file.write(m_settings, *m_ui);
    // An image on the clipboard prompts a question, defaulting to No, whether to clear it before
    // the program ends.
    if (const QMimeData* data = QApplication::clipboard()->mimeData(); data && data->hasImage()) {
        if (m_ui->ask(MsgKind::Warning, std::string(MessageText(msg::ClipboardHoldsImage)), Buttons::YesNo,
                      Answer::No) == Answer::Yes)
            QApplication::clipboard()->clear();
    }
    m_closing = true;
    e->accept();
}

} // namespace nv
