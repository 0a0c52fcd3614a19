// A few seconds of fuzzing in every test run: thousands of fixed mutations of sound files (cuts,
// bit flips, wild counts, shuffled and foreign records) through the loader, each checked by the
// same oracle as the libFuzzer target in fuzz/.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "fixtures.h"
#include "load_oracle.h"
#include "run_nvl.h"
#include "support/score_builder.h"

namespace nv::test {
namespace {

std::vector<Bytes> seeds() {
    std::vector<Bytes> out;
    auto varied = VariedScore();
    out.push_back(SaveToBytes(*varied));
    SaveOptions partial;
    partial.first = 2;
    partial.last = 3;
    out.push_back(SaveToBytes(*varied, partial));
    SaveOptions asTemplate;
    asTemplate.asTemplate = true;
    varied->header.Description = "A template of two systems, and more words than fit";
    out.push_back(SaveToBytes(*varied, asTemplate));
    Bytes old = out[0];
    PutU16(RecordAt(old, 0) + 8, 400);
    out.push_back(old);
    Bytes scanned = out[0];
    RecordAt(scanned, 0)[3] |= headerflag::AttachCurves;
    out.push_back(scanned);
    // Cross-stave beams, ties across the system break and curves for the mutations to break.
    ScoreBuilder b;
    b.system(3);
    b.onStave(1).at(100).note(1, 4).at(140).note(2, 4).tie().at(180).note(2, 4);
    b.onStave(2).at(120).note(0, 4).at(160).note(-1, 4);
    Score& s = b.score();
    Stave &up = s.staves[1], &down = s.staves[2];
    up.Objects[1].note.BeamOn = 1;
    up.Objects[1].note.BeamOnDown = 1;
    down.Objects[1].note.BeamBack = 1;
    down.Objects[1].note.BeamBackUp = 1;
    up.Objects[3].note.TieRight = 255;
    ScoreObject curve = EmptyObject();
    curve.Type = ObjectType::Curve;
    curve.X = 104;
    curve.Y = 46;
    curve.Data[1] = 5;
    up.Objects[4] = curve;
    curve.X = 176;
    curve.Data[1] = 0;
    curve.Data[2] = 4;
    up.Objects[5] = curve;
    up.Nobjec = 5;
    auto beams = b.build();
    Bytes cross = SaveToBytes(*beams);
    RecordAt(cross, 0)[3] |= headerflag::AttachCurves;
    out.push_back(cross);
    return out;
}

Bytes mutate(const Bytes& seed, std::mt19937& random) {
    Bytes b = seed;
    auto pick = [&](size_t n) { return n == 0 ? size_t{0} : static_cast<size_t>(random() % n); };
    const size_t records = b.size() / kRecordSize;
    int edits = 1 + static_cast<int>(pick(4));
    for (int e = 0; e < edits && !b.empty(); ++e) {
        switch (pick(7)) {
        case 0: // cut anywhere, usually on a record boundary
            b.resize(pick(2) ? pick(records + 1) * kRecordSize : pick(b.size() + 1));
            break;
        case 1: // flip bits
            for (int i = 0, n = 1 + static_cast<int>(pick(8)); i < n && !b.empty(); ++i)
                b[pick(b.size())] ^= static_cast<uint8_t>(1u << pick(8));
            break;
        case 2: { // a wild count: staves, fonts, flags, or a stave's object count
            static constexpr size_t fields[] = {0, 15, 20, 3, 8};
            if (b.size() >= kRecordSize) b[fields[pick(5)]] = static_cast<uint8_t>(random());
            size_t r = pick(b.size() / kRecordSize);
            if (b.size() >= (r + 1) * kRecordSize) b[r * kRecordSize + 7] = static_cast<uint8_t>(random());
            break;
        }
        case 3: { // an object record naming another stave, slot or type
            size_t r = pick(b.size() / kRecordSize);
            if (b.size() >= (r + 1) * kRecordSize)
                b[r * kRecordSize + pick(8)] = static_cast<uint8_t>(random());
            break;
        }
        case 4: { // a link byte of a note, curve or text to anywhere
            size_t r = pick(b.size() / kRecordSize);
            if (b.size() >= (r + 1) * kRecordSize)
                b[r * kRecordSize + 8 + pick(14)] = static_cast<uint8_t>(random());
            break;
        }
        case 5: { // records swapped or repeated
            size_t n = b.size() / kRecordSize;
            if (n < 2) break;
            size_t a = pick(n), c = pick(n);
            if (pick(2))
                std::swap_ranges(b.begin() + a * kRecordSize, b.begin() + (a + 1) * kRecordSize,
                                 b.begin() + c * kRecordSize);
            else
                b.insert(b.begin() + c * kRecordSize,
                         seed.begin() + (a % (seed.size() / kRecordSize)) * kRecordSize,
                         seed.begin() + (a % (seed.size() / kRecordSize) + 1) * kRecordSize);
            break;
        }
        default: // random records appended
            for (size_t i = 0, n = pick(40) * kRecordSize; i < n; ++i)
                b.push_back(static_cast<uint8_t>(random()));
            break;
        }
    }
    return b;
}

TEST(FuzzSmoke, ThousandsOfDamagedFilesLoadSafely) {
    std::vector<Bytes> base = seeds();
    // NOTAVEL_FUZZ_SEEDS=folder keeps the seeds there, as a corpus for the libFuzzer target.
    if (const char* folder = std::getenv("NOTAVEL_FUZZ_SEEDS"))
        for (size_t i = 0; i < base.size(); ++i)
            WriteBytes(std::string(folder) + "/seed" + std::to_string(i) + ".nvl", base[i]);
    // A failing file is kept for a look with nvl dump.
    auto keep = [](const Bytes& b) {
        std::string path = TempDir("fuzz-smoke") + "/failure.nvl";
        WriteBytes(path, b);
        return path;
    };
    for (size_t i = 0; i < base.size(); ++i) {
        std::string failure = fuzz::CheckLoad(base[i].data(), base[i].size());
        ASSERT_EQ(failure, "") << "seed " << i << ", kept as " << keep(base[i]);
    }
    std::mt19937 random(20240611);
    for (int i = 0; i < 20000; ++i) {
        const Bytes& seed = base[static_cast<size_t>(i) % base.size()];
        Bytes b = mutate(seed, random);
        std::string failure = fuzz::CheckLoad(b.data(), b.size());
        ASSERT_EQ(failure, "") << "mutation " << i << " of seed " << i % base.size() << ", kept as "
                               << keep(b);
    }
}

} // namespace
} // namespace nv::test
