// Looking at the largest score the program holds: 10000 staves in 2000 systems of five, 250
// notes on every stave, their x jittered by up to 3 units. The whole-score note alignment (each
// system a work list of 1250 notes), done while the window takes no input, and the counting of
// the score information window.
#include <benchmark/benchmark.h>

#include <memory>

#include "editcore/inspect/align.h"
#include "editcore/inspect/score_info.h"
#include "model/score.h"

namespace nv {
namespace {

std::unique_ptr<Score> largestScore() {
    auto score = std::make_unique<Score>();
    score->staves.resize(kMaxStaves);
    for (int s = 1; s <= kMaxStaves; ++s) {
        Stave& st = score->staves[s];
        st.Ycoord = 60 + 80 * ((s - 1) % 10);
        st.LeftX = 17;
        st.RightX = 955;
        st.PageNum = static_cast<uint8_t>(1 + (s - 1) / 10 % 250);
        st.JoinNext = s % 5 != 0;
        st.Lines = 5;
        st.Nobjec = kMaxEditObjects;
        for (int k = 1; k <= kMaxEditObjects; ++k) {
            ScoreObject& o = st.Objects[k];
            o = EmptyObject();
            o.Type = ObjectType::Note;
            o.note.Duration = 5;
            o.X = static_cast<int16_t>(20 + 3 * k + (s * 7 + k * 13) % 4);
        }
    }
    return score;
}

void BM_AlignWholeLargestScore(benchmark::State& state) {
    std::unique_ptr<Score> pristine = largestScore();
    int moved = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto score = std::make_unique<Score>();
        score->staves.resize(kMaxStaves);
        for (int s = 1; s <= kMaxStaves; ++s) score->staves[s] = pristine->staves[s];
        state.ResumeTiming();
        moved = 0;
        for (int first = 1; first <= kMaxStaves; first += 5)
            moved += static_cast<int>(
                editcore::AlignNoteColumns(*score, first, first + 4, 5, false, true).moves.size());
        benchmark::DoNotOptimize(moved);
    }
    state.counters["moved"] = moved;
}
BENCHMARK(BM_AlignWholeLargestScore)->Unit(benchmark::kMillisecond);

void BM_InformationOfLargestScore(benchmark::State& state) {
    std::unique_ptr<Score> score = largestScore();
    for (auto _ : state) {
        editcore::DocumentFacts f = editcore::ComputeDocumentFacts(*score);
        benchmark::DoNotOptimize(f);
        benchmark::DoNotOptimize(editcore::FontList(*score));
    }
}
BENCHMARK(BM_InformationOfLargestScore)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace nv
