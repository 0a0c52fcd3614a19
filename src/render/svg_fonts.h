// The fonts as the SVG canvas knows them without Qt: the music font's outlines and advances, and
// the text faces' advances and line boxes, from tables measured from the fonts at build time
// (raster/glyph_outline_table_main.cpp).
#pragma once

#include <cstdint>
#include <string_view>

namespace nv::render {

// The outlines are kept in thousandths of the em.
constexpr double kSvgOutlineEm = 1000.0;
// The music font's characters a text can hold (the accidentals set inside texts).
constexpr char32_t kSvgTextMusicChars[] = {0xED60, 0xED61, 0xED62};
// The faces the printed page's texts are measured in: those the score's Windows faces map to.
constexpr const char* kSvgTextFamilies[] = {"Liberation Serif", "Liberation Sans", "Liberation Mono"};
// The pixel sizes the printer sets text at, whose hinted advances and line boxes are kept: those
// of a score's texts of 1 to 120 points (3 pixels to the unit, 4/3 units to the point, less the
// printer's two thirds of a point) and of the fixed faces of bar numbers and time signatures.
constexpr int kSvgTextMostPoints = 120;
constexpr bool IsSvgTextPixelSize(int px) {
    for (int points = 1; points <= kSvgTextMostPoints; ++points)
        if (px == static_cast<int>((3 * points - 2) * 4.0 / 3.0 + 0.5)) return true;
    return px == 30 || px == 32 || px == 48;
}
// The characters a score's text can hold, in order: printable ASCII, Latin-1, and the rest of
// the Windows code page.
constexpr char32_t kSvgTextChars[] = {
    0x20,   0x21,   0x22,   0x23,   0x24,   0x25,   0x26,   0x27,   0x28,   0x29,   0x2A,   0x2B,   0x2C,
    0x2D,   0x2E,   0x2F,   0x30,   0x31,   0x32,   0x33,   0x34,   0x35,   0x36,   0x37,   0x38,   0x39,
    0x3A,   0x3B,   0x3C,   0x3D,   0x3E,   0x3F,   0x40,   0x41,   0x42,   0x43,   0x44,   0x45,   0x46,
    0x47,   0x48,   0x49,   0x4A,   0x4B,   0x4C,   0x4D,   0x4E,   0x4F,   0x50,   0x51,   0x52,   0x53,
    0x54,   0x55,   0x56,   0x57,   0x58,   0x59,   0x5A,   0x5B,   0x5C,   0x5D,   0x5E,   0x5F,   0x60,
    0x61,   0x62,   0x63,   0x64,   0x65,   0x66,   0x67,   0x68,   0x69,   0x6A,   0x6B,   0x6C,   0x6D,
    0x6E,   0x6F,   0x70,   0x71,   0x72,   0x73,   0x74,   0x75,   0x76,   0x77,   0x78,   0x79,   0x7A,
    0x7B,   0x7C,   0x7D,   0x7E,   0xA0,   0xA1,   0xA2,   0xA3,   0xA4,   0xA5,   0xA6,   0xA7,   0xA8,
    0xA9,   0xAA,   0xAB,   0xAC,   0xAD,   0xAE,   0xAF,   0xB0,   0xB1,   0xB2,   0xB3,   0xB4,   0xB5,
    0xB6,   0xB7,   0xB8,   0xB9,   0xBA,   0xBB,   0xBC,   0xBD,   0xBE,   0xBF,   0xC0,   0xC1,   0xC2,
    0xC3,   0xC4,   0xC5,   0xC6,   0xC7,   0xC8,   0xC9,   0xCA,   0xCB,   0xCC,   0xCD,   0xCE,   0xCF,
    0xD0,   0xD1,   0xD2,   0xD3,   0xD4,   0xD5,   0xD6,   0xD7,   0xD8,   0xD9,   0xDA,   0xDB,   0xDC,
    0xDD,   0xDE,   0xDF,   0xE0,   0xE1,   0xE2,   0xE3,   0xE4,   0xE5,   0xE6,   0xE7,   0xE8,   0xE9,
    0xEA,   0xEB,   0xEC,   0xED,   0xEE,   0xEF,   0xF0,   0xF1,   0xF2,   0xF3,   0xF4,   0xF5,   0xF6,
    0xF7,   0xF8,   0xF9,   0xFA,   0xFB,   0xFC,   0xFD,   0xFE,   0xFF,   0x152,  0x153,  0x160,  0x161,
    0x178,  0x17D,  0x17E,  0x192,  0x2C6,  0x2DC,  0x2013, 0x2014, 0x2018, 0x2019, 0x201A, 0x201C, 0x201D,
    0x201E, 0x2020, 0x2021, 0x2022, 0x2026, 0x2030, 0x2039, 0x203A, 0x20AC, 0x2122};
constexpr int kSvgTextCharCount = static_cast<int>(sizeof kSvgTextChars / sizeof kSvgTextChars[0]);

struct SvgMusicGlyph {
    char32_t codepoint;
    double advance;   // ems
    const char* path; // SVG path data, thousandths of the em, y down from the baseline
};

// Two characters whose advance together differs from their advances apart (kerning, a
// ligature): the difference in ems.
struct SvgKernPair {
    uint16_t first, second; // positions in kSvgTextChars
    double kern;
};

// A text face at one pixel size: its hinted line box and each character's hinted advance, in
// pixels.
struct SvgTextSize {
    int pixels;
    double ascent, descent;
    // Per character of kSvgTextChars, the hinted advance less the unhinted one rounded, plus 'k'.
    const char* advanceDelta;
};

struct SvgTextFace {
    const char* family;
    bool bold;
    bool italic;
    double advance[kSvgTextCharCount]; // ems, unhinted, in the order of kSvgTextChars
    const SvgKernPair* kerns;          // sorted by first, then second
    int kernCount;
    const SvgTextSize* sizes; // by pixels
    int sizeCount;
    const SvgTextSize* size(int pixels) const;
    // The advance of character `k` (a position in kSvgTextChars) at a size, in pixels.
    double advanceAt(int k, const SvgTextSize& at) const;
    double kernBetween(int first, int second) const; // ems
};

// One part of a picture's composite (glyph_compose.h), as the build composed it.
struct SvgPicturePart {
    int kind; // GlyphPart::Kind
    char32_t codepoint;
    double x, y, scale;
    bool upright;
    double left, bottom, right, top;
};

// The parts of picture `id` (a glyph code or a picture id), composed at build time: drawing then
// needs no reading of the font's metadata. False when the build did not measure the fonts.
bool SvgPictureParts(int id, const SvgPicturePart*& parts, int& count);

// Whether the build measured the fonts; without the tables nothing is found.
bool SvgFontTablesBuilt();
const SvgMusicGlyph* FindSvgMusicGlyph(char32_t codepoint);
double SvgMusicAscent();  // ems
double SvgMusicDescent(); // ems
// The face of a family (after the Windows names are mapped), bold and italic as asked; null when
// its metrics are not kept.
const SvgTextFace* FindSvgTextFace(std::string_view family, bool bold, bool italic);
// The position of a character in kSvgTextChars, -1 when a text face's table does not hold it.
int SvgTextCharIndex(char32_t codepoint);
// The Liberation face a score's Windows face is set in; any other name is kept.
std::string_view MapTextFamily(std::string_view family);

} // namespace nv::render
