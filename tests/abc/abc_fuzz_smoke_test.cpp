// A few seconds of fuzzing in every test run: fixed mutations of a few tunes (cuts, flipped
// bytes, repeated and spliced pieces) read as tunebooks, each checked by the oracle of the
// libFuzzer target in fuzz/.
#include <gtest/gtest.h>

#include <random>

#include "abc_import_oracle.h"

namespace nv::test {
namespace {

// Three tunes that between them use repeats, endings, chords, decorations, tuplets, inline fields
// and continued lines, so the mutations start from varied syntax.
const char* kSeeds[] = {
    "X:1\nT:Reel\nM:4/4\nL:1/8\nQ:1/4=120\nK:D\n|:\"D\"dAFA dAFA|\"G\"B2 GB dBGB|1 A>B (3ABc d2 fe:|2 d4 "
    "z4|]\n",
    "X:2\nT:Jig\nC:Trad\nM:6/8\nK:Ador\n{g}A2e ~e2d|[ce]2B +CEG+ !trill!c2|[M:3/4][K:G] G,,G'' "
    "z6|\\\nf'-f'>e' Z2|\n",
    "X:3\nT:Caf\\'e\nL:1/16\nU:W=!fermata!\nK:HP\nW:words\nw:la la\nV:1\nA//B/// (5:4:5abcde ^^f__g=a|:x2 "
    "y:: X3|\n",
};

TEST(AbcFuzzSmoke, MutatedTunebooksHoldTheOracle) {
    // A fixed seed makes every run try the same mutations, so a failure can be repeated.
    std::mt19937 rng(19);
    const std::string alphabet = "|:[]{}()<>-/\\\"!+~.^_=,'0123456789ABCabcxzZXKLMQTVWw\n%";
    int runs = 0;
    for (const char* seed : kSeeds) {
        std::string base = seed;
        // Each seed must pass unmutated first, so a failure here lies with the seed or the oracle
        // rather than a mutation.
        EXPECT_EQ(fuzz::CheckAbcImport(reinterpret_cast<const uint8_t*>(base.data()), base.size()), "")
            << base;
        for (int i = 0; i < 1500; ++i) {
            std::string s = base;
            int edits = 1 + static_cast<int>(rng() % 8);
            // Stops once erasures have emptied the string, since rng() % s.size() would then
            // divide by zero.
            for (int e = 0; e < edits && !s.empty(); ++e) {
                size_t at = rng() % s.size();
                switch (rng() % 5) {
                case 0:
                    s[at] = alphabet[rng() % alphabet.size()];
                    break;
                case 1:
                    s.erase(at, 1 + rng() % 6);
                    break;
                case 2:
                    // A run of up to 300 copies of one character can make long numbers, many
                    // octave marks or deep nesting.
                    s.insert(at, std::string(1 + rng() % 300, alphabet[rng() % alphabet.size()]));
                    break;
                case 3:
                    s.insert(at, s.substr(rng() % s.size(), 1 + rng() % 40));
                    break;
                default:
                    // Any byte value, including bytes that are not valid UTF-8.
                    s[at] = static_cast<char>(rng() % 256);
                    break;
                }
            }
            std::string failure = fuzz::CheckAbcImport(reinterpret_cast<const uint8_t*>(s.data()), s.size());
            // ASSERT ends the test at the first failing input and prints that input.
            ASSERT_EQ(failure, "") << s;
            ++runs;
        }
    }
    // Three seeds with 1500 mutations each.
    EXPECT_EQ(runs, 4500);
}

} // namespace
} // namespace nv::test
