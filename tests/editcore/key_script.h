// Keys for controller tests written as short tokens: a single character is that character
// typed ("c", "C" with Shift, "#"), "^Q" is Ctrl+Q, and named keys are "Space", "Enter", "Esc",
// "Up", "Down", "Left", "Right", "^Right", "Alt+Left", "Alt+Right", "Tab", "BS", "Del", "Home",
// "End". Each key is pressed and released.
#pragma once

#include <initializer_list>
#include <string>

#include "harness.h"

namespace nv::test {

void Keys(Harness& h, std::initializer_list<std::string> tokens);
// Every character of `text` typed as a key (upper case with Shift).
void Typed(Harness& h, const std::string& text);

// A new score as the editor makes it on US Letter with half-inch margins and a 0.3-inch stave:
// stave 1 at y 54 from x 17 to 795, the cursor at 37, spacing grade 3, pulse a crotchet.
std::unique_ptr<Score> LetterScore(int staves = 1);

} // namespace nv::test
