// Runs the built batch tool and captures what it prints.
#pragma once

#include <string>

namespace nv::test {

struct NvlResult {
    int exitCode;
    std::string out;
    std::string err;
};

// `args` is passed to the shell after the tool's path; quote what needs quoting.
NvlResult RunNvl(const std::string& args);

// A fresh empty folder for a test's files.
std::string TempDir(const std::string& name);

} // namespace nv::test
