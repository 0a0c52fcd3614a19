// The batch tool's file commands: info (text and JSON), new, resave.
#include <gtest/gtest.h>

#include <filesystem>

#include "files/load.h"
#include "fixtures.h"
#include "model/user_dialogs.h"
#include "run_nvl.h"

namespace nv::test {
namespace {

// Looks for `what` anywhere in `text`. A JSON field can therefore be checked without pinning the
// fields around it or their order.
bool has(const std::string& text, const std::string& what) {
    return text.find(what) != std::string::npos;
}

// Raises the header version to 503 and runs info on the file. The run still ends with exit 0, and
// the later-version question is listed under "messages" with the answer the tool gave it. An empty
// file gives exit 1 and a JSON object with "loaded" false.
TEST(NvlInfo, JsonDescribesTheLoadedScoreAndWhatTheLoadSaid) {
    std::string dir = TempDir("info");
    auto score = VariedScore();
    Bytes bytes = SaveToBytes(*score);
    // Offset 8 of the header record holds the version as a 16-bit value; the load tests write it
    // at the same place.
    PutU16(RecordAt(bytes, 0) + 8, 503); // a later version: the question and its answer are listed
    WriteBytes(dir + "/s.nvl", bytes);
    NvlResult r = RunNvl("info --json '" + dir + "/s.nvl'");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(
        r.out.starts_with("{\"loaded\":true,\"version\":503,\"nstaves\":4,\"systems\":2,\"pages\":2,"))
        << r.out.substr(0, 200);
    // Each field is matched as a substring, so only these fragments are fixed, not the whole
    // document.
    for (const char* field :
         {"\"keysig_naturals\":true", "\"stvsiz\":0.25", "\"bar_number_font\":{\"name\":\"Times New Roman\"",
          "{\"n\":2,\"name\":\"Arial\",\"size\":14,\"style\":3,\"colour\":16711680,\"charset\":0}",
          "{\"n\":0,\"ycoord\":0,", "\"piece\":\"Page heade\"",
          "\"duration\":4,\"pitch\":2,\"dots\":0,\"stem\":1", "\"dur_mod_num\":3,\"dur_mod_den\":2",
          "\"data\":[0,0,0,0,"})
        EXPECT_TRUE(has(r.out, field)) << field;
    // The messages array is the last member. The warning's line breaks appear escaped as \n inside
    // the JSON string.
    EXPECT_TRUE(r.out.ends_with("\"messages\":[{\"kind\":\"warning\",\"text\":\"This file has been saved by "
                                "a later version of Notavel 5 "
                                "than the one you are running now.\\n\\nThere is a risk that it may not load "
                                "correctly.\\nDo you wish to "
                                "try anyway?\",\"answer\":\"ok\"}]}\n"));

    // A zero-byte file is rejected before any record is read. The error text names the full path
    // given on the command line.
    WriteBytes(dir + "/empty.nvl", {});
    r = RunNvl("info --json '" + dir + "/empty.nvl'");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "{\"loaded\":false,\"messages\":[{\"kind\":\"error\",\"text\":\"File has zero size: " +
                         dir + "/empty.nvl\"}]}\n");

    // Text form of the same file. With --yes the version-503 file loads and exit code 0 is
    // expected.
    r = RunNvl("info '" + dir + "/s.nvl' --yes");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(has(r.out, "staves: 4\nsystems: 2\npages: 2\n"));
    EXPECT_TRUE(has(r.out, "  Note        ( 5) 11\n"));
}

// A new score with no template is six records, the same as an empty one-stave score saved
// directly. A plain resave reproduces the input byte for byte.
TEST(NvlNewAndResave, MakeScoresRangesAndTemplates) {
    std::string dir = TempDir("newresave");
    NvlResult r = RunNvl("new -o '" + dir + "/new.nvl'");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadBytes(dir + "/new.nvl").size(), 6u * kRecordSize);

    auto score = VariedScore();
    WriteBytes(dir + "/s.nvl", SaveToBytes(*score));
    ASSERT_EQ(RunNvl("resave '" + dir + "/s.nvl' '" + dir + "/same.nvl'").exitCode, 0);
    EXPECT_TRUE(ReadBytes(dir + "/same.nvl") == ReadBytes(dir + "/s.nvl"));

    ASSERT_EQ(RunNvl("resave '" + dir + "/s.nvl' '" + dir + "/part.nvl' --staves 2-3").exitCode, 0);
    Bytes part = ReadBytes(dir + "/part.nvl");
    EXPECT_EQ(part[0], 2);
    // The top two bits of header byte 3 carry the file kind. 0x80 alone marks a partial file, a
    // template sets both (0xC0), and a plain score sets neither, as checked at the end.
    EXPECT_EQ(part[3] & 0xC0, 0x80);
    // Staves 3-9 reach past the four staves and give exit 1. An unparsable range gives exit 2, a
    // different code from a failed save.
    EXPECT_EQ(RunNvl("resave '" + dir + "/s.nvl' '" + dir + "/x.nvl' --staves 3-9").exitCode, 1);
    EXPECT_EQ(RunNvl("resave '" + dir + "/s.nvl' '" + dir + "/x.nvl' --staves two").exitCode, 2);

    ASSERT_EQ(RunNvl("resave '" + dir + "/s.nvl' '" + dir + "/t.nvt' --template --description 'Two systems'")
                  .exitCode,
              0);
    // A new score from the template has its staves, and is a score, not a template.
    ASSERT_EQ(RunNvl("new -o '" + dir + "/from.nvl' --template '" + dir + "/t.nvt'").exitCode, 0);
    Score made;
    RecordingDialogs ui;
    ASSERT_TRUE(LoadScore(dir + "/from.nvl", made, ui));
    EXPECT_EQ(made.Nstaves(), 4);
    // The template's kind bits are cleared in the new file, so it loads as a score.
    EXPECT_EQ(ReadBytes(dir + "/from.nvl")[3] & 0xC0, 0);

    // A template that cannot be read makes no score: the command fails and says why.
    r = RunNvl("new -o '" + dir + "/plain.nvl' --template '" + dir + "/missing.nvt'");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(
        has(r.err, "error: The template " + dir + "/missing.nvt could not be read, so no score was made.\n"))
        << r.err;
    // A failed template read leaves no output file behind, not even an empty one.
    EXPECT_FALSE(std::filesystem::exists(dir + "/plain.nvl"));
    // Without a template the new score is empty.
    ASSERT_EQ(RunNvl("new -o '" + dir + "/plain.nvl'").exitCode, 0);
    EXPECT_EQ(ReadBytes(dir + "/plain.nvl").size(), 6u * kRecordSize);
}

} // namespace
} // namespace nv::test
