// The commands of the score window: its menus, keys and tool buttons, listed in actions.def. The
// window builds its menus from the table; the controller decides which are enabled and ticked and
// runs the editing commands through it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace nv::editcore {

enum class Act : uint16_t {
#define NV_ACTION(id, ...) id,
#define NV_COMMAND(id, ...) id,
#include "editcore/actions.def"
#undef NV_ACTION
#undef NV_COMMAND
    Count
};

constexpr int kActCount = static_cast<int>(Act::Count);

// None: reached from keys and the focus object's popup menu, on no menu of the window.
enum class Menu : uint8_t { File, Add, Mode, Page, System, Stave, Goto, Tools, Block, None };

class EditContext;
// An editing command over the context it runs in.
using CommandFn = void (*)(EditContext&);

struct ActionInfo {
    Act id;
    Menu menu;
    std::string_view caption;  // with its & accelerator
    std::string_view shortcut; // in the form "Ctrl+Shift+PgDown"; empty for none
    std::string_view hint;
    // Whether this version does the work behind the command. A command that is not ready is
    // shown disabled with a note saying so.
    bool ready;
    bool separatorBefore = false;
    // The handler name the command had in the first editor, where one is known.
    std::string_view legacy = {};
    // The command that runs it; null for the commands the controller runs itself.
    CommandFn run = nullptr;
};

std::span<const ActionInfo> AllActions();
const ActionInfo& InfoOf(Act id);

} // namespace nv::editcore
