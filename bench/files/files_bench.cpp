// Loading and saving the largest score a file can hold (10000 staves of 250 objects), against
// the floors: reading the same bytes plus zero-filling the stave table, and writing the same bytes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "files/load.h"
#include "files/save.h"
#include "model/score.h"
#include "model/tidy.h"
#include "model/user_dialogs.h"
#include "support/largest_score.h"

namespace nv {
namespace {

// Built once, on the first call to `largest()`. It holds 10000 full, tidied staves, their encoded
// bytes in memory, and the same score saved under a per-process temporary directory. The floors
// size their reads and writes by `bytes`, and every throughput figure uses it too.
struct Largest {
    std::string dir;
    std::string path;
    std::vector<uint8_t> bytes;
    std::unique_ptr<Score> score;

    Largest() {
        score = std::make_unique<Score>();
        score->fonts[1] = DefaultFont();
        score->fonts.setUsed(1);
        score->staves.resize(kMaxStaves);
        score->staves[0].Lines = 5;
        for (int s = 1; s <= kMaxStaves; ++s) {
            bench::FillLargestStave(score->staves[s], s);
            TidyStave(score->staves, s, true); // saved in the order the editor keeps
        }
        bytes = ScoreFileBytes(*score);
        dir = (std::filesystem::temp_directory_path() / ("nv-bench-files-" + std::to_string(::getpid())))
                  .string();
        std::filesystem::create_directories(dir);
        path = dir + "/largest.nvl";
        RecordingDialogs ui;
        // The process stops here if the save fails, because the load and read benchmarks read this
        // file.
        if (!SaveScore(path, *score, ui)) std::abort();
    }
    ~Largest() { std::filesystem::remove_all(dir); }
};

// Function-local static, so it is built inside the first benchmark that asks for it, before that
// benchmark's timing loop. Its destructor removes the directory when the program exits.
Largest& largest() {
    static Largest l;
    return l;
}

// Loops because `read` may return fewer bytes than asked for. It stops on end of file or error,
// which leaves the rest of `data` unfilled.
void readFile(const std::string& path, std::unique_ptr<uint8_t[]>& data, size_t size) {
    int fd = ::open(path.c_str(), O_RDONLY);
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::read(fd, data.get() + done, size - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
}

// Creates or truncates the file and loops over partial writes. It calls fsync before closing, so
// the timed floor includes the data reaching the disk.
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::fsync(fd);
    ::close(fd);
}

// Floors.

void BM_ReadBytes(benchmark::State& state) {
    Largest& l = largest();
    for (auto _ : state) {
        // The buffer is allocated afresh on every iteration, so the allocation counts toward this
        // floor.
        std::unique_ptr<uint8_t[]> data(new uint8_t[l.bytes.size()]);
        readFile(l.path, data, l.bytes.size());
        benchmark::DoNotOptimize(data.get());
    }
    // Reports throughput as iterations multiplied by the encoded size, in bytes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * l.bytes.size()));
}
BENCHMARK(BM_ReadBytes)->Unit(benchmark::kMillisecond);

void BM_ZeroFillStaveTable(benchmark::State& state) {
    // The largest score's table with nothing read into it: every stave, every slot block made.
    for (auto _ : state) {
        StaveTable table;
        table.resize(kMaxStaves);
        for (int s = 1; s <= kMaxStaves; ++s)
            for (int k = 0; k < kSlots; k += StaveSlots::kBlockSlots) table[s].Objects[k].Work0 = 0;
        benchmark::DoNotOptimize(&table);
    }
}
BENCHMARK(BM_ZeroFillStaveTable)->Unit(benchmark::kMillisecond);

void BM_WriteBytes(benchmark::State& state) {
    Largest& l = largest();
    // A separate file, so that writing here never changes the largest.nvl that the loads read.
    const std::string path = l.dir + "/floor.nvl";
    for (auto _ : state) writeFile(path, l.bytes);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * l.bytes.size()));
}
BENCHMARK(BM_WriteBytes)->Unit(benchmark::kMillisecond);

// The real thing.

void BM_LoadLargestScore(benchmark::State& state) {
    Largest& l = largest();
    // A single Score is created before the loop and reused, so every load after the first goes
    // into a score that already holds the previous load.
    auto score = std::make_unique<Score>();
    for (auto _ : state) {
        RecordingDialogs ui;
        if (!LoadScore(l.path, *score, ui)) state.SkipWithError("did not load");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * l.bytes.size()));
}
BENCHMARK(BM_LoadLargestScore)->Unit(benchmark::kMillisecond);

void BM_EncodeLargestScore(benchmark::State& state) {
    Largest& l = largest();
    // Encoding only, in memory, with no file touched; it is the counterpart of the write floor.
    for (auto _ : state) benchmark::DoNotOptimize(ScoreFileBytes(*l.score).data());
}
BENCHMARK(BM_EncodeLargestScore)->Unit(benchmark::kMillisecond);

void BM_SaveLargestScore(benchmark::State& state) {
    Largest& l = largest();
    // Like the floor, this writes beside largest.nvl and never over it.
    const std::string path = l.dir + "/saved.nvl";
    for (auto _ : state) {
        RecordingDialogs ui;
        if (!SaveScore(path, *l.score, ui)) state.SkipWithError("did not save");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * l.bytes.size()));
}
BENCHMARK(BM_SaveLargestScore)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace nv
