// Public MusicXML files from other programs and publishers (tests/musicxml/corpus, sources in its
// README): each imports, holds the notes the file holds, exports bars of the lengths the file's
// bars have, and, with MuseScore 3 at hand, plays as MuseScore plays the same file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <pugixml.hpp>

#include "model/score.h"
#include "musicxml/container.h"
#include "musicxml/export.h"
#include "musicxml/import.h"
#include "mx_oracle.h"
#include "run_nvl.h"

namespace nv::test {
namespace {

std::string CorpusFile(const std::string& name) {
    return std::string(NOTAVEL_SOURCE_DIR) + "/tests/musicxml/corpus/" + name;
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The document of a plain or compressed file.
std::string Document(const std::string& bytes) {
    if (!musicxml::LooksLikeContainer(bytes)) return bytes;
    std::string doc, error;
    EXPECT_TRUE(musicxml::UnpackContainer(bytes, doc, error)) << error;
    return doc;
}

// What a document holds, read here on its own terms: its sounding notes (grace notes left out)
// and the length of each measure in crotchets (the longest part's), with the time signature's.
struct Contents {
    int notes = 0;
    std::vector<double> lengths;
    std::vector<double> signatures;
};

Contents Read(const std::string& document) {
    Contents c;
    pugi::xml_document doc;
    if (!doc.load_string(document.c_str())) return c;
    bool firstPart = true;
    for (pugi::xml_node part : doc.child("score-partwise").children("part")) {
        double divisions = 1, signature = 4;
        size_t index = 0;
        for (pugi::xml_node m : part.children("measure")) {
            double cursor = 0, extent = 0, last = 0;
            for (pugi::xml_node e : m.children()) {
                const std::string name = e.name();
                const double d = e.child("duration").text().as_double(0) / divisions;
                if (name == "attributes") {
                    if (e.child("divisions")) divisions = e.child("divisions").text().as_double(1);
                    if (pugi::xml_node t = e.child("time"))
                        signature = t.child("beats").text().as_double(4) * 4 /
                                    std::max(1.0, t.child("beat-type").text().as_double(4));
                } else if (name == "backup") {
                    cursor = std::max(0.0, cursor - d);
                } else if (name == "forward") {
                    cursor += d;
                } else if (name == "note") {
                    // Grace notes, and cue notes not drawn (which do not sound either), leave no
                    // note of the score.
                    if (e.child("grace")) continue;
                    if (e.child("cue") && std::string(e.attribute("print-object").as_string()) == "no")
                        continue;
                    if (!e.child("rest")) ++c.notes;
                    if (e.child("chord")) {
                        extent = std::max(extent, last + d);
                        continue;
                    }
                    last = cursor;
                    cursor += d;
                }
                extent = std::max(extent, cursor);
            }
            if (index >= c.lengths.size()) c.lengths.push_back(0), c.signatures.push_back(signature);
            c.lengths[index] = std::max(c.lengths[index], extent);
            if (firstPart) c.signatures[index] = signature;
            ++index;
        }
        firstPart = false;
    }
    return c;
}

// The notes of an imported score that sound or stand for sound (grace notes left out).
int ScoreNotes(const Score& score) {
    int n = 0;
    for (int s = 1; s <= score.Nstaves(); ++s) {
        const Stave& st = score.staves[s];
        for (int k = 1; k <= st.Nobjec; ++k) {
            const ScoreObject& o = st.Objects[k];
            n += o.isNote() && !o.note.Rest && o.note.Size != 1 && o.note.Size != 5;
        }
    }
    return n;
}

// The document without grace notes and ornaments, which our playback leaves out and MuseScore
// plays: both programs read this copy.
std::string WithoutGraceNotes(const std::string& document) {
    pugi::xml_document doc;
    doc.load_string(document.c_str());
    for (pugi::xml_node part : doc.child("score-partwise").children("part"))
        for (pugi::xml_node m : part.children("measure")) {
            std::vector<pugi::xml_node> graces;
            for (pugi::xml_node n : m.children("note")) {
                if (n.child("grace")) graces.push_back(n);
                for (pugi::xml_node nt : n.children("notations"))
                    if (pugi::xml_node o = nt.child("ornaments"); o && !o.child("tremolo"))
                        nt.remove_child(o);
            }
            for (pugi::xml_node g : graces) m.remove_child(g);
        }
    std::ostringstream out;
    doc.save(out);
    return out.str();
}

// How far two performances agree: notes at one onset (to a 1/96 crotchet) and key in both,
// against the larger count.
double Agreement(const std::vector<Onset>& a, const std::vector<Onset>& b) {
    std::map<std::pair<long, int>, int> count;
    for (const Onset& o : a) ++count[{std::lround(o.time * 96), o.key}];
    size_t matched = 0;
    for (const Onset& o : b) {
        int& n = count[{std::lround(o.time * 96), o.key}];
        if (n > 0) --n, ++matched;
    }
    const size_t most = std::max(a.size(), b.size());
    return most ? static_cast<double>(matched) / static_cast<double>(most) : 1.0;
}

TEST(MusicXmlCorpus, FilesImportWithTheirNotesBarsAndSound) {
    // What each file gives today, as floors: notes the score cannot hold (third voices that
    // share no chord's time; notes the file does not draw that sound), bars whose length comes
    // out other than the file's, and the agreement with MuseScore 3's performance (onset and key
    // of every note; grace notes and ornaments taken out of both). tests/musicxml/README.md
    // says what lies behind the lower figures.
    struct Case {
        std::string file;
        int leftOutNotes;
        int barsOff;
        double minAgreement;
    };
    const std::vector<Case> cases = {
        {"asap-bach-prelude-bwv846.mxl", 1, 0, 0.995},
        {"asap-bach-fugue-bwv846.mxl", 17, 0, 0.96},
        {"bach-bwv10.7.mxl", 0, 0, 1.0},
        {"bach-bwv101.7.mxl", 0, 0, 1.0},
        {"bach-bwv26.6.mxl", 0, 0, 1.0},
        {"demos-voices_with_chords.xml", 0, 0, 0.94},
        {"handel-rinaldo-Lascia_chio_pianga.mxl", 0, 0, 0.86},
        {"haydn-opus1no1-movement4.mxl", 52, 0, 0.995},
        {"haydn-opus74no1-movement3.mxl", 0, 0, 0.56},
        {"joplin-maple_leaf_rag.mxl", 0, 0, 0.995},
        {"liliuokalani-aloha_oe.mxl", 0, 0, 0.995},
    };
    const bool withMuseScore = HaveTool("musescore3") && HaveTool("midicsv");
    double sum = 0;
    int compared = 0, close = 0;
    std::string table;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string document = Document(Slurp(CorpusFile(c.file)));
        const Contents file = Read(document);
        ASSERT_GT(file.notes, 0);
        musicxml::ImportResult r = musicxml::ImportMusicXml(document);
        ASSERT_TRUE(r.score) << r.error;
        int leftOut = 0;
        std::string kinds;
        for (const auto& [what, n] : r.report.leftOut) {
            if (what.rfind("notes", 0) == 0) leftOut += n;
            kinds += " " + std::to_string(n) + " " + what + ";";
        }
        EXPECT_LE(leftOut, c.leftOutNotes) << kinds;
        EXPECT_EQ(ScoreNotes(*r.score), file.notes - leftOut) << "notes the score holds";

        // Bars: the score a user gets (laid out and neatened), exported, has the file's bars,
        // each as long as the file's.
        const std::string dir = TempDir("mx-corpus-" + c.file);
        std::ofstream(dir + "/file.musicxml") << document;
        NvlResult im = RunNvl("musicxml-import '" + dir + "/file.musicxml' -o '" + dir + "/file.nvl'");
        ASSERT_EQ(im.exitCode, 0) << im.err;
        NvlResult ex = RunNvl("musicxml-export '" + dir + "/file.nvl' -o '" + dir + "/back.musicxml'");
        ASSERT_EQ(ex.exitCode, 0) << ex.err;
        const Contents back = Read(Slurp(dir + "/back.musicxml"));
        EXPECT_EQ(back.lengths.size(), file.lengths.size());
        int sameBars = 0, fullBars = 0;
        std::string differ;
        for (size_t m = 0; m < std::min(back.lengths.size(), file.lengths.size()); ++m) {
            const bool same = std::fabs(back.lengths[m] - file.lengths[m]) < 1e-6;
            sameBars += same;
            fullBars += std::fabs(file.lengths[m] - file.signatures[m]) < 1e-6;
            if (!same && differ.size() < 200)
                differ += " bar " + std::to_string(m + 1) + ": " + std::to_string(back.lengths[m]) + " for " +
                          std::to_string(file.lengths[m]) + ";";
        }
        EXPECT_LE(static_cast<int>(file.lengths.size()) - sameBars, c.barsOff)
            << "bars as long as the file's:" << differ;

        char row[256];
        std::snprintf(row, sizeof row, "%s: %d notes, %zu bars (%d of the time signature's length)",
                      c.file.c_str(), file.notes, file.lengths.size(), fullBars);
        table += row;
        if (withMuseScore) {
            const std::string in = dir + "/in.musicxml";
            std::ofstream(in) << WithoutGraceNotes(document);
            std::string out, error;
            ASSERT_EQ(RunTool("QT_QPA_PLATFORM=offscreen musescore3 -o " + dir + "/ms.mid " + in, out, 300),
                      0)
                << out;
            im = RunNvl("musicxml-import '" + in + "' -o '" + dir + "/ours.nvl'");
            ASSERT_EQ(im.exitCode, 0) << im.err;
            // A score that playback refuses agrees in nothing.
            NvlResult mid = RunNvl("midi '" + dir + "/ours.nvl' -o '" + dir + "/ours.mid'");
            EXPECT_EQ(mid.exitCode, 0) << mid.err;
            const double agreement = mid.exitCode ? 0.0
                                                  : Agreement(MidiOnsets(dir + "/ms.mid", error),
                                                              MidiOnsets(dir + "/ours.mid", error));
            EXPECT_GE(agreement + 1e-9, c.minAgreement) << "against MuseScore 3";
            sum += agreement;
            ++compared;
            close += agreement >= 0.995;
            std::snprintf(row, sizeof row, ", agreement with MuseScore 3 %.4f", agreement);
            table += row;
        }
        table += "\n";
    }
    if (compared)
        std::printf("%s%d files: mean agreement %.4f, %d within 0.5%%\n", table.c_str(), compared,
                    sum / compared, close);
    else
        std::printf("%s", table.c_str());
}

} // namespace
} // namespace nv::test
