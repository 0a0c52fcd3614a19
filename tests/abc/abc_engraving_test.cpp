// The page an imported tune gives: one stem direction per beam group, tuplets with their number,
// endings' numbers inside their brackets above the music, slurs kept as the editor keeps them.
// Over small cases, the fault files in engraving/ and the Debian example tunebooks when present.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "abc/abc_import.h"
#include "abc/abc_import_file.h"
#include "abc/abc_text.h"
#include "abc/abc_tunes.h"
#include "abc_oracle.h"
#include "model/score.h"
#include "model/user_dialogs.h"
#include "musicxml/export.h"
#include "support/engraving_checks.h"

namespace nv::test {
namespace {

struct Engraved {
    abc::AbcImportResult result;
    int marked = 0; // tuplets given their number
};

// The tune as the import leaves it: converted, then finished as `nvl abc-import` finishes it.
Engraved engrave(const std::vector<std::string>& lines) {
    Engraved e;
    e.result = abc::ConvertAbcTune(lines, {});
    RecordingDialogs ui;
    if (e.result.score)
        e.marked = abc::FinishImportedScore(*e.result.score, e.result.bagpipe, ui, DefaultMetrics(), true,
                                            e.result.tuplets, e.result.chordFont);
    return e;
}
Engraved engrave(const std::string& text) {
    return engrave(abc::SplitLines(text));
}

std::string fileText(const std::string& name) {
    std::vector<std::string> lines;
    std::string error;
    EXPECT_TRUE(
        abc::ReadAbcFile(std::string(NOTAVEL_SOURCE_DIR) + "/tests/abc/engraving/" + name, lines, error));
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    return text;
}

// The stem of each beam group in reading order: 0 up, 1 down, -1 both ways.
std::vector<int> groupStems(const Score& score) {
    std::vector<int> out;
    for (int s = 1; s <= score.Nstaves(); ++s) {
        const Stave& st = score.staves[s];
        for (int k = 1; k <= st.Nobjec; ++k) {
            const ScoreObject& o = st.Objects[k];
            if (!o.isNote() || o.note.BeamBack || !o.note.BeamOn) continue;
            std::set<int> xs;
            for (int j = k; j >= 1 && j <= st.Nobjec && xs.insert(st.Objects[j].X).second;
                 j = st.Objects[j].note.BeamOn) {
            }
            std::set<int> stems;
            for (int j = 1; j <= st.Nobjec; ++j)
                if (st.Objects[j].isNote() && xs.count(st.Objects[j].X))
                    stems.insert(st.Objects[j].note.Stem);
            out.push_back(stems.size() == 1 ? *stems.begin() : -1);
        }
    }
    return out;
}

TEST(AbcEngraving, EachBeamGroupTakesOneStemDirection) {
    struct Case {
        std::string what, text;
        std::vector<int> stems;
    };
    const std::vector<Case> cases = {
        // d B A: d two steps above the middle line, A one below: down. G F G: up.
        {"stems chosen note by note", fileText("stems-chosen-note-by-note.abc"), {1, 0, 0, 1}},
        {"a group across the middle line", fileText("beam-across-middle-line.abc"), {0, 0, 0, 1}},
        // G two steps below the middle line, d two above: down, as for a note on the line.
        {"furthest notes level", "X:1\nL:1/8\nK:C\nGd Gd|\n", {1, 1}},
        {"a chord in the group", "X:1\nL:1/8\nK:C\n[Gd]B c2|\n", {1}},
        {"low groups", "X:1\nL:1/16\nK:C\nCDEF GABc|\n", {0, 0}},
    };
    for (const Case& c : cases) {
        Engraved e = engrave(c.text);
        ASSERT_TRUE(e.result.score) << c.what;
        EXPECT_EQ(groupStems(*e.result.score), c.stems) << c.what;
        EXPECT_EQ(CloseKnees(*e.result.score), 0) << c.what;
    }
}

TEST(AbcEngraving, TupletsPrintTheirNumber) {
    struct Case {
        std::string what, text;
        int marks;
        int brackets;     // bracket lines (unbeamed notes)
        bool numberAbove; // the first mark above the heads, else below
    };
    const std::vector<Case> cases = {
        {"triplets of beamed quavers, stems down", fileText("triplets-without-number.abc"), 4, 0, false},
        {"stems up", "X:1\nM:2/4\nL:1/8\nK:C\n(3GAB (3CDE|\n", 2, 0, true},
        {"crotchets get a bracket", "X:1\nM:2/4\nL:1/8\nK:C\n(3G2A2B2|\n", 1, 1, true},
        {"a rest in the tuplet", "X:1\nM:2/4\nL:1/8\nK:C\n(3zGA (3z2c|\n", 2, 2, true},
        {"five and seven", "X:1\nM:4/4\nL:1/16\nK:C\n(5GABcd (7cdefgab z4|\n", 2, 0, false},
        {"a tuplet inside another", "X:1\nM:4/4\nL:1/8\nK:C\n(7:8:8(3A/A/A/ABcdef|\n", 2, 0, false},
    };
    for (const Case& c : cases) {
        Engraved e = engrave(c.text);
        ASSERT_TRUE(e.result.score) << c.what;
        const Score& sc = *e.result.score;
        EXPECT_EQ(e.result.tupletsRead, c.marks) << c.what;
        EXPECT_EQ(e.marked, c.marks) << c.what;
        EXPECT_EQ(TupletNumbers(sc), c.marks) << c.what;
        int brackets = 0, digitY = 0, headsTop = 1000, headsBottom = -1000;
        bool firstDigit = true;
        const Stave& st = sc.staves[1];
        for (int k = 1; k <= st.Nobjec; ++k) {
            const ScoreObject& o = st.Objects[k];
            if (o.Type == ObjectType::Line && o.line.Legs == 3) ++brackets;
            if (o.Type == ObjectType::Tilde && o.Glyph >= 169 && o.Glyph <= 178 && firstDigit)
                digitY = o.Y, firstDigit = false;
            if (o.isNote())
                headsTop = std::min<int>(headsTop, o.Y), headsBottom = std::max<int>(headsBottom, o.Y);
        }
        EXPECT_EQ(brackets, c.brackets) << c.what;
        if (c.numberAbove)
            EXPECT_LT(digitY, headsTop) << c.what;
        else
            EXPECT_GT(digitY, headsBottom) << c.what;
    }
}

// A whole tune of the Debian examples whose sixteenth-note triplet chords, one in each ending, were
// once seen drawn without their beams and "3" (the picture of its page had been cut short under
// the first system). Set as `nvl abc-import` sets it and as the tests above engrave it: each
// triplet a beam group of three chords with its number under the beam, on the page and within
// its stave's extent (which the page keeps room for).
TEST(AbcEngraving, TripletChordsOfBothEndingsBeamedAndNumbered) {
    const std::vector<std::string> lines = abc::SplitLines(fileText("triplet-chords-in-endings.abc"));
    std::vector<Engraved> ways(2);
    ways[0] = engrave(lines);
    ways[1].result = abc::ConvertTuneForPage(lines, abc::NewScoreImportOptions({}));
    ASSERT_TRUE(ways[1].result.score);
    RecordingDialogs ui;
    ways[1].marked =
        abc::FinishImportedScore(*ways[1].result.score, ways[1].result.bagpipe, ui, DefaultMetrics(), true,
                                 ways[1].result.tuplets, ways[1].result.chordFont);
    for (size_t way = 0; way < ways.size(); ++way) {
        const Engraved& e = ways[way];
        ASSERT_TRUE(e.result.score) << way;
        const Score& sc = *e.result.score;
        EXPECT_EQ(e.marked, 2) << way;
        EXPECT_EQ(TupletNumbers(sc), 2) << way;
        const int pageBottom = static_cast<int>(std::lround(sc.page.musicHeight() * sc.unitsPerInch()));
        int triplets = 0;
        for (int s = 1; s <= sc.Nstaves(); ++s) {
            const Stave& st = sc.staves[s];
            for (int k = 1; k <= st.Nobjec; ++k) {
                const ScoreObject& o = st.Objects[k];
                if (!o.isNote() || o.note.BeamBack || !o.note.BeamOn || o.note.DurModNum != 3) continue;
                // The group's columns, from its first note along its beam.
                std::vector<int> xs;
                for (int j = k; j >= 1 && j <= st.Nobjec; j = st.Objects[j].note.BeamOn) {
                    xs.push_back(st.Objects[j].X);
                    if (!st.Objects[j].note.BeamOn) break;
                }
                ++triplets;
                EXPECT_EQ(xs.size(), 3u) << way << " stave " << s;
                int lowest = 0, numbers = 0;
                for (int j = 1; j <= st.Nobjec; ++j)
                    if (st.Objects[j].isNote() && st.Objects[j].X >= xs.front() &&
                        st.Objects[j].X <= xs.back())
                        lowest = std::max<int>(lowest, st.Objects[j].Y);
                for (int j = 1; j <= st.Nobjec; ++j) {
                    const ScoreObject& d = st.Objects[j];
                    if (d.Type != ObjectType::Tilde || d.Glyph < 169 || d.Glyph > 178) continue;
                    if (d.X < xs.front() || d.X > xs.back()) continue;
                    ++numbers;
                    // Stems down: the number under the heads and the beam, within the page.
                    EXPECT_GT(d.Y, lowest) << way << " stave " << s;
                    EXPECT_LT(d.Y, pageBottom) << way << " stave " << s;
                    EXPECT_LE(d.Y, st.MaxY) << way << " stave " << s;
                }
                EXPECT_EQ(numbers, 1) << way << " stave " << s;
            }
        }
        EXPECT_EQ(triplets, 2) << way;
    }
}

TEST(AbcEngraving, EndingNumbersStandInsideTheirBracketsAboveTheMusic) {
    const std::vector<std::string> tunes = {
        fileText("ending-numbers-on-stave.abc"),
        // Chord symbols under the brackets, and high notes.
        "X:1\nM:3/4\nL:1/8\nK:G\n|: \"G\"B2 d2 g2 |1 \"D7\"a2 g2 f2 :|2 \"G\"g2 b2 c'2 |]\n",
    };
    for (const std::string& text : tunes) {
        Engraved e = engrave(text);
        ASSERT_TRUE(e.result.score);
        const Stave& st = e.result.score->staves[1];
        int endings = 0;
        for (int k = 1; k <= st.Nobjec; ++k) {
            const ScoreObject& v = st.Objects[k];
            if (v.Type != ObjectType::Line || v.line.LegDirection != 1) continue;
            ++endings;
            // Its number: the text nearest after its start (the page's layout may have sorted
            // other objects between them).
            int labelSlot = 0;
            for (int j = 1; j <= st.Nobjec; ++j) {
                const ScoreObject& t = st.Objects[j];
                if (t.Type == ObjectType::Text && t.X > v.X && t.X <= v.X + 24 && t.Y > v.Y &&
                    (!labelSlot || t.X < st.Objects[labelSlot].X))
                    labelSlot = j;
            }
            ASSERT_NE(labelSlot, 0);
            const ScoreObject& label = st.Objects[labelSlot];
            ASSERT_EQ(label.Type, ObjectType::Text);
            EXPECT_GT(label.X, v.X);
            EXPECT_GT(label.Y, v.Y);
            const int labelBottom = label.Y + 16; // 12 points
            for (int j = 1; j <= st.Nobjec; ++j) {
                const ScoreObject& o = st.Objects[j];
                if (o.X < v.X || o.X > v.X + v.line.Dx || j == k || j == labelSlot) continue;
                if (o.isNote()) {
                    const int top = o.Y - (o.note.Stem == 0 ? 28 : 4);
                    EXPECT_LE(labelBottom, top) << text << " note at " << o.X;
                }
                // Texts under the bracket (the title stands above it).
                if (o.Type == ObjectType::Text && !(o.text.TextFlags & textflag::Continuation) && o.Y > v.Y)
                    EXPECT_LE(labelBottom, o.Y) << text << " chord symbol " << o.text.Piece.str();
            }
        }
        EXPECT_EQ(endings, 2) << text;
    }
}

TEST(AbcEngraving, SlursAreKeptAsTheEditorKeepsThem) {
    // Three slurs; a slur between two notes of one pitch would tie them, and one from a tied
    // note would take its tie's link: those two are left out, and nothing plays differently.
    const std::string slurred = "X:1\nM:4/4\nL:1/8\nK:C\n(AB) (cde) (f2 g) z|(A A) (c- c d) z2|\n";
    const std::string plain = "X:1\nM:4/4\nL:1/8\nK:C\nAB cde f2 g z|A A c- c d z2|\n";
    Engraved e = engrave(slurred);
    ASSERT_TRUE(e.result.score);
    EXPECT_EQ(SlurLinks(*e.result.score), 3);
    const std::string xml = musicxml::ExportMusicXml(*e.result.score);
    size_t starts = 0;
    for (size_t at = xml.find("<slur type=\"start\""); at != std::string::npos;
         at = xml.find("<slur type=\"start\"", at + 1))
        ++starts;
    EXPECT_EQ(starts, 3u);
    // Under the notes when their stems are up.
    const Stave& st = e.result.score->staves[1];
    for (int k = 1; k <= st.Nobjec; ++k) {
        const NoteData& n = st.Objects[k].note;
        if (st.Objects[k].isNote() && n.TieRight && st.Objects[n.TieRight].note.Pitch != n.Pitch)
            EXPECT_EQ(n.TieOver, n.Stem == 0 ? 0 : 1);
    }
    // Onsets and keys as without the slurs.
    Engraved p = engrave(plain);
    std::string messages;
    auto heard = [&](const Score& s) {
        std::vector<std::pair<long, int>> out;
        for (const SoundingNote& n : PlaybackNotes(s, messages))
            out.push_back({std::lround(n.onset * 96), n.key});
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(heard(*e.result.score), heard(*p.result.score));
}

// Over every tune of the fault files and of the Debian examples (when installed): no beam kneed
// through close heads, every tuplet marked, every slur the score keeps written by the export.
TEST(AbcEngravingCorpus, NoKneesThroughHeadsAndEveryTupletMarked) {
    std::vector<std::string> files;
    for (const char* dir : {"/usr/share/doc/abcmidi/examples", "/usr/share/doc/abcm2ps/examples"}) {
        std::error_code ec;
        for (const auto& f : std::filesystem::directory_iterator(dir, ec))
            if (f.path().extension() == ".abc") files.push_back(f.path().string());
    }
    for (const auto& f :
         std::filesystem::directory_iterator(std::string(NOTAVEL_SOURCE_DIR) + "/tests/abc/engraving"))
        files.push_back(f.path().string());
    std::sort(files.begin(), files.end());
    int tunes = 0, groups = 0, knees = 0, tuplets = 0, marked = 0, slurs = 0;
    for (const std::string& path : files) {
        std::vector<std::string> lines;
        std::string error;
        if (!abc::ReadAbcFile(path, lines, error)) continue;
        for (const abc::TuneEntry& t : abc::ListTunes(lines, path)) {
            Engraved e = engrave(abc::TuneSource(lines, t));
            if (!e.result.score) continue;
            ++tunes;
            const Score& sc = *e.result.score;
            groups += static_cast<int>(groupStems(sc).size());
            const int k = CloseKnees(sc);
            knees += k;
            EXPECT_EQ(k, 0) << path << " X:" << t.number;
            tuplets += e.result.tupletsRead;
            marked += e.marked;
            EXPECT_EQ(e.marked, e.result.tupletsRead) << path << " X:" << t.number;
            EXPECT_EQ(TupletNumbers(sc), e.marked) << path << " X:" << t.number;
            const int links = SlurLinks(sc);
            slurs += links;
            const std::string xml = musicxml::ExportMusicXml(sc);
            size_t starts = 0;
            for (size_t at = xml.find("<slur type=\"start\""); at != std::string::npos;
                 at = xml.find("<slur type=\"start\"", at + 1))
                ++starts;
            // A repeated passage is written once for each time it plays.
            EXPECT_GE(starts, static_cast<size_t>(links)) << path << " X:" << t.number;
        }
    }
    std::printf("%d tunes, %d beam groups, %d kneed through close heads; %d of %d tuplets marked; %d slurs\n",
                tunes, groups, knees, marked, tuplets, slurs);
    EXPECT_GE(tunes, 4);
}

} // namespace
} // namespace nv::test
