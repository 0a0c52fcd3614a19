// Key, mode and clef names as ABC writes them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nv::abc {

// The major key of a signature of `sharps` sharps (negative: flats), -7 "Cb" .. 7 "C#";
// values beyond are taken as -7 or 7.
std::string KeyName(int sharps);

// The tonic whose major key has `fifths` sharps, named along the circle of fifths with at most
// one sharp or flat: -8 "Fb" .. 12 "B#". The modal alternatives of every key stay in that range.
std::string TonicName(int fifths);

// One entry of the key's modal alternatives: what the list shows, what goes into the K: field,
// and the signature an ABC reader takes from that field.
struct KeyAlternative {
    std::string label;
    std::string field;
    int sharps = 0;
};

// Major, minor, Mixolydian, Dorian, Phrygian, Lydian and Locrian on the signature of `sharps`
// (empty when |sharps| > 7); C major adds "GHB", the highland pipes key "HP".
std::vector<KeyAlternative> KeyAlternatives(int sharps);

// -1, 0 or +1: what a signature of `sharps` does to the letter 'A'..'G'.
int KeyAlteration(int sharps, char letter);

// The clef names of inline clef changes: treble, bass, alto, tenor, none.
std::string_view ClefName(int clef);

} // namespace nv::abc
