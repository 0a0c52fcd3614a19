// MusicXML export and import of a 200-page score, and, in the same run, MuseScore 3 reading and
// writing the same document (its own conversion), for the ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "model/fonts.h"
#include "model/score.h"
#include "model/tidy.h"
#include "musicxml/export.h"
#include "musicxml/import.h"
#include "support/largest_score.h"
#include "support/score_builder.h"

namespace {

using nv::test::ScoreBuilder;

// 200 pages, each two systems of four staves (treble, treble, alto, bass) of 60 objects: bars of
// beamed quavers and crotchets with accidentals, two-voice bars on the lowest stave.
std::unique_ptr<nv::Score> makeScore() {
    ScoreBuilder b;
    for (int n = 0; n < 400; ++n) {
        if (n > 0 && n % 2 == 0) b.page();
        b.system(4);
        int first = b.score().Nstaves() - 3;
        for (int s = first; s < first + 4; ++s) {
            int clef = s - first == 2 ? nv::Alto : s - first == 3 ? nv::Bass : nv::Treble;
            b.onStave(s).at(30).step(16).clef(clef).key(-2).time(3, 4);
            int count = 3;
            for (int bar = 0; count < 56; ++bar) {
                b.note((bar + s) % 7 - 3, 3, 0);
                b.accidental(1).note((bar * 2) % 9 - 4, 4, 0).note((bar * 3) % 9 - 4, 4, 0).beam(2);
                b.note((bar + 2) % 7 - 3, 3, 1);
                b.barline();
                count += 6;
            }
        }
    }
    return b.build();
}

const nv::Score& score() {
    static auto s = makeScore();
    return *s;
}

const std::string& document() {
    static std::string d = nv::musicxml::ExportMusicXml(score());
    return d;
}

void BM_Export200Pages(benchmark::State& state) {
    for (auto _ : state) {
        std::string doc = nv::musicxml::ExportMusicXml(score());
        benchmark::DoNotOptimize(doc.data());
        state.counters["bytes"] = static_cast<double>(doc.size());
    }
    state.counters["staves"] = score().Nstaves();
}
BENCHMARK(BM_Export200Pages)->Unit(benchmark::kMillisecond)->Iterations(3);

// The export of the first N staves of the largest score a file holds (staves of 250 objects):
// the time a stave should stay the same as N grows.
void BM_ExportLargestStaves(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    nv::Score score;
    score.fonts[1] = nv::DefaultFont();
    score.fonts.setUsed(1);
    score.staves.resize(n);
    score.staves[0].Lines = 5;
    for (int s = 1; s <= n; ++s) {
        nv::bench::FillLargestStave(score.staves[s], s);
        nv::TidyStave(score.staves, s, true);
    }
    for (auto _ : state) {
        std::string doc = nv::musicxml::ExportMusicXml(score);
        benchmark::DoNotOptimize(doc.data());
    }
    state.counters["staves"] = n;
}
BENCHMARK(BM_ExportLargestStaves)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_Import200Pages(benchmark::State& state) {
    const std::string& doc = document();
    for (auto _ : state) {
        nv::musicxml::ImportResult r = nv::musicxml::ImportMusicXml(doc);
        if (!r.score) state.SkipWithError(r.error.c_str());
        benchmark::DoNotOptimize(r.score.get());
    }
}
BENCHMARK(BM_Import200Pages)->Unit(benchmark::kMillisecond)->Iterations(3);

// MuseScore 3 reading our document and writing it again as MusicXML (its own conversion),
// started as a process as a user would; wall-clock time.
void BM_MuseScoreConverts200Pages(benchmark::State& state) {
    if (std::system("command -v musescore3 >/dev/null 2>&1") != 0) {
        state.SkipWithError("musescore3 is not installed");
        return;
    }
    std::string in = "/tmp/nv-bench-mx-" + std::to_string(::getpid()) + ".musicxml";
    std::string out = "/tmp/nv-bench-mx-" + std::to_string(::getpid()) + "-ms.musicxml";
    {
        std::ofstream f(in, std::ios::binary);
        f << document();
    }
    std::string cmd = "QT_QPA_PLATFORM=offscreen musescore3 -o '" + out + "' '" + in + "' >/dev/null 2>&1";
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("musescore3 failed");
    std::remove(in.c_str());
    std::remove(out.c_str());
}
BENCHMARK(BM_MuseScoreConverts200Pages)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
