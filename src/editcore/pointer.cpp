// Keys and the mouse: what each does in each mode.
#include <algorithm>
#include <cstdlib>

#include "editcore/commands/navigation.h"
#include "editcore/controller.h"
#include "editcore/keymap.h"
#include "model/score.h"
#include "model/strings.h"
#include "model/tidy.h"
#include "model/user_dialogs.h"

namespace nv::editcore {

namespace {

// The page is dragged with the middle button, or with the left button while Ctrl and Shift are
// both held; Music, Head and Foot modes check this before their other press handling.
bool isDragStart(const MouseEvent& e) {
    return e.button == Button::Middle || (e.button == Button::Left && e.mods.ctrl && e.mods.shift);
}

} // namespace

// Returns 0 when no score is loaded, and 0 is also what MousePress takes as no stave under the
// pointer, so it drags the page instead.
int EditorController::staveUnder(int y) const {
    return m_score ? StaveUnder(*m_score, m_state.CurrentPage, y) : 0;
}

// Handlers get the key in a fixed order: block mode first, then the key map, then Enter and the
// paging keys, then the Text and drawing tools, and last the Music-only keys; each stage that
// takes the key ends the search.
void EditorController::KeyPress(const KeyEvent& e) {
    if (!m_score || !m_state.Loaded || m_closing || m_busy) return;
    // Ctrl is never stored in m_keysDown; it only changes the pointer shape, and its release is
    // handled the same way in KeyRelease.
    if (e.key == Key::Control) {
        m_ctrlHeld = true;
        refreshMouseCursor();
        return;
    }
    // A key released later is acted on only when its press came here.
    m_keysDown[keyIdentity(e)] = e.mods;
    if (EditContext ctx = context(); m_blockMode.keyPress(ctx, e)) return;
    // A mapped key is used up even when its action is not ready, so it never reaches the
    // mode-specific handling below.
    if (auto action = ActionForKey(e, m_state.Mode == EditMode::Text)) {
        if (InfoOf(*action).ready) Execute(*action);
        return;
    }
    EditMode mode = m_state.Mode;
    bool music = mode == EditMode::Music;
    switch (e.key) {
    case Key::Enter: {
        EditContext ctx = context();
        if (mode == EditMode::Text)
            m_drawingTools.completeText(ctx, e.mods.ctrl);
        else if (!m_drawingTools.modeKey(ctx, e, m_mouse))
            enterKey();
        return;
    }
    // Alt turns the page in any mode. Ctrl steps by system only in Music mode. A plain key steps
    // by stave in Music mode and the attach-range modes. In every other case the key is used up
    // with no effect.
    case Key::PageDown:
    case Key::PageUp: {
        int dir = e.key == Key::PageDown ? 1 : -1;
        EditContext ctx = context();
        if (e.mods.alt) {
            PageCommand(ctx, dir > 0 ? Act::NextPage : Act::PrevPage);
        } else if (e.mods.ctrl) {
            if (music) SystemStep(ctx, dir);
        } else if (music || UsesAttachRange(mode)) {
            // The drawing modes attach what they make to the new stave without leaving.
            StaveStep(ctx, dir);
        }
        return;
    }
    default:
        break;
    }
    EditContext ctx = context();
    if (mode == EditMode::Text) {
        m_drawingTools.key(ctx, e);
        return;
    }
    if (m_drawingTools.modeKey(ctx, e, m_mouse)) return;
    // A current stave below 1 means there is none, and every key below acts on the current stave.
    if (!music || m_state.CurrentStave < 1) return;
    // F8 without Ctrl is used up and does nothing.
    if (e.key == Key::F8) {
        if (e.mods.ctrl) pointToNearestObject();
        return;
    }
    // Keys that act on release do nothing here; the press above only recorded them so KeyRelease
    // will accept them.
    if (ActsOnRelease(e)) return;
    if (!musicKeyPress(e)) return;
    // The cursor point kept in view is its x on the current stave's centre line.
    if (m_state.CursorShown) KeepVisible({m_state.CursorX, m_score->staves[m_state.CurrentStave].Ycoord});
}

// Only slots 1 to Nobjec, capped below kSlots, are checked. Empty slots and continuation text
// pieces are skipped. Ties keep the earlier slot: with the mouse at x 100 and objects at 90 and
// 110, the one at 90 wins.
void EditorController::pointToNearestObject() {
    // The pointer goes to the anchor of the current stave's object nearest to it along the stave.
    const Stave& st = m_score->staves[m_state.CurrentStave];
    int best = 0;
    for (int k = 1; k <= st.Nobjec && k < kSlots; ++k) {
        const ScoreObject& o = st.Objects[k];
        if (o.Type == ObjectType::Nothing || (o.isTextPiece() && (o.text.TextFlags & textflag::Continuation)))
            continue;
        if (!best || std::abs(o.X - m_mouse.x) < std::abs(st.Objects[best].X - m_mouse.x)) best = k;
    }
    if (!best) return;
    const ScoreObject& o = st.Objects[best];
    // m_mouse is moved along with the pointer, so later distances are measured from the object's
    // anchor.
    m_out.warpBy = std::pair{o.X - m_mouse.x, o.Y - m_mouse.y};
    m_mouse = {o.X, o.Y};
}

// Only m_busy blocks the release, so even without a loaded score the press entry is still removed
// from m_keysDown.
void EditorController::KeyRelease(const KeyEvent& e) {
    if (m_busy) return;
    if (e.key == Key::Control) {
        m_ctrlHeld = false;
        refreshMouseCursor();
        return;
    }
    auto down = m_keysDown.find(keyIdentity(e));
    // Example: Ctrl+X goes down and is stored with ctrl set. If Ctrl is released first, X comes up
    // without ctrl, the first lookup misses, and the retry with ctrl set finds it.
    if (down == m_keysDown.end() && !e.mods.ctrl) {
        // Ctrl let go before the key itself: the key was pressed with it.
        KeyEvent withCtrl = e;
        withCtrl.mods.ctrl = true;
        down = m_keysDown.find(keyIdentity(withCtrl));
    }
    // A press dropped by KeyPress's early checks, or a Ctrl press, leaves no entry here, so its
    // release is ignored.
    if (down == m_keysDown.end()) return;
    // The modifiers held when the key went down decide, whatever was let go first.
    KeyEvent key = e;
    key.mods = down->second;
    m_keysDown.erase(down);
    // The entry is erased before this check, so entries do not pile up while nothing is loaded.
    if (!m_score || !m_state.Loaded || m_closing) return;
    // Escape acts on release in every mode.
    if (key.key == Key::Escape) {
        escapeKey();
        return;
    }
    if (m_state.Mode != EditMode::Music || m_state.CurrentStave < 1 || !ActsOnRelease(key)) return;
    musicKeyRelease(key);
    if (m_state.CursorShown) KeepVisible({m_state.CursorX, m_score->staves[m_state.CurrentStave].Ycoord});
}

// Hiding the cursor sets m_cursorHiddenByPress, and Music mode's MouseRelease then shows it again.
// If a provisional object is pending, the click only moves it along x. If an object has focus, the
// cursor stays where it is.
void EditorController::placeCursor(const MouseEvent& e) {
    if (m_state.CursorShown) {
        ShowCursor(false);
        m_cursorHiddenByPress = true;
    }
    if (m_state.ProvisionalPending) {
        MoveProvisional(e.page.x);
        return;
    }
    if (m_state.FocusStave >= 0) return;
    int s = NearestStaveOnPage(*m_score, m_state.CurrentPage, e.page.y);
    // NearestStaveOnPage gives 0 when it finds no stave, and then the cursor is not moved.
    if (s == 0) return;
    m_state.CursorX = e.page.x;
    SetCurrentStave(s);
}

void EditorController::MousePress(const MouseEvent& e) {
    if (!m_score || !m_state.Loaded || m_closing || m_busy) return;
    // The pointer is recorded before any handler runs, including block mode, which may use up the
    // press.
    m_mouse = e.page;
    EditContext ctx = context();
    if (m_blockMode.mousePress(ctx, e)) return;
    // The page drag records its start against the view. Dragging mode then sends moves to
    // m_pageDrag, and a left or middle release returns to Music mode.
    auto dragPage = [&] {
        m_pageDrag.press(e, m_view);
        SetMode(EditMode::Dragging);
    };
    EditMode mode = m_state.Mode;
    switch (mode) {
    case EditMode::Music:
        if (isDragStart(e)) {
            dragPage();
        } else if (e.button == Button::Left && e.mods.ctrl) {
            int s = staveUnder(e.page.y);
            if (s == 0) {
                dragPage();
            } else if (m_state.EditingReleased && !m_state.ProvisionalPending) {
                m_staveDrag.press(ctx, s, e.page.y);
            } else {
                placeCursor(e);
            }
        } else if (e.button == Button::Left && !e.mods.shift) {
            if (m_state.EditingReleased && focusObject() && !m_state.ProvisionalPending)
                m_objectDrag.pressFocus(ctx, e);
            else
                placeCursor(e);
        } else if (e.button == Button::Right) {
            // Hovering first makes the right click act on what is under the pointer, even with no
            // move event since the last hover.
            hover(e.page);
            rightClick(e.page);
        }
        break;
    case EditMode::Selecting:
        if (e.button == Button::Right) {
            rightClick(e.page);
        } else if (e.button == Button::Left && !e.mods.shift && !e.mods.ctrl) {
            // A press on an object of the selection drags them all.
            auto hit = FindObjectAt(e.page);
            if (hit && std::find(m_selection.begin(), m_selection.end(), std::pair{hit->stave, hit->slot}) !=
                           m_selection.end())
                m_objectDrag.pressSelection(ctx, e);
        }
        break;
    case EditMode::Head:
    case EditMode::Foot:
        if (isDragStart(e) || (e.button == Button::Left && e.mods.ctrl)) dragPage();
        break;
    case EditMode::Blocksoon:
        if (e.button == Button::Left)
            SetMode(EditMode::DefBlock);
        else if (e.button == Button::Right)
            SetMode(EditMode::Music);
        break;
    case EditMode::Text:
    case EditMode::Symbol:
    case EditMode::Line:
    case EditMode::Curve:
    case EditMode::Hairpin:
    case EditMode::Drawing:
        m_drawingTools.press(ctx, e);
        break;
    case EditMode::BlockVb:
    case EditMode::BlockCpy:
        if (e.button == Button::Right) SetMode(EditMode::Music);
        break;
    default:
        break;
    }
}

// m_mouse is updated even in modes that ignore movement, so Ctrl+F8 measures from the latest
// position.
void EditorController::MouseMove(const MouseEvent& e) {
    if (!m_score || !m_state.Loaded || m_closing || m_busy) return;
    m_mouse = e.page;
    EditContext ctx = context();
    if (m_blockMode.mouseMove(ctx, e)) return;
    switch (m_state.Mode) {
    case EditMode::Dragging:
        m_pageDrag.move(e, m_view, m_out);
        break;
    case EditMode::Movestave:
        m_staveDrag.move(e);
        break;
    case EditMode::DefBlock:
        KeepVisible(e.page);
        break;
    case EditMode::Compressing:
        // The compress pointer is set only when m_compress.move reports a change while the left
        // button is held.
        if (e.leftHeld && m_compress.move(ctx, e.page.x)) m_pointer = CursorKind::Compressing;
        break;
    case EditMode::Music:
    case EditMode::Selecting:
        // Hover is skipped while the left button is held, so a drag does not change the hovered
        // object.
        if (!e.leftHeld) hover(e.page);
        refreshMouseCursor();
        break;
    case EditMode::Head:
    case EditMode::Foot:
        if (!e.leftHeld) hover(e.page);
        break;
    case EditMode::Symbol:
    case EditMode::Line:
    case EditMode::Hairpin:
    case EditMode::Drawing:
        m_drawingTools.move(ctx, e);
        break;
    case EditMode::MovingObject:
        if (e.leftHeld) m_objectDrag.move(ctx, e);
        break;
    default:
        break;
    }
}

void EditorController::MouseRelease(const MouseEvent& e) {
    if (!m_score || !m_state.Loaded || m_closing || m_busy) return;
    m_mouse = e.page;
    EditContext ctx = context();
    if (m_blockMode.mouseRelease(ctx, e, m_boxCorner)) return;
    switch (m_state.Mode) {
    case EditMode::Music:
        // A Shift+Left release without Ctrl starts a selection. While editing is not released, a
        // message is shown instead.
        if (e.button == Button::Left && e.mods.shift && !e.mods.ctrl) {
            if (!m_state.EditingReleased) {
                m_ports.ui.suppressible(msg::SelectingNotAllowed, 3, false, false);
            } else if (auto hit = FindObjectAt(e.page); hit && !m_state.ProvisionalPending) {
                // Selecting begins with the object clicked as its only member.
                clearFocus();
                m_selection = {{hit->stave, hit->slot}};
                SetMode(EditMode::Selecting);
                requestRedrawStaves(hit->stave, hit->stave);
            }
        }
        // This runs for any button, undoing the hiding done by placeCursor on the press.
        if (m_cursorHiddenByPress) {
            m_cursorHiddenByPress = false;
            ShowCursor(true);
        }
        break;
    case EditMode::Dragging:
        if (e.button == Button::Left || e.button == Button::Middle) SetMode(EditMode::Music);
        break;
    case EditMode::Movestave:
        if (e.button == Button::Left) m_staveDrag.release(ctx, e);
        break;
    case EditMode::MovingObject:
        if (e.button == Button::Left) {
            m_objectDrag.release(ctx);
            hover(e.page);
        }
        break;
    case EditMode::Line:
    case EditMode::Hairpin:
        m_drawingTools.release(ctx, e);
        break;
    case EditMode::Selecting:
        // Shift+click on an object toggles it in or out of the selection, and a plain click on an
        // object ends selecting. A click on empty space does nothing.
        if (e.button == Button::Left) {
            auto hit = FindObjectAt(e.page);
            if (e.mods.shift && hit)
                ToggleSelection(ctx, hit->stave, hit->slot);
            else if (!e.mods.shift && hit)
                endSelecting();
        }
        break;
    case EditMode::Compressing:
        if (e.button == Button::Left) m_compress.release(ctx, e.page.x);
        break;
    case EditMode::DefBlock:
        if (e.button == Button::Left) SetMode(EditMode::Music);
        break;
    case EditMode::Head:
    case EditMode::Foot:
        // The notice is shown at most 5 times per controller, and only below user level 4.
        if (m_headFootNotes < 5 && m_options.userLevel < 4) {
            ++m_headFootNotes;
            m_ports.ui.suppressible(msg::HeadFootOnlyText, 4, false, true);
        }
        break;
    default:
        break;
    }
}

// Any modifier scrolls sideways at half the rate: with a delta of 120, x drops by 60. Both axes
// clamp to 0 and the maximum, which is floored at 0. No request is made if the position does not
// change.
void EditorController::Wheel(int delta, Mods mods) {
    if (!m_score || m_state.Mode == EditMode::Preview || m_busy) return;
    int x = m_view.scrollX;
    int y = m_view.scrollY;
    if (mods.any())
        x = std::clamp(x - delta / 2, 0, std::max(0, m_view.maxScrollX));
    else
        y = std::clamp(y - delta, 0, std::max(0, m_view.maxScrollY));
    if (x == m_view.scrollX && y == m_view.scrollY) return;
    m_view.scrollX = x;
    m_view.scrollY = y;
    m_out.scrollTo = std::pair{x, y};
}

} // namespace nv::editcore
