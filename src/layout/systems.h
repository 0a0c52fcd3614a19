// Editing the structure of a score: joins, braces and brackets between staves, staves and
// systems added and deleted, system ends, pagination, objects off the paper, the random tune.
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace nv {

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

// Page height of the music area in page units.
int MusicAreaHeight(const Score& score);
int MusicAreaWidth(const Score& score);

// Lays the systems out on pages from the top: a system keeps its distance to the system before it
// when both were on one page (systems on different pages, or of different `pageKey`s when given,
// are set 10 units apart), and goes to a new page when it would run off the music area or the
// stave before it forces a page break.
void Repaginate(Score& score, const std::vector<int>* pageKey = nullptr);

// A new stave after stave `after` (0: before stave 1), in the system of its neighbour, with the
// neighbour's lines, size, width and clef. The staves below move down. Answers the new stave.
int InsertStave(Score& score, int after, bool above);

// Deletes stave `s` (never the only one); a system's barlines move to its next stave when their
// stave goes. Answers false when refused.
bool DeleteStave(Score& score, int s);

// A new empty system of as many staves as the last one at the end of the score, each stave
// keeping the attributes and opening clef of the stave above it. Answers its first stave.
int AppendSystem(Score& score);

// Sets the left (or right) end of every stave of the system of `s` at x. Refused when a stave of
// the system has an object beyond x: answers that stave, else 0.
int SetSystemEnd(Score& score, int s, bool left, int x);

// Whether an object's anchor lies outside the music area.
bool OffPaper(const Score& score, int x, int y);

// Deletes the objects of staves first..last lying off the paper; answers how many went.
int DeleteOffPaperObjects(Score& score, int first, int last);

// Fills an empty stave with a random tune: clef, key signature, `length` quavers beamed in
// fours. Complexity 0..3 (Simple .. Hyper). `random(lo, hi)` draws an integer in lo..hi.
void RandomTune(Stave& stave, bool bass, int length, int complexity, const std::function<int(int, int)>& random);

} // namespace nv
