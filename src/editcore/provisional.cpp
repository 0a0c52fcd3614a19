// The provisional (grey) object: the one object being entered, kept as the last object of the
// current stave until it is completed into the score or abandoned.
#include <algorithm>

#include "editcore/commands/beaming.h"
#include "editcore/commands/navigation.h"
#include "editcore/commands/note_entry.h"
#include "editcore/commands/object_links.h"
#include "editcore/controller.h"
#include "editcore/entry_rules.h"
#include "editcore/new_score.h"
#include "layout/spacing.h"
#include "model/score.h"
#include "model/strings.h"
#include "model/tidy.h"
#include "model/user_dialogs.h"

namespace nv::editcore {

bool EditorController::BeginProvisional(int kind, const ScoreObject& object) {
    if (!m_score || m_state.Mode != EditMode::Music || m_state.ProvisionalPending) return false;
    int s = m_state.CurrentStave;
    if (s < 1 || s > m_score->Nstaves()) return false;
    Stave& st = m_score->staves[s];
    // The grey object takes a slot of its own, so a stave that editing has filled has no room
    // for it (a block copy may have left it fuller still).
    if (st.Nobjec >= kMaxEditObjects) {
        m_ports.ui.show(MsgKind::Error, std::string(MessageText(msg::StaveTooComplex)));
        return false;
    }
    clearFocus();
    ++st.Nobjec;
    st.Objects[st.Nobjec] = object;
    m_provisional = ProvisionalObject{object, kind, s};
    m_state.ProvisionalPending = true;
    requestRedrawStaves(s, s);
    return true;
}

void EditorController::MoveProvisional(int x) {
    if (!m_score) return;
    EditContext ctx = context();
    ScoreObject* p = Pending(ctx);
    if (!p) return;
    p->X = static_cast<int16_t>(x);
    m_state.CursorX = x;
    RedrawPending(ctx);
}

void EditorController::AbandonProvisional() {
    if (!m_provisional) {
        m_state.ProvisionalPending = false;
        return;
    }
    int s = m_provisional->stave;
    Stave& st = m_score->staves[s];
    if (st.Nobjec >= 1) {
        DetachPendingLinks(st, st.Nobjec);
        ClearObject(st.Objects[st.Nobjec]);
        --st.Nobjec;
    }
    m_provisional.reset();
    m_state.ProvisionalPending = false;
    requestRedrawStaves(s, s);
}

// What a note entered changes beside itself: a dot typed on a note of a chord dots the whole
// chord (a chord has one length), and a quaver or shorter joins the beam of the note before it
// when both lie in one beat, unless it was beamed or unbeamed by hand.
void EditorController::settleEnteredNote(const ProvisionalObject& p, int s, int slot, bool automaticStem) {
    Stave& st = m_score->staves[s];
    const ScoreObject& o = st.Objects[slot];
    const std::vector<int> chord = NotesAt(m_score->staves[s], o.X, automaticStem ? -1 : o.note.Stem, slot);
    if (p.dotsTyped > 0)
        for (int k : chord) st.Objects[k].note.Dots = o.note.Dots;
    if (m_options.autoBeam && !p.beamChosen && chord.empty())
        BeamByTheBeat(m_score->staves, s, slot, m_score->header.Pulse, automaticStem);
}

bool EditorController::CompleteProvisional(bool spaceOn) {
    if (!m_provisional) return false;
    ProvisionalObject p = *m_provisional;
    int s = p.stave;
    Stave& st = m_score->staves[s];
    int slot = st.Nobjec;
    ScoreObject obj = st.Objects[slot];
    // Take the grey object off the stave: what is kept for undo is the stave without it.
    DetachPendingLinks(st, slot);
    ClearObject(st.Objects[slot]);
    --st.Nobjec;
    m_provisional.reset();
    m_state.ProvisionalPending = false;

    int target = s;
    if (obj.Type == ObjectType::Barline) {
        // Barlines belong to the top stave of their system.
        target = m_score->staves.SystemOf(s).first;
        if (target != s && m_score->staves[target].Nobjec >= kMaxEditObjects) {
            m_ports.ui.show(MsgKind::Error, std::string(MessageText(msg::UnableToSaveBarline)));
            requestRedrawStaves(s, s);
            return false;
        }
        obj.Y = static_cast<int16_t>(m_score->staves[target].Ycoord);
    }
    Stave& dest = m_score->staves[target];
    if (dest.Nobjec >= kMaxCopyObjects) {
        m_ports.ui.show(MsgKind::Error, std::string(MessageText(msg::TooManyOnTopStave)));
        requestRedrawStaves(s, s);
        return false;
    }
    EditContext ctx = context();
    std::optional<ScoreObject> barEnd;
    ctx.change(StaveScope::stave(target), [&] {
        const bool automaticStem = obj.Type == ObjectType::Note && obj.note.Stem == 3;
        if (obj.Type == ObjectType::Note) {
            if (!obj.note.Rest) {
                ResolveStem(obj.note);
                st.LastPitch = static_cast<uint8_t>(obj.note.Pitch);
            }
            SetNoteGlyph(obj);
        }
        ++dest.Nobjec;
        dest.Objects[dest.Nobjec] = obj;
        if (target == s) AttachPendingLinks(dest, dest.Nobjec);
        if (obj.isNote()) settleEnteredNote(p, target, dest.Nobjec, automaticStem);
        if (spaceOn && obj.Type == ObjectType::Note)
            barEnd = FullBarEnd(m_score->staves, target, dest.Nobjec);
        TidyStave(m_score->staves, target, false);
    });
    if (obj.Type == ObjectType::Keysig || obj.Type == ObjectType::Timesig)
        PropagateSignature(ctx, target, obj);
    auto sys = m_score->staves.SystemOf(s);
    requestRedrawStaves(sys.first, sys.last);

    if (spaceOn && obj.Type == ObjectType::Accidental && m_state.CurrentStave == s) {
        // An accidental is followed at once by its note, at the same place and pitch.
        int pitch = obj.accidental.Step;
        NoteData n{};
        const NoteDefaults& d = m_state.noteDefaults;
        n.Duration = static_cast<uint8_t>(d.duration);
        n.Stem = static_cast<uint8_t>(d.stem);
        n.Size = static_cast<uint8_t>(d.style);
        n.Pitch = static_cast<int8_t>(pitch);
        int saved = m_state.CursorX;
        m_state.CursorX = obj.X;
        ScoreObject* made = MakePending(ctx, provisional::Note, ObjectType::Note, PitchY(st, pitch), 0);
        m_state.CursorX = saved;
        if (made) {
            made->note = n;
            SetNoteGlyph(*made);
        }
        return true;
    }
    if (spaceOn) {
        // The space bar moves on by the object's spacing, never past the stave's end.
        int advance = AdvanceAfter(obj, m_score->header.Pulse, m_score->header.Spacing, *m_metrics);
        m_state.CursorX = std::min(std::max(m_state.CursorX, static_cast<int>(obj.X)) + advance,
                                   static_cast<int>(m_score->staves[s].RightX));
        if (barEnd) stepPastFullBar(s, *barEnd);
    }
    return true;
}

// A bar filled to its time signature: the cursor goes on past its barline into the next bar, or,
// when that barline ends the system, to the first bar of the same stave of the next system.
void EditorController::stepPastFullBar(int s, const ScoreObject& barline) {
    const StaveTable& staves = m_score->staves;
    const int past =
        barline.X + AdvanceAfter(barline, m_score->header.Pulse, m_score->header.Spacing, *m_metrics);
    if (past < staves[s].RightX - 4) {
        m_state.CursorX = std::max(m_state.CursorX, past);
        return;
    }
    const auto sys = staves.SystemOf(s);
    const int next = sys.last + 1 + (s - sys.first);
    if (next > m_score->Nstaves() || staves.SystemOf(sys.last + 1).last < next) return;
    if (!SamePage(*m_score, s, next)) {
        EditContext ctx = context();
        GoToPage(ctx, staves[next].PageNum);
    }
    SetCurrentStave(next);
    const int first = FirstBarX(*m_score, next, *m_metrics);
    m_state.CursorX = first > 0 ? first : staves[next].LeftX + 20;
}

} // namespace nv::editcore
