// The layout commands of the Page and System menus that change whole systems and pages:
// repaginating, justifying the current system, respacing the page's staves, and the system's
// start or end at the cursor; and the bar numbers' renumbering and finding a bar.
#include <algorithm>
#include <cstdlib>

#include "editcore/commands/commands.h"
#include "editcore/commands/layout.h"
#include "editcore/edit_context.h"
#include "layout/bars.h"
#include "layout/pagination.h"
#include "layout/spacing.h"
#include "layout/systems.h"
#include "model/score.h"
#include "model/strings.h"
#include "model/user_dialogs.h"

namespace nv::editcore {

EditorLayoutHooks LayoutHooksOf(EditContext& ctx) {
    return EditorLayoutHooks([&ctx](int first, int last) { ctx.keep(StaveScope::range(first, last)); },
                             [&ctx] { ctx.markModified(); }, MusicWidthUnits(ctx.score));
}

namespace {

// The layout commands work in Music mode with nothing pending, on a score with staves.
bool layoutAllowed(EditContext& ctx) {
    return ctx.state.Mode == EditMode::Music && !ctx.refuseWhilePending() && ctx.score.Nstaves() >= 1;
}

void systemEnd(EditContext& ctx, bool left) {
    if (ctx.state.Mode != EditMode::Music || ctx.refuseWhilePending()) return;
    const int stave = ctx.state.CurrentStave;
    if (stave < 1 || stave > ctx.score.Nstaves()) return;
    EditorLayoutHooks hooks = LayoutHooksOf(ctx);
    if (SetSystemEnd(ctx.score, stave, ctx.state.CursorX, left ? SystemSide::Left : SystemSide::Right,
                     ctx.ports.ui, hooks))
        ctx.redrawPage();
}

} // namespace

// "Repaginate": whole systems on pages from the top, each clear of the one before and the first
// clear under the title; one undo step puts every stave back.
void cmd::repaginate(EditContext& ctx) {
    if (!layoutAllowed(ctx)) return;
    Score& score = ctx.score;
    ctx.change(StaveScope::range(1, score.Nstaves()),
               [&] { RepaginateMakingRoom(score, MusicHeightUnits(score), ctx.ports.ui, ctx.metrics); });
    ctx.goToPage(ctx.pageOfStave(std::clamp(ctx.state.CurrentStave, 1, score.Nstaves())));
    ctx.redrawPage();
}

// "Justify system": the music of the current system, from where it starts after the opening
// clef and signatures, stretched or squeezed to the end of its staves; one undo step.
void cmd::justifySystem(EditContext& ctx) {
    if (!layoutAllowed(ctx)) return;
    const int stave = std::clamp(ctx.state.CurrentStave, 1, ctx.score.Nstaves());
    const StaveTable::Range sys = ctx.score.staves.SystemOf(stave);
    const int from = SystemMusicStartX(ctx.score.staves, sys.first, sys.last, ctx.metrics);
    EditorLayoutHooks hooks = LayoutHooksOf(ctx);
    if (Justify(ctx.score, stave, from, true, ctx.ports.ui, hooks)) ctx.redrawPage();
}

// "Adjust vertical stave spacing": the "Vertical Spacing" dialog, then the systems of the page
// shown are respaced between its first and last.
void cmd::adjustSpacing(EditContext& ctx) {
    if (!layoutAllowed(ctx)) return;
    const std::optional<bool> equalSystems = ctx.ports.dialogs.verticalSpacing();
    if (!equalSystems) return;
    EditorLayoutHooks hooks = LayoutHooksOf(ctx);
    if (RespacePage(ctx.score, std::max(1, ctx.state.CurrentPage), *equalSystems, ctx.ports.ui, hooks))
        ctx.redrawPage();
}

// "Make start of stave here" / "Make end of stave here" at the cursor.
void cmd::systemStartHere(EditContext& ctx) {
    systemEnd(ctx, true);
}

void cmd::systemEndHere(EditContext& ctx) {
    systemEnd(ctx, false);
}

// "Renumber barlines": the bar numbers counted again over the whole score.
void cmd::renumberBarlines(EditContext& ctx) {
    if (ctx.state.Mode != EditMode::Music || ctx.refuseWhilePending()) return;
    const int n = ctx.score.Nstaves();
    if (n < 1) return;
    ctx.clearFocus();
    ctx.change(StaveScope::range(1, n), [&] { RefreshBarNumbers(ctx.score, ctx.ports.ui); });
    ctx.redrawPage();
}

// "Bar number...": the cursor goes to the bar asked for.
void cmd::gotoBar(EditContext& ctx) {
    if (ctx.state.Mode != EditMode::Music || ctx.score.Nstaves() < 1) return;
    std::string text;
    if (!ctx.ports.ui.input(std::string(MessageText(msg::GotoBarCaption)),
                            std::string(MessageText(msg::GotoBarPrompt)), text))
        return;
    char* end = nullptr;
    long v = text.empty() ? 0 : std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0') {
        ctx.ports.ui.show(MsgKind::Error, std::string(MessageText(msg::BadNumberFormat)));
        return;
    }
    if (v < 1 || v > barline::kMaxNumber) {
        ctx.ports.ui.show(MsgKind::Error, std::string(MessageText(msg::BarNumberRange)));
        return;
    }
    // Only the computed numbers are brought up to date: no barline is merged or deleted.
    RefreshBarNumbers(ctx.score, ctx.ports.ui, true);
    auto place = FindBar(ctx.score, static_cast<int>(v));
    if (!place) {
        ctx.ports.ui.show(MsgKind::Information, Message(msg::BarNotFound, static_cast<int>(v)));
        return;
    }
    ctx.goToPage(ctx.pageOfStave(place->stave));
    ctx.setCurrentStave(place->stave);
    ctx.state.CursorX = place->x;
    ctx.redrawPage();
}

} // namespace nv::editcore
