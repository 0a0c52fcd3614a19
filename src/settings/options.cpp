/*
 * Holds the options dialog's rules as free functions that run without a window. They cover step
 * and clamp rules, captions that follow the musical terms, and conversions between the settings'
 * thousandths of an inch and a page setup's inches. They also produce the System page's text and
 * the Folders page's file-system operations, which answer an empty string on success and a message
 * otherwise. ApplyOptions copies an OK's edited values into the live settings, clamping each, and
 * calls the OptionsTarget hooks in a fixed order. The score hooks run only when both the score's
 * old and edited values are given.
 */
#include "settings/options.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <system_error>

#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include "model/score.h"
#include "model/strings.h"

namespace nv {

namespace fs = std::filesystem;

// The step comes from the value before the move, so the two directions are not mirror images.
// Examples: 9 up gives 10, 10 up gives 15, 25 up gives 30, 30 up gives 40, 10 down gives 5, and 60
// up stays 60. A value outside 1..60 is clamped before stepping.
int StepBackupMinutes(int value, bool up) {
    value = std::clamp(value, 1, 60);
    int step = value <= 9 ? 1 : value <= 25 ? 5 : 10;
    return std::clamp(up ? value + step : value - step, 1, 60);
}

// Both tables are in the same order, so one index picks the same pulse in either set of terms.
const std::array<const char*, 6>& PulseNames(bool american) {
    static const std::array<const char*, 6> british = {"Semibreve", "Minim",      "Crotchet",
                                                       "Quaver",    "Semiquaver", "Demisemiquaver"};
    static const std::array<const char*, 6> us = {"Whole note",  "Half note",      "Quarter note",
                                                  "Eighth note", "Sixteenth note", "Thirty-second note"};
    return american ? us : british;
}

const char* EditColourCaption(bool american) {
    return american ? "Edit Color" : "Edit Colour";
}

const char* ColoursWord(bool american) {
    return american ? "colors" : "colours";
}

// Captions may repeat ("Attributes" is both bit 8 and bit 13); the textMode flag tells which group
// each entry belongs to.
const std::array<ToolbarBit, 22>& ToolbarBits() {
    static const std::array<ToolbarBit, 22> bits = {{
        {0, "Close file", false},      {1, "Save file", false},       {2, "Preview", false},
        {3, "Header/Footer", false},   {4, "Print", false},           {5, "Modes", false},
        {6, "New system", false},      {7, "Redraw", false},          {8, "Attributes", false},
        {9, "Sound", false},           {10, "Navigation", false},     {11, "Undo", false},
        {12, "Delete", false},         {13, "Attributes", true},      {14, "Complete", true},
        {15, "Abort", true},           {16, "Centralise", true},      {17, "Lyrics", true},
        {18, "Favourite Fonts", true}, {19, "Font Attributes", true}, {20, "Font details", true},
        {21, "Options", false},
    }};
    return bits;
}

const std::array<const char*, 12>& InitialPictureNames() {
    static const std::array<const char*, 12> names = {"Piano keyboard",
                                                      "Trumpet",
                                                      "Conductor's Score",
                                                      "Strings",
                                                      "Reeds",
                                                      "Grand Piano strings",
                                                      "Violin",
                                                      "Trombone",
                                                      "Chamber Organ",
                                                      "Notavel logo",
                                                      "Random instrument",
                                                      "Each instrument in turn"};
    return names;
}

// Divides by 1000 to go from thousandths of an inch to inches: a width of 8500 becomes 8.5.
PageSetup PageFromSettings(const Settings::Page& p) {
    PageSetup s;
    s.Width = p.width / 1000.0;
    s.Length = p.length / 1000.0;
    s.TopM = p.top / 1000.0;
    s.BotM = p.bottom / 1000.0;
    s.LeftM = p.left / 1000.0;
    s.RightM = p.right / 1000.0;
    s.GutM = p.gutter / 1000.0;
    s.Header = p.header / 1000.0;
    s.Footer = p.footer / 1000.0;
    s.Facing = p.facing ? 1 : 0;
    s.Landscape = p.orientation ? 1 : 0;
    return s;
}

void PageToSettings(const PageSetup& s, Settings::Page& p) {
    // Rounds to the nearest thousandth instead of truncating, so 8.4999 inches becomes 8500 rather
    // than 8499.
    auto thou = [](double inches) { return static_cast<int>(std::lround(inches * 1000)); };
    p.width = thou(s.Width);
    p.length = thou(s.Length);
    p.top = thou(s.TopM);
    p.bottom = thou(s.BotM);
    p.left = thou(s.LeftM);
    p.right = thou(s.RightM);
    p.gutter = thou(s.GutM);
    p.header = thou(s.Header);
    p.footer = thou(s.Footer);
    p.facing = s.Facing != 0;
    p.orientation = s.Landscape != 0;
}

long MemoryMegabytes(std::string_view meminfo) {
    // "MemTotal:" is nine characters long, which the next step skips; then only spaces are
    // skipped, and the number is in kilobytes.
    size_t at = meminfo.find("MemTotal:");
    if (at == std::string_view::npos) return 0;
    at += 9;
    while (at < meminfo.size() && meminfo[at] == ' ') ++at;
    long kb = 0;
    bool any = false;
    // Stops taking digits once the total reaches 2^50, so a long run of digits cannot overflow a
    // long. Example: "MemTotal:   16384000 kB" gives 16384000 / 1024 = 16000 megabytes.
    while (at < meminfo.size() && meminfo[at] >= '0' && meminfo[at] <= '9' && kb < (1L << 50)) {
        kb = kb * 10 + (meminfo[at++] - '0');
        any = true;
    }
    // A label followed by no digits also answers 0.
    return any ? kb / 1024 : 0;
}

std::string ColourCountText(int bits, bool american) {
    std::string count;
    // 15 and 16 bits per pixel both show 65,536, and any depth not listed shows "Unknown".
    switch (bits) {
    case 1:
        count = "2";
        break;
    case 2:
        count = "4";
        break;
    case 4:
        count = "16";
        break;
    case 8:
        count = "256";
        break;
    case 15:
    case 16:
        count = "65,536";
        break;
    case 24:
        count = "16 million (24 bit)";
        break;
    case 32:
        count = "16 million (32 bit)";
        break;
    default:
        count = "Unknown";
        break;
    }
    return count + " " + ColoursWord(american) + ".";
}

std::string FontSizeText(int dpi) {
    if (dpi == 96) return "Using Small (normal) Fonts";
    if (dpi == 120) return "Using 'Large Fonts'";
    return "Using customised font size";
}

std::string MonitorText(int count) {
    if (count <= 1) return "Single monitor.";
    return std::to_string(count) + " monitor system.";
}

std::string PrinterLength(double mm, bool inches) {
    char buf[32];
    // At 25.4 millimetres to the inch, 215.9 mm shows as "8.500\"" in inches and "215.90" in
    // millimetres. The width of 5 pads shorter numbers with leading spaces.
    if (inches)
        std::snprintf(buf, sizeof buf, "%5.3f\"", mm / 25.4);
    else
        std::snprintf(buf, sizeof buf, "%5.2f", mm);
    return buf;
}

namespace {

// Allows exactly one path component, so the new folder is always a direct child of the parent:
// "a/b", ".", ".." and names containing a NUL are refused.
bool isPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// symlink_status does not follow links, so a link to a folder answers false. The error code keeps
// a missing path from throwing, and that case answers false too.
bool isRealFolder(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(fs::symlink_status(p, ec));
}

} // namespace

std::string CreateFolder(const fs::path& parent, const std::string& name, fs::path* made) {
    fs::path target = parent / name;
    // mkdir fails when the name already exists, so an existing folder or file is never taken over.
    // The mode 0777 is reduced by the process umask.
    if (!isPlainName(name) || !fs::is_directory(parent) || ::mkdir(target.c_str(), 0777) != 0)
        return Message(msg::UnableToCreateFolder, target.string());
    if (made) *made = target;
    return {};
}

std::string RenameFolder(const fs::path& folder, const std::string& newPath, fs::path* renamed) {
    // Trailing slashes are removed so "new/" names "new", but a lone "/" is kept rather than
    // emptied.
    std::string trimmed = newPath;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    // A value without '/' is a bare name placed in the folder's own parent; any value containing
    // '/' is taken as the whole new path.
    fs::path target =
        trimmed.find('/') == std::string::npos ? folder.parent_path() / trimmed : fs::path(trimmed);
    std::error_code ec;
    // The target must not exist in any form; its own status is checked, so a dangling link also
    // blocks it, and rename never replaces anything. The source must be a real folder, not a link
    // to one.
    bool ok = !trimmed.empty() && isRealFolder(folder) && !fs::exists(fs::symlink_status(target, ec)) &&
              ::rename(folder.c_str(), target.c_str()) == 0;
    if (!ok) return Message(msg::UnableToRenameFolder, folder.filename().string());
    if (renamed) *renamed = target;
    return {};
}

std::string RemoveEmptyFolder(const fs::path& folder) {
    // rmdir removes an empty folder and nothing else: a folder with files, a file, or a link
    // (to a folder or not) stays as it is.
    if (!isRealFolder(folder) || ::rmdir(folder.c_str()) != 0)
        return Message(msg::UnableToRemoveFolder, folder.filename().string());
    return {};
}

bool IsFixedDrive(const fs::path& folder) {
    // Made absolute and normalised so the prefix test compares where the path leads lexically,
    // with "." and ".." resolved but links not followed.
    std::string p = fs::absolute(folder).lexically_normal().string();
    // rfind at position 0 tests only for a prefix, so "/mnt/x" matches but "/home/mnt/x" does not.
    for (const char* removable : {"/media/", "/run/media/", "/mnt/"})
        if (p.rfind(removable, 0) == 0) return false;
    struct statfs info {};
    // When statfs fails, the folder is counted as fixed.
    if (::statfs(p.c_str(), &info) != 0) return true;
    switch (static_cast<unsigned long>(info.f_type)) {
    case 0x6969UL:     // NFS
    case 0xFF534D42UL: // CIFS
    case 0xFE534D42UL: // SMB2
    case 0x517BUL:     // SMB
    case 0x65735546UL: // FUSE (sshfs and the like)
    case 0x9660UL:     // ISO 9660, a CD
        return false;
    default:
        return true;
    }
}

std::string FreeSpaceText(const fs::path& folder) {
    std::error_code ec;
    fs::space_info space = fs::space(folder, ec);
    // Without space information the answer is empty.
    if (ec) return {};
    // The mount point: the highest folder on the same device.
    fs::path mount = fs::absolute(folder, ec).lexically_normal();
    struct stat st {};
    if (::stat(mount.c_str(), &st) != 0) return {};
    const dev_t dev = st.st_dev;
    // Climbs while the parent is on the same device, so the loop ends at the highest folder of
    // this filesystem. At "/" the parent is "/" itself, which also ends it.
    while (mount.has_parent_path() && mount.parent_path() != mount) {
        struct stat up {};
        if (::stat(mount.parent_path().c_str(), &up) != 0 || up.st_dev != dev) break;
        mount = mount.parent_path();
    }
    // space.available is the free space a non-privileged process can use, which may be less than
    // the total free space.
    return std::to_string(space.available) + " bytes free on " + mount.string();
}

ScoreOptions ReadScoreOptions(const Score& score) {
    ScoreOptions o;
    // Clamped so the dialog's controls get values in their ranges: pulse 2..7, spacing 1..5, and
    // first page and first bar at least 1.
    o.pulse = std::clamp<int>(score.header.Pulse, 2, 7);
    o.spacing = std::clamp<int>(score.header.Spacing, 1, 5);
    o.firstPage = std::max<int>(1, score.header.Page1);
    // The first bar comes from staves[1]; a score whose Nstaves() is 0 shows 1.
    o.firstBar = score.Nstaves() >= 1 ? std::max<int>(1, score.staves[1].StartBar) : 1;
    o.staveSize = score.StvSiz;
    o.page = score.page;
    o.pipeMusic = score.header.PipeMusic;
    return o;
}

bool SamePage(const PageSetup& a, const PageSetup& b) {
    // Compares every field exactly; any difference means ApplyOptions applies the page setup
    // again.
    return a.Width == b.Width && a.Length == b.Length && a.TopM == b.TopM && a.BotM == b.BotM &&
           a.RightM == b.RightM && a.LeftM == b.LeftM && a.GutM == b.GutM && a.Header == b.Header &&
           a.Footer == b.Footer && a.Facing == b.Facing && a.Landscape == b.Landscape;
}

std::optional<std::string> UndoDepthRefusal(bool scoreOpen, int current, int requested) {
    // A depth change is refused only while a score is open, and asking for the current depth is
    // never refused.
    if (!scoreOpen || current == requested) return std::nullopt;
    return Message(msg::UndoDepthWhileLoaded, current);
}

void ApplyOptions(Settings& live, const Settings& edited, bool americanBefore, bool americanAfter,
                  const std::optional<ScoreOptions>& before, const std::optional<ScoreOptions>& score,
                  OptionsTarget& target) {
    // The score steps need both the old and the edited values, because several of them compare the
    // two.
    const bool withScore = before && score;
    // 1. The user level.
    live.user.level = std::clamp(edited.user.level, 1, 4);
    target.userLevel(live.user.level);
    // 2. Scrolling and rulers.
    Settings::Options& o = live.options;
    const Settings::Options& e = edited.options;
    o.scrollbars = e.scrollbars;
    o.scrollspeed = std::clamp(e.scrollspeed, 1, 90);
    o.ruler = e.ruler;
    target.scrolling(o.scrollbars, o.scrollspeed, o.ruler);
    // 3. The cursor shape, the stave cursor hidden meanwhile.
    target.hideCursor();
    o.cursortype = std::clamp(e.cursortype, 0, 2);
    target.cursorShape(o.cursortype);
    target.showCursor();
    // 4. The plain values.
    o.backups = e.backups;
    o.cClef = e.cClef;
    o.threeDot = e.threeDot;
    o.autoBeam = e.autoBeam;
    // These ranges match the ones ReadSettings enforces for the same keys, so clamping here keeps
    // the live settings inside what the file may hold.
    o.linewidth = std::clamp(e.linewidth, 0, 5);
    o.curvedepth = std::clamp(e.curvedepth, 0, 5);
    o.language = std::clamp(e.language, 0, 2);
    o.hardspace = e.hardspace;
    o.autobackup = e.autobackup;
    o.backupinterval = std::clamp(e.backupinterval, 1, 60);
    o.naturalsInKeyChange = e.naturalsInKeyChange;
    o.templates = e.templates;
    o.lock = e.lock;
    o.units = e.units;
    o.undo = std::clamp(e.undo, 0, 1000);
    // Runs after every step 4 value is stored, which the scoreHeader hook relies on.
    if (withScore) target.scoreHeader(score->pulse, score->spacing);
    // 5. The default stave size.
    live.page.stave = edited.page.stave;
    // 6. The first bar number.
    if (withScore && score->firstBar != before->firstBar) target.renumberBars(score->firstBar);
    // 7. Printer, picture, tool bars.
    live.printer = edited.printer.substr(0, 50);
    o.startpic = std::clamp(e.startpic, 0, 11);
    // kAllToolbarBits keeps the 22 defined bits, so any higher bit in the edited mask is dropped.
    o.toolbar = e.toolbar & kAllToolbarBits;
    target.toolbarMask(o.toolbar);
    // 8. The pipe-music flag on the staves.
    if (withScore) target.pipeMusic(score->pipeMusic);
    // 9. The first page number.
    if (withScore && score->firstPage != before->firstPage) target.firstPageNumber(score->firstPage);
    // 10. The automatic save's timer.
    target.autoBackupTimer(o.autobackup, o.backupinterval * 60000);
    // 11. The score: modified, the pipe-music flag again, then its page and stave size; either may
    // be put back while everything above stays.
    if (withScore) {
        target.markModified();
        target.pipeMusic(score->pipeMusic);
        // These two calls come after every other value is stored and signalled, so whatever they
        // do, the rest of the OK stays applied.
        if (!SamePage(score->page, before->page)) target.applyPageSetup(score->page);
        if (score->staveSize != before->staveSize) target.applyStaveSize(score->staveSize);
    }
    // 12. The terms.
    if (americanBefore != americanAfter) target.terminologyChanged(americanAfter);
}

} // namespace nv
