/*
 * Tests the font table, the header helpers and how long texts are stored. AddFont hands back the
 * index of an equal font or a free entry, and warns when no entry is free. PackFonts keeps only
 * the fonts that texts on any stave refer to, staves 0 included, and renumbers those texts.
 * BeamSlope, ClampStvSiz and SetPipeMusic are checked on worked values. The last test shows a long
 * text split into chained pieces of at most 10 characters.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "model/score.h"
#include "model/user_dialogs.h"
#include "support/score_builder.h"

namespace nv {
namespace {

FontRecord font(const char* name, int size, uint8_t style = 0) {
    FontRecord f;
    f.Name = name;
    f.Size = static_cast<uint16_t>(size);
    f.Style = style;
    return f;
}

TEST(Fonts, AddFontFindsEqualFontsIgnoringCaseAndColour) {
    FontTable t;
    RecordingDialogs ui;
    // Entry 0 is taken by the default font, so the first new font lands at 1.
    t[0] = DefaultFont();
    t.setUsed(0);
    EXPECT_EQ(t.AddFont(font("Arial", 10), ui), 1);
    EXPECT_EQ(t.AddFont(font("Arial", 12), ui), 2);
    FontRecord red = font("ARIAL", 10);
    red.Colour = 0xFF;
    // "ARIAL" in red matches entry 1, since names are compared without case and Colour is not
    // compared. A bold style is a different font and gets entry 3.
    EXPECT_EQ(t.AddFont(red, ui), 1);
    EXPECT_EQ(t.AddFont(font("Arial", 10, fontstyle::Bold), ui), 3);
    EXPECT_TRUE(ui.entries().empty());
}

TEST(Fonts, AFullTableWarnsAndGivesTheStandardFont) {
    FontTable t;
    RecordingDialogs ui;
    // All 256 entries are taken, holding "Face" in sizes 1..256, so size 7 sits at index 6.
    for (int n = 0; n < 256; ++n) {
        t[n] = font("Face", n + 1);
        t.setUsed(n);
    }
    EXPECT_EQ(t.AddFont(font("Face", 7), ui), 6); // an equal font is still found
    EXPECT_EQ(t.AddFont(font("Other", 10), ui), 1);
    EXPECT_TRUE(ui.saw("Too many fonts used in this document. Standard font chosen."));
    // With the top entry taken but a hole below it, the hole takes the new font.
    t.setUsed(40, false);
    ui.clear();
    // Freeing entry 40 makes it the place for the next new font, and no warning is given.
    EXPECT_EQ(t.AddFont(font("Other", 10), ui), 40);
    EXPECT_TRUE(ui.entries().empty());
}

TEST(Fonts, PackFontsRenumbersTexts) {
    test::ScoreBuilder b;
    b.system(2);
    b.score().fonts[3] = font("Arial", 14);
    b.score().fonts[7] = font("Courier New", 9);
    b.score().fonts[5] = font("Unused", 9);
    // Stave 1 and stave 0 use font 7 and stave 2 uses font 3. Font 5 is set but no text refers to
    // it.
    b.onStave(1).text("a long text over pieces", 7).onStave(2).text("short", 3).onStave(0).text("header", 7);
    auto score = b.build();
    // Only fonts 3 and 7 are referred to, so 2 remain, in their old order: 3 becomes 1 and 7
    // becomes 2. Every piece of the long text follows.
    EXPECT_EQ(score->fonts.PackFonts(score->staves), 2);
    EXPECT_EQ(score->fonts[1].Name, "Arial");
    EXPECT_EQ(score->fonts[2].Name, "Courier New");
    const Stave& s1 = score->staves[1];
    for (int k = 1; k <= s1.Nobjec; ++k) EXPECT_EQ(s1.Objects[k].text.FontNumber, 2);
    EXPECT_EQ(score->staves[2].Objects[1].text.FontNumber, 1);
    EXPECT_EQ(score->staves[0].Objects[1].text.FontNumber, 2);
    EXPECT_TRUE(score->fonts.used(1));
    EXPECT_TRUE(score->fonts.used(2));
    EXPECT_FALSE(score->fonts.used(3));
}

TEST(Header, BeamSlopeFromTheAngle) {
    // The slope is the tangent of the angle at 57.3 degrees per radian, capped at 1.0, so 60 gives
    // exactly 1. ClampStvSiz keeps values within 0.1..1.0.
    EXPECT_NEAR(BeamSlope(10), std::tan(10 / 57.3), 1e-12);
    EXPECT_NEAR(BeamSlope(40), 0.839012, 1e-6);
    EXPECT_NEAR(BeamSlope(45), 1.0, 1e-3);
    EXPECT_EQ(BeamSlope(60), 1.0);
    EXPECT_EQ(BeamSlope(0), 0.0);
    EXPECT_EQ(ClampStvSiz(0.05), 0.1);
    EXPECT_EQ(ClampStvSiz(1.5), 1.0);
    EXPECT_EQ(ClampStvSiz(0.3), 0.3);
}

TEST(Header, PipeMusicSetsEveryStave) {
    auto score = test::ScoreBuilder().system(3).build();
    SetPipeMusic(*score, true);
    for (int s = 1; s <= 3; ++s) {
        EXPECT_EQ(score->staves[s].Transpose, 1);
        EXPECT_EQ(score->staves[s].ImpliedKey, 2);
    }
    SetPipeMusic(*score, false);
    // Turning pipe music off clears ImpliedKey but leaves the Transpose it set.
    EXPECT_EQ(score->staves[2].Transpose, 1);
    EXPECT_EQ(score->staves[2].ImpliedKey, 0);
    EXPECT_FALSE(score->header.PipeMusic);
}

TEST(Texts, LongTextIsAChainOfPieces) {
    test::ScoreBuilder b;
    // 25 letters split into pieces of 10, 10 and 5, joined by NextPiece. Only the first piece
    // keeps a position; the others are flagged Continuation and stand at 0, 0.
    b.system(1).text("abcdefghijklmnopqrstuvwxy");
    auto score = b.build();
    const Stave& st = score->staves[1];
    ASSERT_EQ(st.Nobjec, 3);
    EXPECT_EQ(st.Objects[1].text.Piece.str(), "abcdefghij");
    EXPECT_EQ(st.Objects[1].text.NextPiece, 2);
    EXPECT_EQ(st.Objects[2].text.NextPiece, 3);
    EXPECT_EQ(st.Objects[3].text.Piece.str(), "uvwxy");
    for (int k : {2, 3}) {
        EXPECT_EQ(st.Objects[k].X, 0);
        EXPECT_EQ(st.Objects[k].Y, 0);
        EXPECT_TRUE(st.Objects[k].text.TextFlags & textflag::Continuation);
    }
    EXPECT_FALSE(st.Objects[1].text.TextFlags & textflag::Continuation);
}

} // namespace
} // namespace nv
