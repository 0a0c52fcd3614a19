// "Flip stem or tie" on the focus note. A note tied or slurred from an earlier note turns its tie
// (or slur) over: overhand becomes underhand and back, on both ends, as the T and U keys made it
// from this note. Any other note turns its stem: up becomes down and back, an automatic stem the
// other way from where it would go, and the stem stays fixed where it was turned.
#include "editcore/commands/beaming.h"
#include "editcore/commands/commands.h"
#include "editcore/edit_context.h"
#include "editcore/entry_rules.h"
#include "model/score.h"

namespace nv::editcore {

void cmd::flipStemOrTie(EditContext& ctx) {
    if (ctx.state.Mode != EditMode::Music) return;
    ScoreObject* f = ctx.focusObject();
    if (!f || !f->isNote()) return;
    const int s = ctx.state.FocusStave;
    Stave& st = ctx.stave(s);
    const int left = f->note.TieLeft;
    if (left != 0) {
        ctx.change(StaveScope::stave(s), [&] {
            const uint8_t over = f->note.TieOver ? 0 : 1;
            f->note.TieOver = over;
            // The earlier note draws the tie; a tie from the previous system has no partner here.
            if (left != 255 && left <= st.Nobjec && st.Objects[left].note.TieRight == ctx.state.FocusIndex)
                st.Objects[left].note.TieOver = over;
        });
        ctx.redrawSystems(s, s);
        return;
    }
    if (f->note.Rest || f->note.Stem == 2) return;
    ctx.change(StaveScope::stave(s), [&] { TurnStem(ctx.score.staves, s, *f, ResolvedStem(f->note)); });
    // The stave was tidied: the note may have another slot now.
    ctx.clearFocus();
    ctx.redrawSystems(s, s);
}

} // namespace nv::editcore
