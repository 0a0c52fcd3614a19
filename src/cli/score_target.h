// Where a score command (resave, justify, neaten, merge...) saves its result. The target may be
// one of the command's own inputs only when --in-place is given: the score is then updated as the
// editor's Save does, the old file kept as its backup when the settings say so. Without the flag
// the command is refused before any work is done, with a message naming --in-place.
#pragma once

#include <string>
#include <vector>

#include "files/save.h"

namespace nv {
class UserDialogs;
struct Score;
} // namespace nv

namespace nv::cli {

struct Args;

// Whether `out` may take the result; tells `ui` why not. Called before the work.
bool ScoreTargetAllowed(const Args& args, const std::string& out, const std::vector<std::string>& inputs,
                        UserDialogs& ui);

// Saves the result to `out`, after keeping a backup when it updates an input in place.
bool SaveCommandScore(const Args& args, const std::string& out, const std::vector<std::string>& inputs,
                      Score& score, UserDialogs& ui, const SaveOptions& save = {});

} // namespace nv::cli
