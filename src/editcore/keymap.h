// Which command a key names: the shortcuts of the command table, read from their text.
#pragma once

#include <optional>
#include <string_view>

#include "editcore/actions.h"
#include "editcore/input.h"

namespace nv::editcore {

// Parses one key sequence such as "Ctrl+Shift+PgDown"; nothing when it names no key.
std::optional<KeyEvent> ParseShortcut(std::string_view text);

// The command whose shortcut is this key. In Text mode Ctrl+S, Ctrl+N and Ctrl+C type special
// characters instead of saving, making a system or adding a clef.
std::optional<Act> ActionForKey(const KeyEvent& e, bool textMode);

// Whether a key of Music mode acts when it is released (the letters of notes and key
// signatures, 0, Backspace, Tab, Esc, Home, End, Del, Ctrl+X) rather than when pressed.
bool ActsOnRelease(const KeyEvent& e);

} // namespace nv::editcore
