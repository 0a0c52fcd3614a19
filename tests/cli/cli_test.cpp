/*
 * Checks nvl's top level: --help exits 0 and shows the usage line and command list, while an
 * unknown command, or none at all, is a usage error with exit 2.
 */
#include <gtest/gtest.h>

#include "run_nvl.h"

namespace nv::test {
namespace {

TEST(Nvl, HelpListsTheCommands) {
    NvlResult r = RunNvl("--help");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("usage: nvl COMMAND"), std::string::npos);
    EXPECT_NE(r.out.find("Commands:"), std::string::npos);
}

TEST(Nvl, UnknownCommandsAndNoCommandAreUsageErrors) {
    NvlResult r = RunNvl("frobnicate x");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("unknown command \"frobnicate\""), std::string::npos);
    // An empty argument string runs nvl with no command.
    EXPECT_EQ(RunNvl("").exitCode, 2);
}

} // namespace
} // namespace nv::test
