// Everything the main window does for sound: the synthesiser (its sound font loaded at start-up,
// off the window's thread), the play window, the score window's play commands, "Format for GHB"
// and "Export audio", and the marking of the sounding column on the page while the score plays.
#pragma once

#include <functional>
#include <memory>

#include <QObject>
#include <QString>

#include "playback/sound_output.h"

class QWidget;

namespace nv {

struct Settings;
class PlayWindow;
class UserDialogs;

namespace edit {
class ScoreWindow;
} // namespace edit
namespace editcore {
enum class Act : uint16_t;
} // namespace editcore

class PlaybackControls : public QObject {
    Q_OBJECT
public:
    // `sound` may be null (no synthesiser in this build); `window` is the main window.
    PlaybackControls(Settings& settings, UserDialogs& ui, std::unique_ptr<SoundOutput> sound,
                     QWidget* window);
    ~PlaybackControls() override;

    // The synthesiser the program uses: FluidSynth when it is built in, else none.
    static std::unique_ptr<SoundOutput> MakeSound(const Settings& settings);

    // A score window opened or closed (null).
    void attach(edit::ScoreWindow* child);
    // A command of the score window; true when it was one of these.
    bool command(editcore::Act act);

    PlayWindow* playForm() const { return m_form; }
    SoundOutput* sound() const { return m_sound.get(); }
    // Tests name the audio file themselves; an empty answer cancels.
    using AskFile = std::function<QString(const QString& folder, const QString& proposed)>;
    void setAskAudioFile(AskFile ask) { m_askAudio = std::move(ask); }

    void formatForGhb();
    void exportAudio();

private:
    Settings& m_settings;
    UserDialogs& m_ui;
    std::unique_ptr<SoundOutput> m_sound;
    QWidget* m_window;
    PlayWindow* m_form = nullptr;
    edit::ScoreWindow* m_child = nullptr;
    AskFile m_askAudio;
};

} // namespace nv
