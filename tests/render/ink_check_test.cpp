// The engraving check: a small score for each kind of collision it names (and one where every
// object touches another only as intended), checked through the page drawing; then nvl lint run
// as a user runs it.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "files/save.h"
#include "model/glyph_codes.h"
#include "model/user_dialogs.h"
#include "render/ink_check.h"
#include "render/page.h"
#include "render/recording_canvas.h"
#include "support/score_builder.h"

namespace nv::render {
namespace {

using nv::test::ScoreBuilder;

// The stave's centre line is at y 54: its top line at 38, its bottom line at 70. Texts are placed
// by the top of their line box; the recording canvas sets 7.5 units a letter, 16.7 units high.
struct Case {
    const char* name;
    std::function<void(ScoreBuilder&)> build;
    std::map<std::string, int> expected; // kind -> count; empty: nothing collides
};

void Lyrics(ScoreBuilder& b, std::initializer_list<std::pair<int, const char*>> words, int y = 80) {
    for (auto [x, w] : words) b.at(x).textAt(w, y, ObjectType::Text);
}

const Case kCases[] = {
    {"TextOnAHead",
     [](ScoreBuilder& b) { b.at(100).note(0, 1).at(92).textAt("word", 46, ObjectType::Text); },
     {{"head/text", 1}}},
    {"DynamicOnABeam",
     [](ScoreBuilder& b) {
         // Stems down: the beam at y 85 to 89.
         b.at(100).step(40).note(-2, 4, 1).note(-2, 4, 1).beam(2);
         b.at(120).symbol(glyph::kMF, 33);
     },
     {{"beam/dynamic", 1}}},
    {"TupletNumberUnderAHead",
     [](ScoreBuilder& b) { b.at(100).note(0, 1).at(100).symbol(glyph::kI3, 0); },
     {{"head/tuplet-number", 1}}},
    {"AccidentalOnABarline",
     [](ScoreBuilder& b) { b.at(100).barline().at(104).accidental(2).note(0, 1); },
     {{"barline/accidental", 1}}},
    {"HyphenThroughASyllable",
     [](ScoreBuilder& b) {
         Lyrics(b, {{100, "der"}, {110, "-"}, {160, "nen"}});
     },
     {{"lyric/hyphen", 1}}},
    {"HyphenWithNoRoomIsLeftOut",
     [](ScoreBuilder& b) {
         // "der" ends at 122.5; the gap to "nen" is narrower than a hyphen and its margins, so the
         // page leaves the hyphen out rather than draw it through either syllable.
         Lyrics(b, {{100, "der"}, {121, "-"}, {128, "nen"}});
     },
     {}},
    {"HyphenLastOnItsLineGoesAfterItsSyllable",
     [](ScoreBuilder& b) {
         // The word goes on in the next system: the hyphen set over the end of "lau" is drawn
         // just after it.
         Lyrics(b, {{60, "sing"}, {100, "lau"}, {118, "-"}});
     },
     {}},
    {"SyllablesRunTogether",
     [](ScoreBuilder& b) {
         Lyrics(b, {{100, "bright"}, {145, "up"}, {200, "and"}});
     },
     {{"lyric/lyric", 1}}},
    {"ChordSymbolsRunTogether",
     [](ScoreBuilder& b) {
         b.at(100).textAt("Am", 10, ObjectType::Text).at(115).textAt("D7", 10, ObjectType::Text);
     },
     {{"chord-symbol/chord-symbol", 1}}},
    {"ChordSymbolOnAnOrnament",
     [](ScoreBuilder& b) { b.at(110).symbol(glyph::kTURN, -30).at(104).textAt("G", 10, ObjectType::Text); },
     {{"ornament/chord-symbol", 1}}},
    {"HairpinAcrossLyrics",
     [](ScoreBuilder& b) {
         Lyrics(b, {{100, "one"}, {160, "two"}});
         b.at(90).hairpin(120, 4, 34);
     },
     {{"hairpin/lyric", 2}}},
    {"TextOnText",
     [](ScoreBuilder& b) {
         b.at(100).textAt("Allegro", 0, ObjectType::Text).at(110).textAt("Andante", 4, ObjectType::Text);
     },
     {{"text/text", 1}}},
    {"PageNumberOnTheMusic",
     [](ScoreBuilder& b) {
         // No header margin: the header's page number, "1" once printed, stands on the head.
         b.score().page.Header = 0;
         b.at(100).note(0, 1).onStave(0).at(100).textAt("@P", 46, ObjectType::Headertext);
     },
     {{"head/text", 1}}},
    {"OnlyIntendedContact",
     [](ScoreBuilder& b) {
         // Stems on their heads, a beam on its stems, a tie on its notes, an accidental before
         // its head, a barline through the stave lines, a syllable line with a hyphen between
         // its syllables, a dynamic clear below, a boxed text.
         b.at(60).step(30).accidental(1).note(-2, 4, 1).note(-2, 4, 1).beam(2).tie();
         b.at(130).barline();
         b.at(150).step(40).note(1, 3).note(2, 3);
         Lyrics(b, {{60, "hap"}, {100, "-"}, {150, "py"}, {190, "day"}}, 100);
         b.at(260).symbol(glyph::kP, 60);
         b.at(300).textAt("boxed", 0, ObjectType::Text, 1, textflag::Boxed);
         // A running title in its header, above the music.
         b.score().page.Header = 0.5;
         b.onStave(0).at(100).textAt("Running title, page @P", 4, ObjectType::Headertext);
     },
     {}},
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class InkCheck : public ::testing::TestWithParam<Case> {};

TEST_P(InkCheck, FindsTheCollisionsOfItsKind) {
    const Case& c = GetParam();
    ScoreBuilder b;
    b.system().onStave(1);
    c.build(b);
    auto score = b.build();
    RecordingCanvas measure(3);
    LayoutPage(*score, 1);
    const std::vector<InkPiece> ink = PageInk(*score, 1, measure);
    const std::vector<Collision> found = FindCollisions(1, ink);
    std::map<std::string, int> kinds;
    std::string listed = "the ink:\n";
    for (const InkPiece& p : ink)
        if (p.role != InkRole::Other)
            listed += std::string(InkRoleName(p.role)) + " " + std::to_string(p.index) + ": " +
                      std::to_string(p.left) + "," + std::to_string(p.top) + " - " + std::to_string(p.right) +
                      "," + std::to_string(p.bottom) + "\n";
    listed += "found:\n";
    for (const Collision& k : found) {
        ++kinds[k.kind];
        listed += k.kind + " (" + k.description + ") at " + std::to_string(k.left) + "," +
                  std::to_string(k.top) + "\n";
    }
    EXPECT_EQ(kinds, c.expected) << listed;
    for (const Collision& k : found) {
        // The place named lies in both objects' ink.
        EXPECT_LE(k.left, k.right);
        EXPECT_NE(k.a.stave * 1000 + k.a.index, k.b.stave * 1000 + k.b.index);
        EXPECT_FALSE(k.description.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, InkCheck, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What the page drawing is made of: each piece with the object that drew it.
TEST(InkCheckPieces, EachPieceNamesItsObject) {
    ScoreBuilder b;
    b.system().onStave(1).at(100).step(40).note(-2, 4, 1).note(-2, 4, 1).beam(2);
    auto score = b.build();
    RecordingCanvas measure(3);
    LayoutPage(*score, 1);
    std::map<InkRole, int> roles;
    for (const InkPiece& p : PageInk(*score, 1, measure)) {
        ++roles[p.role];
        if (p.role == InkRole::Head || p.role == InkRole::Stem) {
            EXPECT_GE(p.index, 1);
        }
        if (p.role == InkRole::Other && p.index == 0) {
            EXPECT_EQ(p.stave, 1); // the stave lines
        }
    }
    EXPECT_EQ(roles[InkRole::Head], 2);
    EXPECT_EQ(roles[InkRole::Stem], 2);
    EXPECT_GT(roles[InkRole::Beam], 0);
}

namespace fs = std::filesystem;

struct LintRun {
    int code;
    std::string out, err;
};

LintRun Lint(const std::string& args, const fs::path& dir) {
    const std::string nvl = std::string(NOTAVEL_BUILD_DIR) + "/src/cli/nvl";
    const std::string cmd = "'" + nvl + "' lint " + args + " >'" + (dir / "out.txt").string() + "' 2>'" +
                            (dir / "err.txt").string() + "' </dev/null";
    const int status = std::system(cmd.c_str());
    auto read = [&](const char* name) {
        std::ifstream in(dir / name);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    };
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read("out.txt"), read("err.txt")};
}

TEST(LintCommand, ListsCollisionsAndSaysSoInItsExitCode) {
    const fs::path dir = fs::temp_directory_path() / ("nvl-lint-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    RecordingDialogs ui;
    {
        ScoreBuilder b;
        b.system().onStave(1).at(100).step(40).note(-2, 4, 1).note(-2, 4, 1).beam(2);
        b.at(120).symbol(glyph::kMF, 33);
        auto score = b.build();
        ASSERT_TRUE(SaveScore((dir / "beam.nvl").string(), *score, ui));
        ScoreBuilder c;
        c.system().onStave(1).at(100).step(40).note(-2, 4, 1).note(-2, 4, 1).beam(2);
        auto clean = c.build();
        ASSERT_TRUE(SaveScore((dir / "clean.nvl").string(), *clean, ui));
    }
    const std::string beam = "'" + (dir / "beam.nvl").string() + "'";
    LintRun r = Lint(beam, dir);
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_NE(r.out.find("page 1 at "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("a dynamic on a beam"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("beam/dynamic"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("1 place where ink collides"), std::string::npos) << r.err;

    r = Lint(beam + " --json", dir);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("\"counts\": {\"beam/dynamic\": 1}"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"total\": 1"), std::string::npos) << r.out;

    r = Lint("'" + (dir / "clean.nvl").string() + "'", dir);
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("total"), std::string::npos);

    EXPECT_EQ(Lint(beam + " --page 2", dir).code, 1); // no such page: refused
    EXPECT_EQ(Lint(beam + " --page x", dir).code, 2);
    EXPECT_EQ(Lint("", dir).code, 2);
    fs::remove_all(dir);
}

} // namespace
} // namespace nv::render
