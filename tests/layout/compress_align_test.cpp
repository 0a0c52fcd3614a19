#include <gtest/gtest.h>

#include "layout/compress_align.h"
#include "layout/edit_hooks.h"
#include "model/user_dialogs.h"
#include "support/score_builder.h"

namespace nv {
namespace {

struct CountingHooks : LayoutHooks {
    int saves = 0;
    void saveStaves(int, int) override { ++saves; }
};

// Lines at 100, 200 and 280 on a stave from 40: lines are not ink, so every column is free.
std::unique_ptr<Score> threeLines() {
    test::ScoreBuilder b;
    b.system(1);
    for (int x : {100, 200, 280}) b.at(x).line(0, 10);
    auto score = b.build();
    score->staves[1].LeftX = 40;
    return score;
}

std::vector<int> xs(const Score& score) {
    std::vector<int> out;
    const Stave& st = score.staves[1];
    for (int k = 1; k <= st.Nobjec; ++k) out.push_back(st.Objects[k].X);
    return out;
}

CompressState leftFrom(int anchor, const Score& score) {
    CompressState state;
    state.direction = CompressDirection::Left;
    state.anchor = anchor;
    state.stave = 1;
    state.rigid = RigidColumns(score, 1, 960, DefaultMetrics());
    return state;
}

TEST(Compress, ScalesTheFreeSpaceBetweenTheStaveStartAndTheCursor) {
    struct Case {
        int release;
        std::vector<int> expected;
    };
    // Released at 170: f = 130 / 260 = 0.5. Released left of the stave: everything collapses.
    for (const Case& c : {Case{170, {70, 120, 160}}, Case{20, {40, 40, 40}}}) {
        auto score = threeLines();
        CompressState state = leftFrom(300, *score);
        RecordingDialogs ui;
        CountingHooks hooks;
        ASSERT_TRUE(FinishCompress(*score, state, c.release, ui, hooks, DefaultMetrics()));
        EXPECT_EQ(xs(*score), c.expected) << c.release;
        EXPECT_EQ(hooks.saves, 1); // one undo step
        EXPECT_FALSE(state.active());
    }
}

TEST(Compress, SymbolsKeepTheirWidthAndObjectsBeyondTheCursorStay) {
    test::ScoreBuilder b;
    b.system(1).at(60).note(0).at(100).note(0).at(140).note(0).at(320).note(0);
    auto score = b.build();
    score->staves[1].LeftX = 40;
    RecordingDialogs ui;
    CompressState state;
    ASSERT_TRUE(StartCompress(*score, 1, CompressDirection::Left, 300, 960, state, ui, DefaultMetrics()));
    // 3 heads of 11 columns each between the stave start and the cursor.
    EXPECT_EQ(state.limitX, 40 + 33);
    CountingHooks hooks;
    ASSERT_TRUE(FinishCompress(*score, state, 250, ui, hooks, DefaultMetrics()));
    std::vector<int> x = xs(*score);
    EXPECT_EQ(x[3], 320);
    // L = 260 - 33 = 227, T = 177: the gaps shrink by the same factor, heads keep their 11.
    const double f = 177.0 / 227.0;
    EXPECT_NEAR(x[1] - x[0], 11 + f * 29, 1);
    EXPECT_NEAR(x[2] - x[1], 11 + f * 29, 1);
}

TEST(Compress, RefusalsSayWhy) {
    auto score = threeLines();
    RecordingDialogs ui;
    CountingHooks hooks;
    // Only lines between the cursor and the stave start: nothing rigid, nothing to do.
    CompressState state;
    EXPECT_FALSE(StartCompress(*score, 1, CompressDirection::Left, 300, 960, state, ui, DefaultMetrics()));
    EXPECT_TRUE(ui.saw("Nothing to do!"));
    // Never started.
    EXPECT_FALSE(FinishCompress(*score, state, 100, ui, hooks, DefaultMetrics()));
    EXPECT_TRUE(ui.saw("No objects in that direction to compress!"));
    // A cursor at the stave start leaves no room.
    state = leftFrom(40, *score);
    EXPECT_FALSE(FinishCompress(*score, state, 20, ui, hooks, DefaultMetrics()));
    EXPECT_TRUE(ui.saw("Cannot compress: too little space available"));
    EXPECT_EQ(xs(*score), (std::vector<int>{100, 200, 280}));
}

TEST(Compress, ObjectsOffThePageImageDoNotReachOutsideTheMap) {
    test::ScoreBuilder b;
    b.system(1).at(-50).note(0).at(100).note(0).at(3000).note(0);
    auto score = b.build();
    RecordingDialogs ui;
    CompressState state;
    ASSERT_TRUE(StartCompress(*score, 1, CompressDirection::Right, 90, 960, state, ui, DefaultMetrics()));
    CountingHooks hooks;
    EXPECT_TRUE(FinishCompress(*score, state, 500, ui, hooks, DefaultMetrics()));
    EXPECT_EQ(xs(*score)[2], 3000);
}

TEST(Align, VerticalAlignmentCentresShapes) {
    test::ScoreBuilder b;
    b.system(1).at(100).shape(2, 30, 10, 100 - 54).at(200).shape(2, 30, 20, 200 - 54);
    auto score = b.build();
    RecordingDialogs ui;
    CountingHooks hooks;
    ASSERT_TRUE(AlignSelection(*score, {{1, 1}, {1, 2}}, false, ui, hooks, DefaultMetrics()));
    EXPECT_EQ(score->staves[1].Objects[1].Y, 153);
    EXPECT_EQ(score->staves[1].Objects[2].Y, 148);
    EXPECT_EQ(hooks.saves, 1);
}

TEST(Align, HorizontalAlignmentUsesCentresAndNeedsTwoObjects) {
    test::ScoreBuilder b;
    b.system(1).at(100).line(40, 0).at(300).note(0).at(500).curve({{500, 0}, {540, -10}});
    auto score = b.build();
    RecordingDialogs ui;
    CountingHooks hooks;
    // Line centre 120, note 300: both move to 210.
    ASSERT_TRUE(AlignSelection(*score, {{1, 1}, {1, 2}}, true, ui, hooks, DefaultMetrics()));
    EXPECT_EQ(score->staves[1].Objects[1].X, 190);
    EXPECT_EQ(score->staves[1].Objects[2].X, 210);

    // A curve never takes part: with one other object there is nothing to align.
    int curve = 0;
    for (int k = 1; k <= score->staves[1].Nobjec; ++k)
        if (score->staves[1].Objects[k].Type == ObjectType::Curve) curve = k;
    ASSERT_TRUE(curve);
    EXPECT_FALSE(AlignSelection(*score, {{1, 2}, {1, curve}}, true, ui, hooks, DefaultMetrics()));
    EXPECT_TRUE(
        ui.saw("There are less than two objects in the box which can be aligned.\n\nNo action taken."));
    EXPECT_EQ(hooks.saves, 1);
}

} // namespace
} // namespace nv
