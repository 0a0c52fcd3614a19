#include "editcore/commands/layout.h"

#include <cstdlib>

#include "model/score.h"

namespace nv::edit {

void CompressDrag::move(const Score& score, int stave, int cursorX, int x, int pageWidth, UserDialogs& ui) {
    if (m_state.active() || m_tried) return;
    if (std::abs(x - cursorX) <= 5) return;
    m_tried = true;
    m_anchor = cursorX;
    StartCompress(score, stave, x > cursorX ? CompressDirection::Right : CompressDirection::Left, cursorX,
                  pageWidth, m_state, ui);
}

bool CompressDrag::release(Score& score, int x, UserDialogs& ui, LayoutHooks& hooks) {
    const bool tried = m_tried;
    m_tried = false;
    // A start that found nothing to do has said so already.
    if (!m_state.active() && tried) return false;
    return FinishCompress(score, m_state, x, ui, hooks);
}

void CompressDrag::cancel() {
    m_state.clear();
    m_tried = false;
}

std::optional<OverlayItem> CompressDrag::marker() const {
    if (!m_state.active()) return std::nullopt;
    OverlayItem line{OverlayItem::Kind::Line, Role::Marked, true};
    line.x1 = line.x2 = m_state.limitX;
    line.y1 = m_state.markerTop;
    line.y2 = m_state.markerBottom;
    line.thickness = 2;
    return line;
}

} // namespace nv::edit

// The controller's side of the drag.
#include "editcore/controller.h"
#include "layout/pagination.h"

namespace nv::edit {

void EditorController::compressMove(int x) {
    const int stave = m_state.CurrentStave;
    if (stave < 1 || stave > m_score->Nstaves()) return;
    m_compress.move(*m_score, stave, m_state.CursorX, x, MusicWidthUnits(*m_score), m_ports.ui);
    if (m_compress.started()) m_pointer = CursorKind::Compressing;
}

void EditorController::compressRelease(int x) {
    const int stave = m_state.CurrentStave;
    if (stave >= 1 && stave <= m_score->Nstaves()) {
        EditorLayoutHooks hooks([this](int first, int last) { takeSnapshot(first, last); },
                                [this] { SetModified(true); }, MusicWidthUnits(*m_score));
        const StaveTable::Range sys = m_score->staves.SystemOf(stave);
        if (m_compress.release(*m_score, x, m_ports.ui, hooks)) requestRedrawStaves(sys.first, sys.last);
    }
    m_compress.cancel();
    SetMode(EditMode::Music);
}

} // namespace nv::edit
