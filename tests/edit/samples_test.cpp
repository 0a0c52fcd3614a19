// The sample scores shipped with the editor are the ones the program makes, byte for byte.
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "run_nvl.h"

namespace nv::test {
namespace {

// Reads the file whole as raw bytes so the comparison is exact; a file that cannot be opened gives
// an empty string, because the failed stream yields no characters.
std::string bytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(Samples, AreMadeByTheProgram) {
    std::filesystem::path dir = TempDir("samples");
    std::filesystem::path samples = std::filesystem::path(NOTAVEL_SOURCE_DIR) / "resources/samples";
    struct {
        const char* name;
        const char* args;
    } cases[] = {{"sample.nvl", ""}, {"minuet-one-page.nvl", " --systems 6"}};
    // Each case writes a fresh score into the temporary folder and compares it with the shipped
    // file of the same name. The extra arguments start with a space so they join straight after
    // the output path. The shipped file must also pass the check command.
    for (const auto& c : cases) {
        std::filesystem::path out = dir / c.name;
        NvlResult r = RunNvl("sample -o " + out.string() + c.args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(bytes(out), bytes(samples / c.name)) << c.name << ": run nvl sample again to refresh it";
        EXPECT_EQ(RunNvl("check " + (samples / c.name).string()).exitCode, 0);
    }
}

} // namespace
} // namespace nv::test
