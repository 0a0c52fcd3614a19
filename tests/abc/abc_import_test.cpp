// Importing ABC tunes: fields, keys, lengths and onsets as playback hears them, the tune list,
// the source window's reflow, the output file's name, and input that must stay bounded.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

#include "abc/abc_export.h"
#include "abc/abc_import.h"
#include "abc/abc_import_file.h"
#include "abc/abc_reflow.h"
#include "abc/abc_text.h"
#include "abc/abc_tunes.h"
#include "abc_oracle.h"
#include "files/load.h"
#include "model/credits.h"
#include "model/score.h"
#include "model/strings.h"
#include "model/user_dialogs.h"
#include "playback/pipe_music.h"
#include "run_nvl.h"
#include "support/score_builder.h"

namespace nv::test {
namespace {

using abc::AbcImportOptions;
using abc::AbcImportResult;

AbcImportResult convert(const std::string& text, const AbcImportOptions& options = {}) {
    return abc::ConvertAbcTune(abc::SplitLines(text), options);
}

// (onset, key) of every note our playback sounds, onsets in 96ths of a crotchet (MIDI ticks).
std::vector<std::pair<long, int>> heard(const AbcImportResult& r) {
    std::vector<std::pair<long, int>> out;
    if (!r.score) return out;
    std::string messages;
    for (const SoundingNote& n : PlaybackNotes(*r.score, messages))
        out.push_back({std::lround(n.onset * 96), n.key});
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<int> keys(const AbcImportResult& r) {
    std::vector<int> out;
    for (auto [onset, key] : heard(r)) out.push_back(key);
    return out;
}

std::vector<long> onsets(const AbcImportResult& r) {
    std::vector<long> out;
    for (auto [onset, key] : heard(r)) out.push_back(onset);
    return out;
}

const ScoreObject* first(const Score& s, ObjectType type, int stave = 1) {
    const Stave& st = s.staves[stave];
    for (int k = 1; k <= st.Nobjec; ++k)
        if (st.Objects[k].Type == type) return &st.Objects[k];
    return nullptr;
}

TEST(AbcImportKeys, KeysModesAndTheUnsupportedKey) {
    struct Case {
        const char* field;
        int sharps;
        bool bagpipe;
        const char* warning;
    } cases[] = {
        {"Am", 0, false, ""},
        {"Bb mix", -3, false, ""},
        {"D", 2, false, ""},
        {"E dorian", 2, false, ""},
        {"Gm clef=bass", -2, false, ""},
        {"D#", 0, false, "D# : key not supported"},
        {"HP", 0, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        AbcImportResult r = convert(std::string("X:1\nT:K\nK:") + c.field + "\nABcd|\n");
        ASSERT_TRUE(r.score);
        const ScoreObject* key = first(*r.score, ObjectType::Keysig);
        EXPECT_EQ(r.bagpipe, c.bagpipe);
        if (c.bagpipe) {
            // Pipe music is written without a key signature: the pipe set-up's implied key holds.
            EXPECT_EQ(key, nullptr);
            continue;
        }
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(static_cast<int8_t>(key->Data[0]), c.sharps);
        if (*c.warning) {
            ASSERT_EQ(r.warnings.size(), 1u);
            EXPECT_EQ(r.warnings[0], c.warning);
        } else {
            EXPECT_TRUE(r.warnings.empty());
        }
    }
}

TEST(AbcImportFields, MeterLengthAndTempo) {
    // Under 6/8 the default length is a quaver and a plain Q: counts dotted crotchets.
    AbcImportResult r = convert("X:1\nT:Jig\nM:6/8\nQ:60\nK:G\nGAB cde|\n");
    ASSERT_TRUE(r.score);
    EXPECT_EQ(r.score->header.Tempo, 90);
    EXPECT_EQ(onsets(r), (std::vector<long>{0, 48, 96, 144, 192, 240}));

    // Under 2/4 it is a semiquaver, so C4 is a crotchet; Q:1/4=100 is plain.
    r = convert("X:1\nT:Reel\nM:2/4\nQ:1/4=100\nK:C\nC4 D2E2|\n");
    ASSERT_TRUE(r.score);
    EXPECT_EQ(r.score->header.Tempo, 100);
    EXPECT_EQ(first(*r.score, ObjectType::Note)->note.Duration, 3);
    EXPECT_EQ(onsets(r), (std::vector<long>{0, 96, 144}));

    // A beat of many parts whose denominators share no factor: summed exactly past 64 bits, the
    // tempo still comes out as 60 × 4 × (1/61 + 1/59 + … + 1/11).
    r = convert("X:1\nT:Primes\nQ:1/61 1/59 1/53 1/47 1/43 1/41 1/37 1/31 1/29 1/23 1/19 1/17 1/13 "
                "1/11=60\nK:C\nC|\n");
    ASSERT_TRUE(r.score);
    EXPECT_TRUE(r.fieldErrors.empty());
    EXPECT_EQ(r.score->header.Tempo, 129);

    // L:3/8 is no length: the field is reported and passed over.
    r = convert("X:1\nT:Bad\nL:3/8\nM:4/4\nK:C\nCDEF|\n");
    ASSERT_TRUE(r.score);
    ASSERT_EQ(r.fieldErrors.size(), 1u);
    EXPECT_EQ(r.fieldErrors[0], "L:3/8");
    EXPECT_EQ(onsets(r), (std::vector<long>{0, 48, 96, 144}));
    auto warnings = abc::ImportWarnings(r);
    ASSERT_FALSE(warnings.empty());
    EXPECT_NE(warnings[0].text.find("L:3/8"), std::string::npos);

    // Alternative meters written beside the first: the first sets the length, with no error.
    r = convert("X:1\nT:Alt\nM:2/4 3/4\nK:C\nC4 D2E2|[M:5/4 (2/4 3/4)]C4|\n");
    ASSERT_TRUE(r.score);
    EXPECT_TRUE(r.fieldErrors.empty());
    EXPECT_EQ(onsets(r), (std::vector<long>{0, 96, 144, 192}));
}

TEST(AbcImportRhythm, BrokenRhythmTupletsAndLongNotes) {
    struct Case {
        const char* music;
        std::vector<long> onsets;
    } cases[] = {
        {"A3/2B/", {0, 72}},          {"A>B c<d", {0, 72, 96, 120}}, {"(3ABC d", {0, 32, 64, 96}},
        {"(3:2:2A2B d", {0, 64, 96}}, {"[CEG]2 c", {0, 0, 0, 96}},   {"A/B/c/d/ e", {0, 24, 48, 72, 96}},
        {"{g}A B", {0, 48}}, // grace notes are not played
        {"z A z2 B", {48, 192}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.music);
        AbcImportResult r = convert(std::string("X:1\nT:R\nM:4/4\nL:1/8\nK:C\n") + c.music + "|\n");
        EXPECT_EQ(onsets(r), c.onsets);
    }
    // A5 is one note of five quavers, written as tied values.
    AbcImportResult r = convert("X:1\nT:R\nM:4/4\nL:1/8\nK:C\nA5 B3|\n");
    std::string messages;
    std::vector<SoundingNote> notes = PlaybackNotes(*r.score, messages);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(std::lround(notes[1].onset * 96), 240);
    EXPECT_NEAR(notes[0].length * 96, 240, 24); // sounds until (nearly) the next note
}

TEST(AbcImportPitch, OctavesKeyAndAccidentals) {
    EXPECT_EQ(keys(convert("X:1\nT:P\nL:1/4\nK:C\nC, C c c'|\n")), (std::vector<int>{48, 60, 72, 84}));
    // The key's sharp applies until an accidental, which holds to the barline.
    EXPECT_EQ(keys(convert("X:1\nT:P\nL:1/4\nK:G\nF =F F f|F\n")), (std::vector<int>{66, 65, 65, 78, 66}));
    // Explicit accidentals of K: apply throughout, bar after bar.
    EXPECT_EQ(keys(convert("X:1\nT:P\nL:1/4\nK:D exp _e\nE D E2|E\n")), (std::vector<int>{63, 62, 63, 63}));
    // A tie carries its alteration over the barline.
    EXPECT_EQ(keys(convert("X:1\nT:P\nL:1/4\nK:C\n^C2 C2-|C4\n")), (std::vector<int>{61, 61}));
}

// Readings that real tunebooks needed: each case is the notes playback sounds, as (onset, key).
TEST(AbcImportPitch, WhatTunebooksNeeded) {
    using Heard = std::vector<std::pair<long, int>>;
    struct Case {
        const char* what;
        const char* tune;
        Heard notes;
    } cases[] = {
        {"a natural after a sharp in one bar",
         "L:1/4\nK:C\n^F _B =F ^F|",
         {{0, 66}, {96, 70}, {192, 65}, {288, 66}}},
        {"the key's own accidental after a barline",
         "L:1/4\nK:Dphr ^F\nD F|F f|",
         {{0, 62}, {96, 66}, {192, 66}, {288, 78}}},
        {"a barline that opens a line makes no empty bar",
         "L:1/4\nK:C\nC D|\n|E F|",
         {{0, 60}, {96, 62}, {192, 64}, {288, 65}}},
        {"a repeat with no start repeats from the beginning",
         "L:1/4\nK:C\nC D:|E|",
         {{0, 60}, {96, 62}, {192, 60}, {288, 62}, {384, 64}}},
        {"a grace note's sharp is its own", "L:1/4\nK:C\n{^f}F F|", {{0, 65}, {96, 65}}},
        {"a clef alone keeps the key", "L:1/4\nK:G\nF [K:bass] F|", {{0, 66}, {96, 66}}},
        {"a comment between continued lines",
         "L:1/4\nK:C\nC D\\\n%%directive\n|E F|",
         {{0, 60}, {96, 62}, {192, 64}, {288, 65}}},
        {"two barlines make no empty bar",
         "L:1/4\nK:C\nC D | \\\n| E F|G A:| |:B c:|",
         {{0, 60},
          {96, 62},
          {192, 64},
          {288, 65},
          {384, 67},
          {480, 69},
          {576, 60},
          {672, 62},
          {768, 64},
          {864, 65},
          {960, 67},
          {1056, 69},
          {1152, 71},
          {1248, 72},
          {1344, 71},
          {1440, 72}}},
        {"no key after a key", "L:1/4\nK:Cm\nB [K:none] B|", {{0, 70}, {96, 71}}},
        {"an octave clef moves the notes", "L:1/4\nK:C treble-8\nc C|", {{0, 60}, {96, 48}}},
        {"a repeat sign closing the last ending ends the section",
         "L:1/4\nK:C\nC|1 D:|2 E:|\nF|1 G:|2 A:|",
         {{0, 60}, {96, 62}, {192, 60}, {288, 64}, {384, 65}, {480, 67}, {576, 65}, {672, 69}}},
        {"a title continued with a backslash", "T:Con\\\ntinued\nL:1/4\nK:C\nC|", {{0, 60}}},
        {"a key field between continued lines holds from there",
         "L:1/4\nK:C\nF F|\\\nK:G\nF F|",
         {{0, 65}, {96, 65}, {192, 66}, {288, 66}}},
        {"a section after a second ending repeats from the ending's close",
         "L:1/4\nK:C\nC|1 D:|2 E||F G:|",
         {{0, 60}, {96, 62}, {192, 60}, {288, 64}, {384, 65}, {480, 67}, {576, 65}, {672, 67}}},
        {"an ending of two bars, and one that begins at the end of a line",
         "L:1/4\nK:C\nC|1\nD|E:|2 F|G:|\nA|",
         {{0, 60}, {96, 62}, {192, 64}, {288, 60}, {384, 65}, {480, 67}, {576, 69}}},
        {"a section after a second ending that ends its line",
         "L:1/4\nK:C\n|:C|1 D:|2 E|\nF G:|",
         {{0, 60}, {96, 62}, {192, 60}, {288, 64}, {384, 65}, {480, 67}, {576, 65}, {672, 67}}},
        {"three endings",
         "L:1/4\nK:C\n|:C|1 D:|2 E:|3 F|]",
         {{0, 60}, {96, 62}, {192, 60}, {288, 64}, {384, 60}, {480, 65}}},
        {"an ending for two passes, then one named by a text",
         "L:1/4\nK:C\nC|1.2 D:|[\"last time\" E|]",
         {{0, 60}, {96, 62}, {192, 60}, {288, 64}}},
        {"a tuplet inside a tuplet takes both ratios",
         "L:1/8\nK:C\n(7:8:8(3AAA AAAAA|B",
         {{0, 69}, {37, 69}, {73, 69}, {110, 69}, {165, 69}, {219, 69}, {274, 69}, {329, 69}, {384, 71}}},
        {"microtones to the nearest semitone, a half down",
         "L:1/4\nK:C\n^/G ^3/2G _/G _3/2G ^1/3c ^2/3c|",
         {{0, 67}, {96, 68}, {192, 67}, {288, 66}, {384, 72}, {480, 73}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(heard(convert(std::string("X:1\nT:W\n") + c.tune + "\n")), c.notes);
    }
    // Drawn closer together to fit a narrow stave, an accidental still follows its barline.
    AbcImportOptions narrow;
    narrow.staveSize = 1.0;
    std::string line;
    for (int i = 0; i < 12; ++i) line += "^F=F ^c=c|";
    AbcImportResult r = convert("X:1\nT:N\nL:1/8\nK:C\n" + line + "\n", narrow);
    std::vector<int> expected;
    for (int i = 0; i < 12; ++i) expected.insert(expected.end(), {66, 65, 73, 72});
    EXPECT_EQ(keys(r), expected);

    // A line ending well short of its stave is drawn wider apart, in the page's order: the repeat
    // start the converter puts in front of the music later stays in front of it.
    AbcImportResult shortLine = convert("X:1\nT:S\nL:1/8\nK:G\nd3 D2D|1 G:|2 A||\nB|]\n");
    ASSERT_TRUE(shortLine.score);
    EXPECT_EQ(keys(shortLine), (std::vector<int>{74, 62, 62, 67, 74, 62, 62, 69, 71}));
    std::vector<int> xs;
    const Stave& line1 = shortLine.score->staves[1];
    for (int k = 1; k <= line1.Nobjec; ++k)
        if (line1.Objects[k].Type == ObjectType::Note) xs.push_back(line1.Objects[k].X);
    ASSERT_GE(xs.size(), 3u);
    for (size_t i = 1; i < xs.size(); ++i) EXPECT_GE(xs[i] - xs[i - 1], abc::RoomPerNote({}) * 3 / 2) << i;
}

// Faults found by playing real tunes, each against what the notation says and, where it plays
// the notation, against abc2midi's reading of the same text and of our export of the score.
TEST(AbcImportPlayback, AsTheTuneIsWritten) {
    using Heard = std::vector<std::pair<long, int>>;
    auto crotchets = [](std::vector<int> keys) {
        Heard out;
        for (size_t i = 0; i < keys.size(); ++i) out.push_back({static_cast<long>(i) * 96, keys[i]});
        return out;
    };
    const std::vector<int> cdef = {60, 62, 64, 65}, gabc = {67, 69, 71, 72}, cbag = {72, 71, 69, 67};
    auto join = [](std::initializer_list<std::vector<int>> parts) {
        std::vector<int> out;
        for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    struct Case {
        const char* what;
        const char* tune;
        Heard notes;
        bool abc2midiAgrees; // abc2midi plays the notation here (see README.md where it does not)
    } cases[] = {
        {"endings for passes 1 and 3, 2 and 4", "L:1/4\nK:C\n|: CDEF |1,3 GABc :|2,4 cBAG :|",
         crotchets(join({cdef, gabc, cdef, cbag, cdef, gabc, cdef, cbag})), true},
        {"an ending for passes 1 to 3", "L:1/4\nK:C\n|: C |[1-3 D :|[4 E |]",
         crotchets({60, 62, 60, 62, 60, 62, 60, 64}), true},
        {"a repeat start said twice", "L:1/4\nK:C\n|: || |: CDEF | GABc :|",
         crotchets(join({cdef, gabc, cdef, gabc})), true},
        {"a second section with endings and no repeat start",
         "L:1/4\nK:C\n|:CDEF|[1GABc:|[2cBAG||\nEFGA|[1ABcd:|[2dcBA|]",
         crotchets(join({cdef,
                         gabc,
                         cdef,
                         cbag,
                         {64, 65, 67, 69},
                         {69, 71, 72, 74},
                         {64, 65, 67, 69},
                         {74, 72, 71, 69}})),
         false},
        {"a decoration in a chord, between plus signs",
         "L:1/4\nK:D\nA B [+slide+DF]2|",
         {{0, 69}, {96, 71}, {192, 62}, {192, 66}},
         true},
        {"a broken rhythm before a barline",
         "L:1/8\nK:C\nA2 B2 c2 d2>|e2 f2 g2 a2|",
         {{0, 69}, {96, 71}, {192, 72}, {288, 74}, {432, 76}, {480, 77}, {576, 79}, {672, 81}},
         true},
        {"a semibreve rest alone in a bar of 6/8",
         "M:6/8\nL:1/4\nK:C\nC3|z4|D3|",
         {{0, 60}, {672, 62}},
         true},
        {"an overlay of the whole bar",
         "M:4/4\nL:1/4\nK:C\nC D E F & G A B c|c4|",
         {{0, 60}, {0, 67}, {96, 62}, {96, 69}, {192, 64}, {192, 71}, {288, 65}, {288, 72}, {384, 72}},
         true},
        {"an overlay of part of the bar",
         "M:4/4\nL:1/4\nK:C\nC (&D E&F G&) A|c4|",
         {{0, 60}, {96, 62}, {96, 65}, {192, 64}, {192, 67}, {288, 69}, {384, 72}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = std::string("X:1\nT:P\n") + c.tune + "\n";
        AbcImportResult r = convert(text);
        ASSERT_TRUE(r.score);
        EXPECT_EQ(heard(r), c.notes);
        std::string messages;
        std::vector<SoundingNote> ours = PlaybackNotes(*r.score, messages);
        EXPECT_EQ(messages, "");
        if (!c.abc2midiAgrees || !OracleToolsPresent()) continue;
        EXPECT_EQ(CompareNotes(ours, PlayWithAbc2Midi(text, "", "-NGRA -NGUI -NFER").notes), "");
        // Our export keeps the endings' numbers, and abc2midi plays it as we play the score.
        abc::AbcExportOptions o = abc::DefaultAbcOptions(*r.score);
        std::string back = abc::ExportAbc(*r.score, o);
        EXPECT_EQ(CompareNotes(ours, PlayWithAbc2Midi(back, "", "-NGRA -NGUI -NFER").notes), "") << back;
    }
}

// The words of w: lines under their notes: a syllable a note as the editor's lyric mode stores
// them (texts centred under the notes, a verse a row), hyphens between the syllables of a word,
// "*" passing over a note, "|" going on in the next bar, "_" holding a syllable (a line under the
// notes held), rests and grace notes passed over; the words come back out as a w: line.
TEST(AbcImportWords, SyllablesUnderTheirNotes) {
    struct Case {
        const char* what;
        const char* music;
        const char* words;
        std::vector<std::string> row; // the verse's texts, left to right
        int extenders;
        const char* exported;
    } cases[] = {
        {"syllables and a hyphen",
         "C D E F|",
         "Hal-le-lu jah",
         {"Hal", "-", "le", "-", "lu", "jah"},
         0,
         "w:Hal-le-lu jah"},
        {"a note passed over",
         "C D E F|",
         "one * three four",
         {"one", "three", "four"},
         0,
         "w:one * three four"},
        {"rests and grace notes have none", "C z {g}D E F|", "a b c d", {"a", "b", "c", "d"}, 0, "w:a b c d"},
        {"the next bar", "C D E F|G A B c|", "a b | c d", {"a", "b", "c", "d"}, 0, "w:a b * * c d * *"},
        {"a held syllable", "C D E F|", "long _ _ end", {"long", "end"}, 1, "w:long * * end"},
        {"a space inside a syllable", "C D|", "a~b c", {"a b", "c"}, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AbcImportResult r =
            convert(std::string("X:1\nT:W\nM:4/4\nL:1/4\nK:C\n") + c.music + "\nw:" + c.words + "\n");
        ASSERT_TRUE(r.score);
        EXPECT_TRUE(r.lyrics);
        EXPECT_FALSE(r.words);
        for (const abc::ImportWarning& w : abc::ImportWarnings(r)) EXPECT_NE(w.suppressible, 1080);
        const Stave& st = r.score->staves[1];
        std::vector<std::pair<int, std::string>> row;
        int extenders = 0, rowY = -1;
        std::vector<int> noteXs;
        for (int k = 1; k <= st.Nobjec; ++k) {
            const ScoreObject& o = st.Objects[k];
            if (o.Type == ObjectType::Note && !o.note.Rest && o.note.Size == 0) noteXs.push_back(o.X);
            if (o.Type == ObjectType::Line && o.line.Legs == 0) ++extenders;
            if (o.Type != ObjectType::Text || o.Y <= st.Ycoord + 20) continue;
            if (rowY < 0) rowY = o.Y;
            EXPECT_EQ(o.Y, rowY) << "one row a verse";
            row.push_back({o.X, o.text.Piece.str()});
        }
        std::sort(row.begin(), row.end());
        std::vector<std::string> texts;
        for (const auto& [x, t] : row) texts.push_back(t);
        EXPECT_EQ(texts, c.row);
        EXPECT_EQ(extenders, c.extenders);
        // Each syllable is centred on a note.
        const double upi = r.score->unitsPerInch();
        for (int k = 1; k <= st.Nobjec; ++k) {
            const ScoreObject& o = st.Objects[k];
            if (o.Type != ObjectType::Text || o.Y <= st.Ycoord + 20 || o.text.Piece.str() == "-") continue;
            const int centre =
                o.X + EstimatedTextWidth(r.score->fonts[o.text.FontNumber], o.text.Piece.str(), upi) / 2;
            int nearest = 1 << 20;
            for (int x : noteXs) nearest = std::min(nearest, std::abs(x - centre));
            EXPECT_LE(nearest, 2) << o.text.Piece.str();
        }
        if (c.exported) {
            abc::AbcExportOptions o = abc::DefaultAbcOptions(*r.score);
            std::string back = abc::ExportAbc(*r.score, o);
            EXPECT_NE(back.find(std::string("\n") + c.exported + "\n"), std::string::npos) << back;
        }
    }
    // A held syllable's line runs under the notes it is held over, to the last of them.
    AbcImportResult held = convert("X:1\nT:W\nL:1/4\nK:C\nC D- D E|\nw:a fly_ end\n");
    ASSERT_TRUE(held.score);
    const Stave& hs = held.score->staves[1];
    std::vector<int> heads;
    const ScoreObject* extender = nullptr;
    for (int k = 1; k <= hs.Nobjec; ++k) {
        if (hs.Objects[k].isNote()) heads.push_back(hs.Objects[k].X);
        if (hs.Objects[k].Type == ObjectType::Line) extender = &hs.Objects[k];
    }
    ASSERT_EQ(heads.size(), 4u);
    ASSERT_NE(extender, nullptr);
    EXPECT_GT(extender->X, heads[1]);
    EXPECT_GT(extender->X + extender->line.Dx, heads[2]);
    EXPECT_LT(extender->X + extender->line.Dx, heads[3]);

    // A second w: line is a second verse, a row lower.
    AbcImportResult two = convert("X:1\nT:W\nL:1/4\nK:C\nC D|\nw:one two\nw:three four\n");
    ASSERT_TRUE(two.score);
    std::map<int, std::vector<std::string>> rows;
    const Stave& st = two.score->staves[1];
    for (int k = 1; k <= st.Nobjec; ++k)
        if (st.Objects[k].Type == ObjectType::Text && st.Objects[k].Y > st.Ycoord + 20)
            rows[st.Objects[k].Y].push_back(st.Objects[k].text.Piece.str());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows.begin()->second, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(rows.rbegin()->second, (std::vector<std::string>{"three", "four"}));
}

TEST(AbcImportChords, PlusSignChords) {
    AbcImportOptions plus;
    plus.chordChar = '+';
    AbcImportResult r = convert("X:1\nT:C\nL:1/4\nK:C\n+CEG+ c|\n", plus);
    EXPECT_EQ(heard(r), (std::vector<std::pair<long, int>>{{0, 60}, {0, 64}, {0, 67}, {96, 72}}));
}

TEST(AbcImportStructure, RepeatsEndingsAndTexts) {
    AbcImportResult r = convert("X:1\nT:Rep\nC:Trad\nL:1/4\nK:C\n|:\"C\"C D|1 E:|2 F|]\n");
    ASSERT_TRUE(r.score);
    EXPECT_EQ(keys(r), (std::vector<int>{60, 62, 64, 60, 62, 65}));
    const Stave& st = r.score->staves[1];
    int voltas = 0, chordName = 0;
    std::vector<std::string> texts;
    for (int k = 1; k <= st.Nobjec; ++k) {
        const ScoreObject& o = st.Objects[k];
        if (o.Type == ObjectType::Line) ++voltas;
        if (o.Type == ObjectType::Text) {
            texts.push_back(o.text.Piece.str());
            if (o.text.TextFlags & textflag::Transposable) ++chordName;
        }
    }
    EXPECT_EQ(voltas, 2);
    EXPECT_EQ(chordName, 1);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "1."), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Rep"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Trad"), texts.end());
    EXPECT_EQ(r.score->header.Description, "Rep");
    EXPECT_EQ(r.score->header.FileVer, 502);
}

// An annotation is kept whole, in as many pieces as it takes ("poco a poco" lost its last letter:
// it was cut to one piece of ten letters, as a chord name is); a chord name stays one piece.
TEST(AbcImportStructure, AnnotationsKeptWhole) {
    AbcImportResult r =
        convert("X:1\nT:Words\nL:1/4\nK:C\n\"^poco a poco cresc.\"\"_sempre legato\"\"Cmaj7\"C D|]\n");
    ASSERT_TRUE(r.score);
    const Stave& st = r.score->staves[1];
    std::vector<std::string> texts;
    for (int k = 1; k <= st.Nobjec; ++k)
        if (st.Objects[k].Type == ObjectType::Text &&
            !(st.Objects[k].text.TextFlags & textflag::Continuation))
            texts.push_back(JoinTextPieces(st, k));
    for (const char* whole : {"poco a poco cresc.", "sempre legato", "Cmaj7"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), whole), texts.end()) << whole;
}

// Hairpins under the stave from their start note to their end note: both spellings of each
// kind, one over a line break (it ends at the stave's end and goes on from the next stave's
// music), one closed at a line's end (it ends with the stave), one never closed (it ends at the
// last note of its stave), one of a voice over the voice's next stave.
TEST(AbcImportStructure, HairpinsFromNoteToNote) {
    constexpr int kToEnd = -1, kFromStart = -1;
    struct Piece {
        int stave, kind, from, to; // kind 1 crescendo, -1 diminuendo; from and to index the stave's notes
    };
    struct Case {
        const char* music;
        std::vector<Piece> pieces;
    };
    const Case cases[] = {
        {"!<(!C D E !<)!F|]", {{1, 1, 0, 3}}},
        {"C !crescendo(!D E F|!crescendo)!G2|]", {{1, 1, 1, 4}}},
        {"!>(!C D !>)!E F|]", {{1, -1, 0, 2}}},
        {"C D !diminuendo(!E F|G !diminuendo)!A B2|]", {{1, -1, 2, 5}}},
        {"C !<(!D E F|\nG A !<)!B c|]", {{1, 1, 1, kToEnd}, {2, 1, kFromStart, 2}}},
        {"C !>(!D E F|G A B c|]", {{1, -1, 1, 7}}},
        {"!<(!C D E F!<)!|\nG A B c|]", {{1, 1, 0, kToEnd}}},
        {"V:1\n!<(!C D E F|\nV:2\nC, D, E, F,|\nV:1\nG A !<)!B c|]\nV:2\nG, A, B, C|]",
         {{1, 1, 0, kToEnd}, {3, 1, kFromStart, 2}}},
    };
    for (const Case& c : cases) {
        std::string text = "X:1\nT:Hairpins\nL:1/4\nK:C\n" + std::string(c.music) + "\n";
        AbcImportResult r = convert(text);
        ASSERT_TRUE(r.score) << c.music;
        size_t found = 0;
        for (int s = 1; s <= r.score->Nstaves(); ++s) {
            const Stave& st = r.score->staves[s];
            std::vector<int> notes;
            for (int k = 1; k <= st.Nobjec; ++k)
                if (st.Objects[k].Type == ObjectType::Note) notes.push_back(st.Objects[k].X);
            std::sort(notes.begin(), notes.end());
            for (int k = 1; k <= st.Nobjec; ++k) {
                const ScoreObject& h = st.Objects[k];
                if (h.Type != ObjectType::Hairpin) continue;
                SCOPED_TRACE(std::string(c.music) + " stave " + std::to_string(s));
                ASSERT_LT(found, c.pieces.size());
                const Piece& want = c.pieces[found++];
                EXPECT_EQ(s, want.stave);
                // A crescendo opens towards its end: its point is at X, and Dx runs right.
                EXPECT_EQ(h.hairpin.Dx > 0 ? 1 : -1, want.kind);
                EXPECT_GT(h.hairpin.HalfOpening, 0);
                EXPECT_GT(h.Y, st.Ycoord + 16); // under the stave
                const int lo = std::min<int>(h.X, h.X + h.hairpin.Dx);
                const int hi = std::max<int>(h.X, h.X + h.hairpin.Dx);
                ASSERT_FALSE(notes.empty());
                if (want.from == kFromStart)
                    EXPECT_TRUE(lo <= notes.front() && lo > notes.front() - 16) << lo;
                else
                    EXPECT_EQ(lo, notes[static_cast<size_t>(want.from)]);
                if (want.to == kToEnd)
                    EXPECT_TRUE(hi > notes.back() && hi <= st.RightX) << hi;
                else
                    EXPECT_EQ(hi, notes[static_cast<size_t>(want.to)]);
            }
        }
        EXPECT_EQ(found, c.pieces.size()) << c.music;
    }
}

TEST(AbcImportStructure, OneStavePerMusicLineAndPages) {
    std::string text = "X:1\nT:Long\nL:1/8\nK:C\n";
    for (int i = 0; i < 40; ++i) text += "CDEF GABc|\n";
    AbcImportResult r = convert(text);
    ASSERT_TRUE(r.score);
    EXPECT_EQ(r.score->Nstaves(), 40);
    EXPECT_GT(r.score->staves.NumberOfPages(), 2);
    double bottom = r.score->page.musicHeight() * r.score->unitsPerInch();
    for (int s = 1; s <= r.score->Nstaves(); ++s) EXPECT_LT(r.score->staves[s].Ycoord, bottom);
    EXPECT_EQ(keys(r).size(), 320u);
}

TEST(AbcImportWarnings, VoicesWordsAndFieldErrorsGathered) {
    AbcImportResult r =
        convert("X:1\nT:W\nM:7\nL:1/8\nV:1\nK:C\nCDEF|\nw:la la la la\nQ:fast\nW:Verse two\n");
    ASSERT_TRUE(r.score);
    EXPECT_TRUE(r.voices);
    EXPECT_TRUE(r.words);
    EXPECT_TRUE(r.lyrics);
    std::vector<abc::ImportWarning> w = abc::ImportWarnings(r);
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[0].suppressible, 0); // one warning for both bad fields
    EXPECT_NE(w[0].text.find("M:7"), std::string::npos);
    EXPECT_NE(w[0].text.find("Q:fast"), std::string::npos);
    EXPECT_EQ(w[1].suppressible, 1081);
    EXPECT_EQ(w[2].suppressible, 1080);
}

// The words after the tune are not set: words (W:) mark the tune for the warnings, and the
// music is played as it is written; voices (V: fields, [V:] markers) play together, each on its
// stave; an "&" overlay plays with the bar it overlays; w: lines are set under their notes,
// without a warning; P: fields and blocks of free text make no notes.
TEST(AbcImportWarnings, VoicesWordsAndPartsMarkTheTune) {
    using Heard = std::vector<std::pair<long, int>>;
    struct Case {
        const char* what;
        const char* body;
        bool voices, words;
        Heard notes;
    } cases[] = {
        {"voice fields", "K:C\nV:1\nC D|\nV:2\nE F|", false, false, {{0, 60}, {0, 64}, {96, 62}, {96, 65}}},
        {"a voice marker",
         "K:C\n[V:1] C D|\n[V:2] E F|",
         false,
         false,
         {{0, 60}, {0, 64}, {96, 62}, {96, 65}}},
        {"an overlay", "K:C\nC D & E F|", false, false, {{0, 60}, {0, 64}, {96, 62}, {96, 65}}},
        {"words under the notes", "K:C\nC D|\nw:la-la", false, false, {{0, 60}, {96, 62}}},
        {"words at the end", "K:C\nC D|\nW:Verse two", false, true, {{0, 60}, {96, 62}}},
        {"parts", "P:AB\nK:C\nP:A\nC D|\nP:B\nE F|", false, false, {{0, 60}, {96, 62}, {192, 64}, {288, 65}}},
        {"a block of free text",
         "K:C\n%%begintext\nA text for the page.\n%%endtext\nC D|",
         false,
         false,
         {{0, 60}, {96, 62}}},
        {"a block of drawing instructions",
         "K:C\n%%beginsvg\n<text id=\"a\">&#xe000;</text>\n%%endsvg\nC D|",
         false,
         false,
         {{0, 60}, {96, 62}}},
        {"an ampersand in a chord name", "K:C\n\"C&D\"C D|", false, false, {{0, 60}, {96, 62}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AbcImportResult r = convert(std::string("X:1\nT:V\nL:1/4\n") + c.body + "\n");
        EXPECT_EQ(r.voices, c.voices);
        EXPECT_EQ(r.words, c.words);
        EXPECT_EQ(heard(r), c.notes);
    }
    // The words after the tune are not set: no text under the stave.
    AbcImportResult r = convert("X:1\nT:V\nL:1/4\nK:C\nC D|\nW:la-la\n");
    ASSERT_TRUE(r.score);
    for (int s = 1; s <= r.score->Nstaves(); ++s) {
        for (int k = 1; k <= r.score->staves[s].Nobjec; ++k) {
            const ScoreObject& o = r.score->staves[s].Objects[k];
            if (o.Type == ObjectType::Text) {
                EXPECT_LT(o.Y, r.score->staves[s].Ycoord + 20) << o.text.Piece.str();
            }
        }
    }
    // Reflow keeps a block of free text as it stands.
    std::vector<std::string> text = {"X:1", "K:C", "%%begintext", "A | B C D E F G", "%%endtext", "C D|"};
    std::vector<std::string> flowed = abc::ReflowLines(text, {});
    EXPECT_NE(std::find(flowed.begin(), flowed.end(), "A | B C D E F G"), flowed.end());
}

// A header P: order with parts marked in the body: the parts are written out in that order, each
// with its own repeats and endings, marked with its letter, and the user is told once.
TEST(AbcImportParts, PartsAreWrittenOutInTheirOrder) {
    // Part A plays C D; B (a repeat end with no start of its own) E F twice; C G A B, G A c.
    const std::map<char, std::vector<int>> partKeys = {
        {'A', {60, 62}}, {'B', {64, 65, 64, 65}}, {'C', {67, 69, 71, 67, 69, 72}}};
    struct Case {
        const char* order;
        const char* played; // "": the music as written, once
        const char* fieldError;
    } cases[] = {
        {"A", "A", ""},
        {"AB", "AB", ""},
        {"(AB)2", "ABAB", ""},
        {"A(AABBB)2", "AAABBBAABBB", ""},
        {"C.B A", "CBA", ""},
        {"((AB)2C)2", "ABABCABABC", ""},
        {"ADB", "AB", "(no part D)"},
        {"\"AAB\"", "", "P:\"AAB\""},
        {"(AB", "", "P:(AB"},
        {"A100", "", "P:A100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        AbcImportResult r = convert(std::string("X:1\nT:Parts\nL:1/4\nP:") + c.order +
                                    "\nK:C\nP:A\nC D||\nP:B\nE F :|\nP:C\nG A|1 B :|2 c|]\n");
        ASSERT_TRUE(r.score);
        // As written, B's repeat end goes back to the start of the tune; written out, to its own.
        std::vector<int> expected = {60, 62, 64, 65, 60, 62, 64, 65, 67, 69, 71, 67, 69, 72};
        if (*c.played) expected.clear();
        for (const char* p = c.played; *p; ++p)
            expected.insert(expected.end(), partKeys.at(*p).begin(), partKeys.at(*p).end());
        EXPECT_EQ(keys(r), expected);
        std::vector<long> expectedOnsets;
        for (size_t i = 0; i < expected.size(); ++i) expectedOnsets.push_back(static_cast<long>(i) * 96);
        EXPECT_EQ(onsets(r), expectedOnsets);
        // One field error at most, and the notice when the parts were written out.
        if (*c.fieldError) {
            ASSERT_EQ(r.fieldErrors.size(), 1u);
            EXPECT_NE(r.fieldErrors[0].find(c.fieldError), std::string::npos) << r.fieldErrors[0];
        } else {
            EXPECT_TRUE(r.fieldErrors.empty());
        }
        std::string notices;
        for (const abc::ImportWarning& w : abc::ImportWarnings(r)) notices += w.text + "\n";
        EXPECT_EQ(notices.find("Parts are written out in the order P:" + std::string(c.order) + ".") !=
                      std::string::npos,
                  *c.played != 0)
            << notices;
        // Each written-out part's first stave carries its letter.
        std::string labels;
        for (int st = 1; st <= r.score->Nstaves(); ++st)
            for (int k = 1; k <= r.score->staves[st].Nobjec; ++k) {
                const ScoreObject& o = r.score->staves[st].Objects[k];
                if (o.Type == ObjectType::Text && o.text.Piece.str().size() == 1 &&
                    o.Y < r.score->staves[st].Ycoord)
                    labels += o.text.Piece.str();
            }
        EXPECT_EQ(labels, *c.played ? std::string(c.played) : std::string());
    }
    // A key the body changes holds for its own part wherever that part is played; a header order
    // with no part marked in the body is one part, played as written.
    EXPECT_EQ(keys(convert("X:1\nT:Parts\nL:1/4\nP:BA\nK:C\nP:A\nF|\nP:B\nK:D\nF|\n")),
              (std::vector<int>{66, 65}));
    // So does a length set inline (or in a field line between continued lines).
    EXPECT_EQ(onsets(convert("X:1\nT:Parts\nL:1/4\nP:BA\nK:C\nP:A\nF G|\nP:B\nC \\\nL:1/8\nD E|\n")),
              (std::vector<long>{0, 96, 144, 192, 288}));
    EXPECT_EQ(onsets(convert("X:1\nT:Parts\nM:4/4\nP:BA\nK:C\nP:A\nF G|\nP:B\nC \\\nL:1/4\nD E|\n")),
              (std::vector<long>{0, 48, 144, 240, 288}));
    // Parts marked inline start where their field stands, music before the first part played once;
    // an inline field that names no single part is not a part.
    EXPECT_EQ(keys(convert("X:1\nT:Parts\nL:1/4\nP:BAB\nK:C\nG| [P:A] C D| [P:B] E \"[P:A]\"F|\n")),
              (std::vector<int>{67, 64, 65, 60, 62, 64, 65}));
    EXPECT_EQ(keys(convert("X:1\nT:Parts\nL:1/4\nP:BA\nK:C\n[P:A]C [P:AB] D|\n[P:B]E|\n")),
              (std::vector<int>{64, 60, 62}));
    AbcImportResult one = convert("X:1\nT:Parts\nL:1/4\nP:AAB\nK:C\nC D|\n");
    EXPECT_EQ(keys(one), (std::vector<int>{60, 62}));
    EXPECT_TRUE(one.partsOrder.empty());
    EXPECT_TRUE(one.fieldErrors.empty());
}

TEST(AbcImportBounds, HostileInputStaysBounded) {
    // Each is converted without a crash; what it plays stays within reason.
    const char* cases[] = {
        "A99999 B|",
        "A////////////// B|",
        "(0ABC|",
        "(99999ABC|",
        "A/0 B|",
        "C,,,,,,,,,,,,,,,,, c''''''''''''''|",
        "[[[[]]]] |||||::::|]",
        "{{{{A}}} B",
        "\"unterminated",
        "!unterminated A",
        "A>>>>>>>>>>B",
        "[K:Zb][M:0/0][L:1/0] A|",
    };
    for (const char* music : cases) {
        SCOPED_TRACE(music);
        AbcImportResult r = convert(std::string("X:1\nT:B\nM:4/4\nL:1/8\nK:C\n") + music + "\n");
        if (!r.score) continue;
        for (int s = 1; s <= r.score->Nstaves(); ++s) {
            const Stave& st = r.score->staves[s];
            EXPECT_LE(st.Nobjec, kMaxEditObjects);
            for (int k = 1; k <= st.Nobjec; ++k)
                if (st.Objects[k].isNote()) {
                    EXPECT_LE(std::abs(st.Objects[k].note.Pitch), 40);
                }
        }
    }
    // A line longer than a stave holds is split at its barlines.
    std::string line;
    for (int i = 0; i < 80; ++i) line += "CDEF|";
    AbcImportResult r = convert("X:1\nT:L\nL:1/8\nK:C\n" + line + "\n");
    ASSERT_TRUE(r.score);
    EXPECT_TRUE(r.linesSplit);
    EXPECT_GE(r.score->Nstaves(), 2);
    EXPECT_EQ(keys(r).size(), 320u);
    // A bar that no stave holds cannot be converted.
    std::string bar(600, 'C');
    EXPECT_FALSE(convert("X:1\nT:L\nL:1/8\nK:C\n" + bar + "|\n").score);
    // Thousands of lines end in a clear refusal, not an overflow.
    std::string many = "X:1\nT:M\nL:1/8\nK:C\n";
    for (int i = 0; i < abc::kMaxImportStaves + 5; ++i) many += "C|\n";
    r = convert(many);
    EXPECT_FALSE(r.score);
    EXPECT_FALSE(r.error.empty());
}

TEST(AbcTunes, ListingByFirstTitleAndPosition) {
    std::vector<std::string> lines =
        abc::SplitLines("%abc\nX:1\nT:One\nT:Subtitle\nK:C\nC|\n\nX: 2\nT:Two\nK:C\nD|\n\nX:1\nT:Caf\\'e "
                        "\\341\\777\nK:C\nE|\n");
    std::vector<abc::TuneEntry> tunes = abc::ListTunes(lines, "book.abc");
    ASSERT_EQ(tunes.size(), 3u);
    EXPECT_EQ(tunes[0].label(), "1: One");
    EXPECT_EQ(tunes[1].label(), "2: Two");
    EXPECT_EQ(tunes[2].label(), "1: Caf\xC3\xA9 \xC3\xA1");
    // The third tune is taken by its place, though its number repeats the first's.
    std::vector<std::string> third = abc::TuneSource(lines, tunes[2]);
    EXPECT_EQ(third.front(), "X:1");
    EXPECT_EQ(keys(abc::ConvertAbcTune(third, {})), (std::vector<int>{64}));

    tunes = abc::ListTunes(abc::SplitLines("T:Loose\nK:C\nCDE|\n"), "loose.abc");
    ASSERT_EQ(tunes.size(), 1u);
    EXPECT_EQ(tunes[0].label(), "0: loose.abc");
}

TEST(AbcText, EncodingsAndLineEnds) {
    EXPECT_EQ(abc::SplitLines("a\r\nb\rc\nd"), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(abc::DecodeAbcBytes("caf\xE9"), "caf\xC3\xA9");     // Windows-1252
    EXPECT_EQ(abc::DecodeAbcBytes("caf\xC3\xA9"), "caf\xC3\xA9"); // UTF-8 kept
    EXPECT_EQ(abc::Utf8ToCp1252("\xE2\x82\xAC \xC3\xA9 \xE4\xB8\x80"), "\x80 \xE9 ?");
    EXPECT_EQ(abc::ReplaceEscapes("\\\"o \\ss \\oa \\cc \\vs \\? \\% \\\\"),
              "\xC3\xB6 \xC3\x9F \xC3\xA5 \xC3\xA7 \xC5\xA1 \xC2\xBF % \\");
}

TEST(AbcReflow, RepeatBothSidesSplitsAndBarsPack) {
    AbcImportOptions o;
    o.staveSize = 0.5; // about 445 page units: 22 notes a line
    std::vector<std::string> tune = {"X:1", "T:F", "K:C", "ABcd efga|bagf edcB::ABcd efga|bagf edcB|]"};
    std::vector<std::string> out = abc::ReflowLines(tune, o);
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out[3], "ABcd efga|bagf edcB:|");
    EXPECT_EQ(out[4], "|:ABcd efga|bagf edcB|]");
    // A forced break and a "!" that encloses a decoration.
    o.staveSize = 0.25;
    o.endLineChar = '!';
    out = abc::ReflowLines({"K:C", "!trill!AB|cd|!", "ef|"}, o);
    EXPECT_EQ(out, (std::vector<std::string>{"K:C", "!trill!AB|cd|", "ef|"}));
    EXPECT_NEAR(abc::SuggestedStaveSize({"K:C", std::string(40, 'c')}, o),
                7.5 * 32 / ((40 * 15 + 50) * 4 / 3.0 + 5), 1e-9);
}

TEST(AbcImportFile, NamesAreSanitisedAndNothingIsOverwritten) {
    EXPECT_EQ(abc::ImportFileName("The Kesh", "/m/book.abc", 3), "The Kesh.NVL");
    EXPECT_EQ(abc::ImportFileName("../../etc/passwd", "/m/book.abc", 3), "etc passwd.NVL");
    EXPECT_EQ(abc::ImportFileName("a\x01:b", "/m/book.abc", 3), "a b.NVL");
    EXPECT_EQ(abc::ImportFileName("..", "/m/book.abc", 3), "book-3.NVL");
    EXPECT_EQ(abc::ImportFileName("", "/m/book.abc", 7), "book-7.NVL");
    EXPECT_EQ(abc::ImportFileName(std::string(200, 'x'), "/m/b.abc", 1).size(), 84u);

    std::string dir = TempDir("abc_import_target");
    std::string path = dir + "/T.NVL";
    RecordingDialogs nobody;
    EXPECT_EQ(abc::ChooseImportTarget(path, nobody), path);
    std::ofstream(path) << "x";
    RecordingDialogs ui;
    ui.script({Answer::No, Answer::Cancel, Answer::Yes});
    EXPECT_EQ(abc::ChooseImportTarget(path, ui), dir + "/T (2).NVL");
    EXPECT_EQ(abc::ChooseImportTarget(path, ui), "");
    EXPECT_EQ(abc::ChooseImportTarget(path, ui), path);
}

TEST(AbcImportCli, ImportsTheChosenTuneBesideTheBook) {
    std::string dir = TempDir("abc_import_cli");
    std::string book = dir + "/book.abc";
    std::ofstream(book, std::ios::binary)
        << "X:1\r\nT:First\r\nK:C\r\nCDE|\r\n\r\nX:2\r\nT:Jig/Two\r\nM:6/8\r\nQ:60\r\n"
           "K:G\r\nGAB cde|\r\n";
    NvlResult list = RunNvl("abc-list '" + book + "'");
    EXPECT_EQ(list.exitCode, 0);
    EXPECT_EQ(list.out, "1: First\n2: Jig/Two\n");

    NvlResult none = RunNvl("abc-import '" + book + "'");
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_NE(none.err.find("Please choose a tune before selecting OK"), std::string::npos);

    NvlResult made = RunNvl("abc-import '" + book + "' --tune 2");
    ASSERT_EQ(made.exitCode, 0) << made.err;
    EXPECT_TRUE(std::filesystem::exists(dir + "/Jig Two.NVL"));
    // Again: the first score is kept and the new one takes a free name.
    made = RunNvl("abc-import '" + book + "' --x 2");
    ASSERT_EQ(made.exitCode, 0) << made.err;
    EXPECT_TRUE(std::filesystem::exists(dir + "/Jig Two (2).NVL"));
    // An explicit target is not replaced unless the user says yes.
    NvlResult kept = RunNvl("abc-import '" + book + "' --x 1 -o '" + dir + "/Jig Two.NVL'");
    EXPECT_EQ(kept.exitCode, 1);
    NvlResult midi = RunNvl("midi '" + dir + "/Jig Two.NVL' -o '" + dir + "/j.mid'");
    ASSERT_EQ(midi.exitCode, 0) << midi.err;
    std::ifstream in(dir + "/j.mid", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(bytes.find(std::string("\xFF\x51\x03\x0A\x2C\x2A", 6)),
              std::string::npos); // 90 crotchets a minute
}

// A highland pipes tune gets the score window's pipe set-up ("GHB") in `nvl abc-import` as in
// the editor: pipe music, a semitone up, the pipe scale's C and F sharp implied, bagpipe tuning.
// abc2midi plays the pipe scale at written pitch, so the two differ by the semitone alone.
TEST(AbcImportCli, PipeTunesGetThePipeSetUp) {
    std::string dir = TempDir("abc_import_pipes");
    const std::string text = "X:1\nT:Pipes\nL:1/4\nK:HP\nA B c d f|\n";
    std::ofstream(dir + "/p.abc", std::ios::binary) << text;
    NvlResult made = RunNvl("abc-import '" + dir + "/p.abc' -o '" + dir + "/p.nvl'");
    ASSERT_EQ(made.exitCode, 0) << made.err;
    Score score;
    RecordingDialogs ui;
    ASSERT_TRUE(LoadScore(dir + "/p.nvl", score, ui));
    EXPECT_TRUE(score.header.PipeMusic);
    EXPECT_EQ(score.header.Temperament, kBagpipeTemperament);
    ASSERT_GE(score.Nstaves(), 1);
    EXPECT_EQ(score.staves[1].Transpose, 1);
    EXPECT_EQ(score.staves[1].ImpliedKey, 2);
    ASSERT_EQ(RunNvl("midi '" + dir + "/p.nvl' -o '" + dir + "/p.mid'").exitCode, 0);
    // Our MIDI file gives each pitch class its own channel (for the tuning): in time order.
    std::vector<SoundingNote> notes = ReadMidiFile(dir + "/p.mid").notes;
    std::sort(notes.begin(), notes.end(),
              [](const SoundingNote& a, const SoundingNote& b) { return a.onset < b.onset; });
    std::vector<int> ours;
    for (const SoundingNote& n : notes) ours.push_back(n.key);
    EXPECT_EQ(ours, (std::vector<int>{70, 72, 74, 75, 79}));
    if (OracleToolsPresent()) {
        std::vector<int> theirs;
        for (const SoundingNote& n : PlayWithAbc2Midi(text).notes) theirs.push_back(n.key + 1);
        EXPECT_EQ(ours, theirs);
    }
    // The export keeps the pipes key.
    NvlResult back = RunNvl("abc-export '" + dir + "/p.nvl' -o -");
    ASSERT_EQ(back.exitCode, 0) << back.err;
    EXPECT_NE(back.out.find("\nK:HP\n"), std::string::npos) << back.out;
    EXPECT_EQ(back.out.find("[K:"), std::string::npos) << back.out;
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace nv::test

namespace nv::test {
namespace {

std::string exported(const Score& score) {
    abc::AbcExportOptions o = abc::DefaultAbcOptions(score);
    o.versionText = "test";
    return abc::ExportAbc(score, o);
}

// A tune of several voices: a system of a stave per voice, bar by bar together, each stave in
// the clef its voice names (in its V: field or in the K: field after it), named by it, joined as
// the score line says (else bracketed); it plays as abc2midi plays it, and so does our export of
// it. A voice short of bars is filled with bar rests and the notice says so.
TEST(AbcImportVoices, StavesOfOneSystemTogether) {
    struct Case {
        const char* what;
        const char* tune;
        int systems;            // as the tune's lines are (the page may fill fewer)
        std::vector<int> clefs; // of the first system's staves; 10 + clef for an "8" under it
        std::vector<std::string> names;
        std::vector<std::string> joins; // by stave: "b" bracket on, "B" bracket to the next, "{" brace
        const char* notice;
        std::vector<std::pair<long, int>> firstNotes; // (onset, key) of the notes at the start
    } cases[] = {
        {"a chorale in blocks",
         "X:1\nT:Chorale\nM:4/4\nL:1/4\n%%score [S A] {T B}\nV:S clef=treble name=\"Soprano\" snm=\"S.\"\n"
         "V:A name=\"Alto\" snm=\"A.\"\nV:T clef=treble-8 name=\"Tenor\"\nV:B bass nm=\"Bass\"\nK:G\n"
         "V:S\nG A B c|d2 B2|\nV:A\nD D G A|B2 G2|\nV:T\nB, C D E|F2 D2|\nV:B\nG,, A,, B,, C,|D,2 G,,2|]\n",
         1,
         {Treble, Treble, 10 + Treble, Bass},
         {"Soprano", "Alto", "Tenor", "Bass"},
         {"bB", "b", "{", ""},
         "4 voices",
         {{0, 43}, {0, 59}, {0, 62}, {0, 67}}},
        {"interleaved inline voices, two systems",
         "X:2\nT:Inline\nM:3/4\nL:1/8\nV:1\nV:2 clef=bass\nK:F\n[V:1] c2 d2 e2|f6|\n[V:2] F,2 G,2 A,2|B,6|\n"
         "[V:1] f2 e2 d2|c6|]\n[V:2] B,2 A,2 G,2|F,6|]\n",
         2,
         {Treble, Bass},
         {"", ""},
         {"bB", "b"},
         "2 voices",
         {{0, 53}, {0, 72}, {96, 55}, {96, 74}}},
        {"the clef in the key field after the voice, a repeat",
         "X:3\nT:Key\nM:2/4\nL:1/8\nK:D\nV:1\n|:d e f g:|\nV:2\nK:D clef=alto\n|:D E F G:|\n",
         1,
         {Treble, Alto},
         {"", ""},
         {"bB", "b"},
         "2 voices",
         {{0, 62}, {0, 74}, {48, 64}, {48, 76}}},
        {"a voice short of bars",
         "X:4\nT:Short\nM:4/4\nL:1/4\nK:C\nV:1\nC4|D4|E4|]\nV:2\nE,4|\n",
         1,
         {Treble, Bass},
         {"", ""},
         {"bB", "b"},
         "V:2 2",
         {{0, 52}, {0, 60}, {384, 62}}},
        {"voices of different rhythms",
         "X:5\nT:Rhythms\nM:4/4\nL:1/4\nK:C\nV:1\nC D E F|G4|\nV:2\nE,4|C,2 G,,2|\n",
         1,
         {Treble, Bass},
         {"", ""},
         {"bB", "b"},
         "2 voices",
         {{0, 52}, {0, 60}, {96, 62}, {192, 64}, {288, 65}, {384, 48}, {384, 67}, {576, 43}}},
        {"triplets, dots, rests and words against other rhythms",
         "X:6\nT:Mixed\nM:3/4\nL:1/8\nK:D\nV:1\n\"D\"A2 B>c d2|(3efg a4|z6|^c3 d e2|\nw:la la la la la la la "
         "la la\n"
         "V:2 clef=bass\nD,6|F,2 _G,2 A,B,|C,4 D,2|z2 E,,4|\n",
         1,
         {Treble, Bass},
         {"", ""},
         {"bB", "b"},
         "2 voices",
         {{0, 50}, {0, 69}, {96, 71}, {168, 73}, {192, 74}}},
        // A voice naming no clef takes the bass clef when notes of it lie three ledger lines or
        // more under the treble stave, no fewer of them than lie as far over the bass stave; one
        // that names its clef keeps it.
        {"voices naming no clef, by where their notes lie",
         "X:7\nT:Range\nM:4/4\nL:1/4\nK:C\nV:1\nc d e f|g4|]\nV:2\nG, B, D G|c4|]\nV:3\nD, G, B, D|E,4|]\n"
         "V:4 clef=treble\nD, G, B, D|E,4|]\nV:5\nF,2 c2|e2 g2|]\n",
         1,
         {Treble, Treble, Bass, Treble, Treble},
         {"", "", "", "", ""},
         {"bB", "bB", "bB", "bB", "b"},
         "5 voices",
         {{0, 50}, {0, 50}, {0, 53}, {0, 55}, {0, 72}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool page : {false, true}) {
            AbcImportResult r = page ? abc::ConvertTuneForPage(abc::SplitLines(c.tune), {})
                                     : abc::ConvertAbcTune(abc::SplitLines(c.tune), {});
            ASSERT_TRUE(r.score) << r.error;
            const Score& sc = *r.score;
            const size_t n = c.clefs.size();
            // The page fills its systems with bars; the tune's lines are kept otherwise.
            const int systems = sc.staves.NumberOfSystems();
            EXPECT_TRUE(page ? systems <= c.systems : systems == c.systems) << systems;
            ASSERT_EQ(sc.Nstaves(), static_cast<int>(n) * systems);
            std::string notices;
            for (const abc::ImportWarning& w : abc::ImportWarnings(r)) notices += w.text + "\n";
            EXPECT_NE(notices.find(c.notice), std::string::npos) << notices;
            EXPECT_EQ(notices.find("'parts'"), std::string::npos) << notices;
            for (size_t v = 0; v < n; ++v) {
                const int s = static_cast<int>(v) + 1;
                const Stave& st = sc.staves[s];
                const ScoreObject* clef = first(sc, ObjectType::Clef, s);
                ASSERT_NE(clef, nullptr);
                EXPECT_EQ(clef->clef.Clef + (clef->clef.OctaveDown ? 10 : 0), c.clefs[v]) << s;
                EXPECT_EQ(st.StaveName.str(), c.names[v]);
                std::string joins;
                if (st.Bracket) joins += "b";
                if (st.BracketNext) joins += "B";
                if (st.BraceNext) joins += "{";
                EXPECT_EQ(joins, c.joins[v]) << s;
                // Every stave of a system holds its bars: as many barlines, at the same places.
                std::vector<int> bars, topBars;
                for (int k = 1; k <= st.Nobjec; ++k)
                    if (st.Objects[k].Type == ObjectType::Barline) bars.push_back(st.Objects[k].X);
                for (int k = 1; k <= sc.staves[1].Nobjec; ++k)
                    if (sc.staves[1].Objects[k].Type == ObjectType::Barline)
                        topBars.push_back(sc.staves[1].Objects[k].X);
                EXPECT_EQ(bars, topBars) << s;
                // The names stand before their staves on the first system, inside the page.
                if (!c.names[v].empty()) {
                    bool named = false;
                    for (int k = 1; k <= st.Nobjec; ++k)
                        named = named || (st.Objects[k].Type == ObjectType::Text &&
                                          st.Objects[k].text.Piece.str() == c.names[v].substr(0, 10) &&
                                          st.Objects[k].X < st.LeftX);
                    EXPECT_TRUE(named) << c.names[v];
                }
            }
            // Staves one under the other, systems in order down the page.
            for (int s = 2; s <= sc.Nstaves(); ++s)
                if (sc.staves[s].PageNum == sc.staves[s - 1].PageNum)
                    EXPECT_GT(sc.staves[s].Ycoord, sc.staves[s - 1].MaxY - 8) << s;
            std::vector<std::pair<long, int>> start = heard(r);
            start.resize(std::min(start.size(), c.firstNotes.size()));
            EXPECT_EQ(start, c.firstNotes);
            if (!OracleToolsPresent()) continue;
            std::string messages;
            const std::vector<SoundingNote> ours = PlaybackNotes(sc, messages);
            EXPECT_EQ(CompareNotes(ours, PlayWithAbc2Midi(c.tune, "", "-NGRA -NGUI -NFER").notes), "");
            const std::string text = exported(sc);
            EXPECT_EQ(CompareNotes(ours, PlayWithAbc2Midi(text, "", "-NGRA -NGUI -NFER").notes), "") << text;
        }
    }
}

// A tune of one voice takes the clef its key field names; naming none, the bass clef when its
// notes lie low, as a voice of several does. The notes sound the same in any clef.
TEST(AbcImportClef, OneVoiceInTheClefItsKeyNamesOrItsNotesCallFor) {
    struct Case {
        const char* key;
        const char* music;
        int clef;
    } cases[] = {
        {"C bass", "C,D,E,F,|G,A,B,C|", Bass},           {"C clef=alto", "C,D,E,F,|G,A,B,C|", Alto},
        {"C treble", "C,D,E,F,|G,A,B,C|", Treble},       {"C", "C,D,E,F,|G,A,B,C|", Bass},
        {"C % bass in a comment", "CDEF|GABc|", Treble}, {"D", "A,B,CD|EFGA|", Treble},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.music);
        const std::string tune = std::string("X:1\nT:Clef\nM:4/4\nL:1/4\nK:") + c.key + "\n" + c.music + "\n";
        for (bool page : {false, true}) {
            AbcImportResult r = page ? abc::ConvertTuneForPage(abc::SplitLines(tune), {}) : convert(tune);
            ASSERT_TRUE(r.score) << r.error;
            const ScoreObject* clef = first(*r.score, ObjectType::Clef);
            ASSERT_NE(clef, nullptr);
            EXPECT_EQ(clef->clef.Clef, c.clef);
            const std::string key = std::string(c.key).substr(0, 1);
            EXPECT_EQ(keys(r),
                      keys(convert("X:1\nT:Clef\nM:4/4\nL:1/4\nK:" + key + " treble\n" + c.music + "\n")));
        }
    }
}

// Voices whose barlines differ (one writes two bars of the others as one): the systems break
// where every voice has a barline, and the notes sounding together stand at one x; no voice is
// filled with rests it does not need, and the tune plays as written.
TEST(AbcImportVoices, UnequalBarsLinedUpByTime) {
    const char* tune = "X:1\nT:Unequal\nM:2/4\nL:1/8\nK:C\nV:1\nc2 d2|e2 f2|g2 a2|b2 c'2|c'2 b2|a2 g2|]\n"
                       "V:2\nC2 D2 E2 F2|G2 A2 B2 c2|c2 B2 A2 G2|]\nV:3\nE4|z4|G2 A2|B2 c2|Z2|]\n";
    for (bool page : {false, true}) {
        SCOPED_TRACE(page ? "the page" : "the tune's lines");
        AbcImportResult r = page ? abc::ConvertTuneForPage(abc::SplitLines(tune), {})
                                 : abc::ConvertAbcTune(abc::SplitLines(tune), {});
        ASSERT_TRUE(r.score) << r.error;
        const Score& sc = *r.score;
        ASSERT_EQ(sc.Nstaves(), 3);
        EXPECT_TRUE(r.voicesPadded.empty());
        // Each stave's notes and rests by their time from its start (in quavers), and their x.
        std::vector<std::map<int, int>> at(3);
        for (int s = 1; s <= 3; ++s) {
            std::vector<const ScoreObject*> notes;
            const Stave& st = sc.staves[s];
            for (int k = 1; k <= st.Nobjec; ++k)
                if (st.Objects[k].Type == ObjectType::Note) notes.push_back(&st.Objects[k]);
            std::sort(notes.begin(), notes.end(),
                      [](const ScoreObject* a, const ScoreObject* b) { return a->X < b->X; });
            int time = 0;
            for (const ScoreObject* n : notes) {
                at[static_cast<size_t>(s - 1)][time] = n->X;
                time += 1 << (4 - n->note.Duration);
            }
            EXPECT_EQ(time, 24) << s;
        }
        for (int s = 2; s <= 3; ++s)
            for (auto [time, x] : at[static_cast<size_t>(s - 1)])
                if (at[0].count(time)) EXPECT_EQ(x, at[0][time]) << "stave " << s << " at quaver " << time;
        const std::vector<std::pair<long, int>> notes = heard(r);
        EXPECT_EQ(notes.size(), 6u * 2 + 12 + 5);
        // Voices that meet at no barline over more bars than a system holds are set bar by bar,
        // as written, each system with a stave for each.
        if (page) {
            std::string bars1 = "D|", bars2;
            for (int b = 0; b < 12; ++b) bars1 += "CDEF|", bars2 += "C,D,E,F,|";
            AbcImportResult long_ = abc::ConvertTuneForPage(
                abc::SplitLines("X:2\nT:Pickup\nM:4/4\nL:1/4\nK:C\nV:1\n" + bars1 + "\nV:2\n" + bars2 + "\n"),
                {});
            ASSERT_TRUE(long_.score);
            EXPECT_EQ(long_.voiceCount, 2);
            EXPECT_GE(long_.score->staves.NumberOfSystems(), 2);
            EXPECT_EQ(long_.score->Nstaves(), 2 * long_.score->staves.NumberOfSystems());
        }
        if (!OracleToolsPresent()) continue;
        std::string messages;
        EXPECT_EQ(
            CompareNotes(PlaybackNotes(sc, messages), PlayWithAbc2Midi(tune, "", "-NGRA -NGUI -NFER").notes),
            "");
    }
}

// A voice with a bar before the first that the other lacks: each voice plays from the tune's
// start as written, its bars ending at other times than the other's (a bar of rests filling the
// shorter to the other's length). Set bar by bar, the short bar was stretched to the other's
// and every later note of its stave came late.
TEST(AbcImportVoices, BarsEndingAtOtherTimesPlayAsWritten) {
    struct Case {
        const char* what;
        const char* tune;
        std::vector<std::pair<long, int>> notes; // (onset in 96ths of a crotchet, key)
    } cases[] = {
        {"the upper voice with a bar before the first",
         "X:1\nT:Pickup\nM:4/4\nL:1/4\nV:1\nV:2 clef=bass\nK:C\nV:1\nG|c d e f|g4|]\nV:2\nC,2 D,2|E,4|]\n",
         {{0, 48}, {0, 67}, {96, 72}, {192, 50}, {192, 74}, {288, 76}, {384, 52}, {384, 77}, {480, 79}}},
        {"the lower voice with a bar before the first",
         "X:2\nT:Pickup\nM:3/4\nL:1/8\nV:1\nV:2 clef=bass\nK:G\nV:1\nB4 d2|g6|]\nV:2\nG,2|B,2 D2 G,2|D6|]\n",
         {{0, 55}, {0, 71}, {96, 59}, {192, 62}, {192, 74}, {288, 55}, {288, 79}, {384, 62}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool page : {false, true}) {
            AbcImportResult r = page ? abc::ConvertTuneForPage(abc::SplitLines(c.tune), {})
                                     : abc::ConvertAbcTune(abc::SplitLines(c.tune), {});
            ASSERT_TRUE(r.score) << r.error;
            EXPECT_EQ(r.voiceCount, 2);
            EXPECT_EQ(heard(r), c.notes);
            if (!OracleToolsPresent()) continue;
            std::string messages;
            EXPECT_EQ(CompareNotes(PlaybackNotes(*r.score, messages),
                                   PlayWithAbc2Midi(c.tune, "", "-NGRA -NGUI -NFER").notes),
                      "");
        }
    }
}

TEST(AbcRoundTrip, ExportKeepsWhatImportReads) {
    const char* tune = "X:1\nT:Round\nC:Trad\nM:6/8\nL:1/8\nQ:\"Allegro\" 3/8=100\nK:D\n"
                       "|:\"D\"!p!dAF !fermata!A2 d|\"Em\"\"^cresc.\"e2f g>fe|1 (3dcB A d3:|2 d6|]\n";
    AbcImportResult first = convert(tune);
    ASSERT_TRUE(first.score);
    std::string text = exported(*first.score);
    EXPECT_NE(text.find("T:Round\n"), std::string::npos) << text;
    EXPECT_NE(text.find("C:Trad\n"), std::string::npos) << text;
    for (const char* token : {"!p!", "!fermata!", "\"D\"", "\"Em\"", "\"^cresc.\"", "[1", "[2", "|:", ":|"})
        EXPECT_NE(text.find(token), std::string::npos) << token << "\n" << text;
    // What the export says, import reads back to the same music.
    AbcImportResult second = abc::ConvertAbcTune(abc::SplitLines(text), {});
    ASSERT_TRUE(second.score);
    EXPECT_EQ(heard(second), heard(first));
    EXPECT_EQ(second.score->header.Tempo, first.score->header.Tempo);
    if (!OracleToolsPresent()) GTEST_SKIP() << "abc2midi or midicsv is missing (scripts/setup installs them)";
    std::string messages;
    EXPECT_EQ(CompareNotes(PlaybackNotes(*first.score, messages),
                           PlayWithAbc2Midi(text, "", "-NGRA -NGUI -NFER").notes),
              "")
        << text;
}

TEST(AbcRoundTrip, TempoTextAndVoicesOnTheirOwnLines) {
    ScoreBuilder b;
    FontRecord big = DefaultFont();
    big.Size = 24;
    b.score().fonts[2] = big;
    b.score().fonts.setUsed(2);
    b.system(2).clef(Treble).textAt("Air", 4, ObjectType::Text, 2).textAt("Moderato", 10, ObjectType::Text);
    b.note(0).onStave(2).clef(Bass).note(0);
    std::string text = exported(*b.build());
    EXPECT_NE(text.find("\nT:Air\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nQ:\"Moderato\" 1/4=120\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nV:1\n B2\nV:2\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("^Moderato"), std::string::npos) << text;
}

} // namespace
} // namespace nv::test
