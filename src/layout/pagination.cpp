/*
 * Lays the staves out on pages, and inserts, deletes, appends and respaces staves and systems.
 * Positions go through a strip: each stave's y in one continuous stacked column. It comes from
 * StackedPositions or, when every stave is on page 1, from the staves' own y. paginateStrip cuts
 * the strip into pages by whole systems (staves chained by JoinNext), moves each stave once by its
 * net change and sets its PageNum; every edit command builds or adjusts a strip and then calls it.
 * PaginateStripMakingRoom first pushes staves and systems down in the strip wherever their ink
 * would meet, after SetMarksForRoom has placed the marks.
 */
#include "layout/pagination.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "layout/dynamics_place.h"
#include "layout/edit_hooks.h"
#include "layout/page_texts.h"
#include "layout/spacing.h"
#include "layout/stave_room.h"
#include "layout/words_place.h"
#include "model/score.h"
#include "model/strings.h"
#include "model/tidy.h"
#include "model/user_dialogs.h"
#include "undo/undo.h"

namespace nv {

namespace {

// Page numbers are stored in a byte.
constexpr int kMaxPage = 255;

int lastSlot(const Stave& st) {
    return std::min<int>(st.Nobjec, kSlots - 1);
}

int clampInt(long long v) {
    // Clamped to half the int range, so the sum of two clamped values still fits an int.
    return static_cast<int>(std::clamp<long long>(v, INT_MIN / 2, INT_MAX / 2));
}

// Moves a stave by dy; object positions saturate rather than wrap.
void moveStaveSaturating(StaveTable& t, int s, long long dy) {
    Stave& st = t[s];
    bool fits = true;
    // A dry run first: does every object's y still fit in 16 bits after the move?
    for (int k = 1; k <= lastSlot(st) && fits; ++k) {
        const long long y = st.Objects[k].Y + dy;
        fits = y >= -32768 && y <= 32767;
    }
    if (fits) {
        t.MoveStave(s, clampInt(dy));
        return;
    }
    // Otherwise the stave's fields and each object move here, every object stopping at the 16-bit
    // limit instead of wrapping.
    st.Ycoord = clampInt(st.Ycoord + dy);
    st.MinY = clampInt(st.MinY + dy);
    st.MaxY = clampInt(st.MaxY + dy);
    for (int k = 1; k <= lastSlot(st); ++k) {
        ScoreObject& o = st.Objects[k];
        o.Y = static_cast<int16_t>(std::clamp<long long>(o.Y + dy, -32768, 32767));
    }
}

// Places every stave from its strip position: whole systems fill pages from the top. `strip`
// holds each stave's position in the stacked form; the stave's own fields may still hold its
// old position, and each stave moves once, by its net change.
int paginateStrip(Score& score, const std::vector<long long>& strip, int H, UserDialogs& ui) {
    StaveTable& t = score.staves;
    const int N = t.Nstaves();
    if (N == 0) return 0;
    // Ink top and bottom of stave s in the strip: its strip y plus how far its MinY and MaxY lie
    // from its Ycoord.
    auto stripMin = [&](int s) { return strip[s] + (t[s].MinY - t[s].Ycoord); };
    auto stripMax = [&](int s) { return strip[s] + (t[s].MaxY - t[s].Ycoord); };
    // The top of a page opening at stave s: 0 for stave 1, else 10 units above that stave's ink,
    // the gap StackedPositions leaves between pages.
    auto top = [&](int s) { return s == 1 ? 0LL : stripMin(s) - 10; };

    std::vector<long long> placed(static_cast<size_t>(N) + 1);
    std::vector<int> pages(static_cast<size_t>(N) + 1);
    int p = 1, f = 1, system = 1;
    bool forced = false, tooMany = false;
    for (int first = 1; first <= N;) {
        int last = first;
        while (last < N && t[last].JoinNext) ++last;
        // A new page opens when the system's ink would reach more than H below the current page
        // top, or the system before ended with a forced break.
        if (stripMax(last) - top(f) > H || forced) {
            f = first;
            ++p;
            // Measured again from its own top: if even a fresh page is too short, the user is
            // warned, yet the system is still placed.
            if (stripMax(last) - top(first) > H) {
                ui.show(MsgKind::Warning, Message(msg::CannotFitSystem, system, p - 1));
                // Only the first system stays on page 1 when it is too tall for any page.
                if (p == 2 && system == 1) p = 1;
            }
        }
        // Past page 255 later systems are still placed but numbered 255, and the warning shows
        // only once.
        if (p > kMaxPage) {
            if (!tooMany) ui.show(MsgKind::Warning, Message(msg::TooManyPages, kMaxPage, kMaxPage));
            tooMany = true;
        }
        for (int k = first; k <= last; ++k) {
            // Positions become relative to the page top. Example: a page whose first stave has
            // strip y 1040 and MinY 30 above its Ycoord starts at 1000, so that stave lands at 40.
            placed[static_cast<size_t>(k)] = strip[k] - top(f);
            pages[static_cast<size_t>(k)] = std::min(p, kMaxPage);
        }
        forced = t[last].ForcedBk != 0;
        ++system;
        first = last + 1;
    }
    for (int s = 1; s <= N; ++s) {
        // Each stave moves once, by its placed y minus where it stands now; this is why the loop
        // above reads only the strip.
        moveStaveSaturating(t, s, placed[static_cast<size_t>(s)] - t[s].Ycoord);
        t[s].PageNum = static_cast<uint8_t>(pages[static_cast<size_t>(s)]);
    }
    return t[N].PageNum;
}

// The kinds of object SetSystemEnd will not leave outside a system's new end; texts, lines and
// other marks may.
bool isMusical(const ScoreObject& o) {
    switch (o.Type) {
    case ObjectType::Clef:
    case ObjectType::Keysig:
    case ObjectType::Timesig:
    case ObjectType::CommonTime:
    case ObjectType::Barline:
    case ObjectType::Note:
    case ObjectType::Accidental:
        return true;
    default:
        return false;
    }
}

} // namespace

int MusicWidthUnits(const Score& score) {
    return static_cast<int>(std::lround(score.page.musicWidth() * score.unitsPerInch()));
}

int MusicHeightUnits(const Score& score) {
    return static_cast<int>(std::lround(score.page.musicHeight() * score.unitsPerInch()));
}

std::vector<long long> StackedPositions(const Score& score) {
    const StaveTable& t = score.staves;
    const int N = t.Nstaves();
    std::vector<long long> n(static_cast<size_t>(N) + 1, 0);
    if (N == 0) return n;
    // Stave 1 keeps its own y, so unpaginating never moves it.
    n[1] = t[1].Ycoord;
    for (int i = 2; i <= N; ++i) {
        const Stave& prev = t[i - 1];
        const Stave& st = t[i];
        // Staves on one page keep their gaps. Across a break: the previous stave at strip 700 with
        // MaxY 40 below its y, and the next with MinY 30 above its y, give 700 + 40 + 30 + 10 =
        // 780.
        if (st.PageNum == prev.PageNum)
            n[i] = n[i - 1] + (st.Ycoord - prev.Ycoord);
        else
            // The first stave of a page lies 10 units below the bottom of the last of the page before.
            n[i] = n[i - 1] + (prev.MaxY - prev.Ycoord) + (st.Ycoord - st.MinY) + 10;
    }
    return n;
}

void Unpaginate(Score& score) {
    std::vector<long long> n = StackedPositions(score);
    StaveTable& t = score.staves;
    for (int s = 1; s <= t.Nstaves(); ++s) {
        moveStaveSaturating(t, s, n[s] - t[s].Ycoord);
        // Every stave goes on page 1, which currentStrip then takes as already stacked.
        t[s].PageNum = 1;
    }
}

int RepaginateStrip(Score& score, const std::vector<long long>& strip, int H, UserDialogs& ui) {
    // A strip of the wrong length (one entry per stave plus the unused entry 0) falls back to the
    // score's current positions.
    if (strip.size() != static_cast<size_t>(score.Nstaves()) + 1) return Repaginate(score, H, ui);
    return paginateStrip(score, strip, H, ui);
}

namespace {

std::vector<long long> currentStrip(const Score& score) {
    const StaveTable& t = score.staves;
    bool stacked = true;
    for (int s = 1; s <= t.Nstaves() && stacked; ++s) stacked = t[s].PageNum == 1;
    // Staves on several pages are stacked first; when all are on page 1 their y values already
    // form the strip.
    if (!stacked) return StackedPositions(score);
    std::vector<long long> strip(static_cast<size_t>(t.Nstaves()) + 1, 0);
    for (int s = 1; s <= t.Nstaves(); ++s) strip[s] = t[s].Ycoord;
    return strip;
}

// Ink of neighbouring systems keeps half a space between them.
constexpr int kSystemClearance = 4;

} // namespace

int Repaginate(Score& score, int H, UserDialogs& ui) {
    return paginateStrip(score, currentStrip(score), H, ui);
}

bool SetMarksForRoom(Score& score, const GlyphMetrics& metrics) {
    const int N = score.staves.Nstaves();
    if (N == 0) return false;
    // A sung stave's dynamics and hairpins above it, off its verses, and every dynamic off the
    // notes it stands by; a verse set on the stems of its own stave's low notes goes down clear
    // of them; the other words over and under the staves clear of the notes, the marks, the
    // verses and each other.
    bool changed = PlaceDynamics(score, 1, N, metrics) > 0;
    // Every stave has its verses lowered, and changed collects whether any of the three steps
    // moved something.
    for (int s = 1; s <= N; ++s) changed |= LowerVersesClearOfNotes(score, s, metrics) > 0;
    changed |= PlaceWords(score, 1, N, metrics) > 0;
    // Extents are recomputed only when a mark moved, and before any pagination reads MinY and
    // MaxY.
    if (changed) ComputeAllExtents(score, metrics);
    return changed;
}

int RepaginateMakingRoom(Score& score, int H, UserDialogs& ui, const GlyphMetrics& metrics) {
    if (score.staves.Nstaves() == 0) return 0;
    // The marks first, as the neaten sets them; the room is then made for where they stand.
    SetMarksForRoom(score, metrics);
    return PaginateStripMakingRoom(score, currentStrip(score), H, ui, metrics);
}

int PaginateStripMakingRoom(Score& score, std::vector<long long> strip, int H, UserDialogs& ui,
                            const GlyphMetrics& metrics) {
    StaveTable& t = score.staves;
    const int N = t.Nstaves();
    if (N == 0) return 0;
    // The strip is taken by value, so the caller's copy never changes; a wrong-sized one is
    // replaced by the current strip.
    if (strip.size() != static_cast<size_t>(N) + 1) strip = currentStrip(score);
    // The first system goes down under the page's words; they stay on the page where they are.
    const int under = RoomUnderPageTexts(score, 1);
    // The page texts are found before anything moves, while they still stand where they were
    // measured.
    const std::vector<bool> page = under > 0 ? PageTexts(score, 1) : std::vector<bool>();
    if (under > 0)
        for (int s = 1; s <= N; ++s) strip[s] += under;
    // A stave of a system whose words and marks meet the notes of the stave above (or whose notes
    // meet the words and marks of that stave) goes down, and everything after it. Its extent goes
    // with it, for the systems' room below.
    for (int s = 1; s < N; ++s) {
        if (!t[s].JoinNext) continue;
        // Only within a system; a shortfall moves the stave below and every later one, so later
        // checks already see the shifted strip.
        const long long lacking = LeastStaveDistance(score, s, metrics) - (strip[s + 1] - strip[s]);
        if (lacking > 0)
            for (int r = s + 1; r <= N; ++r) strip[r] += lacking;
    }
    // A system whose ink reaches into the one before goes down, and the systems after it.
    for (int first = 1; first <= N;) {
        int last = first;
        while (last < N && t[last].JoinNext) ++last;
        if (last < N) {
            // Ink bottom of the system's last stave against ink top of the next system's first
            // stave, both in strip terms.
            const long long bottom = strip[last] + (t[last].MaxY - t[last].Ycoord);
            const long long top = strip[last + 1] + (t[last + 1].MinY - t[last + 1].Ycoord);
            const long long lacking = bottom + kSystemClearance - top;
            if (lacking > 0)
                for (int s = last + 1; s <= N; ++s) strip[s] += lacking;
        }
        first = last + 1;
    }
    const int pages = paginateStrip(score, strip, H, ui);
    // Stave 1's strip entry is its own y plus under, so it moved by exactly under and its page
    // texts with it; lifting them by under leaves them where they stood.
    if (under > 0) {
        Stave& st = t[1];
        int textTop = st.MinY;
        std::vector<bool> moved(kSlots, false);
        for (int k = 1; k <= lastSlot(st); ++k) {
            if (!page[static_cast<size_t>(k)]) continue;
            // Every piece of the text, the first and those it leads to.
            for (int j = k; j >= 1 && j <= lastSlot(st) && !moved[static_cast<size_t>(j)];) {
                ScoreObject& o = st.Objects[j];
                if (!o.isTextPiece()) break;
                moved[static_cast<size_t>(j)] = true;
                // A text lifted past the 16-bit top stops at -32768.
                o.Y = static_cast<int16_t>(std::max(-32768, int{o.Y} - under));
                textTop = std::min<int>(textTop, o.Y);
                // The chain follows NextPiece; moved stops a piece from being visited twice, and a
                // link of 0, out of range or to a non-text ends it.
                j = o.text.NextPiece;
            }
        }
        // MinY reaches up to the highest lifted text, since stave 1's ink now includes its page
        // texts.
        st.MinY = textTop;
    }
    return pages;
}

bool InsertStave(Score& score, int a, int H, UserDialogs& ui, LayoutHooks& hooks,
                 const GlyphMetrics& metrics) {
    StaveTable& t = score.staves;
    const int N = t.Nstaves();
    // a is the stave the new one goes after; 0 puts it on top.
    a = std::clamp(a, 0, N);
    // The limit is checked before undo is saved, so a refusal records nothing.
    if (N >= kMaxStaves) {
        ui.show(MsgKind::Error, std::string(MessageText(msg::NotEnoughStaves)));
        return false;
    }
    hooks.saveStaveGroup(a, kUndoAdded, 1);
    long long d = 0;
    // d is the room the new stave opens: the gap between stave a and the next, or stave 1's own y
    // when inserting on top.
    if (a >= 1 && a < N)
        d = t[a + 1].Ycoord - t[a].Ycoord;
    else if (a == 0 && N >= 1)
        d = t[1].Ycoord;
    std::vector<long long> strip = StackedPositions(score);
    const Stave* above = a >= 1 ? &t[a] : nullptr;
    Stave model{};
    // The model is copied before t.insert changes the table, so nothing later reads a reference
    // into it.
    if (above) model = *above;
    const int oldFirstLeft = N >= 1 ? t[1].LeftX : 17;
    const int oldFirstRight = N >= 1 ? t[1].RightX : MusicWidthUnits(score) - 5;

    t.insert(a, 1);
    // The strip gets an entry for the new stave, and every stave after it shifts down by d.
    strip.insert(strip.begin() + a + 1, 0);
    for (int s = a + 2; s <= t.Nstaves(); ++s) strip[s] += d;
    Stave& st = t[a + 1];
    const uint16_t index = st.StaveIndex;
    st.Lines = 5;
    st.SizeCode = 0;
    st.PageNum = 1;
    st.StaveIndex = index;
    if (a >= 1) {
        st.LeftX = model.LeftX;
        st.RightX = model.RightX;
        st.Ycoord = clampInt(model.Ycoord + d);
        st.MinY = clampInt(model.MinY + d);
        st.MaxY = clampInt(model.MaxY + d);
        strip[a + 1] = strip[a] + d;
    } else {
        // On top, the new stave takes the old first stave's margins and y, with an extent from a
        // normal-size stave body, and the old first stave moves down by d.
        const GlyphMetrics::Box body = metrics.staveBody(false);
        st.LeftX = static_cast<int16_t>(oldFirstLeft);
        st.RightX = static_cast<int16_t>(oldFirstRight);
        st.Ycoord = clampInt(d);
        st.MinY = clampInt(d + body.top);
        st.MaxY = clampInt(d + body.bottom);
        strip[1] = d;
    }
    if (score.header.PipeMusic) {
        st.Transpose = 1;
        st.ImpliedKey = 2;
    }
    paginateStrip(score, strip, H, ui);
    t.ComputePartLinks();
    hooks.markModified();
    return true;
}

bool DeleteStave(Score& score, int stave, int& currentStave, int H, UserDialogs& ui, LayoutHooks& hooks,
                 const GlyphMetrics& metrics) {
    StaveTable& t = score.staves;
    const int N = t.Nstaves();
    if (N <= 1) {
        ui.show(MsgKind::Error, std::string(MessageText(msg::CannotDeleteOnlyStave)));
        return false;
    }
    stave = std::clamp(stave, 1, N);
    const Answer answer = ui.suppressible(msg::ConfirmDeleteStave, 3, true, false);
    if (answer != Answer::Ok && answer != Answer::Yes) return false;
    // The last stave is saved alone; any other also has the stave below saved.
    if (stave == N) {
        hooks.saveStave(stave, kUndoDeleted);
    } else {
        hooks.saveStave(stave + 1, kUndoChange);
        hooks.saveStaveGroup(stave, kUndoDeleted, 2);
    }

    // Beams that cross to this stave end at its neighbours.
    Stave& st = t[stave];
    auto partner = [&](int s, int slot) -> ScoreObject* {
        // A partner outside the table or its slots, or one that is not a note, is ignored.
        if (s < 1 || s > N || slot < 1 || slot > lastSlot(t[s])) return nullptr;
        ScoreObject& o = t[s].Objects[slot];
        return o.isNote() ? &o : nullptr;
    };
    for (int k = 1; k <= lastSlot(st); ++k) {
        const ScoreObject& o = st.Objects[k];
        if (!o.isNote()) continue;
        const NoteData& n = o.note;
        // Each cross-stave flag names the stave above or below and a slot; the partner's matching
        // links are cleared so no beam points at the deleted stave.
        if (n.BeamBackUp)
            if (ScoreObject* p = partner(stave - 1, n.BeamBack)) p->note.BeamOn = 0, p->note.BeamOnDown = 0;
        if (n.BeamOnUp)
            if (ScoreObject* p = partner(stave - 1, n.BeamOn)) p->note.BeamBack = 0, p->note.BeamBackDown = 0;
        if (n.BeamOnDown)
            if (ScoreObject* p = partner(stave + 1, n.BeamOn)) p->note.BeamBack = 0, p->note.BeamBackUp = 0;
        if (n.BeamBackDown)
            if (ScoreObject* p = partner(stave + 1, n.BeamBack)) p->note.BeamOn = 0, p->note.BeamOnUp = 0;
    }

    const StaveTable::Range sys = t.SystemOf(stave);
    bool copied = false;
    if (stave == sys.first && sys.last > sys.first) {
        // The stave below becomes the top of the system and takes its bars.
        Stave& below = t[stave + 1];
        for (int k = 1; k <= lastSlot(st); ++k) {
            const ScoreObject& o = st.Objects[k];
            if (o.Type != ObjectType::Barline) continue;
            // Copying stops with a warning once the stave below is full; the barlines already
            // copied stay.
            if (below.Nobjec >= kMaxEditObjects) {
                ui.show(MsgKind::Warning, std::string(MessageText(msg::TooManyOnNewTopStave)));
                break;
            }
            ScoreObject& c = below.Objects[++below.Nobjec];
            c = o;
            c.Y = static_cast<int16_t>(std::clamp<int>(below.Ycoord, -32768, 32767));
            copied = true;
        }
    }
    if (stave == sys.last && sys.last > sys.first) {
        Stave& up = t[stave - 1];
        // The stave above becomes the system's last, so its links to a next stave are cleared.
        up.BracketNext = up.FullEndBar = up.BarlineThrough = up.BraceNext = up.JoinNext = 0;
    }
    // Stacked while the stave still exists, then its entry is removed, so the remaining staves
    // keep their strip positions.
    std::vector<long long> strip = StackedPositions(score);
    strip.erase(strip.begin() + stave);
    t.erase(stave, stave);
    currentStave = std::clamp(currentStave, 1, t.Nstaves());
    // After erase the stave below bears the deleted one's number, so this tidies the stave that
    // received the barlines.
    if (copied) TidyStave(t, stave, false);
    paginateStrip(score, strip, H, ui);
    t.ComputePartLinks();
    (void)metrics;
    hooks.markModified();
    return true;
}

AppendedSystem AppendSystem(Score& score, int H, UserDialogs& ui, LayoutHooks& hooks,
                            const GlyphMetrics& metrics) {
    AppendedSystem out;
    StaveTable& t = score.staves;
    const int N = t.Nstaves();
    if (N == 0) return out;
    const StaveTable::Range sys = t.SystemOf(N);
    const int f = sys.first, l = sys.last, n = l - f + 1;
    if (N + n > kMaxStaves) {
        ui.show(MsgKind::Error, std::string(MessageText(msg::NotEnoughStaves)));
        return out;
    }
    const int page = t[N].PageNum;
    const int h = t[l].Ycoord + 48 - t[f].Ycoord;
    bool newPage = t[l].ForcedBk != 0;
    // Without a forced break the new system must fit 30 units under the last stave's ink plus h;
    // otherwise the user may put it on a new page, and the default, Abort, adds nothing.
    if (!newPage && H < t[l].MaxY + h + 30) {
        if (ui.ask(MsgKind::Confirmation, std::string(MessageText(msg::NoRoomForSystem)), Buttons::YesAbort,
                   Answer::Abort) != Answer::Yes)
            return out;
        newPage = true;
    }
    hooks.saveStaveGroup(N, kUndoAdded, n);

    // Where the cursor goes: the earliest first note of the last system, else its music start.
    int cursor = INT_MAX;
    // Each stave contributes the x of its first note in slot order; the smallest of these becomes
    // cursorX.
    for (int s = f; s <= l; ++s) {
        const Stave& st = t[s];
        for (int k = 1; k <= lastSlot(st); ++k)
            if (st.Objects[k].Type == ObjectType::Note) {
                cursor = std::min<int>(cursor, st.Objects[k].X);
                break;
            }
    }
    if (cursor == INT_MAX) cursor = SystemMusicStartX(t, f, l, metrics);

    int B = t[l].MaxY;
    // B is the lowest ink among staves 1 to l on the last stave's page, page 0 counted too.
    for (int s = 1; s <= l; ++s)
        if (t[s].PageNum == page || t[s].PageNum == 0) B = std::max<int>(B, t[s].MaxY);
    // The new first stave stands 46 units below B and the others keep their offsets: B = 500 and a
    // first y of 300 give v = 246, moving a stave at 300 to 546.
    const long long v = static_cast<long long>(B) + 16 - t[f].Ycoord + 30;
    const int W = MusicWidthUnits(score);
    const int firstY = t[f].Ycoord;

    // The n new staves go after stave N; the models f..l keep their numbers, so t[k] and t[k + n]
    // pair up.
    t.insert(N, n);
    for (int k = f; k <= l; ++k) {
        const Stave& src = t[k];
        Stave& dst = t[k + n];
        const uint16_t index = dst.StaveIndex;
        static_cast<StaveFields&>(dst) = src; // the new stave takes the fields of its model, no objects
        dst.StaveIndex = index;
        dst.Nobjec = 0;
        dst.Objects.clear();
        if (newPage) {
            dst.PageNum = static_cast<uint8_t>(std::min(src.PageNum + 1, kMaxPage));
            // On a new page the first new stave stands at y 50, the others keeping their distance
            // from it.
            dst.Ycoord = clampInt(static_cast<long long>(src.Ycoord) + 50 - firstY);
        } else {
            dst.Ycoord = clampInt(src.Ycoord + v);
        }
        dst.LeftX = 17;
        dst.RightX = static_cast<int16_t>(std::clamp(W - 5, 18, 32767));
        dst.ForcedBk = 0;
        dst.Invisible = 0;
        dst.PrintWork = 0;
        // The clef and key in force at the end carry over to the new stave.
        int clef = 0, key = 0, key60 = 0;
        for (int j = 1; j <= lastSlot(src); ++j) {
            const ScoreObject& o = src.Objects[j];
            if (o.Type == ObjectType::Clef) clef = j;
            if (o.Type == ObjectType::Keysig) {
                key = j;
                // key60 is the last key signature within 60 units of the stave's left end; its
                // offset from there is reused.
                if (o.X - src.LeftX < 60) key60 = j;
            }
        }
        const int16_t y = static_cast<int16_t>(std::clamp<int>(dst.Ycoord, -32768, 32767));
        if (clef) {
            ScoreObject& c = dst.Objects[++dst.Nobjec];
            c = src.Objects[clef];
            c.X = 37;
            c.Y = y;
            // The mid-stave form becomes the full-size clef that opens a stave.
            c.clef.Small = 0;
            if (c.Glyph >= 4 && c.Glyph <= 7) c.Glyph = static_cast<uint8_t>(c.Glyph - 4);
        }
        if (key) {
            ScoreObject& ks = dst.Objects[++dst.Nobjec];
            ks = src.Objects[key];
            int x = key60 ? src.Objects[key60].X - src.LeftX + 17 : 67;
            // An offset outside 17..77 falls back to 67.
            if (x < 17 || x > 77) x = 67;
            ks.X = static_cast<int16_t>(x);
            ks.Y = y;
        }
        const GlyphMetrics::Box body = metrics.staveBody(dst.isSmall());
        dst.MinY = dst.Ycoord + body.top;
        dst.MaxY = dst.Ycoord + body.bottom;
        ComputeExtent(score, k + n, metrics);
    }
    t.ComputePartLinks();
    hooks.markModified();
    out.done = true;
    out.newPage = newPage;
    out.firstStave = N + 1;
    out.cursorX = cursor;
    out.page = t[N + 1].PageNum;
    return out;
}

void NewScoreStave(Score& score, const GlyphMetrics& metrics) {
    StaveTable& t = score.staves;
    t.resize(0);
    t.resize(1);
    Stave& st = t[1];
    st.Ycoord = 54;
    st.LeftX = 17;
    st.RightX = static_cast<int16_t>(std::clamp(MusicWidthUnits(score) - 5, 18, 32767));
    st.PageNum = 1;
    st.StaveIndex = 1;
    st.Lines = 5;
    st.SizeCode = 0;
    if (score.header.PipeMusic) {
        st.Transpose = 1;
        st.ImpliedKey = 2;
    }
    ComputeExtent(score, 1, metrics);
    t.ComputePartLinks();
}

bool SetSystemEnd(Score& score, int stave, int x, SystemSide side, UserDialogs& ui, LayoutHooks& hooks) {
    StaveTable& t = score.staves;
    if (t.Nstaves() == 0) return false;
    const StaveTable::Range sys = t.SystemOf(stave);
    for (int s = sys.first; s <= sys.last; ++s) {
        const Stave& st = t[s];
        for (int k = 1; k <= lastSlot(st); ++k) {
            const ScoreObject& o = st.Objects[k];
            if (!isMusical(o)) continue;
            // On the left an object exactly at x blocks; on the right one at x may stay.
            const bool outside = side == SystemSide::Left ? o.X <= x : o.X > x;
            if (outside) {
                ui.show(MsgKind::Error, std::string(MessageText(msg::ObjectsBeyondCursor)) +
                                            std::to_string(s) +
                                            std::string(MessageText(msg::CannotChopHere)));
                return false;
            }
        }
    }
    if (sys.first == sys.last)
        hooks.saveStave(sys.first, kUndoChange);
    else
        hooks.saveStaveGroup(sys.first, kUndoSeveral, sys.last - sys.first + 1);
    const auto v = static_cast<int16_t>(std::clamp(x, -32768, 32767));
    // Every stave of the system gets the same end, the side picked by a conditional reference.
    for (int s = sys.first; s <= sys.last; ++s) (side == SystemSide::Left ? t[s].LeftX : t[s].RightX) = v;
    hooks.markModified();
    return true;
}

bool RespacePage(Score& score, int page, bool equalSystems, UserDialogs& ui, LayoutHooks& hooks) {
    StaveTable& t = score.staves;
    const int f = FirstStaveOnPage(t, page, ui);
    const int l = LastStaveOnPage(t, page, ui);
    // f and l are the page's first and last staves; a missing page or an empty range stops here.
    if (f < 1 || l < f) return false;
    // The systems of the page, as ranges of staves.
    std::vector<StaveTable::Range> systems;
    for (int s = f; s <= l;) {
        StaveTable::Range r = t.SystemOf(s);
        systems.push_back(r);
        s = r.last + 1;
    }
    const int count = static_cast<int>(systems.size());
    // The first and last systems stay put and only those between move, so fewer than three leaves
    // nothing to respace.
    if (count < 3) {
        ui.show(MsgKind::Warning, std::string(MessageText(msg::NotEnoughSystemsToRespace)));
        return false;
    }
    hooks.saveStaveRange(f + 1, l - 1, kUndoSeveral);
    auto moveSystem = [&](const StaveTable::Range& r, long long dy) {
        for (int s = r.first; s <= r.last; ++s) moveStaveSaturating(t, s, dy);
    };
    const int last = count - 1;
    if (equalSystems) {
        // Equal steps between top staves: first at 50, last system at 650 and four systems give
        // step 200, placing the middle two at 250 and 450. Integer division leaves any remainder
        // in the last gap.
        const long long step = (static_cast<long long>(t[systems[last].first].Ycoord) - t[f].Ycoord) / last;
        for (int i = 1; i < last; ++i)
            moveSystem(systems[i], t[f].Ycoord + i * step - t[systems[i].first].Ycoord);
    } else {
        long long G = 0;
        // Otherwise the ink gaps between systems are averaged: gaps of 30, 90 and 60 give g = 60.
        for (int i = 1; i <= last; ++i) G += t[systems[i].first].MinY - t[systems[i - 1].last].MaxY;
        const long long g = G / last;
        // Systems are placed in order, each g below the previous one's ink as already moved, so
        // rounding again lands in the last gap.
        for (int i = 1; i < last; ++i)
            moveSystem(systems[i], t[systems[i - 1].last].MaxY + g - t[systems[i].first].MinY);
    }
    hooks.markModified();
    return true;
}

} // namespace nv
