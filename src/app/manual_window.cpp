/*
 * Maps the score window's editing modes and other windows' object names to pages of the manual,
 * and shows those pages in a dialog. The pages are resources under ":/manual/", shown in a
 * QTextBrowser that keeps its own Back and Forward history and follows the manual's links itself.
 * showPage checks that a page exists before loading it, and the window title follows whatever page
 * the browser is showing. The find box searches the current page and wraps around at either end.
 */
#include "app/manual_window.h"

#include <QFile>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

namespace nv {

namespace {

// The same folder as the resource path ":/manual/" that showPage checks with QFile::exists; the
// two must name the same folder, or a page passes the check but loads nothing.
const char* const kFolder = "qrc:/manual/";
const char* const kTitle = "Notavel 5 Manual";

} // namespace

QString ManualPageFor(editcore::EditMode mode, bool lyric) {
    using editcore::EditMode;
    // Modes that are listed but have no page of their own break out of the switch and get the
    // contents page.
    switch (mode) {
    case EditMode::Music:
        return "notes.html";
    case EditMode::Blocksoon:
    case EditMode::DefBlock:
    case EditMode::BlockVb:
    case EditMode::BlockCpy:
        return "editing.html#blocks";
    case EditMode::Selecting:
        return "editing.html#selecting";
    case EditMode::MovingObject:
    case EditMode::Dragging:
        return "editing.html#moving";
    case EditMode::Movestave:
        return "layout.html#moving-staves";
    case EditMode::Text:
        // Text and Lyric share one mode, so the caller's flag picks the anchor: Text mode with
        // lyric true gives "texts.html#lyrics".
        return lyric ? "texts.html#lyrics" : "texts.html#text";
    case EditMode::Head:
    case EditMode::Foot:
        return "texts.html#header";
    case EditMode::Symbol:
        return "lines.html#symbols";
    case EditMode::Line:
        return "lines.html#lines";
    case EditMode::Curve:
        return "lines.html#curves";
    case EditMode::Hairpin:
        return "lines.html#hairpins";
    case EditMode::Drawing:
        return "lines.html#shapes";
    case EditMode::Justify:
    case EditMode::Compressing:
        return "layout.html#systems";
    case EditMode::Preview:
        return "layout.html#preview";
    case EditMode::Nothing:
    case EditMode::Edit:
    case EditMode::Waiting:
    case EditMode::Saving:
    case EditMode::Template:
        break;
    }
    return "index.html";
}

QString ManualPageForWindow(const QString& objectName) {
    static const struct {
        const char* window;
        const char* page;
    } kWindows[] = {
        {"OptionForm2", "settings.html#options"},      {"PlayForm", "playback.html#play"},
        {"GMForm", "playback.html#instruments"},       {"TemperamentForm", "playback.html#temperament"},
        {"MIDISaveDialog", "playback.html#midi"},      {"frmExportABC", "import-export.html#abc"},
        {"ABCchoose", "import-export.html#abc"},       {"abcshow", "import-export.html#abc"},
        {"BlockModeAction", "editing.html#blocks"},    {"ObjectTypeSelection", "editing.html#blocks"},
        {"TremuloBeams", "editing.html#blocks"},       {"InsertTuplets", "editing.html#blocks"},
        {"SelectSymbol", "lines.html#symbols"},        {"MiscellaneousShapes", "lines.html#shapes"},
        {"HeadersAndFooters", "texts.html#header"},    {"InfoWindow", "layout.html#information"},
        {"AlignNotesForm", "layout.html#neaten"},      {"VerticalSpacing", "layout.html#pages"},
        {"TransposeWindow", "editing.html#transpose"},
    };
    // A linear search for an exact, case-sensitive match on the object name; an unknown name gives
    // the contents page.
    for (const auto& w : kWindows)
        if (objectName == QLatin1String(w.window)) return w.page;
    return "index.html";
}

ManualWindow::ManualWindow(QWidget* parent) : QDialog(parent) {
    setObjectName("ManualWindow");
    setWindowTitle(kTitle);
    resize(760, 640);
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto* back = new QPushButton("&Back", this);
    auto* forward = new QPushButton("&Forward", this);
    auto* contents = new QPushButton("&Contents", this);
    m_find = new QLineEdit(this);
    m_find->setObjectName("ManualFind");
    m_find->setPlaceholderText("Find in this page (Enter: next, Shift+Enter: previous)");
    m_find->setClearButtonEnabled(true);
    bar->addWidget(back);
    bar->addWidget(forward);
    bar->addWidget(contents);
    bar->addWidget(m_find, 1);
    layout->addLayout(bar);
    m_browser = new QTextBrowser(this);
    m_browser->setObjectName("ManualBrowser");
    // Links inside the manual are followed by the browser itself, which records them in its
    // history; external links are not passed on to the system's browser.
    m_browser->setOpenLinks(true);
    m_browser->setOpenExternalLinks(false);
    layout->addWidget(m_browser, 1);
    // Both buttons start disabled; the browser's backwardAvailable and forwardAvailable signals,
    // connected below, enable them once the history has a place to go.
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(back, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    connect(forward, &QPushButton::clicked, m_browser, &QTextBrowser::forward);
    connect(contents, &QPushButton::clicked, this, [this] { showPage("index.html"); });
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, forward, &QPushButton::setEnabled);
    // The title follows every change of page, including those made by links and by Back and
    // Forward, not only by showPage.
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this] { updateTitle(); });
    connect(m_find, &QLineEdit::returnPressed, this, [this] { find(false); });
    // A widget shortcut, so Shift+Return searches backwards only while the find box has focus;
    // plain Return reaches returnPressed instead.
    auto* previous = new QShortcut(QKeySequence("Shift+Return"), m_find);
    previous->setContext(Qt::WidgetShortcut);
    connect(previous, &QShortcut::activated, this, [this] { find(true); });
    auto* findKey = new QShortcut(QKeySequence::Find, this);
    connect(findKey, &QShortcut::activated, this, [this] {
        m_find->setFocus();
        m_find->selectAll();
    });
}

// Only the part before '#' names the file: "texts.html#lyrics" is checked as "texts.html". A page
// missing from the resources returns false without showing the window. Otherwise the result is
// true only when the loaded page has some text.
bool ManualWindow::showPage(const QString& page) {
    const QString file = page.section('#', 0, 0);
    if (!QFile::exists(":/manual/" + file)) return false;
    // The same page again moves to the anchor (or the top) and goes into the history too.
    m_browser->setSource(QUrl(kFolder + page));
    updateTitle();
    show();
    raise();
    activateWindow();
    m_browser->setFocus();
    return !m_browser->toPlainText().isEmpty();
}

void ManualWindow::startFind() {
    showPage("index.html");
    m_find->setFocus();
    m_find->selectAll();
}

// QUrl::fileName keeps the last path segment without the anchor: "qrc:/manual/texts.html#lyrics"
// gives "texts.html".
QString ManualWindow::currentPage() const {
    return m_browser->source().fileName();
}

void ManualWindow::find(bool backwards) {
    const QString text = m_find->text();
    if (text.isEmpty()) return;
    QTextDocument::FindFlags flags;
    if (backwards) flags |= QTextDocument::FindBackward;
    if (m_browser->find(text, flags)) return;
    // Not found after the caret: once more from the other end of the page.
    QTextCursor from = m_browser->textCursor();
    // A forward search restarts from the start of the page and a backward one from the end. If the
    // text is not there at all, the second search also fails and the caret stays at that end.
    from.movePosition(backwards ? QTextCursor::End : QTextCursor::Start);
    m_browser->setTextCursor(from);
    m_browser->find(text, flags);
}

void ManualWindow::updateTitle() {
    const QString title = m_browser->documentTitle();
    // With no HTML title on the page, only kTitle is shown; otherwise the page's title follows it
    // after a colon.
    setWindowTitle(title.isEmpty() ? QString(kTitle) : QString("%1: %2").arg(kTitle, title));
}

} // namespace nv
