/*
 * Page geometry and drawing primitives over a Canvas: rounded integer scaling, stave spacing and
 * line positions, and unit conversions from the stave size. Lines and fills take one route on the
 * screen and another at printer resolution, where page units become printer pixels, three to a
 * unit. The page-size functions test the screen page image against kMaxPageImageBytes, and
 * CheckPageImageSize reports the smallest stave size that fits.
 */
#include "render/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "model/score.h"
#include "model/strings.h"
#include "model/user_dialogs.h"

namespace nv::render {

// Half of |c| is added before the magnitudes are divided, then the sign is restored: 35 / 8 gives
// 4, -15 / 8 gives -2 and 4 / 8 gives 1. The product is formed in 64 bits.
int MulDiv(int a, int b, int c) {
    if (c == 0) return 0;
    long long num = static_cast<long long>(a) * b;
    long long q = (2 * std::llabs(num) + std::llabs(c)) / (2 * std::llabs(static_cast<long long>(c)));
    return static_cast<int>((num < 0) != (c < 0) ? -q : q);
}

int SpacingOf(const Stave& stave) {
    return stave.SizeCode == 0 ? 8 : 5;
}
int HalfSpacingOf(const Stave& stave) {
    return SpacingOf(stave) / 2;
}
int DoubleSpacingOf(const Stave& stave) {
    return 2 * SpacingOf(stave);
}
int InsertSpacingOf(const Stave& stave) {
    return stave.SizeCode == 0 ? 6 : 4;
}

namespace {

// The offset of line i (0-based) from the reference line: 0, +1, -1, +2, -2, +3.
int LineOffset(int i) {
    return (i % 2 == 0) ? -(i / 2) : (i + 1) / 2;
}

int ClampLines(int lines) {
    return std::clamp(lines, 1, 6);
}

} // namespace

// Offsets grow downwards: five lines give -2 and +2, and four give -1 and +2. So TopLineY of a
// normal five-line stave is Ycoord - 16.
int TopLineOffset(int lines) {
    int top = 0;
    for (int i = 0; i < ClampLines(lines); ++i) top = std::min(top, LineOffset(i));
    return top;
}

int BottomLineOffset(int lines) {
    int bottom = 0;
    for (int i = 0; i < ClampLines(lines); ++i) bottom = std::max(bottom, LineOffset(i));
    return bottom;
}

int TopLineY(const Stave& stave) {
    return stave.Ycoord + SpacingOf(stave) * TopLineOffset(stave.Lines);
}
int BottomLineY(const Stave& stave) {
    return stave.Ycoord + SpacingOf(stave) * BottomLineOffset(stave.Lines);
}

double UnitsPerInch(const Score& score) {
    return 32.0 / score.StvSiz;
}
double HighResPerInch(const Score& score) {
    return 96.0 / score.StvSiz;
}

// Example: StvSiz 0.25 gives 384 printer pixels per inch, so a 0.5-inch header is 192 pixels.
int16_t PrintOriginY(const Score& score) {
    return static_cast<int16_t>(std::lround(score.page.Header * HighResPerInch(score)));
}

// Example: Ycoord 100 and y 116 give 100 + MulDiv(16, 5, 8) = 110.
int StaveY(const Stave& stave, int y) {
    if (stave.SizeCode == 0) return y;
    return stave.Ycoord + MulDiv(y - stave.Ycoord, 5, 8);
}

void ClearPage(Canvas& canvas, Colour c) {
    canvas.clear(c);
}

void StyledLine(Canvas& canvas, PointF a, PointF b, int width, Colour c, LineStyle style, double dash,
                double gap, bool squareEnds, bool xorMode) {
    if (a.x == b.x && a.y == b.y) return;
    const double ppu = canvas.pixelsPerUnit();
    const int w = std::max(width, 1);
    const bool horizontal = a.y == b.y;
    const bool vertical = a.x == b.x;
    if (style == LineStyle::Solid && (horizontal || vertical) && (w <= 2 || squareEnds)) {
        // `w` one-pixel lines from -(w div 2) on: square ends and no round caps. The end point is
        // not painted.
        const double lo = -(w / 2) / ppu;
        // For w = 3 at one pixel per unit, lo = -1 and hi = 2, covering the rows above, on and
        // below the line.
        const double hi = lo + w / ppu;
        if (horizontal) {
            double x1 = std::min(a.x, b.x), x2 = std::max(a.x, b.x);
            // The fill is half-open, so the far end is skipped. For a line drawn right to left,
            // both ends move a pixel so that a is painted and b is not.
            if (b.x < a.x) x1 += 1 / ppu, x2 += 1 / ppu; // drawn leftwards: the start is painted
            canvas.fillRect(x1, a.y + lo, x2, a.y + hi, c, xorMode);
        } else {
            double y1 = std::min(a.y, b.y), y2 = std::max(a.y, b.y);
            if (b.y < a.y) y1 += 1 / ppu, y2 += 1 / ppu;
            canvas.fillRect(a.x + lo, y1, a.x + hi, y2, c, xorMode);
        }
        return;
    }
    // A one-pixel line goes to the canvas as width 0; dash and gap are kept at 1 or more.
    const double widthUnits = w <= 1 ? 0 : w / ppu;
    if (style == LineStyle::Dashed)
        canvas.line(a, b, widthUnits, c, xorMode, std::max(dash, 1.0), std::max(gap, 1.0));
    else
        canvas.line(a, b, widthUnits, c, xorMode);
}

void FillInk(Canvas& canvas, int x1, int y1, int x2, int y2, Colour c) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    // Example: corners 10 and 20 fill 11 to 21, both included. Equal corners 30 and 30 fill 30 to
    // 32, or 31 to 32 with exactFillInk.
    ++x1;
    ++x2;
    const bool exact = canvas.context().exactFillInk;
    if (x1 == x2) {
        ++x2;
        if (!exact) --x1;
    }
    if (y1 == y2) {
        ++y2;
        if (!exact) --y1;
    }
    // Corners are included; the canvas adds the origin.
    const double ppu = canvas.pixelsPerUnit();
    canvas.fillRect(x1 / ppu, y1 / ppu, (x2 + 1) / ppu, (y2 + 1) / ppu, c, false);
}

void DrawLine(Canvas& canvas, int x1, int y1, int x2, int y2, int thickness, Colour c, bool xorMode) {
    const bool horizontal = y1 == y2;
    const bool vertical = x1 == x2;
    if (!canvas.highRes()) {
        StyledLine(canvas, {double(x1), double(y1)}, {double(x2), double(y2)}, thickness < 1 ? 1 : thickness,
                   c, LineStyle::Solid, 0, 0, true, xorMode);
        return;
    }
    // Everything not in ink is non-printing.
    if (canvas.paperOnly() && c != Colour::Ink) return;
    const int t = thickness < 1 ? 1 : thickness;
    if (!horizontal && !vertical) {
        // A sloped line is 3t pixels wide (t units at three pixels each) and is never drawn in
        // XOR.
        if (!canvas.context().slopedLinesEnabled) return;
        canvas.beginSlopedLine();
        StyledLine(canvas, {double(x1), double(y1)}, {double(x2), double(y2)}, 3 * t, c, LineStyle::Solid, 0,
                   0, false, false);
        canvas.endSlopedLine();
        return;
    }
    // The hairline is a three-pixel column on 3 * x1. It comes before the zero-length test, so
    // even a point draws.
    if (vertical && thickness == -1) {
        FillInk(canvas, 3 * x1 - 1, 3 * y1, 3 * x1 + 1, 3 * y2, c);
        return;
    }
    if (horizontal && vertical) return;
    // A rectangle t units thick, centred on the line.
    const double lo = -(t / 2);
    const double hi = t - t / 2;
    if (horizontal)
        canvas.fillRect(std::min(x1, x2), y1 + lo, std::max(x1, x2), y1 + hi, c, false);
    else
        canvas.fillRect(x1 + lo, std::min(y1, y2), x1 + hi, std::max(y1, y2), c, false);
}

void DrawStaveLines(Canvas& canvas, const Stave& stave, Colour c) {
    if (stave.Invisible) return;
    const int spacing = SpacingOf(stave);
    const int lines = ClampLines(stave.Lines);
    for (int i = 0; i < lines; ++i) {
        const int y = stave.Ycoord + spacing * LineOffset(i);
        // At printer resolution each line is three pixel rows around 3y; on the screen it is one
        // pixel at y - 1.
        if (canvas.highRes()) {
            FillInk(canvas, 3 * stave.LeftX, 3 * y - 1, 3 * stave.RightX - 3, 3 * y + 1, c);
        } else {
            StyledLine(canvas, {double(stave.LeftX), double(y - 1)}, {double(stave.RightX), double(y - 1)}, 1,
                       c, LineStyle::Solid, 0, 0, false, false);
        }
    }
}

// Example: StvSiz 0.25 gives 128 pixels per inch, so 7 inches of music width are 896 pixels.
ImageSize ScreenPageSize(const PageSetup& page, double stvSiz) {
    const double upi = 32.0 / stvSiz;
    const double h = page.Length - page.TopM - page.BotM - page.Header - page.Footer;
    return {static_cast<int>(std::lround(page.musicWidth() * upi)), static_cast<int>(std::lround(h * upi))};
}

ImageSize PrintPageSize(const PageSetup& page, double stvSiz) {
    const double ppi = 96.0 / stvSiz;
    const double h = page.Length - page.TopM - page.BotM;
    return {static_cast<int>(std::lround(page.musicWidth() * ppi)), static_cast<int>(std::lround(h * ppi))};
}

bool PageImageFits(ImageSize size, int bitsPerPixel) {
    if (size.width <= 0 || size.height <= 0) return false;
    long long bytes = static_cast<long long>(size.width) * size.height * bitsPerPixel / 8;
    return bytes <= kMaxPageImageBytes;
}

// The image takes w·h·(32/s)²·bpp/8 bytes, which solves to the square root below. Rounding of the
// image sizes can still push it over the limit, hence up to 1000 steps of 0.001.
double SmallestFittingStaveSize(const PageSetup& page, int bitsPerPixel) {
    // Start from the continuous answer and step up by thousandths until the rounded sizes fit.
    const double w = page.musicWidth();
    const double h = page.Length - page.TopM - page.BotM - page.Header - page.Footer;
    if (w <= 0 || h <= 0 || bitsPerPixel <= 0) return kMinStvSiz;
    double s = 32.0 * std::sqrt(w * h * bitsPerPixel / 8.0 / double(kMaxPageImageBytes));
    s = std::floor(s * 1000.0) / 1000.0;
    for (int i = 0; i < 1000 && !PageImageFits(ScreenPageSize(page, s), bitsPerPixel); ++i) s += 0.001;
    return s;
}

std::string ColourDepthDescription(int bitsPerPixel) {
    switch (bitsPerPixel) {
    case 1:
        return "2 colours (1 bit per pixel)";
    case 4:
        return "16 colours (4 bits per pixel)";
    case 8:
        return "256 colours (8 bits per pixel)";
    case 15:
    case 16:
        return "High Colour (" + std::to_string(bitsPerPixel) + " bits per pixel)";
    case 24:
    case 32:
        return "True Colour (" + std::to_string(bitsPerPixel) + " bits per pixel)";
    default:
        return std::to_string(bitsPerPixel) + " bits per pixel";
    }
}

// The warning's format takes the depth text, then the smallest size in inches and in millimetres;
// the information message follows it.
bool CheckPageImageSize(const PageSetup& page, double stvSiz, int bitsPerPixel, UserDialogs& ui) {
    if (PageImageFits(ScreenPageSize(page, stvSiz), bitsPerPixel)) return true;
    const double smallest = SmallestFittingStaveSize(page, bitsPerPixel);
    // The message carries printf widths for the two sizes; its own text is the format.
    const std::string depth = ColourDepthDescription(bitsPerPixel);
    std::string_view text = MessageText(msg::PageImageTooLarge);
    char buf[1024];
    std::snprintf(buf, sizeof buf, std::string(text).c_str(), depth.c_str(), smallest, smallest * 25.4);
    ui.show(MsgKind::Warning, buf);
    ui.show(MsgKind::Information, std::string(MessageText(msg::PageImageRemedies)));
    return false;
}

} // namespace nv::render
