// What each kind of score object is, in one table: the questions editing, layout and drawing ask
// of an object's Type get one answer everywhere.
#pragma once

#include "model/object.h"

namespace nv {

struct KindTraits {
    // Placed at any height on the page rather than on a stave step: a vertical nudge moves it by
    // units, and a block moved across staves carries it by the block's free vertical offset.
    bool freelyPlaced;
    // Sits on the stave's reference line and only moves sideways.
    bool fixedToStave;
    // Taken into a block by its anchor point alone (curves are taken whole or not at all).
    bool collectedByAnchor;
    // A piece of a text (continuation pieces hang off the first one).
    bool textPiece;
    // Holds time in the music: notes and rests.
    bool timed;
    // Drawn from its Glyph code; clefs, accidentals and the rest choose their glyphs from their
    // data, and shapes, lines and curves are drawn geometrically.
    bool drawnByGlyph;
};

namespace kind_detail {
constexpr KindTraits k(bool freely, bool fixed, bool anchor, bool text = false, bool timed = false,
                       bool glyph = false) {
    return KindTraits{freely, fixed, anchor, text, timed, glyph};
}
} // namespace kind_detail

// By ObjectType code; one entry past the last names no kind.
inline constexpr KindTraits kKindTraits[kObjectTypeCount + 1] = {
    //              freely fixed  anchor text   timed  glyph
    kind_detail::k(false, true, true),                     // Clef
    kind_detail::k(false, true, true),                     // Keysig
    kind_detail::k(false, true, true),                     // Timesig
    kind_detail::k(false, true, true),                     // CommonTime
    kind_detail::k(false, true, true),                     // Barline
    kind_detail::k(false, false, true, false, true),       // Note
    kind_detail::k(false, false, false),                   // Symbol
    kind_detail::k(false, false, true),                    // Accidental
    kind_detail::k(false, false, false),                   // Nothing
    kind_detail::k(true, false, true),                     // OldText
    kind_detail::k(false, false, true),                    // Tie
    kind_detail::k(true, false, true),                     // Line
    kind_detail::k(true, false, false),                    // Curve
    kind_detail::k(true, false, true, false, false, true), // Tilde
    kind_detail::k(true, false, true),                     // Other (the arpeggio)
    kind_detail::k(false, false, false),                   // Dynamic
    kind_detail::k(true, false, true, true),               // Text
    kind_detail::k(true, false, true),                     // Hairpin
    kind_detail::k(true, false, true),                     // Drawobject
    kind_detail::k(false, false, true),                    // Slur
    kind_detail::k(true, false, true, true),               // Headertext
    kind_detail::k(true, false, true, true),               // Footertext
    kind_detail::k(false, false, false),                   // Stavename
    kind_detail::k(false, false, false),                   // Signature
    kind_detail::k(false, false, false),                   // a code that names no kind
};

constexpr const KindTraits& Traits(ObjectType t) {
    const int code = static_cast<int>(t);
    return kKindTraits[code < kObjectTypeCount ? code : kObjectTypeCount];
}

constexpr bool FreelyPlaced(ObjectType t) {
    return Traits(t).freelyPlaced;
}
constexpr bool FixedToStave(ObjectType t) {
    return Traits(t).fixedToStave;
}
constexpr bool CollectedByAnchor(ObjectType t) {
    return Traits(t).collectedByAnchor;
}

// Whether the object can hold the focus: any real object but a text's continuation piece, which
// is reached through its first piece.
constexpr bool CanTakeFocus(const ScoreObject& o) {
    if (o.Type == ObjectType::Nothing || static_cast<int>(o.Type) >= kObjectTypeCount) return false;
    return !(Traits(o.Type).textPiece && (o.text.TextFlags & textflag::Continuation));
}

} // namespace nv
