// The commands on the open score that its page setup, stave size and the options dialog ask for:
// the window shows the dialogs and hands the values chosen to these.
#pragma once

#include <functional>

#include "layout/page_setup.h"

namespace nv {
struct PipeSetup;
} // namespace nv

namespace nv::editcore {

class EditContext;

namespace cmd {

// The page setup dialog on the score's own page was closed; `accepted` when its values went into
// the score's page (which was `backup`, `oldUsable` wide). Staves are widened or limited and the
// systems put on pages again; header texts with no room left go.
void pageSetupClosed(EditContext& ctx, bool accepted, const PageSetup& backup, int oldUsable,
                     const PageImageRebuild& rebuild);
// The options dialog's page setup and stave size for the score: false when the old one was put
// back.
bool applyPageSetup(EditContext& ctx, const PageSetup& page, const PageImageRebuild& rebuild);
bool applyStaveSize(EditContext& ctx, double inches, const PageImageRebuild& rebuild);
// Stave 1 takes `first` as its bar number and the bars are counted again from it.
void renumberBarsFrom(EditContext& ctx, int first);
// The score's values on the options dialog's Score page.
void setScoreHeader(EditContext& ctx, int pulse, int spacing);
void setPipeMusic(EditContext& ctx, bool on);
void setFirstPageNumber(EditContext& ctx, int n);
// "Format for GHB": the pipe-music setup over the whole score, as one undo step.
void formatForPipes(EditContext& ctx, const PipeSetup& setup);

} // namespace cmd

} // namespace nv::editcore
