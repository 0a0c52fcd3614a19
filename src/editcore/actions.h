// The commands of the score window: its menus, keys and tool buttons. The window builds its
// menus from this table; the controller decides which are enabled and ticked.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace nv::edit {

enum class Act : uint16_t {
    // File
    Save,
    SaveAs,
    SavePart,
    SaveTemplate,
    MergeBefore,
    MergeAfter,
    MergeAtEnd,
    ExportAbc,
    ExportAudio,
    Print,
    PagePicture,
    PageToClip,
    Close,
    // Add
    AddClef,
    AddKeysig,
    AddTimesig,
    NewSystem,
    NewStaveAbove,
    NewStaveBelow,
    // Mode
    Music,
    TextMode,
    Lyric,
    SymbolMode,
    LineMode,
    CurveMode,
    HairpinMode,
    ShapeMode,
    BlockMode,
    HeadFoot,
    Preview,
    ToggleEdit,
    // Page
    NextPage,
    PrevPage,
    Top,
    End,
    PageTop,
    PageBottom,
    Redraw,
    Repaginate,
    RenumberBarlines,
    AdjustSpacing,
    NeatenScore,
    NeatenPage,
    NeatenBars,
    // System
    RedrawSystem,
    CutLeft,
    CutRight,
    JustifySystem,
    NeatenSystem,
    Compress,
    MoveLastDown,
    MoveFirstUp,
    // Stave
    RedrawStave,
    StaveAttributes,
    ChangeSize,
    JoinDown,
    NoJoinDown,
    BraceBelow,
    NoBraceBelow,
    DeleteStave,
    // Goto
    GotoPage,
    GotoSystem,
    GotoStave,
    GotoBar,
    // Tools
    Undo,
    Redo,
    Play,
    PlayStave,
    PlaySystem,
    PlayPage,
    PlayAll,
    FormatGHB,
    Transpose,
    AlignNotes,
    ScoreInfo,
    Rulers,
    BarMaintenance,
    DeleteOffscreen,
    OptimiseStems,
    // Block: what Selecting mode does with the selection (its tool bar)
    DeleteBlock,
    ChangeAttributes,
    AlignV,
    AlignH,
    AbandonSelecting,
    CrossStaveBeam,
    TremoloBeam,
    Triplets,
    Tuplets,
    Count
};

constexpr int kActCount = static_cast<int>(Act::Count);

enum class Menu : uint8_t { File, Add, Mode, Page, System, Stave, Goto, Tools, Block };

struct ActionInfo {
    Act id;
    Menu menu;
    std::string_view caption;  // with its & accelerator
    std::string_view shortcut; // in the form "Ctrl+Shift+PgDown"; empty for none
    std::string_view hint;
    // Whether this version does the work behind the command. A command that is not ready is
    // shown disabled with a note saying so.
    bool ready;
    bool separatorBefore = false;
};

std::span<const ActionInfo> AllActions();
const ActionInfo& InfoOf(Act id);

} // namespace nv::edit
