// nvl audio FILE -o OUT.wav|.flac|.ogg: runs the helper nvl-audio beside nvl with the same
// arguments. The synthesiser's libraries are many; only this command needs them, so nvl itself
// starts without them.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "cli/audio_command.h"
#include "cli/command.h"

namespace nv::cli {
namespace {

int runAudio(const Args& args) {
    std::string helper = SiblingPath("nvl-audio");
    if (::access(helper.c_str(), X_OK) != 0) {
        std::fprintf(
            stderr, "error: this nvl was built without FluidSynth, so it cannot make sound (%s is missing)\n",
            helper.c_str());
        return kRefused;
    }
    const std::vector<std::string> valued = AudioValueOptions();
    std::vector<std::string> words = {helper, "audio"};
    for (const std::string& p : args.positional) words.push_back(p);
    for (const auto& [name, value] : args.options) {
        words.push_back(name);
        if (std::find(valued.begin(), valued.end(), name) != valued.end()) words.push_back(value);
    }
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::fflush(stdout);
    std::fflush(stderr);
    ::execv(helper.c_str(), argv.data());
    std::fprintf(stderr, "error: %s could not be run: %s\n", helper.c_str(), std::strerror(errno));
    return kRefused;
}

const Register reg({"audio", kAudioUsage, kAudioSummary, AudioValueOptions(), runAudio});

} // namespace
} // namespace nv::cli
