// Glyph sizes for layout without the drawing code: the ink box of every glyph code and picture,
// measured from the music font when the program was built and compiled in as a table, so the
// batch tool and the core lay out exactly as the editor does without loading Qt or the font.
#pragma once

#include <array>
#include <cmath>

#include "model/extent.h"

namespace nv::geometry {

// An ink box in page units, y down, relative to the reference point (the pixel the point names
// has its top-left corner at 0, 0).
struct InkBox {
    double left = 0, top = 0, right = 0, bottom = 0;
    bool empty() const { return right <= left || bottom <= top; }
};

// One glyph code's normal-size ink, its screen anchor offset included, and that offset.
struct GlyphInk {
    InkBox ink;
    int anchorDx = 0, anchorDy = 0;
};

// Codes 0..255 and the picture ids after them.
constexpr int kGlyphInkCodes = 273;
using GlyphInkTable = std::array<GlyphInk, kGlyphInkCodes>;

// The horizontal twiddle keeps its width when small.
constexpr int kKeepsWidthWhenSmall = 180;

// The boxes of a table, small ones derived from it. Inline, so that the drawing code, which
// measures the font itself, shares the arithmetic without linking the table.
class InkMetrics : public ProvisionalMetrics {
public:
    InkMetrics() = default;
    explicit InkMetrics(const GlyphInkTable& table) : m_ink(table) {}

    const GlyphInkTable& table() const { return m_ink; }

    // Code 0..255 or a picture id; the anchor offset included; 5/8 of it when small.
    InkBox ink(int code, bool small) const {
        if (code < 0 || code >= kGlyphInkCodes) return {};
        const InkBox normal = m_ink[static_cast<size_t>(code)].ink;
        InkBox b = normal;
        if (small && !b.empty()) {
            const double k = 5.0 / 8.0;
            b = {b.left * k, b.top * k, b.right * k, b.bottom * k};
            if (code == kKeepsWidthWhenSmall) b.left = normal.left, b.right = normal.right;
        }
        return b;
    }

    // The same about the point the picture is stamped at, after the anchor offset.
    InkBox stampedInk(int code, bool small) const {
        InkBox b = ink(code, small);
        if (b.empty() || code < 0 || code >= 256) return b;
        const GlyphInk& g = m_ink[static_cast<size_t>(code)];
        return {b.left - g.anchorDx, b.top - g.anchorDy, b.right - g.anchorDx, b.bottom - g.anchorDy};
    }

    Box glyphBox(int glyph, bool small) const override {
        InkBox b = ink(glyph, small);
        if (b.empty()) return {0, 0};
        return {static_cast<int>(std::floor(b.top)), static_cast<int>(std::ceil(b.bottom))};
    }

protected:
    GlyphInkTable m_ink{};
};

// The music font's ink as measured at build time.
const InkMetrics& FontInk();

// The glyph metrics layout measures with: the font's.
const GlyphMetrics& MusicMetrics();

} // namespace nv::geometry
