// Repeats: the structure check and the walk that unfolds repeats and first- and second-time bars
// into MIDI events.
#pragma once

#include <stdexcept>
#include <vector>

#include "model/object.h"
#include "playback/perform.h"

namespace nv {

struct Score;

// An inconsistent repeat structure; `message` is the number of the text naming it and `stave` the
// first stave of the system where it was found.
class Ebadrepeats : public std::runtime_error {
public:
    Ebadrepeats(int message, int stave);
    int message;
    int stave;
};

// Walks the first stave of every system; throws Ebadrepeats when the repeat signs and the first-
// and second-time brackets do not fit together.
void CheckRepeatStructure(const Score& score);

// Whether a line object's data describe a first- or second-time bracket.
bool IsVoltaLine(const LineData& line);

// The performance walk over items sorted for it (SortForWalk): emits notes and signatures with
// repeats unfolded. Notes outside 0..127 are left out; answers how many were.
int WalkPerformance(const std::vector<PerformanceItem>& items, const std::vector<TremoloNotes>& tremolos,
                    const TrackSetup& tracks, bool withRepeats, int volume, bool temperament,
                    double startOffset, std::vector<MidiEvent>& events, std::vector<PlayCue>* cues = nullptr);

// Orders items for the walk: by key; at one key markers first (a repeat end before the others),
// then by part and stem; otherwise as they were.
void SortForWalk(std::vector<PerformanceItem>& items);

// Sorts by tick, then track, then kind (a note off before a signature before a note on). With a
// temperament every note first moves to the track of its pitch class.
void SortMidiEvents(std::vector<MidiEvent>& events, bool temperament);

} // namespace nv
