// Editing the structure of a score: joins, braces and brackets between staves and the barlines
// that move with them, replicated attributes, objects off the paper, the random tune. Adding and
// deleting staves and systems, system ends and pagination are in layout/pagination.h.
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "model/extent.h"

namespace nv {

class LayoutHooks;
class UserDialogs;
struct Score;
struct Stave;
class StaveTable;

// How far apart two barlines may stand and still count as one when barlines are copied.
constexpr int kBarlineCoincidence = 4;

// Copies the barlines of stave `from` to stave `to` where `to` has none within 4 units and room
// is left; the copies take `to`'s centre line. Answers how many were copied.
int CopyBarlines(StaveTable& staves, int from, int to);

// Joins stave `s` to the next stave or separates it, moving the system's barlines: on joining the
// lower system's barlines go to the first stave of the joined system, on separating the lower
// part takes a copy of them. Answers the range of staves that changed.
struct StaveRange {
    int first = 0;
    int last = 0;
};
StaveRange JoinRange(const StaveTable& staves, int s);
void ChangeJoin(StaveTable& staves, int s, bool join);

// The menu's Separate: the join change plus the brace and bracket flags that go with it.
void SeparateFromBelow(StaveTable& staves, int s);

// Makes the bracket group around stave `s` consistent.
void FixBracketGroup(StaveTable& staves, int s);

// Copies stave `s`'s binding flags, transposition, instrument, bar-number flag and name to the
// stave at the same position of every later system of the same size. Answers how many staves
// received them.
int ReplicateAttributes(StaveTable& staves, int s);

// The staves of later systems ReplicateAttributes would change.
StaveRange ReplicateRange(const StaveTable& staves, int s);

// Moving a bar between neighbouring systems of the same size. The last bar of a system is the
// music after its last barline but one, up to its closing barline (the last barline with no note
// after it); it goes to the start of the next system, whose music moves right to make room. The
// first bar of a system is its music up to its first barline after a note; it goes to the end of
// the previous system, which must end with a closing barline. Links within the bar move with it,
// ties across the cut become ties across the system break, other links are cut. Both systems are
// then justified. Refusals are told to the user and change nothing; `hooks` receives one snapshot
// of both systems before anything changes.
bool CanMoveLastBarDown(const StaveTable& staves, int s);
bool CanMoveFirstBarUp(const StaveTable& staves, int s);
bool MoveLastBarDown(Score& score, int s, UserDialogs& ui, LayoutHooks& hooks, const GlyphMetrics& metrics);
bool MoveFirstBarUp(Score& score, int s, UserDialogs& ui, LayoutHooks& hooks, const GlyphMetrics& metrics);

// Whether an object's anchor lies outside the music area.
bool OffPaper(const Score& score, int x, int y);

// Deletes the objects of staves first..last lying off the paper; answers how many went.
int DeleteOffPaperObjects(Score& score, int first, int last);

// Fills an empty stave with a random tune: clef, key signature, `length` quavers beamed in
// fours. Complexity 0..3 (Simple .. Hyper). `random(lo, hi)` draws an integer in lo..hi.
void RandomTune(Stave& stave, bool bass, int length, int complexity,
                const std::function<int(int, int)>& random);

} // namespace nv
