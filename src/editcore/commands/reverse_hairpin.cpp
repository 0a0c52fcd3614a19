// "Reverse hairpin" on the focus hairpin: a crescendo becomes a diminuendo over the same span
// and back. The apex moves to the other end; the opening and the thickness stay.
#include "editcore/commands/commands.h"
#include "editcore/edit_context.h"
#include "model/score.h"

namespace nv::editcore {

void cmd::reverseHairpin(EditContext& ctx) {
    if (ctx.state.Mode != EditMode::Music) return;
    const ScoreObject* f = ctx.focusObject();
    if (!f || f->Type != ObjectType::Hairpin || f->hairpin.Dx == 0) return;
    ctx.changeFocus([](ScoreObject& o) {
        const int end = o.X + o.hairpin.Dx;
        o.hairpin.Dx = static_cast<int16_t>(-o.hairpin.Dx);
        o.X = static_cast<int16_t>(end);
    });
}

} // namespace nv::editcore
