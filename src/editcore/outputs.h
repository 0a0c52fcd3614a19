// What the controller hands to the window: what to redraw on the page image, what to draw over
// it, and a snapshot of everything else the window shows.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "editcore/actions.h"
#include "editcore/edit_mode.h"
#include "editcore/input.h"
#include "model/fonts.h"
#include "model/object.h"

namespace nv::editcore {

// The colour roles the overlay uses; the window maps them to the colours of the settings.
enum class Role : uint8_t { Ink, Cursor, Strings, Edit, Block, Line, Selecting, Marked, Putative, Aligned };

// Feedback drawn over the page image, never into it. Inverting items are drawn with XOR so that
// they stay visible on black and white alike.
struct OverlayItem {
    enum class Kind : uint8_t {
        StaveCursor, // at (x1, y1) = (CursorX, centre line); `style` is the cursor type
        StaveLines,  // the lines of stave `stave`, shifted down by y1 - its centre line
        Line,        // from (x1, y1) to (x2, y2)
        Box,         // outline of the rectangle (x1, y1)-(x2, y2)
        FilledBox,
    };
    Kind kind;
    Role role;
    bool invert = false;
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
    int stave = 0;
    int style = 0;
    int thickness = 1;
    bool operator==(const OverlayItem&) const = default;
};

struct Redraw {
    enum class Kind : uint8_t { Page, Staves };
    Kind kind;
    int first = 0; // staves, for Kind::Staves
    int last = 0;
    bool operator==(const Redraw&) const = default;
};

// The window's timers: the deferred load and the automatic save.
enum class Timer : uint8_t { Activate, Backup };
constexpr int kTimerCount = 2;

// Requests gathered while the controller handles an event; the window takes and acts on them.
struct Outputs {
    std::vector<Redraw> redraws;
    std::optional<std::pair<int, int>> scrollTo;    // new scroll position
    std::optional<std::pair<int, int>> warpBy;      // move the mouse pointer by this many page units
    std::vector<std::pair<Timer, int>> startTimers; // timer and interval in ms
    std::vector<Timer> stopTimers;
    std::vector<std::string> addToHistory;
    bool showHint = false;           // pop up the instruction as a tool tip now
    bool close = false;              // the window should close without asking again
    std::optional<int> neatenFactor; // the neaten dialog's spacing factor (thousandths), to keep

    bool empty() const {
        return redraws.empty() && !scrollTo && !warpBy && startTimers.empty() && stopTimers.empty() &&
               addToHistory.empty() && !showHint && !close && !neatenFactor;
    }
};

struct ActionState {
    bool enabled = false;
    bool checked = false;
    std::string caption; // when the command renames itself (Preview / Close preview)
    std::string hint;
    bool operator==(const ActionState&) const = default;
};

// Everything the window shows that is not the page.
struct UiSnapshot {
    std::array<ActionState, kActCount> actions{};
    EditMode mode = EditMode::Nothing;
    ToolBar toolBar = ToolBar::None;
    std::string emptyToolBarText; // the label of the empty tool bar
    CursorKind cursor = CursorKind::Arrow;
    std::string instruction; // the hint over the page
    bool hintsOn = false;
    std::string caption;  // the window caption, "(modified)" included
    std::string infoText; // the main window's info line
    bool infoItalic = false;
    std::string modeText;   // the main window's mode panel
    bool modeAlert = false; // shown bold and red (saving)
    std::string diagnosticText;
    int pageCount = 0;
    int currentPage = 0; // the page shown; 0 in the header and footer screens
    int firstPageNumber = 1;
    // Ctrl+S, Ctrl+N and Ctrl+C type special characters in Text mode, so those menu keys are off.
    bool textKeysTaken = false;
    uint32_t toolbarMask = 0x3FFFFF;
    // The grey object being entered, drawn in the provisional colour; 0 for none.
    int provisionalStave = 0;
    int provisionalSlot = 0;
    // The focus object, drawn in the editing colour; stave -1 for none.
    int focusStave = -1;
    int focusSlot = 0;
    // The members of a selection, drawn in the selecting colour.
    std::vector<std::pair<int, int>> selected;
    // What a drawing mode is making, drawn grey as if it followed the last object of
    // `previewStave` (-1 for nothing); texts are set in `previewFont`.
    int previewStave = -1;
    std::vector<ScoreObject> preview;
    FontRecord previewFont;
    // The drawing tools shown down in the drawing modes' tool bars.
    int lineThickness = 1;
    int lineStyle = 0;
    int curveThickness = 1;
    int curveStyle = 0;
    int hairpinThickness = 1;
    uint8_t textFlags = 0;
    bool lyric = false;

    const ActionState& operator[](Act a) const { return actions[static_cast<size_t>(a)]; }
};

} // namespace nv::editcore
