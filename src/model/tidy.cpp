/*
 * Repairs a stave's objects and reorders them while keeping the links between them consistent.
 * RepairLinks clears note beam and tie links, curve links and text-piece links that point out of
 * range, at their own object, or at partners that do not answer. TidyStave runs RepairLinks, drops
 * removable objects, clears the links their partners hold to any dropped note, and sorts the rest
 * into reading order. Every move goes through permute, which renumbers same-stave links through an
 * old-to-new map and, for beams that cross staves, corrects the partner held on the stave above or
 * below. LinkTies tidies a range of staves and then joins notes whose tie crosses a system break;
 * GatherChordBeams and UnifyChordDuration work on the notes of a single chord.
 */
#include "model/tidy.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "model/stave.h"

namespace nv {

namespace {

// permute keeps this value on notes' tie links and turns it into 0 everywhere else.
constexpr uint8_t kCrossSystem = 255; // a tie link running over a system break

// Shared by the helpers of one pass over a stave. n is the object count that bounds every
// same-stave link, and permute updates it, so steps after a move see the new count.
struct Ctx {
    StaveTable& staves;
    int s;
    Stave& st;
    int n; // Nobjec, never above the slots
};

// The note at `slot` on stave `s`, or null when that is not a note that exists.
NoteData* noteAt(StaveTable& staves, int s, int slot) {
    // The slot is limited by the table's last index as well as by Nobjec, so an oversized count
    // never leads outside the slots.
    if (!staves.exists(s) || slot < 1) return nullptr;
    Stave& st = staves[s];
    if (slot > std::min<int>(st.Nobjec, kSlots - 1)) return nullptr;
    ScoreObject& o = st.Objects[slot];
    return o.Type == ObjectType::Note ? &o.note : nullptr;
}

// A BeamOn partner is on the stave above when BeamOnUp is set, on the stave below when BeamOnDown
// is set, and otherwise on this stave; up is tested first if both flags are set. beamBackStave
// does the same for BeamBack.
int beamOnStave(int s, const NoteData& n) {
    return n.BeamOnUp ? s - 1 : n.BeamOnDown ? s + 1 : s;
}
int beamBackStave(int s, const NoteData& n) {
    return n.BeamBackUp ? s - 1 : n.BeamBackDown ? s + 1 : s;
}

void repairNote(Ctx& c, int i) {
    NoteData& n = c.st.Objects[i].note;
    const int limit = c.n; // a link is a slot that holds an object
    // A stave at or above 1 counts as the top and one at or beyond Nstaves as the bottom, where an
    // up or a down flag would lead off the score.
    const bool first = c.s <= 1;
    const bool last = c.s >= c.staves.Nstaves();

    // 1. Indices beyond the stave's objects.
    if (n.BeamOn > kSlots - 1) n.BeamOn = 0;
    if (n.BeamBack > kSlots - 1) n.BeamBack = 0;
    // A cross-stave index names a slot on another stave, so only same-stave links are held to this
    // stave's count here; cross-stave ones are checked in step 4.
    if (!n.BeamOnUp && !n.BeamOnDown && n.BeamOn > limit) n.BeamOn = 0;
    if (!n.BeamBackUp && !n.BeamBackDown && n.BeamBack > limit) n.BeamBack = 0;
    // 255 marks a tie that runs over a system break and is kept even though it exceeds the count.
    if (n.TieRight != kCrossSystem && n.TieRight > limit) n.TieRight = 0;
    if (n.TieLeft != kCrossSystem && n.TieLeft > limit) n.TieLeft = 0;

    // 2. Links to itself.
    if (n.BeamOn == i && !n.BeamOnUp && !n.BeamOnDown) n.BeamOn = 0;
    if (n.BeamBack == i && !n.BeamBackUp && !n.BeamBackDown) n.BeamBack = 0;
    if (n.TieRight == i) n.TieRight = 0;
    if (n.TieLeft == i) n.TieLeft = 0;

    // 3. Cross-stave flags that point outside the score.
    auto dropOutside = [&] {
        if (first && n.BeamBackUp) n.BeamBackUp = 0, n.BeamBack = 0;
        if (first && n.BeamOnUp) n.BeamOnUp = 0, n.BeamOn = 0;
        if (last && n.BeamBackDown) n.BeamBackDown = 0, n.BeamBack = 0;
        if (last && n.BeamOnDown) n.BeamOnDown = 0, n.BeamOn = 0;
    };
    dropOutside();

    // 4. Each beam link must be answered by its partner.
    if (n.BeamBack) {
        NoteData* p = noteAt(c.staves, beamBackStave(c.s, n), n.BeamBack);
        // When the partner's BeamOn names some other slot, that link is cleared along with this
        // note's back link.
        if (!p || p->BeamOn != i) {
            if (p) p->BeamOn = 0;
            n.BeamBack = 0;
        }
    }
    if (n.BeamOn) {
        NoteData* p = noteAt(c.staves, beamOnStave(c.s, n), n.BeamOn);
        // A forward link that its partner does not answer is cleared on this note only.
        if (!p || p->BeamBack != i) n.BeamOn = 0;
    }

    // 5. Two notes at the same x cannot be beamed to each other.
    const int x = c.st.Objects[i].X;
    if (n.BeamOn) {
        int ps = beamOnStave(c.s, n);
        NoteData* p = noteAt(c.staves, ps, n.BeamOn);
        if (p && c.staves[ps].Objects[n.BeamOn].X == x) {
            p->BeamBack = p->BeamBackUp = p->BeamBackDown = 0;
            n.BeamOn = 0;
        }
    }
    if (n.BeamBack) {
        int ps = beamBackStave(c.s, n);
        NoteData* p = noteAt(c.staves, ps, n.BeamBack);
        if (p && c.staves[ps].Objects[n.BeamBack].X == x) {
            p->BeamOn = p->BeamOnUp = p->BeamOnDown = 0;
            n.BeamBack = 0;
        }
    }

    // 6. Ties must be mutual.
    if (n.TieLeft && n.TieLeft != kCrossSystem) {
        NoteData* p = noteAt(c.staves, c.s, n.TieLeft);
        if (!p || p->TieRight != i) n.TieLeft = 0;
    }
    if (n.TieRight && n.TieRight != kCrossSystem) {
        NoteData* p = noteAt(c.staves, c.s, n.TieRight);
        if (!p || p->TieLeft != i) n.TieRight = 0;
    }

    // 7. Every cross-stave flag must be answered by the flag of its partner. An unanswered
    // flag takes its index with it, so that no same-stave beam to an unrelated note appears.
    dropOutside();
    // The partner on the adjacent stave must carry the matching opposite flag: a note with
    // BeamBackUp needs its partner above to have BeamOnDown. Only the flag is tested here, not the
    // partner's index.
    auto answered = [&](int ps, int slot, uint8_t NoteData::*flag) {
        NoteData* p = noteAt(c.staves, ps, slot);
        return p && p->*flag;
    };
    if (n.BeamBackUp && !answered(c.s - 1, n.BeamBack, &NoteData::BeamOnDown))
        n.BeamBackUp = 0, n.BeamBack = 0;
    if (n.BeamBackDown && !answered(c.s + 1, n.BeamBack, &NoteData::BeamOnUp))
        n.BeamBackDown = 0, n.BeamBack = 0;
    if (n.BeamOnUp && !answered(c.s - 1, n.BeamOn, &NoteData::BeamBackDown)) n.BeamOnUp = 0, n.BeamOn = 0;
    if (n.BeamOnDown && !answered(c.s + 1, n.BeamOn, &NoteData::BeamBackUp)) n.BeamOnDown = 0, n.BeamOn = 0;
}

void repairText(Ctx& c, int i) {
    TextData& t = c.st.Objects[i].text;
    // A link past the count, or to the piece itself, is dropped.
    if (t.NextPiece > c.n) t.NextPiece = 0;
    if (!t.NextPiece) return;
    if (t.NextPiece == i) {
        t.NextPiece = 0;
        return;
    }
    // 10 equals kTextPieceLength, the length texts are split at, so only a full piece may be
    // followed by another.
    if (t.Piece.len < 10) {
        // A short piece ends its text; what it points at is a stray continuation. Only a
        // continuation piece is removed: anything else there is somebody else's object.
        ScoreObject& target = c.st.Objects[t.NextPiece];
        if (target.isTextPiece() && (target.text.TextFlags & textflag::Continuation))
            target.Type = ObjectType::Nothing;
        t.NextPiece = 0;
    }
}

// Moves the objects so that new slot j holds old slot from[j] (j = 1..count) and rewrites
// every link through the inverse map; links to objects that are gone become 0.
void permute(Ctx& c, const std::array<uint8_t, 256>& from, int count) {
    std::array<uint8_t, 256> to{}; // old slot -> new slot, 0 for gone
    // Slots that are missing from `from` keep 0 in `to`, so links to removed objects become 0.
    for (int j = 1; j <= count; ++j) to[from[static_cast<size_t>(j)]] = static_cast<uint8_t>(j);
    to[kCrossSystem] = kCrossSystem;
    auto map = [&](uint8_t v) -> uint8_t {
        // A value above the old count maps to 0 as well.
        return v == kCrossSystem ? kCrossSystem : (v <= c.n ? to[v] : 0);
    };

    // The objects go through a buffer because a new slot can take the object of a slot that a
    // later copy still needs, as when slots 1 and 2 trade places.
    ScoreObject buffer[kSlots];
    for (int j = 1; j <= count; ++j) buffer[j] = c.st.Objects[from[static_cast<size_t>(j)]];
    for (int j = 1; j <= count; ++j) c.st.Objects[j] = buffer[j];
    // Slots freed at the end are cleared so that no old object remains past the new count.
    for (int j = count + 1; j <= c.n; ++j) ClearObject(c.st.Objects[j]);

    for (int j = 1; j <= count; ++j) {
        ScoreObject& o = c.st.Objects[j];
        switch (o.Type) {
        case ObjectType::Note: {
            NoteData& n = o.note;
            // A cross-stave beam keeps its index into the other stave, and the partner there is
            // given this note's new slot instead. A same-stave beam goes through map, and 255 is
            // not kept for beams.
            if (n.BeamOnUp || n.BeamOnDown) {
                if (NoteData* p = noteAt(c.staves, beamOnStave(c.s, n), n.BeamOn))
                    p->BeamBack = static_cast<uint8_t>(j);
            } else {
                n.BeamOn = n.BeamOn ? map(n.BeamOn) : 0;
                if (n.BeamOn == kCrossSystem) n.BeamOn = 0;
            }
            if (n.BeamBackUp || n.BeamBackDown) {
                if (NoteData* p = noteAt(c.staves, beamBackStave(c.s, n), n.BeamBack))
                    p->BeamOn = static_cast<uint8_t>(j);
            } else {
                n.BeamBack = n.BeamBack ? map(n.BeamBack) : 0;
                if (n.BeamBack == kCrossSystem) n.BeamBack = 0;
            }
            // Tie links keep 255, so a cross-system tie survives for LinkTies to join.
            n.TieRight = map(n.TieRight);
            n.TieLeft = map(n.TieLeft);
            break;
        }
        // Tie objects and curves hold their links in Data bytes, and these turn 255 into 0 rather
        // than keep it.
        case ObjectType::Tie:
            o.Data[0] = o.Data[0] == kCrossSystem ? 0 : map(o.Data[0]);
            o.Data[1] = o.Data[1] == kCrossSystem ? 0 : map(o.Data[1]);
            break;
        case ObjectType::Curve:
            o.Data[1] = o.Data[1] == kCrossSystem ? 0 : map(o.Data[1]);
            o.Data[2] = o.Data[2] == kCrossSystem ? 0 : map(o.Data[2]);
            break;
        case ObjectType::Text:
        case ObjectType::Headertext:
        case ObjectType::Footertext:
            o.text.NextPiece = o.text.NextPiece == kCrossSystem ? 0 : map(o.text.NextPiece);
            break;
        default:
            break;
        }
    }
    // count never exceeds the old count, so it fits the byte.
    c.st.Nobjec = static_cast<uint8_t>(count);
    c.n = count;
}

// The key is the x, moved back for some objects so that they are read before what shares their x.
// The moves add up: an accidental at x 100 has key 90, and one that also has one of the listed
// glyphs has key 70.
int sortKey(const ScoreObject& o) {
    int key = o.X;
    if (o.Type == ObjectType::Accidental) key -= 10; // met before the note it belongs to
    if (o.Type == ObjectType::Barline && o.Data[0] == 3) key -= 5;
    if (o.Glyph == 146 || o.Glyph == 165 || o.Glyph == 242) key -= 20;
    return key;
}

// The note forgets a partner that is about to be removed.
void forgetPartners(Ctx& c, int i) {
    NoteData& n = c.st.Objects[i].note;
    auto clear = [&](int ps, int slot, uint8_t NoteData::*field) {
        // 0 and 255 name no partner that can be looked up.
        if (slot == 0 || slot == kCrossSystem) return;
        if (NoteData* p = noteAt(c.staves, ps, slot)) p->*field = 0;
    };
    clear(c.s, n.TieLeft, &NoteData::TieRight);
    clear(c.s, n.TieRight, &NoteData::TieLeft);
    // Beam partners may be on the stave above or below, found from the note's own flags.
    clear(beamOnStave(c.s, n), n.BeamOn, &NoteData::BeamBack);
    clear(beamBackStave(c.s, n), n.BeamBack, &NoteData::BeamOn);
}

} // namespace

void RepairLinks(StaveTable& staves, int s) {
    if (!staves.exists(s)) return;
    Stave& st = staves[s];
    // Holding the count to the table's last index keeps every loop below inside the slots.
    if (st.Nobjec > kSlots - 1) st.Nobjec = kSlots - 1;
    Ctx c{staves, s, st, st.Nobjec};
    for (int i = 1; i <= c.n; ++i) {
        ScoreObject& o = st.Objects[i];
        switch (o.Type) {
        case ObjectType::Note:
            repairNote(c, i);
            break;
        case ObjectType::Curve:
            // A curve's two links, in Data bytes 1 and 2, are cleared when they point at the curve
            // itself or past the count; what they point at is not checked.
            if (o.Data[2] == i || o.Data[2] > c.n) o.Data[2] = 0;
            if (o.Data[1] == i || o.Data[1] > c.n) o.Data[1] = 0;
            break;
        case ObjectType::Text:
        case ObjectType::Headertext:
        case ObjectType::Footertext:
            repairText(c, i);
            break;
        default:
            break;
        }
    }
}

bool IsRemovable(const ScoreObject& o, const StaveTable& staves, int s, bool dropLowerBarlines) {
    // An object with x below -100 is removed whatever its type.
    if (o.X < -100) return true;
    switch (o.Type) {
    case ObjectType::Nothing:
    // Empty objects and Tie objects are always removed.
    case ObjectType::Tie:
        return true;
    case ObjectType::Curve:
        // A curve is removed only when both its links are 0.
        return o.Data[1] == 0 && o.Data[2] == 0;
    case ObjectType::Note: {
        const Stave& st = staves[s];
        // A note is removed when it lies outside the stave's LeftX to RightX.
        return o.X < st.LeftX || o.X > st.RightX;
    }
    case ObjectType::Barline:
        // Barlines are removed only when asked for, and then only on staves above 0 that do not
        // start a system.
        return dropLowerBarlines && s > 0 && !staves.StartsSystem(s);
    default:
        return false;
    }
}

int ReadingOrderKey(const ScoreObject& o) {
    return sortKey(o);
}

bool ObjectBefore(const ScoreObject& a, const ScoreObject& b) {
    int ka = sortKey(a), kb = sortKey(b);
    // When keys are equal, accidentals come first, then the object with the smaller Y, then the
    // one whose data reads lower.
    if (ka != kb) return ka < kb;
    bool accA = a.Type == ObjectType::Accidental, accB = b.Type == ObjectType::Accidental;
    if (accA != accB) return accA;
    if (a.Y != b.Y) return a.Y < b.Y;
    // Then the data from byte 1 on, read as a length-prefixed string.
    int la = std::min<int>(a.Data[1], 63), lb = std::min<int>(b.Data[1], 63);
    // The length byte is capped at 63; when one string is a prefix of the other, the shorter comes
    // first.
    int cmp = std::memcmp(a.Data + 2, b.Data + 2, static_cast<size_t>(std::min(la, lb)));
    if (cmp != 0) return cmp < 0;
    return la < lb;
}

void TidyStave(StaveTable& staves, int s, bool dropLowerBarlines) {
    if (!staves.exists(s)) return;
    RepairLinks(staves, s);
    Stave& st = staves[s];
    // An empty stave has nothing to drop or sort.
    if (st.Nobjec == 0) return;
    Ctx c{staves, s, st, st.Nobjec};

    // Survivors, in their present order.
    std::array<uint8_t, 256> from{};
    int count = 0;
    for (int i = 1; i <= c.n; ++i) {
        if (IsRemovable(st.Objects[i], staves, s, dropLowerBarlines)) {
            // Before a note is dropped, the links its partners hold to it are cleared, so that
            // none keep a slot about to be renumbered. A note dropped for an x below -100 skips
            // this.
            if (st.Objects[i].Type == ObjectType::Note && st.Objects[i].X >= -100) forgetPartners(c, i);
            continue;
        }
        from[static_cast<size_t>(++count)] = static_cast<uint8_t>(i);
    }
    // permute runs only when something was removed, and it also sets the new count.
    if (count != c.n) permute(c, from, count);
    // Fewer than two objects leave nothing to sort.
    if (count < 2) return;

    // Reading order by exchange passes; a pass that exchanges nothing leaves nothing for the
    // later passes (which compare a subset of the same pairs) to do.
    std::array<uint8_t, 256> order{};
    for (int j = 1; j <= count; ++j) order[static_cast<size_t>(j)] = static_cast<uint8_t>(j);
    bool moved = false;
    for (int p = 2; p <= count; ++p) {
        bool exchanged = false;
        // Each pass carries the smallest remaining object from the end down to place p - 1. Only
        // the index order is swapped, and a strict comparison keeps equal objects in their present
        // order; the objects themselves move once, in a single permute.
        for (int k = count; k >= p; --k) {
            if (ObjectBefore(st.Objects[order[static_cast<size_t>(k)]],
                             st.Objects[order[static_cast<size_t>(k - 1)]])) {
                std::swap(order[static_cast<size_t>(k)], order[static_cast<size_t>(k - 1)]);
                exchanged = true;
            }
        }
        if (!exchanged) break;
        moved = true;
    }
    // Passing the order as `from` moves the objects and renumbers every link, including those held
    // on the neighbouring staves.
    if (moved) permute(c, order, count);
}

void LinkTiesBack(Stave& st, int k) {
    ScoreObject& o = st.Objects[k];
    // Only a note still waiting on a tie from across a system break is joined, to the nearest
    // earlier note of the same pitch, and the links are set on both notes.
    if (!o.isNote() || o.note.TieLeft != kCrossSystem) return;
    for (int j = k - 1; j >= 1; --j) {
        ScoreObject& p = st.Objects[j];
        if (p.isNote() && p.note.Pitch == o.note.Pitch) {
            o.note.TieLeft = static_cast<uint8_t>(j);
            p.note.TieRight = static_cast<uint8_t>(k);
            return;
        }
    }
}

void LinkTiesForward(Stave& st, int k) {
    ScoreObject& o = st.Objects[k];
    // The forward search joins the nearest later note of the same pitch and sets both links, so
    // that note no longer waits to be joined back.
    if (!o.isNote() || o.note.TieRight != kCrossSystem) return;
    int n = std::min<int>(st.Nobjec, kSlots - 1);
    for (int j = k + 1; j <= n; ++j) {
        ScoreObject& p = st.Objects[j];
        if (p.isNote() && p.note.Pitch == o.note.Pitch) {
            o.note.TieRight = static_cast<uint8_t>(j);
            p.note.TieLeft = static_cast<uint8_t>(k);
            return;
        }
    }
}

void LinkTies(StaveTable& staves, int first, int last) {
    first = std::max(first, 0);
    // Stave 0 can be part of the range. Each stave is tidied first, so the nearest-note searches
    // run over objects in reading order.
    last = std::min(last, staves.Nstaves());
    for (int s = first; s <= last; ++s) {
        TidyStave(staves, s, false);
        Stave& st = staves[s];
        for (int k = 1; k <= st.Nobjec; ++k) {
            if (!st.Objects[k].isNote()) continue;
            if (st.Objects[k].note.TieLeft == kCrossSystem) LinkTiesBack(st, k);
            if (st.Objects[k].note.TieRight == kCrossSystem) LinkTiesForward(st, k);
        }
    }
}

bool GatherChordBeams(StaveTable& staves, int s, int x, int stem) {
    // The chord is the notes at x with the given stem, which must be 0 or 1. Its holder is the
    // highest pitch for stem 0 and the lowest for stem 1, and the first note met wins between
    // equal pitches.
    if (!staves.exists(s) || (stem != 0 && stem != 1)) return false;
    Stave& st = staves[s];
    int n = std::min<int>(st.Nobjec, kSlots - 1);
    int holder = 0, members = 0;
    for (int k = 1; k <= n; ++k) {
        const ScoreObject& o = st.Objects[k];
        if (!o.isNote() || o.X != x || o.note.Stem != stem) continue;
        ++members;
        if (!holder)
            holder = k;
        else if (stem == 0 ? o.note.Pitch > st.Objects[holder].note.Pitch
                           : o.note.Pitch < st.Objects[holder].note.Pitch)
            holder = k;
    }
    // A single note is no chord, so nothing changes.
    if (members < 2) return false;
    bool changed = false;
    NoteData& h = st.Objects[holder].note;
    for (int k = 1; k <= n; ++k) {
        ScoreObject& o = st.Objects[k];
        if (k == holder || !o.isNote() || o.X != x || o.note.Stem != stem) continue;
        NoteData& m = o.note;
        if (m.BeamOn) {
            // Each member's links move to the holder and the partner is renumbered to point at it;
            // when several members carry a link, the last one met is what the holder keeps.
            h.BeamOn = m.BeamOn;
            if (NoteData* p = noteAt(staves, beamOnStave(s, m), m.BeamOn))
                p->BeamBack = static_cast<uint8_t>(holder);
            m.BeamOn = 0;
            changed = true;
        }
        if (m.BeamBack) {
            h.BeamBack = m.BeamBack;
            if (NoteData* p = noteAt(staves, beamBackStave(s, m), m.BeamBack))
                p->BeamOn = static_cast<uint8_t>(holder);
            m.BeamBack = 0;
            changed = true;
        }
    }
    return changed;
}

// Both scans stop at the first object beyond x, so the stave is expected in x order. Every note of
// the chord takes the largest duration code found: codes 3, 5 and 4 all become 5.
void UnifyChordDuration(Stave& st, int x, int stem) {
    int n = std::min<int>(st.Nobjec, kSlots - 1);
    uint8_t longest = 0;
    bool any = false;
    for (int k = 1; k <= n && st.Objects[k].X <= x; ++k) {
        const ScoreObject& o = st.Objects[k];
        if (o.isNote() && o.X == x && o.note.Stem == stem)
            longest = any ? std::max(longest, o.note.Duration) : o.note.Duration, any = true;
    }
    for (int k = 1; k <= n && st.Objects[k].X <= x; ++k) {
        ScoreObject& o = st.Objects[k];
        if (o.isNote() && o.X == x && o.note.Stem == stem) o.note.Duration = longest;
    }
}

} // namespace nv
