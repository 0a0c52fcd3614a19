/*
 * Works out where each note of a chord is drawn: its head, both stem ends, its dot and a sideways
 * shift for seconds. ComputeChord takes every note object of a stave at one X and gives each a
 * stem from StemXOffset and StemLength. It then settles seconds, one dot column and one stem per
 * direction, asking IsBeamDrawn which directions are beamed. StoreLayout writes a result into the
 * note and marks it validated, and LayoutOf returns that stored copy while the flag is set,
 * otherwise computing one without storing it.
 */
#include "render/chord_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>

#include "model/stave.h"
#include "model/tidy.h"

namespace nv::render {

namespace {

constexpr int kHalf = 4; // half a normal line space: one pitch step
constexpr int kSpace = 8;
constexpr int kSecondShift = 9; // a head beside the stem: its width less the stem

// 0 is up, 1 down, 2 no stem; a stored value above 2 is settled by pitch, with pitch 0 and higher
// taking a down stem.
int Stem(const NoteData& n) {
    if (n.Stem <= 2) return n.Stem;
    return n.Pitch >= 0 ? 1 : 0; // automatic, should it survive loading
}

int LastSlot(const Stave& st) {
    return std::min<int>(st.Nobjec, kSlots - 1);
}

bool IsNoteAt(const StaveTable& staves, int stave, int slot) {
    if (stave < 1 || stave > staves.Nstaves()) return false;
    const Stave& st = staves[stave];
    return slot >= 1 && slot <= LastSlot(st) && st.Objects[slot].isNote();
}

// The x offset on a small stave: 5/8 of it, towards the head.
int ScaledOffset(int o) {
    // Rounds 5/8 of the offset to the nearest unit, halves upward in both signs: 9 gives 6, 4
    // gives 3, -4 gives -2 and -8 gives -5.
    return o >= 0 ? (o * 5 + 4) / 8 : -((-o * 5 + 3) / 8);
}

} // namespace

bool IsStemUp(const NoteData& n) {
    return Stem(n) == 0;
}
bool IsStemDown(const NoteData& n) {
    return Stem(n) == 1;
}
bool IsAcciaccatura(const NoteData& n) {
    return n.Size == 5;
}
bool IsCueSize(const NoteData& n) {
    return n.Size == 1 || n.Size == 5;
}
// 1 below Duration 4, otherwise Duration - 3 capped at 4: Duration 5 gives 2, and 9 gives 4.
int BeamCount(const NoteData& n) {
    return n.Duration >= 4 ? std::min<int>(n.Duration, 7) - 3 : 1;
}

// Units from the note's X to its stem: positive for up stems and negative for down. The value is
// chosen by head shape and by cue or grace size, then scaled on a small stave; it is 0 without a
// stem.
int StemXOffset(const NoteData& n, bool smallStave) {
    const int stem = Stem(n);
    if (stem == 2) return 0;
    const bool up = stem == 0;
    int o;
    if (n.Size == 1 || n.Size == 5) {
        // Cue and grace heads are 5/8 of a normal head; the stems meet them at +3 / -2. (Grace
        // notes take the cue offsets: at +2 / +1 the stem would cross the head.)
        o = up ? (n.Head == 1 ? 4 : 3) : -2;
    } else if (up) {
        o = n.Head == 1 ? 6 : n.Head == 5 ? 9 : 5;
    } else {
        switch (n.Head) {
        case 1:
        case 2:
        case 7:
        case 9:
        case 10:
            o = -3;
            break;
        case 5:
            o = -8;
            break;
        case 6:
        case 8:
            o = -5;
            break;
        default:
            o = -4;
        }
    }
    return smallStave ? ScaledOffset(o) : o;
}

// In pitch steps, positive upward; ComputeChord converts this to page units at four per step. Only
// sizes 0, 1 and 5 add LengthIncr to the base length.
double StemLength(const NoteData& n) {
    const int stem = Stem(n);
    if (stem == 2) return 0;
    const bool up = stem == 0;
    double L;
    switch (n.Size) {
    case 0:
        L = 7 + n.LengthIncr;
        break;
    case 1:
    case 5:
        L = 4 + n.LengthIncr;
        break;
    default:
        L = 7;
    }
    const int p = n.Pitch;
    // Here the stem ends at pitch 0 plus LengthIncr: a down stem at pitch 10 is 10 steps long and
    // ends 40 units below the head, at Ycoord.
    if ((!up && p > 7) || (up && p < -7)) L = std::abs(p) + n.LengthIncr; // reach the centre line
    // Unless NoShorten is set, a stem pointing away from pitch 0 is shortened by how far out its
    // head lies: pitch 3 gives 6 steps, pitch 5 about 5.33, and pitch 6 or beyond gives 5.
    if (!n.NoShorten && ((up && p > 0) || (!up && p < 0))) {
        const int a = std::abs(p);
        double shortened = a < 6 ? 7 - a / 3.0 : 5;
        // Shortening never lengthens a cue stem.
        L = IsCueSize(n) ? std::min(L, shortened * 4 / 7) : shortened;
    }
    L = std::max(L, 0.0); // a negative length increment cannot turn the stem round
    return up ? L : -L;
}

// Follows BeamBack links to the group's first note, then BeamOn links forward, collecting each
// note passed; an Up or Down flag moves a link to the stave above or below. A link to a non-note
// or an already seen note ends the walk, so loops cannot run for ever. The result is empty when
// the slot is not a note or has neither link.
std::vector<BeamMember> BeamGroupOf(const StaveTable& staves, int stave, int slot) {
    std::vector<BeamMember> out;
    if (!IsNoteAt(staves, stave, slot)) return out;
    const NoteData& start = staves[stave].Objects[slot].note;
    if (!start.BeamOn && !start.BeamBack) return out;
    // Back to the first note.
    std::set<std::pair<int, int>> seen{{stave, slot}};
    int s = stave, k = slot;
    for (;;) {
        const NoteData& n = staves[s].Objects[k].note;
        if (!n.BeamBack) break;
        int ps = s + (n.BeamBackUp ? -1 : n.BeamBackDown ? 1 : 0);
        int pk = n.BeamBack;
        if (!IsNoteAt(staves, ps, pk) || !seen.insert({ps, pk}).second) break;
        s = ps;
        k = pk;
    }
    // Then on to the last.
    seen.clear();
    for (;;) {
        out.push_back({s, k});
        seen.insert({s, k});
        const NoteData& n = staves[s].Objects[k].note;
        if (!n.BeamOn) break;
        int ns = s + (n.BeamOnUp ? -1 : n.BeamOnDown ? 1 : 0);
        int nk = n.BeamOn;
        if (!IsNoteAt(staves, ns, nk) || seen.count({ns, nk})) break;
        s = ns;
        k = nk;
    }
    return out;
}

// A group needs two notes, and only the first note's Duration is checked: it must be 4 or more.
bool IsBeamDrawn(const StaveTable& staves, int stave, int slot) {
    std::vector<BeamMember> g = BeamGroupOf(staves, stave, slot);
    if (g.size() < 2) return false;
    return staves[g[0].stave].Objects[g[0].slot].note.Duration >= 4;
}

std::vector<NoteLayout> ComputeChord(const StaveTable& staves, int stave, int x) {
    std::vector<NoteLayout> out;
    if (stave < 1 || stave > staves.Nstaves()) return out;
    const Stave& st = staves[stave];
    const bool small = st.isSmall();
    std::vector<const NoteData*> notes;
    for (int k = 1; k <= LastSlot(st); ++k) {
        const ScoreObject& o = st.Objects[k];
        if (!o.isNote() || o.X != x) continue;
        const NoteData& n = o.note;
        NoteLayout l;
        l.slot = k;
        // Pitch 0 lies at Ycoord and each step is kHalf units higher: pitch 3 sits 12 units above
        // it.
        l.headY = st.Ycoord - kHalf * n.Pitch;
        const int stem = Stem(n);
        l.stemStartX = x + StemXOffset(n, small);
        l.stemStartY = l.headY;
        if (n.Head == 5 && stem != 2) l.stemStartY += stem == 0 ? -kSpace : kSpace; // slash heads
        l.stemEndX = l.stemStartX;
        // Durations 0 and 1 take a fixed 16-unit stem, or none; the others use StemLength at four
        // units a step.
        if (n.Duration <= 1)
            l.stemEndY = stem == 0 ? l.headY - 16 : stem == 1 ? l.headY + 16 : l.headY;
        else
            l.stemEndY = l.stemStartY - static_cast<int>(std::lround(4 * StemLength(n)));
        out.push_back(l);
        notes.push_back(&n);
    }
    if (out.empty()) return out;
    const size_t count = out.size();

    // Which directions are beamed, and the notes at the stem ends.
    bool beamedUp = false, beamedDown = false, anyUp = false;
    int top = -1, bottom = -1; // highest stem-up head, lowest stem-down head
    for (size_t i = 0; i < count; ++i) {
        const int stem = Stem(*notes[i]);
        const bool beamed = IsBeamDrawn(staves, stave, out[i].slot);
        if (stem == 0) {
            anyUp = true;
            beamedUp |= beamed;
            if (top < 0 || out[i].headY < out[static_cast<size_t>(top)].headY) top = static_cast<int>(i);
        } else if (stem == 1) {
            beamedDown |= beamed;
            if (bottom < 0 || out[i].headY > out[static_cast<size_t>(bottom)].headY)
                bottom = static_cast<int>(i);
        }
    }

    // Seconds: the upper head of a stem-up second goes right of the stem, the lower head of a
    // stem-down second left of it; working away from the stem's root, a head moves only when its
    // neighbour stayed.
    for (int dir = 0; dir <= 1; ++dir) {
        std::vector<size_t> idx;
        // Pass 0 takes every note whose stem is not down, stemless ones included; pass 1 takes the
        // down stems, each sorted outward from the stem's root.
        for (size_t i = 0; i < count; ++i)
            if ((Stem(*notes[i]) == 1) == (dir == 1)) idx.push_back(i);
        std::sort(idx.begin(), idx.end(), [&](size_t a, size_t b) {
            return dir == 0 ? notes[a]->Pitch < notes[b]->Pitch : notes[a]->Pitch > notes[b]->Pitch;
        });
        for (size_t j = 1; j < idx.size(); ++j) {
            const NoteData& prev = *notes[idx[j - 1]];
            const NoteData& cur = *notes[idx[j]];
            // In three adjacent pitches on an up stem, the first stays, the second moves 9 units
            // right and the third stays because its neighbour moved; unisons never move.
            if (std::abs(cur.Pitch - prev.Pitch) == 1 && out[idx[j - 1]].headShift == 0) {
                int shift = IsCueSize(cur) ? 6 : kSecondShift;
                if (small) shift = ScaledOffset(shift);
                out[idx[j]].headShift = dir == 0 ? shift : -shift;
            }
        }
    }
    int rightShift = 0;
    for (const auto& l : out) rightShift = std::max(rightShift, l.headShift);

    // Dots: one column for the chord, each dot in a space.
    int dotX = std::numeric_limits<int>::min();
    for (size_t i = 0; i < count; ++i) {
        const NoteData& n = *notes[i];
        const int stem = Stem(n);
        int dx;
        switch (n.Duration) {
        case 0:
            dx = 7;
            break;
        case 1:
            dx = 2;
            break;
        case 2:
        case 3:
            dx = 1;
            break;
        default:
            dx = (stem == 0 && !beamedUp) ? 6 : 1;
        }
        if (IsCueSize(n)) dx -= 3;
        // All dots share the chord's largest offset: a Duration 2 note and a cue Duration 0 note
        // give x + 1 and x + 4, so both dots go at x + 4.
        dotX = std::max(dotX, x + dx + rightShift);
        // One unit above the head, or for odd pitches (kSpace + 1) / 2 = 4 units lower than that;
        // down stems in a chord that also has up stems drop a further kSpace.
        out[i].dotY = out[i].headY - 1 + ((n.Pitch & 1) ? (kSpace + 1) / 2 : 0);
        if (stem == 1 && anyUp) out[i].dotY += kSpace;
    }
    std::vector<size_t> byHeight(count);
    for (size_t i = 0; i < count; ++i) byHeight[i] = i;
    std::sort(byHeight.begin(), byHeight.end(),
              [&](size_t a, size_t b) { return out[a].headY < out[b].headY; });
    // From top to bottom, each dotted note claims its dot's Y, and a taken Y sends the dot kSpace
    // lower, at most twice, after which it keeps the taken place. Undotted notes claim nothing.
    std::set<int> taken;
    for (size_t i : byHeight) {
        if (!notes[i]->Dots) continue;
        // A lower note whose space is taken puts its dot in the space below.
        for (int tries = 0; tries < 2 && taken.count(out[i].dotY); ++tries) out[i].dotY += kSpace;
        taken.insert(out[i].dotY);
    }
    for (auto& l : out) l.dotX = dotX;

    // One stem per direction: from the farthest head through the others to the stem end.
    for (size_t i = 0; i < count; ++i) {
        const int stem = Stem(*notes[i]);
        // The other notes on a stem end at the extreme head, so each stem covers only the span to
        // that head, while the extreme note keeps the full stem; stemless notes are untouched.
        if (stem == 0 && static_cast<int>(i) != top) out[i].stemEndY = out[static_cast<size_t>(top)].headY;
        if (stem == 1 && static_cast<int>(i) != bottom)
            out[i].stemEndY = out[static_cast<size_t>(bottom)].headY;
        const NoteData& n = *notes[i];
        const bool extreme =
            (stem == 0 && static_cast<int>(i) == top) || (stem == 1 && static_cast<int>(i) == bottom);
        const bool beamed = stem == 0 ? beamedUp : beamedDown;
        // Only the extreme note of its direction shows a tail, at Duration 4 or more, when no note
        // of that direction is beamed and it is not an acciaccatura.
        out[i].showTail = extreme && n.Duration >= 4 && !beamed && !IsAcciaccatura(n);
    }
    return out;
}

// Values are narrowed to 16 bits, and the head shift is clamped to ±127 to fit one byte; the
// Validated flag makes LayoutOf read these fields back.
void StoreLayout(ScoreObject& o, const NoteLayout& l) {
    NoteData& n = o.note;
    o.Y = static_cast<int16_t>(l.headY);
    n.LayoutY = static_cast<int16_t>(l.headY);
    n.StemStart[0] = static_cast<int16_t>(l.stemStartX);
    n.StemStart[1] = static_cast<int16_t>(l.stemStartY);
    n.StemEnd[0] = static_cast<int16_t>(l.stemEndX);
    n.StemEnd[1] = static_cast<int16_t>(l.stemEndY);
    n.DotX = static_cast<int16_t>(l.dotX);
    n.ComputedY48 = static_cast<int16_t>(l.dotY);
    n.computed50[0] = static_cast<uint8_t>(static_cast<int8_t>(std::clamp(l.headShift, -127, 127)));
    n.ShowTail = l.showTail ? 1 : 0;
    n.Validated = 1;
}

NoteLayout StoredLayout(const ScoreObject& o, int slot) {
    const NoteData& n = o.note;
    NoteLayout l;
    l.slot = slot;
    l.headY = o.Y;
    l.stemStartX = n.StemStart[0];
    l.stemStartY = n.StemStart[1];
    l.stemEndX = n.StemEnd[0];
    l.stemEndY = n.StemEnd[1];
    l.dotX = n.DotX;
    l.dotY = n.ComputedY48;
    l.headShift = static_cast<int8_t>(n.computed50[0]);
    l.showTail = n.ShowTail != 0;
    return l;
}

// With linkBeams, GatherChordBeams runs for both directions first, so ComputeChord reads the beam
// links as they stand after it.
void LayoutChord(StaveTable& staves, int stave, int x, bool linkBeams) {
    if (stave < 1 || stave > staves.Nstaves()) return;
    if (linkBeams) {
        GatherChordBeams(staves, stave, x, 0);
        GatherChordBeams(staves, stave, x, 1);
    }
    Stave& st = staves[stave];
    for (const NoteLayout& l : ComputeChord(staves, stave, x)) StoreLayout(st.Objects[l.slot], l);
}

// A rest has no stem, so both stem ends lie at its position, and its dot is placed as for a note
// of Duration 0 to 3. A slot out of range gives a layout with only the slot set.
NoteLayout RestLayout(const Stave& st, int slot) {
    NoteLayout l;
    l.slot = slot;
    if (slot < 1 || slot > LastSlot(st)) return l;
    const ScoreObject& o = st.Objects[slot];
    const NoteData& n = o.note;
    l.headY = o.Y;
    l.stemStartX = l.stemEndX = o.X;
    l.stemStartY = l.stemEndY = o.Y;
    int dx = n.Duration == 0 ? 7 : n.Duration == 1 ? 2 : 1;
    if (IsCueSize(n)) dx -= 3;
    l.dotX = o.X + dx;
    l.dotY = o.Y - 1 + ((n.Pitch & 1) ? (kSpace + 1) / 2 : 0);
    return l;
}

void LayoutStave(StaveTable& staves, int stave) {
    if (stave < 1 || stave > staves.Nstaves()) return;
    Stave& st = staves[stave];
    std::set<int> done;
    for (int k = 1; k <= LastSlot(st); ++k) {
        const ScoreObject& o = st.Objects[k];
        if (o.isNote() && done.insert(o.X).second) LayoutChord(staves, stave, o.X, false);
    }
}

// Returns an empty layout when the slot holds no note.
NoteLayout LayoutOf(const StaveTable& staves, int stave, int slot) {
    if (!IsNoteAt(staves, stave, slot)) return {};
    const ScoreObject& o = staves[stave].Objects[slot];
    if (o.note.Validated) return StoredLayout(o, slot);
    for (const NoteLayout& l : ComputeChord(staves, stave, o.X))
        if (l.slot == slot) return l;
    return {};
}

} // namespace nv::render
