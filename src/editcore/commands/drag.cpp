/*
 * Implements the mouse drags of the score window and the Shift-click selection toggle. ObjectDrag
 * opens one undo change in start when the button goes down. Each move then edits the objects by
 * how far the pointer went since the last event, and release tidies the touched staves and closes
 * that same change. StaveDrag only records the pointer while the button is held. On release it
 * moves the dragged stave and those after it on its page in a single change. PageDrag never
 * touches the score: it sets the viewport scroll from how far the pointer has gone since the
 * press.
 */
#include "editcore/commands/drag.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <vector>

#include "editcore/commands/navigation.h"
#include "editcore/commands/object_links.h"
#include "editcore/entry_rules.h"
#include "model/kinds.h"
#include "model/score.h"
#include "model/tidy.h"

namespace nv::editcore {

namespace {

// The sum is taken in int and clamped before it is narrowed, so a long drag stops at the limit
// instead of wrapping; for example 31990 + 50 gives 32000.
int16_t clampAdd(int16_t v, int d) {
    return static_cast<int16_t>(std::clamp(v + d, -32000, 32000));
}

} // namespace

void ObjectDrag::start(EditContext& ctx, StaveScope scope, const MouseEvent& e) {
    // The change is opened before any move edits the score, and release closes this same handle,
    // so the whole drag is one step of Undo.
    m_change = ctx.open(scope);
    m_last = e.page;
    // Vertical movement left over from an earlier drag must not shift the first pitch step of this
    // one.
    m_residue = 0;
    ctx.showCursor(false);
    ctx.setMode(EditMode::MovingObject);
}

void ObjectDrag::pressFocus(EditContext& ctx, const MouseEvent& e) {
    ScoreObject* f = ctx.focusObject();
    if (!f) return;
    const int s = ctx.state.FocusStave;
    const auto sys = ctx.score.staves.SystemOf(s);
    m_column = e.mods.ctrl;
    m_selection = false;
    // The end is held in absolute page units, so that Shift snapping on the end handle measures
    // from the real pointer path and not from the snapped end.
    m_lineEnd = {f->X + f->line.Dx, f->Y + f->line.Dy};
    start(ctx, s == 0 ? StaveScope::stave(0) : StaveScope::range(sys.first, sys.last), e);
}

// Every object collected moves with the pointer, freely placed ones both ways (sideways only
// with Shift), the others sideways; an ending's number goes with its bracket.
void ObjectDrag::pressSelection(EditContext& ctx, const MouseEvent& e) {
    // The scope runs from the lowest to the highest stave that holds a selected object.
    int first = ctx.score.Nstaves(), last = 1;
    for (auto [s, k] : ctx.selection) {
        first = std::min(first, s);
        last = std::max(last, s);
    }
    if (first > last) return;
    m_column = false;
    m_selection = true;
    start(ctx, StaveScope::range(first, last), e);
}

void ObjectDrag::move(EditContext& ctx, const MouseEvent& e) {
    // Each move uses the offset from the previous event, not from the press, and m_last is updated
    // afterwards.
    const int dx = e.page.x - m_last.x;
    const int dy = e.page.y - m_last.y;
    if (m_selection)
        moveSelectionBy(ctx, dx, dy, e.mods.shift);
    else
        moveFocusBy(ctx, dx, dy, e.mods.shift);
    m_last = e.page;
    ctx.keepVisible(e.page);
}

void ObjectDrag::moveFocusBy(EditContext& ctx, int dx, int dy, bool shift) {
    ScoreObject* f = ctx.focusObject();
    if (!f) return;
    Score& score = ctx.score;
    const int s = ctx.state.FocusStave;
    const int handle = ctx.state.FocusHandle;
    Stave& st = score.staves[s];
    const int oldX = f->X, oldY = f->Y;
    const std::vector<int> mates = GroupMates(score.staves, s, ctx.state.FocusIndex);
    switch (f->Type) {
    case ObjectType::Line: {
        int ldx = f->line.Dx;
        int ldy = f->line.Dy;
        if (handle == 0) {
            // The start moves, the end stays.
            f->X = clampAdd(f->X, dx);
            f->Y = clampAdd(f->Y, dy);
            // For example X 100, Dx 40 and dx 10 give X 110 and Dx 30, so the end stays at 140.
            f->line.Dx = static_cast<int16_t>(ldx - dx);
            f->line.Dy = static_cast<int16_t>(ldy - dy);
        } else if (handle == 1) {
            // Both ends move, since Dx and Dy are relative to the start.
            f->X = clampAdd(f->X, dx);
            f->Y = clampAdd(f->Y, dy);
        } else {
            m_lineEnd.x += dx;
            m_lineEnd.y += dy;
            int ex = m_lineEnd.x - f->X;
            int ey = m_lineEnd.y - f->Y;
            // With Shift the line keeps to the nearer of level and upright.
            if (shift) {
                // A tie counts as level: ex 30 and ey 30 keep ex and make ey 0.
                if (std::abs(ey) <= std::abs(ex))
                    ey = 0;
                else
                    ex = 0;
            }
            f->line.Dx = static_cast<int16_t>(ex);
            f->line.Dy = static_cast<int16_t>(ey);
        }
        break;
    }
    case ObjectType::Hairpin:
        if (handle == 1) {
            f->X = clampAdd(f->X, dx);
            // The point moves while Dx shrinks by the same amount, so the open end stays in place.
            f->hairpin.Dx = static_cast<int16_t>(f->hairpin.Dx - dx);
            f->Y = clampAdd(f->Y, dy);
        } else if (handle == 2) {
            // The open end: its distance from the point and its opening.
            f->hairpin.Dx = static_cast<int16_t>(f->hairpin.Dx + dx);
            // The offset widens the opening when the last pointer y is greater than the point's Y
            // and narrows it otherwise. The opening never drops below 0.
            f->hairpin.HalfOpening =
                static_cast<int16_t>(std::max(0, f->hairpin.HalfOpening + (m_last.y > f->Y ? dy : -dy)));
        } else {
            f->X = clampAdd(f->X, dx);
            f->Y = clampAdd(f->Y, dy);
        }
        break;
    default: {
        // Shift, or a type fixed to the stave, keeps the object on its line. A Tilde whose Y
        // equals the stave's Ycoord also stays on the stave.
        bool vertical = !shift && !FixedToStave(f->Type);
        if (f->Type == ObjectType::Tilde && f->Y == st.Ycoord) vertical = false;
        if (m_column && f->isNote()) {
            // The column moves: every note at this x in the system with the same stem.
            int x = f->X;
            // Only notes with exactly this X and the same Stem field move, on every stave of the
            // system. The focus note is one of them.
            int stem = f->note.Stem;
            auto sys = score.staves.SystemOf(s);
            for (int t = sys.first; t <= sys.last; ++t) {
                Stave& ts = score.staves[t];
                for (int k = 1; k <= ts.Nobjec && k < kSlots; ++k)
                    if (ts.Objects[k].isNote() && ts.Objects[k].X == x && ts.Objects[k].note.Stem == stem)
                        ts.Objects[k].X = clampAdd(ts.Objects[k].X, dx);
            }
            break;
        }
        f->X = clampAdd(f->X, dx);
        if (!vertical) break;
        if (f->Type == ObjectType::Note || f->Type == ObjectType::Accidental) {
            // A note keeps to the stave positions, so its pitch follows the pointer.
            m_residue += dy;
            // Four units make one stave step, and division truncates toward zero. A residue of 9
            // gives 2 steps and keeps 1; a residue of -5 gives -1 step and keeps -1. A pitch out
            // of range or off the paper leaves the note and the residue as they are.
            int steps = m_residue / 4;
            if (steps == 0) break;
            int pitch = (f->Type == ObjectType::Note ? f->note.Pitch : f->accidental.Step) - steps;
            if (pitch < -127 || pitch > 127 || OffPaper(score, st, pitch)) break;
            m_residue -= steps * 4;
            if (f->Type == ObjectType::Note)
                f->note.Pitch = static_cast<int8_t>(pitch);
            else
                f->accidental.Step = static_cast<int8_t>(pitch);
            f->Y = static_cast<int16_t>(PitchY(st, pitch));
            if (f->Type == ObjectType::Note) SetNoteGlyph(*f);
        } else {
            f->Y = clampAdd(f->Y, dy);
        }
        break;
    }
    }
    // A moved note is marked as no longer validated.
    if (f->Type == ObjectType::Note) f->note.Validated = 0;
    // Group mates follow the focus object's real displacement, after clamping and pitch snapping,
    // and not the raw pointer offset.
    MoveMates(score.staves[s], mates, f->X - oldX, f->Y - oldY);
    // With s equal to 0 (header or footer), SystemOf gets stave 1, but the whole page is redrawn
    // instead.
    auto sys = score.staves.SystemOf(std::max(1, s));
    if (s == 0)
        ctx.redrawPage();
    else
        ctx.redrawStaves(sys.first, sys.last);
}

void ObjectDrag::moveSelectionBy(EditContext& ctx, int dx, int dy, bool shift) {
    // An object reached both as a selected object and as a mate, or as the mate of several
    // selected objects, is moved only once.
    std::set<std::pair<int, int>> moved;
    auto move = [&](int s, int k, bool vertical) {
        if (!moved.insert({s, k}).second) return;
        ScoreObject& o = ctx.score.staves[s].Objects[k];
        o.X = clampAdd(o.X, dx);
        if (vertical) o.Y = clampAdd(o.Y, dy);
        if (o.Type == ObjectType::Note) o.note.Validated = 0;
    };
    for (auto [s, k] : ctx.selection) {
        const ScoreObject& o = ctx.score.staves[s].Objects[k];
        const bool vertical = !shift && FreelyPlaced(o.Type);
        for (int mate : GroupMates(ctx.score.staves, s, k)) move(s, mate, vertical);
        move(s, k, vertical);
    }
    ctx.redrawPage();
}

void ObjectDrag::release(EditContext& ctx) {
    if (m_selection) {
        m_selection = false;
        std::set<int> staves;
        for (auto [s, k] : ctx.selection) staves.insert(s);
        // Each stave with a selected object is tidied once, before the change is closed.
        for (int s : staves) TidyStave(ctx.score.staves, s, false);
        ctx.selection.clear();
        ctx.close(m_change);
        ctx.setMode(EditMode::Music);
        ctx.showCursor(true);
        ctx.redrawPage();
        return;
    }
    const int s = ctx.state.FocusStave;
    if (s >= 1) {
        TidyStave(ctx.score.staves, s, false);
        // The focus object may have moved within the stave's reading order.
        ctx.state.FocusStave = -1;
        ctx.state.FocusIndex = -1;
    }
    ctx.close(m_change);
    // The residue is cleared here as well as at the next press.
    m_residue = 0;
    ctx.setMode(EditMode::Music);
    ctx.showCursor(true);
}

void StaveDrag::press(EditContext& ctx, int stave, int y) {
    ctx.setCurrentStave(stave);
    m_stave = stave;
    m_pressY = m_y = y;
    ctx.showCursor(false);
    ctx.setMode(EditMode::Movestave);
}

void StaveDrag::move(const MouseEvent& e) {
    if (e.leftHeld) m_y = e.page.y;
}

void StaveDrag::release(EditContext& ctx, const MouseEvent& e) {
    const int s = m_stave;
    const int dy = e.page.y - m_pressY;
    m_stave = 0;
    Score& score = ctx.score;
    // A release with no vertical movement, or with no valid stave, changes nothing. The mode is
    // reset and the layout is redrawn all the same.
    if (s >= 1 && s <= score.Nstaves() && dy != 0) {
        int last = s;
        while (last < score.Nstaves() && SamePage(score, last + 1, s)) ++last;
        // Every stave that moves is kept for undo, not only the one dragged.
        ctx.change(StaveScope::range(s, last), [&] {
            for (int k = s; k <= last; ++k) score.staves.MoveStave(k, dy);
        });
    }
    ctx.setMode(EditMode::Music);
    ctx.staveLayoutChanged();
    ctx.redrawPage();
}

std::optional<OverlayItem> StaveDrag::outline(const Score& score) const {
    if (m_stave < 1 || m_stave > score.Nstaves()) return std::nullopt;
    OverlayItem lines{OverlayItem::Kind::StaveLines, Role::Edit};
    lines.stave = m_stave;
    // The outline is the stave's stored y plus the drag so far.
    lines.y1 = score.staves[m_stave].Ycoord + (m_y - m_pressY);
    return lines;
}

void PageDrag::press(const MouseEvent& e, const Viewport& view) {
    m_pressView = e.viewport;
    m_pressScroll = {view.scrollX, view.scrollY};
}

void PageDrag::move(const MouseEvent& e, Viewport& view, Outputs& out) const {
    if (!e.leftHeld && !e.middleHeld) return;
    // The new scroll is the press scroll minus the pointer's travel in viewport units, clamped to
    // the valid range. For example, a press scroll of 200 and a pointer moved 50 to the right give
    // 150.
    int x = std::clamp(m_pressScroll.first - (e.viewport.x - m_pressView.x), 0, std::max(0, view.maxScrollX));
    int y =
        std::clamp(m_pressScroll.second - (e.viewport.y - m_pressView.y), 0, std::max(0, view.maxScrollY));
    // Nothing is reported when clamping leaves the scroll unchanged.
    if (x == view.scrollX && y == view.scrollY) return;
    view.scrollX = x;
    view.scrollY = y;
    out.scrollTo = std::pair{x, y};
}

void ToggleSelection(EditContext& ctx, int stave, int slot) {
    auto& selection = ctx.selection;
    // An object that is already selected is removed from the selection; any other object is added.
    // Selecting mode ends once the selection is empty.
    auto it = std::find(selection.begin(), selection.end(), std::pair{stave, slot});
    if (it != selection.end())
        selection.erase(it);
    else
        selection.push_back({stave, slot});
    ctx.redrawStaves(stave, stave);
    if (selection.empty()) ctx.endSelecting();
}

} // namespace nv::editcore
