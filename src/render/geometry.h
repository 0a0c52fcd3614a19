// Page units, stave geometry and the line and fill primitives everything else is drawn with.
//
// One page unit is an eighth of a normal stave's line spacing; the stave size StvSiz (inches) is
// 32 units, so there are 32 / StvSiz units per inch. The screen page shows one unit per pixel,
// the printer bitmap three.
#pragma once

#include <string>

#include "render/canvas.h"

namespace nv {
struct PageSetup;
struct Score;
struct Stave;
class UserDialogs;
} // namespace nv

namespace nv::render {

// a * b / c rounded to the nearest integer, halves away from zero; 0 when c is 0.
int MulDiv(int a, int b, int c);

// Line spacing by the stave's size code: 8 units normal, 5 small.
int SpacingOf(const Stave& stave);
int HalfSpacingOf(const Stave& stave);
int DoubleSpacingOf(const Stave& stave);
// The per-size constant stave insertion uses: 6 normal, 4 small.
int InsertSpacingOf(const Stave& stave);

// Offsets of the top and bottom lines from Ycoord, in line spaces, for 1..6 lines. Lines are
// added below and above the reference line in turn: 0, +1, -1, +2, -2, +3.
int TopLineOffset(int lines);
int BottomLineOffset(int lines);
int TopLineY(const Stave& stave);
int BottomLineY(const Stave& stave);

double UnitsPerInch(const Score& score);
double HighResPerInch(const Score& score);
// The printer pixels the music is moved down by: the header margin.
int16_t PrintOriginY(const Score& score);

// A y of a small stave drawn at 5/8 of its distance from the centre line; unchanged on a normal
// stave. Object positions are stored in normal-stave geometry.
int StaveY(const Stave& stave, int y);

void ClearPage(Canvas& canvas, Colour c);

enum class LineStyle { Solid, Dashed };

// The device-level line: `width` in device pixels, dash and gap in page units. A horizontal or
// vertical solid line wider than two pixels with square ends is laid as `width` one-pixel lines;
// a line that starts where it ends draws nothing. The end point itself is not painted.
void StyledLine(Canvas& canvas, PointF a, PointF b, int width, Colour c, LineStyle style, double dash,
                double gap, bool squareEnds, bool xorMode);

// The line primitive in page units; thickness -1 is a hairline. At printer resolution only ink
// lines are drawn, sloped ones only while the context allows them, hairlines and straight lines
// as filled ink rectangles.
void DrawLine(Canvas& canvas, int x1, int y1, int x2, int y2, int thickness, Colour c, bool xorMode);

// Printer resolution only: fills in black the rectangle between the two corners, given in
// printer pixels before the origin is added, corners included. The rectangle moves one pixel
// right, and a zero width or height grows to three pixels (two with the "K" debug switch).
void FillInk(Canvas& canvas, int x1, int y1, int x2, int y2, Colour c = Colour::Ink);

// The stave's lines from LeftX to RightX, in `c` on the screen and in ink when printing;
// nothing for a stave whose lines are hidden.
void DrawStaveLines(Canvas& canvas, const Stave& stave, Colour c);

// Sizes of the page images, in pixels.
struct ImageSize {
    int width = 0;
    int height = 0;
};
// The screen page: the music area (printable height less header and footer) at one pixel per unit.
ImageSize ScreenPageSize(const PageSetup& page, double stvSiz);
// The printer bitmap: the whole printable area at three pixels per unit.
ImageSize PrintPageSize(const PageSetup& page, double stvSiz);

constexpr long long kMaxPageImageBytes = 16777216; // 16 MiB

// Whether a screen page of this size and colour depth stays within the limit.
bool PageImageFits(ImageSize size, int bitsPerPixel);
// The smallest stave size, rounded up to a thousandth of an inch, whose screen page fits.
double SmallestFittingStaveSize(const PageSetup& page, int bitsPerPixel);
// "32 bits per pixel (true colour)" and the like, for the refusal message.
std::string ColourDepthDescription(int bitsPerPixel);
// Refuses (messages 1033 and 1034, answers false) when the screen page would be too large.
bool CheckPageImageSize(const PageSetup& page, double stvSiz, int bitsPerPixel, UserDialogs& ui);

} // namespace nv::render
