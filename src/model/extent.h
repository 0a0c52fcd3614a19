// The vertical extent of a stave and its objects.
#pragma once

#include <string_view>

namespace nv {

struct FontRecord;
struct Score;

// Glyph and text sizes the extent needs, in page units with y down. The renderer supplies
// measured ones; ProvisionalMetrics serves the core until then.
class GlyphMetrics {
public:
    struct Box {
        int top;    // above the reference point: negative
        int bottom; // below it: positive
    };
    virtual ~GlyphMetrics() = default;
    virtual Box glyphBox(int glyph, bool small) const = 0;
    // How far the stave body reaches above and below its centre line.
    virtual Box staveBody(bool small) const = 0;
    // The height of a string drawn in a font of the score, at `unitsPerInch`.
    virtual int textHeight(const FontRecord& font, std::string_view text, double unitsPerInch) const = 0;
    // The width of a glyph's ink, and how far its ink reaches right of the reference point.
    virtual int glyphWidth(int glyph, bool small) const { return small ? 6 : 10; }
    virtual int inkRight(int glyph, bool small) const { return glyphWidth(glyph, small) / 2; }
};

// How far the body of a stave reaches above and below its centre line: two line spaces to its
// outer lines, plus a margin for the line width.
GlyphMetrics::Box StaveBody(bool small);

// Sizes good enough without the glyphs: every glyph two line spaces either side of its
// reference point (5/8 of that when small) and a note head wide (10 units), clefs 22 units
// wide, the stave body its outer lines plus three units, a text one em of its point size.
class ProvisionalMetrics : public GlyphMetrics {
public:
    Box glyphBox(int glyph, bool small) const override;
    Box staveBody(bool small) const override;
    int textHeight(const FontRecord& font, std::string_view text, double unitsPerInch) const override;
    int glyphWidth(int glyph, bool small) const override;
};

// The provisional sizes, for tests; production code names the metrics it measures with.
const GlyphMetrics& DefaultMetrics();

void ComputeExtent(Score& score, int stave, const GlyphMetrics& metrics);
void ComputeAllExtents(Score& score, const GlyphMetrics& metrics);

} // namespace nv
