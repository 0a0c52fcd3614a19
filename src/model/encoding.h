// Windows-1252, the code page of every string the score model keeps, to UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace nv {

// Every byte becomes its character in UTF-8; the five bytes the code page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) become U+FFFD.
std::string Cp1252ToUtf8(std::string_view text);

// UTF-8 to Windows-1252. False when a character has no place in the code page (or the text is
// not UTF-8): `refused` then holds that character, and `out` what came before it.
bool Utf8ToCp1252(std::string_view text, std::string& out, std::string* refused = nullptr);
// The same, each character the code page cannot hold becoming '?'.
std::string Utf8ToCp1252Lossy(std::string_view text);

} // namespace nv
