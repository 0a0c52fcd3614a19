// What nvl does with hostile targets, inputs and options: each case is a command line with the
// exit code it must give and what must be left on disk.
#include <gtest/gtest.h>

#include <filesystem>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "run_nvl.h"
#include "shell.h"

namespace nv::test {
namespace {

namespace fs = std::filesystem;

constexpr int kRecord = 22;

// The sample score with stave `stave`'s page number set to `page`.
std::string withPage(const std::string& bytes, int stave, int page) {
    std::string b = bytes;
    const auto* h = reinterpret_cast<const unsigned char*>(b.data());
    const int fonts = h[20];
    const size_t record = (2 + 2 * static_cast<size_t>(fonts) + static_cast<size_t>(stave)) * kRecord;
    b[record + 14] = static_cast<char>(page);
    return b;
}

struct Scene {
    std::string dir, score, original;
    Scene() {
        dir = TempDir("faults");
        score = dir + "/s.nvl";
        EXPECT_EQ(Shell(Nvl() + " sample --systems 3 -o " + Quote(score)).code, 0);
        original = Slurp(score);
        for (const char* f : {"fifo.pdf", "fifo.png", "fifo.nvl", "fifo.mid"})
            ::mkfifo((dir + "/" + f).c_str(), 0600);
        Spit(dir + "/real.mid", "old midi");
        ::chmod((dir + "/real.mid").c_str(), 0600);
        fs::create_symlink("real.mid", dir + "/link.mid");
        fs::create_directory(dir + "/folder");
        // A character device of its own (the null device's numbers), so that nothing of the
        // system's is ever at risk.
        ::mknod((dir + "/chardev").c_str(), S_IFCHR | 0600, makedev(1, 3));
        Spit(dir + "/damaged.nvl", withPage(original, 2, 254));
        Spit(dir + "/-dash.nvl", original);
        Spit(dir + "/old.pdf", "old pdf");
        Spit(dir + "/old.nvl", "old score");
        Spit(dir + "/readonly.pdf", "old pdf");
        ::chmod((dir + "/readonly.pdf").c_str(), 0444);
        Spit(dir + "/inplace.nvl", original);
        // Hostile reading: a pipe and a device as tune books, a line of 20,000 notes, a document
        // of four million empty elements (some 16 MB).
        ::mkfifo((dir + "/fifo.abc").c_str(), 0600);
        Spit(dir + "/long.abc", "X:1\nT:Long\nK:C\n" + std::string(20000, 'c') + "\n");
        // A book of 40 MB: more than a 100 MB address space holds once its lines are listed.
        std::string tune = "X:1\nK:C\n" + std::string(50, 'c') + "\n", book;
        while (book.size() < (40u << 20)) book += tune;
        Spit(dir + "/book.abc", book);
        std::string elements = "<score-partwise>";
        for (int i = 0; i < 4000001; ++i) elements += "<a/>";
        Spit(dir + "/elements.musicxml", elements + "</score-partwise>");
        // A bar of a hundred notes: wider than its system, so the neaten sets it as closely as
        // it goes.
        std::string notes;
        for (int i = 0; i < 100; ++i)
            notes += "<note><pitch><step>C</step><octave>5</octave></pitch><duration>1</duration></note>";
        Spit(dir + "/crowded.musicxml",
             "<score-partwise version=\"4.0\"><part-list><score-part id=\"P1\"><part-name>A</part-name>"
             "</score-part></part-list><part id=\"P1\"><measure number=\"1\"><attributes><divisions>4"
             "</divisions><time><beats>25</beats><beat-type>4</beat-type></time></attributes>" +
                 notes + "</measure></part></score-partwise>");
    }
    std::string p(const std::string& name) const { return Quote(dir + "/" + name); }
};

TEST(NvlFaults, EveryFaultHasItsOutcome) {
    Scene s;
    const std::string S = Quote(s.score), nvl = Nvl();
    struct Case {
        std::string line;
        int code;
        std::string errHas = "";    // a piece of stderr
        std::string outStarts = ""; // the start of stdout
        bool draws = false;         // needs the drawing commands
        std::string errLacks = "";  // what stderr must not hold
    };
    // Standard output into a pipe whose reader has gone: the writer starts only once the reader
    // has closed its end.
    auto closedPipe = [&](const std::string& command) {
        return "mkfifo " + s.p("gone") + "; { cat " + s.p("gone") + " >/dev/null; " + command +
               "; echo $? >" + s.p("pipe-exit") + "; } | { exec 0<&-; : >" + s.p("gone") + "; }; rm " +
               s.p("gone") + "; exit $(cat " + s.p("pipe-exit") + ")";
    };
    const std::vector<Case> cases = {
        // Targets that are no file are refused and left as they are.
        {nvl + " render " + S + " -o " + s.p("fifo.pdf"), 1, "it is a device, pipe or socket", "", true},
        {nvl + " render " + S + " -o " + s.p("fifo.png"), 1, "it is a device, pipe or socket", "", true},
        {nvl + " glyphs -o " + s.p("fifo.png"), 1, "it is a device, pipe or socket", "", true},
        {nvl + " abc-export " + S + " -o " + s.p("chardev"), 1, "it is a device, pipe or socket"},
        {nvl + " midi " + S + " -o " + s.p("fifo.mid"), 1, "it is a device, pipe or socket"},
        {nvl + " midi " + S + " -o " + s.p("folder"), 1, "it is a folder"},
        {nvl + " resave " + S + " " + s.p("fifo.nvl"), 1, "it is a device, pipe or socket"},
        {nvl + " dump " + S + " -o " + s.p("fifo.nvl"), 1, "it is a device, pipe or socket"},
        // Standard output only through "-".
        {nvl + " dump " + S + " -o /dev/stdout", 1, "it is a device, pipe or socket"},
        {nvl + " midi " + S + " -o -", 0, "", "MThd"},
        {nvl + " abc-export " + S + " -o -", 0, "", "X:"},
        {nvl + " dump " + S + " -o -", 0, "", "Dump of file: "},
        {nvl + " render " + S + " -o - --format png", 0, "", "\x89PNG", true},
        // A link is written through.
        {nvl + " midi " + S + " -o " + s.p("link.mid"), 0},
        // The command's own input is never replaced.
        {nvl + " midi " + S + " -o " + S, 1, "it is the file being read"},
        {nvl + " abc-export " + S + " -o " + S, 1, "it is the file being read"},
        {nvl + " dump " + S + " -o " + S, 1, "The dump would overwrite the file it lists"},
        {nvl + " render " + S + " -o " + s.p("s.nvl") + " --format pdf", 1, "it is the file being read", "",
         true},
        // Errors on standard output are errors.
        {nvl + " info " + S + " --json >/dev/full", 1, "Cannot write to standard output: the disk is full"},
        {nvl + " info " + S + " >/dev/full", 1, "Cannot write to standard output"},
        {nvl + " check " + S + " >/dev/full", 1, "Cannot write to standard output"},
        {nvl + " dump " + S + " >/dev/full", 1, "Cannot write to standard output"},
        {nvl + " abc-export " + S + " -o - >/dev/full", 1, "Cannot write to standard output"},
        {nvl + " midi " + S + " -o - >/dev/full", 1, "the disk is full"},
        // Inputs that are no score file: refused at once, nothing read.
        {nvl + " dump " + s.p("folder"), 1, "File cannot be opened"},
        {nvl + " dump /dev/zero", 1, "File cannot be opened"},
        {nvl + " dump " + s.p("fifo.nvl"), 1, "File cannot be opened"},
        {nvl + " info " + s.p("fifo.nvl"), 1, "File has wrong attributes"},
        // A template that cannot be read makes no score.
        {nvl + " new -o " + s.p("t.nvl") + " --template " + s.p("missing.nvl"), 1,
         "could not be read, so no score was made"},
        // A damaged score is repaired as it loads, and every command says so.
        {nvl + " check " + s.p("damaged.nvl"), 3, "Error discovered in file data"},
        {nvl + " info " + s.p("damaged.nvl"), 3, "", "file: "},
        {nvl + " resave " + s.p("damaged.nvl") + " " + s.p("repaired.nvl"), 3},
        {nvl + " check " + s.p("repaired.nvl"), 0},
        {nvl + " midi " + s.p("damaged.nvl") + " -o " + s.p("d.mid"), 3},
        {nvl + " abc-export " + s.p("damaged.nvl") + " -o " + s.p("d.abc"), 3},
        {nvl + " justify " + s.p("damaged.nvl") + " -o " + s.p("j.nvl"), 3},
        {nvl + " render " + s.p("damaged.nvl") + " -o " + s.p("d.pdf"), 3, "", "", true},
        // Options: whole numbers in range, no unknown options, flags without values, "--".
        {nvl + " justify " + S + " -o " + s.p("x.nvl") + " --system 4294967297", 2,
         "--system wants a whole number"},
        {nvl + " justify " + S + " -o " + s.p("x.nvl") + " --system abc", 2, "--system wants a whole number"},
        {nvl + " justify " + S + " -o " + s.p("x.nvl") + " --from abc", 2, "--from wants a whole number"},
        {nvl + " justify " + S + " -o " + s.p("x.nvl") + " --system 9", 1, "there is no system 9"},
        {nvl + " midi " + S + " -o " + s.p("x.mid") + " --staves 1-9999999999", 2, "--staves wants A-B"},
        {nvl + " midi " + S + " -o " + s.p("x.mid") + " --tempo ' 90'", 2, "--tempo wants a whole number"},
        {nvl + " resave " + S + " " + s.p("x.nvl") + " --staves 2-1", 2, "--staves wants A-B"},
        {nvl + " info " + S + " --bogus", 2, "unknown option --bogus"},
        {nvl + " check " + S + " --json", 2, "unknown option --json"},
        {nvl + " render " + S + " -o " + s.p("x.png") + " --hires=no", 2, "--hires takes no value", "", true},
        {nvl + " midi " + S + " -o " + s.p("x.mid") + " --no-repeats=no", 2, "--no-repeats takes no value"},
        {nvl + " midi " + S + " -o", 2, "-o needs a value"},
        {nvl + " info -- " + s.p("-dash.nvl"), 0},
        {"cd " + Quote(s.dir) + " && " + nvl + " info -- -dash.nvl", 0},
        {"cd " + Quote(s.dir) + " && " + nvl + " info -dash.nvl", 2, "unknown option -dash.nvl"},
        // Out of room: the old file stays, the reason is told, nothing is left behind.
        {"ulimit -f 4; " + nvl + " render " + S + " -o " + s.p("old.pdf"), 1,
         "the file would be larger than this system allows", "", true},
        {"ulimit -f 1; " + nvl + " resave " + S + " " + s.p("old.nvl"), 1,
         "An error has occurred during the writing of the file. Error code 101"},
        {"ulimit -f 1; " + nvl + " dump " + S + " -o " + s.p("old.pdf"), 1,
         "the file would be larger than this system allows"},
        // Printing goes through the safe writer: no target that is no file, nothing over a
        // read-only file, the old file kept when the new one cannot be written whole.
        {nvl + " print " + S + " -o " + s.p("fifo.pdf") + " --yes", 1, "it is a device, pipe or socket", "",
         true},
        {nvl + " print " + S + " -o " + s.p("readonly.pdf") + " --yes", 1, "the file is read-only", "", true},
        {"ulimit -f 4; " + nvl + " print " + S + " -o " + s.p("old.pdf") + " --yes", 1,
         "the file would be larger than this system allows", "", true},
        {"ulimit -f 4; " + nvl + " print " + S + " -o " + s.p("old.pdf") + " --yes --bitmap", 1,
         "the file would be larger than this system allows", "", true},
        // An error is never an exit 0: the page wider than the printer's stops the print unless
        // --yes says to print anyway.
        {nvl + " print " + S + " -o " + s.p("wide.pdf"), 1, "error: Your page width is 8.500\"", "", true},
        {nvl + " print " + S + " -o " + s.p("anyway.pdf") + " --yes", 0, "warning: Your page width is", "",
         true, "error:"},
        // A damaged input says so, whichever command reads it, and wherever it comes.
        {nvl + " print " + s.p("damaged.nvl") + " -o " + s.p("d2.pdf") + " --yes", 3, "", "", true},
        {nvl + " transpose " + s.p("damaged.nvl") + " -o " + s.p("tr.nvl") + " --by 2 --extent score", 3},
        {nvl + " merge " + S + " " + s.p("damaged.nvl") + " -o " + s.p("m.nvl"), 3},
        // The neaten's crowded bar is set as closely as it goes: a warning, not an error.
        {nvl + " musicxml-import " + s.p("crowded.musicxml") + " -o " + s.p("crowded.nvl") + " --no-neaten",
         0, "", "", true},
        {nvl + " neaten " + s.p("crowded.nvl") + " -o " + s.p("neat.nvl"), 0,
         "warning: The music of a system", "", true, "error:"},
        // Outputs: no empty name, a closed pipe is a write error, every picture on stdout, a
        // box of four whole numbers in range.
        {nvl + " abc-import " + s.p("long.abc") + " -o ''", 2, "-o needs a file name"},
        {closedPipe(nvl + " dump " + S + " -o -"), 1, "Cannot write to standard output"},
        {closedPipe(nvl + " midi " + S + " -o -"), 1},
        {nvl + " render " + S + " -o - --format svg", 0, "", "<?xml", true},
        {nvl + " render " + S + " -o - --format pcx", 0, "", "\x0a\x05", true},
        {nvl + " render " + S + " -o - --format bmp", 0, "", "BM", true},
        {nvl + " render " + S + " -o " + s.p("x.svg") + " --box 2147483647,0,1,1", 2, "--box X,Y,W,H", "",
         true},
        {nvl + " render " + S + " -o " + s.p("x.svg") + " --box 1,2,3,4,5", 2, "--box X,Y,W,H", "", true},
        // Reading outside data: a pipe or a device is no tune book, and a line of megabytes is
        // refused before it costs anything; a document of millions of elements likewise.
        {nvl + " abc-list " + s.p("fifo.abc"), 1, "it is a device, pipe or socket"},
        {nvl + " abc-import " + s.p("chardev"), 1, "it is a device, pipe or socket"},
        {nvl + " abc-import " + s.p("long.abc") + " -o " + s.p("long.nvl"), 1,
         "line 4 is longer than 16384 bytes"},
        {"ulimit -v 100000; " + nvl + " abc-list " + s.p("book.abc") + " >/dev/null", 1,
         "error: nvl abc-list ran out of memory"},
        {nvl + " musicxml-import " + s.p("elements.musicxml") + " -o " + s.p("e.nvl"), 1,
         "more than 4000000 elements and attributes", "", true},
        // A score command writes over its own input only with --in-place.
        {nvl + " resave " + S + " " + S, 1, "give --in-place"},
        {nvl + " justify " + S + " -o " + S, 1, "give --in-place"},
        {nvl + " neaten " + S + " -o " + S, 1, "give --in-place"},
        {nvl + " paginate " + S + " -o " + S, 1, "give --in-place"},
        {nvl + " renumber " + S + " -o " + S, 1, "give --in-place"},
        {nvl + " transpose " + S + " -o " + S + " --by 2", 1, "give --in-place"},
        {nvl + " merge " + s.p("old.nvl") + " " + S + " -o " + S, 1, "give --in-place"},
        {nvl + " new --template " + S + " -o " + S, 1, "give --in-place"},
        {"NOTAVEL_HOME=" + s.p("") + " " + nvl + " transpose " + s.p("inplace.nvl") + " -o " +
             s.p("inplace.nvl") + " --by 2 --extent score --in-place",
         0},
    };
    for (const Case& c : cases) {
        if (c.draws && !NvlDraws()) continue;
#ifdef __SANITIZE_ADDRESS__
        // The address sanitizer reserves its shadow memory up front: under a memory limit it
        // cannot start at all, so running out of memory is tried in the plain build only.
        if (c.line.rfind("ulimit -v", 0) == 0) continue;
#endif
        ShellResult r = Shell(c.line);
        EXPECT_EQ(r.code, c.code) << c.line << "\n" << r.err;
        EXPECT_NE(r.err.find(c.errHas), std::string::npos) << c.line << "\n" << r.err;
        if (!c.errLacks.empty())
            EXPECT_EQ(r.err.find(c.errLacks), std::string::npos) << c.line << "\n" << r.err;
        EXPECT_EQ(r.out.substr(0, c.outStarts.size()), c.outStarts) << c.line;
    }
    // What is on disk afterwards.
    for (const char* f : {"fifo.pdf", "fifo.png", "fifo.nvl", "fifo.mid"})
        EXPECT_TRUE(fs::is_fifo(s.dir + "/" + f)) << f;
    EXPECT_TRUE(fs::is_character_file(s.dir + "/chardev"));
    EXPECT_TRUE(fs::is_directory(s.dir + "/folder"));
    EXPECT_EQ(Slurp(s.score), s.original);
    EXPECT_TRUE(fs::is_symlink(s.dir + "/link.mid"));
    EXPECT_EQ(Slurp(s.dir + "/real.mid").substr(0, 4), "MThd");
    struct stat sb {};
    ::stat((s.dir + "/real.mid").c_str(), &sb);
    EXPECT_EQ(sb.st_mode & 0777, 0600u);
    EXPECT_FALSE(fs::exists(s.dir + "/t.nvl"));
    EXPECT_EQ(Slurp(s.dir + "/old.pdf"), "old pdf");
    EXPECT_EQ(Slurp(s.dir + "/old.nvl"), "old score");
    EXPECT_EQ(Slurp(s.dir + "/readonly.pdf"), "old pdf");
    EXPECT_FALSE(fs::exists(s.dir + "/wide.pdf"));
    EXPECT_TRUE(!NvlDraws() || fs::exists(s.dir + "/anyway.pdf"));
    // Updated in place as Save does: the old file kept as its backup.
    EXPECT_NE(Slurp(s.dir + "/inplace.nvl"), s.original);
    EXPECT_EQ(Slurp(s.dir + "/Backup of inplace.NVB"), s.original);
    for (const auto& e : fs::directory_iterator(s.dir))
        EXPECT_EQ(e.path().filename().string().find(".nvtmp"), std::string::npos) << e.path();
}

TEST(NvlFaults, ADamagedPageNumberMakesNoPages) {
    Scene s;
    // Stave 2 of a one-page score claims page 254: repaired, the score keeps its one page.
    ShellResult r = Shell(Nvl() + " info " + s.p("damaged.nvl"));
    EXPECT_EQ(r.code, 3);
    EXPECT_NE(r.out.find("pages: 1\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "error: Error discovered in file data. Please check your score.\n");
    // A page number that falls back, or skips one, is repaired just the same.
    for (auto [stave, page] : {std::pair{3, 0}, std::pair{1, 2}, std::pair{3, 3}}) {
        Spit(s.dir + "/bad.nvl", withPage(s.original, stave, page));
        ShellResult b = Shell(Nvl() + " info " + s.p("bad.nvl"));
        EXPECT_EQ(b.code, 3) << stave << " " << page;
        EXPECT_NE(b.out.find("pages: 1\n"), std::string::npos) << stave << " " << page << "\n" << b.out;
    }
    EXPECT_EQ(Shell(Nvl() + " info " + Quote(s.score)).code, 0);
}

TEST(NvlFaults, AFullDiskLeavesEveryOldFileAndSaysSo) {
    Scene s;
    const std::string small = s.dir + "/small";
    fs::create_directory(small);
    // A 64 KB file system: the superuser can make one; anyone else skips (the file size limit
    // above covers the same writes).
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "cannot mount a tmpfs";
    Spit(small + "/filler", std::string(40 * 1024, 'f'));
    const std::string S = Quote(s.score), nvl = Nvl(), p = Quote(small);
    struct Case {
        std::string line, target, says;
        bool draws = false;
    };
    const std::vector<Case> cases = {
        {nvl + " render " + S + " -o " + p + "/old.pdf", "old.pdf", "Cannot write the PDF file", true},
        {nvl + " render " + S + " -o " + p + "/old.png --hires", "old.png", "the disk is full", true},
        {nvl + " glyphs -o " + p + "/old.png", "old.png", "the disk is full", true},
        {nvl + " dump " + S + " -o " + p + "/old.dmp", "old.dmp", "the disk is full"},
        {nvl + " resave " + S + " " + p + "/old.nvl", "old.nvl",
         "An error has occurred during the writing of the file"},
    };
    for (const Case& c : cases) {
        if (c.draws && !NvlDraws()) continue;
        Spit(small + "/" + c.target, "old");
        // Whatever room is left is filled, so that the new file cannot fit.
        Shell("cat /dev/zero > " + p + "/fill 2>/dev/null");
        ShellResult r = Shell(c.line);
        EXPECT_EQ(r.code, 1) << c.line << "\n" << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.line << "\n" << r.err;
        EXPECT_EQ(Slurp(small + "/" + c.target), "old") << c.line;
        fs::remove(small + "/fill");
    }
    for (const auto& e : fs::directory_iterator(small))
        EXPECT_EQ(e.path().filename().string().find(".nvtmp"), std::string::npos) << e.path();
    ::umount2(small.c_str(), MNT_DETACH);
}

} // namespace
} // namespace nv::test
