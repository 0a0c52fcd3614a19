// Runs shell command lines around the built nvl, for the tests that need pipes, redirections,
// limits and kills.
#pragma once

#include <string>

#include "run_nvl.h" // NvlDraws

namespace nv::test {

// The built nvl, quoted for the shell.
std::string Nvl();

struct ShellResult {
    int code; // exit code; 128 + n for a signal n; 124 when it timed out
    std::string out;
    std::string err;
};

// Runs `line` with bash (stdin from /dev/null); whatever it does not redirect itself is
// captured. The whole line is given `seconds` to finish.
ShellResult Shell(const std::string& line, int seconds = 30);

std::string Slurp(const std::string& path);
void Spit(const std::string& path, const std::string& bytes);
std::string Quote(const std::string& s);

} // namespace nv::test
