// Repeats: the structure check and the walk that unfolds repeats and first- and second-time bars
// into MIDI events.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "model/object.h"
#include "playback/perform.h"

namespace nv {

struct Score;
struct Stave;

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

// The passes a first- or second-time bracket (the line object at `slot` of `stave`) is played
// on, read from the number written at its start ("1.", "2", "1,3", "1-3"): bit p for pass p
// (1..15); 0 when it has no such number, and the bracket then takes its place in the order of
// the brackets before it.
uint16_t VoltaPasses(const Stave& stave, int slot);

// The text that numbers the bracket at `slot` (the first piece of a number by its start), 0 when
// it has none; and the bracket a text at `slot` numbers, 0 when it numbers none. The two are one
// ending: they move and go together.
int VoltaLabel(const Stave& stave, int slot);
int VoltaOfLabel(const Stave& stave, int slot);

// The passes a bracket's number names, as above; 0 for anything else ("last time", "1.2").
uint16_t PassesNamed(std::string_view label);

// The performance walk over items sorted for it (SortForWalk): emits notes and signatures with
// repeats unfolded. Notes outside 0..127 are left out; answers how many were.
int WalkPerformance(const std::vector<PerformanceItem>& items, const std::vector<TremoloNotes>& tremolos,
                    const TrackSetup& tracks, bool withRepeats, int volume, bool temperament,
                    double startOffset, std::vector<MidiEvent>& events, std::vector<PlayCue>* cues = nullptr);

// Orders items for the walk: by key; at one key markers first (a repeat end before the others),
// then by part and stem; otherwise as they were.
void SortForWalk(std::vector<PerformanceItem>& items);

// Sorts by tick, then track, then kind (a note off before a signature before a note on). With a
// temperament every note first moves to the track of its pitch class. A key struck while it sounds
// on its track, or on another track of the same instrument (`tracks`), is not struck again.
void SortMidiEvents(std::vector<MidiEvent>& events, bool temperament, const TrackSetup* tracks = nullptr);

} // namespace nv
