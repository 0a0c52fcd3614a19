// The stave the largest-score benchmarks fill 10,000 times: 250 objects of the common kinds
// (beamed quavers, accidentals, barlines, texts, lines), laid out as a real stave would be.
#pragma once

#include <algorithm>
#include <cstdint>

#include "model/stave.h"

namespace nv::bench {

inline void FillLargestStave(Stave& st, int s) {
    st.Ycoord = 54;
    st.LeftX = 17;
    st.RightX = 955;
    st.Lines = 5;
    st.PageNum = static_cast<uint8_t>(std::min(255, 1 + s / 12));
    st.StaveIndex = static_cast<uint16_t>(s);
    for (int k = 1; k <= kMaxEditObjects; ++k) {
        ScoreObject& o = st.Objects[k];
        ClearObject(o);
        o.X = static_cast<int16_t>(20 + 3 * k);
        o.Y = 54;
        switch (k % 10) {
        case 0:
            o.Type = ObjectType::Barline;
            break;
        case 1:
            o.Type = ObjectType::Accidental;
            o.Data[1] = 1;
            break;
        case 2:
            o.Type = ObjectType::Text;
            o.text.FontNumber = 1;
            o.text.Piece.set("dolce");
            break;
        case 3:
            o.Type = ObjectType::Line;
            o.Data[0] = 30;
            o.Data[6] = o.Data[7] = 5;
            break;
        default: {
            o.Type = ObjectType::Note;
            o.Glyph = 4;
            NoteData& n = o.note;
            n.Duration = 4;
            n.Pitch = static_cast<int8_t>(k % 9 - 4);
            n.Stem = n.Pitch >= 0 ? 1 : 0;
            o.Y = static_cast<int16_t>(54 - 4 * n.Pitch);
            if (k % 10 == 5) n.BeamOn = static_cast<uint8_t>(k + 1);
            if (k % 10 == 6) n.BeamBack = static_cast<uint8_t>(k - 1);
            break;
        }
        }
    }
    st.Nobjec = kMaxEditObjects;
}

} // namespace nv::bench
