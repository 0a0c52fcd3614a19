// Transposing the largest score the program holds: 10000 staves (2000 systems of 5) of 250
// objects, every stave opening with a key signature, by 11 semitones (eleven steps through the
// neighbouring keys), respacing on. Each run goes up then down again so that the positions stay
// within what a stave holds.
#include <benchmark/benchmark.h>

#include <memory>

#include "model/extent.h"
#include "model/score.h"
#include "model/user_dialogs.h"
#include "support/largest_score.h"
#include "transpose/transpose.h"

namespace {

using namespace nv;

std::unique_ptr<Score> LargestKeyedScore() {
    auto score = std::make_unique<Score>();
    score->staves.resize(kMaxStaves);
    for (int s = 1; s <= kMaxStaves; ++s) {
        Stave& st = score->staves[s];
        bench::FillLargestStave(st, s);
        st.JoinNext = s % 5 != 0;
        // The first slot (an accidental) becomes the stave's key signature.
        ScoreObject& key = st.Objects[1];
        ClearObject(key);
        key.Type = ObjectType::Keysig;
        key.X = 20;
        key.Y = 54;
        key.Data[0] = static_cast<uint8_t>(static_cast<int8_t>(s % 15 - 7));
    }
    score->staves.ComputePartLinks();
    return score;
}

void BM_TransposeLargestScoreBy11(benchmark::State& state) {
    static auto score = LargestKeyedScore();
    TransposeSetup setup;
    setup.extent = TransposeExtent::Score;
    setup.respace = true;
    TransposeHooks hooks;
    int sign = 1;
    for (auto _ : state) {
        setup.distance = 11 * sign;
        sign = -sign;
        RecordingDialogs ui;
        if (DoTranspose(*score, setup, ui, hooks, DefaultMetrics()) != TransposeResult::Changed)
            state.SkipWithError("refused");
    }
    state.counters["objects"] = 250.0 * kMaxStaves;
}
BENCHMARK(BM_TransposeLargestScoreBy11)->Unit(benchmark::kMillisecond)->Iterations(4);

} // namespace
