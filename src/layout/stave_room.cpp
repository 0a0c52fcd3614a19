#include "layout/stave_room.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "model/glyph_codes.h"
#include "model/object.h"
#include "model/score.h"
#include "model/text.h"
#include "model/text_width.h"

namespace nv {

namespace {

constexpr int kColumn = 2;     // the width of one column of the outline, in units
constexpr int kStemReach = 28; // a stem's tip from its head: three and a half spaces
constexpr int kBeam = 4;       // a beam's thickness, with a little to spare

int lastSlot(const Stave& st) {
    return std::min<int>(st.Nobjec, kSlots - 1);
}

// The outline of a stave's ink seen from above or below, column by column across the page: in
// each column the highest (or lowest) y any ink reaches, relative to the stave's centre line,
// once for the words and marks alone and once for all the ink.
class Outline {
public:
    Outline(int left, int right, bool below) : m_left(left), m_below(below) {
        const size_t n = static_cast<size_t>(std::max(1, (right - left) / kColumn + 1));
        const int none = below ? INT_MIN : INT_MAX;
        m_words.assign(n, none);
        m_all.assign(n, none);
        m_music.assign(n, none);
    }

    // Ink from x0 to x1 reaching from y0 to y1 (relative to the centre line).
    void add(int x0, int x1, int y0, int y1, bool words) {
        if (x1 < x0) std::swap(x0, x1);
        if (y1 < y0) std::swap(y0, y1);
        const int y = m_below ? y1 : y0;
        const size_t n = m_all.size();
        const int a = std::max(0, (x0 - m_left) / kColumn);
        const int b = std::min(static_cast<int>(n) - 1, (x1 - m_left) / kColumn);
        for (int i = a; i <= b; ++i) {
            const auto c = static_cast<size_t>(i);
            m_all[c] = m_below ? std::max(m_all[c], y) : std::min(m_all[c], y);
            std::vector<int>& v = words ? m_words : m_music;
            v[c] = m_below ? std::max(v[c], y) : std::min(v[c], y);
        }
    }

    bool has(const std::vector<int>& v, size_t i) const { return v[i] != (m_below ? INT_MIN : INT_MAX); }
    size_t column(int x) const {
        return static_cast<size_t>(std::clamp((x - m_left) / kColumn, 0, static_cast<int>(m_all.size()) - 1));
    }

    std::vector<int> m_words, m_all, m_music; // m_music: all but the words and marks

private:
    int m_left;
    bool m_below;
};

bool isDynamicSign(const ScoreObject& o) {
    if (o.Type == ObjectType::Dynamic) return true;
    return o.Type == ObjectType::Tilde && o.tilde.Repeats == 0 && glyph::DynamicOfGlyph(o.Glyph);
}

// Everything of stave `s` that reaches above (below = false) or below its centre line, the
// stave's own lines included.
void outlineOf(const Score& score, int s, const GlyphMetrics& m, Outline& out) {
    const Stave& st = score.staves[s];
    const bool small = st.isSmall();
    const int centre = st.Ycoord;
    // A small stave draws its objects' heights at 5/8 about its centre line.
    auto rel = [&](int y) { return small ? (y - centre) * 5 / 8 : y - centre; };
    const GlyphMetrics::Box body = m.staveBody(small);
    out.add(st.LeftX, st.RightX, body.top, body.bottom, false);
    auto glyph = [&](const ScoreObject& o, int x0, int x1, bool words) {
        if (o.Glyph == kNoGlyph) return;
        const GlyphMetrics::Box b = m.glyphBox(o.Glyph, small);
        if (x0 == x1) {
            const int w = std::max(0, m.glyphWidth(o.Glyph, small));
            const int r = m.inkRight(o.Glyph, small);
            x0 = o.X + r - w;
            x1 = o.X + r;
        }
        out.add(x0, x1, rel(o.Y) + b.top, rel(o.Y) + b.bottom, words);
    };
    const int stem = small ? kStemReach * 5 / 8 : kStemReach;
    const int n = lastSlot(st);
    for (int k = 1; k <= n; ++k) {
        const ScoreObject& o = st.Objects[k];
        switch (o.Type) {
        case ObjectType::Note: {
            const NoteData& nd = o.note;
            if (nd.Rest) {
                glyph(o, o.X - 5, o.X + 5, false);
                break;
            }
            const int y = rel(o.Y);
            const int dots = std::min<int>(nd.Dots, 3);
            out.add(o.X - 6, o.X + 6 + (dots ? 4 + 5 * dots : 0), y - 5, y + 5, false);
            const int dir = nd.Stem == 3 ? (nd.Pitch >= 0 ? 1 : 0) : nd.Stem;
            if (dir > 1 || nd.Duration < 2) break;
            const int tip = dir == 0 ? y - stem : y + stem;
            const int sx = dir == 0 ? o.X + 5 : o.X - 5;
            const bool beamed =
                nd.BeamOn || nd.BeamBack || nd.BeamOnUp || nd.BeamOnDown || nd.BeamBackUp || nd.BeamBackDown;
            out.add(sx - 1, sx + 1 + (nd.Duration >= 4 && !beamed ? 8 : 0), y, tip, false);
            // The beam to the next note of the group, at the further of the two stems' tips.
            if (nd.BeamOn >= 1 && nd.BeamOn <= n && st.Objects[nd.BeamOn].isNote()) {
                const ScoreObject& p = st.Objects[nd.BeamOn];
                const int ptip = dir == 0 ? rel(p.Y) - stem : rel(p.Y) + stem;
                const int far = dir == 0 ? std::min(tip, ptip) - kBeam : std::max(tip, ptip) + kBeam;
                out.add(std::min<int>(o.X, p.X) - 6, std::max<int>(o.X, p.X) + 6, tip, far, false);
            }
            break;
        }
        case ObjectType::Clef:
        case ObjectType::Accidental:
        case ObjectType::CommonTime:
        case ObjectType::Dynamic:
            glyph(o, o.X, o.X, isDynamicSign(o));
            break;
        case ObjectType::Tilde:
            if (o.tilde.Repeats > 0) {
                const GlyphMetrics::Box b = m.glyphBox(o.Glyph, small);
                const int reach = o.X + o.tilde.Repeats * o.tilde.StepX;
                out.add(o.X, reach + 10, rel(o.Y) + b.top, rel(o.Y) + b.bottom, false);
            } else {
                glyph(o, o.X, o.X, isDynamicSign(o));
            }
            break;
        case ObjectType::Text: {
            if (o.text.TextFlags & textflag::Continuation) break;
            const FontRecord& font = score.fonts[o.text.FontNumber];
            const std::string words = JoinTextPieces(st, k);
            if (words.empty()) break;
            const int h = m.textHeight(font, "Mg", score.unitsPerInch());
            out.add(o.X, o.X + DrawnTextWidth(font, words), rel(o.Y), rel(o.Y) + h, true);
            break;
        }
        case ObjectType::Hairpin: {
            const int r = std::abs(int{o.hairpin.HalfOpening}) + o.hairpin.Width;
            out.add(o.X, o.X + o.hairpin.Dx, rel(o.Y) - r, rel(o.Y) + r, true);
            break;
        }
        case ObjectType::Line: {
            const int leg = o.line.LegLength;
            const int dy = o.line.Dy;
            out.add(o.X, o.X + o.line.Dx, rel(o.Y) - std::max(0, -dy) - leg,
                    rel(o.Y) + std::max(0, dy) + (o.line.LegDirection == 1 ? leg : 0), false);
            break;
        }
        default:
            break;
        }
    }
}

} // namespace

int LowerVersesClearOfNotes(Score& score, int s, const GlyphMetrics& metrics) {
    if (s < 1 || s > score.Nstaves()) return 0;
    Stave& st = score.staves[s];
    const int bottomLine = st.Ycoord + (st.isSmall() ? 10 : 16);
    // The verses: three or more words at one height under the stave, by the top of their line.
    std::map<int, std::vector<int>> lines;
    for (int k = 1; k <= lastSlot(st); ++k) {
        const ScoreObject& o = st.Objects[k];
        if (o.Type == ObjectType::Text &&
            !(o.text.TextFlags & (textflag::Continuation | textflag::Immobile)) && o.Y > bottomLine)
            lines[o.Y].push_back(k);
    }
    int first = INT_MAX;
    for (const auto& [y, slots] : lines)
        if (slots.size() >= 3) {
            first = y;
            break;
        }
    if (first == INT_MAX) return 0;
    const int left = std::min<int>(st.LeftX, 0) - 64;
    Outline under(left, std::max<int>(st.RightX, 0) + 256, true);
    outlineOf(score, s, metrics, under);
    // How far the first verse must go down for its words to stand clear of the notes over them.
    int lacking = 0;
    const int top = first - st.Ycoord;
    for (int k : lines[first]) {
        const ScoreObject& o = st.Objects[k];
        const int width = DrawnTextWidth(score.fonts[o.text.FontNumber], JoinTextPieces(st, k));
        for (size_t c = under.column(o.X); c <= under.column(o.X + width); ++c)
            if (under.has(under.m_music, c))
                lacking = std::max(lacking, under.m_music[c] + kStaveWordsClearance - top);
    }
    if (lacking <= 0) return 0;
    // Every verse goes down with it, its hyphens and the lines under held syllables too.
    int moved = 0;
    for (int k = 1; k <= lastSlot(st); ++k) {
        ScoreObject& o = st.Objects[k];
        const bool words = o.Type == ObjectType::Text && !(o.text.TextFlags & textflag::Immobile);
        if ((words || o.Type == ObjectType::Line) && o.Y >= first) {
            o.Y = static_cast<int16_t>(std::min(32000, o.Y + lacking));
            ++moved;
        }
    }
    return moved;
}

int LeastStaveDistance(const Score& score, int s, const GlyphMetrics& metrics) {
    if (s < 1 || s + 1 > score.Nstaves()) return 0;
    const Stave& a = score.staves[s];
    const Stave& b = score.staves[s + 1];
    const int left = std::min(std::min<int>(a.LeftX, b.LeftX), 0) - 64;
    const int right = std::max<int>(a.RightX, b.RightX) + 256;
    Outline under(left, right, true), over(left, right, false);
    outlineOf(score, s, metrics, under);
    outlineOf(score, s + 1, metrics, over);
    int least = 0;
    for (size_t i = 0; i < under.m_all.size(); ++i) {
        // The words under the upper stave over whatever the lower one has there, and the words
        // over the lower stave under whatever the upper one has.
        if (under.has(under.m_words, i) && over.has(over.m_all, i))
            least = std::max(least, under.m_words[i] - over.m_all[i] + kStaveWordsClearance);
        if (over.has(over.m_words, i) && under.has(under.m_all, i))
            least = std::max(least, under.m_all[i] - over.m_words[i] + kStaveWordsClearance);
    }
    return least;
}

} // namespace nv
