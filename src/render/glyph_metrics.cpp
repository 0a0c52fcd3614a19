#include "render/glyph_metrics.h"

#include <cmath>
#include <memory>
#include <mutex>

#include "render/glyph_compose.h"
#include "render/glyph_set.h"
#include "render/glyph_table.h"
#include "render/smufl.h"

namespace nv::render {

BravuraMetrics::BravuraMetrics(const SmuflFont& font) {
    for (int id = 0; id < static_cast<int>(m_ink.size()); ++id) {
        Composite c = Compose(id, font);
        if (c.ink.empty()) continue;
        Offset o = id < 256 ? ScreenAnchorOffset(id) : Offset{};
        const double rx = GlyphSet::registrationX(1);
        m_ink[static_cast<size_t>(id)] = {c.ink.left * 8 + o.dx + rx, -c.ink.top * 8 + o.dy,
                                          c.ink.right * 8 + o.dx + rx, -c.ink.bottom * 8 + o.dy};
    }
}

InkBox BravuraMetrics::ink(int code, bool small) const {
    if (code < 0 || code >= static_cast<int>(m_ink.size())) return {};
    InkBox b = m_ink[static_cast<size_t>(code)];
    if (small && !b.empty()) {
        const double k = 5.0 / 8.0;
        b = {b.left * k, b.top * k, b.right * k, b.bottom * k};
        if (code == glyph::HORITWID) b.left = m_ink[code].left, b.right = m_ink[code].right;
    }
    return b;
}

InkBox BravuraMetrics::stampedInk(int code, bool small) const {
    InkBox b = ink(code, small);
    if (b.empty() || code < 0 || code >= 256) return b;
    Offset o = ScreenAnchorOffset(code);
    return {b.left - o.dx, b.top - o.dy, b.right - o.dx, b.bottom - o.dy};
}

GlyphMetrics::Box BravuraMetrics::glyphBox(int glyph, bool small) const {
    InkBox b = ink(glyph, small);
    if (b.empty()) return {0, 0};
    return {static_cast<int>(std::floor(b.top)), static_cast<int>(std::ceil(b.bottom))};
}

const nv::GlyphMetrics& MusicMetrics() {
    static std::once_flag once;
    static std::unique_ptr<BravuraMetrics> metrics;
    std::call_once(once, [] {
        if (const SmuflFont* font = SmuflFont::Shared()) metrics = std::make_unique<BravuraMetrics>(*font);
    });
    if (metrics) return *metrics;
    return DefaultMetrics();
}

} // namespace nv::render
