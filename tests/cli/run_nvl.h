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

// Whether this nvl has the commands that draw (render, lint): the build of the core alone, which
// runs the core's tests under the sanitizers, has not.
bool NvlDraws();

// A fresh empty folder for a test's files.
std::string TempDir(const std::string& name);

} // namespace nv::test
