// The attribute dialogs: the dialog of the objects' kind shown with the values they share, and
// its answer written into every one of them.
#pragma once

#include <utility>
#include <vector>

namespace nv::editcore {

class EditContext;
struct NoteAttributes;

// The dialog of the first target's kind over every target of that kind: true when OK was
// pressed and the answer written. The caller keeps the staves for undo.
bool EditAttributes(EditContext& ctx, const std::vector<std::pair<int, int>>& targets);
// The text dialog over texts.
bool EditTextAttributes(EditContext& ctx, const std::vector<std::pair<int, int>>& targets);
// Writes the note dialog's answer into one note.
void ApplyNoteAttributes(EditContext& ctx, int stave, int slot, const NoteAttributes& a);
// Properties in Selecting mode: every selected object of the first one's kind, as one step.
void SelectionProperties(EditContext& ctx);

} // namespace nv::editcore
