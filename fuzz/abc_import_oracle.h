// What must hold for any bytes read as an ABC tunebook, shared by the libFuzzer target and the
// smoke test: listing, reflowing and converting never crash or hang; a converted tune keeps every
// stave within its object slots, its links inside the stave and its staves on their pages; and
// the score file written from it loads cleanly and saves to the same bytes again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace nv::fuzz {

// "" when everything held; otherwise what went wrong.
std::string CheckAbcImport(const uint8_t* data, size_t size);

} // namespace nv::fuzz
