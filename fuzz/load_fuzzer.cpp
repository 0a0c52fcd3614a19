// libFuzzer target: any bytes through the score loader (see load_oracle.h for what is checked).
#include <cstdio>
#include <cstdlib>

#include "load_oracle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string failure = nv::fuzz::CheckLoad(data, size);
    if (!failure.empty()) {
        std::fprintf(stderr, "score loader: %s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
