/*
 * Connects the main window's sound side to whichever score window is attached. The constructor
 * builds the play window and gives it a target callback that reads the attached window's score,
 * current stave, page shown and file name. It also routes the play window's position signals back
 * to that score window. attach() installs command() as the score window's command hook, so play,
 * pipe formatting and audio export acts reach this object. exportAudio() performs the whole piece
 * into MIDI bytes and renders them into a sound file with a sound font.
 */
#include "app/playback_controls.h"

#include <cmath>
#include <filesystem>

#include <QApplication>
#include <QCursor>
#include <QFileDialog>

#include "app/play_form.h"
#include "app/shared_dialogs.h"
#include "app/sound_dialogs.h"
#include "edit/score_window.h"
#include "editcore/commands/score_setup.h"
#include "io/safe_file.h"
#include "model/score.h"
#include "model/strings.h"
#include "model/user_dialogs.h"
#include "playback/midi_writer.h"
#include "playback/pipe_music.h"
#include "settings/settings.h"
#ifdef NOTAVEL_WITH_SOUND
#include "playback/audio_render.h"
#include "playback/player.h"
#endif

namespace nv {

namespace {

// Looks up a message by its number and converts its UTF-8 text for Qt widgets.
QString text(int id) {
    return ToQt(std::string(MessageText(id)));
}

} // namespace

// The settings are not read; a build without NOTAVEL_WITH_SOUND answers null, which the
// constructor accepts as having no synthesiser.
std::unique_ptr<SoundOutput> PlaybackControls::MakeSound(const Settings&) {
#ifdef NOTAVEL_WITH_SOUND
    return std::make_unique<Player>();
#else
    return nullptr;
#endif
}

PlaybackControls::PlaybackControls(Settings& settings, UserDialogs& ui, std::unique_ptr<SoundOutput> sound,
                                   QWidget* window)
    : QObject(window), m_settings(settings), m_ui(ui), m_sound(std::move(sound)), m_window(window) {
    // Play files left behind by a run that ended without cleaning up.
    RemoveStalePlaybackFiles();
    // The play window gets a raw pointer to the synthesiser, so m_sound must outlive the form; the
    // destructor deletes the form first for this reason.
    m_form = new PlayWindow(settings, ui, m_sound.get(), window);
    // The target is built afresh each time the play window asks, so it always follows the
    // currently attached score window; with none attached the answer is a default PlayTarget.
    m_form->setTarget([this] {
        PlayTarget t;
        if (!m_child) return t;
        t.score = m_child->controller().score();
        t.currentStave = m_child->controller().state().CurrentStave;
        t.pageShown = m_child->controller().Snapshot().currentPage;
        t.fileName = m_child->controller().state().FileName;
        return t;
    });
    // Position reports and the end of playing are dropped when no score window is attached, for
    // example after attach(nullptr).
    connect(m_form, &PlayWindow::playPosition, this, [this](int stave, int x) {
        if (m_child) m_child->showPlayPosition(stave, x);
    });
    connect(m_form, &PlayWindow::playingEnded, this, [this] {
        if (m_child) m_child->clearPlayPosition();
    });
}

// m_sound is a member, so it is destroyed only after this body has deleted the form.
PlaybackControls::~PlaybackControls() {
    // The window plays through the synthesiser this object owns: it goes first.
    delete m_form;
}

// A new score window replaces the old one without hiding the form; only a detach hides it.
void PlaybackControls::attach(edit::ScoreWindow* child) {
    if (!child && m_form) m_form->hide(); // the score goes: so does what plays it
    m_child = child;
    // The returned bool tells the score window whether the act was handled here.
    if (child) child->setCommandHook([this](editcore::Act act) { return command(act); });
}

bool PlaybackControls::command(editcore::Act act) {
    using editcore::Act;
    // The synthesiser loads when playing is first asked for: the play window opening starts it,
    // so the sound font is ready by the time its Play button is pressed.
    if (m_sound && (act == Act::Play || act == Act::PlayStave || act == Act::PlaySystem ||
                    act == Act::PlayPage || act == Act::PlayAll))
        m_sound->prepare();
    // Each play act goes to the play window, and OneStave, ThisSystem, ThisPage and WholePiece
    // choose the range; any act not listed returns false and is left to the caller.
    switch (act) {
    case Act::Play:
        m_form->playCommand();
        return true;
    case Act::PlayStave:
        m_form->playRange(OneStave);
        return true;
    case Act::PlaySystem:
        m_form->playRange(ThisSystem);
        return true;
    case Act::PlayPage:
        m_form->playRange(ThisPage);
        return true;
    case Act::PlayAll:
        m_form->playRange(WholePiece);
        return true;
    case Act::FormatGHB:
        formatForGhb();
        return true;
    case Act::ExportAudio:
        exportAudio();
        return true;
    default:
        return false;
    }
}

// Does nothing without an attached score. Once the pipes dialog is accepted, the formatting runs
// through the score window's runCommand and the page is redrawn. The score header's temperament is
// then copied into the sound settings.
void PlaybackControls::formatForGhb() {
    if (!m_child || !m_child->controller().score()) return;
    PipesDialog dialog(m_ui, m_window);
    if (dialog.exec() != QDialog::Accepted) return;
    PipeSetup setup = dialog.setup();
    m_child->runCommand([&](editcore::EditContext& ctx) { editcore::cmd::formatForPipes(ctx, setup); });
    m_child->redraw();
    m_settings.sound.temperament = m_child->controller().score()->header.Temperament;
}

void PlaybackControls::exportAudio() {
#ifdef NOTAVEL_WITH_SOUND
    if (!m_child || !m_child->controller().score()) return;
    Score& score = *m_child->controller().score();
    std::string fileName = m_child->controller().state().FileName;
    // The proposed name is the score file's stem, so /music/reel.nvl proposes reel; an unsaved
    // score proposes NONAME.
    QString proposed = fileName.empty() ? "NONAME" : ToQt(std::filesystem::path(fileName).stem().string());
    QString folder = ToQt(m_settings.startup.midiDirectory);
    QString name;
    // A callback set through setAskAudioFile replaces the file dialog.
    if (m_askAudio) {
        name = m_askAudio(folder, proposed);
    } else {
        QFileDialog dialog(m_window, text(msg::ExportAudioTitle), folder, text(msg::ExportAudioFilter));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // The default suffix adds .wav when the user types a name without an extension.
        dialog.setDefaultSuffix("wav");
        dialog.selectFile(proposed + ".wav");
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            name = dialog.selectedFiles().first();
    }
    // An empty name means the user cancelled.
    if (name.isEmpty()) return;
    std::string path = name.toStdString();
    // The format is judged from the path alone; an empty answer is reported before any performing
    // or rendering is done.
    if (AudioFileType(path).empty()) {
        m_ui.show(MsgKind::Error, Message(msg::AudioUnknownType, path));
        return;
    }
    std::string font = FindSoundFont();
    if (font.empty()) {
        m_ui.show(MsgKind::Error, std::string(MessageText(msg::NoSoundFont)));
        return;
    }
    // The whole piece with its repeats, as Save Midi writes it.
    PerformInput in;
    in.firstStave = 1;
    // lastStave is the last stave of the system holding stave 1; toEnd carries the performance on
    // from there.
    in.lastStave = score.staves.SystemOf(1).last;
    in.rangeKind = WholePiece;
    in.toEnd = true;
    in.withRepeats = true;
    in.tempo = score.header.Tempo;
    // The volume is kept in the MIDI range, so a setting of 150 becomes 127.
    in.volume = std::clamp(m_settings.sound.volume, 0, 127);
    in.withGrace = score.header.WithGrace;
    // The granularity is capped at 40, so 55 gives 40.
    in.proximity = std::min<int>(score.header.Granularity, 40);
    std::string midi;
    // Perform fills midi through this pointer, and RenderAudio reads it afterwards.
    in.midiBytes = &midi;
    in.eventsOnly = true;
    PerformSettings settings;
    settings.defaultInstrument = m_settings.options.instrument;
    Performance performance;
    // A failed performance returns without a message of its own here; Perform is given m_ui for
    // its messages.
    if (!Perform(score, in, m_ui, performance, settings)) return;
    // RenderAudio reports failure by its return value, so the cursor is restored on both outcomes.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    RenderedAudio rendered;
    std::string error;
    WriteOptions write;
    if (!fileName.empty()) write.inputs = {fileName};
    bool ok = RenderAudio(midi, font, path, write, rendered, error);
    QApplication::restoreOverrideCursor();
    if (!ok) {
        m_ui.show(MsgKind::Error, error);
        return;
    }
    // The length is rounded to whole seconds, so 92.6 s is reported as 93.
    m_ui.status(Message(msg::ExportAudioDone, path, static_cast<int>(std::lround(rendered.seconds))));
#endif
}

} // namespace nv
