/*
 * Two modal dialogs for importing ABC. The first lists a file's tunes and will not close on OK
 * until a row is selected, then keeps that row. The second shows one tune's ABC text for editing,
 * next to radio groups for the import options, a stave-size field, a reflow button, font-size
 * buttons and a save button. Import options come from the page setup, the radio groups and a stave
 * size. That size is either the caller's, or, when the box is ticked, the typed size or else the
 * suggested one. Each edit of the text, and each change of density, writes the suggested size back
 * into the field.
 */
#include "app/abc_import_dialogs.h"

#include <algorithm>
#include <cmath>

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "abc/abc_file.h"
#include "abc/abc_import_file.h"
#include "abc/abc_reflow.h"
#include "abc/abc_text.h"
#include "app/dialog_colour.h"
#include "app/shared_dialogs.h"
#include "model/score.h"
#include "model/strings.h"
#include "model/user_dialogs.h"

namespace nv {

namespace {

// Looks up a message by id and converts it to a QString for the widgets.
QString Text(int id) {
    return ToQt(std::string(MessageText(id)));
}

constexpr double kMmPerInch = 25.4;

} // namespace

// The tune chooser ----------------------------------------------------------------------------

AbcTuneChooser::AbcTuneChooser(const std::vector<abc::TuneEntry>& tunes, UserDialogs& ui, uint32_t colour,
                               QWidget* parent)
    : QDialog(parent), m_ui(ui) {
    setObjectName("ABCchoose");
    setWindowTitle(Text(msg::AbcChooseCaption));
    setModal(true);
    ApplyDialogColour(this, colour);
    auto* label = new QLabel(Text(msg::AbcChooseLabel), this);
    m_list = new QListWidget(this);
    m_list->setObjectName("lbTunes");
    label->setBuddy(m_list);
    for (const abc::TuneEntry& t : tunes) m_list->addItem(ToQt(t.label()));
    m_list->setMinimumSize(360, 300);
    auto* ok = new QPushButton(Text(msg::ButtonOk), this);
    ok->setObjectName("bbOK");
    ok->setDefault(true);
    auto* cancel = new QPushButton(Text(msg::ButtonCancel), this);
    cancel->setObjectName("bbCancel");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &AbcTuneChooser::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
}

void AbcTuneChooser::accept() {
    int row = m_list->currentRow();
    // Stays open with an error when no row is both current and selected, so m_chosen is only ever
    // set to a real row.
    if (row < 0 || !m_list->currentItem() || !m_list->currentItem()->isSelected()) {
        m_ui.show(MsgKind::Error, std::string(MessageText(msg::AbcChooseTuneFirst)));
        return;
    }
    m_chosen = row;
    QDialog::accept();
}

// The source window ---------------------------------------------------------------------------

AbcSourceDialog::AbcSourceDialog(const Tune& tune, const PageSetup& page, double staveSize, bool inches,
                                 UserDialogs& ui, uint32_t colour, QWidget* parent)
    : QDialog(parent), m_tune(tune), m_page(page), m_staveSize(ClampStvSiz(staveSize)), m_inches(inches),
      m_ui(ui) {
    setObjectName("abcshow");
    setWindowTitle(Text(msg::AbcShowCaption));
    setModal(true);
    ApplyDialogColour(this, colour);

    auto* intro = new QLabel(Text(msg::AbcSourceIntro), this);
    intro->setWordWrap(true);
    auto* title = new QLabel(ToQt(tune.title), this);
    title->setObjectName("labTitle");
    QFont big = title->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 2);
    title->setFont(big);
    auto* book =
        new QLabel(ToQt(Message(msg::AbcTunebook, tune.fileName, std::to_string(tune.number))), this);
    book->setObjectName("labTunebook");

    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName("memo");
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_memo->setFont(QFont("Liberation Mono", m_fontSize));
    m_memo->setMinimumSize(560, 320);
    ApplyDialogColour(m_memo, 0xFFFFFF);
    QString text;
    for (const std::string& l : tune.lines) text += ToQt(l) + "\n";
    m_memo->setPlainText(text);

    // Builds a captioned box of radio buttons numbered 0, 1… in the given order, and returns the
    // button group through the reference. The checked id is how baseOptions reads each choice
    // back.
    auto group = [&](int caption, const char* name, std::initializer_list<QString> choices,
                     QButtonGroup*& buttons) {
        auto* box = new QGroupBox(Text(caption), this);
        box->setObjectName(name);
        ApplyDialogColour(box, LightenHalf(colour));
        buttons = new QButtonGroup(this);
        auto* l = new QVBoxLayout(box);
        int i = 0;
        for (const QString& c : choices) {
            auto* r = new QRadioButton(c, box);
            r->setObjectName(QString("%1_%2").arg(name).arg(i));
            buttons->addButton(r, i++);
            l->addWidget(r);
        }
        // Each group starts on its first choice; the symbol group is then moved to its second.
        buttons->button(0)->setChecked(true);
        return box;
    };
    QGroupBox* density =
        group(msg::AbcDensity, "rgDensity", {Text(msg::AbcDensityHigh), Text(msg::AbcDensityLow)}, rgDensity);
    QGroupBox* tilde = group(msg::AbcTildeMeans, "rgtwid", {Text(msg::AbcTurn), Text(msg::AbcRoll)}, rgtwid);
    QGroupBox* chords = group(msg::AbcChords, "rgchords", {"[", "+"}, rgchords);
    QGroupBox* eol = group(msg::AbcForcedEndLine, "rgeol", {"*", "!"}, rgeol);
    // Decorations are always read between "!" characters; the choice is shown only.
    QGroupBox* symbol = group(msg::AbcSymbolChar, "rgsymbol", {"+", "!"}, rgsymbol);
    rgsymbol->button(1)->setChecked(true);

    auto* labSize = new QLabel(Text(msg::AbcStaveSizeLabel), this);
    edstavesz = new QLineEdit(this);
    edstavesz->setObjectName("edstavesz");
    edstavesz->setMaximumWidth(80);
    labSize->setBuddy(edstavesz);
    auto* unit = new QLabel(Text(m_inches ? msg::AbcUnitInches : msg::AbcUnitMm), this);
    unit->setObjectName("labUnit");
    // The caller's size, written in the user's unit for the checkbox caption, with the same
    // precision as the field; 0.5 inches shows as "12.7 mm".
    const std::string standard = m_inches
                                     ? QString::asprintf("%1.3f", m_staveSize).toStdString() + " " +
                                           std::string(MessageText(msg::AbcUnitInches))
                                     : QString::asprintf("%1.1f", m_staveSize * kMmPerInch).toStdString() +
                                           " " + std::string(MessageText(msg::AbcUnitMm));
    cbTakeSize = new QCheckBox(ToQt(Message(msg::AbcTakeStaveSize, standard)), this);
    cbTakeSize->setObjectName("cbTakeSize");

    auto* butReflow = new QPushButton(Text(msg::AbcReflow), this);
    butReflow->setObjectName("butReflow");
    auto* tssmaller = new QToolButton(this);
    tssmaller->setObjectName("tssmaller");
    tssmaller->setText("A-");
    tssmaller->setToolTip(Text(msg::AbcSmaller));
    auto* tslarger = new QToolButton(this);
    tslarger->setObjectName("tslarger");
    tslarger->setText("A+");
    tslarger->setToolTip(Text(msg::AbcLarger));
    auto* bbSave = new QPushButton(Text(msg::AbcSaveAs), this);
    bbSave->setObjectName("bbSave");
    auto* bbUse = new QPushButton(Text(msg::AbcUseText), this);
    bbUse->setObjectName("bbUse");
    bbUse->setDefault(true);
    auto* bbAbort = new QPushButton(Text(msg::AbcAbort), this);
    bbAbort->setObjectName("bbAbort");

    auto* side = new QVBoxLayout;
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(labSize);
    sizeRow->addWidget(edstavesz);
    sizeRow->addWidget(unit);
    side->addLayout(sizeRow);
    side->addWidget(cbTakeSize);
    for (QGroupBox* b : {density, tilde, chords, eol, symbol}) side->addWidget(b);
    side->addWidget(butReflow);
    auto* fontRow = new QHBoxLayout;
    fontRow->addWidget(tssmaller);
    fontRow->addWidget(tslarger);
    fontRow->addStretch();
    side->addLayout(fontRow);
    side->addStretch();
    side->addWidget(bbSave);
    side->addWidget(bbUse);
    side->addWidget(bbAbort);

    auto* left = new QVBoxLayout;
    left->addWidget(intro);
    left->addWidget(title);
    left->addWidget(book);
    left->addWidget(m_memo, 1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(side);

    // This signal also fires on setPlainText, so reflow's own rewrite of the text resets the field
    // to the suggested size until reflow puts its size back.
    connect(m_memo, &QPlainTextEdit::textChanged, this, [this] { sourceChanged(); });
    // A size typed by the user is the one they want.
    connect(edstavesz, &QLineEdit::textEdited, this, [this] { cbTakeSize->setChecked(true); });
    // Only density feeds SuggestedStaveSize here; the other groups change the options but do not
    // recompute the suggestion.
    connect(rgDensity, &QButtonGroup::idClicked, this, [this] { sourceChanged(); });
    connect(butReflow, &QPushButton::clicked, this, [this] { reflow(); });
    connect(tssmaller, &QToolButton::clicked, this, [this] { fontStep(-1); });
    connect(tslarger, &QToolButton::clicked, this, [this] { fontStep(+1); });
    connect(bbSave, &QPushButton::clicked, this, [this] { saveAs(); });
    connect(bbUse, &QPushButton::clicked, this, &AbcSourceDialog::accept);
    connect(bbAbort, &QPushButton::clicked, this, &QDialog::reject);
    // Fills the size field with the suggestion for the text as it first appears.
    sourceChanged();
}

std::vector<std::string> AbcSourceDialog::lines() const {
    return abc::SplitLines(FromQt(m_memo->toPlainText()));
}

// Every option except the stave size: it starts from the defaults NewScoreImportOptions builds
// from the page and the caller's size. Id 1 is each group's second choice. The symbol group is not
// read at all.
abc::AbcImportOptions AbcSourceDialog::baseOptions() const {
    NewScoreDefaults d;
    d.page = m_page;
    d.stvSiz = m_staveSize;
    abc::AbcImportOptions o = abc::NewScoreImportOptions(d);
    o.lowDensity = rgDensity->checkedId() == 1;
    o.tildeIsRoll = rgtwid->checkedId() == 1;
    o.chordChar = rgchords->checkedId() == 1 ? '+' : '[';
    o.endLineChar = rgeol->checkedId() == 1 ? '!' : '*';
    return o;
}

// When the box is ticked, a field that does not parse or lies outside 0.1..1.0 inches falls back
// to the size suggested for the current text.
abc::AbcImportOptions AbcSourceDialog::options() const {
    abc::AbcImportOptions o = baseOptions();
    double inches = 0;
    if (!cbTakeSize->isChecked())
        o.staveSize = m_staveSize;
    else
        o.staveSize = readStaveSize(inches) ? inches : abc::SuggestedStaveSize(lines(), o);
    return o;
}

// Parses the field in the user's unit and converts it to inches; the range check allows a small
// tolerance. For example, 2.54 mm divides to a hair under 0.1 and still counts. The return is
// false on a parse failure, leaving inches untouched, and false when out of range, after inches
// has been set.
bool AbcSourceDialog::readStaveSize(double& inches) const {
    bool ok = false;
    double v = edstavesz->text().trimmed().toDouble(&ok);
    if (!ok) return false;
    inches = m_inches ? v : v / kMmPerInch;
    return inches >= 0.1 - 1e-9 && inches <= 1.0 + 1e-9;
}

// Inches are shown to three decimals and millimetres to one, as in the checkbox caption.
void AbcSourceDialog::showStaveSize(double inches) {
    edstavesz->setText(m_inches ? QString::asprintf("%1.3f", inches)
                                : QString::asprintf("%1.1f", inches * kMmPerInch));
}

void AbcSourceDialog::sourceChanged() {
    showStaveSize(abc::SuggestedStaveSize(lines(), baseOptions()));
}

void AbcSourceDialog::fontStep(int delta) {
    // The editor's font stays between 5 and 25 points.
    m_fontSize = std::clamp(m_fontSize + delta, 5, 25);
    QFont f = m_memo->font();
    f.setPointSize(m_fontSize);
    m_memo->setFont(f);
}

void AbcSourceDialog::reflow() {
    // The lines are broken for the size shown, which the tune is then imported at.
    cbTakeSize->setChecked(true);
    // Taken after ticking the box, so the size comes from the field, or from the suggestion if the
    // field is invalid.
    abc::AbcImportOptions o = options();
    QString text;
    for (const std::string& l : abc::ReflowLines(lines(), o)) text += ToQt(l) + "\n";
    // Saved before setPlainText, whose textChanged handler overwrites the field with a new
    // suggestion.
    double inches = o.staveSize;
    m_memo->setPlainText(text);
    // Reflowing keeps the stave size the lines were broken for.
    showStaveSize(inches);
}

void AbcSourceDialog::saveAs() {
    // The proposed name is the title, or "tune" when the title is empty. Slashes become spaces so
    // that a title cannot be read as a folder path.
    QString proposed = ToQt(m_tune.title.empty() ? std::string("tune") : m_tune.title) + ".abc";
    proposed.replace('/', ' ');
    QString path;
    // A non-empty m_askSave replaces the file dialog entirely; an empty path from either route
    // means the save was cancelled.
    if (m_askSave) {
        path = m_askSave(proposed);
    } else {
        QFileDialog dialog(this, Text(msg::AbcSaveAs).remove('&'), proposed, Text(msg::AbcSaveFilter));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix("abc");
        // The dialog asks before replacing a file.
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            path = dialog.selectedFiles().first();
    }
    if (path.isEmpty()) return;
    std::string text;
    // Writes the current contents of the editor, not the tune as it was loaded, each line ending
    // with "\n".
    for (const std::string& l : lines()) text += l + "\n";
    std::string error;
    if (!abc::WriteAbcFile(FromQt(path), text, error))
        m_ui.show(MsgKind::Error, Message(msg::AbcWriteFailed, FromQt(path), error));
    else
        m_ui.status(Message(msg::AbcSavedAs, FromQt(path)));
}

void AbcSourceDialog::accept() {
    double inches = 0;
    // A bad size in the field blocks closing only when the box is ticked; otherwise the field is
    // ignored and options uses the caller's size.
    if (cbTakeSize->isChecked() && !readStaveSize(inches)) {
        m_ui.show(MsgKind::Error, std::string(MessageText(msg::AbcStaveSizeBad)));
        return;
    }
    QDialog::accept();
}

} // namespace nv
