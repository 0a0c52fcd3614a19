#include "editcore/commands/object_links.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "editcore/attributes.h"
#include "editcore/commands/beaming.h"
#include "editcore/entry_rules.h"
#include "model/score.h"
#include "model/strings.h"
#include "model/text.h"
#include "model/tidy.h"
#include "model/user_dialogs.h"
#include "playback/repeats.h"

namespace nv::editcore {

// Takes a note out of its beam: the partners on its stave lose their link to it, and so do
// the partners of a beam across staves.
void UnbeamNote(StaveTable& staves, int stave, int slot) {
    Stave& st = staves[stave];
    NoteData& n = st.Objects[slot].note;
    auto partner = [&](bool up, bool down) -> Stave* {
        if (up && stave > 1) return &staves[stave - 1];
        if (down && stave < staves.Nstaves()) return &staves[stave + 1];
        return &st;
    };
    Stave* back = partner(n.BeamBackUp, n.BeamBackDown);
    if (n.BeamBack && n.BeamBack <= back->Nobjec) {
        NoteData& b = back->Objects[n.BeamBack].note;
        if (b.BeamOn == slot) {
            b.BeamOn = 0;
            b.BeamOnUp = b.BeamOnDown = 0;
        }
    }
    Stave* on = partner(n.BeamOnUp, n.BeamOnDown);
    if (n.BeamOn && n.BeamOn <= on->Nobjec) {
        NoteData& b = on->Objects[n.BeamOn].note;
        if (b.BeamBack == slot) {
            b.BeamBack = 0;
            b.BeamBackUp = b.BeamBackDown = 0;
        }
    }
    n.BeamBack = n.BeamOn = 0;
    n.BeamBackUp = n.BeamBackDown = n.BeamOnUp = n.BeamOnDown = 0;
}

// Links `slot` to the nearest earlier note of the stave, of the same pitch for a tie or of the
// same voice for a slur; with none, a tie comes from the previous system. A stem left to the
// program says nothing about the voice (a B points down, the A after it up, and both are one
// line of melody), so a slur from such a note goes to the note just before it; only a stem set
// by hand keeps a slur within the notes whose stems point its way.
void LinkTie(Stave& st, int slot, bool over, bool slur, bool pending) {
    ScoreObject& o = st.Objects[slot];
    NoteData me = o.note;
    const bool anyVoice = me.Stem == 3;
    ResolveStem(me);
    int best = 0;
    for (int k = 1; k <= st.Nobjec && k < kSlots; ++k) {
        if (k == slot) continue;
        const ScoreObject& q = st.Objects[k];
        if (!q.isNote() || q.X >= o.X) continue;
        if (slur ? !anyVoice && q.note.Stem != me.Stem : q.note.Pitch != me.Pitch) continue;
        if (!best || q.X > st.Objects[best].X) best = k;
    }
    o.note.TieOver = over ? 1 : 0;
    if (best) {
        if (st.Objects[best].note.TieRight != 0 && st.Objects[best].note.TieRight != 255) {
            int other = st.Objects[best].note.TieRight;
            if (other <= st.Nobjec && st.Objects[other].note.TieLeft == best)
                st.Objects[other].note.TieLeft = 0;
        }
        o.note.TieLeft = static_cast<uint8_t>(best);
        // A grey note's partner learns of it when it is stored (attachPendingLinks).
        bool grey = pending && slot == st.Nobjec;
        st.Objects[best].note.TieRight = static_cast<uint8_t>(slot);
        if (!grey) st.Objects[best].note.TieOver = over ? 1 : 0;
    } else if (!slur) {
        o.note.TieLeft = 255;
    }
}

void UnlinkTie(Stave& st, int slot) {
    ScoreObject& o = st.Objects[slot];
    int left = o.note.TieLeft;
    if (left != 0 && left != 255 && left <= st.Nobjec && st.Objects[left].note.TieRight == slot)
        st.Objects[left].note.TieRight = 0;
    o.note.TieLeft = 0;
}

void ApplyClefAttributes(ScoreObject& o, const ClefAttributes& a) {
    if (a.type != kNoChange) o.clef.Clef = static_cast<uint8_t>(std::clamp(a.type, 0, 3));
    if (a.size != kNoChange) o.clef.Small = a.size ? 1 : 0;
    if (a.octave != kNoChange) {
        o.clef.OctaveUp = a.octave == 2 ? 1 : 0;
        o.clef.OctaveDown = a.octave == 1 ? 1 : 0;
    }
    o.Glyph = static_cast<uint8_t>(ClefGlyphCode(o.clef.Clef, o.clef.Small != 0));
}

// A time signature's values from the dialog; false with the message when the lower number is
// not one.
bool ApplyTimesigAttributes(ScoreObject& o, const TimesigAttributes& a, UserDialogs& ui) {
    int lower = 0;
    bool number = !a.lower.empty() && a.lower.size() <= 3 &&
                  std::all_of(a.lower.begin(), a.lower.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (number) lower = std::stoi(a.lower);
    if (a.kind == 0 && (!number || lower > 998)) {
        ui.show(MsgKind::Error, std::string(MessageText(msg::BadLowerNumber)));
        return false;
    }
    // The numerator is a byte: larger numbers are refused, never wrapped.
    if ((a.kind == 0 || a.kind == 3) && (a.upper < 1 || a.upper > 255 || lower > 255)) {
        ui.show(MsgKind::Error, std::string(MessageText(msg::TimesigTooLarge)));
        return false;
    }
    o.timesig.SingleNumber = 0;
    o.timesig.Display = 0;
    switch (a.kind) {
    case 1:
    case 2:
        o.timesig.Numerator = 4;
        o.timesig.Denominator = 4;
        o.timesig.Display = static_cast<uint8_t>(a.kind);
        break;
    case 3:
        o.timesig.Numerator = static_cast<uint8_t>(a.upper);
        o.timesig.Denominator = 1;
        o.timesig.SingleNumber = 1;
        break;
    default:
        o.timesig.Numerator = static_cast<uint8_t>(a.upper);
        o.timesig.Denominator = static_cast<uint8_t>(lower);
        break;
    }
    return true;
}

// Notes of the stave standing at x with the given resolved stem (any stem for -1), not
// counting the pending object.
std::vector<int> NotesAt(const Stave& st, int x, int stem, int except) {
    std::vector<int> out;
    for (int k = 1; k <= st.Nobjec && k < kSlots; ++k) {
        if (k == except) continue;
        const ScoreObject& o = st.Objects[k];
        if (!o.isNote() || o.X != x) continue;
        if (stem >= 0 && o.note.Stem != stem) continue;
        out.push_back(k);
    }
    return out;
}

// The objects that go with the one at `slot` wherever it goes: an ending's bracket and its number.
std::vector<int> GroupMates(const StaveTable& staves, int s, int slot) {
    if (s < 1 || s > staves.Nstaves()) return {};
    const Stave& st = staves[s];
    if (int label = VoltaLabel(st, slot)) return {label};
    if (int bracket = VoltaOfLabel(st, slot)) return {bracket};
    return {};
}

void MoveMates(Stave& st, const std::vector<int>& mates, int dx, int dy) {
    if (dx == 0 && dy == 0) return;
    for (int k : mates) {
        ScoreObject& o = st.Objects[k];
        o.X = static_cast<int16_t>(std::clamp(o.X + dx, -32000, 32000));
        o.Y = static_cast<int16_t>(std::clamp(o.Y + dy, -32000, 32000));
    }
}

// Two of the notes share a place and a pitch: beaming them together would be nonsense.
bool HasDuplicateNotes(const StaveTable& staves, const std::vector<std::pair<int, int>>& notes) {
    std::set<std::tuple<int, int, int>> seen;
    for (auto [s, k] : notes) {
        const ScoreObject& o = staves[s].Objects[k];
        if (o.note.Rest) continue;
        if (!seen.insert({s, int{o.X}, int{o.note.Pitch}}).second) return true;
    }
    return false;
}

// Only the principal beam may join a note to its predecessor when the note is beamed back, has
// two beams or more, and its partner has too and is itself beamed back.
bool PrincipalBeamEligible(const StaveTable& staves, const std::vector<std::pair<int, int>>& notes) {
    auto partnerStave = [&](int s, const NoteData& n) {
        return n.BeamBackUp ? s - 1 : n.BeamBackDown ? s + 1 : s;
    };
    for (auto [s, k] : notes) {
        const NoteData& n = staves[s].Objects[k].note;
        if (n.Rest || !n.BeamBack || n.Duration < 5) return false;
        const int ps = partnerStave(s, n);
        if (ps < 1 || ps > staves.Nstaves() || n.BeamBack > staves[ps].Nobjec) return false;
        const NoteData& p = staves[ps].Objects[n.BeamBack].note;
        if (p.Rest || p.Duration < 5 || !p.BeamBack) return false;
    }
    return true;
}

// "Beam back/together": on each stave the beamable notes of the selection are chained in the
// order of their x, one note per place (the chord's beam holder), after their old links go.
void BeamTogether(StaveTable& staves, const std::vector<std::pair<int, int>>& notes) {
    std::map<int, std::map<int, int>> byStave; // stave -> x -> slot
    for (auto [s, k] : notes) {
        const Stave& st = staves[s];
        const ScoreObject& o = st.Objects[k];
        if (!Beamable(o.note)) continue;
        const int holder = ChordBeamHolder(st, k);
        byStave[s].emplace(int{o.X}, holder ? holder : k);
    }
    for (auto& [s, places] : byStave) {
        if (places.size() < 2) continue;
        for (auto [x, k] : places) UnbeamNote(staves, s, k);
        int previous = 0;
        for (auto [x, k] : places) {
            if (previous) LinkBeam(staves, s, previous, s, k);
            previous = k;
        }
    }
}

bool CheckDurMod(const NoteAttributes& a, UserDialogs& ui) {
    auto bad = [](int v) { return v != kNoChange && (v < 1 || v > 63); };
    if (!bad(a.durModNum) && !bad(a.durModDen)) return true;
    ui.show(MsgKind::Error, std::string(MessageText(msg::DurModRange)));
    ui.show(MsgKind::Information, std::string(MessageText(msg::DurModNotChanged)));
    return false;
}

// A text's words replaced: the chain is rebuilt in pieces of ten characters, after checking
// that the stave has room for all of them.
bool ReplaceText(Stave& st, int slot, const std::string& bytes, UserDialogs& ui) {
    std::vector<int> chain = TextPieceSlots(st, slot);
    const std::vector<ScoreObject> made = SplitTextPieces(st.Objects[slot], bytes);
    const int pieces = static_cast<int>(made.size());
    int extra = pieces - static_cast<int>(chain.size());
    if (extra > 0 && st.Nobjec + extra > kMaxEditObjects) {
        ui.show(MsgKind::Error, std::string(MessageText(msg::StaveTooComplex)));
        return false;
    }
    for (size_t i = 1; i < chain.size(); ++i) ClearObject(st.Objects[chain[i]]);
    std::vector<int> slots{slot};
    for (int i = 1; i < pieces; ++i) {
        int free = 0;
        for (size_t j = 1; j < chain.size() && !free; ++j)
            if (st.Objects[chain[j]].Type == ObjectType::Nothing) {
                free = chain[j];
                chain[j] = 0;
            }
        if (!free) free = ++st.Nobjec;
        slots.push_back(free);
    }
    for (size_t i = 0; i < slots.size(); ++i) st.Objects[slots[i]] = made[i];
    LinkTextPieces(st, slots);
    return true;
}

// Changing between the shape kinds keeps the shape where it is: a corner anchor becomes the
// centre and the other way round.
void ChangeShapeKind(ScoreObject& b, int kind) {
    int old = b.shape.Kind;
    bool wasCentred = old <= 1;
    bool centred = kind <= 1;
    if (wasCentred && !centred) {
        int r = b.shape.Size;
        b.X = static_cast<int16_t>(b.X - r);
        b.Y = static_cast<int16_t>(b.Y - r);
        b.shape.Size = static_cast<int16_t>(2 * r);
        b.shape.Height = static_cast<int16_t>(2 * r);
    } else if (!wasCentred && centred) {
        int w = b.shape.Size;
        int h = b.shape.Height;
        int r = std::min(w, h) / 2;
        b.X = static_cast<int16_t>(b.X + w / 2);
        b.Y = static_cast<int16_t>(b.Y + h / 2);
        b.shape.Size = static_cast<int16_t>(r);
        b.shape.Height = 0;
    }
    b.shape.Kind = static_cast<uint8_t>(kind);
}

// The links other objects hold to the grey object's slot: taken away before the stave is kept
// for undo or the object abandoned, and put back once it is stored.
void DetachPendingLinks(Stave& st, int slot) {
    for (int k = 1; k <= st.Nobjec && k < kSlots; ++k) {
        if (k == slot) continue;
        ScoreObject& o = st.Objects[k];
        if (o.Type != ObjectType::Note) continue;
        if (o.note.BeamOn == slot) o.note.BeamOn = 0;
        if (o.note.TieRight == slot) o.note.TieRight = 0;
    }
}

void AttachPendingLinks(Stave& st, int slot) {
    ScoreObject& o = st.Objects[slot];
    if (o.Type != ObjectType::Note) return;
    int back = o.note.BeamBack;
    if (back >= 1 && back < slot && st.Objects[back].Type == ObjectType::Note)
        st.Objects[back].note.BeamOn = static_cast<uint8_t>(slot);
    int left = o.note.TieLeft;
    if (left >= 1 && left < slot && left != 255 && st.Objects[left].Type == ObjectType::Note) {
        st.Objects[left].note.TieRight = static_cast<uint8_t>(slot);
        st.Objects[left].note.TieOver = o.note.TieOver;
    }
}

// Every point of the curve through `slot`, following the links both ways.
std::vector<int> CurvePoints(const Stave& st, int slot) {
    std::vector<int> out{slot};
    std::set<int> seen{slot};
    for (bool forward : {true, false}) {
        auto step = [forward](const ScoreObject& o) -> int {
            return forward ? o.curve.Next : o.curve.Previous;
        };
        int k = step(st.Objects[slot]);
        while (k >= 1 && k <= st.Nobjec && st.Objects[k].Type == ObjectType::Curve && !seen.count(k)) {
            seen.insert(k);
            out.push_back(k);
            k = step(st.Objects[k]);
        }
    }
    return out;
}

// Empties one slot, bridging its beam, unlinking its ties and curve neighbours and taking a
// text's continuation pieces with it. The staves touched are added to `touched`.
void ClearSlot(StaveTable& staves, int s, int slot, std::set<int>& touched) {
    Stave& st = staves[s];
    if (slot < 1 || slot > st.Nobjec) return;
    ScoreObject& o = st.Objects[slot];
    if (o.Type == ObjectType::Note) {
        NoteData& n = o.note;
        bool crossBack = n.BeamBackUp || n.BeamBackDown;
        bool crossOn = n.BeamOnUp || n.BeamOnDown;
        if (n.BeamBack && n.BeamOn && !crossBack && !crossOn && n.BeamBack <= st.Nobjec &&
            n.BeamOn <= st.Nobjec) {
            // The beam goes on over the gap.
            st.Objects[n.BeamBack].note.BeamOn = n.BeamOn;
            st.Objects[n.BeamOn].note.BeamBack = n.BeamBack;
            n.BeamBack = n.BeamOn = 0;
        } else {
            if (crossBack || crossOn) {
                if (s > 1) touched.insert(s - 1);
                if (s < staves.Nstaves()) touched.insert(s + 1);
            }
            UnbeamNote(staves, s, slot);
        }
        if (n.TieLeft && n.TieLeft != 255 && n.TieLeft <= st.Nobjec &&
            st.Objects[n.TieLeft].note.TieRight == slot)
            st.Objects[n.TieLeft].note.TieRight = 0;
        if (n.TieRight && n.TieRight != 255 && n.TieRight <= st.Nobjec &&
            st.Objects[n.TieRight].note.TieLeft == slot)
            st.Objects[n.TieRight].note.TieLeft = 0;
    } else if (o.Type == ObjectType::Curve) {
        int next = o.curve.Next;
        int prev = o.curve.Previous;
        if (prev && prev <= st.Nobjec)
            st.Objects[prev].curve.Next = static_cast<uint8_t>(next <= st.Nobjec ? next : 0);
        if (next && next <= st.Nobjec)
            st.Objects[next].curve.Previous = static_cast<uint8_t>(prev <= st.Nobjec ? prev : 0);
    } else if (o.isTextPiece()) {
        const std::vector<int> pieces = TextPieceSlots(st, slot);
        for (size_t i = 1; i < pieces.size(); ++i) ClearObject(st.Objects[pieces[i]]);
    }
    ClearObject(st.Objects[slot]);
}

} // namespace nv::editcore
