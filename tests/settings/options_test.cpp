/*
 * Tests option helpers: the backup-minutes stepper, British and American wording, system facts
 * read from text, the toolbar mask, page conversions, and folder operations in a scratch folder.
 * It also tests the undo-depth refusal and ApplyOptions. ApplyOptions is watched through a
 * Recorder that logs each OptionsTarget call as a short string. The test checks which steps ran
 * and in what order, and which edited settings were copied into the live Settings.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "model/score.h"
#include "model/strings.h"
#include "settings/options.h"

namespace fs = std::filesystem;

namespace nv {
namespace {

// The steps do not simply land on round numbers: 11 up gives 16, and 26 down also gives 16.
// Starting values out of range are clamped, so 200 up gives 60 and 0 down gives 1.
TEST(BackupMinutes, StepByOneFiveOrTenAndStayWithinOneToSixty) {
    struct Case {
        int from;
        bool up;
        int to;
    } cases[] = {{9, true, 10},  {25, true, 30},  {30, true, 40},  {10, false, 5}, {55, true, 60},
                 {60, true, 60}, {1, false, 1},   {26, false, 16}, {5, true, 6},   {9, false, 8},
                 {11, true, 16}, {200, true, 60}, {0, false, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(StepBackupMinutes(c.from, c.up), c.to) << c.from << (c.up ? " up" : " down");
    // However far it is pressed, the field never passes 60 nor falls below 1.
    int v = 1;
    // Forty presses are more than enough to go from one limit to the other.
    for (int i = 0; i < 40; ++i) v = StepBackupMinutes(v, true);
    EXPECT_EQ(v, 60);
    for (int i = 0; i < 40; ++i) v = StepBackupMinutes(v, false);
    EXPECT_EQ(v, 1);
}

TEST(Terms, AmericanNamesThePulseAndTheColourButton) {
    // Index 2 is the crotchet, or quarter note, and index 5 the thirty-second note. The bool
    // selects the American names.
    EXPECT_STREQ(PulseNames(false)[2], "Crotchet");
    EXPECT_STREQ(PulseNames(true)[2], "Quarter note");
    EXPECT_STREQ(PulseNames(true)[5], "Thirty-second note");
    EXPECT_STREQ(EditColourCaption(true), "Edit Color");
    EXPECT_STREQ(EditColourCaption(false), "Edit Colour");
    EXPECT_EQ(ColourCountText(24, true), "16 million (24 bit) colors.");
    EXPECT_EQ(ColourCountText(16, false), "65,536 colours.");
    // A bit depth with no text of its own, such as 7, gives the Unknown text.
    EXPECT_EQ(ColourCountText(7, false), "Unknown colours.");
}

TEST(SystemFacts, MemoryFontSizeMonitorsAndPrinterLengths) {
    // MemTotal in kB is divided by 1024 and truncated: 16318588 / 1024 = 15936.1, giving 15936.
    // With no MemTotal line the result is 0.
    EXPECT_EQ(MemoryMegabytes("MemTotal:       16318588 kB\nMemFree:  1 kB\n"), 15936);
    EXPECT_EQ(MemoryMegabytes("MemFree: 12 kB\n"), 0);
    EXPECT_GT(MemoryMegabytes("MemTotal: 99999999999999999999999999 kB"), 0); // no overflow
    EXPECT_EQ(FontSizeText(96), "Using Small (normal) Fonts");
    EXPECT_EQ(FontSizeText(120), "Using 'Large Fonts'");
    // 96 and 120 have texts of their own; 144 gets the customised text.
    EXPECT_EQ(FontSizeText(144), "Using customised font size");
    EXPECT_EQ(MonitorText(1), "Single monitor.");
    EXPECT_EQ(MonitorText(2), "2 monitor system.");
    // Lengths are in millimetres. Without the flag the value has two decimals in a field at least
    // five wide, as in " 4.20". With the flag it is shown in inches to three decimals with a quote
    // mark, since 25.4 mm is 1.000 inch.
    EXPECT_EQ(PrinterLength(210.0, false), "210.00");
    EXPECT_EQ(PrinterLength(4.2, false), " 4.20");
    EXPECT_EQ(PrinterLength(25.4, true), "1.000\"");
}

// Each bit must be new when it is ORed in, so a duplicate fails and shows its caption. The 22
// distinct bits 0 to 21 make 2^22 - 1 = 4194303.
TEST(ToolbarBits, TwentyTwoDistinctBitsMakeTheDefaultMask) {
    uint32_t mask = 0;
    for (const ToolbarBit& b : ToolbarBits()) {
        EXPECT_EQ(mask & (1u << b.bit), 0u) << b.caption;
        mask |= 1u << b.bit;
    }
    EXPECT_EQ(mask, kAllToolbarBits);
    EXPECT_EQ(kAllToolbarBits, 4194303u); // the setting's default
}

TEST(DefaultPage, SettingsAndPageSetupConvertBothWays) {
    Settings::Page p;
    p.width = 8500;
    p.length = 11000;
    p.gutter = 250;
    p.facing = true;
    PageSetup s = PageFromSettings(p);
    // PageSetup values are the settings divided by 1000: 8500 gives 8.5 and 250 gives 0.25.
    // PageToSettings multiplies them back to the same integers.
    EXPECT_DOUBLE_EQ(s.Width, 8.5);
    EXPECT_DOUBLE_EQ(s.GutM, 0.25);
    Settings::Page back;
    PageToSettings(s, back);
    EXPECT_EQ(back.width, 8500);
    EXPECT_EQ(back.length, 11000);
    EXPECT_EQ(back.gutter, 250);
    EXPECT_TRUE(back.facing);
}

// Each test gets a scratch folder named by process id. It is wiped before use, so anything left by
// an earlier run cannot interfere, and wiped again afterwards.
class Folders : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("nvl-options-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
};

TEST_F(Folders, DeleteRemovesAnEmptyFolderOnlyAndNeverWhatAFolderHolds) {
    fs::create_directory(root / "empty");
    // An empty string means success; any other result is the message to show.
    EXPECT_EQ(RemoveEmptyFolder(root / "empty"), "");
    EXPECT_FALSE(fs::exists(root / "empty"));

    // A folder with a score in it, and one holding only an empty folder, stay whole.
    fs::create_directories(root / "full");
    std::ofstream(root / "full" / "tune.nvl") << "score";
    fs::create_directories(root / "nested" / "inner");
    for (const char* name : {"full", "nested"}) {
        std::string err = RemoveEmptyFolder(root / name);
        // The message carries the bare folder name, not the full path.
        EXPECT_EQ(err, Message(msg::UnableToRemoveFolder, std::string(name)));
    }
    EXPECT_TRUE(fs::exists(root / "full" / "tune.nvl"));
    EXPECT_TRUE(fs::exists(root / "nested" / "inner"));

    // A link to an empty folder is refused; its target stays.
    fs::create_directory(root / "target");
    fs::create_directory_symlink(root / "target", root / "link");
    // The link is refused even though its target is an empty folder, so the target survives.
    EXPECT_NE(RemoveEmptyFolder(root / "link"), "");
    EXPECT_TRUE(fs::exists(root / "target"));
    // A file is not a folder.
    std::ofstream(root / "file") << "x";
    EXPECT_NE(RemoveEmptyFolder(root / "file"), "");
    EXPECT_TRUE(fs::exists(root / "file"));
}

TEST_F(Folders, NewAndRenameTakeOneNameAndReportFailures) {
    fs::path made;
    EXPECT_EQ(CreateFolder(root, "Scores", &made), "");
    EXPECT_EQ(made, root / "Scores");
    EXPECT_TRUE(fs::is_directory(root / "Scores"));
    // Creating a name that already exists fails, and this message shows the full path rather than
    // the bare name.
    EXPECT_EQ(CreateFolder(root, "Scores"), Message(msg::UnableToCreateFolder, (root / "Scores").string()));
    // The empty name, dot, dot-dot and a name with a slash are all refused. The check that follows
    // shows that no folder a was made for a/b.
    for (const char* bad : {"", ".", "..", "a/b"}) EXPECT_NE(CreateFolder(root, bad), "") << bad;
    EXPECT_FALSE(fs::exists(root / "a"));

    fs::path renamed;
    // A full path moves the folder there, and the out parameter reports the new path.
    EXPECT_EQ(RenameFolder(root / "Scores", (root / "Tunes").string(), &renamed), "");
    EXPECT_EQ(renamed, root / "Tunes");
    EXPECT_TRUE(fs::is_directory(root / "Tunes"));
    // A bare name renames it where it is; an existing name is never replaced.
    EXPECT_EQ(RenameFolder(root / "Tunes", "Airs", &renamed), "");
    EXPECT_TRUE(fs::is_directory(root / "Airs"));
    fs::create_directory(root / "Other");
    // Renaming onto an existing folder fails, the message names the folder by its old bare name,
    // and the folder stays where it was.
    EXPECT_EQ(RenameFolder(root / "Airs", "Other"), Message(msg::UnableToRenameFolder, std::string("Airs")));
    EXPECT_TRUE(fs::is_directory(root / "Airs"));
}

TEST_F(Folders, FreeSpaceNamesTheMountAndRemovableMediaAreNotFixed) {
    // The free-space text names the mount point after the byte count; a missing path gives an
    // empty string.
    std::string text = FreeSpaceText(root);
    EXPECT_NE(text.find(" bytes free on /"), std::string::npos) << text;
    EXPECT_EQ(FreeSpaceText(root / "missing"), "");
    EXPECT_TRUE(IsFixedDrive(root));
    // Paths under /media and /run/media count as removable even when they do not exist.
    EXPECT_FALSE(IsFixedDrive("/media/usb/scores"));
    EXPECT_FALSE(IsFixedDrive("/run/media/me/stick"));
}

TEST(UndoDepth, RefusedWhileAScoreIsOpen) {
    // A refusal comes only when the flag is set and the two depths differ, and its text states the
    // depth that stays, here 100.
    EXPECT_FALSE(UndoDepthRefusal(false, 100, 5));
    EXPECT_FALSE(UndoDepthRefusal(true, 100, 100));
    auto refusal = UndoDepthRefusal(true, 100, 5);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(*refusal,
              "Undo depth cannot be changed while a score is loaded.\n\nUndo depth is unchanged at 100");
}

// Records what the apply does, in order.
struct Recorder : OptionsTarget {
    // Holds one string per call, in call order, while pageOk sets what applyPageSetup returns.
    std::vector<std::string> log;
    bool pageOk = true;
    void userLevel(int l) override { log.push_back("level " + std::to_string(l)); }
    // Bools print as 0 or 1 and the values run together, so bars on, speed 25 and rulers off read
    // "scroll 1250".
    void scrolling(bool bars, int speed, bool rulers) override {
        log.push_back("scroll " + std::to_string(bars) + std::to_string(speed) + std::to_string(rulers));
    }
    void hideCursor() override { log.push_back("hide"); }
    void cursorShape(int s) override { log.push_back("cursor " + std::to_string(s)); }
    void showCursor() override { log.push_back("show"); }
    void scoreHeader(int pulse, int spacing) override {
        log.push_back("header " + std::to_string(pulse) + std::to_string(spacing));
    }
    void renumberBars(int n) override { log.push_back("bars " + std::to_string(n)); }
    void toolbarMask(uint32_t m) override { log.push_back("toolbar " + std::to_string(m)); }
    void pipeMusic(bool on) override { log.push_back("pipe " + std::to_string(on)); }
    void firstPageNumber(int n) override { log.push_back("page1 " + std::to_string(n)); }
    void autoBackupTimer(bool on, int ms) override {
        log.push_back("timer " + std::to_string(on) + " " + std::to_string(ms));
    }
    void markModified() override { log.push_back("modified"); }
    bool applyPageSetup(const PageSetup& p) override {
        log.push_back("page " + std::to_string(p.Width));
        return pageOk;
    }
    bool applyStaveSize(double s) override {
        log.push_back("stave " + std::to_string(s));
        return true;
    }
    void terminologyChanged(bool american) override { log.push_back("terms " + std::to_string(american)); }
};

TEST(ApplyOptions, TheStepsComeInTheirOrderAndARefusedPageKeepsTheRest) {
    Settings live;
    Settings edited = live;
    edited.user.level = 3;
    edited.options.scrollbars = true;
    edited.options.scrollspeed = 25;
    edited.options.cursortype = 2;
    edited.options.backupinterval = 40;
    edited.options.toolbar = 0x3FF;
    edited.options.startpic = 4;
    edited.options.language = 1;
    edited.page.stave = 400;
    edited.printer = std::string(80, 'p');
    ScoreOptions before;
    before.page.Width = 8.5;
    ScoreOptions after = before;
    after.firstBar = 5;
    after.firstPage = 3;
    after.pulse = 4;
    after.pipeMusic = true;
    after.page.Width = 6.0;
    after.staveSize = 0.3;
    Recorder r;
    r.pageOk = false; // the narrower page is refused
    ApplyOptions(live, edited, false, true, before, after, r);
    // The timer gets 40 minutes × 60000 = 2400000 ms, and "header 43" is pulse 4 followed by a
    // spacing of 3. After "modified" the pipe flag is sent a second time before the page. The
    // refused 6.0-wide page does not stop the stave size and terms calls that follow it.
    const std::vector<std::string> want = {
        "level 3",         "scroll 1250", "hide",         "cursor 2",      "show",
        "header 43",       "bars 5",      "toolbar 1023", "pipe 1",        "page1 3",
        "timer 1 2400000", "modified",    "pipe 1",       "page 6.000000", "stave 0.300000",
        "terms 1"};
    EXPECT_EQ(r.log, want);
    EXPECT_EQ(live.options.backupinterval, 40);
    EXPECT_EQ(live.options.toolbar, 0x3FFu);
    EXPECT_EQ(live.options.startpic, 4);
    EXPECT_EQ(live.options.language, 1);
    EXPECT_EQ(live.page.stave, 400);
    // The 80-character printer name is stored cut down to 50 characters.
    EXPECT_EQ(live.printer.size(), 50u);

    // Without a score only the program's own steps run, and unchanged terms reload nothing.
    Recorder plain;
    // With nullopt for both score option sets, the header, bars, pipe, page-number, modified, page
    // and stave calls are all left out. The timer still reads 40 minutes because live now holds
    // the edited interval.
    ApplyOptions(live, live, true, true, std::nullopt, std::nullopt, plain);
    EXPECT_EQ(plain.log, (std::vector<std::string>{"level 3", "scroll 1250", "hide", "cursor 2", "show",
                                                   "toolbar 1023", "timer 1 2400000"}));
}

} // namespace
} // namespace nv
