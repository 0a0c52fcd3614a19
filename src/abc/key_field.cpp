/*
 * Reads the text of a K: field into a key signature counted in sharps, negative for flats.
 * Explicit accidentals such as "^f" are taken out first and kept by letter, and spaces are
 * dropped. The root and up to three letters of mode are then read from what remains. The root's
 * major-key value plus the mode's offset gives the signature, so "Am" is 3 + -3 = 0. Results past
 * seven sharps or flats are flagged unsupported rather than clamped.
 */
#include "abc/key_field.h"

#include <cctype>
#include <string_view>

namespace nv::abc {

namespace {

// A root as written, letter plus optional "#" or "b", with the signature of its major key in
// sharps.
struct Root {
    std::string_view name;
    int value;
};

constexpr Root kRoots[] = {{"A", 3},  {"Ab", -4}, {"B", 5},   {"Bb", -2}, {"C", 0},  {"Cb", -7},
                           {"C#", 7}, {"D", 2},   {"Db", -5}, {"D#", 9},  {"E", 4},  {"Eb", -3},
                           {"F", -1}, {"F#", 6},  {"G", 1},   {"G#", 8},  {"Gb", -6}};

// The mode has already been cut to three letters and uppercased, so a lone "m" arrives as "M" and
// counts as minor.
int modeOffset(const std::string& mode) {
    if (mode == "M" || mode == "MIN" || mode == "AEO") return -3;
    if (mode == "LYD") return 1;
    if (mode == "MIX") return -1;
    if (mode == "DOR") return -2;
    if (mode == "PHR") return -4;
    if (mode == "LOC") return -5;
    return 0; // MAJ, ION and anything else
}

} // namespace

KeyField ParseKeyField(const std::string& text) {
    KeyField k;
    // Explicit accidentals come out first; spaces go.
    std::string rest;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == ' ' || c == '\t') continue;
        int acc = KeyField::kNoAccidental;
        size_t len = 0;
        if (text.compare(i, 2, "^^") == 0)
            acc = 2, len = 2;
        else if (text.compare(i, 2, "__") == 0)
            acc = -2, len = 2;
        else if (c == '^')
            acc = 1, len = 1;
        else if (c == '_')
            acc = -1, len = 1;
        else if (c == '=')
            acc = 0, len = 1;
        // An accidental sign with no letter A..G after it, or at the end of the text, falls
        // through and is kept in rest as ordinary text.
        if (len && i + len < text.size()) {
            char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + len])));
            if (letter >= 'A' && letter <= 'G') {
                k.accidentals[static_cast<size_t>(letter - 'A')] = acc;
                i += len;
                continue;
            }
        }
        rest += c;
    }
    if (rest.empty()) {
        k.error = 5;
        return k;
    }
    std::string root(1, rest[0]);
    size_t next = 1;
    // Only a lowercase "b" is read as a flat, since a capital "B" would be a root letter; next
    // marks where the mode starts.
    if (rest.size() > 1 && (rest[1] == '#' || rest[1] == 'b')) root += rest[next++];
    // Only three letters are compared, so "minor" reads as "MIN" and "mixolydian" as "MIX".
    std::string mode = rest.substr(next, 3);
    for (char& c : mode) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if ((root == "H") && !mode.empty() && mode[0] == 'P') {
        k.bagpipe = true;
        return k;
    }
    const Root* found = nullptr;
    for (const Root& r : kRoots)
        if (r.name == root) found = &r;
    if (!found) {
        k.error = 5;
        return k;
    }
    int key = found->value + modeOffset(mode);
    // For example, "D#" major gives 9 + 0 = 9, so supported becomes false and sharps stays 0.
    if (key < -7 || key > 7) {
        k.supported = false;
        return k;
    }
    k.sharps = key;
    return k;
}

std::string KeyNotSupportedText(const std::string& text) {
    return text + " : key not supported";
}

} // namespace nv::abc
