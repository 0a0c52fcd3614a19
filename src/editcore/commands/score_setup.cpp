// The page setup, stave size, options and renumbering commands on the open score.
#include "editcore/commands/score_setup.h"

#include "editcore/edit_context.h"
#include "layout/bars.h"
#include "layout/edit_hooks.h"
#include "model/score.h"
#include "playback/pipe_music.h"

namespace nv::editcore {

namespace {

// The page setup's snapshots: the staves the operation names, kept as they are (their extents
// are not measured again for it).
class SetupHooks : public LayoutHooks {
public:
    explicit SetupHooks(EditContext& ctx) : m_ctx(ctx) {}
    // Each stave range the page setup names is kept as it stands, without measuring its extents
    // again.
    void saveStaves(int first, int last) override { m_ctx.keep(StaveScope::range(first, last).asIs()); }
    // The second argument is ignored, so only the stave number decides what is kept.
    void saveStave(int stave, int) override { m_ctx.keep(StaveScope::stave(stave).asIs()); }
    void markModified() override { m_ctx.markModified(); }

private:
    // A reference to the context: each command builds these hooks on its own stack and drops them
    // before returning.
    EditContext& m_ctx;
};

} // namespace

void cmd::pageSetupClosed(EditContext& ctx, bool accepted, const PageSetup& backup, int oldUsable,
                          const PageImageRebuild& rebuild) {
    // When `accepted` is true, the score is marked modified before ApplyPageSetup runs, so it
    // counts as changed whether or not the new page is kept.
    SetupHooks hooks(ctx);
    if (accepted) {
        ctx.markModified();
        // The old page back, drawn again.
        if (!ApplyPageSetup(ctx.score, oldUsable, backup, ctx.ports.ui, hooks, rebuild)) rebuild(ctx.score);
    }
    // Header texts with no room left are dropped whether or not the dialog was accepted.
    DropUnplacedHeaderTexts(ctx.score, hooks);
}

bool cmd::applyPageSetup(EditContext& ctx, const PageSetup& page, const PageImageRebuild& rebuild) {
    // The old page and its usable width are read before the new page overwrites them;
    // ApplyPageSetup needs both to put the old page back.
    const PageSetup backup = ctx.score.page;
    const int old = UsableWidth(ctx.score.page, ctx.score.StvSiz);
    ctx.score.page = page;
    SetupHooks hooks(ctx);
    ctx.markModified();
    bool kept = ApplyPageSetup(ctx.score, old, backup, ctx.ports.ui, hooks, rebuild);
    DropUnplacedHeaderTexts(ctx.score, hooks);
    return kept;
}

// The old size is kept before clamping, so ApplyStaveSize can compare against it or put it back.
bool cmd::applyStaveSize(EditContext& ctx, double inches, const PageImageRebuild& rebuild) {
    const double old = ctx.score.StvSiz;
    ctx.score.StvSiz = ClampStvSiz(inches);
    SetupHooks hooks(ctx);
    bool kept = ApplyStaveSize(ctx.score, old, ctx.ports.ui, hooks, rebuild);
    // Redrawing is done here only when the new size was not kept.
    if (!kept) rebuild(ctx.score);
    ctx.markModified();
    return kept;
}

void cmd::renumberBarsFrom(EditContext& ctx, int first) {
    Score& score = ctx.score;
    // All staves are kept as one undo step before stave 1's number changes and RenumberBars counts
    // again from it.
    ctx.change(StaveScope::range(1, score.Nstaves()).asIs(), [&] {
        score.staves[1].StartBar = static_cast<uint16_t>(first);
        RenumberRequest r;
        r.firstStave = 1;
        r.lastStave = score.Nstaves();
        r.firstNumber = first;
        r.quiet = false;
        r.frequency = score.header.BarNumberFrequency;
        RenumberBars(score, r, ctx.ports.ui);
    });
}

void cmd::setScoreHeader(EditContext& ctx, int pulse, int spacing) {
    // These setters take no undo snapshot and do not mark the score modified. The values are cut
    // to 8 bits without a check, so 300 is stored as 44.
    ctx.score.header.Pulse = static_cast<uint8_t>(pulse);
    ctx.score.header.Spacing = static_cast<uint8_t>(spacing);
}

void cmd::setPipeMusic(EditContext& ctx, bool on) {
    SetPipeMusic(ctx.score, on);
}

void cmd::setFirstPageNumber(EditContext& ctx, int n) {
    ctx.score.header.Page1 = static_cast<uint16_t>(n);
}

// The whole score is kept as it stands before the pipe setup rewrites it.
void cmd::formatForPipes(EditContext& ctx, const PipeSetup& setup) {
    // The window draws the page again from the score.
    ctx.change(StaveScope::range(1, ctx.score.Nstaves()).asIs(), [&] { SetUpPipeMusic(ctx.score, setup); });
}

} // namespace nv::editcore
