/*
 * Three modal dialogs for sound settings: General MIDI instrument choice with a favourites list,
 * temperament choice, and pipe-music set-up. In InstrumentDialog, clicks on a family list, a
 * favourite row or a None control go to chooseFromFamily, chooseFavourite or chooseNone. These
 * update m_choice, the read-only name box and the order of the favourites list. done then copies
 * the favourites list back into the caller's slot array, and ChooseInstrument wraps start, exec
 * and the result. The temperament and pipes dialogs only read the state of their buttons after
 * exec returns.
 */
#include "app/sound_dialogs.h"

#include <algorithm>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/shared_dialogs.h"
#include "model/strings.h"
#include "model/user_dialogs.h"
#include "playback/temperament.h"

namespace nv {

namespace {

// Looks up a message by id and converts it to a QString; every caption in this file goes through
// it.
QString text(int id) {
    return ToQt(std::string(MessageText(id)));
}

// Instrument 0 shows the "none" message rather than an InstrumentName. The favourites list and the
// selected box both use this text, and chooseFavourite and done turn it back into a number with
// InstrumentNumber.
QString bareName(int instrument) {
    return instrument == 0 ? text(msg::InstrumentNone) : ToQt(InstrumentName(instrument));
}

// A family's entries are messages firstString+1 through firstString+8; caption is the message id
// of the label above its list.
struct Family {
    int caption;
    int firstString; // the string before the family's first instrument
};
struct Tab {
    int caption;
    std::vector<Family> families;
};

// Sixteen families on six tabs, with firstString stepping by 8 from 6000 to 6120. The family at
// 6000+8k therefore lists instruments 8k+1 to 8k+8, and together they cover instruments 1 to 128.
const std::vector<Tab>& tabsOfFamilies() {
    static const std::vector<Tab> tabs = {
        {msg::InstrumentTabKeyboard,
         {{msg::InstrumentFamilyPiano, 6000},
          {msg::InstrumentFamilyTuned, 6008},
          {msg::InstrumentFamilyOrgan, 6016}}},
        {msg::InstrumentTabStrings,
         {{msg::InstrumentFamilyGuitar, 6024},
          {msg::InstrumentFamilyBass, 6032},
          {msg::InstrumentFamilyStrings, 6040}}},
        {msg::InstrumentTabEnsemble,
         {{msg::InstrumentFamilyEnsemble, 6048}, {msg::InstrumentFamilyBrass, 6056}}},
        {msg::InstrumentTabReed, {{msg::InstrumentFamilyReed, 6064}, {msg::InstrumentFamilyPipe, 6072}}},
        {msg::InstrumentTabSynth,
         {{msg::InstrumentFamilyLead, 6080},
          {msg::InstrumentFamilyPad, 6088},
          {msg::InstrumentFamilyEffects, 6096}}},
        {msg::InstrumentTabOther,
         {{msg::InstrumentFamilyEthnic, 6104},
          {msg::InstrumentFamilyPercussive, 6112},
          {msg::InstrumentFamilySoundEffects, 6120}}},
    };
    return tabs;
}

} // namespace

// Keeps references to the caller's favourites array and UserDialogs, so both must outlive the
// dialog. It builds one page per tab, a favourites page, the selected-name row and the button row.
InstrumentDialog::InstrumentDialog(std::array<int, kFavouriteInstruments>& favourites, UserDialogs& ui,
                                   QWidget* parent)
    : QDialog(parent), m_slots(favourites), m_ui(ui) {
    setObjectName("GMForm");
    setWindowTitle(text(msg::InstrumentsCaption));
    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName("PageControl1");
    // The chosen tab's caption in bold.
    m_tabs->tabBar()->setStyleSheet("QTabBar::tab:selected { font-weight: bold; }");
    for (const Tab& tab : tabsOfFamilies()) {
        auto* page = new QWidget;
        auto* row = new QHBoxLayout(page);
        for (const Family& f : tab.families) {
            auto* column = new QVBoxLayout;
            column->addWidget(new QLabel(text(f.caption), page));
            auto* list = new QListWidget(page);
            // The object name is "family" plus firstString, for example "family6024".
            list->setObjectName(QString("family%1").arg(f.firstString));
            // For firstString 6024 the rows are messages 6025 to 6032, so row r stands for
            // instrument 6024-6000+r+1.
            for (int i = 1; i <= 8; ++i) list->addItem(ToQt(std::string(MessageText(f.firstString + i))));
            // Only the last family gets a ninth row, the text of message 6000+kSilentInstrument.
            // Clicking it passes index 8, which chooseFromFamily turns into 6120-6000+8+1 = 129.
            if (f.firstString == 6120)
                list->addItem(ToQt(std::string(MessageText(6000 + kSilentInstrument))));
            // The lambda carries the family's firstString as the key that chooseFromFamily
            // searches m_families for; the clicked item's row becomes the index.
            connect(list, &QListWidget::itemClicked, this,
                    [this, list, first = f.firstString](QListWidgetItem* item) {
                        chooseFromFamily(first, list->row(item));
                    });
            column->addWidget(list);
            row->addLayout(column);
            // m_families is the only registry of family lists; chooseFromFamily and clearFamilies
            // both walk it.
            m_families.emplace_back(f.firstString, list);
        }
        m_tabs->addTab(page, text(tab.caption));
    }
    auto* favPage = new QWidget;
    auto* favLayout = new QVBoxLayout(favPage);
    m_favourites = new QListWidget(favPage);
    m_favourites->setObjectName("lbFavourites");
    // The row is read at click time because chooseFromFamily and chooseFavourite reorder the list
    // between clicks.
    connect(m_favourites, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { chooseFavourite(m_favourites->row(item)); });
    favLayout->addWidget(m_favourites);
    m_tabs->addTab(favPage, text(msg::InstrumentTabFavourites));
    layout->addWidget(m_tabs);

    auto* selectedRow = new QHBoxLayout;
    auto* label = new QPushButton(text(msg::InstrumentSelected), this);
    label->setFlat(true);
    // The flat "selected" label acts exactly like the None button: it clears the choice but leaves
    // the favourites alone.
    connect(label, &QPushButton::clicked, this, [this] { chooseNone(); });
    selectedRow->addWidget(label);
    m_selected = new QLineEdit(this);
    m_selected->setObjectName("edSelected");
    m_selected->setReadOnly(true);
    selectedRow->addWidget(m_selected, 1);
    layout->addLayout(selectedRow);

    auto* buttons = new QHBoxLayout;
    auto* none = new QPushButton(text(msg::InstrumentNoneButton), this);
    none->setObjectName("bbNone");
    auto* ok = new QPushButton(text(msg::InstrumentOk), this);
    ok->setObjectName("bbOK");
    ok->setDefault(true);
    auto* abort = new QPushButton(text(msg::InstrumentAbort), this);
    abort->setObjectName("bbAbort");
    auto* explain = new QPushButton(text(msg::InstrumentExplain), this);
    connect(none, &QPushButton::clicked, this, [this] { chooseNone(); });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(abort, &QPushButton::clicked, this, &QDialog::reject);
    connect(explain, &QPushButton::clicked, this, [this] {
        m_ui.show(MsgKind::Information, std::string(MessageText(msg::InstrumentExplanation)));
    });
    for (QPushButton* b : {none, ok, abort, explain}) buttons->addWidget(b);
    layout->addLayout(buttons);
}

// Must run before exec. Without it m_choice stays 0 and the favourites list stays empty, so
// closing would zero every slot in done. Initial values outside 0..kSilentInstrument become 0.
void InstrumentDialog::start(int initial) {
    m_choice = (initial >= 0 && initial <= kSilentInstrument) ? initial : 0;
    m_favourites->clear();
    // Slots holding 0 or an out-of-range number are skipped, so the list can be shorter than
    // kFavouriteInstruments.
    for (int v : m_slots)
        if (v > 0 && v <= kSilentInstrument) m_favourites->addItem(bareName(v));
    // Passing nullptr clears the selection in every family list.
    clearFamilies(nullptr);
    showName(m_choice);
}

void InstrumentDialog::showName(int instrument) {
    m_selected->setText(bareName(instrument));
}

void InstrumentDialog::clearFamilies(QListWidget* except) {
    for (auto& [first, list] : m_families)
        if (list != except) list->clearSelection();
}

// Finds the list whose key matches firstString. An unknown family or an index outside the list
// leaves the choice and favourites unchanged. Example: firstString 6024 and index 2 give m_choice
// = 6024-6000+2+1 = 27.
void InstrumentDialog::chooseFromFamily(int firstString, int index) {
    QListWidget* list = nullptr;
    for (auto& [first, l] : m_families)
        if (first == firstString) list = l;
    if (!list || index < 0 || index >= list->count()) return;
    m_choice = firstString - 6000 + index + 1;
    QString name = bareName(m_choice);
    showName(m_choice);
    // Removes every row with the same name, scanning from the bottom so that takeItem does not
    // shift rows not yet checked. The name is then inserted on top, so re-choosing an instrument
    // moves it up instead of listing it twice.
    for (int r = m_favourites->count() - 1; r >= 0; --r)
        if (m_favourites->item(r)->text() == name) delete m_favourites->takeItem(r);
    m_favourites->insertItem(0, name);
    // Trims rows from the bottom until kFavouriteInstruments remain, so the least recently chosen
    // favourite falls off.
    while (m_favourites->count() > kFavouriteInstruments)
        delete m_favourites->takeItem(m_favourites->count() - 1);
    m_favourites->setCurrentRow(0);
    // Marks the clicked entry and clears every other family list, so at most one family row shows
    // as chosen.
    list->setCurrentRow(index);
    clearFamilies(list);
}

void InstrumentDialog::chooseFavourite(int row) {
    if (row < 0 || row >= m_favourites->count()) return;
    // Moves the clicked row to the top. The instrument number is recovered from the row's text, so
    // that text is the list's only record of the number.
    QListWidgetItem* item = m_favourites->takeItem(row);
    m_favourites->insertItem(0, item);
    m_favourites->setCurrentRow(0);
    clearFamilies(nullptr);
    m_choice = InstrumentNumber(item->text().toStdString());
    showName(m_choice);
}

void InstrumentDialog::chooseNone() {
    m_choice = 0;
    showName(0);
}

// Accepting with no instrument asks a Yes/No warning whose fallback is Yes. Any other answer
// returns without calling QDialog::done, so the dialog stays open. Rejecting never asks.
void InstrumentDialog::done(int result) {
    if (result == QDialog::Accepted && m_choice == 0 &&
        m_ui.ask(MsgKind::Warning, std::string(MessageText(msg::NoInstrumentChosen)), Buttons::YesNo,
                 Answer::Yes) != Answer::Yes)
        return;
    // Whichever way it closes, the favourites are what the list now shows.
    m_slots.fill(0);
    for (int r = 0; r < m_favourites->count() && r < kFavouriteInstruments; ++r)
        m_slots[static_cast<size_t>(r)] = InstrumentNumber(m_favourites->item(r)->text().toStdString());
    QDialog::done(result);
}

// Gives back the choice only on accept. The favourites array is rewritten by done in both cases.
std::optional<int> ChooseInstrument(int initial, std::array<int, kFavouriteInstruments>& favourites,
                                    UserDialogs& ui, QWidget* parent) {
    InstrumentDialog dialog(favourites, ui, parent);
    dialog.start(initial);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.choice();
}

// A current value outside 0..4 checks the first button. Radio buttons sharing one group box are
// auto-exclusive, so checking one unchecks the rest.
TemperamentDialog::TemperamentDialog(int current, UserDialogs& ui, QWidget* parent) : QDialog(parent) {
    setObjectName("TemperamentForm");
    setWindowTitle(text(msg::TemperamentCaption));
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(text(msg::TemperamentGroup), this);
    group->setObjectName("rgTemperament");
    auto* groupLayout = new QVBoxLayout(group);
    const int captions[5] = {msg::TemperamentEqual, msg::TemperamentPythagorean, msg::TemperamentJust,
                             msg::TemperamentMeantone, msg::TemperamentBagpipe};
    for (int i = 0; i < 5; ++i) {
        m_buttons[static_cast<size_t>(i)] = new QRadioButton(text(captions[i]), group);
        groupLayout->addWidget(m_buttons[static_cast<size_t>(i)]);
    }
    m_buttons[static_cast<size_t>((current >= 0 && current <= 4) ? current : 0)]->setChecked(true);
    layout->addWidget(group);
    auto* note = new QLabel(text(msg::TemperamentNote), this);
    note->setWordWrap(true);
    layout->addWidget(note);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(text(msg::InstrumentOk), this);
    ok->setDefault(true);
    auto* cancel = new QPushButton(text(msg::TemperamentCancel), this);
    auto* explain = new QPushButton(text(msg::TemperamentExplain), this);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(explain, &QPushButton::clicked, this,
            [&ui] { ui.show(MsgKind::Information, std::string(MessageText(msg::TemperamentExplanation))); });
    for (QPushButton* b : {ok, cancel, explain}) buttons->addWidget(b);
    layout->addLayout(buttons);
}

// Answers the index of the checked button in caption order, or 0 if none is checked.
int TemperamentDialog::temperament() const {
    for (int i = 0; i < 5; ++i)
        if (m_buttons[static_cast<size_t>(i)]->isChecked()) return i;
    return 0;
}

std::optional<int> ChooseTemperament(int current, UserDialogs& ui, QWidget* parent) {
    TemperamentDialog dialog(current, ui, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.temperament();
}

// All seven boxes start ticked, and m_boxes keeps them in display order, which setup depends on.
PipesDialog::PipesDialog(UserDialogs& ui, QWidget* parent) : QDialog(parent) {
    setObjectName("PipesForm");
    setWindowTitle(text(msg::PipesCaption));
    auto* layout = new QVBoxLayout(this);
    const int captions[7] = {msg::PipesGraceUp,    msg::PipesGraceBeams, msg::PipesMainDown,
                             msg::PipesImpliedKey, msg::PipesSound,      msg::PipesTuning,
                             msg::PipesTranspose};
    for (int i = 0; i < 7; ++i) {
        auto* b = new QCheckBox(text(captions[i]), this);
        b->setChecked(true);
        layout->addWidget(b);
        m_boxes[static_cast<size_t>(i)] = b;
    }
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(text(msg::PipesOk), this);
    ok->setDefault(true);
    auto* cancel = new QPushButton(text(msg::PipesCancel), this);
    auto* explain = new QPushButton(text(msg::TemperamentExplain), this);
    auto* remove = new QPushButton(text(msg::PipesRemove), this);
    remove->setObjectName("bbRemove");
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(explain, &QPushButton::clicked, this,
            [&ui] { ui.show(MsgKind::Information, std::string(MessageText(msg::PipesExplanation))); });
    connect(remove, &QPushButton::clicked, this, [this] { removeAll(); });
    for (QPushButton* b : {ok, cancel, explain, remove}) buttons->addWidget(b);
    layout->addLayout(buttons);
}

// Only unticks the boxes; the dialog stays open, and OK is still needed to take the emptied
// set-up.
void PipesDialog::removeAll() {
    for (QCheckBox* b : m_boxes) b->setChecked(false);
}

// Hands the seven ticks to FromBoxes by position in display order, so reordering the captions
// changes which setting each box controls.
PipeSetup PipesDialog::setup() const {
    auto on = [this](int i) { return m_boxes[static_cast<size_t>(i)]->isChecked(); };
    return PipeSetup::FromBoxes(on(0), on(1), on(2), on(3), on(4), on(5), on(6));
}

} // namespace nv
