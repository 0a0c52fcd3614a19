// What must hold for any bytes given to the MusicXML import, shared by the libFuzzer target and
// the fuzz smoke test: no crash or hang, a refusal comes with a reason, and an imported score has
// every count and link inside its staves and saves to a file that loads cleanly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace nv::fuzz {

// "" when everything held; otherwise what went wrong.
std::string CheckMusicXmlImport(const uint8_t* data, size_t size);

} // namespace nv::fuzz
