// The surface every drawing routine paints on: page units, y down, colours named by their role.
//
// Render code never knows whether it paints the screen page, the printer bitmap or a test
// recorder; the few rules that differ by resolution ask pixelsPerUnit(). No Qt in this header.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace nv::render {

// What a colour means. The settings file names each role's colour; only Ink reaches paper.
enum class Colour : uint8_t {
    Paper, // white: the background; erasing is drawing in paper
    Ink,
    Nonprinting,
    Modnote,
    Putative,
    Selecting,
    Line,
    Erase,
    Anchor,
    Edit,
    Cursor,
    Block,
    Marked,
    UniversalText,
    Virtualstem,
    Strings,
    Defaultform,
    Grid,
    Invisible, // objects made invisible: a fixed magenta on the screen, never printed
    MusicArea, // silver: the music area on the header/footer page, fixed, never printed
    Count
};
constexpr int kColourCount = static_cast<int>(Colour::Count);

// A colour role's 24-bit value, stored the Windows way: red in the low byte, blue in the high.
using ColourValue = uint32_t;

// The colour of every role. Paper, Invisible and MusicArea are fixed; the others come from the "Colours"
// section of the settings file under the key settingsKey() gives.
class Palette {
public:
    Palette(); // the defaults
    ColourValue operator[](Colour c) const { return m_values[static_cast<size_t>(c)]; }
    void set(Colour c, ColourValue v);
    static const char* settingsKey(Colour c); // nullptr for the fixed ones
    static ColourValue defaultValue(Colour c);

private:
    std::array<ColourValue, kColourCount> m_values;
};

struct PointF {
    double x = 0;
    double y = 0;
};

// A text face for the few strings render code sets itself. `height` is the font's em in page
// units (16 units is the 12-point text of a 96-dpi screen page).
struct TextStyle {
    std::string family; // "Bravura" sets the music font's characters
    double height = 16;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    // The text drawn at this fraction of its height, from the top of its line box, its width
    // unchanged: texts on small staves are squeezed to 5/8.
    double squeeze = 1.0;
};

// A text style's line box in page units: the baseline lies `ascent` below its top.
struct TextMetrics {
    double ascent = 0;
    double descent = 0;
    double height() const { return ascent + descent; }
};

// The box a text's letters cover, in page units about the top-left of its line box.
struct TextInk {
    double left = 0, top = 0, right = 0, bottom = 0;
};

// A glyph picture stamped with its reference point at (x, y): a glyph code 0..255 or one of the
// pictures the note drawing uses on its own (glyph_table.h).
struct GlyphRequest {
    int id = 0;
    double x = 0; // page units; whole units except where a stem's printed edge places a flag
    double y = 0;
    bool small = false; // on a small stave: 5/8 of the size
    double scale = 1.0; // vertical squeeze of a flagged note; the width follows by (scale + 1) / 2
};

// Where and how a page is drawn: the screen page at one pixel per unit or the printer bitmap at
// three, whose pixels are offset by originX/originY (the header margin while the music is drawn).
struct DrawContext {
    bool highRes = false;
    bool useBitmap = false;
    int16_t originX = 0;
    int16_t originY = 0;
    bool slopedLinesEnabled = true;
    bool exactFillInk = false; // the "K" debug switch: no one-pixel growth to the left/top
};

class Canvas {
public:
    virtual ~Canvas() = default;

    // 1 for the screen page image, 3 for the printer bitmap.
    virtual int pixelsPerUnit() const = 0;
    bool highRes() const { return pixelsPerUnit() > 1; }
    // Whether only what reaches paper is drawn: every mark in ink, and the screen's own marks
    // (invisible objects, virtual stems, anchors, the colours of modified notes and global texts)
    // left out. The printer's canvases; a zoomed screen page is drawn at the printer's resolution
    // but keeps the screen's marks.
    virtual bool paperOnly() const { return highRes(); }
    virtual const DrawContext& context() const = 0;
    // Whether xorMode is honoured (raster images); other canvases draw XOR as copy.
    virtual bool canXor() const = 0;
    // Whether shapes are kept as smooth outlines (PDF, SVG) rather than set in device pixels: a
    // curve is then one filled outline instead of a column per pixel.
    virtual bool drawsOutlines() const { return false; }
    // Bracket the drawing of a sloped straight line (a line object, a hairpin's side, a stroke of
    // a note's geometry): the ones the printer bitmap leaves out when sloped lines are disabled, so
    // that the vector pass over the bitmap can draw exactly those.
    virtual void beginSlopedLine() {}
    virtual void endSlopedLine() {}
    // Told by the page drawing before each object: what follows is drawn by object `index` of
    // `stave` (index 0: the stave's lines, name and bar numbers; stave 0: the page's braces, or
    // with an index the header stave's texts and lines), so that a canvas can tell whose ink is
    // whose.
    virtual void beginObject(int stave, int index) {
        (void)stave;
        (void)index;
    }

    virtual void clear(Colour c) = 0;
    // Fills the device pixels whose corners round from the page rectangle [x1, x2) x [y1, y2).
    virtual void fillRect(double x1, double y1, double x2, double y2, Colour c, bool xorMode) = 0;
    // A straight line of the given width in page units (0: one pixel), plain or dashed.
    virtual void line(PointF a, PointF b, double width, Colour c, bool xorMode, double dash = 0,
                      double gap = 0) = 0;
    virtual void polygon(const PointF* points, int count, Colour c, bool xorMode) = 0;
    // An ellipse in the box centred on `centre`; `penWidth` page units when not filled.
    virtual void ellipse(PointF centre, double rx, double ry, double penWidth, bool filled, Colour c,
                         bool xorMode) = 0;
    virtual void glyph(const GlyphRequest& g, Colour c, bool xorMode) = 0;
    // `topLeft` is the top of the text's line box at its left edge; `utf8` is already Unicode.
    virtual void text(PointF topLeft, std::string_view utf8, const TextStyle& style, Colour c,
                      bool xorMode) = 0;
    virtual double textWidth(std::string_view utf8, const TextStyle& style) const = 0;
    // The unsqueezed line box of the style. The default is a serif face's proportions, for
    // canvases that do not set type.
    virtual TextMetrics textMetrics(const TextStyle& style) const {
        return {0.891 * style.height, 0.216 * style.height};
    }
    // The box the letters of a text cover, about the top-left of its line box, squeezed as it is
    // drawn. The default is the whole line box, for canvases that do not set type.
    virtual TextInk textInk(std::string_view utf8, const TextStyle& style) const {
        const double squeeze = style.squeeze > 0 ? style.squeeze : 1.0;
        return {0, 0, textWidth(utf8, style), textMetrics(style).height() * squeeze};
    }
};

} // namespace nv::render
