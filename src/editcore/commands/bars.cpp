// Bar numbers: renumbering from the menu, forced numbers and going to a bar.
#include <algorithm>
#include <cstdlib>

#include "editcore/controller.h"
#include "layout/bars.h"
#include "model/score.h"
#include "model/strings.h"
#include "model/user_dialogs.h"

namespace nv::edit {

void EditorController::forceBarNumber(int stave, int slot, int number) {
    if (!m_score->staves.exists(stave) || stave < 1) return;
    ScoreObject& o = m_score->staves[stave].Objects[slot];
    if (o.Type != ObjectType::Barline || number < 0 || number > barline::kMaxNumber) return;
    if (o.barline.ForcedNumber == number) return;
    // The renumbering changes the first stave of every system, so every stave is kept.
    takeSnapshot(1, m_score->Nstaves());
    o.barline.ForcedNumber = static_cast<uint16_t>(number);
    RenumberRequest r;
    r.firstStave = 1;
    r.lastStave = m_score->Nstaves();
    r.firstNumber = std::max<int>(1, m_score->staves[1].StartBar);
    r.quiet = false;
    r.excluded = BarRef{stave, slot};
    r.frequency = m_score->header.BarNumberFrequency;
    RenumberBars(*m_score, r, m_ports.ui);
    requestRedrawPage();
}

} // namespace nv::edit

namespace nv::edit {

void EditorController::askForcedBarNumber() {
    ScoreObject* o = focusObject();
    if (!o || o->Type != ObjectType::Barline) return;
    int s = m_state.FocusStave;
    int slot = m_state.FocusIndex;
    int forced = o->barline.ForcedNumber;
    std::string text = forced ? std::to_string(forced) : std::string();
    std::string word = m_options.american ? "Measure" : "Bar";
    std::string refused;
    // The box stays until it holds a number the field can keep, is emptied, or is cancelled; an
    // answer repeated unchanged after a refusal counts as a cancel.
    while (m_ports.ui.input("Forced bar number", word + " number (empty: follow sequence)", text)) {
        std::string digits;
        for (char c : text)
            if (c >= '0' && c <= '9') digits += c;
        if (digits.empty()) {
            forceBarNumber(s, slot, 0);
            return;
        }
        if (digits.size() <= 5 && std::stol(digits) >= 1 && std::stol(digits) <= barline::kMaxNumber) {
            forceBarNumber(s, slot, static_cast<int>(std::stol(digits)));
            return;
        }
        if (text == refused) return;
        refused = text;
        m_ports.ui.show(MsgKind::Error, word + " " + std::string(MessageText(msg::NumberImpossible)));
    }
}

} // namespace nv::edit
