// nvl render and nvl glyphs, run as a user runs them, on the sample score saved as a file.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <gtest/gtest.h>

#include "files/save.h"
#include "model/user_dialogs.h"
#include "render/fixtures.h"
#include "render/image_support.h"

namespace nv::render {
namespace {

namespace fs = std::filesystem;

// The exit status of one nvl run, or -1 when the process did not exit normally, together with
// everything it wrote to standard error.
struct NvlRun {
    int code;
    std::string err;
};

// Runs the built nvl through the shell with args passed as they are, so callers quote paths
// themselves (see path). Standard error goes to dir/stderr.txt and is read back whole after the
// run. Standard input is /dev/null, so a prompt cannot stall the test.
NvlRun Nvl(const std::string& args, const fs::path& dir) {
    const std::string nvl = std::string(NOTAVEL_BUILD_DIR) + "/src/cli/nvl";
    const fs::path err = dir / "stderr.txt";
    const std::string cmd = "'" + nvl + "' " + args + " 2>'" + err.string() + "' </dev/null";
    const int status = std::system(cmd.c_str());
    std::ifstream in(err);
    std::stringstream ss;
    ss << in.rdbuf();
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ss.str()};
}

class RenderCommand : public ::testing::Test {
protected:
    void SetUp() override {
        // One folder per process id, so test processes running side by side do not share it;
        // anything left by an earlier run with the same id is removed first.
        dir = fs::temp_directory_path() / ("nvl-render-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        auto score = nv::test::SampleScore();
        RecordingDialogs ui;
        // Each test starts from the sample score, written as sample.nvl by the same save routine
        // the program uses.
        ASSERT_TRUE(SaveScore((dir / "sample.nvl").string(), *score, ui));
    }
    void TearDown() override { fs::remove_all(dir); }
    // Single-quoted for the shell command line that Nvl builds.
    std::string path(const char* name) const { return "'" + (dir / name).string() + "'"; }
    fs::path dir;
};

TEST_F(RenderCommand, ScreenAndPrinterPages) {
    NvlRun screen = Nvl("render " + path("sample.nvl") + " -o " + path("page.png"), dir);
    ASSERT_EQ(screen.code, 0) << screen.err;
    QImage page(QString::fromStdString((dir / "page.png").string()));
    // 960 by 1280 is the 7.5 by 10 inch printable area at 128 units to the inch, one pixel per
    // unit.
    EXPECT_EQ(page.width(), 960);
    EXPECT_EQ(page.height(), 1280);
    EXPECT_TRUE(nv::render::test::IsInk(page, 100, 53)); // the top stave's middle line

    NvlRun print =
        Nvl("render " + path("sample.nvl") + " -o " + path("print.png") + " --hires --page 1", dir);
    ASSERT_EQ(print.code, 0) << print.err;
    // The printable area (7.5 by 10 inches) at 600 dpi, whatever the stave size; the middle line
    // at y 54 units, 128 units to the inch.
    QImage printed(QString::fromStdString((dir / "print.png").string()));
    EXPECT_EQ(printed.width(), 4500);
    EXPECT_EQ(printed.height(), 6000);
    EXPECT_EQ(std::lround(printed.dotsPerMeterX() * 0.0254), 600);
    // 54 x 600 / 128 = 253.125, which truncates to row 253.
    EXPECT_TRUE(nv::render::test::IsInk(printed, 470, static_cast<int>(54 * 600 / 128.0)));
}

TEST_F(RenderCommand, Refusals) {
    const struct {
        std::string args;
        int code;
        const char* says;
    } cases[] = {
        {"render " + path("sample.nvl") + " -o " + path("p.png") + " --page 2", 1, "no page 2"},
        {"render " + path("missing.nvl") + " -o " + path("p.png"), 1, "error:"},
        {"render " + path("sample.nvl"), 2, "usage"},
        {"render " + path("sample.nvl") + " -o " + path("p.gif"), 2, "PNG, SVG, PCX or BMP picture or a PDF"},
        {"render " + path("sample.nvl") + " -o " + path("p.pdf") + " --page 2", 1, "no page 2"},
        {"render " + path("sample.nvl") + " -o " + path("p.png") + " --page x", 2, "--page"},
        {"render " + path("sample.nvl") + " -o /nonexistent-folder/p.png", 1,
         "Cannot write /nonexistent-folder/p.png: its folder does not exist"},
    };
    // Exit code 1 marks a run that failed on its score or output file, and 2 a command line it
    // could not use. Each case must also print its phrase on standard error.
    for (const auto& c : cases) {
        NvlRun r = Nvl(c.args, dir);
        EXPECT_EQ(r.code, c.code) << c.args;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << ": " << r.err;
    }
}

TEST_F(RenderCommand, GlyphSheet) {
    NvlRun r = Nvl("glyphs -o " + path("sheet.png"), dir);
    ASSERT_EQ(r.code, 0) << r.err;
    QImage sheet(QString::fromStdString((dir / "sheet.png").string()));
    // Wider than 16 columns of 300 pixels.
    EXPECT_GT(sheet.width(), 16 * 300);
    EXPECT_TRUE(r.err.empty()) << r.err;
    // Without -o the command is refused as a usage error.
    EXPECT_EQ(Nvl("glyphs", dir).code, 2);
}

} // namespace
} // namespace nv::render
