#include "layout/words_place.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "layout/page_texts.h"
#include "model/glyph_codes.h"
#include "model/object.h"
#include "model/score.h"
#include "model/text.h"
#include "model/text_width.h"

namespace nv {

namespace {

constexpr int kStemReach = 28;   // a stem's tip from its head: three and a half spaces
constexpr int kBeam = 4;         // a beam's thickness, with a little to spare
constexpr int kClearOfMusic = 3; // room left between a text's ink and the music's
constexpr int kClearOfWords = 4; // and between the ink of two texts: half a space

int lastSlot(const Stave& st) {
    return std::min<int>(st.Nobjec, kSlots - 1);
}

// Ink relative to the stave's centre line as the page draws it.
struct Box {
    int x0, x1, y0, y1;
    bool words;        // a text: the room kept from it is the room between words
    bool mark = false; // a dynamic or a hairpin
};

// Whether two pieces of ink come within `clear` of each other up or down where they overlap
// across; across, a text's width is its letters' advance, which a bold face or an italic's
// overhang passes by a unit or two.
bool meets(const Box& a, const Box& b, int clear) {
    constexpr int kAcross = 2;
    return a.x0 < b.x1 + kAcross && b.x0 < a.x1 + kAcross && a.y0 < b.y1 + clear && b.y0 < a.y1 + clear;
}

// A text of the stave that may move: where it is and how its ink stands about its top.
struct Word {
    int slot;
    int top;     // its line's top, relative to the centre line as drawn
    int x0, x1;  // its ink across
    TextInk ink; // its ink down from the line's top
    bool above;
    Box box() const { return {x0, x1, top + ink.top, top + ink.bottom, true}; }
};

bool isBracket(const std::string& s) {
    return s.find_first_not_of(" ()[]") == std::string::npos;
}

} // namespace

TextInk TextInkBelowLineTop(const FontRecord& font, std::string_view s) {
    const double em = DrawnTextEm(font);
    // Where the letters' ink starts under the line's top and ends, in ems of a text face: the
    // ascent is about 0.9 em, capitals and figures 0.7 em tall, small letters 0.45, descenders
    // 0.22 em below the baseline.
    double top = 0.9, bottom = 0.0;
    for (unsigned char c : s) {
        if (c == ' ') continue;
        double t = 0.44, b = 0.9;
        if (std::isupper(c) || std::isdigit(c) || std::strchr("bdfhklt!?'\"/()[]{}|&%$#@", c) || c == 0x1B ||
            c == 0x1C || c == 0x1D)
            t = 0.19;
        // Windows-1252: accented capitals from 0xC0 to 0xDE (less the multiplication sign and
        // the sharp s, which is as tall as a "b"), accented small letters from 0xE0 (less the
        // division sign).
        if (c == 0xDF)
            t = 0.19;
        else if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || c == 0x8A || c == 0x8E || c == 0x9F)
            t = 0.05; // accented capitals
        else if ((c >= 0xE0 && c != 0xF7) || c == 0x9A || c == 0x9E)
            t = std::min(t, 0.2); // accented small letters
        if (std::strchr("gjpqy,;()[]{}|", c) || c == 0xE7 || c == 0xC7 || c == 0xFF || c == 0xFD) b = 1.12;
        top = std::min(top, t);
        bottom = std::max(bottom, b);
    }
    if (bottom <= 0) bottom = 0.9; // only spaces: the line's text height
    return {static_cast<int>(std::floor(top * em)), static_cast<int>(std::ceil(bottom * em))};
}

int PlaceWords(Score& score, int first, int last, const GlyphMetrics& m) {
    int moved = 0;
    for (int s = std::max(first, 1); s <= std::min(last, score.Nstaves()); ++s) {
        Stave& st = score.staves[s];
        const bool small = st.isSmall();
        const int centre = st.Ycoord;
        // A small stave draws its objects' heights at 5/8 about its centre line.
        auto rel = [&](int y) { return small ? (y - centre) * 5 / 8 : y - centre; };
        const GlyphMetrics::Box body = m.staveBody(small);
        const int n = lastSlot(st);
        std::vector<Box> ink;
        ink.push_back({st.LeftX, st.RightX, body.top, body.bottom, false});
        auto glyphInk = [&](const ScoreObject& o, bool mark = false) {
            if (o.Glyph == kNoGlyph) return;
            const GlyphMetrics::Box b = m.glyphBox(o.Glyph, small);
            const int w = std::max(0, m.glyphWidth(o.Glyph, small));
            const int r = m.inkRight(o.Glyph, small);
            ink.push_back({o.X + r - w, o.X + r, rel(o.Y) + b.top, rel(o.Y) + b.bottom, false, mark});
        };
        const int stem = small ? kStemReach * 5 / 8 : kStemReach;
        for (int k = 1; k <= n; ++k) {
            const ScoreObject& o = st.Objects[k];
            switch (o.Type) {
            case ObjectType::Note: {
                if (o.note.Rest) {
                    glyphInk(o);
                    ink.push_back({o.X - 5, o.X + 5, rel(o.Y) - 12, rel(o.Y) + 12, false});
                    break;
                }
                const int y = rel(o.Y);
                const int dots = std::min<int>(o.note.Dots, 3);
                ink.push_back({o.X - 6, o.X + 6 + (dots ? 4 + 5 * dots : 0), y - 5, y + 5, false});
                const int stemCode = o.note.Stem;
                const int dir = stemCode == 3 ? (o.note.Pitch >= 0 ? 1 : 0) : stemCode;
                if (dir > 1 || o.note.Duration < 2) break;
                const int tip = dir == 0 ? y - stem : y + stem;
                const int sx = dir == 0 ? o.X + 5 : o.X - 5;
                const bool beamed = o.note.BeamOn || o.note.BeamBack || o.note.BeamOnUp ||
                                    o.note.BeamOnDown || o.note.BeamBackUp || o.note.BeamBackDown;
                ink.push_back({sx - 1, sx + 1 + (o.note.Duration >= 4 && !beamed ? 8 : 0), std::min(y, tip),
                               std::max(y, tip), false});
                const int on = o.note.BeamOn;
                if (on >= 1 && on <= n && st.Objects[on].isNote()) {
                    const ScoreObject& p = st.Objects[on];
                    const int ptip = dir == 0 ? rel(p.Y) - stem : rel(p.Y) + stem;
                    const int far = dir == 0 ? std::min(tip, ptip) - kBeam : std::max(tip, ptip) + kBeam;
                    ink.push_back({std::min<int>(o.X, p.X) - 6, std::max<int>(o.X, p.X) + 6,
                                   std::min(tip, far), std::max({tip, ptip, far}), false});
                }
                break;
            }
            case ObjectType::Barline:
                ink.push_back({o.X - 2, o.X + 2, body.top, body.bottom, false});
                break;
            case ObjectType::Clef:
            case ObjectType::Accidental:
            case ObjectType::CommonTime:
            case ObjectType::Symbol:
                glyphInk(o);
                break;
            case ObjectType::Dynamic:
                glyphInk(o, true);
                break;
            case ObjectType::Tilde:
                if (o.tilde.Repeats > 0) {
                    const GlyphMetrics::Box b = m.glyphBox(o.Glyph, small);
                    ink.push_back({o.X, o.X + o.tilde.Repeats * o.tilde.StepX + 10, rel(o.Y) + b.top,
                                   rel(o.Y) + b.bottom, false});
                } else {
                    glyphInk(o, glyph::DynamicOfGlyph(o.Glyph) != nullptr);
                }
                break;
            case ObjectType::Hairpin: {
                const int r = std::abs(int{o.hairpin.HalfOpening}) + o.hairpin.Width;
                const int x1 = o.X + o.hairpin.Dx;
                ink.push_back({std::min<int>(o.X, x1), std::max<int>(o.X, x1), rel(o.Y) - r, rel(o.Y) + r,
                               false, true});
                break;
            }
            default:
                break;
            }
        }
        // The texts: those of the verses (single words under the stave with another word or a
        // hyphen of their line beside them) and those on the stave stay and are kept clear of; the
        // others move. The page's texts (title, composer) stay where they are.
        const std::vector<bool> page = PageTexts(score, s);
        std::vector<Word> words;
        std::vector<Word> fixed;
        std::vector<Word> pageWords;
        // The number of a metronome mark (the first text starting within 60 units after the
        // crotchet-equals sign, at its height) is read by playback where it stands: it stays.
        std::vector<bool> metronomeNumbers(kSlots, false);
        for (int j = 1; j <= n; ++j) {
            const ScoreObject& sign = st.Objects[j];
            if (sign.Glyph != glyph::kCROTEQAL || sign.Type == ObjectType::Text) continue;
            int best = 0;
            for (int k = 1; k <= n; ++k) {
                const ScoreObject& t = st.Objects[k];
                if (t.Type == ObjectType::Text && t.X >= sign.X && t.X <= sign.X + 60 &&
                    std::abs(t.Y - sign.Y) <= 20 && (!best || t.X < st.Objects[best].X))
                    best = k;
            }
            if (best) metronomeNumbers[static_cast<size_t>(best)] = true;
        }
        std::map<int, int> singleAt; // single words and hyphens under the stave, by their line's top
        for (int k = 1; k <= n; ++k) {
            const ScoreObject& o = st.Objects[k];
            if (o.Type != ObjectType::Text || (o.text.TextFlags & textflag::Continuation)) continue;
            const std::string text = JoinTextPieces(st, k);
            if (rel(o.Y) > body.bottom && !text.empty() && text.find(' ') == std::string::npos)
                ++singleAt[rel(o.Y)];
        }
        auto sung = [&](int top) {
            int count = 0;
            for (auto it = singleAt.lower_bound(top - 2); it != singleAt.end() && it->first <= top + 2; ++it)
                count += it->second;
            return count >= 2;
        };
        for (int k = 1; k <= n; ++k) {
            const ScoreObject& o = st.Objects[k];
            if (o.Type != ObjectType::Text || (o.text.TextFlags & textflag::Continuation)) continue;
            const std::string text = JoinTextPieces(st, k);
            if (text.find_first_not_of(' ') == std::string::npos) continue;
            const FontRecord& font = score.fonts[o.text.FontNumber];
            const bool boxed = o.text.TextFlags & textflag::Boxed;
            Word w{k,
                   boxed ? o.Y - centre : rel(o.Y),
                   o.X,
                   o.X + DrawnTextWidth(font, text),
                   TextInkBelowLineTop(font, text),
                   false};
            if (boxed) {
                // The frame about the letters.
                w.x0 -= 3;
                w.x1 += 3;
                w.ink = {w.ink.top - 3, w.ink.bottom + 3};
            }
            const int middle = w.top + (w.ink.top + w.ink.bottom) / 2;
            const bool metronome = metronomeNumbers[static_cast<size_t>(k)];
            const bool movable =
                !(o.text.TextFlags & textflag::Immobile) && !page[static_cast<size_t>(k)] && !metronome;
            const bool lyric = middle > body.bottom && text.find(' ') == std::string::npos && sung(w.top) &&
                               !isBracket(text);
            if (page[static_cast<size_t>(k)]) {
                pageWords.push_back(w);
                continue;
            }
            if (!movable || lyric || (middle >= body.top && middle <= body.bottom)) {
                fixed.push_back(w);
                continue;
            }
            w.above = middle < body.top;
            words.push_back(w);
        }
        for (const Word& w : fixed) ink.push_back(w.box());
        size_t base = ink.size(); // the ink placed so far; the page's words are added for one word at a time
        // Over the stave the later texts are placed first, nearest the stave, and the earlier ones
        // go over them; under it the earlier ones first, nearest the stave.
        std::stable_sort(words.begin(), words.end(), [](const Word& a, const Word& b) {
            if (a.above != b.above) return a.above;
            return a.above ? a.slot > b.slot : a.slot < b.slot;
        });
        for (Word& w : words) {
            // A bracket about a mark ("(" and ")" either side of a hairpin) stands beside it: it
            // goes off the mark's end sideways.
            const std::string text = JoinTextPieces(st, w.slot);
            if (isBracket(text)) {
                const size_t open = text.find_first_of("(["), close = text.find_first_of(")]");
                int dx = 0;
                for (const Box& b : ink)
                    if (b.mark && meets(w.box(), b, 0)) {
                        if (open != std::string::npos && close == std::string::npos)
                            dx = std::min(dx, b.x0 - 2 - w.x1);
                        else if (close != std::string::npos && open == std::string::npos)
                            dx = std::max(dx, b.x1 + 2 - w.x0);
                    }
                if (dx != 0) {
                    w.x0 += dx;
                    w.x1 += dx;
                    ScoreObject& head = st.Objects[w.slot];
                    head.X = static_cast<int16_t>(std::clamp(head.X + dx, -32000, 32000));
                    ++moved;
                }
            }
            const int was = w.top;
            // A word stacking on the words written at its place, or meeting only the page's words
            // (title, composer), stacks or stays through those: the room under them is made by
            // taking the music down. One that moves for the music or for other words goes over
            // them too, as a page that cannot take that room keeps it clear of them.
            if (std::any_of(ink.begin(), ink.end(), [&](const Box& b) {
                    return meets(w.box(), b, b.words ? kClearOfWords : kClearOfMusic) &&
                           (!b.words || std::abs(b.x0 - w.x0) > 2);
                }))
                for (const Word& p : pageWords) ink.push_back(p.box());
            for (int pass = 0; pass < 64; ++pass) {
                bool clear = true;
                for (const Box& b : ink) {
                    const Box mine = w.box();
                    const int gap = b.words ? kClearOfWords : kClearOfMusic;
                    if (!meets(mine, b, gap)) continue;
                    clear = false;
                    if (w.above)
                        w.top = b.y0 - gap - w.ink.bottom;
                    else
                        w.top = b.y1 + gap - w.ink.top;
                }
                if (clear) break;
            }
            if (ink.size() > base) ink.resize(base); // the page's words, if they were added
            ink.push_back(w.box());
            base = ink.size();
            if (w.top == was) continue;
            // Back to the stave's own heights (a small stave's are 8/5 of the drawn ones), rounded
            // away from what it was moved off.
            const ScoreObject& head = st.Objects[w.slot];
            const bool boxed = head.text.TextFlags & textflag::Boxed;
            int dy = w.top - was;
            if (small && !boxed) dy = dy >= 0 ? (dy * 8 + 4) / 5 : -((-dy * 8 + 4) / 5);
            for (int j : TextPieceSlots(st, w.slot)) {
                ScoreObject& piece = st.Objects[j];
                piece.Y = static_cast<int16_t>(std::clamp(piece.Y + dy, -32000, 32000));
            }
            ++moved;
        }
    }
    return moved;
}

} // namespace nv
