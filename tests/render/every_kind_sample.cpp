// Writes the score that uses every object kind as a score file, the sample
// resources/samples/every-kind.nvl:   every_kind_sample OUT.nvl
#include <cstdio>

#include "files/save.h"
#include "model/user_dialogs.h"
#include "render/every_kind.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: every_kind_sample OUT.nvl\n");
        return 2;
    }
    auto score = nv::test::EveryKindScore();
    nv::RecordingDialogs ui;
    if (!nv::SaveScore(argv[1], *score, ui)) {
        std::fprintf(stderr, "could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
