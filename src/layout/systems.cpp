/*
 * Edits the structure of a score held as a table of staves numbered from 1, each with object slots
 * 1..Nobjec. Joining and separating staves carries barlines between the top stave of a system and
 * the stave split off, and bracket and brace flags are kept consistent. Attributes can be copied
 * to the same position of later systems of equal size. Moving a bar between neighbouring systems
 * finds the bar from the barlines of the system's first stave, moves its objects with their links
 * remapped, then justifies and tidies both systems. Objects off the paper can be deleted, and a
 * random tune can fill a stave.
 */
#include "layout/systems.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "layout/bars.h"
#include "layout/edit_hooks.h"
#include "layout/page_texts.h"
#include "layout/pagination.h"
#include "layout/spacing.h"
#include "model/extent.h"
#include "model/score.h"
#include "model/strings.h"
#include "model/tidy.h"
#include "model/user_dialogs.h"

namespace nv {

int CopyBarlines(StaveTable& staves, int from, int to) {
    Stave& src = staves[from];
    Stave& dst = staves[to];
    int copied = 0;
    // The source's barline slots are gathered first, because copies are appended to dst and the
    // two staves may be one.
    std::vector<int> xs;
    for (int k = 1; k <= src.Nobjec && k < kSlots; ++k)
        if (src.Objects[k].Type == ObjectType::Barline) xs.push_back(k);
    for (int k : xs) {
        const ScoreObject& o = src.Objects[k];
        if (dst.Nobjec >= kMaxEditObjects) break;
        bool near = false;
        // The scan runs up to the current Nobjec, so it also sees copies made earlier in this
        // call: source barlines at 100 and 103 give one copy, because 103 lies within 4 of the
        // copy at 100.
        for (int j = 1; j <= dst.Nobjec && j < kSlots; ++j)
            if (dst.Objects[j].Type == ObjectType::Barline &&
                std::abs(dst.Objects[j].X - o.X) <= kBarlineCoincidence)
                near = true;
        if (near) continue;
        ScoreObject copy = o;
        copy.Y = static_cast<int16_t>(dst.Ycoord);
        dst.Objects[++dst.Nobjec] = copy;
        ++copied;
    }
    // The stave is tidied only when it gained something, so a call that copies nothing leaves `to`
    // untouched.
    if (copied) TidyStave(staves, to, false);
    return copied;
}

StaveRange JoinRange(const StaveTable& staves, int s) {
    auto sys = staves.SystemOf(s);
    int last = sys.last;
    // When s does not join the next stave, the range reaches the last stave of the system below,
    // so it covers both systems a join would merge.
    if (s < staves.Nstaves() && !staves[s].JoinNext) last = staves.SystemOf(s + 1).last;
    return {sys.first, last};
}

void ChangeJoin(StaveTable& staves, int s, bool join) {
    // Out-of-range staves and requests that match the current JoinNext state do nothing, so a
    // repeated call leaves the barlines as they are.
    if (s < 1 || s >= staves.Nstaves() || (staves[s].JoinNext != 0) == join) return;
    int top = staves.SystemOf(s).first;
    if (join) {
        // The copy has to come before the barlines of s + 1 are cleared below; in the other order
        // nothing would be left to copy.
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
        // top was taken before the flag changed, so it is still the first stave of the joined
        // system, and its barlines go to s + 1, which now heads the system below.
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
    // s keeps its Bracket value only while the stave above still brackets into it.
    if (!(s > 1 && staves[s - 1].BracketNext)) st.Bracket = 0;
    Stave& next = staves[s + 1];
    if (!(s + 2 <= staves.Nstaves() && staves[s + 2].BraceNext)) next.BraceNext = 0;
}

void FixBracketGroup(StaveTable& staves, int s) {
    // The Bracket value spreads down the chain of BracketNext links and stops at the first stave
    // that already carries it, so staves past that point keep their own values.
    for (int t = s; t < staves.Nstaves() && staves[t].BracketNext; ++t) {
        if (staves[t + 1].Bracket == staves[t].Bracket) break;
        staves[t + 1].Bracket = staves[t].Bracket;
    }
    // A stave left without a Bracket value cuts the link from the stave above, so no bracket
    // points into a stave that has none.
    if (s > 1 && staves[s - 1].BracketNext && !staves[s].Bracket) staves[s - 1].BracketNext = 0;
}

StaveRange ReplicateRange(const StaveTable& staves, int s) {
    auto sys = staves.SystemOf(s);
    // When s is in the last system, no later system exists and the empty range {0, 0} is answered.
    if (sys.last >= staves.Nstaves()) return {0, 0};
    return {sys.last + 1, staves.Nstaves()};
}

int ReplicateAttributes(StaveTable& staves, int s) {
    auto sys = staves.SystemOf(s);
    int size = sys.last - sys.first + 1;
    int position = s - sys.first;
    // The values are read from a copy, because FixBracketGroup may clear BracketNext on the stave
    // just above a target, and in one-stave systems that stave is s itself.
    const Stave src = staves[s];
    int changed = 0;
    // t steps one system at a time; with two-stave systems and s = 2, the targets are staves 4, 6
    // and so on, and systems of any other size are skipped.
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

namespace {

bool sameSize(const StaveTable& staves, StaveTable::Range a, StaveTable::Range b) {
    return a.last - a.first == b.last - b.first;
}

bool isMusic(const ScoreObject& o) {
    return o.Type == ObjectType::Note || IsMultiBarRest(o);
}

// The slot links an object holds to objects of its own stave.
template <typename F> void forEachLink(ScoreObject& o, F&& f) {
    // The callback's flag is true only for a note's tie links, where 255 marks a tie across the
    // system break rather than a slot.
    switch (o.Type) {
    case ObjectType::Note:
        f(o.note.BeamBack, false);
        f(o.note.BeamOn, false);
        f(o.note.TieLeft, true);
        f(o.note.TieRight, true);
        break;
    case ObjectType::Tie:
        f(o.tie.From, false);
        f(o.tie.To, false);
        break;
    case ObjectType::Curve:
        f(o.curve.Next, false);
        f(o.curve.Previous, false);
        break;
    case ObjectType::Text:
    case ObjectType::Headertext:
    case ObjectType::Footertext:
        f(o.text.NextPiece, false);
        break;
    default:
        break;
    }
}

// Moves the objects of system `from` that `inBar` selects (by x) to the same staves of system `to`,
// at x + dx; the objects of `to` at or right of `openAt` first move right by `widen`. Answers
// false, changing nothing, when a target stave has no room.
template <typename P>
bool moveObjects(Score& score, StaveTable::Range from, StaveTable::Range to, P inBar, int dx, int openAt,
                 int widen, UserDialogs& ui, LayoutHooks& hooks) {
    StaveTable& staves = score.staves;
    const int n = from.last - from.first + 1;
    // Page texts are found per slot before anything moves; every later test reads these vectors,
    // so the cuts made by the move do not affect which objects count as page texts.
    std::vector<std::vector<bool>> fromPage, toPage; // the page texts, found before anything moves
    for (int k = 0; k < n; ++k) {
        fromPage.push_back(PageTexts(score, from.first + k));
        toPage.push_back(PageTexts(score, to.first + k));
    }
    std::vector<std::vector<int>> slots(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        const Stave& st = staves[from.first + k];
        for (int j = 1; j <= st.Nobjec && j < kSlots; ++j)
            // The title and composer stay on their page, whichever bar they stand over.
            if (st.Objects[j].Type != ObjectType::Nothing && inBar(st.Objects[j]) &&
                !fromPage[static_cast<size_t>(k)][static_cast<size_t>(j)])
                slots[static_cast<size_t>(k)].push_back(j);
        // Room is checked on every stave before anything is changed or saved, so a refusal leaves
        // both systems exactly as they were.
        if (staves[to.first + k].Nobjec + static_cast<int>(slots[static_cast<size_t>(k)].size()) >
            kMaxEditObjects) {
            ui.show(MsgKind::Error, std::string(MessageText(msg::BlockTooMany)));
            return false;
        }
    }
    hooks.saveStaves(std::min(from.first, to.first), std::max(from.last, to.last));
    // Coordinates are int16_t, so shifted values are clamped to ±32000 rather than left to wrap.
    auto clampX = [](long long x) { return static_cast<int16_t>(std::clamp<long long>(x, -32000, 32000)); };
    for (int k = 0; k < n; ++k) {
        Stave& src = staves[from.first + k];
        Stave& dst = staves[to.first + k];
        const auto& list = slots[static_cast<size_t>(k)];
        // The target's own objects are widened before the moved ones are appended, so the incoming
        // bar is not pushed right as well.
        if (widen)
            for (int j = 1; j <= dst.Nobjec && j < kSlots; ++j) {
                ScoreObject& o = dst.Objects[j];
                if (o.Type != ObjectType::Nothing && o.X >= openAt &&
                    !toPage[static_cast<size_t>(k)][static_cast<size_t>(j)])
                    o.X = clampX(o.X + widen);
            }
        std::set<int> moving(list.begin(), list.end());
        std::map<int, int> placed; // old slot -> slot on the target stave
        const int dy = dst.Ycoord - src.Ycoord;
        for (int j : list) {
            ScoreObject o = src.Objects[j];
            const bool continuation = o.isTextPiece() && (o.text.TextFlags & textflag::Continuation);
            // Continuation text pieces keep their stored X and Y; only the other objects take dx
            // and the difference between the two staves' centre lines.
            if (!continuation) {
                o.X = clampX(o.X + dx);
                o.Y = static_cast<int16_t>(std::clamp(o.Y + dy, -32000, 32000));
            }
            if (o.Type == ObjectType::Note) {
                // Validated is cleared so the note's stored layout, such as its stem end, is not
                // trusted at its new place.
                o.note.Validated = 0;
                if (o.note.BeamBackUp || o.note.BeamBackDown || o.note.BeamOnUp || o.note.BeamOnDown) {
                    o.note.BeamBack = o.note.BeamOn = 0;
                    o.note.BeamBackUp = o.note.BeamBackDown = o.note.BeamOnUp = o.note.BeamOnDown = 0;
                }
            }
            dst.Objects[++dst.Nobjec] = o;
            placed[j] = dst.Nobjec;
        }
        // Links inside the bar follow it; a tie out of it crosses the system break; the rest are cut.
        for (auto [old, slot] : placed) {
            (void)old;
            forEachLink(dst.Objects[slot], [&](uint8_t& field, bool tie) {
                if (!field || (tie && field == 255)) return;
                auto it = placed.find(field);
                field = it != placed.end() ? static_cast<uint8_t>(it->second)
                                           : static_cast<uint8_t>(tie ? 255 : 0);
            });
        }
        // Objects that stay behind lose their links into the moved bar in the same way, before the
        // moved slots are cleared.
        for (int j = 1; j <= src.Nobjec && j < kSlots; ++j) {
            if (moving.count(j)) continue;
            forEachLink(src.Objects[j], [&](uint8_t& field, bool tie) {
                if (field && field != 255 && moving.count(field)) field = tie ? 255 : 0;
            });
        }
        for (int j : list) ClearObject(src.Objects[j]);
    }
    return true;
}

// Justifies both systems and only then tidies them: the tidy drops notes beyond a stave's end,
// where the moved music may stand until the justification.
void justifyAndTidy(Score& score, StaveTable::Range a, int fromA, StaveTable::Range b, int fromB,
                    UserDialogs& ui) {
    // Whatever Justify reports through its hooks goes to this local object and not to the
    // caller's, which receives only the snapshot taken in moveObjects.
    LayoutHooks quiet;
    Justify(score, a.first, fromA, false, ui, quiet);
    Justify(score, b.first, fromB, false, ui, quiet);
    for (int t = std::min(a.first, b.first); t <= std::max(a.last, b.last); ++t)
        TidyStave(score.staves, t, false);
}

} // namespace

bool CanMoveLastBarDown(const StaveTable& staves, int s) {
    if (s < 1 || s > staves.Nstaves()) return false;
    auto a = staves.SystemOf(s);
    // A move is offered only when a next system exists and has as many staves, since moveObjects
    // pairs the staves by position.
    return a.last < staves.Nstaves() && sameSize(staves, a, staves.SystemOf(a.last + 1));
}

bool CanMoveFirstBarUp(const StaveTable& staves, int s) {
    if (s < 1 || s > staves.Nstaves()) return false;
    auto b = staves.SystemOf(s);
    return b.first > 1 && sameSize(staves, staves.SystemOf(b.first - 1), b);
}

bool MoveLastBarDown(Score& score, int s, UserDialogs& ui, LayoutHooks& hooks, const GlyphMetrics& metrics) {
    StaveTable& staves = score.staves;
    if (!CanMoveLastBarDown(staves, s)) return false;
    const auto a = staves.SystemOf(s);
    const auto b = staves.SystemOf(a.last + 1);
    const Stave& top = staves[a.first];
    std::vector<int> bars;
    for (int k = 1; k <= top.Nobjec && k < kSlots; ++k)
        if (top.Objects[k].Type == ObjectType::Barline) bars.push_back(k);
    if (bars.empty()) {
        ui.show(MsgKind::Error, std::string(MessageText(msg::NoClearlyDefinedBars)));
        return false;
    }
    const int closing = ClosingBarline(staves, a.first);
    int previous = 0;
    for (int k : bars)
        if (k < closing && top.Objects[k].X < top.Objects[closing].X) previous = k;
    bool music = false;
    // Music is sought by slot between the two barlines; the move is refused unless a note or
    // multi-bar rest lies there.
    for (int k = previous + 1; previous && k < closing; ++k) music = music || isMusic(top.Objects[k]);
    if (!closing || !previous || !music) {
        ui.show(MsgKind::Error, std::string(MessageText(msg::NoClearBars)));
        return false;
    }
    const int from = top.Objects[previous].X;
    const int end = top.Objects[closing].X;
    // Everything right of the previous barline belongs to the bar, its closing barline included.
    auto inBar = [from](const ScoreObject& o) { return o.X > from; };
    // The bar's first object goes where the next system's music starts now.
    int first = end;
    for (int t = a.first; t <= a.last; ++t) {
        const std::vector<bool> page = PageTexts(score, t);
        for (int k = 1; k <= staves[t].Nobjec && k < kSlots; ++k)
            if (staves[t].Objects[k].Type != ObjectType::Nothing && inBar(staves[t].Objects[k]) &&
                !page[static_cast<size_t>(k)])
                first = std::min<int>(first, staves[t].Objects[k].X);
    }
    const int start = SystemMusicStartX(staves, b.first, b.last, metrics);
    // Example: from 300, first 312, end 420, b's music start 80 and its first object 90 give
    // target min(92, 90) = 90, dx -222, b's objects at 90 or beyond shift right by 120, and the
    // closing barline lands at 198.
    int target = start + (first - from);
    for (int t = b.first; t <= b.last; ++t) {
        const std::vector<bool> page = PageTexts(score, t);
        for (int k = 1; k <= staves[t].Nobjec && k < kSlots; ++k) {
            const ScoreObject& o = staves[t].Objects[k];
            if (o.Type != ObjectType::Nothing && o.X > start && !page[static_cast<size_t>(k)])
                target = std::min<int>(target, o.X);
        }
    }
    // a's music start is measured before the move changes a, and it is then passed to the
    // justification.
    const int fromA = SystemMusicStartX(staves, a.first, a.last, metrics);
    if (!moveObjects(score, a, b, inBar, target - first, target, end - from, ui, hooks)) return false;
    justifyAndTidy(score, a, fromA, b, start, ui);
    hooks.markModified();
    return true;
}

bool MoveFirstBarUp(Score& score, int s, UserDialogs& ui, LayoutHooks& hooks, const GlyphMetrics& metrics) {
    StaveTable& staves = score.staves;
    if (!CanMoveFirstBarUp(staves, s)) return false;
    const auto b = staves.SystemOf(s);
    const auto a = staves.SystemOf(b.first - 1);
    const Stave& top = staves[b.first];
    const int start = SystemMusicStartX(staves, b.first, b.last, metrics);
    int barline = 0;
    bool music = false;
    // The bar ends at the first barline, in slot order, that comes after a note or multi-bar rest;
    // barlines before any music are passed over.
    for (int k = 1; k <= top.Nobjec && k < kSlots && !barline; ++k) {
        const ScoreObject& o = top.Objects[k];
        if (isMusic(o)) music = true;
        if (o.Type == ObjectType::Barline && music) barline = k;
    }
    if (!barline) {
        ui.show(MsgKind::Error, std::string(MessageText(msg::NoClearBars)));
        return false;
    }
    const int closing = ClosingBarline(staves, a.first);
    if (!closing) {
        ui.show(MsgKind::Error, std::string(MessageText(msg::NoClearBarsTarget)));
        return false;
    }
    const int end = top.Objects[barline].X;
    const int close = staves[a.first].Objects[closing].X;
    // The bar runs from just past b's music start up to its barline, which moves with it.
    auto inBar = [start, end](const ScoreObject& o) { return o.X > start && o.X <= end; };
    const int fromA = SystemMusicStartX(staves, a.first, a.last, metrics);
    std::vector<std::vector<bool>> page; // the page texts of b, found before anything moves
    for (int t = b.first; t <= b.last; ++t) page.push_back(PageTexts(score, t));
    // dx = close - start places an object that stood d past b's music start at d past a's closing
    // barline; openAt 1 << 30 and widen 0 leave a's objects where they are.
    if (!moveObjects(score, b, a, inBar, close - start, 1 << 30, 0, ui, hooks)) return false;
    // The rest of the system closes up to where its music starts.
    for (int t = b.first; t <= b.last; ++t)
        for (int k = 1; k <= staves[t].Nobjec && k < kSlots; ++k) {
            ScoreObject& o = staves[t].Objects[k];
            if (o.Type != ObjectType::Nothing && o.X > end &&
                !page[static_cast<size_t>(t - b.first)][static_cast<size_t>(k)])
                o.X = static_cast<int16_t>(o.X - (end - start));
        }
    justifyAndTidy(score, a, fromA, b, start, ui);
    hooks.markModified();
    return true;
}

bool OffPaper(const Score& score, int x, int y) {
    // The bounds are strict, so an anchor exactly on the edge of the music area counts as on the
    // paper.
    return x < 0 || y < 0 || x > MusicWidthUnits(score) || y > MusicHeightUnits(score);
}

int DeleteOffPaperObjects(Score& score, int first, int last) {
    int removed = 0;
    // The stave range is clipped to 1..Nstaves, and only staves that lost an object are tidied.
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

void RandomTune(Stave& st, bool bass, int length, int complexity,
                const std::function<int(int, int)>& random) {
    length = std::clamp(length, 5, 32);
    complexity = std::clamp(complexity, 0, 3);
    // Every slot is cleared and Nobjec is set to 0 before the first make, because make appends at
    // ++Nobjec.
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
    clef.clef.Clef = bass ? Bass : Treble;
    make(ObjectType::Keysig, st.LeftX + 34, st.Ycoord, kNoGlyph);

    // Complexity 0..3 gives K = 3, 5, 7 or 9, the number of selectors, less one, that can add an
    // offset to the pitch.
    const int K = 3 + 2 * complexity;
    std::vector<int> offset(static_cast<size_t>(K + 1));
    for (int& o : offset) o = random(-2, 3);
    int a6 = random(0, 5), b6 = random(0, 5);
    int a9 = random(0, 8), b9 = random(0, 8);
    const int base = bass ? -1 : -6;
    for (int k = 0; k < length; ++k) {
        std::array<bool, 10> sel{};
        // The low five bits of k select offsets 0..4; sel[5] is always false, so an a6 or b6 of 5
        // reads as false.
        for (int i = 0; i <= 4; ++i) sel[static_cast<size_t>(i)] = ((k % 32) >> i) & 1;
        sel[5] = false;
        bool a = sel[static_cast<size_t>(a6)], b = sel[static_cast<size_t>(b6)];
        sel[6] = a && b;
        sel[7] = a || b;
        sel[8] = a != b;
        // sel[9] is set last because a9 and b9 may point at sel[6..8], which must already be
        // filled.
        sel[9] = sel[static_cast<size_t>(a9)] || sel[static_cast<size_t>(b9)];
        // Example: complexity 0 and k = 5, binary 101, give pitch = base + offset[0] + offset[2].
        int pitch = base;
        for (int i = 0; i <= K; ++i)
            if (sel[static_cast<size_t>(i)]) pitch += offset[static_cast<size_t>(i)];
        // Notes stand 20 units apart, each pitch step moving 4 units up from the centre line; Y
        // uses the unclamped pitch.
        ScoreObject& n = make(ObjectType::Note, st.LeftX + 60 + 20 * k, st.Ycoord - 4 * pitch, 4);
        n.note.Duration = 4;
        n.note.Pitch = static_cast<int8_t>(std::clamp(pitch, -60, 60));
        n.note.Stem = 0;
        int slot = st.Nobjec;
        // Notes take consecutive slots starting at 3 after the clef and key signature, so k = 5
        // sits in slot 8, beams back to 7 and on to 9, while k = 3 has no BeamOn and ends its
        // group.
        if (k % 4 != 0) n.note.BeamBack = static_cast<uint8_t>(slot - 1);
        if (k % 4 != 3 && k + 1 < length) n.note.BeamOn = static_cast<uint8_t>(slot + 1);
    }
}

} // namespace nv
