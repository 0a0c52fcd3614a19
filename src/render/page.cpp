#include "render/page.h"

#include <algorithm>

#include "model/score.h"
#include "render/chord_layout.h"
#include "render/geometry.h"
#include "render/notes.h"

namespace nv::render {

void LayoutPage(Score& score, int page) {
    for (int s = 1; s <= score.Nstaves(); ++s)
        if (page == 0 || score.staves[s].PageNum == page) LayoutStave(score.staves, s);
}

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
    default:
        break;
    }
}

void DrawPage(Canvas& canvas, const Score& score, int page) {
    ClearPage(canvas, Colour::Paper);
    for (int s = 1; s <= score.Nstaves(); ++s) {
        const Stave& st = score.staves[s];
        if (st.PageNum != page) continue;
        DrawStaveLines(canvas, st, Colour::Ink);
    }
    for (int s = 1; s <= score.Nstaves(); ++s) {
        const Stave& st = score.staves[s];
        if (st.PageNum != page) continue;
        const int n = std::min<int>(st.Nobjec, kSlots - 1);
        for (int k = 1; k <= n; ++k) DrawObject(canvas, score, s, k, Colour::Ink, false);
    }
}

} // namespace nv::render
