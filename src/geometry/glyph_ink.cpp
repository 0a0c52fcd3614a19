#include "geometry/glyph_ink.h"

namespace nv::geometry {

namespace {

// Written by nv_glyph_ink_table from the font: a build that has the font and Qt uses the one it
// just made, any other the copy kept in the tree.
constexpr GlyphInkTable kTable = {{
#ifdef NOTAVEL_GLYPH_INK_TABLE
#include NOTAVEL_GLYPH_INK_TABLE
#else
#include "geometry/glyph_ink_table.inc"
#endif
}};

} // namespace

const InkMetrics& FontInk() {
    static const InkMetrics metrics(kTable);
    return metrics;
}

const GlyphMetrics& MusicMetrics() {
    return FontInk();
}

} // namespace nv::geometry
