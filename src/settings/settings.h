// The program's settings: every value kept in NOTAVL5.INI, with its default and its range.
// ReadSettings takes the values from an IniFile, falling back to the default key by key and
// keeping every number inside the range it means something in; WriteSettings puts back the ones
// the program owns, leaving every other line of the file as it was.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/fonts.h"

namespace nv {

class IniFile;

// What the defaults depend on outside the file.
struct SettingsContext {
    bool americanLocale = false; // United States or Canada: Letter paper and American terms
    int desktopWidth = 1024;     // the work area the main window is sized from
    int desktopHeight = 768;
    int screenWidth = 1024; // the whole screen, for placing the symbol palette
    int screenHeight = 768;
};

// The diagnostic switches of [Debug] Options: each character from '!' to '~' is one switch.
class DebugOptions {
public:
    bool on(char c) const { return valid(c) && m_flags[index(c)]; }
    void set(char c, bool value = true) {
        if (valid(c)) m_flags[index(c)] = value;
    }
    bool any() const { return m_flags.any(); }
    // The set switches in character order ("48" for switches 4 and 8).
    std::string text() const;
    static DebugOptions parse(std::string_view text);

private:
    static bool valid(char c) { return c >= '!' && c <= '~'; }
    static size_t index(char c) { return static_cast<size_t>(c - '!'); }
    std::bitset<94> m_flags;
};

// Message numbers the user asked never to see again ("I'm fed up with seeing this particular
// message"). Only numbers below 2000 can be silenced.
class SuppressedWarnings {
public:
    static constexpr int kCount = 2000;
    bool has(int number) const {
        return number >= 0 && number < kCount && m_set[static_cast<size_t>(number)];
    }
    void add(int number) {
        if (number >= 0 && number < kCount) m_set[static_cast<size_t>(number)] = true;
    }
    void clear() { m_set.reset(); }
    bool empty() const { return m_set.none(); }
    size_t count() const { return m_set.count(); }

    // Boring1..3: three hexadecimal digits per number, concatenated.
    static SuppressedWarnings parse(const std::array<std::string, 3>& boring);
    std::array<std::string, 3> format() const;

private:
    std::bitset<kCount> m_set;
};

// A font as the settings keep it: face, size in points, style letters and character set.
struct SettingsFont {
    std::string name;
    int size = 12;
    uint8_t style = 0; // fontstyle bits
    int charset = 1;
    bool operator==(const SettingsFont&) const = default;
};

FontRecord ToFontRecord(const SettingsFont& font);
SettingsFont FromFontRecord(const FontRecord& font);

// "B" bold, "I" italic, "U" underline, "S" strike-out.
std::string StyleLetters(uint8_t style);
uint8_t StyleFromLetters(std::string_view letters);

struct FavouriteFont {
    SettingsFont font;
    std::string usedFor; // the title, at most 32 characters
};

constexpr int kFavouriteFonts = 16;
constexpr int kFavouriteInstruments = 20;
constexpr int kHistoryEntries = 9;
constexpr size_t kMaxFavouriteTitle = 32;

struct Settings {
    struct Form {
        bool maximised = true;
        int left = 0, top = 0, width = 899, height = 618;
    } form;

    struct Startup {
        std::string fileDirectory, picDirectory, midiDirectory, scanDirectory;
    } startup;

    struct Symbolform {
        int width = 600, height = 440, left = 212, top = 164;
        bool hints = true;
    } symbolform;

    struct BlockModeform {
        int left = -1, top = -1; // -1: not placed yet
    } blockModeform;

    bool playmenuFull = true;

    struct Colours {
        uint32_t ink = 0;
        uint32_t nonprinting = 16711935;
        uint32_t modnote = 32896;
        uint32_t putative = 8421504;
        uint32_t selecting = 16711680;
        uint32_t line = 32768;
        uint32_t erase = 11196371;
        uint32_t anchor = 8421504;
        uint32_t edit = 255;
        uint32_t cursor = 16711680;
        uint32_t block = 8453888;
        uint32_t marked = 16711680;
        uint32_t universalText = 8388608;
        uint32_t virtualstem = 65280;
        uint32_t strings = 16711935;
        uint32_t defaultform = 13172735;
        uint32_t grid = 65535;
    } colours;

    std::array<int, 2> warnings{0, 0};

    // The default page of new scores, in thousandths of an inch.
    struct Page {
        int stave = 300;
        int width = 8270, length = 11690;
        int top = 500, left = 500, right = 500, bottom = 500;
        int gutter = 0, header = 0, footer = 0;
        bool facing = false;
        bool orientation = false; // landscape
    } page;

    DebugOptions debug;

    struct Options {
        int undo = 100;
        bool units = true;  // inches
        bool sound = true;  // sound effects
        int instrument = 0; // default playback instrument, kept under the same key as `sound`
        bool scrollbars = false;
        int startpic = 11;
        bool tips = true;
        int infilter = 2;
        bool slowscroll = true;
        bool backups = true;
        bool autobackup = true;
        bool hardspace = true;
        int backupinterval = 10; // minutes
        bool lock = true;
        int scrollspeed = 10;
        int cursorthickness = 1;
        int cursortype = 0;
        int linewidth = 1;
        int curvedepth = 2;
        bool hintsOff = false;
        bool cClef = true;
        bool fiveStyles = true;
        bool threeDot = true;
        bool autoBeam = true; // quavers beamed by the beat as they are entered
        bool naturalsInKeyChange = true;
        bool fastCPU = false;
        bool templates = true;
        int editCursor = 6;
        bool ruler = false;
        uint32_t toolbar = 4194303;
        int expandspeed = 4;
        int neatenfactor = 500; // thousandths
        int language = 2;       // 0 British, 1 American, 2 by the locale
    } options;

    struct Preview {
        bool details = true, margins = true;
    } preview;

    // The choices of the New score dialog last used; the paper and stave height default to the
    // default page's.
    struct NewScore {
        std::string ensemble = "piano";
        int key = 0;
        std::string time = "4/4";
        int pickup = 0;
        int tempo = 100;
        int bars = 16;
        std::string paper; // empty: the default page's
        bool landscape = false;
        int staveMicro = 0; // the stave height in thousandths of an inch; 0: the default page's
    } newScore;

    struct User {
        int level = 1;
        bool tutorial = false;
        int tutorbookmark = 0;
        int speed = 3000;
        int starts = 0; // how many times the program has been started
    } user;
    SuppressedWarnings suppressed;

    int defaultSpacing = 3;
    int lcl = 80;

    SettingsFont defaultFont{"Times New Roman", 12, 0, 1};
    std::array<FavouriteFont, kFavouriteFonts> favouriteFonts;
    SettingsFont barFont{"Times New Roman", 9, 0x02, 1};

    std::vector<std::string> history; // most recent first, at most nine

    struct Sound {
        int volume = 127;
        bool stave = false;
        int what = 0;
        std::array<int, kFavouriteInstruments> favourites{};
        int lastpatch = 1;
        bool usestave = false;
        bool continuing = false;
        int temperament = 0;
    } sound;

    std::string printer;

    // Whether musical terms are American ("Quarter note") rather than British ("Crotchet").
    bool americanTerms(const SettingsContext& ctx) const {
        return options.language == 1 || (options.language == 2 && ctx.americanLocale);
    }
};

// Every value at its default for this locale and screen.
Settings DefaultSettings(const SettingsContext& ctx);

// The favourite font the user keeps for `use` ("Title", "Composer"; the letter case of the title
// aside); an empty name when there is none.
FontRecord FavouriteFontFor(const Settings& settings, const std::string& use);

Settings ReadSettings(const IniFile& ini, const SettingsContext& ctx);
void WriteSettings(const Settings& settings, IniFile& ini);

// The favourite instruments as the settings file keeps them: two hexadecimal digits each.
std::array<int, kFavouriteInstruments> ParseFavouriteInstruments(std::string_view text);
std::string FormatFavouriteInstruments(const std::array<int, kFavouriteInstruments>& favourites);

// Whether a locale name ("en_US.UTF-8", "fr_CA") is one of the United States and Canada
// locales that take Letter paper and American terms.
bool IsAmericanLocale(std::string_view localeName);
// The locale name the program goes by: LC_ALL, else LANG.
std::string LocaleFromEnvironment();

// A rectangle of the desktop in pixels: a screen's work area.
struct ScreenArea {
    int left = 0, top = 0, width = 0, height = 0;
};

// Fits a window's saved place to the screens there are now: no larger than the largest work
// area, and lying on one of them (a place off every screen is moved onto the nearest one). With
// no screens nothing changes.
void FitWindowToScreens(int& left, int& top, int& width, int& height, const std::vector<ScreenArea>& screens);

} // namespace nv
