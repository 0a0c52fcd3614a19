// libFuzzer target: any bytes through the MusicXML import (see musicxml_oracle.h for what is
// checked). A dictionary of the format's element names helps it build documents:
// fuzz/musicxml.dict.
#include <cstdio>
#include <cstdlib>

#include "musicxml_oracle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string failure = nv::fuzz::CheckMusicXmlImport(data, size);
    if (!failure.empty()) {
        std::fprintf(stderr, "musicxml import: %s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
