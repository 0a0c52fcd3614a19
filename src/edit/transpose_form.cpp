/*
 * Builds the transpose dialog from message texts and turns its widgets into a TransposeSetup for
 * the transpose module. The distance spin box and the interval list are kept in step, and each
 * extent or clef click runs checkcombination() against the score. setup() reads every widget at
 * the moment it is called. The Do-it button hands that setup to DoTranspose, and the result
 * decides whether the dialog is accepted, rejected or kept open.
 */
#include "edit/transpose_form.h"

#include <algorithm>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "geometry/glyph_ink.h"
#include "model/score.h"
#include "model/strings.h"
#include "model/user_dialogs.h"
#include "transpose/transpose.h"

namespace nv::edit {

namespace {

// Message texts come back as UTF-8 byte views; the explicit length is passed because a view need
// not end with a null.
QString text(int id) {
    const std::string_view s = MessageText(id);
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Buttons get ids 0, 1, 2 in list order and the first is checked, so an id equals the item's place
// in the list, which setup() relies on; the list must not be empty.
QGroupBox* radioGroup(QWidget* parent, int caption, std::initializer_list<int> items, QButtonGroup* group) {
    auto* box = new QGroupBox(text(caption), parent);
    auto* layout = new QVBoxLayout(box);
    int id = 0;
    for (int item : items) {
        auto* radio = new QRadioButton(text(item), box);
        group->addButton(radio, id++);
        layout->addWidget(radio);
    }
    group->button(0)->setChecked(true);
    return box;
}

} // namespace

TransposeWindow::TransposeWindow(Score& score, int currentStave, TransposeHooks& hooks, UserDialogs& ui,
                                 QWidget* parent)
    : QDialog(parent), m_score(score), m_currentStave(currentStave), m_hooks(hooks), m_ui(ui) {
    setObjectName("TransposeWindow");
    setWindowTitle(text(msg::TxFormCaption));

    seDistance = new QSpinBox(this);
    seDistance->setObjectName("seDistance");
    seDistance->setRange(-24, 24);
    seDistance->setValue(0);
    auto* distanceLabel = new QLabel(text(msg::TxFormDistance), this);
    distanceLabel->setBuddy(seDistance);

    cbinterval = new QComboBox(this);
    cbinterval->setObjectName("cbinterval");
    cbinterval->addItems(text(msg::TxFormIntervals).split('\n'));
    cbinterval->setCurrentIndex(12); // "Unison"
    auto* intervalLabel = new QLabel(text(msg::TxFormInterval), this);
    intervalLabel->setBuddy(cbinterval);

    // The distance and the list follow each other: item 12 - distance.
    connect(seDistance, &QSpinBox::valueChanged, this, [this](int d) {
        // Distance 7 selects item 5 and -3 selects item 15; each handler writes only when the
        // other widget differs, so the pair settles after one round, and when 12 - d falls outside
        // the list the list keeps its item.
        if (cbinterval->currentIndex() != 12 - d && 12 - d >= 0 && 12 - d < cbinterval->count())
            cbinterval->setCurrentIndex(12 - d);
    });
    connect(cbinterval, &QComboBox::currentIndexChanged, this, [this](int i) {
        // Index -1, sent when the list is cleared, is ignored.
        if (i >= 0 && seDistance->value() != 12 - i) seDistance->setValue(12 - i);
    });

    rgextent = new QButtonGroup(this);
    rgextent->setObjectName("rgextent");
    QGroupBox* extentBox =
        radioGroup(this, msg::TxFormExtent,
                   {msg::TxFormExtentStave, msg::TxFormExtentScore, msg::TxFormExtentPosition}, rgextent);
    rgclef = new QButtonGroup(this);
    rgclef->setObjectName("rgclef");
    QGroupBox* clefBox = radioGroup(this, msg::TxFormClef,
                                    {msg::TxFormClefNone, msg::TxFormClefTreble, msg::TxFormClefBass,
                                     msg::TxFormClefAlto, msg::TxFormClefTenor},
                                    rgclef);
    connect(rgextent, &QButtonGroup::idClicked, this, [this](int) { checkcombination(false); });
    connect(rgclef, &QButtonGroup::idClicked, this, [this](int) { checkcombination(true); });

    cbstemchange = new QCheckBox(text(msg::TxFormStems), this);
    cbstemchange->setObjectName("cbstemchange");
    cbstemchange->setToolTip(text(msg::TxFormStemsHint));
    cbrespace = new QCheckBox(text(msg::TxFormRespace), this);
    cbrespace->setObjectName("cbrespace");
    // Respacing starts on; the stem option starts off.
    cbrespace->setChecked(true);

    bbDoIt = new QPushButton(text(msg::TxFormDoIt), this);
    bbDoIt->setObjectName("bbDoIt");
    bbDoIt->setDefault(true);
    BitBtn2 = new QPushButton(text(msg::TxFormCancel), this);
    BitBtn2->setObjectName("BitBtn2");
    connect(bbDoIt, &QPushButton::clicked, this, &TransposeWindow::doIt);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    auto* grid = new QGridLayout;
    grid->addWidget(distanceLabel, 0, 0);
    grid->addWidget(seDistance, 0, 1);
    grid->addWidget(new QLabel(text(msg::TxFormSemitones), this), 0, 2);
    grid->addWidget(intervalLabel, 1, 0);
    grid->addWidget(cbinterval, 1, 1, 1, 2);
    auto* groups = new QHBoxLayout;
    groups->addWidget(extentBox);
    groups->addWidget(clefBox);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bbDoIt);
    buttons->addWidget(BitBtn2);
    auto* main = new QVBoxLayout(this);
    main->addLayout(grid);
    main->addLayout(groups);
    main->addWidget(cbstemchange);
    main->addWidget(cbrespace);
    main->addLayout(buttons);
}

TransposeSetup TransposeWindow::setup() const {
    TransposeSetup s;
    s.distance = seDistance->value();
    // checkedId() is -1 with no button checked; max() turns that into extent 0, the first button,
    // Stave.
    s.extent = static_cast<TransposeExtent>(std::max(0, rgextent->checkedId()));
    const int clef = rgclef->checkedId();
    // None (0) or no selection (-1) both mean no clef change; Bass, item 2, asks for clef kind 1.
    s.clef = clef <= 0 ? kNoClefChange : clef - 1; // radio items 1..4 ask for clef kinds 0..3
    s.adjustStems = cbstemchange->isChecked();
    s.respace = cbrespace->isChecked();
    s.currentStave = m_currentStave;
    return s;
}

void TransposeWindow::checkcombination(bool clefChosen) {
    TransposeSetup s = setup();
    // A Position extent that the score check rejects is undone by selecting the first button,
    // Stave, both on screen and in the local setup.
    if (s.extent == TransposeExtent::Position && !CheckTransposeCombination(m_score, s, m_ui)) {
        rgextent->button(0)->setChecked(true);
        s.extent = TransposeExtent::Stave;
    }
    // Warns whenever a clef change is chosen together with an extent other than Stave, whether the
    // click was on a clef or an extent.
    if (s.clef != kNoClefChange && s.extent != TransposeExtent::Stave)
        m_ui.show(MsgKind::Warning, std::string(MessageText(msg::TxSureAllClefs)));
}

void TransposeWindow::doIt() {
    // The setup is read from the widgets at the moment of the click; Changed accepts the dialog
    // and Unchanged rejects it.
    switch (DoTranspose(m_score, setup(), m_ui, m_hooks, geometry::MusicMetrics())) {
    case TransposeResult::Changed:
        accept();
        break;
    case TransposeResult::NothingToDo:
        break; // the dialog stays open
    case TransposeResult::Unchanged:
        reject();
        break;
    }
}

} // namespace nv::edit
