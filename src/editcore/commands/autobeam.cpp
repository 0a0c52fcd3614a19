// Beaming by the beat as notes are entered: a quaver or shorter joins the beam of the note before
// it when both fall in one beat of the bar, the beat read from the time signature in force.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "editcore/commands/beaming.h"
#include "editcore/entry_rules.h"
#include "model/score.h"
#include "model/stems.h"
#include "model/tidy.h"
#include "playback/perform.h"

namespace nv::editcore {

namespace {

// Whether a note of `st` belongs to the voice of `me`: with a stem left to the program every note
// of the stave does; with a stem set by hand, the notes whose stems point its way.
bool sameVoice(const NoteData& q, const NoteData& me, bool anyVoice) {
    if (q.Size != me.Size && (q.Size == 5 || me.Size == 5)) return false; // grace notes apart
    return anyVoice || ResolvedStem(q) == ResolvedStem(me);
}

double columnLength(const NoteData& n) {
    return NotatedLength(PlayNote::From(n));
}

// The time signature in force at x on stave `s`: the last one to its left on the stave or on the
// staves above it in its system, else the last one of the systems before.
const ScoreObject* timesigInForce(const StaveTable& staves, int s, int x) {
    const auto sys = staves.SystemOf(s);
    for (int t = s; t >= 1; --t) {
        const Stave& st = staves[t];
        const bool sameSystem = t >= sys.first;
        const ScoreObject* best = nullptr;
        for (int k = 1; k <= st.Nobjec && k < kSlots; ++k) {
            const ScoreObject& o = st.Objects[k];
            if (o.Type != ObjectType::Timesig || (sameSystem && o.X > x)) continue;
            if (!best || o.X >= best->X) best = &o;
        }
        if (best) return best;
    }
    return nullptr;
}

} // namespace

double BeatLength(const StaveTable& staves, int s, int x, int pulse) {
    const ScoreObject* t = timesigInForce(staves, s, x);
    if (!t) return NoteValue(std::clamp(pulse, 2, 7));
    const TimesigData& ts = t->timesig;
    if (ts.Display == 1) return 1.0; // common time: crotchets
    if (ts.Display == 2) return 2.0; // alla breve: minims
    const int num = ts.Numerator, den = ts.Denominator ? ts.Denominator : 4;
    // Compound time (6/8, 9/8, 12/16...) beats in dotted values, three of the lower number each;
    // 3/8 is one beat a bar.
    if (den >= 8 && num % 3 == 0) return 3 * 4.0 / den;
    return 4.0 / den;
}

int AutoBeamPartner(const StaveTable& staves, int s, int slot, int pulse, bool anyVoice) {
    const Stave& st = staves[s];
    const ScoreObject& o = st.Objects[slot];
    if (!o.isNote() || !Beamable(o.note) || o.note.BeamBack) return 0;
    // The bar the note stands in: from the last barline of the system to its left.
    const Stave& top = staves[staves.SystemOf(s).first];
    int barX = -32768;
    for (int k = 1; k <= top.Nobjec && k < kSlots; ++k) {
        const ScoreObject& b = top.Objects[k];
        if (b.Type == ObjectType::Barline && b.X < o.X) barX = std::max<int>(barX, b.X);
    }
    // The columns of the voice in the bar before the note: notes and rests, one per x.
    std::map<int, int> columns; // x -> a slot at that x
    for (int k = 1; k <= st.Nobjec && k < kSlots; ++k) {
        const ScoreObject& q = st.Objects[k];
        if (k == slot || q.Type != ObjectType::Note || q.X <= barX || q.X >= o.X) continue;
        if (!q.note.Rest && !sameVoice(q.note, o.note, anyVoice)) continue;
        if (q.note.Rest && !anyVoice) continue;
        columns.emplace(int(q.X), k);
    }
    if (columns.empty()) return 0;
    // The note just before must be a note (a rest breaks the beam) of a beamable value.
    const int before = columns.rbegin()->second;
    if (st.Objects[before].note.Rest) return 0;
    double t = 0, partnerStart = 0;
    for (const auto& [x, k] : columns) {
        if (k == before) partnerStart = t;
        t += columnLength(st.Objects[k].note);
    }
    const double beat = BeatLength(staves, s, o.X, pulse);
    if (beat <= 0) return 0;
    const double eps = 1e-6;
    if (std::floor(partnerStart / beat + eps) != std::floor(t / beat + eps)) return 0;
    const int holder = ChordBeamHolder(st, before);
    const NoteData& h = st.Objects[holder].note;
    if (!Beamable(h) || h.BeamOn || h.Size != o.note.Size) return 0;
    return holder;
}

std::optional<ScoreObject> FullBarEnd(const StaveTable& staves, int s, int slot) {
    const Stave& st = staves[s];
    const ScoreObject& o = st.Objects[slot];
    if (o.Type != ObjectType::Note) return std::nullopt;
    const ScoreObject* t = timesigInForce(staves, s, o.X);
    if (!t || t->timesig.Denominator == 0) return std::nullopt;
    const double barLength = t->timesig.Numerator * 4.0 / t->timesig.Denominator;
    // The barlines either side of the note, on the system's top stave.
    const Stave& top = staves[staves.SystemOf(s).first];
    int before = -32768, after = -1;
    for (int k = 1; k <= top.Nobjec && k < kSlots; ++k) {
        const ScoreObject& b = top.Objects[k];
        if (b.Type != ObjectType::Barline) continue;
        if (b.X < o.X) before = std::max<int>(before, b.X);
        if (b.X > o.X && (after < 0 || b.X < top.Objects[after].X)) after = k;
    }
    if (after < 0) return std::nullopt;
    const int end = top.Objects[after].X;
    const bool anyVoice = o.note.Rest || o.note.Stem == 3;
    std::map<int, int> columns; // x -> a slot at that x, the note's own included
    for (int k = 1; k <= st.Nobjec && k < kSlots; ++k) {
        const ScoreObject& q = st.Objects[k];
        if (q.Type != ObjectType::Note || q.X <= before || q.X >= end) continue;
        if (!q.note.Rest && !o.note.Rest && !sameVoice(q.note, o.note, anyVoice)) continue;
        if (q.X > o.X) return std::nullopt; // music after it in the bar: the bar is being changed
        columns.emplace(int(q.X), k);
    }
    double filled = 0;
    for (const auto& [x, k] : columns) filled += columnLength(st.Objects[k].note);
    if (filled + 1e-6 < barLength) return std::nullopt;
    return top.Objects[after];
}

bool BeamByTheBeat(StaveTable& staves, int s, int slot, int pulse, bool anyVoice) {
    Stave& st = staves[s];
    const int partner = AutoBeamPartner(staves, s, slot, pulse, anyVoice);
    if (!partner) return false;
    LinkBeam(staves, s, partner, s, slot);
    if (anyVoice) {
        // Stems left to the program point one way along the whole beam, away from the note
        // furthest from the centre line, as the engraver sets them.
        std::set<int> xs;
        for (auto [ps, pk] : BeamGroup(staves, s, slot))
            if (ps == s) xs.insert(st.Objects[pk].X);
        for (int k = 1; k <= st.Nobjec && k < kSlots; ++k) {
            ScoreObject& q = st.Objects[k];
            if (q.isNote() && q.note.Stem != 2 && xs.count(q.X)) q.note.Stem = 3;
        }
        SetAutomaticStems(staves, s);
        for (int k = 1; k <= st.Nobjec && k < kSlots; ++k) {
            ScoreObject& q = st.Objects[k];
            if (q.isNote() && xs.count(q.X)) SetNoteGlyph(q);
        }
    }
    return true;
}

} // namespace nv::editcore
