/*
 * Implements the page setup form, the stave size box and the score commands that run them. The
 * page setup form edits a private copy of a PageSetup. Each change (a typed length, orientation,
 * unit, standard size or the printer's largest page) updates the copy and then calls refresh,
 * which rewrites all nine boxes, the printable area and the warnings from that copy. While refresh
 * runs, m_refreshing makes the control handlers ignore the signals that its own setChecked calls
 * fire. OK commits the box being edited, rechecks the copy and consults the optional capability
 * check before closing; the free functions copy the result back and hand it to the editor core
 * inside the window's runCommand.
 */
#include "app/page_setup_dialog.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QWhatsThis>

#include "app/dialog_colour.h"
#include "app/shared_dialogs.h"
#include "layout/page_setup.h"
#include "model/strings.h"
#include "model/user_dialogs.h"

namespace nv {

namespace {

QString text(int id) {
    return ToQt(std::string(MessageText(id)));
}

// Formats a length held in inches in the chosen unit. The same text serves for display and, in
// leaveEdit, for deciding whether a box was really changed.
std::string shown(double inches, LengthUnit unit) {
    return FormatLength(inches, unit);
}

// Enter moves to the next box and Shift+Enter to the one before, as in the program's forms.
class EnterMoves : public QObject {
public:
    using QObject::QObject;
    // Only Return and Enter key presses are taken; every other event passes on (false). Returning
    // true even when no next widget is found keeps the key from reaching the box or the dialog's
    // default OK button, so Enter in a box never closes the form.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || !w->window()) return false;
        QWidget* next =
            (key->modifiers() & Qt::ShiftModifier) ? w->previousInFocusChain() : w->nextInFocusChain();
        // Skips widgets that do not take Tab focus. The walk stops on reaching w again, so a chain
        // with no other tab-focusable widget ends by refocusing w instead of looping forever.
        while (next && next != w && !(next->focusPolicy() & Qt::TabFocus)) {
            next = (key->modifiers() & Qt::ShiftModifier) ? next->previousInFocusChain()
                                                          : next->nextInFocusChain();
        }
        if (next) next->setFocus(Qt::TabFocusReason);
        return true;
    }
};

// Used only to choose the error text after ParseLength rejects an input. True when the whole text,
// apart from trailing spaces, is one number below zero: "-3 " gives true, "-3mm" stops at 'm' and
// gives false, and "" gives false because nothing is read.
bool isNegativeNumber(const std::string& s) {
    const char* begin = s.c_str();
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(begin, &end);
    while (end && *end == ' ') ++end;
    return end != begin && end && *end == '\0' && v < 0;
}

} // namespace

// Builds the groups and buttons, sets orientation, unit and facing from the copy, connects the
// handlers and ends with refresh, which fills the boxes and selects the matching size button.
PageSetupDialog::PageSetupDialog(const QString& title, const PageSetup& page, LengthUnit unit,
                                 UserDialogs& ui, uint32_t background, QWidget* parent)
    : QDialog(parent), m_page(page), m_unit(unit), m_ui(ui) {
    // An empty title falls back to the standard page setup caption.
    setWindowTitle(title.isEmpty() ? text(msg::PageSetupCaption) : title);
    setModal(true);
    ApplyDialogColour(this, background);
    // One filter object, owned by the dialog, is shared by all nine boxes.
    auto* enter = new EnterMoves(this);

    // Orientation and units.
    auto* orientation = new QGroupBox(" Orientation ", this);
    m_portrait = new QRadioButton("&Portrait", orientation);
    m_landscape = new QRadioButton("Lan&dscape", orientation);
    auto* ol = new QVBoxLayout(orientation);
    ol->addWidget(m_portrait);
    ol->addWidget(m_landscape);
    auto* units = new QGroupBox(" Units ", this);
    m_inch = new QRadioButton("&Inch", units);
    m_mm = new QRadioButton("&mm", units);
    auto* ul = new QVBoxLayout(units);
    ul->addWidget(m_inch);
    ul->addWidget(m_mm);

    // Standard sizes.
    auto* standard = new QGroupBox(" Standard Size ", this);
    standard->setWhatsThis(text(msg::PageSetupExplainSize));
    auto* sl = new QVBoxLayout(standard);
    m_sizes = new QButtonGroup(this);
    const auto& sizes = StandardSizes();
    // The loop runs one past the end of the list: the extra button, with id
    // StandardSizes().size(), is "Custom size". leaveEdit and refresh check it when the dimensions
    // match no standard size.
    for (size_t i = 0; i <= sizes.size(); ++i) {
        auto* b = new QRadioButton(i < sizes.size() ? sizes[i].caption : "Custom si&ze", standard);
        m_sizes->addButton(b, static_cast<int>(i));
        sl->addWidget(b);
    }

    // The lengths.
    auto* layoutBox = new QGroupBox(" Layout ", this);
    layoutBox->setWhatsThis(text(msg::PageSetupExplainMargins));
    auto* grid = new QGridLayout(layoutBox);
    const char* captions[9] = {"Page Lengt&h", "Page &Width", "&Top Margin",    "&Bottom",       "&Left",
                               "&Right",       "&Gutter",     "H&eader Margin", "Footer Margi&n"};
    const char* names[9] = {"EditLen",   "EditWid",    "EditTop",    "EditBottom", "EditLeft",
                            "EditRight", "EditGutter", "editHeader", "editfooter"};
    for (int i = 0; i < 9; ++i) {
        auto* label = new QLabel(captions[i], layoutBox);
        auto* e = new QLineEdit(layoutBox);
        e->setObjectName(names[i]);
        e->setMaximumWidth(90);
        e->installEventFilter(enter);
        label->setBuddy(e);
        grid->addWidget(label, i, 0);
        grid->addWidget(e, i, 1);
        m_edits[static_cast<size_t>(i)] = e;
        // The filter takes Return before the box sees it, so editingFinished mostly fires when
        // focus leaves the box; index i, captured by value, tells leaveEdit which field to update.
        connect(e, &QLineEdit::editingFinished, this, [this, i] { leaveEdit(i); });
    }
    m_facing = new QCheckBox("&Facing pages", layoutBox);
    grid->addWidget(m_facing, 9, 0, 1, 2);

    // The printable area.
    auto* area = new QGroupBox(this);
    area->setWhatsThis(text(msg::PageSetupExplainArea));
    auto* al = new QVBoxLayout(area);
    auto* printable = new QLabel("PRINTABLE\nAREA", area);
    printable->setAlignment(Qt::AlignCenter);
    m_width = new QLabel(area);
    m_width->setObjectName("Labelwidth");
    m_height = new QLabel(area);
    m_height->setObjectName("Labelheight");
    m_warning = new QLabel(area);
    m_warning->setStyleSheet("color: #c00000");
    m_warning->setWordWrap(true);
    al->addWidget(printable);
    al->addWidget(m_width);
    al->addWidget(m_height);
    al->addWidget(m_warning);

    auto* largest = new QPushButton("U&se Largest Possible", this);
    largest->setObjectName("bbLargest");
    largest->setWhatsThis(text(msg::PageSetupExplainLargest));
    largest->setEnabled(true);
    m_ok = new QPushButton(text(msg::ButtonOk), this);
    m_ok->setDefault(true);
    auto* cancel = new QPushButton(text(msg::ButtonCancel), this);
    auto* explain = new QPushButton(text(msg::ButtonExplain), this);
    explain->setToolTip(text(msg::PageSetupExplainHint));

    auto* left = new QVBoxLayout;
    left->addWidget(orientation);
    left->addWidget(units);
    left->addWidget(standard);
    auto* right = new QVBoxLayout;
    right->addWidget(layoutBox);
    right->addWidget(area);
    right->addWidget(largest);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    buttons->addWidget(explain);
    auto* main = new QVBoxLayout(this);
    main->addLayout(columns);
    main->addLayout(buttons);

    // Activation: orientation, unit and facing from the copy.
    (m_page.Landscape ? m_landscape : m_portrait)->setChecked(true);
    (m_unit == LengthUnit::Millimetre ? m_mm : m_inch)->setChecked(true);
    m_facing->setChecked(m_page.Facing != 0);

    // Only landscape's signal is connected: checking Portrait unchecks Landscape, which fires this
    // with on false. The guard stops refresh, which checks the orientation button itself, from
    // applying SetOrientation a second time.
    connect(m_landscape, &QRadioButton::toggled, this, [this](bool on) {
        if (m_refreshing) return;
        SetOrientation(m_page, on);
        refresh();
    });
    // Only the display unit changes. The copy's lengths are not touched, and refresh reformats
    // them. refresh never sets these buttons, so no guard is needed.
    connect(m_mm, &QRadioButton::toggled, this, [this](bool on) {
        m_unit = on ? LengthUnit::Millimetre : LengthUnit::Inch;
        refresh();
    });
    connect(m_facing, &QCheckBox::toggled, this, [this](bool on) { m_page.Facing = on ? 1 : 0; });
    // idClicked fires only on user clicks, not on refresh's setChecked. A click on Custom (the
    // last id) changes nothing.
    connect(m_sizes, &QButtonGroup::idClicked, this, [this](int id) {
        if (m_refreshing || id >= static_cast<int>(StandardSizes().size())) return;
        ApplyStandardSize(m_page, id);
        refresh();
    });
    // Does nothing without a printer callback or when it yields no page. The printer's page comes
    // in without gutter, header and footer and keeps the form's facing setting. It is set to
    // portrait first, so the later turn to landscape starts from a known state whatever the
    // printer reported.
    connect(largest, &QPushButton::clicked, this, [this] {
        if (!m_printer) return;
        std::optional<PageSetup> p = m_printer();
        if (!p) return;
        const bool landscape = m_page.Landscape != 0;
        PageSetup q = *p;
        q.Landscape = 0;
        q.GutM = q.Header = q.Footer = 0;
        q.Facing = m_page.Facing;
        if (landscape) SetOrientation(q, true);
        m_page = q;
        refresh();
    });
    connect(m_ok, &QPushButton::clicked, this, &PageSetupDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &PageSetupDialog::reject);
    // In What's This mode, clicking a group box or a button shows the explanation text set on it.
    connect(explain, &QPushButton::clicked, this, [] { QWhatsThis::enterWhatsThisMode(); });
    refresh();
}

// Ids follow StandardSizes, with Custom at StandardSizes().size(); QButtonGroup answers null for
// any other id.
QRadioButton* PageSetupDialog::sizeButton(int i) const {
    return qobject_cast<QRadioButton*>(m_sizes->button(i));
}

// Maps a box index to its member of the copy, in the order of m_edits. For example, 3 gives BotM;
// any index above 7 falls to Footer.
double& PageSetupDialog::field(int i) {
    switch (i) {
    case 0:
        return m_page.Length;
    case 1:
        return m_page.Width;
    case 2:
        return m_page.TopM;
    case 3:
        return m_page.BotM;
    case 4:
        return m_page.LeftM;
    case 5:
        return m_page.RightM;
    case 6:
        return m_page.GutM;
    case 7:
        return m_page.Header;
    default:
        return m_page.Footer;
    }
}

// Answers false after showing an error for text that does not parse; accept uses that answer to
// keep the form open. Calls made during refresh are ignored and count as success.
bool PageSetupDialog::leaveEdit(int i) {
    if (m_refreshing) return true;
    QLineEdit* e = m_edits[static_cast<size_t>(i)];
    const std::string typed = e->text().toStdString();
    // ParseLength reads the text in the current unit and gives nothing for bad formats;
    // isNegativeNumber then only refines the message.
    std::optional<double> v = ParseLength(typed, m_unit);
    if (!v) {
        m_ui.show(MsgKind::Error,
                  std::string(MessageText(isNegativeNumber(typed) ? msg::NegativeLength
                                                                  : msg::InvalidNumericFormat)));
        refresh(); // the box shows the value it kept
        return false;
    }
    // Compared as shown: leaving a box unchanged keeps the full precision of the value.
    if (shown(field(i), m_unit) != shown(*v, m_unit)) field(i) = *v;
    // Typing a length or width (box 0 or 1) first marks Custom. refresh then checks a standard
    // size again if the new dimensions still match one.
    if (i <= 1) m_sizes->button(static_cast<int>(StandardSizes().size()))->setChecked(true);
    refresh();
    return true;
}

// Rewrites every box from the copy, so rejected or unchanged text is replaced by the stored value.
// The warnings are joined one per line, and carriage returns inside a warning become line breaks
// for the label.
void PageSetupDialog::refresh() {
    m_refreshing = true;
    for (int i = 0; i < 9; ++i)
        m_edits[static_cast<size_t>(i)]->setText(QString::fromStdString(shown(field(i), m_unit)));
    const PageSetupCheck c = CheckPageSetup(m_page);
    m_width->setText(QString::fromStdString("Width " + shown(c.printableWidth, m_unit)));
    m_height->setText(QString::fromStdString("Height " + shown(c.printableHeight, m_unit)));
    QString warning;
    for (const std::string& w : c.warnings) {
        if (!warning.isEmpty()) warning += "\n";
        warning += ToQt(w).replace('\r', '\n');
    }
    m_warning->setText(warning);
    const int match = MatchStandardSize(m_page);
    // MatchStandardSize answers a negative value when nothing matches, which selects Custom.
    m_sizes->button(match >= 0 ? match : static_cast<int>(StandardSizes().size()))->setChecked(true);
    (m_page.Landscape ? m_landscape : m_portrait)->setChecked(true);
    m_refreshing = false;
}

// Focus is still in a box on OK, so its text may not be committed yet; leaveEdit commits it, and a
// parse failure keeps the form open.
void PageSetupDialog::accept() {
    // A box being edited counts as left.
    if (QWidget* f = focusWidget())
        for (int i = 0; i < 9; ++i)
            if (f == m_edits[static_cast<size_t>(i)] && !leaveEdit(i)) return;
    refresh();
    // An invalid page keeps the form open without a message; refresh has already put the warnings
    // in the label.
    if (!CheckPageSetup(m_page).valid) return;
    if (m_check) {
        // Yes replaces the whole copy, orientation included, with the printer's page when one is
        // available, and otherwise accepts the values as they stand. No leads to a second
        // question, and only Ok there accepts the values unchanged.
        if (std::optional<std::string> problem = m_check(m_page, m_unit)) {
            const Answer a =
                m_ui.ask(MsgKind::Error, *problem + std::string(MessageText(msg::LoadLargestPage)),
                         Buttons::YesNo, Answer::No);
            if (a == Answer::Yes) {
                if (m_printer)
                    if (std::optional<PageSetup> p = m_printer()) m_page = *p;
                QDialog::accept();
                return;
            }
            if (m_ui.ask(MsgKind::Confirmation, std::string(MessageText(msg::SaveValuesAnyway)),
                         Buttons::OkCancel, Answer::Cancel) != Answer::Ok)
                return;
        }
    }
    QDialog::accept();
}

// Cancel answers false and leaves page and unit untouched. On OK both are replaced even when
// nothing changed. changed compares the eleven fields exactly, so a change of unit alone answers
// false. Empty check or printer functions skip the capability question and disable "Use Largest
// Possible".
bool EditPageSetup(const QString& title, PageSetup& page, LengthUnit& unit, UserDialogs& ui,
                   uint32_t background, QWidget* parent, const PageSetupDialog::CapabilityCheck& check,
                   const PageSetupDialog::PrinterPage& printer) {
    PageSetupDialog dialog(title, page, unit, ui, background, parent);
    dialog.setCapabilityCheck(check);
    dialog.setPrinterPage(printer);
    if (dialog.exec() != QDialog::Accepted) return false;
    const PageSetup& p = dialog.page();
    const bool changed = p.Width != page.Width || p.Length != page.Length || p.TopM != page.TopM ||
                         p.BotM != page.BotM || p.RightM != page.RightM || p.LeftM != page.LeftM ||
                         p.GutM != page.GutM || p.Header != page.Header || p.Footer != page.Footer ||
                         p.Facing != page.Facing || p.Landscape != page.Landscape;
    page = p;
    unit = dialog.unit();
    return changed;
}

// showSize writes an inch value in the box in the chosen unit: millimetres with one decimal
// (dividing by 0.03937 inches per millimetre), inches with three. For example, 0.25 inches shows
// as "6.4" or "0.250".
Tstavesizedlg::Tstavesizedlg(double current, double largest, LengthUnit unit, UserDialogs& ui,
                             uint32_t background, QWidget* parent)
    : QDialog(parent), m_unit(unit), m_ui(ui), m_size(current), m_largestSize(largest) {
    setWindowTitle(text(msg::StaveSizeCaption));
    setModal(true);
    ApplyDialogColour(this, background);
    auto* label = new QLabel(
        text(unit == LengthUnit::Millimetre ? msg::NewStaveHeightMm : msg::NewStaveHeightInches), this);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName("edsize");
    auto showSize = [this](double inches) {
        char buf[32];
        if (m_unit == LengthUnit::Millimetre)
            std::snprintf(buf, sizeof buf, "%.1f", inches / 0.03937);
        else
            std::snprintf(buf, sizeof buf, "%.3f", inches);
        m_edit->setText(buf);
    };
    showSize(current);
    label->setBuddy(m_edit);
    m_largest = new QPushButton("&Largest possible", this);
    m_largest->setWhatsThis(text(msg::StaveSizeExplainLargest));
    auto* ok = new QPushButton(text(msg::ButtonOk), this);
    ok->setDefault(true);
    auto* cancel = new QPushButton(text(msg::ButtonCancel), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_largest);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* main = new QVBoxLayout(this);
    main->addWidget(label);
    main->addWidget(m_edit);
    main->addLayout(buttons);
    // "Largest possible" only fills the box; nothing is kept until OK parses the text.
    connect(m_largest, &QPushButton::clicked, this, [this, showSize] { showSize(m_largestSize); });
    connect(ok, &QPushButton::clicked, this, &Tstavesizedlg::accept);
    connect(cancel, &QPushButton::clicked, this, &Tstavesizedlg::reject);
}

// Bad text shows an error and keeps the box open with m_size unchanged; the text is read in the
// box's unit.
void Tstavesizedlg::accept() {
    std::optional<double> v = ParseStaveSize(m_edit->text().toStdString(), m_unit);
    if (!v) {
        m_ui.show(MsgKind::Error, std::string(MessageText(msg::BadSizeFormat)));
        return;
    }
    m_size = *v;
    QDialog::accept();
}

std::optional<double> EditStaveSize(double current, double largest, LengthUnit unit, UserDialogs& ui,
                                    uint32_t background, QWidget* parent) {
    Tstavesizedlg dialog(current, largest, unit, ui, background, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.size();
}

} // namespace nv

// The commands on the open score: the dialogs here, the changes in the editor's core.
#include "edit/score_window.h"
#include "editcore/commands/score_setup.h"
#include "model/score.h"

namespace nv {

// Does nothing without an open score. The backup and the old usable width are taken before the
// form edits score->page in place. accepted holds EditPageSetup's answer, which is false for
// Cancel and also for OK with nothing changed, and pageSetupClosed receives it together with the
// backup. No capability check or printer page is passed, so those steps of the form do nothing
// here.
void PageSetupCommand(edit::ScoreWindow& window, LengthUnit& unit, UserDialogs& ui, uint32_t background,
                      QWidget* parent) {
    Score* score = window.controller().score();
    if (!score) return;
    const PageSetup backup = score->page;
    const int old = UsableWidth(score->page, score->StvSiz);
    bool accepted = EditPageSetup(text(msg::ThisScorePageSetup), score->page, unit, ui, background, parent);
    window.runCommand([&](editcore::EditContext& ctx) {
        editcore::cmd::pageSetupClosed(ctx, accepted, backup, old,
                                       [&](const Score&) { return window.remakePage(); });
    });
    window.remakePage();
}

// Runs no command for Cancel or for a size equal to the current one.
void StaveSizeCommand(edit::ScoreWindow& window, LengthUnit unit, UserDialogs& ui, uint32_t background,
                      QWidget* parent) {
    Score* score = window.controller().score();
    if (!score) return;
    std::optional<double> size =
        EditStaveSize(score->StvSiz, LargestStaveSize(*score), unit, ui, background, parent);
    if (!size || *size == score->StvSiz) return;
    window.runCommand([&](editcore::EditContext& ctx) {
        editcore::cmd::applyStaveSize(ctx, *size, [&](const Score&) { return window.remakePage(); });
    });
}

// Answers false without an open score. kept starts false, so it is true only if the command runs
// and applyPageSetup answers true; the page image is made again afterwards in either case.
bool ApplyScorePageSetup(edit::ScoreWindow& window, const PageSetup& page, UserDialogs&) {
    if (!window.controller().score()) return false;
    bool kept = false;
    window.runCommand([&](editcore::EditContext& ctx) {
        kept = editcore::cmd::applyPageSetup(ctx, page, [&](const Score&) { return window.remakePage(); });
    });
    window.remakePage();
    return kept;
}

// Unlike ApplyScorePageSetup, no remakePage follows the command; the callback handed to the core
// is the only remake.
bool ApplyScoreStaveSize(edit::ScoreWindow& window, double inches, UserDialogs&) {
    if (!window.controller().score()) return false;
    bool kept = false;
    window.runCommand([&](editcore::EditContext& ctx) {
        kept = editcore::cmd::applyStaveSize(ctx, inches, [&](const Score&) { return window.remakePage(); });
    });
    return kept;
}

} // namespace nv
