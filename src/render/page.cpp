/*
 * Lays out and draws the score one page at a time. LayoutPage stores chord layout and curve
 * extents for the page's staves. DrawPage clears the canvas and then works in a fixed order: each
 * stave's lines and furniture, then the braces of each run of consecutive staves, then every
 * object of those staves in slot order. DrawObject sends each object to the drawing routine for
 * its type. DrawWhiteShapes is a separate pass that redraws only the white shapes, so it masks
 * only what was drawn before it is called.
 */
#include "render/page.h"

#include <algorithm>

#include "model/score.h"
#include "render/barlines.h"
#include "render/chord_layout.h"
#include "render/clefs_signatures.h"
#include "render/geometry.h"
#include "render/lines_curves.h"
#include "render/notes.h"
#include "render/shapes.h"
#include "render/texts.h"

namespace nv::render {

// Page 0 selects every stave. Each stave's curve extents are stored right after that stave's
// layout, one stave at a time.
void LayoutPage(Score& score, int page) {
    for (int s = 1; s <= score.Nstaves(); ++s)
        if (page == 0 || score.staves[s].PageNum == page) {
            LayoutStave(score.staves, s);
            StoreCurveExtents(score, s);
        }
}

// Staves outside 1..Nstaves and indexes outside 1..min(Nobjec, kSlots - 1) draw nothing. This is
// the same cap the loops in DrawPage and DrawWhiteShapes use, so an Nobjec larger than the slot
// array never reaches past it. Any type without a case below also draws nothing.
void DrawObject(Canvas& canvas, const Score& score, int stave, int index, Colour c, bool xorMode) {
    if (stave < 1 || stave > score.Nstaves()) return;
    const Stave& st = score.staves[stave];
    if (index < 1 || index > std::min<int>(st.Nobjec, kSlots - 1)) return;
    switch (st.Objects[index].Type) {
    case ObjectType::Note:
        DrawNote(canvas, score, stave, index, c, xorMode);
        break;
    case ObjectType::Accidental:
        DrawAccidental(canvas, score, stave, index, c, xorMode);
        break;
    case ObjectType::Clef:
        DrawClef(canvas, score, stave, index, c, xorMode);
        break;
    case ObjectType::Keysig:
        DrawKeySignature(canvas, score, stave, index, c, xorMode);
        break;
    case ObjectType::Timesig:
    // A common-time sign goes through the same routine as a numeric time signature.
    case ObjectType::CommonTime:
        DrawTimeSignature(canvas, score, stave, index, c, xorMode);
        break;
    case ObjectType::Barline:
        DrawBarline(canvas, score, stave, index, c, xorMode);
        break;
    case ObjectType::OldText:
    case ObjectType::Text:
    case ObjectType::Headertext:
    case ObjectType::Footertext:
        DrawTextObject(canvas, score, stave, index, c, xorMode);
        break;
    case ObjectType::Line:
        DrawLineObject(canvas, score, stave, index, c, xorMode);
        break;
    case ObjectType::Curve:
        DrawCurve(canvas, score, stave, index, c, xorMode);
        break;
    case ObjectType::Tilde:
        DrawSymbolObject(canvas, score, stave, index, c, xorMode);
        break;
    // Objects of type Other are drawn as arpeggios.
    case ObjectType::Other:
        DrawArpeggio(canvas, score, stave, index, c, xorMode);
        break;
    case ObjectType::Hairpin:
        DrawHairpin(canvas, score, stave, index, c, xorMode);
        break;
    case ObjectType::Drawobject:
        DrawShape(canvas, score, stave, index, c, xorMode);
        break;
    default:
        break;
    }
}

namespace {

// The braces of each run of the page's staves.
void DrawPageBraces(Canvas& canvas, const Score& score, int page) {
    // A run is a block of consecutive stave numbers on the same page. For example, staves 2, 3 and
    // 4 on page 1 with stave 5 on page 2 give one DrawBraces call for 2..4. Setting s to e makes
    // the loop resume after the run. The braces are tagged with stave 0 and slot 0, unlike the
    // per-stave tags in DrawPage.
    for (int s = 1; s <= score.Nstaves(); ++s) {
        if (score.staves[s].PageNum != page) continue;
        canvas.beginObject(0, 0);
        int e = s;
        while (e < score.Nstaves() && score.staves[e + 1].PageNum == page) ++e;
        DrawBraces(canvas, score, s, e, Colour::Ink);
        s = e;
    }
}

} // namespace

// Order matters: every stave's lines and furniture come first, then braces, then objects, so
// objects paint over the stave lines. Each stave is begun with slot 0 and each object with its own
// slot, so every primitive falls under the stave and slot last passed to beginObject.
void DrawPage(Canvas& canvas, const Score& score, int page) {
    ClearPage(canvas, Colour::Paper);
    for (int s = 1; s <= score.Nstaves(); ++s) {
        const Stave& st = score.staves[s];
        if (st.PageNum != page) continue;
        canvas.beginObject(s, 0);
        DrawStaveLines(canvas, st, Colour::Ink);
        DrawStaveFurniture(canvas, score, s, Colour::Ink);
    }
    DrawPageBraces(canvas, score, page);
    for (int s = 1; s <= score.Nstaves(); ++s) {
        const Stave& st = score.staves[s];
        if (st.PageNum != page) continue;
        const int n = std::min<int>(st.Nobjec, kSlots - 1);
        for (int k = 1; k <= n; ++k) {
            canvas.beginObject(s, k);
            DrawObject(canvas, score, s, k, Colour::Ink, false);
        }
    }
}

// Ink is passed, not Paper, because DrawShape itself turns a white shape into paper or the erase
// colour. No beginObject is called here, so these primitives fall under whatever object was last
// begun.
void DrawWhiteShapes(Canvas& canvas, const Score& score, int page) {
    for (int s = 1; s <= score.Nstaves(); ++s) {
        const Stave& st = score.staves[s];
        if (st.PageNum != page) continue;
        const int n = std::min<int>(st.Nobjec, kSlots - 1);
        for (int k = 1; k <= n; ++k) {
            const ScoreObject& o = st.Objects[k];
            if (o.Type == ObjectType::Drawobject && o.shape.White != 0)
                DrawObject(canvas, score, s, k, Colour::Ink, false);
        }
    }
}

} // namespace nv::render
