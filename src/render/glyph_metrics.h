// Glyph sizes from the music font, for extents, spacing and hit-testing: the composed ink box
// of each glyph code in page units about its reference point. Needs the font's metadata only,
// no display.
#pragma once

#include "geometry/glyph_ink.h"

namespace nv::render {

class SmuflFont;

using InkBox = geometry::InkBox;

// The font's ink measured from its metadata: what the build writes into the table the Qt-free
// core measures with (geometry/glyph_ink.h), and what a test checks the kept copy against.
class BravuraMetrics : public geometry::InkMetrics {
public:
    explicit BravuraMetrics(const SmuflFont& font);
};

// The font's metrics when the font can be found, else the provisional ones; or those given to
// UseMusicInk.
const nv::GlyphMetrics& MusicMetrics();

// Drawing measures with `ink` from here on instead of reading the font's metadata: the table the
// build measured from the font (geometry::FontInk), which holds the same boxes, for a program that
// draws without reading the font.
void UseMusicInk(const geometry::InkMetrics& ink);

} // namespace nv::render
