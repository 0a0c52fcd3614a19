// The popup menus of a right click: the focus object's (its kind's settings, changed on a copy
// of it that then replaces it as one step of Undo), the selection's, the stave's and the page's
// (the window's own commands, enabled as its menus are).
#pragma once

#include <functional>

#include "editcore/outputs.h"

namespace nv::editcore {

class EditContext;

// A right click with `staveUnder` the stave under the pointer (0: none); `snapshot` tells which
// of the window's commands are enabled.
void RightClick(EditContext& ctx, int staveUnder, const std::function<UiSnapshot()>& snapshot);

} // namespace nv::editcore
