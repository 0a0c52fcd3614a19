// The options nvl midi and nvl audio share: how the performance is made from a score.
#pragma once

#include <string>

#include "playback/perform.h"

namespace nv {
struct Score;
}

namespace nv::cli {

struct Args;

struct PerformOptions {
    PerformInput in;
    PerformSettings settings;
    int proximity = -1;                // -1: the score's own
    int firstStave = 0, lastStave = 0; // --staves, 0 when not given
};

// Reads the options before anything is loaded; answers false with `why` on a usage error.
bool ReadPerformOptions(const Args& args, PerformOptions& o, std::string& why);

// Fills the performance's input from the options and the loaded score: its tempo unless one is
// given, the whole piece unless staves of one system are named. False (told on stderr) when the
// named staves are not staves of one system of the score.
bool ApplyPerformOptions(const Args& args, const Score& score, PerformOptions& o);

} // namespace nv::cli
