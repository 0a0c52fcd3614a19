// The engraving check: the page drawn as it is printed, every piece of ink kept with the object
// that drew it and what it is (a head, a stem, a syllable...), and the pieces whose ink meets ink
// it should stay clear of. Intended contact (a stem on its head, a beam on its stems, an
// accidental before its head, a barline through the stave lines) is not a collision. Qt-free.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "render/canvas.h"

namespace nv {
struct Score;
}

namespace nv::render {

// What a piece of ink is. Other is ink nothing is checked against (stave lines, ledger lines,
// text frames).
enum class InkRole : uint8_t {
    Other,
    Clef,
    Signature, // key and time signatures
    Barline,
    Head,
    Stem,
    Flag,
    Beam,
    Rest,
    Dot,
    Articulation,
    Accidental,
    Ornament,
    Dynamic,
    TupletNumber,
    Symbol,
    Hairpin,
    Line,
    Slur,
    Tie,
    Text, // words: titles, directions, bar numbers, stave names
    Lyric,
    Hyphen,
    ChordSymbol,
    Count
};

// A short lower-case name: "head", "chord-symbol".
const char* InkRoleName(InkRole role);

struct InkPiece {
    int stave = 0; // 0: the braces of the page
    int index = 0; // the object's slot; 0 for the stave's own lines, name and bar numbers
    InkRole role = InkRole::Other;
    double left = 0, top = 0, right = 0, bottom = 0; // page units
};

// Every piece of ink page `page` prints, each with its object and role. Texts are measured with
// `measure`, which should set type as the page does (the printer's canvas). The page's notes
// should be laid out (LayoutPage).
std::vector<InkPiece> PageInk(const Score& score, int page, const Canvas& measure);

// Two objects whose ink meets where it should not.
struct Collision {
    int page = 0;
    InkPiece a, b;                                   // a's role comes first in InkRole's order
    double left = 0, top = 0, right = 0, bottom = 0; // where they meet, page units
    std::string kind;                                // "text/head": the roles of a and b
    std::string description;                         // "text on a note head"
};

// The collisions among the pieces of one page: at most one for each pair of objects, sorted by
// position, top to bottom.
std::vector<Collision> FindCollisions(int page, const std::vector<InkPiece>& ink);

// PageInk and FindCollisions for each page of the score in turn, laying out each page first.
std::vector<Collision> CheckScore(Score& score, const Canvas& measure);

} // namespace nv::render
