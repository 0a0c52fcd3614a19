/*
 * Checks how the program reads, writes and finds its INI settings. Text is parsed by
 * IniFile::parse and turned into Settings by ReadSettings under a fixed SettingsContext.
 * WriteSettings puts Settings back into an IniFile, and its text() must come out the same after a
 * second read and write. The SettingsLocation tests give FindSettingsLocation explicit inputs
 * inside a throwaway TempDir. The SettingsFile tests use real files there, with RecordingDialogs
 * catching any message shown to the user.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "model/fonts.h"
#include "model/user_dialogs.h"
#include "settings/ini_file.h"
#include "settings/settings.h"
#include "settings/settings_file.h"

namespace fs = std::filesystem;

namespace nv {
namespace {

// Builds the context every read uses: a 1280 by 1024 desktop and screen, so screen-derived
// defaults are fixed (the form width default is 1280 - 125 = 1155). Only the locale flag varies.
SettingsContext context(bool american) {
    SettingsContext c;
    c.americanLocale = american;
    c.desktopWidth = 1280;
    c.desktopHeight = 1024;
    c.screenWidth = 1280;
    c.screenHeight = 1024;
    return c;
}

// Parses the text as an INI file and reads Settings from it. The text need not be well formed,
// since several tests feed damaged or random bytes.
Settings read(const std::string& text, bool american = false) {
    return ReadSettings(IniFile::parse(text), context(american));
}

// Creates a fresh directory under the system temporary folder and removes it, with all its
// contents, when the object goes out of scope. mkdtemp replaces the six X characters in place, so
// the name is built in a writable std::string and passed through data().
struct TempDir {
    fs::path path;
    TempDir() {
        std::string t = (fs::temp_directory_path() / "nvsettingsXXXXXX").string();
        path = mkdtemp(t.data());
    }
    ~TempDir() { fs::remove_all(path); }
};

// Reads a whole file byte for byte. A file that cannot be opened gives an empty string, because
// the iterator starts at end of stream.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The locale string alone decides American paper and terms. en_US and the Canadian locales count
// as American whatever their encoding suffix; en_USA, en_GB, C, an empty string and a de_DE with a
// modifier do not. Default pages are 8500 by 11000 or 8270 by 11690 to match. Margins default to
// 500 on every side and the stave to 300 in either case.
TEST(Settings, LocaleChoosesThePaperAndTheTerms) {
    struct Case {
        const char* locale;
        bool american;
    } cases[] = {{"en_US.UTF-8", true}, {"fr_CA", true}, {"en_CA.utf8", true}, {"en_GB.UTF-8", false},
                 {"C", false},          {"", false},     {"en_USA", false},    {"de_DE@euro", false}};
    for (const Case& c : cases) {
        bool american = IsAmericanLocale(c.locale);
        EXPECT_EQ(american, c.american) << c.locale;
        Settings s = read("", american);
        EXPECT_EQ(s.page.width, c.american ? 8500 : 8270) << c.locale;
        EXPECT_EQ(s.page.length, c.american ? 11000 : 11690) << c.locale;
        EXPECT_EQ(s.americanTerms(context(american)), c.american) << c.locale;
    }
    Settings s = read("");
    EXPECT_EQ(s.page.top, 500);
    EXPECT_EQ(s.page.left, 500);
    EXPECT_EQ(s.page.right, 500);
    EXPECT_EQ(s.page.bottom, 500);
    EXPECT_EQ(s.page.stave, 300);
    // Terms follow the setting once it says British or American.
    EXPECT_FALSE(read("[Options]\nLanguage=0\n").americanTerms(context(true)));
    EXPECT_TRUE(read("[Options]\nLanguage=1\n").americanTerms(context(false)));
}

// With no file at all, every field takes its default. Fields tied to the screen come from the 1280
// by 1024 context: the symbol form is centred at (1280 - 600) / 2 = 340 across and (1024 - 440) /
// 2 = 292 down.
TEST(Settings, MissingFileGivesEveryDefault) {
    Settings s = read("");
    EXPECT_TRUE(s.form.maximised);
    EXPECT_EQ(s.form.width, 1280 - 125);
    EXPECT_EQ(s.form.height, 1024 - 150);
    EXPECT_EQ(s.symbolform.left, (1280 - 600) / 2);
    EXPECT_EQ(s.symbolform.top, (1024 - 440) / 2);
    EXPECT_EQ(s.blockModeform.left, -1);
    EXPECT_EQ(s.colours.edit, 255u);
    EXPECT_EQ(s.colours.defaultform, 13172735u);
    EXPECT_EQ(s.options.undo, 100);
    EXPECT_EQ(s.options.backupinterval, 10);
    EXPECT_EQ(s.options.toolbar, 4194303u);
    EXPECT_EQ(s.options.startpic, 11);
    EXPECT_TRUE(s.options.autoBeam) << "quavers are beamed as they are entered unless turned off";
    EXPECT_EQ(s.user.level, 1);
    EXPECT_EQ(s.user.speed, 3000);
    EXPECT_EQ(s.defaultSpacing, 3);
    EXPECT_EQ(s.lcl, 80);
    EXPECT_EQ(s.defaultFont, (SettingsFont{"Times New Roman", 12, 0, 1}));
    EXPECT_EQ(s.barFont, (SettingsFont{"Times New Roman", 9, fontstyle::Italic, 1}));
    EXPECT_EQ(s.favouriteFonts[0].usedFor, "Title");
    EXPECT_EQ(s.favouriteFonts[0].font.size, 30);
    EXPECT_EQ(s.favouriteFonts[3].font.name, "Arial");
    EXPECT_EQ(s.favouriteFonts[10].font.style, fontstyle::Bold | fontstyle::Italic);
    EXPECT_EQ(s.favouriteFonts[15].usedFor, "Font 16");
    EXPECT_EQ(s.sound.volume, 127);
    EXPECT_EQ(s.sound.favourites[0], 1);
    EXPECT_EQ(s.sound.favourites[1], 74);
    EXPECT_EQ(s.sound.favourites[14], 66);
    EXPECT_EQ(s.sound.favourites[15], 0);
    EXPECT_TRUE(s.history.empty());
    EXPECT_FALSE(s.debug.any());
    EXPECT_TRUE(s.suppressed.empty());
}

// Each case sets one key and checks one field. For some fields a number outside the range is
// pulled to the nearer bound: Stave=50 gives 100, Stave=2000 gives 1000, and an overflowing digit
// string also counts as too large. For others it is replaced by the default, as with Toolbar=-1,
// Edit=16777216 and Temperament=7. Text that is not a number keeps the default, so Stave=abc gives
// 300.
TEST(Settings, ValuesOutsideTheirRangeAreClampedAndGarbageGivesTheDefault) {
    struct Case {
        const char* text;
        std::function<int(const Settings&)> field;
        int expected;
    } cases[] = {
        {"[Page]\nStave=50", [](const Settings& s) { return s.page.stave; }, 100},
        {"[Page]\nStave=2000", [](const Settings& s) { return s.page.stave; }, 1000},
        {"[Page]\nStave=abc", [](const Settings& s) { return s.page.stave; }, 300},
        {"[Page]\nStave=99999999999999999999", [](const Settings& s) { return s.page.stave; }, 1000},
        {"[Page]\nWidth=100", [](const Settings& s) { return s.page.width; }, 4000},
        {"[Page]\nLength=90000", [](const Settings& s) { return s.page.length; }, 24000},
        {"[Page]\nTop=-20", [](const Settings& s) { return s.page.top; }, 0},
        {"[Options]\nBackupinterval=0", [](const Settings& s) { return s.options.backupinterval; }, 1},
        {"[Options]\nBackupinterval=600", [](const Settings& s) { return s.options.backupinterval; }, 60},
        {"[Options]\nExpandspeed=0", [](const Settings& s) { return s.options.expandspeed; }, 1},
        {"[Options]\nUndo=-5", [](const Settings& s) { return s.options.undo; }, 0},
        {"[Options]\nStartpic=20", [](const Settings& s) { return s.options.startpic; }, 11},
        {"[Options]\nLanguage=7", [](const Settings& s) { return s.options.language; }, 2},
        {"[Options]\nToolbar=-1", [](const Settings& s) { return static_cast<int>(s.options.toolbar); },
         4194303},
        {"[Options]\nToolbar=16777215", [](const Settings& s) { return static_cast<int>(s.options.toolbar); },
         4194303},
        {"[Options]\nScrollspeed=0", [](const Settings& s) { return s.options.scrollspeed; }, 1},
        {"[Options]\nCursortype=9", [](const Settings& s) { return s.options.cursortype; }, 2},
        {"[User]\nLevel=9", [](const Settings& s) { return s.user.level; }, 4},
        {"[User]\nLevel=0", [](const Settings& s) { return s.user.level; }, 1},
        {"[Defaults]\nSpacing=8", [](const Settings& s) { return s.defaultSpacing; }, 5},
        {"[Defaultfont]\nSize=1", [](const Settings& s) { return s.defaultFont.size; }, 4},
        {"[Barfont]\nSize=500", [](const Settings& s) { return s.barFont.size; }, 100},
        {"[Sound]\nVolume=300", [](const Settings& s) { return s.sound.volume; }, 127},
        {"[Sound]\nTemperament=7", [](const Settings& s) { return s.sound.temperament; }, 0},
        {"[Sound]\nLastpatch=200", [](const Settings& s) { return s.sound.lastpatch; }, 1},
        {"[Sound]\nWhat=17", [](const Settings& s) { return s.sound.what; }, 14},
        {"[Sound]\nWhat=8", [](const Settings& s) { return s.sound.what; }, 4},
        {"[Colours]\nInk=-1", [](const Settings& s) { return static_cast<int>(s.colours.ink); }, 0},
        {"[Colours]\nEdit=16777216", [](const Settings& s) { return static_cast<int>(s.colours.edit); }, 255},
        {"[Colours]\nEdit=65280", [](const Settings& s) { return static_cast<int>(s.colours.edit); }, 65280},
        // Booleans are true for any number but 0; text that is no number leaves the default.
        {"[Options]\nBackups=0", [](const Settings& s) { return s.options.backups ? 1 : 0; }, 0},
        {"[Options]\nScrollbars=-3", [](const Settings& s) { return s.options.scrollbars ? 1 : 0; }, 1},
        {"[Options]\nBackups=no", [](const Settings& s) { return s.options.backups ? 1 : 0; }, 1},
    };
    // Each case is read from its own text, so no value carries over between cases. The key text is
    // attached to any failing expectation.
    for (const Case& c : cases) EXPECT_EQ(c.field(read(c.text)), c.expected) << c.text;
}

TEST(Settings, AnyBytesAtAllGiveSettingsInsideTheirRanges) {
    // Damaged files: random bytes, and random values under the real keys.
    std::mt19937 random(5);
    const char* keys[] = {
        "[Options]\nUndo=",      "[Options]\nBackupinterval=", "[User]\nLevel=",       "[Page]\nStave=",
        "[Sound]\nTemperament=", "[User]\nBoring1=",           "[Sound]\nFavourites=", "[Page]\nLeft="};
    // Even rounds are pure random bytes. Odd rounds start with one of the eight real keys in turn,
    // key (i / 2) mod 8, followed by up to 63 random bytes, so the value parser sees garbage as
    // well as the INI parser.
    for (int i = 0; i < 300; ++i) {
        std::string text = i % 2 ? keys[static_cast<size_t>(i / 2) % std::size(keys)] : "";
        int n = static_cast<int>(random() % 64);
        for (int k = 0; k < n; ++k) text += static_cast<char>(random() % 256);
        Settings s = read(text);
        EXPECT_GE(s.options.undo, 0);
        EXPECT_LE(s.options.undo, 1000);
        EXPECT_GE(s.options.backupinterval, 1);
        EXPECT_GE(s.user.level, 1);
        EXPECT_LE(s.user.level, 4);
        EXPECT_GE(s.page.stave, 100);
        EXPECT_LE(s.page.stave, 1000);
        EXPECT_LE(s.sound.temperament, 4);
        // Whatever margins are read, at least 1000 units of printable width must remain once left,
        // right and gutter are taken off.
        EXPECT_GE(s.page.width - s.page.left - s.page.right - s.page.gutter, 1000);
        // No favourite instrument may pass 129, the largest number the hex parser keeps.
        for (int f : s.sound.favourites) EXPECT_LE(f, 129);
    }
}

// When margins leave too little page, all of them go back to their defaults, not only the ones at
// fault. Left 4000 plus Right 4000 on a width of 8500 leaves 500, so even the harmless Top=700
// comes back as 500. Header 6000 plus Footer 4500 on a length of 11000 sets both to 0. Modest
// values are kept as given.
TEST(Settings, MarginsThatLeaveNoPageGiveTheDefaultMargins) {
    Settings s = read("[Page]\nWidth=8500\nLeft=4000\nRight=4000\nTop=700\n");
    EXPECT_EQ(s.page.left, 500);
    EXPECT_EQ(s.page.right, 500);
    EXPECT_EQ(s.page.top, 500);
    Settings tall = read("[Page]\nLength=11000\nHeader=6000\nFooter=4500\n");
    EXPECT_EQ(tall.page.header, 0);
    EXPECT_EQ(tall.page.footer, 0);
    Settings fine = read("[Page]\nLeft=1000\nGutter=250\nHeader=300\n");
    EXPECT_EQ(fine.page.left, 1000);
    EXPECT_EQ(fine.page.gutter, 250);
    EXPECT_EQ(fine.page.header, 300);
}

// The one Sound key holds two facts. 0 turns sound effects off; any other value turns them on and,
// when it is a valid instrument number such as 41, also sets the default instrument. 500 is not
// valid, so the instrument stays 0. Writing stores only the instrument number back under the key.
TEST(Settings, SoundKeyHoldsEffectsAndTheDefaultInstrument) {
    Settings off = read("[Options]\nSound=0\n");
    EXPECT_FALSE(off.options.sound);
    EXPECT_EQ(off.options.instrument, 0);
    Settings piano = read("[Options]\nSound=41\n");
    EXPECT_TRUE(piano.options.sound);
    EXPECT_EQ(piano.options.instrument, 41);
    Settings wild = read("[Options]\nSound=500\n");
    EXPECT_TRUE(wild.options.sound);
    EXPECT_EQ(wild.options.instrument, 0);

    IniFile ini;
    piano.options.instrument = 12;
    WriteSettings(piano, ini);
    EXPECT_EQ(ini.get("Options", "Sound").value(), "12");
}

// Favourites take two hex digits per instrument: "01" is 1 and "4A" is 74. Fifteen pairs fill the
// first fifteen of twenty slots; the rest stay 0.
TEST(Settings, FavouriteInstrumentsAreHexadecimalPairs) {
    Settings s = read("[Sound]\nFavourites=014A4C3107196E48351413392F4642\n");
    std::array<int, 20> expected{1, 74, 76, 49, 7, 25, 110, 72, 53, 20, 19, 57, 47, 70, 66};
    EXPECT_EQ(s.sound.favourites, expected);

    // A damaged pair or an instrument past 129 leaves an empty slot; an odd last digit is ignored.
    auto damaged = ParseFavouriteInstruments("01ZZFF8"
                                             "1");
    EXPECT_EQ(damaged[0], 1);
    EXPECT_EQ(damaged[1], 0);
    EXPECT_EQ(damaged[2], 0);
    EXPECT_EQ(damaged[3], 0x81);
    // In "014" the lone "4" is dropped, so the second slot stays empty.
    EXPECT_EQ(ParseFavouriteInstruments("014")[1], 0);

    IniFile ini;
    WriteSettings(s, ini);
    // All twenty slots are written, empty ones as "00". The forty digits read back to the same
    // array.
    EXPECT_EQ(ini.get("Sound", "Favourites").value(), "014A4C3107196E48351413392F46420000000000");
    EXPECT_EQ(ReadSettings(ini, context(false)).sound.favourites, expected);
}

// Debug options are single characters kept as a set. The space and the DEL byte in "84 \x7f" are
// dropped, and the rest come back in character order as "48".
TEST(Settings, DebugOptionsAreWrittenInCharacterOrderOrErased) {
    Settings s = read("[Debug]\nOptions=84 \x7f\n");
    EXPECT_TRUE(s.debug.on('4'));
    EXPECT_TRUE(s.debug.on('8'));
    EXPECT_FALSE(s.debug.on('3'));
    EXPECT_EQ(s.debug.text(), "48");

    // The written value replaces the order the file gave.
    IniFile ini = IniFile::parse("[Debug]\nOptions=84\nOther=1\n");
    WriteSettings(s, ini);
    EXPECT_EQ(ini.get("Debug", "Options").value(), "48");

    Settings none = read("[Debug]\nOptions=\n");
    EXPECT_FALSE(none.debug.any());
    // With no options left, the whole [Debug] section is erased, unrelated Other key included.
    WriteSettings(none, ini);
    EXPECT_FALSE(ini.hasSection("Debug"));
}

TEST(Settings, SuppressedWarningsRoundTripThroughBoringStrings) {
    // Each Boring string holds three hex digits per warning number. "3FF" is 1023 and "00A" is 10.
    // "7D0" is 2000, outside the set, so it is skipped, and "zzz" is not hex. Boring3 adds 1,
    // making three in all.
    Settings s = read("[User]\nBoring1=3FF00A7D0zzz\nBoring3=001\n");
    EXPECT_TRUE(s.suppressed.has(1023));
    EXPECT_TRUE(s.suppressed.has(10));
    EXPECT_TRUE(s.suppressed.has(1));
    EXPECT_FALSE(s.suppressed.has(2000)); // past the set: ignored
    EXPECT_EQ(s.suppressed.count(), 3u);

    // 100 numbers: the first string closes past 220 characters, the rest go on in the next.
    SuppressedWarnings many;
    // Numbers 0, 10, ..., 990 give 100 entries of three digits, 300 characters. 73 entries reach
    // only 219 characters, so the first string takes a 74th and closes at 222. The second gets the
    // remaining 78 characters (26 entries) and the third stays empty. The first entries, 0, 10 and
    // 20, are written "000", "00A" and "014".
    for (int n = 0; n < 1000; n += 10) many.add(n);
    auto boring = many.format();
    EXPECT_EQ(boring[0].size(), 222u);
    EXPECT_EQ(boring[1].size(), 300u - 222u);
    EXPECT_EQ(boring[2], "");
    EXPECT_EQ(boring[0].substr(0, 9), "00000A014");
    SuppressedWarnings back = SuppressedWarnings::parse(boring);
    EXPECT_EQ(back.count(), 100u);
    EXPECT_TRUE(back.has(990));

    // Even more than three strings' worth are all kept.
    SuppressedWarnings all;
    for (int n = 0; n < 2000; ++n) all.add(n);
    // Parsing whatever format returns must give back all 2000 numbers.
    EXPECT_EQ(SuppressedWarnings::parse(all.format()).count(), 2000u);
}

TEST(Settings, FavouriteFontsWriteOnlyUsedEntries) {
    // On reading, Size2=0 stays 0, Size3=2 rises to the minimum 4, and the style letters "us" set
    // Underline and StrikeOut in either case. On writing, the FavouriteFonts section is rebuilt,
    // so Junk goes and favourite 2, sized 0, is left out. Styles are written in capitals, so
    // favourite 11's default bold italic appears as "BI".
    Settings s = read("[FavouriteFonts]\nName2=Arial\nSize2=0\nName3=Courier New\nSize3=2\nStyle3=us\n"
                      "Charset3=0\nUsedfor3=A title that is far longer than thirty-two characters\n");
    EXPECT_EQ(s.favouriteFonts[1].font.size, 0);
    EXPECT_EQ(s.favouriteFonts[2].font,
              (SettingsFont{"Courier New", 4, fontstyle::Underline | fontstyle::StrikeOut, 0}));
    // Cut to 32 bytes; the space the cut leaves at the end goes (a file cannot keep it).
    EXPECT_EQ(s.favouriteFonts[2].usedFor, "A title that is far longer than");

    IniFile ini = IniFile::parse("[FavouriteFonts]\nJunk=1\n");
    WriteSettings(s, ini);
    EXPECT_FALSE(ini.get("FavouriteFonts", "Name2").has_value());
    EXPECT_FALSE(ini.get("FavouriteFonts", "Junk").has_value());
    EXPECT_EQ(ini.get("FavouriteFonts", "Style3").value(), "US");
    EXPECT_EQ(ini.get("FavouriteFonts", "Charset3").value(), "0");
    EXPECT_FALSE(ini.get("FavouriteFonts", "Charset1").has_value());
    EXPECT_EQ(ini.get("FavouriteFonts", "Style11").value(), "BI");
}

TEST(Settings, AFileWrittenFromWhatWasReadReadsTheSame) {
    // Written, read and written again, a file must come out the same: a favourite whose size is 0
    // or below (unused) was left out of the file, so the next start brought its default back; a
    // title cut to 32 bytes just after a space was written with the space, which the next read
    // dropped.
    const char* files[] = {
        "[FavouriteFonts]\nName16=Times New Roman\nSize16=-1\n",
        "[FavouriteFonts]\nName2=Arial\nSize2=0\nUsedfor2=Heading\n",
        "[FavouriteFonts]\nSize1=0\nSize5=0\nSize16=0\n",
        "[FavouriteFonts]\nUsedfor4=Names of the instruments on the first page\n",
    };
    for (const char* text : files) {
        IniFile ini = IniFile::parse(text);
        Settings first = ReadSettings(ini, context(false));
        WriteSettings(first, ini);
        const std::string once = ini.text();
        IniFile again = IniFile::parse(once);
        Settings second = ReadSettings(again, context(false));
        WriteSettings(second, again);
        // The check compares the second write with the first, not with the input. The first pass
        // may tidy the file, but later passes must not go on changing it.
        EXPECT_EQ(again.text(), once) << text;
        for (size_t i = 0; i < first.favouriteFonts.size(); ++i)
            EXPECT_EQ(second.favouriteFonts[i].font.size, first.favouriteFonts[i].font.size) << text << i;
    }
}

// Covers every kind of key at once: known keys are read and written back, unknown keys and whole
// unknown sections are kept, and keys the program only reads are left alone. The file list is
// renumbered from 1 with no gaps, so entries 1 and 3 become 1 and 2 and key 3 disappears.
TEST(Settings, RoundTripKeepsEveryKeyAndUnknownLines) {
    const char* text =
        "[Options]\nUndo=25\nBackups=0\nSound=7\nMystery=42\nHintsOff=1\nExpandspeed=9\nAutoBeam=0\n"
        "[User]\nLevel=3\nBoring1=3FF\nSpeed=1500\n"
        "[Files]\n1=/music/a.nvl\n3=/music/b.nvl\n"
        "[Page]\nStave=250\nFacing=1\n"
        "[Startup]\nFileDirectory=/music\n"
        "[Colours]\nInk=12\nEdit=65280\n"
        "[Printer]\nDefault=Office laser\n"
        "[Plugins]\nSomething=else\n";
    IniFile ini = IniFile::parse(text);
    Settings first = ReadSettings(ini, context(false));
    EXPECT_EQ(first.history, (std::vector<std::string>{"/music/a.nvl", "/music/b.nvl"}));
    WriteSettings(first, ini);
    std::string written = ini.text();

    IniFile again = IniFile::parse(written);
    Settings second = ReadSettings(again, context(false));
    WriteSettings(second, again);
    // A second read and write must leave the text exactly as the first write made it.
    EXPECT_EQ(again.text(), written);

    EXPECT_EQ(again.get("Options", "Mystery").value(), "42");
    EXPECT_EQ(again.get("Plugins", "Something").value(), "else");
    // Keys the program only reads are left as the user wrote them.
    EXPECT_EQ(again.get("Options", "HintsOff").value(), "1");
    EXPECT_EQ(again.get("User", "Speed").value(), "1500");
    EXPECT_EQ(again.get("Colours", "Ink").value(), "12");
    EXPECT_EQ(again.get("Files", "2").value(), "/music/b.nvl");
    EXPECT_FALSE(again.get("Files", "3").has_value());
    EXPECT_EQ(second.options.undo, 25);
    EXPECT_FALSE(second.options.backups);
    EXPECT_FALSE(second.options.autoBeam);
    EXPECT_EQ(second.options.instrument, 7);
    EXPECT_EQ(second.user.level, 3);
    EXPECT_TRUE(second.suppressed.has(1023));
    EXPECT_EQ(second.page.stave, 250);
    EXPECT_TRUE(second.page.facing);
    EXPECT_EQ(second.startup.fileDirectory, "/music");
    EXPECT_EQ(second.colours.edit, 65280u);
    EXPECT_EQ(second.printer, "Office laser");
    // Keys the program only reads are not added when the file lacks them.
    IniFile fresh;
    // Writing the defaults into an empty file writes Colours Edit with its default 255, but not
    // Expandspeed, Speed or Ink.
    WriteSettings(read(""), fresh);
    EXPECT_FALSE(fresh.get("Options", "Expandspeed").has_value());
    EXPECT_FALSE(fresh.get("User", "Speed").has_value());
    EXPECT_FALSE(fresh.get("Colours", "Ink").has_value());
    EXPECT_EQ(fresh.get("Colours", "Edit").value(), "255");
}

// Folders are tried in order: notavelHome, then the program folder if it can be written to, then
// notavel5 under xdgConfigHome, then .config/notavel5 under home. The chosen folder is created if
// missing and holds NOTAVL5.INI.
TEST(SettingsLocation, HomeVariableThenWritableProgramFolderThenXdg) {
    TempDir tmp;
    fs::path program = tmp.path / "bin";
    fs::create_directories(program);

    SettingsLocationInputs in;
    in.notavelHome = (tmp.path / "home" / "nv").string();
    in.programFolder = program;
    in.xdgConfigHome = (tmp.path / "xdg").string();
    in.home = (tmp.path / "user").string();
    SettingsLocation a = FindSettingsLocation(in);
    EXPECT_EQ(a.folder, tmp.path / "home" / "nv");
    EXPECT_TRUE(fs::is_directory(a.folder));
    EXPECT_EQ(a.iniPath(), tmp.path / "home" / "nv" / "NOTAVL5.INI");

    in.notavelHome.clear();
    EXPECT_EQ(FindSettingsLocation(in).folder, program);
    EXPECT_FALSE(FindSettingsLocation(in).programFolderReadOnly);

    // A program folder the program cannot write to (here one that is not a folder at all).
    in.programFolder = tmp.path / "not-a-folder";
    // A plain file standing where the program folder should be cannot be written into. The search
    // moves on to the XDG folder and sets programFolderReadOnly.
    std::ofstream(in.programFolder) << "x";
    SettingsLocation c = FindSettingsLocation(in);
    EXPECT_TRUE(c.programFolderReadOnly);
    EXPECT_EQ(c.folder, tmp.path / "xdg" / "notavel5");
    EXPECT_TRUE(fs::is_directory(c.folder));

    in.xdgConfigHome.clear();
    EXPECT_EQ(FindSettingsLocation(in).folder, tmp.path / "user" / ".config" / "notavel5");
    // c still holds the XDG location found earlier; its template folder is TEMPLATE inside it.
    EXPECT_EQ(c.templateFolder(), tmp.path / "xdg" / "notavel5" / "TEMPLATE");
}

// An installed copy keeps its settings and automatic save in the user's folders even where it
// could write beside its binary (run as root, say); a copy run where it was built keeps both
// beside itself, and $NOTAVEL_HOME holds both wherever the program is.
TEST(SettingsLocation, InstalledCopyUsesTheXdgFoldersNeverItsOwn) {
    TempDir tmp;
    fs::path program = tmp.path / "usr" / "bin";
    fs::create_directories(program);
    // A program folder counts as installed once a share/notavel5 folder sits beside its parent, as
    // usr/share/notavel5 does for usr/bin.
    EXPECT_FALSE(IsInstalledProgramFolder(program));
    fs::create_directories(tmp.path / "usr" / "share" / "notavel5");
    EXPECT_TRUE(IsInstalledProgramFolder(program));

    SettingsLocationInputs in;
    in.programFolder = program;
    in.installed = true;
    in.home = (tmp.path / "user").string();
    // With installed set and no XDG folders given, settings go to .config/notavel5 under home. The
    // automatic save goes to .local/state/notavel5 under home, which is created.
    SettingsLocation loc = FindSettingsLocation(in);
    EXPECT_EQ(loc.folder, tmp.path / "user" / ".config" / "notavel5");
    EXPECT_EQ(loc.autosaveFolder, tmp.path / "user" / ".local" / "state" / "notavel5");
    EXPECT_TRUE(fs::is_directory(loc.autosaveFolder));

    in.xdgConfigHome = (tmp.path / "cfg").string();
    in.xdgStateHome = (tmp.path / "state").string();
    loc = FindSettingsLocation(in);
    EXPECT_EQ(loc.folder, tmp.path / "cfg" / "notavel5");
    EXPECT_EQ(loc.autosaveFolder, tmp.path / "state" / "notavel5");

    // When not installed, the automatic save stays beside the binary unless notavelHome names a
    // folder, which then takes it.
    in.installed = false;
    EXPECT_EQ(FindSettingsLocation(in).autosaveFolder, program);
    in.notavelHome = (tmp.path / "nv").string();
    EXPECT_EQ(FindSettingsLocation(in).autosaveFolder, tmp.path / "nv");
}

// A missing file reads as the defaults (American, so 8500 wide), and the first write creates it. A
// section the program does not know, added by hand, must survive a second read and write. Neither
// pass may show a message.
TEST(SettingsFile, FirstRunWritesTheDefaultsAndKeepsUnknownLines) {
    TempDir tmp;
    fs::path ini = tmp.path / "NOTAVL5.INI";
    RecordingDialogs ui;
    {
        SettingsFile file(ini, context(true));
        Settings s = file.read();
        EXPECT_EQ(s.page.width, 8500);
        s.options.undo = 40;
        EXPECT_TRUE(file.write(s, ui));
    }
    EXPECT_NE(slurp(ini).find("Undo=40"), std::string::npos);
    {
        std::ofstream(ini, std::ios::app) << "[Mine]\nKeep=this\n";
        SettingsFile file(ini, context(true));
        Settings s = file.read();
        EXPECT_EQ(s.options.undo, 40);
        EXPECT_TRUE(file.write(s, ui));
    }
    EXPECT_NE(slurp(ini).find("[Mine]\nKeep=this\n"), std::string::npos);
    EXPECT_TRUE(ui.entries().empty());
    // Nothing but the settings file is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path), fs::directory_iterator()), 1);
}

// The settings path lies under a regular file, so its folder can never be made. Every write fails,
// but the user is told only once, by one error that names the full path, and the blocking file is
// left untouched.
TEST(SettingsFile, AFailedWriteIsReportedOnceAndLeavesNoTemporaryFile) {
    TempDir tmp;
    fs::path blocker = tmp.path / "file";
    std::ofstream(blocker) << "not a folder";
    SettingsFile file(blocker / "NOTAVL5.INI", context(false));
    Settings s = file.read();
    RecordingDialogs ui;
    EXPECT_FALSE(file.write(s, ui));
    EXPECT_FALSE(file.write(s, ui));
    ASSERT_EQ(ui.entries().size(), 1u);
    EXPECT_EQ(ui.entries()[0].kind, MsgKind::Error);
    EXPECT_NE(ui.entries()[0].text.find((blocker / "NOTAVL5.INI").string()), std::string::npos);
    EXPECT_EQ(slurp(blocker), "not a folder");
}

// WriteFileAtomically returns an empty string on success and an error text otherwise. Replacing a
// file keeps its permission bits, here owner read-write and group read. A failed write into a
// missing folder adds nothing to the directory, which still holds only the original file.
TEST(SettingsFile, ReplacingKeepsTheOldFileWholeUntilTheNewOneIsWritten) {
    TempDir tmp;
    fs::path ini = tmp.path / "NOTAVL5.INI";
    std::ofstream(ini) << "[Options]\nUndo=7\n";
    fs::permissions(ini, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(WriteFileAtomically(ini, "[Options]\nUndo=8\n"), "");
    EXPECT_EQ(slurp(ini), "[Options]\nUndo=8\n");
    EXPECT_EQ(fs::status(ini).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_NE(WriteFileAtomically(tmp.path / "missing" / "NOTAVL5.INI", "x"), "");
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path), fs::directory_iterator()), 1);
}

} // namespace
} // namespace nv
