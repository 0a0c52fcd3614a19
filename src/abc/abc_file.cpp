/*
 * Hands ABC text to the output-file writer and reports its failure reason as text.
 */
#include "abc/abc_file.h"

#include "io/safe_file.h"

namespace nv::abc {

bool WriteAbcFile(const std::string& path, const std::string& text, std::string& error) {
    if (WriteError e = WriteOutputFile(path, text)) {
        error = e.reason();
        return false;
    }
    return true;
}

} // namespace nv::abc
