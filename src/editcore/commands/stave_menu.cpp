// The Stave menu's commands on the current stave: joining to and separating from the stave
// below, the brace below, the stave's attributes, and the objects lying off the paper of the page.
#include <algorithm>

#include "editcore/commands/commands.h"
#include "editcore/commands/structure.h"
#include "editcore/edit_context.h"
#include "editcore/stave_form.h"
#include "layout/pagination.h"
#include "layout/systems.h"
#include "model/score.h"
#include "model/strings.h"
#include "model/user_dialogs.h"

namespace nv::editcore {

namespace {

// The structure commands work in Music mode with nothing pending.
bool structureAllowed(EditContext& ctx) {
    return ctx.state.Mode == EditMode::Music && !ctx.refuseWhilePending();
}

void repaginate(EditContext& ctx) {
    Repaginate(ctx.score, MusicHeightUnits(ctx.score), ctx.ports.ui);
}

void brace(EditContext& ctx, bool on) {
    if (!structureAllowed(ctx)) return;
    int s = ctx.state.CurrentStave;
    if (s < 1 || s >= ctx.score.Nstaves()) return;
    Stave& st = ctx.score.staves[s];
    if (!st.JoinNext || (st.BraceNext != 0) == on) return;
    ctx.change(StaveScope::stave(s), [&] { st.BraceNext = on ? 1 : 0; });
    ctx.redrawPage();
}

} // namespace

void SetJoinBelow(EditContext& ctx, int s, bool join) {
    StaveTable& staves = ctx.score.staves;
    StaveRange r = JoinRange(staves, s);
    ctx.change(StaveScope::range(r.first, r.last), [&] {
        bool crossesPage = staves[s].PageNum != staves[s + 1].PageNum;
        ChangeJoin(staves, s, join);
        // A system is never split over two pages.
        if (crossesPage) repaginate(ctx);
    });
    ctx.staveLayoutChanged();
    ctx.redrawPage();
}

void cmd::joinDown(EditContext& ctx) {
    if (!structureAllowed(ctx)) return;
    int s = ctx.state.CurrentStave;
    if (s < 1 || s >= ctx.score.Nstaves() || ctx.score.staves[s].JoinNext) return;
    // The last stave of a page is not joined from the menu.
    if (ctx.score.staves[s + 1].PageNum != ctx.score.staves[s].PageNum) return;
    SetJoinBelow(ctx, s, true);
}

void cmd::separateDown(EditContext& ctx) {
    if (!structureAllowed(ctx)) return;
    int s = ctx.state.CurrentStave;
    if (s < 1 || s >= ctx.score.Nstaves() || !ctx.score.staves[s].JoinNext) return;
    StaveTable& staves = ctx.score.staves;
    StaveRange r = JoinRange(staves, s);
    ctx.change(StaveScope::range(std::max(1, std::min(r.first, s - 1)),
                                 std::min(staves.Nstaves(), std::max(r.last, s + 2))),
               [&] { SeparateFromBelow(staves, s); });
    ctx.staveLayoutChanged();
    ctx.redrawPage();
}

void cmd::braceBelow(EditContext& ctx) {
    brace(ctx, true);
}

void cmd::noBraceBelow(EditContext& ctx) {
    brace(ctx, false);
}

void cmd::deleteOffscreen(EditContext& ctx) {
    if (!structureAllowed(ctx)) return;
    Score& score = ctx.score;
    if (ctx.ports.ui.ask(MsgKind::Confirmation, std::string(MessageText(msg::ConfirmOffscreen)),
                         Buttons::YesNo, Answer::No) != Answer::Yes)
        return;
    int page = std::max(1, ctx.state.CurrentPage);
    int first = 0, last = 0;
    for (int s = 1; s <= score.Nstaves(); ++s)
        if (score.staves[s].PageNum == page) {
            if (!first) first = s;
            last = s;
        }
    int found = 0;
    for (int s = first; first && s <= last; ++s) {
        const Stave& st = score.staves[s];
        for (int k = 1; k <= st.Nobjec && k < kSlots; ++k)
            if (st.Objects[k].Type != ObjectType::Nothing &&
                OffPaper(score, st.Objects[k].X, st.Objects[k].Y))
                ++found;
    }
    if (found == 0) {
        ctx.ports.ui.show(MsgKind::Information, std::string(MessageText(msg::NoOffscreen)));
        return;
    }
    ctx.clearFocus();
    int removed = 0;
    ctx.change(StaveScope::range(first, last), [&] { removed = DeleteOffPaperObjects(score, first, last); });
    ctx.ports.ui.show(MsgKind::Information, removed == 1 ? std::string(MessageText(msg::OneOffscreen))
                                                         : Message(msg::SomeOffscreen, removed));
    ctx.redrawPage();
}

void cmd::staveAttributes(EditContext& ctx) {
    if (!structureAllowed(ctx)) return;
    int s = ctx.state.CurrentStave;
    if (s < 1) return;
    StaveTable& staves = ctx.score.staves;
    StaveAttrForm form = StaveAttrForm::From(staves, s);
    form.american = ctx.options.american;
    // Cancel changes nothing and leaves the history as it was.
    if (!ctx.ports.dialogs.staveAttributes(form)) return;
    ctx.clearFocus();
    // One step keeps every stave the change can reach: the stave above (its bracket), the
    // systems a join change touches, and with Replicate every later stave.
    StaveRange r = JoinRange(staves, s);
    int first = std::max(1, std::min(r.first, s - 1));
    int last = std::max(r.last, staves.SystemOf(s).last);
    if (form.replicate) last = staves.Nstaves();
    ctx.change(StaveScope::range(first, last), [&] {
        Stave& st = staves[s];
        bool joined = st.JoinNext != 0;
        bool pageBreak = st.ForcedBk != 0;
        bool crossesPage = s < staves.Nstaves() && staves[s + 1].PageNum != st.PageNum;
        form.applyTo(st);
        FixBracketGroup(staves, s);
        bool joinChanged = !form.lastStave && form.join != joined;
        if (joinChanged) ChangeJoin(staves, s, form.join);
        if (form.replicate) ReplicateAttributes(staves, s);
        if ((st.ForcedBk != 0) != pageBreak || (joinChanged && crossesPage)) repaginate(ctx);
    });
    ctx.staveLayoutChanged();
    ctx.redrawPage();
}

} // namespace nv::editcore
