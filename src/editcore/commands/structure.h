// The structure commands that keys, the focus object's popup menu, tests and the importers reach
// without a row of the actions table.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace nv::editcore {

class EditContext;

// The current stave made small, or normal size again.
void ToggleStaveSize(EditContext& ctx);
// Stave `s` joined to the stave below (`join`) or separated from it; a system that crossed a
// page is put on one page.
void SetJoinBelow(EditContext& ctx, int s, bool join);
// A random tune on the current stave when it is empty; `random(lo, hi)` answers lo..hi.
void RandomTuneOn(EditContext& ctx, bool bass, int length, int complexity,
                  const std::function<int(int, int)>& random);
// Forces the number of barline `slot` of stave `stave` (0: it follows the sequence again).
void ForceBarNumber(EditContext& ctx, int stave, int slot, int number);
// The command lines an importer leaves for the score it made ("TUPLET s n [i,j,...]",
// "NEATEN n", "GHB").
void RunImportCommands(EditContext& ctx, const std::vector<std::string>& lines);

} // namespace nv::editcore
