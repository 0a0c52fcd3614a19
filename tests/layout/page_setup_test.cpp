/*
 * Tests for the page setup and stave size layer: parsing and formatting lengths typed by the user,
 * matching and turning standard paper sizes, margin checks, and the resizing of staves when the
 * stave size or paper width changes. Most tests build a small score with test::ScoreBuilder, then
 * call one layout function with RecordingDialogs and a hook object. The tests check the returned
 * flag, the resulting stave and object positions, and the exact message text. Refusals are
 * expected to restore the old page or stave size and leave object positions as they were.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "layout/edit_hooks.h"
#include "layout/page_setup.h"
#include "model/score.h"
#include "model/user_dialogs.h"
#include "support/score_builder.h"
#include "undo/undo.h"

namespace nv {
namespace {

// Counts saveStave calls and keeps the index of the most recent stave. The second argument is
// ignored, so tests can check that a stave was saved before it was edited.
struct RecordingHooks : LayoutHooks {
    int staveSaves = 0;
    int lastSaved = -1;
    void saveStave(int stave, int) override {
        ++staveSaves;
        lastSaved = stave;
    }
};

// Each text goes through both parsers. Only ParseStaveSize accepts a fraction like "1/3". Only
// ParseLength accepts zero. Negatives, division by zero, "inf", hex, empty text and "1/2/3" are
// refused by both.
TEST(PageSetupInput, LengthsAndStaveSizes) {
    struct Case {
        const char* text;
        LengthUnit unit;
        std::optional<double> length; // inches
        std::optional<double> size;
    };
    const Case cases[] = {
        {"1/3", LengthUnit::Inch, std::nullopt, 1.0 / 3},
        {"12", LengthUnit::Millimetre, 12 / 25.4, 0.47244},
        {"0.25", LengthUnit::Inch, 0.25, 0.25},
        {" 2.5 ", LengthUnit::Inch, 2.5, 2.5},
        {"1/0", LengthUnit::Inch, std::nullopt, std::nullopt},
        {"-0.5", LengthUnit::Inch, std::nullopt, std::nullopt},
        {"-1/3", LengthUnit::Inch, std::nullopt, std::nullopt},
        {"0", LengthUnit::Inch, 0.0, std::nullopt},
        {"abc", LengthUnit::Inch, std::nullopt, std::nullopt},
        {"", LengthUnit::Inch, std::nullopt, std::nullopt},
        {"1/2/3", LengthUnit::Inch, std::nullopt, std::nullopt},
        {"inf", LengthUnit::Inch, std::nullopt, std::nullopt},
        {"0x10", LengthUnit::Inch, std::nullopt, std::nullopt},
    };
    // The has_value checks come first, so a parser that wrongly returns a value is reported even
    // when no number is expected.
    for (const Case& c : cases) {
        std::optional<double> len = ParseLength(c.text, c.unit);
        std::optional<double> size = ParseStaveSize(c.text, c.unit);
        EXPECT_EQ(len.has_value(), c.length.has_value()) << c.text;
        if (len && c.length) {
            EXPECT_NEAR(*len, *c.length, 1e-9) << c.text;
        }
        EXPECT_EQ(size.has_value(), c.size.has_value()) << c.text;
        if (size && c.size) {
            EXPECT_NEAR(*size, *c.size, 1e-5) << c.text;
        }
    }
    EXPECT_EQ(FormatLength(8.26, LengthUnit::Inch), "8.260");
    // In millimetres, 8.26 inches x 25.4 = 209.804, which is shown to one decimal as "209.8".
    // Inches are shown to three decimals.
    EXPECT_EQ(FormatLength(8.26, LengthUnit::Millimetre), "209.8");
}

TEST(PageSetupForm, StandardSizesOrientationAndWarnings) {
    PageSetup p;
    struct Size {
        double w, l;
        const char* caption;
    };
    // Widths of 8.26 and 8.27 both match A4, and 8.28 does not, so matching allows a small
    // tolerance. A null caption means no standard size is expected and the index is -1.
    for (const Size& s : {Size{8.26, 11.69, "A&4"}, Size{8.5, 11, "&US Letter"}, Size{8.27, 11.69, "A&4"},
                          Size{8.28, 11.69, nullptr}, Size{8.25, 14, "US Leg&al"}}) {
        p.Width = s.w;
        p.Length = s.l;
        const int i = MatchStandardSize(p);
        if (s.caption)
            EXPECT_STREQ(StandardSizes()[static_cast<size_t>(i)].caption, s.caption) << s.w;
        else
            EXPECT_EQ(i, -1) << s.w;
    }

    // A4 portrait with margins top .5, bottom .6, left .7, right .8, turned to landscape.
    p = PageSetup{};
    ApplyStandardSize(p, 1);
    p.TopM = 0.5, p.BotM = 0.6, p.LeftM = 0.7, p.RightM = 0.8;
    // Going to landscape swaps width and length and turns the margins: the new top is the old left
    // (0.7), the new left is the old bottom (0.6), the new bottom is the old right (0.8) and the
    // new right is the old top (0.5).
    SetOrientation(p, true);
    EXPECT_DOUBLE_EQ(p.Width, 11.69);
    EXPECT_DOUBLE_EQ(p.Length, 8.26);
    EXPECT_DOUBLE_EQ(p.TopM, 0.7);
    EXPECT_DOUBLE_EQ(p.LeftM, 0.6);
    EXPECT_DOUBLE_EQ(p.BotM, 0.8);
    EXPECT_DOUBLE_EQ(p.RightM, 0.5);
    // The turned page still matches A4, so matching ignores orientation.
    EXPECT_EQ(StandardSizes()[static_cast<size_t>(MatchStandardSize(p))].caption, std::string("A&4"));
    // Turning back to portrait restores the original margins exactly.
    SetOrientation(p, false);
    EXPECT_DOUBLE_EQ(p.TopM, 0.5);
    EXPECT_DOUBLE_EQ(p.RightM, 0.8);

    p = PageSetup{};
    // A default PageSetup is valid and leaves 7.5 inches of printable width.
    EXPECT_TRUE(CheckPageSetup(p).valid);
    EXPECT_DOUBLE_EQ(CheckPageSetup(p).printableWidth, 7.5);
    // Both pairs of margins are too large, so two warnings come back, with the vertical one first.
    p.TopM = 6, p.BotM = 6;
    p.LeftM = 4, p.RightM = 4.6;
    PageSetupCheck c = CheckPageSetup(p);
    EXPECT_FALSE(c.valid);
    ASSERT_EQ(c.warnings.size(), 2u);
    EXPECT_EQ(c.warnings[0], "Bottom and Top Margins are bigger than the page length!\rPlease fix!");
}

// With a note at 795 and 7.5 usable inches, the largest stave size is 7.5 x 32 / 800 - 0.001 =
// 0.299. An empty system allows 0.999.
TEST(StaveSize, LargestStaveSizeKeepsTheWidestObjectInside) {
    test::ScoreBuilder b;
    b.system(1).at(795).note(0);
    auto score = b.build(); // 8.5 x 11 with half-inch margins: 7.5 inches usable
    EXPECT_NEAR(LargestStaveSize(*score), 7.5 * 32 / 800 - 0.001, 1e-9);
    EXPECT_NEAR(LargestStaveSize(*score), 0.299, 1e-9);
    test::ScoreBuilder e;
    e.system(1);
    EXPECT_NEAR(LargestStaveSize(*e.build()), 0.999, 1e-9);
}

TEST(StaveSize, ClampRefusesObjectsOffThePaperAndNamesTheStaves) {
    // Clamping to width 800 accepts an object at 795 (offset 5) but refuses one at 796 (offset 4).
    // So objects must end at least 5 units inside the new width.
    for (int offset : {4, 5}) {
        test::ScoreBuilder b;
        for (int i = 0; i < 5; ++i) b.system(1).at(100).note(0);
        b.onStave(4).at(800 - offset).note(0);
        auto score = b.build();
        RecordingDialogs ui;
        const bool ok = ClampStaves(*score, 800, ui);
        EXPECT_EQ(ok, offset == 5);
        if (ok) {
            // On success every stave's RightX becomes 800 - 5 = 795, including staves whose
            // objects were far from the edge.
            EXPECT_EQ(score->staves[4].RightX, 795);
            EXPECT_EQ(score->staves[1].RightX, 795);
        } else {
            EXPECT_TRUE(
                ui.saw("The staves below have objects which would fall off the edge of the paper if I "
                       "reduced the paper width:\n\nStaves 4\n\nI fear I cannot do this."));
            // On refusal the staves keep RightX 955, and the message names only the offending
            // stave.
            EXPECT_EQ(score->staves[4].RightX, 955);
        }
    }
    // Runs of three or more staves collapse into a range ("7-9"). A run of two ("4,5") is listed
    // separately. An empty list reads "(None)".
    EXPECT_EQ(StaveList({2, 4, 5, 7, 8, 9}), "2,4,5,7-9");
    EXPECT_EQ(StaveList({}), "(None)");
    EXPECT_EQ(StaveList({3}), "3");
}

// Widening by 100 maps positions in proportion from LeftX 17. The note at 486 is halfway along
// (469 / 938), so it moves to 17 + 0.5 x 1038 = 536.
TEST(StaveSize, WideningSpreadsInProportionAndSkipsStavesWithoutWidth) {
    test::ScoreBuilder b;
    b.system(1).at(486).note(0);
    b.system(1).at(17).note(0);
    auto score = b.build();
    // Stave 2 has no width, so its object stays at 17. Its RightX still grows by the full 100,
    // from 17 to 117.
    score->staves[2].RightX = 17; // no width to spread over
    RecordingDialogs ui;
    ui.script({Answer::Yes});
    WidenStaves(*score, 100, ui);
    // Halfway between 17 and 955 goes halfway between 17 and 1055.
    EXPECT_EQ(score->staves[1].RightX, 1055);
    EXPECT_EQ(score->staves[1].Objects[1].X, 536);
    EXPECT_EQ(score->staves[2].Objects[1].X, 17);
    EXPECT_EQ(score->staves[2].RightX, 117);
}

// The scripted answer decides whether the shorter last stave is spread. Either way the full stave
// goes from 955 to 1055.
TEST(StaveSize, AShorterLastStaveKeepsEndingAtItsBarline) {
    // A full system, and a last one ending at its final barline halfway along.
    for (const bool spread : {true, false}) {
        test::ScoreBuilder b;
        b.system(1).at(486).note(0);
        b.system(1).at(251).note(0).at(486).barline();
        auto score = b.build();
        score->staves[2].RightX = 486;
        RecordingDialogs ui;
        ui.script({spread ? Answer::Yes : Answer::No});
        WidenStaves(*score, 100, ui);
        EXPECT_EQ(score->staves[1].RightX, 1055);
        const Stave& last = score->staves[2];
        if (spread) {
            // Spread as much as the full stave (17 + 234 x 1038 / 938), its end at its barline.
            EXPECT_EQ(last.Objects[1].X, 276);
            EXPECT_EQ(last.Objects[2].X, 536);
            EXPECT_EQ(last.RightX, 536);
        } else {
            // Not spread: as it was, not drawn on past its music.
            EXPECT_EQ(last.Objects[2].X, 486);
            EXPECT_EQ(last.RightX, 486);
        }
    }
}

// The second argument of ApplyStaveSize is the size to go back to. When the image callback fails,
// StvSiz changes from 0.13 to that value (0.25) and the message is shown.
TEST(StaveSize, ApplyingASizeThatMakesNoImagePutsTheOldSizeBack) {
    test::ScoreBuilder b;
    b.system(1).at(100).note(0);
    auto score = b.build();
    RecordingDialogs ui;
    RecordingHooks hooks;
    score->StvSiz = 0.13;
    EXPECT_FALSE(ApplyStaveSize(*score, 0.25, ui, hooks, [](const Score&) { return false; }));
    EXPECT_DOUBLE_EQ(score->StvSiz, 0.25);
    EXPECT_TRUE(ui.saw("Stave size too small, resulting in a page too large.\r\rReset to old value\r"));
    // A larger stave: the staves are limited to the new width.
    score->StvSiz = 0.5;
    // When the image can be made, the staves are limited to the usable width at the new size 0.5,
    // minus 5.
    EXPECT_TRUE(ApplyStaveSize(*score, 0.25, ui, hooks, [](const Score&) { return true; }));
    EXPECT_EQ(score->staves[1].RightX, UsableWidth(score->page, 0.5) - 5);
}

// Each refusal copies the backup page back, so RightM returns to 0.5 every time.
TEST(PageSetupApply, RefusalsRestoreTheOldPage) {
    test::ScoreBuilder b;
    b.system(1).at(900).note(0);
    auto score = b.build();
    const PageSetup backup = score->page;
    const int old = UsableWidth(backup, score->StvSiz);
    RecordingDialogs ui;
    RecordingHooks hooks;
    // A right margin of 1.5 narrows the page so that the note at 900 would fall off. No dialog
    // answer is needed for this refusal.
    score->page.RightM = 1.5; // narrower: the note would fall off
    EXPECT_FALSE(ApplyPageSetup(*score, old, backup, ui, hooks, nullptr));
    EXPECT_DOUBLE_EQ(score->page.RightM, 0.5);
    score->page.RightM = 0.25; // wider: Abort puts the old page back
    ui.script({Answer::Cancel});
    EXPECT_FALSE(ApplyPageSetup(*score, old, backup, ui, hooks, nullptr));
    EXPECT_DOUBLE_EQ(score->page.RightM, 0.5);
    // After a No answer, a failing image callback reports a failed allocation and restores the old
    // margins.
    score->page.RightM = 0.25; // the image cannot be made
    ui.script({Answer::No});
    EXPECT_FALSE(ApplyPageSetup(*score, old, backup, ui, hooks, [](const Score&) { return false; }));
    EXPECT_TRUE(ui.saw("Failed to allocate new bitmap. Old values retained."));
    EXPECT_DOUBLE_EQ(score->page.RightM, 0.5);
}

// With a zero header and a half-inch footer, the header text on stave 0 is dropped and the footer
// text stays as the only object.
TEST(PageSetupApply, HeaderTextsGoWithTheirMarginAndCanBeUndone) {
    test::ScoreBuilder b;
    b.system(1);
    b.onStave(0).textAt("Title", 10, ObjectType::Headertext).textAt("Page @P", 10, ObjectType::Footertext);
    auto score = b.build();
    score->page.Header = 0;
    score->page.Footer = 0.5;
    RecordingHooks hooks;
    DropUnplacedHeaderTexts(*score, hooks);
    // Stave 0 is saved before the drop, so an undo can restore the removed text.
    EXPECT_EQ(hooks.lastSaved, 0); // saved first, so undo brings them back
    const Stave& head = score->staves[0];
    ASSERT_EQ(head.Nobjec, 1);
    EXPECT_EQ(head.Objects[1].Type, ObjectType::Footertext);
}

} // namespace
} // namespace nv
