/*
 * Carries out the compress drag and the neaten commands of the score window. A CompressDrag stays
 * idle in move until the pointer is more than 5 units from the cursor. It then tries a start once
 * in that direction, and on release finishes the compression, redraws the system and returns to
 * Music mode. Neatening runs the neaten over one extent, first showing the dialog when the extent
 * is negative, and keeps the dialog's left spacing and factor for later runs.
 */
#include "editcore/commands/layout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "editcore/edit_context.h"
#include "layout/neaten.h"
#include "layout/pagination.h"
#include "layout/spacing.h"
#include "model/score.h"
#include "model/strings.h"
#include "model/user_dialogs.h"

namespace nv::editcore {

bool CompressDrag::move(EditContext& ctx, int x) {
    const int stave = ctx.state.CurrentStave;
    if (stave < 1 || stave > ctx.score.Nstaves()) return false;
    const int cursorX = ctx.state.CursorX;
    // After one attempt in this drag, successful or not, later moves only report whether the
    // compression is active; a move within 5 units of the cursor never starts anything, so a plain
    // click leaves the system alone.
    if (m_state.active() || m_tried || std::abs(x - cursorX) <= 5) return started();
    m_tried = true;
    // The anchor is the cursor's x at the moment the start was tried.
    m_anchor = cursorX;
    StartCompress(ctx.score, stave, x > cursorX ? CompressDirection::Right : CompressDirection::Left, cursorX,
                  MusicWidthUnits(ctx.score), m_state, ctx.ports.ui, ctx.metrics);
    return started();
}

void CompressDrag::release(EditContext& ctx, int x) {
    const int stave = ctx.state.CurrentStave;
    const bool tried = m_tried;
    // A start that found nothing to do has said so already.
    if (stave >= 1 && stave <= ctx.score.Nstaves() && (m_state.active() || !tried)) {
        EditorLayoutHooks hooks = LayoutHooksOf(ctx);
        const StaveTable::Range sys = ctx.score.staves.SystemOf(stave);
        if (FinishCompress(ctx.score, m_state, x, ctx.ports.ui, hooks, ctx.metrics))
            ctx.redrawStaves(sys.first, sys.last);
    }
    // Every release clears the state and the attempt flag, so the next drag can try a fresh start.
    cancel();
    ctx.setMode(EditMode::Music);
}

void CompressDrag::cancel() {
    m_state.clear();
    m_tried = false;
}

std::optional<OverlayItem> CompressDrag::marker() const {
    if (!m_state.active()) return std::nullopt;
    OverlayItem line{OverlayItem::Kind::Line, Role::Marked, true};
    line.x1 = line.x2 = m_state.limitX;
    line.y1 = m_state.markerTop;
    line.y2 = m_state.markerBottom;
    line.thickness = 2;
    return line;
}

// "Neaten this system", "Neaten this page", "Neaten whole score" and "Neaten Bars...": one undo
// step for the whole neaten (with right justify, one more per system justified).
void Neatening::run(EditContext& ctx, int extent) {
    if (ctx.state.Mode != EditMode::Music || ctx.refuseWhilePending() || ctx.score.Nstaves() < 1) return;
    NeatenSettings settings;
    settings.proximity = std::clamp<int>(ctx.score.header.Granularity, 0, 99);
    settings.leftSpacing = m_leftSpacing;
    // The factor is kept in thousandths, so the default 500 reaches the neaten as 0.5.
    settings.factor = m_factor / 1000.0;
    bool withJustify = false;
    if (extent < 0) {
        NeatenRequest r;
        r.proximity = settings.proximity;
        r.leftSpacing = m_leftSpacing;
        // The dialog works in steps of ten thousandths, rounded: 500 shows as 50 and returns as
        // 500, but 505 shows as 51 and comes back as 510.
        r.factor = static_cast<int>(std::lround(m_factor / 10.0));
        if (!ctx.ports.dialogs.neaten(r)) return;
        // Whatever the dialog answers, the extent used is one of the four levels 0 to 3.
        extent = std::clamp(r.extent, 0, 3);
        withJustify = r.withJustify;
        m_leftSpacing = std::clamp(r.leftSpacing, 0, 2);
        const int factor = std::clamp(r.factor, 0, 100) * 10;
        if (factor != m_factor) {
            // Kept in the settings for the next neaten, in this run and the next.
            m_factor = ctx.options.neatenFactor = factor;
            ctx.out.neatenFactor = factor;
        }
        settings.leftSpacing = m_leftSpacing;
        settings.factor = m_factor / 1000.0;
        settings.proximity = std::clamp(r.proximity, 0, 99);
        if (ctx.score.header.Granularity != settings.proximity) {
            ctx.score.header.Granularity =
                static_cast<decltype(ctx.score.header.Granularity)>(settings.proximity);
            ctx.markModified();
        }
    } else if (extent == NeatenThisPage || extent == NeatenAllButLast) {
        const int notice = extent == NeatenThisPage ? msg::NeatenPageNotice : msg::NeatenWholeScoreNotice;
        // Page and whole-score neatens first show a notice the user may suppress; Cancel there
        // stops before anything is changed.
        if (ctx.ports.ui.suppressible(notice, 3, true, false) == Answer::Cancel) return;
    }
    EditorLayoutHooks hooks = LayoutHooksOf(ctx);
    // With no current stave or page, stave 1 and page 1 are used.
    if (!neatennotes(ctx.score, extent, withJustify, std::max(1, ctx.state.CurrentStave),
                     std::max(1, ctx.state.CurrentPage), settings, ctx.ports.ui, hooks, ctx.metrics))
        return;
    // Only a single-system neaten redraws just its system; every other extent redraws the page.
    if (extent == NeatenThisSystem) {
        const StaveTable::Range sys = ctx.score.staves.SystemOf(std::max(1, ctx.state.CurrentStave));
        ctx.redrawStaves(sys.first, sys.last);
    } else {
        ctx.redrawPage();
    }
}

} // namespace nv::editcore
