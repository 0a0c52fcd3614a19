/*
 * Plans and applies the alignment of note columns across a run of staves. CollectAlignEntries
 * picks the notes and rests that may move. GroupAlignEntries sorts and chains them, yielding only
 * moves that change an x. PlanNoteColumns joins the two and refuses a set larger than
 * kAlignListSize without grouping it. AlignNoteColumns writes the planned x values into the score,
 * so only it changes the score.
 */
#include "editcore/inspect/align.h"

#include <algorithm>
#include <tuple>

#include "model/score.h"

namespace nv::editcore {

// Floors the quotient so the remainder lies in 0..count-1 even for negative sums, then compares 2r
// with count. Example: 7/2 gives q 3, r 1, a tie with odd q, so 4; -5/2 floors to q -3, r 1, a tie
// with odd q, so -2. A count of zero or less answers 0.
int RoundedMeanHalfEven(int64_t sum, int64_t count) {
    if (count <= 0) return 0;
    int64_t q = sum / count;
    int64_t r = sum % count;
    if (r < 0) { // floor division for negative sums
        q -= 1;
        r += count;
    }
    if (2 * r > count || (2 * r == count && (q & 1) != 0)) ++q;
    return static_cast<int>(q);
}

std::vector<AlignEntry> CollectAlignEntries(const Score& score, int first, int last, bool small) {
    std::vector<AlignEntry> entries;
    first = std::max(first, 1);
    last = std::min(last, score.Nstaves());
    for (int s = first; s <= last; ++s) {
        const Stave& st = score.staves[s];
        for (int k = 1; k <= st.Nobjec && k < kSlots; ++k) {
            const ScoreObject& o = st.Objects[k];
            if (o.Type != ObjectType::Note) continue;
            if (o.note.Rest && o.note.Duration == 1) continue; // a whole-bar rest stays centred
            if (!small && o.note.Size == 1) continue;
            entries.push_back({static_cast<uint16_t>(s), static_cast<uint8_t>(k), o.X});
        }
    }
    return entries;
}

std::vector<AlignMove> GroupAlignEntries(std::vector<AlignEntry> entries, int proximity, bool average) {
    std::vector<AlignMove> moves;
    if (entries.size() < 2) return moves;
    std::sort(entries.begin(), entries.end(), [](const AlignEntry& a, const AlignEntry& b) {
        return std::tie(a.x, a.stave, a.slot) < std::tie(b.x, b.stave, b.slot);
    });
    size_t start = 0;
    auto finish = [&](size_t end) {
        if (end - start < 2) return;
        int64_t sum = 0;
        for (size_t i = start; i < end; ++i) sum += entries[i].x;
        int target = average ? RoundedMeanHalfEven(sum, static_cast<int64_t>(end - start)) : entries[start].x;
        for (size_t i = start; i < end; ++i)
            if (entries[i].x != target) moves.push_back({entries[i].stave, entries[i].slot, target});
    };
    for (size_t i = 1; i < entries.size(); ++i) {
        // Only the gap to the left neighbour is tested, so a chain can spread wider than
        // proximity: with proximity 5, x 100, 103, 107 form one group (mean 103) and 120 starts
        // another.
        if (entries[i].x - entries[i - 1].x > proximity) {
            finish(i);
            start = i;
        }
    }
    finish(entries.size());
    return moves;
}

AlignPlan PlanNoteColumns(const Score& score, int first, int last, int proximity, bool small, bool average) {
    AlignPlan plan;
    std::vector<AlignEntry> entries = CollectAlignEntries(score, first, last, small);
    if (entries.size() > static_cast<size_t>(kAlignListSize)) {
        plan.tooMany = true;
        return plan;
    }
    plan.moves = GroupAlignEntries(std::move(entries), proximity, average);
    return plan;
}

AlignPlan AlignNoteColumns(Score& score, int first, int last, int proximity, bool small, bool average) {
    AlignPlan plan = PlanNoteColumns(score, first, last, proximity, small, average);
    for (const AlignMove& m : plan.moves) score.staves[m.stave].Objects[m.slot].X = static_cast<int16_t>(m.x);
    return plan;
}

} // namespace nv::editcore
