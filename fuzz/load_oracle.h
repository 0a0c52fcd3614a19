// What must hold for any bytes given to the score loader, shared by the libFuzzer target and the
// fuzz smoke test: no crash, a refused file leaves an empty score, a loaded score has every count
// and link inside its stave, and saving it gives a file that loads cleanly and saves to the same
// bytes again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace nv::fuzz {

// "" when everything held; otherwise what went wrong.
std::string CheckLoad(const uint8_t* data, size_t size, const std::string& name = "fuzz.nvl");

} // namespace nv::fuzz
