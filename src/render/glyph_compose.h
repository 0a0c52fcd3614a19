// Glyph recipes: each glyph code, and each picture the note drawing uses alone, as a short list
// of SMuFL glyphs and plain shapes placed about the reference point.
//
// Positions are in stave spaces (sp) with y up, the reference point at (0, 0). The rasteriser
// (glyph_set) and the extents (glyph_metrics) both start from the same composite.
#pragma once

#include <string>
#include <vector>

#include "render/smufl.h"

namespace nv::render {

struct GlyphPart {
    enum class Kind { Glyph, Rect, Crescent };
    Kind kind = Kind::Glyph;
    std::string name; // SMuFL name (Glyph)
    char32_t codepoint = 0;
    double x = 0, y = 0; // the glyph's origin
    double scale = 1.0;
    bool upright = false; // turned a quarter anticlockwise about its origin
    SpBox box;            // Rect and Crescent: the shape's box
};

struct Composite {
    std::vector<GlyphPart> parts;
    SpBox ink; // union of the parts' ink boxes
};

// The composite of a glyph code 0..255 or a picture id (glyph_table.h). Unknown ids are empty.
Composite Compose(int id, const SmuflFont& font);

// The cue scale: grace and cue notes, cue rests and the tiny accidentals.
constexpr double kCueScale = 5.0 / 8.0;

} // namespace nv::render
