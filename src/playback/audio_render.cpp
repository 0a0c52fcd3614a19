/*
 * RenderAudio checks the extension and sound font, opens an OutputFile, and points FluidSynth's
 * file renderer at that file's temporary path. It then plays the MIDI bytes from memory, rendering
 * block by block until the player stops, and renders up to three seconds more while voices still
 * sound. The FluidSynth objects are deleted before the commit, because deleting the renderer
 * closes the file. Only after a full render is the temporary committed over the target.
 * AudioFileType supplies the FluidSynth file type that RenderAudio sets.
 */
#include "playback/audio_render.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <unistd.h>

#include <fluidsynth.h>

#include "io/safe_file.h"
#include "model/strings.h"
#include "playback/midi_writer.h"

namespace nv {

namespace {

// Compared with frames rendered: at 44100 Hz, the release loop stops after 132300 frames.
constexpr double kMaxRelease = 3.0; // seconds of ringing after the last event

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Trailing slashes are dropped, but a bare "/" is kept.
std::string temporaryFolder() {
    const char* dir = std::getenv("TMPDIR");
    std::string folder = (dir && *dir) ? dir : "/tmp";
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

} // namespace

std::string AudioFileType(const std::string& path) {
    std::string p = lower(path);
    auto ends = [&](const std::string& e) {
        // The path must be longer than the extension, so a path of just ".wav" gives empty.
        return p.size() > e.size() && p.compare(p.size() - e.size(), e.size(), e) == 0;
    };
    if (ends(".wav")) return "wav";
    if (ends(".flac")) return "flac";
    if (ends(".ogg") || ends(".oga")) return "oga";
    return {};
}

bool RenderAudio(const std::string& midiBytes, const std::string& soundFont, const std::string& path,
                 const WriteOptions& write, RenderedAudio& result, std::string& error) {
    result = {};
    std::string type = AudioFileType(path);
    if (type.empty()) {
        error = Message(msg::AudioUnknownType, path);
        return false;
    }
    if (soundFont.empty()) {
        error = std::string(MessageText(msg::NoSoundFont));
        return false;
    }
    // Clears FluidSynth's log handler at every level; failures are reported through `error`
    // instead.
    for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level)
        fluid_set_log_function(level, nullptr, nullptr);
    if (WriteError e = CheckOutputTarget(path, write)) {
        error = Message(msg::AudioWriteFailed, path, e.reason());
        return false;
    }
    // The synthesiser writes, block by block as it renders, into the safe writer's temporary file
    // beside the target, which is renamed over the target when complete; a killed run leaves a
    // temporary file that the next write in that folder removes. (Earlier versions wrote a
    // private file in the temporary folder: what a killed run of theirs left is cleared there.)
    RemoveStaleTemporaries(temporaryFolder());
    OutputFile file;
    if (WriteError e = file.open(path, write)) {
        error = Message(msg::AudioWriteFailed, path, e.reason());
        return false;
    }
    const std::string& temp = file.temporaryPath();

    fluid_settings_t* settings = new_fluid_settings();
    fluid_settings_setstr(settings, "player.timing-source", "sample"); // as fast as it renders
    fluid_settings_setint(settings, "synth.lock-memory", 0);
    fluid_settings_setstr(settings, "audio.file.name", temp.c_str());
    fluid_settings_setstr(settings, "audio.file.type", type.c_str());
    fluid_settings_setstr(settings, "audio.file.format", "s16");
    // Rate and period are read back from FluidSynth's settings; the values given here stand if a
    // read fails. Durations are computed from them.
    double rate = 44100;
    fluid_settings_getnum(settings, "synth.sample-rate", &rate);
    int period = 64;
    fluid_settings_getint(settings, "audio.period-size", &period);

    fluid_synth_t* synth = new_fluid_synth(settings);
    fluid_player_t* player = nullptr;
    fluid_file_renderer_t* renderer = nullptr;
    bool ok = false;
    // Each stage runs only if those before it succeeded; any failure leaves ok false with its own
    // message.
    if (!synth || fluid_synth_sfload(synth, soundFont.c_str(), 1) == FLUID_FAILED) {
        error = Message(msg::SoundFontUnreadable, soundFont);
    } else if (!(player = new_fluid_player(synth)) ||
               fluid_player_add_mem(player, midiBytes.data(), midiBytes.size()) != FLUID_OK ||
               fluid_player_play(player) != FLUID_OK) {
        error = Message(msg::PlayerFailed, "the MIDI data were refused");
    } else if (!(renderer = new_fluid_file_renderer(synth))) {
        error = Message(msg::AudioWriteFailed, path, std::strerror(errno ? errno : EIO));
    } else {
        long frames = 0;
        ok = true;
        // Each block renders one period of frames: 1000 blocks of 64 at 44100 Hz is about 1.45 s.
        while (fluid_player_get_status(player) == FLUID_PLAYER_PLAYING) {
            if (fluid_file_renderer_process_block(renderer) != FLUID_OK) {
                ok = false;
                break;
            }
            frames += period;
        }
        // Measured before the release, so musicSeconds excludes the ringing tail.
        result.musicSeconds = frames / rate;
        long release = 0;
        // The release stops when no voice sounds, when a block fails, or at the three-second
        // limit.
        while (ok && fluid_synth_get_active_voice_count(synth) > 0 && release < kMaxRelease * rate) {
            if (fluid_file_renderer_process_block(renderer) != FLUID_OK) ok = false;
            release += period;
            frames += period;
        }
        result.seconds = frames / rate;
        if (!ok) error = Message(msg::AudioWriteFailed, path, std::strerror(errno ? errno : EIO));
    }
    if (renderer) delete_fluid_file_renderer(renderer); // closes the file
    if (player) delete_fluid_player(player);
    if (synth) delete_fluid_synth(synth);
    delete_fluid_settings(settings);

    if (ok) {
        if (WriteError e = file.commit()) {
            ok = false;
            error = Message(msg::AudioWriteFailed, path, e.reason());
        }
    }
    return ok;
}

} // namespace nv
