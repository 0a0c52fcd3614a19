// Renders a MIDI file to audio with FluidSynth, as `fluidsynth -ni -F out.wav SOUNDFONT file.mid`
// does, without an audio device: the test's proof that a synthesizer plays the file.
#pragma once

#include <string>

namespace nv::test {

struct Rendered {
    bool ok = false;
    double seconds = 0; // length of the audio
    double peak = 0;    // largest sample magnitude, 0 for silence
};

// The General MIDI soundfont installed on this machine; empty when there is none.
std::string SoundFont();

Rendered RenderMidi(const std::string& midiPath, const std::string& soundFont);

} // namespace nv::test
