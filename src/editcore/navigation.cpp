// Moving around the score: pages, staves, systems, the goto commands, the cursor keys and
// keeping the cursor in view.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "editcore/controller.h"
#include "model/kinds.h"
#include "model/score.h"
#include "model/strings.h"
#include "model/user_dialogs.h"

namespace nv::edit {

int EditorController::PageOfStave(int stave) const {
    if (!m_score || stave < 1 || stave > m_score->Nstaves()) return 0;
    return m_score->staves[stave].PageNum;
}

int EditorController::PageCount() const {
    return m_score ? m_score->staves.NumberOfPages() : 0;
}

bool EditorController::samePage(int a, int b) const {
    return PageOfStave(a) != 0 && PageOfStave(a) == PageOfStave(b);
}

void EditorController::requestRedrawPage() {
    m_out.redraws.push_back({Redraw::Kind::Page, 0, 0});
}

void EditorController::requestRedrawStaves(int first, int last) {
    m_out.redraws.push_back({Redraw::Kind::Staves, first, last});
}

void EditorController::drawall(int page) {
    if (!m_score) return;
    if (!IsHeadFoot(m_state.Mode)) m_state.CurrentPage = page;
    requestRedrawPage();
}

void EditorController::recomputeAttachRange() {
    m_state.AttachTop = kUnboundedTop;
    m_state.AttachBottom = kUnboundedBottom;
    int s = m_state.CurrentStave;
    if (!m_score || s < 1 || s > m_score->Nstaves()) return;
    if (m_options.userLevel >= 3 || IsHeadFoot(m_state.Mode)) return;
    if (s > 1 && samePage(s - 1, s)) m_state.AttachTop = m_score->staves[s - 1].Ycoord;
    if (s < m_score->Nstaves() && samePage(s, s + 1)) m_state.AttachBottom = m_score->staves[s + 1].Ycoord;
}

void EditorController::SetCurrentStave(int stave) {
    if (!m_score || m_score->Nstaves() < 1) return;
    m_state.CurrentStave = std::clamp(stave, 1, m_score->Nstaves());
    recomputeAttachRange();
    if (m_state.CursorShown) KeepVisible({m_state.CursorX, m_score->staves[m_state.CurrentStave].Ycoord});
}

void EditorController::ShowCursor(bool on) {
    bool can = m_score && m_state.CurrentStave > 0 && !IsHeadFoot(m_state.Mode) &&
               m_state.Mode != EditMode::Preview && m_state.Mode != EditMode::Nothing;
    m_state.CursorShown = on && can;
    if (m_state.CursorShown) KeepVisible({m_state.CursorX, m_score->staves[m_state.CurrentStave].Ycoord});
}

void EditorController::KeepVisible(PagePoint point) {
    if (m_lastKept && *m_lastKept == point) return;
    m_lastKept = point;
    ScrollResult r = edit::KeepVisible(m_view, point, m_options.scrollSpeed);
    if (!r.moved()) return;
    m_view.scrollX = r.scrollX;
    m_view.scrollY = r.scrollY;
    m_out.scrollTo = std::pair{r.scrollX, r.scrollY};
    // The pointer stays over the same point of the page: the view moved by pixels of the shown
    // image, the pointer moves by page units.
    auto warp = m_out.warpBy.value_or(std::pair{0, 0});
    const int zoom = ClampZoom(m_view.zoom);
    m_out.warpBy = std::pair{warp.first - r.dx * 100 / zoom, warp.second - r.dy * 100 / zoom};
}

void EditorController::GoToPage(int page) {
    if (!m_score || page < 1 || page > PageCount()) return;
    if (m_state.ProvisionalPending) CompleteProvisional(false);
    m_state.CurrentPage = page;
    m_state.FocusStave = m_state.FocusIndex = -1;
    for (int s = 1; s <= m_score->Nstaves(); ++s) {
        if (m_score->staves[s].PageNum >= page) {
            SetCurrentStave(s);
            break;
        }
    }
    drawall(page);
}

void EditorController::ShowObject(int stave, int slot, PagePoint where) {
    if (!m_score || m_state.Mode != EditMode::Music || stave < 1 || stave > m_score->Nstaves()) return;
    const Stave& st = m_score->staves[stave];
    if (slot < 1 || slot > std::min<int>(st.Nobjec, kSlots - 1) || !CanTakeFocus(st.Objects[slot])) return;
    if (st.PageNum != m_state.CurrentPage) GoToPage(st.PageNum);
    SetCurrentStave(stave);
    KeepVisible(where);
    // The pointer stays where it is: the place shown is the list's, not the pointer's.
    m_out.warpBy.reset();
    setFocus(stave, slot, 0);
}

void EditorController::SelectPage(int page) {
    if (m_state.Mode == EditMode::Music) GoToPage(page);
}

void EditorController::pageCommand(Act action) {
    if (m_state.Mode != EditMode::Music || m_score->Nstaves() < 1) return;
    int current = m_state.CurrentStave;
    int page = PageOfStave(current);
    switch (action) {
    case Act::NextPage:
        if (page < PageCount()) GoToPage(page + 1);
        break;
    case Act::PrevPage:
        if (page > 1) GoToPage(page - 1);
        break;
    case Act::Top:
        if (current > 1) {
            m_state.CursorX = m_score->staves[1].LeftX + 20;
            GoToPage(1);
        }
        break;
    case Act::End:
        if (m_score->Nstaves() >= 2 && current < m_score->Nstaves()) {
            if (m_state.ProvisionalPending) CompleteProvisional(false);
            m_state.CursorX = m_score->staves[current].LeftX + 20;
            int last = m_score->Nstaves();
            m_state.CurrentPage = PageOfStave(last);
            m_state.FocusStave = m_state.FocusIndex = -1;
            SetCurrentStave(last);
            drawall(m_state.CurrentPage);
        }
        break;
    case Act::PageTop:
    case Act::PageBottom: {
        int target = current;
        if (action == Act::PageTop)
            while (target > 1 && samePage(target - 1, current)) --target;
        else
            while (target < m_score->Nstaves() && samePage(target + 1, current)) ++target;
        if (target != current) {
            if (m_state.ProvisionalPending) CompleteProvisional(false);
            SetCurrentStave(target);
        }
        break;
    }
    case Act::Redraw: {
        double start = m_ports.clock.seconds();
        drawall(m_state.CurrentPage);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%4.2f", m_ports.clock.seconds() - start);
        m_diagnostic = Message(msg::PageRedrawTime, std::string(buf));
        break;
    }
    case Act::RedrawSystem: {
        auto sys = m_score->staves.SystemOf(current);
        requestRedrawStaves(sys.first, sys.last);
        break;
    }
    case Act::RedrawStave:
        requestRedrawStaves(current, current);
        break;
    default:
        break;
    }
}

void EditorController::reportClamp(const char* what, const char* lower, int requested, int used) {
    if (requested == used || !gotoMessagesShown()) return;
    m_ports.ui.show(MsgKind::Information, Message(msg::DoesNotExistMoving, what, requested, lower, used));
}

void EditorController::GotoPageNumber(int requested) {
    int pages = PageCount();
    if (pages < 1) return;
    int used = std::clamp(requested, 1, pages);
    reportClamp("Page ", "page", requested, used);
    GoToPage(used);
}

void EditorController::GotoSystemNumber(int requested) {
    int systems = m_score->staves.NumberOfSystems();
    if (systems < 1) return;
    int used = std::clamp(requested, 1, systems);
    reportClamp("System", "system", requested, used);
    int stave = m_score->staves.FirstStaveOfSystem(used);
    GoToPage(PageOfStave(stave));
    SetCurrentStave(stave);
}

void EditorController::GotoStaveNumber(int requested) {
    int staves = m_score->Nstaves();
    if (staves < 1) return;
    int used = std::clamp(requested, 1, staves);
    reportClamp("Stave", "stave", requested, used);
    GoToPage(PageOfStave(used));
    SetCurrentStave(used);
}

void EditorController::askGoto(Act action) {
    if (m_state.Mode != EditMode::Music) return;
    std::optional<int> n;
    switch (action) {
    case Act::GotoPage:
        n = m_ports.dialogs.askNumber(std::string(MessageText(msg::GotoPageCaption)),
                                      std::string(MessageText(msg::GotoPagePrompt)));
        if (n) GotoPageNumber(*n);
        break;
    case Act::GotoSystem:
        n = m_ports.dialogs.askNumber(std::string(MessageText(msg::GotoSystemCaption)),
                                      std::string(MessageText(msg::GotoSystemPrompt)));
        if (n) GotoSystemNumber(*n);
        break;
    case Act::GotoStave:
        n = m_ports.dialogs.askNumber(std::string(MessageText(msg::GotoStaveCaption)),
                                      std::string(MessageText(msg::GotoStavePrompt)));
        if (n) GotoStaveNumber(*n);
        break;
    default:
        break;
    }
}

void EditorController::StaveStep(int direction) {
    int s = m_state.CurrentStave;
    if (!m_score || s < 1) return;
    int target = s + direction;
    if (target < 1 || target > m_score->Nstaves() || !samePage(s, target)) return;
    if (m_state.ProvisionalPending) CompleteProvisional(false);
    SetCurrentStave(target);
}

void EditorController::SystemStep(int direction) {
    int s = m_state.CurrentStave;
    if (!m_score || s < 1) return;
    const StaveTable& staves = m_score->staves;
    auto sys = staves.SystemOf(s);
    int target = 0;
    if (direction > 0) {
        if (sys.last < m_score->Nstaves() && samePage(s, sys.last + 1)) target = sys.last + 1;
    } else if (s != sys.first) {
        target = sys.first;
    } else if (sys.first > 1 && samePage(s, sys.first - 1)) {
        target = staves.SystemOf(sys.first - 1).first;
    }
    if (target == 0) return;
    if (m_state.ProvisionalPending) CompleteProvisional(false);
    SetCurrentStave(target);
}

void EditorController::cursorHome(bool ctrl) {
    const Stave& st = m_score->staves[m_state.CurrentStave];
    m_state.CursorX = ctrl ? st.LeftX : st.LeftX + 20;
}

void EditorController::cursorEnd(bool ctrl) {
    const Stave& st = m_score->staves[m_state.CurrentStave];
    if (ctrl) {
        // The right edge of the printable area, less five units.
        m_state.CursorX =
            static_cast<int>(std::lround(m_score->page.musicWidth() * m_score->unitsPerInch())) - 5;
    } else {
        m_state.CursorX = st.RightX - 1;
    }
}

void EditorController::cursorBy(int dx) {
    const Stave& st = m_score->staves[m_state.CurrentStave];
    m_state.CursorX =
        std::clamp(m_state.CursorX + dx, static_cast<int>(st.LeftX), static_cast<int>(st.RightX));
    if (m_state.ProvisionalPending) MoveProvisional(m_state.CursorX);
}

} // namespace nv::edit
