// The glyph codes: one byte names each musical picture. This table says what each code draws,
// from which SMuFL glyphs, and by which placement rule; glyph_compose turns a row into parts.
// No Qt here.
#pragma once

#include <cstdint>
#include <string>

namespace nv::render {

// Pictures the note drawing stamps that have no glyph code of their own.
namespace picture {
constexpr int kFlagBase = 256; // + (duration - 4) + 4 * down + 8 * cue: a flag alone
constexpr int kAnchorMark = 272;
constexpr int kCount = 273;
inline int Flag(int duration, bool down, bool cue) {
    return kFlagBase + (duration - 4) + (down ? 4 : 0) + (cue ? 8 : 0);
}
} // namespace picture

// Named glyph codes the drawing code uses.
namespace glyph {
constexpr int BREVE = 21, OPENHEAD = 22, BLACKHEAD = 25, DIAGLINE = 36, DOT = 37, DOT2 = 38;
constexpr int FLAT = 44, DFLAT = 45, SHARP = 46, DSHARP = 47, NATURAL = 48;
constexpr int REST_SEMIBREVE = 49, REST_BREVE = 50; // codes 49..56: semibreve, breve, minim...
constexpr int SMALL_CROTCHET_UP = 57, SMALL_CROTCHET_DOWN = 58;
constexpr int STACCUP = 71, STACCCUP = 73, STACCCDN = 74, HATUP = 75, GREATER = 76, LINEUP = 77;
constexpr int SMALL_OPENHEAD = 89, SMALL_BLACKHEAD = 90, ACC_QUAVER_UP = 91, ACC_QUAVER_DOWN = 92;
constexpr int CROSSHEAD = 103, TINYFLAT = 121, TINYSHAR = 122, TINYNATU = 123;
constexpr int SLASHED_BASE = 148; // 148..155: quaver..hemidemisemiquaver, up/down, slashed
constexpr int SEMIBREV = 156, HORITWID = 180, DOT3 = 179, DIAMOND = 216, V = 221;
constexpr int SMALL_REST_BASE = 230;
constexpr int NOTHING = 243, NOGLYPH = 254;
} // namespace glyph

// How a row's glyphs are placed on the reference point (sp = one stave space, y up as SMuFL has
// it). "Ink box" is the glyph's bounding box from the font's metadata.
enum class Rule : uint8_t {
    Nothing,   // draws nothing
    Centred,   // ink box centred on the point
    Head,      // ink centred horizontally, origin on the point (heads and accidentals)
    Clef,      // ink centred horizontally, origin dy spaces above the point
    Rest,      // as Clef; the offset stays one stave space at the cue size
    Numeral,   // time-signature digits: origin one space up, the digit's foot on the point
    Stave,     // barlines: origin two spaces below the point (the bottom line)
    Note,      // head, stem, flag, tremolo and slash composed about the head
    Dots,      // one to three augmentation dots, the first centred on the point
    Bracket,   // the hooks of a bracket with their piece of the bar
    Arpeggio,  // a wiggle segment turned upright
    Figure,    // figured-bass digits at 1.5 times
    Stack,     // two figures one above the other
    Divisi,    // a thin square bracket
    Trill3,    // three wiggle segments in a row
    Slur,      // a short crescent
    Metronome, // a crotchet and an equals sign
    Pair,      // two short barlines side by side
};

struct SmuflGlyph {
    const char* name = nullptr;
    char32_t codepoint = 0;
};

namespace recipe {
constexpr uint8_t kUp = 0x01, kDown = 0x02, kCue = 0x04, kSlash = 0x08, kTrem1 = 0x10, kTrem2 = 0x20;
constexpr uint8_t kLarge = 0x40, kPair = 0x80;
} // namespace recipe

struct GlyphRow {
    const char* suffix;
    Rule rule;
    SmuflGlyph glyph;  // the main glyph (the head of a note)
    SmuflGlyph second; // the flag, tremolo or second figure
    double dy;         // sp: where the origin goes above the point, for the rules that take it
    uint8_t options;   // recipe:: bits
};

const GlyphRow& GlyphRowOf(int code); // codes outside 0..255 give the blank row

// "bm" + suffix on the screen, "hbm" + suffix at printer resolution.
std::string GlyphName(int code, bool highRes);

// Screen anchor offsets in page units, added before a glyph is placed at either resolution.
struct Offset {
    int dx = 0;
    int dy = 0;
};
Offset ScreenAnchorOffset(int code);

// The drawn size of a picture of w x h pixels: 5/8 of each side when small (the horizontal
// twiddle keeps its width), and with `scale` != 1 a vertical squeeze by scale and a horizontal one
// by (scale + 1) / 2, both from the unscaled size. Sides round to the nearest pixel.
struct CellSize {
    int width = 0;
    int height = 0;
};
CellSize GlyphDestSize(int code, int w, int h, bool small, double scale);

// The top-left pixel of a picture of the drawn size whose reference point is the device
// point (x, y): x - (w div 2) - 1, y - (h div 2).
inline int GlyphLeft(int x, int w) {
    return x - w / 2 - 1;
}
inline int GlyphTop(int y, int h) {
    return y - h / 2;
}

// Where inside the cell the reference point lies relative to the centring rule's point, in
// device pixels: heads centred one unit right of the point; on the screen, whose stave lines
// are drawn one pixel above their y, half a pixel up, and when printing a sixth of a unit down.
inline double GlyphRegistrationX(int pixelsPerUnit) {
    return 1.0 * pixelsPerUnit;
}
inline double GlyphRegistrationY(int pixelsPerUnit) {
    return pixelsPerUnit == 1 ? -0.5 : 0.5;
}

} // namespace nv::render
