// The options dialog's rules without the dialog: the backup minutes' steps, the names that follow
// the musical terms, the folder operations of the Folders page, the facts the System page shows,
// and the order in which the values of an OK take effect.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/header.h"
#include "settings/settings.h"

namespace nv {
struct Score;
}

namespace nv {

// The minutes of "A&utomatic Save", 1..60: one at a time up to 9, five at a time from 10 to 25,
// ten at a time above, in both directions.
int StepBackupMinutes(int value, bool up);

// The six pulse values (Duration codes 2..7) as the terms name them.
const std::array<const char*, 6>& PulseNames(bool american);
// "Edit Colour" or "Edit Color".
const char* EditColourCaption(bool american);
// "colours" or "colors".
const char* ColoursWord(bool american);

// The 22 bits of the toolbar mask, in bit order, and the group each belongs to.
struct ToolbarBit {
    int bit;
    const char* caption;
    bool textMode; // "Text Mode Controls" rather than "Music Mode Buttons"
};
const std::array<ToolbarBit, 22>& ToolbarBits();
constexpr uint32_t kAllToolbarBits = (1u << 22) - 1;

// The entries of " &Initial Picture ", in Startpic order.
const std::array<const char*, 12>& InitialPictureNames();

// The default page of the settings (thousandths of an inch) as a page setup, and back.
PageSetup PageFromSettings(const Settings::Page& page);
void PageToSettings(const PageSetup& setup, Settings::Page& page);

// The System page's facts.
// Megabytes of physical memory from the text of /proc/meminfo; 0 when it has no MemTotal.
long MemoryMegabytes(std::string_view meminfo);
// "2", "4", "16", "256", "65,536", "16 million (24 bit)", "16 million (32 bit)" or "Unknown",
// followed by the word for colours in the terms and a full stop.
std::string ColourCountText(int bitsPerPixel, bool american);
// The font size line from the screen's logical dots per inch.
std::string FontSizeText(int dpi);
// "Single monitor." or "N monitor system."
std::string MonitorText(int count);

// A printer length: millimetres as "%5.2f", inches as "%5.3f\"".
std::string PrinterLength(double millimetres, bool inches);

// The Folders page. Each answers an empty string when done, else the message to show.
// A folder `name` made inside `parent`: one path component, not "." or "..".
std::string CreateFolder(const std::filesystem::path& parent, const std::string& name,
                         std::filesystem::path* made = nullptr);
// `folder` renamed to `newPath` (a full path, as the box shows it, or a bare name beside it).
std::string RenameFolder(const std::filesystem::path& folder, const std::string& newPath,
                         std::filesystem::path* renamed = nullptr);
// Removes `folder` only when it is an empty folder: never what it holds, never a link's target.
std::string RemoveEmptyFolder(const std::filesystem::path& folder);
// Whether a folder lies on a permanent local disk: not under /media or /run/media, and not on a
// network filesystem.
bool IsFixedDrive(const std::filesystem::path& folder);
// "N bytes free on MOUNT" for the filesystem holding the folder; empty when unknown.
std::string FreeSpaceText(const std::filesystem::path& folder);

// The values of the open score that the dialog shows.
struct ScoreOptions {
    int pulse = 3;   // Duration code 2..7
    int spacing = 3; // 1..5
    int firstPage = 1;
    int firstBar = 1;
    double staveSize = 0.25; // inches
    PageSetup page;
    bool pipeMusic = false;
};
ScoreOptions ReadScoreOptions(const Score& score);
bool SamePage(const PageSetup& a, const PageSetup& b);

// The undo depth asked for while a score is (or is not) open: the message refusing it, or
// nothing when it may change.
std::optional<std::string> UndoDepthRefusal(bool scoreOpen, int current, int requested);

// What applying an OK does outside the settings themselves: the main window and the open score.
class OptionsTarget {
public:
    virtual ~OptionsTarget() = default;
    virtual void userLevel(int) {}
    virtual void scrolling(bool scrollbars, int speed, bool rulers) {}
    virtual void hideCursor() {}
    virtual void cursorShape(int) {}
    virtual void showCursor() {}
    // The settings of step 4 are in place; the score's pulse and spacing change.
    virtual void scoreHeader(int pulse, int spacing) {}
    virtual void renumberBars(int firstBar) {}
    virtual void toolbarMask(uint32_t) {}
    virtual void pipeMusic(bool) {}
    virtual void firstPageNumber(int) {}
    virtual void autoBackupTimer(bool on, int milliseconds) {}
    virtual void markModified() {}
    // Answer false when the old page setup or stave size was put back.
    virtual bool applyPageSetup(const PageSetup& page) { return true; }
    virtual bool applyStaveSize(double inches) { return true; }
    virtual void terminologyChanged(bool american) {}
};

// Applies the values of an OK: `edited` is the dialog's copy of the settings, `score` and
// `before` the open score's values as edited and as they were (none without a score), in the
// order the options take effect. `live` receives the settings. A page setup or stave size that
// is put back leaves every other value applied.
void ApplyOptions(Settings& live, const Settings& edited, bool americanBefore, bool americanAfter,
                  const std::optional<ScoreOptions>& before, const std::optional<ScoreOptions>& score,
                  OptionsTarget& target);

// Moves every bar number of the score so that stave 1 starts at `firstBar`: the start bar of
// every stave and the number after every barline shift by the same amount, keeping forced
// numbers as they are.
void ShiftBarNumbers(Score& score, int firstBar);

} // namespace nv
