#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "files/save.h"
#include "model/user_dialogs.h"
#include "run_nvl.h"
#include "support/score_builder.h"

namespace nv {
namespace {

// What poppler's pdfinfo says of a file: an independent reader of what we wrote.
std::string PdfInfo(const std::string& path) {
    std::string out;
    FILE* p = popen(("pdfinfo '" + path + "' 2>&1").c_str(), "r");
    if (!p) return out;
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
    return out;
}

TEST(PdfOutput, EveryPageOnTheScoresPaper) {
    std::string dir = test::TempDir("pdf");
    test::ScoreBuilder b;
    b.system(1).clef(0).note(0).note(2).page().system(1).clef(0).note(4).page().system(1).clef(1).note(-2);
    auto score = b.build();
    score->page.Width = 8.27;
    score->page.Length = 11.69;
    RecordingDialogs ui;
    ASSERT_TRUE(SaveScore(dir + "/three.nvl", *score, ui));

    test::NvlResult r = test::RunNvl("render " + dir + "/three.nvl -o " + dir + "/all.pdf");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string info = PdfInfo(dir + "/all.pdf");
    EXPECT_NE(info.find("Pages:           3"), std::string::npos) << info;
    EXPECT_NE(info.find("595 x 842 pts"), std::string::npos) << info; // 8.27 x 11.69 inches, in whole points

    r = test::RunNvl("render " + dir + "/three.nvl -o " + dir + "/two.pdf --page 2");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(PdfInfo(dir + "/two.pdf").find("Pages:           1"), std::string::npos);

    // A page that does not exist writes nothing, and an existing file is left alone.
    std::ofstream(dir + "/keep.pdf") << "old";
    r = test::RunNvl("render " + dir + "/three.nvl -o " + dir + "/keep.pdf --page 9");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(std::filesystem::file_size(dir + "/keep.pdf"), 3u);
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace nv
