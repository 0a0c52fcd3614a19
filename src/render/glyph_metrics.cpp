/*
 * Builds each glyph code's and picture's ink box from its composite and picks which metrics
 * drawing measures with. The constructor turns stave spaces into page units: 8 per space, y
 * flipped to point down, plus the screen anchor offset and a one-unit registration shift.
 * MusicMetrics returns a table given to UseMusicInk if there is one; otherwise it builds the
 * font's table once, or falls back to provisional sizes when no font is found.
 */
#include "render/glyph_metrics.h"

#include <cmath>
#include <memory>
#include <mutex>

#include "render/glyph_compose.h"
#include "render/glyph_table.h"
#include "render/smufl.h"

namespace nv::render {

static_assert(geometry::kKeepsWidthWhenSmall == glyph::HORITWID);

BravuraMetrics::BravuraMetrics(const SmuflFont& font) {
    for (int id = 0; id < static_cast<int>(m_ink.size()); ++id) {
        Composite c = Compose(id, font);
        if (c.ink.empty()) continue;
        // Picture ids from 256 up have no anchor offset of their own.
        Offset o = id < 256 ? ScreenAnchorOffset(id) : Offset{};
        const double rx = GlyphRegistrationX(1);
        // For example, ink.left = -0.5 sp with dx = 2 gives -4 + 2 + 1 = -1; ink.top = 1 sp
        // becomes -8 + dy, because y turns downward.
        m_ink[static_cast<size_t>(id)] = {{c.ink.left * 8 + o.dx + rx, -c.ink.top * 8 + o.dy,
                                           c.ink.right * 8 + o.dx + rx, -c.ink.bottom * 8 + o.dy},
                                          o.dx,
                                          o.dy};
    }
}

namespace {
const geometry::InkMetrics* g_givenInk = nullptr;
} // namespace

void UseMusicInk(const geometry::InkMetrics& ink) {
    // Only the address is kept, so `ink` must outlive every later call to MusicMetrics.
    g_givenInk = &ink;
}

const nv::GlyphMetrics& MusicMetrics() {
    if (g_givenInk) return *g_givenInk;
    static std::once_flag once;
    static std::unique_ptr<BravuraMetrics> metrics;
    std::call_once(once, [] {
        if (const SmuflFont* font = SmuflFont::Shared()) metrics = std::make_unique<BravuraMetrics>(*font);
    });
    if (metrics) return *metrics;
    // Without the font nothing can be measured; the provisional sizes keep the layout going.
    static const ProvisionalMetrics provisional;
    return provisional;
}

} // namespace nv::render
