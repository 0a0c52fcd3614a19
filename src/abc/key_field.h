// Reading a "K:" field: the key signature it names, in sharps.
#pragma once

#include <array>
#include <string>

namespace nv::abc {

struct KeyField {
    int sharps = 0;        // -7..7; 0 when the key is not supported or the field is bad
    bool supported = true; // false: the key lies outside -7..7 ("D#" major needs nine sharps)
    bool bagpipe = false;  // "HP" or "Hp": the highland pipes key
    int error = 0;         // 5 when the root is missing or unknown
    // Explicit accidentals in the field ("^f", "_B", "=c"...), by letter A..G: -2..2, or
    // kNoAccidental where the field names none.
    static constexpr int kNoAccidental = 99;
    std::array<int, 7> accidentals{kNoAccidental, kNoAccidental, kNoAccidental, kNoAccidental,
                                   kNoAccidental, kNoAccidental, kNoAccidental};
};

KeyField ParseKeyField(const std::string& text);

// The message for an unsupported key: the field's text and " : key not supported".
std::string KeyNotSupportedText(const std::string& text);

} // namespace nv::abc
