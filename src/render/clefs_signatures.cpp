/*
 * Draws the clef, key signature and time signature objects of a stave in music-font glyphs. Each
 * Draw function checks the stave and slot with Valid and lets ObjectColour decide whether the
 * object shows and in what colour. Key and time signatures are built as lists of placed glyphs
 * that Stamp draws, while a clef draws its glyph directly and adds any octave "8" as text. Key
 * signatures scan the stave for the earlier key and, through ClefAt, for the clef in force.
 */
#include "render/clefs_signatures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "model/score.h"
#include "render/geometry.h"
#include "render/glyph_metrics.h"
#include "render/glyph_table.h"
#include "render/note_geometry.h"
#include "render/symbols.h"
#include "render/texts.h"

namespace nv::render {

namespace {

constexpr int kGclef = 3, kFclef = 2, kAclef = 0, kTclef = 1, kSmallClefOffset = 4;
constexpr int kDigitBase = 8, kSmallDigitBase = 190;
constexpr int kCommon = 19, kCut = 20, kSmallCommon = 238, kSmallCut = 239;

int LastSlot(const Stave& st) {
    return std::min<int>(st.Nobjec, kSlots - 1);
}

// Staves and slots count from 1, so stave 0 and slot 0 are refused. So is any slot past LastSlot,
// which never exceeds kSlots - 1.
bool Valid(const Score& score, int stave, int index) {
    return stave >= 1 && stave <= score.Nstaves() && index >= 1 && index <= LastSlot(score.staves[stave]);
}

// Glyphs marked Ink take c; any other colour a glyph carries, such as the non-printing placeholder
// natural, is kept.
void Stamp(Canvas& canvas, const std::vector<PlacedGlyph>& glyphs, Colour c, bool xorMode, bool small) {
    for (const PlacedGlyph& g : glyphs) {
        const Colour colour = g.colour == Colour::Ink ? c : g.colour;
        DrawSymbol(canvas, g.glyph, g.x, g.y, colour, xorMode, small);
    }
}

// Where the "8" of a clef's octave mark goes from the clef's point: the top-left of its text.
struct OctaveOffset {
    int dx, dy;
};
OctaveOffset OctaveMarkOffset(int clef, bool above, bool smallStave) {
    switch (clef) {
    case Treble:
        return above ? (smallStave ? OctaveOffset{-4, -29} : OctaveOffset{-5, -46})
                     : (smallStave ? OctaveOffset{-6, 16} : OctaveOffset{-6, 26});
    case Bass:
        return above ? (smallStave ? OctaveOffset{-6, -20} : OctaveOffset{-8, -32})
                     : (smallStave ? OctaveOffset{-13, 5} : OctaveOffset{-16, 8});
    default:
        // The C clefs reach from the top line to the bottom line.
        return above ? (smallStave ? OctaveOffset{-4, -24} : OctaveOffset{-5, -38})
                     : (smallStave ? OctaveOffset{-4, 11} : OctaveOffset{-5, 18});
    }
}

} // namespace

// With ink metrics the width is the ink box's width, rounded, and 0 when the glyph has no ink;
// other metrics give their own glyphWidth.
int GlyphInkWidth(int glyph, bool small) {
    const GlyphMetrics& metrics = MusicMetrics();
    if (const auto* bravura = dynamic_cast<const geometry::InkMetrics*>(&metrics)) {
        InkBox b = bravura->ink(glyph, small);
        return b.empty() ? 0 : static_cast<int>(std::lround(b.right - b.left));
    }
    return metrics.glyphWidth(glyph, small);
}

// Codes other than the four return the blank glyph before the small-form offset is added, so
// smallForm cannot change them.
int ClefGlyph(int clef, bool smallForm) {
    int g;
    switch (clef) {
    case Treble:
        g = kGclef;
        break;
    case Bass:
        g = kFclef;
        break;
    case Alto:
        g = kAclef;
        break;
    case Tenor:
        g = kTclef;
        break;
    default:
        return glyph::NOTHING;
    }
    return smallForm ? g + kSmallClefOffset : g;
}

void DrawClef(Canvas& canvas, const Score& score, int stave, int index, Colour c, bool xorMode) {
    if (!Valid(score, stave, index)) return;
    const Stave& st = score.staves[stave];
    const ScoreObject& o = st.Objects[index];
    if (!ObjectColour(canvas, o, c)) return;
    const int clef = o.clef.Clef;
    const int y = StaveY(st, o.Y);
    DrawSymbol(canvas, ClefGlyph(clef, o.clef.Small != 0), o.X, y, c, xorMode, st.isSmall());
    // Other clef codes get no octave mark.
    if (clef > Tenor) return;
    const bool smallForm = o.clef.Small != 0;
    const TextStyle face = PointStyle("Times New Roman", st.isSmall() || smallForm ? 8 : 12);
    for (int above = 1; above >= 0; --above) {
        if (!(above ? o.clef.OctaveUp : o.clef.OctaveDown)) continue;
        OctaveOffset off = OctaveMarkOffset(clef, above, st.isSmall());
        if (smallForm) {
            // The mid-stave clef is smaller than either: the mark sits just clear of its ink,
            // centred under or over it.
            const auto* bravura = dynamic_cast<const geometry::InkMetrics*>(&MusicMetrics());
            const InkBox ink = bravura ? bravura->ink(ClefGlyph(clef, true), st.isSmall()) : InkBox{};
            // Ink from -6 to 6 and a text 5 wide give dx = lround(-2.5) = -3. dy is ink.top -
            // height + 2 above and ink.bottom - 2 below. Without an ink box the table offsets
            // stand.
            if (!ink.empty()) {
                const TextBox box = MeasureText(canvas, "8", face);
                off.dx = static_cast<int>(std::lround((ink.left + ink.right - box.width) / 2));
                off.dy = static_cast<int>(std::lround(above ? ink.top - box.height + 2 : ink.bottom - 2));
            }
        }
        DrawText(canvas, "8", face, o.X + off.dx, y + off.dy, c, xorMode);
    }
}

int KeySignatureStep(int clef, bool sharps, int n) {
    static const int kSteps[4][2][7] = {
        {{4, 1, 5, 2, -1, 3, 0}, {0, 3, -1, 2, -2, 1, -3}},     // treble and any other
        {{2, -1, 3, 0, -3, 1, -2}, {-2, 1, -3, 0, -4, -1, -5}}, // bass
        {{3, 0, 4, 1, -2, 2, -1}, {-1, 2, -2, 1, -3, 0, -4}},   // alto
        {{-2, 2, -1, 3, 0, 4, 1}, {1, 4, 0, 3, -1, 2, -2}},     // tenor
    };
    // The clef code itself is the row, so only Bass, Alto and Tenor pick rows other than 0. n is
    // clamped to 1..7, so n = 9 reads the seventh entry.
    const int row = (clef == Bass || clef == Alto || clef == Tenor) ? clef : 0;
    return kSteps[row][sharps ? 0 : 1][std::clamp(n, 1, 7) - 1];
}

// Each earlier clef overwrites the last. Among clefs left of the object, or at its x in a lower
// slot, the one in the highest slot wins. Codes of kClefCount or more, and invalid slots, give
// Treble.
int ClefAt(const Score& score, int stave, int index) {
    if (!Valid(score, stave, index)) return Treble;
    const Stave& st = score.staves[stave];
    const int x = st.Objects[index].X;
    int clef = Treble;
    for (int k = 1; k <= LastSlot(st); ++k) {
        const ScoreObject& o = st.Objects[k];
        if (o.Type != ObjectType::Clef || k == index) continue;
        if (o.X < x || (o.X == x && k < index)) clef = o.clef.Clef;
    }
    return clef < kClefCount ? clef : Treble;
}

std::vector<PlacedGlyph> KeySignatureGlyphs(const Score& score, int stave, int index, bool screen) {
    std::vector<PlacedGlyph> out;
    if (!Valid(score, stave, index)) return out;
    const Stave& st = score.staves[stave];
    const ScoreObject& o = st.Objects[index];
    // A key beyond seven accidentals is drawn as seven.
    const int key = std::clamp<int>(o.keysig.Key, -7, 7);
    const bool withNaturals = o.keysig.Naturals != 0;
    // The earlier key is the highest-slot keysig strictly left of this one, so a keysig at the
    // same x is ignored; 0 means there is none.
    int prev = 0;
    for (int k = 1; k <= LastSlot(st); ++k) {
        const ScoreObject& p = st.Objects[k];
        if (p.Type == ObjectType::Keysig && k != index && p.X < o.X)
            prev = std::clamp<int>(p.keysig.Key, -7, 7);
    }
    const int clef = ClefAt(score, stave, index);
    const bool small = st.isSmall();
    const int spacing = SpacingOf(st);
    // On a normal stave each sign advances 10 when the new key has sharps and 8 otherwise,
    // naturals included.
    const int advance = small ? 6 : key > 0 ? 10 : 8;
    const int sharpGlyph = small ? glyph::TINYSHAR : glyph::SHARP;
    const int flatGlyph = small ? glyph::TINYFLAT : glyph::FLAT;
    const int naturalGlyph = small ? glyph::TINYNATU : glyph::NATURAL;
    // Positive steps go up: step 4 on a normal stave is Ycoord - 16, and step 3 on a small one is
    // Ycoord - 7 after integer division.
    auto yOf = [&](int step) { return st.Ycoord - step * spacing / 2; };

    int x = o.X;
    // The previous key is cancelled when the new one has none or is of the other sign, whatever
    // the flag says.
    if (prev != 0 && (key == 0 || (key > 0) != (prev > 0))) {
        // Example: three sharps followed by two flats on a normal stave put naturals at X - 2, X +
        // 6 and X + 14, and the flats at X + 22 and X + 30.
        x -= 2;
        for (int n = 1; n <= std::abs(prev); ++n) {
            out.push_back({naturalGlyph, x, yOf(KeySignatureStep(clef, prev > 0, n))});
            x += advance;
        }
    }
    if (key == 0 && prev == 0 && screen) {
        // Otherwise the object could not be seen or picked.
        out.push_back({naturalGlyph, x, st.Ycoord, Colour::Nonprinting});
        return out;
    }
    for (int n = 1; n <= std::abs(key); ++n) {
        out.push_back({key > 0 ? sharpGlyph : flatGlyph, x, yOf(KeySignatureStep(clef, key > 0, n))});
        x += advance;
    }
    // With the flag, a key of the same sign with fewer accidentals cancels those it drops.
    if (withNaturals && key != 0 && (key > 0) == (prev > 0) && std::abs(key) < std::abs(prev)) {
        for (int n = std::abs(key) + 1; n <= std::abs(prev); ++n) {
            out.push_back({naturalGlyph, x, yOf(KeySignatureStep(clef, prev > 0, n))});
            x += advance;
        }
    }
    return out;
}

void DrawKeySignature(Canvas& canvas, const Score& score, int stave, int index, Colour c, bool xorMode) {
    if (!Valid(score, stave, index)) return;
    const Stave& st = score.staves[stave];
    if (!ObjectColour(canvas, st.Objects[index], c)) return;
    // The tiny accidentals of a small stave are already drawn at the small stave's size.
    Stamp(canvas, KeySignatureGlyphs(score, stave, index, !canvas.paperOnly()), c, xorMode, false);
}

// A negative number draws as 0; each digit's glyph is the base code plus the digit's value.
std::vector<PlacedGlyph> NumberGlyphs(int number, int x, int y, bool small) {
    std::vector<PlacedGlyph> out;
    const int base = small ? kSmallDigitBase : kDigitBase;
    const std::string digits = std::to_string(std::max(number, 0));
    const int n = static_cast<int>(digits.size());
    std::vector<int> glyphs, widths;
    for (char d : digits) {
        glyphs.push_back(base + (d - '0'));
        widths.push_back(GlyphInkWidth(glyphs.back(), small));
    }
    if (n == 1) {
        out.push_back({glyphs[0], x, y});
    } else if (n == 2) {
        // Each digit moves aside by half the other's width and half the 3-unit gap.
        out.push_back({glyphs[0], x - (widths[1] + 3) / 2, y});
        out.push_back({glyphs[1], x + (widths[0] + 3) / 2, y});
    } else {
        // For three or more digits, total is their widths plus 3 per gap, and each glyph goes at
        // its own centre. Widths 6, 10 and 10 give total 32 and digits at x - 13, x - 2 and x +
        // 11.
        int total = 3 * (n - 1);
        for (int w : widths) total += w;
        int left = x - total / 2;
        for (int i = 0; i < n; ++i) {
            out.push_back({glyphs[i], left + widths[i] / 2, y});
            left += widths[i] + 3;
        }
    }
    return out;
}

std::vector<PlacedGlyph> TimeSignatureGlyphs(const Score& score, int stave, int index) {
    std::vector<PlacedGlyph> out;
    if (!Valid(score, stave, index)) return out;
    const Stave& st = score.staves[stave];
    const ScoreObject& o = st.Objects[index];
    const bool small = st.isSmall();
    const int spacing = SpacingOf(st);
    // The denominator sits two spacings below the numerator, 16 units on a normal stave or 10 on a
    // small one. A single number sits one spacing below, midway between.
    const int x = small ? o.X : o.X + 5;
    const int top = small ? st.Ycoord - 4 : st.Ycoord;
    auto pair = [&](int num, int den) {
        for (const PlacedGlyph& g : NumberGlyphs(num, x, top, small)) out.push_back(g);
        for (const PlacedGlyph& g : NumberGlyphs(den, x, top + 2 * spacing, small)) out.push_back(g);
    };
    auto sign = [&](bool cut) {
        out.push_back({small ? (cut ? kSmallCut : kSmallCommon) : (cut ? kCut : kCommon), x, st.Ycoord});
    };
    // Codes above 14 draw nothing; 0 and below draw the common sign, 1 the cut sign and 2 a lone
    // 1. Code 7, for instance, draws 4 over 4.
    if (o.Type == ObjectType::CommonTime) {
        // The older presets, by index.
        static const int kPresets[15][2] = {{0, 0}, {0, 0}, {1, 0}, {2, 2}, {3, 2}, {2, 4}, {3, 4}, {4, 4},
                                            {5, 4}, {6, 4}, {7, 4}, {3, 8}, {6, 8}, {9, 8}, {12, 8}};
        const int i = o.commonTime.Code;
        if (i > 14) return out;
        if (i <= 1)
            sign(i == 1);
        else if (i == 2)
            out = NumberGlyphs(1, x, top + spacing, small);
        else
            pair(kPresets[i][0], kPresets[i][1]);
        return out;
    }
    const int kind = o.timesig.Display;
    if (kind == 1 || kind == 2) {
        sign(kind == 2);
    } else if (o.timesig.SingleNumber) {
        out = NumberGlyphs(o.timesig.Numerator, x, top + spacing, small);
    } else {
        pair(o.timesig.Numerator, o.timesig.Denominator);
    }
    return out;
}

void DrawTimeSignature(Canvas& canvas, const Score& score, int stave, int index, Colour c, bool xorMode) {
    if (!Valid(score, stave, index)) return;
    const Stave& st = score.staves[stave];
    if (!ObjectColour(canvas, st.Objects[index], c)) return;
    // Unlike the key signature, the stave's small flag is passed on to DrawSymbol here.
    Stamp(canvas, TimeSignatureGlyphs(score, stave, index), c, xorMode, st.isSmall());
}

} // namespace nv::render
