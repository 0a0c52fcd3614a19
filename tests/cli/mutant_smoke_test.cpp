// A few hundred damaged scores through every command of nvl, in one shell run: no crash, no
// hang, and exit codes that agree with what `check` says of the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <sstream>

#include <unistd.h>

#include "run_nvl.h"
#include "shell.h"

namespace nv::test {
namespace {

namespace fs = std::filesystem;

constexpr size_t kRecord = 22;

std::string mutate(std::string b, std::mt19937& rng) {
    auto pick = [&](size_t n) { return static_cast<size_t>(rng() % std::max<size_t>(n, 1)); };
    const int edits = 1 + static_cast<int>(rng() % 3);
    for (int e = 0; e < edits && b.size() >= kRecord; ++e) {
        const size_t records = b.size() / kRecord;
        switch (rng() % 7) {
        case 0: // one bit
            b[pick(b.size())] ^= static_cast<char>(1 << (rng() % 8));
            break;
        case 1: // one byte, anything
            b[pick(b.size())] = static_cast<char>(rng());
            break;
        case 2: // a byte of the first records (header, page, fonts, staves), where counts live
            b[pick(std::min(b.size(), 40 * kRecord))] = static_cast<char>(rng());
            break;
        case 3: // cut at a record boundary
            b.resize(kRecord * (1 + pick(records)));
            break;
        case 4: { // a record repeated elsewhere
            size_t from = pick(records) * kRecord, to = pick(records) * kRecord;
            b.replace(to, kRecord, b.substr(from, kRecord));
            break;
        }
        case 5: { // a stave record's page number, perhaps
            const size_t at = (2 + pick(30)) * kRecord % b.size() + 14;
            if (at < b.size()) b[at] = static_cast<char>(rng());
            break;
        }
        default: // a stray byte: the size is no longer whole records
            b.insert(pick(b.size()), 1, static_cast<char>(rng()));
            break;
        }
    }
    return b;
}

TEST(NvlMutants, EveryCommandAgreesWithCheckAndNeverCrashes) {
    // In memory when there is a tmpfs: the runs sync every file they write.
    const bool shm = fs::is_directory("/dev/shm");
    const std::string dir = shm ? "/dev/shm/nvl-mutants-" + std::to_string(::getpid()) : TempDir("mutants");
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::vector<std::string> seeds;
    for (const char* f : {"sample.nvl", "minuet-one-page.nvl", "every-kind.nvl"})
        seeds.push_back(Slurp(std::string(NOTAVEL_SOURCE_DIR) + "/resources/samples/" + f));
    std::mt19937 rng(20261213);
    const int count = 200;
    for (int i = 0; i < count; ++i)
        Spit(dir + "/m" + std::to_string(i) + ".nvl",
             mutate(seeds[static_cast<size_t>(i) % seeds.size()], rng));

    // One line per run: mutant command code. Every run has its own time limit.
    const bool draws = NvlDraws();
    std::ostringstream script;
    // A run that spins is stopped by its CPU limit (and shows as a signal's exit code).
    script
        << "cd " << Quote(dir) << "\nN=" << Nvl() << "\nulimit -t 20\n"
        << "run() { m=$1; c=$2; shift 2; \"$N\" \"$@\" >/dev/null 2>&1; echo \"$m $c $?\"; }\n"
        << "for i in $(seq 0 " << count - 1 << "); do f=m$i.nvl\n"
        << "  run $i check check $f; run $i json info $f --json\n"
        << "  run $i resave resave $f o.nvl; run $i justify justify $f -o o.nvl\n"
        << "  run $i midi midi $f -o o.mid; run $i abc abc-export $f -o o.abc; run $i dump dump $f -o o.dmp\n"
        << "  if [ $((i % 2)) = 0 ]; then run $i neaten neaten $f -o o.nvl --all; run $i paginate paginate "
           "$f -o o.nvl; "
        << "run $i musicxml musicxml-export $f -o o.musicxml; fi\n";
    if (draws) script << "  if [ $((i % 40)) = 0 ]; then run $i render render $f -o o.png; fi\n";
    script << "done\n";
    ShellResult r = Shell(script.str(), 600);
    ASSERT_EQ(r.code, 0) << r.err;

    std::map<int, std::map<std::string, int>> codes;
    std::istringstream lines(r.out);
    int m, code;
    std::string command;
    while (lines >> m >> command >> code) codes[m][command] = code;
    ASSERT_EQ(codes.size(), static_cast<size_t>(count));
    std::map<int, int> checkCodes;
    for (const auto& [mutant, byCommand] : codes) {
        const int check = byCommand.at("check");
        ++checkCodes[check];
        for (const auto& [cmd, c] : byCommand) {
            const std::string what =
                "mutant " + std::to_string(mutant) + " " + cmd + " (check " + std::to_string(check) + ")";
            EXPECT_TRUE(c == 0 || c == 1 || c == 3) << what << ": exit " << c;
            if (cmd == "dump") {
                EXPECT_EQ(c, 0) << what; // a dump lists any bytes at all
            } else if (cmd == "json" || cmd == "resave") {
                EXPECT_EQ(c, check) << what; // these only load (and save)
            } else if (check == 1) {
                EXPECT_EQ(c, 1) << what;
            } else {
                // Done (with the same damage told), or refused for a reason of its own: nothing to
                // play or justify.
                EXPECT_TRUE(c == check || c == 1) << what << ": exit " << c;
            }
        }
    }
    // The campaign meets every outcome of the load.
    EXPECT_GT(checkCodes[0], 0);
    EXPECT_GT(checkCodes[1], 0);
    EXPECT_GT(checkCodes[3], 0);
    fs::remove_all(dir);
}

} // namespace
} // namespace nv::test
