// The provisional (grey) object: the one object being entered, kept as the last object of the
// current stave until it is completed into the score or abandoned.
#include <algorithm>

#include "editcore/controller.h"
#include "layout/spacing.h"
#include "model/score.h"
#include "model/strings.h"
#include "model/tidy.h"
#include "model/user_dialogs.h"

namespace nv::edit {

bool EditorController::BeginProvisional(int kind, const ScoreObject& object) {
    if (!m_score || m_state.Mode != EditMode::Music || m_state.ProvisionalPending) return false;
    int s = m_state.CurrentStave;
    if (s < 1 || s > m_score->Nstaves()) return false;
    Stave& st = m_score->staves[s];
    // The grey object takes a slot of its own, so a full stave has no room for it.
    if (!CanAddObject(st, m_ports.ui)) return false;
    ++st.Nobjec;
    st.Objects[st.Nobjec] = object;
    m_provisional = ProvisionalObject{object, kind, s};
    m_state.ProvisionalPending = true;
    requestRedrawStaves(s, s);
    return true;
}

void EditorController::MoveProvisional(int x) {
    if (!m_provisional) return;
    Stave& st = m_score->staves[m_provisional->stave];
    m_provisional->object.X = static_cast<int16_t>(x);
    st.Objects[st.Nobjec].X = static_cast<int16_t>(x);
    requestRedrawStaves(m_provisional->stave, m_provisional->stave);
}

void EditorController::AbandonProvisional() {
    if (!m_provisional) {
        m_state.ProvisionalPending = false;
        return;
    }
    int s = m_provisional->stave;
    Stave& st = m_score->staves[s];
    if (st.Nobjec >= 1) {
        ClearObject(st.Objects[st.Nobjec]);
        --st.Nobjec;
    }
    m_provisional.reset();
    m_state.ProvisionalPending = false;
    requestRedrawStaves(s, s);
}

bool EditorController::CompleteProvisional(bool spaceOn) {
    if (!m_provisional) return false;
    ProvisionalObject p = *m_provisional;
    int s = p.stave;
    Stave& st = m_score->staves[s];
    ScoreObject obj = st.Objects[st.Nobjec];
    // Take the grey object off the stave: what is kept for undo is the stave without it.
    ClearObject(st.Objects[st.Nobjec]);
    --st.Nobjec;
    m_provisional.reset();
    m_state.ProvisionalPending = false;

    int target = s;
    if (p.kind == provisional::Barline) {
        // Barlines belong to the top stave of their system.
        target = m_score->staves.SystemOf(s).first;
        if (m_score->staves[target].Nobjec >= kMaxEditObjects) {
            m_ports.ui.show(MsgKind::Error, std::string(MessageText(msg::UnableToSaveBarline)));
            requestRedrawStaves(s, s);
            return false;
        }
        obj.Y = static_cast<int16_t>(obj.Y + m_score->staves[target].Ycoord - st.Ycoord);
    }
    takeSnapshot(target, target);
    if (obj.Type == ObjectType::Note && !obj.note.Rest) {
        ResolveStem(obj.note);
        st.LastPitch = static_cast<uint8_t>(obj.note.Pitch);
    }
    Stave& dest = m_score->staves[target];
    ++dest.Nobjec;
    dest.Objects[dest.Nobjec] = obj;
    TidyStave(m_score->staves, target, false);
    auto sys = m_score->staves.SystemOf(s);
    requestRedrawStaves(sys.first, sys.last);
    if (spaceOn) {
        // The space bar moves on by the object's spacing, never past the stave's end.
        int advance = AdvanceAfter(obj, m_score->header.Pulse, m_score->header.Spacing);
        m_state.CursorX = std::min(m_state.CursorX + advance, static_cast<int>(m_score->staves[s].RightX));
    }
    return true;
}

} // namespace nv::edit
