// The page an import gives: systems filled by width, the source's system breaks followed where
// they fit, no more pages than MuseScore 3 prints the same file on (give or take one), and no bar
// left alone on a system after a full one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/load.h"
#include "model/score.h"
#include "model/user_dialogs.h"
#include "run_nvl.h"

namespace nv::test {
namespace {

class Quiet : public UserDialogs {
public:
    void show(MsgKind, const std::string&) override {}
    Answer ask(MsgKind, const std::string&, Buttons, Answer fallback) override { return fallback; }
    Answer suppressible(int, int, bool, bool) override { return Answer::Ok; }
};

// The bars of each system: the barlines of its first stave (a repeat start at its head not counted).
std::vector<int> BarsPerSystem(const Score& score) {
    std::vector<int> bars;
    for (int s = 1; s <= score.Nstaves(); ++s) {
        if (s > 1 && score.staves[s - 1].JoinNext) continue;
        const Stave& st = score.staves[s];
        int n = 0, firstNote = 0;
        for (int k = 1; k <= st.Nobjec; ++k) {
            if (st.Objects[k].Type == ObjectType::Note && !firstNote) firstNote = k;
            n += st.Objects[k].Type == ObjectType::Barline && firstNote;
        }
        bars.push_back(n);
    }
    return bars;
}

TEST(MusicXmlPageLayout, PagesAsManyAsMuseScoreNeedsAndNoBarLeftAlone) {
    // MuseScore 3.6's pages for each file (mscore3 -o file.pdf, counted by pdfinfo), recorded in
    // tests/musicxml/README.md.
    struct Case {
        std::string file;
        int museScorePages;
    };
    const std::vector<Case> cases = {
        {"corpus/asap-bach-fugue-bwv846.mxl", 4},
        {"corpus/asap-bach-prelude-bwv846.mxl", 3},
        {"corpus/bach-bwv10.7.mxl", 2},
        {"corpus/bach-bwv101.7.mxl", 2},
        {"corpus/bach-bwv26.6.mxl", 1},
        {"corpus/demos-voices_with_chords.xml", 1},
        {"corpus/handel-rinaldo-Lascia_chio_pianga.mxl", 4},
        {"corpus/haydn-opus1no1-movement4.mxl", 3},
        {"corpus/haydn-opus74no1-movement3.mxl", 5},
        {"corpus/joplin-maple_leaf_rag.mxl", 4},
        {"corpus/liliuokalani-aloha_oe.mxl", 6},
        {"corpus/schumann-dichterliebe-1.mxl", 4},
        // Songs whose verses ask for room between the voice and the piano.
        {"corpus/bach-bwv8.6.mxl", 3},
        {"corpus/lieder-lc5098709.mxl", 3},
        {"corpus/lieder-lc5660573.mxl", 4},
        {"corpus/lieder-lc6586696.mxl", 4},
        {"corpus/lieder-lc6804766.mxl", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string dir = TempDir("mx-pages-" + c.file.substr(c.file.find('/') + 1));
        NvlResult im = RunNvl("musicxml-import '" + std::string(NOTAVEL_SOURCE_DIR) + "/tests/musicxml/" +
                              c.file + "' -o '" + dir + "/a.nvl'");
        ASSERT_EQ(im.exitCode, 0) << im.err;
        Quiet quiet;
        Score score;
        ASSERT_TRUE(LoadScore(dir + "/a.nvl", score, quiet));
        const int pages = score.staves[score.Nstaves()].PageNum;
        EXPECT_LE(pages, c.museScorePages + 1);
        const std::vector<int> bars = BarsPerSystem(score);
        for (size_t i = 1; i < bars.size(); ++i)
            EXPECT_GT(bars[i], 1) << "system " << i + 1 << " holds one bar after one of " << bars[i - 1];
    }
}

// The ink of an import as `nvl lint` finds it: the neatened spacing, which gives syllables,
// dynamics and hyphens their room, is kept on every system that plays as imported (as the saved
// score is read, tidied), and words over a stave ("Menuetto") stand clear of the high notes under
// them, directions written at one place stacked and off the verses. The room Repaginate makes is
// made already: a voice's verses clear of the piano under it, its dynamics above it, taken from
// the pages' spare height first (the chorale and Dichterliebe keep the pages they took without
// that room; Repaginate before made the chorale take three).
// Ceilings: what lint still finds in these files, and the pages they take.
TEST(MusicXmlPageLayout, ImportedInkStandsClear) {
    struct Case {
        std::string file;
        int collisions;
        int pages;
    };
    const std::vector<Case> cases = {
        {"corpus/schumann-dichterliebe-1.mxl", 0, 2},
        {"corpus/handel-rinaldo-Lascia_chio_pianga.mxl", 3, 3},
        {"corpus/liliuokalani-aloha_oe.mxl", 0, 4},
        {"corpus/haydn-opus1no1-movement4.mxl", 0, 3},
        {"corpus/bach-bwv8.6.mxl", 0, 2},
        {"corpus/lieder-lc5660573.mxl", 0, 4},
        {"corpus/lieder-lc6804766.mxl", 5, 4},
    };
    // The engraving check draws, so the build of the core alone has no `nvl lint`.
    if (!NvlDraws()) GTEST_SKIP() << "nvl lint is built with the drawing commands only";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string dir = TempDir("mx-ink-" + c.file.substr(c.file.find('/') + 1));
        NvlResult im = RunNvl("musicxml-import '" + std::string(NOTAVEL_SOURCE_DIR) + "/tests/musicxml/" +
                              c.file + "' -o '" + dir + "/a.nvl'");
        ASSERT_EQ(im.exitCode, 0) << im.err;
        NvlResult lint = RunNvl("lint '" + dir + "/a.nvl'");
        const size_t at = lint.out.rfind("total");
        const int found = at == std::string::npos ? 0 : std::stoi(lint.out.substr(at + 5));
        EXPECT_LE(found, c.collisions) << lint.out;
        EXPECT_EQ(lint.exitCode, found ? 1 : 0);
        Quiet quiet;
        Score score;
        ASSERT_TRUE(LoadScore(dir + "/a.nvl", score, quiet));
        EXPECT_LE(score.staves[score.Nstaves()].PageNum, c.pages);
    }
}

} // namespace
} // namespace nv::test
