// Every writer of nvl killed while it works, again and again: the target is always the old file
// or a whole new one, and the next run leaves no temporary file behind.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "run_nvl.h"
#include "shell.h"

namespace nv::test {
namespace {

namespace fs = std::filesystem;

struct Writer {
    std::string name;
    std::string line;   // writes to $T
    bool draws = false; // needs the drawing commands
    std::string target = "out";
};

// A whole PDF: what QPdfWriter puts at both ends (its dates differ from run to run).
bool wholePdf(const std::string& b) {
    return b.rfind("%PDF-", 0) == 0 && b.size() > 1000 && b.find("%%EOF", b.size() - 16) != std::string::npos;
}

TEST(NvlKill, EveryWriterLeavesTheOldOrTheNewFile) {
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const std::string dir = TempDir("kill");
    const std::string S = Quote(dir + "/s.nvl"), nvl = Nvl();
    ASSERT_EQ(Shell(nvl + " sample --systems 6 -o " + S).code, 0);
    const std::vector<Writer> writers = {
        {"resave", nvl + " resave " + S + " \"$T\""},
        {"justify", nvl + " justify " + S + " -o \"$T\""},
        {"midi", nvl + " midi " + S + " -o \"$T\""},
        {"abc", nvl + " abc-export " + S + " -o \"$T\""},
        {"dump", nvl + " dump " + S + " -o \"$T\""},
        {"png", nvl + " render " + S + " -o \"$T\" --format png --hires", true},
        {"pdf", nvl + " render " + S + " -o \"$T\" --format pdf", true},
        {"glyphs", nvl + " glyphs -o \"$T\"", true},
        {"print", nvl + " print " + S + " -o \"$T\" --yes", true, "out.pdf"},
        // The audio writer's temporary folder is the test's own, to see that nothing stays there.
        {"audio", "TMPDIR=" + Quote(dir + "/tmp") + " " + nvl + " audio " + S + " -o \"$T\"", false,
         "out.wav"},
    };
    fs::create_directories(dir + "/tmp");
    const bool audio = Shell(nvl + " audio " + S + " -o " + Quote(dir + "/probe.wav")).code == 0;
    const std::string old = "the old file";
    for (const Writer& w : writers) {
        if ((w.draws && !NvlDraws()) || (w.name == "audio" && !audio)) continue;
        const std::string folder = dir + "/" + w.name;
        fs::create_directories(folder);
        const std::string target = folder + "/" + w.target, reference = folder + "/reference." + w.target;
        ASSERT_EQ(Shell("T=" + Quote(reference) + "; " + w.line).code, 0) << w.name;
        const std::string fresh = Slurp(reference);
        fs::remove(reference);
        for (int delay : {2000, 15000, 40000, 90000, 200000}) {
            Spit(target, old);
            pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ::setpgid(0, 0);
                const std::string loop =
                    "T=" + Quote(target) + "; while :; do " + w.line + " 2>/dev/null; done";
                ::execl("/bin/bash", "bash", "-c", loop.c_str(), static_cast<char*>(nullptr));
                _exit(127);
            }
            ::setpgid(child, child);
            ::usleep(static_cast<useconds_t>(delay));
            ::kill(-child, SIGKILL);
            // Every member of the killed group is reaped here (this test is their subreaper): a
            // writer not yet reaped still counts as alive, and the next write rightly leaves its
            // temporary file alone.
            while (::waitpid(-child, nullptr, 0) > 0) {
            }
            const std::string now = Slurp(target);
            const bool whole = now == old || now == fresh ||
                               ((w.name == "pdf" || w.name == "print") && wholePdf(now)) ||
                               (w.name == "audio" && now.size() == fresh.size() && now.rfind("RIFF", 0) == 0);
            EXPECT_TRUE(whole) << w.name << " killed after " << delay << " us: " << now.size() << " bytes";
        }
        ASSERT_EQ(Shell("T=" + Quote(target) + "; " + w.line).code, 0) << w.name;
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(folder)) left.push_back(e.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{w.target}) << w.name;
    }
    EXPECT_TRUE(fs::is_empty(dir + "/tmp"));
}

} // namespace
} // namespace nv::test
