/*
 * Works out how far a stave reaches above and below. It starts from the stave body around Ycoord
 * and widens MinY and MaxY with a box for each object of the handled types. A box comes either
 * from the object's own data bytes or from a GlyphMetrics. ProvisionalMetrics gives fixed sizes
 * when no measured ones exist, and DefaultMetrics hands out one shared instance of it.
 */
#include "model/extent.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "model/score.h"

namespace nv {

GlyphMetrics::Box ProvisionalMetrics::glyphBox(int, bool small) const {
    return small ? Box{-10, 10} : Box{-16, 16};
}

GlyphMetrics::Box StaveBody(bool small) {
    return small ? GlyphMetrics::Box{-14, 14} : GlyphMetrics::Box{-22, 22};
}

GlyphMetrics::Box ProvisionalMetrics::staveBody(bool small) const {
    return StaveBody(small);
}

int ProvisionalMetrics::textHeight(const FontRecord& font, std::string_view, double unitsPerInch) const {
    // Converts points to page units. A 12-point font at 720 units per inch gives 12 × 720 / 72 =
    // 120.
    return static_cast<int>(std::lround(font.Size * unitsPerInch / 72.0));
}

int ProvisionalMetrics::glyphWidth(int glyph, bool small) const {
    int w = (glyph >= 0 && glyph <= 7) ? 22 : 10; // codes 0..7 are clefs
    // Small glyphs use integer 5/8: 22 becomes 13 and 10 becomes 6.
    return small ? w * 5 / 8 : w;
}

const GlyphMetrics& DefaultMetrics() {
    // A function-local static, built once on the first call and then shared by every caller.
    static const ProvisionalMetrics metrics;
    return metrics;
}

void ComputeExtent(Score& score, int s, const GlyphMetrics& m) {
    // A stave that does not exist keeps the MinY and MaxY it had.
    if (!score.staves.exists(s)) return;
    Stave& st = score.staves[s];
    const bool small = st.isSmall();
    const int half = small ? 5 : 4; // half a line space; object Y values are in normal geometry
    const int space = 2 * half;
    GlyphMetrics::Box body = m.staveBody(small);
    int minY = st.Ycoord + body.top;
    int maxY = st.Ycoord + body.bottom;
    auto reach = [&](int top, int bottom) {
        minY = std::min(minY, std::min(top, bottom));
        maxY = std::max(maxY, std::max(top, bottom));
    };
    auto glyph = [&](const ScoreObject& o) {
        if (o.Glyph == kNoGlyph) return;
        GlyphMetrics::Box b = m.glyphBox(o.Glyph, small);
        reach(o.Y + b.top, o.Y + b.bottom);
    };
    const double upi = score.unitsPerInch();
    // Counts from 1, and is capped so that an Nobjec beyond the array never reads past Objects.
    const int n = std::min<int>(st.Nobjec, kSlots - 1);
    for (int k = 1; k <= n; ++k) {
        const ScoreObject& o = st.Objects[k];
        const uint8_t* d = o.Data;
        switch (o.Type) {
        case ObjectType::Clef:
        case ObjectType::Accidental:
        case ObjectType::Tilde:
        case ObjectType::Dynamic:
            glyph(o);
            break;
        case ObjectType::Keysig: {
            int key = static_cast<int8_t>(d[0]);
            const int margin = 2;
            // Key data byte 0 is read as signed. Beyond two accidentals the box reaches 5 half
            // spaces plus 2 above Y; for a normal stave with key 3 that is Y - 22. Only -7 also
            // reaches as far below.
            if (std::abs(key) > 2) reach(o.Y - 5 * half - margin, o.Y);
            if (key == -7) reach(o.Y, o.Y + 5 * half + margin);
            break;
        }
        case ObjectType::Note: {
            const NoteData& nd = o.note;
            if (nd.Rest) {
                glyph(o);
            } else if (nd.Stem == 0) {
                // Stem 0 reaches 7 half spaces above and one space below; on a normal stave that
                // is 28 up and 8 down. Stem 1 is the mirror case.
                reach(o.Y - 7 * half, o.Y + space);
            } else if (nd.Stem == 1) {
                reach(o.Y - space, o.Y + 7 * half);
            } else {
                reach(o.Y - space, o.Y + space);
            }
            break;
        }
        case ObjectType::OldText: {
            PString<12> str;
            // The 12-byte string starts at data byte 1 and is copied out before str() reads it;
            // data byte 0 selects the font.
            std::memcpy(&str, d + 1, sizeof str);
            reach(o.Y, o.Y + m.textHeight(score.fonts[d[0]], str.str(), upi));
            break;
        }
        case ObjectType::Text:
            // Only the first piece of a text chain adds its height, measured with "Mg".
            if (!(o.text.TextFlags & textflag::Continuation))
                reach(o.Y, o.Y + m.textHeight(score.fonts[o.text.FontNumber], "Mg", upi));
            break;
        case ObjectType::Line: {
            int dy = o.dataI16(2);
            int leg = d[8];
            // The leg always lengthens the top; it lengthens the bottom only when d[9] is 1. With
            // dy = -10 and leg = 4, top is Y - 14 and bottom is Y.
            int top = o.Y - std::max(0, -dy) - leg;
            int bottom = o.Y + std::max(0, dy) + (d[9] == 1 ? leg : 0);
            reach(top, bottom);
            break;
        }
        case ObjectType::Curve:
            // Curve offsets are taken from the stave's Ycoord rather than from the object's Y.
            if (d[1] != 0 && d[2] == 0) reach(st.Ycoord + o.dataI16(3), st.Ycoord + o.dataI16(5) + d[0]);
            break;
        case ObjectType::Other:
            reach(o.Y - 8 * d[0], o.Y);
            break;
        case ObjectType::Hairpin: {
            // A hairpin reaches the same distance on both sides: |dy| plus data byte 4.
            int r = std::abs(o.dataI16(2)) + d[4];
            reach(o.Y - r, o.Y + r);
            break;
        }
        case ObjectType::Drawobject:
            // When d[2] is below 2 the box is symmetric about Y; otherwise it runs from Y down by
            // dataI16(5).
            if (d[2] < 2)
                reach(o.Y - o.dataI16(3), o.Y + o.dataI16(3));
            else
                reach(o.Y, o.Y + o.dataI16(5));
            break;
        default:
            break;
        }
    }
    // These are written even when no object reaches past the body.
    st.MinY = minY;
    st.MaxY = maxY;
}

void ComputeAllExtents(Score& score, const GlyphMetrics& metrics) {
    // Stave 0 is never visited.
    for (int s = 1; s <= score.Nstaves(); ++s) ComputeExtent(score, s, metrics);
}

} // namespace nv
