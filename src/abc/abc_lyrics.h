// The words of a w: line, as steps along the notes of the music line above it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nv::abc {

struct WordStep {
    enum Kind {
        Syllable, // sung to the next note
        Skip,     // the next note has no syllable ("*", or a hyphen standing alone)
        Hold,     // the syllable before is held over the next note ("_")
        NextBar   // the next syllable goes to the first note of the next bar ("|")
    };
    Kind kind = Syllable;
    std::string text;         // UTF-8, escapes replaced; "~" and "\-" already a space and a hyphen
    bool hyphenAfter = false; // the word goes on in a later syllable
};

// Syllables are separated by spaces and hyphens; a hyphen after a space or another hyphen
// passes over a note, the word going on after it.
std::vector<WordStep> ReadWords(std::string_view line);

} // namespace nv::abc
