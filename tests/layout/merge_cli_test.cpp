// nvl merge and nvl renumber on real files: the merged score plays as the first score followed
// by the second, read back through midicsv.
#include <gtest/gtest.h>

#include "files/load.h"
#include "files/save.h"
#include "layout/bars.h"
#include "midi_csv.h"
#include "model/user_dialogs.h"
#include "run_nvl.h"
#include "support/score_builder.h"

namespace nv {
namespace {

const std::string kSamples = std::string(NOTAVEL_SOURCE_DIR) + "/resources/samples/";

// Renders a score to MIDI with the nvl binary and returns its keys in playing order. The name
// picks the .mid file inside dir, so each call needs its own name or it overwrites an earlier
// file. A nonzero exit is recorded, but the file is still read.
std::vector<int> keysOf(const std::string& score, const std::string& dir, const std::string& name) {
    test::NvlResult r = test::RunNvl("midi " + score + " -o " + dir + "/" + name + ".mid --no-repeats");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return test::ReadMidi(dir + "/" + name + ".mid").keys();
}

TEST(MergeCommand, TheMergedScorePlaysAsTheFirstFollowedByTheSecond) {
    std::string dir = test::TempDir("merge-cli");
    std::string a = kSamples + "minuet-one-page.nvl";
    std::string b = kSamples + "sample.nvl";
    // With no placement option, the expected result is every key of a followed by every key of b.
    test::NvlResult r = test::RunNvl("merge " + a + " " + b + " -o " + dir + "/ab.nvl");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(test::RunNvl("check " + dir + "/ab.nvl").exitCode, 0);

    std::vector<int> first = keysOf(a, dir, "a");
    std::vector<int> second = keysOf(b, dir, "b");
    std::vector<int> merged = keysOf(dir + "/ab.nvl", dir, "ab");
    // Both sources must play something, or an empty part would let the concatenation check pass
    // without testing the order.
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    std::vector<int> expected = first;
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(merged, expected);

    RecordingDialogs ui;
    Score sa, sab;
    ASSERT_TRUE(LoadScore(a, sa, ui));
    ASSERT_TRUE(LoadScore(dir + "/ab.nvl", sab, ui));
    Score sb;
    ASSERT_TRUE(LoadScore(b, sb, ui));
    // The merge keeps every stave of both scores: for example, 2 staves and 3 staves give 5.
    EXPECT_EQ(sab.Nstaves(), sa.Nstaves() + sb.Nstaves());

    // Before the first system: the second score comes first.
    r = test::RunNvl("merge " + a + " " + b + " -o " + dir + "/ba.nvl --after-system 0");
    // --after-system 0 puts b in front of a's first system, so the expected keys are b's then a's.
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<int> reversed = second;
    reversed.insert(reversed.end(), first.begin(), first.end());
    EXPECT_EQ(keysOf(dir + "/ba.nvl", dir, "ba"), reversed);

    struct Case {
        std::string args;
        int code;
    };
    // The cases expect exit 2 for a lone input or a negative system, and 1 for a system beyond the
    // score or a missing second file.
    const Case cases[] = {
        {"merge " + a + " -o " + dir + "/x.nvl", 2},
        {"merge " + a + " " + b + " -o " + dir + "/x.nvl --after-system -1", 2},
        {"merge " + a + " " + b + " -o " + dir + "/x.nvl --after-system 999", 1},
        {"merge " + a + " " + dir + "/none.nvl -o " + dir + "/x.nvl", 1},
    };
    // Each failure message carries its command line, so a failing case can be told apart.
    for (const Case& c : cases) EXPECT_EQ(test::RunNvl(c.args).exitCode, c.code) << c.args;
}

TEST(RenumberCommand, NumbersTheBarsOfAFile) {
    std::string dir = test::TempDir("renumber-cli");
    test::ScoreBuilder b;
    b.system(1).time(3, 4).note(0).barline().note(0).note(0).note(0).barline();
    b.system(1).note(0, 1).barline();
    auto score = b.build();
    RecordingDialogs ui;
    ASSERT_TRUE(SaveScore(dir + "/in.nvl", *score, ui));
    test::NvlResult r = test::RunNvl("renumber " + dir + "/in.nvl -o " + dir + "/out.nvl --first 10");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    Score out;
    ASSERT_TRUE(LoadScore(dir + "/out.nvl", out, ui));
    std::vector<int> numbers;
    // Staves and their objects are indexed from 1 up to their counts, inclusive.
    for (int s = 1; s <= out.Nstaves(); ++s)
        for (int k = 1; k <= out.staves[s].Nobjec; ++k)
            if (out.staves[s].Objects[k].Type == ObjectType::Barline)
                numbers.push_back(int(out.staves[s].Objects[k].barline.Number));
    EXPECT_EQ(numbers, (std::vector<int>{10, 11, 12})); // a pickup, then whole bars
    // Stave 2 holds the second system; after numbering from 10, its stored starting bar is 11.
    EXPECT_EQ(out.staves[2].StartBar, 11);
    // Both tested values beyond the bounds, 0 and 65536, are refused with exit 2.
    EXPECT_EQ(test::RunNvl("renumber " + dir + "/in.nvl -o " + dir + "/x.nvl --first 0").exitCode, 2);
    EXPECT_EQ(test::RunNvl("renumber " + dir + "/in.nvl -o " + dir + "/x.nvl --first 65536").exitCode, 2);
}

} // namespace
} // namespace nv
