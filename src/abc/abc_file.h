// Writing ABC text to a file.
#pragma once

#include <string>

namespace nv::abc {

// Writes `text` to `path` through the safe writer (io/safe_file.h): a temporary file beside
// the target, renamed over it only when complete; a link is written through. On failure answers
// false with the reason in `error`.
bool WriteAbcFile(const std::string& path, const std::string& text, std::string& error);

} // namespace nv::abc
