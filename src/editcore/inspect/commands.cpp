// The score window's commands for looking at a score: the note alignment tool, the rulers
// switch, and the attachments and note-position buttons with the bar fill percentages.
#include <algorithm>

#include "editcore/controller.h"
#include "editcore/inspect/align.h"
#include "editcore/inspect/views.h"
#include "model/extent.h"
#include "model/score.h"
#include "model/strings.h"
#include "model/tidy.h"
#include "model/user_dialogs.h"

namespace nv::editcore {

namespace {

// Sets a flag for as long as it lives.
class BusyScope {
public:
    // Keeps the flag's earlier value and restores it on destruction rather than clearing it, so a
    // nested scope leaves an outer busy state intact; copying is deleted so only one object
    // restores.
    explicit BusyScope(bool& flag) : m_flag(flag), m_was(flag) { m_flag = true; }
    ~BusyScope() { m_flag = m_was; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& m_flag;
    bool m_was;
};

} // namespace

void EditorController::alignNotes() {
    if (!m_score || m_state.Mode != EditMode::Music || refuseWhilePending()) return;
    const int current = m_state.CurrentStave;
    if (current < 1 || current > m_score->Nstaves()) return;
    AlignRequest request;
    if (!m_ports.dialogs.alignNotes(request)) return;
    request.proximity = std::clamp(request.proximity, 1, 20);

    // Nothing else happens while the notes move: events that arrive meanwhile are dropped.
    BusyScope busy(m_busy);
    const StaveTable& staves = m_score->staves;
    // first..last is the whole stave span the change covers, while sets are the groups aligned on
    // their own, so notes of different systems never join one column.
    int first = current;
    int last = current;
    std::vector<StaveTable::Range> sets;
    switch (request.extent) {
    case AlignRequest::Extent::Stave:
        sets.push_back({current, current});
        break;
    case AlignRequest::Extent::System: {
        StaveTable::Range r = staves.SystemOf(current);
        first = r.first;
        last = r.last;
        sets.push_back(r);
        break;
    }
    case AlignRequest::Extent::Score:
        first = 1;
        last = m_score->Nstaves();
        for (int s = 1; s <= last;) {
            StaveTable::Range r = staves.SystemOf(s);
            // Forcing last to at least s makes the loop advance even if SystemOf answers a range
            // ending before s.
            r.last = std::max(r.last, s);
            sets.push_back(r);
            s = r.last + 1;
        }
        break;
    }

    // Every move is worked out first, so that the snapshot is taken only when something moves,
    // and a set too large for the work list is left whole.
    std::vector<AlignMove> moves;
    std::vector<StaveTable::Range> refused;
    for (StaveTable::Range r : sets) {
        // Each system is planned on its own, so the list limit applies per system and a refused
        // system leaves the others free to move.
        AlignPlan plan =
            PlanNoteColumns(*m_score, r.first, r.last, request.proximity, request.grace, request.average);
        if (plan.tooMany) refused.push_back(r);
        moves.insert(moves.end(), plan.moves.begin(), plan.moves.end());
    }
    if (!moves.empty()) {
        EditContext ctx = context();
        // One change call over first..last wraps every write, so the whole alignment forms a
        // single change of that stave span.
        ctx.change(StaveScope::range(first, last), [&] {
            for (const AlignMove& m : moves)
                m_score->staves[m.stave].Objects[m.slot].X = static_cast<int16_t>(m.x);
        });
        if (request.extent == AlignRequest::Extent::Score)
            requestRedrawPage();
        else
            requestRedrawStaves(first, last);
    }
    // With several refused systems the message gives their count and only the first one's stave
    // range.
    if (refused.size() == 1)
        m_ports.ui.show(MsgKind::Warning, Message(msg::AlignTooMany, refused[0].first, refused[0].last));
    else if (refused.size() > 1)
        m_ports.ui.show(MsgKind::Warning, Message(msg::AlignTooManySystems, static_cast<int>(refused.size()),
                                                  refused[0].first, refused[0].last));
}

void EditorController::InspectPress(InspectTool tool, Button button, Mods mods) {
    // m_busy blocks this entry point, and the same check stands at the top of InspectRelease.
    if (!m_score || m_busy || !m_state.Loaded) return;
    if (m_state.Mode != EditMode::Music) return;
    const int page = std::max(1, m_state.CurrentPage);
    if (tool == InspectTool::NotePositions) {
        // A left press toggles the note-position lines and a left release in InspectRelease
        // toggles them again, so when both arrive the lines show only while the button is held.
        if (button == Button::Left) m_showNotePositions = !m_showNotePositions;
        return;
    }
    if (button == Button::Right) {
        // The right button recomputes the bar fill percentages of the current page on press, and
        // again on release.
        m_fillTexts = BarFillPercentages(*m_score, page, *m_metrics);
        return;
    }
    if (button != Button::Left) return;
    if (mods.shift && mods.ctrl && mods.alt) {
        // The hidden tidy of the current stave.
        int s = m_state.CurrentStave;
        if (s < 1 || s > m_score->Nstaves() || refuseWhilePending()) return;
        EditContext ctx = context();
        ctx.change(StaveScope::stave(s), [&] { TidyStave(m_score->staves, s, true); });
        requestRedrawStaves(s, s);
        ShowCursor(true);
        return;
    }
    // Only an unmodified left press shows the attachment lines; the release hides them whatever
    // the modifiers.
    if (!mods.any()) m_showAttachments = true;
}

void EditorController::InspectRelease(InspectTool tool, Button button, Mods mods) {
    if (!m_score || m_busy || !m_state.Loaded) return;
    if (tool == InspectTool::NotePositions) {
        if (button == Button::Left) m_showNotePositions = !m_showNotePositions;
        return;
    }
    if (button == Button::Right) {
        if (m_state.Mode == EditMode::Music)
            m_fillTexts = BarFillPercentages(*m_score, std::max(1, m_state.CurrentPage), *m_metrics);
        return;
    }
    if (button != Button::Left) return;
    m_showAttachments = false;
    // Shift on the release, not the press, flips the note positions, so a shift-left click leaves
    // them toggled after the button comes up.
    if (mods.shift) m_showNotePositions = !m_showNotePositions;
}

void EditorController::inspectOverlay(std::vector<OverlayItem>& items) const {
    if (m_state.Mode != EditMode::Music) return;
    const int page = std::max(1, m_state.CurrentPage);
    // Each inspect line becomes a line overlay item in page units; attachments and note positions
    // differ only by the role they carry.
    auto add = [&items](const std::vector<InspectLine>& lines, Role role) {
        for (const InspectLine& l : lines) {
            OverlayItem item{OverlayItem::Kind::Line, role, true};
            item.x1 = l.x1;
            item.y1 = l.y1;
            item.x2 = l.x2;
            item.y2 = l.y2;
            items.push_back(item);
        }
    };
    if (m_showAttachments) add(AttachmentLines(*m_score, page, *m_metrics), Role::Strings);
    if (m_showNotePositions) add(NotePositionLines(*m_score, page), Role::Aligned);
}

} // namespace nv::editcore
