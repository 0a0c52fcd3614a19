// The synthesiser the editor plays through: a General MIDI sound font loaded once, on a thread of
// its own when it is first wanted (prepare(), or the first play), not when the player is made: the
// editor starts without the font's memory and without opening the audio device. A performance is played
// from the bytes of its MIDI file, read at once into one list of timed messages that a thread of
// the player's own sends to the synthesiser as their times come; the caller polls for the end of
// play on its own thread, so no call ever comes back from the player's threads.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "playback/midi_sequence.h"
#include "playback/sound_output.h"

// The synthesiser library's own types, as its header declares them.
struct _fluid_hashtable_t;
struct _fluid_synth_t;
struct _fluid_audio_driver_t;

namespace nv {

// The sound font to use: `preferred` when it names a readable file, else the General MIDI fonts
// that Debian installs. Empty when there is none.
std::string FindSoundFont(const std::string& preferred = {});

class Player : public SoundOutput {
public:
    struct Options {
        std::string soundFont; // empty: FindSoundFont()
        // The audio output: empty means $NOTAVEL_AUDIO_DRIVER when set, else PulseAudio (which
        // PipeWire also serves) and then ALSA. "file" writes the sound to `fileName` in real time,
        // for machines without sound.
        std::string driver;
        std::string fileName;
    };

    explicit Player(Options options = {});
    ~Player() override;
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Starts loading on a thread of its own, once.
    void prepare() override;
    // Whether loading has finished, well or not.
    bool loaded() const { return m_loaded.load(); }
    // Loads if that has not begun and waits for it to finish; the message telling why nothing can be heard,
    // else empty.
    std::string waitUntilLoaded() override;
    // The audio output in use ("pulseaudio", "alsa", "file"), once loaded.
    std::string driver() const;

    // Starts playing a Standard MIDI File from its bytes, stopping whatever played before.
    bool play(const std::string& midiBytes, std::string& error) override;
    // Stops at once: every sounding note is cut. After a natural end, `cut` false lets the last
    // notes ring out.
    void stop(bool cut = true) override;
    // Started and not yet at its end or stopped.
    bool playing() const override;
    // The file's position in ticks while playing (its own division), else -1.
    int64_t tick() const override;
    int activeVoices() const;
    // When the first note of the current play was sent to the synthesiser; the epoch when none.
    std::chrono::steady_clock::time_point firstNoteAt() const;

private:
    void load();
    void run(); // the sending thread
    void send(const SequencedEvent& e);

    Options m_options;
    std::thread m_loader;
    mutable std::mutex m_mutex;
    std::condition_variable m_done;
    std::atomic<bool> m_loaded{false};
    std::string m_error;
    std::string m_driverName;
    _fluid_hashtable_t* m_settings = nullptr;
    _fluid_synth_t* m_synth = nullptr;
    _fluid_audio_driver_t* m_driver = nullptr;
    std::atomic<int64_t> m_firstNote{0};

    // The play in progress: its messages and when it began. The sending thread reads them; they
    // change only while no thread runs.
    MidiSequence m_sequence;
    std::chrono::steady_clock::time_point m_start;
    std::thread m_sender;
    std::mutex m_sendMutex;
    std::condition_variable m_wake;
    bool m_stopRequested = false;        // under m_sendMutex
    std::atomic<bool> m_started{false};  // a play was begun and not yet stopped
    std::atomic<bool> m_finished{false}; // the sending thread has reached the end of the file
};

} // namespace nv
