// Damaged and foreign files through `nvl check`: each gives its own message and a non-zero exit,
// and a sound file gives 0.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>

#include "files/record.h"
#include "fixtures.h"
#include "run_nvl.h"

namespace nv::test {
namespace {

// Describes one damaged-file scenario. `make` receives the path and the bytes of a freshly saved
// score; it may alter and write those bytes, write something else, create a folder, or write
// nothing. After `expand`, the whole line "error: <message>\n" must appear in stderr exactly
// `times` times.
struct Case {
    std::string name; // the file's name in the test folder
    std::function<void(const std::string& path, Bytes& sound)> make;
    std::string message; // the message, "%s" standing for the path
    int times = 1;       // how often it is shown
};

// Only the first "%s" is replaced, and a message without one is returned unchanged, as `dataError`
// is. For example, "File has zero size: %s" with path "/t/empty.nvl" gives "File has zero size:
// /t/empty.nvl".
std::string expand(const std::string& message, const std::string& path) {
    std::string out = message;
    if (size_t p = out.find("%s"); p != std::string::npos) out.replace(p, 2, path);
    return out;
}

// The search restarts one character past the start of each match, so overlapping matches each
// count: "aa" in "aaa" gives 2.
size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

// Every case starts from a newly built and saved score, so one case's damage never reaches the
// next. The expected exit code depends only on whether the message is `dataError` (3) or anything
// else (1).
TEST(NvlCheck, EveryDamagedFileIsRefusedWithItsMessage) {
    const std::string dataError = "Error discovered in file data. Please check your score.";
    auto write = [](const std::string& path, const Bytes& b) { WriteBytes(path, b); };
    std::vector<Case> cases = {
        {"empty.nvl", [&](auto& p, auto&) { write(p, {}); }, "File has zero size: %s"},
        {"odd.nvl", [&](auto& p, auto&) { write(p, Bytes(23, 0)); }, "File has impossible size: %s"},
        {"text.nvl", [&](auto& p, auto&) { write(p, Bytes(22 * 6, 'x')); },
         "File is not a valid Notavel file: %s"},
        {"folder.nvl", [](auto& p, auto&) { std::filesystem::create_directory(p); },
         "File has wrong attributes: %s"},
        {"missing.nvl", [](auto&, auto&) {}, "File cannot be found: %s"},
        {"staves-cut.nvl",
         [&](auto& p, auto& b) {
             // The stave records are the last ones before the objects, so keeping
             // `FirstObjectRecord - 2` records drops the last two stave records and every object
             // record.
             b.resize((FirstObjectRecord(b) - 2) * kRecordSize);
             write(p, b);
         },
         "File read error in %s"},
        {"objects-cut.nvl",
         [&](auto& p, auto& b) {
             // Dropping the last three records, which are object records, leaves fewer objects
             // than the stave records count.
             b.resize(b.size() - 3 * kRecordSize);
             write(p, b);
         },
         dataError},
        {"slot252.nvl",
         [&](auto& p, auto& b) {
             // Byte 1 is the slot byte that `ObjectRecord` matches on; here it is changed on stave
             // 1's second object.
             RecordAt(b, ObjectRecord(b, 1, 2))[1] = 252;
             write(p, b);
         },
         dataError},
        {"stave-beyond.nvl",
         [&](auto& p, auto& b) {
             // The last stave's records all claim a stave that does not exist.
             for (size_t r = ObjectRecord(b, 4, 0); r < RecordCount(b); ++r) RecordAt(b, r)[0] = 5;
             write(p, b);
         },
         dataError},
        {"type24.nvl",
         [&](auto& p, auto& b) {
             RecordAt(b, ObjectRecord(b, 2, 1))[7] = 24;
             write(p, b);
         },
         dataError},
        {"nobjec255.nvl",
         [&](auto& p, auto& b) {
             // The record just before the first object record is the last stave record, and its
             // byte 7 is the object count, as the test below also uses it.
             RecordAt(b, FirstObjectRecord(b) - 1)[7] = 255;
             write(p, b);
         },
         dataError},
        {"nstaves60000.nvl",
         [&](auto& p, auto& b) {
             // The stave count is split low byte first: 60000 = 234 × 256 + 96, so byte 0 gets 96
             // and byte 15 gets 234. The expected message shows the loader joins them back into
             // 60000.
             RecordAt(b, 0)[0] = 60000 % 256;
             RecordAt(b, 0)[15] = 60000 / 256;
             write(p, b);
         },
         "File load failed.\n\nThe file claims 60000 staves; a score holds 1 to 10000 staves."},
        {"garbage.nvl",
         [&](auto& p, auto& b) {
             // A fixed seed gives the same 400 records of noise on every run, so a failure can be
             // repeated.
             std::mt19937 random(7);
             // The header, description, font and stave records stay intact, so the loader gets as
             // far as reading objects before meeting the noise.
             b.resize(FirstObjectRecord(b) * kRecordSize);
             for (int i = 0; i < 400 * kRecordSize; ++i) b.push_back(static_cast<uint8_t>(random()));
             write(p, b);
         },
         dataError},
        {"huge.nvl",
         [&](auto& p, auto& b) {
             // More records than any score has (sparse, so it costs no disk).
             write(p, b);
             // The file is written first so its header is real, then extended with zero bytes. The
             // length is a whole number of records, so the "impossible size" check cannot be what
             // refuses it.
             std::filesystem::resize_file(p, (2 + 3 + 2 * 255 + 10001 * 253 + 1) * kRecordSize);
         },
         "File load failed.\n\nThe file is larger than any score can be: %s"},
        {"old.nw",
         [&](auto& p, auto&) {
             // Per the dump test's header layout, bytes 8 and 9 of record 0 hold the file version,
             // low byte first (F6 01 is 502). Here 200 sits in an otherwise all-zero file.
             Bytes b(22 * 4, 0);
             PutU16(&b[8], 200);
             write(p, b);
         },
         "Cannot load NoteWorthy files into this program."},
        {"marked200.nvl",
         [&](auto& p, auto& b) {
             // The same version placed in a sound file must draw the same message, so the version
             // alone decides the refusal.
             PutU16(RecordAt(b, 0) + 8, 200);
             write(p, b);
         },
         "Cannot load NoteWorthy files into this program."},
    };
    std::string dir = TempDir("check");
    for (Case& c : cases) {
        auto score = VariedScore();
        Bytes sound = SaveToBytes(*score);
        std::string path = dir + "/" + c.name;
        c.make(path, sound);
        NvlResult r = RunNvl("check '" + path + "'");
        // Damage inside the records is repaired as the file loads (exit 3); the rest is refused.
        EXPECT_EQ(r.exitCode, c.message == dataError ? 3 : 1) << c.name << "\n" << r.err;
        // The "error: " prefix and the trailing newline are part of the match, so a message that
        // is shown twice, reworded or missing fails the case.
        EXPECT_EQ(count(r.err, "error: " + expand(c.message, path) + "\n"), static_cast<size_t>(c.times))
            << c.name << "\n"
            << r.err;
    }

    // The score has two systems of two staves, which gives the "4 staves" in the summary. A sound
    // file must leave stderr completely empty.
    auto score = VariedScore();
    WriteBytes(dir + "/sound.nvl", SaveToBytes(*score));
    NvlResult r = RunNvl("check '" + dir + "/sound.nvl'");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, dir + "/sound.nvl: ok, version 502, 4 staves\n");
}

TEST(NvlCheck, AnObjectBeyondItsStavesCountIsReportedOnceAndKept) {
    auto score = VariedScore();
    Bytes b = SaveToBytes(*score);
    // Stave 2 claims one object fewer than it holds.
    size_t staveRecord = FirstObjectRecord(b) - 3;
    int nobjec = RecordAt(b, staveRecord)[7];
    RecordAt(b, staveRecord)[7] = static_cast<uint8_t>(nobjec - 1);
    std::string dir = TempDir("beyond");
    WriteBytes(dir + "/s.nvl", b);
    NvlResult r = RunNvl("check '" + dir + "/s.nvl'");
    // Loaded, but repaired: every command that reads it says so with exit code 3.
    EXPECT_EQ(r.exitCode, 3);
    // Comparing the whole of stderr proves the problem is reported once. The two parts of the
    // message are joined by "\r", not a newline.
    EXPECT_EQ(r.err, "error: Problem with stave 2 at object " + std::to_string(nobjec) + "\rFile is bad.\n");
    // `info` also exits with 3, so the repair status follows the file into any command that loads
    // it, not only `check`.
    NvlResult info = RunNvl("info '" + dir + "/s.nvl'");
    EXPECT_EQ(info.exitCode, 3);
}

TEST(NvlCheck, ALaterVersionIsTriedUnlessAnsweredNo) {
    auto score = VariedScore();
    Bytes b = SaveToBytes(*score);
    // Version 600 is later than the 502 this program writes. The load asks whether to go on; the
    // default answer is yes, while `--no` refuses with exit 1.
    PutU16(RecordAt(b, 0) + 8, 600);
    std::string dir = TempDir("later");
    WriteBytes(dir + "/s.nvl", b);
    NvlResult yes = RunNvl("check '" + dir + "/s.nvl'");
    EXPECT_EQ(yes.exitCode, 0) << yes.err;
    EXPECT_NE(yes.err.find("saved by a later version of Notavel 5 than the one you are running now"),
              std::string::npos);
    EXPECT_NE(yes.err.find("[answered ok]"), std::string::npos);
    EXPECT_EQ(RunNvl("check --no '" + dir + "/s.nvl'").exitCode, 1);
}

} // namespace
} // namespace nv::test
