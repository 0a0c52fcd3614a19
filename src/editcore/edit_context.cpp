/*
 * Each score change is wrapped here. Before the change, the affected staves are saved through the
 * undo port and the score is marked modified. Staves whose extents must be measured again go into
 * the controller's shared changed set. When the static checkScopes switch is on, byte images of
 * every stave outside the scope are taken before the change and compared afterwards, and
 * scopeViolations counts mismatches. open and close split this bracket across the events of a
 * drag. The remaining methods append redraw requests to the outputs or pass through to navigation
 * and the score.
 */
#include "editcore/edit_context.h"

#include <algorithm>

#include "editcore/commands/navigation.h"
#include "model/score.h"

namespace nv::editcore {

void EditContext::keep(StaveScope scope) {
    UndoPort::Place place{state.CurrentStave, state.CursorX};
    if (scope.toEnd) {
        // A to-end scope saves the tail from stave max(1, first), so stave 0 never starts the
        // tail. This branch returns before any stave joins the changed set.
        ports.undo.saveTail(score, std::max(1, scope.first), place);
        markModified();
        return;
    }
    ports.undo.saveStaves(score, scope.first, scope.last, place);
    markModified();
    // asIs scopes stop here: the page-wide changes they serve redraw everything anyway.
    if (!scope.remeasure) return;
    // What is kept for undo is about to change: its extent is measured again afterwards.
    for (int s = std::max(scope.first, 1); s <= scope.last; ++s) m_changed.insert(s);
}

void EditContext::markModified() {
    state.Modified = true;
}

namespace {

// A stave's image for the scope check, without what the stave table works out again from the
// systems after every change and every undo (the system numbers and the links along a part).
std::vector<unsigned char> ownImage(const Stave& stave) {
    // A copy, so zeroing the derived fields never touches the live stave.
    Stave own = stave;
    own.SystemNumber = own.SystemPosition = 0;
    own.NextInPart = own.PrevInPart = 0;
    std::vector<unsigned char> image(kStaveImageSize);
    WriteStaveImage(own, image.data());
    return image;
}

} // namespace

EditContext::ScopeCheck EditContext::beginChange(StaveScope scope) {
    // Undo is saved first, so the snapshot holds the staves as they were before the body runs.
    keep(scope);
    ScopeCheck check{scope, score.Nstaves(), {}};
    // With checking off, the images stay empty and endChange returns at once.
    if (!checkScopes) return check;
    for (int s = 0; s <= check.staves; ++s) {
        bool inside = s >= scope.first && (scope.toEnd || s <= scope.last);
        if (inside) continue;
        // The vector grows only when an outside stave is reached, so slots inside the scope stay
        // empty. Trailing in-scope staves add no slots. Example: stave(3) in a 5-stave score gives
        // six slots with slot 3 empty. from(3) gives three slots, 0 to 2.
        check.images.resize(static_cast<size_t>(s) + 1);
        check.images[static_cast<size_t>(s)] = ownImage(score.staves[s]);
    }
    return check;
}

void EditContext::endChange(const ScopeCheck& check) {
    if (!checkScopes) return;
    const StaveScope& scope = check.scope;
    // Only a bounded scope may not add or remove staves. A to-end scope may, because its images
    // cover only staves below first.
    if (!scope.toEnd && score.Nstaves() != check.staves) {
        ++scopeViolations;
        return;
    }
    for (size_t s = 0; s < check.images.size(); ++s) {
        if (check.images[s].empty()) continue;
        if (ownImage(score.staves[static_cast<int>(s)]) != check.images[s]) {
            // The first mismatch counts once and stops, so one change adds at most 1 to the count.
            ++scopeViolations;
            return;
        }
    }
}

EditContext::OpenChange EditContext::open(StaveScope scope) {
    OpenChange change;
    change.m_check = beginChange(scope);
    // The change goes back by value. The caller keeps it until close, and its isOpen reports true
    // meanwhile.
    change.m_open = true;
    return change;
}

void EditContext::close(OpenChange& change) {
    // A second close on the same change does nothing, so the check and the remeasure happen once.
    if (!change.m_open) return;
    change.m_open = false;
    endChange(change.m_check);
    const StaveScope& scope = change.m_check.scope;
    if (!scope.remeasure) return;
    // The extents measured while the drag went on are out of date: measured again now.
    const int last = scope.toEnd ? score.Nstaves() : scope.last;
    for (int s = std::max(scope.first, 1); s <= last; ++s) m_changed.insert(s);
}

void EditContext::goToPage(int page) {
    GoToPage(*this, page);
}

int EditContext::pageOfStave(int stave) const {
    return PageOfStave(score, stave);
}

void EditContext::redrawPage() {
    out.redraws.push_back({Redraw::Kind::Page, 0, 0});
}

void EditContext::redrawStaves(int first, int last) {
    out.redraws.push_back({Redraw::Kind::Staves, first, last});
}

void EditContext::redrawSystems(int first, int last) {
    // The range is widened to whole systems: from the first stave of first's system to the last
    // stave of last's system.
    auto a = score.staves.SystemOf(first);
    auto b = score.staves.SystemOf(last);
    redrawStaves(a.first, b.last);
}

ScoreObject* EditContext::focusObject() {
    // Stave 0 (header and footer) is allowed, but slots count from 1. Any out-of-range stave or
    // slot gives null instead of an invalid reference.
    if (state.FocusStave < 0 || state.FocusIndex < 1) return nullptr;
    if (state.FocusStave > score.Nstaves()) return nullptr;
    Stave& st = score.staves[state.FocusStave];
    if (state.FocusIndex > st.Nobjec) return nullptr;
    return &st.Objects[state.FocusIndex];
}

Stave& EditContext::stave(int s) {
    return score.staves[s];
}

} // namespace nv::editcore
