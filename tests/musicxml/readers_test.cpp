// Every sample score and every fixture with music, exported as MusicXML: valid against the 4.0
// schema, played by MuseScore 3 with our own playback's keys and onsets, engraved by LilyPond
// without errors, and imported again (from our file and from MuseScore's) to play the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "abc_fixtures.h"
#include "files/load.h"
#include "files/save.h"
#include "model/score.h"
#include "model/user_dialogs.h"
#include "musicxml/export.h"
#include "musicxml/import.h"
#include "mx_oracle.h"
#include "run_nvl.h"
#include "support/score_builder.h"

namespace nv::test {
namespace {

struct Source {
    std::string name;
    std::string path;                                       // a sample score
    std::string fixture;                                    // or a fixture
    std::function<std::unique_ptr<Score>()> make = nullptr; // or a score made here
};

// Links the note at slot `first` to the note at slot `second` of stave `s` as a two-note tremolo.
void TremoloPair(Score& score, int s, int first, int second, int strokes) {
    NoteData& a = score.staves[s].Objects[first].note;
    NoteData& b = score.staves[s].Objects[second].note;
    a.BeamOn = static_cast<uint8_t>(second);
    b.BeamBack = static_cast<uint8_t>(first);
    b.Tremulobars = static_cast<uint8_t>(strokes);
    b.BeamStemA = 1;
}

// Two-note tremolos (of notes and of chords), a single-note tremolo on a chord, bars longer and
// shorter than their time signature (with and without a time signature of their own, a note
// sounding across where the time signature's bar would end, an accidental that holds to the end
// of the long bar) and a whole-bar rest.
std::unique_ptr<Score> TremolosAndIrregularBars() {
    ScoreBuilder b;
    b.system().step(30).at(30).clef(Treble).at(55).time(4, 4);
    Score& score = b.score();
    // Minims C5-E5 (one stroke), crotchet chords C4 E4 - G4 B4 (two strokes), a crotchet.
    b.at(90).note(1, 2, 0);
    const int c5 = b.last();
    b.at(120).note(3, 2, 0);
    TremoloPair(score, 1, c5, b.last(), 1);
    b.at(150).chord({-6, -4}, 3, 0);
    const int e4 = b.last();
    b.at(175).chord({-2, 0}, 3, 0);
    TremoloPair(score, 1, e4, b.last(), 2);
    b.at(200).note(-2, 3, 0).at(225).barline();
    // Five crotchets in 4/4, then a regular bar, a bar of a minim, a whole-bar rest.
    b.at(240).note(-2).note(-1).note(0).note(1).note(2).at(395).barline();
    b.at(410).note(0).note(1).note(2).note(3).at(535).barline();
    b.at(550).note(2, 2).at(600).barline();
    b.at(615).rest(1).at(660).barline();
    // 3/4 shown, with six crotchets: minims across the middle, F sharp held to the bar's end.
    b.at(675).time(3, 4).at(700).accidentalAt(-3, 1).note(-3, 2).at(750).note(-1, 2).at(800).note(-3, 2);
    // A single-note tremolo on a chord.
    b.at(850).barline().at(870).chord({-2, 1}, 2, 0);
    for (int k = b.last() - 1; k <= b.last(); ++k) {
        score.staves[1].Objects[k].note.Tremulobars = 2;
        score.staves[1].Objects[k].note.BeamStemB = 1;
    }
    b.at(930).barline(5);
    return b.build();
}

void PrintTo(const Source& s, std::ostream* os) {
    *os << s.name;
}

std::vector<Source> Sources() {
    std::vector<Source> out;
    for (const std::string& p : SampleScores())
        out.push_back({"sample_" + std::filesystem::path(p).stem().string(), p, ""});
    for (const AbcFixture& f : AbcFixtures()) out.push_back({"fixture_" + f.name, "", f.name});
    out.push_back({"score_tremolos_and_irregular_bars", "", "", TremolosAndIrregularBars});
    for (Source& s : out)
        for (char& c : s.name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return out;
}

class Exported : public testing::TestWithParam<Source> {
protected:
    void SetUp() override {
        const Source& src = GetParam();
        dir = TempDir("mx-" + src.name);
        scorePath = dir + "/score.nvl";
        RecordingDialogs ui;
        if (!src.path.empty()) {
            score = std::make_unique<Score>();
            ASSERT_TRUE(LoadScore(src.path, *score, ui));
        } else if (src.make) {
            score = src.make();
        } else {
            score = AbcFixtureNamed(src.fixture).build();
        }
        ASSERT_TRUE(SaveScore(scorePath, *score, ui));
        // The score as the program holds it once saved (loading repairs what a file cannot
        // keep), so that `nvl midi` and the export read the same music.
        score = std::make_unique<Score>();
        ASSERT_TRUE(LoadScore(scorePath, *score, ui));
        xmlPath = dir + "/score.musicxml";
        std::string error;
        ASSERT_TRUE(musicxml::WriteMusicXmlFile(xmlPath, *score, error, &report)) << error;
    }
    // NOTAVEL_KEEP_FILES=1 keeps the files for a look at what went wrong.
    void TearDown() override {
        std::error_code ec;
        if (!dir.empty() && !std::getenv("NOTAVEL_KEEP_FILES")) std::filesystem::remove_all(dir, ec);
    }

    // The notes `nvl midi` plays for a score file.
    std::vector<Onset> ourOnsets(const std::string& nvl) {
        std::string mid = nvl + ".mid";
        NvlResult r = RunNvl("midi '" + nvl + "' -o '" + mid + "'");
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::string error;
        auto notes = MidiOnsets(mid, error);
        EXPECT_EQ(error, "");
        return notes;
    }

    std::unique_ptr<Score> score;
    std::string dir, scorePath, xmlPath;
    musicxml::ExportReport report;
};

TEST_P(Exported, IsValidAgainstTheSchema) {
    if (SchemaDir().empty() || !HaveTool("xmllint"))
        GTEST_SKIP() << "xmllint or the MusicXML schema is missing";
    EXPECT_EQ(SchemaErrors(xmlPath), "");
    // The compressed form holds the same document.
    std::string error;
    ASSERT_TRUE(musicxml::WriteMusicXmlFile(dir + "/score.mxl", *score, error)) << error;
    ASSERT_EQ(
        std::system(("cd '" + dir +
                     "' && mkdir -p unz && cd unz && python3 -m zipfile -e ../score.mxl . >/dev/null 2>&1")
                        .c_str()),
        0);
    std::ifstream mime(dir + "/unz/mimetype");
    std::string m;
    std::getline(mime, m);
    EXPECT_EQ(m, "application/vnd.recordare.musicxml");
    EXPECT_EQ(SchemaErrors(dir + "/unz/score.musicxml"), "");
}

// MuseScore plays grace notes and special heads that our playback leaves silent: they are taken
// out of its list, one for each note the export reported, where it was written. It plays a grace
// note on the beat and so starts the note it leads to later (by up to half its value): a note
// we play on that beat counts from the beat.
std::vector<Onset> withoutSilent(std::vector<Onset> notes, const musicxml::ExportReport& report,
                                 const std::vector<Onset>& ours) {
    for (const musicxml::SilentNote& s : report.silent) {
        auto best = notes.end();
        for (auto it = notes.begin(); it != notes.end(); ++it)
            if (it->key == s.key && std::fabs(it->time - s.onset) <= 0.5 &&
                (best == notes.end() || std::fabs(it->time - s.onset) < std::fabs(best->time - s.onset)))
                best = it;
        if (best != notes.end()) notes.erase(best);
    }
    auto have = [&](double t, int key) {
        return std::any_of(ours.begin(), ours.end(),
                           [&](const Onset& o) { return o.key == key && std::fabs(o.time - t) < 1e-6; });
    };
    for (const musicxml::SilentNote& s : report.silent)
        if (s.grace)
            for (Onset& o : notes)
                if (o.time > s.onset && o.time <= s.onset + 2 && have(s.onset, o.key) && !have(o.time, o.key))
                    o.time = s.onset;
    std::sort(notes.begin(), notes.end());
    return notes;
}

// MuseScore spaces a tremolo's repetitions evenly over the note's whole value; our playback
// spaces them over the note's sounding time (its value less the gap before the next note), so
// its repetitions come a little earlier. The repetitions of each tremolo the export reported are
// moved to our spacing; every other note is compared as it is.
std::vector<Onset> withOurTremoloSpacing(std::vector<Onset> notes, const musicxml::ExportReport& report) {
    for (const musicxml::TremoloSpan& t : report.tremolos) {
        if (t.length <= 0) continue;
        for (Onset& o : notes)
            if (o.time > t.onset + 1e-6 && o.time < t.onset + t.length - 1e-6 &&
                std::find(t.keys.begin(), t.keys.end(), o.key) != t.keys.end())
                o.time = t.onset + (o.time - t.onset) * t.spacing / t.length;
    }
    std::sort(notes.begin(), notes.end());
    return notes;
}

TEST_P(Exported, MuseScorePlaysOurKeysAndOnsets) {
    if (!HaveTool("musescore3") || !HaveTool("midicsv")) GTEST_SKIP() << "musescore3 or midicsv is missing";
    std::vector<Onset> ours = ourOnsets(scorePath);
    std::string mid = dir + "/musescore.mid", out;
    int rc = RunTool("QT_QPA_PLATFORM=offscreen musescore3 -o " + mid + " " + xmlPath, out);
    ASSERT_EQ(rc, 0) << out;
    std::string error;
    std::vector<Onset> theirs = MidiOnsets(mid, error);
    ASSERT_EQ(error, "");
    EXPECT_EQ(CompareOnsets(ours, withOurTremoloSpacing(withoutSilent(theirs, report, ours), report)), "");
}

TEST_P(Exported, LilyPondEngravesIt) {
    if (!HaveTool("musicxml2ly") || !HaveTool("lilypond")) GTEST_SKIP() << "lilypond is missing";
    std::string out;
    ASSERT_EQ(RunTool("cd " + dir + " && musicxml2ly -o score.ly score.musicxml", out), 0) << out;
    EXPECT_EQ(out.find("error"), std::string::npos) << out;
    ASSERT_EQ(RunTool("cd " + dir + " && lilypond -dno-point-and-click -o score score.ly", out, 300), 0)
        << out;
    EXPECT_EQ(out.find("error:"), std::string::npos) << out;
    EXPECT_TRUE(std::filesystem::exists(dir + "/score.pdf"));
}

TEST_P(Exported, ImportedAgainPlaysTheSame) {
    if (!HaveTool("midicsv")) GTEST_SKIP() << "midicsv is missing";
    std::vector<Onset> ours = ourOnsets(scorePath);
    musicxml::ImportResult r = musicxml::ImportMusicXmlFile(xmlPath);
    ASSERT_TRUE(r.score) << r.error;
    RecordingDialogs ui;
    std::string back = dir + "/back.nvl";
    ASSERT_TRUE(SaveScore(back, *r.score, ui));
    EXPECT_EQ(CompareOnsets(ours, ourOnsets(back)), "");
}

// As a user gets it: `nvl musicxml-import` neatens and paginates the imported score, and the
// neaten must not change what it plays.
TEST_P(Exported, ImportedAndNeatenedPlaysTheSame) {
    if (!HaveTool("midicsv")) GTEST_SKIP() << "midicsv is missing";
    std::vector<Onset> ours = ourOnsets(scorePath);
    std::string back = dir + "/neatened.nvl";
    NvlResult r = RunNvl("musicxml-import '" + xmlPath + "' -o '" + back + "'");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(CompareOnsets(ours, ourOnsets(back)), "");
}

TEST_P(Exported, MuseScoresOwnFileImportsAndPlaysTheSame) {
    if (!HaveTool("musescore3") || !HaveTool("midicsv")) GTEST_SKIP() << "musescore3 or midicsv is missing";
    std::vector<Onset> ours = ourOnsets(scorePath);
    std::string theirs = dir + "/musescore.musicxml", out;
    ASSERT_EQ(RunTool("QT_QPA_PLATFORM=offscreen musescore3 -o " + theirs + " " + xmlPath, out), 0) << out;
    musicxml::ImportResult r = musicxml::ImportMusicXmlFile(theirs);
    ASSERT_TRUE(r.score) << r.error;
    RecordingDialogs ui;
    std::string back = dir + "/back.nvl";
    ASSERT_TRUE(SaveScore(back, *r.score, ui));
    EXPECT_EQ(CompareOnsets(ours, ourOnsets(back)), "");
}

INSTANTIATE_TEST_SUITE_P(Scores, Exported, testing::ValuesIn(Sources()),
                         [](const testing::TestParamInfo<Source>& i) { return i.param.name; });

} // namespace
} // namespace nv::test
