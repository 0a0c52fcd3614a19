/*
 * Adapts the undo ring to the score window's undo port. reset() builds a fresh ring for each
 * score, saveStaves() records changed staves and undo() restores them. Each of them turns an undo
 * file failure into an error message.
 */
#include "app/ring_undo.h"

#include "model/user_dialogs.h"
#include "undo/undo.h"

namespace nv {

RingUndo::RingUndo(UserDialogs& ui, int depth) : m_ui(ui), m_depth(depth) {}

RingUndo::~RingUndo() {
    if (m_ring) m_ring->CloseUndo();
}

void RingUndo::reset(Score& score) {
    m_ring = std::make_unique<UndoRing>(score, m_ui);
    m_ring->setDepth(m_depth);
    // The ring reads the place through this callback, so it gets whatever saveStaves last stored
    // in m_place.
    m_ring->setPlaceSource([this] { return UndoPlace{m_place.stave, m_place.cursorX}; });
    try {
        m_ring->ResetUndo();
    } catch (const UndoFileError& e) {
        // Without its file the score can still be edited; there is just nothing to undo.
        m_ui.show(MsgKind::Error, e.what());
        // With m_ring null, every later call returns at once and canUndo answers false.
        m_ring.reset();
    }
}

void RingUndo::saveStaves(const Score&, int first, int last, Place place) {
    if (!m_ring) return;
    m_place = place;
    try {
        // A single stave is saved with kUndoChange, a range with kUndoSeveral.
        if (first == last)
            m_ring->SaveStave(first, kUndoChange);
        else
            m_ring->SaveStaveRange(first, last, kUndoSeveral);
    } catch (const UndoFileError& e) {
        m_ui.show(MsgKind::Error, e.what());
    }
}

bool RingUndo::canUndo() const {
    return m_ring && m_ring->canUndo();
}

std::optional<edit::UndoPort::Place> RingUndo::undo(Score&, UserDialogs&) {
    if (!m_ring) return std::nullopt;
    try {
        UndoResult r = m_ring->Undo();
        if (!r.undone) return std::nullopt;
        return Place{r.place.stave, r.place.cursorX};
    } catch (const UndoFileError& e) {
        m_ui.show(MsgKind::Error, e.what());
        return std::nullopt;
    }
}

} // namespace nv
