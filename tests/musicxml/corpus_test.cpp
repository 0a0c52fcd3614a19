// Public MusicXML files from other programs and publishers (tests/musicxml/corpus, sources in its
// README): each imports, holds the notes the file holds, exports bars of the lengths the file's
// bars have, plays alike neatened or not, and plays as MuseScore 3 plays the same file (its
// performance kept in corpus/musescore3).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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
// and the length of each measure in crotchets (the longest part's).
struct Contents {
    int notes = 0;
    std::vector<double> lengths;
};

Contents Read(const std::string& document) {
    Contents c;
    pugi::xml_document doc;
    if (!doc.load_string(document.c_str())) return c;
    for (pugi::xml_node part : doc.child("score-partwise").children("part")) {
        double divisions = 1;
        size_t index = 0;
        for (pugi::xml_node m : part.children("measure")) {
            double cursor = 0, extent = 0, last = 0;
            for (pugi::xml_node e : m.children()) {
                const std::string name = e.name();
                const double d = e.child("duration").text().as_double(0) / divisions;
                if (name == "attributes") {
                    if (e.child("divisions")) divisions = e.child("divisions").text().as_double(1);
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
            if (index >= c.lengths.size()) c.lengths.push_back(0);
            c.lengths[index] = std::max(c.lengths[index], extent);
            ++index;
        }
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

// The document without grace notes, ornaments and arpeggios, which our playback leaves out and
// MuseScore plays (an arpeggio's notes one after another): both programs read this copy.
std::string WithoutGraceNotes(const std::string& document) {
    pugi::xml_document doc;
    doc.load_string(document.c_str());
    for (pugi::xml_node part : doc.child("score-partwise").children("part"))
        for (pugi::xml_node m : part.children("measure")) {
            std::vector<pugi::xml_node> graces;
            for (pugi::xml_node n : m.children("note")) {
                if (n.child("grace")) graces.push_back(n);
                for (pugi::xml_node nt : n.children("notations")) {
                    if (pugi::xml_node o = nt.child("ornaments"); o && !o.child("tremolo"))
                        nt.remove_child(o);
                    while (pugi::xml_node a = nt.child("arpeggiate")) nt.remove_child(a);
                }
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

// MuseScore 3's performance of a corpus file (its copy without grace notes, ornaments and arpeggios), kept
// beside the files so that the test needs neither MuseScore nor the network: one line per onset,
// its time in 96ths of a crotchet and the keys struck there.
std::string ReferencePath(const std::string& file) {
    return CorpusFile("musescore3/" + file + ".notes");
}

std::vector<Onset> ReadReference(const std::string& file) {
    std::vector<Onset> out;
    std::ifstream in(ReferencePath(file));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        long tick = 0;
        int key = 0;
        fields >> tick;
        while (fields >> key) out.push_back({tick / 96.0, key});
    }
    return out;
}

void WriteReference(const std::string& file, const std::vector<Onset>& onsets) {
    std::ofstream out(ReferencePath(file));
    out << "# MuseScore 3's note-ons of " << file
        << " without grace notes, ornaments and arpeggios: time in 96ths of a crotchet, keys\n";
    long last = -1;
    for (const Onset& o : onsets) {
        const long tick = std::lround(o.time * 96);
        if (tick != last) out << (last >= 0 ? "\n" : "") << tick, last = tick;
        out << ' ' << o.key;
    }
    out << "\n";
}

TEST(MusicXmlCorpus, FilesImportWithTheirNotesBarsAndSound) {
    // What each file gives today, as floors: notes the score cannot hold (third voices that
    // share no chord's time; notes the file does not draw that sound), bars whose length comes
    // out other than the file's, and the agreement with MuseScore 3's performance (onset and key
    // of every note; grace notes, ornaments and arpeggios taken out of both). tests/musicxml/README.md
    // says what lies behind the lower figures.
    struct Case {
        std::string file;
        int leftOutNotes;
        int barsOff;
        double minAgreement;
    };
    const std::vector<Case> cases = {
        {"asap-bach-prelude-bwv846.mxl", 0, 0, 1.0},
        {"asap-bach-fugue-bwv846.mxl", 4, 0, 0.987},
        {"bach-bwv10.7.mxl", 0, 0, 1.0},
        {"bach-bwv101.7.mxl", 0, 0, 1.0},
        {"bach-bwv26.6.mxl", 0, 0, 1.0},
        {"demos-voices_with_chords.xml", 0, 0, 1.0},
        {"handel-rinaldo-Lascia_chio_pianga.mxl", 0, 0, 0.86},
        {"haydn-opus1no1-movement4.mxl", 52, 0, 0.995},
        {"haydn-opus74no1-movement3.mxl", 0, 0, 0.56},
        {"joplin-maple_leaf_rag.mxl", 0, 0, 0.995},
        {"liliuokalani-aloha_oe.mxl", 0, 0, 0.995},
        {"lilypond-03b-Rhythm-Backup.xml", 0, 0, 1.0},
        {"lilypond-03f-Rhythm-Forward.xml", 0, 0, 1.0},
        {"lilypond-23a-Tuplets.xml", 0, 0, 1.0},
        {"lilypond-31c-MetronomeMarks.xml", 0, 0, 1.0},
        {"lilypond-42a-MultiVoice-TwoVoicesOnStaff-Lyrics.xml", 0, 0, 1.0},
        {"lilypond-43d-MultiStaff-StaffChange.xml", 0, 0, 1.0},
        {"lilypond-43i-MultiStaff-StaffChange-SingleVoice.xml", 0, 0, 1.0},
        {"lilypond-45b-RepeatWithAlternatives.xml", 0, 0, 1.0},
        {"lilypond-45g-Repeats-NotEnded.xml", 0, 0, 1.0},
        {"lilypond-45i-Repeats-Nested.xml", 0, 0, 0.6},
        {"lilypond-46d-PickupMeasure-ImplicitMeasures.xml", 0, 3, 1.0},
        {"lilypond-46e-PickupMeasure-SecondVoiceStartsLater.xml", 0, 0, 1.0},
        {"lilypond-46f-IncompleteMeasures.xml", 0, 0, 1.0},
        {"lieder-lc4919798.mxl", 0, 0, 1.0},
        {"lieder-lc5057849.mxl", 2, 0, 0.996},
        {"lieder-lc5098709.mxl", 5, 0, 0.987},
        {"lieder-lc5117956.mxl", 0, 0, 1.0},
        {"lieder-lc5660573.mxl", 1, 0, 0.998},
        {"lieder-lc5842033.mxl", 0, 0, 1.0},
        {"lieder-lc6093956.mxl", 4, 0, 0.994},
        {"lieder-lc6179338.mxl", 0, 0, 1.0},
        {"lieder-lc6214847.mxl", 0, 0, 1.0},
        {"lieder-lc6260377.mxl", 0, 0, 1.0},
        {"lieder-lc6491353.mxl", 0, 0, 0.997},
        {"lieder-lc6586696.mxl", 2, 0, 0.995},
        {"lieder-lc6606200.mxl", 0, 0, 1.0},
        {"lieder-lc6629643.mxl", 0, 0, 1.0},
        {"lieder-lc6804766.mxl", 2, 0, 0.995},
        {"lieder-lc5840527.mxl", 0, 0, 1.0},
        {"lieder-lc5729178.mxl", 0, 0, 1.0},
        {"quartet-sq7070781.mxl", 0, 0, 0.864},
        {"quartet-sq7070319.mxl", 0, 0, 0.731},
        {"bach-bwv140.7.mxl", 0, 0, 1.0},
        {"bach-bwv280.mxl", 0, 0, 1.0},
        {"bach-bwv437.mxl", 0, 0, 1.0},
        {"bach-bwv8.6.mxl", 0, 0, 1.0},
    };
    // NV_UPDATE_GOLDEN=1 with MuseScore 3 and midicsv at hand writes MuseScore's performances anew.
    const bool update = std::getenv("NV_UPDATE_GOLDEN") && HaveTool("musescore3") && HaveTool("midicsv");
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
        EXPECT_LE(std::abs(static_cast<int>(back.lengths.size()) - static_cast<int>(file.lengths.size())),
                  c.barsOff)
            << "bars in our export";
        int sameBars = 0;
        std::string differ;
        for (size_t m = 0; m < std::min(back.lengths.size(), file.lengths.size()); ++m) {
            const bool same = std::fabs(back.lengths[m] - file.lengths[m]) < 1e-6;
            sameBars += same;
            if (!same && differ.size() < 200)
                differ += " bar " + std::to_string(m + 1) + ": " + std::to_string(back.lengths[m]) + " for " +
                          std::to_string(file.lengths[m]) + ";";
        }
        EXPECT_LE(static_cast<int>(file.lengths.size()) - sameBars, c.barsOff)
            << "bars as long as the file's:" << differ;

        char row[256];
        std::snprintf(row, sizeof row, "%s: %d notes (%d left out), %zu bars (%d of another length)",
                      c.file.c_str(), file.notes, leftOut, file.lengths.size(),
                      static_cast<int>(file.lengths.size()) - sameBars);
        table += row;
        {
            // Both programs play the copy without grace notes, ornaments and arpeggios; the score must
            // play alike imported with and without neatening.
            const std::string in = dir + "/in.musicxml";
            std::ofstream(in) << WithoutGraceNotes(document);
            std::string error;
            if (update) {
                std::string out;
                ASSERT_EQ(
                    RunTool("QT_QPA_PLATFORM=offscreen musescore3 -o " + dir + "/ms.mid " + in, out, 300), 0)
                    << out;
                WriteReference(c.file, MidiOnsets(dir + "/ms.mid", error));
            }
            const std::vector<Onset> reference = ReadReference(c.file);
            ASSERT_FALSE(reference.empty()) << "no MuseScore 3 performance at " << ReferencePath(c.file);
            std::vector<Onset> ours[2];
            for (int neaten = 0; neaten < 2; ++neaten) {
                const std::string base = dir + (neaten ? "/ours" : "/plain");
                im = RunNvl("musicxml-import '" + in + "' -o '" + base + ".nvl'" +
                            (neaten ? "" : " --no-neaten"));
                ASSERT_EQ(im.exitCode, 0) << im.err;
                // A score that playback refuses agrees in nothing.
                NvlResult mid = RunNvl("midi '" + base + ".nvl' -o '" + base + ".mid'");
                EXPECT_EQ(mid.exitCode, 0) << mid.err;
                if (mid.exitCode == 0) ours[neaten] = MidiOnsets(base + ".mid", error);
            }
            EXPECT_EQ(CompareOnsets(ours[0], ours[1]), "") << "neatening changed the performance";
            const double agreement = Agreement(reference, ours[1]);
            EXPECT_GE(agreement + 1e-9, c.minAgreement) << "against MuseScore 3";
            sum += agreement;
            ++compared;
            close += agreement >= 0.995;
            std::snprintf(row, sizeof row, ", agreement with MuseScore 3 %.4f", agreement);
            table += row;
        }
        table += "\n";
    }
    std::printf("%s%d files: mean agreement %.4f, %d within 0.5%%\n", table.c_str(), compared, sum / compared,
                close);
    // The whole corpus, as a floor: tests/musicxml/README.md says what keeps the rest apart (of
    // the 47 files, LilyPond's 45i alone takes 0.008 off the mean: MuseScore 3 stops in it).
    EXPECT_GE(sum / compared, 0.9695);
    EXPECT_GE(close, 39);
}

} // namespace
} // namespace nv::test
