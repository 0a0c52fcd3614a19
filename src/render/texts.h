// Texts on the page: text objects, header and footer texts, bar numbers and clef octave marks,
// set in the faces of the score's font table, with the sharp, natural and flat characters of a
// text drawn as music glyphs sized to the text. Qt-free.
#pragma once

#include <string>
#include <string_view>

#include "render/canvas.h"

namespace nv {
struct FontRecord;
struct Score;
} // namespace nv

namespace nv::render {

// Characters a text may hold besides its letters: sharp, natural and flat drawn as glyphs the
// width of a "d", and a narrow space the width of an "i".
constexpr char kTextSharp = 27;
constexpr char kTextNatural = 28;
constexpr char kTextFlat = 29;
constexpr char kNarrowSpace = 30;

// Windows-1252 bytes, the code page of the score's strings, as UTF-8.
std::string TextToUtf8(std::string_view cp1252);

// The face of a score font on this canvas. A point size is set as a 96-dpi screen sets it, so
// 12 points are 16 page units; when printing the font is (3 x size - 2) points at three pixels
// per unit. On a small stave the text is squeezed to 5/8 of its height.
TextStyle FontStyle(const FontRecord& font, int pixelsPerUnit, bool small);
// A face the drawing names itself, in points at the screen's size and three times that when
// printing (the clef octave marks).
TextStyle PointStyle(const std::string& family, double points);

// The size a text takes: its width measured with every accidental counted as "d" and every
// narrow space as "i", and the height of its line box (squeezed on a small stave).
struct TextBox {
    double width = 0;
    double height = 0;
    double ascent = 0; // from the line box's top to the baseline
};
TextBox MeasureText(const Canvas& canvas, std::string_view cp1252, const TextStyle& style);

// Draws a text whose line box has its top-left corner at (x, y); a boxed text gets a frame one
// unit thick from a space's width before it to a space's width after it, as high as the line box.
// Answers the text's size.
TextBox DrawText(Canvas& canvas, std::string_view cp1252, const TextStyle& style, double x, double y,
                 Colour c, bool xorMode, bool boxed = false);

// A text object of a stave: the older form (type 9) or the first piece of a text (type 16, and
// header and footer pieces), its pieces joined. Continuation pieces draw nothing themselves.
void DrawTextObject(Canvas& canvas, const Score& score, int stave, int index, Colour c, bool xorMode);

// The font a text object names, or the default font when that entry holds none.
const FontRecord& TextFont(const Score& score, int fontNumber);

} // namespace nv::render
