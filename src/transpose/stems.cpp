/*
 * Sets the stem direction of every stemmed note on one stave. A union-find joins the notes of each
 * chord (consecutive objects at one X) and each note with its beam partner on the same stave. The
 * pitch furthest from the centre line in each group then sets one direction for the whole group.
 * Finally, GatherChordBeams runs for each chord position in both of its modes.
 */
#include "transpose/stems.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <vector>

#include "model/stave.h"
#include "model/tidy.h"

namespace nv {

namespace {

// Path halving: each step points k at its grandparent, which keeps later lookups short.
int findRoot(std::vector<int>& parent, int k) {
    while (parent[static_cast<size_t>(k)] != k) {
        parent[static_cast<size_t>(k)] = parent[static_cast<size_t>(parent[static_cast<size_t>(k)])];
        k = parent[static_cast<size_t>(k)];
    }
    return k;
}

bool stemmed(const ScoreObject& o) {
    // A Stem value of 2 marks a stemless note, which takes no part in grouping.
    return o.isNote() && o.note.Stem != 2;
}

} // namespace

void AdjustStems(StaveTable& staves, int s) {
    Stave& st = staves[s];
    // Objects are numbered from 1; the cap keeps every index inside the kSlots-long vectors.
    const int n = std::min<int>(st.Nobjec, kSlots - 1);
    std::vector<int> parent(kSlots);
    std::iota(parent.begin(), parent.end(), 0);
    auto join = [&](int a, int b) { parent[static_cast<size_t>(findRoot(parent, a))] = findRoot(parent, b); };
    for (int k = 1; k <= n; ++k) {
        const ScoreObject& o = st.Objects[k];
        if (!stemmed(o)) continue;
        // A beam partner on this stave shares the direction; one on another stave does not bind it.
        const int on = o.note.BeamOn;
        if (on >= 1 && on <= n && !o.note.BeamOnUp && !o.note.BeamOnDown && stemmed(st.Objects[on]))
            join(k, on);
        // Only objects directly following k at the same X are joined, so the notes of a chord must
        // be adjacent in the object list.
        for (int j = k + 1; j <= n && st.Objects[j].X == o.X; ++j)
            if (stemmed(st.Objects[j])) join(k, j);
    }
    // The furthest note from the centre line of each group decides.
    std::vector<int> furthest(kSlots, 0);
    std::vector<bool> seen(kSlots, false);
    for (int k = 1; k <= n; ++k) {
        if (!stemmed(st.Objects[k])) continue;
        const size_t r = static_cast<size_t>(findRoot(parent, k));
        const int p = st.Objects[k].note.Pitch;
        // On a tie in distance the positive pitch wins: with pitches -3 and 3 in one group, 3
        // decides.
        if (!seen[r] || std::abs(p) > std::abs(furthest[r]) ||
            (std::abs(p) == std::abs(furthest[r]) && p > 0)) {
            furthest[r] = p;
            seen[r] = true;
        }
    }
    std::vector<int> chordX;
    for (int k = 1; k <= n; ++k) {
        ScoreObject& o = st.Objects[k];
        if (!stemmed(o)) continue;
        // A furthest pitch of 0 or more gives Stem 1 and a negative one gives Stem 0; every note
        // of a group gets the same value.
        o.note.Stem = furthest[static_cast<size_t>(findRoot(parent, k))] >= 0 ? 1 : 0;
        // Only a change from the previous stemmed note's X adds an entry, so a chord is gathered
        // once.
        if (chordX.empty() || chordX.back() != o.X) chordX.push_back(o.X);
    }
    for (int x : chordX) {
        GatherChordBeams(staves, s, x, 0);
        GatherChordBeams(staves, s, x, 1);
    }
}

} // namespace nv
