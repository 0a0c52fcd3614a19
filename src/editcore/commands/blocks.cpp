// Block mode: a box drawn on the page collects the objects whose anchors it encloses; they are
// then copied once or many times, moved (to other staves, systems and pages too), deleted,
// aligned, or given new attributes together.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

#include "editcore/commands/beaming.h"
#include "editcore/commands/blocks.h"
#include "editcore/commands/commands.h"
#include "editcore/commands/navigation.h"
#include "editcore/commands/object_links.h"
#include "editcore/commands/properties.h"
#include "editcore/edit_context.h"
#include "model/kinds.h"
#include "model/score.h"
#include "model/strings.h"
#include "model/text.h"
#include "model/tidy.h"
#include "model/user_dialogs.h"

namespace nv::editcore {

namespace {

constexpr int kNoBoxMessageBelow = 3; // the "nothing enclosed" note is for the first two levels
constexpr int kCurveMessageBelow = 4;
constexpr int kMarkHalf = 3; // half the side of the mark drawn at each moving object's anchor

bool continuationPiece(const ScoreObject& o) {
    return o.isTextPiece() && (o.text.TextFlags & textflag::Continuation);
}

bool immobileText(const ScoreObject& o) {
    return o.isTextPiece() && (o.text.TextFlags & textflag::Immobile);
}

struct Box {
    int left, top, right, bottom;
    bool contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

int centre(const StaveTable& staves, int s) {
    return staves[std::clamp(s, 1, staves.Nstaves())].Ycoord;
}

// The target box: the source box moved by the offset and by the change of staves.
Box targetBox(const BlockTarget& b, const StaveTable& staves) {
    int topShift = centre(staves, b.tgtFirst) - centre(staves, b.srcFirst);
    int bottomShift = centre(staves, b.tgtLast) - centre(staves, b.srcLast);
    return {b.left + b.dx, b.top + topShift + b.freeDy, b.right + b.dx, b.bottom + bottomShift + b.freeDy};
}

bool samePage(EditContext& ctx, int a, int b) {
    return ctx.pageOfStave(a) != 0 && ctx.pageOfStave(a) == ctx.pageOfStave(b);
}

} // namespace

// Clears any earlier selection, then orders the two corners so a box dragged in any direction
// works. Only staves on the current page are scanned. Each stave builds its own `taken` set, which
// is ordered, so the selection comes out by stave and then by slot. An empty result still records
// the box in m_block and returns false.
bool BlockMode::collect(EditContext& ctx, PagePoint a, PagePoint b) {
    ctx.selection.clear();
    Box box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    bool curveLeftOut = false;
    for (int s = 1; s <= ctx.score.Nstaves(); ++s) {
        const Stave& st = ctx.score.staves[s];
        if (st.PageNum != ctx.state.CurrentPage) continue;
        std::set<int> taken;
        // Slots run from 1 to Nobjec, and the `k < kSlots` test also stops the scan at the table's
        // size.
        for (int k = 1; k <= st.Nobjec && k < kSlots; ++k) {
            const ScoreObject& o = st.Objects[k];
            // A slot already taken as part of a curve or a continued text is not looked at twice.
            // A continuation piece found on its own is skipped here, but TextPieceSlots can still
            // add it when its text is taken whole.
            if (taken.count(k) || continuationPiece(o)) continue;
            // A curve is considered through the first of its points whose anchor lies inside the
            // box. All its points are then marked as taken, whether or not the whole curve fits.
            if (o.Type == ObjectType::Curve) {
                if (!box.contains(o.X, o.Y)) continue;
                std::vector<int> points = CurvePoints(st, k);
                bool whole = std::all_of(points.begin(), points.end(), [&](int p) {
                    return box.contains(st.Objects[p].X, st.Objects[p].Y);
                });
                // A curve that sticks out of the box is not selected. Its points stay in `taken`
                // only so that its other points do not raise the question again; the loop below
                // drops them.
                if (!whole) {
                    curveLeftOut = true;
                    for (int p : points) taken.insert(p); // asked about once
                    continue;
                }
                for (int p : points) taken.insert(p);
                continue;
            }
            if (!CollectedByAnchor(o.Type) || !box.contains(o.X, o.Y)) continue;
            taken.insert(k);
            // A text continued over several objects goes whole.
            if (o.isTextPiece())
                for (int n : TextPieceSlots(st, k)) taken.insert(n);
        }
        // Curve points left out above were only marked so that they are considered once.
        for (int k : taken) {
            const ScoreObject& o = st.Objects[k];
            // This repeats the whole-curve test, because `taken` holds points of both fitting and
            // non-fitting curves. Only a curve with every point inside the box reaches the
            // selection.
            if (o.Type == ObjectType::Curve) {
                std::vector<int> points = CurvePoints(st, k);
                bool whole = std::all_of(points.begin(), points.end(), [&](int p) {
                    return box.contains(st.Objects[p].X, st.Objects[p].Y);
                });
                if (!whole) continue;
            }
            ctx.selection.push_back({s, k});
        }
    }
    // The note is shown only below user level 4, and the same level is passed on to the
    // suppressible message.
    if (curveLeftOut && ctx.options.userLevel < kCurveMessageBelow)
        ctx.ports.ui.suppressible(msg::BlockCurvesIncomplete, kCurveMessageBelow, false, true);
    m_block = BlockTarget{};
    m_block.left = box.left;
    m_block.top = box.top;
    m_block.right = box.right;
    m_block.bottom = box.bottom;
    if (ctx.selection.empty()) return false;
    // The staves were scanned in ascending order, so the first and last selection entries give the
    // lowest and highest source staves.
    m_block.srcFirst = ctx.selection.front().first;
    m_block.srcLast = ctx.selection.back().first;
    // One freely placed object is enough to let the whole block move vertically apart from the
    // stave change.
    for (auto [s, k] : ctx.selection)
        if (FreelyPlaced(ctx.score.staves[s].Objects[k].Type)) m_block.verticalFree = true;
    m_block.tgtFirst = m_block.srcFirst;
    m_block.tgtLast = m_block.srcLast;
    ctx.redrawStaves(m_block.srcFirst, m_block.srcLast);
    return true;
}

// The release that closes the box: its objects are collected and the action asked for.
bool BlockMode::mouseRelease(EditContext& ctx, const MouseEvent& e, PagePoint boxCorner) {
    // Only the left-button release that ends DefBlock mode is handled here; anything else is left
    // to other handlers.
    if (ctx.state.Mode != EditMode::DefBlock || e.button != Button::Left) return false;
    // An empty box puts the cursor at the release point, informs beginners and returns to Music
    // mode.
    if (!collect(ctx, boxCorner, e.page)) {
        ctx.state.CursorX = e.page.x;
        if (ctx.options.userLevel < kNoBoxMessageBelow)
            ctx.ports.ui.show(MsgKind::Information, std::string(MessageText(msg::BlockNothingEnclosed)));
        ctx.setMode(EditMode::Music);
        ctx.redrawPage();
        return true;
    }
    ctx.setToolBarText(std::string(MessageText(msg::BlockSelectAction)));
    // An empty optional from the dialog means the user cancelled.
    std::optional<BlockAction> action = ctx.ports.dialogs.blockAction();
    if (!action) {
        // Cancel: the box goes, the staves are redrawn, back to Music.
        ctx.selection.clear();
        ctx.setMode(EditMode::Music);
        ctx.redrawPage();
        return true;
    }
    act(ctx, *action);
    return true;
}

// With nothing selected no action runs, and the mode is left unchanged.
void BlockMode::act(EditContext& ctx, BlockAction action) {
    if (ctx.selection.empty()) return;
    switch (action) {
    case BlockAction::CopyOnce:
    case BlockAction::CopyMany:
    case BlockAction::Move:
        // Each copy or move starts with the target on top of the source, with no offset. Only
        // CopyMany keeps the selection afterwards for further copies.
        m_block.many = action == BlockAction::CopyMany;
        m_block.dx = 0;
        m_block.freeDy = 0;
        m_block.tgtFirst = m_block.srcFirst;
        m_block.tgtLast = m_block.srcLast;
        // The pointer holds the box where it is, at its second corner after the outlining.
        m_block.grab = {ctx.pointer().x - m_block.left, ctx.pointer().y - m_block.top};
        // BlockVb is the move mode and BlockCpy the copy mode; accept tells them apart by the
        // mode.
        ctx.setMode(action == BlockAction::Move ? EditMode::BlockVb : EditMode::BlockCpy);
        break;
    case BlockAction::Delete:
        DeleteBlock(ctx);
        break;
    case BlockAction::Attributes:
        ChangeBlockAttributes(ctx);
        break;
    case BlockAction::AlignH:
        AlignBlockHorizontally(ctx);
        break;
    case BlockAction::AlignV:
        AlignBlockVertically(ctx);
        break;
    case BlockAction::PictureFile:
    case BlockAction::PictureClipboard:
        // The picture is of the page as printed, cut to the box; the score is only read.
        ctx.ports.dialogs.pagePicture(ctx.score, std::max(1, ctx.state.CurrentPage),
                                      PictureBox{m_block.left, m_block.top, m_block.right, m_block.bottom},
                                      action == BlockAction::PictureClipboard, ctx.ports.ui);
        ctx.selection.clear();
        ctx.setMode(EditMode::Music);
        ctx.redrawPage();
        break;
    }
}

// The horizontal offset always follows the pointer. The vertical free offset follows it only when
// the block holds freely placed objects and Shift is not held, so Shift keeps the last freeDy.
void BlockMode::moveTo(EditContext& ctx, PagePoint pointer, bool shift) {
    const StaveTable& staves = ctx.score.staves;
    m_block.dx = pointer.x - m_block.grab.x - m_block.left;
    if (m_block.verticalFree && !shift) {
        int topShift = centre(staves, m_block.tgtFirst) - centre(staves, m_block.srcFirst);
        // The part of the vertical move already made by changing staves (topShift) is taken out,
        // so freeDy holds only the extra offset.
        int dy = pointer.y - m_block.grab.y - m_block.top - topShift;
        // Kept within reach of the target staves: no further than their neighbours' centre lines.
        int lo = -1000;
        int hi = 1000;
        // lo becomes minus the distance to the previous stave's centre, and only when that stave
        // is on the same page. Example: target Ycoord 400 with the previous stave at 320 gives lo
        // = -80. With no neighbour on the page the ±1000 defaults stay.
        if (m_block.tgtFirst > 1 && samePage(ctx, m_block.tgtFirst - 1, m_block.tgtFirst))
            lo = staves[m_block.tgtFirst - 1].Ycoord - staves[m_block.tgtFirst].Ycoord;
        if (m_block.tgtLast < staves.Nstaves() && samePage(ctx, m_block.tgtLast, m_block.tgtLast + 1))
            hi = staves[m_block.tgtLast + 1].Ycoord - staves[m_block.tgtLast].Ycoord;
        m_block.freeDy = std::clamp(dy, lo, hi);
    }
    Box t = targetBox(m_block, staves);
    ctx.keepVisible({t.left, t.top});
}

// Unlike moveTo, the keyboard nudge has no vertical clamp. Vertical steps are dropped for blocks
// without freely placed objects.
void BlockMode::nudge(int dx, int dy) {
    m_block.dx += dx;
    if (m_block.verticalFree) m_block.freeDy += dy;
}

// Moves the target by one stave, one system or one page, keeping the number of staves it spans
// (span). With both flags set, the page step wins.
void BlockMode::step(EditContext& ctx, int direction, bool system, bool page) {
    const StaveTable& staves = ctx.score.staves;
    int n = staves.Nstaves();
    int span = m_block.tgtLast - m_block.tgtFirst;
    int nf = m_block.tgtFirst;
    int nl = m_block.tgtLast;
    auto onePage = [&](int a, int b) { return staves[a].PageNum == staves[b].PageNum; };
    if (page) {
        // The target goes to the first stave of the next or previous page. If there is no such
        // page, nothing changes.
        int p = staves[nf].PageNum + direction;
        int found = 0;
        for (int s = 1; s <= n && !found; ++s)
            if (staves[s].PageNum == p) found = s;
        if (!found) return;
        nf = found;
        nl = nf + span;
        if (nl > n) {
            ctx.ports.ui.show(MsgKind::Warning, std::string(MessageText(msg::BlockNoFit)));
            return;
        }
    } else if (system) {
        auto sys = staves.SystemOf(nf);
        // pos keeps the target's position inside its system. Example: if nf is the second stave of
        // its system (pos 1), it becomes the second stave of the next system. The previous
        // system's start is found through the stave just before the current system.
        int pos = nf - sys.first;
        int start = 0;
        if (direction > 0) {
            if (sys.last >= n) return;
            start = sys.last + 1;
        } else {
            if (sys.first <= 1) return;
            start = staves.SystemOf(sys.first - 1).first;
        }
        nf = start + pos;
        nl = nf + span;
        if (nl > n) {
            ctx.ports.ui.show(MsgKind::Warning, std::string(MessageText(msg::BlockNoFit)));
            return;
        }
    } else {
        // Steps one stave at a time and keeps stepping while the range straddles two pages, unless
        // it reaches stave 1 or the last stave. If a step would leave the table, nothing changes.
        do {
            if (nf + direction < 1 || nl + direction > n) return;
            nf += direction;
            nl += direction;
        } while (!onePage(nf, nl) && nf > 1 && nl < n);
    }
    // All three kinds of step end here. A target split over two pages is refused with a warning.
    if (!onePage(nf, nl)) {
        ctx.ports.ui.show(MsgKind::Warning, std::string(MessageText(msg::BlockSplitPages)));
        return;
    }
    // The boxes before and after the step give the distance the pointer is warped by. That keeps
    // the pointer's grab offset valid for the next moveTo.
    Box before = targetBox(m_block, staves);
    m_block.tgtFirst = nf;
    m_block.tgtLast = nl;
    Box after = targetBox(m_block, staves);
    // The pointer follows the box.
    ctx.out.warpBy = std::pair{after.left - before.left, after.top - before.top};
    ctx.pointer().y += after.top - before.top;
    // The target's page is drawn when the step has left the current page.
    if (staves[nf].PageNum != ctx.state.CurrentPage) DrawPage(ctx, staves[nf].PageNum);
    ctx.setCurrentStave(nf);
}

namespace {

// The staves the selection lies on; with `withPartners` also those holding the partners of
// notes beamed across staves, which a deletion changes too.
std::pair<int, int> SelectionRange(EditContext& ctx, bool withPartners) {
    // Starts from an empty range (kMaxStaves, 0), so callers must have a non-empty selection. A
    // note beamed up or down across staves widens the range by one stave on that side, within
    // 1..Nstaves.
    int first = kMaxStaves;
    int last = 0;
    for (auto [s, k] : ctx.selection) {
        int a = s, b = s;
        const ScoreObject& o = ctx.score.staves[s].Objects[k];
        if (withPartners && o.Type == ObjectType::Note) {
            const NoteData& n = o.note;
            if ((n.BeamBackUp || n.BeamOnUp) && s > 1) a = s - 1;
            if ((n.BeamBackDown || n.BeamOnDown) && s < ctx.score.Nstaves()) b = s + 1;
        }
        first = std::min(first, a);
        last = std::max(last, b);
    }
    return {first, last};
}

} // namespace

// The selection copied (or moved) to the target: links within the block follow it, links out of
// it are cut; what stays selected for further copies is found again after tidying.
void BlockMode::place(EditContext& ctx, bool move) {
    StaveTable& staves = ctx.score.staves;
    const int shift = m_block.tgtFirst - m_block.srcFirst;
    // The selected objects are marked so that they can be found again after tidying.
    for (auto [s, k] : ctx.selection) staves[s].Objects[k].Work0 = 1;
    // Keys are (source stave, old slot) and values are slots on stave s + shift. Sorting makes the
    // copies land in the same relative order.
    std::map<std::pair<int, int>, int> moved; // (stave, old slot) -> slot on the target stave
    std::vector<std::pair<int, int>> sorted = ctx.selection;
    std::sort(sorted.begin(), sorted.end());
    for (auto [s, k] : sorted) {
        int t = s + shift;
        Stave& ts = staves[t];
        ScoreObject o = staves[s].Objects[k];
        o.Work0 = 0;
        // Continuation pieces keep their coordinates; only the other objects are shifted.
        if (!continuationPiece(o)) {
            // Coordinates are clamped to ±32000 before narrowing to int16_t, so a far move cannot
            // wrap around.
            o.X = static_cast<int16_t>(std::clamp(o.X + m_block.dx, -32000, 32000));
            int dy = staves[t].Ycoord - staves[s].Ycoord;
            if (FreelyPlaced(o.Type)) dy += m_block.freeDy;
            o.Y = static_cast<int16_t>(std::clamp(o.Y + dy, -32000, 32000));
        }
        if (o.Type == ObjectType::Note) o.note.Validated = 0;
        // The copy is appended after the target stave's last object; accept has already checked
        // that there is room.
        ts.Objects[++ts.Nobjec] = o;
        moved[{s, k}] = ts.Nobjec;
    }
    // Links to objects of the block follow them; links out of the block are cut.
    for (auto [from, slot] : moved) {
        int s = from.first;
        ScoreObject& o = staves[s + shift].Objects[slot];
        // A link field holds a slot number on the same stave. It is rewritten to the copy's new
        // slot when the linked object was copied too, and set to 0 otherwise. A zero field stays
        // 0.
        auto link = [&](uint8_t& field) {
            auto it = moved.find({s, field});
            field = field && it != moved.end() ? static_cast<uint8_t>(it->second) : 0;
        };
        switch (o.Type) {
        case ObjectType::Note: {
            NoteData& n = o.note;
            // Beams across staves are not carried over at all: every beam field of such a note is
            // cleared.
            if (n.BeamBackUp || n.BeamBackDown || n.BeamOnUp || n.BeamOnDown) {
                n.BeamBack = n.BeamOn = 0;
                n.BeamBackUp = n.BeamBackDown = n.BeamOnUp = n.BeamOnDown = 0;
            } else {
                link(n.BeamBack);
                link(n.BeamOn);
            }
            // A note left with no beam on either side loses its tremolo bars if BeamStemA was set.
            // Without a back beam, BeamStemA is cleared.
            if (!n.BeamBack && !n.BeamOn) n.Tremulobars = n.BeamStemA ? 0 : n.Tremulobars;
            if (!n.BeamBack && n.BeamStemA) n.BeamStemA = 0;
            link(n.TieLeft);
            link(n.TieRight);
            break;
        }
        case ObjectType::Tie:
            link(o.tie.From);
            link(o.tie.To);
            break;
        case ObjectType::Curve:
            link(o.curve.Next);
            link(o.curve.Previous);
            break;
        case ObjectType::Text:
        case ObjectType::Headertext:
        case ObjectType::Footertext:
            link(o.text.NextPiece);
            break;
        default:
            break;
        }
    }
    std::set<int> tidy;
    for (int t = m_block.tgtFirst; t <= m_block.tgtLast; ++t) tidy.insert(t);
    // On a move, the originals are emptied after copying. Slots already emptied are skipped.
    // ClearSlot also receives `touched`, and every stave in it is tidied.
    if (move) {
        std::set<int> touched;
        for (auto [s, k] : sorted) {
            touched.insert(s);
            if (staves[s].Objects[k].Type != ObjectType::Nothing) ClearSlot(ctx.score.staves, s, k, touched);
        }
        tidy.insert(touched.begin(), touched.end());
    }
    for (int t : tidy) TidyStave(staves, t, false);
    // What is still selected (the source of further copies) is found by its mark.
    ctx.selection.clear();
    // Only the source staves are searched for the mark. The mark is always cleared, but slots are
    // selected again only for a copy, so a later copy starts from the same originals.
    for (int s = m_block.srcFirst; s <= m_block.srcLast; ++s) {
        Stave& st = staves[s];
        for (int k = 1; k <= st.Nobjec && k < kSlots; ++k)
            if (st.Objects[k].Work0) {
                st.Objects[k].Work0 = 0;
                if (!move) ctx.selection.push_back({s, k});
            }
    }
}

// Puts the block in place when the user confirms with Enter or a click. CopyMany stays in copy
// mode so the same block can be placed again.
void BlockMode::accept(EditContext& ctx, EditMode mode) {
    if (ctx.selection.empty()) return;
    bool move = mode == EditMode::BlockVb;
    StaveTable& staves = ctx.score.staves;
    const int shift = m_block.tgtFirst - m_block.srcFirst;
    // Room on every target stave, before anything changes.
    std::map<int, int> perStave;
    // Counts the selected objects per source stave, since each source stave is copied onto stave s
    // + shift.
    for (auto [s, k] : ctx.selection) ++perStave[s];
    for (auto [s, count] : perStave) {
        int t = s + shift;
        // The copies must fit in slots below kSlots, so count + Nobjec must stay below kSlots. A
        // target stave outside the table is refused the same way. Nothing has been changed yet
        // when this error shows.
        if (t < 1 || t > staves.Nstaves() || count + staves[t].Nobjec >= kSlots) {
            ctx.ports.ui.show(MsgKind::Error, std::string(MessageText(msg::BlockTooMany)));
            return;
        }
    }
    StaveScope scope = StaveScope::range(m_block.tgtFirst, m_block.tgtLast);
    if (move) {
        auto [first, last] = SelectionRange(ctx, true);
        // A move also changes the source staves and the staves holding partners of cross-stave
        // beams, so the scope covers both the source and the target.
        scope = StaveScope::range(std::min(first, m_block.tgtFirst), std::max(last, m_block.tgtLast));
    }
    ctx.change(scope, [&] { place(ctx, move); });

    Box t = targetBox(m_block, staves);
    ctx.state.CursorX = t.left;
    // Whole systems from the higher source or target up to the lower one are redrawn.
    auto a = staves.SystemOf(std::min(m_block.tgtFirst, m_block.srcFirst));
    auto b = staves.SystemOf(std::max(m_block.tgtLast, m_block.srcLast));
    ctx.redrawStaves(a.first, b.last);
    // For CopyMany the selection that place re-found remains, and the mode stays BlockCpy for the
    // next copy.
    if (!move && m_block.many) return;
    ctx.selection.clear();
    ctx.setCurrentStave(m_block.tgtFirst);
    DrawPage(ctx, staves[m_block.tgtFirst].PageNum);
    ctx.setMode(EditMode::Music);
}

void BlockMode::reject(EditContext& ctx) {
    ctx.selection.clear();
    // The guard keeps the lookup inside the stave table, for example when no source was ever set.
    if (m_block.srcFirst >= 1 && m_block.srcFirst <= ctx.score.Nstaves()) {
        ctx.setCurrentStave(m_block.srcFirst);
        DrawPage(ctx, ctx.score.staves[m_block.srcFirst].PageNum);
    }
    ctx.setMode(EditMode::Music);
    ctx.redrawPage();
}

namespace {

// The end of a block operation that did not copy or move: back to Music on the first stave.
void FinishBlock(EditContext& ctx) {
    ctx.selection.clear();
    ctx.setMode(EditMode::Music);
    ctx.redrawPage();
}

} // namespace

void DeleteBlock(EditContext& ctx) {
    if (ctx.selection.empty()) return;
    // The question about barlines is asked only when the selection holds any. Answering No keeps
    // them; Yes, the default, deletes them too.
    bool barlines = std::any_of(ctx.selection.begin(), ctx.selection.end(), [&](auto p) {
        return ctx.score.staves[p.first].Objects[p.second].Type == ObjectType::Barline;
    });
    bool keepBarlines = false;
    if (barlines)
        keepBarlines =
            ctx.ports.ui.ask(MsgKind::Confirmation, std::string(MessageText(msg::BlockDeleteBarlines)),
                             Buttons::YesNo, Answer::Yes) == Answer::No;
    // Scope includes partners of cross-stave beams, since deleting a beamed note changes them.
    auto [first, last] = SelectionRange(ctx, true);
    ctx.change(StaveScope::range(first, last), [&] {
        std::set<int> touched;
        for (auto [s, k] : ctx.selection) {
            touched.insert(s);
            ScoreObject& o = ctx.score.staves[s].Objects[k];
            if (o.Type == ObjectType::Nothing || (keepBarlines && o.Type == ObjectType::Barline)) continue;
            // ClearSlot may add further staves to `touched`; each of them is tidied once after all
            // slots are cleared.
            ClearSlot(ctx.score.staves, s, k, touched);
        }
        for (int t : touched) TidyStave(ctx.score.staves, t, false);
    });
    ctx.clearFocus();
    FinishBlock(ctx);
}

void ChangeBlockAttributes(EditContext& ctx) {
    if (ctx.selection.empty()) return;
    // Distinct object kinds in the order they are first met. With a single kind no question is
    // asked.
    std::vector<int> kinds;
    for (auto [s, k] : ctx.selection) {
        int kind = static_cast<int>(ctx.score.staves[s].Objects[k].Type);
        if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) kinds.push_back(kind);
    }
    int kind = kinds.front();
    if (kinds.size() > 1) {
        std::optional<int> chosen = ctx.ports.dialogs.objectTypeSelection(kinds);
        // Cancelling, or an answer outside the offered kinds, ends block mode without changing
        // anything.
        if (!chosen || std::find(kinds.begin(), kinds.end(), *chosen) == kinds.end()) {
            FinishBlock(ctx);
            return;
        }
        kind = *chosen;
    }
    std::vector<std::pair<int, int>> targets;
    for (auto t : ctx.selection)
        if (static_cast<int>(ctx.score.staves[t.first].Objects[t.second].Type) == kind) targets.push_back(t);
    // The selection is narrowed to the chosen kind and redrawn before the attributes dialog opens.
    ctx.selection = targets;
    ctx.redrawPage();
    const std::pair<int, int> range = SelectionRange(ctx, true);
    const int first = range.first;
    const int last = range.second;
    ctx.change(StaveScope::range(first, last), [&] {
        // The staves are tidied only when EditAttributes reports a change.
        if (EditAttributes(ctx, targets))
            for (int t = first; t <= last; ++t) TidyStave(ctx.score.staves, t, false);
    });
    FinishBlock(ctx);
}

void AlignBlockHorizontally(EditContext& ctx) {
    if (ctx.selection.empty()) return;
    std::vector<std::pair<int, int>> eligible;
    for (auto [s, k] : ctx.selection) {
        const ScoreObject& o = ctx.score.staves[s].Objects[k];
        // Curves, immobile text and continuation pieces keep their place; everything else takes
        // part.
        if (o.Type == ObjectType::Curve || immobileText(o) || continuationPiece(o)) continue;
        eligible.push_back({s, k});
    }
    if (eligible.size() < 2) {
        ctx.ports.ui.show(MsgKind::Information, std::string(MessageText(msg::BlockAlignTooFew)));
        FinishBlock(ctx);
        return;
    }
    double sum = 0;
    for (auto [s, k] : eligible) sum += ctx.score.staves[s].Objects[k].X;
    // The shared X is the rounded mean; lround rounds halves away from zero. Example: X 100, 103
    // and 108 give 311 / 3 = 103.67, so 104.
    int x = static_cast<int>(std::lround(sum / static_cast<double>(eligible.size())));
    const std::pair<int, int> range = SelectionRange(ctx, false);
    const int first = range.first;
    const int last = range.second;
    ctx.change(StaveScope::range(first, last), [&] {
        for (auto [s, k] : eligible) {
            ScoreObject& o = ctx.score.staves[s].Objects[k];
            o.X = static_cast<int16_t>(x);
            if (o.Type == ObjectType::Note) o.note.Validated = 0;
        }
        // The staves are tidied because equal X values can change the order of objects on a stave.
        // Notes lose their Validated flag for the same reason.
        for (int t = first; t <= last; ++t) TidyStave(ctx.score.staves, t, false);
    });
    FinishBlock(ctx);
}

void AlignBlockVertically(EditContext& ctx) {
    if (ctx.selection.empty()) return;
    std::vector<std::pair<int, int>> eligible;
    for (auto [s, k] : ctx.selection) {
        const ScoreObject& o = ctx.score.staves[s].Objects[k];
        // Only freely placed objects can be aligned vertically. The same exclusions as for the
        // horizontal alignment apply.
        if (!FreelyPlaced(o.Type) || o.Type == ObjectType::Curve || immobileText(o) || continuationPiece(o))
            continue;
        eligible.push_back({s, k});
    }
    if (eligible.size() < 2) {
        ctx.ports.ui.show(MsgKind::Information, std::string(MessageText(msg::BlockAlignTooFew)));
        FinishBlock(ctx);
        return;
    }
    double sum = 0;
    for (auto [s, k] : eligible) sum += ctx.score.staves[s].Objects[k].Y;
    int y = static_cast<int>(std::lround(sum / static_cast<double>(eligible.size())));
    auto [first, last] = SelectionRange(ctx, false);
    // Only Y changes, so neither tidying nor clearing Validated takes place here, unlike the
    // horizontal alignment.
    ctx.change(StaveScope::range(first, last), [&] {
        for (auto [s, k] : eligible) ctx.score.staves[s].Objects[k].Y = static_cast<int16_t>(y);
    });
    FinishBlock(ctx);
}

// Keys while the target is placed.
bool BlockMode::keyPress(EditContext& ctx, const KeyEvent& e) {
    EditMode mode = ctx.state.Mode;
    if (mode != EditMode::BlockVb && mode != EditMode::BlockCpy) return false;
    switch (e.key) {
    case Key::Enter:
        accept(ctx, mode);
        break;
    case Key::Escape:
        reject(ctx);
        break;
    case Key::PageDown:
    case Key::PageUp:
        step(ctx, e.key == Key::PageDown ? 1 : -1, e.mods.ctrl, e.mods.alt);
        break;
    case Key::Left:
    case Key::Right:
        nudge((e.key == Key::Right ? 1 : -1) * (e.mods.ctrl ? 10 : 1), 0);
        break;
    case Key::Up:
    case Key::Down:
        nudge(0, (e.key == Key::Down ? 1 : -1) * (e.mods.ctrl ? 5 : 1));
        break;
    default:
        break;
    }
    return true;
}

bool BlockMode::mousePress(EditContext& ctx, const MouseEvent& e) {
    EditMode mode = ctx.state.Mode;
    if (mode != EditMode::BlockVb && mode != EditMode::BlockCpy) return false;
    // A left click first moves the target to the click, then places it there; a right click
    // abandons. Other buttons are consumed without effect.
    if (e.button == Button::Left) {
        moveTo(ctx, e.page, e.mods.shift);
        accept(ctx, mode);
    } else if (e.button == Button::Right) {
        reject(ctx);
    }
    return true;
}

bool BlockMode::mouseMove(EditContext& ctx, const MouseEvent& e) {
    EditMode mode = ctx.state.Mode;
    if (mode != EditMode::BlockVb && mode != EditMode::BlockCpy) return false;
    moveTo(ctx, e.page, e.mods.shift);
    return true;
}

void BlockMode::overlay(const Score& score, EditMode mode, const Selection& selection,
                        std::vector<OverlayItem>& items) const {
    if (mode != EditMode::BlockVb && mode != EditMode::BlockCpy) return;
    // The source box and the target box are drawn as outlines, followed by one small mark per
    // selected object.
    OverlayItem source{OverlayItem::Kind::Box, Role::Block, true};
    source.x1 = m_block.left;
    source.y1 = m_block.top;
    source.x2 = m_block.right;
    source.y2 = m_block.bottom;
    items.push_back(source);
    Box t = targetBox(m_block, score.staves);
    OverlayItem target{OverlayItem::Kind::Box, Role::Selecting, true};
    target.x1 = t.left;
    target.y1 = t.top;
    target.x2 = t.right;
    target.y2 = t.bottom;
    items.push_back(target);
    // Each object of the moving block shows where its anchor lands.
    int shift = m_block.tgtFirst - m_block.srcFirst;
    for (auto [s, k] : selection) {
        const ScoreObject& o = score.staves[s].Objects[k];
        // Continuation pieces are not marked, matching place, which does not shift them. Source
        // staves whose target would fall outside the table are skipped.
        if (continuationPiece(o) || s + shift < 1 || s + shift > score.Nstaves()) continue;
        int x = o.X + m_block.dx;
        // The same offset that place applies: the stave change, plus freeDy for freely placed
        // objects, without place's clamping.
        int y = o.Y + score.staves[s + shift].Ycoord - score.staves[s].Ycoord +
                (FreelyPlaced(o.Type) ? m_block.freeDy : 0);
        OverlayItem mark{OverlayItem::Kind::Box, Role::Selecting, false};
        mark.x1 = x - kMarkHalf;
        mark.y1 = y - kMarkHalf;
        mark.x2 = x + kMarkHalf;
        mark.y2 = y + kMarkHalf;
        items.push_back(mark);
    }
}

std::string BlockMode::infoText(const Score& score) const {
    const StaveTable& staves = score.staves;
    // The stave's position counts from 1 within its system. Example: a system of staves 5 to 8
    // with s = 6 gives position 2 of 4.
    int s = std::clamp(m_block.tgtFirst, 1, staves.Nstaves());
    auto sys = staves.SystemOf(s);
    return Message(msg::InfoCopyTo, static_cast<int>(staves[s].PageNum), staves.NumberOfPages(),
                   staves.SystemNumberOf(s), staves.NumberOfSystems(), s - sys.first + 1,
                   sys.last - sys.first + 1);
}

void SetBlockActions(UiSnapshot& snap, const Score& score, const EditorState& state,
                     const Selection& selection) {
    // The block commands are enabled only in Selecting mode with something selected. The beam,
    // triplet and tuplet entries depend on their own tests.
    bool selecting = state.Mode == EditMode::Selecting && !selection.empty();
    auto set = [&](Act a, bool on) { snap.actions[static_cast<size_t>(a)].enabled = on; };
    set(Act::DeleteBlock, selecting);
    set(Act::ChangeAttributes, selecting);
    set(Act::AlignV, selecting);
    set(Act::AlignH, selecting);
    set(Act::AbandonSelecting, state.Mode == EditMode::Selecting);
    set(Act::CrossStaveBeam, CanCrossStaveBeam(score, state.Mode, selection));
    set(Act::TremoloBeam, CanTremoloBeam(score, state.Mode, selection));
    set(Act::Triplets, CanMakeTriplets(score, state.Mode, selection));
    set(Act::Tuplets, CanInsertTuplets(score, state.Mode, selection));
    set(Act::OptimiseStems, state.Mode == EditMode::Music && state.CurrentStave >= 1);
    set(Act::FormatGHB, false);
}

// Deleting several objects: every slot is emptied first, then each stave tidied once, so the
// later objects keep their numbers while the earlier ones go.
void DeleteSelection(EditContext& ctx) {
    // The scope reaches one stave above and below each selected stave, within 1..Nstaves, to cover
    // neighbours that a deletion may change. Unlike DeleteBlock, nothing is asked about barlines.
    if (ctx.selection.empty()) return;
    int first = kMaxStaves;
    int last = 0;
    for (auto [s, k] : ctx.selection) {
        first = std::min(first, s > 1 ? s - 1 : s);
        last = std::max(last, std::min(s + 1, ctx.score.Nstaves()));
    }
    ctx.change(StaveScope::range(first, last), [&] {
        std::set<int> touched;
        for (auto [s, k] : ctx.selection) {
            touched.insert(s);
            if (ctx.score.staves[s].Objects[k].Type != ObjectType::Nothing)
                ClearSlot(ctx.score.staves, s, k, touched);
        }
        for (int t : touched) TidyStave(ctx.score.staves, t, false);
    });
    ctx.selection.clear();
    ctx.clearFocus();
    ctx.setMode(EditMode::Music);
    ctx.redrawPage();
}

// The block actions of Selecting mode, from the menu.
void cmd::deleteBlock(EditContext& ctx) {
    // These commands act only in Selecting mode; in any other mode they do nothing.
    if (ctx.state.Mode == EditMode::Selecting) DeleteBlock(ctx);
}

void cmd::changeBlockAttributes(EditContext& ctx) {
    if (ctx.state.Mode == EditMode::Selecting) ChangeBlockAttributes(ctx);
}

void cmd::alignBlockVertically(EditContext& ctx) {
    if (ctx.state.Mode == EditMode::Selecting) AlignBlockVertically(ctx);
}

void cmd::alignBlockHorizontally(EditContext& ctx) {
    if (ctx.state.Mode == EditMode::Selecting) AlignBlockHorizontally(ctx);
}

void cmd::abandonSelecting(EditContext& ctx) {
    if (ctx.state.Mode == EditMode::Selecting) ctx.endSelecting();
}

} // namespace nv::editcore
