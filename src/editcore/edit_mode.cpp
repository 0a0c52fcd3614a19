/*
 * Each edit mode maps to its panel name, tool bar, pointer shape and entry instruction. The row
 * order of the table must follow the numeric values of EditMode, because a mode's value is used
 * directly as its row index. InfoOf is the one lookup; ModeName reads only the name column.
 */
#include "editcore/edit_mode.h"

#include <array>

#include "model/strings.h"

namespace nv::editcore {

namespace {

// Holds kModeCount (25) rows, one per enumerator in value order. Symbol and Drawing have
// instruction 0 because their hint is chosen on entry.
constexpr std::array<ModeInfo, kModeCount> kModes{{
    {"Nothing", ToolBar::None, CursorKind::Arrow, 0},
    {"Music", ToolBar::Main, CursorKind::Arrow, 0},
    {"Blocksoon", ToolBar::Empty, CursorKind::Cross, 0},
    {"Def block", ToolBar::Empty, CursorKind::BlockCorner, 0},
    {"Selecting", ToolBar::BlockActions, CursorKind::Selecting, 0},
    {"Moving object", ToolBar::Main, CursorKind::BlockCorner, 0},
    {"Edit", ToolBar::Main, CursorKind::Arrow, 0},
    {"Text", ToolBar::Text, CursorKind::TextCaret, msg::InstrText},
    {"Symbol", ToolBar::Empty, CursorKind::Hidden, 0}, // the instruction depends on the symbol
    {"Line", ToolBar::Line, CursorKind::Pen, msg::InstrLineStart},
    {"Curve", ToolBar::Curve, CursorKind::CurvePoint, msg::InstrCurveStart},
    {"Hairpin", ToolBar::Hairpin, CursorKind::Pen, msg::InstrHairpinStart},
    {"Drawing", ToolBar::Empty, CursorKind::Cross, 0}, // the instruction depends on the shape
    {"Movestave", ToolBar::Main, CursorKind::Movestave, 0},
    {"Justify", ToolBar::Main, CursorKind::Justify, 0},
    {"BlockVb", ToolBar::Empty, CursorKind::BlockTarget, msg::InstrBlockMove},
    {"BlockCpy", ToolBar::Empty, CursorKind::BlockTarget, msg::InstrBlockCopy},
    {"Compressing", ToolBar::Main, CursorKind::Compressing, 0},
    {"Dragging", ToolBar::Main, CursorKind::Dragging, 0},
    {"Preview", ToolBar::Main, CursorKind::Arrow, 0},
    {"Head", ToolBar::Main, CursorKind::Head, 0},
    {"Foot", ToolBar::Main, CursorKind::Foot, 0},
    {"Waiting", ToolBar::Empty, CursorKind::Wait, 0},
    {"Saving", ToolBar::Empty, CursorKind::Wait, 0},
    {"template", ToolBar::Empty, CursorKind::Arrow, 0},
}};

} // namespace

const ModeInfo& InfoOf(EditMode mode) {
    auto i = static_cast<size_t>(mode);
    // Any value past the table, for example a cast from 30, reads the Nothing row instead of going
    // out of bounds.
    return kModes[i < kModes.size() ? i : 0];
}

std::string_view ModeName(EditMode mode) {
    return InfoOf(mode).name;
}

} // namespace nv::editcore
