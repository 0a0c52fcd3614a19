// Bagpipe scores: the set-up that switches a score to pipe notation and pipe sound, and back.
#pragma once

namespace nv {

struct Score;

struct PipeSetup {
    bool graceStemsUp = true;
    bool graceThreeBeams = true;
    bool mainStemsDown = true;
    bool removeAll = false; // undo the pipe settings of the staves (and the tuning)
    bool tuning = true;     // the Highland bagpipe temperament
    bool bagpipeSound = true;
    bool transposeUp = true;
    bool impliedKey = true; // notes sound with F sharp and C sharp where no key signature says otherwise

    // The set-up the dialog's boxes ask for: every box but the tuning unticked removes it all.
    static PipeSetup FromBoxes(bool graceStemsUp, bool graceThreeBeams, bool mainStemsDown, bool impliedKey,
                               bool bagpipeSound, bool tuning, bool transposeUp);
};

constexpr int kBagpipe = 110;
constexpr int kBagpipeTemperament = 4;

// Applies the set-up to every stave and note of the score and sets the score's temperament and
// pipe-music flag. The caller keeps the undo snapshot and redraws.
void SetUpPipeMusic(Score& score, const PipeSetup& setup);

} // namespace nv
