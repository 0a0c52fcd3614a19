/*
 * Checks the key helpers from abc_keys.h. KeyName is tested for every signature from seven flats
 * to seven sharps, and KeyAlternatives for the modal K: labels it offers for a signature.
 * KeyAlteration is tested for single letters, and ClefName for two clefs. When abc2midi and
 * midicsv are installed, it also checks that abc2midi reads every offered K: field with the sharps
 * the list claims for it.
 */
#include <gtest/gtest.h>

#include "abc/abc_keys.h"
#include "abc_oracle.h"

namespace nv::abc {
namespace {

TEST(AbcKeys, NamesOfEverySignature) {
    const char* names[] = {"Cb", "Gb", "Db", "Ab", "Eb", "Bb", "F", "C", "G", "D", "A", "E", "B", "F#", "C#"};
    for (int k = -7; k <= 7; ++k) EXPECT_EQ(KeyName(k), names[k + 7]) << k;
    // Counts beyond seven are expected to clamp, so nine sharps is named as seven sharps and
    // twelve flats as seven flats.
    EXPECT_EQ(KeyName(9), "C#");
    EXPECT_EQ(KeyName(-12), "Cb");
}

TEST(AbcKeys, ModalAlternativesKeepTheSignature) {
    struct Case {
        int sharps;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {0, {"C", "Am", "GMix", "DDor", "EPhr", "FLyd", "BLoc", "GHB"}},
        {1, {"G", "Em", "DMix", "ADor", "BPhr", "CLyd", "F#Loc"}},
        {-3, {"Eb", "Cm", "BbMix", "FDor", "GPhr", "AbLyd", "DLoc"}},
        // Beyond six the tonics keep their own spelling; "Abm" would be a key of seven flats.
        {5, {"B", "G#m", "F#Mix", "C#Dor", "D#Phr", "ELyd", "A#Loc"}},
        {7, {"C#", "A#m", "G#Mix", "D#Dor", "E#Phr", "F#Lyd", "B#Loc"}},
        {-7, {"Cb", "Abm", "GbMix", "DbDor", "EbPhr", "FbLyd", "BbLoc"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> labels;
        for (const KeyAlternative& a : KeyAlternatives(c.sharps)) labels.push_back(a.label);
        EXPECT_EQ(labels, c.labels) << c.sharps;
    }
    // The last entry for no sharps does not keep the signature: its field is "HP" and it carries
    // two sharps.
    std::vector<KeyAlternative> c = KeyAlternatives(0);
    EXPECT_EQ(c.back().field, "HP");
    EXPECT_EQ(c.back().sharps, 2);
    // Outside seven flats to seven sharps, no alternatives are offered at all.
    EXPECT_TRUE(KeyAlternatives(8).empty());
    EXPECT_TRUE(KeyAlternatives(-8).empty());
}

// Every K: field the list offers gives abc2midi exactly the signature we believe it gives.
TEST(AbcKeys, EveryAlternativeIsReadWithItsSignature) {
    if (!test::OracleToolsPresent()) GTEST_SKIP() << "abc2midi or midicsv is missing";
    for (int k = -7; k <= 7; ++k)
        for (const KeyAlternative& a : KeyAlternatives(k)) {
            test::Abc2MidiResult r =
                test::PlayWithAbc2Midi("X:1\nM:4/4\nL:1/8\nK:" + a.field + "\nCDEF GABc|\n");
            EXPECT_EQ(r.diagnostics, "") << a.field;
            EXPECT_EQ(r.keySignature, a.sharps) << a.field;
        }
}

TEST(AbcKeys, AlterationOfEachLetter) {
    EXPECT_EQ(KeyAlteration(0, 'F'), 0);
    EXPECT_EQ(KeyAlteration(1, 'F'), 1);
    EXPECT_EQ(KeyAlteration(1, 'C'), 0);
    // B is the last of the seven sharps, so six sharps leave it natural; F is likewise the last of
    // the seven flats.
    EXPECT_EQ(KeyAlteration(7, 'B'), 1);
    EXPECT_EQ(KeyAlteration(6, 'B'), 0);
    EXPECT_EQ(KeyAlteration(-1, 'B'), -1);
    EXPECT_EQ(KeyAlteration(-1, 'E'), 0);
    EXPECT_EQ(KeyAlteration(-7, 'F'), -1);
    EXPECT_EQ(KeyAlteration(-6, 'F'), 0);
    // A character that is not a note letter takes no alteration.
    EXPECT_EQ(KeyAlteration(3, '?'), 0);
    EXPECT_EQ(ClefName(1), "bass");
    EXPECT_EQ(ClefName(4), "none");
}

} // namespace
} // namespace nv::abc
