/*
 * Checks a page setup against a printer's metrics, plans which pages go out in which order for
 * copies and collation, and sends those pages to a printer or to a PDF file. PlanPrint yields the
 * passes that printOn walks, drawing each page either as vectors or as thresholded bitmap bands
 * with a vector overlay. PrintPlanned and PrintPlannedToPdf each wrap their device in a
 * PrintDevice so that printOn can report failures and stops the same way. For PDF output, bytes
 * pass through SafeFileDevice into an OutputFile, which is committed only when printing neither
 * failed nor was cancelled.
 */
#include "output/print_score.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string_view>

#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include "io/safe_file.h"
#include "model/score.h"
#include "model/strings.h"
#include "model/user_dialogs.h"
#include "output/printed_page.h"
#include "output/vector_canvas.h"
#include "raster/image_canvas.h"
#include "raster/page_image.h"
#include "render/geometry.h"
#include "render/headers_footers.h"
#include "render/page.h"
#include "render/smufl.h"

namespace nv::output {

namespace {

// Millimetres are shown to one decimal and inches to three, with a trailing inch mark; for
// example, 0.69 inches prints as 0.690" or 17.5mm.
std::string formatMeasure(double inches, bool metric) {
    char buf[64];
    if (metric)
        std::snprintf(buf, sizeof buf, "%*.*f%s", 1, 1, inches * 25.4, "mm");
    else
        std::snprintf(buf, sizeof buf, "%*.*f%s", 1, 3, inches, "\"");
    return buf;
}

// The name of a common paper size within a twentieth of an inch of width x length (portrait).
const char* paperName(double width, double length) {
    // Sizes are in portrait inches; the 0.05 tolerance keeps Letter (8.5 wide) apart from A4 (8.27
    // wide), since they differ by 0.23.
    static constexpr struct {
        const char* name;
        double width, length;
    } kPapers[] = {{"A4", 8.27, 11.69}, {"Letter", 8.5, 11.0}, {"Legal", 8.5, 14.0},   {"A3", 11.69, 16.54},
                   {"A5", 5.83, 8.27},  {"B4", 9.84, 13.90},   {"Tabloid", 11.0, 17.0}};
    for (const auto& p : kPapers)
        if (std::abs(p.width - width) < 0.05 && std::abs(p.length - length) < 0.05) return p.name;
    return nullptr;
}

// Compared at the precision the user sees: thousandths of an inch, tenths of a millimetre.
long long atPrecision(double inches, bool metric) {
    // Rounds to the units formatMeasure shows, so two values that print alike never count as
    // different; 8.4996 and 8.5 inches both become 8500.
    return std::llround(metric ? inches * 25.4 * 10 : inches * 1000);
}

// Draws only what lies between beginSlopedLine and endSlopedLine: the sloped lines the printer
// bitmap left out.
class SlopedLineCanvas : public VectorCanvas {
public:
    using VectorCanvas::VectorCanvas;
    // A counter rather than a flag, so nested begin/end pairs only stop drawing once every begin
    // has been matched.
    void beginSlopedLine() override { ++m_open; }
    void endSlopedLine() override { --m_open; }
    // The background is left alone so the overlay does not wipe out the bitmap already on the
    // page.
    void clear(render::Colour) override {}
    void fillRect(double x1, double y1, double x2, double y2, render::Colour c, bool x) override {
        if (m_open > 0) VectorCanvas::fillRect(x1, y1, x2, y2, c, x);
    }
    void line(render::PointF a, render::PointF b, double w, render::Colour c, bool x, double dash,
              double gap) override {
        if (m_open > 0) VectorCanvas::line(a, b, w, c, x, dash, gap);
    }
    void polygon(const render::PointF* p, int n, render::Colour c, bool x) override {
        if (m_open > 0) VectorCanvas::polygon(p, n, c, x);
    }
    void ellipse(render::PointF centre, double rx, double ry, double pen, bool filled, render::Colour c,
                 bool x) override {
        if (m_open > 0) VectorCanvas::ellipse(centre, rx, ry, pen, filled, c, x);
    }
    void glyph(const render::GlyphRequest& g, render::Colour c, bool x) override {
        if (m_open > 0) VectorCanvas::glyph(g, c, x);
    }
    void text(render::PointF p, std::string_view s, const render::TextStyle& style, render::Colour c,
              bool x) override {
        if (m_open > 0) VectorCanvas::text(p, s, style, c, x);
    }

private:
    // Above zero while inside a sloped line; every drawing call is dropped otherwise.
    int m_open = 0;
};

// Maps the score's pixel units (d per inch) to device pixels and places them at the print-area
// origin. For example, with d = 96 and 1200 device pixels per inch, the scale is 12.5.
QTransform printAreaTransform(const Score& score, int page, double devicePerInch) {
    const double d = PrinterPixelsPerInch(score);
    const QPointF origin = PrintAreaOrigin(score, page);
    return QTransform(devicePerInch / d, 0, 0, devicePerInch / d, origin.x() * devicePerInch,
                      origin.y() * devicePerInch);
}

} // namespace

Tpagedata NoPrinterMetrics() {
    return {};
}

// Device (0, 0) is taken as the paper's corner; the offsets and margins are the unprintable strips
// between the paper rectangle and the page rectangle.
Tpagedata RefreshPrinterMetrics(const QPrinter& printer) {
    Tpagedata m;
    m.ppiX = m.ppiY = printer.resolution();
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    const QRectF page = printer.pageRect(QPrinter::DevicePixel);
    m.pageWidth = paper.width();
    m.pageHeight = paper.height();
    m.offsetLeft = page.left() - paper.left();
    m.offsetTop = page.top() - paper.top();
    m.marginRight = paper.right() - page.right();
    m.marginBottom = paper.bottom() - page.bottom();
    m.landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
    return m;
}

double PrinterMetric(const Tpagedata& m, int index, MetricUnit unit) {
    double pixels = 0;
    bool widthLike = true;
    switch (index) {
    case 0:
        pixels = m.pageWidth;
        break;
    case 1:
        pixels = m.pageHeight;
        widthLike = false;
        break;
    case 2:
        pixels = m.offsetTop;
        widthLike = false;
        break;
    case 3:
        pixels = m.offsetLeft;
        break;
    case 4:
        pixels = m.marginRight;
        break;
    case 5:
        pixels = m.marginBottom;
        widthLike = false;
        break;
    default:
        return 0;
    }
    const double ppi = widthLike ? m.ppiX : m.ppiY;
    if (ppi <= 0) return 0;
    switch (unit) {
    case MetricUnit::Millimetres:
        return pixels * 25.4 / ppi;
    case MetricUnit::Inches:
        return std::round(pixels / ppi * 1000) / 1000;
    case MetricUnit::Pixels:
        return pixels;
    }
    return 0;
}

// The setup is compared in portrait terms: for landscape, width and length swap and the margins
// turn a quarter turn. Paper size is checked first, then each margin against the printer's
// minimum. Each check can stop printing if the user answers No.
bool CheckPageAgainstPrinter(const PageSetup& setup, const Tpagedata& printer, bool metric, UserDialogs& ui) {
    PageSetup p = setup;
    if (p.Landscape) {
        std::swap(p.Width, p.Length);
        const double top = p.TopM, left = p.LeftM, bottom = p.BotM, right = p.RightM;
        p.TopM = left;
        p.LeftM = bottom;
        p.BotM = right;
        p.RightM = top;
    }
    // Every printer value is read in inches, already rounded to thousandths.
    auto inches = [&](int index) { return PrinterMetric(printer, index, MetricUnit::Inches); };
    auto exceeds = [&](double mine, double theirs) {
        return atPrecision(mine, metric) > atPrecision(theirs, metric);
    };
    auto below = [&](double mine, double theirs) {
        return atPrecision(mine, metric) < atPrecision(theirs, metric);
    };

    std::string text;
    // Paper of two known sizes (an A4 score on a Letter printer) is named and what would be lost
    // said in words: a question about the paper in the printer, not an error in the score. Sizes
    // that are no common paper keep the measured comparison.
    const char* mine = paperName(p.Width, p.Length);
    const char* theirs = paperName(inches(0), inches(1));
    // Example: an A4 score on a Letter printer. Width 8.27 does not exceed 8.5, but length 11.69
    // exceeds 11.0, so only the bottom loss of 0.690" is named. Two differently named papers where
    // neither side is larger (A5 on A4) fall to the else branch, which finds nothing to report.
    if (mine && theirs && std::string_view(mine) != theirs &&
        (exceeds(p.Width, inches(0)) || exceeds(p.Length, inches(1)))) {
        const bool wide = exceeds(p.Width, inches(0)), long_ = exceeds(p.Length, inches(1));
        const std::string right = formatMeasure(p.Width - inches(0), metric);
        const std::string bottom = formatMeasure(p.Length - inches(1), metric);
        const std::string lost = wide && long_ ? Message(msg::PrLostBoth, right, bottom)
                                 : wide        ? Message(msg::PrLostRight, right)
                                               : Message(msg::PrLostBottom, bottom);
        const std::string paper = std::string(mine) + " (" + formatMeasure(p.Width, metric) + " x " +
                                  formatMeasure(p.Length, metric) + ")";
        const std::string printer = std::string(theirs) + " (" + formatMeasure(inches(0), metric) + " x " +
                                    formatMeasure(inches(1), metric) + ")";
        // Answering Yes skips the later size error, because text stays empty here; the margin
        // check below still runs.
        if (ui.ask(MsgKind::Warning, Message(msg::PrPaperMismatch, paper, printer, lost, mine),
                   Buttons::YesNo, Answer::Yes) != Answer::Yes)
            return false;
    } else {
        if (exceeds(p.Width, inches(0)))
            text += Message(msg::PrPageWidthIs, formatMeasure(p.Width, metric)) +
                    Message(msg::PrPrinterMaximum, formatMeasure(inches(0), metric));
        if (exceeds(p.Length, inches(1)))
            text += Message(msg::PrPageLengthIs, formatMeasure(p.Length, metric)) +
                    Message(msg::PrPrinterMaximum, formatMeasure(inches(1), metric));
    }
    if (!text.empty()) {
        text += MessageText(msg::PrPrintAnyway);
        if (ui.ask(MsgKind::Error, text, Buttons::YesNo, Answer::Yes) != Answer::Yes) return false;
    }
    // Starts a fresh message for the margin check, so the margin question is asked separately from
    // the size question.
    text.clear();
    // Each index selects the PrinterMetric value for that side: 3 left offset, 2 top offset, 4
    // right margin and 5 bottom margin.
    const struct {
        int side;
        double mine;
        int index;
    } margins[] = {{msg::PrSideLeft, p.LeftM, 3},
                   {msg::PrSideTop, p.TopM, 2},
                   {msg::PrSideRight, p.RightM, 4},
                   {msg::PrSideBottom, p.BotM, 5}};
    for (const auto& m : margins)
        if (below(m.mine, inches(m.index)))
            text +=
                Message(msg::PrMarginIs, std::string(MessageText(m.side)), formatMeasure(m.mine, metric)) +
                Message(msg::PrPrinterMin, formatMeasure(inches(m.index), metric));
    if (!text.empty()) {
        text += MessageText(msg::PrPrintAnyway);
        // Margin problems are only a warning; the result is the user's answer.
        return ui.ask(MsgKind::Warning, text, Buttons::YesNo, Answer::Yes) == Answer::Yes;
    }
    return true;
}

// Letters are matched without regard to case. Unknown letters are ignored, and a repeated letter
// changes nothing.
PrintSwitches PrintSwitchesFrom(const std::string& debug) {
    PrintSwitches s;
    for (char c : debug) {
        const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (u == 'P') s.log = true;
        if (u == 'R') s.slopedInBitmap = true;
        if (u == 'S') s.repeatCopies = true;
    }
    return s;
}

int PrintPlan::pageCount() const {
    int n = 0;
    // The total number of pages sent across all passes; it serves as the progress and outcome
    // total.
    for (const auto& p : passes) n += static_cast<int>(p.size());
    return n;
}

// Example with pages 2 to 4 and 2 copies. Collated gives passes [[2,3,4],[2,3,4]] with
// driverCopies 1. Uncollated with copies made by the program gives [[2,2,3,3,4,4]]. Uncollated
// with copies made by the driver gives [[2,3,4]] with driverCopies 2.
PrintPlan PlanPrint(const PrintRequest& r, const PrintSwitches& switches) {
    PrintPlan plan;
    const int copies = std::max(1, r.copies);
    // The page range is forced to start at 1 or later and never to run backwards.
    const int first = std::max(1, r.first), last = std::max(first, r.last);
    plan.collate = r.collate && first != last; // one page cannot be collated
    if (plan.collate) {
        for (int k = 0; k < copies; ++k) {
            plan.passes.emplace_back();
            for (int p = first; p <= last; ++p) plan.passes.back().push_back(p);
        }
        return plan;
    }
    // The program repeats each page itself when the "S" switch asks for it or when the driver
    // cannot make copies.
    const bool byProgram = switches.repeatCopies || !r.driverCopies;
    plan.driverCopies = byProgram ? 1 : copies;
    plan.passes.emplace_back();
    for (int p = first; p <= last; ++p)
        for (int k = 0; k < (byProgram ? copies : 1); ++k) plan.passes.back().push_back(p);
    return plan;
}

bool SendPageBitmap(QPainter& painter, double ppiX, double ppiY, Score& score, int page,
                    raster::GlyphSet& glyphs, const render::PrintInfo& info, const PrintSwitches& switches,
                    UserDialogs& ui, long long bandBytes) {
    // The printer bitmap's fixed resolution, whatever the stave size.
    const QSizeF inches = PrintAreaSize(score.page);
    // The bitmap covers only the print area, at kPrinterBitmapDpi pixels per inch.
    const int width = static_cast<int>(std::lround(inches.width() * kPrinterBitmapDpi));
    const int height = static_cast<int>(std::lround(inches.height() * kPrinterBitmapDpi));
    if (width <= 0 || height <= 0) return true;
    // Grayscale8 uses one byte per pixel, so bandBytes / width is the number of rows. For example,
    // 32 MiB over 4000 pixels gives 8388 rows, clamped to at least 16 and at most the page height.
    const int rows = static_cast<int>(std::clamp<long long>(bandBytes / width, 16, height));
    if (switches.log) ui.show(MsgKind::Information, Message(msg::PrBitmapSize, width, height, rows));
    const render::SmuflFont* font = render::SmuflFont::Shared();
    // Converts the score's pixel units to bitmap pixels.
    const double scale = kPrinterBitmapDpi / PrinterPixelsPerInch(score);
    const QPointF origin = PrintAreaOrigin(score, page);
    QImage band(width, rows, QImage::Format_Grayscale8);
    if (band.isNull()) {
        ui.show(MsgKind::Error, std::string(MessageText(msg::PageImageNoMemory)));
        return false;
    }
    for (int top = 0; top < height; top += rows) {
        const int h = std::min(rows, height - top);
        // Each band starts as white paper, because the buffer is reused for every band.
        band.fill(255);
        if (font) {
            QPainter p(&band);
            p.setRenderHint(QPainter::Antialiasing, true);
            // The -top translation shifts the page up so this band holds rows top to top+rows. The
            // whole page is drawn again for each band, and the image bounds clip it.
            p.setTransform(QTransform(scale, 0, 0, scale, 0, -top));
            PainterSink sink(p);
            render::DrawContext context;
            context.highRes = true;
            // Sloped lines are left to the vector pass unless the bitmap is to hold them.
            context.slopedLinesEnabled = switches.slopedInBitmap;
            VectorCanvas canvas(sink, *font, context);
            DrawPrintedPage(canvas, score, page, info);
            sink.flush();
        }
        // Ink or paper, as the printer lays it.
        for (int y = 0; y < h; ++y) {
            uchar* row = band.scanLine(y);
            // Threshold at half coverage: darker than 128 becomes ink (0), anything else becomes
            // paper (255).
            for (int x = 0; x < width; ++x) row[x] = row[x] < 128 ? 0 : 255;
        }
        // The band is placed at the print-area origin in device pixels, moved down by the band's
        // start row converted from bitmap dpi to device dpi.
        const QRectF target(origin.x() * ppiX, origin.y() * ppiY + top * ppiY / kPrinterBitmapDpi,
                            width * ppiX / kPrinterBitmapDpi, h * ppiY / kPrinterBitmapDpi);
        // The source is limited to h rows, so the unused bottom of the last band is not sent.
        painter.drawImage(target, band, QRectF(0, 0, width, h));
    }
    return true;
}

void DrawVectorOverlay(QPainter& painter, double devicePerInch, Score& score, int page,
                       const render::PrintInfo& info) {
    // Without the shared font nothing is drawn, and the bitmap stands alone.
    const render::SmuflFont* font = render::SmuflFont::Shared();
    if (!font) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setTransform(printAreaTransform(score, page, devicePerInch));
    const render::ImageSize area = render::PrintPageSize(score.page, score.StvSiz);
    // The clip keeps the overlay inside the print area, as the bitmap is.
    painter.setClipRect(QRectF(0, 0, area.width, area.height));
    PainterSink sink(painter);
    render::DrawContext context;
    context.highRes = true;
    context.slopedLinesEnabled = true;
    // This pass draws only the sloped lines that the bitmap left out.
    SlopedLineCanvas sloped(sink, *font, context);
    DrawPrintedPage(sloped, score, page, info);
    // White shapes are drawn again on top so the newly drawn sloped lines do not cover them. The
    // origin matches the one DrawPrintedPage uses for the page body.
    VectorCanvas whites(sink, *font, context);
    whites.setOrigin(0, render::PrintOriginY(score));
    render::DrawWhiteShapes(whites, score, page);
    sink.flush();
    painter.restore();
}

namespace {

// What the pages are printed on: a printer, or a PDF file the safe writer makes.
struct PrintDevice {
    // Held by reference; the printer or PDF writer must outlive this struct.
    QPagedPaintDevice& paper;
    double resolution = 1200;
    std::string name;             // the printer's, or the file's
    std::string whenStopped;      // what a stopped print left, when there is something to say
    std::function<bool()> failed; // the device reported an error
    // Why, when the device can say better than "the printer reported an error".
    std::function<std::string()> why = {};
};

// Opens a painter on the device and walks each pass in order, calling newPage between pages. It
// asks progress before each page (which can cancel) and checks the device after each page. sent
// counts only pages that completed without a device error. The painter is ended before the last
// check, and exactly one message is shown for a failure or for a cancel.
PrintOutcome printOn(PrintDevice& device, Score& score, const PrintPlan& plan, PageMethod method,
                     raster::GlyphSet& glyphs, const render::PrintInfo& info, const PrintSwitches& switches,
                     PrintProgress& progress, UserDialogs& ui) {
    PrintOutcome out;
    out.total = plan.pageCount();
    const render::SmuflFont* font = render::SmuflFont::Shared();
    if (!font) {
        ui.show(MsgKind::Error, std::string(MessageText(msg::PrDriverProblem)));
        out.failed = true;
        return out;
    }
    QPainter painter;
    if (!painter.begin(&device.paper)) {
        ui.show(MsgKind::Error,
                Message(msg::PrCannotStart, device.name, std::string("the device refused to open")));
        out.failed = true;
        return out;
    }
    out.started = true;
    const double ppiX = device.resolution, ppiY = device.resolution;
    bool firstPage = true;
    const int copies = static_cast<int>(plan.passes.size());
    for (int k = 0; k < copies && !out.cancelled && !out.failed; ++k) {
        progress.pass(k + 1, copies);
        const std::vector<int>& pages = plan.passes[static_cast<size_t>(k)];
        const int n = static_cast<int>(pages.size());
        for (int i = 0; i < n; ++i) {
            if (!progress.page(Message(msg::PrPreparingPage, i + 1, n), out.sent, out.total)) {
                out.cancelled = true;
                break;
            }
            // Every page except the first needs a new sheet; the painter's begin already supplied
            // the first.
            if (!firstPage && !device.paper.newPage()) {
                out.failed = true;
                break;
            }
            firstPage = false;
            const int page = pages[static_cast<size_t>(i)];
            if (method == PageMethod::Vector) {
                // The vector path draws glyphs, text and sloped lines itself, so no overlay
                // follows it.
                PaintPrintedPage(painter, ppiX, score, page, *font, info);
            } else {
                if (!SendPageBitmap(painter, ppiX, ppiY, score, page, glyphs, info, switches, ui)) {
                    out.failed = true;
                    break;
                }
                // With "R" the sloped lines are already in the bitmap, so the overlay would draw
                // them twice.
                if (!switches.slopedInBitmap) DrawVectorOverlay(painter, ppiX, score, page, info);
                if (switches.log) ui.show(MsgKind::Information, std::string(MessageText(msg::PrDoneSending)));
            }
            // The return value is ignored here; cancelling is only honoured before a page is
            // started.
            progress.page(Message(msg::PrPrintingPage, i + 1, n), out.sent, out.total);
            if (device.failed()) {
                out.failed = true;
                break;
            }
            ++out.sent;
        }
    }
    painter.end();
    // The device is checked again after end(), which can report errors of its own. A
    // device-specific reason, when it has one, is shown in place of the generic count of sent
    // pages.
    if (out.failed || device.failed()) {
        out.failed = true;
        const std::string why = device.why ? device.why() : std::string();
        ui.show(MsgKind::Error,
                !why.empty() ? why : Message(msg::PrFailed, device.name, out.sent, out.total));
    } else if (out.cancelled) {
        std::string text = std::string(MessageText(msg::PrAborted)) + "\n\n" +
                           Message(msg::PrAbortedLeft, out.sent, out.total);
        if (!device.whenStopped.empty()) text += "\n" + device.whenStopped;
        ui.show(MsgKind::Warning, text);
    }
    return out;
}

// The PDF writer's bytes, handed to the safe writer's file as they come; the first failure is
// kept with its reason and every later write refused.
class SafeFileDevice : public QIODevice {
public:
    explicit SafeFileDevice(OutputFile& file) : m_file(file) {}
    const WriteError& error() const { return m_error; }

protected:
    // Write-only; any read reports failure.
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        // Once an error has been recorded, later data is not written and every write returns -1,
        // so the writer sees each later write fail.
        if (!m_error) m_error = m_file.write(std::string_view(data, static_cast<size_t>(size)));
        return m_error ? -1 : size;
    }

private:
    OutputFile& m_file;
    WriteError m_error;
};

std::string documentTitle(const std::string& fileName) {
    // Keeps the part after the last '/'. With no '/', npos + 1 wraps to 0 and the whole name is
    // kept.
    return Message(msg::PrDocumentTitle, fileName.substr(fileName.find_last_of('/') + 1));
}

} // namespace

PrintOutcome PrintPlanned(QPrinter& printer, Score& score, const PrintPlan& plan, PageMethod method,
                          raster::GlyphSet& glyphs, const render::PrintInfo& info,
                          const PrintSwitches& switches, PrintProgress& progress, UserDialogs& ui,
                          const std::string& fileName) {
    printer.setDocName(QString::fromStdString(documentTitle(fileName)));
    // setFullPage puts device (0, 0) at the paper's corner, which is what PrintAreaOrigin assumes.
    printer.setFullPage(true); // device (0, 0) is the paper's corner: the offsets are not ours to add
    printer.setCopyCount(plan.driverCopies);
    // Collation is already expressed in the plan's passes, so the printer is asked only for
    // uncollated driver copies.
    printer.setCollateCopies(false);
    const bool toFile = printer.outputFormat() == QPrinter::PdfFormat;
    const std::string name =
        toFile ? printer.outputFileName().toStdString() : printer.printerName().toStdString();
    // A message about what a stopped print left is given only when printing to a file; a physical
    // printer gets none.
    PrintDevice device{printer, static_cast<double>(printer.resolution()), name,
                       toFile ? Message(msg::PrAbortedFile, name) : std::string(),
                       [&printer] { return printer.printerState() == QPrinter::Error; }};
    return printOn(device, score, plan, method, glyphs, info, switches, progress, ui);
}

PrintOutcome PrintPlannedToPdf(const std::string& path, const QPageLayout& layout, Score& score,
                               const PrintPlan& plan, PageMethod method, raster::GlyphSet& glyphs,
                               const render::PrintInfo& info, const PrintSwitches& switches,
                               PrintProgress& progress, UserDialogs& ui, const std::string& fileName,
                               const WriteOptions& options) {
    PrintOutcome out;
    out.total = plan.pageCount();
    OutputFile file;
    // The target is checked before any drawing, so a path that cannot be written costs no
    // rendering.
    if (WriteError e = file.open(path, options)) {
        ui.show(MsgKind::Error, Message(msg::PdfCannotWrite, path, e.reason()));
        out.failed = true;
        return out;
    }
    SafeFileDevice bytes(file);
    bytes.open(QIODevice::WriteOnly);
    {
        // The inner block ends the writer's life before the device is closed and the file is
        // committed.
        QPdfWriter pdf(&bytes);
        pdf.setCreator(QStringLiteral("Notavel 5"));
        pdf.setTitle(QString::fromStdString(documentTitle(fileName)));
        pdf.setResolution(kPdfPrintResolution);
        // Device (0, 0) is the paper's corner, as on a printer set to its full page.
        QPageLayout paper = layout;
        // Zero margins put device (0, 0) at the paper's corner, as PrintAreaOrigin expects.
        paper.setMinimumMargins(QMarginsF());
        paper.setMargins(QMarginsF());
        pdf.setPageLayout(paper);
        // The lambdas hold references to bytes and path, both of which outlive device.
        PrintDevice device{pdf,
                           static_cast<double>(kPdfPrintResolution),
                           path,
                           Message(msg::PrAbortedFileKept, path),
                           [&bytes] { return static_cast<bool>(bytes.error()); },
                           [&] {
                               return bytes.error()
                                          ? Message(msg::PdfCannotWrite, path, bytes.error().reason())
                                          : std::string();
                           }};
        // Copies of a PDF file are the pages repeated: the plan has them already.
        out = printOn(device, score, plan, method, glyphs, info, switches, progress, ui);
    }
    bytes.close();
    // The file is never committed after a failure or a cancel.
    if (out.failed || out.cancelled) return out; // the target stays as it was
    // A write error recorded during printing takes precedence; the file is committed only when no
    // write failed.
    WriteError e = bytes.error();
    if (!e) e = file.commit();
    if (e) {
        ui.show(MsgKind::Error, Message(msg::PdfCannotWrite, path, e.reason()));
        out.failed = true;
    }
    return out;
}

} // namespace nv::output
