/*
 * Chooses stem directions for a stave's notes whose Stem is 3. It first finds the lowest and
 * highest pitch of those notes at each x, then widens that span across any beam group confined to
 * the stave. From the combined span it picks 0 or 1, writes that into each such note's Stem, and
 * clears Validated. Finally it calls GatherChordBeams with both 0 and 1 for every x that was set.
 * After a run, those notes no longer have Stem 3, so running it again changes nothing.
 */
#include "model/stems.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "model/stave.h"
#include "model/tidy.h"

namespace nv {

int StemAwayFrom(int lowest, int highest) {
    // 1 when the pitches balance at or above 0; for example, lowest -4 and highest 6 give 2, which
    // yields 1.
    return lowest + highest >= 0 ? 1 : 0;
}

void SetAutomaticStems(StaveTable& staves, int stave) {
    if (stave < 1 || stave > staves.Nstaves()) return;
    Stave& st = staves[stave];
    const int last = std::min<int>(st.Nobjec, kSlots - 1);
    auto automatic = [&](int k) {
        const ScoreObject& o = st.Objects[k];
        return o.isNote() && o.note.Stem == 3;
    };
    // The span of each chord of automatic stems, by x.
    std::map<int, std::pair<int, int>> span;
    for (int k = 1; k <= last; ++k) {
        if (!automatic(k)) continue;
        const ScoreObject& o = st.Objects[k];
        // Notes sharing an x are treated as one chord; their span is the smallest and largest
        // pitch among them.
        auto [it, fresh] = span.try_emplace(int(o.X), o.note.Pitch, o.note.Pitch);
        if (!fresh)
            it->second = {std::min<int>(it->second.first, o.note.Pitch),
                          std::max<int>(it->second.second, o.note.Pitch)};
    }
    if (span.empty()) return;
    std::map<int, int> direction;
    for (const auto& [x, p] : span) direction[x] = StemAwayFrom(p.first, p.second);

    // Beam groups of this stave: the chords a group joins share the span of them all. A link is
    // held by one note of each chord, so the walk goes from note to note along the links.
    auto valid = [&](int k) { return k >= 1 && k <= last && st.Objects[k].isNote(); };
    std::set<int> seen;
    for (int k = 1; k <= last; ++k) {
        const NoteData& n = st.Objects[k].note;
        if (!st.Objects[k].isNote() || seen.count(k) || !(n.BeamOn || n.BeamBack)) continue;
        // Back to the first note, then on to the last.
        int first = k;
        std::set<int> back{k};
        bool local = true;
        // The back set stops a looping BeamBack chain, and the walk also stops at a link flagged
        // up or down or one that names no note. Only the up or down flags mark the group as not
        // local.
        for (;;) {
            const NoteData& d = st.Objects[first].note;
            if (!d.BeamBack) break;
            if (d.BeamBackUp || d.BeamBackDown || !valid(d.BeamBack)) {
                local = local && !(d.BeamBackUp || d.BeamBackDown);
                break;
            }
            if (!back.insert(d.BeamBack).second) break;
            first = d.BeamBack;
        }
        std::vector<int> group;
        // Each note joins only one group through `seen`. A BeamOn of 0, a link to a note already
        // seen, or a link flagged up or down ends the walk, and those flags make the group not
        // local.
        for (int j = first; valid(j) && !seen.count(j);) {
            seen.insert(j);
            group.push_back(j);
            const NoteData& d = st.Objects[j].note;
            if (d.BeamOnUp || d.BeamOnDown) {
                local = false;
                break;
            }
            j = d.BeamOn;
        }
        if (!local || group.size() < 2) continue;
        // Starts outside any byte pitch, so the first matching chord sets both ends; `any` guards
        // groups with no Stem-3 chord.
        int lo = 127, hi = -128;
        bool any = false;
        for (int j : group) {
            auto it = span.find(st.Objects[j].X);
            if (it == span.end()) continue;
            lo = std::min(lo, it->second.first);
            hi = std::max(hi, it->second.second);
            any = true;
        }
        if (!any) continue;
        for (int j : group)
            if (span.count(st.Objects[j].X)) direction[st.Objects[j].X] = StemAwayFrom(lo, hi);
    }

    for (int k = 1; k <= last; ++k) {
        if (!automatic(k)) continue;
        ScoreObject& o = st.Objects[k];
        o.note.Stem = static_cast<uint8_t>(direction[o.X]);
        o.note.Validated = 0;
    }
    for (const auto& [x, d] : direction) {
        GatherChordBeams(staves, stave, x, 0);
        GatherChordBeams(staves, stave, x, 1);
    }
}

} // namespace nv
