// Compressing a system by a drag from the cursor in the score window.
#include <gtest/gtest.h>

#include "harness.h"
#include "support/score_builder.h"

namespace nv::test {
namespace {

using editcore::Act;
using editcore::EditMode;
using editcore::OverlayItem;

// Four notes at 60, 100, 140 and 320 on a stave whose left edge is 40.
std::unique_ptr<Score> fourNotes() {
    ScoreBuilder b;
    b.system(1).at(60).note(0).at(100).note(0).at(140).note(0).at(320).note(0);
    auto score = b.build();
    score->staves[1].LeftX = 40;
    return score;
}

TEST(CompressDrag, ADragLeftSqueezesTheSystemWithTheLimitShownMeanwhile) {
    Harness h(fourNotes());
    // A click at 300 puts the cursor there, between the third and fourth notes.
    h.press(300, 54);
    h.release(300, 54);
    ASSERT_EQ(h.state().CursorX, 300);
    h->Execute(Act::Compress);
    ASSERT_EQ(h.state().Mode, EditMode::Compressing);
    h.press(300, 54);
    h.move(296, 54, true); // within 5 units: nothing starts
    // A drag of 50 units left from the cursor asks to squeeze the notes before it.
    h.move(250, 54, true);
    bool marker = false;
    for (const OverlayItem& o : h->Overlay())
        if (o.kind == OverlayItem::Kind::Line && o.x1 == 40 + 33 && o.thickness == 2) marker = true;
    EXPECT_TRUE(marker);
    h.release(250, 54);
    EXPECT_EQ(h.state().Mode, EditMode::Music);
    EXPECT_EQ(h.state().CursorX, 300);
    const Stave& st = h->score()->staves[1];
    // The gap between the notes at 100 and 140 was 40 before compressing.
    EXPECT_LT(st.Objects[3].X - st.Objects[2].X, 40); // the gaps shrank
    EXPECT_EQ(st.Objects[4].X, 320);                  // beyond the cursor, nothing moved
    ASSERT_EQ(h.undo.snapshots.size(), 1u);
    // Compressing adds exactly one undo snapshot.
    EXPECT_EQ(h.undo.snapshots[0], (std::pair<int, int>{1, 1}));
    EXPECT_TRUE(h.state().Modified);
}

TEST(CompressDrag, AClickWithoutADragSaysThereIsNothingToCompress) {
    Harness h(fourNotes());
    h->Execute(Act::Compress);
    // A press and release with no drag in between compresses nothing: a message is shown, the
    // editor returns to Music mode, and no snapshot is taken.
    h.press(300, 54);
    h.release(300, 54);
    EXPECT_TRUE(h.sawText("No objects in that direction to compress!"));
    EXPECT_EQ(h.state().Mode, EditMode::Music);
    EXPECT_TRUE(h.undo.snapshots.empty());
}

} // namespace
} // namespace nv::test
