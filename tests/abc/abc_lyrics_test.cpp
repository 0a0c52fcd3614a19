// Lyrics go out as a w: line under their music: one syllable a note, hyphens joining the
// syllables of a word, and abcm2ps sets each syllable under its own note.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "abc/abc_export.h"
#include "model/score.h"
#include "support/score_builder.h"

namespace nv::test {
namespace {

// Four crotchets 40 units apart with the verse "Hal-le-lu jah" centred under them (each piece
// placed at its note less half its estimated width), hyphens midway.
std::unique_ptr<Score> Verse() {
    ScoreBuilder b;
    b.system(1).clef(Treble).time(4, 4).step(40);
    const int xs[] = {100, 140, 180, 220};
    const int pitches[] = {-6, -5, -4, -3};
    for (int i = 0; i < 4; ++i) b.at(xs[i]).note(pitches[i]);
    Score& score = b.score();
    const int y = score.staves[1].Ycoord + 60;
    const char* syllables[] = {"Hal", "le", "lu", "jah"};
    for (int i = 0; i < 4; ++i) {
        int w = EstimatedTextWidth(score.fonts[1], syllables[i], score.unitsPerInch());
        b.at(xs[i] - w / 2).textAt(syllables[i], y, ObjectType::Text);
    }
    for (int i = 0; i < 2; ++i) b.at((xs[i] + xs[i + 1]) / 2).textAt("-", y, ObjectType::Text);
    return b.build();
}

TEST(AbcLyrics, AVerseBecomesAWordsLine) {
    auto score = Verse();
    abc::AbcExportOptions o = abc::DefaultAbcOptions(*score);
    std::string abc = abc::ExportAbc(*score, o);
    EXPECT_NE(abc.find("\nw:Hal-le-lu jah\n"), std::string::npos) << abc;
    // The syllables are not said again as annotations, nor taken for a title.
    EXPECT_EQ(abc.find("\"_Hal"), std::string::npos) << abc;
    EXPECT_EQ(abc.find("T:Hal"), std::string::npos) << abc;
}

TEST(AbcLyrics, Abcm2psSetsEachSyllableUnderItsNote) {
    if (std::system("command -v abcm2ps >/dev/null 2>&1") != 0) GTEST_SKIP() << "abcm2ps is not installed";
    auto score = Verse();
    abc::AbcExportOptions o = abc::DefaultAbcOptions(*score);
    o.withTempo = false; // the tempo's note would be one more head
    std::string abc = abc::ExportAbc(*score, o);
    auto dir = std::filesystem::temp_directory_path() / ("nv-lyrics-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "verse.abc") << abc;
    std::string cmd = "cd '" + dir.string() + "' && abcm2ps -g -O verse.svg verse.abc >log.txt 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::stringstream log;
    log << std::ifstream(dir / "log.txt").rdbuf();
    EXPECT_EQ(log.str().find("arning"), std::string::npos) << log.str();
    std::stringstream svg;
    svg << std::ifstream(dir / "verse001.svg").rdbuf();
    std::filesystem::remove_all(dir);
    std::string text = svg.str();
    std::vector<double> heads;
    std::regex head(R"re(<use x="([0-9.]+)" y="[0-9.]+" xlink:href="#hd"/>)re");
    for (std::sregex_iterator it(text.begin(), text.end(), head), end; it != end; ++it)
        heads.push_back(std::stod((*it)[1]));
    std::vector<std::pair<double, std::string>> words;
    std::regex word(R"re(<text x="([0-9.]+)" y="[0-9.]+">([A-Za-z]+)</text>)re");
    for (std::sregex_iterator it(text.begin(), text.end(), word), end; it != end; ++it)
        words.push_back({std::stod((*it)[1]), (*it)[2]});
    ASSERT_EQ(heads.size(), 4u) << text;
    std::vector<std::string> want = {"Hal", "le", "lu", "jah"};
    std::vector<std::pair<double, std::string>> sung;
    for (auto& w : words)
        if (std::find(want.begin(), want.end(), w.second) != want.end()) sung.push_back(w);
    ASSERT_EQ(sung.size(), 4u) << text;
    for (size_t i = 0; i < 4; ++i) {
        // The note whose head is nearest the syllable is its own.
        size_t nearest = 0;
        for (size_t n = 1; n < heads.size(); ++n)
            if (std::abs(heads[n] - sung[i].first) < std::abs(heads[nearest] - sung[i].first)) nearest = n;
        EXPECT_EQ(nearest, i) << sung[i].second;
        EXPECT_EQ(sung[i].second, want[i]);
    }
}

} // namespace
} // namespace nv::test
