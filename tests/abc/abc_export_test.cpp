/*
 * Tests the ABC text export by building small scores with ScoreBuilder and checking the exported
 * header fields, the music lines between K: and the creator trailer, and the golden files.
 * musicLines cuts the music body out of an export so each case can compare just its lines. The
 * helpers lastNote, accidentalAt and volta edit raw objects on the newest stave, so each must be
 * called right after the builder call that made the object it changes. All exports go through
 * TestOptions, whose fixed version text keeps the trailer line the same from run to run.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "abc/abc_export.h"
#include "abc/abc_line.h"
#include "abc_fixtures.h"
#include "support/score_builder.h"

namespace nv::test {
namespace {

using namespace tr;
using namespace dur;

// The music lines of an export: everything between K: and the blank line before the creator.
std::vector<std::string> musicLines(const std::string& text) {
    // Collects only after a line that starts with K:, so the K: line itself is never included.
    // Inline fields such as " [K:clef=bass]" start with a space and do not restart it. A text with
    // no K: line gives an empty vector.
    std::vector<std::string> lines;
    std::istringstream in(text);
    bool body = false;
    for (std::string line; std::getline(in, line);) {
        // The single-space line is the separator the writer puts before the creator trailer; it
        // ends the body.
        if (body && line == " ") break;
        if (body) lines.push_back(line);
        if (line.rfind("K:", 0) == 0) body = true;
    }
    return lines;
}

std::string exportOf(const Score& score) {
    // TestOptions with no fixture keeps the title and options from the score and only fixes the
    // version text.
    return abc::ExportAbc(score, TestOptions(score));
}

NoteData& lastNote(ScoreBuilder& b) {
    Score& s = b.score();
    // Stave indices run from 1, so Nstaves() is the newest stave and b.last() is its newest
    // object.
    return s.staves[s.Nstaves()].Objects[b.last()].note;
}

void accidentalAt(ScoreBuilder& b, int pitch, int kind) {
    b.accidental(kind);
    Score& s = b.score();
    ScoreObject& o = s.staves[s.Nstaves()].Objects[b.last()];
    // The pitch is stored as a signed byte, so negative stave positions survive the round trip
    // through uint8_t.
    o.Data[0] = static_cast<uint8_t>(static_cast<int8_t>(pitch));
    // Each pitch step is 4 units of y upward from the stave's Ycoord; pitch 3 gives Ycoord - 12.
    o.Y = static_cast<int16_t>(s.staves[s.Nstaves()].Ycoord - 4 * pitch);
}

// A first- or second-time bracket (legs at `legEnds`) just after the last object, a barline.
void volta(ScoreBuilder& b, int legEnds) {
    Score& s = b.score();
    ScoreObject o = EmptyObject();
    o.Type = ObjectType::Line;
    // Five units right of the barline it follows, so the bracket falls in the bar that starts
    // there.
    o.X = static_cast<int16_t>(s.staves[s.Nstaves()].Objects[b.last()].X + 5);
    o.setDataI16(0, 60);
    o.Data[9] = 1;
    // The leg value is written through as given; the callers here pass 3 and 1.
    o.Data[10] = static_cast<uint8_t>(legEnds);
    b.object(o);
}

TEST(AbcExport, HeaderInReaderOrderWithTempoBeat) {
    ScoreBuilder b;
    b.system().clef(Treble).key(1).time(3, 4).text("Air", 1).note(D5).note(B4, Quaver);
    auto score = b.build();
    abc::AbcExportOptions o = TestOptions(*score);
    EXPECT_EQ(o.title, "Air");
    // L:1/8 comes from 3/4, so the D5 crotchet is d2 and the B4 quaver is the bare B; key(1)
    // becomes K:G.
    EXPECT_EQ(abc::ExportAbc(*score, o), "X:0\nT:Air\nM:3/4\nL:1/8\nQ:1/4=120\nK:G\n d2 B\n \n"
                                         " %%abc-creator Notavel 5 Internal version : test\n");
    o.withTempo = false;
    o.tuneNumber = 7;
    o.composer = "Anon";
    o.keyField = "Em";
    // The expected string is exactly 40 characters, the header plus the one music line, so the
    // creator trailer is left out. With withTempo off Q: disappears, and the composer sits between
    // T: and M:.
    EXPECT_EQ(abc::ExportAbc(*score, o).substr(0, 40), "X:7\nT:Air\nC:Anon\nM:3/4\nL:1/8\nK:Em\n d2 B\n");
}

TEST(AbcExport, DefaultLengthAndMeterFromTheFirstTimeSignature) {
    struct Case {
        int num, den, kind;
        bool single;
        const char* meter;
        int length;
    };
    // The expected lengths follow the ABC rule that a meter below 0.75 takes L:1/16: 2/4 and 1/2
    // are 0.5 and 3/8 is 0.375, while 3/4 is exactly 0.75 and keeps 1/8. Kind 1 and 2 write C and
    // C| in place of the numbers.
    const Case cases[] = {
        {4, 4, 1, false, "C", 8},   {4, 4, 2, false, "C|", 8},   {2, 4, 0, false, "2/4", 16},
        {3, 4, 0, false, "3/4", 8}, {6, 8, 0, false, "6/8", 8},  {3, 8, 0, false, "3/8", 16},
        {9, 8, 0, false, "9/8", 8}, {5, 4, 0, false, "5/4", 8},  {2, 2, 0, false, "2/2", 8},
        {3, 1, 0, true, "3/1", 8},  {1, 2, 0, false, "1/2", 16},
    };
    for (const Case& c : cases) {
        ScoreBuilder b;
        b.system().clef(Treble).time(c.num, c.den, c.kind);
        // For the 3/1 case, Data[2] of the time-signature object is set to 1 before the note is
        // added; the meter is still expected as 3/1.
        if (c.single) b.score().staves[1].Objects[b.last()].Data[2] = 1;
        b.note(C5);
        auto score = b.build();
        std::string text = exportOf(*score);
        SCOPED_TRACE(c.meter);
        EXPECT_NE(
            text.find(std::string("\nM:") + c.meter + "\nL:1/" + std::to_string(c.length) + "\nQ:1/4=120\n"),
            std::string::npos)
            << text;
        // A crotchet is two eighths or four sixteenths.
        EXPECT_EQ(musicLines(text), std::vector<std::string>{c.length == 8 ? " c2" : " c4"});
    }
    ScoreBuilder none;
    none.system().clef(Treble).note(C5);
    // A score with no time signature still gets a default length of 1/8.
    EXPECT_NE(exportOf(*none.build()).find("\nM:none\nL:1/8\n"), std::string::npos);
}

// The cases a reader of the export trips over first, one line (or two) of music each.
TEST(AbcExport, LinesOfMusic) {
    struct Case {
        const char* what;
        std::function<void(ScoreBuilder&)> build;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"2/4: a crotchet is four sixteenths",
         [](ScoreBuilder& b) { b.system().clef(Treble).time(2, 4).note(D5).note(B4, Quaver); },
         {" d4 B2"}},
        {"dotted quaver beamed to a semiquaver in 6/8",
         [](ScoreBuilder& b) {
             b.system().clef(Treble).time(6, 8).note(A4, Quaver, 0, 1).note(B4, Semiquaver, 0).beam(2);
         },
         {" A>B"}},
        {"a beamed quaver triplet is a standard pair",
         [](ScoreBuilder& b) {
             b.system().clef(Treble).time(4, 4);
             for (int p : {C5, D5, E5}) {
                 b.note(p, Quaver, 1);
                 lastNote(b).DurModNum = 3;
                 lastNote(b).DurModDen = 2;
             }
             // Beaming three 3:2 quavers is what lets the writer use the short (3 form with no
             // spaces.
             b.beam(3);
         },
         {" (3cde"}},
        {"six triplet notes in one run, and 5:2, 5:3",
         [](ScoreBuilder& b) {
             b.system().clef(Treble).time(4, 4);
             auto run = [&](int n, int d, int count) {
                 for (int i = 0; i < count; ++i) {
                     b.note(C5, Quaver);
                     lastNote(b).DurModNum = static_cast<uint8_t>(n);
                     lastNote(b).DurModDen = static_cast<uint8_t>(d);
                 }
                 b.rest(Crotchet);
             };
             // Six 3:2 notes need the full (3:2:6 form, 5:2 shortens to (5, and 5:3 keeps its
             // ratio (5:3; each run ends with a crotchet rest, z2.
             run(3, 2, 6);
             run(5, 2, 5);
             run(5, 3, 5);
         },
         {" (3:2:6c c c c c c z2 (5c c c c c z2 (5:3c c c c c z2"}},
        {"a minim rest in 4/4, a whole-bar rest, a four-bar rest sign",
         [](ScoreBuilder& b) {
             b.system()
                 .clef(Treble)
                 .time(4, 4)
                 .rest(Minim)
                 .note(C5, Minim)
                 .barline()
                 .rest(Semibreve)
                 .barline();
             ScoreObject sign = EmptyObject();
             sign.Type = ObjectType::Tilde;
             sign.Glyph = 137;
             sign.X = static_cast<int16_t>(b.score().staves[1].Objects[b.last()].X + 10);
             // The bar count 4 becomes Z4; the lone semibreve rest in the bar before it becomes Z.
             sign.setDataU16(7, 4);
             b.object(sign).barline();
         },
         {" z4 c4 | Z | Z4 |"}},
        {"a semibreve rest that shares its bar is an ordinary rest",
         [](ScoreBuilder& b) { b.system().clef(Treble).time(4, 4).rest(Semibreve).note(C5).barline(); },
         {" z8 c2 |"}},
        {"a tied crotchet C4 in 4/4",
         [](ScoreBuilder& b) { b.system().clef(Treble).time(4, 4).note(C4).note(C4).tie(); },
         {" C2- C2"}},
        {"a bass stave names its clef and sounds at real pitch",
         [](ScoreBuilder& b) { b.system().clef(Bass).time(4, 4).note(0).note(-7).note(6); },
         {" [K:clef=bass] D,2 D,,2 C2"}},
        {"staves of a system are voices; each keeps its clef into the next system",
         [](ScoreBuilder& b) {
             // Stave numbers run through the whole score, so in the second system onStave(4) is
             // its lower stave. That system sets no clefs, so the second V:2 line has no clef
             // field.
             b.system(2).clef(Treble).note(B4).onStave(2).clef(Bass).note(0);
             b.system(2).note(B4).onStave(4).note(0);
         },
         {"V:1", " B2", "V:2", " [K:clef=bass] D,2", "V:1", " B2", "V:2", " D,2"}},
        {"octave marks far up and down",
         [](ScoreBuilder& b) { b.system().clef(Treble).note(C6).note(B3).note(-27).note(22).note(-35); },
         {" c'2 B,2 C,,,2 c'''2 B,,,,,2"}},
        {"a key's own sharp is left to K:, a natural holds through the bar at its own octave",
         [](ScoreBuilder& b) {
             b.system().clef(Treble).key(1).note(F4);
             accidentalAt(b, F4, 0);
             // The third F4 needs no sign because the natural already holds through the bar. F5 is
             // at another octave, so it gets an explicit sharp, and after the barline the key's
             // sharp is implied again.
             b.note(F4).note(F4).note(F5).barline().note(F4);
         },
         {" F2 =F2 F2 ^f2 | F2"}},
        {"a tie across the barline keeps its sharp",
         [](ScoreBuilder& b) {
             b.system().clef(Treble);
             accidentalAt(b, C4, 1);
             // The tie carries the sharp over the barline, so the tied note repeats ^C; the untied
             // note after it needs =C.
             b.note(C4).barline().note(C4).tie().note(C4);
         },
         {" ^C2- | ^C2 =C2"}},
        {"a tie into the next system keeps its sharp",
         [](ScoreBuilder& b) {
             b.system().clef(Treble);
             accidentalAt(b, C5, 1);
             b.note(C5);
             // The value 255 is set at both ends of a tie that leaves one system and enters the
             // next.
             lastNote(b).TieRight = 255;
             b.barline();
             b.system().clef(Treble).note(C5);
             lastNote(b).TieLeft = 255;
         },
         {" ^c2- |", " ^c2"}},
        {"grace groups close before a barline, a rest and the end of the line",
         [](ScoreBuilder& b) {
             b.system().clef(Treble).note(G5, Quaver);
             lastNote(b).Size = 1;
             b.barline().note(A5, Quaver);
             // Size 1 writes a plain {g}, while Size 5 writes the slashed {/a}.
             lastNote(b).Size = 5;
             b.rest(Crotchet).note(C5).note(G5, Quaver);
             lastNote(b).Size = 1;
         },
         {" {g} | {/a}z2 c2 {g}"}},
        {"repeats with first- and second-time bars",
         [](ScoreBuilder& b) {
             b.system().clef(Treble).time(4, 4).barline(2).note(C4, Semibreve).barline();
             volta(b, 3);
             b.note(D4, Semibreve).barline(3);
             volta(b, 1);
             // From the expected line, barline kinds 2, 3 and 5 write |:, :| and |].
             b.note(E4, Semibreve).barline(5);
         },
         {" |: C8 | [1 D8 :| [2 E8 |]"}},
        {"a repeat cannot start after the last music: a double repeat there only ends one",
         [](ScoreBuilder& b) {
             b.system().clef(Treble).time(4, 4).barline(2).note(C5, Semibreve).barline(4);
         },
         {" |: c8 :|"}},
        {"a percussion stave: clef none, the key does not alter its notes",
         [](ScoreBuilder& b) { b.system().clef(Percussion).key(1).note(F4).note(G4); },
         {" [K:clef=none] =F2 G2"}},
        {"a stave that says nothing writes no line",
         [](ScoreBuilder& b) {
             b.system().clef(Treble).note(C5);
             b.system().clef(Treble);
             b.system().clef(Treble).note(D5);
         },
         {" c2", " d2"}},
        {"two voices at one x are one chord, lowest first, with the later note's value",
         [](ScoreBuilder& b) {
             int x = 100;
             // The lower note G4 comes first in the chord but takes the E5 crotchet's value, so
             // both are written as 2.
             b.system().clef(Treble).at(x).note(G4, Minim, 1).at(x).note(E5, Crotchet, 0);
         },
         {" [G2e2]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScoreBuilder b;
        c.build(b);
        auto score = b.build();
        EXPECT_EQ(musicLines(exportOf(*score)), c.lines);
    }
}

TEST(AbcExport, TitleAndComposerFromTheTextsOfStaveOne) {
    ScoreBuilder b;
    b.system().clef(Treble);
    b.score().fonts[2] = DefaultFont();
    b.score().fonts[2].Size = 24;
    // Only the middle text is in font 2, which is set to size 24; the test expects it, not the
    // first text, to become the title, and the last text to become the composer.
    b.at(40)
        .text("Allegro")
        .at(300)
        .text("Caf\xE9 100% \x1B\x1D", 2)
        .at(600)
        .text("J. S. Bach, arranged by me");
    b.at(700).note(C5);
    auto score = b.build();
    abc::AbcExportOptions o = abc::DefaultAbcOptions(*score);
    EXPECT_EQ(o.title, "Caf\xC3\xA9 100% \xE2\x99\xAF\xE2\x99\xAD");
    EXPECT_EQ(o.composer, "J. S. Bach, arranged by me");
    std::string text = abc::ExportAbc(*score, o);
    // The % in the title is escaped as \% in the T: line, though the title option itself holds a
    // bare %.
    EXPECT_NE(text.find("\nT:Caf\xC3\xA9 100\\% \xE2\x99\xAF\xE2\x99\xAD\nC:J. S. Bach, arranged by me\n"),
              std::string::npos);
}

TEST(AbcExport, OptionsFollowTheScore) {
    ScoreBuilder b;
    b.system().clef(Treble).key(-2).note(B4);
    auto score = b.build();
    score->header.Tempo = 96;
    abc::AbcExportOptions o = abc::DefaultAbcOptions(*score);
    EXPECT_EQ(o.keyField, "Bb");
    EXPECT_EQ(o.keySharps, -2);
    EXPECT_EQ(o.tempo, 96);
    EXPECT_EQ(o.versionText.rfind("Internal version : ", 0), 0u);
    EXPECT_TRUE(o.title.empty());
    // A key chosen from the alternatives goes into K:, and the music leaves its flats to it.
    o.keyField = "Gm";
    std::string text = abc::ExportAbc(*score, o);
    EXPECT_NE(text.find("\nK:Gm\n B2\n"), std::string::npos) << text;
}

TEST(AbcExport, DamagedStavesStillGiveText) {
    ScoreBuilder b;
    // A 0/0 meter, a key of 40, out-of-range note fields and an unknown clef 9 must still export
    // one line.
    b.system().clef(Treble).time(0, 0).key(40).note(C5);
    Stave& st = b.score().staves[1];
    st.Objects[b.last()].note.Duration = 200;
    st.Objects[b.last()].note.Dots = 9;
    st.Objects[b.last()].note.TieRight = 77;
    st.Objects[b.last()].note.BeamOn = 250;
    st.Objects[b.last()].note.DurModNum = 1;
    st.Objects[b.last()].note.DurModDen = 63;
    // 127 and -128 are the int8 extremes of stave position; each gives a run of 18 octave marks.
    b.clef(9).note(127).note(-128);
    auto score = b.build();
    std::vector<std::string> lines = musicLines(exportOf(*score));
    ASSERT_EQ(lines.size(), 1u);
    // The key is taken as seven sharps, the value as the shortest with three dots, the 1:63
    // ratio as a length; the dangling tie and beam are dropped.
    EXPECT_EQ(lines[0].substr(0, 10), " c945/64 c");
    EXPECT_NE(lines[0].find(std::string(18, '\'')), std::string::npos);
    EXPECT_NE(lines[0].find(std::string(18, ',')), std::string::npos);
}

// Staves of random objects (every type, every data byte) still give one line each and no crash.
TEST(AbcExport, RandomStavesNeverBreakTheWriter) {
    // A fixed seed makes every round reproducible when it fails.
    std::mt19937 random(2024);
    for (int round = 0; round < 40; ++round) {
        ScoreBuilder b;
        // The first system has one to three staves and a second two-stave system follows it, so
        // voices run across systems.
        b.system(1 + round % 3);
        b.system(2);
        Score& score = b.score();
        for (int s = 1; s <= score.Nstaves(); ++s) {
            Stave& st = score.staves[s];
            st.ImpliedKey = static_cast<uint8_t>(random());
            // Below 252, so the loop stays within the range a uint8_t object count can hold.
            st.Nobjec = static_cast<uint8_t>(random() % 252);
            for (int k = 1; k <= st.Nobjec; ++k) {
                ScoreObject& o = st.Objects[k];
                auto* bytes = reinterpret_cast<uint8_t*>(&o);
                for (size_t i = 0; i < sizeof o; ++i) bytes[i] = static_cast<uint8_t>(random());
                // Random bytes could hold a type outside the enum, so the type is redrawn within
                // kObjectTypeCount.
                o.Type = static_cast<ObjectType>(random() % kObjectTypeCount);
                // Four units per index plus 0 to 2 keeps x strictly increasing, so objects stay in
                // x order.
                o.X = static_cast<int16_t>(k * 4 + static_cast<int>(random() % 3));
            }
        }
        std::string text = exportOf(score);
        EXPECT_NE(text.find("\n \n %%abc-creator"), std::string::npos);
        EXPECT_EQ(text.find('\0'), std::string::npos);
    }
}

// Golden texts: a diff of these says more than a list of assertions.
TEST(AbcExport, GoldenTexts) {
    const std::filesystem::path dir = std::filesystem::path(NOTAVEL_SOURCE_DIR) / "tests/abc/golden";
    for (const char* name : {"ties", "tuplets", "clefs"}) {
        SCOPED_TRACE(name);
        const AbcFixture& f = AbcFixtureNamed(name);
        auto score = f.build();
        std::string text = abc::ExportAbc(*score, TestOptions(*score, &f));
        std::filesystem::path file = dir / (std::string(name) + ".abc");
        // With NV_UPDATE_GOLDEN set, the file is rewritten with a "% proves:" line taken from the
        // fixture, and the comparison is skipped.
        if (std::getenv("NV_UPDATE_GOLDEN")) {
            std::ofstream(file, std::ios::binary) << "% proves: " << f.covers << "\n" << text;
            continue;
        }
        // Binary mode keeps line endings byte for byte, so the file and the export are compared
        // exactly.
        std::ifstream in(file, std::ios::binary);
        ASSERT_TRUE(in) << file;
        std::string header;
        std::getline(in, header);
        // The first line only records what the fixture covers; the export is compared with
        // everything after it.
        EXPECT_EQ(header.rfind("% proves: ", 0), 0u);
        std::stringstream rest;
        rest << in.rdbuf();
        EXPECT_EQ(text, rest.str());
    }
}

} // namespace
} // namespace nv::test
