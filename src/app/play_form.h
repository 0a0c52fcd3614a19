// PlayWindow: the floating "Play music" window. It collects what the performance needs (range,
// tempo, volume, instrument, repeats, grace notes, proximity, temperament), has the performance
// written to a temporary MIDI file and plays it through the synthesiser, or saves it as a MIDI
// file. The end of play is noticed here, on the window's own thread, by polling the synthesiser.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QString>
#include <QWidget>

#include "playback/perform.h"

class QAbstractButton;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace nv {

struct Score;
struct Settings;
class SoundOutput;
class UserDialogs;

// What the window plays: the open score and where the user is in it.
struct PlayTarget {
    Score* score = nullptr;
    int currentStave = 1;
    int pageShown = 1;
    std::string fileName; // the score's file; empty for a score without one
};

class PlayWindow : public QWidget {
    Q_OBJECT
public:
    // `sound` may be null: playing then says that nothing can be heard, and Save Midi still works.
    PlayWindow(Settings& settings, UserDialogs& ui, SoundOutput* sound, QWidget* parent = nullptr);
    ~PlayWindow() override;

    void setTarget(std::function<PlayTarget()> target) { m_target = std::move(target); }
    // The save dialog; tests answer it themselves. An empty answer cancels.
    using AskSaveName = std::function<QString(const QString& folder, const QString& proposed)>;
    void setAskSaveName(AskSaveName ask) { m_askSaveName = std::move(ask); }

    // The score window's Play command: shown, it stops when playing and plays otherwise; hidden,
    // it shows itself.
    void playCommand();
    // The score window's play commands: tick a range and play.
    void playRange(int rangeKind);
    void play();
    void stop();
    void saveMidi();
    // Shows the window, the first time at the top right of the screen.
    void showForm();

    bool isPlaying() const { return m_playing; }
    // The velocity the volume gives: 16 per step, 128 becoming 127.
    int velocity() const;
    // The tempo performed, in crotchets a minute.
    int crotchetTempo() const;
    bool dottedUnit() const;
    // The temporary MIDI file playing now; empty when idle.
    const std::string& temporaryFile() const { return m_tempFile; }
    // Where each note of what plays is on the page, by tick.
    const std::vector<PlayCue>& cues() const { return m_cues; }

    static int VelocityOfPosition(int position);
    static int PositionOfVelocity(int velocity);
    // Whether a time signature counts in dotted crotchets (6/8, 9/8, 12/8, 3/8...).
    static bool IsCompound(int numerator, int denominator);

signals:
    // While playing: the column now sounding, at `x` on `stave`.
    void playPosition(int stave, int x);
    // Playing ended, by itself or by Stop.
    void playingEnded(bool aborted);

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void build();
    void restore();
    void remember();
    void rememberRange();
    void setRangeButtons();
    void rebuildInstruments(int select);
    int chosenInstrument() const;
    int rangeKind() const;
    bool prepare(PerformInput& in, const PlayTarget& t);
    void endOfPlay(bool aborted);
    void deleteTemporaryFiles();
    void poll();
    void setDetails(bool expanded, bool animate);
    void tempoUnitSwitched(bool dotted);
    void temperamentPressed();
    void moreSounds();

    Settings& m_settings;
    UserDialogs& m_ui;
    SoundOutput* m_sound;
    std::function<PlayTarget()> m_target;
    AskSaveName m_askSaveName;

    QPushButton* bbPlay = nullptr;
    QPushButton* bbstop = nullptr;
    QPushButton* bbexit = nullptr;
    QPushButton* bbsavemidi = nullptr;
    QPushButton* bbDetails = nullptr;
    QSlider* tbTempo = nullptr;
    QSpinBox* setempo = nullptr;
    QToolButton* sbdottime = nullptr;
    QLabel* labTempoUnit = nullptr;
    QSlider* tbVolume = nullptr;
    QRadioButton* rbOnestave = nullptr;
    QRadioButton* rbbracedstaves = nullptr;
    QRadioButton* rbThissystem = nullptr;
    QRadioButton* rbthispage = nullptr;
    QRadioButton* rbWholepiece = nullptr;
    QCheckBox* cbcontinuing = nullptr;
    QCheckBox* cbrepeats = nullptr;
    QGroupBox* rgInstrument = nullptr;
    QVBoxLayout* m_instrumentLayout = nullptr;
    std::vector<std::pair<int, QRadioButton*>> m_instrumentButtons; // instrument, button
    QPushButton* bbMore = nullptr;
    QToolButton* sbTemper = nullptr;
    QSpinBox* segranularity = nullptr;
    QCheckBox* cbwithgrace = nullptr;
    QWidget* m_details = nullptr;
    QTimer* m_poll = nullptr;
    QTimer* m_animation = nullptr;

    bool m_playing = false;
    bool m_placed = false;
    bool m_expandAfterPlay = false;
    bool m_detailsExpanded = true;
    bool m_switchingUnit = false;
    bool m_multiStave = false;
    int m_otherChoice = 0; // an instrument chosen from the dialog that no button shows
    std::string m_tempFile;
    std::vector<PlayCue> m_cues;
    size_t m_nextCue = 0;
    int64_t m_lastTick = -1;
};

} // namespace nv
