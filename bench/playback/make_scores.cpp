// Writes the scores the side-by-side measurements of nvl midi use (bench/README.md):
//   make_scores long OUT.nvl      1000 systems of one stave, bars of four crotchets
//   make_scores largest OUT.nvl   the largest score a file can hold (10000 staves of 250 objects)
#include <cstdio>
#include <memory>
#include <string>

#include "files/save.h"
#include "model/fonts.h"
#include "model/score.h"
#include "model/tidy.h"
#include "model/user_dialogs.h"
#include "support/largest_score.h"
#include "support/score_builder.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_scores long|largest OUT.nvl\n");
        return 2;
    }
    std::string kind = argv[1];
    std::unique_ptr<nv::Score> score;
    if (kind == "long") {
        nv::test::ScoreBuilder b;
        for (int n = 0; n < 1000; ++n) {
            b.system(1).step(28);
            if (n == 0) b.clef(nv::Treble).key(2).time(4, 4);
            for (int k = 0; k < 30; ++k) {
                if (k % 5 == 4)
                    b.barline();
                else
                    b.note((k * 3 + n) % 9 - 4, 3);
            }
        }
        score = b.build();
    } else if (kind == "largest") {
        score = std::make_unique<nv::Score>();
        score->fonts[1] = nv::DefaultFont();
        score->fonts.setUsed(1);
        score->staves.resize(nv::kMaxStaves);
        score->staves[0].Lines = 5;
        for (int s = 1; s <= nv::kMaxStaves; ++s) {
            nv::bench::FillLargestStave(score->staves[s], s);
            nv::TidyStave(score->staves, s, true);
        }
    } else {
        std::fprintf(stderr, "make_scores: long or largest, not %s\n", argv[1]);
        return 2;
    }
    nv::RecordingDialogs ui;
    return nv::SaveScore(argv[2], *score, ui) ? 0 : 1;
}
