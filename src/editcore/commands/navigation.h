// Moving around the score: pages, staves and systems, the goto commands, the cursor along the
// stave and the focus from object to object.
#pragma once

#include "editcore/actions.h"
#include "editcore/input.h"

namespace nv {
struct Score;
} // namespace nv

namespace nv::editcore {

class EditContext;

// The page a stave is on (0 for no such stave), the number of pages, and whether two staves
// share a page.
int PageOfStave(const Score& score, int stave);
int PageCount(const Score& score);
bool SamePage(const Score& score, int a, int b);
// The stave of `page` whose centre line is nearest to y (0 when the page has none), and that
// stave only when y is on it or close enough to grab it.
int NearestStaveOnPage(const Score& score, int page, int y);
int StaveUnder(const Score& score, int page, int y);

// The page shown, its first stave the current one; the grey object is completed first.
void GoToPage(EditContext& ctx, int page);
// The page drawn again from scratch (the current page, unless the header or footer is shown).
void DrawPage(EditContext& ctx, int page);
// The commands of the Page menu and their keys: next and previous page, top and end of the
// score, top and bottom of the page, the redraws.
void PageCommand(EditContext& ctx, Act action);
// "Goto page/system/stave": asks for the number, and goes there (clamped, with a note).
void AskGoto(EditContext& ctx, Act action);
// The next (+1) or previous (-1) stave or system on the same page.
void StaveStep(EditContext& ctx, int direction);
void SystemStep(EditContext& ctx, int direction);
// Home, End and the arrows move the cursor along the current stave.
void CursorHome(EditContext& ctx, bool ctrl);
void CursorEnd(EditContext& ctx, bool ctrl);
void CursorBy(EditContext& ctx, int dx);
// The focus to the next (+1) or previous (-1) object of its stave that can take it.
void FocusStep(EditContext& ctx, int direction);
// An object named from outside: its page, its stave current, `where` in view and the focus on
// it. Music mode only.
void ShowObject(EditContext& ctx, int stave, int slot, PagePoint where);

} // namespace nv::editcore
