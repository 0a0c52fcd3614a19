// nvl abc-export end to end: the sample score exported, read by abc2midi, and compared with
// what nvl midi makes of the same file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "abc_oracle.h"
#include "run_nvl.h"

namespace nv::test {
namespace {

const char* kShowcase = "every-kind.nvl";

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every sample score (and the generated one at two sizes) is read by abc2midi without a word
// and sounds as nvl midi plays it.
TEST(NvlAbcExport, SampleScoresSoundAsNvlMidiPlaysThem) {
    if (!OracleToolsPresent()) GTEST_SKIP() << "abc2midi or midicsv is missing";
    std::string dir = TempDir("abc-sample");
    std::vector<std::string> scores;
    for (const char* systems : {"1", "4"}) {
        std::string path = dir + "/generated-" + systems + ".nvl";
        ASSERT_EQ(RunNvl("sample -o '" + path + "' --systems " + systems).exitCode, 0);
        scores.push_back(path);
    }
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(NOTAVEL_SOURCE_DIR) + "/resources/samples"))
        if (entry.path().extension() == ".nvl" && entry.path().filename() != kShowcase)
            scores.push_back(entry.path());
    ASSERT_GE(scores.size(), 4u);

    for (const std::string& path : scores) {
        SCOPED_TRACE(path);
        NvlResult exported = RunNvl("abc-export '" + path + "' -o '" + dir + "/s.abc'");
        ASSERT_EQ(exported.exitCode, 0) << exported.err;
        NvlResult midi = RunNvl("midi '" + path + "' -o '" + dir + "/s.mid'");
        ASSERT_EQ(midi.exitCode, 0) << midi.err;
        std::string text = slurp(dir + "/s.abc");
        MidiFileNotes ours = ReadMidiFile(dir + "/s.mid");
        ASSERT_TRUE(ours.ran);
        ASSERT_FALSE(ours.notes.empty());
        for (std::string reading : {"", "%%propagate-accidentals octave"}) {
            Abc2MidiResult played = PlayWithAbc2Midi(text, reading);
            ASSERT_TRUE(played.ran);
            EXPECT_EQ(played.diagnostics, "") << text;
            EXPECT_EQ(CompareNotes(ours.notes, played.notes), "") << text;
        }
    }
    std::filesystem::remove_all(dir);
}

// The showcase of every object kind is no piece of music: its bars do not fill their meters,
// its systems differ in size and its repeats do not pair (nvl midi refuses it). Its export is
// still text that abc2midi reads, and all it has to say is about those bars and repeats.
TEST(NvlAbcExport, ShowcaseScoreIsWellFormedText) {
    if (!OracleToolsPresent()) GTEST_SKIP() << "abc2midi or midicsv is missing";
    std::string dir = TempDir("abc-showcase");
    std::string path = std::string(NOTAVEL_SOURCE_DIR) + "/resources/samples/" + kShowcase;
    NvlResult exported = RunNvl("abc-export '" + path + "' -o '" + dir + "/s.abc'");
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    Abc2MidiResult played = PlayWithAbc2Midi(slurp(dir + "/s.abc"));
    ASSERT_TRUE(played.ran);
    EXPECT_FALSE(played.notes.empty());
    std::istringstream lines(played.diagnostics);
    for (std::string line; std::getline(lines, line);) {
        bool aboutTheScore = line.find("time units while the time signature has") != std::string::npos ||
                             line.find("Missing :| at end of tune") != std::string::npos ||
                             line.find("quarter notes long not") != std::string::npos;
        EXPECT_TRUE(aboutTheScore) << line;
    }
    std::filesystem::remove_all(dir);
}

TEST(NvlAbcExport, OptionsOutputAndRefusals) {
    std::string dir = TempDir("abc-options");
    ASSERT_EQ(RunNvl("sample -o '" + dir + "/s.nvl' --systems 1").exitCode, 0);
    std::string score = "'" + dir + "/s.nvl'";

    NvlResult r = RunNvl("abc-export " + score + " -o - --tune 3 --title 'Minuet in G' --key Em --no-tempo");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.rfind("X:3\nT:Minuet in G\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\nL:1/8\nK:Em\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Q:"), std::string::npos);
    EXPECT_NE(r.out.find("\n \n %%abc-creator Notavel 5 Internal version : "), std::string::npos);

    // Written over an older file.
    std::ofstream(dir + "/old.abc") << "old";
    r = RunNvl("abc-export " + score + " -o '" + dir + "/old.abc' --tempo 90");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The sample's tempo marking goes with the beat.
    EXPECT_NE(slurp(dir + "/old.abc").find("\nQ:\"Moderato\" 1/4=90\n"), std::string::npos);

    EXPECT_EQ(RunNvl("abc-export " + score).exitCode, 2);
    r = RunNvl("abc-export " + score + " -o - --key Q");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("G Em DMix ADor BPhr CLyd F#Loc"), std::string::npos) << r.err;
    EXPECT_EQ(RunNvl("abc-export " + score + " -o - --tempo 0").exitCode, 2);
    EXPECT_EQ(RunNvl("abc-export " + score + " -o - --tune -3").exitCode,
              2); // ABC tune numbers are not negative

    r = RunNvl("abc-export '" + dir + "/missing.nvl' -o '" + dir + "/x.abc'");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("File cannot be found"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir + "/x.abc"));

    r = RunNvl("abc-export " + score + " -o '" + dir + "/no/such/folder/x.abc'");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("error: The ABC file " + dir + "/no/such/folder/x.abc could not be written"),
              std::string::npos)
        << r.err;
    std::filesystem::remove_all(dir);
}

// A tune longer than a score holds is refused with the limit, not as a damaged file: past 255
// pages with a stave size that would fit (and imported at that size it fits), past the import's
// 2000 staves (a stave a music line at least) as too long at any size.
TEST(NvlAbcImport, ATuneTooLongForTheScoreSaysWhichLimitAndWhatWouldFit) {
    std::string dir = TempDir("abc-too-long");
    auto write = [&](int lines) {
        std::ofstream abc(dir + "/long.abc");
        abc << "X:1\nT:Long\nM:4/4\nL:1/8\nK:D\n";
        for (int line = 0; line < lines; ++line) abc << "defg abag|fedc BAGF|EFGA Bcde|fgfe d4|\n";
    };
    // The bars fill each system, so at an inch a bar or so stands on a system, two systems a page.
    write(150);
    NvlResult refused =
        RunNvl("abc-import '" + dir + "/long.abc' --stave-size 1.0 -o '" + dir + "/long.nvl'");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_FALSE(std::filesystem::exists(dir + "/long.nvl"));
    EXPECT_EQ(refused.err.find("bad format"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("error: The tune needs more than 255 pages at a stave size of 1.00 inch"),
              std::string::npos)
        << refused.err;
    const std::string said = "; import it at a stave size of ";
    size_t at = refused.err.find(said);
    ASSERT_NE(at, std::string::npos) << refused.err;
    std::string size = refused.err.substr(at + said.size(), 4);
    EXPECT_NE(refused.err.find(size + " inch or less"), std::string::npos) << refused.err;
    NvlResult fits =
        RunNvl("abc-import '" + dir + "/long.abc' --stave-size " + size + " -o '" + dir + "/long.nvl'");
    EXPECT_EQ(fits.exitCode, 0) << fits.err;
    EXPECT_TRUE(std::filesystem::exists(dir + "/long.nvl"));

    write(6000);
    NvlResult staves = RunNvl("abc-import '" + dir + "/long.abc' -o '" + dir + "/longer.nvl'");
    EXPECT_EQ(staves.exitCode, 1);
    EXPECT_NE(staves.err.find("error: The tune is too long to import: more than 2000 staves"),
              std::string::npos)
        << staves.err;
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace nv::test
