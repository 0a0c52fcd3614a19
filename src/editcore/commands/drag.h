// The mouse drags of the score window. Each is a small object the controller owns: it starts on
// the press, follows the pointer and finishes on the release. A drag that changes the score as it
// goes (the focus object or the selection moved) keeps its staves for undo through the context on
// the press, as one change that ends on the release; one that changes it only at the end (a stave
// moved, a system compressed) makes its change on the release.
#pragma once

#include <optional>
#include <utility>

#include "editcore/edit_context.h"
#include "editcore/input.h"
#include "editcore/outputs.h"
#include "editcore/viewport.h"

namespace nv {
struct Score;
} // namespace nv

namespace nv::editcore {

// Moving objects with the mouse: the focus object by the handle the pointer holds, or every
// object of the selection.
class ObjectDrag {
public:
    // The press on the focus object: its system (or the header and footer) is kept for undo.
    void pressFocus(EditContext& ctx, const MouseEvent& e);
    // The press on an object of the selection: the staves of the selection are kept.
    void pressSelection(EditContext& ctx, const MouseEvent& e);
    // The pointer moved with the left button held.
    void move(EditContext& ctx, const MouseEvent& e);
    // The button was let go: the staves are tidied, and a moved selection ends, its objects
    // having new places.
    void release(EditContext& ctx);

private:
    void start(EditContext& ctx, StaveScope scope, const MouseEvent& e);
    void moveFocusBy(EditContext& ctx, int dx, int dy, bool shift);
    void moveSelectionBy(EditContext& ctx, int dx, int dy, bool shift);

    EditContext::OpenChange m_change;
    PagePoint m_last;
    PagePoint m_lineEnd;      // a line's end while its end handle is dragged
    bool m_column = false;    // Ctrl held at the press: a note's whole column moves
    int m_residue = 0;        // vertical movement not yet a whole stave step
    bool m_selection = false; // the drag moves the objects of the selection
};

// Ctrl + drag on a stave: the stave and those below it on its page move up or down.
class StaveDrag {
public:
    void press(EditContext& ctx, int stave, int y);
    void move(const MouseEvent& e);
    void release(EditContext& ctx, const MouseEvent& e);
    // The stave's lines where it would go, drawn while the button is held.
    std::optional<OverlayItem> outline(const Score& score) const;

private:
    int m_stave = 0;
    int m_pressY = 0;
    int m_y = 0;
};

// A middle-button drag (or one on no stave): the page follows the pointer.
class PageDrag {
public:
    void press(const MouseEvent& e, const Viewport& view);
    void move(const MouseEvent& e, Viewport& view, Outputs& out) const;

private:
    PagePoint m_pressView;
    std::pair<int, int> m_pressScroll{0, 0};
};

// Shift + click in Selecting mode: the object joins the selection or leaves it; the selection
// ends with its last object.
void ToggleSelection(EditContext& ctx, int stave, int slot);

} // namespace nv::editcore
