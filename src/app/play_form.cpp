/*
 * Implements the floating play window. It builds its controls, fills them from Settings and the
 * score header each time it is shown, and writes them back before playing or saving. Playing runs
 * prepare, then remember, then Perform, which produces MIDI bytes and on-page cues; SoundOutput
 * plays the bytes and the same bytes go to a temporary file. A 15 ms timer then polls the
 * synthesiser's tick, walks the cues to emit playPosition, and calls endOfPlay once the
 * synthesiser stops. Save Midi uses the same prepare but has Perform write to a file the user
 * names.
 */
#include "app/play_form.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/shared_dialogs.h"
#include "app/sound_dialogs.h"
#include "io/safe_file.h"
#include "model/score.h"
#include "model/strings.h"
#include "model/user_dialogs.h"
#include "playback/midi_writer.h"
#include "playback/sound_output.h"
#include "playback/temperament.h"
#include "settings/settings.h"

namespace nv {

namespace {

// Turns a message id into a QString caption for a widget.
QString text(int id) {
    return ToQt(std::string(MessageText(id)));
}

// Tempo limits in the unit currently shown, used by both the slider and the spin box.
constexpr int kMinTempo = 30;
constexpr int kMaxTempo = 240;
constexpr int kPollMs = 15;
// Longest MIDI folder kept in settings; a longer one is stored as an empty string.
constexpr size_t kMaxFolder = 144;

// Reads the whole file into `bytes`. Returns false when the file cannot be opened, or when the
// stream is neither good nor at end of file.
bool readFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    bytes = s.str();
    return static_cast<bool>(in) || in.eof();
}

// The first time signature of stave 1: numerator and denominator, or nothing.
std::optional<std::pair<int, int>> firstTimeSignature(const Score& score) {
    // A score with no staves has no time signature.
    if (score.staves.Nstaves() < 1) return std::nullopt;
    const Stave& st = score.staves[1];
    // Scans stave 1's objects in order, capped at kSlots - 1; only the first time signature found
    // counts.
    for (int k = 1; k <= std::min<int>(st.Nobjec, kSlots - 1); ++k) {
        const ScoreObject& o = st.Objects[k];
        if (o.Type != ObjectType::Timesig) continue;
        if (o.timesig.Display == 1 || o.timesig.Display == 2) return std::pair{4, 4}; // common and cut time
        return std::pair{int{o.timesig.Numerator}, int{o.timesig.Denominator}};
    }
    return std::nullopt;
}

} // namespace

// A tool window that stays on top. build() must run before the timers are made, and
// rebuildInstruments(0) leaves "defined in stave" ticked until restore runs on show.
PlayWindow::PlayWindow(Settings& settings, UserDialogs& ui, SoundOutput* sound, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), m_settings(settings), m_ui(ui), m_sound(sound) {
    setObjectName("PlayForm");
    setWindowTitle(text(msg::PlayCaption));
    build();
    m_poll = new QTimer(this);
    connect(m_poll, &QTimer::timeout, this, [this] { poll(); });
    m_animation = new QTimer(this);
    auto* f2 = new QShortcut(QKeySequence(Qt::Key_F2), this);
    connect(f2, &QShortcut::activated, this, [this] { m_playing ? stop() : play(); });
    rebuildInstruments(0);
}

// Cuts any sound still playing and removes the temporary MIDI file.
PlayWindow::~PlayWindow() {
    if (m_playing && m_sound) m_sound->stop();
    deleteTemporaryFiles();
}

// Builds the top button row and the details panel (m_details), which setDetails hides, shows or
// animates. It then sets the initial tempo and range.
void PlayWindow::build() {
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    bbPlay = new QPushButton(text(msg::PlayButton), this);
    bbPlay->setObjectName("bbPlay");
    bbPlay->setDefault(true);
    bbstop = new QPushButton(text(msg::PlayStop), this);
    bbstop->setObjectName("bbstop");
    bbstop->setEnabled(false);
    bbexit = new QPushButton(text(msg::PlayClose), this);
    bbexit->setObjectName("bbexit");
    bbsavemidi = new QPushButton(text(msg::PlaySaveMidi), this);
    bbsavemidi->setObjectName("bbsavemidi");
    bbDetails = new QPushButton(text(msg::PlayLess), this);
    bbDetails->setObjectName("bbDetails");
    for (QPushButton* b : {bbPlay, bbstop, bbexit, bbsavemidi, bbDetails}) top->addWidget(b);
    layout->addLayout(top);
    connect(bbPlay, &QPushButton::clicked, this, [this] { play(); });
    connect(bbstop, &QPushButton::clicked, this, [this] { stop(); });
    connect(bbexit, &QPushButton::clicked, this, [this] { close(); });
    connect(bbsavemidi, &QPushButton::clicked, this, [this] { saveMidi(); });
    connect(bbDetails, &QPushButton::clicked, this, [this] { setDetails(!m_detailsExpanded, true); });

    m_details = new QWidget(this);
    m_details->setObjectName("panDetails");
    auto* details = new QVBoxLayout(m_details);
    details->setContentsMargins(0, 0, 0, 0);

    auto* tempoRow = new QHBoxLayout;
    auto* tempoLabel = new QLabel(text(msg::PlayTempo), m_details);
    tempoRow->addWidget(tempoLabel);
    tbTempo = new QSlider(Qt::Horizontal, m_details);
    tbTempo->setObjectName("tbTempo");
    tbTempo->setRange(kMinTempo, kMaxTempo);
    setempo = new QSpinBox(m_details);
    setempo->setObjectName("setempo");
    setempo->setRange(kMinTempo, kMaxTempo);
    tempoLabel->setBuddy(setempo);
    // Slider and spin box mirror each other. The loop ends because Qt's setValue emits nothing
    // when the value is unchanged.
    connect(tbTempo, &QSlider::valueChanged, setempo, &QSpinBox::setValue);
    connect(setempo, &QSpinBox::valueChanged, tbTempo, &QSlider::setValue);
    sbdottime = new QToolButton(m_details);
    sbdottime->setObjectName("sbdottime");
    sbdottime->setCheckable(true);
    sbdottime->setText(QString::fromUtf8("\u2669"));
    sbdottime->setToolTip(text(msg::PlayTempoUnitHint));
    connect(sbdottime, &QToolButton::toggled, this, [this](bool on) { tempoUnitSwitched(on); });
    labTempoUnit = new QLabel(text(msg::PlayCrotchets), m_details);
    tempoRow->addWidget(tbTempo, 1);
    tempoRow->addWidget(setempo);
    tempoRow->addWidget(sbdottime);
    tempoRow->addWidget(labTempoUnit);
    details->addLayout(tempoRow);

    auto* volumeRow = new QHBoxLayout;
    auto* volumeLabel = new QLabel(text(msg::PlayVolume), m_details);
    volumeRow->addWidget(volumeLabel);
    tbVolume = new QSlider(Qt::Horizontal, m_details);
    volumeLabel->setBuddy(tbVolume);
    tbVolume->setObjectName("tbVolume");
    // Nine volume positions, 0 to 8; VelocityOfPosition turns a position into a MIDI velocity.
    tbVolume->setRange(0, 8);
    tbVolume->setValue(8);
    tbVolume->setTickPosition(QSlider::TicksBelow);
    volumeRow->addWidget(tbVolume, 1);
    details->addLayout(volumeRow);

    auto* middle = new QHBoxLayout;
    auto* range = new QGroupBox(text(msg::PlayRange), m_details);
    range->setObjectName("gbRange");
    auto* rangeLayout = new QVBoxLayout(range);
    // Each range button, once ticked, re-enables or disables Repeats and stores the range in
    // settings.
    auto radio = [&](const char* name, int caption) {
        auto* b = new QRadioButton(text(caption), range);
        b->setObjectName(name);
        rangeLayout->addWidget(b);
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            if (!on) return;
            setRangeButtons();
            rememberRange();
        });
        return b;
    };
    rbOnestave = radio("rbOnestave", msg::PlayOneStave);
    rbbracedstaves = radio("rbbracedstaves", msg::PlayBracedStaves);
    rbThissystem = radio("rbThissystem", msg::PlayThisSystem);
    rbthispage = radio("rbthispage", msg::PlayThisPage);
    rbWholepiece = radio("rbWholepiece", msg::PlayWholePiece);
    cbcontinuing = new QCheckBox(text(msg::PlayContinuing), range);
    cbcontinuing->setObjectName("cbcontinuing");
    connect(cbcontinuing, &QCheckBox::toggled, this, [this] { rememberRange(); });
    cbrepeats = new QCheckBox(text(msg::PlayRepeats), range);
    cbrepeats->setObjectName("cbrepeats");
    rangeLayout->addWidget(cbcontinuing);
    rangeLayout->addWidget(cbrepeats);
    middle->addWidget(range);

    rgInstrument = new QGroupBox(text(msg::PlayInstrumentGroup), m_details);
    rgInstrument->setObjectName("rgInstrument");
    m_instrumentLayout = new QVBoxLayout(rgInstrument);
    middle->addWidget(rgInstrument, 1);
    details->addLayout(middle);

    auto* bottom = new QHBoxLayout;
    bbMore = new QPushButton(text(msg::PlayMoreSounds), m_details);
    bbMore->setObjectName("bbMore");
    connect(bbMore, &QPushButton::clicked, this, [this] { moreSounds(); });
    sbTemper = new QToolButton(m_details);
    sbTemper->setObjectName("sbTemper");
    sbTemper->setText(QString::fromUtf8("\u266F\u266D"));
    sbTemper->setToolTip(text(msg::PlayChooseTemperament));
    connect(sbTemper, &QToolButton::clicked, this, [this] { temperamentPressed(); });
    auto* proximityLabel = new QLabel(text(msg::PlayProximity), m_details);
    segranularity = new QSpinBox(m_details);
    segranularity->setObjectName("segranularity");
    // Proximity runs 0 to 40, the same bounds restore clamps the score header to.
    segranularity->setRange(0, 40);
    proximityLabel->setBuddy(segranularity);
    cbwithgrace = new QCheckBox(text(msg::PlayWithGrace), m_details);
    cbwithgrace->setObjectName("cbwithgrace");
    bottom->addWidget(bbMore);
    bottom->addWidget(sbTemper);
    bottom->addWidget(proximityLabel);
    bottom->addWidget(segranularity);
    bottom->addWidget(cbwithgrace);
    details->addLayout(bottom);
    layout->addWidget(m_details);

    // Set on the slider, the 120 reaches the spin box through the mirror connection.
    tbTempo->setValue(120);
    rbOnestave->setChecked(true);
    // Brings the Repeats box in line with the initially ticked range.
    setRangeButtons();
}

int PlayWindow::VelocityOfPosition(int position) {
    // Position 4 gives 64. Position 8 gives 128, which is capped to 127, the highest MIDI
    // velocity.
    return std::min(16 * std::clamp(position, 0, 8), 127);
}

int PlayWindow::PositionOfVelocity(int velocity) {
    // Clamps to 0..127, divides by 16.0 and passes the result to NearestInteger; velocity 64 gives
    // position 4.
    return static_cast<int>(NearestInteger(std::clamp(velocity, 0, 127) / 16.0));
}

bool PlayWindow::IsCompound(int numerator, int denominator) {
    // Nonzero multiples of 3 other than 3 (6, 9, 12) are compound whatever the denominator. 3 is
    // compound only over a denominator above 4: 3/8 is compound, 3/4 is not, and 0/x is not.
    return (numerator % 3 == 0 && numerator != 3 && numerator > 0) || (numerator == 3 && denominator > 4);
}

int PlayWindow::velocity() const {
    return VelocityOfPosition(tbVolume->value());
}

bool PlayWindow::dottedUnit() const {
    return sbdottime->isChecked();
}

int PlayWindow::crotchetTempo() const {
    // A dotted crotchet is 1.5 crotchets, using integer arithmetic: 80 dotted gives 120, and 81
    // gives 121.
    return dottedUnit() ? setempo->value() * 3 / 2 : setempo->value();
}

// Updates the unit label and button glyph. When the user toggles the unit, it also rescales the
// number so the speed stays the same: 120 crotchets becomes 80 dotted, and 80 dotted becomes 120.
void PlayWindow::tempoUnitSwitched(bool dotted) {
    labTempoUnit->setText(text(dotted ? msg::PlayDottedCrotchets : msg::PlayCrotchets));
    sbdottime->setText(QString::fromUtf8(dotted ? "\u2669." : "\u2669"));
    // restore sets the tempo itself after switching the unit, so no conversion is done here.
    if (m_switchingUnit) return;
    int v = setempo->value();
    // The spin box clamps the result to 30..240, so dotted 200 becomes 240 rather than 300.
    setempo->setValue(dotted ? v * 2 / 3 : v * 3 / 2);
}

int PlayWindow::rangeKind() const {
    if (rbbracedstaves->isChecked()) return BracedStaves;
    if (rbThissystem->isChecked()) return ThisSystem;
    if (rbthispage->isChecked()) return ThisPage;
    if (rbWholepiece->isChecked()) return WholePiece;
    // Nothing else ticked counts as One stave.
    return OneStave;
}

void PlayWindow::setRangeButtons() {
    int kind = rangeKind();
    // Repeats are offered only for This page and Whole piece. prepare ignores a box that is ticked
    // but disabled.
    cbrepeats->setEnabled(kind == ThisPage || kind == WholePiece);
}

void PlayWindow::rememberRange() {
    // Stores the range kind k as k, or as k + 10 with Continuing ticked; restore keeps only `what
    // % 10`.
    m_settings.sound.what = rangeKind() + (cbcontinuing->isChecked() ? 10 : 0);
    m_settings.sound.continuing = cbcontinuing->isChecked();
}

// Replaces every instrument button. Instrument 0 ("defined in stave") comes first, then each
// favourite in 1..kSilentInstrument. The button whose instrument equals `select` is ticked.
void PlayWindow::rebuildInstruments(int select) {
    for (auto& [instrument, button] : m_instrumentButtons) delete button;
    m_instrumentButtons.clear();
    auto add = [this](int instrument, const QString& caption) {
        auto* b = new QRadioButton(caption, rgInstrument);
        b->setObjectName(QString("rbInstrument%1").arg(instrument));
        m_instrumentLayout->addWidget(b);
        m_instrumentButtons.emplace_back(instrument, b);
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            // Ticking any button drops an instrument chosen from the dialog, so chosenInstrument
            // returns the button's instrument.
            if (on) m_otherChoice = 0;
        });
    };
    add(0, text(msg::PlayDefinedInStave));
    for (int i = 0; i < 4; ++i) {
        int v = m_settings.sound.favourites[static_cast<size_t>(i)];
        if (v > 0 && v <= kSilentInstrument) add(v, ToQt(InstrumentName(v)));
    }
    bool found = false;
    for (auto& [instrument, button] : m_instrumentButtons)
        if (instrument == select && !found) {
            button->setChecked(true);
            found = true;
        }
    if (!found) {
        // An instrument no button shows still plays; no button is ticked.
        m_otherChoice = select;
        for (auto& [instrument, button] : m_instrumentButtons) {
            // An auto-exclusive radio button cannot be unticked directly, so exclusivity is
            // switched off around setChecked(false).
            button->setAutoExclusive(false);
            button->setChecked(false);
            button->setAutoExclusive(true);
        }
    }
}

// The ticked button's instrument, otherwise m_otherChoice; 0 means each stave plays its own
// instrument.
int PlayWindow::chosenInstrument() const {
    for (const auto& [instrument, button] : m_instrumentButtons)
        if (button->isChecked()) return instrument;
    return m_otherChoice;
}

// Opens the instrument dialog on the current choice. Cancel changes nothing. A positive choice
// becomes lastpatch, and the buttons are rebuilt from the favourites with the choice ticked, or
// held in m_otherChoice if no button shows it.
void PlayWindow::moreSounds() {
    std::optional<int> chosen = ChooseInstrument(chosenInstrument(), m_settings.sound.favourites, m_ui, this);
    if (!chosen) return;
    if (*chosen > 0) m_settings.sound.lastpatch = *chosen;
    rebuildInstruments(*chosen);
}

// With Ctrl held, plays a temperament sample instead of opening the temperament chooser.
void PlayWindow::temperamentPressed() {
    PlayTarget t = m_target ? m_target() : PlayTarget{};
    if (QGuiApplication::keyboardModifiers() & Qt::ControlModifier) {
        // The sample of a tempered and a just third, played like a performance.
        if (m_playing) stop();
        std::string error;
        std::string file = NewTemperamentSampleFile(error);
        std::string bytes;
        // Instrument 0 means "as in stave", which a sample has not got, so at least instrument 1
        // is used.
        bool ok = !file.empty() && WriteTemperamentSample(file, std::max(chosenInstrument(), 1), error) &&
                  readFile(file, bytes);
        // A missing synthesiser is reported only after the sample file was written and read, so
        // the file is then removed.
        if (ok && !m_sound) error = std::string(MessageText(msg::NoSoundFont));
        ok = ok && m_sound && m_sound->play(bytes, error);
        if (!ok) {
            if (!file.empty()) std::remove(file.c_str());
            if (!error.empty()) m_ui.show(MsgKind::Error, error);
            return;
        }
        // Sets the same playing state as play(). With no cues, poll emits no positions, and
        // m_multiStave false means endOfPlay shows no message.
        m_tempFile = file;
        m_cues.clear();
        m_playing = true;
        m_multiStave = false;
        bbPlay->setEnabled(false);
        bbstop->setEnabled(true);
        m_poll->start(kPollMs);
        return;
    }
    // The chooser starts from the score's temperament, or from the settings when no score is open.
    // The choice is stored in both places.
    int current = t.score ? t.score->header.Temperament : m_settings.sound.temperament;
    std::optional<int> chosen = ChooseTemperament(current, m_ui, this);
    if (!chosen) return;
    m_settings.sound.temperament = *chosen;
    if (t.score) t.score->header.Temperament = static_cast<uint8_t>(*chosen);
}

// Fills the controls from settings and the target score header; showEvent calls it whenever the
// window appears while idle.
void PlayWindow::restore() {
    const Settings::Sound& s = m_settings.sound;
    tbVolume->setValue(PositionOfVelocity(s.volume));
    // An instrument of this window plays only when one was chosen here last time.
    bool override = !s.stave && s.usestave;
    // With the override, lastpatch is clamped into the instrument range; without it, 0 ticks
    // "defined in stave".
    rebuildInstruments(override ? std::clamp(s.lastpatch, 0, kSilentInstrument) : 0);
    // Only the units digit holds the range kind; Continuing is always cleared on show.
    int kind = std::clamp(s.what % 10, 0, 4);
    QRadioButton* buttons[5] = {rbOnestave, rbbracedstaves, rbThissystem, rbthispage, rbWholepiece};
    buttons[kind]->setChecked(true);
    cbcontinuing->setChecked(false);
    setRangeButtons();

    PlayTarget t = m_target ? m_target() : PlayTarget{};
    // 120 crotchets is used when no score is open.
    int tempo = 120;
    bool compound = false;
    if (t.score) {
        tempo = t.score->header.Tempo;
        if (auto ts = firstTimeSignature(*t.score)) compound = IsCompound(ts->first, ts->second);
        segranularity->setValue(std::clamp<int>(t.score->header.Granularity, 0, 40));
        cbwithgrace->setChecked(t.score->header.WithGrace);
    }
    m_switchingUnit = true; // the remembered tempo is set below, in the unit shown
    sbdottime->setChecked(compound);
    tempoUnitSwitched(compound);
    m_switchingUnit = false;
    // The header tempo is in crotchets. For compound time it is shown in dotted crotchets, so 120
    // shows as 80, then is clamped to 30..240.
    setempo->setValue(std::clamp(compound ? tempo * 2 / 3 : tempo, kMinTempo, kMaxTempo));
    setDetails(m_settings.playmenuFull, false);
}

// Copies the controls into settings and the score header; play and saveMidi call it before
// performing.
void PlayWindow::remember() {
    m_settings.sound.volume = velocity();
    m_settings.sound.stave = chosenInstrument() == 0;
    // stave and usestave are always opposite; lastpatch changes only for a positive instrument.
    m_settings.sound.usestave = chosenInstrument() != 0; // the override is in use
    if (chosenInstrument() > 0) m_settings.sound.lastpatch = chosenInstrument();
    rememberRange();
    PlayTarget t = m_target ? m_target() : PlayTarget{};
    if (t.score) {
        // Stored in crotchets whatever unit is shown, which is what restore's 2/3 conversion
        // expects.
        t.score->header.Tempo = static_cast<uint16_t>(crotchetTempo());
        t.score->header.Granularity = static_cast<uint8_t>(segranularity->value());
        t.score->header.WithGrace = cbwithgrace->isChecked();
    }
}

// Turns the ticked range into a first and last stave plus the playing options. Returns false only
// when the score has no staves.
bool PlayWindow::prepare(PerformInput& in, const PlayTarget& t) {
    const StaveTable& staves = t.score->staves;
    const int n = staves.Nstaves();
    if (n < 1) return false;
    // A current stave out of range is clamped into 1..n.
    const int cur = std::clamp(t.currentStave, 1, n);
    const int kind = rangeKind();
    StaveTable::Range r{cur, cur};
    switch (kind) {
    case BracedStaves:
        r = staves.BraceGroupOf(cur);
        break;
    case ThisSystem:
        r = staves.SystemOf(cur);
        break;
    // Starts at the system of the first stave on the page shown. If no stave has that page number,
    // it uses the current stave's system.
    case ThisPage: {
        int first = cur;
        for (int s = 1; s <= n; ++s)
            if (staves[s].PageNum == t.pageShown) {
                first = s;
                break;
            }
        r = staves.SystemOf(first);
        break;
    }
    case WholePiece:
        // Whole piece starts at the first system; toEnd below makes the performance go on to the
        // end.
        r = staves.SystemOf(1);
        break;
    default:
        break;
    }
    in.firstStave = r.first;
    in.lastStave = r.last;
    in.rangeKind = kind;
    in.volume = velocity();
    in.tempo = crotchetTempo();
    in.instrument = chosenInstrument();
    in.toEnd = cbcontinuing->isChecked() || kind == WholePiece;
    in.withRepeats = cbrepeats->isChecked() && cbrepeats->isEnabled();
    in.withGrace = cbwithgrace->isChecked();
    in.proximity = segranularity->value();
    // Read by endOfPlay to decide whether to show the message after a natural end.
    m_multiStave = r.last > r.first;
    return true;
}

// Pressed while playing, Play acts as Stop. Otherwise it disables Play and collapses the details
// for the length of play; `fail` undoes both and removes the temporary file.
void PlayWindow::play() {
    if (m_playing) {
        stop();
        return;
    }
    PlayTarget t = m_target ? m_target() : PlayTarget{};
    if (!t.score) return;
    bbPlay->setEnabled(false);
    bbexit->setAutoDefault(false);
    m_expandAfterPlay = m_detailsExpanded;
    if (m_detailsExpanded) setDetails(false, true);
    auto fail = [this](const std::string& error) {
        if (!error.empty()) m_ui.show(MsgKind::Error, error);
        deleteTemporaryFiles();
        bbPlay->setEnabled(true);
        if (m_expandAfterPlay) setDetails(true, true);
        m_expandAfterPlay = false;
    };

    PerformInput in;
    if (!prepare(in, t)) return fail({});
    remember();
    std::string error;
    // The temporary file is named before performing, so a naming failure stops play early with its
    // own message.
    m_tempFile = NewPlaybackFile(error);
    if (m_tempFile.empty()) return fail(Message(msg::MidiWriteFailed, "NVP*.mid", error));
    std::string bytes;
    // Perform writes the MIDI into `bytes` and collects the cues rather than writing a file.
    in.midiBytes = &bytes;
    in.withCues = true;
    in.eventsOnly = true;
    PerformSettings settings;
    settings.defaultInstrument = m_settings.options.instrument;
    Performance performance;
    if (!Perform(*t.score, in, m_ui, performance, settings)) return fail({}); // it has said why
    m_cues = std::move(performance.cues);
    // The cues are moved out, and the rest of the performance is released before play starts.
    performance = Performance{};
    if (!m_sound) return fail(std::string(MessageText(msg::NoSoundFont)));
    if (!m_sound->play(bytes, error)) return fail(error);
    // The file of what plays is written while the first notes sound.
    if (WriteError e = WriteOutputFile(m_tempFile, bytes))
        m_ui.show(MsgKind::Warning, OutputErrorMessage(m_tempFile, e));
    m_playing = true;
    // Starts the cue walk from the beginning; -1 makes the first tick read count as new.
    m_nextCue = 0;
    m_lastTick = -1;
    bbstop->setEnabled(true);
    m_poll->start(kPollMs);
}

// Runs every 15 ms while playing. It ends play naturally once the synthesiser stops, and otherwise
// emits the position of the latest cue passed.
void PlayWindow::poll() {
    if (!m_playing) {
        m_poll->stop();
        return;
    }
    if (!m_sound || !m_sound->playing()) {
        endOfPlay(false);
        return;
    }
    int64_t tick = m_sound->tick();
    // A negative or unchanged tick has nothing new to show.
    if (tick < 0 || tick == m_lastTick) return;
    m_lastTick = tick;
    const std::vector<PlayCue>& cues = m_cues;
    size_t before = m_nextCue;
    while (m_nextCue < cues.size() && cues[m_nextCue].tick <= tick) ++m_nextCue;
    if (m_nextCue != before && m_nextCue > 0) {
        const PlayCue& c = cues[m_nextCue - 1];
        emit playPosition(c.stave, c.x);
    }
}

// Does nothing when idle, so hideEvent and closeEvent can call it at any time.
void PlayWindow::stop() {
    if (!m_playing) return;
    endOfPlay(true);
}

// Shared end of play for Stop (aborted) and for the synthesiser finishing. It resets the buttons,
// removes the temporary file and re-expands the details if play collapsed them.
void PlayWindow::endOfPlay(bool aborted) {
    m_poll->stop();
    // A natural end lets the last notes ring out; Stop cuts them.
    if (m_sound) m_sound->stop(aborted);
    m_playing = false;
    bbstop->setEnabled(false);
    bbPlay->setEnabled(true);
    bbexit->setAutoDefault(true);
    deleteTemporaryFiles();
    if (m_expandAfterPlay) setDetails(true, true);
    m_expandAfterPlay = false;
    emit playingEnded(aborted);
    if (!aborted && m_multiStave) m_ui.suppressible(msg::PlaybackAsExpected, 5, false, false);
}

// Clears the name after removing the file, so a second call does nothing.
void PlayWindow::deleteTemporaryFiles() {
    if (m_tempFile.empty()) return;
    std::remove(m_tempFile.c_str());
    m_tempFile.clear();
}

// A hidden window is only shown; showEvent then restores the controls, and the next command plays.
void PlayWindow::playCommand() {
    if (!isVisible()) {
        showForm();
        return;
    }
    if (m_playing)
        stop();
    else
        play();
}

void PlayWindow::playRange(int kind) {
    if (!isVisible()) showForm();
    if (m_playing) stop();
    QRadioButton* buttons[5] = {rbOnestave, rbbracedstaves, rbThissystem, rbthispage, rbWholepiece};
    // Ticking a range button also stores it in settings. Continuing is ticked only for Whole piece
    // and cleared for every other kind.
    buttons[std::clamp(kind, 0, 4)]->setChecked(true);
    cbcontinuing->setChecked(kind == WholePiece);
    play();
}

// Placed at the top right of the primary screen's free area only the first time; later shows keep
// wherever the user moved it.
void PlayWindow::showForm() {
    if (!m_placed) {
        m_placed = true;
        adjustSize();
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect area = screen->availableGeometry();
            move(area.right() - frameGeometry().width(), area.top());
        }
    }
    show();
    raise();
}

void PlayWindow::saveMidi() {
    PlayTarget t = m_target ? m_target() : PlayTarget{};
    if (!t.score) return;
    const int kind = rangeKind();
    // Counts as the whole piece only for Whole piece, or for This system or This page with
    // Continuing ticked. Any other range asks first, with Abort as the default.
    const bool whole =
        kind == WholePiece || ((kind == ThisSystem || kind == ThisPage) && cbcontinuing->isChecked());
    if (!whole && m_ui.ask(MsgKind::Confirmation, std::string(MessageText(msg::SaveMidiNotWhole)),
                           Buttons::YesAbort, Answer::Abort) != Answer::Yes)
        return;
    PerformInput in;
    if (!prepare(in, t)) return;
    remember();
    QString folder = ToQt(m_settings.startup.midiDirectory);
    QString proposed = "NONAME";
    // Proposes the score file's name without its folder and extension, or NONAME when the score
    // has none.
    if (!t.fileName.empty()) proposed = ToQt(std::filesystem::path(t.fileName).stem().string());
    QString name;
    if (m_askSaveName) {
        name = m_askSaveName(folder, proposed);
    } else {
        QFileDialog dialog(this, text(msg::SaveMidiTitle), folder, text(msg::SaveMidiFilter));
        dialog.setObjectName("MIDISaveDialog");
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix("MID");
        dialog.selectFile(proposed);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            name = dialog.selectedFiles().first();
        // The folder the dialog ended in is kept even when the user cancels.
        folder = dialog.directory().absolutePath();
    }
    // A chosen file's own folder takes precedence over the dialog's folder.
    if (!name.isEmpty()) folder = ToQt(std::filesystem::path(name.toStdString()).parent_path().string());
    std::string f = folder.toStdString();
    m_settings.startup.midiDirectory = f.size() <= kMaxFolder ? f : std::string();
    if (name.isEmpty()) return;
    in.fileName = name.toStdString();
    // Perform writes to `in.fileName` this time, with the output aligned to a bar.
    in.alignToBar = true;
    in.eventsOnly = true;
    PerformSettings settings;
    settings.defaultInstrument = m_settings.options.instrument;
    Performance performance;
    Perform(*t.score, in, m_ui, performance, settings);
}

// Shows or hides the details panel and stores the state in settings. Any running animation is
// stopped and disconnected first, so only the newest target is pursued.
void PlayWindow::setDetails(bool expanded, bool animate) {
    m_detailsExpanded = expanded;
    m_settings.playmenuFull = expanded;
    bbDetails->setText(text(expanded ? msg::PlayLess : msg::PlayMore));
    m_animation->stop();
    m_animation->disconnect();
    // The step per tick comes from the options, with a minimum of 1 pixel.
    const int step = std::max(1, m_settings.options.expandspeed);
    // Expanding shows the panel before animating, so it is visible while the window grows.
    if (expanded) m_details->show();
    if (!animate || !isVisible()) {
        m_details->setVisible(expanded);
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
        adjustSize();
        return;
    }
    // The window grows or shrinks a few pixels at a time.
    const int collapsed = bbDetails->geometry().bottom() + layout()->contentsMargins().bottom() + 1;
    const int full = collapsed + m_details->sizeHint().height() + layout()->spacing();
    const int target = expanded ? full : collapsed;
    connect(m_animation, &QTimer::timeout, this, [this, target, step, expanded] {
        int h = height();
        int next = h < target ? std::min(h + step, target) : std::max(h - step, target);
        // The height is fixed during the animation and released once the target is reached, so the
        // layout can size the window again.
        setFixedHeight(next);
        if (next == target) {
            m_animation->stop();
            m_details->setVisible(expanded);
            setMinimumHeight(0);
            setMaximumHeight(QWIDGETSIZE_MAX);
            adjustSize();
        }
    });
    m_animation->start(5);
}

// Showing the window while music plays leaves the controls as they are.
void PlayWindow::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (!m_playing) restore();
}

// Hiding stops play and keeps the instrument choice and Continuing. Volume and the score header
// are left unchanged.
void PlayWindow::hideEvent(QHideEvent* e) {
    stop();
    m_settings.sound.stave = chosenInstrument() == 0;
    m_settings.sound.usestave = chosenInstrument() != 0;
    if (chosenInstrument() > 0) m_settings.sound.lastpatch = chosenInstrument();
    m_settings.sound.continuing = cbcontinuing->isChecked();
    QWidget::hideEvent(e);
}

// Closing only hides the window; the event is ignored, so the widget and its state live on.
void PlayWindow::closeEvent(QCloseEvent* e) {
    rememberRange();
    stop();
    hide();
    e->ignore();
}

} // namespace nv
