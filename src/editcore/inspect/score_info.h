// The facts of the score information window: counts and maxima of the score, the fonts its
// texts use, the page in inches and millimetres, the spacing, the printer, and a few facts of
// the machine. Counted and formatted here; the window only lays them out.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nv {
struct FontRecord;
struct Score;
} // namespace nv

namespace nv::editcore {

// 12345 as "12,345".
std::string FormatCount(int64_t n);

struct DocumentFacts {
    int staves = 0;
    int systems = 0;
    int64_t totalObjects = 0; // the header stave's included
    int pages = 0;
    int fontsUsed = 0;
    int64_t fileSize = 0; // bytes when saved
    int headerObjects = 0;
    int maxObjects = 1;
    int maxObjectsStave = 1;
    int maxStavesPerSystem = 1;
    int maxStavesOnPage = 1;
    int maxStavesPage = 1;
    int maxSystemsOnPage = 1;
    int maxSystemsPage = 1;
};

// Words per font number: every first piece of a text (type 16) on staves 1..Nstaves counts one.
std::array<int, 256> CountFontWords(const Score& score);
DocumentFacts ComputeDocumentFacts(const Score& score);

// "Regular", "Bold", "Bold Italic", ...; "Underlined" and "Struck out" added.
std::string FontStyleDescription(uint8_t style);
// The name of a character set byte; empty for the default (0 and 1).
std::string_view CharsetName(uint8_t charset);
// One line of the fonts list.
std::string FontLine(int number, const FontRecord& font, int words);
// The font numbers the list shows, in order, with their lines.
struct FontListEntry {
    int number = 0;
    std::string line;
};
std::vector<FontListEntry> FontList(const Score& score);
// The title of the "Change font" dialog: "Font n: name, size s, style".
std::string ChangeFontTitle(int number, const FontRecord& font);

// A row of the page size tab: its label and the value in inches and in millimetres.
struct MeasureRow {
    std::string label;
    std::string inches;
    std::string millimetres;
};
// What the printer reports, in its pixels (the printer's page, offsets and resolution).
struct PrinterFacts {
    bool present = false;
    std::string name;
    double ppiX = 0, ppiY = 0;
    double pageWidth = 0, pageHeight = 0;
    double offsetLeft = 0, offsetTop = 0, marginRight = 0, marginBottom = 0;
};
// The smallest stave size (inches) for which the page image can be made with a screen of
// `bitsPerPixel`.
double MinStaveSize(const Score& score, int bitsPerPixel);
std::vector<MeasureRow> PageSizeRows(const Score& score, int bitsPerPixel, const PrinterFacts& printer);
std::string FacingText(const Score& score);

// "Very close" .. "Very wide".
std::string_view SpacingGradeName(int grade);

// The printer tab: name, page height and width, the four unprintable edges, the resolution.
struct PrinterRows {
    std::string name;
    std::string pageHeight, pageWidth;
    std::string top, left, right, bottom;
    std::string resolution;
    std::string unitsNote; // "Units are mm" / "Units are inches"
};
PrinterRows FormatPrinter(const PrinterFacts& printer, bool millimetres);

// The machine: the memory the kernel reports available (from the text of /proc/meminfo), and
// the free space of the file system holding a file.
std::optional<int64_t> MemAvailableBytes(std::string_view meminfo);
std::optional<int64_t> ReadMemAvailable(); // reads /proc/meminfo
struct DriveFacts {
    bool known = false;
    int64_t freeBytes = 0;
    std::string mountPoint;
};
// The mount point holding `path` (its folder when the file does not exist yet) and its free space.
DriveFacts DriveOf(const std::string& path);
// "12,345 bytes on drive /home", or "No disk in drive".
std::string FormatDrive(const DriveFacts& drive);

} // namespace nv::editcore
