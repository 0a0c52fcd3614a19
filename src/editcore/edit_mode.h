// The modes of the score window: what each is called, which tool bar and pointer it shows and
// which instruction greets the user on entering it.
#pragma once

#include <cstdint>
#include <string_view>

namespace nv::editcore {

// The numbering is kept as stored and shown (the mode-name table is indexed by it); Edit,
// Justify, Saving and Template are reserved and never entered by a command.
enum class EditMode : uint8_t {
    Nothing = 0,
    Music = 1,
    Blocksoon = 2,
    DefBlock = 3,
    Selecting = 4,
    MovingObject = 5,
    Edit = 6,
    Text = 7,
    Symbol = 8,
    Line = 9,
    Curve = 10,
    Hairpin = 11,
    Drawing = 12,
    Movestave = 13,
    Justify = 14,
    BlockVb = 15,
    BlockCpy = 16,
    Compressing = 17,
    Dragging = 18,
    Preview = 19,
    Head = 20,
    Foot = 21,
    Waiting = 22,
    Saving = 23,
    Template = 24,
};

constexpr int kModeCount = 25;

enum class ToolBar : uint8_t {
    None,
    Main,         // ToolBar1
    Text,         // toolbartext
    Line,         // ToolBarLine
    Curve,        // ToolBarCurve
    Hairpin,      // ToolBarHairpin
    Empty,        // ToolBarempty, one label carrying an instruction
    BlockActions, // toolbarblockactions
};

// The pointer over the page. The custom shapes are shared between modes that work alike.
enum class CursorKind : uint8_t {
    Arrow,
    Cross,
    Hidden,
    Wait,
    BlockCorner, // Def block, Moving object
    Pen,         // Line, Hairpin
    BlockTarget, // BlockVb, BlockCpy
    TextCaret,
    CurvePoint,
    Selecting,
    Movestave,
    Justify,
    Compressing,
    Dragging,
    Head,
    Foot,
    // Music mode with editing released shows what a click would do.
    MoveObject,
    MoveBarline,
    MoveStaveHint,
    PageDrag,
};

struct ModeInfo {
    std::string_view name; // as the mode panel shows it
    ToolBar toolBar;
    CursorKind cursor;
    int instruction; // the message pair shown on entry; 0 for none or chosen on entry
};

const ModeInfo& InfoOf(EditMode mode);
std::string_view ModeName(EditMode mode);

// Head and Foot: the header and footer screens, where there is no stave cursor and no attach
// range.
constexpr bool IsHeadFoot(EditMode m) {
    return m == EditMode::Head || m == EditMode::Foot;
}
// The modes Text can be entered from.
constexpr bool CanEnterTextFrom(EditMode m) {
    return m == EditMode::Music || IsHeadFoot(m);
}
// The modes that attach what they make to the current stave, drawing its lines in purple.
constexpr bool ShowsStrings(EditMode m) {
    return m == EditMode::Text || m == EditMode::Symbol || m == EditMode::Line || m == EditMode::Curve ||
           m == EditMode::Hairpin;
}
// The modes whose anchor is limited to the current stave's attach range.
constexpr bool UsesAttachRange(EditMode m) {
    return ShowsStrings(m) || m == EditMode::Drawing;
}

} // namespace nv::editcore
