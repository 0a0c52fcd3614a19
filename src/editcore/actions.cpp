/*
 * Builds one constant table of command descriptions by expanding every entry of actions.def into
 * an ActionInfo. Plain actions get no handler; command entries are always ready and point at their
 * cmd function. A compile-time check keeps each row at the index of its enumerator, so a lookup by
 * id can index the table directly.
 */
#include "editcore/actions.h"

#include <array>

#include "editcore/commands/commands.h"

namespace nv::editcore {

namespace {

// Menu order is table order.
constexpr std::array<ActionInfo, kActCount> kActions{{
#define NV_ACTION(id, menu, caption, shortcut, hint, ready, separator, legacy)                               \
    {Act::id, Menu::menu, caption, shortcut, hint, ready, separator, legacy, nullptr},
#define NV_COMMAND(id, menu, caption, shortcut, hint, separator, legacy, function)                           \
    {Act::id, Menu::menu, caption, shortcut, hint, true, separator, legacy, &cmd::function},
#include "editcore/actions.def"
#undef NV_ACTION
#undef NV_COMMAND
}};

constexpr bool tableInOrder() {
    for (size_t i = 0; i < kActions.size(); ++i)
        if (static_cast<size_t>(kActions[i].id) != i) return false;
    return true;
}
static_assert(tableInOrder(), "the action table lists every command once, in enumeration order");

} // namespace

std::span<const ActionInfo> AllActions() {
    return kActions;
}

const ActionInfo& InfoOf(Act id) {
    auto i = static_cast<size_t>(id);
    // An id outside the table falls back to row 0 instead of reading past its end.
    return kActions[i < kActions.size() ? i : 0];
}

} // namespace nv::editcore
