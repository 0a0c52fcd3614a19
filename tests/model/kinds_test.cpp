#include <gtest/gtest.h>

#include <set>
#include <string>

#include "model/glyph_codes.h"
#include "model/kinds.h"

namespace nv {
namespace {

TEST(Kinds, PlacementIsEitherFreeOrOnTheStave) {
    for (int code = 0; code <= kObjectTypeCount + 1; ++code) {
        const ObjectType t = static_cast<ObjectType>(code);
        SCOPED_TRACE(code);
        EXPECT_FALSE(FreelyPlaced(t) && FixedToStave(t));
        // Whatever moves freely is taken into a block, by its anchor or (a curve) whole.
        if (FreelyPlaced(t) && t != ObjectType::Curve) {
            EXPECT_TRUE(CollectedByAnchor(t));
        }
    }
    // The arpeggio stands at any height: a block moved across staves carries it with the block.
    EXPECT_TRUE(FreelyPlaced(ObjectType::Other));
    EXPECT_FALSE(FreelyPlaced(ObjectType::Accidental));
    EXPECT_FALSE(FreelyPlaced(static_cast<ObjectType>(kObjectTypeCount)));
}

TEST(Kinds, FocusSkipsEmptySlotsAndContinuationPieces) {
    ScoreObject o = EmptyObject();
    EXPECT_FALSE(CanTakeFocus(o));
    o.Type = ObjectType::Text;
    EXPECT_TRUE(CanTakeFocus(o));
    o.text.TextFlags = textflag::Continuation;
    EXPECT_FALSE(CanTakeFocus(o));
    o.Type = ObjectType::Line; // the same byte means something else to a line
    EXPECT_TRUE(CanTakeFocus(o));
    o.Type = static_cast<ObjectType>(kObjectTypeCount);
    EXPECT_FALSE(CanTakeFocus(o));
}

TEST(GlyphCodes, EachDynamicHasOneGlyphAndOneWord) {
    std::set<int> codes;
    std::set<std::string> words;
    int abc = 0;
    for (const glyph::DynamicMark& d : glyph::kDynamics) {
        EXPECT_TRUE(codes.insert(d.code).second) << d.word;
        EXPECT_TRUE(words.insert(std::string(d.word)).second) << d.word;
        EXPECT_EQ(glyph::DynamicOfGlyph(d.code), &d);
        EXPECT_EQ(glyph::DynamicOfWord(d.word), &d);
        abc += d.abcDecoration;
    }
    EXPECT_EQ(abc, 8); // ppp, fff and sfz are no ABC decorations
    EXPECT_EQ(glyph::DynamicOfGlyph(glyph::kBARSREST), nullptr);
    EXPECT_EQ(glyph::DynamicOfWord("F"), nullptr); // words compare exactly
}

} // namespace
} // namespace nv
