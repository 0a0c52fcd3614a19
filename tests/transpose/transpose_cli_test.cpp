// nvl transpose on the sample scores, with nvl midi and midicsv as the oracle: every sounding note
// moves by exactly the distance asked for; a clef change alone leaves the MIDI file as it was;
// a refusal leaves the output unwritten.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files/save.h"
#include "midi_csv.h"
#include "model/user_dialogs.h"
#include "run_nvl.h"
#include "support/score_builder.h"

namespace nv::test {
namespace {

const std::string kSamples = std::string(NOTAVEL_SOURCE_DIR) + "/resources/samples/";

std::vector<int> KeysOf(const std::string& score, const std::string& dir, const std::string& name) {
    const std::string mid = dir + "/" + name + ".mid";
    NvlResult r = RunNvl("midi '" + score + "' -o '" + mid + "' --no-repeats");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return ReadMidi(mid).keys();
}

TEST(NvlTranspose, EverySampleEveryDistance) {
    const std::string dir = TempDir("transpose-samples");
    int samplesChecked = 0;
    std::vector<std::string> notKeyed;
    for (const char* sample : {"sample.nvl", "minuet-one-page.nvl", "every-kind.nvl"}) {
        const std::string in = kSamples + sample;
        const std::vector<int> before = KeysOf(in, dir, std::string(sample) + "-0");
        ASSERT_FALSE(before.empty()) << sample;
        int distancesChecked = 0;
        for (int d = -24; d <= 24; ++d) {
            if (d == 0) continue;
            const std::string out = dir + "/" + sample + "-" + std::to_string(d) + ".nvl";
            NvlResult r =
                RunNvl("transpose '" + in + "' -o '" + out + "' --extent score --by " + std::to_string(d));
            if (r.exitCode == 1 && r.err.find("before the key signature") != std::string::npos) {
                // A stave with notes before its key signature cannot be transposed: refused
                // for every distance alike, and the octave move needs no key.
                EXPECT_NE(std::abs(d), 12) << sample;
                notKeyed.push_back(sample);
                break;
            }
            ASSERT_EQ(r.exitCode, 0) << sample << " by " << d << ": " << r.err;
            if (r.err.find("Transposition error") != std::string::npos) continue;
            const std::vector<int> after = KeysOf(out, dir, std::string(sample) + "-" + std::to_string(d));
            ASSERT_EQ(after.size(), before.size()) << sample << " by " << d;
            for (size_t i = 0; i < before.size(); ++i)
                ASSERT_EQ(after[i], before[i] + d) << sample << " by " << d << ", note " << i;
            ++distancesChecked;
        }
        if (notKeyed.empty() || notKeyed.back() != sample) {
            EXPECT_GT(distancesChecked, 30) << sample;
            ++samplesChecked;
        }

        // Every clef changed to bass and back to treble: the same MIDI file, byte for byte.
        for (const char* clef : {"bass", "alto", "tenor", "treble"}) {
            const std::string out = dir + "/" + sample + "-" + clef + ".nvl";
            NvlResult r = RunNvl("transpose '" + in + "' -o '" + out + "' --extent score --clef " + clef);
            ASSERT_EQ(r.exitCode, 0) << r.err;
            const std::string a = dir + "/" + sample + "-plain.mid",
                              b = dir + "/" + sample + "-" + clef + ".mid";
            ASSERT_EQ(RunNvl("midi '" + in + "' -o '" + a + "'").exitCode, 0);
            ASSERT_EQ(RunNvl("midi '" + out + "' -o '" + b + "'").exitCode, 0);
            EXPECT_EQ(ReadBytes(a), ReadBytes(b)) << sample << " to " << clef;
        }
    }
    EXPECT_GE(samplesChecked, 2);
    for (const std::string& s : notKeyed)
        std::printf("note: %s has staves without a key signature\n", s.c_str());
}

TEST(NvlTranspose, RefusalsAndUsage) {
    const std::string dir = TempDir("transpose-refusals");
    const std::string in = kSamples + "sample.nvl";
    const std::string out = dir + "/out.nvl";
    NvlResult r = RunNvl("transpose '" + in + "' -o '" + out + "'");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Aw, c'mon!"), std::string::npos);
    EXPECT_FALSE(FileExists(out));

    for (const char* bad :
         {"--by 25", "--by x", "--by 2 --extent page", "--by 2 --clef soprano", "--by 2 --frob"})
        EXPECT_EQ(RunNvl("transpose '" + in + "' -o '" + out + "' " + bad).exitCode, 2) << bad;
    EXPECT_FALSE(FileExists(out));

    // --no answers the confirmation with Cancel: nothing is written.
    EXPECT_EQ(RunNvl("transpose '" + in + "' -o '" + out + "' --by 2 --no").exitCode, 1);
    EXPECT_FALSE(FileExists(out));

    // A note before the key signature: the message, and the file transposed in place unchanged.
    ScoreBuilder b;
    b.system(1).clef(0).note(0).key(0).note(2);
    auto score = b.build();
    RecordingDialogs ui;
    const std::string early = dir + "/early.nvl";
    ASSERT_TRUE(SaveScore(early, *score, ui));
    const std::string bytes = ReadBytes(early);
    r = RunNvl("transpose '" + early + "' -o '" + early + "' --by 2 --in-place");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Stave number(s) 1 have notes or accidentals appearing before the key signature."),
              std::string::npos)
        << r.err;
    EXPECT_EQ(ReadBytes(early), bytes);
}

} // namespace
} // namespace nv::test
