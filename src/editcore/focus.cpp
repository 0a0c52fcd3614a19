// The object under the pointer: hit-testing, the focus that the hover gives, and the end of a
// selection. Dragging it is commands/drag.cpp's, the keys and menus that change it the command
// families'.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

#include "editcore/commands/beaming.h"
#include "editcore/commands/blocks.h"
#include "editcore/commands/object_links.h"
#include "editcore/commands/popups.h"
#include "editcore/controller.h"
#include "editcore/entry_rules.h"
#include "model/encoding.h"
#include "model/extent.h"
#include "model/fonts.h"
#include "model/kinds.h"
#include "model/score.h"
#include "model/strings.h"
#include "model/text.h"
#include "model/tidy.h"
#include "model/user_dialogs.h"
#include "playback/repeats.h"

namespace nv::editcore {

namespace {

constexpr int kSpace = 8; // the normal line spacing
constexpr int kGrab = 5;  // half the side of a point's hit box

// Edges are inclusive: a point on any border counts as inside.
struct Rect {
    int left, top, right, bottom;
    bool contains(PagePoint p) const { return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom; }
};

// A square of side 2 × half centred on the point.
Rect around(int x, int y, int half) {
    return {x - half, y - half, x + half, y + half};
}

} // namespace

void EditorController::SetGlyphMetrics(const GlyphMetrics& metrics) {
    // Only the pointer is stored. FindObjectAt dereferences it, so this must be called before any
    // hit test, and the metrics must outlive the controller's use.
    m_metrics = &metrics;
}

// The hit rectangle of an object for handle 0, or nothing for kinds that are never hit there.
static std::optional<Rect> hitRect(const Stave& st, const ScoreObject& o, const GlyphMetrics& m) {
    int x = o.X;
    int y = o.Y;
    // Symbols that span the stave use a box two spacings above and below the centre line.
    int top = st.Ycoord - 2 * kSpace;
    int bottom = st.Ycoord + 2 * kSpace;
    switch (o.Type) {
    case ObjectType::Clef:
    case ObjectType::Tilde:
    case ObjectType::Accidental: {
        bool small = o.Type == ObjectType::Clef ? o.clef.Small != 0
                                                : o.Type == ObjectType::Accidental && o.accidental.Small;
        int glyph = o.Glyph;
        if (o.Type == ObjectType::Clef) glyph = ClefGlyphCode(o.clef.Clef, small);
        if (o.Type == ObjectType::Accidental) glyph = AccidentalGlyphCode(o.accidental.Kind, small);
        GlyphMetrics::Box b = m.glyphBox(glyph, small);
        // The box has at least 6 units of width and is aligned to the glyph's right ink edge, so
        // narrow glyphs still grow leftward.
        int w = std::max(6, m.glyphWidth(glyph, small));
        int right = m.inkRight(glyph, small);
        return Rect{x + right - w, y + b.top, x + right, y + b.bottom};
    }
    case ObjectType::Keysig: {
        int n = std::abs(o.keysig.Key);
        // Eight units per accidental, never fewer than 8, with a margin of 2 on each side: key -3
        // spans x-2 to x+26.
        return Rect{x - 2, top, x + std::max(8, n * 8) + 2, bottom};
    }
    case ObjectType::Timesig:
    case ObjectType::CommonTime: {
        const int upper = o.Type == ObjectType::Timesig ? o.timesig.Numerator : o.commonTime.Code;
        // The width follows the upper number's digit count. A numerator of 12 gives 2 digits, so
        // half is 12.
        int digits = upper >= 100 ? 3 : upper >= 10 ? 2 : 1;
        int half = std::max(6, digits * 6);
        return Rect{x - half, top, x + half, bottom};
    }
    case ObjectType::Barline:
        return Rect{x - 3, top, x + 3, bottom};
    case ObjectType::Note:
        if (!o.note.Rest) return around(x, y, 5);
        // Rests with duration 0 or 1 reach one spacing each way. Longer rests reach two.
        if (o.note.Duration <= 1) return Rect{x - 5, y - kSpace, x + 5, y + kSpace};
        return Rect{x - 5, y - 2 * kSpace, x + 5, y + 2 * kSpace};
    case ObjectType::Line:
    case ObjectType::Curve:
    case ObjectType::Hairpin:
        return around(x, y, kGrab);
    case ObjectType::Other:
        // The box rises Bends spacings above y.
        return Rect{x - 5, y - o.arpeggio.Bends * kSpace, x + 5, y};
    case ObjectType::Drawobject: {
        int kind = o.shape.Kind;
        int r = o.shape.Size;
        // Kinds 0 and 1 use a square centred on the anchor with half-side Size. Other kinds extend
        // right and down from the anchor.
        if (kind <= 1) return Rect{x - r, y - r, x + r, y + r};
        return Rect{x, y, x + r, y + o.shape.Height};
    }
    default:
        // Texts are measured by the caller, which knows their slot.
        return std::nullopt;
    }
}

int EditorController::textWidth(const Stave& st, int slot, int& height) const {
    const ScoreObject& o = st.Objects[slot];
    std::string text = JoinTextPieces(st, slot);
    // Only text pieces are measured with the window's fonts, and only when those fonts are
    // available.
    if (const TextMetrics* metrics = m_drawingTools.textMetrics(); metrics && o.isTextPiece()) {
        // The window's fonts measure the letters as they are drawn.
        const TextSize size = metrics->measure(m_score->fonts[o.text.FontNumber], text);
        height = std::max(4, size.height);
        return std::max(4, size.width);
    }
    double upi = m_score->unitsPerInch();
    int size = 12;
    const FontRecord& f = m_score->fonts[o.text.FontNumber];
    if (f.Size > 0) size = f.Size;
    // Estimated from the point size: size 12 at 288 units per inch gives em 48. Ten letters then
    // give width lround(48 × 0.55 × 10) = 264. Both dimensions are at least 4.
    double em = size * upi / 72.0;
    height = std::max(4, static_cast<int>(std::lround(em)));
    return std::max(4, static_cast<int>(std::lround(em * 0.55 * static_cast<double>(text.size()))));
}

std::optional<EditorController::Hit> EditorController::FindObjectAt(PagePoint p) const {
    if (!m_score) return std::nullopt;
    bool headFoot = IsHeadFoot(m_state.Mode);
    std::vector<int> staves;
    // The header and footer screens search only stave 0. Otherwise only the visible staves on the
    // shown page are searched.
    if (headFoot) {
        staves.push_back(0);
    } else {
        for (int s = 1; s <= m_score->Nstaves(); ++s)
            if (m_score->staves[s].PageNum == m_state.CurrentPage && !m_score->staves[s].Invisible)
                staves.push_back(s);
    }
    const GlyphMetrics& metrics = *m_metrics;
    auto skip = [&](int s, int k) {
        // The grey object is not on the page yet.
        return m_state.ProvisionalPending && m_provisional && m_provisional->stave == s &&
               k == m_score->staves[s].Nobjec;
    };
    // The first pass tests handle 0. The first box that contains the point wins, so on overlap the
    // earlier stave and then the lower slot are chosen.
    for (int s : staves) {
        const Stave& st = m_score->staves[s];
        for (int k = 1; k <= st.Nobjec && k < kSlots; ++k) {
            const ScoreObject& o = st.Objects[k];
            if (!CanTakeFocus(o) || skip(s, k)) continue;
            // Header and footer texts are found only on their screens, and nothing else is found
            // there.
            if (headFoot != (o.Type == ObjectType::Headertext || o.Type == ObjectType::Footertext)) continue;
            // Head mode finds only header texts, and Foot mode only footer texts.
            if (headFoot && (o.Type == ObjectType::Headertext) != (m_state.Mode == EditMode::Head)) continue;
            std::optional<Rect> r;
            if (o.isTextPiece() || o.Type == ObjectType::OldText) {
                // A text is drawn from its y down: its letters fill the line box below it (on a
                // small stave the box starts where the stave's scale puts it).
                int h = 0;
                int w = textWidth(st, k, h);
                int top = o.Y;
                const bool placed = o.Type == ObjectType::OldText ||
                                    !(o.text.TextFlags & (textflag::Boxed | textflag::Immobile));
                // On a small stave the offset from the centre line shrinks by 5/8: Ycoord 100 and
                // Y 60 give top 75.
                if (placed && st.SizeCode != 0) top = st.Ycoord + (o.Y - st.Ycoord) * 5 / 8;
                r = Rect{o.X, top, o.X + w, top + h};
            } else {
                r = hitRect(st, o, metrics);
            }
            if (r && r->contains(p)) return Hit{s, k, 0};
        }
    }
    // Then the ends of lines and the handles of hairpins, then the middles of lines.
    for (int pass = 2; pass <= 3; ++pass) {
        for (int s : staves) {
            const Stave& st = m_score->staves[s];
            for (int k = 1; k <= st.Nobjec && k < kSlots; ++k) {
                const ScoreObject& o = st.Objects[k];
                if (skip(s, k)) continue;
                if (o.Type == ObjectType::Line) {
                    const int dx = o.line.Dx, dy = o.line.Dy;
                    if (pass == 2 && around(o.X + dx, o.Y + dy, kGrab).contains(p)) return Hit{s, k, 2};
                    // The middle sits at half the offset, truncated: Dx 7 puts it 3 units along.
                    if (pass == 3 && around(o.X + dx / 2, o.Y + dy / 2, kGrab).contains(p))
                        return Hit{s, k, 1};
                } else if (o.Type == ObjectType::Hairpin && pass == 2) {
                    const int dx = o.hairpin.Dx, dy = o.hairpin.HalfOpening;
                    // The end box grows with the opening: HalfOpening 12 gives a half-side of 12,
                    // a 25-unit square. The start-side handle sits a quarter of the way along.
                    if (around(o.X + dx, o.Y, std::max(kGrab, std::abs(dy))).contains(p)) return Hit{s, k, 2};
                    if (around(o.X + dx / 4, o.Y, kGrab).contains(p)) return Hit{s, k, 1};
                }
            }
        }
    }
    return std::nullopt;
}

void EditorController::setFocus(int stave, int slot, int handle) {
    // Hovering repeatedly over the same handle changes nothing and requests no redraw.
    if (m_state.FocusStave == stave && m_state.FocusIndex == slot && m_state.FocusHandle == handle) return;
    m_state.FocusStave = stave;
    m_state.FocusIndex = slot;
    m_state.FocusHandle = handle;
    // The stave cursor hides while an object has the focus.
    if (m_state.CursorShown) m_cursorHiddenByFocus = true;
    requestRedrawStaves(stave, stave);
    refreshMouseCursor();
}

void EditorController::clearFocus() {
    // With no focus this does nothing, and no redraw is requested.
    if (m_state.FocusStave < 0) return;
    int s = m_state.FocusStave;
    m_state.FocusStave = -1;
    m_state.FocusIndex = -1;
    m_state.FocusHandle = 0;
    m_cursorHiddenByFocus = false;
    // The old stave may have been removed since it took the focus, so it is redrawn only if it
    // still exists.
    if (m_score && s <= m_score->Nstaves()) requestRedrawStaves(s, s);
    refreshMouseCursor();
}

// The hover: with editing released the object under the pointer takes the focus.
void EditorController::hover(PagePoint p) {
    // The hover focuses only with editing released, no grey object pending, and in Music, Head,
    // Foot or Selecting mode. Otherwise any focus is dropped.
    bool can =
        m_state.EditingReleased && !m_state.ProvisionalPending &&
        (m_state.Mode == EditMode::Music || IsHeadFoot(m_state.Mode) || m_state.Mode == EditMode::Selecting);
    if (!can) {
        clearFocus();
        return;
    }
    if (auto hit = FindObjectAt(p)) {
        setFocus(hit->stave, hit->slot, hit->handle);
    } else {
        clearFocus();
    }
}

void EditorController::endSelecting() {
    m_selection.clear();
    // The selection is always emptied, but the mode returns to Music only from Selecting. The
    // whole page is redrawn because selected objects may be anywhere on it.
    if (m_state.Mode == EditMode::Selecting) SetMode(EditMode::Music);
    requestRedrawPage();
}

void EditorController::DeleteSelection() {
    if (!m_score) return;
    // The command gets a fresh context over the controller's state.
    EditContext ctx = context();
    nv::editcore::DeleteSelection(ctx);
}

void EditorController::rightClick(PagePoint p) {
    EditContext ctx = context();
    // The menu is built for the stave under the pointer's y. It gets a callback that saves an undo
    // snapshot, so the snapshot is taken only if a menu action needs it.
    RightClick(ctx, staveUnder(p.y), [this] { return Snapshot(); });
}

} // namespace nv::editcore
