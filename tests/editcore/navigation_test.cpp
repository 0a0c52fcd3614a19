// Turning pages, stepping between staves and systems, the goto commands and the cursor keys.
#include <gtest/gtest.h>

#include "harness.h"
#include "support/score_builder.h"

namespace nv::test {
namespace {

using namespace nv::editcore;

TEST(Navigation, LoadingShowsPageOneWithTheCursorOnStaveOne) {
    Harness h(ThreePageScore());
    EXPECT_EQ(h.state().Mode, EditMode::Music);
    EXPECT_EQ(h.state().CurrentStave, 1);
    EXPECT_EQ(h.state().CurrentPage, 1);
    EXPECT_EQ(h.state().CursorX, 17 + 20);
    EXPECT_TRUE(h.state().CursorShown);
    UiSnapshot s = h->Snapshot();
    EXPECT_EQ(s.pageCount, 3);
    EXPECT_EQ(s.infoText, " System 1 of 5   Stave 1 of 10:  0 objects.");
    EXPECT_EQ(s.modeText, "Crotchet | Auto | Normal");
}

TEST(Navigation, PageTurningFollowsTheCurrentStavesPage) {
    Harness h(ThreePageScore());
    EXPECT_FALSE(h->Snapshot()[Act::PrevPage].enabled);
    EXPECT_TRUE(h->Snapshot()[Act::NextPage].enabled);
    h.key(Key::PageDown, Alt()); // the menu key reaches the command
    EXPECT_EQ(h.state().CurrentPage, 2);
    EXPECT_EQ(h.state().CurrentStave, 5);
    ASSERT_FALSE(h->TakeOutputs().redraws.empty());
    h->Execute(Act::NextPage);
    EXPECT_EQ(h.state().CurrentStave, 9);
    EXPECT_FALSE(h->Snapshot()[Act::NextPage].enabled);
    h->Execute(Act::NextPage); // nothing beyond the last page
    EXPECT_EQ(h.state().CurrentPage, 3);
    h->Execute(Act::PrevPage);
    EXPECT_EQ(h.state().CurrentStave, 5);
    h->Execute(Act::Top);
    EXPECT_EQ(h.state().CurrentPage, 1);
    EXPECT_EQ(h.state().CurrentStave, 1);
    EXPECT_FALSE(h->Snapshot()[Act::Top].enabled);
    h->Execute(Act::End);
    EXPECT_EQ(h.state().CurrentStave, 10);
    EXPECT_EQ(h.state().CurrentPage, 3);
    EXPECT_FALSE(h->Snapshot()[Act::End].enabled);
}

TEST(Navigation, PageCommandsWorkOnlyInMusicMode) {
    Harness h(ThreePageScore());
    h.dialogs.headFoot = HeadFootChoice::Footer;
    h->Execute(Act::HeadFoot);
    ASSERT_EQ(h.state().Mode, EditMode::Foot);
    EXPECT_FALSE(h->Snapshot()[Act::NextPage].enabled);
    EXPECT_EQ(h->Snapshot().pageCount, 0); // no page tabs on the footer screen
    h->Execute(Act::NextPage);
    h->Execute(Act::HeadFoot);
    EXPECT_EQ(h.state().Mode, EditMode::Music);
    EXPECT_EQ(h.state().CurrentPage, 1);
    EXPECT_EQ(h.state().CurrentStave, 1);
}

struct GotoCase {
    Act action;
    int requested;
    int level;
    int stave; // current afterwards
    int page;
    const char* message; // nullptr: none
};

class Goto : public testing::TestWithParam<GotoCase> {};

TEST_P(Goto, ClampsAndReportsBelowLevelThree) {
    const GotoCase& g = GetParam();
    Harness h(ThreePageScore(), g.level);
    h.dialogs.numbers.push_back(g.requested);
    h->Execute(g.action);
    EXPECT_EQ(h.state().CurrentStave, g.stave);
    EXPECT_EQ(h.state().CurrentPage, g.page);
    if (g.message) {
        ASSERT_EQ(h.ui.entries().size(), 1u);
        EXPECT_EQ(h.ui.entries()[0].text, g.message);
    } else {
        EXPECT_TRUE(h.ui.entries().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, Goto,
    testing::Values(GotoCase{Act::GotoPage, 0, 2, 1, 1, "Page  0 does not exist. Moving to page 1."},
                    GotoCase{Act::GotoPage, 99, 2, 9, 3, "Page  99 does not exist. Moving to page 3."},
                    GotoCase{Act::GotoPage, 99, 3, 9, 3, nullptr},
                    GotoCase{Act::GotoPage, 2, 2, 5, 2, nullptr},
                    GotoCase{Act::GotoSystem, 4, 2, 7, 2, nullptr},
                    GotoCase{Act::GotoSystem, 9, 1, 9, 3, "System 9 does not exist. Moving to system 5."},
                    GotoCase{Act::GotoStave, 6, 2, 6, 2, nullptr},
                    GotoCase{Act::GotoStave, -4, 2, 1, 1, "Stave -4 does not exist. Moving to stave 1."}));

TEST(Navigation, GotoAsksWithItsCaptionAndCancelChangesNothing) {
    Harness h(ThreePageScore());
    h->Execute(Act::GotoStave); // no answer scripted: cancelled
    ASSERT_EQ(h.dialogs.numberCaptions.size(), 1u);
    EXPECT_EQ(h.dialogs.numberCaptions[0], "Goto Stave Number");
    EXPECT_EQ(h.state().CurrentStave, 1);
    EXPECT_TRUE(h.ui.entries().empty());
}

TEST(Navigation, StaveStepsStayOnThePage) {
    Harness h(ThreePageScore());
    h.key(Key::PageDown);
    EXPECT_EQ(h.state().CurrentStave, 2);
    h.key(Key::PageDown);
    h.key(Key::PageDown);
    EXPECT_EQ(h.state().CurrentStave, 4);
    h.key(Key::PageDown); // the last stave of the page: nothing
    EXPECT_EQ(h.state().CurrentStave, 4);
    EXPECT_EQ(h.state().CurrentPage, 1);
    h.key(Key::PageUp);
    EXPECT_EQ(h.state().CurrentStave, 3);
}

TEST(Navigation, SystemStepsGoToFirstStavesWithinThePage) {
    Harness h(ThreePageScore());
    h.key(Key::PageDown, Ctrl());
    EXPECT_EQ(h.state().CurrentStave, 3); // first stave of the next system
    h.key(Key::PageDown, Ctrl());         // the last system of the page: nothing
    EXPECT_EQ(h.state().CurrentStave, 3);
    h.key(Key::PageDown);
    EXPECT_EQ(h.state().CurrentStave, 4);
    h.key(Key::PageUp, Ctrl()); // second stave of a system: its own first stave
    EXPECT_EQ(h.state().CurrentStave, 3);
    h.key(Key::PageUp, Ctrl()); // already first: the previous system
    EXPECT_EQ(h.state().CurrentStave, 1);
    h.key(Key::PageUp, Ctrl()); // the first system of the page: nothing
    EXPECT_EQ(h.state().CurrentStave, 1);
    int x = h.state().CursorX;
    h.key(Key::PageDown, Ctrl());
    EXPECT_EQ(h.state().CursorX, x); // the cursor keeps its place along the stave
}

TEST(Navigation, PageTopAndBottom) {
    Harness h(ThreePageScore());
    h->Execute(Act::PageBottom);
    EXPECT_EQ(h.state().CurrentStave, 4);
    h->Execute(Act::PageTop);
    EXPECT_EQ(h.state().CurrentStave, 1);
}

TEST(Navigation, CursorKeysOnANewScore) {
    NewScoreDefaults d;
    d.stvSiz = 0.3; // an 800-unit wide page
    Harness h(NewScore(d));
    struct {
        Key key;
        Mods mods;
        int x;
    } cases[] = {{Key::Home, {}, 37},      {Key::End, {}, 794},  {Key::Home, Ctrl(), 17},
                 {Key::End, Ctrl(), 795},  {Key::Left, {}, 794}, {Key::Left, Ctrl(), 784},
                 {Key::Right, Ctrl(), 794}};
    for (const auto& c : cases) {
        h.key(c.key, c.mods);
        EXPECT_EQ(h.state().CursorX, c.x) << static_cast<int>(c.key);
    }
    h.key(Key::Home);
    h.key(Key::Space); // no grey object: the cursor moves by the spacing step of grade 3
    EXPECT_EQ(h.state().CursorX, 37 + 27);
}

TEST(Navigation, ClickingPlacesTheCursorOnTheNearestStave) {
    Harness h(ThreePageScore());
    h.press(300, 54 + 80 + 30); // nearer stave 2 (y 134) than stave 3
    EXPECT_FALSE(h.state().CursorShown);
    h.release(300, 164);
    EXPECT_TRUE(h.state().CursorShown);
    EXPECT_EQ(h.state().CurrentStave, 2);
    EXPECT_EQ(h.state().CursorX, 300);
}

TEST(Navigation, CtrlF8PutsThePointerOnTheNearestObject) {
    ScoreBuilder b;
    b.system(1).at(100).note(2).at(200).note(-3);
    Harness h(b.build());
    h.move(180, 20);
    h->TakeOutputs();
    h.key(Key::F8, Ctrl());
    Outputs out = h->TakeOutputs();
    ASSERT_TRUE(out.warpBy);
    EXPECT_EQ(*out.warpBy, (std::pair{200 - 180, 54 + 12 - 20}));
}

TEST(Navigation, AttachRangeIsTheNeighbouringCentreLinesOfThePage) {
    Harness h(ThreePageScore());
    h->SetCurrentStave(2);
    EXPECT_EQ(h.state().AttachTop, 54);
    EXPECT_EQ(h.state().AttachBottom, 54 + 80 + 120);
    h->SetCurrentStave(4); // the last stave of page 1
    EXPECT_EQ(h.state().AttachBottom, kUnboundedBottom);
    Harness advanced(ThreePageScore(), 3);
    advanced->SetCurrentStave(2);
    EXPECT_EQ(advanced.state().AttachTop, kUnboundedTop);
}

TEST(Navigation, MovingTheCursorOutOfViewScrollsAndMovesThePointerWithTheView) {
    Harness h(ThreePageScore());
    Viewport v;
    v.imageLeft = 10;
    v.imageTop = 20;
    v.contentWidth = 1000;
    v.viewWidth = 1200;
    v.viewHeight = 200;
    v.maxScrollX = 0;
    v.maxScrollY = 1000;
    h->SetViewport(v);
    h.key(Key::PageDown, Ctrl()); // stave 3 at y 294: below the visible area
    Outputs out = h->TakeOutputs();
    ASSERT_TRUE(out.scrollTo);
    EXPECT_EQ(out.scrollTo->second, 130); // 20 + 254 + 50 - 200, in steps of 10
    ASSERT_TRUE(out.warpBy);
    EXPECT_EQ(out.warpBy->second, -130);
}

// The engraving check's list names an object: its page is shown, its stave made current and the
// object given the focus, the pointer left where it is; a slot that holds nothing is passed over.
TEST(Navigation, ShowObjectGoesToItsPageAndGivesItTheFocus) {
    ScoreBuilder b;
    b.system(2).page().system(2).onStave(3).at(100).note(0, 1).note(2, 1);
    Harness h(b.build());
    ASSERT_EQ(h.state().CurrentPage, 1);
    h->TakeOutputs();
    h->ShowObject(3, 2, {130, 40});
    EXPECT_EQ(h.state().CurrentPage, 2);
    EXPECT_EQ(h.state().CurrentStave, 3);
    EXPECT_EQ(h.state().FocusStave, 3);
    EXPECT_EQ(h.state().FocusIndex, 2);
    Outputs out = h->TakeOutputs();
    EXPECT_FALSE(out.redraws.empty());
    EXPECT_FALSE(out.warpBy.has_value());
    h->ShowObject(3, 9, {130, 40}); // no object there
    EXPECT_EQ(h.state().FocusIndex, 2);
    h->ShowObject(7, 1, {0, 0}); // no such stave
    EXPECT_EQ(h.state().FocusStave, 3);
}

} // namespace
} // namespace nv::test
