// Scores that exercise the ABC export, each with a line saying what it covers.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "abc/abc_export.h"
#include "model/score.h"

namespace nv::test {

struct AbcFixture {
    std::string name;
    std::string covers;
    std::function<std::unique_ptr<Score>()> build;
    std::function<void(abc::AbcExportOptions&)> options; // may be empty
};

const std::vector<AbcFixture>& AbcFixtures();
const AbcFixture& AbcFixtureNamed(const std::string& name);

// The options a test exports with: the score's defaults and a fixed version text.
abc::AbcExportOptions TestOptions(const Score& score, const AbcFixture* fixture = nullptr);

// Stave positions of notes under the treble clef.
namespace tr {
constexpr int C4 = -6, D4 = -5, E4 = -4, F4 = -3, G4 = -2, A4 = -1, B4 = 0, C5 = 1, D5 = 2, E5 = 3, F5 = 4,
              G5 = 5, A5 = 6, B5 = 7, C6 = 8, B3 = -7, A3 = -8;
}
// Note values.
namespace dur {
constexpr int Breve = 0, Semibreve = 1, Minim = 2, Crotchet = 3, Quaver = 4, Semiquaver = 5,
              Demisemiquaver = 6, Hemidemisemiquaver = 7;
}

} // namespace nv::test
