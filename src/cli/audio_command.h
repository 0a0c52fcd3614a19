// nvl audio: what the command is called with. The command runs in a helper program of its own,
// nvl-audio beside nvl, so that nvl itself starts without the synthesiser's libraries.
#pragma once

#include <string>
#include <vector>

namespace nv::cli {

inline const char* const kAudioUsage =
    "FILE -o OUT.wav|OUT.flac|OUT.ogg [--staves A-B] [--no-repeats] [--tempo N] [--align-bar] "
    "[--volume N] [--instrument N] [--proximity N] [--grace] [--temperament N] [--default-instrument N] "
    "[--soundfont FILE.sf2]";
inline const char* const kAudioSummary =
    "the performance rendered to sound (WAV, FLAC or Ogg Vorbis) with a General MIDI sound font";
inline std::vector<std::string> AudioValueOptions() {
    return {"-o",           "--staves",    "--tempo",       "--volume",
            "--instrument", "--proximity", "--temperament", "--default-instrument",
            "--soundfont"};
}

} // namespace nv::cli
