// The table of ink boxes the Qt-free core lays out with is the font's: the copy kept in the
// tree (what a build without the font or Qt compiles) and the metrics layout gets from it.
#include <gtest/gtest.h>

#include "geometry/glyph_ink.h"
#include "render/glyph_metrics.h"
#include "render/smufl.h"

namespace nv::render {
namespace {

constexpr geometry::GlyphInkTable kKeptTable = {{
#include "geometry/glyph_ink_table.inc"
}};

TEST(GlyphInkTable, KeptCopyIsWhatTheFontGives) {
    const SmuflFont* font = SmuflFont::Shared();
    ASSERT_NE(font, nullptr);
    const BravuraMetrics measured(*font);
    int differing = 0;
    for (int code = 0; code < geometry::kGlyphInkCodes; ++code) {
        const geometry::GlyphInk& kept = kKeptTable[static_cast<size_t>(code)];
        const geometry::GlyphInk& fromFont = measured.table()[static_cast<size_t>(code)];
        // Exact: the table is written with every digit a double needs.
        if (kept.ink.left != fromFont.ink.left || kept.ink.top != fromFont.ink.top ||
            kept.ink.right != fromFont.ink.right || kept.ink.bottom != fromFont.ink.bottom ||
            kept.anchorDx != fromFont.anchorDx || kept.anchorDy != fromFont.anchorDy)
            ++differing, ADD_FAILURE() << "glyph code " << code << " differs from the font";
    }
    EXPECT_EQ(differing, 0) << "the music font changed: rewrite the kept table with\n"
                               "  build/src/render/nv_glyph_ink_table src/geometry/glyph_ink_table.inc";
}

TEST(GlyphInkTable, CoreMeasuresEveryGlyphAsTheDrawingDoes) {
    const SmuflFont* font = SmuflFont::Shared();
    ASSERT_NE(font, nullptr);
    const BravuraMetrics measured(*font);
    const geometry::InkMetrics& table = geometry::FontInk();
    const GlyphMetrics& core = geometry::MusicMetrics();
    const GlyphMetrics& drawn = MusicMetrics();
    auto same = [](InkBox a, InkBox b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    };
    // Out-of-range codes included; the horizontal twiddle (180) keeps its width when small.
    for (int code = -1; code <= geometry::kGlyphInkCodes; ++code) {
        for (bool small : {false, true}) {
            SCOPED_TRACE(testing::Message() << "code " << code << (small ? " small" : ""));
            EXPECT_EQ(core.glyphBox(code, small).top, drawn.glyphBox(code, small).top);
            EXPECT_EQ(core.glyphBox(code, small).bottom, drawn.glyphBox(code, small).bottom);
            EXPECT_EQ(core.glyphWidth(code, small), drawn.glyphWidth(code, small));
            EXPECT_EQ(core.inkRight(code, small), drawn.inkRight(code, small));
            EXPECT_TRUE(same(table.ink(code, small), measured.ink(code, small)));
            EXPECT_TRUE(same(table.stampedInk(code, small), measured.stampedInk(code, small)));
        }
    }
    EXPECT_EQ(core.staveBody(true).top, drawn.staveBody(true).top);
    EXPECT_EQ(table.ink(180, true).right, table.ink(180, false).right);
}

} // namespace
} // namespace nv::render
