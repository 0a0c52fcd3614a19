#include "playback/player.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

#include <fluidsynth.h>

#include "model/strings.h"

namespace nv {

namespace {

// The synthesiser's own messages would go to stderr; the last error is kept to explain a failure.
std::mutex g_logMutex;
std::string g_lastError;

void logToString(int level, const char* message, void*) {
    if (level > FLUID_ERR || !message) return;
    std::lock_guard lock(g_logMutex);
    g_lastError = message;
}

void quietLogs() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level)
            fluid_set_log_function(level, level <= FLUID_ERR ? logToString : nullptr, nullptr);
    });
}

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

struct PlayerCallbacks {
    // Runs on the synthesiser's thread: notes the first note and hands the event on.
    static int onEvent(void* data, fluid_midi_event_t* event) {
        auto* p = static_cast<Player*>(data);
        if (fluid_midi_event_get_type(event) == 0x90 && fluid_midi_event_get_velocity(event) > 0) {
            int64_t none = 0;
            p->m_firstNote.compare_exchange_strong(none, nowNanos());
        }
        return fluid_synth_handle_midi_event(p->m_synth, event);
    }
};

std::string FindSoundFont(const std::string& preferred) {
    std::error_code ec;
    if (!preferred.empty() && std::filesystem::is_regular_file(preferred, ec)) return preferred;
    for (const char* path : {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2",
                             "/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf3/default-GM.sf3",
                             "/usr/share/sounds/sf3/FluidR3_GM.sf3"})
        if (std::filesystem::is_regular_file(path, ec)) return path;
    return {};
}

Player::Player(Options options) : m_options(std::move(options)) {
    quietLogs();
    m_loader = std::thread([this] { load(); });
}

Player::~Player() {
    if (m_loader.joinable()) m_loader.join();
    if (m_player) {
        fluid_player_stop(m_player);
        delete_fluid_player(m_player);
    }
    if (m_driver) delete_fluid_audio_driver(m_driver);
    if (m_synth) delete_fluid_synth(m_synth);
    if (m_settings) delete_fluid_settings(m_settings);
}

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
        // The player keeps time on a thread of its own, which deleting it joins. Timed by the
        // synthesiser's samples it would be removed from under the audio thread while that
        // renders, which corrupts memory.
        fluid_settings_setstr(settings, "player.timing-source", "system");
        // Small buffers: a note is heard, and a stop takes effect, within a few milliseconds.
        fluid_settings_setint(settings, "audio.period-size", 512);
        fluid_settings_setint(settings, "audio.periods", 4);
        synth = new_fluid_synth(settings);
        if (!synth || fluid_synth_sfload(synth, font.c_str(), 1) == FLUID_FAILED) {
            error = Message(msg::SoundFontUnreadable, font);
        } else {
            std::vector<std::string> drivers;
            const char* env = std::getenv("NOTAVEL_AUDIO_DRIVER");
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
                    std::string out = m_options.fileName.empty() ? "/dev/null" : m_options.fileName;
                    fluid_settings_setstr(settings, "audio.file.name", out.c_str());
                    fluid_settings_setstr(settings, "audio.file.type", "raw");
                }
                driver = new_fluid_audio_driver(settings, synth);
                if (driver) {
                    driverName = d;
                    break;
                }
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
    stop();
    fluid_synth_system_reset(m_synth); // pitch bends and programs of the last play go
    m_firstNote = 0;
    fluid_player_t* player = new_fluid_player(m_synth);
    if (!player) {
        error = Message(msg::PlayerFailed, takeLastError());
        return false;
    }
    fluid_player_set_playback_callback(player, PlayerCallbacks::onEvent, this);
    if (fluid_player_add_mem(player, midiBytes.data(), midiBytes.size()) != FLUID_OK ||
        fluid_player_play(player) != FLUID_OK) {
        error = Message(msg::PlayerFailed, takeLastError());
        delete_fluid_player(player);
        return false;
    }
    std::lock_guard lock(m_mutex);
    m_player = player;
    return true;
}

void Player::stop(bool cut) {
    fluid_player_t* player = nullptr;
    {
        std::lock_guard lock(m_mutex);
        std::swap(player, m_player);
    }
    if (!player) return;
    fluid_player_stop(player);
    if (cut) fluid_synth_all_sounds_off(m_synth, -1);
    delete_fluid_player(player);
}

bool Player::playing() const {
    std::lock_guard lock(m_mutex);
    return m_player && fluid_player_get_status(m_player) == FLUID_PLAYER_PLAYING;
}

int64_t Player::tick() const {
    std::lock_guard lock(m_mutex);
    if (!m_player || fluid_player_get_status(m_player) != FLUID_PLAYER_PLAYING) return -1;
    return fluid_player_get_current_tick(m_player);
}

int Player::activeVoices() const {
    std::lock_guard lock(m_mutex);
    return m_synth ? fluid_synth_get_active_voice_count(m_synth) : 0;
}

std::chrono::steady_clock::time_point Player::firstNoteAt() const {
    return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(m_firstNote.load()));
}

} // namespace nv
