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

// The controller's side of the drag, and the neaten, pagination and system commands.
#include <algorithm>
#include <cmath>

#include "editcore/controller.h"
#include "layout/neaten.h"
#include "layout/pagination.h"
#include "layout/spacing.h"
#include "model/strings.h"
#include "model/user_dialogs.h"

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

EditorLayoutHooks EditorController::layoutHooks() {
    return EditorLayoutHooks([this](int first, int last) { takeSnapshot(first, last); },
                             [this] { SetModified(true); }, MusicWidthUnits(*m_score));
}

// "Neaten this system", "Neaten this page", "Neaten whole score" and "Neaten Bars...": one undo
// step for the whole neaten (with right justify, one more per system justified).
void EditorController::neatenCommand(int extent) {
    if (m_state.Mode != EditMode::Music || refuseWhilePending() || !m_score || m_score->Nstaves() < 1) return;
    NeatenSettings settings;
    settings.proximity = std::clamp<int>(m_score->header.Granularity, 0, 99);
    settings.leftSpacing = m_neatenLeftSpacing;
    settings.factor = m_neatenFactor / 1000.0;
    bool withJustify = false;
    if (extent < 0) {
        NeatenRequest r;
        r.proximity = settings.proximity;
        r.leftSpacing = m_neatenLeftSpacing;
        r.factor = static_cast<int>(std::lround(m_neatenFactor / 10.0));
        if (!m_ports.dialogs.neaten(r)) return;
        extent = std::clamp(r.extent, 0, 3);
        withJustify = r.withJustify;
        m_neatenLeftSpacing = std::clamp(r.leftSpacing, 0, 2);
        const int factor = std::clamp(r.factor, 0, 100) * 10;
        if (factor != m_neatenFactor) {
            // Kept in the settings for the next neaten, in this run and the next.
            m_neatenFactor = m_options.neatenFactor = factor;
            m_out.neatenFactor = factor;
        }
        settings.leftSpacing = m_neatenLeftSpacing;
        settings.factor = m_neatenFactor / 1000.0;
        settings.proximity = std::clamp(r.proximity, 0, 99);
        if (m_score->header.Granularity != settings.proximity) {
            m_score->header.Granularity =
                static_cast<decltype(m_score->header.Granularity)>(settings.proximity);
            SetModified(true);
        }
    } else if (extent == NeatenThisPage || extent == NeatenAllButLast) {
        const int notice = extent == NeatenThisPage ? msg::NeatenPageNotice : msg::NeatenWholeScoreNotice;
        if (m_ports.ui.suppressible(notice, 3, true, false) == Answer::Cancel) return;
    }
    EditorLayoutHooks hooks = layoutHooks();
    if (!neatennotes(*m_score, extent, withJustify, std::max(1, m_state.CurrentStave),
                     std::max(1, m_state.CurrentPage), settings, m_ports.ui, hooks,
                     m_metrics ? *m_metrics : DefaultMetrics()))
        return;
    if (extent == NeatenThisSystem) {
        const StaveTable::Range sys = m_score->staves.SystemOf(std::max(1, m_state.CurrentStave));
        requestRedrawStaves(sys.first, sys.last);
    } else {
        requestRedrawPage();
    }
}

} // namespace nv::edit
