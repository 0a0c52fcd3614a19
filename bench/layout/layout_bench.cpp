// Neatening a full system and the whole largest score, and adding a stave at the top of the
// largest score with the repagination that follows.
#include <benchmark/benchmark.h>

#include <memory>

#include "layout/edit_hooks.h"
#include "layout/neaten.h"
#include "layout/pagination.h"
#include "model/extent.h"
#include "model/score.h"
#include "model/user_dialogs.h"
#include "support/largest_score.h"

namespace {

using namespace nv;

// `systems` systems of `staves` staves, every stave full (250 objects), twelve staves a page.
std::unique_ptr<Score> fullScore(int systems, int staves) {
    auto score = std::make_unique<Score>();
    StaveTable& t = score->staves;
    const int n = systems * staves;
    t.resize(n);
    for (int s = 1; s <= n; ++s) {
        Stave& st = t[s];
        bench::FillLargestStave(st, s);
        // A clef to open each stave, then the music.
        st.Objects[1].Type = ObjectType::Clef;
        st.Objects[1].X = 20;
        st.Objects[1].Data[0] = 0;
        st.JoinNext = s % staves != 0;
        st.PageNum = static_cast<uint8_t>(std::min(255, 1 + (s - 1) / 12));
        t.MoveStave(s, 80 * ((s - 1) % 12));
        st.MinY = st.Ycoord - 22;
        st.MaxY = st.Ycoord + 22;
    }
    t.ComputePartLinks();
    return score;
}

// One system of `staves` full staves: the neaten of a system, copies made outside the timing.
void BM_NeatenFullSystem(benchmark::State& state) {
    const int staves = static_cast<int>(state.range(0));
    auto model = fullScore(1, staves);
    RecordingDialogs ui;
    for (auto _ : state) {
        state.PauseTiming();
        auto score = std::make_unique<Score>();
        score->staves.resize(staves);
        for (int s = 1; s <= staves; ++s) score->staves[s] = model->staves[s];
        state.ResumeTiming();
        NeatenNotices notices;
        benchmark::DoNotOptimize(NeatenSystem(*score, 1, NeatenSettings{}, ui, notices, DefaultMetrics()));
    }
}
BENCHMARK(BM_NeatenFullSystem)->Arg(2)->Arg(5)->Arg(30)->Unit(benchmark::kMillisecond);

// "Neaten whole score" of the largest score: 10000 full staves in 2000 systems of 5.
void BM_NeatenLargestScore(benchmark::State& state) {
    RecordingDialogs ui;
    LayoutHooks hooks;
    for (auto _ : state) {
        state.PauseTiming();
        auto score = fullScore(2000, 5);
        state.ResumeTiming();
        benchmark::DoNotOptimize(neatennotes(*score, NeatenWholeScore, false, 1, 1, NeatenSettings{}, ui,
                                             hooks, DefaultMetrics()));
        state.PauseTiming();
        score.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_NeatenLargestScore)->Unit(benchmark::kMillisecond)->Iterations(3);

// "Add new stave above" on stave 1 of a score of 9999 full staves: the insertion and the
// repagination of every stave after it.
void BM_InsertStaveAtTopAndRepaginate(benchmark::State& state) {
    auto score = fullScore(1, 1);
    {
        auto big = fullScore(3333, 3);
        score = std::move(big);
        score->staves.erase(score->Nstaves(), score->Nstaves());
    }
    RecordingDialogs ui;
    LayoutHooks hooks;
    const int H = MusicHeightUnits(*score);
    Repaginate(*score, H, ui);
    for (auto _ : state) {
        benchmark::DoNotOptimize(InsertStave(*score, 0, H, ui, hooks, DefaultMetrics()));
        state.PauseTiming();
        score->staves.erase(1, 1);
        Repaginate(*score, H, ui);
        state.ResumeTiming();
    }
    state.counters["staves"] = score->Nstaves() + 1;
}
BENCHMARK(BM_InsertStaveAtTopAndRepaginate)->Unit(benchmark::kMillisecond);

} // namespace
