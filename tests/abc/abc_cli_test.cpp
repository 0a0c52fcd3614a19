// nvl abc-export end to end: the sample score exported, read by abc2midi, and compared with
// what nvl midi makes of the same file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "abc_oracle.h"
#include "run_nvl.h"

namespace nv::test {
namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(NvlAbcExport, SampleScoreSoundsAsNvlMidiPlaysIt) {
    if (!OracleToolsPresent()) GTEST_SKIP() << "abc2midi or midicsv is missing";
    std::string dir = TempDir("abc-sample");
    for (const char* systems : {"1", "4"}) {
        SCOPED_TRACE(std::string("systems ") + systems);
        ASSERT_EQ(RunNvl("sample -o '" + dir + "/s.nvl' --systems " + systems).exitCode, 0);
        NvlResult exported = RunNvl("abc-export '" + dir + "/s.nvl' -o '" + dir + "/s.abc'");
        ASSERT_EQ(exported.exitCode, 0) << exported.err;
        ASSERT_EQ(RunNvl("midi '" + dir + "/s.nvl' -o '" + dir + "/s.mid'").exitCode, 0);
        std::string text = slurp(dir + "/s.abc");
        for (std::string reading : {"", "%%propagate-accidentals octave"}) {
            Abc2MidiResult played = PlayWithAbc2Midi(text, reading);
            ASSERT_TRUE(played.ran);
            EXPECT_EQ(played.diagnostics, "") << text;
            MidiFileNotes ours = ReadMidiFile(dir + "/s.mid");
            ASSERT_TRUE(ours.ran);
            ASSERT_FALSE(ours.notes.empty());
            EXPECT_EQ(CompareNotes(ours.notes, played.notes), "") << text;
        }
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
    EXPECT_NE(slurp(dir + "/old.abc").find("\nQ:1/4=90\n"), std::string::npos);

    EXPECT_EQ(RunNvl("abc-export " + score).exitCode, 2);
    r = RunNvl("abc-export " + score + " -o - --key Q");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("G Em DMix ADor BPhr CLyd F#Loc"), std::string::npos) << r.err;
    EXPECT_EQ(RunNvl("abc-export " + score + " -o - --tempo 0").exitCode, 2);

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

} // namespace
} // namespace nv::test
