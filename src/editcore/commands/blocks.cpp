// Block mode: a box drawn on the page collects the objects whose anchors it encloses; they are
// then copied once or many times, moved (to other staves, systems and pages too), deleted,
// aligned, or given new attributes together.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

#include "editcore/commands/beaming.h"
#include "editcore/controller.h"
#include "model/kinds.h"
#include "model/score.h"
#include "model/strings.h"
#include "model/text.h"
#include "model/tidy.h"
#include "model/user_dialogs.h"

namespace nv::edit {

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

} // namespace

bool EditorController::collectBlock(PagePoint a, PagePoint b) {
    m_selection.clear();
    Box box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    bool curveLeftOut = false;
    for (int s = 1; s <= m_score->Nstaves(); ++s) {
        const Stave& st = m_score->staves[s];
        if (st.PageNum != m_state.CurrentPage) continue;
        std::set<int> taken;
        for (int k = 1; k <= st.Nobjec && k < kSlots; ++k) {
            const ScoreObject& o = st.Objects[k];
            if (taken.count(k) || continuationPiece(o)) continue;
            if (o.Type == ObjectType::Curve) {
                if (!box.contains(o.X, o.Y)) continue;
                std::vector<int> points = curvePoints(st, k);
                bool whole = std::all_of(points.begin(), points.end(), [&](int p) {
                    return box.contains(st.Objects[p].X, st.Objects[p].Y);
                });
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
            if (o.Type == ObjectType::Curve) {
                std::vector<int> points = curvePoints(st, k);
                bool whole = std::all_of(points.begin(), points.end(), [&](int p) {
                    return box.contains(st.Objects[p].X, st.Objects[p].Y);
                });
                if (!whole) continue;
            }
            m_selection.push_back({s, k});
        }
    }
    if (curveLeftOut && m_options.userLevel < kCurveMessageBelow)
        m_ports.ui.suppressible(msg::BlockCurvesIncomplete, kCurveMessageBelow, false, true);
    m_block = BlockTarget{};
    m_block.left = box.left;
    m_block.top = box.top;
    m_block.right = box.right;
    m_block.bottom = box.bottom;
    if (m_selection.empty()) return false;
    m_block.srcFirst = m_selection.front().first;
    m_block.srcLast = m_selection.back().first;
    for (auto [s, k] : m_selection)
        if (FreelyPlaced(m_score->staves[s].Objects[k].Type)) m_block.verticalFree = true;
    m_block.tgtFirst = m_block.srcFirst;
    m_block.tgtLast = m_block.srcLast;
    requestRedrawStaves(m_block.srcFirst, m_block.srcLast);
    return true;
}

// The release that closes the box: its objects are collected and the action asked for.
bool EditorController::blockMouseRelease(const MouseEvent& e) {
    if (m_state.Mode != EditMode::DefBlock || e.button != Button::Left) return false;
    if (!collectBlock(m_boxCorner, e.page)) {
        m_state.CursorX = e.page.x;
        if (m_options.userLevel < kNoBoxMessageBelow)
            m_ports.ui.show(MsgKind::Information, std::string(MessageText(msg::BlockNothingEnclosed)));
        SetMode(EditMode::Music);
        requestRedrawPage();
        return true;
    }
    m_emptyToolBarText = std::string(MessageText(msg::BlockSelectAction));
    std::optional<BlockAction> action = m_ports.dialogs.blockAction();
    if (!action) {
        // Cancel: the box goes, the staves are redrawn, back to Music.
        m_selection.clear();
        SetMode(EditMode::Music);
        requestRedrawPage();
        return true;
    }
    blockAction(*action);
    return true;
}

void EditorController::blockAction(BlockAction action) {
    if (m_selection.empty()) return;
    switch (action) {
    case BlockAction::CopyOnce:
    case BlockAction::CopyMany:
    case BlockAction::Move:
        m_block.many = action == BlockAction::CopyMany;
        m_block.dx = 0;
        m_block.freeDy = 0;
        m_block.tgtFirst = m_block.srcFirst;
        m_block.tgtLast = m_block.srcLast;
        // The pointer holds the box where it is, at its second corner after the outlining.
        m_block.grab = {m_mouse.x - m_block.left, m_mouse.y - m_block.top};
        SetMode(action == BlockAction::Move ? EditMode::BlockVb : EditMode::BlockCpy);
        break;
    case BlockAction::Delete:
        acDeleteBlkExecute();
        break;
    case BlockAction::Attributes:
        acChgAttrExecute();
        break;
    case BlockAction::AlignH:
        acAlignHExecute();
        break;
    case BlockAction::AlignV:
        acAlignVExecute();
        break;
    case BlockAction::PictureFile:
    case BlockAction::PictureClipboard:
        // The picture is of the page as printed, cut to the box; the score is only read.
        m_ports.dialogs.pagePicture(*m_score, std::max(1, m_state.CurrentPage),
                                    PictureBox{m_block.left, m_block.top, m_block.right, m_block.bottom},
                                    action == BlockAction::PictureClipboard, m_ports.ui);
        m_selection.clear();
        SetMode(EditMode::Music);
        requestRedrawPage();
        break;
    }
}

namespace {

int centre(const StaveTable& staves, int s) {
    return staves[std::clamp(s, 1, staves.Nstaves())].Ycoord;
}

} // namespace

// The target box: the source box moved by the offset and by the change of staves.
static Box targetBox(const EditorController::BlockTarget& b, const StaveTable& staves) {
    int topShift = centre(staves, b.tgtFirst) - centre(staves, b.srcFirst);
    int bottomShift = centre(staves, b.tgtLast) - centre(staves, b.srcLast);
    return {b.left + b.dx, b.top + topShift + b.freeDy, b.right + b.dx, b.bottom + bottomShift + b.freeDy};
}

void EditorController::blockMoveTo(PagePoint pointer, bool shift) {
    const StaveTable& staves = m_score->staves;
    m_block.dx = pointer.x - m_block.grab.x - m_block.left;
    if (m_block.verticalFree && !shift) {
        int topShift = centre(staves, m_block.tgtFirst) - centre(staves, m_block.srcFirst);
        int dy = pointer.y - m_block.grab.y - m_block.top - topShift;
        // Kept within reach of the target staves: no further than their neighbours' centre lines.
        int lo = -1000;
        int hi = 1000;
        if (m_block.tgtFirst > 1 && samePage(m_block.tgtFirst - 1, m_block.tgtFirst))
            lo = staves[m_block.tgtFirst - 1].Ycoord - staves[m_block.tgtFirst].Ycoord;
        if (m_block.tgtLast < staves.Nstaves() && samePage(m_block.tgtLast, m_block.tgtLast + 1))
            hi = staves[m_block.tgtLast + 1].Ycoord - staves[m_block.tgtLast].Ycoord;
        m_block.freeDy = std::clamp(dy, lo, hi);
    }
    Box t = targetBox(m_block, staves);
    KeepVisible({t.left, t.top});
}

void EditorController::blockNudge(int dx, int dy) {
    m_block.dx += dx;
    if (m_block.verticalFree) m_block.freeDy += dy;
}

void EditorController::blockStep(int direction, bool system, bool page) {
    const StaveTable& staves = m_score->staves;
    int n = staves.Nstaves();
    int span = m_block.tgtLast - m_block.tgtFirst;
    int nf = m_block.tgtFirst;
    int nl = m_block.tgtLast;
    auto onePage = [&](int a, int b) { return staves[a].PageNum == staves[b].PageNum; };
    if (page) {
        int p = staves[nf].PageNum + direction;
        int found = 0;
        for (int s = 1; s <= n && !found; ++s)
            if (staves[s].PageNum == p) found = s;
        if (!found) return;
        nf = found;
        nl = nf + span;
        if (nl > n) {
            m_ports.ui.show(MsgKind::Warning, std::string(MessageText(msg::BlockNoFit)));
            return;
        }
    } else if (system) {
        auto sys = staves.SystemOf(nf);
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
            m_ports.ui.show(MsgKind::Warning, std::string(MessageText(msg::BlockNoFit)));
            return;
        }
    } else {
        do {
            if (nf + direction < 1 || nl + direction > n) return;
            nf += direction;
            nl += direction;
        } while (!onePage(nf, nl) && nf > 1 && nl < n);
    }
    if (!onePage(nf, nl)) {
        m_ports.ui.show(MsgKind::Warning, std::string(MessageText(msg::BlockSplitPages)));
        return;
    }
    Box before = targetBox(m_block, staves);
    m_block.tgtFirst = nf;
    m_block.tgtLast = nl;
    Box after = targetBox(m_block, staves);
    // The pointer follows the box.
    m_out.warpBy = std::pair{after.left - before.left, after.top - before.top};
    m_mouse.y += after.top - before.top;
    if (staves[nf].PageNum != m_state.CurrentPage) drawall(staves[nf].PageNum);
    SetCurrentStave(nf);
}

// The staves the selection lies on; with `withPartners` also those holding the partners of
// notes beamed across staves, which a deletion changes too.
std::pair<int, int> EditorController::selectionRange(bool withPartners) const {
    int first = kMaxStaves;
    int last = 0;
    for (auto [s, k] : m_selection) {
        int a = s, b = s;
        const ScoreObject& o = m_score->staves[s].Objects[k];
        if (withPartners && o.Type == ObjectType::Note) {
            const NoteData& n = o.note;
            if ((n.BeamBackUp || n.BeamOnUp) && s > 1) a = s - 1;
            if ((n.BeamBackDown || n.BeamOnDown) && s < m_score->Nstaves()) b = s + 1;
        }
        first = std::min(first, a);
        last = std::max(last, b);
    }
    return {first, last};
}

void EditorController::blockaccept(EditMode mode) {
    if (m_selection.empty()) return;
    bool move = mode == EditMode::BlockVb;
    StaveTable& staves = m_score->staves;
    const int shift = m_block.tgtFirst - m_block.srcFirst;
    // Room on every target stave, before anything changes.
    std::map<int, int> perStave;
    for (auto [s, k] : m_selection) ++perStave[s];
    for (auto [s, count] : perStave) {
        int t = s + shift;
        if (t < 1 || t > staves.Nstaves() || count + staves[t].Nobjec >= kSlots) {
            m_ports.ui.show(MsgKind::Error, std::string(MessageText(msg::BlockTooMany)));
            return;
        }
    }
    if (move) {
        auto [first, last] = selectionRange(true);
        takeSnapshot(std::min(first, m_block.tgtFirst), std::max(last, m_block.tgtLast));
    } else {
        takeSnapshot(m_block.tgtFirst, m_block.tgtLast);
    }

    // The selected objects are marked so that they can be found again after tidying.
    for (auto [s, k] : m_selection) staves[s].Objects[k].Work0 = 1;
    std::map<std::pair<int, int>, int> moved; // (stave, old slot) -> slot on the target stave
    std::vector<std::pair<int, int>> sorted = m_selection;
    std::sort(sorted.begin(), sorted.end());
    for (auto [s, k] : sorted) {
        int t = s + shift;
        Stave& ts = staves[t];
        ScoreObject o = staves[s].Objects[k];
        o.Work0 = 0;
        if (!continuationPiece(o)) {
            o.X = static_cast<int16_t>(std::clamp(o.X + m_block.dx, -32000, 32000));
            int dy = staves[t].Ycoord - staves[s].Ycoord;
            if (FreelyPlaced(o.Type)) dy += m_block.freeDy;
            o.Y = static_cast<int16_t>(std::clamp(o.Y + dy, -32000, 32000));
        }
        if (o.Type == ObjectType::Note) o.note.Validated = 0;
        ts.Objects[++ts.Nobjec] = o;
        moved[{s, k}] = ts.Nobjec;
    }
    // Links to objects of the block follow them; links out of the block are cut.
    for (auto [from, slot] : moved) {
        int s = from.first;
        ScoreObject& o = staves[s + shift].Objects[slot];
        auto link = [&](uint8_t& field) {
            auto it = moved.find({s, field});
            field = field && it != moved.end() ? static_cast<uint8_t>(it->second) : 0;
        };
        switch (o.Type) {
        case ObjectType::Note: {
            NoteData& n = o.note;
            if (n.BeamBackUp || n.BeamBackDown || n.BeamOnUp || n.BeamOnDown) {
                n.BeamBack = n.BeamOn = 0;
                n.BeamBackUp = n.BeamBackDown = n.BeamOnUp = n.BeamOnDown = 0;
            } else {
                link(n.BeamBack);
                link(n.BeamOn);
            }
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
    if (move) {
        std::set<int> touched;
        for (auto [s, k] : sorted) {
            touched.insert(s);
            if (staves[s].Objects[k].Type != ObjectType::Nothing) clearSlot(s, k, touched);
        }
        tidy.insert(touched.begin(), touched.end());
    }
    for (int t : tidy) TidyStave(staves, t, false);
    // What is still selected (the source of further copies) is found by its mark.
    m_selection.clear();
    for (int s = m_block.srcFirst; s <= m_block.srcLast; ++s) {
        Stave& st = staves[s];
        for (int k = 1; k <= st.Nobjec && k < kSlots; ++k)
            if (st.Objects[k].Work0) {
                st.Objects[k].Work0 = 0;
                if (!move) m_selection.push_back({s, k});
            }
    }
    Box t = targetBox(m_block, staves);
    m_state.CursorX = t.left;
    auto a = staves.SystemOf(std::min(m_block.tgtFirst, m_block.srcFirst));
    auto b = staves.SystemOf(std::max(m_block.tgtLast, m_block.srcLast));
    requestRedrawStaves(a.first, b.last);
    if (!move && m_block.many) return;
    m_selection.clear();
    SetCurrentStave(m_block.tgtFirst);
    drawall(staves[m_block.tgtFirst].PageNum);
    SetMode(EditMode::Music);
}

void EditorController::blockreject() {
    m_selection.clear();
    if (m_block.srcFirst >= 1 && m_block.srcFirst <= m_score->Nstaves()) {
        SetCurrentStave(m_block.srcFirst);
        drawall(m_score->staves[m_block.srcFirst].PageNum);
    }
    SetMode(EditMode::Music);
    requestRedrawPage();
}

// The end of a block operation that did not copy or move: back to Music on the first stave.
void EditorController::finishBlock(int stave) {
    m_selection.clear();
    (void)stave;
    SetMode(EditMode::Music);
    requestRedrawPage();
}

void EditorController::acDeleteBlkExecute() {
    if (m_selection.empty()) return;
    bool barlines = std::any_of(m_selection.begin(), m_selection.end(), [&](auto p) {
        return m_score->staves[p.first].Objects[p.second].Type == ObjectType::Barline;
    });
    bool keepBarlines = false;
    if (barlines)
        keepBarlines =
            m_ports.ui.ask(MsgKind::Confirmation, std::string(MessageText(msg::BlockDeleteBarlines)),
                           Buttons::YesNo, Answer::Yes) == Answer::No;
    auto [first, last] = selectionRange(true);
    takeSnapshot(first, last);
    std::set<int> touched;
    for (auto [s, k] : m_selection) {
        touched.insert(s);
        ScoreObject& o = m_score->staves[s].Objects[k];
        if (o.Type == ObjectType::Nothing || (keepBarlines && o.Type == ObjectType::Barline)) continue;
        clearSlot(s, k, touched);
    }
    for (int t : touched) TidyStave(m_score->staves, t, false);
    clearFocus();
    finishBlock(first);
}

void EditorController::acChgAttrExecute() {
    if (m_selection.empty()) return;
    std::vector<int> kinds;
    for (auto [s, k] : m_selection) {
        int kind = static_cast<int>(m_score->staves[s].Objects[k].Type);
        if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) kinds.push_back(kind);
    }
    int kind = kinds.front();
    if (kinds.size() > 1) {
        std::optional<int> chosen = m_ports.dialogs.objectTypeSelection(kinds);
        if (!chosen || std::find(kinds.begin(), kinds.end(), *chosen) == kinds.end()) {
            finishBlock(0);
            return;
        }
        kind = *chosen;
    }
    std::vector<std::pair<int, int>> targets;
    for (auto t : m_selection)
        if (static_cast<int>(m_score->staves[t.first].Objects[t.second].Type) == kind) targets.push_back(t);
    m_selection = targets;
    requestRedrawPage();
    auto [first, last] = selectionRange(true);
    takeSnapshot(first, last);
    if (editAttributes(targets))
        for (int t = first; t <= last; ++t) TidyStave(m_score->staves, t, false);
    finishBlock(first);
}

void EditorController::acAlignHExecute() {
    if (m_selection.empty()) return;
    std::vector<std::pair<int, int>> eligible;
    for (auto [s, k] : m_selection) {
        const ScoreObject& o = m_score->staves[s].Objects[k];
        if (o.Type == ObjectType::Curve || immobileText(o) || continuationPiece(o)) continue;
        eligible.push_back({s, k});
    }
    if (eligible.size() < 2) {
        m_ports.ui.show(MsgKind::Information, std::string(MessageText(msg::BlockAlignTooFew)));
        finishBlock(0);
        return;
    }
    double sum = 0;
    for (auto [s, k] : eligible) sum += m_score->staves[s].Objects[k].X;
    int x = static_cast<int>(std::lround(sum / static_cast<double>(eligible.size())));
    auto [first, last] = selectionRange(false);
    takeSnapshot(first, last);
    for (auto [s, k] : eligible) {
        ScoreObject& o = m_score->staves[s].Objects[k];
        o.X = static_cast<int16_t>(x);
        if (o.Type == ObjectType::Note) o.note.Validated = 0;
    }
    for (int t = first; t <= last; ++t) TidyStave(m_score->staves, t, false);
    finishBlock(first);
}

void EditorController::acAlignVExecute() {
    if (m_selection.empty()) return;
    std::vector<std::pair<int, int>> eligible;
    for (auto [s, k] : m_selection) {
        const ScoreObject& o = m_score->staves[s].Objects[k];
        if (!FreelyPlaced(o.Type) || o.Type == ObjectType::Curve || immobileText(o) || continuationPiece(o))
            continue;
        eligible.push_back({s, k});
    }
    if (eligible.size() < 2) {
        m_ports.ui.show(MsgKind::Information, std::string(MessageText(msg::BlockAlignTooFew)));
        finishBlock(0);
        return;
    }
    double sum = 0;
    for (auto [s, k] : eligible) sum += m_score->staves[s].Objects[k].Y;
    int y = static_cast<int>(std::lround(sum / static_cast<double>(eligible.size())));
    auto [first, last] = selectionRange(false);
    takeSnapshot(first, last);
    for (auto [s, k] : eligible) m_score->staves[s].Objects[k].Y = static_cast<int16_t>(y);
    finishBlock(first);
}

// Keys while the target is placed.
bool EditorController::blockKeyPress(const KeyEvent& e) {
    EditMode mode = m_state.Mode;
    if (mode != EditMode::BlockVb && mode != EditMode::BlockCpy) return false;
    switch (e.key) {
    case Key::Enter:
        blockaccept(mode);
        break;
    case Key::Escape:
        blockreject();
        break;
    case Key::PageDown:
    case Key::PageUp:
        blockStep(e.key == Key::PageDown ? 1 : -1, e.mods.ctrl, e.mods.alt);
        break;
    case Key::Left:
    case Key::Right:
        blockNudge((e.key == Key::Right ? 1 : -1) * (e.mods.ctrl ? 10 : 1), 0);
        break;
    case Key::Up:
    case Key::Down:
        blockNudge(0, (e.key == Key::Down ? 1 : -1) * (e.mods.ctrl ? 5 : 1));
        break;
    default:
        break;
    }
    return true;
}

bool EditorController::blockMousePress(const MouseEvent& e) {
    EditMode mode = m_state.Mode;
    if (mode != EditMode::BlockVb && mode != EditMode::BlockCpy) return false;
    if (e.button == Button::Left) {
        blockMoveTo(e.page, e.mods.shift);
        blockaccept(mode);
    } else if (e.button == Button::Right) {
        blockreject();
    }
    return true;
}

bool EditorController::blockMouseMove(const MouseEvent& e) {
    EditMode mode = m_state.Mode;
    if (mode != EditMode::BlockVb && mode != EditMode::BlockCpy) return false;
    blockMoveTo(e.page, e.mods.shift);
    return true;
}

void EditorController::blockOverlay(std::vector<OverlayItem>& items) const {
    EditMode mode = m_state.Mode;
    if (mode != EditMode::BlockVb && mode != EditMode::BlockCpy) return;
    OverlayItem source{OverlayItem::Kind::Box, Role::Block, true};
    source.x1 = m_block.left;
    source.y1 = m_block.top;
    source.x2 = m_block.right;
    source.y2 = m_block.bottom;
    items.push_back(source);
    Box t = targetBox(m_block, m_score->staves);
    OverlayItem target{OverlayItem::Kind::Box, Role::Selecting, true};
    target.x1 = t.left;
    target.y1 = t.top;
    target.x2 = t.right;
    target.y2 = t.bottom;
    items.push_back(target);
    // Each object of the moving block shows where its anchor lands.
    int shift = m_block.tgtFirst - m_block.srcFirst;
    for (auto [s, k] : m_selection) {
        const ScoreObject& o = m_score->staves[s].Objects[k];
        if (continuationPiece(o) || s + shift < 1 || s + shift > m_score->Nstaves()) continue;
        int x = o.X + m_block.dx;
        int y = o.Y + m_score->staves[s + shift].Ycoord - m_score->staves[s].Ycoord +
                (FreelyPlaced(o.Type) ? m_block.freeDy : 0);
        OverlayItem mark{OverlayItem::Kind::Box, Role::Selecting, false};
        mark.x1 = x - kMarkHalf;
        mark.y1 = y - kMarkHalf;
        mark.x2 = x + kMarkHalf;
        mark.y2 = y + kMarkHalf;
        items.push_back(mark);
    }
}

std::string EditorController::blockInfoText() const {
    const StaveTable& staves = m_score->staves;
    int s = std::clamp(m_block.tgtFirst, 1, staves.Nstaves());
    auto sys = staves.SystemOf(s);
    return Message(msg::InfoCopyTo, static_cast<int>(staves[s].PageNum), PageCount(),
                   staves.SystemNumberOf(s), staves.NumberOfSystems(), s - sys.first + 1,
                   sys.last - sys.first + 1);
}

void EditorController::blockActions(UiSnapshot& snap) const {
    bool selecting = m_state.Mode == EditMode::Selecting && !m_selection.empty();
    auto set = [&](Act a, bool on) { snap.actions[static_cast<size_t>(a)].enabled = on; };
    set(Act::DeleteBlock, selecting);
    set(Act::ChangeAttributes, selecting);
    set(Act::AlignV, selecting);
    set(Act::AlignH, selecting);
    set(Act::AbandonSelecting, m_state.Mode == EditMode::Selecting);
    const Score& score = *m_score;
    set(Act::CrossStaveBeam, CanCrossStaveBeam(score, m_state.Mode, m_selection));
    set(Act::TremoloBeam, CanTremoloBeam(score, m_state.Mode, m_selection));
    set(Act::Triplets, CanMakeTriplets(score, m_state.Mode, m_selection));
    set(Act::Tuplets, CanInsertTuplets(score, m_state.Mode, m_selection));
    set(Act::OptimiseStems, m_state.Mode == EditMode::Music && m_state.CurrentStave >= 1);
    set(Act::FormatGHB, false);
}

} // namespace nv::edit
