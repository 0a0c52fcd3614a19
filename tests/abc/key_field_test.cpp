/*
 * Tests the key field parser: each text gives a signature as a count of sharps (negative for
 * flats), flags for supported and highland pipe keys, and an error code, plus a per-letter table
 * of explicit accidentals.
 */
#include <gtest/gtest.h>

#include "abc/key_field.h"

namespace nv::abc {
namespace {

TEST(KeyField, RootsModesAndLimits) {
    struct Case {
        const char* text;
        int sharps;
        bool supported;
        bool bagpipe;
        int error;
    };
    // Modes shift the signature from the root's major key: "Bb mix" has one flat more than Bb
    // major, and "D phrygian" shares Bb major's two flats. Keys needing too many accidentals
    // ("Cbm", "D#") parse but are unsupported and keep zero sharps.
    const Case cases[] = {
        {"C", 0, true, false, 0},       {"Am", 0, true, false, 0},
        {"Bb mix", -3, true, false, 0}, {"F#", 6, true, false, 0},
        {"Ebmaj", -3, true, false, 0},  {"E dorian", 2, true, false, 0},
        {"G Lyd", 2, true, false, 0},   {"Bloc", 0, true, false, 0},
        {"Cbm", 0, false, false, 0},    {"D#", 0, false, false, 0},
        {"HP", 0, true, true, 0},       {"Hp", 0, true, true, 0},
        {"", 0, true, false, 5},        {"X", 0, true, false, 5},
        {"   ", 0, true, false, 5},     {"D phrygian", -2, true, false, 0},
    };
    for (const Case& c : cases) {
        KeyField k = ParseKeyField(c.text);
        EXPECT_EQ(k.sharps, c.sharps) << c.text;
        EXPECT_EQ(k.supported, c.supported) << c.text;
        EXPECT_EQ(k.bagpipe, c.bagpipe) << c.text;
        EXPECT_EQ(k.error, c.error) << c.text;
    }
    EXPECT_EQ(KeyNotSupportedText("D#"), "D# : key not supported");
}

TEST(KeyField, ExplicitAccidentalsApplyToTheirLetters) {
    // The key D gives the two sharps, and each accidental token sets only its own letter,
    // lowercase or not: "=c" records a natural as 0, and doubled signs give ±2.
    KeyField k = ParseKeyField("D ^g _B =c ^^f __e");
    EXPECT_EQ(k.sharps, 2);
    EXPECT_EQ(k.accidentals['G' - 'A'], 1);
    EXPECT_EQ(k.accidentals['B' - 'A'], -1);
    EXPECT_EQ(k.accidentals['C' - 'A'], 0);
    EXPECT_EQ(k.accidentals['F' - 'A'], 2);
    EXPECT_EQ(k.accidentals['E' - 'A'], -2);
    // A letter that no token names keeps kNoAccidental, which is distinct from the natural of C.
    EXPECT_EQ(k.accidentals['A' - 'A'], KeyField::kNoAccidental);
}

} // namespace
} // namespace nv::abc
