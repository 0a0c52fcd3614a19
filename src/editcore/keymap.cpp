/*
 * Turns the shortcut text of the command table into key events and finds the command a pressed key
 * names. buildBindings splits each action's shortcut string at "; " and parses every piece with
 * ParseShortcut, keeping the actions' table order. ActionForKey builds that list once and returns
 * the first binding whose key, modifiers and letter match, with letters compared regardless of
 * case. ActsOnRelease is separate and decides only whether a Music-mode key acts on release.
 */
#include "editcore/keymap.h"

#include <array>
#include <vector>

namespace nv::editcore {

namespace {

struct Named {
    std::string_view name;
    Key key;
};

// Names must match exactly and are tried before single letters, so "F1" is a function key, not a
// letter.
constexpr Named kKeys[] = {
    {"F1", Key::F1},       {"F2", Key::F2},           {"F3", Key::F3},
    {"F4", Key::F4},       {"F5", Key::F5},           {"F6", Key::F6},
    {"F7", Key::F7},       {"F8", Key::F8},           {"F9", Key::F9},
    {"F10", Key::F10},     {"F11", Key::F11},         {"F12", Key::F12},
    {"PgUp", Key::PageUp}, {"PgDown", Key::PageDown}, {"Home", Key::Home},
    {"End", Key::End},     {"Esc", Key::Escape},      {"Backspace", Key::Backspace},
    {"Del", Key::Delete},
};

// Only ASCII a–z are raised; every other code point passes through unchanged.
char32_t upper(char32_t c) {
    return c >= U'a' && c <= U'z' ? c - 32 : c;
}

bool same(const KeyEvent& a, const KeyEvent& b) {
    if (a.key != b.key || a.mods.shift != b.mods.shift || a.mods.ctrl != b.mods.ctrl ||
        a.mods.alt != b.mods.alt)
        return false;
    // The character takes part only for Character keys, and case is ignored, so a binding of "S"
    // matches a typed lowercase s with the same modifiers.
    return a.key != Key::Character || upper(a.ch) == upper(b.ch);
}

struct Binding {
    KeyEvent key;
    Act action;
};

// Bindings keep the order of AllActions, so when two actions share a key, the earlier one wins in
// ActionForKey.
std::vector<Binding> buildBindings() {
    std::vector<Binding> out;
    for (const ActionInfo& info : AllActions()) {
        std::string_view rest = info.shortcut;
        while (!rest.empty()) {
            size_t cut = rest.find("; ");
            std::string_view one = rest.substr(0, cut);
            // "Ctrl+S; F2" yields "Ctrl+S" and then "F2"; a piece that fails to parse is dropped
            // without notice.
            rest = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut + 2);
            if (auto key = ParseShortcut(one)) out.push_back({*key, info.id});
        }
    }
    return out;
}

} // namespace

std::optional<KeyEvent> ParseShortcut(std::string_view text) {
    KeyEvent e;
    while (true) {
        size_t plus = text.find('+');
        // The loop stops when no '+' is left or the '+' is the last character. "Ctrl+Shift+PgDown"
        // strips Ctrl and Shift and leaves "PgDown" as the key name.
        if (plus == std::string_view::npos || plus + 1 >= text.size()) break;
        std::string_view mod = text.substr(0, plus);
        if (mod == "Ctrl")
            e.mods.ctrl = true;
        else if (mod == "Shift")
            e.mods.shift = true;
        else if (mod == "Alt")
            e.mods.alt = true;
        else
            return std::nullopt;
        text = text.substr(plus + 1);
    }
    for (const Named& n : kKeys) {
        if (n.name == text) {
            e.key = n.key;
            return e;
        }
    }
    // Only a single uppercase A–Z is accepted, so digits, punctuation and lowercase letters give
    // nothing.
    if (text.size() == 1 && text[0] >= 'A' && text[0] <= 'Z') {
        e.key = Key::Character;
        e.ch = static_cast<char32_t>(text[0]);
        return e;
    }
    return std::nullopt;
}

std::optional<Act> ActionForKey(const KeyEvent& e, bool textMode) {
    // The bindings are parsed once, on the first call, and reused afterwards.
    static const std::vector<Binding> bindings = buildBindings();
    for (const Binding& b : bindings) {
        if (!same(b.key, e)) continue;
        // A skipped binding does not end the search: a later binding of the same key can still
        // match in Text mode.
        if (textMode && (b.action == Act::Save || b.action == Act::NewSystem || b.action == Act::AddClef))
            continue;
        return b.action;
    }
    return std::nullopt;
}

bool ActsOnRelease(const KeyEvent& e) {
    switch (e.key) {
    case Key::Backspace:
    case Key::Tab:
    case Key::Escape:
    case Key::Home:
    case Key::End:
    case Key::Delete:
        return true;
    case Key::Character: {
        char32_t c = upper(e.ch);
        // With Ctrl, only Ctrl+X and Ctrl+Shift+M act on release.
        if (e.mods.ctrl) return c == U'X' || (c == U'M' && e.mods.shift);
        // These are the note letters A–H, K for key signatures, and 0.
        return (c >= U'A' && c <= U'H') || c == U'K' || c == U'0';
    }
    default:
        return false;
    }
}

} // namespace nv::editcore
