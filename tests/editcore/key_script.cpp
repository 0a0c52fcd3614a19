/*
 * Turns short key tokens into key events for controller tests, types plain text one character at a
 * time, and builds a fresh letter-size score whose extra staves are copies of stave 1. parse
 * strips the prefixes in a fixed order: "^" first, then "Alt+", then "Shift+". It then matches a
 * named key or takes a single character, and throws on anything else. Keys sends each event as a
 * press and a release, then updates the extents.
 */
#include "key_script.h"

#include <stdexcept>

#include "model/score.h"

namespace nv::test {

using editcore::Key;
using editcore::KeyEvent;

namespace {

KeyEvent parse(const std::string& t) {
    static const std::pair<const char*, Key> named[] = {
        {"Space", Key::Space},   {"Enter", Key::Enter}, {"Esc", Key::Escape},  {"Up", Key::Up},
        {"Down", Key::Down},     {"Left", Key::Left},   {"Right", Key::Right}, {"Tab", Key::Tab},
        {"BS", Key::Backspace},  {"Del", Key::Delete},  {"Home", Key::Home},   {"End", Key::End},
        {"PgDn", Key::PageDown}, {"PgUp", Key::PageUp},
    };
    KeyEvent e;
    std::string rest = t;
    // The size check lets a lone "^" stand for the caret character itself instead of a Ctrl
    // prefix.
    if (rest.size() > 1 && rest[0] == '^') {
        e.mods.ctrl = true;
        rest = rest.substr(1);
    }
    // Because the prefixes are checked in this order, "^Alt+Left" parses but "Alt+^x" does not.
    if (rest.rfind("Alt+", 0) == 0) {
        e.mods.alt = true;
        rest = rest.substr(4);
    }
    if (rest.rfind("Shift+", 0) == 0) {
        e.mods.shift = true;
        rest = rest.substr(6);
    }
    for (auto [name, key] : named) {
        if (rest == name) {
            e.key = key;
            return e;
        }
    }
    // A token such as "Alt+" or "Ctrl" leaves an empty or longer rest here and throws.
    if (rest.size() != 1) throw std::invalid_argument("unknown key token " + t);
    e.key = Key::Character;
    char c = rest[0];
    // With Ctrl held, a letter is upper-cased and Shift is not set, so "^q" and "^Q" give the same
    // event.
    if (e.mods.ctrl && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    // A capital letter without Ctrl implies Shift, so "C" becomes 'C' with shift on.
    if (!e.mods.ctrl && c >= 'A' && c <= 'Z') e.mods.shift = true;
    e.ch = static_cast<char32_t>(c);
    return e;
}

} // namespace

void Keys(Harness& h, std::initializer_list<std::string> tokens) {
    for (const std::string& t : tokens) {
        KeyEvent e = parse(t);
        h->KeyPress(e);
        h->KeyRelease(e);
        // As the window does after every event.
        h->UpdateExtents();
    }
}

void Typed(Harness& h, const std::string& text) {
    // A space is sent as the named Space key rather than as a ' ' character.
    for (char c : text) Keys(h, {c == ' ' ? std::string("Space") : std::string(1, c)});
}

std::unique_ptr<Score> LetterScore(int staves) {
    NewScoreDefaults d;
    d.page.Width = 8.5;
    d.page.Length = 11;
    d.page.LeftM = d.page.RightM = d.page.TopM = d.page.BotM = 0.5;
    d.stvSiz = 0.3;
    auto score = NewScore(d);
    if (staves > 1) {
        score->staves.resize(staves);
        // Each extra stave copies stave 1 and sits 80 units below the one before it, so stave 2 is
        // at 134 and stave 3 at 214.
        for (int s = 2; s <= staves; ++s) {
            Stave& st = score->staves[s];
            st = score->staves[1];
            st.Ycoord = 54 + 80 * (s - 1);
            st.StaveIndex = static_cast<uint16_t>(s);
            score->staves[s - 1].JoinNext = 1;
        }
        // Part links are computed once, after every JoinNext flag has been set.
        score->staves.ComputePartLinks();
    }
    return score;
}

} // namespace nv::test
