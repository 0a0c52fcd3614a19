// Keys and mouse events as the score window's controller sees them: no toolkit types, mouse
// positions in page units.
#pragma once

#include <cstdint>

namespace nv::editcore {

enum class Key : uint8_t {
    None,
    Character, // a printable character, in KeyEvent::ch
    Escape,
    Enter,
    Space,
    Tab,
    Backspace,
    Delete,
    Left,
    Right,
    Up,
    Down,
    PageUp,
    PageDown,
    Home,
    End,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Control, // the Ctrl key itself: the pointer shows what a Ctrl-click would do
};

struct Mods {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool any() const { return shift || ctrl || alt; }
};

struct KeyEvent {
    Key key = Key::None;
    Mods mods;
    char32_t ch = 0;
};

enum class Button : uint8_t { None, Left, Right, Middle };

struct PagePoint {
    int x = 0;
    int y = 0;
    bool operator==(const PagePoint&) const = default;
};

struct MouseEvent {
    PagePoint page;               // on the page image, page units
    PagePoint viewport;           // in the visible area of the window, pixels
    Button button = Button::None; // the button pressed or released; None for a move
    Mods mods;
    bool leftHeld = false;
    bool middleHeld = false;
};

} // namespace nv::editcore
