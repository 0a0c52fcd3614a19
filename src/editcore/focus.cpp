// Editing objects on the page: the object under the pointer becomes the focus object, which the
// mouse drags, the arrows nudge, Del deletes and the popup menu and attribute dialogs change;
// Shift + click collects objects into a selection.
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

namespace nv::edit {

namespace {

constexpr int kSpace = 8; // the normal line spacing
constexpr int kGrab = 5;  // half the side of a point's hit box

struct Rect {
    int left, top, right, bottom;
    bool contains(PagePoint p) const { return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom; }
};

Rect around(int x, int y, int half) {
    return {x - half, y - half, x + half, y + half};
}

} // namespace

void EditorController::SetGlyphMetrics(const GlyphMetrics& metrics) {
    m_metrics = &metrics;
}

// The hit rectangle of an object for handle 0, or nothing for kinds that are never hit there.
static std::optional<Rect> hitRect(const Stave& st, const ScoreObject& o, const GlyphMetrics& m) {
    int x = o.X;
    int y = o.Y;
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
        int w = std::max(6, m.glyphWidth(glyph, small));
        int right = m.inkRight(glyph, small);
        return Rect{x + right - w, y + b.top, x + right, y + b.bottom};
    }
    case ObjectType::Keysig: {
        int n = std::abs(o.keysig.Key);
        return Rect{x - 2, top, x + std::max(8, n * 8) + 2, bottom};
    }
    case ObjectType::Timesig:
    case ObjectType::CommonTime: {
        const int upper = o.Type == ObjectType::Timesig ? o.timesig.Numerator : o.commonTime.Code;
        int digits = upper >= 100 ? 3 : upper >= 10 ? 2 : 1;
        int half = std::max(6, digits * 6);
        return Rect{x - half, top, x + half, bottom};
    }
    case ObjectType::Barline:
        return Rect{x - 3, top, x + 3, bottom};
    case ObjectType::Note:
        if (!o.note.Rest) return around(x, y, 5);
        if (o.note.Duration <= 1) return Rect{x - 5, y - kSpace, x + 5, y + kSpace};
        return Rect{x - 5, y - 2 * kSpace, x + 5, y + 2 * kSpace};
    case ObjectType::Line:
    case ObjectType::Curve:
    case ObjectType::Hairpin:
        return around(x, y, kGrab);
    case ObjectType::Other:
        return Rect{x - 5, y - o.arpeggio.Bends * kSpace, x + 5, y};
    case ObjectType::Drawobject: {
        int kind = o.shape.Kind;
        int r = o.shape.Size;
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
    double em = size * upi / 72.0;
    height = std::max(4, static_cast<int>(std::lround(em)));
    return std::max(4, static_cast<int>(std::lround(em * 0.55 * static_cast<double>(text.size()))));
}

std::optional<EditorController::Hit> EditorController::FindObjectAt(PagePoint p) const {
    if (!m_score) return std::nullopt;
    bool headFoot = IsHeadFoot(m_state.Mode);
    std::vector<int> staves;
    if (headFoot) {
        staves.push_back(0);
    } else {
        for (int s = 1; s <= m_score->Nstaves(); ++s)
            if (m_score->staves[s].PageNum == m_state.CurrentPage && !m_score->staves[s].Invisible)
                staves.push_back(s);
    }
    const GlyphMetrics& metrics = m_metrics ? *m_metrics : DefaultMetrics();
    auto skip = [&](int s, int k) {
        // The grey object is not on the page yet.
        return m_state.ProvisionalPending && m_provisional && m_provisional->stave == s &&
               k == m_score->staves[s].Nobjec;
    };
    for (int s : staves) {
        const Stave& st = m_score->staves[s];
        for (int k = 1; k <= st.Nobjec && k < kSlots; ++k) {
            const ScoreObject& o = st.Objects[k];
            if (!CanTakeFocus(o) || skip(s, k)) continue;
            if (headFoot != (o.Type == ObjectType::Headertext || o.Type == ObjectType::Footertext)) continue;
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
                    if (pass == 3 && around(o.X + dx / 2, o.Y + dy / 2, kGrab).contains(p))
                        return Hit{s, k, 1};
                } else if (o.Type == ObjectType::Hairpin && pass == 2) {
                    const int dx = o.hairpin.Dx, dy = o.hairpin.HalfOpening;
                    if (around(o.X + dx, o.Y, std::max(kGrab, std::abs(dy))).contains(p)) return Hit{s, k, 2};
                    if (around(o.X + dx / 4, o.Y, kGrab).contains(p)) return Hit{s, k, 1};
                }
            }
        }
    }
    return std::nullopt;
}

void EditorController::setFocus(int stave, int slot, int handle) {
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
    if (m_state.FocusStave < 0) return;
    int s = m_state.FocusStave;
    m_state.FocusStave = -1;
    m_state.FocusIndex = -1;
    m_state.FocusHandle = 0;
    m_cursorHiddenByFocus = false;
    if (m_score && s <= m_score->Nstaves()) requestRedrawStaves(s, s);
    refreshMouseCursor();
}

// The hover: with editing released the object under the pointer takes the focus.
void EditorController::hover(PagePoint p) {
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

void EditorController::focusStep(int direction) {
    if (m_state.FocusStave < 0) return;
    const Stave& st = m_score->staves[m_state.FocusStave];
    for (int k = m_state.FocusIndex + direction; k >= 1 && k <= st.Nobjec; k += direction) {
        if (!CanTakeFocus(st.Objects[k])) continue;
        setFocus(m_state.FocusStave, k, 0);
        KeepVisible({st.Objects[k].X, st.Objects[k].Y});
        return;
    }
}

// Moving the focus object with the mouse.
void EditorController::startMoving(const MouseEvent& e) {
    ScoreObject* f = focusObject();
    if (!f) return;
    int s = m_state.FocusStave;
    auto sys = m_score->staves.SystemOf(s);
    if (s == 0)
        takeSnapshot(0, 0);
    else if (sys.first != sys.last)
        takeSnapshot(sys.first, sys.last);
    else
        takeSnapshot(s, s);
    m_moveLast = e.page;
    m_moveCtrl = e.mods.ctrl;
    m_moveResidue = 0;
    f = focusObject();
    m_lineEnd = {f->X + f->line.Dx, f->Y + f->line.Dy};
    ShowCursor(false);
    SetMode(EditMode::MovingObject);
}

void EditorController::moveFocusBy(int dx, int dy, bool shift) {
    ScoreObject* f = focusObject();
    if (!f) return;
    int s = m_state.FocusStave;
    Stave& st = m_score->staves[s];
    const int oldX = f->X, oldY = f->Y;
    const std::vector<int> mates = GroupMates(m_score->staves, s, m_state.FocusIndex);
    auto clampAdd = [](int16_t v, int d) { return static_cast<int16_t>(std::clamp(v + d, -32000, 32000)); };
    switch (f->Type) {
    case ObjectType::Line: {
        int ldx = f->line.Dx;
        int ldy = f->line.Dy;
        if (m_state.FocusHandle == 0) {
            // The start moves, the end stays.
            f->X = clampAdd(f->X, dx);
            f->Y = clampAdd(f->Y, dy);
            f->line.Dx = static_cast<int16_t>(ldx - dx);
            f->line.Dy = static_cast<int16_t>(ldy - dy);
        } else if (m_state.FocusHandle == 1) {
            f->X = clampAdd(f->X, dx);
            f->Y = clampAdd(f->Y, dy);
        } else {
            m_lineEnd.x += dx;
            m_lineEnd.y += dy;
            int ex = m_lineEnd.x - f->X;
            int ey = m_lineEnd.y - f->Y;
            // With Shift the line keeps to the nearer of level and upright.
            if (shift) {
                if (std::abs(ey) <= std::abs(ex))
                    ey = 0;
                else
                    ex = 0;
            }
            f->line.Dx = static_cast<int16_t>(ex);
            f->line.Dy = static_cast<int16_t>(ey);
        }
        break;
    }
    case ObjectType::Hairpin:
        if (m_state.FocusHandle == 1) {
            f->X = clampAdd(f->X, dx);
            f->hairpin.Dx = static_cast<int16_t>(f->hairpin.Dx - dx);
            f->Y = clampAdd(f->Y, dy);
        } else if (m_state.FocusHandle == 2) {
            // The open end: its distance from the point and its opening.
            f->hairpin.Dx = static_cast<int16_t>(f->hairpin.Dx + dx);
            f->hairpin.HalfOpening =
                static_cast<int16_t>(std::max(0, f->hairpin.HalfOpening + (m_moveLast.y > f->Y ? dy : -dy)));
        } else {
            f->X = clampAdd(f->X, dx);
            f->Y = clampAdd(f->Y, dy);
        }
        break;
    default: {
        bool vertical = !shift && !FixedToStave(f->Type);
        if (f->Type == ObjectType::Tilde && f->Y == st.Ycoord) vertical = false;
        if (m_moveCtrl && f->isNote()) {
            // The column moves: every note at this x in the system with the same stem.
            int x = f->X;
            int stem = f->note.Stem;
            auto sys = m_score->staves.SystemOf(s);
            for (int t = sys.first; t <= sys.last; ++t) {
                Stave& ts = m_score->staves[t];
                for (int k = 1; k <= ts.Nobjec && k < kSlots; ++k)
                    if (ts.Objects[k].isNote() && ts.Objects[k].X == x && ts.Objects[k].note.Stem == stem)
                        ts.Objects[k].X = clampAdd(ts.Objects[k].X, dx);
            }
            break;
        }
        f->X = clampAdd(f->X, dx);
        if (!vertical) break;
        if (f->Type == ObjectType::Note || f->Type == ObjectType::Accidental) {
            // A note keeps to the stave positions, so its pitch follows the pointer.
            m_moveResidue += dy;
            int steps = m_moveResidue / 4;
            if (steps == 0) break;
            int pitch = (f->Type == ObjectType::Note ? f->note.Pitch : f->accidental.Step) - steps;
            if (pitch < -127 || pitch > 127 || OffPaper(*m_score, st, pitch)) break;
            m_moveResidue -= steps * 4;
            if (f->Type == ObjectType::Note)
                f->note.Pitch = static_cast<int8_t>(pitch);
            else
                f->accidental.Step = static_cast<int8_t>(pitch);
            f->Y = static_cast<int16_t>(PitchY(st, pitch));
            if (f->Type == ObjectType::Note) SetNoteGlyph(*f);
        } else {
            f->Y = clampAdd(f->Y, dy);
        }
        break;
    }
    }
    if (f->Type == ObjectType::Note) f->note.Validated = 0;
    MoveMates(m_score->staves[s], mates, f->X - oldX, f->Y - oldY);
    auto sys = m_score->staves.SystemOf(std::max(1, s));
    if (s == 0)
        requestRedrawPage();
    else
        requestRedrawStaves(sys.first, sys.last);
}

void EditorController::finishMoving(const MouseEvent& e) {
    (void)e;
    int s = m_state.FocusStave;
    if (s >= 1) {
        TidyStave(m_score->staves, s, false);
        // The focus object may have moved within the stave's reading order.
        m_state.FocusStave = -1;
        m_state.FocusIndex = -1;
    }
    m_moveResidue = 0;
    SetMode(EditMode::Music);
    ShowCursor(true);
    hover(e.page);
}

// Dragging the selection: every object collected moves with the pointer, freely placed ones both
// ways (sideways only with Shift), the others sideways; an ending's number goes with its bracket.
// Afterwards the staves are tidied and the selection ends, its objects having new places.
void EditorController::startMovingSelection(const MouseEvent& e) {
    int first = m_score->Nstaves(), last = 1;
    for (auto [s, k] : m_selection) {
        first = std::min(first, s);
        last = std::max(last, s);
    }
    if (first > last) return;
    takeSnapshot(first, last);
    m_moveLast = e.page;
    m_moveCtrl = false;
    m_movingSelection = true;
    ShowCursor(false);
    SetMode(EditMode::MovingObject);
}

void EditorController::moveSelectionBy(int dx, int dy, bool shift) {
    std::set<std::pair<int, int>> moved;
    auto move = [&](int s, int k, bool vertical) {
        if (!moved.insert({s, k}).second) return;
        ScoreObject& o = m_score->staves[s].Objects[k];
        o.X = static_cast<int16_t>(std::clamp(o.X + dx, -32000, 32000));
        if (vertical) o.Y = static_cast<int16_t>(std::clamp(o.Y + dy, -32000, 32000));
        if (o.Type == ObjectType::Note) o.note.Validated = 0;
    };
    for (auto [s, k] : m_selection) {
        const ScoreObject& o = m_score->staves[s].Objects[k];
        const bool vertical = !shift && FreelyPlaced(o.Type);
        for (int mate : GroupMates(m_score->staves, s, k)) move(s, mate, vertical);
        move(s, k, vertical);
    }
    requestRedrawPage();
}

void EditorController::finishMovingSelection(const MouseEvent& e) {
    m_movingSelection = false;
    std::set<int> staves;
    for (auto [s, k] : m_selection) staves.insert(s);
    for (int s : staves) TidyStave(m_score->staves, s, false);
    m_selection.clear();
    SetMode(EditMode::Music);
    ShowCursor(true);
    requestRedrawPage();
    hover(e.page);
}

// Selection: Shift + click collects objects; each click toggles one.
void EditorController::toggleSelection(int stave, int slot) {
    auto it = std::find(m_selection.begin(), m_selection.end(), std::pair{stave, slot});
    if (it != m_selection.end())
        m_selection.erase(it);
    else
        m_selection.push_back({stave, slot});
    requestRedrawStaves(stave, stave);
    if (m_selection.empty()) endSelecting();
}

void EditorController::endSelecting() {
    m_selection.clear();
    if (m_state.Mode == EditMode::Selecting) SetMode(EditMode::Music);
    requestRedrawPage();
}

void EditorController::DeleteSelection() {
    if (!m_score) return;
    EditContext ctx = context();
    nv::edit::DeleteSelection(ctx);
}

void EditorController::rightClick(PagePoint p) {
    EditContext ctx = context();
    RightClick(ctx, staveUnder(p.y), [this] { return Snapshot(); });
}

} // namespace nv::edit
