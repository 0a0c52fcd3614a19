#include "layout/dynamics_place.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "layout/page_texts.h"
#include "layout/words_place.h"
#include "model/glyph_codes.h"
#include "model/object.h"
#include "model/score.h"
#include "model/text.h"
#include "model/text_width.h"

namespace nv {

namespace {

constexpr int kSpace = 8;      // one stave space
constexpr int kStemReach = 28; // a stem's tip from its head: three and a half spaces
constexpr int kClear = 4;      // the least room between a mark and the notes it stands by

int lastSlot(const Stave& st) {
    return std::min<int>(st.Nobjec, kSlots - 1);
}

int accidentalGlyph(const AccidentalData& a) {
    const bool small = a.Small != 0;
    switch (a.Kind) {
    case -2:
        return glyph::k2FLAT;
    case -1:
        return small ? glyph::kTINYFLAT : glyph::kFLAT;
    case 1:
        return small ? glyph::kTINYSHAR : glyph::kSHARP;
    case 2:
        return glyph::k2SHARP;
    default:
        return small ? glyph::kTINYNATU : glyph::kNATURAL;
    }
}

// How far the notes between x0 and x1 reach up and down (heads, stems, the beams at their tips,
// rests and the accidentals before the heads), with the stave's own lines.
struct Reach {
    int top;
    int bottom;
};
Reach notesReach(const Stave& st, int x0, int x1, const GlyphMetrics& metrics) {
    Reach r{st.Ycoord - 2 * kSpace, st.Ycoord + 2 * kSpace};
    for (int k = 1; k <= lastSlot(st); ++k) {
        const ScoreObject& o = st.Objects[k];
        if (o.Type == ObjectType::Note && o.note.Rest) {
            if (o.X + 6 < x0 || o.X - 6 > x1) continue;
            // A crotchet or shorter rest stands a space and a half either side of its point.
            const int half = o.note.Duration >= 3 ? 12 : kSpace / 2;
            r.top = std::min(r.top, o.Y - half);
            r.bottom = std::max(r.bottom, o.Y + half);
            continue;
        }
        if (o.Type == ObjectType::Accidental) {
            // Drawn a little left of its point, about a head wide.
            if (o.X + 2 < x0 || o.X - 10 > x1) continue;
            const GlyphMetrics::Box b = metrics.glyphBox(accidentalGlyph(o.accidental), st.isSmall());
            r.top = std::min(r.top, o.Y + b.top);
            r.bottom = std::max(r.bottom, o.Y + b.bottom);
            continue;
        }
        if (o.Type != ObjectType::Note || o.X + 6 < x0 || o.X - 6 > x1) continue;
        int top = o.Y - kSpace / 2, bottom = o.Y + kSpace / 2;
        if (o.note.Duration > 0) {
            const int stem = o.note.Stem == 3 ? (o.note.Pitch >= 0 ? 1 : 0) : o.note.Stem;
            if (stem == 0) top = o.Y - kStemReach;
            if (stem == 1) bottom = o.Y + kStemReach;
        }
        r.top = std::min(r.top, top);
        r.bottom = std::max(r.bottom, bottom);
    }
    return r;
}

// A dynamic: its own kind, or a sign showing a dynamic's glyph once (as the MusicXML import stores
// them).
bool isDynamic(const ScoreObject& o) {
    if (o.Type == ObjectType::Dynamic) return o.Glyph != kNoGlyph;
    if (o.Type != ObjectType::Tilde || o.tilde.Repeats != 0) return false;
    return (o.Glyph >= glyph::kPP && o.Glyph <= glyph::kFZ) || o.Glyph == glyph::kPPP ||
           o.Glyph == glyph::kFFF;
}

bool isWordText(const ScoreObject& o) {
    return o.Type == ObjectType::Text && !(o.text.TextFlags & (textflag::Continuation | textflag::Immobile));
}

// The words of the music set over a stave (chord symbols, tempo words), as drawn; not the page's.
struct WordBox {
    int left, top, right, bottom;
};
std::vector<WordBox> wordsAbove(const Score& score, int s) {
    const Stave& st = score.staves[s];
    const std::vector<bool> page = PageTexts(score, s);
    std::vector<WordBox> out;
    for (int k = 1; k <= lastSlot(st); ++k) {
        const ScoreObject& o = st.Objects[k];
        if (!isWordText(o) || page[static_cast<size_t>(k)] || o.Y >= st.Ycoord) continue;
        const FontRecord& font = score.fonts[o.text.FontNumber];
        const std::string text = JoinTextPieces(st, k);
        // From the line's top (a mark over the words keeps clear of their accents too) to the
        // lowest letter's ink.
        out.push_back(
            {o.X, o.Y, o.X + DrawnTextWidth(font, text), o.Y + TextInkBelowLineTop(font, text).bottom});
    }
    return out;
}

// The signs set over a stave's notes (ornaments, fermatas, the digits of tuplet numbers), as drawn.
std::vector<WordBox> signsAbove(const Score& score, int s, const GlyphMetrics& metrics) {
    const Stave& st = score.staves[s];
    const bool small = st.isSmall();
    std::vector<WordBox> out;
    for (int k = 1; k <= lastSlot(st); ++k) {
        const ScoreObject& o = st.Objects[k];
        // A sign is a symbol, or a glyph shown once that is no dynamic (as the imports store them).
        const bool sign =
            o.Type == ObjectType::Symbol || (o.Type == ObjectType::Tilde && o.tilde.Repeats == 0);
        if (!sign || isDynamic(o) || o.Glyph == kNoGlyph || o.Y >= st.Ycoord) continue;
        const GlyphMetrics::Box box = metrics.glyphBox(o.Glyph, small);
        const int right = o.X + metrics.inkRight(o.Glyph, small);
        out.push_back({right - std::max(0, metrics.glyphWidth(o.Glyph, small)), o.Y + box.top, right,
                       o.Y + box.bottom});
    }
    return out;
}

// The words sung under a stave, as drawn: single words below it, not brackets (which stand about
// a mark, as "(" and ")" about a hairpin).
std::vector<WordBox> wordsUnder(const Score& score, int s) {
    const Stave& st = score.staves[s];
    const std::vector<bool> page = PageTexts(score, s);
    std::vector<WordBox> out;
    for (int k = 1; k <= lastSlot(st); ++k) {
        const ScoreObject& o = st.Objects[k];
        if (!isWordText(o) || page[static_cast<size_t>(k)] || o.Y <= st.Ycoord + 2 * kSpace) continue;
        const std::string text = JoinTextPieces(st, k);
        if (text.find_first_not_of(" ()[]") == std::string::npos || text.find(' ') != std::string::npos)
            continue;
        const FontRecord& font = score.fonts[o.text.FontNumber];
        const TextInk ink = TextInkBelowLineTop(font, text);
        out.push_back({o.X, o.Y + ink.top, o.X + DrawnTextWidth(font, text), o.Y + ink.bottom});
    }
    return out;
}

} // namespace

bool HasWordsUnder(const Score& score, int s) {
    const Stave& st = score.staves[s];
    std::map<int, int> atHeight;
    const std::vector<bool> page = PageTexts(score, s);
    for (int k = 1; k <= lastSlot(st); ++k) {
        const ScoreObject& o = st.Objects[k];
        if (isWordText(o) && !page[static_cast<size_t>(k)] && o.Y > st.Ycoord + 2 * kSpace &&
            ++atHeight[o.Y] >= 3)
            return true;
    }
    return false;
}

int PlaceDynamics(Score& score, int first, int last, const GlyphMetrics& metrics) {
    int moved = 0;
    for (int s = std::max(first, 1); s <= std::min(last, score.Nstaves()); ++s) {
        Stave& st = score.staves[s];
        const bool small = st.isSmall();
        const bool verses = HasWordsUnder(score, s);
        // Over the stave a mark keeps clear of the words set there (chord symbols, tempo words) and
        // of the signs over the notes (a turn, a fermata, a tuplet's number).
        std::vector<WordBox> above = wordsAbove(score, s);
        const std::vector<WordBox> signs = signsAbove(score, s, metrics);
        above.insert(above.end(), signs.begin(), signs.end());
        const std::vector<WordBox> under = wordsUnder(score, s);
        for (int k = 1; k <= lastSlot(st); ++k) {
            ScoreObject& o = st.Objects[k];
            int x0, x1, up, down; // the mark's ink about its point
            bool sung = verses;
            if (isDynamic(o)) {
                const GlyphMetrics::Box box = metrics.glyphBox(o.Glyph, small);
                const int right = metrics.inkRight(o.Glyph, small);
                x0 = o.X + right - std::max(0, metrics.glyphWidth(o.Glyph, small));
                x1 = o.X + right;
                up = box.top;
                down = box.bottom;
            } else if (o.Type == ObjectType::Hairpin) {
                const int spread = std::abs(int{o.hairpin.HalfOpening}) + o.hairpin.Width;
                x0 = std::min<int>(o.X, o.X + o.hairpin.Dx);
                x1 = std::max<int>(o.X, o.X + o.hairpin.Dx);
                up = -spread;
                down = spread;
            } else {
                continue;
            }
            // Under the stave, a mark whose ink meets a sung word's (a verse of one or two words
            // is no line of them) is read as a voice's: it goes above too.
            if (!sung && o.Y > st.Ycoord)
                for (const WordBox& w : under)
                    if (w.right > x0 && w.left < x1 && w.bottom > o.Y + up && w.top < o.Y + down) sung = true;
            if (o.Type == ObjectType::Hairpin && !sung) continue;
            const Reach r = notesReach(st, x0, x1, metrics);
            int y = o.Y;
            if (o.Y > st.Ycoord) {
                if (sung)
                    y = std::min(st.Ycoord - 3 * kSpace, r.top - kClear) - down; // above, clear of the notes
                else if (o.Y + up < r.bottom + kClear)
                    y = r.bottom + kClear - up;
                // Between two staves of a system it stays clear of the stave below, or where it was.
                if (!sung && s < score.Nstaves() && st.JoinNext) {
                    const int limit = score.staves[s + 1].Ycoord - 2 * kSpace - kClear - down;
                    if (y > limit) y = std::max<int>(o.Y, limit);
                }
            } else if (o.Y + down > r.top - kClear) {
                y = r.top - kClear - down;
            }
            // Over the stave it goes above the words and signs in its way.
            for (int pass = 0; pass < 8 && y < st.Ycoord; ++pass) {
                bool clear = true;
                for (const WordBox& w : above)
                    if (w.right >= x0 - 2 && w.left <= x1 + 2 && w.bottom + kClear / 2 > y + up &&
                        w.top - kClear / 2 < y + down) {
                        y = w.top - kClear - down;
                        clear = false;
                    }
                if (clear) break;
            }
            if (y != o.Y) {
                o.Y = static_cast<int16_t>(std::clamp(y, -32000, 32000));
                ++moved;
            }
        }
    }
    return moved;
}

} // namespace nv
