// From the Play command to the first note in the synthesiser: the performance of the whole
// piece, its MIDI bytes handed to the player, and the player's first note on. The sound font is
// loaded beforehand, as the editor loads it at start-up; the sound goes to the file driver, which
// takes it in real time as a sound card would.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "files/load.h"
#include "model/user_dialogs.h"
#include "playback/perform.h"
#include "playback/player.h"
#include "support/score_builder.h"

namespace {

using Clock = std::chrono::steady_clock;

nv::Player& player() {
    static nv::Player p([] {
        nv::Player::Options o;
        o.driver = "file";
        o.fileName = "/dev/null";
        return o;
    }());
    return p;
}

std::unique_ptr<nv::Score> orchestral200Pages() {
    nv::test::ScoreBuilder b;
    for (int n = 0; n < 200; ++n) {
        if (n > 0) b.page();
        b.system(20);
        int first = b.score().Nstaves() - 19;
        for (int s = first; s < first + 20; ++s) {
            b.onStave(s).step(28).clef(s % 2 ? nv::Treble : nv::Bass).key(2).time(4, 4);
            for (int k = 0, count = 3; count < 80; ++k, ++count) {
                if (k % 5 == 4)
                    b.barline();
                else
                    b.note((k * 3 + s) % 9 - 4, 3, k % 2);
            }
        }
    }
    return b.build();
}

void playToFirstNote(benchmark::State& state, const nv::Score& score) {
    std::string error = player().waitUntilLoaded();
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    double performed = 0; // milliseconds of performing, before the bytes go to the synthesiser
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        nv::PerformInput in;
        in.firstStave = 1;
        in.lastStave = score.staves.SystemOf(1).last;
        in.rangeKind = nv::WholePiece;
        in.toEnd = true;
        in.withRepeats = true;
        in.quiet = true;
        in.withCues = true;
        in.eventsOnly = true;
        std::string bytes;
        in.midiBytes = &bytes;
        nv::RecordingDialogs ui;
        nv::Performance p;
        if (!nv::Perform(score, in, ui, p)) {
            state.SkipWithError("could not perform");
            break;
        }
        performed += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (!player().play(bytes, error)) {
            state.SkipWithError("could not play");
            break;
        }
        while (player().firstNoteAt().time_since_epoch().count() == 0 &&
               Clock::now() - start < std::chrono::seconds(10))
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        state.SetIterationTime(std::chrono::duration<double>(player().firstNoteAt() - start).count());
        player().stop();
    }
    if (state.iterations() > 0)
        state.counters["perform_ms"] = performed / static_cast<double>(state.iterations());
}

void BM_PlayToFirstNoteLargestSample(benchmark::State& state) {
    static std::unique_ptr<nv::Score> score = [] {
        auto s = std::make_unique<nv::Score>();
        nv::RecordingDialogs ui;
        nv::LoadScore(std::string(NOTAVEL_SOURCE_DIR) + "/resources/samples/sample.nvl", *s, ui);
        return s;
    }();
    playToFirstNote(state, *score);
}
BENCHMARK(BM_PlayToFirstNoteLargestSample)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_PlayToFirstNote200Pages(benchmark::State& state) {
    static auto score = orchestral200Pages();
    playToFirstNote(state, *score);
}
BENCHMARK(BM_PlayToFirstNote200Pages)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
