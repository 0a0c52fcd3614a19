// The score window's undo history kept in the undo ring's temporary file.
#pragma once

#include <memory>

#include "editcore/ports.h"

namespace nv {

class UndoRing;
class UserDialogs;

class RingUndo : public edit::UndoPort {
public:
    // `depth` is the "Undo" setting: how many snapshots are kept (0: none).
    RingUndo(UserDialogs& ui, int depth);
    ~RingUndo() override;

    void reset(Score& score) override;
    void saveStaves(const Score& score, int first, int last, Place place) override;
    bool canUndo() const override;
    std::optional<Place> undo(Score& score, UserDialogs& ui) override;

private:
    UserDialogs& m_ui;
    int m_depth;
    Place m_place;
    std::unique_ptr<UndoRing> m_ring;
};

} // namespace nv
