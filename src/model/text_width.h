// How wide a text is drawn on the page, for the layout commands that give words room: the width
// in page units as the page draws the text in its font (a point of the font's size is 4/3 of a
// unit, whatever the stave size), from the advance widths of the faces the usual text fonts are
// drawn with. Good to a unit or two for Times New Roman and Arial and their look-alikes.
#pragma once

#include <string_view>

namespace nv {

struct FontRecord;

// The em of a text font as drawn, in page units.
double DrawnTextEm(const FontRecord& font);

// The advance width of a text (Windows-1252, the program's sharp, natural, flat and narrow space
// characters included) in its font, in page units.
int DrawnTextWidth(const FontRecord& font, std::string_view cp1252);

} // namespace nv
