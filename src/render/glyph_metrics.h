// Glyph sizes from the music font, for extents, spacing and hit-testing: the composed ink box
// of each glyph code in page units about its reference point. Needs the font's metadata only,
// no display.
#pragma once

#include <array>
#include <optional>

#include "model/extent.h"

namespace nv::render {

class SmuflFont;

// An ink box in page units, y down, relative to the reference point (the pixel the point names
// has its top-left corner at 0, 0).
struct InkBox {
    double left = 0, top = 0, right = 0, bottom = 0;
    bool empty() const { return right <= left || bottom <= top; }
};

class BravuraMetrics : public ProvisionalMetrics {
public:
    explicit BravuraMetrics(const SmuflFont& font);

    // Code 0..255 or a picture id; the anchor offset included; 5/8 of it when small.
    InkBox ink(int code, bool small) const;
    // The same about the point the picture is stamped at, after the anchor offset.
    InkBox stampedInk(int code, bool small) const;

    Box glyphBox(int glyph, bool small) const override;

private:
    std::array<InkBox, 273> m_ink{};
};

// The font's metrics when the font can be found, else the provisional ones.
const nv::GlyphMetrics& MusicMetrics();

} // namespace nv::render
