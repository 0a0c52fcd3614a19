#include "layout/systems.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "layout/pagination.h"
#include "model/extent.h"
#include "model/score.h"
#include "model/tidy.h"

namespace nv {

int CopyBarlines(StaveTable& staves, int from, int to) {
    Stave& src = staves[from];
    Stave& dst = staves[to];
    int copied = 0;
    std::vector<int> xs;
    for (int k = 1; k <= src.Nobjec && k < kSlots; ++k)
        if (src.Objects[k].Type == ObjectType::Barline) xs.push_back(k);
    for (int k : xs) {
        const ScoreObject& o = src.Objects[k];
        if (dst.Nobjec >= kMaxEditObjects) break;
        bool near = false;
        for (int j = 1; j <= dst.Nobjec && j < kSlots; ++j)
            if (dst.Objects[j].Type == ObjectType::Barline && std::abs(dst.Objects[j].X - o.X) <= kBarlineCoincidence)
                near = true;
        if (near) continue;
        ScoreObject copy = o;
        copy.Y = static_cast<int16_t>(dst.Ycoord);
        dst.Objects[++dst.Nobjec] = copy;
        ++copied;
    }
    if (copied) TidyStave(staves, to, false);
    return copied;
}

StaveRange JoinRange(const StaveTable& staves, int s) {
    auto sys = staves.SystemOf(s);
    int last = sys.last;
    if (s < staves.Nstaves() && !staves[s].JoinNext) last = staves.SystemOf(s + 1).last;
    return {sys.first, last};
}

void ChangeJoin(StaveTable& staves, int s, bool join) {
    if (s < 1 || s >= staves.Nstaves() || (staves[s].JoinNext != 0) == join) return;
    int top = staves.SystemOf(s).first;
    if (join) {
        CopyBarlines(staves, s + 1, top);
        staves[s].JoinNext = 1;
        Stave& low = staves[s + 1];
        bool any = false;
        for (int k = 1; k <= low.Nobjec && k < kSlots; ++k)
            if (low.Objects[k].Type == ObjectType::Barline) {
                ClearObject(low.Objects[k]);
                any = true;
            }
        if (any) TidyStave(staves, s + 1, true);
    } else {
        staves[s].JoinNext = 0;
        CopyBarlines(staves, top, s + 1);
    }
    staves.ComputePartLinks();
}

void SeparateFromBelow(StaveTable& staves, int s) {
    if (s < 1 || s >= staves.Nstaves()) return;
    ChangeJoin(staves, s, false);
    Stave& st = staves[s];
    st.BracketNext = 0;
    st.BraceNext = 0;
    st.FullEndBar = 0;
    if (!(s > 1 && staves[s - 1].BracketNext)) st.Bracket = 0;
    Stave& next = staves[s + 1];
    if (!(s + 2 <= staves.Nstaves() && staves[s + 2].BraceNext)) next.BraceNext = 0;
}

void FixBracketGroup(StaveTable& staves, int s) {
    for (int t = s; t < staves.Nstaves() && staves[t].BracketNext; ++t) {
        if (staves[t + 1].Bracket == staves[t].Bracket) break;
        staves[t + 1].Bracket = staves[t].Bracket;
    }
    if (s > 1 && staves[s - 1].BracketNext && !staves[s].Bracket) staves[s - 1].BracketNext = 0;
}

StaveRange ReplicateRange(const StaveTable& staves, int s) {
    auto sys = staves.SystemOf(s);
    if (sys.last >= staves.Nstaves()) return {0, 0};
    return {sys.last + 1, staves.Nstaves()};
}

int ReplicateAttributes(StaveTable& staves, int s) {
    auto sys = staves.SystemOf(s);
    int size = sys.last - sys.first + 1;
    int position = s - sys.first;
    const Stave src = staves[s];
    int changed = 0;
    for (int t = sys.last + 1; t <= staves.Nstaves(); t = staves.SystemOf(t).last + 1) {
        auto other = staves.SystemOf(t);
        if (other.last - other.first + 1 != size) continue;
        Stave& d = staves[other.first + position];
        d.BracketNext = src.BracketNext;
        d.FullEndBar = src.FullEndBar;
        d.Bracket = src.Bracket;
        d.BarlineThrough = src.BarlineThrough;
        d.BraceNext = src.BraceNext;
        FixBracketGroup(staves, other.first + position);
        d.Transpose = src.Transpose;
        d.InstrumentUp = src.InstrumentUp;
        d.ShowBarNumbers = src.ShowBarNumbers;
        d.StaveName = src.StaveName;
        ++changed;
    }
    return changed;
}

bool OffPaper(const Score& score, int x, int y) {
    return x < 0 || y < 0 || x > MusicWidthUnits(score) || y > MusicHeightUnits(score);
}

int DeleteOffPaperObjects(Score& score, int first, int last) {
    int removed = 0;
    for (int s = std::max(first, 1); s <= std::min(last, score.Nstaves()); ++s) {
        Stave& st = score.staves[s];
        bool any = false;
        for (int k = 1; k <= st.Nobjec && k < kSlots; ++k) {
            ScoreObject& o = st.Objects[k];
            if (o.Type == ObjectType::Nothing || !OffPaper(score, o.X, o.Y)) continue;
            ClearObject(o);
            any = true;
            ++removed;
        }
        if (any) TidyStave(score.staves, s, false);
    }
    return removed;
}

void RandomTune(Stave& st, bool bass, int length, int complexity, const std::function<int(int, int)>& random) {
    length = std::clamp(length, 5, 32);
    complexity = std::clamp(complexity, 0, 3);
    for (int k = 1; k < kSlots; ++k) ClearObject(st.Objects[k]);
    auto make = [&](ObjectType type, int x, int y, int glyph) -> ScoreObject& {
        ScoreObject& o = st.Objects[++st.Nobjec];
        o = EmptyObject();
        o.Type = type;
        o.X = static_cast<int16_t>(x);
        o.Y = static_cast<int16_t>(y);
        o.Glyph = static_cast<uint8_t>(glyph);
        return o;
    };
    st.Nobjec = 0;
    ScoreObject& clef = make(ObjectType::Clef, st.LeftX + 17, st.Ycoord, bass ? Bass : Treble);
    clef.Data[0] = bass ? Bass : Treble;
    make(ObjectType::Keysig, st.LeftX + 34, st.Ycoord, kNoGlyph);

    const int K = 3 + 2 * complexity;
    std::vector<int> offset(static_cast<size_t>(K + 1));
    for (int& o : offset) o = random(-2, 3);
    int a6 = random(0, 5), b6 = random(0, 5);
    int a9 = random(0, 8), b9 = random(0, 8);
    const int base = bass ? -1 : -6;
    for (int k = 0; k < length; ++k) {
        std::array<bool, 10> sel{};
        for (int i = 0; i <= 4; ++i) sel[static_cast<size_t>(i)] = ((k % 32) >> i) & 1;
        sel[5] = false;
        bool a = sel[static_cast<size_t>(a6)], b = sel[static_cast<size_t>(b6)];
        sel[6] = a && b;
        sel[7] = a || b;
        sel[8] = a != b;
        sel[9] = sel[static_cast<size_t>(a9)] || sel[static_cast<size_t>(b9)];
        int pitch = base;
        for (int i = 0; i <= K; ++i)
            if (sel[static_cast<size_t>(i)]) pitch += offset[static_cast<size_t>(i)];
        ScoreObject& n = make(ObjectType::Note, st.LeftX + 60 + 20 * k, st.Ycoord - 4 * pitch, 4);
        n.note.Duration = 4;
        n.note.Pitch = static_cast<int8_t>(std::clamp(pitch, -60, 60));
        n.note.Stem = 0;
        int slot = st.Nobjec;
        if (k % 4 != 0) n.note.BeamBack = static_cast<uint8_t>(slot - 1);
        if (k % 4 != 3 && k + 1 < length) n.note.BeamOn = static_cast<uint8_t>(slot + 1);
    }
}

} // namespace nv
