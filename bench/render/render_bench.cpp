// Drawing a dense page: twelve staves, every one full (about 250 objects: beamed groups of
// quavers and semiquavers, accidentals, three-note chords), at both resolutions.
#include <benchmark/benchmark.h>

#include <QImage>

#include "model/score.h"
#include "page_target.h"
#include "raster/glyph_set.h"
#include "raster/image_canvas.h"
#include "raster/offscreen.h"
#include "render/fixtures.h"
#include "render/geometry.h"
#include "render/page.h"
#include "render/smufl.h"
#include "support/music_font.h"

namespace {

[[maybe_unused]] const bool kMusicFont = RequireMusicFont();

using namespace nv;
using namespace nv::render;
using namespace nv::raster;

// A laid-out dense page drawn again and again into the same page image, as a redraw does.
void BM_DrawDensePage(benchmark::State& state) {
    const bool highRes = state.range(0) != 0;
    auto score = test::DensePage(12);
    LayoutPage(*score, 1);
    bench::PageTarget target(*score, highRes, bench::MusicGlyphs());
    ImageCanvas* canvas = target.canvas.get();
    QImage& image = target.image;
    DrawPage(*canvas, *score, 1); // the glyphs this page needs are rasterised once, here
    for (auto _ : state) {
        DrawPage(*canvas, *score, 1);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["objects"] = bench::ObjectCount(*score);
}
BENCHMARK(BM_DrawDensePage)->Arg(0)->Arg(1)->ArgName("highRes")->Unit(benchmark::kMillisecond);

// The chord layout of the whole page after every note was invalidated.
void BM_LayoutDensePage(benchmark::State& state) {
    auto score = test::DensePage(12);
    for (auto _ : state) {
        for (int s = 1; s <= score->Nstaves(); ++s)
            for (int k = 1; k <= score->staves[s].Nobjec; ++k)
                if (score->staves[s].Objects[k].isNote()) score->staves[s].Objects[k].note.Validated = 0;
        LayoutPage(*score, 1);
    }
}
BENCHMARK(BM_LayoutDensePage)->Unit(benchmark::kMillisecond);

// The first drawing of a page by a fresh glyph set: every picture it uses rasterised from the font.
void BM_FirstDrawWithColdGlyphs(benchmark::State& state) {
    const bool highRes = state.range(0) != 0;
    EnsureGuiApplication();
    auto score = test::DensePage(12);
    LayoutPage(*score, 1);
    ImageSize size =
        highRes ? PrintPageSize(score->page, score->StvSiz) : ScreenPageSize(score->page, score->StvSiz);
    for (auto _ : state) {
        GlyphSet glyphs(*SmuflFont::Shared());
        QImage image = highRes ? ImageCanvas::NewPrinterImage(size.width, size.height)
                               : ImageCanvas::NewScreenImage(size.width, size.height);
        std::unique_ptr<ImageCanvas> canvas =
            highRes ? std::make_unique<ImageCanvas>(image, glyphs, DrawContext{})
                    : std::make_unique<ImageCanvas>(image, glyphs, Palette{});
        DrawPage(*canvas, *score, 1);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_FirstDrawWithColdGlyphs)->Arg(0)->Arg(1)->ArgName("highRes")->Unit(benchmark::kMillisecond);

} // namespace
