// The safe writer and the bounded reader, called directly: what each kind of target gets, and
// what an interrupted or failed write leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include "io/safe_file.h"
#include "model/user_dialogs.h"
#include "run_nvl.h"
#include "settings/settings_file.h"

namespace nv::test {
namespace {

namespace fs = std::filesystem;

// Reads the whole file in binary mode, so the bytes come back exactly as written, with no
// line-ending changes.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The stream is a temporary, so the file is created or emptied, written and closed before the
// statement ends; the next line can then chmod it or read it back.
void put(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The mask keeps the permission bits and the setuid, setgid and sticky bits and drops the
// file-type bits, so the result compares directly with chmod values such as 0600. stat follows
// symbolic links, so a link reports its target's mode; if stat fails, the zeroed buffer gives 0.
mode_t modeOf(const std::string& path) {
    struct stat sb {};
    ::stat(path.c_str(), &sb);
    return sb.st_mode & 07777;
}

// Names in the folder other than the given ones.
std::vector<std::string> others(const std::string& dir, std::initializer_list<std::string> known) {
    // Directory order is unspecified, so callers either expect the result to be empty or sort it
    // before comparing.
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::string n = e.path().filename().string();
        if (std::find(known.begin(), known.end(), n) == known.end()) out.push_back(n);
    }
    return out;
}

// Sets up one target of each kind in a fresh folder, then checks that the safe writer and its
// separate check agree on the outcome for each one, and what each target holds afterwards.
TEST(SafeFile, EachKindOfTargetGetsItsOutcome) {
    const std::string dir = TempDir("safe-kinds");
    put(dir + "/old", "old");
    ::chmod((dir + "/old").c_str(), 0600);
    put(dir + "/real", "real");
    ::chmod((dir + "/real").c_str(), 0640);
    // The link is relative, so it resolves to "real" in the same folder.
    fs::create_symlink("real", dir + "/link");
    // The link's target "created" does not exist yet; the expected outcome is that writing goes
    // through the link and creates it.
    fs::create_symlink("created", dir + "/dangling");
    // loop1 and loop2 point at each other, so resolving either never ends in a file; this case
    // expects TooManyLinks.
    fs::create_symlink("loop2", dir + "/loop1");
    fs::create_symlink("loop1", dir + "/loop2");
    fs::create_directory(dir + "/folder");
    // mkfifo makes a named pipe, which the cases expect to be refused as NotFile rather than
    // written.
    ASSERT_EQ(::mkfifo((dir + "/fifo").c_str(), 0600), 0);
    put(dir + "/readonly", "kept");
    ::chmod((dir + "/readonly").c_str(), 0444);
    put(dir + "/input", "input");
    // input-too is a second name for the same file as input. Expecting IsInput for it shows that
    // the check compares the file itself, not the path text.
    fs::create_hard_link(dir + "/input", dir + "/input-too");

    struct Case {
        std::string target;
        OutputFault fault;
        std::string reason; // for a refusal
    };
    const std::vector<Case> cases = {
        {dir + "/new", OutputFault::None, ""},
        {dir + "/old", OutputFault::None, ""},
        {dir + "/link", OutputFault::None, ""},
        {dir + "/dangling", OutputFault::None, ""},
        {dir + "/loop1", OutputFault::TooManyLinks, "its symbolic links go round in a loop"},
        {dir + "/folder", OutputFault::Folder, "it is a folder"},
        {dir + "/fifo", OutputFault::NotFile, "it is a device, pipe or socket"},
        {"/dev/null", OutputFault::NotFile, "it is a device, pipe or socket"},
        {"/dev/full", OutputFault::NotFile, "it is a device, pipe or socket"},
        {dir + "/readonly", OutputFault::ReadOnly, "the file is read-only"},
        {dir + "/input-too", OutputFault::IsInput, "it is the file being read"},
        {dir + "/no/such/file", OutputFault::Create, "its folder does not exist"},
    };
    // The files being read; any target that is one of them must be refused.
    WriteOptions options;
    options.inputs = {dir + "/input"};
    // Each target goes through both the check and the real write, and both must report the same
    // fault, so the check can be trusted to predict the write.
    for (const Case& c : cases) {
        WriteError check = CheckOutputTarget(c.target, options);
        WriteError e = WriteOutputFile(c.target, "new bytes", options);
        EXPECT_EQ(check.fault, c.fault) << c.target;
        EXPECT_EQ(e.fault, c.fault) << c.target;
        if (c.fault != OutputFault::None) {
            // The message is searched rather than compared whole, so text after the reason is
            // allowed; on failure the full message is printed.
            EXPECT_NE(OutputErrorMessage(c.target, e).find("Cannot write " + c.target + ": " + c.reason),
                      std::string::npos)
                << OutputErrorMessage(c.target, e);
        }
    }
    EXPECT_EQ(slurp(dir + "/new"), "new bytes");
    // umask can only be read by setting it, so it is set to 0 and restored at once. With a mask of
    // 022, for example, a new file is expected to get 0666 & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(modeOf(dir + "/new"), 0666u & ~mask);
    EXPECT_EQ(modeOf(dir + "/old"), 0600u); // the replaced file's mode is kept
    // The link stays a link: the write goes through it to "real", whose bytes change while its
    // mode 0640 is kept.
    EXPECT_TRUE(fs::is_symlink(dir + "/link"));
    EXPECT_EQ(slurp(dir + "/real"), "new bytes");
    EXPECT_EQ(modeOf(dir + "/real"), 0640u);
    EXPECT_TRUE(fs::is_symlink(dir + "/dangling"));
    // Writing through the dangling link created its target under the name the link gives.
    EXPECT_EQ(slurp(dir + "/created"), "new bytes");
    EXPECT_TRUE(fs::is_fifo(dir + "/fifo"));
    // The refused targets are untouched: the read-only file keeps its text and the input keeps its
    // own.
    EXPECT_EQ(slurp(dir + "/readonly"), "kept");
    EXPECT_EQ(slurp(dir + "/input"), "input");
    // Only the names made by the setup (plus "created") remain, so neither the successful writes
    // nor the refusals left a temporary file behind.
    EXPECT_TRUE(others(dir, {"new", "old", "real", "link", "dangling", "created", "loop1", "loop2", "folder",
                             "fifo", "readonly", "input", "input-too"})
                    .empty());
}

// Checks that a write that fails partway leaves the old file and removes its temporary, and checks
// the wording of two disk errors.
TEST(SafeFile, AWriteThatRunsOutOfRoomLeavesTheOldFileAndNoTemporary) {
    const std::string dir = TempDir("safe-limit");
    const std::string target = dir + "/out";
    put(target, "the old file");
    // The limit and the ignored signal are applied only in a child process, so the test runner
    // keeps its own file size limit.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A file size limit of 64 KB, its signal ignored: the writes themselves fail.
        std::signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limits are both 64 KB, so the child cannot raise the limit again.
        rlimit limit{64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // 200 KB is over the 64 KB limit. With SIGXFSZ ignored, the write returns EFBIG instead of
        // the process being killed.
        WriteError e = WriteOutputFile(target, std::string(200 * 1024, 'x'));
        // _exit skips the test framework's cleanup in the child; the exit status alone carries the
        // result, 0 only for a Write fault with EFBIG.
        _exit(e.fault == OutputFault::Write && e.code == EFBIG ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The child's failed write must not have touched the file the parent wrote.
    EXPECT_EQ(slurp(target), "the old file");
    EXPECT_TRUE(others(dir, {"out"}).empty());
    // Each errno value has its own reason text.
    EXPECT_EQ((WriteError{OutputFault::Write, ENOSPC}).reason(), "the disk is full");
    EXPECT_EQ((WriteError{OutputFault::Write, EFBIG}).reason(),
              "the file would be larger than this system allows");
}

// Fills a folder with leftover files of several kinds and ages, then checks which ones a single
// later write removes.
TEST(SafeFile, LeftoverTemporariesAreRemovedByTheNextWrite) {
    const std::string dir = TempDir("safe-stale");
    // A writer that was killed: its temporary file is no longer locked.
    put(dir + "/.out.4242.0.nvtmp", "partial");
    // A writer at work holds its temporary file locked; it is left alone.
    put(dir + "/.out.4243.0.nvtmp", "in progress");
    // The exclusive lock stands for a writer still at work; it is held until the write below has
    // finished.
    int busy = ::open((dir + "/.out.4243.0.nvtmp").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(busy, LOCK_EX), 0);
    // The names of earlier versions go once they are a day old.
    put(dir + "/.nvabc-Ab12Cd", "old abc");
    put(dir + "/.score.nvl.77.3.tmp", "old score");
    put(dir + "/.nvabc-Zz99Yy", "recent abc");
    // Printing's and the audio writer's (in the temporary folder) too.
    put(dir + "/.score.pdf.part", "old print");
    put(dir + "/NVAx1Y2z3.wav", "old audio");
    // Two days back is past the one-day age after which the old kinds of names are removed.
    const time_t twoDaysAgo = ::time(nullptr) - 2 * 24 * 3600;
    utimbuf old{twoDaysAgo, twoDaysAgo};
    for (const char* f : {".nvabc-Ab12Cd", ".score.nvl.77.3.tmp", ".score.pdf.part", "NVAx1Y2z3.wav"})
        ::utime((dir + "/" + f).c_str(), &old);
    // Files of the user that look nothing like them stay, however old.
    put(dir + "/.hidden.tmp", "mine");
    // This name has no leading dot, so it is not taken for a writer's temporary file even though
    // it ends like one.
    put(dir + "/notes.1.2.nvtmp", "mine too");
    ::utime((dir + "/.hidden.tmp").c_str(), &old);

    // A WriteError tests false when there was no fault, so this asserts that the write succeeded;
    // its cleanup happens as part of it.
    ASSERT_FALSE(WriteOutputFile(dir + "/out", "done"));
    ::close(busy);
    // Sorted, because the directory listing comes back in no fixed order.
    auto left = others(dir, {"out"});
    std::sort(left.begin(), left.end());
    // The survivors are the user's two files, the recent look-alike and the locked temporary. The
    // unlocked ".out.4242.0.nvtmp" was removed without being aged, so for the writer's own
    // temporaries only the lock matters.
    EXPECT_EQ(left, (std::vector<std::string>{".hidden.tmp", ".nvabc-Zz99Yy", ".out.4243.0.nvtmp",
                                              "notes.1.2.nvtmp"}));
    // The accepted pattern needs the two numbers between the target's name and ".nvtmp";
    // ".a.nvtmp" has none and is rejected.
    EXPECT_TRUE(IsOutputTemporaryName(".a.b.12.0.nvtmp"));
    EXPECT_FALSE(IsOutputTemporaryName(".a.nvtmp"));
}

// Kills a process that keeps rewriting two files, at several moments, and checks that each file is
// always one whole version or the other.
TEST(SafeFile, KillingAWriterLeavesTheOldOrTheNewFile) {
    const std::string dir = TempDir("safe-kill");
    const std::string target = dir + "/out";
    // The two versions differ in size, so a torn file shows up as a third size in the failure
    // message.
    const std::string a(300000, 'a'), b(200000, 'b');
    ASSERT_FALSE(WriteOutputFile(target, a));
    // The settings file goes through the same writer; it is killed here too.
    const std::string ini = dir + "/NOTAVL5.INI";
    // iniB is padded to about 100 KB so that its write takes long enough for a kill to land in the
    // middle of it.
    const std::string iniA = "[Form]\nLeft=1\n", iniB = "[Form]\nLeft=2\n" + std::string(100000, ';') + "\n";
    // WriteFileAtomically reports an error as text; an empty string means success.
    ASSERT_EQ(WriteFileAtomically(ini, iniA), "");
    // The delays are in microseconds, from none up to 30 ms, so the kill lands at different points
    // of the write loop.
    for (int delay : {0, 300, 1000, 3000, 10000, 30000}) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child never leaves this loop; only SIGKILL ends it. Even i writes b and iniB,
            // odd i writes a and iniA.
            for (int i = 0;; ++i) {
                (void)WriteOutputFile(target, i % 2 ? a : b);
                (void)WriteFileAtomically(ini, i % 2 ? iniA : iniB);
            }
        }
        ::usleep(static_cast<useconds_t>(delay));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        // Read after the child is reaped, so no write can still be running.
        const std::string now = slurp(target), nowIni = slurp(ini);
        EXPECT_TRUE(now == a || now == b) << "after " << delay << " us: " << now.size() << " bytes";
        EXPECT_TRUE(nowIni == iniA || nowIni == iniB) << "after " << delay << " us";
    }
    // One more write also removes the temporaries the killed writers left behind, since their
    // locks went with the process.
    ASSERT_FALSE(WriteOutputFile(target, a));
    EXPECT_TRUE(others(dir, {"out", "NOTAVL5.INI"}).empty());
}

// Checks which inputs the bounded reader refuses, and that a file exactly at the limit is read.
TEST(SafeFile, ReadingRefusesWhatIsNoFileAndWhatIsTooLarge) {
    const std::string dir = TempDir("safe-read");
    ASSERT_EQ(::mkfifo((dir + "/fifo").c_str(), 0600), 0);
    put(dir + "/big", std::string(1000, 'x'));
    put(dir + "/small", "small");
    std::string bytes;
    EXPECT_EQ(ReadInputFile(dir + "/fifo", 100, bytes).fault, OutputFault::NotFile); // no hang
    // /dev/zero never ends; it is refused by kind before any reading, rather than read up to the
    // limit.
    EXPECT_EQ(ReadInputFile("/dev/zero", 100, bytes).fault, OutputFault::NotFile);
    EXPECT_EQ(ReadInputFile(dir, 100, bytes).fault, OutputFault::Folder);
    // 1000 bytes against a limit of 999 is refused whole as TooLarge.
    WriteError big = ReadInputFile(dir + "/big", 999, bytes);
    EXPECT_EQ(big.fault, OutputFault::TooLarge);
    EXPECT_EQ(InputErrorMessage(dir + "/big", big, 999),
              "Cannot read " + dir + "/big: it is larger than 999 bytes");
    EXPECT_EQ(ReadInputFile(dir + "/none", 100, bytes).fault, OutputFault::Open);
    // A 5-byte file with a limit of 5 is accepted, so the limit is inclusive.
    EXPECT_FALSE(ReadInputFile(dir + "/small", 5, bytes));
    EXPECT_EQ(bytes, "small");
}

// Checks three settings-file cases: a settings file that is a link is written through it, a file
// over the size limit is never read or overwritten, and a pipe is refused.
TEST(SettingsFileSafety, ALinkedSettingsFileIsWrittenThroughAndATooLargeOneIsLeftAlone) {
    const std::string dir = TempDir("settings-safety");
    put(dir + "/real.ini", "[Form]\nLeft=5\n");
    ::chmod((dir + "/real.ini").c_str(), 0600);
    // The settings path is a relative link to real.ini, whose mode 0600 must survive the write.
    fs::create_symlink("real.ini", dir + "/NOTAVL5.INI");
    SettingsFile file(dir + "/NOTAVL5.INI", SettingsContext{});
    Settings s = file.read();
    EXPECT_EQ(s.form.left, 5);
    EXPECT_TRUE(file.readProblem().empty());
    s.form.left = 7;
    RecordingDialogs ui;
    // RecordingDialogs stands in for the user interface and keeps what it was asked to show.
    ASSERT_TRUE(file.write(s, ui));
    // The link itself is kept, and the new value lands in its target with the target's mode
    // unchanged.
    EXPECT_TRUE(fs::is_symlink(dir + "/NOTAVL5.INI"));
    EXPECT_NE(slurp(dir + "/real.ini").find("Left=7"), std::string::npos);
    EXPECT_EQ(modeOf(dir + "/real.ini"), 0600u);

    // Larger than the reader takes: refused whole, and never cut down by writing it back.
    const std::string big = "[Form]\nLeft=9\n" + std::string(IniFile::kMaxBytes, ';');
    // The text is the 14-byte header plus kMaxBytes semicolons, so it is over the limit by the
    // header's length.
    put(dir + "/big.ini", big);
    SettingsFile large(dir + "/big.ini", SettingsContext{});
    Settings d = large.read();
    // The refused file yields the same value as reading an empty IniFile, that is, the defaults.
    EXPECT_EQ(d.form.left, ReadSettings(IniFile(), SettingsContext{}).form.left);
    EXPECT_NE(large.readProblem().find("is larger than 4194304 bytes and was not read"), std::string::npos);
    // Writing is refused so that the defaults do not replace the unread file; the user is shown
    // the read problem instead.
    EXPECT_FALSE(large.write(d, ui));
    EXPECT_TRUE(ui.saw(large.readProblem()));
    EXPECT_EQ(slurp(dir + "/big.ini"), big);

    // A pipe as the settings file is refused at once.
    ASSERT_EQ(::mkfifo((dir + "/fifo.ini").c_str(), 0600), 0);
    SettingsFile pipe(dir + "/fifo.ini", SettingsContext{});
    // Reading a pipe must return with a problem noted, not wait for a writer.
    pipe.read();
    EXPECT_FALSE(pipe.readProblem().empty());
}

// Checks how a window's place and size are fitted to a set of screens.
TEST(SettingsFileSafety, WindowPlacesAreFittedToTheScreens) {
    // Two screens side by side: 1920x1050 at the origin, and 1280x1024 starting at x = 1920.
    const std::vector<ScreenArea> two = {{0, 0, 1920, 1050}, {1920, 0, 1280, 1024}};
    struct Case {
        int left, top, width, height;
        int wantLeft, wantTop, wantWidth, wantHeight;
    };
    // Worked cases: the far-off window goes to the nearer second screen, its left edge clamped to
    // 1920+1280-800 = 2400 and its top to 0. The window at 1800 lies 120 pixels on the first
    // screen and 880 on the second, so it moves to the second: left 1920, top 1024-700 = 324. The
    // huge window takes the larger first screen.
    for (const Case& c : {
             Case{100, 100, 800, 600, 100, 100, 800, 600},     // fits: unchanged
             Case{0, 0, 100000, 100000, 0, 0, 1920, 1050},     // huge: the largest screen
             Case{2000, 100, 800, 600, 2000, 100, 800, 600},   // on the second screen
             Case{99999, -99999, 800, 600, 2400, 0, 800, 600}, // far off: the nearest screen
             Case{1800, 500, 1000, 700, 1920, 324, 1000, 700}, // mostly on the second
             Case{-500, 200, 800, 600, 0, 200, 800, 600},      // half off the left edge
         }) {
        int l = c.left, t = c.top, w = c.width, h = c.height;
        FitWindowToScreens(l, t, w, h, two);
        EXPECT_EQ(std::vector<int>({l, t, w, h}),
                  std::vector<int>({c.wantLeft, c.wantTop, c.wantWidth, c.wantHeight}))
            << c.left << "," << c.top << " " << c.width << "x" << c.height;
    }
    int l = 5, t = 5, w = 50000, h = 50000;
    // An empty screen list leaves the values as they were.
    FitWindowToScreens(l, t, w, h, {});
    EXPECT_EQ(w, 50000); // no screens known: nothing to fit to
}

} // namespace
} // namespace nv::test
