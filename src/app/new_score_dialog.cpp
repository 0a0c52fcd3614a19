/*
 * A modal dialog for a new score: titles, an ensemble or a template, then key, time, pick-up,
 * tempo, bar count, paper and stave height. Every field starts from the choices remembered in
 * settings.newScore, and Create writes the validated choices back there. The list holds the
 * ensemble rows first and the template rows after them, and m_ensembleRows marks the boundary that
 * updateForRow, read and create all rely on. The dialog ends with one of three results: Built,
 * with m_choices filled; Template, with an index into the template lines; or Blank, with nothing
 * read.
 */
#include "app/new_score_dialog.h"

#include <algorithm>
#include <cmath>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/dialog_colour.h"
#include "app/shared_dialogs.h"
#include "model/strings.h"
#include "model/user_dialogs.h"
#include "saving/templates.h"
#include "settings/settings.h"

namespace nv {

namespace {

// Stave heights offered, in millimetres: from a small pocket score to a large print part.
constexpr double kStaveMillimetres[] = {5.0, 5.5, 6.0, 6.5, 7.0, 7.5, 8.0, 9.0};

// Shows both units: 6.0 gives "6.0 mm (0.24 in)", since 6.0 / 25.4 is 0.236.
QString staveCaption(double mm) {
    return QString("%1 mm (%2 in)").arg(mm, 0, 'f', 1).arg(mm / 25.4, 0, 'f', 2);
}

// The paper of the default page: the listed size nearest it, portrait or landscape.
QString paperOf(const Settings& settings) {
    // The page sizes are in thousandths of an inch, so they are divided by 1000 to compare with
    // the paper list in inches. A size within 0.05 in of a listed paper matches whichever way
    // round it lies; when none matches, the empty string finds no item and the paper box falls
    // back to its first entry.
    const double w = settings.page.width / 1000.0, l = settings.page.length / 1000.0;
    for (const editcore::PaperSize& p : editcore::PaperSizes())
        if ((std::abs(p.width - w) < 0.05 && std::abs(p.length - l) < 0.05) ||
            (std::abs(p.width - l) < 0.05 && std::abs(p.length - w) < 0.05))
            return QString::fromUtf8(p.name.data(), static_cast<qsizetype>(p.name.size()));
    return {};
}

} // namespace

NewScoreDialog::NewScoreDialog(Settings& settings, const TemplateList& templates, bool offerTemplates,
                               UserDialogs& ui, uint32_t background, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_ui(ui) {
    setWindowTitle("New score");
    setObjectName("NewScoreDialog");
    setModal(true);
    ApplyDialogColour(this, background);
    const Settings::NewScore& last = settings.newScore;

    auto* texts = new QGroupBox("Titles", this);
    auto* textForm = new QFormLayout(texts);
    m_title = new QLineEdit(texts);
    m_title->setObjectName("title");
    m_title->setPlaceholderText("Centred at the top of the first page");
    m_subtitle = new QLineEdit(texts);
    m_subtitle->setObjectName("subtitle");
    m_composer = new QLineEdit(texts);
    m_composer->setObjectName("composer");
    m_composer->setPlaceholderText("At the right, over the music");
    m_lyricist = new QLineEdit(texts);
    m_lyricist->setObjectName("lyricist");
    m_lyricist->setPlaceholderText("At the left, over the music");
    textForm->addRow("&Title:", m_title);
    textForm->addRow("&Subtitle:", m_subtitle);
    textForm->addRow("C&omposer:", m_composer);
    textForm->addRow("&Lyricist:", m_lyricist);

    auto* listLabel = new QLabel("&Instruments, or a template:", this);
    m_list = new QListWidget(this);
    m_list->setObjectName("ensembles");
    m_list->setMinimumWidth(300);
    listLabel->setBuddy(m_list);
    int chosenRow = 0;
    // One row per ensemble, in the order Ensembles() gives. The tooltip counts the staves and
    // names only the named ones, for example "2 staves: A, B", or "1 stave" when none is named.
    // The last ensemble used becomes the current row; if none matches, row 0 is chosen.
    for (const editcore::Ensemble& e : editcore::Ensembles()) {
        auto* item = new QListWidgetItem(
            QString::fromUtf8(e.caption.data(), static_cast<qsizetype>(e.caption.size())), m_list);
        QStringList staves;
        for (const editcore::StavePlan& p : e.staves)
            if (!p.name.empty())
                staves << QString::fromUtf8(p.name.data(), static_cast<qsizetype>(p.name.size()));
        item->setToolTip(QString("%1 stave%2%3")
                             .arg(e.staves.size())
                             .arg(e.staves.size() == 1 ? "" : "s")
                             .arg(staves.isEmpty() ? QString() : ": " + staves.join(", ")));
        if (e.id == last.ensemble) chosenRow = m_list->count() - 1;
    }
    // Rows below this count are ensembles and rows from it on are templates; create turns a
    // template row into an index by subtracting it.
    m_ensembleRows = m_list->count();
    // Template rows are added in the order of templates.lines(), so row minus m_ensembleRows
    // indexes those lines. With offerTemplates false, the list holds ensembles only.
    if (offerTemplates)
        for (const std::string& line : templates.lines()) {
            auto* item = new QListWidgetItem("Template: " + ToQt(TemplateList::DescriptionOf(line)), m_list);
            item->setToolTip(ToQt(TemplateList::FileOf(line)));
        }
    m_list->setCurrentRow(chosenRow);

    auto* music = new QGroupBox("Music", this);
    auto* musicForm = new QFormLayout(music);
    m_key = new QComboBox(music);
    m_key->setObjectName("key");
    // The item data is the signed key: k 0 to 7 gives 0 to 7, and k 8 to 14 gives -1 to -7. This
    // is why findData(last.key) can find a remembered flat key; an unknown key falls back to row
    // 0.
    for (int k = 0; k <= 14; ++k) {
        // C major first, then the sharp keys, then the flat keys: the order a key is looked for in.
        const int key = k <= 7 ? k : 7 - k;
        m_key->addItem(ToQt(editcore::KeyCaption(key)), key);
    }
    m_key->setCurrentIndex(std::max(0, m_key->findData(last.key)));
    m_time = new QComboBox(music);
    m_time->setObjectName("time");
    m_time->setEditable(true);
    // The box is editable, so any text can be typed; it is checked only when read parses it.
    m_time->addItems({"4/4", "3/4", "2/4", "6/8", "9/8", "12/8", "2/2", "3/8", "5/4", "C", "C|"});
    m_time->setCurrentText(ToQt(last.time));
    m_time->setToolTip("Two numbers such as 6/8, or C for common time and C| for alla breve");
    m_pickup = new QSpinBox(music);
    m_pickup->setObjectName("pickup");
    // At 0 the box shows "None" in place of the number.
    m_pickup->setRange(0, 98);
    m_pickup->setSpecialValueText("None");
    m_pickup->setValue(last.pickup);
    m_pickup->setToolTip("The beats (counted in the time's lower number) of an opening bar before bar 1");
    m_tempo = new QSpinBox(music);
    m_tempo->setObjectName("tempo");
    m_tempo->setRange(0, 400);
    m_tempo->setSpecialValueText("No metronome mark");
    // As the mark reads over the music, with the word that tempo usually goes by.
    m_tempo->setPrefix(QString::fromUtf8("\u2669 = "));
    // Rewrites the suffix on each change of value. It is also called once by hand after setValue,
    // because valueChanged does not fire when the remembered tempo equals the box's starting
    // value.
    auto term = [this](int perMinute) {
        const std::string_view word = editcore::TempoTerm(perMinute);
        m_tempo->setSuffix(word.empty() ? QString()
                                        : QString(" (%1)").arg(QString::fromUtf8(
                                              word.data(), static_cast<qsizetype>(word.size()))));
    };
    connect(m_tempo, &QSpinBox::valueChanged, this, term);
    m_tempo->setValue(last.tempo);
    term(m_tempo->value());
    // Starts the tempo tooltip with the British term; the caller can switch it to the American
    // one.
    setAmericanTerms(false);
    m_bars = new QSpinBox(music);
    m_bars->setObjectName("bars");
    m_bars->setRange(1, editcore::kMaxNewScoreBars);
    m_bars->setValue(last.bars);
    musicForm->addRow("&Key:", m_key);
    musicForm->addRow("Ti&me:", m_time);
    musicForm->addRow("Pick&up beats:", m_pickup);
    musicForm->addRow("Tem&po:", m_tempo);
    musicForm->addRow("Ba&rs:", m_bars);

    auto* page = new QGroupBox("Page", this);
    auto* pageForm = new QFormLayout(page);
    m_paper = new QComboBox(page);
    m_paper->setObjectName("paper");
    for (const editcore::PaperSize& p : editcore::PaperSizes())
        m_paper->addItem(QString("%1 (%2 x %3 in)")
                             .arg(QString::fromUtf8(p.name.data(), static_cast<qsizetype>(p.name.size())))
                             .arg(p.width, 0, 'f', 2)
                             .arg(p.length, 0, 'f', 2),
                         QString::fromUtf8(p.name.data(), static_cast<qsizetype>(p.name.size())));
    // With no paper remembered, the paper of the default page settings is looked up instead.
    const QString paper = last.paper.empty() ? paperOf(settings) : ToQt(last.paper);
    m_paper->setCurrentIndex(std::max(0, m_paper->findData(paper)));
    m_stave = new QComboBox(page);
    m_stave->setObjectName("stave");
    // The stave height is in thousandths of an inch and is turned into millimetres. For example,
    // 250 gives 6.35 mm; 6.5 is 0.15 away and 6.0 is 0.35 away, so 6.5 mm is chosen. On a tie, the
    // strict comparison keeps the earlier, smaller size.
    const double staveMm = (last.staveMicro > 0 ? last.staveMicro : settings.page.stave) * 25.4 / 1000.0;
    int nearest = 0;
    for (double mm : kStaveMillimetres) {
        m_stave->addItem(staveCaption(mm), mm);
        if (std::abs(mm - staveMm) < std::abs(kStaveMillimetres[nearest] - staveMm))
            nearest = m_stave->count() - 1;
    }
    m_stave->setCurrentIndex(nearest);
    m_landscape = new QCheckBox("Lan&dscape (the paper on its side)", page);
    m_landscape->setObjectName("landscape");
    m_landscape->setChecked(last.landscape);
    pageForm->addRow("P&aper:", m_paper);
    pageForm->addRow("", m_landscape);
    pageForm->addRow("Stave &height:", m_stave);

    m_create = new QPushButton("&Create", this);
    m_create->setObjectName("create");
    m_create->setDefault(true);
    m_blank = new QPushButton("&Blank stave", this);
    m_blank->setObjectName("blank");
    m_blank->setToolTip("A page with one empty stave and nothing else, as for drawing a score by hand");
    auto* cancel = new QPushButton("Cancel", this);

    auto* left = new QVBoxLayout;
    left->addWidget(texts);
    left->addWidget(listLabel);
    left->addWidget(m_list, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(music);
    right->addWidget(page);
    right->addStretch();
    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_blank);
    buttons->addStretch();
    buttons->addWidget(m_create);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(buttons);

    // Each widget is chained to the next, so Tab runs down the left column, then the right, then
    // the buttons, with Blank stave last although it sits at the left.
    const QWidget* order[] = {m_title, m_subtitle, m_composer, m_lyricist, m_list,  m_key,
                              m_time,  m_pickup,   m_tempo,    m_bars,     m_paper, m_landscape,
                              m_stave, m_create,   cancel,     m_blank};
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(const_cast<QWidget*>(order[i]), const_cast<QWidget*>(order[i + 1]));
    m_title->setFocus();

    // Create and a double-click on a row both go through create, which handles template rows and
    // ensemble rows alike.
    connect(m_create, &QPushButton::clicked, this, &NewScoreDialog::create);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &NewScoreDialog::create);
    connect(m_list, &QListWidget::currentRowChanged, this, &NewScoreDialog::updateForRow);
    // Blank stave accepts without reading or checking any field and leaves the remembered choices
    // as they were.
    connect(m_blank, &QPushButton::clicked, this, [this] {
        m_result = Result::Blank;
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // setCurrentRow ran before this connection existed, so the fields are enabled or disabled here
    // for the starting row.
    updateForRow();
}

// Only the tempo tooltip changes; the tempo suffix comes from TempoTerm and is not affected.
void NewScoreDialog::setAmericanTerms(bool american) {
    m_tempo->setToolTip(QString("The metronome mark over the first bar: %1 a minute (0: none)")
                            .arg(american ? "quarter notes" : "crotchets"));
}

void NewScoreDialog::updateForRow() {
    // A template brings its own staves, clefs and keys: the other choices are not asked.
    const bool ensemble = m_list->currentRow() < m_ensembleRows;
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_title, m_subtitle, m_composer, m_lyricist, m_key, m_time, m_pickup,
                                         m_tempo, m_bars, m_paper, m_landscape, m_stave})
        w->setEnabled(ensemble);
}

// Fills c from the fields, with the titles trimmed. It returns false after an error message when
// the time cannot be parsed, with focus moved to the time box, or when CheckNewScoreChoices
// returns a non-empty message; in either case c is left partly filled.
bool NewScoreDialog::read(editcore::NewScoreChoices& c) {
    c.title = FromQt(m_title->text().trimmed());
    c.subtitle = FromQt(m_subtitle->text().trimmed());
    c.composer = FromQt(m_composer->text().trimmed());
    c.lyricist = FromQt(m_lyricist->text().trimmed());
    // Clamped into the ensemble rows, so a current row of -1 reads as the first ensemble.
    const int row = std::clamp(m_list->currentRow(), 0, m_ensembleRows - 1);
    c.ensemble = std::string(editcore::Ensembles()[static_cast<size_t>(row)].id);
    c.key = m_key->currentData().toInt();
    if (!editcore::ParseTimeSignature(FromQt(m_time->currentText()), c)) {
        m_ui.show(MsgKind::Error, std::string(MessageText(msg::NsTimeInvalid)));
        m_time->setFocus();
        return false;
    }
    c.pickup = m_pickup->value();
    c.tempo = m_tempo->value();
    c.bars = m_bars->value();
    c.paper = FromQt(m_paper->currentData().toString());
    c.landscape = m_landscape->isChecked();
    // Millimetres back to inches: 6.5 / 25.4 is about 0.256.
    c.staveInches = m_stave->currentData().toDouble() / 25.4;
    const std::string wrong = editcore::CheckNewScoreChoices(c);
    if (!wrong.empty()) {
        m_ui.show(MsgKind::Error, wrong);
        return false;
    }
    return true;
}

// A template row accepts at once, with nothing read, checked or remembered.
void NewScoreDialog::create() {
    const int row = m_list->currentRow();
    if (row >= m_ensembleRows) {
        m_template = row - m_ensembleRows;
        m_result = Result::Template;
        accept();
        return;
    }
    editcore::NewScoreChoices c;
    if (!read(c)) return;
    m_choices = c;
    // The choices are remembered only after read has passed them. The titles are not remembered,
    // so they start empty each time.
    Settings::NewScore& last = m_settings.newScore;
    last.ensemble = c.ensemble;
    last.key = c.key;
    // The time is stored as text so that the next dialog's setCurrentText shows it again, for
    // example "6/8", "C" or "C|".
    last.time = editcore::TimeSignatureText(c);
    last.pickup = c.pickup;
    last.tempo = c.tempo;
    last.bars = c.bars;
    last.paper = c.paper;
    last.landscape = c.landscape;
    // Inches to thousandths, rounded: 0.2559 gives 256, which the next dialog turns back into
    // 6.5024 mm and so the 6.5 mm entry.
    last.staveMicro = static_cast<int>(std::lround(c.staveInches * 1000));
    m_result = Result::Built;
    accept();
}

} // namespace nv
