/*
 * Two layout edits on a system's objects: compression and alignment. Compression takes two calls:
 * StartCompress finds which x columns hold ink that must keep its width and stores that map, the
 * anchor and a limit in CompressState; FinishCompress then squeezes or stretches the free columns
 * between the stave edge and the anchor so the anchor lands at the new point b, moves every
 * movable object through that column map and recomputes each stave's extent. AlignSelection moves
 * selected objects so their centres meet at the mean centre, horizontally or vertically. Both
 * edits save the affected staves through the hooks before changing them and mark the score
 * modified on success.
 */
#include "layout/compress_align.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "layout/edit_hooks.h"
#include "layout/page_texts.h"
#include "model/kinds.h"
#include "model/score.h"
#include "model/strings.h"
#include "model/text.h"
#include "model/user_dialogs.h"
#include "undo/undo.h"

namespace nv {

namespace {

constexpr int kBlackHead = 25;
constexpr int kSmallBlackHead = 90;
constexpr int kSharp = 46;

int lastSlot(const Stave& st) {
    return std::min<int>(st.Nobjec, kSlots - 1);
}

bool immobileText(const ScoreObject& o) {
    return o.isTextPiece() && (o.text.TextFlags & textflag::Immobile);
}

bool continuationText(const ScoreObject& o) {
    return o.isTextPiece() && (o.text.TextFlags & textflag::Continuation);
}

// Both ends are clamped to the map, so ink left of column 0 or right of the width is dropped
// rather than written out of range.
void markInk(std::vector<uint8_t>& rigid, int from, int to) {
    const int n = static_cast<int>(rigid.size());
    from = std::max(from, 0);
    to = std::min(to, n - 1);
    for (int c = from; c <= to; ++c) rigid[static_cast<size_t>(c)] = 1;
}

// Counts over an inclusive range, clamped the same way, so a span reaching past the map counts
// only its columns inside it.
int countRigid(const std::vector<uint8_t>& rigid, int from, int to) {
    const int n = static_cast<int>(rigid.size());
    from = std::max(from, 0);
    to = std::min(to, n - 1);
    int count = 0;
    for (int c = from; c <= to; ++c) count += rigid[static_cast<size_t>(c)];
    return count;
}

} // namespace

// The map has width+1 entries, one per column 0..width, and takes ink from every stave of the
// system, so a column rigid on any stave is rigid for all of them.
std::vector<uint8_t> RigidColumns(const Score& score, int stave, int width, const GlyphMetrics& m) {
    std::vector<uint8_t> rigid(static_cast<size_t>(std::max(width, 0)) + 1, 0);
    const StaveTable& t = score.staves;
    if (t.Nstaves() == 0) return rigid;
    const StaveTable::Range sys = t.SystemOf(stave);
    for (int s = sys.first; s <= sys.last; ++s) {
        const Stave& st = t[s];
        const bool small = st.isSmall();
        // A glyph's ink ends at x + inkRight and reaches back one glyph width; for example, width
        // 10 and inkRight 12 at x 100 mark columns 102 to 112.
        auto ink = [&](int x, int glyph, bool smallGlyph) {
            const int w = std::max(0, m.glyphWidth(glyph, smallGlyph));
            const int r = m.inkRight(glyph, smallGlyph);
            markInk(rigid, x + r - w, x + r);
        };
        for (int k = 1; k <= lastSlot(st); ++k) {
            const ScoreObject& o = st.Objects[k];
            switch (o.Type) {
            // Empty slots, lines, curves, hairpins and these text kinds mark nothing, so they
            // never hold space fixed.
            case ObjectType::Nothing:
            case ObjectType::OldText:
            case ObjectType::Line:
            case ObjectType::Curve:
            case ObjectType::Text:
            case ObjectType::Hairpin:
            case ObjectType::Headertext:
            case ObjectType::Footertext:
                break;
            case ObjectType::Keysig: {
                // A key signature is taken as |Key| sharp widths from its x, whatever the sign of
                // Key.
                const int count = std::abs(o.keysig.Key);
                markInk(rigid, o.X, o.X + std::max(0, m.glyphWidth(kSharp, small)) * count);
                break;
            }
            case ObjectType::Note: {
                // Cue notes and notes of nonzero Size use the small head glyph; the stave's own
                // smallness is passed on separately.
                const bool cue = o.note.Size != 0 || o.note.Cue;
                ink(o.X, cue ? kSmallBlackHead : kBlackHead, small);
                break;
            }
            default:
                if (o.Glyph != kNoGlyph) ink(o.X, o.Glyph, small);
            }
        }
    }
    return rigid;
}

bool StartCompress(const Score& score, int stave, CompressDirection direction, int cursorX, int width,
                   CompressState& state, UserDialogs& ui, const GlyphMetrics& metrics) {
    // The state is cleared first, so a refused start leaves nothing active.
    state.clear();
    const StaveTable& t = score.staves;
    if (t.Nstaves() == 0 || direction == CompressDirection::None) return false;
    const StaveTable::Range sys = t.SystemOf(stave);
    bool any = false;
    for (int s = sys.first; s <= sys.last && !any; ++s) any = t[s].Nobjec > 0;
    if (!any) return false;
    std::vector<uint8_t> rigid = RigidColumns(score, stave, width, metrics);
    // The stave index is clamped into its system only to read LeftX and RightX.
    const Stave& st = t[std::clamp(stave, sys.first, sys.last)];
    // n counts the rigid columns between the cursor and the stave edge in the chosen direction;
    // with none, there is nothing to squeeze.
    const int n = direction == CompressDirection::Right ? countRigid(rigid, cursorX, st.RightX)
                                                        : countRigid(rigid, st.LeftX, cursorX);
    if (n == 0) {
        ui.show(MsgKind::Information, std::string(MessageText(msg::NothingToDo)));
        return false;
    }
    state.direction = direction;
    state.anchor = cursorX;
    state.stave = stave;
    state.rigid = std::move(rigid);
    // limitX leaves n columns for the rigid ink; for example, RightX 1000 and n 30 give 970 for
    // Right.
    state.limitX = direction == CompressDirection::Right ? st.RightX - n : st.LeftX + n;
    state.markerTop = t[sys.first].Ycoord - 16;
    state.markerBottom = t[sys.last].Ycoord + 16;
    return true;
}

bool FinishCompress(Score& score, CompressState& state, int b, UserDialogs& ui, LayoutHooks& hooks,
                    const GlyphMetrics& metrics) {
    if (!state.active()) {
        ui.show(MsgKind::Error, std::string(MessageText(msg::NoObjectsToCompress)));
        return false;
    }
    StaveTable& t = score.staves;
    const StaveTable::Range sys = t.SystemOf(state.stave);
    const Stave& st = t[std::clamp(state.stave, sys.first, sys.last)];
    const int a = state.anchor;
    const bool left = state.direction == CompressDirection::Left;
    const int leftX = st.LeftX, rightX = st.RightX;
    // r counts the rigid columns in the compressed span, L the free columns in it now, and T the
    // free columns left once the anchor moves to b. Example for Left: LeftX 0, anchor 100 and r 20
    // give L 80; b 60 then gives T 40 and f 0.5.
    int r, L, T;
    if (left) {
        r = countRigid(state.rigid, leftX, a);
        L = a - leftX - r;
        T = b - leftX - r;
    } else {
        r = countRigid(state.rigid, a, rightX);
        L = rightX - a - r;
        T = rightX - b - r;
    }
    // The staves are saved before the L check, so a refused finish still records them.
    hooks.saveStaves(sys.first, sys.last);
    if (L <= 0) {
        ui.show(MsgKind::Error, std::string(MessageText(msg::TooLittleSpace)));
        state.clear();
        return false;
    }
    // A b beyond the limit makes T negative; f is then 0, so free columns collapse while rigid
    // ones keep one unit each.
    const double f = std::max(0.0, static_cast<double>(T) / L);

    // The column map: rigid columns keep their width, free ones scale by f.
    const int size = static_cast<int>(state.rigid.size());
    auto rigidAt = [&](int x) { return x >= 0 && x < size && state.rigid[static_cast<size_t>(x)]; };
    const int lo = left ? leftX : a, hi = left ? a : rightX;
    std::vector<int> mapped(static_cast<size_t>(std::max(hi - lo + 1, 0)));
    // The map walks from the fixed stave edge toward the anchor. The edge keeps its x, each rigid
    // column advances the position by 1 and each free one by f, rounded per column, so the anchor
    // lands at about b.
    if (left) {
        double p = leftX;
        for (int x = leftX; x <= a; ++x) {
            mapped[static_cast<size_t>(x - lo)] = static_cast<int>(std::lround(p));
            p += rigidAt(x) ? 1 : f;
        }
    } else {
        double p = rightX;
        for (int x = rightX; x >= a; --x) {
            mapped[static_cast<size_t>(x - lo)] = static_cast<int>(std::lround(p));
            p -= rigidAt(x) ? 1 : f;
        }
    }
    // Columns outside the compressed span keep their x, so objects beyond the anchor do not move.
    auto m = [&](int x) { return x >= lo && x <= hi ? mapped[static_cast<size_t>(x - lo)] : x; };
    auto clamp16 = [](int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); };
    for (int s = sys.first; s <= sys.last; ++s) {
        Stave& stv = t[s];
        const std::vector<bool> page = PageTexts(score, s);
        for (int k = 1; k <= lastSlot(stv); ++k) {
            ScoreObject& o = stv.Objects[k];
            // Empty slots, immobile and continuation text pieces, and the slots PageTexts marks
            // for this stave stay where they are.
            if (o.Type == ObjectType::Nothing || immobileText(o) || continuationText(o)) continue;
            if (page[static_cast<size_t>(k)]) continue;
            // Dx is remapped from both of the line's ends before X changes, because it needs the
            // old X; swapping these two steps would measure from the moved start.
            if (o.Type == ObjectType::Line) o.line.Dx = clamp16(m(o.X + o.line.Dx) - m(o.X));
            o.X = clamp16(m(o.X));
        }
        ComputeExtent(score, s, metrics);
    }
    state.clear();
    hooks.markModified();
    return true;
}

// Width is half an em per byte of the text and height is one em, with the font's point Size
// converted to score units by unitsPerInch/72. Example: Size 12 at 360 units per inch gives an em
// of 60, so "abcd" measures 120 by 60.
TextSize ApproximateTextSize(const Score& score, int stave, int slot) {
    const Stave& st = score.staves[stave];
    const ScoreObject& o = st.Objects[slot];
    std::string text;
    int font = 0;
    if (o.Type == ObjectType::OldText) {
        font = o.oldText.FontNumber;
        text = o.oldText.Chars.str();
    } else {
        font = o.text.FontNumber;
        // The text pieces are joined starting from this slot, so the whole text is measured.
        text = JoinTextPieces(st, slot);
    }
    const double em = score.fonts[static_cast<size_t>(font)].Size * score.unitsPerInch() / 72.0;
    return {static_cast<int>(std::lround(em * 0.5 * static_cast<double>(text.size()))),
            static_cast<int>(std::lround(em))};
}

bool AlignSelection(Score& score, const std::vector<SelectedObject>& selection, bool horizontal,
                    UserDialogs& ui, LayoutHooks& hooks, const GlyphMetrics& metrics,
                    const TextMeasure& measure) {
    StaveTable& t = score.staves;
    struct Taking {
        int stave, slot, centre;
    };
    std::vector<Taking> taking;
    for (const SelectedObject& sel : selection) {
        // Out-of-range selections are skipped; stave 0 passes this check, and ComputeExtent below
        // runs only for staves from 1 upward.
        if (sel.stave < 0 || sel.stave > t.Nstaves()) continue;
        const Stave& st = t[sel.stave];
        if (sel.slot < 1 || sel.slot > lastSlot(st)) continue;
        const ScoreObject& o = st.Objects[sel.slot];
        if (o.Type == ObjectType::Nothing || continuationText(o)) continue;
        const bool text = o.Type == ObjectType::OldText || o.isTextPiece();
        // Drawobject kinds 2 and 3 are centred by their Size or Height; other draw objects align
        // by their X or Y.
        const bool box = o.Type == ObjectType::Drawobject && (o.shape.Kind == 2 || o.shape.Kind == 3);
        int centre;
        if (horizontal) {
            if (o.Type == ObjectType::Curve) continue;
            if (o.Type == ObjectType::Line)
                centre = o.X + o.line.Dx / 2;
            else if (o.Type == ObjectType::Hairpin)
                centre = o.X + o.hairpin.Dx / 2;
            else if (text)
                centre = o.X + measure(score, sel.stave, sel.slot).width / 2;
            else if (box)
                centre = o.X + o.shape.Size / 2;
            else
                centre = o.X;
        } else {
            // Only what stands free of the stave steps moves up or down; curves go by their points.
            if (!FreelyPlaced(o.Type) || o.Type == ObjectType::Curve) continue;
            if (o.Type == ObjectType::Line)
                centre = o.Y + o.line.Dy / 2;
            else if (text)
                centre = o.Y + measure(score, sel.stave, sel.slot).height / 2;
            else if (box)
                centre = o.Y + o.shape.Height / 2;
            else
                centre = o.Y;
        }
        taking.push_back({sel.stave, sel.slot, centre});
    }
    // Alignment needs at least two usable objects; otherwise the warning is shown and nothing is
    // saved.
    if (taking.size() < 2) {
        ui.show(MsgKind::Warning, std::string(MessageText(msg::TooFewToAlign)));
        return false;
    }
    double sum = 0;
    int first = t.Nstaves(), last = 0;
    for (const Taking& k : taking) {
        sum += k.centre;
        first = std::min(first, k.stave);
        last = std::max(last, k.stave);
    }
    // The target is the rounded mean of the centres, e.g. centres 100 and 141 give 121. Each
    // object moves by the target minus its own centre, so its shape and size stay as they were.
    const int mean = static_cast<int>(std::lround(sum / static_cast<double>(taking.size())));
    // Only the staves from the lowest to the highest selected one are saved, before any move.
    hooks.saveStaves(first, last);
    for (const Taking& k : taking) {
        ScoreObject& o = t[k.stave].Objects[k.slot];
        // X and Y are unaligned fields of a packed record: each is written by name, never
        // through a reference chosen between them.
        const int v = (horizontal ? o.X : o.Y) + mean - k.centre;
        // A move past the 16-bit range stops at its end.
        const int16_t moved = static_cast<int16_t>(std::clamp(v, -32768, 32767));
        if (horizontal)
            o.X = moved;
        else
            o.Y = moved;
    }
    for (int s = first; s <= last; ++s)
        if (s >= 1) ComputeExtent(score, s, metrics);
    hooks.markModified();
    return true;
}

} // namespace nv
