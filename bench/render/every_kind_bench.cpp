// Drawing a dense page of every object kind: twelve staves, each full of barlines of every style,
// clefs, keys, times, beamed notes and chords, chained texts, styled lines, hairpins, curves,
// shapes, arpeggios and repeated symbols, in braced and bracketed pairs; at printer resolution
// with the header and footer.
#include <benchmark/benchmark.h>

#include <QImage>

#include "model/score.h"
#include "page_target.h"
#include "raster/glyph_set.h"
#include "raster/image_canvas.h"
#include "raster/offscreen.h"
#include "render/every_kind.h"
#include "render/geometry.h"
#include "render/headers_footers.h"
#include "render/page.h"
#include "render/smufl.h"
#include "render/texts.h"

namespace {

using namespace nv;
using namespace nv::render;
using namespace nv::raster;

// The laid-out page drawn again and again into the same image, as a redraw does; when printing,
// its header and footer too.
void BM_DrawEveryKindPage(benchmark::State& state) {
    const bool highRes = state.range(0) != 0;
    auto score = test::DenseEveryKindPage(12);
    LayoutPage(*score, 1);
    bench::PageTarget target(*score, highRes, bench::MusicGlyphs());
    ImageCanvas* canvas = target.canvas.get();
    QImage& image = target.image;
    const PrintInfo info{"/scores/dense.nvl", "Saturday, 12 December 2026", "12/12/2026", "14:05"};
    auto draw = [&] {
        canvas->setOrigin(0, highRes ? 192 : 0);
        DrawPage(*canvas, *score, 1);
        if (highRes) {
            canvas->setOrigin(0, 0);
            DrawHeaderAndFooter(*canvas, *score, 1, info);
        }
    };
    draw(); // the glyphs this page needs are rasterised once, here
    for (auto _ : state) {
        draw();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["objects"] = bench::ObjectCount(*score);
}
BENCHMARK(BM_DrawEveryKindPage)->Arg(0)->Arg(1)->ArgName("highRes")->Unit(benchmark::kMillisecond);

// Texts alone: the joined pieces of every text of the page set in their fonts, with the boxes.
void BM_DrawEveryKindTexts(benchmark::State& state) {
    const bool highRes = state.range(0) != 0;
    auto score = test::DenseEveryKindPage(12);
    bench::PageTarget target(*score, highRes, bench::MusicGlyphs());
    ImageCanvas* canvas = target.canvas.get();
    QImage& image = target.image;
    int texts = 0;
    for (auto _ : state) {
        texts = 0;
        for (int s = 1; s <= score->Nstaves(); ++s)
            for (int k = 1; k <= score->staves[s].Nobjec; ++k)
                if (score->staves[s].Objects[k].Type == ObjectType::Text) {
                    DrawTextObject(*canvas, *score, s, k, Colour::Ink, false);
                    ++texts;
                }
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["text pieces"] = texts;
}
BENCHMARK(BM_DrawEveryKindTexts)->Arg(0)->Arg(1)->ArgName("highRes")->Unit(benchmark::kMillisecond);

} // namespace
