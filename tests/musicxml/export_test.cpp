// What the export writes for slurs and lyrics: slurs from a note's slur to the previous note and
// from curves ending at two notes, numbered so that overlapping slurs stay apart; a line of
// syllables under the stave as lyrics, hyphens making their syllabic kind.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "model/score.h"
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
        std::string pitch = std::string(note.child("pitch").child_value("step")) + note.child("pitch").child_value("octave");
        for (pugi::xml_node s : note.child("notations").children("slur"))
            w.slurs.push_back(std::string(s.attribute("type").value()) + " " + s.attribute("number").value() + "@" + pitch);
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

} // namespace
} // namespace nv::test
