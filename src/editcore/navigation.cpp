// The current stave, the cursor and keeping them in view; the page shown. Moving around the score
// is commands/navigation.cpp's.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "editcore/commands/navigation.h"
#include "editcore/controller.h"
#include "model/kinds.h"
#include "model/score.h"
#include "model/strings.h"
#include "model/user_dialogs.h"

namespace nv::editcore {

// Redraws are queued in the output for the caller to carry out, not drawn here. A page redraw
// ignores both numbers.
void EditorController::requestRedrawPage() {
    m_out.redraws.push_back({Redraw::Kind::Page, 0, 0});
}

void EditorController::requestRedrawStaves(int first, int last) {
    m_out.redraws.push_back({Redraw::Kind::Staves, first, last});
}

void EditorController::drawall(int page) {
    if (!m_score) return;
    EditContext ctx = context();
    DrawPage(ctx, page);
}

// Attachment starts unbounded. It is bounded only for a real stave outside the header and footer
// screens and below user level 3. Each bound is set by a neighbouring stave on the same page. For
// example, with stave 2 at Y 200 on the same page, stave 3 gets AttachTop 200, while a stave 4 on
// the next page leaves AttachBottom unbounded.
void EditorController::recomputeAttachRange() {
    m_state.AttachTop = kUnboundedTop;
    m_state.AttachBottom = kUnboundedBottom;
    int s = m_state.CurrentStave;
    if (!m_score || s < 1 || s > m_score->Nstaves()) return;
    if (m_options.userLevel >= 3 || IsHeadFoot(m_state.Mode)) return;
    if (s > 1 && SamePage(*m_score, s - 1, s)) m_state.AttachTop = m_score->staves[s - 1].Ycoord;
    if (s < m_score->Nstaves() && SamePage(*m_score, s, s + 1))
        m_state.AttachBottom = m_score->staves[s + 1].Ycoord;
}

void EditorController::SetCurrentStave(int stave) {
    if (!m_score || m_score->Nstaves() < 1) return;
    // Clamped to the score's staves, so a request for stave 0 selects stave 1.
    m_state.CurrentStave = std::clamp(stave, 1, m_score->Nstaves());
    recomputeAttachRange();
    if (m_state.CursorShown) KeepVisible({m_state.CursorX, m_score->staves[m_state.CurrentStave].Ycoord});
}

void EditorController::ShowCursor(bool on) {
    // The cursor can show only with a score and a current stave, and never on the header or footer
    // screens, in Preview or in Nothing.
    bool can = m_score && m_state.CurrentStave > 0 && !IsHeadFoot(m_state.Mode) &&
               m_state.Mode != EditMode::Preview && m_state.Mode != EditMode::Nothing;
    m_state.CursorShown = on && can;
    if (m_state.CursorShown) KeepVisible({m_state.CursorX, m_score->staves[m_state.CurrentStave].Ycoord});
}

void EditorController::KeepVisible(PagePoint point) {
    // Asking for the same point twice in a row does nothing, so repeated calls do not scroll
    // again.
    if (m_lastKept && *m_lastKept == point) return;
    m_lastKept = point;
    ScrollResult r = editcore::KeepVisible(m_view, point, m_options.scrollSpeed);
    if (!r.moved()) return;
    m_view.scrollX = r.scrollX;
    m_view.scrollY = r.scrollY;
    m_out.scrollTo = std::pair{r.scrollX, r.scrollY};
    // The pointer stays over the same point of the page: the view moved by pixels of the shown
    // image, the pointer moves by page units.
    auto warp = m_out.warpBy.value_or(std::pair{0, 0});
    const int zoom = ClampZoom(m_view.zoom);
    // Warps accumulate until the caller takes them. For example, at zoom 200 a scroll of 40 pixels
    // moves the pointer back 40 * 100 / 200 = 20 page units.
    m_out.warpBy = std::pair{warp.first - r.dx * 100 / zoom, warp.second - r.dy * 100 / zoom};
}

void EditorController::SelectPage(int page) {
    if (!m_score || m_state.Mode != EditMode::Music) return;
    EditContext ctx = context();
    GoToPage(ctx, page);
}

void EditorController::ShowObject(int stave, int slot, PagePoint where) {
    if (!m_score) return;
    EditContext ctx = context();
    editcore::ShowObject(ctx, stave, slot, where);
}

} // namespace nv::editcore
