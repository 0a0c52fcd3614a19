#include "layout/note_words.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

#include "layout/page_texts.h"
#include "model/credits.h"
#include "model/score.h"
#include "model/text.h"
#include "model/text_width.h"

namespace nv {

StaveWords WordsByNotes(const Score& score, int s) {
    StaveWords out;
    const Stave& st = score.staves[s];
    const int n = std::min<int>(st.Nobjec, kSlots - 1);
    std::vector<std::pair<int, int>> notes; // x, slot
    for (int k = 1; k <= n; ++k)
        if (st.Objects[k].isNote()) notes.emplace_back(int{st.Objects[k].X}, k);
    if (notes.empty()) return out;
    const double upi = score.unitsPerInch();
    const std::vector<bool> page = PageTexts(score, s);
    std::vector<int> hyphens;
    for (int k = 1; k <= n; ++k) {
        const ScoreObject& o = st.Objects[k];
        if (o.Type != ObjectType::Text || (o.text.TextFlags & (textflag::Immobile | textflag::Continuation)))
            continue;
        if (std::abs(o.Y - st.Ycoord) <= 20) continue; // on the stave: not sung
        if (page[static_cast<size_t>(k)]) continue;
        const std::string text = JoinTextPieces(st, k);
        const FontRecord& font = score.fonts[o.text.FontNumber];
        const bool below = o.Y > st.Ycoord;
        if (below && (text == "-" || text == "\x96")) {
            hyphens.push_back(k);
            continue;
        }
        const int drawn = DrawnTextWidth(font, text);
        const int estimated = EstimatedTextWidth(font, text, upi);
        for (const auto& [x, slot] : notes) {
            // A one-letter chord symbol starting at the head is nearly centred there too: it
            // counts as set from the head.
            const bool fromHead = !below && std::abs(x - o.X) <= 2;
            const bool centred =
                std::abs(x - (o.X + drawn / 2)) <= 2 || std::abs(x - (o.X + estimated / 2)) <= 2;
            if (!centred && !fromHead) continue;
            if (fromHead)
                out.words.push_back({k, slot, o.Y, x - o.X, o.X + drawn - x, false});
            else
                out.words.push_back({k, slot, o.Y, drawn / 2, drawn - drawn / 2, true});
            break;
        }
    }
    // A hyphen follows the syllable of its line whose note is the last before it and leads to the
    // next one. The imports set it after that note (past the syllable's end, or half way to the
    // next syllable), so a note must stand a little before it to count: where the syllables
    // crowd, the next note can come within a unit of the hyphen.
    for (int k : hyphens) {
        const ScoreObject& h = st.Objects[k];
        size_t before = SIZE_MAX, after = SIZE_MAX;
        auto noteX = [&](size_t i) { return int{st.Objects[out.words[i].noteSlot].X}; };
        for (size_t i = 0; i < out.words.size(); ++i) {
            if (std::abs(out.words[i].y - h.Y) > 2) continue;
            const int x = noteX(i);
            if (x + 2 <= h.X && (before == SIZE_MAX || x > noteX(before))) before = i;
            if (x + 2 > h.X && (after == SIZE_MAX || x < noteX(after))) after = i;
        }
        if (before != SIZE_MAX && after != SIZE_MAX)
            out.hyphens.push_back({k, before, after, DrawnTextWidth(score.fonts[h.text.FontNumber], "-")});
    }
    return out;
}

void CentreHyphens(Score& score, int stave, const StaveWords& words) {
    Stave& st = score.staves[stave];
    for (const LyricHyphen& h : words.hyphens) {
        const NoteWord& a = words.words[h.before];
        const NoteWord& b = words.words[h.after];
        const int from = st.Objects[a.slot].X + a.left + a.right;
        const int to = st.Objects[b.slot].X;
        if (to - from >= h.width + 4)
            st.Objects[h.slot].X =
                static_cast<int16_t>(std::clamp(from + (to - from - h.width) / 2, -32768, 32767));
    }
}

} // namespace nv
