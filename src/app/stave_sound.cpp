/*
 * A page of the stave attribute dialog that edits a stave's transposition and its two instruments
 * (all notes, and stems-down). load copies values out of a Stave and store writes them back. In
 * between, the instrument buttons run a chooser and update m_up and m_down. Every user edit emits
 * changed, but load emits nothing.
 */
#include "app/stave_sound.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/shared_dialogs.h"
#include "app/sound_dialogs.h"
#include "model/stave.h"
#include "model/strings.h"
#include "model/user_dialogs.h"
#include "playback/temperament.h"

namespace nv {

namespace {

QString text(int id) {
    return ToQt(std::string(MessageText(id)));
}

// Only 1..kSilentInstrument count as instruments; 0 and anything outside that range are treated as
// unallocated.
bool known(int instrument) {
    return instrument >= 1 && instrument <= kSilentInstrument;
}

} // namespace

StaveSoundPage::StaveSoundPage(std::array<int, kFavouriteInstruments>& favourites, UserDialogs& ui,
                               QWidget* parent)
    : QWidget(parent), m_favourites(favourites), m_ui(ui) {
    setObjectName("StaveSoundPage");
    auto* outer = new QVBoxLayout(this);
    auto* group = new QGroupBox(text(msg::StaveSoundGroup), this);
    auto* grid = new QGridLayout(group);
    auto* label = new QLabel(text(msg::StaveTransposeBy), group);
    m_transpose = new QSpinBox(group);
    m_transpose->setObjectName("seTranspose");
    // The ±24 semitone range keeps every value within the int8_t that store casts it to.
    m_transpose->setRange(-24, 24);
    label->setBuddy(m_transpose);
    grid->addWidget(label, 0, 0);
    grid->addWidget(m_transpose, 0, 1);
    grid->addWidget(new QLabel(text(msg::StaveSemitones), group), 0, 2);
    auto* up = new QPushButton(text(msg::StaveOctaveUp), group);
    up->setObjectName("bbOctaveUp");
    auto* down = new QPushButton(text(msg::StaveOctaveDown), group);
    down->setObjectName("bbOctaveDown");
    grid->addWidget(up, 1, 1);
    grid->addWidget(down, 1, 2);
    grid->addWidget(new QLabel(text(msg::StaveInstrumentAll), group), 2, 0);
    m_allButton = new QPushButton(group);
    m_allButton->setObjectName("bbInstrumentAll");
    grid->addWidget(m_allButton, 2, 1, 1, 2);
    grid->addWidget(new QLabel(text(msg::StaveInstrumentStemsDown), group), 3, 0);
    m_downButton = new QPushButton(group);
    m_downButton->setObjectName("bbInstrumentDown");
    grid->addWidget(m_downButton, 3, 1, 1, 2);
    outer->addWidget(group);

    // The octave buttons set the transposition; they do not add to it.
    connect(up, &QPushButton::clicked, this, [this] { m_transpose->setValue(12); });
    connect(down, &QPushButton::clicked, this, [this] { m_transpose->setValue(-12); });
    // Octave buttons reach changed through this connection too. setValue emits valueChanged only
    // when the value differs, so pressing Octave Up twice emits changed once.
    connect(m_transpose, &QSpinBox::valueChanged, this, [this] { emit changed(); });
    connect(m_allButton, &QPushButton::clicked, this, [this] { chooseAll(); });
    connect(m_downButton, &QPushButton::clicked, this, [this] { chooseStemsDown(); });
    showNames();
}

void StaveSoundPage::load(const Stave& stave, bool twoParts) {
    // Unknown instrument numbers on the stave read as 0, which shows the not-allocated caption.
    m_up = known(stave.InstrumentUp) ? stave.InstrumentUp : 0;
    m_down = known(stave.InstrumentDown) ? stave.InstrumentDown : 0;
    m_twoParts = twoParts;
    // Blocks valueChanged while the stave's transposition is set, so loading does not emit
    // changed; the blocker releases when load returns.
    QSignalBlocker quiet(m_transpose);
    m_transpose->setValue(stave.Transpose);
    showNames();
}

void StaveSoundPage::store(Stave& stave) const {
    stave.Transpose = static_cast<int8_t>(m_transpose->value());
    stave.InstrumentUp = static_cast<uint8_t>(m_up);
    stave.InstrumentDown = static_cast<uint8_t>(m_down);
}

int StaveSoundPage::transpose() const {
    return m_transpose->value();
}

void StaveSoundPage::showNames() {
    // A known instrument shows its name followed by "...", hinting that the button opens a
    // chooser; anything else shows the not-allocated message.
    auto caption = [](int instrument) {
        return known(instrument) ? ToQt(InstrumentName(instrument)) + "..." : text(msg::StaveNotAllocated);
    };
    m_allButton->setText(caption(m_up));
    m_downButton->setText(caption(m_down));
}

// A chooser installed by setChooser replaces the dialog. Otherwise an unknown initial value opens
// the dialog with 0.
std::optional<int> StaveSoundPage::choose(int initial) {
    if (m_choose) return m_choose(initial);
    return ChooseInstrument(known(initial) ? initial : 0, m_favourites, m_ui, this);
}

// Abandoning leaves both instruments alone. A choice sets the stems-down instrument too, so the
// stave becomes one sound.
void StaveSoundPage::chooseAll() {
    std::optional<int> c = choose(m_up);
    if (!c) return;
    m_up = m_down = *c;
    showNames();
    emit changed();
}

void StaveSoundPage::chooseStemsDown() {
    std::optional<int> c = choose(m_down);
    if (!c) return;
    bool take = true;
    // On a stave without two parts, a stems-down instrument different from m_up needs a Yes, whose
    // fallback is No. If the answer is not Yes, m_down keeps its old value, though changed is
    // still emitted.
    if (!m_twoParts && *c != m_up)
        take = m_ui.ask(MsgKind::Confirmation, Message(msg::OnlyOnePart, InstrumentName(*c)), Buttons::YesNo,
                        Answer::No) == Answer::Yes;
    if (take) m_down = *c;
    // Stems-down may not stay unallocated while the main instrument is set. Example: m_up 41 and a
    // choice of 0 that is taken give m_down 0, then a warning and m_down = 41.
    if (m_down == 0 && m_up != 0) {
        m_ui.show(MsgKind::Warning, Message(msg::UnallocatedStemsDown, InstrumentName(m_up)));
        m_down = m_up;
    }
    showNames();
    emit changed();
}

} // namespace nv
