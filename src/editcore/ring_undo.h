// The score window's undo history kept in the undo ring's temporary file, and the redo history
// of the steps undone since the last change, kept in memory.
#pragma once

#include <memory>
#include <vector>

#include "editcore/ports.h"
#include "model/stave.h"

namespace nv {

class UndoRing;
class UserDialogs;

class RingUndo : public editcore::UndoPort {
public:
    // `depth` is the "Undo" setting: how many snapshots are kept (0: none).
    RingUndo(UserDialogs& ui, int depth);
    ~RingUndo() override;

    void reset(Score& score) override;
    void saveStaves(const Score& score, int first, int last, Place place) override;
    bool canUndo() const override;
    std::optional<Place> undo(Score& score, UserDialogs& ui) override;
    bool canRedo() const override { return !m_redo.empty(); }
    std::optional<Place> redo(Score& score, UserDialogs& ui) override;
    void saveTail(const Score& score, int first, Place place) override;

private:
    // The staves of an undone step as they were before the undo. A step that added or deleted
    // staves (`tail`) keeps the staves from `first` to the end, and redoing it makes the score
    // that long again.
    struct RedoStep {
        int first = 0;
        std::vector<Stave> staves;
        Place place;
        bool tail = false;
    };
    UserDialogs& m_ui;
    int m_depth;
    Place m_place;
    std::unique_ptr<UndoRing> m_ring;
    std::vector<RedoStep> m_redo;
    // Steps that added or deleted staves: the staves from `first` to the end as they were. The
    // ring holds a marker record for each (a copy of stave `first`), so the order of steps is
    // the ring's; `position` and `count` are the ring's just after the marker was written.
    struct TailStep {
        int first = 0;
        std::vector<Stave> staves;
        int position = 0;
        int count = 0;
    };
    std::vector<TailStep> m_tails;
};

} // namespace nv
