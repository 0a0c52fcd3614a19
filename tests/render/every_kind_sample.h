// The sample resources/samples/every-kind.nvl: the score that uses every object kind, neatened
// as the editor's "Neaten whole score" does it with the music font's own measures.
#pragma once

#include <algorithm>
#include <memory>

#include "layout/edit_hooks.h"
#include "layout/neaten.h"
#include "model/score.h"
#include "model/text.h"
#include "model/user_dialogs.h"
#include "render/every_kind.h"
#include "render/glyph_metrics.h"

namespace nv::test {

inline std::unique_ptr<Score> EveryKindSample() {
    auto score = EveryKindScore();
    RecordingDialogs ui;
    LayoutHooks hooks;
    neatennotes(*score, NeatenWholeScore, false, 1, 1, NeatenSettings{}, ui, hooks, render::MusicMetrics());
    // The title has room of its own over the first system: the music goes down under it, clear
    // of its letters, and the title stays at the top of the page.
    constexpr int kTitleRoom = 24;
    StaveTable& t = score->staves;
    for (int s = 1; s <= t.Nstaves(); ++s) t.MoveStave(s, kTitleRoom);
    Stave& top = t[1];
    for (int k = 1; k <= top.Nobjec; ++k) {
        ScoreObject& o = top.Objects[k];
        if (o.isTextPiece() && JoinTextPieces(top, k) == "Every kind") {
            o.Y = static_cast<int16_t>(o.Y - kTitleRoom);
            top.MinY = std::min<int>(top.MinY, o.Y);
        }
    }
    return score;
}

} // namespace nv::test
