/*
 * Runs the built nvl through the shell and returns its exit code, stdout and stderr, using a fresh
 * temporary folder per run that is removed afterwards.
 */
#include "run_nvl.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace nv::test {

namespace {
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
} // namespace

// The process id keeps parallel test binaries apart, and remove_all clears what an earlier run
// left.
std::string TempDir(const std::string& name) {
    auto dir =
        std::filesystem::temp_directory_path() / ("nvl-test-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

NvlResult RunNvl(const std::string& args) {
    std::string nvl = std::string(NOTAVEL_BUILD_DIR) + "/src/cli/nvl";
    std::string dir = TempDir("run");
    std::string out = dir + "/out", err = dir + "/err";
    // args is not quoted, so callers may pass several words and shell syntax; stdin from /dev/null
    // keeps nvl from waiting on input.
    std::string cmd = "'" + nvl + "' " + args + " >'" + out + "' 2>'" + err + "' </dev/null";
    int status = std::system(cmd.c_str());
    // A run ended by a signal gives -1.
    NvlResult r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out), slurp(err)};
    std::filesystem::remove_all(dir);
    return r;
}

bool NvlDraws() {
    // Worked out once and cached: whether lint is a known command stands for whether the build has
    // the drawing commands.
    static const bool draws = RunNvl("lint").err.find("unknown command") == std::string::npos;
    return draws;
}

} // namespace nv::test
