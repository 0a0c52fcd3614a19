// The text of an ABC file: its bytes as lines of UTF-8, the escapes of its fields, and the
// single-byte code page the score keeps its texts in.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nv::abc {

// Whether `bytes` is well-formed UTF-8 (a byte order mark allowed).
bool IsValidUtf8(std::string_view bytes);

// The file's bytes as UTF-8: kept when they already are UTF-8 (a leading byte order mark is
// dropped), else read as Windows-1252.
std::string DecodeAbcBytes(std::string_view bytes);

// Splits text at LF, CRLF or CR; the line ends are removed. A final line end makes no empty line.
std::vector<std::string> SplitLines(std::string_view text);

// UTF-8 to Windows-1252; a character the code page lacks becomes '?', as does a malformed byte.
std::string Utf8ToCp1252(std::string_view text);

// The escapes of an ABC text field replaced (UTF-8 in and out): a backslash and three octal
// digits give that character when it is printable (32..126, 128..255) and nothing otherwise;
// the accent escapes (\'e, \`a, \^o, \"u, \~n, \oa, \AE, \ss, \cc, \vs, \=d, \?, \! ...) give
// the accented letter; any other backslash is removed and the character after it kept.
std::string ReplaceEscapes(std::string_view text);

// The text without the spaces and tabs around it.
std::string Trimmed(std::string_view s);

} // namespace nv::abc
