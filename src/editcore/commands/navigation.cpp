/*
 * Moves the current page, stave, cursor and focus about the score in Music mode. GoToPage is the
 * common path: it completes any pending provisional item, clears the focus, makes the first stave
 * on or after the page current and redraws. The page keys, the goto dialogs and ShowObject build
 * on it, and the goto dialogs clamp the number asked for into range. Stepping between staves and
 * systems never leaves the page, the cursor moves stay inside the current stave, and FocusStep
 * walks the slots of the focus stave.
 */
#include "editcore/commands/navigation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "editcore/edit_context.h"
#include "model/kinds.h"
#include "model/score.h"
#include "model/strings.h"
#include "model/user_dialogs.h"

namespace nv::editcore {

// Gives 0 for a stave out of range, so callers can treat 0 as no page.
int PageOfStave(const Score& score, int stave) {
    if (stave < 1 || stave > score.Nstaves()) return 0;
    return score.staves[stave].PageNum;
}

int PageCount(const Score& score) {
    return score.staves.NumberOfPages();
}

bool SamePage(const Score& score, int a, int b) {
    // False whenever stave a is out of range, even when b is out of range too.
    return PageOfStave(score, a) != 0 && PageOfStave(score, a) == PageOfStave(score, b);
}

// Scans every stave; a tie in distance keeps the lower-numbered stave, since only a strictly
// smaller distance replaces it. Returns 0 when no stave is on the page.
int NearestStaveOnPage(const Score& score, int page, int y) {
    int best = 0;
    long bestDistance = 0;
    for (int s = 1; s <= score.Nstaves(); ++s) {
        if (score.staves[s].PageNum != page) continue;
        long d = std::labs(static_cast<long>(score.staves[s].Ycoord) - y);
        if (best == 0 || d < bestDistance) {
            best = s;
            bestDistance = d;
        }
    }
    return best;
}

int StaveUnder(const Score& score, int page, int y) {
    int s = NearestStaveOnPage(score, page, y);
    if (s == 0) return 0;
    const Stave& st = score.staves[s];
    // Two line spaces either side of the centre line, and a little more to grab it by.
    int reach = (st.isSmall() ? 5 : 8) * 2 + 4;
    return std::abs(st.Ycoord - y) <= reach ? s : 0;
}

void DrawPage(EditContext& ctx, int page) {
    // In the header and footer modes only the redraw happens; the current page is left as it is.
    if (!IsHeadFoot(ctx.state.Mode)) ctx.state.CurrentPage = page;
    ctx.redrawPage();
}

void GoToPage(EditContext& ctx, int page) {
    if (page < 1 || page > PageCount(ctx.score)) return;
    if (ctx.state.ProvisionalPending) ctx.completeProvisional(false);
    ctx.state.CurrentPage = page;
    // The focus is dropped, since the focused object need not be on the new page.
    ctx.state.FocusStave = ctx.state.FocusIndex = -1;
    for (int s = 1; s <= ctx.score.Nstaves(); ++s) {
        // The first stave, in stave order, whose page number is at least the page; when there is
        // none the current stave stays as it was.
        if (ctx.score.staves[s].PageNum >= page) {
            ctx.setCurrentStave(s);
            break;
        }
    }
    DrawPage(ctx, page);
}

void ShowObject(EditContext& ctx, int stave, int slot, PagePoint where) {
    if (ctx.state.Mode != EditMode::Music || stave < 1 || stave > ctx.score.Nstaves()) return;
    const Stave& st = ctx.score.staves[stave];
    // The slot must lie within the stave's objects and below kSlots, and its object must be able
    // to take the focus.
    if (slot < 1 || slot > std::min<int>(st.Nobjec, kSlots - 1) || !CanTakeFocus(st.Objects[slot])) return;
    // GoToPage clears the focus, so the focus is set again only after the page change.
    if (st.PageNum != ctx.state.CurrentPage) GoToPage(ctx, st.PageNum);
    ctx.setCurrentStave(stave);
    ctx.keepVisible(where);
    // The pointer stays where it is: the place shown is the list's, not the pointer's.
    ctx.out.warpBy.reset();
    ctx.setFocus(stave, slot);
}

void PageCommand(EditContext& ctx, Act action) {
    Score& score = ctx.score;
    EditorState& state = ctx.state;
    if (state.Mode != EditMode::Music || score.Nstaves() < 1) return;
    int current = state.CurrentStave;
    int page = PageOfStave(score, current);
    switch (action) {
    case Act::NextPage:
        if (page < PageCount(score)) GoToPage(ctx, page + 1);
        break;
    case Act::PrevPage:
        if (page > 1) GoToPage(ctx, page - 1);
        break;
    case Act::Top:
        if (current > 1) {
            // The cursor goes 20 units in from the first stave's left edge, as Home without Ctrl
            // puts it.
            state.CursorX = score.staves[1].LeftX + 20;
            GoToPage(ctx, 1);
        }
        break;
    case Act::End:
        // Nothing happens on a one-stave score or when the last stave is already current. GoToPage
        // is not used here, because it would make the page's first stave current instead of the
        // last stave.
        if (score.Nstaves() >= 2 && current < score.Nstaves()) {
            if (state.ProvisionalPending) ctx.completeProvisional(false);
            // The cursor's offset is taken from the stave current before the move.
            state.CursorX = score.staves[current].LeftX + 20;
            int last = score.Nstaves();
            state.CurrentPage = PageOfStave(score, last);
            state.FocusStave = state.FocusIndex = -1;
            ctx.setCurrentStave(last);
            DrawPage(ctx, state.CurrentPage);
        }
        break;
    case Act::PageTop:
    case Act::PageBottom: {
        int target = current;
        // Walks up, or down, while the neighbouring stave is on the same page as the starting one.
        if (action == Act::PageTop)
            while (target > 1 && SamePage(score, target - 1, current)) --target;
        else
            while (target < score.Nstaves() && SamePage(score, target + 1, current)) ++target;
        if (target != current) {
            if (state.ProvisionalPending) ctx.completeProvisional(false);
            ctx.setCurrentStave(target);
        }
        break;
    }
    case Act::Redraw: {
        // The redraw is timed with the clock port and shown as seconds with two decimals, for
        // example "0.37".
        double start = ctx.ports.clock.seconds();
        DrawPage(ctx, state.CurrentPage);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%4.2f", ctx.ports.clock.seconds() - start);
        state.Diagnostic = Message(msg::PageRedrawTime, std::string(buf));
        break;
    }
    case Act::RedrawSystem: {
        auto sys = score.staves.SystemOf(current);
        ctx.redrawStaves(sys.first, sys.last);
        break;
    }
    case Act::RedrawStave:
        ctx.redrawStaves(current, current);
        break;
    default:
        break;
    }
}

namespace {

// A number asked for that does not exist was clamped to one that does: said to the users below
// the top levels.
void reportClamp(EditContext& ctx, const char* what, const char* lower, int requested, int used) {
    // Silent when the number was in range, or for user levels 3 and above.
    if (requested == used || ctx.options.userLevel >= 3) return;
    ctx.ports.ui.show(MsgKind::Information, Message(msg::DoesNotExistMoving, what, requested, lower, used));
}

void gotoPageNumber(EditContext& ctx, int requested) {
    int pages = PageCount(ctx.score);
    if (pages < 1) return;
    // Asking for page 9 of 5, for example, goes to page 5 and, below level 3, says that page 9
    // does not exist.
    int used = std::clamp(requested, 1, pages);
    reportClamp(ctx, "Page ", "page", requested, used);
    GoToPage(ctx, used);
}

void gotoSystemNumber(EditContext& ctx, int requested) {
    int systems = ctx.score.staves.NumberOfSystems();
    if (systems < 1) return;
    int used = std::clamp(requested, 1, systems);
    reportClamp(ctx, "System", "system", requested, used);
    int stave = ctx.score.staves.FirstStaveOfSystem(used);
    // GoToPage makes the page's first stave current; the system's first stave then replaces it.
    GoToPage(ctx, PageOfStave(ctx.score, stave));
    ctx.setCurrentStave(stave);
}

void gotoStaveNumber(EditContext& ctx, int requested) {
    int staves = ctx.score.Nstaves();
    if (staves < 1) return;
    int used = std::clamp(requested, 1, staves);
    reportClamp(ctx, "Stave", "stave", requested, used);
    GoToPage(ctx, PageOfStave(ctx.score, used));
    ctx.setCurrentStave(used);
}

} // namespace

void AskGoto(EditContext& ctx, Act action) {
    if (ctx.state.Mode != EditMode::Music) return;
    EditorDialogs& dialogs = ctx.ports.dialogs;
    std::optional<int> n;
    switch (action) {
    case Act::GotoPage:
        n = dialogs.askNumber(std::string(MessageText(msg::GotoPageCaption)),
                              std::string(MessageText(msg::GotoPagePrompt)));
        if (n) gotoPageNumber(ctx, *n);
        break;
    case Act::GotoSystem:
        n = dialogs.askNumber(std::string(MessageText(msg::GotoSystemCaption)),
                              std::string(MessageText(msg::GotoSystemPrompt)));
        if (n) gotoSystemNumber(ctx, *n);
        break;
    case Act::GotoStave:
        n = dialogs.askNumber(std::string(MessageText(msg::GotoStaveCaption)),
                              std::string(MessageText(msg::GotoStavePrompt)));
        if (n) gotoStaveNumber(ctx, *n);
        break;
    default:
        break;
    }
}

void StaveStep(EditContext& ctx, int direction) {
    int s = ctx.state.CurrentStave;
    if (s < 1) return;
    int target = s + direction;
    // Steps stop at the page's edge: a target on another page, or past either end of the score,
    // does nothing.
    if (target < 1 || target > ctx.score.Nstaves() || !SamePage(ctx.score, s, target)) return;
    if (ctx.state.ProvisionalPending) ctx.completeProvisional(false);
    ctx.setCurrentStave(target);
}

void SystemStep(EditContext& ctx, int direction) {
    int s = ctx.state.CurrentStave;
    if (s < 1) return;
    const Score& score = ctx.score;
    const StaveTable& staves = score.staves;
    auto sys = staves.SystemOf(s);
    int target = 0;
    if (direction > 0) {
        // Forward goes to the first stave of the next system, only when it is on the same page.
        if (sys.last < score.Nstaves() && SamePage(score, s, sys.last + 1)) target = sys.last + 1;
    } else if (s != sys.first) {
        target = sys.first;
    } else if (sys.first > 1 && SamePage(score, s, sys.first - 1)) {
        target = staves.SystemOf(sys.first - 1).first;
    }
    if (target == 0) return;
    if (ctx.state.ProvisionalPending) ctx.completeProvisional(false);
    ctx.setCurrentStave(target);
}

void CursorHome(EditContext& ctx, bool ctrl) {
    const Stave& st = ctx.score.staves[ctx.state.CurrentStave];
    // With Ctrl the cursor goes to the stave's left edge, otherwise 20 units in.
    ctx.state.CursorX = ctrl ? st.LeftX : st.LeftX + 20;
}

void CursorEnd(EditContext& ctx, bool ctrl) {
    const Stave& st = ctx.score.staves[ctx.state.CurrentStave];
    if (ctrl) {
        // The right edge of the printable area, less five units.
        ctx.state.CursorX =
            static_cast<int>(std::lround(ctx.score.page.musicWidth() * ctx.score.unitsPerInch())) - 5;
    } else {
        // Without Ctrl the cursor stops one unit short of the stave's right edge.
        ctx.state.CursorX = st.RightX - 1;
    }
}

void CursorBy(EditContext& ctx, int dx) {
    const Stave& st = ctx.score.staves[ctx.state.CurrentStave];
    ctx.state.CursorX =
        std::clamp(ctx.state.CursorX + dx, static_cast<int>(st.LeftX), static_cast<int>(st.RightX));
    if (ctx.state.ProvisionalPending) ctx.moveProvisional(ctx.state.CursorX);
}

void FocusStep(EditContext& ctx, int direction) {
    if (ctx.state.FocusStave < 0) return;
    const Stave& st = ctx.score.staves[ctx.state.FocusStave];
    // Walks from the focus in the given direction, skipping objects that cannot take focus, within
    // both Nobjec and kSlots; when none is found the focus stays put.
    for (int k = ctx.state.FocusIndex + direction; k >= 1 && k <= st.Nobjec && k < kSlots; k += direction) {
        if (!CanTakeFocus(st.Objects[k])) continue;
        ctx.setFocus(ctx.state.FocusStave, k);
        ctx.keepVisible({st.Objects[k].X, st.Objects[k].Y});
        return;
    }
}

} // namespace nv::editcore
