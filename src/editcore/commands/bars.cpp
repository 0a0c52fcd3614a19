// Bar numbers: the forced number of a barline.
#include <algorithm>
#include <cstdlib>

#include "editcore/commands/commands.h"
#include "editcore/commands/structure.h"
#include "editcore/edit_context.h"
#include "layout/bars.h"
#include "model/score.h"
#include "model/strings.h"
#include "model/user_dialogs.h"

namespace nv::editcore {

void ForceBarNumber(EditContext& ctx, int stave, int slot, int number) {
    Score& score = ctx.score;
    if (!score.staves.exists(stave) || stave < 1) return;
    ScoreObject& o = score.staves[stave].Objects[slot];
    if (o.Type != ObjectType::Barline || number < 0 || number > barline::kMaxNumber) return;
    if (o.barline.ForcedNumber == number) return;
    // The renumbering changes the first stave of every system, so every stave is kept.
    ctx.change(StaveScope::range(1, score.Nstaves()), [&] {
        o.barline.ForcedNumber = static_cast<uint16_t>(number);
        RenumberRequest r;
        r.firstStave = 1;
        r.lastStave = score.Nstaves();
        r.firstNumber = std::max<int>(1, score.staves[1].StartBar);
        r.quiet = false;
        r.excluded = BarRef{stave, slot};
        r.frequency = score.header.BarNumberFrequency;
        RenumberBars(score, r, ctx.ports.ui);
    });
    ctx.redrawPage();
}

void cmd::forcedBarNumber(EditContext& ctx) {
    ScoreObject* o = ctx.focusObject();
    if (!o || o->Type != ObjectType::Barline) return;
    int s = ctx.state.FocusStave;
    int slot = ctx.state.FocusIndex;
    int forced = o->barline.ForcedNumber;
    std::string text = forced ? std::to_string(forced) : std::string();
    std::string word = ctx.options.american ? "Measure" : "Bar";
    std::string refused;
    // The box stays until it holds a number the field can keep, is emptied, or is cancelled; an
    // answer repeated unchanged after a refusal counts as a cancel.
    while (ctx.ports.ui.input("Forced bar number", word + " number (empty: follow sequence)", text)) {
        std::string digits;
        for (char c : text)
            if (c >= '0' && c <= '9') digits += c;
        if (digits.empty()) {
            ForceBarNumber(ctx, s, slot, 0);
            return;
        }
        if (digits.size() <= 5 && std::stol(digits) >= 1 && std::stol(digits) <= barline::kMaxNumber) {
            ForceBarNumber(ctx, s, slot, static_cast<int>(std::stol(digits)));
            return;
        }
        if (text == refused) return;
        refused = text;
        ctx.ports.ui.show(MsgKind::Error, word + " " + std::string(MessageText(msg::NumberImpossible)));
    }
}

} // namespace nv::editcore
