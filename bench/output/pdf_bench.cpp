// Twenty dense pages (twelve full staves each, about 3000 objects a page) to a PDF file as
// vectors: the time and the size of the file.
#include <benchmark/benchmark.h>

#include <QPageSize>
#include <QPrinter>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "model/score.h"
#include "model/user_dialogs.h"
#include "output/pdf_export.h"
#include "output/print_score.h"
#include "raster/glyph_set.h"
#include "raster/offscreen.h"
#include "raster/page_image.h"
#include "render/fixtures.h"
#include "render/headers_footers.h"
#include "render/smufl.h"
#include "support/music_font.h"

namespace {

[[maybe_unused]] const bool kMusicFont = RequireMusicFont();

using namespace nv;

void BM_Pdf20DensePages(benchmark::State& state) {
    raster::EnsureGuiApplication();
    render::SmuflFont::Shared();
    auto score = test::DensePage(12);
    const std::vector<int> pages(20, 1);
    const std::string path = (std::filesystem::temp_directory_path() / "bench-20-pages.pdf").string();
    const render::PrintInfo info = raster::PrintInfoNow("");
    RecordingDialogs ui;
    for (auto _ : state)
        if (!output::WritePdfPages(*score, path, pages, info, ui)) state.SkipWithError("not written");
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
    state.counters["bytes_per_page"] = static_cast<double>(std::filesystem::file_size(path)) / 20;
    std::filesystem::remove(path);
}
BENCHMARK(BM_Pdf20DensePages)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// One page printed through the printer bitmap (in bands) and the vector pass, at the smallest
// stave size on the largest paper: 12 x 24 inches at a tenth of an inch, a page bitmap of
// 10,560 x 22,080 pixels if it were made whole. Run alone under /usr/bin/time for the peak memory.
void BM_PrintBitmapSmallestStaveLargestPaper(benchmark::State& state) {
    raster::EnsureGuiApplication();
    auto score = test::DensePage(12);
    score->StvSiz = 0.1;
    score->page.Width = 12;
    score->page.Length = 24;
    raster::GlyphSet glyphs(*render::SmuflFont::Shared());
    const std::string path = (std::filesystem::temp_directory_path() / "bench-print-bitmap.pdf").string();
    const render::PrintInfo info = raster::PrintInfoNow("");
    for (auto _ : state) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(path));
        printer.setPageSize(QPageSize(QSizeF(12, 24), QPageSize::Inch, QString(), QPageSize::ExactMatch));
        RecordingDialogs ui;
        output::PrintProgress progress;
        const output::PrintPlan plan = output::PlanPrint({1, 1, 1, true, false}, {});
        const output::PrintOutcome out = output::PrintPlanned(
            printer, *score, plan, output::PageMethod::Bitmap, glyphs, info, {}, progress, ui, "bench.nvl");
        if (out.failed) state.SkipWithError("print failed");
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
    std::filesystem::remove(path);
}
BENCHMARK(BM_PrintBitmapSmallestStaveLargestPaper)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
