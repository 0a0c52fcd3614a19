// What the score window shows without changing the score: the preview of whole sheets, the
// rulers, the lines of the attachments and note-position buttons, and the fill of every bar.
// Geometry only; the window draws it.
#pragma once

#include <string>
#include <vector>

namespace nv {
struct PageSetup;
struct Score;
class GlyphMetrics;
} // namespace nv

namespace nv::editcore {

// ---- Preview ----

// The pages of a preview pair: `left` the even page on the left (0: none), `right` the page on
// the right (0: none). A one-page score shows its page alone on the left.
struct PreviewPair {
    int left = 0;
    int right = 0;
    bool operator==(const PreviewPair&) const = default;
};
// The left page of the pair that holds `page`: the even page at or before it.
int PreviewLeftFor(int page);
PreviewPair PreviewPages(int pageCount, int leftPage);
bool PreviewCanPrevious(int leftPage);
bool PreviewCanNext(int pageCount, int leftPage);
// "Page n" or "Pages n - m".
std::string PreviewLabel(const PreviewPair& pair);

struct RectF {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    double width() const { return right - left; }
    double height() const { return bottom - top; }
    bool operator==(const RectF&) const = default;
};

// The preview scale in pixels per inch: one sheet fits (width - 80) by (height - 80), a pair
// (width - 120) by (height - 80) with 40 pixels between the images.
double PreviewScale(int panelWidth, int panelHeight, double paperWidth, double paperLength, bool pair);

// Where things go on a preview sheet of `scale` pixels per inch. A left-hand page (even, with
// facing pages) has its gutter on the right; every other page on the left.
struct PreviewAreas {
    int width = 0; // the sheet image
    int height = 0;
    RectF music;
    RectF header; // empty (zero height) when the header margin is 0
    RectF footer;
    // The margins as drawn: vertical lines at the music area's edges, horizontal lines across the
    // sheet at the top and bottom margins, and the header and footer lines when they exist.
    struct Line {
        double x1, y1, x2, y2;
        bool operator==(const Line&) const = default;
    };
    std::vector<Line> margins;
};
PreviewAreas PreviewSheet(const PageSetup& page, double scale, int pageNumber);

// ---- Rulers ----

struct RulerTick {
    int pos = 0;    // pixels from the page image's origin
    int length = 0; // 20 at whole units, 15 at halves, 10 otherwise
    int label = -1; // the unit's number at whole units
    bool operator==(const RulerTick&) const = default;
};
// A tick every tenth of an inch or centimetre, rounded to the pixel, up to `lengthPixels`.
std::vector<RulerTick> RulerTicks(double stvSiz, bool inches, int lengthPixels);
double RulerPixelsPerUnit(double stvSiz, bool inches);

// ---- The inspection buttons ----

struct InspectLine {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool operator==(const InspectLine&) const = default;
};
// For every stave of `page`, a line from the stave's centre line to each attached object (lines,
// curves, symbols, texts, hairpins, shapes, slurs, headers and footers; not text continuations):
// it ends at the object's anchor (half the text height lower for texts) and starts at
// x - |dy|, kept between the stave's ends, so that it runs at 45 degrees where there is room.
std::vector<InspectLine> AttachmentLines(const Score& score, int page, const GlyphMetrics& metrics);
// One vertical line at every distinct x of a note or rest (whole-bar rests aside) in each system
// of `page`, from the top line of its first stave to the bottom line of its last.
std::vector<InspectLine> NotePositionLines(const Score& score, int page);

// A bar fill percentage to write above the music.
struct FillText {
    int x = 0; // left of the text
    int y = 0; // its baseline
    int percent = 0;
    std::string text() const { return std::to_string(percent) + "%"; }
    bool operator==(const FillText&) const = default;
};
// For each system of `page`: the share of every bar's columns covered by an object on any stave
// of the system, the system's overall share at its left end, and the share of the remainder
// after the last barline when more than 20 units follow it.
std::vector<FillText> BarFillPercentages(const Score& score, int page, const GlyphMetrics& metrics);
// The covered columns of [start, end) as a rounded percentage of end - start.
int CoveredPercent(const std::vector<std::pair<int, int>>& spans, int start, int end);

} // namespace nv::editcore
