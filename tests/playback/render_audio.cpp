/*
 * Finds an installed General MIDI soundfont and renders a MIDI file through FluidSynth into
 * memory, recording the audio's length and peak. SoundFont tries fixed paths in order; RenderMidi
 * loads the font, plays the file in 64-frame blocks, and frees the player, synth and settings in
 * reverse order of creation.
 */
#include "render_audio.h"

#include <cmath>
#include <filesystem>
#include <vector>

#include <fluidsynth.h>

namespace nv::test {

std::string SoundFont() {
    // The first path that exists wins.
    for (const char* path : {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2",
                             "/usr/share/sounds/sf2/FluidR3_GM.sf2"})
        if (std::filesystem::exists(path)) return path;
    return {};
}

Rendered RenderMidi(const std::string& midiPath, const std::string& soundFont) {
    Rendered r;
    // Clearing the handler at every level keeps FluidSynth's messages out of the test output.
    for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level)
        fluid_set_log_function(level, nullptr, nullptr);
    fluid_settings_t* settings = new_fluid_settings();
    // The player advances with the samples written, as in the command's fast file rendering.
    fluid_settings_setstr(settings, "player.timing-source", "sample");
    fluid_settings_setint(settings, "synth.lock-memory", 0);
    double rate = 44100;
    // The synth's own rate replaces the 44100 default, so that seconds are right at any rate.
    fluid_settings_getnum(settings, "synth.sample-rate", &rate);
    fluid_synth_t* synth = new_fluid_synth(settings);
    fluid_player_t* player = nullptr;
    if (synth && fluid_synth_sfload(synth, soundFont.c_str(), 1) != FLUID_FAILED) {
        player = new_fluid_player(synth);
        if (player && fluid_player_add(player, midiPath.c_str()) == FLUID_OK &&
            fluid_player_play(player) == FLUID_OK) {
            const int block = 64;
            std::vector<float> left(block), right(block);
            long frames = 0;
            // The cap of 44100 × 3600 = 158,760,000 frames stops a file that never ends.
            while (fluid_player_get_status(player) == FLUID_PLAYER_PLAYING && frames < 44100L * 3600) {
                fluid_synth_write_float(synth, block, left.data(), 0, 1, right.data(), 0, 1);
                for (int i = 0; i < block; ++i)
                    r.peak = std::max<double>(r.peak, std::max(std::fabs(left[static_cast<size_t>(i)]),
                                                               std::fabs(right[static_cast<size_t>(i)])));
                frames += block;
            }
            // Hitting the cap leaves the player still playing, so ok stays false.
            r.ok = fluid_player_get_status(player) == FLUID_PLAYER_DONE;
            r.seconds = static_cast<double>(frames) / rate;
        }
    }
    if (player) delete_fluid_player(player);
    if (synth) delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    return r;
}

} // namespace nv::test
