/*
 * Plays the bytes of a MIDI file through the FluidSynth synthesiser. prepare starts a background
 * thread that loads a sound font and opens an audio driver, and waitUntilLoaded blocks until that
 * thread is done. play parses the bytes into a MidiSequence and starts a sender thread that hands
 * each event to the synth when its time comes. stop sets a flag under the send mutex and wakes the
 * sender, while playing and tick report progress from the start time. The library's log messages
 * are caught into a string rather than going to stderr.
 */
#include "playback/player.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <fluidsynth.h>
#ifdef NOTAVEL_WITH_ALSA
#include <alsa/asoundlib.h>
#endif

#include "model/strings.h"

namespace nv {

namespace {

// The synthesiser's own messages would go to stderr; the last error is kept to explain a failure.
std::mutex g_logMutex;
std::string g_lastError;

// Only panic and error messages are kept, since higher levels are less severe, and each one
// replaces the one before.
void logToString(int level, const char* message, void*) {
    if (level > FLUID_ERR || !message) return;
    std::lock_guard lock(g_logMutex);
    g_lastError = message;
}

#ifdef NOTAVEL_WITH_ALSA
// The sound library under the synthesiser's ALSA driver writes its errors to stderr as well: a
// machine without a sound card would see a screenful at every start.
__attribute__((format(printf, 5, 6))) void alsaToString(const char*, int, const char*, int,
                                                        const char* format, ...) {
    // vsnprintf cuts a message longer than 511 characters rather than overflowing the buffer.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::lock_guard lock(g_logMutex);
    g_lastError = text;
}
#endif

// call_once installs the handlers once per process, however many players prepare; levels above
// error get no handler.
void quietLogs() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level)
            fluid_set_log_function(level, level <= FLUID_ERR ? logToString : nullptr, nullptr);
#ifdef NOTAVEL_WITH_ALSA
        snd_lib_error_set_handler(alsaToString);
#endif
    });
}

// Clearing the error after reading it lets each failed driver in load report only its own error.
std::string takeLastError() {
    std::lock_guard lock(g_logMutex);
    std::string e = g_lastError;
    g_lastError.clear();
    return e;
}

int64_t nowNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// Answers the preferred path if it is a regular file, otherwise the first usual system font that
// exists, otherwise empty. The error_code keeps filesystem errors from throwing.
std::string FindSoundFont(const std::string& preferred) {
    std::error_code ec;
    if (!preferred.empty() && std::filesystem::is_regular_file(preferred, ec)) return preferred;
    for (const char* path : {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2",
                             "/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf3/default-GM.sf3",
                             "/usr/share/sounds/sf3/FluidR3_GM.sf3"})
        if (std::filesystem::is_regular_file(path, ec)) return path;
    return {};
}

Player::Player(Options options) : m_options(std::move(options)) {}

// A running loader or a finished load makes a second call do nothing, so loading starts at most
// once.
void Player::prepare() {
    std::lock_guard lock(m_mutex);
    if (m_loader.joinable() || m_loaded.load()) return;
    quietLogs();
    m_loader = std::thread([this] { load(); });
}

// The loader is joined first so that load cannot publish fields after they are freed, and stop
// joins the sender before the synth goes. Teardown then runs driver, synth, settings, the reverse
// of creation.
Player::~Player() {
    if (m_loader.joinable()) m_loader.join();
    stop();
    if (m_driver) delete_fluid_audio_driver(m_driver);
    if (m_synth) delete_fluid_synth(m_synth);
    if (m_settings) delete_fluid_settings(m_settings);
}

// Runs on the loader thread and builds everything in locals, publishing them under the mutex only
// at the end. m_loaded is set even on failure, so waiters wake and receive the error. The settings
// object is always created, but the synth or driver may stay null.
void Player::load() {
    std::string error;
    std::string font = FindSoundFont(m_options.soundFont);
    fluid_settings_t* settings = new_fluid_settings();
    fluid_synth_t* synth = nullptr;
    fluid_audio_driver_t* driver = nullptr;
    std::string driverName;
    if (font.empty()) {
        error = std::string(MessageText(msg::NoSoundFont));
    } else {
        fluid_settings_setint(settings, "synth.lock-memory", 0);
        // Small buffers: a note is heard, and a stop takes effect, within a few milliseconds.
        fluid_settings_setint(settings, "audio.period-size", 512);
        fluid_settings_setint(settings, "audio.periods", 4);
        synth = new_fluid_synth(settings);
        if (!synth || fluid_synth_sfload(synth, font.c_str(), 1) == FLUID_FAILED) {
            error = Message(msg::SoundFontUnreadable, font);
        } else {
            std::vector<std::string> drivers;
            const char* env = std::getenv("NOTAVEL_AUDIO_DRIVER");
            // The driver chosen in the options comes first, then the environment variable, then
            // pulseaudio followed by alsa.
            if (!m_options.driver.empty())
                drivers = {m_options.driver};
            else if (env && *env)
                drivers = {env};
            else
                drivers = {"pulseaudio", "alsa"};
            std::string why;
            for (const std::string& d : drivers) {
                fluid_settings_setstr(settings, "audio.driver", d.c_str());
                if (d == "file") {
                    // The file driver writes raw audio to the options' fileName, or to /dev/null
                    // when none is given.
                    std::string out = m_options.fileName.empty() ? "/dev/null" : m_options.fileName;
                    fluid_settings_setstr(settings, "audio.file.name", out.c_str());
                    fluid_settings_setstr(settings, "audio.file.type", "raw");
                }
                driver = new_fluid_audio_driver(settings, synth);
                if (driver) {
                    driverName = d;
                    break;
                }
                // Each failure is added to the explanation, for example "pulseaudio: <its
                // message>; alsa" when alsa left no message.
                std::string e = takeLastError();
                if (!why.empty()) why += "; ";
                why += d + (e.empty() ? "" : ": " + e);
            }
            if (!driver) error = Message(msg::NoAudioDevice, why);
        }
    }
    {
        std::lock_guard lock(m_mutex);
        m_settings = settings;
        m_synth = synth;
        m_driver = driver;
        m_driverName = driverName;
        m_error = error;
    }
    m_loaded = true;
    m_done.notify_all();
}

std::string Player::waitUntilLoaded() {
    prepare();
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [this] { return m_loaded.load(); });
    return m_error;
}

std::string Player::driver() const {
    std::lock_guard lock(m_mutex);
    return m_driverName;
}

bool Player::play(const std::string& midiBytes, std::string& error) {
    error = waitUntilLoaded();
    if (!error.empty()) return false;
    // Stopping before parsing means even bytes that fail to read leave nothing playing.
    // m_firstNote is reset so send records this play's first sounded note.
    stop();
    MidiSequence sequence;
    std::string why;
    if (!sequence.read(midiBytes, why)) {
        error = Message(msg::PlayerFailed, why);
        return false;
    }
    fluid_synth_system_reset(m_synth); // pitch bends and programs of the last play go
    m_firstNote = 0;
    m_sequence = std::move(sequence);
    m_stopRequested = false;
    m_finished = false;
    m_start = std::chrono::steady_clock::now();
    m_started = true;
    m_sender = std::thread([this] { run(); });
    return true;
}

// Maps a channel message's high nibble to the matching synth call. A note-on with velocity 0
// counts as a note-off, as in MIDI.
void Player::send(const SequencedEvent& e) {
    const int channel = e.status & 0x0F;
    switch (e.status & 0xF0) {
    case 0x80:
        fluid_synth_noteoff(m_synth, channel, e.data1);
        break;
    case 0x90:
        if (e.data2 == 0) {
            fluid_synth_noteoff(m_synth, channel, e.data1);
            break;
        }
        if (m_firstNote.load() == 0) m_firstNote = nowNanos();
        fluid_synth_noteon(m_synth, channel, e.data1, e.data2);
        break;
    case 0xA0:
        fluid_synth_key_pressure(m_synth, channel, e.data1, e.data2);
        break;
    case 0xB0:
        fluid_synth_cc(m_synth, channel, e.data1, e.data2);
        break;
    case 0xC0:
        fluid_synth_program_change(m_synth, channel, e.data1);
        break;
    case 0xD0:
        fluid_synth_channel_pressure(m_synth, channel, e.data1);
        break;
    case 0xE0:
        // Joins two 7-bit bytes, data1 low and data2 high: 0x00 with 0x40 gives 8192, the centre.
        fluid_synth_pitch_bend(m_synth, channel, e.data1 | (e.data2 << 7));
        break;
    default:
        break;
    }
}

// Each pass reads the elapsed microseconds and sends every due event with the send mutex released,
// so stop can take it. It then sleeps until the next event or the sequence's end and wakes early
// on a stop request.
void Player::run() {
    using Clock = std::chrono::steady_clock;
    const std::vector<SequencedEvent>& events = m_sequence.events();
    size_t next = 0;
    std::unique_lock lock(m_sendMutex);
    while (!m_stopRequested) {
        const int64_t now =
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - m_start).count();
        lock.unlock();
        while (next < events.size() && events[next].micros <= now) send(events[next++]);
        lock.lock();
        int64_t until = next < events.size() ? events[next].micros : m_sequence.endMicros();
        // After the last event the loop keeps waiting until endMicros, so playing stays true until
        // the sequence's full length has passed.
        if (next == events.size() && now >= until) break;
        m_wake.wait_until(lock, m_start + std::chrono::microseconds(until),
                          [this] { return m_stopRequested; });
    }
    m_finished = true;
}

void Player::stop(bool cut) {
    // The exchange lets only one of several stop calls act. With cut, every channel (-1) is
    // silenced at once; without it, notes already sounding ring on.
    if (!m_started.exchange(false)) return;
    {
        std::lock_guard lock(m_sendMutex);
        m_stopRequested = true;
    }
    m_wake.notify_all();
    if (m_sender.joinable()) m_sender.join();
    if (cut) fluid_synth_all_sounds_off(m_synth, -1);
}

bool Player::playing() const {
    return m_started.load() && !m_finished.load();
}

// Answers -1 when nothing is playing. Otherwise it gives the sequence's tick at the elapsed time,
// capped at endTick so a sender still waiting at the end reports no tick beyond it.
int64_t Player::tick() const {
    if (!playing()) return -1;
    const int64_t micros =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - m_start)
            .count();
    return std::min<int64_t>(m_sequence.tickAt(micros), m_sequence.endTick());
}

int Player::activeVoices() const {
    std::lock_guard lock(m_mutex);
    return m_synth ? fluid_synth_get_active_voice_count(m_synth) : 0;
}

// While no note has sounded, m_firstNote is 0 and this answers the steady clock's epoch.
std::chrono::steady_clock::time_point Player::firstNoteAt() const {
    return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(m_firstNote.load()));
}

} // namespace nv
