// What the export writes for slurs and lyrics: slurs from a note's slur to the previous note and
// from curves ending at two notes, numbered so that overlapping slurs stay apart; a line of
// syllables under the stave as lyrics, hyphens making their syllabic kind; irregular bars and
// two-note tremolos; a score holding a note of every kind written as it always was.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include <pugixml.hpp>

#include "files/load.h"
#include "model/score.h"
#include "model/user_dialogs.h"
#include "musicxml/export.h"
#include "support/score_builder.h"

namespace nv::test {
namespace {

struct Written {
    std::vector<std::string> slurs;  // "start 1@C5" in document order
    std::vector<std::string> lyrics; // "begin Hap" in document order
    std::vector<std::string> words;
};

Written Read(const std::string& xml) {
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_string(xml.c_str()));
    Written w;
    for (pugi::xpath_node n : doc.select_nodes("//note")) {
        pugi::xml_node note = n.node();
        std::string pitch =
            std::string(note.child("pitch").child_value("step")) + note.child("pitch").child_value("octave");
        for (pugi::xml_node s : note.child("notations").children("slur"))
            w.slurs.push_back(std::string(s.attribute("type").value()) + " " + s.attribute("number").value() +
                              "@" + pitch);
        for (pugi::xml_node l : note.children("lyric"))
            w.lyrics.push_back(std::string(l.child_value("syllabic")) + " " + l.child_value("text"));
    }
    for (pugi::xpath_node n : doc.select_nodes("//words")) w.words.push_back(n.node().child_value());
    return w;
}

TEST(MusicXmlExport, SlursFromNoteLinksAndCurves) {
    ScoreBuilder b;
    b.system(1);
    b.at(100).note(0, 3, 0).note(2, 3, 0).note(4, 3, 0).note(5, 3, 0).at(260).note(3, 3, 0);
    // The second note slurred to the first (another pitch: a slur, not a tie).
    b.score().staves[1].Objects[2].note.TieLeft = 1;
    b.score().staves[1].Objects[1].note.TieRight = 2;
    // A curve from the first note to the third overlaps it; one into empty space joins nothing.
    b.curve({{101, -20}, {130, -30}, {161, -24}});
    b.curve({{300, -20}, {340, -30}, {380, -20}});
    std::unique_ptr<Score> score = b.build();
    musicxml::ExportReport report;
    Written w = Read(musicxml::ExportMusicXml(*score, &report));
    EXPECT_EQ(w.slurs, (std::vector<std::string>{"start 1@B4", "start 2@B4", "stop 1@D5", "stop 2@F5"}));
    EXPECT_EQ(report.leftOut["curves that join no two notes"], 1);
}

TEST(MusicXmlExport, ALineOfSyllablesBecomesLyrics) {
    ScoreBuilder b;
    b.system(1);
    b.at(100).note(0, 3).note(1, 3).note(2, 3).note(3, 3);
    const int y = 54 + 50;
    // "Hap - py day", centred under the first three notes; "dolce" alone under the last stays words.
    b.at(96).textAt("Hap", y, ObjectType::Text);
    b.at(114).textAt("-", y, ObjectType::Text);
    b.at(126).textAt("py", y, ObjectType::Text);
    b.at(154).textAt("day", y, ObjectType::Text);
    b.at(180).textAt("dolce", y + 30, ObjectType::Text);
    std::unique_ptr<Score> score = b.build();
    Written w = Read(musicxml::ExportMusicXml(*score, nullptr));
    EXPECT_EQ(w.lyrics, (std::vector<std::string>{"begin Hap", "end py", "single day"}));
    EXPECT_EQ(w.words, (std::vector<std::string>{"dolce"}));
}

// Each measure as "time, notes, right barline": "T5/4h" a hidden time signature, notes as
// pitch:duration in crotchets (a tremolo's "~start"/"~stop" and "x2" for two in the time of one),
// "|none" a barline not drawn.
std::vector<std::string> Measures(const std::string& xml) {
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_string(xml.c_str()));
    std::vector<std::string> out;
    double divisions = 1;
    for (pugi::xpath_node mn : doc.select_nodes("//part[1]/measure")) {
        std::string m;
        for (pugi::xml_node c : mn.node().children()) {
            std::string name = c.name();
            if (name == "attributes") {
                if (c.child("divisions")) divisions = c.child("divisions").text().as_double();
                for (pugi::xml_node t : c.children("time"))
                    m += std::string("T") + t.child_value("beats") + "/" + t.child_value("beat-type") +
                         (std::string(t.attribute("print-object").value()) == "no" ? "h " : " ");
            } else if (name == "note") {
                m += c.child("rest") ? std::string("R")
                                     : std::string(c.child("pitch").child_value("step")) +
                                           c.child("pitch").child_value("octave");
                char dur[16];
                std::snprintf(dur, sizeof dur, ":%g", c.child("duration").text().as_double() / divisions);
                m += dur;
                if (pugi::xml_node tm = c.child("time-modification"))
                    m += std::string(" x") + tm.child_value("actual-notes") + "/" +
                         tm.child_value("normal-notes");
                if (pugi::xml_node tr = c.child("notations").child("ornaments").child("tremolo"))
                    m += std::string(" ~") + tr.attribute("type").value();
                m += " ";
            } else if (name == "barline" && c.child("bar-style")) {
                while (!m.empty() && m.back() == ' ') m.pop_back();
                m += std::string("|") + c.child_value("bar-style");
            }
        }
        while (!m.empty() && m.back() == ' ') m.pop_back();
        out.push_back(m);
    }
    return out;
}

// Bars longer or shorter than their time signature keep their length in every reader: a hidden
// time signature of their own length (then the real one again), or, in a bar showing its time
// signature, whole bars of it joined by a barline not drawn. A two-note tremolo is both chords,
// each at half the first note's time.
TEST(MusicXmlExport, IrregularBarsAndTwoNoteTremolos) {
    ScoreBuilder b;
    b.system().at(30).clef(Treble).at(55).time(4, 4);
    b.at(90).note(1, 2, 0);
    const int first = b.last();
    b.at(120).note(3, 2, 0);
    NoteData& partner = b.score().staves[1].Objects[b.last()].note;
    b.score().staves[1].Objects[first].note.BeamOn = static_cast<uint8_t>(b.last());
    partner.BeamBack = static_cast<uint8_t>(first);
    partner.Tremulobars = 1;
    partner.BeamStemA = 1;
    b.at(150).note(-2, 2, 0).at(180).barline();
    b.at(200).note(-2, 3, 0).note(-1, 3, 0).note(0, 3, 0).note(1, 3, 0).note(2, 3, 0).at(360).barline();
    b.at(380).note(2, 1, 0).at(420).barline();
    b.at(440).note(2, 2, 0).at(480).barline();
    b.at(500).time(3, 4).at(530).note(-3, 2, 0).at(580).note(-1, 2, 0).at(630).note(-3, 2, 0).at(680).barline(
        5);
    std::unique_ptr<Score> score = b.build();
    musicxml::ExportReport report;
    EXPECT_EQ(Measures(musicxml::ExportMusicXml(*score, &report)),
              (std::vector<std::string>{"T4/4 C5:1 x2/1 ~start E5:1 x2/1 ~stop G4:2",
                                        "T5/4h G4:1 A4:1 B4:1 C5:1 D5:1", "T4/4h D5:4", "T2/4h D5:2",
                                        "T3/4 F4:2 A4:1|none", "A4:1 F4:2|light-heavy"}));
    EXPECT_TRUE(report.leftOut.empty());
}

// A long score: systems of two staves, each stave bars of crotchets with a slur, a tie and words.
std::unique_ptr<Score> LongScore(int systems) {
    ScoreBuilder b;
    for (int y = 0; y < systems; ++y) {
        b.system(2);
        for (int s = 1; s <= 2; ++s) {
            b.onStave(b.score().Nstaves() - 2 + s).at(30).clef(s == 1 ? Treble : Bass).key(2).time(4, 4);
            for (int bar = 0; bar < 4; ++bar) {
                for (int n = 0; n < 4; ++n) b.note((n + bar + y) % 7 - 3, 3, n < 2 ? 0 : 1);
                b.barline();
            }
            b.text("dolce");
        }
    }
    return b.build();
}

// The document goes out a piece at a time as it is made, never whole, and the pieces together are
// exactly what printing the whole document as one tree gives; a sink that fails stops it at once,
// and the file written through the safe writer holds the same bytes.
TEST(MusicXmlExport, TheDocumentIsHandedOnInPiecesAsItIsMade) {
    std::unique_ptr<Score> score = LongScore(120);
    std::vector<size_t> sizes;
    std::string joined;
    musicxml::ExportReport report;
    ASSERT_TRUE(musicxml::ExportMusicXml(
        *score,
        [&](std::string_view piece) {
            sizes.push_back(piece.size());
            joined += piece;
            return true;
        },
        &report));
    ASSERT_GE(sizes.size(), 3u) << joined.size();
    for (size_t n : sizes) EXPECT_LT(n, size_t{300} << 10);
    EXPECT_EQ(report.measures, 120 * 4);

    pugi::xml_document whole;
    ASSERT_TRUE(whole.load_string(joined.c_str(),
                                  pugi::parse_default | pugi::parse_declaration | pugi::parse_doctype));
    std::ostringstream printed;
    whole.save(printed, "  ", pugi::format_indent, pugi::encoding_utf8);
    EXPECT_TRUE(printed.str() == joined) << "the pieces differ from the whole tree printed";

    int calls = 0;
    EXPECT_FALSE(musicxml::ExportMusicXml(*score, [&](std::string_view) { return ++calls, false; }));
    EXPECT_EQ(calls, 1);

    const std::string path =
        (std::filesystem::temp_directory_path() / ("nv-export-" + std::to_string(::getpid()) + ".musicxml"))
            .string();
    std::string error;
    ASSERT_TRUE(musicxml::WriteMusicXmlFile(path, *score, error)) << error;
    std::ifstream in(path, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    EXPECT_TRUE(file == joined);
}

class Quiet : public UserDialogs {
public:
    void show(MsgKind, const std::string&) override {}
    Answer ask(MsgKind, const std::string&, Buttons, Answer fallback) override { return fallback; }
    Answer suppressible(int, int, bool, bool) override { return Answer::Ok; }
};

// The timeline keeps its notes packed in a few bytes each and builds them from two performances
// taken one after the other; a field cut short or a note placed against the wrong one shows here.
// The score (two parts, one transposing) holds grace notes and a cross-headed note that playback
// leaves out, a slur, lyrics, a triplet, ties across a barline, a chord, a second voice, a single
// and a two-note tremolo, a tempo mark and a repeat played three times; its document is compared
// byte for byte with the one written before the notes were packed.
TEST(MusicXmlExport, ANoteOfEveryKindIsWrittenAsBefore) {
    const std::string dir = std::string(NOTAVEL_SOURCE_DIR) + "/tests/musicxml/golden/";
    Quiet quiet;
    Score score;
    ASSERT_TRUE(LoadScore(dir + "notes-of-every-kind.nvl", score, quiet));
    std::ifstream in(dir + "notes-of-every-kind.musicxml", std::ios::binary);
    const std::string want((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(want.empty());
    const std::string got = musicxml::ExportMusicXml(score);
    if (got == want) return;
    std::istringstream a(got), b(want);
    std::string la, lb;
    for (int line = 1; std::getline(a, la) && std::getline(b, lb); ++line)
        if (la != lb) {
            ADD_FAILURE() << "line " << line << ": written\n" << la << "\nwhere it was\n" << lb;
            return;
        }
    ADD_FAILURE() << "written " << got.size() << " bytes where it was " << want.size();
}

} // namespace
} // namespace nv::test
