#include "abc/abc_keys.h"

#include <algorithm>
#include <array>

namespace nv::abc {

namespace {

int floorDiv(int a, int b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}
int floorMod(int a, int b) {
    return a - b * floorDiv(a, b);
}

constexpr std::string_view kSharpOrder = "FCGDAEB";
constexpr std::string_view kFlatOrder = "BEADGCF";

struct Mode {
    int offset; // fifths from the major key's tonic to the mode's tonic
    std::string_view suffix;
};

constexpr std::array<Mode, 7> kModes = {{
    {0, ""},
    {3, "m"},
    {1, "Mix"},
    {2, "Dor"},
    {4, "Phr"},
    {-1, "Lyd"},
    {5, "Loc"},
}};

} // namespace

std::string TonicName(int fifths) {
    std::string name(1, kSharpOrder[static_cast<size_t>(floorMod(fifths + 1, 7))]);
    int accidentals = floorDiv(fifths + 1, 7);
    if (accidentals > 0) name.append(static_cast<size_t>(accidentals), '#');
    if (accidentals < 0) name.append(static_cast<size_t>(-accidentals), 'b');
    return name;
}

std::string KeyName(int sharps) {
    return TonicName(std::clamp(sharps, -7, 7));
}

std::vector<KeyAlternative> KeyAlternatives(int sharps) {
    std::vector<KeyAlternative> out;
    if (sharps < -7 || sharps > 7) return out;
    // Each tonic keeps its own spelling: wrapping it round the circle (A#m as Bbm) would name a
    // key with a different signature, and every letter of the tune would be read wrongly.
    for (const Mode& m : kModes) {
        std::string name = TonicName(sharps + m.offset) + std::string(m.suffix);
        out.push_back({name, name, sharps});
    }
    if (sharps == 0) out.push_back({"GHB", "HP", 2});
    return out;
}

int KeyAlteration(int sharps, char letter) {
    sharps = std::clamp(sharps, -7, 7);
    if (sharps > 0) {
        size_t at = kSharpOrder.find(letter);
        return (at != std::string_view::npos && static_cast<int>(at) < sharps) ? 1 : 0;
    }
    if (sharps < 0) {
        size_t at = kFlatOrder.find(letter);
        return (at != std::string_view::npos && static_cast<int>(at) < -sharps) ? -1 : 0;
    }
    return 0;
}

std::string_view ClefName(int clef) {
    static constexpr std::array<std::string_view, 5> kNames = {"treble", "bass", "alto", "tenor", "none"};
    return (clef >= 0 && clef < 5) ? kNames[static_cast<size_t>(clef)] : "treble";
}

} // namespace nv::abc
