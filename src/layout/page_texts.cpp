#include "layout/page_texts.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "model/object.h"
#include "model/score.h"
#include "model/text.h"
#include "model/text_width.h"

namespace nv {

namespace {

constexpr int kStemReach = 28; // a stem's tip from its head
constexpr int kMargin = 4;
constexpr int kSpace = 8;

// The top of an object of the music and the x it spans; false for what is no music (texts, empty
// slots).
bool musicTop(const ScoreObject& o, int& x0, int& x1, int& top) {
    x0 = o.X - kMargin;
    x1 = o.X + 10 + kMargin;
    switch (o.Type) {
    case ObjectType::Nothing:
    case ObjectType::Text:
    case ObjectType::OldText:
    case ObjectType::Headertext:
    case ObjectType::Footertext:
    case ObjectType::Stavename:
        return false;
    case ObjectType::Note: {
        const int stem = o.note.Stem == 3 ? (o.note.Pitch >= 0 ? 1 : 0) : o.note.Stem;
        top = o.Y - (!o.note.Rest && stem == 0 ? kStemReach : 4);
        return true;
    }
    case ObjectType::Line: {
        const int dx = o.line.Dx, dy = o.line.Dy;
        x0 = std::min<int>(o.X, o.X + dx) - kMargin;
        x1 = std::max<int>(o.X, o.X + dx) + kMargin;
        top = std::min<int>(o.Y, o.Y + dy) - (o.line.LegDirection == 2 ? o.line.LegLength : 0);
        return true;
    }
    case ObjectType::Hairpin: {
        const int dx = o.hairpin.Dx;
        x0 = std::min<int>(o.X, o.X + dx) - kMargin;
        x1 = std::max<int>(o.X, o.X + dx) + kMargin;
        top = o.Y - std::abs(int{o.hairpin.HalfOpening});
        return true;
    }
    default:
        top = o.Y - 8;
        return true;
    }
}

} // namespace

std::vector<bool> PageTexts(const Score& score, int s) {
    std::vector<bool> page(kSlots, false);
    const StaveTable& staves = score.staves;
    if (s < 1 || s > staves.Nstaves() || staves.SystemOf(s).first != s) return page;
    const Stave& st = staves[s];
    // A page's first system: the score's first, or one whose page differs from the stave before.
    if (s > 1 && staves[s - 1].PageNum == st.PageNum) return page;
    const int n = std::min<int>(st.Nobjec, kSlots - 1);
    auto head = [&](int k) {
        const ScoreObject& o = st.Objects[k];
        return o.Type == ObjectType::Text && !(o.text.TextFlags & textflag::Continuation);
    };
    // The lowest first: a text stacked on a word of the music is decided after that word.
    std::vector<int> order;
    for (int k = 1; k <= n; ++k)
        if (head(k)) order.push_back(k);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return st.Objects[a].Y > st.Objects[b].Y; });
    for (int k : order) {
        const ScoreObject& o = st.Objects[k];
        if (o.text.TextFlags & textflag::Immobile) continue;
        if (o.Y >= st.Ycoord - kPageTextHeight) continue;
        const FontRecord& font = score.fonts[o.text.FontNumber];
        const int left = o.X, right = o.X + DrawnTextWidth(font, JoinTextPieces(st, k));
        const int bottom = o.Y + static_cast<int>(DrawnTextEm(font) * 0.8);
        bool over = true;
        for (int j = 1; j <= n && over; ++j) {
            int x0, x1, top;
            if (j == k || !musicTop(st.Objects[j], x0, x1, top)) continue;
            // Music reaching to within a space under it: the text is set over that music (a
            // chord symbol over an ornament), not clear above it as the page's words are.
            if (x1 >= left && x0 <= right && top < bottom + kSpace) over = false;
            // A word set from the head of a high note, just over it, is that note's chord symbol.
            if (st.Objects[j].isNote() && std::abs(st.Objects[j].X - o.X) <= 2 && top - bottom < 3 * kSpace)
                over = false;
        }
        // Annotations written at one place stand one over the other from the music up: a text
        // in the face of a word of the music under it, starting where that word starts, a line or
        // so above it, is the music's too, however high the stack reaches. (A title centred over
        // a note is in a face of its own.)
        for (int j : order) {
            if (!over) break;
            const ScoreObject& under = st.Objects[j];
            if (j == k || page[static_cast<size_t>(j)] || under.Y <= o.Y ||
                under.text.FontNumber != o.text.FontNumber)
                continue;
            if (std::abs(under.X - o.X) <= 2 && under.Y - o.Y <= 2 * DrawnTextEm(font)) over = false;
        }
        page[static_cast<size_t>(k)] = over;
    }
    return page;
}

int RoomUnderPageTexts(const Score& score, int s) {
    const std::vector<bool> page = PageTexts(score, s);
    const Stave& st = score.staves[s];
    const int n = std::min<int>(st.Nobjec, kSlots - 1);
    int room = 0;
    for (int k = 1; k <= n; ++k) {
        if (!page[static_cast<size_t>(k)]) continue;
        const ScoreObject& p = st.Objects[k];
        const int bottom = p.Y + static_cast<int>(DrawnTextEm(score.fonts[p.text.FontNumber]) * 0.8);
        for (int j = 1; j <= n; ++j) {
            const ScoreObject& o = st.Objects[j];
            if (page[static_cast<size_t>(j)] || o.Type != ObjectType::Text ||
                (o.text.TextFlags & (textflag::Continuation | textflag::Immobile)))
                continue;
            // The music's words stand under the page's, not on them, beside them or over them (a
            // stack of annotations reaching up past the title).
            room = std::max(room, bottom + kMargin - o.Y);
        }
    }
    return room;
}

bool IsPageText(const Score& score, int stave, int slot) {
    return slot >= 0 && slot < kSlots && PageTexts(score, stave)[static_cast<size_t>(slot)];
}

} // namespace nv
