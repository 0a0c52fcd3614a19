// Renumbering the bars of the largest legal score, and merging a score that brings it to the
// largest size.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "editcore/merge.h"
#include "files/save.h"
#include "layout/bars.h"
#include "model/score.h"
#include "model/tidy.h"
#include "model/user_dialogs.h"
#include "support/largest_score.h"

namespace nv {
namespace {

std::unique_ptr<Score> filled(int staves) {
    auto score = NewScore();
    score->fonts[1] = DefaultFont();
    score->fonts.setUsed(1);
    score->staves.resize(staves);
    for (int s = 1; s <= staves; ++s) {
        bench::FillLargestStave(score->staves[s], s);
        TidyStave(score->staves, s, true);
    }
    score->staves.ComputePartLinks();
    return score;
}

void BM_RenumberLargestScore(benchmark::State& state) {
    auto score = filled(kMaxStaves);
    score->header.BarNumberPosition = 3;
    RecordingDialogs ui;
    for (auto _ : state) {
        RefreshBarNumbers(*score, ui);
        benchmark::DoNotOptimize(score->staves[kMaxStaves].StartBar);
    }
    state.counters["barlines"] = 25.0 * kMaxStaves;
}
BENCHMARK(BM_RenumberLargestScore)->Unit(benchmark::kMillisecond);

void BM_MergeToLargestScore(benchmark::State& state) {
    const int half = kMaxStaves / 2;
    std::string dir =
        (std::filesystem::temp_directory_path() / ("nv-bench-merge-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(dir);
    std::string path = dir + "/half.nvl";
    RecordingDialogs ui;
    {
        auto other = filled(half);
        if (!SaveScore(path, *other, ui)) std::abort();
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto score = filled(half);
        state.ResumeTiming();
        MergeResult r = MergeScore(*score, score->Nstaves(), path, ui);
        if (!r.merged) std::abort();
        benchmark::DoNotOptimize(score->Nstaves());
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_MergeToLargestScore)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace nv
