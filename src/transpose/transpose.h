// Transposition: moving the notes of a stave, of the whole score, or of one stave position in
// every system by semitones, one step at a time through the neighbouring keys, so that key
// signatures, accidentals and chord names are respelt as a musician would write them; and
// changing every clef of those staves without changing what the notes sound.
#pragma once

#include <string>

namespace nv {

class GlyphMetrics;
struct Score;
struct Stave;
class UserDialogs;

enum class TransposeExtent { Stave = 0, Score = 1, Position = 2 };

// Clef kinds the clef change can ask for (the first data byte of a Clef).
constexpr int kNoClefChange = -1;

struct TransposeSetup {
    int distance = 0; // semitones, -24..24; negative is down
    TransposeExtent extent = TransposeExtent::Stave;
    int clef = kNoClefChange; // or Treble, Bass, Alto, Tenor
    bool adjustStems = false;
    bool respace = true;
    int currentStave = 1;
};

// What the operation needs from the editor around it.
class TransposeHooks {
public:
    virtual ~TransposeHooks() = default;
    // Records staves first..last so that the transposition can be undone as one step.
    // Refusals come before this is called, so a refused transposition leaves no record.
    virtual void saveStaves(int first, int last) {}
};

enum class TransposeResult {
    Changed,     // the score was changed ("Yes")
    NothingToDo, // refused before asking anything; the dialog stays open
    Unchanged,   // cancelled or refused; the score is as it was
};

// The whole operation: checks, the confirmation, the undo record, the semitone steps or the
// octave move, the clef change, stems, respacing. Messages and questions go to `ui`; the staves
// changed are measured again with `metrics`.
TransposeResult DoTranspose(Score& score, const TransposeSetup& setup, UserDialogs& ui, TransposeHooks& hooks,
                            const GlyphMetrics& metrics);

// The confirmation text for a setup.
std::string TransposeConfirmation(const TransposeSetup& setup);

// Whether the extent "this stave in every system" can be used: every system has as many staves
// as the first. When it cannot, says why and answers false (the dialog goes back to "current
// stave").
bool CheckTransposeCombination(const Score& score, const TransposeSetup& setup, UserDialogs& ui);

// The key one semitone up (dir +1) or down (dir -1) from `key` (sharps; flats negative).
int NeighbourKey(int key, int dir);

// Chord names in a text moved one semitone: every capital A..G is a root, perhaps followed by
// the sharp (27) or flat (29) sign. The result keeps at most `maxLength` characters.
std::string TransposeChordText(const std::string& text, int dir, size_t maxLength = 10);

// The stave-step offset of a clef kind for the clef change: a note keeps its sound when its
// position moves by ClefStepOffset(new) - ClefStepOffset(old). 0 for the neutral clef.
int ClefStepOffset(int clefKind);

// The semitone-step walk over one stave, in place, with letter shift per the stave's keys.
// Reports accidentals that cannot be raised or lowered further through `onDoubleError`
// (letter, kind). Used by DoTranspose; exposed for tests and the benchmark.
struct StepReport {
    int doubleErrors = 0;
    char firstLetter = 0;
    int firstKind = 0;
};
void TransposeStaveStep(Stave& stave, int dir, StepReport& report);
void OctaveStave(Stave& stave, int dir);
// Changes every clef of the stave to `kind`; a later clef already of that kind is removed.
void ChangeClefs(Stave& stave, int kind, bool removeOctaveMarks);

} // namespace nv
