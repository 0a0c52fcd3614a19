/*
 * Switches a score to bagpipe notation and sound, or back again. FromBoxes turns the dialog's
 * boxes into a PipeSetup and decides on removal when no box but the tuning is ticked.
 * SetUpPipeMusic then writes the header's temperament and pipe flag and walks every stave and
 * every note on it.
 */
#include "playback/pipe_music.h"

#include <algorithm>

#include "model/score.h"

namespace nv {

PipeSetup PipeSetup::FromBoxes(bool graceStemsUp, bool graceThreeBeams, bool mainStemsDown, bool impliedKey,
                               bool bagpipeSound, bool tuning, bool transposeUp) {
    PipeSetup s;
    s.graceStemsUp = graceStemsUp;
    s.graceThreeBeams = graceThreeBeams;
    s.mainStemsDown = mainStemsDown;
    s.impliedKey = impliedKey;
    s.bagpipeSound = bagpipeSound;
    s.tuning = tuning;
    s.transposeUp = transposeUp;
    s.removeAll =
        !(graceStemsUp || graceThreeBeams || mainStemsDown || impliedKey || bagpipeSound || transposeUp);
    return s;
}

void SetUpPipeMusic(Score& score, const PipeSetup& setup) {
    if (setup.tuning) score.header.Temperament = kBagpipeTemperament;
    // This comes after the tuning line so that removal wins: with only the tuning ticked, the
    // temperament still ends at 0.
    if (setup.removeAll) score.header.Temperament = 0;
    score.header.PipeMusic = !setup.removeAll;
    StaveTable& staves = score.staves;
    for (int s = 1; s <= staves.Nstaves(); ++s) {
        Stave& st = staves[s];
        if (setup.transposeUp) st.Transpose = 1;
        if (setup.bagpipeSound) st.InstrumentUp = st.InstrumentDown = kBagpipe;
        if (setup.impliedKey) st.ImpliedKey = 2;
        if (setup.removeAll) {
            st.Transpose = 0;
            st.InstrumentUp = st.InstrumentDown = 0;
            st.ImpliedKey = 0;
        }
        // The walk is capped at kSlots − 1, so a stave whose count exceeds the slot table is not
        // read past its end.
        for (int k = 1; k <= std::min<int>(st.Nobjec, kSlots - 1); ++k) {
            ScoreObject& o = st.Objects[k];
            if (!o.isNote()) continue;
            NoteData& n = o.note;
            // Size 1 notes take the grace settings and size 0 notes the main ones; notes of any
            // other size are left as they are.
            if (n.Size == 1) {
                if (setup.graceStemsUp) n.Stem = 0;
                if (setup.graceThreeBeams) n.Duration = 6;
            } else if (n.Size == 0 && setup.mainStemsDown) {
                n.Stem = 1;
            }
        }
    }
}

} // namespace nv
