/*
 * Turns an IniFile into a Settings value and back. ReadSettings starts from DefaultSettings, which
 * depend on the screen sizes and locale in the SettingsContext. It then reads each key through
 * Reader, passing the current value as the default, so a missing or unreadable key keeps it, and
 * an out-of-range number is clamped or, for coded values, replaced. WriteSettings sets keys in
 * place so comments and unknown keys survive, but first empties the Form, FavouriteFonts and Files
 * sections so they are written whole. Helpers store suppressed warnings, favourite instruments and
 * font styles as short text, and FitWindowToScreens moves a saved window onto the screens.
 */
#include "settings/settings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>

#include "settings/ini_file.h"

namespace nv {

namespace {

// A whole number as the Windows profile functions read it: blanks, an optional sign, digits;
// whatever follows the digits is ignored. No digits at all is no number. Values too large for
// an int saturate so that clamping still sees them as too large.
std::optional<long long> parseInteger(std::string_view s) {
    // Examples: "  -12abc" gives -12 and "+7" gives 7; "abc", "" and "-" give no number. Only
    // spaces and tabs are skipped in front.
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    size_t start = i;
    long long v = 0;
    // Once the value reaches 2^40, further digits are still consumed but no longer added, so a
    // huge number stays far above any int without overflowing a long long.
    constexpr long long kCap = 1LL << 40;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        if (v < kCap) v = v * 10 + (s[i] - '0');
        ++i;
    }
    if (i == start) return std::nullopt;
    return negative ? -v : v;
}

// Reads typed values from one IniFile. Each getter looks in the first section of that name, takes
// the key's first occurrence, and answers the given default when the key is missing.
class Reader {
public:
    explicit Reader(const IniFile& ini) : m_ini(ini) {}

    int integer(std::string_view sec, std::string_view key, int def, int lo, int hi) const {
        auto text = m_ini.get(sec, key);
        if (!text) return def;
        auto v = parseInteger(*text);
        if (!v) return def;
        // Example: "Width=99999999" with range 100..100000 gives 100000, while "Width=x" keeps the
        // default.
        return static_cast<int>(std::clamp<long long>(*v, lo, hi));
    }
    // A value that is either inside its range or replaced by the default (numbers whose
    // neighbours mean something else: colours, instruments, temperaments).
    int exact(std::string_view sec, std::string_view key, int def, long long lo, long long hi) const {
        auto text = m_ini.get(sec, key);
        if (!text) return def;
        auto v = parseInteger(*text);
        // Unlike integer, rejects a number outside the range outright: "Lastpatch=200" with range
        // 0..129 gives the default, not 129.
        if (!v || *v < lo || *v > hi) return def;
        return static_cast<int>(*v);
    }
    bool boolean(std::string_view sec, std::string_view key, bool def) const {
        auto text = m_ini.get(sec, key);
        if (!text) return def;
        auto v = parseInteger(*text);
        // Any nonzero number is true, so "2" and "-1" both read as true. Words such as "yes" are
        // not numbers and keep the default.
        return v ? *v != 0 : def;
    }
    std::string string(std::string_view sec, std::string_view key, std::string_view def = {}) const {
        return m_ini.get(sec, key, def);
    }
    std::optional<std::string> maybe(std::string_view sec, std::string_view key) const {
        return m_ini.get(sec, key);
    }
    uint32_t colour(std::string_view key, uint32_t def) const {
        // Reads only from the "Colours" section and accepts only 0..0xFFFFFF; any other number
        // keeps the default.
        return static_cast<uint32_t>(exact("Colours", key, static_cast<int>(def), 0, 0xFFFFFF));
    }

private:
    const IniFile& m_ini;
};

constexpr int kPositionLimit = 100000;
constexpr int kFontSizeMin = 4;
constexpr int kFontSizeMax = 100;
constexpr int kMaxInstrument = 129;
constexpr int kMinPrintable = 1000; // thousandths of an inch of paper left inside the margins

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Upper-case digits, so every hex string written here is upper case; hexDigit reads back either
// case.
const char* kHex = "0123456789ABCDEF";

std::string num(long long v) {
    return std::to_string(v);
}
// Booleans are written as "1" or "0", which Reader::boolean reads back as true and false.
std::string flag(bool b) {
    return b ? "1" : "0";
}

struct FavouriteDefault {
    const char* usedFor;
    const char* name;
    int size;
    const char* style;
};

// The starting fonts of the favourites, in slot order. DefaultSettings copies each entry and turns
// its style letters into a style through StyleFromLetters, so "B" means bold.
constexpr FavouriteDefault kFavouriteDefaults[kFavouriteFonts] = {
    {"Title", "Times New Roman", 30, ""},
    {"Attributions", "Times New Roman", 14, ""},
    {"Tempo instructions", "Times New Roman", 12, "B"},
    {"Instrument name", "Arial", 16, ""},
    {"Font 5", "Times New Roman", 12, ""},
    {"Font 6", "Times New Roman", 12, ""},
    {"Font 7", "Times New Roman", 12, ""},
    {"Lyrics", "Times New Roman", 12, ""},
    {"Chordal symbols", "Arial", 14, ""},
    {"Fingerings", "Arial", 10, ""},
    {"Bold Italic", "Times New Roman", 12, "BI"},
    {"Font 12", "Times New Roman", 12, ""},
    {"Font 13", "Times New Roman", 12, ""},
    {"Font 14", "Times New Roman", 12, ""},
    {"Font 15", "Times New Roman", 12, ""},
    {"Font 16", "Times New Roman", 12, ""},
};

// Each key left out keeps the font's current value, and an empty Name counts as left out. A
// present Style replaces the whole style, so "Style=" clears it. Size is clamped to 4..100 and
// charset to 0..255.
void readFont(const Reader& r, std::string_view sec, SettingsFont& font) {
    std::string name = r.string(sec, "Name");
    if (!name.empty()) font.name = name;
    font.size = r.integer(sec, "Size", font.size, kFontSizeMin, kFontSizeMax);
    if (auto style = r.maybe(sec, "Style")) font.style = StyleFromLetters(*style);
    font.charset = r.integer(sec, "Charset", font.charset, 0, 255);
}

} // namespace

std::string DebugOptions::text() const {
    std::string out;
    // Emits the characters that are on, from '!' to '~', in character order, whatever order they
    // were set in.
    for (char c = '!'; c <= '~'; ++c)
        if (on(c)) out += c;
    return out;
}

DebugOptions DebugOptions::parse(std::string_view text) {
    DebugOptions d;
    // Passes every character of the text to set, even though text() writes only '!' to '~'.
    for (char c : text) d.set(c);
    return d;
}

SuppressedWarnings SuppressedWarnings::parse(const std::array<std::string, 3>& boring) {
    SuppressedWarnings w;
    for (const std::string& s : boring) {
        // Reads complete groups of three hex digits; one or two leftover characters at the end are
        // skipped. Example: "07D1F4" gives 0*256+7*16+13 = 125 and 1*256+15*16+4 = 500.
        for (size_t i = 0; i + 3 <= s.size(); i += 3) {
            int a = hexDigit(s[i]), b = hexDigit(s[i + 1]), c = hexDigit(s[i + 2]);
            if (a < 0 || b < 0 || c < 0) continue; // a damaged group silences nothing
            w.add(a * 256 + b * 16 + c);           // numbers of 2000 and above are ignored
        }
    }
    return w;
}

std::array<std::string, 3> SuppressedWarnings::format() const {
    // A string is closed once it passes 220 characters and the next one is used; the last one
    // takes whatever is left so that no silenced message comes back.
    std::array<std::string, 3> out;
    size_t k = 0;
    // Each number goes out as three hex digits, so 125 becomes "07D". A string passes 220
    // characters with its 74th group (222 characters), so the first two strings hold 74 numbers
    // each and the third holds the rest.
    for (int n = 0; n < kCount; ++n) {
        if (!m_set[static_cast<size_t>(n)]) continue;
        std::string& s = out[k];
        s += kHex[(n >> 8) & 0xF];
        s += kHex[(n >> 4) & 0xF];
        s += kHex[n & 0xF];
        if (s.size() > 220 && k < 2) ++k;
    }
    return out;
}

FontRecord ToFontRecord(const SettingsFont& font) {
    FontRecord f;
    f.Name = font.name;
    // Clamped to the record's field widths, size to 0..65535 and charset to 0..255, so no value
    // wraps around.
    f.Size = static_cast<uint16_t>(std::clamp(font.size, 0, 0xFFFF));
    f.Style = font.style;
    f.Charset = static_cast<uint8_t>(std::clamp(font.charset, 0, 255));
    return f;
}

SettingsFont FromFontRecord(const FontRecord& font) {
    return {font.Name, font.Size, font.Style, font.Charset};
}

std::string StyleLetters(uint8_t style) {
    std::string s;
    // Letters are written in the fixed order B, I, U, S, so bold italic is "BI"; StyleFromLetters
    // reads them back.
    if (style & fontstyle::Bold) s += 'B';
    if (style & fontstyle::Italic) s += 'I';
    if (style & fontstyle::Underline) s += 'U';
    if (style & fontstyle::StrikeOut) s += 'S';
    return s;
}

uint8_t StyleFromLetters(std::string_view letters) {
    uint8_t style = 0;
    for (char c : letters) {
        // Either case is accepted and any other character is ignored, so "bx i" is bold italic.
        switch (c) {
        case 'B':
        case 'b':
            style |= fontstyle::Bold;
            break;
        case 'I':
        case 'i':
            style |= fontstyle::Italic;
            break;
        case 'U':
        case 'u':
            style |= fontstyle::Underline;
            break;
        case 'S':
        case 's':
            style |= fontstyle::StrikeOut;
            break;
        default:
            break;
        }
    }
    return style;
}

std::array<int, kFavouriteInstruments> ParseFavouriteInstruments(std::string_view text) {
    std::array<int, kFavouriteInstruments> out{};
    for (int i = 0; i < kFavouriteInstruments; ++i) {
        // Two hex digits per favourite, at offset 2*i. If the text is too short for a pair, that
        // favourite and all after it stay 0.
        size_t at = static_cast<size_t>(i) * 2;
        if (at + 2 > text.size()) break;
        int a = hexDigit(text[at]), b = hexDigit(text[at + 1]);
        int v = (a < 0 || b < 0) ? 0 : a * 16 + b;
        // A damaged pair or a number above kMaxInstrument becomes 0; "FF" is 255 and so reads as
        // 0.
        out[static_cast<size_t>(i)] = v <= kMaxInstrument ? v : 0;
    }
    return out;
}

std::string FormatFavouriteInstruments(const std::array<int, kFavouriteInstruments>& favourites) {
    std::string s;
    for (int v : favourites) {
        // Clamped to 0..255 so each value fills exactly two digits and the string keeps two
        // characters per favourite.
        int b = std::clamp(v, 0, 255);
        s += kHex[b >> 4];
        s += kHex[b & 0xF];
    }
    return s;
}

bool IsAmericanLocale(std::string_view name) {
    // Both the underscore and the hyphen forms are accepted.
    for (std::string_view l : {"en_US", "fr_CA", "en_CA", "en-US", "fr-CA", "en-CA"}) {
        if (name.substr(0, l.size()) != l) continue;
        // The match must end the name or be followed by '.' or '@': "en_US.UTF-8" and "en_US"
        // match, but "en_USA" does not.
        if (name.size() == l.size() || name[l.size()] == '.' || name[l.size()] == '@') return true;
    }
    return false;
}

std::string LocaleFromEnvironment() {
    // LC_ALL is tried before LANG. An unset or empty variable is passed over, and with neither set
    // the answer is empty.
    for (const char* var : {"LC_ALL", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) return v;
    }
    return {};
}

Settings DefaultSettings(const SettingsContext& ctx) {
    Settings s;
    // The main window starts 125 by 150 pixels smaller than the desktop, but never below 100, the
    // smallest size ReadSettings accepts.
    s.form.width = std::max(ctx.desktopWidth - 125, 100);
    s.form.height = std::max(ctx.desktopHeight - 150, 100);
    // Centres a 600 by 440 symbol window on the screen; a screen smaller than that gives a
    // negative position.
    s.symbolform.left = (ctx.screenWidth - 600) / 2;
    s.symbolform.top = (ctx.screenHeight - 440) / 2;
    if (ctx.americanLocale) {
        // American locales start with 8.5 by 11 inch paper (8500 by 11000 thousandths); other
        // locales keep the Settings default.
        s.page.width = 8500;
        s.page.length = 11000;
    }
    for (int i = 0; i < kFavouriteFonts; ++i) {
        const FavouriteDefault& d = kFavouriteDefaults[i];
        FavouriteFont& f = s.favouriteFonts[static_cast<size_t>(i)];
        // Charset 1 is the same default that ReadSettings and WriteSettings assume for the
        // favourite fonts.
        f.font = {d.name, d.size, StyleFromLetters(d.style), 1};
        f.usedFor = d.usedFor;
    }
    // The starting favourite instruments come from a fixed hex string, read by the same parser as
    // the file's Favourites value.
    s.sound.favourites = ParseFavouriteInstruments("014A4C3107196E48351413392F4642");
    return s;
}

FontRecord FavouriteFontFor(const Settings& settings, const std::string& use) {
    auto lower = [](std::string t) {
        std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return std::tolower(c); });
        return t;
    };
    // Titles compare without regard to case. The first favourite with a matching title and a
    // non-empty font name wins; with none, a default-constructed record is returned.
    for (const FavouriteFont& f : settings.favouriteFonts)
        if (lower(f.usedFor) == lower(use) && !f.font.name.empty()) return ToFontRecord(f.font);
    return {};
}

Settings ReadSettings(const IniFile& ini, const SettingsContext& ctx) {
    // Every read below passes the current value as its default, so whatever the file lacks keeps
    // the value from DefaultSettings.
    Settings s = DefaultSettings(ctx);
    Reader r(ini);

    s.form.maximised = r.boolean("Form", "Maximised", s.form.maximised);
    s.form.left = r.integer("Form", "Left", s.form.left, -kPositionLimit, kPositionLimit);
    s.form.top = r.integer("Form", "Top", s.form.top, -kPositionLimit, kPositionLimit);
    s.form.width = r.integer("Form", "Width", s.form.width, 100, kPositionLimit);
    s.form.height = r.integer("Form", "Height", s.form.height, 100, kPositionLimit);

    s.startup.fileDirectory = r.string("Startup", "FileDirectory");
    s.startup.picDirectory = r.string("Startup", "PicDirectory");
    s.startup.midiDirectory = r.string("Startup", "MidiDirectory");
    s.startup.scanDirectory = r.string("Startup", "ScanDirectory");

    s.symbolform.width = r.integer("Symbolform", "Width", s.symbolform.width, 100, kPositionLimit);
    s.symbolform.height = r.integer("Symbolform", "Height", s.symbolform.height, 100, kPositionLimit);
    s.symbolform.left = r.integer("Symbolform", "Left", s.symbolform.left, -kPositionLimit, kPositionLimit);
    s.symbolform.top = r.integer("Symbolform", "Top", s.symbolform.top, -kPositionLimit, kPositionLimit);
    s.symbolform.hints = r.boolean("Symbolform", "Hints", s.symbolform.hints);

    // Both values default to -1 here rather than to the DefaultSettings value.
    s.blockModeform.left = r.integer("BlockModeform", "Left", -1, -kPositionLimit, kPositionLimit);
    s.blockModeform.top = r.integer("BlockModeform", "Top", -1, -kPositionLimit, kPositionLimit);

    s.playmenuFull = r.boolean("Playmenu", "Full", true);

    Settings::Colours& c = s.colours;
    c.ink = r.colour("Ink", c.ink);
    c.nonprinting = r.colour("Nonprinting", c.nonprinting);
    c.modnote = r.colour("Modnote", c.modnote);
    c.putative = r.colour("Putative", c.putative);
    c.selecting = r.colour("Selecting", c.selecting);
    c.line = r.colour("Line", c.line);
    c.erase = r.colour("Erase", c.erase);
    c.anchor = r.colour("Anchor", c.anchor);
    c.edit = r.colour("Edit", c.edit);
    c.cursor = r.colour("Cursor", c.cursor);
    c.block = r.colour("Block", c.block);
    c.marked = r.colour("Marked", c.marked);
    c.universalText = r.colour("UniversalText", c.universalText);
    c.virtualstem = r.colour("Virtualstem", c.virtualstem);
    c.strings = r.colour("Strings", c.strings);
    c.defaultform = r.colour("Defaultform", c.defaultform);
    c.grid = r.colour("Grid", c.grid);

    // The range is the whole int range, so any number that fits is kept unchanged.
    s.warnings[0] = r.integer("Warnings", "1", 0, INT32_MIN, INT32_MAX);
    s.warnings[1] = r.integer("Warnings", "2", 0, INT32_MIN, INT32_MAX);

    Settings::Page& p = s.page;
    p.stave = r.integer("Page", "Stave", p.stave, 100, 1000);
    // Width and length are read before the margins because they are the margins' upper bounds:
    // "Left=9000" on a page 8500 wide reads as 8500.
    p.width = r.integer("Page", "Width", p.width, 4000, 12000);
    p.length = r.integer("Page", "Length", p.length, 3000, 24000);
    p.top = r.integer("Page", "Top", p.top, 0, p.length);
    p.left = r.integer("Page", "Left", p.left, 0, p.width);
    p.right = r.integer("Page", "Right", p.right, 0, p.width);
    p.bottom = r.integer("Page", "Bottom", p.bottom, 0, p.length);
    p.gutter = r.integer("Page", "Gutter", p.gutter, 0, p.width);
    p.header = r.integer("Page", "Header", p.header, 0, p.length);
    p.footer = r.integer("Page", "Footer", p.footer, 0, p.length);
    p.facing = r.boolean("Page", "Facing", p.facing);
    p.orientation = r.boolean("Page", "Orientation", p.orientation);
    // Margins that leave (almost) no paper to print on would give a page no stave fits on.
    if (p.width - p.left - p.right - p.gutter < kMinPrintable ||
        p.length - p.top - p.bottom - p.header - p.footer < kMinPrintable) {
        // Example trigger: width 8500 with Left=4000 and Right=4000 leaves 500. The reset always
        // leaves room: the smallest accepted width of 4000 keeps 3000 after two 500 margins, and
        // the smallest length of 3000 keeps 2000, both above kMinPrintable.
        p.top = p.left = p.right = p.bottom = 500;
        p.gutter = p.header = p.footer = 0;
    }

    s.debug = DebugOptions::parse(r.string("Debug", "Options"));

    Settings::Options& o = s.options;
    o.undo = r.integer("Options", "Undo", o.undo, 0, 1000);
    o.units = r.boolean("Options", "Units", o.units);
    o.sound = r.boolean("Options", "Sound", o.sound);
    // One key feeds both values. "Sound=5" gives sound on and instrument 5. "Sound=200" gives
    // sound on and instrument 0, since 200 is outside 0..129.
    o.instrument = r.exact("Options", "Sound", 0, 0, kMaxInstrument);
    o.scrollbars = r.boolean("Options", "Scrollbars", o.scrollbars);
    o.startpic = r.integer("Options", "Startpic", o.startpic, 0, 11);
    o.tips = r.boolean("Options", "Tips", o.tips);
    o.infilter = r.integer("Options", "Infilter", o.infilter, 1, 2);
    o.slowscroll = r.boolean("Options", "Slowscroll", o.slowscroll);
    o.backups = r.boolean("Options", "Backups", o.backups);
    o.autobackup = r.boolean("Options", "Autobackup", o.autobackup);
    o.hardspace = r.boolean("Options", "Hardspace", o.hardspace);
    o.backupinterval = r.integer("Options", "Backupinterval", o.backupinterval, 1, 60);
    o.lock = r.boolean("Options", "Lock", o.lock);
    o.scrollspeed = r.integer("Options", "Scrollspeed", o.scrollspeed, 1, 90);
    o.cursorthickness = r.integer("Options", "Cursorthickness", o.cursorthickness, 1, 10);
    o.cursortype = r.integer("Options", "Cursortype", o.cursortype, 0, 2);
    o.linewidth = r.integer("Options", "Linewidth", o.linewidth, 0, 5);
    o.curvedepth = r.integer("Options", "Curvedepth", o.curvedepth, 0, 5);
    o.hintsOff = r.boolean("Options", "HintsOff", o.hintsOff);
    o.cClef = r.boolean("Options", "CClef", o.cClef);
    o.fiveStyles = r.boolean("Options", "5styles", o.fiveStyles);
    o.threeDot = r.boolean("Options", "3-Dot", o.threeDot);
    o.autoBeam = r.boolean("Options", "AutoBeam", o.autoBeam);
    o.naturalsInKeyChange = r.boolean("Options", "NaturalsInKeyChange", o.naturalsInKeyChange);
    o.fastCPU = r.boolean("Options", "FastCPU", o.fastCPU);
    o.templates = r.boolean("Options", "Templates", o.templates);
    o.editCursor = r.integer("Options", "EditCursor", o.editCursor, 0, 255);
    o.ruler = r.boolean("Options", "Ruler", o.ruler);
    // The mask is read as a whole non-negative int, then cut to its low 22 bits (0x3FFFFF equals
    // kAllToolbarBits).
    o.toolbar =
        static_cast<uint32_t>(r.exact("Options", "Toolbar", static_cast<int>(o.toolbar), 0, INT32_MAX)) &
        0x3FFFFFu;
    o.expandspeed = r.integer("Options", "Expandspeed", o.expandspeed, 1, 100);
    o.neatenfactor = r.integer("Options", "Neatenfactor", o.neatenfactor, 0, 1000);
    o.language = r.integer("Options", "Language", o.language, 0, 2);

    // Both preview flags default to true, not to the DefaultSettings value.
    s.preview.details = r.boolean("Preview", "Details", true);
    s.preview.margins = r.boolean("Preview", "Margins", true);

    Settings::NewScore& n = s.newScore;
    n.ensemble = r.string("NewScore", "Ensemble", n.ensemble);
    n.key = r.integer("NewScore", "Key", n.key, -7, 7);
    n.time = r.string("NewScore", "Time", n.time);
    n.pickup = r.integer("NewScore", "Pickup", n.pickup, 0, 98);
    n.tempo = r.integer("NewScore", "Tempo", n.tempo, 0, 400);
    n.bars = r.integer("NewScore", "Bars", n.bars, 1, 999);
    n.paper = r.string("NewScore", "Paper", n.paper);
    n.landscape = r.boolean("NewScore", "Landscape", n.landscape);
    n.staveMicro = r.integer("NewScore", "Stave", n.staveMicro, 0, 1000);

    Settings::User& u = s.user;
    u.level = r.integer("User", "Level", u.level, 1, 4);
    u.tutorial = r.boolean("User", "Tutorial", u.tutorial);
    u.tutorbookmark = r.integer("User", "Tutorbookmark", u.tutorbookmark, 0, INT32_MAX);
    u.speed = r.integer("User", "Speed", u.speed, 0, 60000);
    u.starts = r.integer("User", "Starts", u.starts, 0, INT32_MAX);
    // The three strings are read separately and merged into one set, so a number may sit in any of
    // them.
    s.suppressed = SuppressedWarnings::parse(
        {r.string("User", "Boring1"), r.string("User", "Boring2"), r.string("User", "Boring3")});

    s.defaultSpacing = r.integer("Defaults", "Spacing", s.defaultSpacing, 1, 5);
    s.lcl = r.integer("Defaults", "LCL", s.lcl, 1, 1000);

    readFont(r, "Defaultfont", s.defaultFont);
    readFont(r, "Barfont", s.barFont);

    for (int i = 0; i < kFavouriteFonts; ++i) {
        FavouriteFont& f = s.favouriteFonts[static_cast<size_t>(i)];
        // Keys are numbered from 1, so slot 0 reads Name1, Size1 and so on.
        std::string n = std::to_string(i + 1);
        std::string name = r.string("FavouriteFonts", "Name" + n);
        if (!name.empty()) f.font.name = name;
        // Size 0 marks an unused favourite.
        int size = r.integer("FavouriteFonts", "Size" + n, f.font.size, 0, kFontSizeMax);
        // Sizes 1 to 3 are raised to 4 while 0 stays the unused mark; for example, Size5=2 reads
        // as 4.
        f.font.size = size == 0 ? 0 : std::max(size, kFontSizeMin);
        if (auto style = r.maybe("FavouriteFonts", "Style" + n)) f.font.style = StyleFromLetters(*style);
        // A missing Charset reads as 1, not as the slot's current value, which matches
        // WriteSettings leaving the key out when it is 1.
        f.font.charset = r.integer("FavouriteFonts", "Charset" + n, 1, 0, 255);
        if (auto used = r.maybe("FavouriteFonts", "Usedfor" + n)) {
            // Cut to its longest; blanks the cut leaves at the end go, as they would at the next
            // read of the file (which drops a value's closing blanks), so the title stays as read.
            std::string title = used->substr(0, kMaxFavouriteTitle);
            while (!title.empty() && (title.back() == ' ' || title.back() == '\t' || title.back() == '\r' ||
                                      title.back() == '\v' || title.back() == '\f'))
                title.pop_back();
            f.usedFor = title;
        }
    }

    for (int i = 1; i <= kHistoryEntries; ++i) {
        std::string v = r.string("Files", std::to_string(i));
        // Missing or empty entries are skipped, so the file's order is kept but gaps close:
        // entries 1, 3 and 4 become the first three.
        if (!v.empty()) s.history.push_back(v);
    }

    Settings::Sound& snd = s.sound;
    snd.volume = r.integer("Sound", "Volume", snd.volume, 0, 127);
    snd.stave = r.boolean("Sound", "Stave", snd.stave);
    {
        // The range kind 0..4, plus 10 when "& on" was ticked.
        int what = r.integer("Sound", "What", 0, 0, 14);
        // Example: 7 reads as 4, 12 stays 12, and any value above 14 is first clamped to 14.
        snd.what = what >= 10 ? 10 + std::min(what - 10, 4) : std::min(what, 4);
    }
    if (auto fav = r.maybe("Sound", "Favourites")) snd.favourites = ParseFavouriteInstruments(*fav);
    snd.lastpatch = r.exact("Sound", "Lastpatch", snd.lastpatch, 0, kMaxInstrument);
    snd.usestave = r.boolean("Sound", "Usestave", snd.usestave);
    snd.continuing = r.boolean("Sound", "Continuing", snd.continuing);
    // A temperament outside 0..4 reads as 0, the default given here rather than the current value.
    snd.temperament = r.exact("Sound", "Temperament", 0, 0, 4);

    s.printer = r.string("Printer", "Default");
    return s;
}

void WriteSettings(const Settings& s, IniFile& ini) {
    // Emptying the section first drops its other keys and any later sections of the same name, so
    // it is written whole, in this order.
    ini.clearSection("Form");
    ini.set("Form", "Maximised", flag(s.form.maximised));
    ini.set("Form", "Left", num(s.form.left));
    ini.set("Form", "Top", num(s.form.top));
    ini.set("Form", "Width", num(s.form.width));
    ini.set("Form", "Height", num(s.form.height));

    // For the sections not emptied, set only replaces or adds each key, leaving comments and
    // unknown keys as they were.
    ini.set("Startup", "FileDirectory", s.startup.fileDirectory);
    ini.set("Startup", "PicDirectory", s.startup.picDirectory);
    ini.set("Startup", "MidiDirectory", s.startup.midiDirectory);
    ini.set("Startup", "ScanDirectory", s.startup.scanDirectory);

    ini.set("Symbolform", "Width", num(s.symbolform.width));
    ini.set("Symbolform", "Height", num(s.symbolform.height));
    ini.set("Symbolform", "Left", num(s.symbolform.left));
    ini.set("Symbolform", "Top", num(s.symbolform.top));
    ini.set("Symbolform", "Hints", flag(s.symbolform.hints));

    ini.set("BlockModeform", "Left", num(s.blockModeform.left));
    ini.set("BlockModeform", "Top", num(s.blockModeform.top));

    ini.set("Playmenu", "Full", flag(s.playmenuFull));

    // Only the Edit colour is written; other keys of the Colours section are left as the file had
    // them.
    ini.set("Colours", "Edit", num(s.colours.edit));

    ini.set("Warnings", "1", num(s.warnings[0]));
    ini.set("Warnings", "2", num(s.warnings[1]));

    const Settings::Page& p = s.page;
    ini.set("Page", "Stave", num(p.stave));
    ini.set("Page", "Width", num(p.width));
    ini.set("Page", "Length", num(p.length));
    ini.set("Page", "Top", num(p.top));
    ini.set("Page", "Left", num(p.left));
    ini.set("Page", "Right", num(p.right));
    ini.set("Page", "Bottom", num(p.bottom));
    ini.set("Page", "Gutter", num(p.gutter));
    ini.set("Page", "Header", num(p.header));
    ini.set("Page", "Footer", num(p.footer));
    ini.set("Page", "Facing", flag(p.facing));
    ini.set("Page", "Orientation", flag(p.orientation));

    // With no debug options the whole Debug section goes, not just its key.
    if (s.debug.any())
        ini.set("Debug", "Options", s.debug.text());
    else
        ini.eraseSection("Debug");

    const Settings::Options& o = s.options;
    ini.set("Options", "Undo", num(o.undo));
    ini.set("Options", "Units", flag(o.units));
    // The key holds the sound-effects switch and the default instrument; the instrument wins.
    ini.set("Options", "Sound", flag(o.sound));
    ini.set("Options", "Sound", num(o.instrument));
    ini.set("Options", "Scrollbars", flag(o.scrollbars));
    ini.set("Options", "Startpic", num(o.startpic));
    ini.set("Options", "Tips", flag(o.tips));
    ini.set("Options", "Infilter", num(o.infilter));
    ini.set("Options", "Slowscroll", flag(o.slowscroll));
    ini.set("Options", "Backups", flag(o.backups));
    ini.set("Options", "Autobackup", flag(o.autobackup));
    ini.set("Options", "Hardspace", flag(o.hardspace));
    ini.set("Options", "Backupinterval", num(o.backupinterval));
    ini.set("Options", "Lock", flag(o.lock));
    ini.set("Options", "Scrollspeed", num(o.scrollspeed));
    ini.set("Options", "Cursorthickness", num(o.cursorthickness));
    ini.set("Options", "Cursortype", num(o.cursortype));
    ini.set("Options", "Linewidth", num(o.linewidth));
    ini.set("Options", "Curvedepth", num(o.curvedepth));
    ini.set("Options", "CClef", flag(o.cClef));
    ini.set("Options", "5styles", flag(o.fiveStyles));
    ini.set("Options", "3-Dot", flag(o.threeDot));
    ini.set("Options", "AutoBeam", flag(o.autoBeam));
    ini.set("Options", "NaturalsInKeyChange", flag(o.naturalsInKeyChange));
    ini.set("Options", "FastCPU", flag(o.fastCPU));
    ini.set("Options", "Templates", flag(o.templates));
    ini.set("Options", "EditCursor", num(o.editCursor));
    ini.set("Options", "Ruler", flag(o.ruler));
    ini.set("Options", "Toolbar", num(o.toolbar));
    ini.set("Options", "Neatenfactor", num(o.neatenfactor));
    ini.set("Options", "Language", num(o.language));

    ini.set("Preview", "Details", flag(s.preview.details));
    ini.set("Preview", "Margins", flag(s.preview.margins));

    ini.set("NewScore", "Ensemble", s.newScore.ensemble);
    ini.set("NewScore", "Key", num(s.newScore.key));
    ini.set("NewScore", "Time", s.newScore.time);
    ini.set("NewScore", "Pickup", num(s.newScore.pickup));
    ini.set("NewScore", "Tempo", num(s.newScore.tempo));
    ini.set("NewScore", "Bars", num(s.newScore.bars));
    ini.set("NewScore", "Paper", s.newScore.paper);
    ini.set("NewScore", "Landscape", flag(s.newScore.landscape));
    ini.set("NewScore", "Stave", num(s.newScore.staveMicro));

    ini.set("User", "Level", num(s.user.level));
    ini.set("User", "Tutorial", flag(s.user.tutorial));
    ini.set("User", "Tutorbookmark", num(s.user.tutorbookmark));
    ini.set("User", "Starts", num(s.user.starts));
    // All three strings are written even when empty, so an empty string replaces a value left from
    // an earlier run.
    auto boring = s.suppressed.format();
    ini.set("User", "Boring1", boring[0]);
    ini.set("User", "Boring2", boring[1]);
    ini.set("User", "Boring3", boring[2]);

    ini.set("Defaults", "Spacing", num(s.defaultSpacing));

    ini.set("Defaultfont", "Name", s.defaultFont.name);
    ini.set("Defaultfont", "Size", num(s.defaultFont.size));
    ini.set("Defaultfont", "Style", StyleLetters(s.defaultFont.style));
    ini.set("Defaultfont", "Charset", num(s.defaultFont.charset));

    // Emptied whole so numbered keys from an earlier run do not linger beside the ones written
    // below.
    ini.clearSection("FavouriteFonts");
    for (int i = 0; i < kFavouriteFonts; ++i) {
        const FavouriteFont& f = s.favouriteFonts[static_cast<size_t>(i)];
        std::string n = std::to_string(i + 1);
        // An unused favourite keeps only its size of 0: with no entry at all it would read back
        // as its default font, in use again.
        if (f.font.size == 0) {
            ini.set("FavouriteFonts", "Size" + n, "0");
            continue;
        }
        ini.set("FavouriteFonts", "Name" + n, f.font.name);
        ini.set("FavouriteFonts", "Size" + n, num(f.font.size));
        ini.set("FavouriteFonts", "Style" + n, StyleLetters(f.font.style));
        // Charset 1 is left out because reading fills a missing Charset with 1.
        if (f.font.charset != 1) ini.set("FavouriteFonts", "Charset" + n, num(f.font.charset));
        // Cut to kMaxFavouriteTitle, the same limit applied on reading.
        ini.set("FavouriteFonts", "Usedfor" + n, f.usedFor.substr(0, kMaxFavouriteTitle));
    }

    ini.set("Barfont", "Name", s.barFont.name);
    ini.set("Barfont", "Size", num(s.barFont.size));
    ini.set("Barfont", "Style", StyleLetters(s.barFont.style));

    // Emptied so entries beyond the current history cannot survive. At most kHistoryEntries
    // entries are written, numbered from 1.
    ini.clearSection("Files");
    for (size_t i = 0; i < s.history.size() && i < kHistoryEntries; ++i)
        ini.set("Files", std::to_string(i + 1), s.history[i]);

    const Settings::Sound& snd = s.sound;
    ini.set("Sound", "Volume", num(snd.volume));
    ini.set("Sound", "Stave", flag(snd.stave));
    ini.set("Sound", "What", num(snd.what));
    ini.set("Sound", "Favourites", FormatFavouriteInstruments(snd.favourites));
    ini.set("Sound", "Lastpatch", num(snd.lastpatch));
    ini.set("Sound", "Usestave", flag(snd.usestave));
    ini.set("Sound", "Continuing", flag(snd.continuing));
    ini.set("Sound", "Temperament", num(snd.temperament));

    ini.set("Printer", "Default", s.printer);
}

void FitWindowToScreens(int& left, int& top, int& width, int& height,
                        const std::vector<ScreenArea>& screens) {
    // With no screens, or none of positive size, the window is left as it is.
    if (screens.empty()) return;
    int maxW = 0, maxH = 0;
    for (const ScreenArea& a : screens) {
        maxW = std::max(maxW, a.width);
        maxH = std::max(maxH, a.height);
    }
    if (maxW <= 0 || maxH <= 0) return;
    // The size is first limited to the largest screen width and the largest screen height, taken
    // separately, and kept at least 1.
    width = std::clamp(width, 1, maxW);
    height = std::clamp(height, 1, maxH);
    // The screen that holds the most of the window, else the nearest one to its top-left.
    const ScreenArea* best = nullptr;
    long bestScore = -1;
    for (const ScreenArea& a : screens) {
        const long ox =
            std::max(0L, std::min<long>(left + width, a.left + a.width) - std::max<long>(left, a.left));
        const long oy =
            std::max(0L, std::min<long>(top + height, a.top + a.height) - std::max<long>(top, a.top));
        // The overlap area of window and screen, 0 when they do not touch.
        long score = ox * oy;
        if (score == 0) {
            // A screen with no overlap scores minus one minus the distance between the top-left
            // corners, capped at 2^40. Nearer screens score higher, but every such score stays
            // below 0.
            const long dx = std::labs(static_cast<long>(left) - a.left),
                       dy = std::labs(static_cast<long>(top) - a.top);
            score = -1 - std::min(dx + dy, 1L << 40);
            // A screen without overlap is taken only while no overlapping one has been found; once
            // bestScore is positive, such screens no longer compete.
            if (bestScore < 0 && (best == nullptr || score > bestScore)) {
                best = &a;
                bestScore = score;
            }
            continue;
        }
        if (score > bestScore) {
            best = &a;
            bestScore = score;
        }
    }
    const ScreenArea& a = *best;
    // Example: on a 1920 by 1080 screen at 0,0, a window 800 wide at left 1500 keeps its width and
    // moves to left 1120.
    width = std::min(width, a.width);
    height = std::min(height, a.height);
    // The width is no larger than the chosen screen's, so the upper bound is never below the lower
    // one, as std::clamp requires.
    left = std::clamp(left, a.left, a.left + a.width - width);
    top = std::clamp(top, a.top, a.top + a.height - height);
}

} // namespace nv
