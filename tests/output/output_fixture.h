// A small score with one of each kind of thing printing treats apart: type (a title), glyphs,
// beams, a tie and a slur, a sloped line, a hairpin and a white shape; three pages.
#pragma once

#include <memory>
#include <string>

#include "files/save.h"
#include "model/user_dialogs.h"
#include "support/score_builder.h"

namespace nv::test {

inline std::unique_ptr<Score> PrintFixture() {
    ScoreBuilder b;
    for (int page = 1; page <= 3; ++page) {
        if (page > 1) b.page();
        b.system(2);
        b.onStave(1).at(20).clef(0).key(1).time(3, 4);
        b.note(2, 4).note(3, 4).beam(2).note(4).note(4).tie().barline();
        b.curve({{190, 10}, {250, 16}, {310, 10}}, 2);
        b.at(340).line(120, -30).hairpin(80, 8, 30).shape(2, 40, 20, -30, false, true);
        b.at(340).note(-1, 2).chord({-3, 1}, 3, 0).note(5, 5).note(6, 5).beam(2).barline(5);
        b.at(300).text("Minuet in G");
        b.onStave(2).at(20).clef(1).key(1).time(3, 4).note(-4, 2, 0, 1).barline().rest(2).barline(5);
    }
    return b.build();
}

inline std::string SavedFixture(const std::string& dir) {
    auto score = PrintFixture();
    const std::string path = dir + "/fixture.nvl";
    RecordingDialogs ui;
    SaveScore(path, *score, ui);
    return path;
}

} // namespace nv::test
