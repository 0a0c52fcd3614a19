// libFuzzer target: any bytes as an ABC tunebook, every tune listed, reflowed and converted;
// abc_import_oracle.cpp says what must hold.
#include <cstdio>
#include <cstdlib>

#include "abc_import_oracle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string failure = nv::fuzz::CheckAbcImport(data, size);
    if (!failure.empty()) {
        std::fprintf(stderr, "abc import: %s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
