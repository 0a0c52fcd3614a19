/*
 * Hosts one score in a Qt window and connects it to the editor controller, which holds the editing
 * state. Mouse, key and wheel events become the controller's own event types, menu and tool-bar
 * actions run its commands, and its timers are QTimers. After each such call, sync takes the
 * controller's queued outputs and a fresh snapshot and applies them to timers, scrolling, actions,
 * tool bars and cursor. The page is drawn into an image in page units, and above 100 percent zoom
 * also into a three-times-finer image of the part in view. Keyboard focus is steered back to the
 * page.
 */
#include "edit/score_window.h"

#include <algorithm>
#include <chrono>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QFontComboBox>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolTip>
#include <QVBoxLayout>

#include "edit/engraving_check.h"
#include "edit/inspect_view.h"
#include "edit/page_painter.h"
#include "edit/page_view.h"
#include "edit/qt_editor_dialogs.h"
#include "editcore/commands/navigation.h"
#include "geometry/glyph_ink.h"
#include "model/encoding.h"
#include "model/score.h"
#include "model/strings.h"
#include "model/user_dialogs.h"
#include "raster/glyph_set.h"
#include "raster/image_canvas.h"
#include "raster/page_image.h"
#include "render/headers_footers.h"
#include "render/page.h"
#include "render/smufl.h"
#include "render/texts.h"

namespace nv::edit {

namespace {

QString qt(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Gap in widget pixels above and below the page image inside the scrolled content; placeImage
// leaves it on both sides.
constexpr int kImageTop = 20;

// Gives the menu title with its & accelerator; None has no menu and gets an empty title, and
// buildActions never makes a menu for it.
const char* menuTitle(editcore::Menu m) {
    switch (m) {
    case editcore::Menu::File:
        return "&File";
    case editcore::Menu::Add:
        return "&Add";
    case editcore::Menu::Mode:
        return "&Mode";
    case editcore::Menu::Page:
        return "&Page";
    case editcore::Menu::System:
        return "S&ystem";
    case editcore::Menu::Stave:
        return "&Stave";
    case editcore::Menu::Goto:
        return "&Goto";
    case editcore::Menu::Tools:
        return "&Tools";
    case editcore::Menu::Block:
        return "&Block";
    case editcore::Menu::None:
        break;
    }
    return "";
}

// Several controller cursor kinds share one Qt shape: Cross and Pen both give the cross, and Head
// and Foot both give the up arrow.
Qt::CursorShape shapeOf(editcore::CursorKind k) {
    switch (k) {
    case editcore::CursorKind::Arrow:
        return Qt::ArrowCursor;
    case editcore::CursorKind::Cross:
    case editcore::CursorKind::Pen:
        return Qt::CrossCursor;
    case editcore::CursorKind::Hidden:
        return Qt::BlankCursor;
    case editcore::CursorKind::Wait:
        return Qt::WaitCursor;
    case editcore::CursorKind::BlockCorner:
        return Qt::SizeFDiagCursor;
    case editcore::CursorKind::BlockTarget:
    case editcore::CursorKind::MoveObject:
        return Qt::SizeAllCursor;
    case editcore::CursorKind::TextCaret:
        return Qt::IBeamCursor;
    case editcore::CursorKind::CurvePoint:
    case editcore::CursorKind::Selecting:
        return Qt::PointingHandCursor;
    case editcore::CursorKind::Movestave:
    case editcore::CursorKind::MoveStaveHint:
        return Qt::SizeVerCursor;
    case editcore::CursorKind::Justify:
        return Qt::SizeHorCursor;
    case editcore::CursorKind::Compressing:
    case editcore::CursorKind::MoveBarline:
        return Qt::SplitHCursor;
    case editcore::CursorKind::Dragging:
        return Qt::ClosedHandCursor;
    case editcore::CursorKind::PageDrag:
        return Qt::OpenHandCursor;
    case editcore::CursorKind::Head:
    case editcore::CursorKind::Foot:
        return Qt::UpArrowCursor;
    }
    return Qt::ArrowCursor;
}

// The fields go in the order shift, ctrl, alt; no other modifier is passed on.
editcore::Mods modsOf(Qt::KeyboardModifiers m) {
    return {m.testFlag(Qt::ShiftModifier), m.testFlag(Qt::ControlModifier), m.testFlag(Qt::AltModifier)};
}

// A key that none of the cases and none of the character rules below take keeps the key value a
// default KeyEvent has.
editcore::KeyEvent keyOf(const QKeyEvent* e) {
    editcore::KeyEvent k;
    k.mods = modsOf(e->modifiers());
    switch (e->key()) {
    case Qt::Key_Escape:
        k.key = editcore::Key::Escape;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        k.key = editcore::Key::Enter;
        break;
    case Qt::Key_Space:
        k.key = editcore::Key::Space;
        break;
    case Qt::Key_Tab:
    // Shift+Tab arrives from Qt as Backtab; both become Tab, and the Shift is still carried in
    // mods.
    case Qt::Key_Backtab:
        k.key = editcore::Key::Tab;
        break;
    case Qt::Key_Backspace:
        k.key = editcore::Key::Backspace;
        break;
    case Qt::Key_Delete:
        k.key = editcore::Key::Delete;
        break;
    case Qt::Key_Left:
        k.key = editcore::Key::Left;
        break;
    case Qt::Key_Right:
        k.key = editcore::Key::Right;
        break;
    case Qt::Key_Up:
        k.key = editcore::Key::Up;
        break;
    case Qt::Key_Down:
        k.key = editcore::Key::Down;
        break;
    case Qt::Key_PageUp:
        k.key = editcore::Key::PageUp;
        break;
    case Qt::Key_PageDown:
        k.key = editcore::Key::PageDown;
        break;
    case Qt::Key_Home:
        k.key = editcore::Key::Home;
        break;
    case Qt::Key_End:
        k.key = editcore::Key::End;
        break;
    case Qt::Key_Control:
        k.key = editcore::Key::Control;
        break;
    default:
        if (e->key() >= Qt::Key_F1 && e->key() <= Qt::Key_F12) {
            // The F keys are taken as consecutive in both enums: Qt's F5 gives the controller's F1
            // plus 4.
            k.key = static_cast<editcore::Key>(static_cast<int>(editcore::Key::F1) + (e->key() - Qt::Key_F1));
        } else if ((k.mods.ctrl || k.mods.alt) && e->key() >= 0x21 && e->key() <= 0x7E) {
            // With Ctrl the text is a control code; the key itself is what the commands name.
            k.key = editcore::Key::Character;
            // The Qt key code is used, and Qt reports letters by their upper-case code, so Ctrl+s
            // arrives as 'S'.
            k.ch = static_cast<char32_t>(e->key());
        } else if (!e->text().isEmpty() && e->text().at(0).isPrint()) {
            k.key = editcore::Key::Character;
            // The first code point of the typed text is taken whole, so a character beyond the
            // basic plane is not split into two halves.
            k.ch = e->text().toUcs4().value(0);
        }
        break;
    }
    return k;
}

} // namespace

// Seconds from the steady clock's epoch; only the difference between two readings means anything.
double ScoreWindow::RealClock::seconds() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Order matters here: the dialogs must exist before the controller, which is handed references to
// them, the undo store and the clock. The tool bars read the actions, so buildActions runs first,
// and the zoom actions look for the Page menu that buildActions made.
ScoreWindow::ScoreWindow(ScoreWindowServices services, editcore::EditorOptions options,
                         const QString& fileName, bool newScore, int templateIndex, QWidget* parent)
    : QWidget(parent), m_undo(std::move(services.undo)), m_dialogs(std::make_unique<QtEditorDialogs>(this)),
      m_ui(services.ui) {
    setObjectName("ScoreWindow");
    m_dialogs->setAmericanTerms(options.american);
    m_dialogs->setPictureFolder(options.pictureFolder);
    // The dialogs give lengths in millimetres exactly when the rulers are not set to inches.
    m_dialogs->setMillimetres(!options.rulerInches);
    m_controller = std::make_unique<editcore::EditorController>(
        editcore::EditorController::Ports{services.ui, *m_dialogs, services.documents, *m_undo, m_clock},
        options, fileName.toStdString(), newScore, templateIndex);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildActions();
    buildZoomActions();
    m_toolStack = new QStackedWidget(this);
    buildToolBars(m_toolStack);
    layout->addWidget(m_toolStack);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName("ScrollBox1");
    // The content widget keeps the size placeImage gives it, so it can be larger than the view and
    // be scrolled.
    m_scroll->setWidgetResizable(false);
    m_scroll->setFrameShape(QFrame::NoFrame);
    QPalette pal = m_scroll->palette();
    pal.setColor(QPalette::Window, QColor(0x80, 0x40, 0x00)); // the client area's colour, 16512
    m_scroll->setPalette(pal);
    m_scroll->setBackgroundRole(QPalette::Window);
    // The content is a plain holder larger than the page, so the viewport's colour shows around
    // the page image.
    m_content = new QWidget;
    m_content->setAutoFillBackground(false);
    m_page = new PageView(m_content);
    m_page->setObjectName("MainImage");
    // The page's keys and wheel reach the controller through eventFilter rather than through the
    // page view's own handlers.
    m_page->installEventFilter(this);
    m_scroll->setWidget(m_content);
    m_scroll->viewport()->setAutoFillBackground(true);
    m_scroll->viewport()->setPalette(pal);
    // The rulers around the scroll box, and the preview in its place (inspect_view.cpp).
    m_inspect = std::make_unique<InspectView>(
        *m_controller, m_scroll, m_page, services.ui, [this] { sync(); }, this);
    // The inspect view, made just above with sync as its callback so that its own controls bring
    // the window up to date, adds its buttons to the tool stack.
    m_inspect->addButtons(m_toolStack);
    connect(m_inspect.get(), &InspectView::viewportResized, this, [this] { placeImage(); });
    layout->addWidget(m_inspect->body(), 1);
    m_diagnostic = new QLabel(this);
    m_diagnostic->setObjectName("labinfo");
    m_diagnostic->hide();
    layout->addWidget(m_diagnostic);

    connect(m_page, &PageView::mousePressed, this, [this](QMouseEvent* e) {
        // A press first gives the keyboard to the page, so the keys after a click go to the
        // controller.
        m_page->setFocus();
        m_controller->MousePress(mouseEvent(e));
        sync();
    });
    connect(m_page, &PageView::mouseMoved, this, [this](QMouseEvent* e) {
        m_controller->MouseMove(mouseEvent(e));
        sync();
    });
    connect(m_page, &PageView::mouseReleased, this, [this](QMouseEvent* e) {
        m_controller->MouseRelease(mouseEvent(e));
        sync();
    });
    // Any scroll tells the controller where the view now is, and may draw the sharp image again
    // where the view has moved.
    for (QScrollBar* bar : {m_scroll->horizontalScrollBar(), m_scroll->verticalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, [this] { updateViewport(); });

    // One QTimer for each controller timer, stored at its enum value; only Activate fires once.
    // Activate does not tick the controller here but goes to loadNow, which also makes the page
    // image after the load.
    for (int i = 0; i < editcore::kTimerCount; ++i) {
        auto* t = new QTimer(this);
        t->setSingleShot(static_cast<editcore::Timer>(i) == editcore::Timer::Activate);
        connect(t, &QTimer::timeout, this, [this, i] {
            if (static_cast<editcore::Timer>(i) == editcore::Timer::Activate) {
                loadNow();
                return;
            }
            m_controller->TimerTick(static_cast<editcore::Timer>(i));
            sync();
        });
        m_timers[static_cast<size_t>(i)] = t;
    }
    // The sync right after applies whatever FormCreate left in the outputs and the snapshot, such
    // as timers to start.
    m_controller->FormCreate();
    sync();
    // Filtering the whole application lets eventFilter see every dialog and popup hide, not just
    // the page's events; the destructor removes the filter again.
    qApp->installEventFilter(this);
}

ScoreWindow::~ScoreWindow() {
    qApp->removeEventFilter(this);
    // The timers are children and are deleted only after this body; they are stopped first so that
    // none times out while the window is taken apart.
    for (QTimer* t : m_timers)
        if (t) t->stop();
}

// Actions come in AllActions order, and a new menu is opened whenever the menu field changes. The
// entries of one menu must therefore come together, or a second menu with the same title is made.
// Each action is stored at its Act index in m_actions, where action() and applySnapshot find it.
void ScoreWindow::buildActions() {
    QMenu* current = nullptr;
    editcore::Menu currentMenu{};
    for (const editcore::ActionInfo& info : editcore::AllActions()) {
        editcore::Act id = info.id;
        // A trigger runs the engraving check in this window, or lets the owner's command hook take
        // the command, or else has the controller execute it; sync follows in every case.
        auto run = [this, id] {
            if (id == editcore::Act::CheckEngraving)
                showEngravingCheck();
            else if (!(m_commandHook && m_commandHook(id)))
                m_controller->Execute(id);
            sync();
        };
        if (info.menu == editcore::Menu::None) {
            // Reached from keys, the focus object's popup menu and the main window's own menus
            // (File > Export): in no menu of this window, but triggered it runs the command.
            auto* a = new QAction(qt(info.caption), this);
            a->setStatusTip(qt(info.hint));
            connect(a, &QAction::triggered, this, run);
            m_actions[static_cast<size_t>(id)] = a;
            continue;
        }
        // separatorBefore is ignored on the first entry of a menu, which never gets a separator.
        if (!current || info.menu != currentMenu) {
            current = new QMenu(menuTitle(info.menu), this);
            current->setObjectName(QString("menu%1").arg(static_cast<int>(info.menu)));
            current->setToolTipsVisible(true);
            m_menus.append(current);
            currentMenu = info.menu;
        } else if (info.separatorBefore) {
            current->addSeparator();
        }
        auto* a = new QAction(qt(info.caption), this);
        a->setObjectName(QString("act%1").arg(static_cast<int>(info.id)));
        if (!info.shortcut.empty()) {
            QList<QKeySequence> keys = QKeySequence::listFromString(qt(info.shortcut));
            a->setShortcuts(keys);
            // The shortcut works while any widget of this top-level window has the focus, not only
            // while the page has it.
            a->setShortcutContext(Qt::WindowShortcut);
        }
        // A command that is not ready shows the "not yet available" text as its tip, and
        // applySnapshot keeps it disabled whatever the snapshot says.
        a->setToolTip(info.ready ? qt(info.hint) : qt(MessageText(msg::NotYetAvailable)));
        a->setStatusTip(a->toolTip());
        a->setWhatsThis(a->toolTip());
        connect(a, &QAction::triggered, this, run);
        current->addAction(a);
        m_actions[static_cast<size_t>(id)] = a;
    }
    // These actions show a mode or a toggle; their checked state comes from the snapshot in
    // applySnapshot, not from the click.
    for (editcore::Act a : {editcore::Act::TextMode, editcore::Act::Lyric, editcore::Act::SymbolMode,
                            editcore::Act::LineMode, editcore::Act::CurveMode, editcore::Act::HairpinMode,
                            editcore::Act::ShapeMode, editcore::Act::BlockMode, editcore::Act::HeadFoot,
                            editcore::Act::Preview, editcore::Act::ToggleEdit, editcore::Act::Rulers})
        action(a)->setCheckable(true);
}

// Zoom is handled by the window and not by the controller. The Page menu is found by the object
// name buildActions gave it; without it the actions still work, because they are also added to the
// window itself.
void ScoreWindow::buildZoomActions() {
    // On the Page menu: Ctrl+plus, Ctrl+minus and Ctrl+0 (Ctrl+wheel zooms too).
    QMenu* page = nullptr;
    for (QMenu* m : m_menus)
        if (m->objectName() == QString("menu%1").arg(static_cast<int>(editcore::Menu::Page))) page = m;
    // Each entry maps the current zoom percent to the next one; Actual size ignores it and gives
    // 100. Ctrl+= stands beside Ctrl++ because plus is usually typed with Shift on the = key.
    struct Z {
        const char* caption;
        const char* keys;
        const char* name;
        std::function<int(int)> next;
    } zooms[] = {{"Zoom &in", "Ctrl++; Ctrl+=", "zoomIn", [](int z) { return editcore::ZoomIn(z); }},
                 {"Zoom &out", "Ctrl+-", "zoomOut", [](int z) { return editcore::ZoomOut(z); }},
                 {"&Actual size", "Ctrl+0", "zoomReset", [](int) { return 100; }}};
    if (page) page->addSeparator();
    for (const Z& z : zooms) {
        auto* a = new QAction(z.caption, this);
        a->setObjectName(z.name);
        a->setShortcuts(QKeySequence::listFromString(z.keys));
        a->setShortcutContext(Qt::WindowShortcut);
        auto next = z.next;
        connect(a, &QAction::triggered, this, [this, next] {
            // setZoom clamps the value and keeps the view's centre in place.
            setZoom(next(m_zoom));
            sync();
        });
        addAction(a);
        if (page) page->addAction(a);
    }
}

// Each tool bar is a page of m_toolStack, and applySnapshot shows the one the snapshot names.
// Buttons are separate actions that send their command to the controller. On each sync they copy
// enabled, checked and tip from the menu action of the same command, and they show only when their
// bit of toolbarMask is set or their bit is -1.
void ScoreWindow::buildToolBars(QWidget* host) {
    auto add = [this](QToolBar* bar, editcore::Act act, const QString& label, int bit,
                      QStyle::StandardPixmap icon = {}) {
        auto* b = new QAction(label, bar);
        if (icon) b->setIcon(style()->standardIcon(icon));
        b->setToolTip(action(act)->toolTip());
        b->setCheckable(action(act)->isCheckable());
        // The menu action is the connection's context, so the button stops working if that action
        // is deleted. The button does not trigger the menu action, so the engraving-check branch
        // of buildActions is not taken here.
        connect(b, &QAction::triggered, action(act), [this, act] {
            if (!(m_commandHook && m_commandHook(act))) m_controller->Execute(act);
            sync();
        });
        bar->addAction(b);
        // The bit chooses which bit of the snapshot's toolbarMask shows the button; the seven mode
        // buttons share bit 5 and the four page buttons share bit 10, so each group shows and
        // hides together.
        m_toolButtons.push_back({b, act, bit});
    };
    auto make = [this, host](editcore::ToolBar kind, const char* name) {
        auto* bar = new QToolBar(host);
        bar->setObjectName(name);
        bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
        bar->setIconSize(QSize(20, 20));
        m_toolBars[static_cast<size_t>(kind)] = bar;
        m_toolStack->addWidget(bar);
        return bar;
    };
    QToolBar* main = make(editcore::ToolBar::Main, "ToolBar1");
    add(main, editcore::Act::Close, "Close", 0);
    add(main, editcore::Act::Save, "Save", 1);
    add(main, editcore::Act::Preview, "Preview", 2);
    add(main, editcore::Act::HeadFoot, "Hdr/Ftr", 3);
    add(main, editcore::Act::Print, "Print", 4);
    main->addSeparator();
    add(main, editcore::Act::TextMode, "Text", 5);
    add(main, editcore::Act::Lyric, "Lyric", 5);
    add(main, editcore::Act::LineMode, "Line", 5);
    add(main, editcore::Act::CurveMode, "Curve", 5);
    add(main, editcore::Act::HairpinMode, "Hairpin", 5);
    add(main, editcore::Act::ShapeMode, "Shape", 5);
    add(main, editcore::Act::BlockMode, "Block", 5);
    main->addSeparator();
    add(main, editcore::Act::NewSystem, "New system", 6);
    add(main, editcore::Act::Redraw, "Redraw", 7);
    add(main, editcore::Act::StaveAttributes, "Attributes", 8);
    add(main, editcore::Act::Play, "Play", 9);
    main->addSeparator();
    add(main, editcore::Act::Top, "|<", 10);
    add(main, editcore::Act::PrevPage, "<", 10);
    add(main, editcore::Act::NextPage, ">", 10);
    add(main, editcore::Act::End, ">|", 10);
    main->addSeparator();
    add(main, editcore::Act::DeleteStave, "Delete stave", 11);
    add(main, editcore::Act::Undo, "Undo", 12);
    // Bit -1: the button is shown on every sync whatever the mask holds.
    add(main, editcore::Act::ToggleEdit, "Unlock", -1);

    // The tool bars of the drawing modes carry their tools with the modes that use them; each
    // has its way back to Music.
    for (auto [kind, name] : {std::pair{editcore::ToolBar::Text, "toolbartext"},
                              std::pair{editcore::ToolBar::Line, "ToolBarLine"},
                              std::pair{editcore::ToolBar::Curve, "ToolBarCurve"},
                              std::pair{editcore::ToolBar::Hairpin, "ToolBarHairpin"},
                              std::pair{editcore::ToolBar::BlockActions, "toolbarblockactions"}}) {
        // Each drawing-mode bar begins with a Music button that leaves the mode.
        QToolBar* bar = make(kind, name);
        add(bar, editcore::Act::Music, "Music", -1);
    }
    buildDrawingTools(m_toolBars[static_cast<size_t>(editcore::ToolBar::Text)],
                      m_toolBars[static_cast<size_t>(editcore::ToolBar::Line)],
                      m_toolBars[static_cast<size_t>(editcore::ToolBar::Curve)],
                      m_toolBars[static_cast<size_t>(editcore::ToolBar::Hairpin)]);
    // Selecting mode acts on its selection.
    if (QToolBar* bar = m_toolBars[static_cast<size_t>(editcore::ToolBar::BlockActions)]) {
        add(bar, editcore::Act::DeleteBlock, "Delete", -1);
        add(bar, editcore::Act::ChangeAttributes, "Attributes", -1);
        add(bar, editcore::Act::AlignV, "Align V", -1);
        add(bar, editcore::Act::AlignH, "Align H", -1);
        bar->addSeparator();
        add(bar, editcore::Act::CrossStaveBeam, "Beam", -1);
        add(bar, editcore::Act::TremoloBeam, "Tremulo", -1);
        add(bar, editcore::Act::Triplets, "Triplets", -1);
        add(bar, editcore::Act::Tuplets, "Tuplet", -1);
        bar->addSeparator();
        add(bar, editcore::Act::AbandonSelecting, "Abandon", -1);
    }
    // The empty bar carries only a label, whose text applySnapshot sets from the snapshot.
    QToolBar* empty = make(editcore::ToolBar::Empty, "ToolBarempty");
    m_emptyLabel = new QLabel(empty);
    m_emptyLabel->setObjectName("labemptyhelp");
    empty->addWidget(m_emptyLabel);
    QToolBar* none = make(editcore::ToolBar::None, "ToolBarNone");
    // The None bar is hidden, and applySnapshot also hides the whole stack while None is the
    // current bar.
    none->setVisible(false);
}

// Drawing tools send DrawingTool with a value. Those given a down test become checkable and are
// set again from every snapshot, so the controller's state and not the click decides whether they
// look pressed.
void ScoreWindow::buildDrawingTools(QToolBar* text, QToolBar* line, QToolBar* curve, QToolBar* hairpin) {
    auto tool = [this](QToolBar* bar, const QString& label, const QString& tip, editcore::Tool t,
                       int value = 0, std::function<bool(const editcore::UiSnapshot&)> down = {}) {
        auto* a = new QAction(label, bar);
        a->setToolTip(tip);
        if (down) {
            a->setCheckable(true);
            m_drawingButtons.push_back({a, std::move(down)});
        }
        connect(a, &QAction::triggered, this, [this, t, value] {
            m_controller->DrawingTool(t, value);
            sync();
        });
        bar->addAction(a);
        return a;
    };
    using S = const editcore::UiSnapshot&;
    tool(text, "Complete", "Complete text and return", editcore::Tool::TextComplete);
    tool(text, "Abort", "Abort this text", editcore::Tool::TextAbort);
    tool(text, "Lyric", "Lyric mode", editcore::Tool::LyricToggle, 0, [](S s) { return s.lyric; });
    text->addSeparator();
    auto* fonts = new QFontComboBox(text);
    fonts->setToolTip("Font name");
    text->addWidget(fonts);
    // A box of the tool bar gives the keyboard back to the page once a value has been chosen,
    // after the key that chose it has been dealt with (the Return that chose a size is not the
    // page's Return).
    auto backToPage = [this] {
        // The zero-length timer puts the return off until the key event being handled has been
        // dealt with.
        QTimer::singleShot(0, this, [this] { returnKeyboard(KeyboardReturn::FromToolBar); });
    };
    if (fonts->lineEdit()) connect(fonts->lineEdit(), &QLineEdit::returnPressed, this, backToPage);
    connect(fonts, &QFontComboBox::currentFontChanged, this, [this](const QFont& f) {
        FontRecord font = m_controller->textFont();
        // The score stores font names in CP1252, and characters outside that set are lost on the
        // way.
        font.Name = Utf8ToCp1252Lossy(f.family().toStdString());
        m_controller->SetTextFont(font);
        sync();
    });
    auto* sizes = new QComboBox(text);
    sizes->setToolTip("Font size");
    sizes->setEditable(true);
    for (int p : {6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 50})
        sizes->addItem(QString::number(p));
    sizes->setCurrentText("12");
    text->addWidget(sizes);
    connect(sizes->lineEdit(), &QLineEdit::returnPressed, this, backToPage);
    connect(sizes, &QComboBox::currentTextChanged, this, [this](const QString& t) {
        bool ok = false;
        // Text that is not a number, such as "1x" or an empty box while editing, is sent as 12.
        int points = t.toInt(&ok);
        // A size that is not a number counts as 12.
        m_controller->DrawingTool(editcore::Tool::FontSize, ok ? points : 12);
        sync();
    });
    auto* change = new QAction("Font...", text);
    change->setToolTip("Change font");
    connect(change, &QAction::triggered, this, [this] {
        FontRecord font = m_controller->textFont();
        // Size 0 would make an invalid QFont, so the dialog starts at least at 1 point.
        QFont start(QString::fromStdString(Cp1252ToUtf8(font.Name)), std::max<int>(font.Size, 1));
        start.setBold(font.Style & fontstyle::Bold);
        start.setItalic(font.Style & fontstyle::Italic);
        start.setUnderline(font.Style & fontstyle::Underline);
        bool ok = false;
        QFont chosen = QFontDialog::getFont(&ok, start, this, "Change font");
        if (!ok) return;
        font.Name = Utf8ToCp1252Lossy(chosen.family().toStdString());
        // pointSize is -1 for a font sized in pixels; max keeps the stored size at least 1.
        font.Size = static_cast<uint16_t>(std::max(1, chosen.pointSize()));
        font.Style = static_cast<uint8_t>((chosen.bold() ? fontstyle::Bold : 0) |
                                          (chosen.italic() ? fontstyle::Italic : 0) |
                                          (chosen.underline() ? fontstyle::Underline : 0));
        m_controller->SetTextFont(font);
        sync();
    });
    text->addAction(change);
    tool(text, "B", "Bold", editcore::Tool::Bold);
    tool(text, "I", "Italic", editcore::Tool::Italic);
    tool(text, "U", "Underline", editcore::Tool::Underline);
    tool(text, "Transpose", "Make text transposable", editcore::Tool::Transposable, 0,
         [](S s) { return s.textFlags & textflag::Transposable; });
    tool(text, "Immobile", "Make text immobile", editcore::Tool::Immobile, 0,
         [](S s) { return s.textFlags & textflag::Immobile; });
    tool(text, "Boxed", "Make text boxed", editcore::Tool::Boxed, 0,
         [](S s) { return s.textFlags & textflag::Boxed; });
    tool(text, "Centre", "Centralise the text across the page.", editcore::Tool::TextCentre);

    // Thickness buttons 0 to 5, each checked when the snapshot's line thickness equals its value.
    for (int t = 0; t <= 5; ++t)
        tool(line, QString::number(t), QString("Line thickness %1").arg(t), editcore::Tool::LineThickness, t,
             [t](S s) { return s.lineThickness == t; });
    line->addSeparator();
    const char* styles[] = {"Normal solid line", "Dotted (dashed) line", "Wavy line", "With break"};
    const char* labels[] = {"Solid", "Dashed", "Wavy", "Break"};
    // The index k is both the value sent and the value compared in the snapshot: 0 solid, 1
    // dashed, 2 wavy, 3 with break.
    for (int k = 0; k < 4; ++k)
        tool(line, labels[k], styles[k], editcore::Tool::LineStyle, k, [k](S s) { return s.lineStyle == k; });
    auto* dots = new QSpinBox(line);
    // The starting 5 is not sent to the controller, because valueChanged is connected only after
    // it is set and fires only on a change.
    dots->setRange(3, 50);
    dots->setValue(5);
    dots->setPrefix("Dot spacing: ");
    line->addWidget(dots);
    connect(dots, &QSpinBox::valueChanged, this, [this](int v) {
        m_controller->DrawingTool(editcore::Tool::DotSpacing, v);
        sync();
    });
    connect(dots, &QSpinBox::editingFinished, this, backToPage);
    tool(line, "Legs", "Legs", editcore::Tool::LineLegs);
    tool(line, "End", "End line mode", editcore::Tool::EndMode);

    for (int t = 0; t <= 5; ++t)
        tool(curve, QString::number(t), QString("Thickness %1").arg(t), editcore::Tool::CurveThickness, t,
             [t](S s) { return s.curveThickness == t; });
    curve->addSeparator();
    // curveStyle is read as bits, bit 0 for dotted and bit 1 for editorial, so a dotted editorial
    // curve shows both of those checked and Solid unchecked.
    tool(curve, "Solid", "Solid curve", editcore::Tool::CurveSolid, 0,
         [](S s) { return !(s.curveStyle & 1); });
    tool(curve, "Dotted", "Dotted curve", editcore::Tool::CurveDotted, 0,
         [](S s) { return s.curveStyle & 1; });
    tool(curve, "Editorial", "Editorial curve", editcore::Tool::CurveEditorial, 0,
         [](S s) { return s.curveStyle & 2; });
    tool(curve, "End", "End curve mode", editcore::Tool::CurveEnd);

    for (int t = 0; t <= 3; ++t)
        tool(hairpin, QString::number(t), QString("Thickness %1").arg(t), editcore::Tool::HairpinThickness, t,
             [t](S s) { return s.hairpinThickness == t; });
    // The hairpin bar's Abort sends EndMode, the same tool as the line bar's End.
    tool(hairpin, "Abort", "Abort hairpin mode", editcore::Tool::EndMode);
}

// Text is measured by the renderer's MeasureText on a 1 by 1 scratch image, with the glyphs and
// palette the page uses. Before the music font is loaded it guesses 8 per character, 16 high and
// 13 of ascent, so "abc" gives 24 by 16.
editcore::TextSize ScoreWindow::PageTextMetrics::measure(const FontRecord& font,
                                                         std::string_view cp1252) const {
    if (!window || !window->m_glyphs) return {static_cast<int>(cp1252.size()) * 8, 16, 13};
    QImage scratch(1, 1, QImage::Format_RGB32);
    raster::ImageCanvas canvas(scratch, *window->m_glyphs, window->m_palette);
    render::TextBox box = render::MeasureText(canvas, cp1252, render::FontStyle(font, 1, false));
    return {static_cast<int>(std::lround(box.width)), static_cast<int>(std::lround(box.height)),
            static_cast<int>(std::lround(box.ascent))};
}

// What a drawing mode is making, drawn grey after the last object of its stave: the stave is
// lent the objects for the drawing and given back as it was.
void ScoreWindow::drawPreview(render::Canvas& canvas, Score& score) {
    const editcore::UiSnapshot& s = m_shown;
    // Nothing is drawn without a preview stave or with no preview objects.
    if (s.previewStave < 0 || s.previewStave > score.Nstaves() || s.preview.empty()) return;
    Stave& st = score.staves[s.previewStave];
    // Slots run up to kSlots - 1, so a preview that would reach kSlots is not drawn at all rather
    // than drawn in part.
    if (st.Nobjec + static_cast<int>(s.preview.size()) >= kSlots) return;
    // Stave 0 is drawn on whichever page is shown; any other stave only on its own page.
    if (s.previewStave != 0 && st.PageNum != s.currentPage) return;
    const int before = st.Nobjec;
    // Texts are set in the mode's font, lent the table's last entry for as long.
    constexpr int kPreviewFont = FontTable::kSize - 1;
    FontRecord savedFont = score.fonts[kPreviewFont];
    bool savedUsed = score.fonts.used(kPreviewFont);
    // The table's last font is borrowed so that preview text shows in the mode's font without a
    // new entry; the saved record and its used flag are put back at the end.
    score.fonts[kPreviewFont] = s.previewFont;
    score.fonts.setUsed(kPreviewFont);
    for (ScoreObject o : s.preview) {
        if (o.isTextPiece()) o.text.FontNumber = kPreviewFont;
        // Slots count from 1: the first preview object goes into slot before + 1.
        st.Objects[++st.Nobjec] = o;
    }
    for (int k = before + 1; k <= st.Nobjec; ++k)
        render::DrawObject(canvas, score, s.previewStave, k, render::Colour::Putative, false);
    // The lent slots are cleared and the count restored, so the stave ends as it began; nothing
    // between the lending and this restore may return early.
    for (int k = before + 1; k <= st.Nobjec; ++k) ClearObject(st.Objects[k]);
    st.Nobjec = static_cast<uint8_t>(before);
    score.fonts[kPreviewFont] = savedFont;
    score.fonts.setUsed(kPreviewFont, savedUsed);
}

QString ScoreWindow::caption() const {
    return qt(m_controller->Snapshot().caption);
}

// Like the other public entry points, this ends with sync so the window shows the controller's new
// state.
void ScoreWindow::SetModified(bool on) {
    m_controller->SetModified(on);
    sync();
}

void ScoreWindow::setOptions(const editcore::EditorOptions& options) {
    m_dialogs->setAmericanTerms(options.american);
    m_dialogs->setPictureFolder(options.pictureFolder);
    m_dialogs->setMillimetres(!options.rulerInches);
    m_controller->SetOptions(options);
    sync();
}

void ScoreWindow::selectPage(int page) {
    m_controller->SelectPage(page);
    sync();
}

void ScoreWindow::appActivated(bool on) {
    m_controller->Activate(on);
    sync();
}

// Once finishClose has run, closing is allowed without asking the controller again.
bool ScoreWindow::queryClose() {
    if (m_closed) return true;
    bool ok = m_controller->FormCloseQuery();
    sync();
    return ok;
}

// m_closed makes FormClose and the closed signal happen once only; the signal carries whether the
// auto-save file may be deleted.
void ScoreWindow::finishClose() {
    if (m_closed) return;
    m_closed = true;
    m_controller->FormClose();
    sync();
    emit closed(m_controller->ShouldDeleteAutoSave());
}

void ScoreWindow::loadNow() {
    // The one-shot timer is stopped in case loadNow was reached another way, and nothing more
    // happens once the score is loaded.
    m_timers[static_cast<size_t>(editcore::Timer::Activate)]->stop();
    if (m_controller->state().Loaded) return;
    m_controller->TimerTick(editcore::Timer::Activate);
    // Without its page image the score cannot be shown: the window closes as after a failed load.
    if (m_controller->state().Loaded && !createPageImage()) {
        // The outputs are taken and dropped without sync, as the window is about to close.
        m_controller->TakeOutputs();
        m_closed = true;
        emit closeRequested();
        return;
    }
    m_page->setFocus();
    sync();
}

// Marks the sounding column across the whole system of the stave, selecting the stave's page first
// when another is shown. Each stave is padded by max(Lines - 1, 1) * 4 + 8: a five-line stave
// gives 24 units above and below its Ycoord. The marker starts 6 units left of x and is 22 wide.
void ScoreWindow::showPlayPosition(int stave, int x) {
    const Score* score = m_controller->score();
    if (!score || stave < 1 || stave > score->Nstaves()) return;
    const StaveTable& staves = score->staves;
    if (staves[stave].PageNum != m_shown.currentPage) selectPage(staves[stave].PageNum);
    StaveTable::Range sys = staves.SystemOf(stave);
    auto half = [&](int s) { return std::max(staves[s].Lines - 1, 1) * 4 + 8; };
    int top = staves[sys.first].Ycoord - half(sys.first);
    int bottom = staves[sys.last].Ycoord + half(sys.last);
    m_page->setPlayMarker(QRect(x - 6, top, 22, bottom - top));
    // Keep the sounding column in view.
    QPoint p = m_page->mapTo(m_content, toWidget(x, (top + bottom) / 2));
    // The margins kept around the point are 60 pixels across and half the system's height in
    // pixels down, at least 40.
    m_scroll->ensureVisible(p.x(), p.y(), 60,
                            std::max(40, editcore::PageToPixel((bottom - top) / 2, m_zoom)));
}

void ScoreWindow::clearPlayPosition() {
    m_page->setPlayMarker(QRect());
}

// Needs the music glyphs and a score. The check window is made once and kept; its callbacks read
// the current score each time, and choosing a finding moves the controller to that object.
void ScoreWindow::showEngravingCheck() {
    if (!m_glyphs || !m_controller->score()) return;
    if (!m_check) {
        m_check =
            new EngravingCheckWindow([this] { return m_controller->score(); }, *m_glyphs,
                                     [this](int stave, int slot, int x, int y) {
                                         m_controller->ShowObject(stave, slot, editcore::PagePoint{x, y});
                                         sync();
                                     },
                                     this);
        m_check->setWindowFlag(Qt::Window);
    }
    m_check->check();
    m_check->show();
    m_check->raise();
    m_check->activateWindow();
}

void ScoreWindow::runCommand(const std::function<void(editcore::EditContext&)>& command) {
    m_controller->Run(command);
    sync();
}

// A new page image starts again at page 1 and is drawn whole; false when the image could not be
// made.
bool ScoreWindow::remakePage() {
    if (!createPageImage()) return false;
    m_controller->Run([](editcore::EditContext& ctx) { editcore::GoToPage(ctx, 1); });
    sync();
    redrawPage();
    m_page->update();
    return true;
}

// The image's size comes from the score, and both redraw records are forgotten as they describe
// the old image. The music font is loaded once per window, and with it the controller is given
// glyph and text metrics. A font that fails to load is reported, yet true is still returned, and
// redrawPage then draws without glyphs.
bool ScoreWindow::createPageImage() {
    const Score* score = m_controller->score();
    if (!score) return false;
    QImage image = raster::CreatePageImage(*score, m_ui);
    if (image.isNull()) return false;
    m_page->image() = std::move(image);
    m_page->setImageSize(m_page->image().size());
    m_pageRedraw.forget();
    m_sharpRedraw.forget();
    placeImage();
    if (!m_glyphs) {
        std::string error;
        if (const render::SmuflFont* font = render::SmuflFont::Shared(&error)) {
            m_glyphs = std::make_unique<raster::GlyphSet>(*font);
            // Objects are found under the pointer by the boxes of the glyphs drawn.
            m_controller->SetGlyphMetrics(geometry::MusicMetrics());
            // The text metrics refer back to this window, so measure can use the glyphs and
            // palette held here.
            m_textMetrics.window = this;
            m_controller->SetTextMetrics(m_textMetrics);
        } else
            m_ui.show(MsgKind::Error, error);
    }
    return true;
}

// Keeps the palette for page drawing and gives the page view the colour of each overlay role.
void ScoreWindow::setColours(const render::Palette& palette) {
    m_palette = palette;
    auto role = [&](editcore::Role r, render::Colour c) { m_page->setRoleColour(r, palette[c]); };
    role(editcore::Role::Ink, render::Colour::Ink);
    role(editcore::Role::Cursor, render::Colour::Cursor);
    role(editcore::Role::Strings, render::Colour::Strings);
    role(editcore::Role::Edit, render::Colour::Edit);
    role(editcore::Role::Block, render::Colour::Block);
    role(editcore::Role::Line, render::Colour::Line);
    role(editcore::Role::Selecting, render::Colour::Selecting);
    role(editcore::Role::Marked, render::Colour::Marked);
    role(editcore::Role::Putative, render::Colour::Putative);
}

// Carries both the page position, scaled back by the zoom, and the position within the viewport.
// button is the one that changed, None on a move, while leftHeld and middleHeld tell which buttons
// are down.
editcore::MouseEvent ScoreWindow::mouseEvent(QMouseEvent* e) const {
    editcore::MouseEvent m;
    QPoint p = e->position().toPoint();
    m.page = toPage(p);
    QPoint v = m_page->mapTo(m_scroll->viewport(), p);
    m.viewport = {v.x(), v.y()};
    switch (e->button()) {
    case Qt::LeftButton:
        m.button = editcore::Button::Left;
        break;
    case Qt::RightButton:
        m.button = editcore::Button::Right;
        break;
    case Qt::MiddleButton:
        m.button = editcore::Button::Middle;
        break;
    default:
        m.button = editcore::Button::None;
        break;
    }
    m.mods = modsOf(e->modifiers());
    m.leftHeld = e->buttons().testFlag(Qt::LeftButton);
    m.middleHeld = e->buttons().testFlag(Qt::MiddleButton);
    return m;
}

bool ScoreWindow::eventFilter(QObject* watched, QEvent* event) {
    // A dialog or message box closing gives the keyboard back to the page once it has gone, and
    // so does the list of a tool bar's box once a choice has been made from it.
    if (event->type() == QEvent::Hide && watched != m_page && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        // The return is posted, so it runs after the hide has been handled and the modal window is
        // gone.
        if (w->isWindow() && w->isModal())
            QTimer::singleShot(0, this, [this] { returnKeyboard(KeyboardReturn::AfterDialog); });
        else if (w->isWindow() && w->windowType() == Qt::Popup &&
                 m_toolStack->isAncestorOf(w->parentWidget()))
            QTimer::singleShot(0, this, [this] { returnKeyboard(KeyboardReturn::FromToolBar); });
    }
    if (watched == m_page) {
        switch (event->type()) {
        case QEvent::KeyPress: {
            auto* k = static_cast<QKeyEvent*>(event);
            // Every key the page gets is consumed here, so Tab goes to the controller and does not
            // move the focus away.
            m_controller->KeyPress(keyOf(k));
            sync();
            return true;
        }
        case QEvent::KeyRelease: {
            auto* k = static_cast<QKeyEvent*>(event);
            // Auto-repeat sends release and press pairs; the repeated presses reach the controller
            // but only the real release does.
            if (k->isAutoRepeat()) return true;
            m_controller->KeyRelease(keyOf(k));
            sync();
            return true;
        }
        case QEvent::Wheel: {
            auto* w = static_cast<QWheelEvent*>(event);
            // The vertical delta is used, and the horizontal one only when there is no vertical
            // movement; Qt gives 120 for one notch of a common wheel.
            int delta = w->angleDelta().y() ? w->angleDelta().y() : w->angleDelta().x();
            if (w->modifiers().testFlag(Qt::ControlModifier)) {
                // Ctrl+wheel zooms about the point under the pointer.
                if (delta != 0)
                    zoomAround(delta > 0 ? editcore::ZoomIn(m_zoom) : editcore::ZoomOut(m_zoom),
                               m_page->mapTo(m_scroll->viewport(), w->position().toPoint()));
                // Ctrl+wheel never reaches the controller, not even with a zero delta.
                return true;
            }
            m_controller->Wheel(delta, modsOf(w->modifiers()));
            sync();
            return true;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ScoreWindow::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    placeImage();
}

// ImageLeftFor chooses the page's left offset for a view of that width. The content is at least as
// wide as the view and 10 pixels wider than the page's right edge, with kImageTop above and below:
// a page 600 pixels high gives content 640 high.
void ScoreWindow::placeImage() {
    QSize img = m_page->size();
    QSize view = m_scroll->viewport()->size();
    int left = editcore::ImageLeftFor(img.width(), view.width());
    m_content->resize(std::max(view.width(), left + img.width() + 10), kImageTop + img.height() + kImageTop);
    m_page->move(left, kImageTop);
    updateViewport();
}

// Tells the controller where the page image sits and how far the view is scrolled; it runs after
// every scroll, resize, zoom and scroll-bar change.
void ScoreWindow::updateViewport() {
    editcore::Viewport v;
    v.imageLeft = m_page->x();
    v.imageTop = m_page->y();
    v.contentWidth = m_content->width();
    v.viewWidth = m_scroll->viewport()->width();
    v.viewHeight = m_scroll->viewport()->height();
    v.scrollX = m_scroll->horizontalScrollBar()->value();
    v.scrollY = m_scroll->verticalScrollBar()->value();
    v.maxScrollX = m_scroll->horizontalScrollBar()->maximum();
    v.maxScrollY = m_scroll->verticalScrollBar()->maximum();
    v.zoom = m_zoom;
    m_controller->SetViewport(v);
    // Scrolled beyond the sharp part of a zoomed page: it is drawn again where the view is.
    if (m_zoom > 100 && !m_page->image().isNull() && !m_page->highResRect().contains(visibleUnits(false))) {
        redrawPage();
        m_page->update();
    }
}

void ScoreWindow::redrawPage() {
    Score* score = m_controller->score();
    if (!score || m_page->image().isNull()) return;
    if (!m_glyphs) {
        m_page->dropHighResImage();
        m_pageRedraw.forget();
        // A current page below 1 is the header and footer screen, which without glyphs is left
        // blank.
        if (m_shown.currentPage < 1)
            m_page->image().fill(Qt::white);
        else // No music font: the staves at least, so that the score can still be moved around in.
            DrawScorePage(m_page->image(), *score, m_shown.currentPage);
        m_page->update();
        return;
    }
    // Only what changed is painted again, and only that part of the window is repainted.
    const auto draw = [&](render::Canvas& canvas) { drawPageOn(canvas, *score); };
    // The redraw record draws the page through the canvas it makes and returns the changed region;
    // the view repaints that region at scale 1 from the page's corner.
    const QRegion changed = m_pageRedraw.draw(
        m_page->image(), *m_glyphs,
        [&](QImage& image) { return std::make_unique<raster::ImageCanvas>(image, *m_glyphs, m_palette); },
        draw, m_palette);
    m_page->pageChanged(changed, 1, QPoint());
    // Zoomed in, the page is drawn again at the printer's resolution for the screen to show.
    // Only what is in view and a quarter of a view around it, so that a keystroke stays quick.
    if (m_zoom > 100) {
        // The sharp part stays where it is while the view is inside it, so that a redraw after a
        // small scroll still paints only what changed.
        const QRect before = m_page->highResRect();
        QRect units = before;
        // A new sharp area is the view plus a quarter of it on each side, clipped to the page.
        if (units.isEmpty() || !units.contains(visibleUnits(false))) units = visibleUnits(true);
        QImage& hires = m_page->highResImage(units);
        if (hires.isNull()) return; // no memory for it: the page image is shown magnified
        // Moved as far as the view went, the sharp image keeps what it holds of the page: only
        // the part uncovered is drawn, not the whole image.
        units = m_page->highResRect();
        if (!before.isEmpty() && before.size() == units.size() && before != units)
            m_sharpRedraw.scroll(hires, 3 * (before.topLeft() - units.topLeft()));
        const QRegion sharpChanged = m_sharpRedraw.draw(
            hires, *m_glyphs,
            [&](QImage& image) {
                auto sharp = std::make_unique<raster::ImageCanvas>(image, *m_glyphs, m_palette,
                                                                   raster::ImageCanvas::HighResScreen{});
                // The origin is shifted so that page point (units.x, units.y) falls on the sharp
                // image's top-left corner.
                sharp->setOrigin(static_cast<int16_t>(-3 * units.x()), static_cast<int16_t>(-3 * units.y()));
                return sharp;
            },
            // Laid out already for the page image.
            [&](render::Canvas& canvas) { drawPageOn(canvas, *score, false); }, m_palette);
        // Scale 3 and the area's corner let the view map the changed region back onto the page.
        m_page->pageChanged(sharpChanged, 3, units.topLeft());
    }
}

// Unlike redrawPage, both redraw records are forgotten first, as createPageImage does for a new
// image, and the whole view is repainted.
void ScoreWindow::redrawWholePage() {
    m_pageRedraw.forget();
    m_sharpRedraw.forget();
    redrawPage();
    m_page->update();
}

// With layout false the page is not laid out again, as in the sharp pass that follows the page
// pass. The drawing order sets what lies on top: page, selection, focus object, provisional
// object, then preview.
void ScoreWindow::drawPageOn(render::Canvas& canvas, Score& score, bool layout) {
    const editcore::UiSnapshot& s = m_shown;
    if (s.currentPage < 1) {
        // The header and footer screen: the header stave's texts as typed, over the page.
        render::DrawHeaderFooterPage(canvas, score, m_scroll->viewport()->width() * 100 / m_zoom);
        // On the header screen only a focus object on stave 0 is drawn in the edit colour.
        if (s.focusStave == 0) render::DrawObject(canvas, score, 0, s.focusSlot, render::Colour::Edit, false);
        drawPreview(canvas, score);
        return;
    }
    if (layout) render::LayoutPage(score, s.currentPage);
    render::DrawPage(canvas, score, s.currentPage);
    // The grey object being entered, the selection and the focus object in their colours.
    auto onPage = [&](int stave) {
        return stave >= 0 && stave <= score.Nstaves() &&
               (stave == 0 || score.staves[stave].PageNum == s.currentPage);
    };
    for (auto [stave, slot] : s.selected)
        if (onPage(stave)) render::DrawObject(canvas, score, stave, slot, render::Colour::Selecting, false);
    if (s.focusStave >= 1 && onPage(s.focusStave))
        render::DrawObject(canvas, score, s.focusStave, s.focusSlot, render::Colour::Edit, false);
    if (s.provisionalStave >= 1 && score.staves[s.provisionalStave].PageNum == s.currentPage)
        render::DrawObject(canvas, score, s.provisionalStave, s.provisionalSlot, render::Colour::Putative,
                           false);
    drawPreview(canvas, score);
}

// The view in page units, grown when asked by a quarter of its size on each side and always
// clipped to the page image: a view of 400 by 300 units becomes 600 by 450 before clipping. The +1
// makes the far corner inclusive.
QRect ScoreWindow::visibleUnits(bool withMargin) const {
    const QRect view = m_scroll->viewport()->rect();
    const QPoint topLeft = m_page->mapFrom(m_scroll->viewport(), view.topLeft());
    const editcore::PagePoint a = toPage(topLeft);
    const editcore::PagePoint b = toPage(topLeft + QPoint(view.width(), view.height()));
    QRect units(QPoint(a.x, a.y), QPoint(b.x + 1, b.y + 1));
    if (withMargin)
        units.adjust(-units.width() / 4, -units.height() / 4, units.width() / 4, units.height() / 4);
    return units & m_page->image().rect();
}

editcore::PagePoint ScoreWindow::toPage(QPoint widget) const {
    return editcore::PixelToPage(widget.x(), widget.y(), m_zoom);
}

QPoint ScoreWindow::toWidget(int x, int y) const {
    return {editcore::PageToPixel(x, m_zoom), editcore::PageToPixel(y, m_zoom)};
}

void ScoreWindow::setZoom(int percent) {
    // Menu and keyboard zoom keeps the centre of the view in place.
    zoomAround(percent, QPoint(m_scroll->viewport()->width() / 2, m_scroll->viewport()->height() / 2));
}

// The zoom is clamped, and an unchanged zoom does nothing, with no redraw and no signal. The
// anchor is read in page units before the zoom changes, and the scroll bars are then set so that
// it lands under the same viewport point: page x 100 at 200 percent lies 200 pixels into the page.
void ScoreWindow::zoomAround(int percent, QPoint viewportPoint) {
    percent = editcore::ClampZoom(percent);
    if (percent == m_zoom) return;
    // The page point under `viewportPoint` stays there.
    const editcore::PagePoint anchor = toPage(m_page->mapFrom(m_scroll->viewport(), viewportPoint));
    m_zoom = percent;
    m_page->setZoom(percent);
    redrawPage();
    placeImage();
    const QPoint at = m_page->mapTo(m_content, toWidget(anchor.x, anchor.y));
    // The scroll bars clamp their values at the ends, so near the content's edges the anchor can
    // move.
    m_scroll->horizontalScrollBar()->setValue(at.x() - viewportPoint.x());
    m_scroll->verticalScrollBar()->setValue(at.y() - viewportPoint.y());
    updateViewport();
    m_page->update();
    emit zoomChanged(m_zoom);
}

void ScoreWindow::setNotationGuide(std::function<bool()> show) {
    m_dialogs->setNotationGuide(std::move(show));
}

// Turning the bars on or off changes the viewport's size, so the controller is told again.
void ScoreWindow::setScrollbars(bool on) {
    const Qt::ScrollBarPolicy policy = on ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    m_scroll->setHorizontalScrollBarPolicy(policy);
    m_scroll->setVerticalScrollBarPolicy(policy);
    updateViewport();
}

void ScoreWindow::redraw() {
    redrawPage();
    sync();
}

// Timers are found by enum value; starting a running timer starts it again with the new interval.
void ScoreWindow::startTimer(editcore::Timer t, int ms) {
    m_timers[static_cast<size_t>(t)]->start(ms);
}

void ScoreWindow::stopTimer(editcore::Timer t) {
    m_timers[static_cast<size_t>(t)]->stop();
}

void ScoreWindow::sync() {
    // A dialog opened by the controller runs an event loop; the outer call finishes the work.
    if (m_syncing) return;
    m_syncing = true;
    m_dialogs->commandFinished();
    editcore::Outputs out = m_controller->TakeOutputs();
    // The outputs are taken before the snapshot is read, and m_shown is set before applyOutputs
    // because drawPageOn and drawPreview read it during the redraw. Timers, redraws and scrolling
    // are applied before the actions and tool bars show the new state.
    m_shown = m_controller->Snapshot();
    applyOutputs(out);
    applySnapshot(m_shown);
    // The page view repaints where the page image or the feedback over it changed.
    m_page->setOverlay(m_controller->Overlay(), m_controller->score());
    if (m_inspect) m_inspect->apply(m_shown);
    m_syncing = false;
    // The keyboard check and the close request come last, after the window shows the final state
    // and m_syncing is cleared.
    returnKeyboard(KeyboardReturn::Check);
    if (out.close) emit closeRequested();
}

// Check comes after every sync, AfterDialog after a modal window hides, and FromToolBar when a
// tool-bar box is done. Nothing happens while a modal dialog or popup is up, or while another
// window of the program is active. Check leaves the keyboard in a box of the shown tool bar and
// does nothing when no window is active; the other two take it back.
void ScoreWindow::returnKeyboard(KeyboardReturn how) {
    if (m_closed || !isVisible() || QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return;
    QWidget* top = window();
    QWidget* active = QApplication::activeWindow();
    // Another window of the program (the play window, the help) keeps what it was given.
    if (active && active != top) return;
    // After a dialog with no window active, this window is made active again before the page takes
    // the keyboard.
    if (how == KeyboardReturn::AfterDialog && !active) top->activateWindow();
    QWidget* holder = top->focusWidget();
    if (holder == m_page) return;
    if (holder && how == KeyboardReturn::Check) {
        // Typing into a box of the tool bar shown goes on until the box has been used.
        QWidget* bar = m_toolStack->currentWidget();
        if (bar && bar->isAncestorOf(holder)) return;
        // With no keyboard at all (another program has it) there is nothing to take back.
        if (!active) return;
    }
    m_page->setFocus(Qt::OtherFocusReason);
}

// Stops come before starts, so a timer that is both stopped and started ends up running with the
// new interval.
void ScoreWindow::applyOutputs(const editcore::Outputs& out) {
    for (editcore::Timer t : out.stopTimers) stopTimer(t);
    for (auto [t, ms] : out.startTimers) startTimer(t, ms);
    // Every redraw draws the page from the score, and paints the image again where its ink
    // changed, so the image never keeps traces of what was erased.
    if (!out.redraws.empty()) redrawPage();
    if (out.scrollTo) {
        m_scroll->horizontalScrollBar()->setValue(out.scrollTo->first);
        m_scroll->verticalScrollBar()->setValue(out.scrollTo->second);
        updateViewport();
    }
    // The pointer is moved by page units turned into pixels at the current zoom, and only when the
    // window is visible and the move is not zero.
    if (out.warpBy && isVisible() && (out.warpBy->first || out.warpBy->second))
        QCursor::setPos(QCursor::pos() + QPoint(editcore::PageToPixel(out.warpBy->first, m_zoom),
                                                editcore::PageToPixel(out.warpBy->second, m_zoom)));
    for (const std::string& name : out.addToHistory) emit addToHistory(qt(name));
    if (out.neatenFactor) emit neatenFactorChanged(*out.neatenFactor);
    // The hint is shown at the pointer only when the outputs ask for it and there is an
    // instruction to show.
    if (out.showHint && !m_shown.instruction.empty() && isVisible())
        QToolTip::showText(QCursor::pos(), qt(m_shown.instruction), m_scroll);
}

// An action is enabled only when the snapshot enables it and its command is ready. Captions and
// tips are changed only when they differ, and a tip only for a ready command, so a command that is
// not ready keeps its "not yet available" text.
void ScoreWindow::applySnapshot(const editcore::UiSnapshot& s) {
    for (const editcore::ActionInfo& info : editcore::AllActions()) {
        QAction* a = action(info.id);
        const editcore::ActionState& st = s[info.id];
        a->setEnabled(st.enabled && info.ready);
        if (a->isCheckable()) a->setChecked(st.checked);
        if (!st.caption.empty() && a->text() != qt(st.caption)) a->setText(qt(st.caption));
        if (info.ready && !st.hint.empty() && a->toolTip() != qt(st.hint)) a->setToolTip(qt(st.hint));
    }
    // In Text mode Ctrl+S, Ctrl+N and Ctrl+C type characters.
    if (s.textKeysTaken != m_textKeysTaken) {
        // The shortcuts of Save, New system and Add clef are taken off while text keys are taken
        // and put back from the action table afterwards; the change is made only when the setting
        // flips.
        m_textKeysTaken = s.textKeysTaken;
        for (editcore::Act a : {editcore::Act::Save, editcore::Act::NewSystem, editcore::Act::AddClef}) {
            const editcore::ActionInfo& info = editcore::InfoOf(a);
            action(a)->setShortcuts(s.textKeysTaken ? QList<QKeySequence>{}
                                                    : QKeySequence::listFromString(qt(info.shortcut)));
        }
    }
    for (const DrawingToolButton& b : m_drawingButtons) b.button->setChecked(b.down(s));
    for (const ToolButton& b : m_toolButtons) {
        // The tool buttons copy the menu actions after the loop above has set those from the
        // snapshot.
        b.button->setEnabled(action(b.act)->isEnabled());
        b.button->setChecked(action(b.act)->isChecked());
        b.button->setToolTip(action(b.act)->toolTip());
        // A bit of -1 always shows; otherwise the button shows when its bit of toolbarMask is set:
        // a mask of 0b100001 shows Close and the seven mode buttons.
        b.button->setVisible(b.bit < 0 || (s.toolbarMask >> b.bit) & 1u);
    }
    QToolBar* bar = m_toolBars[static_cast<size_t>(s.toolBar)];
    if (bar) m_toolStack->setCurrentWidget(bar);
    m_toolStack->setVisible(s.toolBar != editcore::ToolBar::None);
    m_emptyLabel->setText(qt(s.emptyToolBarText));
    m_page->setCursor(shapeOf(s.cursor));
    m_scroll->setToolTip(s.hintsOn ? qt(s.instruction) : QString());
    m_diagnostic->setVisible(!s.diagnosticText.empty());
    m_diagnostic->setText(qt(s.diagnosticText));
    // The status, the page counts and the caption are signalled to the owner on every sync,
    // whether or not they changed.
    emit statusChanged(qt(s.infoText), s.infoItalic, qt(s.modeText), s.modeAlert);
    emit pagesChanged(s.pageCount, s.currentPage, s.firstPageNumber);
    emit captionChanged(qt(s.caption));
}

} // namespace nv::edit
