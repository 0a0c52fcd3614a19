#include "layout/systems.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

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

int MusicAreaHeight(const Score& score) {
    return static_cast<int>(std::lround(score.page.musicHeight() * score.unitsPerInch()));
}

int MusicAreaWidth(const Score& score) {
    return static_cast<int>(std::lround(score.page.musicWidth() * score.unitsPerInch()));
}

void Repaginate(Score& score, const std::vector<int>* pageKey) {
    StaveTable& staves = score.staves;
    int n = staves.Nstaves();
    if (n < 1) return;
    const int height = std::max(1, MusicAreaHeight(score));
    constexpr int kTop = 10;
    constexpr int kGap = 10;
    auto key = [&](int s) { return pageKey ? (*pageKey)[static_cast<size_t>(s)] : staves[s].PageNum; };
    // Measure first: each system's height and its distance to the one before, as laid out now.
    struct Sys {
        int first, last, height, gap;
    };
    std::vector<Sys> systems;
    for (int s = 1; s <= n;) {
        auto r = staves.SystemOf(s);
        for (int t = r.first; t <= r.last; ++t) ComputeExtent(score, t);
        int h = staves[r.last].MaxY - staves[r.first].MinY;
        int gap = kGap;
        if (!systems.empty()) {
            int prev = systems.back().last;
            if (key(prev) == key(r.first)) gap = std::max(0, staves[r.first].MinY - staves[prev].MaxY);
        }
        systems.push_back({r.first, r.last, h, gap});
        s = r.last + 1;
    }
    int page = 1;
    int bottom = 0; // of the last system placed on this page
    bool pageEmpty = true;
    for (size_t i = 0; i < systems.size(); ++i) {
        const Sys& sy = systems[i];
        int top = pageEmpty ? kTop : bottom + sy.gap;
        bool forced = i > 0 && staves[systems[i - 1].last].ForcedBk;
        if (!pageEmpty && (forced || top + sy.height > height)) {
            ++page;
            top = kTop;
        }
        int dy = top - staves[sy.first].MinY;
        for (int t = sy.first; t <= sy.last; ++t) {
            if (dy) staves.MoveStave(t, dy);
            staves[t].PageNum = static_cast<uint8_t>(std::min(page, 255));
        }
        bottom = staves[sy.last].MaxY;
        pageEmpty = false;
    }
    staves.ComputePartLinks();
}

namespace {

int firstClef(const Stave& st) {
    for (int k = 1; k <= st.Nobjec && k < kSlots; ++k)
        if (st.Objects[k].Type == ObjectType::Clef) return k;
    return 0;
}

// A fresh stave shaped like `model`: lines, size, width, instruments and its opening clef.
void shapeLike(Stave& st, const Stave& model) {
    st.LeftX = model.LeftX;
    st.RightX = model.RightX;
    st.Lines = model.Lines ? model.Lines : 5;
    st.SizeCode = model.SizeCode;
    st.Transpose = model.Transpose;
    st.InstrumentUp = model.InstrumentUp;
    st.InstrumentDown = model.InstrumentDown;
    st.ShowBarNumbers = model.ShowBarNumbers;
    if (int k = firstClef(model)) {
        ScoreObject clef = model.Objects[k];
        clef.Y = static_cast<int16_t>(clef.Y - model.Ycoord + st.Ycoord);
        st.Objects[1] = clef;
        st.Nobjec = 1;
    }
}

} // namespace

int InsertStave(Score& score, int s, bool above) {
    StaveTable& staves = score.staves;
    if (staves.Nstaves() >= kMaxStaves || s < 1 || s > staves.Nstaves()) return 0;
    int after = above ? s - 1 : s;
    staves.insert(after, 1);
    int fresh = after + 1;
    int model = above ? fresh + 1 : s;
    Stave& st = staves[fresh];
    const Stave& m = staves[model];
    int spacing = 80;
    st.Ycoord = above ? m.Ycoord : m.Ycoord + spacing;
    st.PageNum = m.PageNum;
    shapeLike(st, m);
    if (above) {
        st.JoinNext = 1;
        // The system's barlines stay on its first stave.
        if (fresh == staves.SystemOf(fresh).first) {
            CopyBarlines(staves, fresh + 1, fresh);
        }
    } else {
        st.JoinNext = staves[s].JoinNext;
        staves[s].JoinNext = 1;
    }
    ComputeExtent(score, fresh);
    for (int t = fresh + (above ? 1 : 1); t <= staves.Nstaves(); ++t)
        if (t != fresh && staves[t].PageNum == st.PageNum) staves.MoveStave(t, spacing);
    if (above) {
        // Barlines on the stave that is no longer first of its system are dropped by the tidy.
        Stave& low = staves[fresh + 1];
        bool any = false;
        for (int k = 1; k <= low.Nobjec && k < kSlots; ++k)
            if (low.Objects[k].Type == ObjectType::Barline) {
                ClearObject(low.Objects[k]);
                any = true;
            }
        if (any) TidyStave(staves, fresh + 1, true);
    }
    staves.ComputePartLinks();
    Repaginate(score);
    return fresh;
}

bool DeleteStave(Score& score, int s) {
    StaveTable& staves = score.staves;
    if (staves.Nstaves() <= 1 || s < 1 || s > staves.Nstaves()) return false;
    auto sys = staves.SystemOf(s);
    if (s == sys.first && sys.last > s) CopyBarlines(staves, s, s + 1);
    if (s == sys.last && s > sys.first) {
        staves[s - 1].JoinNext = 0;
        staves[s - 1].BraceNext = 0;
        staves[s - 1].BracketNext = 0;
    }
    staves.erase(s, s);
    staves.ComputePartLinks();
    Repaginate(score);
    return true;
}

int AppendSystem(Score& score) {
    StaveTable& staves = score.staves;
    int n = staves.Nstaves();
    if (n < 1) return 0;
    auto last = staves.SystemOf(n);
    int size = last.last - last.first + 1;
    if (n + size > kMaxStaves) return 0;
    staves.insert(n, size);
    int dy = staves[last.last].MaxY - staves[last.first].MinY + 10 + 22;
    for (int k = 0; k < size; ++k) {
        Stave& st = staves[n + 1 + k];
        const Stave& m = staves[last.first + k];
        st.Ycoord = m.Ycoord + dy;
        st.PageNum = m.PageNum;
        st.JoinNext = k + 1 < size ? 1 : 0;
        st.BracketNext = m.BracketNext;
        st.Bracket = m.Bracket;
        st.BraceNext = m.BraceNext;
        st.BarlineThrough = m.BarlineThrough;
        st.FullEndBar = m.FullEndBar;
        st.StaveName = m.StaveName;
        shapeLike(st, m);
        st.JoinNext = k + 1 < size ? 1 : 0;
        ComputeExtent(score, n + 1 + k);
    }
    staves.ComputePartLinks();
    Repaginate(score);
    return n + 1;
}

int SetSystemEnd(Score& score, int s, bool left, int x) {
    StaveTable& staves = score.staves;
    auto sys = staves.SystemOf(s);
    for (int t = sys.first; t <= sys.last; ++t) {
        const Stave& st = staves[t];
        for (int k = 1; k <= st.Nobjec && k < kSlots; ++k) {
            const ScoreObject& o = st.Objects[k];
            if (o.Type == ObjectType::Nothing) continue;
            if (left ? o.X < x : o.X > x) return t;
        }
    }
    for (int t = sys.first; t <= sys.last; ++t) {
        if (left)
            staves[t].LeftX = static_cast<int16_t>(x);
        else
            staves[t].RightX = static_cast<int16_t>(x);
    }
    return 0;
}

bool OffPaper(const Score& score, int x, int y) {
    return x < 0 || y < 0 || x > MusicAreaWidth(score) || y > MusicAreaHeight(score);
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
