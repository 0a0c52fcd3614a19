// The diagnostic listing of a score file: every record in hexadecimal, with the decoded fields of
// the header, page, description, font and stave records. It reads any file at all as records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace nv {

class UserDialogs;

// The listing of `size` bytes read from the file called `sourceName`.
std::string DumpListing(const uint8_t* data, size_t size, const std::string& sourceName);

// "Record    n: 01 76 4E ..." for one record (or what there is of a last, short one).
std::string RawLine(int n, const uint8_t* record, size_t size);

// Writes the listing of `source` to the text file `target`. Refuses a target that is the source
// itself. Failures are told through `ui` and answered false.
bool DumpFile(const std::string& source, const std::string& target, UserDialogs& ui);

} // namespace nv
