// The note alignment tool: notes that sound together are moved to one x. The notes of a set of
// staves are sorted by x and chained: a note within the proximity of its left neighbour joins
// that neighbour's group. Each group then stands at its average x (halves to the even
// neighbour) or at its leftmost note.
#pragma once

#include <cstdint>
#include <vector>

namespace nv {
struct Score;
}

namespace nv::editcore {

// The work list holds at most this many notes; a larger set is refused whole.
constexpr int kAlignListSize = 2000;

// What the "Note Alignment Tool" dialog chooses.
struct AlignRequest {
    enum class Extent { Stave, System, Score };
    Extent extent = Extent::Score;
    int proximity = 5;   // page units, 1..20
    bool average = true; // else the leftmost note of each group
    bool grace = false;  // small notes are aligned too
};

struct AlignEntry {
    uint16_t stave = 0;
    uint8_t slot = 0;
    int32_t x = 0;
    bool operator==(const AlignEntry&) const = default;
};

// A move the alignment makes: the object at (stave, slot) goes to x.
struct AlignMove {
    int stave = 0;
    int slot = 0;
    int x = 0;
    bool operator==(const AlignMove&) const = default;
};

struct AlignPlan {
    std::vector<AlignMove> moves;
    bool tooMany = false; // more than kAlignListSize notes: nothing is moved
};

// The notes and rests of staves first..last that alignment moves: semibreve rests never, small
// notes only when `small`.
std::vector<AlignEntry> CollectAlignEntries(const Score& score, int first, int last, bool small);

// Sorts the entries (x, stave, slot) and answers the moves that put each chain on its target.
std::vector<AlignMove> GroupAlignEntries(std::vector<AlignEntry> entries, int proximity, bool average);

// The whole of AlignNoteColumns without changing the score.
AlignPlan PlanNoteColumns(const Score& score, int first, int last, int proximity, bool small, bool average);

// Aligns the notes of staves first..last as one set; answers the plan that was applied (empty
// when it was refused as too large).
AlignPlan AlignNoteColumns(Score& score, int first, int last, int proximity, bool small, bool average);

// The mean of `values` rounded to the nearest integer, halves to the even neighbour.
int RoundedMeanHalfEven(int64_t sum, int64_t count);

} // namespace nv::editcore
