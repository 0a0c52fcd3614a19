/*
 * Checks how a stave's vertical extent is measured: MinY and MaxY start from the stave body and
 * widen by how far each object reaches above or below it. Each case puts one object alone on a
 * one-stave score, lets the builder compute the extent, and compares MinY and MaxY. Further tests
 * check that SizeCode 1 narrows the body once ComputeExtent is run again. They also check that a
 * new score's empty stave, measured with ProvisionalMetrics, gets the same body as StaveBody
 * gives.
 */
#include <gtest/gtest.h>

#include "model/extent.h"
#include "model/score.h"
#include "support/score_builder.h"

namespace nv {
namespace {

// Starts from EmptyObject, so any field not set here keeps the empty slot's value; x and y are cut
// to 16 bits and the glyph to 8.
ScoreObject make(ObjectType t, int x, int y, uint8_t glyph = kNoGlyph) {
    ScoreObject o = EmptyObject();
    o.Type = t;
    o.X = static_cast<int16_t>(x);
    o.Y = static_cast<int16_t>(y);
    o.Glyph = glyph;
    return o;
}

// One object and the MinY and MaxY its stave must have with that object as its only content.
struct ExtentCase {
    const char* what;
    ScoreObject obj;
    int minY, maxY;
};

TEST(Extent, EachKindWidensTheStaveBody) {
    // A normal stave at Ycoord 54: its body reaches 32..76.
    ScoreObject hairpin = make(ObjectType::Hairpin, 100, 54);
    hairpin.setDataI16(2, 40);
    hairpin.Data[4] = 2;
    ScoreObject up = make(ObjectType::Note, 100, 20);
    up.note.Stem = 0;
    ScoreObject down = make(ObjectType::Note, 100, 80);
    down.note.Stem = 1;
    ScoreObject none = make(ObjectType::Note, 100, 90);
    none.note.Stem = 2;
    ScoreObject rest = make(ObjectType::Note, 100, 54, 3);
    rest.note.Rest = 1;
    ScoreObject clef = make(ObjectType::Clef, 100, 100, 0);
    ScoreObject keyFlats = make(ObjectType::Keysig, 100, 30);
    // Stored as a byte, -7 wraps to 249. The expected MinY of 8 shows the extent reads it back as
    // seven flats, while two sharps leave the body as it is.
    keyFlats.Data[0] = static_cast<uint8_t>(-7);
    ScoreObject keyTwo = make(ObjectType::Keysig, 100, 10);
    keyTwo.Data[0] = 2;
    ScoreObject lineUp = make(ObjectType::Line, 100, 20);
    lineUp.setDataI16(2, -10);
    lineUp.Data[8] = 5;
    ScoreObject lineDown = make(ObjectType::Line, 100, 70);
    lineDown.setDataI16(2, 10);
    lineDown.Data[8] = 5;
    lineDown.Data[9] = 1;
    ScoreObject other = make(ObjectType::Other, 100, 70);
    other.Data[0] = 6;
    ScoreObject circle = make(ObjectType::Drawobject, 100, 100);
    circle.setDataI16(3, 10);
    ScoreObject rect = make(ObjectType::Drawobject, 100, 10);
    rect.Data[2] = 2;
    rect.setDataI16(5, -30);
    ScoreObject curve = make(ObjectType::Curve, 100, 54);
    curve.Data[0] = 2;
    curve.Data[1] = 2; // a first point: next set, previous 0
    curve.setDataI16(3, -40);
    curve.setDataI16(5, 30);
    ScoreObject text = make(ObjectType::Text, 100, 80);
    text.text.FontNumber = 1;

    // Expected values are the body 32..76 widened on the side the object passes. A stem-up note at
    // Y 20 reaches 20 - 28 = -8, and a stem-down note at Y 80 reaches 80 + 28 = 108.
    const ExtentCase cases[] = {
        {"empty", EmptyObject(), 32, 76},
        {"hairpin", hairpin, 12, 96},
        {"note stem up", up, 20 - 28, 76},
        {"note stem down", down, 32, 80 + 28},
        {"note without stem", none, 32, 98},
        {"rest: its glyph box", rest, 32, 76},
        {"clef: its glyph box", clef, 32, 116},
        {"seven flats", keyFlats, 8, 76},
        {"two sharps: nothing", keyTwo, 32, 76},
        {"line upwards with legs", lineUp, 5, 76},
        {"line downwards, legs down", lineDown, 32, 85},
        {"arpeggio", other, 22, 76},
        {"circle", circle, 32, 110},
        {"rectangle drawn upwards", rect, -20, 76},
        {"curve first point", curve, 14, 86},
        {"text: the height of its font", text, 32, 80 + 21},
    };
    // Each case gets its own builder, so no object from an earlier case widens a later stave.
    for (const ExtentCase& c : cases) {
        test::ScoreBuilder b;
        b.system(1).object(c.obj);
        auto score = b.build(); // computes the extent
        EXPECT_EQ(score->staves[1].MinY, c.minY) << c.what;
        EXPECT_EQ(score->staves[1].MaxY, c.maxY) << c.what;
    }
}

TEST(Extent, SmallStaveHasASmallerBody) {
    auto score = test::ScoreBuilder().system(1).build();
    // SizeCode is changed after the extent was computed, so ComputeExtent must run again for it to
    // count. The small body is 54 ± 14 against the normal 54 - 22 .. 54 + 22.
    score->staves[1].SizeCode = 1;
    ComputeExtent(*score, 1, DefaultMetrics());
    EXPECT_EQ(score->staves[1].MinY, 54 - 14);
    EXPECT_EQ(score->staves[1].MaxY, 54 + 14);
}

// A new score measures its empty stave without glyph sizes: by its lines alone, which is what
// measuring it with glyphs gives too, normal or small.
TEST(Extent, NewScoresEmptyStaveIsMeasuredByItsLines) {
    for (bool small : {false, true}) {
        auto score = NewScore();
        Stave& st = score->staves[1];
        const GlyphMetrics::Box body = StaveBody(small);
        // NewScore's stave has the normal size, so only that case is checked before SizeCode is
        // set.
        if (!small) {
            EXPECT_EQ(st.MinY, st.Ycoord + body.top);
            EXPECT_EQ(st.MaxY, st.Ycoord + body.bottom);
        }
        st.SizeCode = small ? 1 : 0;
        // ProvisionalMetrics has no glyph sizes, so only the stave lines can set the body.
        ComputeExtent(*score, 1, ProvisionalMetrics{});
        EXPECT_EQ(st.MinY, st.Ycoord + body.top) << small;
        EXPECT_EQ(st.MaxY, st.Ycoord + body.bottom) << small;
    }
}

} // namespace
} // namespace nv
