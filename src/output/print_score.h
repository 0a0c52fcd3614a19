// Printing: the page setup checked against the printer, the pages, copies and collation, each
// page drawn as the printer bitmap in bands with sloped lines, hairpins and white shapes drawn on
// top as vectors, or (to a PDF file) drawn wholly as vectors.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "io/safe_file.h"

class QPageLayout;
class QPainter;
class QPrinter;

namespace nv {
struct PageSetup;
struct Score;
class UserDialogs;
} // namespace nv

namespace nv::render {
struct PrintInfo;
} // namespace nv::render
namespace nv::raster {
class GlyphSet;
} // namespace nv::raster

namespace nv::output {

// What the printer offers, in its device pixels.
struct Tpagedata {
    double ppiX = 300;
    double ppiY = 300;
    double pageWidth = 2400;
    double pageHeight = 3300;
    double offsetLeft = 180;
    double offsetTop = 180;
    double marginRight = 180;
    double marginBottom = 180;
    bool landscape = false;
};

// The metrics taken where there is no printer: 300 pixels per inch, a 2400 x 3300 page and 180
// pixels unprintable on every side.
Tpagedata NoPrinterMetrics();
// The metrics of a printer as Qt reports them for its current page layout.
Tpagedata RefreshPrinterMetrics(const QPrinter& printer);

enum class MetricUnit { Millimetres = 0, Inches = 1, Pixels = 2 };
// Index 0 page width, 1 page length, 2 top offset, 3 left offset, 4 right margin, 5 bottom margin.
double PrinterMetric(const Tpagedata& metrics, int index, MetricUnit unit);

// The capability check: a page larger than the printer's, or margins smaller than what it
// cannot print, is told with the question whether to print anyway. True to go on.
bool CheckPageAgainstPrinter(const PageSetup& page, const Tpagedata& printer, bool metricUnits,
                             UserDialogs& ui);

// The diagnostic switches of the settings that printing reads.
struct PrintSwitches {
    bool log = false;            // "P": bitmap sizes and transfer messages
    bool slopedInBitmap = false; // "R": sloped lines in the bitmap, no vector pass
    bool repeatCopies = false;   // "S": the program repeats pages for copies
};
PrintSwitches PrintSwitchesFrom(const std::string& debugSwitches);

struct PrintRequest {
    int first = 1; // pages of the score, 1-based
    int last = 1;
    int copies = 1;
    bool collate = true;
    bool driverCopies = false; // the printer can make copies itself
};

// What is sent: for each collated copy the pages in order (a page listed n times when the
// program makes uncollated copies itself), and how many copies the printer is asked for.
struct PrintPlan {
    std::vector<std::vector<int>> passes;
    int driverCopies = 1;
    bool collate = true; // after a single-page range turned it off
    int pageCount() const;
};
PrintPlan PlanPrint(const PrintRequest& request, const PrintSwitches& switches);

// Told as printing goes on; answers false from `page` to stop.
class PrintProgress {
public:
    virtual ~PrintProgress() = default;
    virtual void pass(int copy, int copies) {}
    virtual bool page(const std::string& text, int sent, int total) { return true; }
};

struct PrintOutcome {
    bool started = false;
    bool cancelled = false;
    bool failed = false;
    int sent = 0;
    int total = 0;
};

// How each page goes to the device.
enum class PageMethod {
    Bitmap, // the printer bitmap in bands, then the vector pass
    Vector, // every shape as vectors, glyphs and text as embedded type (PDF files)
};

// Prints the plan on `printer`, already set up (output, paper, copies); its document title is
// set here. Tells `ui` what went wrong or what a stopped print left.
PrintOutcome PrintPlanned(QPrinter& printer, Score& score, const PrintPlan& plan, PageMethod method,
                          raster::GlyphSet& glyphs, const render::PrintInfo& info,
                          const PrintSwitches& switches, PrintProgress& progress, UserDialogs& ui,
                          const std::string& fileName);

// Device units of a PDF file printed to, per inch (the high resolution of a printer).
inline constexpr int kPdfPrintResolution = 1200;

// Prints the plan into the PDF file `path` through the safe writer (io/safe_file.h): the target
// is checked before any page is drawn, the pages go to a temporary file beside it as they are
// drawn, and only a complete file takes its place. A failure or a stop leaves the target as it
// was; every failure is told through `ui`.
PrintOutcome PrintPlannedToPdf(const std::string& path, const QPageLayout& layout, Score& score,
                               const PrintPlan& plan, PageMethod method, raster::GlyphSet& glyphs,
                               const render::PrintInfo& info, const PrintSwitches& switches,
                               PrintProgress& progress, UserDialogs& ui, const std::string& fileName,
                               const WriteOptions& options = {});

// One page's printer bitmap (600 dpi whatever the stave size, ink or paper), drawn band by band
// onto `painter` (whose device has `ppiX` x `ppiY` pixels per inch and its origin at the paper's
// corner), each band at most `bandBytes` bytes.
// False when a band cannot be allocated (told through `ui`).
bool SendPageBitmap(QPainter& painter, double ppiX, double ppiY, Score& score, int page,
                    raster::GlyphSet& glyphs, const render::PrintInfo& info, const PrintSwitches& switches,
                    UserDialogs& ui, long long bandBytes = 32ll << 20);
// The vector pass: sloped straight lines and hairpins, then white shapes again.
void DrawVectorOverlay(QPainter& painter, double devicePerInch, Score& score, int page,
                       const render::PrintInfo& info);

} // namespace nv::output
