// Tracks and programs: one track per stave of the first system, a second for a stems-down voice
// with an instrument of its own; under a temperament, one track per pitch class. The staves of one
// instrument are known.
#include <algorithm>
#include <string>

#include "model/score.h"
#include "playback/perform_work.h"

namespace nv {

void PerformWork::allocateTracks() {
    TrackSetup& t = out.tracks;
    const int top = systemFirst(first);
    const int bottom = systemLast(first);
    t.programs.fill(0);
    t.table.assign(static_cast<size_t>(2 * (bottom - top + 1) + 1), 0);
    if (temperament != 0) {
        // One instrument on twelve pitch-class tracks; signatures stay on the conductor track.
        t.count = 13;
        for (int k = 2; k <= t.count; ++k)
            t.programs[static_cast<size_t>(k)] = static_cast<uint8_t>(std::max(instrument, 1));
        return;
    }
    int counter = 1;
    for (int s = top; s <= bottom; ++s) {
        const PlayStave& st = *stave(s);
        auto k = static_cast<size_t>(s - top + 1);
        counter = std::min(counter + 1, kMaxTracks);
        t.table[2 * k - 1] = t.table[2 * k] = static_cast<uint8_t>(counter);
        t.programs[static_cast<size_t>(counter)] = st.InstrumentUp;
        if (st.TwoParts && st.InstrumentDown != st.InstrumentUp) {
            counter = std::min(counter + 1, kMaxTracks);
            t.table[2 * k] = static_cast<uint8_t>(counter);
            t.programs[static_cast<size_t>(counter)] = st.InstrumentDown;
        }
    }
    t.count = counter;
    // The staves of one instrument: braced to the stave above, with no name of their own (or the
    // first one's), the same transposition and the same program, as a part of several staves is
    // written (and read back) in MusicXML. A piano's hands sound on one keyboard.
    t.instrumentOf.fill(0);
    int head = top; // the first stave of the instrument being followed
    for (int s = top + 1; s <= bottom; ++s) {
        const Stave& above = score.staves[stave(s - 1)->index];
        const Stave& here = score.staves[stave(s)->index];
        const PlayStave& a = *stave(head);
        const PlayStave& b = *stave(s);
        const std::string name = here.StaveName.str();
        if (!above.BraceNext || (!name.empty() && name != score.staves[a.index].StaveName.str()) ||
            a.Transpose != b.Transpose || a.InstrumentUp != b.InstrumentUp) {
            head = s;
            continue;
        }
        const uint8_t from = t.table[static_cast<size_t>(2 * (head - top + 1) - 1)];
        const uint8_t to = t.table[static_cast<size_t>(2 * (s - top + 1) - 1)];
        if (from != to) t.instrumentOf[to] = t.instrumentOf[from] ? t.instrumentOf[from] : from;
    }
    for (int k = 2; k <= t.count; ++k) {
        uint8_t& p = t.programs[static_cast<size_t>(k)];
        if (instrument != 0)
            p = static_cast<uint8_t>(instrument);
        else if (p == 0)
            p = static_cast<uint8_t>(defaultInstrument);
    }
}

} // namespace nv
