/*
 * Counts engraving features in a built Score by walking each stave's objects from slot 1 to
 * Nobjec, never past kSlots - 1. Beam groups are followed through their BeamOn links, and stems
 * are judged as ResolveStem would set them. Ties are checked through their TieRight and TieLeft
 * pair, and tuplet digits are paired by nearness.
 */
#include "support/engraving_checks.h"

#include <algorithm>
#include <cstdlib>
#include <set>

namespace nv::test {

namespace {

// Resolves a copy, because ResolveStem changes the note it is given and the score must stay as it
// is.
int stemOf(const NoteData& n) {
    NoteData c = n;
    ResolveStem(c);
    return c.Stem;
}

} // namespace

int CloseKnees(const Score& score) {
    int count = 0;
    for (int s = 1; s <= score.Nstaves(); ++s) {
        const Stave& st = score.staves[s];
        const int last = std::min<int>(st.Nobjec, kSlots - 1);
        for (int k = 1; k <= last; ++k) {
            const ScoreObject& o = st.Objects[k];
            // A group is counted from its first note: one of Duration 4 or more that beams on to
            // another note but is not beamed from one.
            if (!o.isNote() || o.note.BeamBack || !o.note.BeamOn || o.note.Duration < 4) continue;
            // The columns of the group, then every note standing in them.
            std::set<int> xs;
            std::set<int> seen;
            bool local = true;
            // Follows BeamOn links. The seen set ends a loop of links, and the bounds and isNote
            // checks end the walk at a bad slot.
            for (int j = k; j >= 1 && j <= last && st.Objects[j].isNote() && seen.insert(j).second;
                 j = st.Objects[j].note.BeamOn) {
                xs.insert(st.Objects[j].X);
                local = local && !(st.Objects[j].note.BeamOnUp || st.Objects[j].note.BeamOnDown);
            }
            // Groups whose notes carry BeamOnUp or BeamOnDown, and groups standing in a single
            // column, are not counted.
            if (!local || xs.size() < 2) continue;
            int highestUp = -1000, lowestDown = 1000;
            for (int j = 1; j <= last; ++j) {
                const ScoreObject& q = st.Objects[j];
                if (!q.isNote() || !xs.count(q.X)) continue;
                const int stem = stemOf(q.note);
                if (stem == 0) highestUp = std::max<int>(highestUp, q.note.Pitch);
                if (stem == 1) lowestDown = std::min<int>(lowestDown, q.note.Pitch);
            }
            // A group counts when both stem directions occur in its columns and the lowest stem-1
            // pitch minus the highest stem-0 pitch is under 6. For example, 7 - 2 = 5 counts.
            if (highestUp > -1000 && lowestDown < 1000 && lowestDown - highestUp < 6) ++count;
        }
    }
    return count;
}

int SlurLinks(const Score& score) {
    int count = 0;
    for (int s = 1; s <= score.Nstaves(); ++s) {
        const Stave& st = score.staves[s];
        const int last = std::min<int>(st.Nobjec, kSlots - 1);
        for (int k = 1; k <= last; ++k) {
            const ScoreObject& o = st.Objects[k];
            const int to = o.note.TieRight;
            // A tie to a note of another pitch, with that note's TieLeft pointing back, is a slur.
            // Ties between equal pitches are not counted.
            if (o.isNote() && to >= 1 && to <= last && st.Objects[to].isNote() &&
                st.Objects[to].note.Pitch != o.note.Pitch && st.Objects[to].note.TieLeft == k)
                ++count;
        }
    }
    return count;
}

int TupletNumbers(const Score& score) {
    int count = 0;
    for (int s = 1; s <= score.Nstaves(); ++s) {
        const Stave& st = score.staves[s];
        const int last = std::min<int>(st.Nobjec, kSlots - 1);
        auto digit = [&](int k) {
            const ScoreObject& o = st.Objects[k];
            return o.Type == ObjectType::Tilde && o.Glyph >= 169 && o.Glyph <= 178;
        };
        for (int k = 1; k <= last; ++k) {
            if (!digit(k)) continue;
            // The second digit of a number follows the first in the next slot, close beside it.
            const bool second = k > 1 && digit(k - 1) &&
                                std::abs(st.Objects[k].X - st.Objects[k - 1].X) < 14 &&
                                std::abs(st.Objects[k].Y - st.Objects[k - 1].Y) < 6;
            if (!second) ++count;
        }
    }
    return count;
}

} // namespace nv::test
