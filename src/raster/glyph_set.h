// The glyph pictures: every composite rasterised from Bravura once per size and resolution, kept
// as one-bit masks (runs of black pixels) and as coverage, centred on their reference points.
//
// The screen cell of a picture is sized to its ink; the printer cell is exactly three times it.
// Small pictures are rendered at the small size into the 5/8 cell rather than shrunk.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "render/glyph_table.h"

class QRawFont;

namespace nv::render {
class SmuflFont;
}

namespace nv::raster {

using namespace nv::render;

struct GlyphMask {
    struct Run {
        int16_t row, x0, x1; // pixels x0..x1-1 of the row are black
    };
    int width = 0;
    int height = 0;
    std::vector<Run> runs;
    // How much of each pixel the outline covers, 0..255, row by row: the screen page blends
    // with it; the runs are the pixels at least half covered (and thin strokes kept whole).
    std::vector<uint8_t> coverage;
};

class GlyphSet {
public:
    explicit GlyphSet(const SmuflFont& font);
    ~GlyphSet();
    GlyphSet(const GlyphSet&) = delete;
    GlyphSet& operator=(const GlyphSet&) = delete;

    // The picture's mask at `pixelsPerUnit` (1 screen, 3 printer), drawn small and squeezed as
    // asked. Not thread-safe: one glyph set per drawing thread.
    const GlyphMask& mask(int id, bool small, int pixelsPerUnit, double scale = 1.0);
    // The picture's unscaled cell at the resolution.
    CellSize cell(int id, int pixelsPerUnit);

    // Where inside the cell the reference point lies relative to the centring rule's point, in
    // device pixels: heads centred one unit right of the point; on the screen, whose stave lines
    // are drawn one pixel above their y, half a pixel up, and when printing a sixth of a unit down.
    static double registrationX(int pixelsPerUnit) { return GlyphRegistrationX(pixelsPerUnit); }
    static double registrationY(int pixelsPerUnit) { return GlyphRegistrationY(pixelsPerUnit); }

    // Printer-resolution anchor offsets, in printer pixels; zero with these pictures.
    static Offset highResAnchorOffset(int id) { return {}; }

    // Renders a picture of the given cell with the reference point at (refX, refY), in the given
    // pixels per stave space and horizontal/vertical stretch. Used by the cache and by tests.
    GlyphMask render(int id, int width, int height, double refX, double refY, double pxPerSp, double sx,
                     double sy);

private:
    const SmuflFont& m_font;
    std::unique_ptr<QRawFont> m_raw;
    std::map<std::tuple<int, bool, int, int>, GlyphMask> m_cache;
    std::map<int, CellSize> m_cells;
};

} // namespace nv::raster
