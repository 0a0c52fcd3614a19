// nvl print FILE -o OUT.pdf [--pages A-B | --current N] [--copies N] [--uncollated] [--bitmap]
// [--switches PRS] [--metric]: prints the score as the Print command does, to a PDF file: the
// page setup checked against the printer (a machine without one uses the standard metrics), the
// range, copies and collation, each page drawn as vectors or (--bitmap) as the printer bitmap in
// bands with the vector pass on top.
#ifdef NOTAVEL_WITH_RENDER

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>

#include "cli/cli_dialogs.h"
#include "cli/command.h"
#include "cli/draw_input.h"
#include "io/safe_file.h"
#include "model/score.h"
#include "model/strings.h"
#include "output/print_score.h"
#include "raster/glyph_set.h"
#include "raster/page_image.h"
#include "render/headers_footers.h"
#include "render/smufl.h"

namespace nv::cli {
namespace {

const char* kUsageLine = "FILE -o OUT.pdf [--pages A-B | --current N] [--copies N] [--uncollated] [--bitmap] "
                         "[--switches PRS] [--metric]";

int usage(const char* why) {
    if (why) std::fprintf(stderr, "nvl print: %s\n", why);
    std::fprintf(stderr, "usage: nvl print %s\n", kUsageLine);
    return kUsage;
}

bool number(const std::string& text, int low, int high, int& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (*end || v < low || v > high) return false;
    out = static_cast<int>(v);
    return true;
}

int Run(const Args& args) {
    static const char* kKnown[] = {"-o",       "--pages",    "--current", "--copies", "--uncollated",
                                   "--bitmap", "--switches", "--metric",  "--yes",    "--no"};
    for (const auto& o : args.options) {
        bool known = false;
        for (const char* k : kKnown) known = known || o.first == k;
        if (!known) return usage(("unknown option " + o.first).c_str());
    }
    const std::string out = args.value("-o");
    if (args.positional.size() != 1 || out.empty()) return usage(nullptr);
    if (QFileInfo(QString::fromStdString(out)).suffix().compare("pdf", Qt::CaseInsensitive) != 0)
        return usage("prints to a PDF file: name it OUT.pdf");
    int copies = 1;
    if (args.has("--copies") && !number(args.value("--copies"), 1, 999, copies))
        return usage("--copies needs a number from 1 to 999");
    int first = 0, last = 0, current = 0;
    if (args.has("--pages")) {
        const std::string v = args.value("--pages");
        const size_t dash = v.find('-');
        if (dash == std::string::npos || !number(v.substr(0, dash), 1, 10000, first) ||
            !number(v.substr(dash + 1), 1, 10000, last) || last < first)
            return usage("--pages needs a range A-B of page numbers");
    }
    if (args.has("--current") && !number(args.value("--current"), 1, 10000, current))
        return usage("--current needs a page number");

    const render::SmuflFont* font = DrawingFont();
    if (!font) return kRefused;
    CliDialogs ui(args);
    WriteOptions write;
    write.inputs = {args.positional[0]};
    if (WriteError e = CheckOutputTarget(out, write)) {
        ui.show(MsgKind::Error, Message(msg::PdfCannotWrite, out, e.reason()));
        return kRefused;
    }
    auto score = LoadForDrawing(args.positional[0], ui);
    if (!score) return kRefused;
    const int pages = score->staves.NumberOfPages();
    if (current) first = last = current;
    if (!first) {
        first = 1;
        last = pages;
    }
    if (pages == 0 || last > pages) {
        std::fprintf(stderr, "error: the score has %d page%s\n", pages, pages == 1 ? "" : "s");
        return kRefused;
    }
    // Printing to a file: the metrics of a machine without a printer.
    if (!output::CheckPageAgainstPrinter(score->page, output::NoPrinterMetrics(), args.has("--metric"), ui))
        return kRefused;

    const output::PrintSwitches switches = output::PrintSwitchesFrom(args.value("--switches"));
    output::PrintRequest request;
    request.first = first;
    request.last = last;
    request.copies = copies;
    request.collate = !args.has("--uncollated");
    request.driverCopies = false; // a PDF file cannot make copies: the program repeats the pages
    const output::PrintPlan plan = output::PlanPrint(request, switches);

    // Through the safe writer: the target is checked before any page is drawn, and only a
    // complete file takes its place.
    const PageSetup& ps = score->page;
    const QPageLayout layout(
        QPageSize(QSizeF(ps.Width, ps.Length), QPageSize::Inch, QString(), QPageSize::ExactMatch),
        QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Inch);
    raster::GlyphSet glyphs(*font);
    output::PrintProgress progress;
    const output::PrintOutcome outcome = output::PrintPlannedToPdf(
        out, layout, *score, plan,
        args.has("--bitmap") ? output::PageMethod::Bitmap : output::PageMethod::Vector, glyphs,
        raster::PrintInfoNow(args.positional[0]), switches, progress, ui, args.positional[0], write);
    return outcome.started && !outcome.failed && !outcome.cancelled ? kOk : kRefused;
}

const Register reg({"print",
                    kUsageLine,
                    "print pages (a range, copies, collated or not) to a PDF file as the Print command does",
                    {"-o", "--pages", "--current", "--copies", "--switches"},
                    Run});

} // namespace
} // namespace nv::cli

#endif
