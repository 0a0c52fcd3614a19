// Beaming, stems and tuplets: beam to previous, unbeam, flat beams, beams across staves, beamed
// tremolos, reversed and optimised stems, triplets with their mark and N:M tuplets with notes
// inserted between two chosen notes.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "editcore/commands/beaming.h"
#include "editcore/commands/commands.h"
#include "editcore/edit_context.h"
#include "editcore/edit_mode.h"
#include "editcore/entry_rules.h"
#include "model/score.h"
#include "model/stems.h"
#include "model/strings.h"
#include "model/tidy.h"
#include "model/user_dialogs.h"

namespace nv::editcore {

namespace {

// The object limit that makeTriplets and insertTuplets check before they add objects to a stave.
constexpr int kMaxObjects = kMaxEditObjects; // 250
// CanCrossStaveBeam needs the x distance of two notes on adjacent staves to be more than this: x
// 100 and 111 pass, 100 and 110 do not.
constexpr int kCrossStaveGap = 10;           // notes closer than this are not joined across staves
constexpr int kWarnBelow = 4;                // suppressible beaming warnings: shown below this level

// A beam link's direction flags give the stave it points at: the stave above for up, below for
// down, else the same stave. Up wins when both are set.
int partnerStave(int s, bool up, bool down) {
    return up ? s - 1 : down ? s + 1 : s;
}

// A bounds-checked test made before a beam link is followed, so a link to a missing stave or an
// empty slot ends the walk.
bool isNoteAt(const StaveTable& staves, int s, int k) {
    return s >= 1 && s <= staves.Nstaves() && k >= 1 && k <= staves[s].Nobjec &&
           staves[s].Objects[k].isNote();
}

} // namespace

// Duration codes count up from the breve at 0, so codes 4 and above pass.
bool Beamable(const NoteData& n) {
    return n.Duration >= 4;
}

// Resolves on a copy, so an automatic stem is never written back to the stored note.
int ResolvedStem(const NoteData& n) {
    NoteData c = n;
    ResolveStem(c);
    return c.Stem;
}

// Starts with `slot` itself, so a lone note is its own holder. Among the notes at the same x with
// the same resolved stem it keeps the highest pitch for stem up and the lowest otherwise. Because
// the comparison is strict, a tie keeps the note already held.
int ChordBeamHolder(const Stave& st, int slot) {
    const ScoreObject& o = st.Objects[slot];
    int stem = ResolvedStem(o.note);
    int holder = slot;
    for (int k = 1; k <= st.Nobjec && k < kSlots; ++k) {
        const ScoreObject& q = st.Objects[k];
        if (!q.isNote() || q.X != o.X || ResolvedStem(q.note) != stem) continue;
        int best = st.Objects[holder].note.Pitch;
        if (stem == 0 ? q.note.Pitch > best : q.note.Pitch < best) holder = k;
    }
    return holder;
}

// Takes the nearest earlier note by x. Among notes at that x the lowest slot wins, because the
// comparison is strict.
int BeamToPreviousPartner(const Stave& st, int slot) {
    const ScoreObject& o = st.Objects[slot];
    int stem = ResolvedStem(o.note);
    int nearest = 0;
    for (int k = 1; k <= st.Nobjec && k < kSlots; ++k) {
        if (k == slot) continue;
        const ScoreObject& q = st.Objects[k];
        if (!q.isNote() || q.X >= o.X) continue;
        if (ResolvedStem(q.note) != stem || q.note.Size != o.note.Size) continue;
        if (!nearest || q.X > st.Objects[nearest].X) nearest = k;
    }
    if (!nearest) return 0;
    // The candidate is judged at its chord's holder, where the beam links live. A holder that
    // already beams on cannot take a second partner.
    int holder = ChordBeamHolder(st, nearest);
    const NoteData& n = st.Objects[holder].note;
    if (!Beamable(n) || n.BeamOn) return 0;
    return holder;
}

// Makes two walks: back along BeamBack links to the group's first note, then forward along BeamOn
// links, collecting members. Example: with A→B→C and a start at C, it walks back to A and returns
// [A, B, C]. The seen set stops a loop at a note already visited.
std::vector<std::pair<int, int>> BeamGroup(const StaveTable& staves, int stave, int slot) {
    std::set<std::pair<int, int>> seen{{stave, slot}};
    int s = stave;
    int k = slot;
    // Back to the first note.
    for (;;) {
        const NoteData& n = staves[s].Objects[k].note;
        if (!n.BeamBack) break;
        int ps = partnerStave(s, n.BeamBackUp, n.BeamBackDown);
        if (!isNoteAt(staves, ps, n.BeamBack) || seen.count({ps, n.BeamBack})) break;
        s = ps;
        k = n.BeamBack;
        seen.insert({s, k});
    }
    std::vector<std::pair<int, int>> group{{s, k}};
    // Reset, so the forward walk may pass again the notes it crossed on the way back.
    seen = {{s, k}};
    for (;;) {
        const NoteData& n = staves[s].Objects[k].note;
        if (!n.BeamOn) break;
        int ns = partnerStave(s, n.BeamOnUp, n.BeamOnDown);
        if (!isNoteAt(staves, ns, n.BeamOn) || seen.count({ns, n.BeamOn})) break;
        s = ns;
        k = n.BeamOn;
        seen.insert({s, k});
        group.push_back({s, k});
    }
    return group;
}

// ---- Tuplet marks ----

bool TupletCommand(Score& score, std::string_view argument, const GlyphMetrics& metrics) {
    std::istringstream in{std::string(argument)};
    std::string sWord, nWord, list, extra;
    // Needs exactly three words; a fourth makes the line malformed.
    if (!(in >> sWord >> nWord >> list) || (in >> extra)) return false;
    // Accepts only 1 to 6 decimal digits with no sign, so stoi cannot throw or overflow an int.
    auto number = [](const std::string& w, int& out) {
        if (w.empty() || w.size() > 6) return false;
        for (char c : w)
            if (c < '0' || c > '9') return false;
        out = std::stoi(w);
        return true;
    };
    int s = 0, n = 0;
    if (!number(sWord, s) || !number(nWord, n)) return false;
    if (s < 1 || s > score.Nstaves() || n < 1) return false;
    // The list must be bracketed and hold at least one character, as in "[3]".
    if (list.size() < 3 || list.front() != '[' || list.back() != ']') return false;
    std::vector<int> indices;
    std::string item;
    // getline splits on commas, so an empty item, as in "[1,,2]", fails number() and refuses the
    // line.
    std::istringstream items(list.substr(1, list.size() - 2));
    while (std::getline(items, item, ',')) {
        int k = 0;
        if (!number(item, k) || k < 1 || k > score.staves[s].Nobjec) return false;
        indices.push_back(k);
    }
    if (indices.empty()) return false;
    return AddTupletMark(score, s, indices, n, metrics);
}

// ---- The commands ----

std::pair<int, int> LinkedStaves(const StaveTable& staves, int stave, int slot) {
    // Reads only this note's own direction flags, so the range reaches at most one stave either
    // side, kept inside the stave table.
    const NoteData& n = staves[stave].Objects[slot].note;
    int first = stave;
    int last = stave;
    if ((n.BeamBackUp || n.BeamOnUp) && stave > 1) first = stave - 1;
    if ((n.BeamBackDown || n.BeamOnDown) && stave < staves.Nstaves()) last = stave + 1;
    return {first, last};
}

// Writes both ends of the link: a's forward link and b's back link, with direction flags taken
// from the stave difference. The old partners of a and b are not touched, so callers break those
// links first.
void LinkBeam(StaveTable& staves, int s1, int k1, int s2, int k2) {
    NoteData& a = staves[s1].Objects[k1].note;
    NoteData& b = staves[s2].Objects[k2].note;
    a.BeamOn = static_cast<uint8_t>(k2);
    a.BeamOnUp = s2 == s1 - 1;
    a.BeamOnDown = s2 == s1 + 1;
    b.BeamBack = static_cast<uint8_t>(k1);
    b.BeamBackUp = s1 == s2 - 1;
    b.BeamBackDown = s1 == s2 + 1;
    a.Validated = b.Validated = 0;
}

// Clears the partner's back link only when it points back at this note on this stave. A one-sided
// link therefore never wipes a link the partner holds with another note. This note's forward link
// is cleared in every case.
void BreakBeamOn(StaveTable& staves, int s, int k) {
    NoteData& n = staves[s].Objects[k].note;
    int ps = partnerStave(s, n.BeamOnUp, n.BeamOnDown);
    if (n.BeamOn && isNoteAt(staves, ps, n.BeamOn)) {
        NoteData& p = staves[ps].Objects[n.BeamOn].note;
        if (p.BeamBack == k && partnerStave(ps, p.BeamBackUp, p.BeamBackDown) == s) {
            p.BeamBack = 0;
            p.BeamBackUp = p.BeamBackDown = 0;
            p.Validated = 0;
        }
    }
    n.BeamOn = 0;
    n.BeamOnUp = n.BeamOnDown = 0;
    n.Validated = 0;
}

void cmd::beamToPrevious(EditContext& ctx) {
    ScoreObject* f = ctx.focusObject();
    if (!f || !f->isNote() || !Beamable(f->note) || f->note.BeamBack) return;
    int s = ctx.state.FocusStave;
    int slot = ctx.state.FocusIndex;
    Stave& st = ctx.score.staves[s];
    // The partner is searched from the focused chord's holder, and the holder takes the back link,
    // because links are kept on holders.
    int partner = BeamToPreviousPartner(st, ChordBeamHolder(st, slot));
    if (!partner) {
        ctx.ports.ui.suppressible(msg::BeamNoPrevious, kWarnBelow, false, false);
        return;
    }
    ctx.change(StaveScope::stave(s),
               [&] { LinkBeam(ctx.score.staves, s, partner, s, ChordBeamHolder(st, slot)); });
    auto sys = ctx.score.staves.SystemOf(s);
    ctx.redrawStaves(sys.first, sys.last);
}

// The staves the note's own links reach are kept for undo.
void cmd::unbeam(EditContext& ctx) {
    ScoreObject* f = ctx.focusObject();
    if (!f || !f->isNote() || !Beamable(f->note) || !(f->note.BeamBack || f->note.BeamOn)) return;
    int s = ctx.state.FocusStave;
    int slot = ctx.state.FocusIndex;
    auto [first, last] = LinkedStaves(ctx.score.staves, s, slot);
    ctx.change(StaveScope::range(first, last), [&] {
        StaveTable& staves = ctx.score.staves;
        NoteData& n = staves[s].Objects[slot].note;
        // Detaches from the note before it. That note's forward link is broken only when it names
        // this slot. The note keeps its own forward link, so the notes after it stay a group that
        // it now heads.
        if (n.BeamBack) {
            int ps = partnerStave(s, n.BeamBackUp, n.BeamBackDown);
            if (isNoteAt(staves, ps, n.BeamBack) && staves[ps].Objects[n.BeamBack].note.BeamOn == slot)
                BreakBeamOn(staves, ps, n.BeamBack);
            n.BeamBack = 0;
            n.BeamBackUp = n.BeamBackDown = 0;
        } else {
            // The first note of a group leaves it.
            BreakBeamOn(staves, s, slot);
        }
    });
    auto sys = ctx.score.staves.SystemOf(s);
    ctx.redrawStaves(sys.first, sys.last);
}

// Works only on the chord's beam holder, since the other notes of the chord carry no links. A note
// beamed back is unbeamed; any other note, including one that only beams on, is beamed to its
// previous partner.
void cmd::beamOrUnbeam(EditContext& ctx) {
    ScoreObject* f = ctx.focusObject();
    if (!f || !f->isNote() || !Beamable(f->note)) return;
    Stave& st = ctx.score.staves[ctx.state.FocusStave];
    if (ChordBeamHolder(st, ctx.state.FocusIndex) != ctx.state.FocusIndex) {
        ctx.ports.ui.suppressible(msg::BeamChordHolder, kWarnBelow, false, false);
        return;
    }
    if (f->note.BeamBack)
        unbeam(ctx);
    else
        beamToPrevious(ctx);
}

void cmd::flatBeam(EditContext& ctx) {
    ScoreObject* f = ctx.focusObject();
    if (!f || !f->isNote() || !Beamable(f->note) || !(f->note.BeamBack || f->note.BeamOn)) return;
    auto group = BeamGroup(ctx.score.staves, ctx.state.FocusStave, ctx.state.FocusIndex);
    int first = ctx.state.FocusStave;
    int last = first;
    for (auto [s, k] : group) {
        first = std::min(first, s);
        last = std::max(last, s);
    }
    // The new flag is the opposite of the focused note's flag and is written to every note of the
    // group, so a group with mixed flags comes out uniform.
    uint8_t flat = f->note.Flat ? 0 : 1;
    ctx.change(StaveScope::range(first, last), [&] {
        for (auto [s, k] : group) {
            ctx.score.staves[s].Objects[k].note.Flat = flat;
            ctx.score.staves[s].Objects[k].note.Validated = 0;
        }
    });
    ctx.redrawSystems(first, last);
}

// `old` is 0 or 1. Beams are gathered for both directions because the turned note leaves one stem
// group of its column and joins the other.
void TurnStem(StaveTable& staves, int s, ScoreObject& note, int old) {
    const int x = note.X;
    note.note.Stem = old == 0 ? 1 : 0;
    note.note.Validated = 0;
    SetNoteGlyph(note);
    // The chord column sorts its beam links onto the notes that now hold them.
    GatherChordBeams(staves, s, x, old);
    GatherChordBeams(staves, s, x, 1 - old);
    TidyStave(staves, s, false);
}

// Turns only explicit up or down stems; automatic and stemless notes are left alone. Focus is
// cleared because TurnStem's tidy may move the note to another slot.
void cmd::reverseStem(EditContext& ctx) {
    ScoreObject* f = ctx.focusObject();
    if (!f || f->Type != ObjectType::Note || (f->note.Stem != 0 && f->note.Stem != 1)) return;
    int s = ctx.state.FocusStave;
    ctx.change(StaveScope::stave(s), [&] { TurnStem(ctx.score.staves, s, *f, f->note.Stem); });
    ctx.clearFocus();
    auto sys = ctx.score.staves.SystemOf(s);
    ctx.redrawStaves(sys.first, sys.last);
}

// Sets the 3:2 modifier on the focused object alone. Unlike makeTriplets, it adds no tuplet mark.
void cmd::tripletise(EditContext& ctx) {
    ScoreObject* f = ctx.focusObject();
    if (!f || f->Type != ObjectType::Note) return;
    int s = ctx.state.FocusStave;
    ctx.change(StaveScope::stave(s), [&] {
        f->note.DurModNum = 3;
        f->note.DurModDen = 2;
    });
    ctx.redrawStaves(s, s);
}

// The notes (and rests) of the selection, in reading order; false when anything else is selected.
bool SelectedNotes(const Score& score, const Selection& selection, std::vector<std::pair<int, int>>& notes) {
    notes.clear();
    for (auto [s, k] : selection) {
        if (s < 1 || s > score.Nstaves() || k < 1 || k > score.staves[s].Nobjec) return false;
        if (score.staves[s].Objects[k].Type != ObjectType::Note) return false;
        notes.push_back({s, k});
    }
    // Sorting by x, then stave, then slot puts the earlier note first; callers rely on n[0] as the
    // earlier of two.
    std::sort(notes.begin(), notes.end(), [&](auto a, auto b) {
        const ScoreObject& p = score.staves[a.first].Objects[a.second];
        const ScoreObject& q = score.staves[b.first].Objects[b.second];
        // Packed fields are compared by value: a reference to one may be misaligned.
        return std::tuple(int{p.X}, a.first, a.second) < std::tuple(int{q.X}, b.first, b.second);
    });
    return !notes.empty();
}

// On one stave the two notes must stand at different x. On adjacent staves they must be more than
// kCrossStaveGap apart. Staves two or more apart never pass.
bool CanCrossStaveBeam(const Score& score, EditMode mode, const Selection& selection) {
    std::vector<std::pair<int, int>> n;
    if (mode != EditMode::Selecting || !SelectedNotes(score, selection, n) || n.size() != 2) return false;
    const ScoreObject& a = score.staves[n[0].first].Objects[n[0].second];
    const ScoreObject& b = score.staves[n[1].first].Objects[n[1].second];
    if (!a.isNote() || !b.isNote()) return false;
    if (n[0].first == n[1].first) return a.X != b.X;
    return std::abs(n[0].first - n[1].first) == 1 && std::abs(a.X - b.X) > kCrossStaveGap;
}

// The two notes must be on the same or adjacent staves and at different x, with no minimum gap.
bool CanTremoloBeam(const Score& score, EditMode mode, const Selection& selection) {
    std::vector<std::pair<int, int>> n;
    if (mode != EditMode::Selecting || !SelectedNotes(score, selection, n) || n.size() != 2) return false;
    for (auto [s, k] : n)
        if (!score.staves[s].Objects[k].isNote()) return false;
    return std::abs(n[0].first - n[1].first) <= 1 &&
           score.staves[n[0].first].Objects[n[0].second].X != score.staves[n[1].first].Objects[n[1].second].X;
}

// Any number of notes on one stave is allowed, but they must fill exactly three distinct x
// columns, so each chord counts once.
bool CanMakeTriplets(const Score& score, EditMode mode, const Selection& selection) {
    std::vector<std::pair<int, int>> n;
    if (mode != EditMode::Selecting || !SelectedNotes(score, selection, n)) return false;
    std::set<int> columns;
    for (auto [s, k] : n) {
        if (s != n.front().first) return false;
        columns.insert(score.staves[s].Objects[k].X);
    }
    return columns.size() == 3;
}

// Two notes at the same x pass here; they are refused later by the room check.
bool CanInsertTuplets(const Score& score, EditMode mode, const Selection& selection) {
    std::vector<std::pair<int, int>> n;
    if (mode != EditMode::Selecting || !SelectedNotes(score, selection, n) || n.size() != 2) return false;
    return n[0].first == n[1].first && score.staves[n[0].first].Objects[n[0].second].isNote() &&
           score.staves[n[1].first].Objects[n[1].second].isNote();
}

void cmd::crossStaveBeam(EditContext& ctx) {
    if (!CanCrossStaveBeam(ctx.score, ctx.state.Mode, ctx.selection)) return;
    std::vector<std::pair<int, int>> n;
    SelectedNotes(ctx.score, ctx.selection, n);
    // Plain names rather than a structured binding: the lambda below captures them.
    const int s1 = n[0].first, k1 = n[0].second; // the earlier
    const int s2 = n[1].first, k2 = n[1].second;
    ctx.change(StaveScope::range(std::min(s1, s2), std::max(s1, s2)), [&] {
        // On one stave the command toggles. If the earlier note already beams on, that link is
        // broken, whatever its partner, and the later note's back link to it is cleared. Otherwise
        // the later note leaves its old group and is linked.
        if (s1 == s2) {
            NoteData& e = ctx.score.staves[s1].Objects[k1].note;
            if (e.BeamOn) {
                BreakBeamOn(ctx.score.staves, s1, k1);
                NoteData& l = ctx.score.staves[s2].Objects[k2].note;
                if (l.BeamBack == k1) {
                    l.BeamBack = 0;
                    l.BeamBackUp = l.BeamBackDown = 0;
                }
            } else {
                NoteData& l = ctx.score.staves[s2].Objects[k2].note;
                if (l.BeamBack)
                    BreakBeamOn(ctx.score.staves, partnerStave(s2, l.BeamBackUp, l.BeamBackDown), l.BeamBack);
                LinkBeam(ctx.score.staves, s1, k1, s2, k2);
            }
        } else {
            // The earlier note is beamed on to the later one on the other stave, or the link they
            // already have is removed.
            NoteData& e = ctx.score.staves[s1].Objects[k1].note;
            // They count as linked only when the forward link names k2 on s2. Otherwise both notes
            // drop their old partners first, so each keeps a single link.
            bool linked = e.BeamOn == k2 && partnerStave(s1, e.BeamOnUp, e.BeamOnDown) == s2;
            if (linked) {
                BreakBeamOn(ctx.score.staves, s1, k1);
            } else {
                if (e.BeamOn) BreakBeamOn(ctx.score.staves, s1, k1);
                NoteData& l = ctx.score.staves[s2].Objects[k2].note;
                if (l.BeamBack)
                    BreakBeamOn(ctx.score.staves, partnerStave(s2, l.BeamBackUp, l.BeamBackDown), l.BeamBack);
                LinkBeam(ctx.score.staves, s1, k1, s2, k2);
            }
        }
    });
    ctx.redrawStaves(std::min(s1, s2), std::max(s1, s2));
    ctx.endSelecting();
}

void cmd::tremoloBeam(EditContext& ctx) {
    if (!CanTremoloBeam(ctx.score, ctx.state.Mode, ctx.selection)) return;
    std::vector<std::pair<int, int>> n;
    SelectedNotes(ctx.score, ctx.selection, n);
    // Plain names rather than a structured binding: the lambda below captures them.
    const int s1 = n[0].first, k1 = n[0].second;
    const int s2 = n[1].first, k2 = n[1].second;
    StaveTable& staves = ctx.score.staves;
    // The dialog's preset is the larger stroke count of the two notes, capped at 4.
    int preset = std::max(staves[s1].Objects[k1].note.Tremulobars, staves[s2].Objects[k2].note.Tremulobars);
    std::optional<int> count = ctx.ports.dialogs.tremoloBeams(std::min(preset, 4));
    if (!count) return;
    // Every stave a dissolved group reaches is kept for undo.
    std::vector<std::pair<int, int>> members;
    // Groups are taken from each note's chord holder. Every member loses all its links, so no
    // neighbour is left pointing at a changed note.
    for (auto [s, k] : n)
        for (auto m : BeamGroup(staves, s, ChordBeamHolder(staves[s], k))) members.push_back(m);
    int first = std::min(s1, s2);
    int last = std::max(s1, s2);
    for (auto [s, k] : members) {
        first = std::min(first, s);
        last = std::max(last, s);
    }
    ctx.change(StaveScope::range(first, last), [&] {
        for (auto [s, k] : members) {
            NoteData& d = staves[s].Objects[k].note;
            d.BeamBack = d.BeamOn = 0;
            d.BeamBackUp = d.BeamBackDown = d.BeamOnUp = d.BeamOnDown = 0;
            d.Tremulobars = d.BeamStemA = d.BeamStemB = 0;
            d.Validated = 0;
        }
        // A count of 0 only dissolves the groups. Otherwise the two notes are linked and the later
        // one carries the count, clamped to 1..4.
        if (*count > 0) {
            LinkBeam(ctx.score.staves, s1, k1, s2, k2);
            NoteData& later = staves[s2].Objects[k2].note;
            later.Tremulobars = static_cast<uint8_t>(std::clamp(*count, 1, 4));
            later.BeamStemA = 1;
            later.BeamStemB = 0;
        }
    });
    ctx.redrawStaves(first, last);
    ctx.endSelecting();
}

void cmd::makeTriplets(EditContext& ctx) {
    if (!CanMakeTriplets(ctx.score, ctx.state.Mode, ctx.selection)) return;
    std::vector<std::pair<int, int>> n;
    SelectedNotes(ctx.score, ctx.selection, n);
    int s = n.front().first;
    Stave& st = ctx.score.staves[s];
    int firstX = st.Objects[n.front().second].X;
    int lastX = st.Objects[n.back().second].X;
    // An earlier bracket or number over the same notes gives way to the new one.
    std::vector<int> old;
    // An old mark is a line that starts and ends within 20 of the first and last note's x, or a
    // tuplet digit within 20 of that span.
    for (int k = 1; k <= st.Nobjec && k < kSlots; ++k) {
        const ScoreObject& o = st.Objects[k];
        if (o.Type == ObjectType::Line && std::abs(o.X - firstX) <= 20 &&
            std::abs(o.X + o.line.Dx - lastX) <= 20)
            old.push_back(k);
        else if (IsTupletDigit(o) && o.X >= firstX - 20 && o.X <= lastX + 20)
            old.push_back(k);
    }
    // The new mark may take two objects, and the slots freed by old marks are counted back.
    // Example: 249 objects with one old mark gives 249 - 1 + 2 = 250, which passes.
    if (st.Nobjec - static_cast<int>(old.size()) + 2 > kMaxObjects) {
        ctx.ports.ui.show(MsgKind::Error, std::string(MessageText(msg::StaveTooComplex)));
        return;
    }
    ctx.change(StaveScope::stave(s), [&] {
        std::vector<int> indices;
        for (auto [ss, k] : n) {
            st.Objects[k].note.DurModNum = 3;
            st.Objects[k].note.DurModDen = 2;
            indices.push_back(k);
        }
        // Tidy first so that the new mark finds room in the slots the old one left.
        for (int k : old) ClearObject(st.Objects[k]);
        std::vector<ScoreObject> keep;
        // Copies are taken before the tidy, which can renumber slots.
        for (int k : indices) keep.push_back(st.Objects[k]);
        TidyStave(ctx.score.staves, s, false);
        // The notes keep their order; find them again by place and pitch.
        std::vector<int> now;
        // Notes are matched by x, y, stem and the 3 numerator. Other notes of a chord that lack
        // the modifier are not picked up. Each slot matches once.
        for (int k = 1; k <= st.Nobjec && k < kSlots; ++k)
            for (const ScoreObject& o : keep)
                if (st.Objects[k].Type == ObjectType::Note && st.Objects[k].X == o.X &&
                    st.Objects[k].Y == o.Y && st.Objects[k].note.Stem == o.note.Stem &&
                    st.Objects[k].note.DurModNum == 3) {
                    now.push_back(k);
                    break;
                }
        AddTupletMark(ctx.score, s, now, 3, ctx.metrics);
        // A second tidy files the objects the mark added.
        TidyStave(ctx.score.staves, s, false);
    });
    auto sys = ctx.score.staves.SystemOf(s);
    ctx.redrawStaves(sys.first, sys.last);
    ctx.endSelecting();
}

void cmd::insertTuplets(EditContext& ctx) {
    if (!CanInsertTuplets(ctx.score, ctx.state.Mode, ctx.selection)) return;
    std::vector<std::pair<int, int>> n;
    SelectedNotes(ctx.score, ctx.selection, n);
    int s = n[0].first;
    Stave& st = ctx.score.staves[s];
    int a = n[0].second;
    int b = n[1].second;
    if (ResolvedStem(st.Objects[a].note) != ResolvedStem(st.Objects[b].note)) {
        ctx.ports.ui.show(MsgKind::Warning, std::string(MessageText(msg::TupletStems)));
        return;
    }
    TupletRequest r;
    r.beamEnabled = Beamable(st.Objects[a].note) && Beamable(st.Objects[b].note);
    if (!ctx.ports.dialogs.insertTuplets(r)) return;
    // Both numbers must fit the 1..63 range of the modifier fields, and a tuplet needs at least 2
    // notes.
    if (r.count < 2 || r.count > 63 || r.time < 1 || r.time > 63) {
        ctx.ports.ui.show(MsgKind::Error, std::string(MessageText(msg::DurModRange)));
        return;
    }
    bool beamed = r.beamed && r.beamEnabled;
    // The new notes fill the gap between the two chosen notes. Example: count 5 with the last note
    // included inserts 3 notes; without it, 4.
    int k = r.includeLast ? r.count - 2 : r.count - 1;
    int x1 = st.Objects[a].X;
    int x2 = st.Objects[b].X;
    // Both refusals come before anything changes.
    if (x2 - x1 < r.count * 12) {
        ctx.ports.ui.show(MsgKind::Warning, Message(msg::TupletNoRoom, k));
        return;
    }
    if (st.Nobjec + k > kMaxObjects) {
        ctx.ports.ui.show(MsgKind::Error, std::string(MessageText(msg::TupletTooMany)));
        return;
    }
    ctx.change(StaveScope::stave(s), [&] {
        const ScoreObject firstNote = st.Objects[a];
        int stem = firstNote.note.Stem;
        bool up = ResolvedStem(firstNote.note) == 0;
        int pitch = 0;
        bool found = false;
        // Only notes strictly between the two x positions are considered. The highest is kept for
        // stem up and the lowest for stem down.
        for (int q = 1; q <= st.Nobjec && q < kSlots; ++q) {
            const ScoreObject& o = st.Objects[q];
            if (!o.isNote() || o.X <= x1 || o.X >= x2) continue;
            pitch = !found ? o.note.Pitch
                    : up   ? std::max<int>(pitch, o.note.Pitch)
                           : std::min<int>(pitch, o.note.Pitch);
            found = true;
        }
        // Above (or below) what lies between; with nothing between, at the first note's pitch.
        pitch = found ? pitch + (up ? 2 : -2) : firstNote.note.Pitch;
        int lowest = -127;
        int highest = 127;
        while (highest > lowest && OffPaper(ctx.score, st, highest)) --highest;
        while (lowest < highest && OffPaper(ctx.score, st, lowest)) ++lowest;
        pitch = std::clamp(pitch, lowest, highest);
        auto mod = [&](NoteData& d) {
            d.DurModNum = static_cast<uint8_t>(r.count);
            d.DurModDen = static_cast<uint8_t>(r.time);
        };
        int previous = a;
        std::vector<int> added;
        for (int i = 1; i <= k; ++i) {
            ScoreObject o = EmptyObject();
            o.Type = ObjectType::Note;
            // Evenly spaced: with x1 100, x2 200 and k 3, the notes land at 125, 150 and 175.
            o.X = static_cast<int16_t>(
                x1 + static_cast<int>(std::lround((x2 - x1) * static_cast<double>(i) / (k + 1))));
            o.note.Duration = firstNote.note.Duration;
            o.note.Stem = static_cast<uint8_t>(stem);
            o.note.Size = firstNote.note.Size;
            o.note.Pitch = static_cast<int8_t>(pitch);
            o.Y = static_cast<int16_t>(PitchY(st, pitch));
            mod(o.note);
            SetNoteGlyph(o);
            // Appended at the end of the stave; the tidy at the end puts them in order.
            st.Objects[++st.Nobjec] = o;
            int slot = st.Nobjec;
            if (beamed) {
                // Before the first link is made, the first note's old forward link is broken so
                // that it keeps one partner.
                if (previous == a && st.Objects[a].note.BeamOn) BreakBeamOn(ctx.score.staves, s, a);
                LinkBeam(ctx.score.staves, s, previous, s, slot);
            }
            previous = slot;
            added.push_back(slot);
        }
        mod(st.Objects[a].note);
        if (r.includeLast) {
            mod(st.Objects[b].note);
            // The second note joins the beam only when notes were added. Its old back link is
            // broken first.
            if (beamed && previous != a) {
                NoteData& second = st.Objects[b].note;
                if (second.BeamBack)
                    BreakBeamOn(ctx.score.staves, partnerStave(s, second.BeamBackUp, second.BeamBackDown),
                                second.BeamBack);
                LinkBeam(ctx.score.staves, s, previous, s, b);
            }
        }
        TidyStave(ctx.score.staves, s, false);
    });
    auto sys = ctx.score.staves.SystemOf(s);
    ctx.redrawStaves(sys.first, sys.last);
    ctx.endSelecting();
}

namespace {

void optimiseStemsOn(EditContext& ctx, int stave) {
    if (stave < 1 || stave > ctx.score.Nstaves()) return;
    Stave& st = ctx.score.staves[stave];
    // Each x column records which resolved stem directions it holds. Stemless notes are left out.
    std::map<int, int> stems; // x -> bit 1 up, bit 2 down
    for (int k = 1; k <= st.Nobjec && k < kSlots; ++k) {
        const ScoreObject& o = st.Objects[k];
        if (!o.isNote()) continue;
        int r = ResolvedStem(o.note);
        if (r <= 1) stems[o.X] |= r == 0 ? 1 : 2;
    }
    // A column with both up and down stems means two parts share the stave. They are merged only
    // when the user answers Yes.
    bool twoParts = std::any_of(stems.begin(), stems.end(), [](auto p) { return p.second == 3; });
    if (twoParts && ctx.ports.ui.ask(MsgKind::Confirmation, std::string(MessageText(msg::OptimiseTwoParts)),
                                     Buttons::YesNo, Answer::No) != Answer::Yes)
        return;
    ctx.change(StaveScope::stave(stave), [&] {
        // Each column, and each beam group as a whole, points its stems away from the note furthest
        // from the centre line: the rule the importers give automatic stems.
        for (int k = 1; k <= st.Nobjec && k < kSlots; ++k) {
            ScoreObject& o = st.Objects[k];
            // Stemless notes (code 2) stay stemless; every other note becomes automatic and is
            // then resolved over the whole stave.
            if (o.isNote() && o.note.Stem != 2) o.note.Stem = 3;
        }
        SetAutomaticStems(ctx.score.staves, stave);
        for (int k = 1; k <= st.Nobjec && k < kSlots; ++k) {
            ScoreObject& o = st.Objects[k];
            if (o.isNote() && o.note.Stem != 2) SetNoteGlyph(o);
        }
        TidyStave(ctx.score.staves, stave, false);
    });
    auto sys = ctx.score.staves.SystemOf(stave);
    ctx.redrawStaves(sys.first, sys.last);
}

} // namespace

void cmd::optimiseStems(EditContext& ctx) {
    // Runs only in Music mode, on the current stave.
    if (ctx.state.Mode == EditMode::Music) optimiseStemsOn(ctx, ctx.state.CurrentStave);
}

} // namespace nv::editcore
