// Writing ABC text to a file.
#pragma once

#include <string>

namespace nv::abc {

// Writes `text` to `path` through a temporary file in the same folder that is flushed and only
// then renamed over the target, so that a failure leaves any old file as it was. A link is
// followed and kept. On failure answers false with the system's reason in `error`.
bool WriteAbcFile(const std::string& path, const std::string& text, std::string& error);

} // namespace nv::abc
