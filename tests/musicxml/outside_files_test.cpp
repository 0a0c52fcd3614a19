// MusicXML as other programs and publishers write it (the fixtures are small files that showed a
// fault): voices placed by their own time, repeats that leave their start implied, articulations
// of chords, part names and the title area, through import, neatening and export.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "files/load.h"
#include "files/save.h"
#include "midi_csv.h"
#include "model/credits.h"
#include "model/score.h"
#include "model/user_dialogs.h"
#include "musicxml/export.h"
#include "musicxml/import.h"
#include "mx_oracle.h"
#include "run_nvl.h"

namespace nv::test {
namespace {

std::string Fixture(const std::string& name) {
    return std::string(NOTAVEL_SOURCE_DIR) + "/tests/musicxml/fixtures/" + name + ".musicxml";
}

// The tempo of a MIDI file where it changes: crotchets from the start, crotchets per minute.
std::vector<std::pair<double, int>> TempoChanges(const std::string& mid) {
    MidiCsv csv = ReadMidi(mid);
    std::vector<std::pair<double, int>> out;
    if (csv.division() <= 0) return out;
    std::vector<CsvRecord> tempi = csv.of("Tempo");
    std::stable_sort(tempi.begin(), tempi.end(),
                     [](const CsvRecord& a, const CsvRecord& b) { return a.tick < b.tick; });
    for (const CsvRecord& r : tempi) {
        const int bpm = static_cast<int>(std::lround(60000000.0 / std::max(r.field(0), 1)));
        const double at = static_cast<double>(r.tick) / csv.division();
        if (!out.empty() && out.back().first == at) out.pop_back();
        if (out.empty() || out.back().second != bpm) out.push_back({at, bpm});
    }
    return out;
}

// What `nvl midi` plays of an imported file, neatened as a user gets it or not.
std::vector<Onset> Played(const std::string& xml, const std::string& dir, bool neaten, std::string& why) {
    const std::string nvl = dir + (neaten ? "/neat.nvl" : "/raw.nvl");
    NvlResult r = RunNvl("musicxml-import '" + xml + "' -o '" + nvl + "'" + (neaten ? "" : " --no-neaten"));
    if (r.exitCode != 0) why = "import: " + r.err;
    // Nothing about the import is an error the user should read.
    if (r.err.find("error") != std::string::npos) why += "import said: " + r.err;
    NvlResult m = RunNvl("midi '" + nvl + "' -o '" + nvl + ".mid'");
    if (m.exitCode != 0) why += "midi: " + m.err;
    std::string error;
    std::vector<Onset> notes = MidiOnsets(nvl + ".mid", error);
    why += error;
    return notes;
}

// Each file plays as MuseScore 3 plays it (the onsets below are its MIDI export's), neatened
// or not; with musescore3 at hand the table itself is checked against it.
TEST(MusicXmlOutsideFiles, PlayAsMuseScorePlaysThem) {
    if (!HaveTool("midicsv")) GTEST_SKIP() << "midicsv is missing";
    struct Case {
        std::string fixture;
        std::vector<Onset> played;
        bool asMuseScore = true;
        std::vector<std::pair<double, int>> tempi = {{0, 120}};
        // MuseScore reads our export as we play it (not where it reads the file's own words
        // otherwise: they are exported as written).
        bool exportAsOurs = true;
    };
    const std::vector<Case> cases = {
        // The second voice begins with <forward>: its quaver D4 is on beat 2½, not after the minim.
        {"voice2-starts-with-forward",
         {{0, 48}, {0, 67}, {1, 50}, {1.5, 62}, {2, 52}, {2, 60}, {3, 53}, {3, 65}}},
        // Quavers of the upper voice cross to the lower stave beside its minims.
        {"cross-staff-drift",
         {{0, 38},
          {0, 62},
          {0.5, 57},
          {1, 54},
          {1.5, 57},
          {2, 50},
          {2, 71},
          {2.5, 57},
          {3, 62},
          {3.5, 57},
          {4, 40},
          {4, 64}}},
        // |: C :| D E :| F: the second repeat goes back to the bar after the first, where the
        // start it leaves implied is put (MuseScore goes back to the first bar instead).
        {"second-repeat-no-start",
         {{0, 72}, {4, 72}, {8, 74}, {12, 76}, {16, 74}, {20, 76}, {24, 77}},
         false},
        // A tempo mark in the second bar doubles the tempo there.
        {"tempo-change", {{0, 72}, {4, 74}}, true, {{0, 60}, {4, 120}}},
        // A repeat played three times.
        {"repeat-times", {{0, 72}, {4, 72}, {8, 72}, {12, 74}}},
        // D.C. al Fine; D.S. al Coda; D.C. after first- and second-time bars takes the second
        // and stops at Fine.
        {"dacapo-al-fine", {{0, 72}, {4, 74}, {8, 72}}},
        {"ds-al-coda", {{0, 72}, {4, 74}, {8, 76}, {12, 77}, {16, 74}, {20, 76}, {24, 79}}},
        {"dc-after-endings", {{0, 72}, {4, 74}, {8, 76}, {12, 74}, {16, 77}, {20, 79}, {24, 72}}},
        // A song's opening: the voice in an octave treble clef, the piano's second voice
        // starting after a <forward>, a tempo mark after the first beat.
        {"lied-opening",
         {{0, 50}, {0, 62}, {0, 69}, {1, 61}, {2, 43}, {2, 64}, {2, 71}, {3, 66}},
         true,
         {{0, 120}, {2, 90}}},
        // A first ending closed by a repeat with no second ending marked after it (the bar after
        // is the second); a repeat bar that stops an ending never started, then a second ending
        // (left out: it plays as the bars around it).
        {"first-ending-without-second", {{0, 72}, {4, 74}, {8, 72}, {12, 76}}},
        {"second-ending-without-first", {{0, 72}, {4, 74}, {8, 72}, {12, 74}, {16, 76}, {20, 77}, {24, 77}}},
        // A whole-bar rest of the first voice beside the second voice's notes: the rest's second
        // minim stands above the second voice's C4, or playback takes it for the second voice's
        // and everything after it plays late (a Bach fugue's bar 4).
        {"whole-rest-beside-second-voice", {{0, 55}, {2, 60}, {3.5, 59}, {4, 48}}},
        // Chords whose lowest note stands on the lower stave and the others on the upper: the
        // upper stave's notes of the chord take its voice's time there (a song's accompaniment).
        {"chord-across-staves",
         {{0, 50},
          {0, 57},
          {0, 62},
          {0, 65},
          {1, 59},
          {1, 62},
          {1, 65},
          {2, 43},
          {2, 72},
          {2.5, 74},
          {3, 76},
          {4, 48},
          {4, 72}}},
        // "D.S. al Fine." after the last bar's notes, Fine at the end of a bar: back to the
        // segno and on to Fine (MuseScore follows Fine only after the exact words "D.S. al Fine"
        // or "D.C. al Fine" and plays on to the end here, as in a Handel aria and two quartet
        // minuets of the corpus).
        {"ds-al-fine-after-last-note",
         {{0, 72}, {4, 74}, {8, 76}, {12, 77}, {16, 74}, {20, 76}},
         false,
         {{0, 120}},
         false},
        // Two voices on one key: struck once while it sounds (the minim C5 holds through the
        // crotchet C5 of the other voice), so that the first note off does not silence both.
        {"unison-between-voices", {{0, 72}, {2, 67}, {2, 76}, {2.5, 67}, {3, 67}}},
        // A sharp in each voice, the second voice's first in time: both G sharps sound sharp,
        // whichever voice is read first.
        {"accidental-in-the-other-voice", {{0, 68}, {0, 72}, {1, 64}, {2, 62}, {2, 68}}},
        // Ties from one voice into the other, either way: the tied note is not struck again.
        {"tie-between-voices", {{0, 72}, {0, 76}, {2, 69}, {4, 71}, {4, 74}, {6, 77}}},
        // Quavers drawn with a white head where they share a minim's head in the other voice:
        // they do not sound, but keep their voice's time (a song's accompaniment drifted a
        // minim a bar).
        {"white-head-unison",
         {{0, 57}, {0.5, 60}, {1, 64}, {1.5, 60}, {2, 48}, {2.5, 52}, {3, 55}, {3.5, 52}}},
        // A first ending of passes 1 and 2 ("1, 2") before a repeat played three times, then
        // the third ending.
        {"endings-named-passes", {{0, 60}, {4, 62}, {8, 64}, {12, 62}, {16, 64}, {20, 62}, {24, 65}}},
        // A third voice over rests of the first two (a fugue's bars): its quavers take the first
        // voice's place where that voice rests, its crotchet the second's.
        {"third-voice-over-rests", {{0, 64}, {1, 65}, {1, 67}, {1.5, 69}, {2, 72}, {3, 62}}},
        // A repeat inside each of two endings (bars 1 to 7: C D E F G A B; the first ending
        // over bars 2 to 4 repeats bar 3, the second starts with a repeat of bar 5): played as
        // a player reads it. MuseScore 3 plays bars 1 2 3 3 4 5 and stops, from the file and
        // from our export alike.
        {"repeat-inside-endings",
         {{0, 72}, {4, 74}, {8, 76}, {12, 76}, {16, 77}, {20, 72}, {24, 79}, {28, 79}, {32, 81}, {36, 83}},
         false,
         {{0, 120}},
         false},
        // A piano part of two staves: a third voice whose first note sounds with the first
        // voice's and whose second fills a gap of the second voice; triplets and quintuplets; a
        // cue note not drawn, which does not sound (MuseScore plays it: E3 on beat 7).
        {"piano-three-voices",
         {{0, 48},
          {0, 67},
          {0, 72},
          {0, 76},
          {1, 77},
          {2, 71},
          {2, 79},
          {3, 69},
          {4, 43},
          {4, 76},
          {4 + 1.0 / 3, 74},
          {4 + 2.0 / 3, 72},
          {5, 72},
          {5.2, 74},
          {5.4, 76},
          {5.6, 77},
          {5.8, 79},
          {6, 81},
          {7, 48}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::string dir = TempDir("mx-outside-" + c.fixture);
        for (bool neaten : {false, true}) {
            std::string why;
            std::vector<Onset> got = Played(Fixture(c.fixture), dir, neaten, why);
            EXPECT_EQ(why, "") << (neaten ? "neatened" : "not neatened");
            EXPECT_EQ(CompareOnsets(c.played, got), "") << (neaten ? "neatened" : "not neatened");
            EXPECT_EQ(TempoChanges(dir + (neaten ? "/neat.nvl.mid" : "/raw.nvl.mid")), c.tempi);
        }
        if (!HaveTool("musescore3") || !c.exportAsOurs) continue;
        // Exported again, the score plays the same in MuseScore (repeats, jumps and tempo marks
        // written as it reads them).
        NvlResult ex = RunNvl("musicxml-export '" + dir + "/neat.nvl' -o '" + dir + "/out.musicxml'");
        ASSERT_EQ(ex.exitCode, 0) << ex.err;
        std::string out, error;
        ASSERT_EQ(
            RunTool("QT_QPA_PLATFORM=offscreen musescore3 -o " + dir + "/back.mid " + dir + "/out.musicxml",
                    out),
            0)
            << out;
        EXPECT_EQ(CompareOnsets(c.played, MidiOnsets(dir + "/back.mid", error)), "")
            << "our export in MuseScore 3";
        EXPECT_EQ(TempoChanges(dir + "/back.mid"), c.tempi) << "our export in MuseScore 3";
        if (!c.asMuseScore) continue;
        ASSERT_EQ(
            RunTool("QT_QPA_PLATFORM=offscreen musescore3 -o " + dir + "/ms.mid " + Fixture(c.fixture), out),
            0)
            << out;
        EXPECT_EQ(CompareOnsets(c.played, MidiOnsets(dir + "/ms.mid", error)), "") << "MuseScore 3 itself";
        EXPECT_EQ(TempoChanges(dir + "/ms.mid"), c.tempi) << "MuseScore 3 itself";
    }
}

std::string Exported(const Score& score) {
    return musicxml::ExportMusicXml(score);
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Staccato, accent, tenuto and staccatissimo on chords and notes are written once each, on the
// chord's first note, and come back on import.
TEST(MusicXmlOutsideFiles, ArticulationsOfChordsAreExported) {
    musicxml::ImportResult r = musicxml::ImportMusicXmlFile(Fixture("chord-staccato-export"));
    ASSERT_TRUE(r.score) << r.error;
    const std::string xml = Exported(*r.score);
    for (const char* mark : {"<staccato", "<accent", "<tenuto", "<staccatissimo"}) {
        SCOPED_TRACE(mark);
        EXPECT_EQ(Count(xml, mark), 1);
    }
    musicxml::ImportResult back = musicxml::ImportMusicXml(xml);
    ASSERT_TRUE(back.score) << back.error;
    int stacc = 0, emphasis = 0;
    const Stave& st = back.score->staves[1];
    for (int k = 1; k <= st.Nobjec; ++k)
        if (st.Objects[k].isNote())
            stacc += st.Objects[k].note.Stacc != 0, emphasis += st.Objects[k].note.Emphasis != 0;
    EXPECT_EQ(stacc, 2);
    EXPECT_EQ(emphasis, 2);
}

std::string PartsDocument(const std::string& header) {
    auto whole = [](const char* step, int octave, int staff) {
        return std::string("<note><pitch><step>") + step + "</step><octave>" + std::to_string(octave) +
               "</octave></pitch><duration>4</duration><voice>1</voice><type>whole</type><staff>" +
               std::to_string(staff) + "</staff></note>";
    };
    return "<?xml version=\"1.0\"?><score-partwise version=\"4.0\">" + header +
           "<part-list><score-part id=\"P1\"><part-name>Flute</part-name></score-part>"
           "<score-part id=\"P2\"><part-name>Piano</part-name></score-part></part-list>"
           "<part id=\"P1\"><measure number=\"1\"><attributes><divisions>1</divisions><time><beats>4</beats>"
           "<beat-type>4</beat-type></time><clef><sign>G</sign><line>2</line></clef></attributes>" +
           whole("C", 5, 1) +
           "</measure></part><part id=\"P2\"><measure number=\"1\"><attributes><divisions>1</divisions>"
           "<time><beats>4</beats><beat-type>4</beat-type></time><staves>2</staves><clef number=\"1\">"
           "<sign>G</sign><line>2</line></clef><clef number=\"2\"><sign>F</sign><line>4</line></clef>"
           "</attributes>" +
           whole("E", 4, 1) + "<backup><duration>4</duration></backup>" + whole("C", 3, 2) +
           "</measure></part></score-partwise>";
}

// The texts of a stave: first pieces, with their place.
struct PlacedText {
    std::string text;
    int x, y, size;
};
std::vector<PlacedText> Texts(const Score& score, int s) {
    std::vector<PlacedText> out;
    const Stave& st = score.staves[s];
    for (int k = 1; k <= st.Nobjec; ++k) {
        const ScoreObject& o = st.Objects[k];
        if (o.Type == ObjectType::Text && !(o.text.TextFlags & textflag::Continuation))
            out.push_back({ChainText(st, k), o.X, o.Y, score.fonts[o.text.FontNumber].Size});
    }
    return out;
}

// Part names stand before the first system's staves (a two-stave part's between its staves),
// are kept by saving, and are the exported parts' names; they are neither title nor composer.
TEST(MusicXmlOutsideFiles, PartNamesStandBeforeTheStavesAndAreExported) {
    musicxml::ImportResult r = musicxml::ImportMusicXml(PartsDocument(""));
    ASSERT_TRUE(r.score) << r.error;
    const std::string dir = TempDir("mx-outside-names");
    RecordingDialogs ui;
    ASSERT_TRUE(SaveScore(dir + "/names.nvl", *r.score, ui));
    Score score;
    ASSERT_TRUE(LoadScore(dir + "/names.nvl", score, ui));
    ASSERT_EQ(score.Nstaves(), 3);
    struct Want {
        int stave;
        std::string name;
        int y; // the name's level: its stave's, or the middle of its part's staves
    };
    for (const Want& w :
         std::vector<Want>{{1, "Flute", score.staves[1].Ycoord},
                           {2, "Piano", (score.staves[2].Ycoord + score.staves[3].Ycoord) / 2}}) {
        SCOPED_TRACE(w.name);
        std::vector<PlacedText> texts = Texts(score, w.stave);
        auto it =
            std::find_if(texts.begin(), texts.end(), [&](const PlacedText& t) { return t.text == w.name; });
        ASSERT_NE(it, texts.end());
        EXPECT_LT(it->x + static_cast<int>(w.name.size()) * 5, score.staves[w.stave].LeftX);
        EXPECT_NEAR(it->y, w.y, 8);
    }
    EXPECT_TRUE(Texts(score, 3).empty());
    EXPECT_EQ(ScoreCredits(score).composer, "");
    EXPECT_EQ(ScoreCredits(score).title, "");
    const std::string xml = Exported(score);
    EXPECT_NE(xml.find("<part-name>Flute</part-name>"), std::string::npos) << xml.substr(0, 1500);
    EXPECT_NE(xml.find("<part-name>Piano</part-name>"), std::string::npos);
    EXPECT_EQ(xml.find("<words>Flute"), std::string::npos) << "a name is no direction";
}

// The work's title, the movement's title under it and the composer at the right margin: each
// whole inside the margins (made smaller when long), and the export names them again.
TEST(MusicXmlOutsideFiles, TitleAreaIsNeverClipped) {
    struct Case {
        std::string header;
        std::string title, subtitle, composer;
    };
    const std::string longComposer = "Johann Sebastian Bach, arranged for flute and piano by a long name";
    for (const Case& c : std::vector<Case>{
             {"", "Title", "", "Composer Name XYZ"},
             {"<work><work-title>Dichterliebe</work-title></work><movement-title>Im wundersch\xC3\xB6nen "
              "Monat "
              "Mai</movement-title><identification><creator type=\"composer\">Robert Schumann</creator>"
              "<creator type=\"lyricist\">Heinrich Heine</creator></identification>",
              "Dichterliebe", "Im wundersch\xF6nen Monat Mai", "Robert Schumann"},
             {"<movement-title>Only a movement</movement-title><identification><creator type=\"composer\">" +
                  longComposer + "</creator></identification>",
              "Only a movement", "", longComposer},
         }) {
        std::string bytes;
        if (c.header.empty()) {
            std::ifstream in(Fixture("composer-clipped"));
            std::stringstream ss;
            ss << in.rdbuf();
            bytes = ss.str();
        } else {
            bytes = PartsDocument(c.header);
        }
        SCOPED_TRACE(c.title);
        musicxml::ImportResult r = musicxml::ImportMusicXml(bytes);
        ASSERT_TRUE(r.score) << r.error;
        const Score& score = *r.score;
        const Stave& first = score.staves[1];
        const int right = first.RightX, left = 17;
        std::vector<PlacedText> texts = Texts(score, 1);
        for (const std::string& want : {c.title, c.subtitle, c.composer}) {
            if (want.empty()) continue;
            auto it =
                std::find_if(texts.begin(), texts.end(), [&](const PlacedText& t) { return t.text == want; });
            ASSERT_NE(it, texts.end()) << want;
            // Half an em a character is what the page gives them; a little more is asked here.
            const int width = static_cast<int>(0.55 * it->size * score.unitsPerInch() / 72 * want.size());
            EXPECT_GE(it->x, left) << want;
            EXPECT_LE(it->x + width, right + 1) << want;
            EXPECT_LT(it->y, first.Ycoord - 24) << want << " stands above the music";
        }
        EXPECT_EQ(ScoreCredits(score).title, c.title.empty() ? c.subtitle : c.title);
        EXPECT_EQ(ScoreCredits(score).composer, c.composer);
    }
}

// A piano part: imported as two braced staves named once, the third voice kept, what the file
// does not draw not drawn, a slur over the system break as two halves; exported as one part of
// two staves with the fewest divisions that hold every note, which MuseScore reads as one part.
TEST(MusicXmlOutsideFiles, PianoPartIsOneInstrumentBothWays) {
    musicxml::ImportResult r = musicxml::ImportMusicXmlFile(Fixture("piano-three-voices"));
    ASSERT_TRUE(r.score) << r.error;
    const Score& score = *r.score;
    ASSERT_EQ(score.Nstaves(), 4) << "two systems of two staves";
    EXPECT_TRUE(score.staves[1].BraceNext);
    int names = 0;
    for (int s = 1; s <= 4; ++s)
        for (const PlacedText& t : Texts(score, s)) names += t.text == "Piano";
    EXPECT_EQ(names, 1);
    EXPECT_TRUE(r.report.leftOut.empty()) << r.report.leftOut.begin()->first;
    // What the file does not draw is not drawn; every note is.
    int hiddenRests = 0, hiddenNotes = 0, slurOn = 0, slurIn = 0;
    for (int s = 1; s <= 4; ++s) {
        const Stave& st = score.staves[s];
        for (int k = 1; k <= st.Nobjec; ++k) {
            const ScoreObject& o = st.Objects[k];
            if (o.Type != ObjectType::Note) continue;
            // A rest not drawn has no head, which saving keeps.
            if (o.note.Rest)
                hiddenRests += o.note.Head == 4;
            else
                hiddenNotes += o.Invisible || o.note.Head == 4;
            if (!o.note.Rest && o.note.TieRight == 255) slurOn += s == 1;
            if (!o.note.Rest && o.note.TieLeft == 255) slurIn += s == 3;
        }
    }
    EXPECT_EQ(hiddenNotes, 0);
    EXPECT_EQ(hiddenRests, 1) << "the cue note's time; the second voice's hidden bar rest leaves it empty";
    EXPECT_EQ(slurOn, 1) << "the slur's first half, to the end of the first system";
    EXPECT_EQ(slurIn, 1) << "its second half, from the start of the second";

    const std::string dir = TempDir("mx-outside-piano");
    const std::string path = dir + "/piano.musicxml";
    std::string error;
    ASSERT_TRUE(musicxml::WriteMusicXmlFile(path, score, error)) << error;
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string xml = ss.str();
    EXPECT_EQ(Count(xml, "<score-part "), 1);
    EXPECT_EQ(Count(xml, "<part-group"), 0) << "the brace is the part's own";
    EXPECT_EQ(Count(xml, "<staves>2</staves>"), 1);
    EXPECT_GT(Count(xml, "<staff>2</staff>"), 0);
    EXPECT_EQ(Count(xml, "<divisions>"), 1);
    // A triplet quaver is 5 of 15, a quintuplet semiquaver 3: the fewest that hold both.
    EXPECT_NE(xml.find("<divisions>15</divisions>"), std::string::npos);
    EXPECT_NE(xml.find("print-object=\"no\""), std::string::npos);
    EXPECT_EQ(Count(xml, "<slur type=\"start\""), 1);
    EXPECT_EQ(Count(xml, "<slur type=\"stop\""), 1);
    if (!SchemaDir().empty()) EXPECT_EQ(SchemaErrors(path), "");

    // Read back: one part of two braced staves, named.
    musicxml::ImportResult back = musicxml::ImportMusicXml(xml);
    ASSERT_TRUE(back.score) << back.error;
    EXPECT_EQ(back.report.staves, 2);
    EXPECT_TRUE(back.score->staves[1].BraceNext);
    EXPECT_EQ(back.score->staves[1].StaveName.str(), "Piano");

    if (!HaveTool("musescore3")) return;
    std::string out;
    ASSERT_EQ(RunTool("QT_QPA_PLATFORM=offscreen musescore3 -o " + dir + "/ms.musicxml " + path, out), 0)
        << out;
    std::ifstream msIn(dir + "/ms.musicxml");
    std::stringstream ms;
    ms << msIn.rdbuf();
    EXPECT_EQ(Count(ms.str(), "<score-part "), 1) << "MuseScore 3 reads one part";
    EXPECT_EQ(Count(ms.str(), "<staves>2</staves>"), 1);
    EXPECT_NE(ms.str().find(">Piano</part-name>"), std::string::npos);
}

// A direction longer than a text piece, with an accented letter past the first piece ("Un poco
// pi" + "ù lento"), stacked with other words at a new key: its pieces stay linked through the
// import, its layout and the words' placing, so the score keeps it whole and exports it whole.
TEST(MusicXmlOutsideFiles, ALongDirectionStaysWhole) {
    const std::string dir = TempDir("mx-outside-long-words");
    for (const bool neaten : {true, false}) {
        const std::string nvl = dir + (neaten ? "/neat.nvl" : "/raw.nvl");
        NvlResult r = RunNvl("musicxml-import '" + Fixture("long-words-accented") + "' -o '" + nvl + "'" +
                             (neaten ? "" : " --no-neaten"));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        NvlResult x = RunNvl("musicxml-export '" + nvl + "' -o -");
        ASSERT_EQ(x.exitCode, 0) << x.err;
        EXPECT_NE(x.out.find("<words>Un poco più lento</words>"), std::string::npos) << neaten << "\n"
                                                                                     << x.out;
        EXPECT_NE(x.out.find("<words>Trio</words>"), std::string::npos) << neaten;
    }
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace nv::test
