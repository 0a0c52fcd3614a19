/*
 * Builds a two-system score, saves it, runs the justify command on system 1 into a new file and
 * loads that back. The final barline must land on the stave's right end while the clef and the
 * second system keep their places. The command is then run with a system number past the two,
 * which must exit 1, and without -o, which must exit 2.
 */
#include <gtest/gtest.h>

#include "files/load.h"
#include "files/save.h"
#include "model/user_dialogs.h"
#include "run_nvl.h"
#include "support/score_builder.h"

namespace nv {
namespace {

TEST(JustifyCommand, JustifiesOneSystemOfAFileAndSavesIt) {
    std::string dir = test::TempDir("justify");
    test::ScoreBuilder b;
    b.system(1).at(20).clef(0).at(60).time(4, 4).at(100).note(0).at(200).note(2).at(400).barline(5);
    b.system(1).at(20).clef(0).at(100).note(0);
    auto score = b.build();
    RecordingDialogs ui;
    ASSERT_TRUE(SaveScore(dir + "/in.nvl", *score, ui));

    test::NvlResult r = test::RunNvl("justify " + dir + "/in.nvl -o " + dir + "/out.nvl --system 1");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    Score out;
    ASSERT_TRUE(LoadScore(dir + "/out.nvl", out, ui));
    const Stave& st = out.staves[1];
    // Nobjec is the last object's index, since slots count from 1, so this is the barline placed
    // at 400.
    EXPECT_EQ(st.Objects[st.Nobjec].X, st.RightX); // the final barline at the stave's end
    EXPECT_EQ(st.Objects[1].X, 20);                // the clef stays
    EXPECT_EQ(out.staves[2].Objects[2].X, 100);    // the other system is untouched

    r = test::RunNvl("justify " + dir + "/out.nvl -o " + dir + "/x.nvl --system 3");
    EXPECT_EQ(r.exitCode, 1);
    r = test::RunNvl("justify " + dir + "/out.nvl --system 1");
    EXPECT_EQ(r.exitCode, 2);
}

} // namespace
} // namespace nv
