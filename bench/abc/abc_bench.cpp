// ABC import: listing the tunes of a large tunebook (read from disk), and converting a long tune.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "abc/abc_import.h"
#include "abc/abc_import_file.h"
#include "abc/abc_reflow.h"
#include "abc/abc_tunes.h"
#include "model/extent.h"
#include "model/score.h"
#include "model/user_dialogs.h"

namespace nv {
namespace {

// A reel of eight bars a line, with chords, triplets, broken rhythm, decorations and endings.
const char* kLines[] = {
    "|:\"D\"d2fd Adfd|\"G\"B2GB dBGB|\"D\"A2FA dAFA|\"A\"(3ABc dB A2FA|",
    "\"D\"d2fd Adfd|\"G\"B2GB dBGB|\"A\"~A2cA e2ce|1 \"D\"d>e fe d2A2:|2 \"D\"d2fe d4|]",
    "|:[K:G]g2bg dgbg|\"C\"e2ce gcec|{a}g>f ga bgdB|\"D\"!trill!A3B cBAG|",
    "\"G\"g2bg dgbg|\"C\"e2ce ^c2e2|\"D\"d^cde fagf|1 \"G\"g2d2 B2G2:|2 \"G\"g6 z2|]",
};

std::string tune(int number, int lines) {
    std::string t = "X:" + std::to_string(number) + "\nT:Reel number " + std::to_string(number) +
                    "\nC:Trad\nR:reel\nM:4/4\nL:1/8\nQ:1/4=120\nK:D\n";
    for (int i = 0; i < lines; ++i) t += std::string(kLines[i % 4]) + "\n";
    return t + "\n";
}

// A book of 10,000 tunes of eight lines each (about 4 MB), written to a temporary file.
struct Book {
    std::string path;
    Book() {
        char dir[] = "/tmp/nvabcbenchXXXXXX";
        path = std::string(mkdtemp(dir)) + "/book.abc";
        std::ofstream out(path, std::ios::binary);
        for (int i = 1; i <= 10000; ++i) out << tune(i, 8);
    }
    ~Book() { std::filesystem::remove_all(std::filesystem::path(path).parent_path()); }
};

void BM_ListTenThousandTunes(benchmark::State& state) {
    static Book book;
    for (auto _ : state) {
        std::vector<std::string> lines;
        std::string error;
        abc::ReadAbcFile(book.path, lines, error);
        std::vector<abc::TuneEntry> tunes = abc::ListTunes(lines, "book.abc");
        if (tunes.size() != 10000) state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(tunes.data());
    }
}
BENCHMARK(BM_ListTenThousandTunes)->Unit(benchmark::kMillisecond);

// Converting and then neatening every system, as an import does before the score is written.
void BM_ImportTwoHundredLineTune(benchmark::State& state) {
    std::vector<std::string> lines;
    std::string text = tune(1, 200);
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') {
            lines.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    abc::AbcImportOptions options;
    options.staveSize = abc::SuggestedStaveSize(lines, options);
    for (auto _ : state) {
        abc::AbcImportResult r = abc::ConvertAbcTune(lines, options);
        if (!r.score || r.score->Nstaves() != 200) {
            state.SkipWithError("not converted");
            break;
        }
        RecordingDialogs ui;
        abc::NeatenImportedScore(*r.score, ui, DefaultMetrics());
        benchmark::DoNotOptimize(r.score.get());
    }
}
BENCHMARK(BM_ImportTwoHundredLineTune)->Unit(benchmark::kMillisecond);

void BM_ReflowTwoHundredLineTune(benchmark::State& state) {
    std::vector<std::string> lines = {"X:1", "T:Long", "M:4/4", "L:1/8", "K:D"};
    for (int i = 0; i < 200; ++i) lines.push_back(kLines[i % 4]);
    abc::AbcImportOptions options;
    for (auto _ : state) benchmark::DoNotOptimize(abc::ReflowLines(lines, options).size());
}
BENCHMARK(BM_ReflowTwoHundredLineTune)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace nv
