// Block mode as one unit over the edit context: a box drawn on the page collects the objects
// whose anchors it encloses; they are then copied once or many times, moved (to other staves,
// systems and pages too), deleted, aligned, or given new attributes together. The unit keeps
// the source box and where its copy is being placed; every change goes through the context's
// change on the staves it reaches.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "editcore/edit_mode.h"
#include "editcore/input.h"
#include "editcore/outputs.h"
#include "editcore/ports.h"

namespace nv {
struct Score;
} // namespace nv

namespace nv::editcore {

class EditContext;
struct EditorState;

// The box outlined and where its copy goes.
struct BlockTarget {
    int srcFirst = 0, srcLast = 0; // staves holding selected objects
    int tgtFirst = 0, tgtLast = 0;
    int left = 0, top = 0, right = 0, bottom = 0; // the source box
    int dx = 0;                                   // the target box's horizontal offset
    int freeDy = 0; // its vertical offset beyond the stave change (vertical-free blocks)
    bool many = false;
    bool verticalFree = false;
    PagePoint grab; // the pointer's offset from the target box's corner
};

class BlockMode {
public:
    const BlockTarget& target() const { return m_block; }
    // The events of the block modes: false for an event they do not take. The release that
    // closes the box drawn from `boxCorner` collects its objects and asks for the action.
    bool keyPress(EditContext& ctx, const KeyEvent& e);
    bool mousePress(EditContext& ctx, const MouseEvent& e);
    bool mouseMove(EditContext& ctx, const MouseEvent& e);
    bool mouseRelease(EditContext& ctx, const MouseEvent& e, PagePoint boxCorner);
    // The source box, the target box and each moving object's landing mark, while placing.
    void overlay(const Score& score, EditMode mode, const std::vector<std::pair<int, int>>& selection,
                 std::vector<OverlayItem>& items) const;
    // Where the copy goes: its page, system and stave.
    std::string infoText(const Score& score) const;

private:
    // Collects the objects whose anchors lie in the box; false when nothing was enclosed.
    bool collect(EditContext& ctx, PagePoint a, PagePoint b);
    void act(EditContext& ctx, BlockAction action);
    void step(EditContext& ctx, int direction, bool system, bool page);
    void moveTo(EditContext& ctx, PagePoint pointer, bool shift);
    void nudge(int dx, int dy);
    void accept(EditContext& ctx, EditMode mode);
    void place(EditContext& ctx, bool move);
    void reject(EditContext& ctx);

    BlockTarget m_block;
};

// The block actions on the selection of Selecting mode, each one step of Undo, back to Music.
void DeleteBlock(EditContext& ctx);
void ChangeBlockAttributes(EditContext& ctx);
void AlignBlockHorizontally(EditContext& ctx);
void AlignBlockVertically(EditContext& ctx);
// The objects of the selection deleted at once: every slot is emptied first, then each stave
// tidied once; back to Music.
void DeleteSelection(EditContext& ctx);
// Which block actions the menus offer.
void SetBlockActions(UiSnapshot& snap, const Score& score, const EditorState& state,
                     const std::vector<std::pair<int, int>>& selection);

} // namespace nv::editcore
