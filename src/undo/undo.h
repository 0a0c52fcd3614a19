// Undo: before an operation changes staves, whole-stave snapshots go into a ring of fixed-size
// records in a private temporary file; undoing reads the last one back, puts the stave in place
// and does the small follow-up its kind asks for.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace nv {

struct Score;
class UserDialogs;

// What a snapshot was saved for, and so what undoing it does after the stave is put back.
enum UndoKind : uint8_t {
    kUndoChange = 1,     // a change inside one stave: the stave is tidied again
    kUndoDeleted = 2,    // a stave about to be deleted: it is inserted again
    kUndoAdded = 3,      // staves about to be added after this one: they are deleted again
    kUndoMovedBelow = 4, // the stave below a vertical move: the staves after it move back
    kUndoTwoStaves = 5,  // a change of this stave and the next
    kUndoSeveral = 6,    // a change of several consecutive staves
    kUndoNoRedraw = 7,   // never saved: the caller needs no redraw
};

// Where the editor was when a snapshot was taken; undo goes back there.
struct UndoPlace {
    int stave = 1;
    int cursorX = 0;
};

struct UndoResult {
    bool undone = false; // something was restored
    bool redraw = false;
    UndoPlace place; // the stave to make current and the cursor position
};

// A read or write of the undo file failed; the operation in progress is abandoned.
class UndoFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class UndoRing {
public:
    // Fixed record layout: a 16-byte head, the stave image, an 8-byte tail.
    static constexpr size_t kHeadSize = 16;
    static constexpr size_t kTailSize = 8;
    static size_t recordSize();

    // `score` is the document whose staves are saved and restored; `ui` tells the user why
    // nothing could be undone.
    UndoRing(Score& score, UserDialogs& ui);
    ~UndoRing();
    UndoRing(const UndoRing&) = delete;
    UndoRing& operator=(const UndoRing&) = delete;

    // The number of records kept (the "Undo" setting); 0 switches undo off. Takes effect at the
    // next ResetUndo.
    void setDepth(int depth);
    int depth() const { return m_depth; }
    int count() const { return m_count; }
    int position() const { return m_position; }
    bool canUndo() const { return m_count > 0; }

    // Where the editor is: asked at every snapshot.
    void setPlaceSource(std::function<UndoPlace()> source) { m_place = std::move(source); }
    // Told whenever undo becomes available or unavailable (the window's Undo action).
    void setAvailabilityListener(std::function<void(bool)> listener) { m_listener = std::move(listener); }

    // A fresh, empty ring (for a new or newly loaded score). Throws UndoFileError when the
    // temporary file cannot be made.
    void ResetUndo();
    // Closes and removes the undo file.
    void CloseUndo();

    // Saves stave `stave` (0..Nstaves) with `kind`; kind 5 saves the stave below first.
    void SaveStave(int stave, int kind);
    // Saves staves last down to first + 1 as single changes, then `first` with `kind` heading a
    // group of all of them.
    void SaveStaveRange(int first, int last, int kind);
    // Kind 3: `n` staves are about to be added after `stave` (and the stave below will move);
    // kind 6: staves stave..stave + n - 1 are about to change; others: `stave` alone heads a
    // group of n.
    void SaveStaveGroup(int stave, int kind, int n);
    // Forgets the last n records (an operation that saved them was cancelled).
    void DropUndo(int n);
    UndoResult Undo();
    // The staves the step Undo would restore next, and whether each only changed in place
    // (no stave inserted, deleted or moved by it); false when there is no whole step.
    bool PeekStep(int& first, int& last, bool& inPlace) const;

private:
    struct Head {
        int32_t sequence = 0;
        uint16_t group = 1;
        uint8_t kind = kUndoChange;
        uint16_t stave = 0;
        uint16_t currentStave = 0;
        int16_t cursor = 0;
    };

    // Writes one record; on failure throws UndoFileError (the ring is left as it was).
    void write(int stave, int kind, int group);
    bool readHead(int position, Head& head) const;
    void readImage(int position) const;
    int stepBack(int position) const { return position == 0 ? m_depth - 1 : position - 1; }
    // Checks that the step the last record heads is whole, and answers how many records it has.
    int stepLength(bool& whole) const;
    void grow(int n);
    void notify();
    void restore(const Head& head);

    Score& m_score;
    UserDialogs& m_ui;
    std::function<UndoPlace()> m_place;
    std::function<void(bool)> m_listener;
    int m_fd = -1;
    int m_depth = 100;
    int m_nextDepth = 100;
    int m_position = 0;
    int m_count = 0;
    bool m_lastAvailable = false;
    unsigned char* m_buffer = nullptr; // one record
};

} // namespace nv
