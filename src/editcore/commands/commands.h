// The editing commands of the actions table, declared from its rows: each takes the context it
// runs in and is defined in its family's file in this folder.
#pragma once

namespace nv::editcore {

class EditContext;

namespace cmd {
#define NV_ACTION(...)
#define NV_COMMAND(id, menu, caption, shortcut, hint, separator, legacy, function)                           \
    void function(EditContext& ctx);
#include "editcore/actions.def"
#undef NV_ACTION
#undef NV_COMMAND
} // namespace cmd

} // namespace nv::editcore
