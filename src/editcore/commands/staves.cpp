// The commands that change the structure of a score: stave size, staves and systems added and
// deleted, bars moved between systems, merging another score, the bar maintenance dialog, the
// multi-bar rest count and the random tune.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <random>
#include <sstream>

#include "editcore/commands/beaming.h"
#include "editcore/commands/commands.h"
#include "editcore/commands/layout.h"
#include "editcore/commands/structure.h"
#include "editcore/edit_context.h"
#include "editcore/merge.h"
#include "layout/bars.h"
#include "layout/neaten.h"
#include "layout/pagination.h"
#include "layout/systems.h"
#include "model/score.h"
#include "model/strings.h"
#include "model/tidy.h"
#include "model/user_dialogs.h"
#include "playback/pipe_music.h"

namespace nv::editcore {

namespace {

// The structure commands work in Music mode with nothing pending.
bool structureAllowed(EditContext& ctx) {
    // Because of `&&`, the pending check runs only in Music mode.
    return ctx.state.Mode == EditMode::Music && !ctx.refuseWhilePending();
}

// Layout hooks for the operations that add or remove staves: the first snapshot the operation
// asks for keeps every stave from `first` to the end of the score, taken only once the operation
// has passed its checks and confirmations.
EditorLayoutHooks tailHooks(EditContext& ctx, int first) {
    // The flag is shared by every copy of the hooks, so only the first saveStaves call keeps a
    // snapshot and later calls do nothing. A refused operation never calls the hook, so it leaves
    // the history alone.
    auto taken = std::make_shared<bool>(false);
    return EditorLayoutHooks(
        [&ctx, first, taken](int, int) {
            if (*taken) return;
            *taken = true;
            ctx.keep(StaveScope::from(first));
        },
        [&ctx] { ctx.markModified(); }, MusicWidthUnits(ctx.score));
}

// `above` inserts after stave s-1, so above stave 1 the new stave goes first (after = 0) and the
// snapshot starts at stave 1.
void newStave(EditContext& ctx, bool above) {
    if (!structureAllowed(ctx)) return;
    int s = ctx.state.CurrentStave;
    if (s < 1) return;
    ctx.clearFocus();
    int after = above ? s - 1 : s;
    auto hooks = tailHooks(ctx, std::max(1, after));
    if (!InsertStave(ctx.score, after, MusicHeightUnits(ctx.score), ctx.ports.ui, hooks, ctx.metrics)) return;
    // The new stave is always at after+1, so the view goes to its page and makes it current.
    ctx.goToPage(ctx.pageOfStave(after + 1));
    ctx.setCurrentStave(after + 1);
    ctx.redrawPage();
}

// moveBar does not check the mode or pending state; each caller does that first.
void moveBar(EditContext& ctx, bool down) {
    int s = ctx.state.CurrentStave;
    if (s < 1) return;
    ctx.clearFocus();
    EditorLayoutHooks hooks = LayoutHooksOf(ctx);
    bool moved = down ? MoveLastBarDown(ctx.score, s, ctx.ports.ui, hooks, ctx.metrics)
                      : MoveFirstBarUp(ctx.score, s, ctx.ports.ui, hooks, ctx.metrics);
    // The page is redrawn only when a bar actually moved.
    if (moved) ctx.redrawPage();
}

// Merges a file after stave `after`; answers whether it was merged.
bool mergeFile(EditContext& ctx, int after, const std::string& path) {
    ctx.clearFocus();
    // The snapshot starts at the stave after `at`, or at `at` itself when it is the last stave.
    // For example, merging after stave 5 of 5 keeps stave 5, and merging after stave 3 of 5 keeps
    // staves 4 to 5.
    MergeResult r = MergeScore(ctx.score, after, path, ctx.ports.ui, [&](int at, int) {
        // Taken only once the file has been read and accepted: a refused merge leaves the
        // history alone.
        ctx.keep(StaveScope::from(at + 1 <= ctx.score.Nstaves() ? at + 1 : at));
    });
    if (!r.merged) return false;
    ctx.staveLayoutChanged();
    ctx.redrawPage();
    return true;
}

enum class MergePlace { Before, After, AtEnd };

void merge(EditContext& ctx, MergePlace where) {
    if (!structureAllowed(ctx)) return;
    StaveTable& staves = ctx.score.staves;
    // Stave 1 is used when there is no current stave.
    int s = std::max(1, ctx.state.CurrentStave);
    // After is refused when the stave is joined to the next one, and Before when the stave above
    // is joined to it, so the file is never put between two joined staves.
    if (where == MergePlace::After && staves[s].JoinNext) {
        ctx.ports.ui.show(MsgKind::Error, std::string(MessageText(msg::MergeAfterRefused)));
        return;
    }
    if (where == MergePlace::Before && s > 1 && staves[s - 1].JoinNext) {
        ctx.ports.ui.show(MsgKind::Error, std::string(MessageText(msg::MergeBeforeRefused)));
        return;
    }
    auto path = ctx.ports.documents.chooseMergeFile(ctx.ports.ui);
    if (!path) return;
    if (where == MergePlace::AtEnd) {
        // The page count is taken before the merge, so the message can say whether the score still
        // has that many pages or now has more.
        int pages = staves.NumberOfPages();
        if (!mergeFile(ctx, ctx.score.Nstaves(), *path)) return;
        int now = staves.NumberOfPages();
        ctx.ports.ui.show(MsgKind::Information,
                          now == pages ? Message(msg::MergedStill, now) : Message(msg::MergedNow, now));
        // The old current stave is clamped to the stave count, which the merge has changed.
        ctx.goToPage(ctx.pageOfStave(std::min(s, ctx.score.Nstaves())));
        ctx.setCurrentStave(std::min(s, ctx.score.Nstaves()));
        return;
    }
    // Before merges after stave s-1, which is 0 when s is 1.
    mergeFile(ctx, where == MergePlace::After ? s : s - 1, *path);
}

NeatenSettings neatenSettings(const Score& score, const EditorOptions& options) {
    NeatenSettings settings;
    settings.proximity = score.header.Granularity;
    // The option is clamped to 0..1000 and scaled, so 250 becomes a factor of 0.25 and 1500
    // becomes 1.0.
    settings.factor = std::clamp(options.neatenFactor, 0, 1000) / 1000.0;
    return settings;
}

} // namespace

void cmd::changeStaveSize(EditContext& ctx) {
    if (!structureAllowed(ctx)) return;
    ToggleStaveSize(ctx);
}

// ToggleStaveSize checks no mode itself; changeStaveSize checks the structure rules before calling
// it.
void ToggleStaveSize(EditContext& ctx) {
    int s = ctx.state.CurrentStave;
    if (s < 1) return;
    if (ctx.state.ProvisionalPending) ctx.abandonProvisional();
    Stave& st = ctx.stave(s);
    // Positions stay in normal geometry: making a stave small and normal again changes nothing.
    ctx.change(StaveScope::stave(s), [&] { st.SizeCode = st.SizeCode ? 0 : 1; });
    ctx.staveLayoutChanged();
    ctx.redrawPage();
    // The warning appears only when the stave has just become small, and only after the page has
    // been redrawn.
    if (st.SizeCode) ctx.ports.ui.suppressible(msg::SmallStaveWarning, 3, false, false);
}

void cmd::deleteStave(EditContext& ctx) {
    if (!structureAllowed(ctx)) return;
    int s = ctx.state.CurrentStave;
    if (s < 1) return;
    ctx.clearFocus();
    // The stave above may lose beam partners and the system's next stave takes its barlines.
    auto hooks = tailHooks(ctx, std::max(1, std::min(s - 1, ctx.score.staves.SystemOf(s).first)));
    // DeleteStave sets `current` to the stave that should become current afterwards.
    int current = s;
    if (!DeleteStave(ctx.score, s, current, MusicHeightUnits(ctx.score), ctx.ports.ui, hooks, ctx.metrics))
        return;
    ctx.goToPage(ctx.pageOfStave(current));
    ctx.setCurrentStave(current);
    ctx.redrawPage();
}

void cmd::newStaveAbove(EditContext& ctx) {
    newStave(ctx, true);
}

void cmd::newStaveBelow(EditContext& ctx) {
    newStave(ctx, false);
}

// Unlike the structure commands, this command abandons a provisional entry instead of refusing.
void cmd::newSystem(EditContext& ctx) {
    if (ctx.state.Mode != EditMode::Music) return;
    if (ctx.state.ProvisionalPending) ctx.abandonProvisional();
    int n = ctx.score.Nstaves();
    if (n < 1) return;
    ctx.clearFocus();
    // The snapshot starts at the last stave, since the new system only follows it.
    auto hooks = tailHooks(ctx, n);
    AppendedSystem added =
        AppendSystem(ctx.score, MusicHeightUnits(ctx.score), ctx.ports.ui, hooks, ctx.metrics);
    if (!added.done) return;
    ctx.goToPage(added.page);
    ctx.setCurrentStave(added.firstStave);
    ctx.state.CursorX = added.cursorX;
    ctx.redrawPage();
}

void cmd::moveLastBarDown(EditContext& ctx) {
    if (structureAllowed(ctx)) moveBar(ctx, true);
}

void cmd::moveFirstBarUp(EditContext& ctx) {
    if (structureAllowed(ctx)) moveBar(ctx, false);
}

void cmd::mergeBefore(EditContext& ctx) {
    merge(ctx, MergePlace::Before);
}

void cmd::mergeAfter(EditContext& ctx) {
    merge(ctx, MergePlace::After);
}

void cmd::mergeAtEnd(EditContext& ctx) {
    merge(ctx, MergePlace::AtEnd);
}

void cmd::multiBarRestValue(EditContext& ctx) {
    ScoreObject* o = ctx.focusObject();
    if (!o || !IsMultiBarRest(*o)) return;
    bool us = ctx.options.american;
    std::string text = std::to_string(o->tilde.Bars);
    if (!ctx.ports.ui.input(std::string(MessageText(us ? msg::MultiRestCaptionUS : msg::MultiRestCaption)),
                            std::string(MessageText(us ? msg::MultiRestPromptUS : msg::MultiRestPrompt)),
                            text))
        return;
    char* end = nullptr;
    // strtol must consume the whole text, so "12a" is rejected. Leading spaces are accepted by
    // strtol. An empty text or a value outside 1..kMaxMultiBarRest is rejected too, including
    // overflow, which strtol reports as LONG_MAX.
    long v = text.empty() ? 0 : std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < 1 || v > kMaxMultiBarRest) {
        ctx.ports.ui.show(MsgKind::Error, std::string(MessageText(msg::BadNumberFormat)));
        return;
    }
    ctx.change(StaveScope::stave(ctx.state.FocusStave), [&] { o->tilde.Bars = static_cast<uint16_t>(v); });
    ctx.redrawPage();
}

// Only an empty stave receives a tune. The generator answers integers between its two arguments.
void RandomTuneOn(EditContext& ctx, bool bass, int length, int complexity,
                  const std::function<int(int, int)>& random) {
    int s = ctx.state.CurrentStave;
    if (s < 1 || ctx.state.Mode != EditMode::Music || ctx.state.ProvisionalPending) return;
    if (ctx.score.staves[s].Nobjec != 0) return;
    ctx.change(StaveScope::stave(s),
               [&] { RandomTune(ctx.score.staves[s], bass, length, complexity, random); });
    ctx.redrawPage();
}

void cmd::randomTune(EditContext& ctx) {
    int s = ctx.state.CurrentStave;
    // The same checks run before the dialog, so it is not shown for a stave that RandomTuneOn
    // would refuse.
    if (ctx.state.Mode != EditMode::Music || s < 1 || ctx.state.ProvisionalPending) return;
    if (ctx.score.staves[s].Nobjec != 0) return;
    RandomTuneChoice choice;
    if (!ctx.ports.dialogs.randomTune(choice)) return;
    // A new generator, seeded from random_device, is made on each call.
    std::mt19937 rng(std::random_device{}());
    RandomTuneOn(ctx, choice.bass, choice.length, choice.complexity,
                 [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); });
}

void RunImportCommands(EditContext& ctx, const std::vector<std::string>& lines) {
    if (lines.empty()) return;
    Score& score = ctx.score;
    bool changed = false;
    for (std::string line : lines) {
        // Each line is upper-cased and split at its first space, so "neaten 2" gives keyword
        // "NEATEN" and argument "2". Unknown keywords are skipped.
        for (char& c : line) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const size_t space = line.find(' ');
        const std::string keyword = line.substr(0, space);
        const std::string argument = space == std::string::npos ? std::string() : line.substr(space + 1);
        if (keyword == "TUPLET") {
            // The call comes before `|| changed`, so it always runs; putting `changed` first would
            // skip later commands once one had changed the score.
            changed = TupletCommand(score, argument, ctx.metrics) || changed;
        } else if (keyword == "NEATEN") {
            std::istringstream in(argument);
            int level = -1;
            std::string extra;
            // The line is skipped unless the argument is exactly one number within the neaten
            // levels, so "NEATEN 2 X" is ignored.
            if (!(in >> level) || (in >> extra) || level < NeatenThisSystem || level > NeatenWholeScore)
                continue;
            // Default hooks keep no snapshots, so imported commands make no undo step.
            LayoutHooks quiet;
            changed = neatennotes(score, level, false, std::max(1, ctx.state.CurrentStave),
                                  std::max(1, ctx.state.CurrentPage), neatenSettings(score, ctx.options),
                                  ctx.ports.ui, quiet, ctx.metrics) ||
                      changed;
        } else if (keyword == "GHB") {
            SetUpPipeMusic(score, PipeSetup{});
            changed = true;
        }
    }
    // The score is marked modified only if some command changed it, but the page is redrawn every
    // time.
    if (changed) ctx.markModified();
    ctx.redrawPage();
}

void cmd::barMaintenance(EditContext& ctx) {
    if (!structureAllowed(ctx)) return;
    Score& score = ctx.score;
    if (score.Nstaves() < 1) return;
    StaveTable& staves = score.staves;
    ScoreHeader& header = score.header;
    const int s = std::clamp(ctx.state.CurrentStave, 1, score.Nstaves());
    BarMaintenanceForm form;
    // With fewer than two staves, the dialog starts at bar 1.
    form.number = score.Nstaves() < 2 ? 1 : std::max<int>(1, staves[1].StartBar);
    form.font = header.BarNumberFont;
    form.boxed = header.BoxedBarNumbers;
    form.position = std::clamp<int>(header.BarNumberPosition, 0, 3);
    const int frequencies[] = {1, 2, 5, 10};
    // The frequency defaults to 5 unless the header already holds 1, 2, 5 or 10; a stored 3 is
    // shown as 5.
    form.frequency = 5;
    for (int f : frequencies)
        if (header.BarNumberFrequency == f) form.frequency = f;
    form.american = ctx.options.american;
    form.moveFirstEnabled = CanMoveFirstBarUp(staves, s);
    form.moveLastEnabled = CanMoveLastBarDown(staves, s);
    if (!ctx.ports.dialogs.barMaintenance(form)) return;
    // The number is validated only when the chosen operation shows it.
    if (form.numberShown() && !form.numberValid()) {
        ctx.ports.ui.show(MsgKind::Error, std::string(MessageText(msg::BarNumberRange)));
        return;
    }
    // This is read before the new settings are taken, so the refresh can tell that numbers were
    // just switched on.
    const bool wasNone = header.BarNumberPosition == 0;
    const bool settingsChanged =
        !(header.BarNumberFont == form.font) || header.BoxedBarNumbers != form.boxed ||
        header.BarNumberPosition != form.position || header.BarNumberFrequency != form.frequency;
    auto takeSettings = [&] {
        header.BarNumberFont = form.font;
        header.BoxedBarNumbers = form.boxed;
        header.BarNumberPosition = static_cast<uint8_t>(form.position);
        header.BarNumberFrequency = static_cast<uint8_t>(form.frequency);
    };
    switch (form.operation) {
    case BarMaintenanceForm::GoTo: {
        // Going to a bar changes nothing but the numbering settings the dialog showed.
        if (settingsChanged) {
            ctx.markModified();
            takeSettings();
        }
        // Numbers are refreshed before FindBar, so the search sees the current numbering.
        RefreshBarNumbers(score, ctx.ports.ui, true);
        auto place = FindBar(score, static_cast<int>(form.number));
        if (!place) {
            ctx.ports.ui.show(MsgKind::Information, Message(msg::BarNotFound, static_cast<int>(form.number)));
            // When the bar is not found, the page is redrawn only if the settings changed.
            if (settingsChanged) ctx.redrawPage();
            return;
        }
        ctx.goToPage(ctx.pageOfStave(place->stave));
        ctx.setCurrentStave(place->stave);
        ctx.state.CursorX = place->x;
        ctx.redrawPage();
        return;
    }
    case BarMaintenanceForm::Refresh: {
        ctx.clearFocus();
        // The whole score is kept as one step before the settings and the numbering change.
        ctx.change(StaveScope::range(1, score.Nstaves()), [&] {
            takeSettings();
            // When numbers go from none to shown, the first stave of each system shows them. The
            // loop jumps past each system, so systems 1-3 and 4-5 visit staves 1 and 4.
            if (wasNone && form.position != 0)
                for (int t = 1; t <= staves.Nstaves(); t = staves.SystemOf(t).last + 1)
                    staves[t].ShowBarNumbers = 1;
            staves[1].StartBar = static_cast<uint16_t>(form.number);
            RenumberRequest r;
            r.firstStave = 1;
            r.lastStave = score.Nstaves();
            r.firstNumber = static_cast<int>(form.number);
            r.quiet = false;
            r.frequency = form.frequency;
            RenumberBars(score, r, ctx.ports.ui);
        });
        ctx.redrawPage();
        return;
    }
    case BarMaintenanceForm::MoveFirst:
    case BarMaintenanceForm::MoveLast:
        // The structure rules were already checked at the top, and MoveLast moves down.
        moveBar(ctx, form.operation == BarMaintenanceForm::MoveLast);
        return;
    default:
        return;
    }
}

} // namespace nv::editcore
