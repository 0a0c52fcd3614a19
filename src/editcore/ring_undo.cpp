#include "editcore/ring_undo.h"

#include <algorithm>

#include "model/score.h"
#include "model/user_dialogs.h"
#include "undo/undo.h"

namespace nv {

RingUndo::RingUndo(UserDialogs& ui, int depth) : m_ui(ui), m_depth(depth) {}

RingUndo::~RingUndo() {
    if (m_ring) m_ring->CloseUndo();
}

void RingUndo::reset(Score& score) {
    m_redo.clear();
    m_tails.clear();
    m_ring = std::make_unique<UndoRing>(score, m_ui);
    m_ring->setDepth(m_depth);
    m_ring->setPlaceSource([this] { return UndoPlace{m_place.stave, m_place.cursorX}; });
    try {
        m_ring->ResetUndo();
    } catch (const UndoFileError& e) {
        // Without its file the score can still be edited; there is just nothing to undo.
        m_ui.show(MsgKind::Error, e.what());
        m_ring.reset();
    }
}

void RingUndo::saveStaves(const Score&, int first, int last, Place place) {
    // A new change makes the undone steps unreachable.
    m_redo.clear();
    if (!m_ring) return;
    m_place = place;
    try {
        if (first == last)
            m_ring->SaveStave(first, kUndoChange);
        else
            m_ring->SaveStaveRange(first, last, kUndoSeveral);
    } catch (const UndoFileError& e) {
        m_ui.show(MsgKind::Error, e.what());
    }
}

void RingUndo::saveTail(const Score& score, int first, Place place) {
    m_redo.clear();
    if (!m_ring) return;
    m_place = place;
    // Only a few such steps are kept in memory; older history is given up rather than undone
    // wrongly.
    constexpr size_t kMaxTails = 8;
    if (m_tails.size() >= kMaxTails) {
        m_tails.clear();
        try {
            m_ring->ResetUndo();
        } catch (const UndoFileError& e) {
            m_ui.show(MsgKind::Error, e.what());
            m_ring.reset();
            return;
        }
    }
    TailStep step;
    step.first = std::clamp(first, 1, std::max(1, score.Nstaves()));
    step.staves.reserve(static_cast<size_t>(score.Nstaves() - step.first + 1));
    for (int s = step.first; s <= score.Nstaves(); ++s) step.staves.push_back(score.staves[s]);
    try {
        m_ring->SaveStave(step.first, kUndoChange);
    } catch (const UndoFileError& e) {
        m_ui.show(MsgKind::Error, e.what());
        return;
    }
    step.position = m_ring->position();
    step.count = m_ring->count();
    m_tails.push_back(std::move(step));
}

bool RingUndo::canUndo() const {
    return m_ring && m_ring->canUndo();
}

std::optional<editcore::UndoPort::Place> RingUndo::undo(Score& score, UserDialogs&) {
    if (!m_ring) return std::nullopt;
    // Forget tail steps whose marker has gone from the ring.
    while (!m_tails.empty() && m_tails.back().count > m_ring->count()) m_tails.pop_back();
    if (!m_tails.empty() && m_tails.back().count == m_ring->count() &&
        m_tails.back().position == m_ring->position()) {
        TailStep step = std::move(m_tails.back());
        m_tails.pop_back();
        // What the staves are now, from the step's first to the end, for Redo.
        RedoStep again;
        again.first = step.first;
        again.tail = true;
        for (int s = step.first; s <= score.Nstaves(); ++s) again.staves.push_back(score.staves[s]);
        int n = step.first - 1 + static_cast<int>(step.staves.size());
        // The stave count comes back first, so that the marker has its stave to go to.
        score.staves.resize(n);
        try {
            UndoResult r = m_ring->Undo();
            for (int s = step.first; s <= n; ++s)
                score.staves[s] = step.staves[static_cast<size_t>(s - step.first)];
            score.staves.ComputePartLinks();
            if (!r.undone) {
                m_redo.clear();
                return std::nullopt;
            }
            Place place{r.place.stave, r.place.cursorX};
            again.place = place;
            m_redo.push_back(std::move(again));
            return place;
        } catch (const UndoFileError& e) {
            m_redo.clear();
            m_ui.show(MsgKind::Error, e.what());
            return std::nullopt;
        }
    }
    // Keep what the step's staves are now, so that Redo can put them back; a step that
    // inserted, deleted or moved staves is not redone.
    RedoStep step;
    int first = 0;
    int last = 0;
    bool inPlace = false;
    bool redoable =
        m_ring->PeekStep(first, last, inPlace) && inPlace && first >= 0 && last <= score.Nstaves();
    if (redoable) {
        step.first = first;
        step.staves.reserve(static_cast<size_t>(last - first + 1));
        for (int s = first; s <= last; ++s) step.staves.push_back(score.staves[s]);
    }
    try {
        UndoResult r = m_ring->Undo();
        if (!r.undone) return std::nullopt;
        Place place{r.place.stave, r.place.cursorX};
        if (redoable) {
            step.place = place;
            m_redo.push_back(std::move(step));
        } else {
            m_redo.clear();
        }
        return place;
    } catch (const UndoFileError& e) {
        m_ui.show(MsgKind::Error, e.what());
        return std::nullopt;
    }
}

std::optional<editcore::UndoPort::Place> RingUndo::redo(Score& score, UserDialogs&) {
    if (m_redo.empty()) return std::nullopt;
    RedoStep step = std::move(m_redo.back());
    m_redo.pop_back();
    if (step.tail) {
        // Kept as the change was kept when it was first made, then the staves it left.
        int n = step.first - 1 + static_cast<int>(step.staves.size());
        if (step.first < 1 || step.first > score.Nstaves() || n < 1) {
            m_redo.clear();
            return std::nullopt;
        }
        auto kept = std::move(m_redo);
        saveTail(score, step.first, step.place);
        m_redo = std::move(kept);
        score.staves.resize(n);
        for (int s = step.first; s <= n; ++s)
            score.staves[s] = step.staves[static_cast<size_t>(s - step.first)];
        score.staves.ComputePartLinks();
        return step.place;
    }
    int last = step.first + static_cast<int>(step.staves.size()) - 1;
    if (last > score.Nstaves()) {
        m_redo.clear();
        return std::nullopt;
    }
    // Redoing is a change like any other: it can be undone again.
    auto kept = std::move(m_redo);
    saveStaves(score, step.first, last, step.place);
    m_redo = std::move(kept);
    for (int s = step.first; s <= last; ++s)
        score.staves[s] = step.staves[static_cast<size_t>(s - step.first)];
    score.staves.ComputePartLinks();
    return step.place;
}

} // namespace nv
