// The dialogs the drawing modes start with: the symbol palette, the shapes, and the choice of
// the header or footer screen.
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "edit/qt_editor_dialogs.h"
#include "raster/glyph_set.h"
#include "raster/image_canvas.h"
#include "render/glyph_table.h"
#include "render/smufl.h"
#include "render/symbols.h"

namespace nv::edit {

namespace {

// Each glyph is drawn into a 41 by 64 image, shown on its button at three quarters of that size,
// with 16 buttons to a palette row.
constexpr int kCellWidth = 41;
constexpr int kCellHeight = 64;
constexpr int kColumns = 16;

// Every glyph code as the page draws it, in its screen cell.
QIcon glyphIcon(raster::GlyphSet& glyphs, const render::Palette& palette, int code) {
    // The glyph is drawn in ink on white at the cell centre, (20, 32) with integer division.
    QImage image(kCellWidth, kCellHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    raster::ImageCanvas canvas(image, glyphs, palette);
    render::DrawSymbol(canvas, code, kCellWidth / 2, kCellHeight / 2, render::Colour::Ink, false, false);
    return QIcon(QPixmap::fromImage(image));
}

// These two codes get no palette button and are skipped by the name search too, so a typed name
// can never pick a code without a button.
bool blank(int code) {
    return code == 243 || code == 254;
}

// The glyph a typed name picks: its own name ("mf", "ped", "tr", "segno1"), then the first whose
// name begins with it, then the first whose font name holds it ("fermata"); -1 for none.
int glyphNamed(const QString& typed) {
    // Case and outer spaces are ignored, and empty text picks nothing. The three passes rank an
    // exact name above a prefix, and a prefix above a font-name match, across the whole table: a
    // higher code named exactly as typed beats a lower code whose name merely begins with it.
    const QString want = typed.trimmed().toLower();
    if (want.isEmpty()) return -1;
    for (int pass = 0; pass < 3; ++pass)
        for (int code = 0; code < 256; ++code) {
            if (blank(code)) continue;
            const render::GlyphRow& row = render::GlyphRowOf(code);
            // A missing suffix or font name counts as empty, which neither equals, begins with nor
            // holds the non-empty text typed.
            const QString name = QString::fromLatin1(row.suffix ? row.suffix : "").toLower();
            const QString font = QString::fromLatin1(row.glyph.name ? row.glyph.name : "").toLower();
            if ((pass == 0 && name == want) || (pass == 1 && name.startsWith(want)) ||
                (pass == 2 && font.contains(want)))
                return code;
        }
    return -1;
}

// A double click on a symbol chooses it at once.
class DoubleClickAccepts : public QObject {
public:
    // Parented to the dialog, so it is deleted with it. A double click checks the tool button it
    // lands on and accepts at once; returning true keeps the button from also seeing that double
    // click. Other events pass through.
    explicit DoubleClickAccepts(QDialog* dialog) : QObject(dialog), m_dialog(dialog) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonDblClick) {
            if (auto* b = qobject_cast<QToolButton*>(watched)) b->setChecked(true);
            m_dialog->accept();
            return true;
        }
        return false;
    }

private:
    QDialog* m_dialog;
};

} // namespace

// Without a shared font, no value is returned and no window is shown. The glyph set is built on
// the first call and reused by later ones.
std::optional<editcore::SymbolChoice> QtEditorDialogs::chooseSymbol() {
    const render::SmuflFont* font = render::SmuflFont::Shared();
    if (!font) return std::nullopt;
    static std::unique_ptr<raster::GlyphSet> glyphs = std::make_unique<raster::GlyphSet>(*font);
    render::Palette palette;

    QDialog d(m_parent);
    d.setObjectName("SelectSymbol");
    d.setWindowTitle("Select Symbol");
    auto* layout = new QVBoxLayout(&d);
    layout->addWidget(new QLabel("Choose your symbol, or type its name (mf, ped, tr, fermata...):", &d));
    auto* name = new QLineEdit(&d);
    name->setObjectName("symbolName");
    auto* nameLabel = new QLabel("&Name:", &d);
    nameLabel->setBuddy(name);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(name, 1);
    layout->addLayout(nameRow);
    // One filter serves every symbol button.
    auto* doubleClick = new DoubleClickAccepts(&d);
    auto* grid = new QGridLayout;
    grid->setSpacing(1);
    auto* group = new QButtonGroup(&d);
    group->setExclusive(true);
    int n = 0;
    for (int code = 0; code < 256; ++code) {
        if (blank(code)) continue;
        auto* b = new QToolButton(&d);
        b->setCheckable(true);
        b->setIcon(glyphIcon(*glyphs, palette, code));
        b->setIconSize(QSize(kCellWidth * 3 / 4, kCellHeight * 3 / 4));
        b->setToolTip(QString("%1 (%2)").arg(render::GlyphRowOf(code).suffix).arg(code));
        b->setObjectName(QString("glyph%1").arg(code));
        b->installEventFilter(doubleClick);
        // The button ids are the glyph codes, so checkedId is the chosen code, and
        // group->button(code) finds the button for a matched name.
        group->addButton(b, code);
        // `n` counts only the buttons made, so the skipped codes leave no holes: 254 buttons in 16
        // columns fill 16 rows, with 14 on the last.
        grid->addWidget(b, n / kColumns, n % kColumns);
        ++n;
    }
    layout->addLayout(grid);
    auto* more = new QCheckBox("&More than one", &d);
    more->setObjectName("moreThanOne");
    auto* hints = new QCheckBox("&With Hints", &d);
    hints->setObjectName("withHints");
    hints->setChecked(true);
    layout->addWidget(more);
    layout->addWidget(hints);
    auto* buttons = new QDialogButtonBox(&d);
    QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
    buttons->addButton("&Abort", QDialogButtonBox::RejectRole);
    // OK stays disabled until a symbol is clicked or a typed name matches; the check after exec
    // still guards an accept with nothing checked.
    ok->setEnabled(false);
    ok->setDefault(true);
    layout->addWidget(buttons);
    QObject::connect(group, &QButtonGroup::idClicked, &d, [ok] { ok->setEnabled(true); });
    // textEdited fires only for edits by the user. A name that matches nothing leaves the earlier
    // choice and the state of OK as they were.
    QObject::connect(name, &QLineEdit::textEdited, &d, [group, ok](const QString& typed) {
        const int code = glyphNamed(typed);
        if (code < 0) return;
        group->button(code)->setChecked(true);
        ok->setEnabled(true);
    });
    // Focus starts in the name field, so typing searches at once.
    name->setFocus();
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    if (d.exec() != QDialog::Accepted || group->checkedId() < 0) return std::nullopt;
    editcore::SymbolChoice choice;
    choice.glyph = group->checkedId();
    choice.moreThanOne = more->isChecked();
    // Ticked hints give instruction 0, otherwise -1.
    choice.instruction = hints->isChecked() ? 0 : -1;
    return choice;
}

// Eight shapes in two columns with the first checked, so OK always returns an id from 0 to 7
// together with whether white (erase) was chosen.
std::optional<editcore::ShapeChoice> QtEditorDialogs::chooseShape() {
    QDialog d(m_parent);
    d.setObjectName("MiscellaneousShapes");
    d.setWindowTitle("Miscellaneous shapes");
    auto* layout = new QVBoxLayout(&d);
    auto* kinds = new QGroupBox(" Shape ", &d);
    auto* grid = new QGridLayout(kinds);
    auto* group = new QButtonGroup(&d);
    const char* names[] = {"&Rectangle", "S&olid Rectangle", "&Circle", "Solid C&ircle",
                           "&Ellipse",   "Solid E&llipse",   "&Square", "Solid S&quare"};
    for (int k = 0; k < 8; ++k) {
        auto* r = new QRadioButton(names[k], kinds);
        r->setObjectName(QString("shape%1").arg(k));
        group->addButton(r, k);
        grid->addWidget(r, k / 2, k % 2);
    }
    group->button(0)->setChecked(true);
    layout->addWidget(kinds);
    auto* colour = new QGroupBox(" Colour ", &d);
    auto* row = new QHBoxLayout(colour);
    auto* black = new QRadioButton("&Black", colour);
    auto* white = new QRadioButton("&White (erase)", colour);
    white->setObjectName("white");
    black->setChecked(true);
    row->addWidget(black);
    row->addWidget(white);
    layout->addWidget(colour);
    auto* buttons = new QDialogButtonBox(&d);
    buttons->addButton(QDialogButtonBox::Ok);
    buttons->addButton("C&ancel", QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    if (d.exec() != QDialog::Accepted) return std::nullopt;
    return editcore::ShapeChoice{group->checkedId(), white->isChecked()};
}

std::optional<editcore::HeadFootChoice> QtEditorDialogs::chooseHeadFoot(double headerInches,
                                                                        double footerInches) {
    QDialog d(m_parent);
    d.setObjectName("HeadersAndFooters");
    d.setWindowTitle("Headers and Footers");
    auto* layout = new QVBoxLayout(&d);
    auto* box = new QGroupBox(" Defining ", &d);
    auto* rows = new QVBoxLayout(box);
    auto* header = new QRadioButton(QString("Define &Header (%1 in)").arg(headerInches, 0, 'f', 2), box);
    auto* footer = new QRadioButton(QString("Define &Footer (%1 in)").arg(footerInches, 0, 'f', 2), box);
    header->setObjectName("header");
    footer->setObjectName("footer");
    header->setChecked(true);
    rows->addWidget(header);
    rows->addWidget(footer);
    layout->addWidget(box);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    if (d.exec() != QDialog::Accepted) return std::nullopt;
    return footer->isChecked() ? editcore::HeadFootChoice::Footer : editcore::HeadFootChoice::Header;
}

} // namespace nv::edit
