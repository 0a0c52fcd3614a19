/*
 * Builds a five-tab information dialog about a score and fills its value labels from the editcore
 * counting functions. value() creates each value label once and records it in m_values under its
 * caption text, and every fill method finds labels by that text. So a caption in the constructor
 * must match the string a fill method sets, and the page-size tab keys its second column by the
 * caption plus " mm". refresh() runs all five fills, at construction and on each window
 * activation. changeFont() writes a chosen font back into the score, marks the window changed and
 * refills the fonts and document tabs. A file-scope variable remembers the last tab shown for the
 * rest of the run.
 */
#include "edit/info_form.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QFontDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTextBlock>
#include <QVBoxLayout>

#include "model/encoding.h"
#include "model/object.h"
#include "model/score.h"
#include "model/strings.h"
#include "model/user_dialogs.h"
#include "output/print_score.h"

namespace nv::edit {

namespace {

// The tab shown last, shown first the next time during this run.
int g_lastTab = 0;

// Passes the view's length explicitly, so the bytes need no terminating null.
QString qt(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Builds a caption in the widget's own font with bold set, used for the section headings that have
// no value beside them.
QLabel* bold(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

// Answers 24 bits when there is no primary screen, so PageSizeRows still gets a depth.
int screenDepth() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->depth() : 24;
}

} // namespace

// With no default printer the facts come back exactly as default-constructed. Otherwise a
// high-resolution QPrinter for that printer is measured, present is set, and each metric is copied
// field by field.
editcore::PrinterFacts DefaultPrinterFacts() {
    editcore::PrinterFacts facts;
    QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) return facts;
    QPrinter printer(info, QPrinter::HighResolution);
    output::Tpagedata m = output::RefreshPrinterMetrics(printer);
    facts.present = true;
    facts.name = info.printerName().toStdString();
    facts.ppiX = m.ppiX;
    facts.ppiY = m.ppiY;
    facts.pageWidth = m.pageWidth;
    facts.pageHeight = m.pageHeight;
    facts.offsetLeft = m.offsetLeft;
    facts.offsetTop = m.offsetTop;
    facts.marginRight = m.marginRight;
    facts.marginBottom = m.marginBottom;
    return facts;
}

InfoWindow::InfoWindow(Score& score, std::string fileName, bool millimetres, bool american, UserDialogs& ui,
                       QWidget* parent)
    : QDialog(parent), m_score(score), m_fileName(std::move(fileName)), m_millimetres(millimetres),
      m_american(american), m_ui(ui) {
    setObjectName("InfoWindow");
    setWindowTitle("Notavel 5 Information");
    // The printer is read once here; setPrinter() can replace it later and refills every tab.
    m_printer = DefaultPrinterFacts();
    // The default chooser maps a FontRecord to a QFont and back. The name goes from code page 1252
    // to UTF-8 and back lossily, a size below 1 becomes 1, and each of the four style bits is
    // carried both ways. Cancelling answers nullopt, and changeFont() then leaves the score
    // untouched.
    m_chooser = [this](const FontRecord& current, const QString& title) -> std::optional<FontRecord> {
        QFont start(QString::fromStdString(Cp1252ToUtf8(current.Name)), std::max<int>(1, current.Size));
        start.setBold(current.Style & fontstyle::Bold);
        start.setItalic(current.Style & fontstyle::Italic);
        start.setUnderline(current.Style & fontstyle::Underline);
        start.setStrikeOut(current.Style & fontstyle::StrikeOut);
        bool ok = false;
        QFont chosen = QFontDialog::getFont(&ok, start, this, title);
        if (!ok) return std::nullopt;
        // Starting from a copy keeps any FontRecord fields other than name, size and style as they
        // were.
        FontRecord f = current;
        f.Name = Utf8ToCp1252Lossy(chosen.family().toStdString());
        // QFont::pointSize() answers -1 for a font sized in pixels; the max turns that into 1.
        f.Size = static_cast<uint16_t>(std::max(1, chosen.pointSize()));
        f.Style = static_cast<uint8_t>((chosen.bold() ? fontstyle::Bold : 0) |
                                       (chosen.italic() ? fontstyle::Italic : 0) |
                                       (chosen.underline() ? fontstyle::Underline : 0) |
                                       (chosen.strikeOut() ? fontstyle::StrikeOut : 0));
        return f;
    };

    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName("PageControl1");
    layout->addWidget(m_tabs);
    // The tab order matches the indices 0 to 4 of m_pages, which the blocks below and the clamp of
    // g_lastTab rely on.
    const char* names[] = {"&Document", "&Fonts", "&Page size", "&Settings", "P&rinter"};
    for (int i = 0; i < 5; ++i) {
        m_pages[i] = new QWidget(m_tabs);
        m_tabs->addTab(m_pages[i], names[i]);
    }

    // Document.
    {
        auto* grid = new QGridLayout(m_pages[0]);
        int row = 0;
        for (const char* label :
             {"Filename:", "Staves:", "Systems:", "Total objects:", "Pages:", "Fonts used:",
              "File size when saved:", "Objects on header & footer", "Drive free space:"})
            value(grid, row++, label);
        grid->addWidget(bold("MAXIMA", m_pages[0]), row++, 0);
        for (const char* label :
             {"Objects on a stave:", "Staves in a system:", "Staves on a page:", "Systems on a page:"})
            value(grid, row++, label);
        grid->addWidget(bold("SYSTEM", m_pages[0]), row++, 0);
        for (const char* label : {"Memory available:", "Screen:"}) value(grid, row++, label);
        // The stretch on the row after the last keeps the filled rows packed at the top.
        grid->setRowStretch(row, 1);
    }
    // Fonts.
    {
        auto* box = new QVBoxLayout(m_pages[1]);
        m_fonts = new QPlainTextEdit(m_pages[1]);
        m_fonts->setObjectName("memofonts");
        m_fonts->setReadOnly(true);
        // Read-only yet selectable by keyboard, so there is a caret, and changeFont() acts on the
        // font of the caret's line.
        m_fonts->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
        m_fonts->setLineWrapMode(QPlainTextEdit::NoWrap);
        QFont mono("Liberation Mono", 10);
        mono.setStyleHint(QFont::Monospace);
        m_fonts->setFont(mono);
        m_fonts->setMinimumWidth(560);
        box->addWidget(m_fonts);
        auto* change = new QPushButton("&Change", m_pages[1]);
        change->setObjectName("bbChangeFont");
        connect(change, &QPushButton::clicked, this, &InfoWindow::changeFont);
        box->addWidget(change, 0, Qt::AlignLeft);
    }
    // Page size.
    {
        auto* grid = new QGridLayout(m_pages[2]);
        grid->addWidget(bold("inches", m_pages[2]), 0, 1);
        grid->addWidget(bold("mm", m_pages[2]), 0, 2);
        int row = 1;
        for (const char* label : {"Stave Size", "Min stave size", "Page Width", "Page Length", "Top Margin",
                                  "Bottom Margin", "Left Margin", "Right Margin", "Gutter Margin",
                                  "Header Margin", "Footer Margin", "Paper Width", "Paper Length"}) {
            value(grid, row, label);
            // Column 2 gets only a value label, with no caption, keyed by the caption plus " mm"
            // so fillPageSize() can tell it from the inches value.
            value(grid, row, QString(label) + " mm", 2);
            ++row;
        }
        value(grid, row++, "Facing Pages?");
        grid->setRowStretch(row, 1);
    }
    // Settings.
    {
        auto* grid = new QGridLayout(m_pages[3]);
        value(grid, 0, "Spacing");
        value(grid, 1, "Pulse");
        grid->setRowStretch(2, 1);
    }
    // Printer.
    {
        auto* grid = new QGridLayout(m_pages[4]);
        int row = 0;
        value(grid, row++, "Printer name");
        value(grid, row++, "Page height");
        value(grid, row++, "Page width");
        grid->addWidget(bold("Printable area", m_pages[4]), row++, 0);
        for (const char* label : {"Top", "Left", "Right", "Bottom"}) value(grid, row++, label);
        value(grid, row++, "Resolution:");
        value(grid, row++, "Units");
        grid->addWidget(bold("Bold dimensions are", m_pages[4]), row, 0);
        grid->addWidget(bold("largest possible", m_pages[4]), row++, 1);
        grid->addWidget(new QLabel("Other dimensions are", m_pages[4]), row, 0);
        grid->addWidget(new QLabel("smallest possible", m_pages[4]), row++, 1);
        auto* note = new QLabel(
            "This information is taken from what your printer driver reports about itself.", m_pages[4]);
        note->setWordWrap(true);
        grid->addWidget(note, row++, 0, 1, 2);
        grid->setRowStretch(row, 1);
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText("&Close");
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // The clamp keeps a remembered tab inside 0 to 4.
    m_tabs->setCurrentIndex(std::clamp(g_lastTab, 0, 4));
    // Fills every tab now, so the window opens with values before any activation.
    refresh();
}

// Puts the value label at (row, column) on the grid's page, and adds the caption at column 0 only
// when column is 1. The label is owned by the page widget; m_values only records it for finding by
// name.
QLabel* InfoWindow::value(QGridLayout* grid, int row, const QString& label, int column) {
    QWidget* page = grid->parentWidget();
    if (column == 1) grid->addWidget(new QLabel(label, page), row, 0);
    auto* v = new QLabel(page);
    v->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(v, row, column);
    m_values.push_back({label, v});
    return v;
}

// A linear search in creation order; an unknown label answers an empty string.
QString InfoWindow::valueOf(const QString& label) const {
    for (const auto& [name, l] : m_values)
        if (name == label) return l->text();
    return {};
}

void InfoWindow::setPrinter(const editcore::PrinterFacts& printer) {
    m_printer = printer;
    refresh();
}

bool InfoWindow::event(QEvent* e) {
    // Refreshes before the base class handles activation, so coming back to the window after
    // editing shows current counts.
    if (e->type() == QEvent::WindowActivate) refresh();
    return QDialog::event(e);
}

void InfoWindow::done(int r) {
    // accept, reject and the Close button all end in done(), so the tab is remembered however the
    // window closes.
    g_lastTab = m_tabs->currentIndex();
    QDialog::done(r);
}

void InfoWindow::refresh() {
    fillDocument();
    fillFonts();
    fillPageSize();
    fillSettings();
    fillPrinter();
}

void InfoWindow::fillDocument() {
    // Sets every label with this name, not only the first.
    auto set = [this](const QString& label, const QString& text) {
        for (auto& [name, l] : m_values)
            if (name == label) l->setText(text);
    };
    auto count = [](int64_t n) { return qt(editcore::FormatCount(n)); };
    // ComputeDocumentFacts counts everything once per fill, and every line below reads from this
    // one result.
    const editcore::DocumentFacts f = editcore::ComputeDocumentFacts(m_score);
    set("Filename:", QString::fromStdString(m_fileName));
    set("Staves:", count(f.staves));
    set("Systems:", count(f.systems));
    set("Total objects:", count(f.totalObjects));
    set("Pages:", count(f.pages));
    set("Fonts used:", count(f.fontsUsed));
    set("File size when saved:", count(f.fileSize) + " bytes");
    set("Objects on header & footer", count(f.headerObjects));
    set("Drive free space:", qt(editcore::FormatDrive(editcore::DriveOf(m_fileName))));
    set("Objects on a stave:", count(f.maxObjects) + " on stave " + count(f.maxObjectsStave));
    set("Staves in a system:", count(f.maxStavesPerSystem) + " per system");
    set("Staves on a page:", count(f.maxStavesOnPage) + " on page " + count(f.maxStavesPage));
    set("Systems on a page:", count(f.maxSystemsOnPage) + " on page " + count(f.maxSystemsPage));
    // A missing value shows as "Unknown" rather than as a count.
    std::optional<int64_t> memory = editcore::ReadMemAvailable();
    set("Memory available:", memory ? count(*memory) + " bytes" : QString("Unknown"));
    QString screen = "Unknown";
    // With no primary screen the row keeps "Unknown".
    if (QScreen* s = QGuiApplication::primaryScreen())
        screen = QString("%1 x %2 pixels, %3 bits per pixel, %4 dots per inch")
                     .arg(s->size().width())
                     .arg(s->size().height())
                     .arg(s->depth())
                     .arg(qRound(s->logicalDotsPerInch()));
    set("Screen:", screen);
}

void InfoWindow::fillFonts() {
    // Replaced on each fill. changeFont() indexes it by the caret's line, so the lines of text and
    // the entries stay one to one, as the loop below builds them.
    m_fontEntries = editcore::FontList(m_score);
    // With no fonts the list shows a large italic "- None -". Because that changed the widget's
    // own font, the next non-empty fill sets the 10-point monospace font back.
    if (m_fontEntries.empty()) {
        QFont f = m_fonts->font();
        f.setPointSize(20);
        f.setItalic(true);
        m_fonts->setFont(f);
        m_fonts->setPlainText("- None -");
        return;
    }
    QFont mono("Liberation Mono", 10);
    mono.setStyleHint(QFont::Monospace);
    m_fonts->setFont(mono);
    QStringList lines;
    for (const editcore::FontListEntry& e : m_fontEntries)
        lines << QString::fromStdString(Cp1252ToUtf8(e.line));
    m_fonts->setPlainText(lines.join('\n'));
}

void InfoWindow::changeFont() {
    // The caret's block number is its line. With the "- None -" text it is 0, but m_fontEntries is
    // empty, so the hint message shows instead.
    int line = m_fonts->textCursor().block().blockNumber();
    if (m_fontEntries.empty() || line < 0 || line >= static_cast<int>(m_fontEntries.size())) {
        m_ui.show(MsgKind::Information, std::string(MessageText(msg::InfoClickFont)));
        return;
    }
    // The entry's number, not the line, indexes the score's fonts, so the third line can name any
    // font slot.
    const int n = m_fontEntries[static_cast<size_t>(line)].number;
    const FontRecord current = m_score.fonts[n];
    std::optional<FontRecord> chosen =
        m_chooser(current, QString::fromStdString(Cp1252ToUtf8(editcore::ChangeFontTitle(n, current))));
    if (!chosen) return;
    m_score.fonts[n] = *chosen;
    m_score.fonts.setUsed(n);
    m_changed = true;
    // Both fills run again, because the fonts tab text and the document tab's fonts-used and
    // file-size values come from the score's fonts.
    fillFonts();
    fillDocument();
    // setPlainText moved the caret to the start, so it is moved down line blocks to stay on the
    // font just changed.
    QTextCursor c = m_fonts->textCursor();
    c.movePosition(QTextCursor::Start);
    c.movePosition(QTextCursor::Down, QTextCursor::MoveAnchor, line);
    m_fonts->setTextCursor(c);
}

void InfoWindow::fillPageSize() {
    // Each row label is matched against both keys, filling the inches and millimetre values; a row
    // whose label has no value label is skipped.
    std::vector<editcore::MeasureRow> rows = editcore::PageSizeRows(m_score, screenDepth(), m_printer);
    for (const editcore::MeasureRow& r : rows) {
        QString label = QString::fromStdString(r.label);
        for (auto& [name, l] : m_values) {
            if (name == label) l->setText(QString::fromStdString(r.inches));
            if (name == label + " mm") l->setText(QString::fromStdString(r.millimetres));
        }
    }
    for (auto& [name, l] : m_values)
        if (name == "Facing Pages?") l->setText(QString::fromStdString(editcore::FacingText(m_score)));
}

void InfoWindow::fillSettings() {
    for (auto& [name, l] : m_values) {
        // Both values are read from the score header on each fill, so a header changed elsewhere
        // shows on the next activation.
        if (name == "Spacing") l->setText(qt(editcore::SpacingGradeName(m_score.header.Spacing)));
        if (name == "Pulse") l->setText(qt(DurationName(m_score.header.Pulse, m_american)));
    }
}

void InfoWindow::fillPrinter() {
    // m_millimetres is handed to FormatPrinter, which formats every row; the Units row carries its
    // note.
    editcore::PrinterRows r = editcore::FormatPrinter(m_printer, m_millimetres);
    auto set = [this](const char* label, const std::string& text) {
        for (auto& [name, l] : m_values)
            if (name == label) l->setText(QString::fromStdString(text));
    };
    set("Printer name", r.name);
    set("Page height", r.pageHeight);
    set("Page width", r.pageWidth);
    set("Top", r.top);
    set("Left", r.left);
    set("Right", r.right);
    set("Bottom", r.bottom);
    set("Resolution:", r.resolution);
    set("Units", r.unitsNote);
    // The page is the largest the printer takes: shown bold.
    for (auto& [name, l] : m_values)
        if (name == "Page height" || name == "Page width") {
            // Only the Page height and Page width values become bold, matching the tab's legend
            // that bold dimensions are the largest possible.
            QFont f = l->font();
            f.setBold(true);
            l->setFont(f);
        }
}

} // namespace nv::edit
