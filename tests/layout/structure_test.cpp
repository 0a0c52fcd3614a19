// Bar numbers, coincident barlines, joins and brackets, replicated attributes, system ends, the
// random tune, off-paper objects and merging another score.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <vector>

#include "editcore/merge.h"
#include "files/load.h"
#include "files/save.h"
#include "layout/bars.h"
#include "layout/systems.h"
#include "model/score.h"
#include "model/strings.h"
#include "model/user_dialogs.h"
#include "run_nvl.h"
#include "support/score_builder.h"

namespace nv {
namespace {

using test::ScoreBuilder;

// The numbers of the barlines on the first stave of every system, in order.
std::vector<int> barNumbers(const Score& score) {
    std::vector<int> out;
    // Setting s to the system's last stave plus one skips the lower staves of each system, so only
    // first staves are read; the loop advances only while SystemOf(s).last is at least s.
    for (int s = 1; s <= score.Nstaves(); s = score.staves.SystemOf(s).last + 1) {
        const Stave& st = score.staves[s];
        // Object slots run from 1 to Nobjec inclusive, so slot 0 is never read.
        for (int k = 1; k <= st.Nobjec; ++k)
            if (st.Objects[k].Type == ObjectType::Barline) out.push_back(int(st.Objects[k].barline.Number));
    }
    return out;
}

// Returns the styles of one stave's barlines in slot order, so a test can see which style survives
// when barlines are merged.
std::vector<int> barStyles(const Stave& st) {
    std::vector<int> out;
    for (int k = 1; k <= st.Nobjec; ++k)
        if (st.Objects[k].Type == ObjectType::Barline) out.push_back(st.Objects[k].barline.Style);
    return out;
}

// Renumbers every stave with the score's own number frequency. Dialogs go to a local recorder that
// is dropped afterwards, so no message raised here is checked.
void renumber(Score& score, int first = 1) {
    RecordingDialogs ui;
    RenumberRequest r;
    r.lastStave = score.Nstaves();
    r.firstNumber = first;
    r.frequency = score.header.BarNumberFrequency;
    RenumberBars(score, r, ui);
}

// Returns the first slot holding an object of this type at exactly x, or 0 when there is none,
// which cannot be a real slot because slots start at 1.
int slotAtX(const Stave& st, ObjectType type, int x) {
    for (int k = 1; k <= st.Nobjec; ++k)
        if (st.Objects[k].Type == type && st.Objects[k].X == x) return k;
    return 0;
}

TEST(BarNumbers, CountAlongTheTopStaveOfEachSystem) {
    struct Case {
        const char* what;
        std::function<void(ScoreBuilder&)> build;
        std::vector<int> numbers;
        int startOfSecondSystem; // StartBar of stave 2, or -1 when there is one system
    };
    const Case cases[] = {
        {"whole first bar",
         [](ScoreBuilder& b) {
             // A complete opening bar makes its closing barline number 2, while the 3/4 pickup
             // case below expects 1, so a short first bar is not counted.
             b.system(1).time(4, 4).note(0).note(0).note(0).note(0).barline().note(0).barline();
         },
         {2, 3},
         -1},
        {"crotchet pickup in 3/4",
         [](ScoreBuilder& b) { b.system(1).time(3, 4).note(0).barline().note(0).note(0).note(0).barline(); },
         {1, 2},
         -1},
        {"a barline opening a system counts nothing",
         [](ScoreBuilder& b) {
             b.system(1).time(4, 4).note(0, 1).barline();
             // The barline opening the second system repeats the number of the one that closed the
             // first, giving {2, 2, 3} and StartBar 2 for stave 2.
             b.system(1).barline().note(0, 1).barline();
         },
         {2, 2, 3},
         2},
        {"four-bar rest",
         [](ScoreBuilder& b) {
             b.system(1).time(4, 4).note(0, 1).barline();
             // The forced 5 sets the first barline. The four-bar rest then advances the count by
             // four, so the next barlines are 9 and 10.
             b.lastObject().barline.ForcedNumber = 5;
             b.barRest(4).barline().note(0, 1).barline();
         },
         {5, 9, 10},
         -1},
        {"forced 20 continues from there",
         [](ScoreBuilder& b) {
             b.system(1).time(4, 4).note(0, 1).barline();
             b.lastObject().barline.ForcedNumber = 20;
             b.note(0, 1).barline().note(0, 1).barline();
         },
         {20, 21, 22},
         -1},
    };
    for (const Case& c : cases) {
        ScoreBuilder b;
        c.build(b);
        auto score = b.build();
        renumber(*score);
        EXPECT_EQ(barNumbers(*score), c.numbers) << c.what;
        // Stave 1 must start at bar 1 in every case, whatever number its first barline is forced
        // to.
        EXPECT_EQ(score->staves[1].StartBar, 1) << c.what;
        if (c.startOfSecondSystem >= 0) {
            EXPECT_EQ(score->staves[2].StartBar, c.startOfSecondSystem) << c.what;
        }
    }
}

TEST(BarNumbers, ForcingAnotherBarlineAsksAboutTheOlderOne) {
    ScoreBuilder b;
    b.system(1).time(4, 4).note(0, 1).barline();
    b.lastObject().barline.ForcedNumber = 20;
    b.note(0, 1).barline();
    // The slot of the second barline, which the request excludes from the question about older
    // forced numbers.
    int second = b.last();
    b.lastObject().barline.ForcedNumber = 50;
    b.note(0, 1).barline();
    auto score = b.build();
    RecordingDialogs ui;
    ui.script({Answer::Yes});
    RenumberRequest r;
    r.lastStave = 1;
    // Not quiet, so the scripted Yes answers the ForcedBarNumbers question. The first barline then
    // loses its forced 20 and counts normally as 2, while the excluded barline keeps its 50.
    r.quiet = false;
    r.excluded = BarRef{1, second};
    RenumberBars(*score, r, ui);
    ASSERT_TRUE(ui.saw(Message(msg::ForcedBarNumbers, 1)));
    EXPECT_EQ(barNumbers(*score), (std::vector<int>{2, 50, 51}));
    EXPECT_EQ(int(score->staves[1].Objects[second].barline.ForcedNumber), 50);
}

TEST(BarNumbers, EveryFifthShownAndAClosingBarlineLeavesItToTheNextSystem) {
    ScoreBuilder b;
    b.system(1).time(4, 4);
    // Nine barlines numbered 2 to 10. With frequency 5, only 5 is expected to be shown: 10 closes
    // the system, so its number is left to the start of the next system.
    for (int i = 0; i < 9; ++i) b.note(0, 1).barline(); // barlines 2..10, the last one closing
    b.system(1).note(0, 1).barline();
    auto score = b.build();
    score->header.BarNumberPosition = 3;
    score->header.BarNumberFrequency = 5;
    renumber(*score);
    const Stave& st = score->staves[1];
    std::vector<int> shown;
    for (int k = 1; k <= st.Nobjec; ++k)
        if (st.Objects[k].Type == ObjectType::Barline && st.Objects[k].barline.NumberShown)
            shown.push_back(int(st.Objects[k].barline.Number));
    EXPECT_EQ(shown, std::vector<int>{5});
    // ClosingBarline is expected to give the slot of the final object here, the tenth barline.
    EXPECT_EQ(ClosingBarline(score->staves, 1), st.Nobjec);
    EXPECT_EQ(score->staves[2].ShowStartBarNumber, 1);
    EXPECT_EQ(score->staves[2].StartBar, 10);
}

TEST(BarNumbers, CoincidentBarlinesBecomeOne) {
    struct Case {
        std::vector<int> styles;
        std::vector<int> left;
    };
    // The survivor is not always one of the inputs: styles 3 and 2 leave 4.
    const Case cases[] = {{{3, 2}, {4}}, {{0, 1}, {1}}, {{5, 6, 0}, {5}}, {{2, 2}, {2}}};
    for (const Case& c : cases) {
        ScoreBuilder b;
        b.system(1).note(0).step(0);
        for (int s : c.styles) b.barline(s);
        b.step(30).at(200).note(0);
        auto score = b.build();
        // The return value is the number of barlines removed, one fewer than the number that were
        // coincident.
        EXPECT_EQ(MergeCoincidentBarlines(score->staves, 1, 1), static_cast<int>(c.styles.size()) - 1);
        EXPECT_EQ(barStyles(score->staves[1]), c.left);
    }
}

// Two systems: staves 1-2 with barlines at 100 and 200 on stave 1, stave 3 alone with barlines
// at 102 and 300.
std::unique_ptr<Score> twoSystems() {
    ScoreBuilder b;
    b.system(2).at(100).barline().at(200).barline();
    b.onStave(2).at(150).note(0);
    b.system(1).at(102).barline().at(300).barline();
    return b.build();
}

std::vector<int> barXs(const Stave& st) {
    std::vector<int> out;
    for (int k = 1; k <= st.Nobjec; ++k)
        if (st.Objects[k].Type == ObjectType::Barline) out.push_back(st.Objects[k].X);
    return out;
}

TEST(Joins, JoiningMovesTheLowerSystemsBarlinesUpAndSeparatingCopiesThemDown) {
    auto score = twoSystems();
    StaveTable& t = score->staves;
    // JoinRange from stave 2 spans the first system and the lone stave below it.
    EXPECT_EQ(JoinRange(t, 2).first, 1);
    EXPECT_EQ(JoinRange(t, 2).last, 3);
    // Joining moves stave 3's barlines onto stave 1. 102 merges with the existing 100, while 300
    // is added and takes stave 1's Ycoord as its Y.
    ChangeJoin(t, 2, true);
    EXPECT_EQ(barXs(t[1]), (std::vector<int>{100, 200, 300})); // 102 is within 4 of 100
    EXPECT_TRUE(barXs(t[3]).empty());
    EXPECT_EQ(t[1].Objects[slotAtX(t[1], ObjectType::Barline, 300)].Y, t[1].Ycoord);

    ChangeJoin(t, 1, false); // stave 2 now starts a system of staves 2-3
    // Separating gives the new upper stave of the lower system copies of all three barlines.
    EXPECT_EQ(barXs(t[2]), (std::vector<int>{100, 200, 300}));
    EXPECT_EQ(t.SystemOf(3).first, 2);
}

TEST(Joins, BracketsSpreadThroughTheGroupAndSeparatingKeepsAnUpperBracket) {
    ScoreBuilder b;
    b.system(3);
    auto score = b.build();
    StaveTable& t = score->staves;
    t[1].Bracket = t[1].BracketNext = 1;
    t[2].BracketNext = 1;
    // FixBracketGroup follows the BracketNext links from stave 1 and sets Bracket on each stave it
    // reaches.
    FixBracketGroup(t, 1);
    EXPECT_EQ(t[2].Bracket, 1);
    EXPECT_EQ(t[3].Bracket, 1);

    SeparateFromBelow(t, 2);
    EXPECT_EQ(t[2].JoinNext, 0);
    EXPECT_EQ(t[2].BracketNext, 0);
    // Stave 2 loses its links to stave 3, but stave 1's BracketNext still points at it, so it
    // stays bracketed.
    EXPECT_EQ(t[2].Bracket, 1); // stave 1 still brackets with it
}

TEST(Joins, ReplicateReachesLaterSystemsOfTheSameSizeOnly) {
    ScoreBuilder b;
    b.system(2).system(2).system(3).system(2); // staves 1-2, 3-4, 5-7, 8-9
    auto score = b.build();
    StaveTable& t = score->staves;
    t[2].Transpose = 5;
    t[2].StaveName.set("Bass");
    // Stave 2 is the second stave of a two-stave system. Its attributes go to the second stave of
    // each later two-stave system, 4 and 9, hence the count of 2. The three-stave system and the
    // first staves of the matching systems are left alone.
    EXPECT_EQ(ReplicateAttributes(t, 2), 2);
    EXPECT_EQ(t[4].Transpose, 5);
    EXPECT_EQ(t[6].Transpose, 0); // the three-stave system
    EXPECT_EQ(t[9].Transpose, 5);
    EXPECT_EQ(t[9].StaveName.str(), "Bass");
    EXPECT_EQ(t[8].Transpose, 0);
    // Replication starts at the system after the source stave's own.
    EXPECT_EQ(ReplicateRange(t, 2).first, 3);
}

TEST(Systems, RandomTuneOfEightQuaversBeamedInFours) {
    ScoreBuilder b;
    b.system(1);
    auto score = b.build();
    Stave& st = score->staves[1];
    // A fixed seed keeps the run reproducible. The checks below cover only positions, durations
    // and beams, which do not depend on the draws.
    std::mt19937 rng(7);
    RandomTune(st, false, 8, 2,
               [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); });
    ASSERT_EQ(st.Nobjec, 10);
    EXPECT_EQ(st.Objects[1].Type, ObjectType::Clef);
    EXPECT_EQ(st.Objects[1].X, st.LeftX + 17);
    EXPECT_EQ(st.Objects[2].Type, ObjectType::Keysig);
    EXPECT_EQ(st.Objects[2].X, st.LeftX + 34);
    for (int k = 0; k < 8; ++k) {
        const ScoreObject& n = st.Objects[3 + k];
        EXPECT_EQ(n.Type, ObjectType::Note);
        EXPECT_EQ(n.X, st.LeftX + 60 + 20 * k);
        EXPECT_EQ(n.note.Duration, 4);
        // Within each group of four, a note links back to the previous slot and on to the next
        // one. For example, k = 4 (slot 7) starts a group, so BeamBack is 0 and BeamOn is 8.
        EXPECT_EQ(n.note.BeamBack, k % 4 ? 3 + k - 1 : 0) << k;
        EXPECT_EQ(n.note.BeamOn, k % 4 != 3 ? 3 + k + 1 : 0) << k;
    }
    // Every offset 0 gives every note the bass clef's base pitch.
    Stave& bass = score->staves[1];
    RandomTune(bass, true, 5, 0, [](int, int) { return 0; });
    // The stave is rebuilt rather than appended to: a clef, a key and five notes make 7.
    EXPECT_EQ(bass.Nobjec, 7);
    EXPECT_EQ(bass.Objects[3].note.Pitch, -1);
}

TEST(Systems, OffPaperObjectsAreCountedAndDeleted) {
    ScoreBuilder b;
    b.system(1).at(100).note(0).at(2000).note(0).at(-30).note(0);
    auto score = b.build();
    // The notes at 2000 and -30 lie off the paper and are deleted. A second call finds nothing
    // left to delete.
    EXPECT_EQ(DeleteOffPaperObjects(*score, 1, 1), 2);
    EXPECT_EQ(score->staves[1].Nobjec, 1);
    EXPECT_EQ(DeleteOffPaperObjects(*score, 1, 1), 0);
}

// Merging.

struct MergeFiles : ::testing::Test {
    // Each fixture gets its own temporary directory, and save expects every write to succeed.
    std::string dir = test::TempDir("merge");
    RecordingDialogs ui;
    std::string save(Score& score, const std::string& name) {
        std::string path = dir + "/" + name;
        EXPECT_TRUE(SaveScore(path, score, ui));
        return path;
    }
};

TEST_F(MergeFiles, RefusalsChangeNothingAndTakeNoUndoRecord) {
    ScoreBuilder host;
    host.system(2).at(100).note(0);
    auto score = host.build();
    ScoreBuilder other;
    other.system(1).at(100).note(3);
    auto file = other.build();
    // A page length unlike the host's makes the merge ask about the difference.
    file->page.Length = 11.69;
    std::string path = save(*file, "long.nvl");
    std::string tmpl = dir + "/t.nvt";
    // The template holds the same bytes as the .nvl file, so only its name differs, and it is
    // still refused.
    std::filesystem::copy_file(path, tmpl);

    bool recorded = false;
    // The undo-record callback only notes that it ran. Each refusal must leave it untouched.
    auto record = [&](int, int) { recorded = true; };
    struct Case {
        std::string path;
        std::vector<Answer> answers;
        std::string message;
    };
    const Case cases[] = {
        {tmpl, {}, std::string(MessageText(msg::MergeNotNormalFile))},
        {dir + "/missing.nvl", {}, ""},
        {path, {Answer::Cancel}, Message(msg::MergePageDiffers, "page length")},
    };
    for (const Case& c : cases) {
        ui.clear();
        ui.script(c.answers);
        MergeResult r = MergeScore(*score, 2, c.path, ui, record);
        EXPECT_FALSE(r.merged) << c.path;
        // For the missing file, any message will do.
        if (c.message.empty())
            EXPECT_FALSE(ui.entries().empty()) << c.path;
        else
            EXPECT_TRUE(ui.saw(c.message)) << c.message;
        EXPECT_FALSE(recorded);
        EXPECT_EQ(score->Nstaves(), 2);
    }
    // Never inside a system.
    ui.clear();
    // Stave 1 is inside the host's two-stave system, so merging after it is refused.
    EXPECT_FALSE(MergeScore(*score, 1, path, ui, record).merged);
    EXPECT_TRUE(ui.saw(std::string(MessageText(msg::MergeAfterRefused))));
    EXPECT_FALSE(recorded);
    EXPECT_EQ(score->Nstaves(), 2);
    ui.clear();
    ui.script({Answer::Ok});
    // An Ok to the page-length question lets the merge go ahead, taking one undo record and adding
    // the file's single stave.
    MergeResult r = MergeScore(*score, 2, path, ui, record);
    EXPECT_TRUE(r.merged);
    EXPECT_TRUE(recorded);
    EXPECT_EQ(score->Nstaves(), 3);
}

TEST_F(MergeFiles, FontsAreSharedAndStavesLandInOrderPastTheByteBoundary) {
    ScoreBuilder host;
    host.system(1).at(100).text("host", 1);
    auto score = host.build();
    score->fonts[1] = FontRecord{"Arial", 14, 0, 0, 0};
    score->fonts.setUsed(1);
    ScoreBuilder other;
    // 300 one-stave systems, with a page break before every eighth, carry staves past 255 and 256.
    for (int s = 1; s <= 300; ++s) {
        if (s % 8 == 0) other.page();
        other.system(1).at(100).note(s % 7);
    }
    other.onStave(256).at(150).text("guest", 2);
    auto file = other.build();
    file->fonts[2] = FontRecord{"Arial", 14, 0, 0, 0};
    file->fonts.setUsed(2);
    std::string path = save(*file, "many.nvl");

    int fonts = score->fonts.count();
    // No undo-record callback is passed here.
    MergeResult r = MergeScore(*score, 1, path, ui);
    ASSERT_TRUE(r.merged);
    ASSERT_EQ(score->Nstaves(), 301);
    EXPECT_EQ(score->fonts.count(), fonts); // the face both scores use is one entry
    // Merged staves follow host stave 1, so guest stave 256 lands at 257.
    const Stave& landed = score->staves[1 + 256];
    int text = 0;
    for (int k = 1; k <= landed.Nobjec; ++k)
        if (landed.Objects[k].Type == ObjectType::Text) text = k;
    ASSERT_GT(text, 0);
    // The guest's font 2 has the same face as the host's font 1, so its text is renumbered to 1
    // instead of adding a font.
    EXPECT_EQ(landed.Objects[text].text.FontNumber, 1);
    for (int s = 2; s <= 301; ++s) {
        const Stave& st = score->staves[s];
        ASSERT_GE(st.Nobjec, 1);
        // Each guest stave's first object is its note at 100, and pitch (s - 1) % 7 shows the
        // staves kept their order.
        EXPECT_EQ(st.Objects[1].note.Pitch, (s - 1) % 7) << s;
    }
}

} // namespace
} // namespace nv
