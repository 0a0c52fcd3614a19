// Notes a MusicXML file gives no <stem>: one direction for each beam group and chord, away from
// the note furthest from the middle line, so that no beam is kneed through the heads.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "model/score.h"
#include "musicxml/import.h"
#include "support/engraving_checks.h"

namespace nv::test {
namespace {

TEST(MusicXmlEngraving, BeamGroupsWithoutStemsTakeOneDirection) {
    musicxml::ImportResult r = musicxml::ImportMusicXmlFile(
        std::string(NOTAVEL_SOURCE_DIR) + "/tests/musicxml/engraving/beams-without-stem.musicxml");
    ASSERT_TRUE(r.score) << r.error;
    const Score& sc = *r.score;
    std::vector<int> stems;
    for (int s = 1; s <= sc.Nstaves(); ++s) {
        const Stave& st = sc.staves[s];
        for (int k = 1; k <= st.Nobjec; ++k) {
            const ScoreObject& o = st.Objects[k];
            if (!o.isNote() || o.note.BeamBack || !o.note.BeamOn) continue;
            std::set<int> group, seen;
            for (int j = k; j >= 1 && j <= st.Nobjec && seen.insert(j).second; j = st.Objects[j].note.BeamOn)
                group.insert(st.Objects[j].note.Stem);
            stems.push_back(group.size() == 1 ? *group.begin() : -1);
        }
    }
    // d B A down, G F# G up, ... g f# e and d c B down: the note furthest from the middle line.
    EXPECT_EQ(stems, (std::vector<int>{1, 0, 1, 1, 0, 1, 1, 1}));
    EXPECT_EQ(CloseKnees(sc), 0);
}

} // namespace
} // namespace nv::test
