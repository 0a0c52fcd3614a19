// Import of a MusicXML document written by hand: what each element becomes, what the new score
// plays, and what is reported instead of being dropped silently.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <tuple>

#include "files/save.h"
#include "model/score.h"
#include "model/text.h"
#include "model/text_width.h"
#include "model/user_dialogs.h"
#include "musicxml/import.h"
#include "mx_oracle.h"
#include "run_nvl.h"

namespace nv::test {
namespace {

std::string note(const std::string& step, int octave, int dur, const std::string& type,
                 const std::string& extra = "", int alter = 0, const std::string& voice = "1",
                 int staff = 0) {
    std::string s = "<note>" + extra.substr(0, extra.find('|')) + "<pitch><step>" + step + "</step>";
    if (alter) s += "<alter>" + std::to_string(alter) + "</alter>";
    s += "<octave>" + std::to_string(octave) + "</octave></pitch><duration>" + std::to_string(dur) +
         "</duration>";
    if (extra.find('|') != std::string::npos) s += extra.substr(extra.find('|') + 1);
    s += "<voice>" + voice + "</voice><type>" + type + "</type>";
    if (staff) s += "<staff>" + std::to_string(staff) + "</staff>";
    return s + "</note>";
}
std::string backup(int d) {
    return "<backup><duration>" + std::to_string(d) + "</duration></backup>";
}

// Two parts: a single stave in F major, 3/4, with an accidental, a chord, a triplet and a tie
// over the barline; and a keyboard part of two staves whose upper stave has two voices and,
// once, a third (a note sounding with the second voice's first note, for as long).
std::string document() {
    const std::string tm =
        "<time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes></time-modification>";
    std::string p1 = "<measure "
                     "number=\"1\"><attributes><divisions>6</divisions><key><fifths>-1</fifths></"
                     "key><time><beats>3</beats>"
                     "<beat-type>4</beat-type></time><clef><sign>G</sign><line>2</line></clef></attributes>" +
                     note("B", 4, 6, "quarter", "", -1) + note("C", 5, 6, "quarter", "", 1) +
                     note("E", 4, 6, "quarter") + note("G", 4, 6, "quarter", "<chord/>") + "</measure>" +
                     "<measure number=\"2\">" + note("C", 5, 2, "eighth", "|" + tm) +
                     note("D", 5, 2, "eighth", "|" + tm) + note("E", 5, 2, "eighth", "|" + tm) +
                     note("F", 5, 12, "half", "|<tie type=\"start\"/>") + "</measure>" +
                     "<measure number=\"3\">" + note("F", 5, 6, "quarter", "|<tie type=\"stop\"/>") +
                     "<note><rest/><duration>6</duration><voice>1</voice><type>quarter</type></note>" +
                     note("A", 4, 6, "quarter") + "</measure>";
    std::string p2 =
        "<measure number=\"1\"><attributes><divisions>6</divisions><key><fifths>0</fifths></key><time>"
        "<beats>3</beats><beat-type>4</beat-type></time><staves>2</staves><clef number=\"1\"><sign>G</sign>"
        "<line>2</line></clef><clef number=\"2\"><sign>F</sign><line>4</line></clef></attributes>" +
        note("C", 5, 12, "half", "", 0, "1", 1) + note("D", 5, 6, "quarter", "", 0, "1", 1) + backup(18) +
        note("A", 4, 6, "quarter", "", 0, "2", 1) + note("G", 4, 6, "quarter", "", 0, "2", 1) +
        note("F", 4, 6, "quarter", "", 0, "2", 1) + backup(18) + note("E", 4, 6, "quarter", "", 0, "3", 1) +
        backup(6) + note("C", 3, 18, "half", "<dot/>|", 0, "5", 2) + "</measure>";
    for (int m = 2; m <= 3; ++m)
        p2 +=
            "<measure number=\"" + std::to_string(m) +
            "\"><note><rest measure=\"yes\"/><duration>18</duration><voice>1</voice><staff>1</staff></note>" +
            backup(18) + note("C", 3, 18, "half", "<dot/>|", 0, "5", 2) + "</measure>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><score-partwise version=\"4.0\"><work><work-title>Two "
           "parts"
           "</work-title></work><part-list><score-part id=\"P1\"><part-name>Flute</part-name></score-part>"
           "<score-part id=\"P2\"><part-name>Piano</part-name></score-part></part-list><part id=\"P1\">" +
           p1 + "</part><part id=\"P2\">" + p2 + "</part></score-partwise>";
}

TEST(MusicXmlImport, StavesNotesAndReportOfAHandWrittenScore) {
    musicxml::ImportResult r = musicxml::ImportMusicXml(document());
    ASSERT_TRUE(r.score) << r.error;
    const Score& s = *r.score;
    EXPECT_EQ(r.report.staves, 3);
    EXPECT_EQ(r.report.measures, 3);
    // The third voice's note joins the chord of the second voice that sounds with it.
    EXPECT_TRUE(r.report.leftOut.empty()) << r.report.leftOut.begin()->first;
    // One system of three staves; the keyboard's staves braced; names kept.
    ASSERT_EQ(s.Nstaves(), 3);
    EXPECT_EQ(s.staves.SystemOf(1).last, 3);
    EXPECT_TRUE(s.staves[2].BraceNext);
    EXPECT_EQ(s.staves[1].StaveName.str(), "Flute");
    // The C sharp needs an accidental; the B flat is the key's.
    int accidentals = 0;
    for (int k = 1; k <= s.staves[1].Nobjec; ++k)
        if (s.staves[1].Objects[k].Type == ObjectType::Accidental) {
            ++accidentals;
            EXPECT_EQ(static_cast<int8_t>(s.staves[1].Objects[k].Data[1]), 1);
        }
    EXPECT_EQ(accidentals, 1);

    if (!HaveTool("midicsv")) GTEST_SKIP() << "midicsv is missing";
    std::string dir = TempDir("mx-import");
    RecordingDialogs ui;
    ASSERT_TRUE(SaveScore(dir + "/in.nvl", *r.score, ui));
    NvlResult played = RunNvl("midi '" + dir + "/in.nvl' -o '" + dir + "/in.mid'");
    ASSERT_EQ(played.exitCode, 0) << played.err;
    std::string error;
    std::vector<Onset> got = MidiOnsets(dir + "/in.mid", error);
    ASSERT_EQ(error, "");
    const double third = 1.0 / 3; // a triplet quaver
    std::vector<Onset> want = {
        {0, 70}, {0, 72}, {0, 69}, {0, 64}, {0, 48}, {1, 73},         {1, 67},
        {2, 64}, {2, 67}, {2, 74}, {2, 65}, {3, 72}, {3 + third, 74}, {3 + 2 * third, 76},
        {3, 48}, {4, 77}, {6, 48}, {8, 69},
    };
    std::sort(want.begin(), want.end());
    EXPECT_EQ(CompareOnsets(want, got), "");
}

// A slur over three notes becomes the first note's slur to the third; "Hap-py day" becomes
// syllables centred under their notes with a hyphen between the first two; a slur from an
// earlier system is reported.
TEST(MusicXmlImport, SlursAndLyrics) {
    auto lyric = [](const std::string& syllabic, const std::string& text) {
        return "<lyric number=\"1\"><syllabic>" + syllabic + "</syllabic><text>" + text + "</text></lyric>";
    };
    std::string m =
        note("C", 5, 1, "quarter",
             "|<notations><slur type=\"start\" number=\"1\" placement=\"above\"/></notations>" +
                 lyric("begin", "Hap")) +
        note("D", 5, 1, "quarter", "|" + lyric("end", "py")) +
        note("E", 5, 1, "quarter",
             "|<notations><slur type=\"stop\" number=\"1\"/></notations>" + lyric("single", "day")) +
        note("F", 5, 1, "quarter", "|<notations><slur type=\"stop\" number=\"2\"/></notations>");
    const std::string bytes =
        "<?xml version=\"1.0\"?><score-partwise version=\"4.0\"><part-list><score-part id=\"P1\"><part-name/>"
        "</score-part></part-list><part id=\"P1\"><measure number=\"1\"><attributes><divisions>1</divisions>"
        "<time><beats>4</beats><beat-type>4</beat-type></time><clef><sign>G</sign><line>2</line></clef></"
        "attributes>" +
        m + "</measure></part></score-partwise>";
    musicxml::ImportResult r = musicxml::ImportMusicXml(bytes);
    ASSERT_TRUE(r.score) << r.error;
    const Stave& st = r.score->staves[1];
    std::vector<int> notes;
    std::vector<std::pair<std::string, int>> texts; // text, x
    for (int k = 1; k <= st.Nobjec; ++k) {
        const ScoreObject& o = st.Objects[k];
        if (o.isNote()) notes.push_back(k);
        if (o.Type == ObjectType::Text) texts.push_back({o.text.Piece.str(), o.X});
    }
    ASSERT_EQ(notes.size(), 4u);
    EXPECT_EQ(st.Objects[notes[0]].note.TieRight, notes[2]);
    EXPECT_EQ(st.Objects[notes[2]].note.TieLeft, notes[0]);
    EXPECT_EQ(st.Objects[notes[0]].note.TieOver, 1);
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0].first, "Hap");
    EXPECT_EQ(texts[1].first, "-");
    EXPECT_EQ(texts[2].first, "py");
    EXPECT_EQ(texts[3].first, "day");
    EXPECT_LT(texts[0].second, st.Objects[notes[0]].X) << "centred under its note";
    EXPECT_GT(texts[0].second, st.Objects[notes[0]].X - 30);
    EXPECT_EQ(r.report.leftOut["slurs across systems"], 1);
}

std::string lyric(int verse, const std::string& syllabic, const std::string& text) {
    return "<lyric number=\"" + std::to_string(verse) + "\"><syllabic>" + syllabic + "</syllabic><text>" +
           text + "</text></lyric>";
}

std::string onePart(const std::string& measures, int beats) {
    return "<?xml version=\"1.0\"?><score-partwise version=\"4.0\"><part-list><score-part "
           "id=\"P1\"><part-name/>"
           "</score-part></part-list><part id=\"P1\"><measure "
           "number=\"1\"><attributes><divisions>4</divisions>"
           "<time><beats>" +
           std::to_string(beats) +
           "</beats><beat-type>4</beat-type></time><clef><sign>G</sign><line>2</line></clef></attributes>" +
           measures + "</part></score-partwise>";
}

// The syllables of the stave's line at height y, in order across it: text, left, right (as drawn).
std::vector<std::tuple<std::string, int, int>> lineOfWords(const Score& score, int s, int y) {
    std::vector<std::tuple<std::string, int, int>> words;
    const Stave& st = score.staves[s];
    for (int k = 1; k <= st.Nobjec; ++k) {
        const ScoreObject& o = st.Objects[k];
        if (o.Type != ObjectType::Text || (o.text.TextFlags & textflag::Continuation) || o.Y != y) continue;
        const std::string t = JoinTextPieces(st, k);
        if (t == "-") continue;
        words.emplace_back(t, o.X, o.X + DrawnTextWidth(score.fonts[o.text.FontNumber], t));
    }
    std::sort(words.begin(), words.end(),
              [](const auto& a, const auto& b) { return std::get<1>(a) < std::get<1>(b); });
    return words;
}

// Semiquavers under long words after a minim, bars enough to fill systems: each column is as wide as the
// words sung in it ask, not only as its time, so neighbouring syllables keep a gap (before, the
// measure was widened for them but its onsets shared the width by time alone, and the syllables
// of the semiquavers ran together).
TEST(MusicXmlImport, ColumnsKeepTheRoomTheirSyllablesAsk) {
    std::string bars;
    for (int m = 1; m <= 12; ++m) {
        if (m > 1) bars += "<measure number=\"" + std::to_string(m) + "\">";
        bars += note("C", 5, 8, "half", "|" + lyric(1, "single", "O")) +
                note("D", 5, 1, "16th", "|" + lyric(1, "single", "wandering")) +
                note("E", 5, 1, "16th", "|" + lyric(1, "single", "travellers")) +
                note("F", 5, 1, "16th", "|" + lyric(1, "begin", "moun")) +
                note("G", 5, 1, "16th", "|" + lyric(1, "end", "tainside")) + "</measure>";
    }
    musicxml::ImportResult r = musicxml::ImportMusicXml(onePart(bars, 3));
    ASSERT_TRUE(r.score) << r.error;
    const Stave& st = r.score->staves[1];
    int y = -1;
    for (int k = 1; k <= st.Nobjec && y < 0; ++k)
        if (st.Objects[k].Type == ObjectType::Text && st.Objects[k].text.Piece.str() == "O")
            y = st.Objects[k].Y;
    const auto words = lineOfWords(*r.score, 1, y);
    ASSERT_GE(words.size(), 10u);
    for (size_t i = 0; i + 1 < words.size(); ++i)
        EXPECT_GE(std::get<1>(words[i + 1]) - std::get<2>(words[i]), 2)
            << std::get<0>(words[i]) << " runs into " << std::get<0>(words[i + 1]);
}

// Two voices on a stave, each with words numbered as its first verse: the lower voice's go on a
// line of their own under the upper voice's (before, both stood on one line, one syllable on
// another where the voices sing together).
TEST(MusicXmlImport, TwoVoicesWordsOnLinesOfTheirOwn) {
    const std::string m = note("E", 5, 4, "quarter", "|" + lyric(1, "single", "high"), 0, "1") +
                          note("F", 5, 4, "quarter", "|" + lyric(1, "single", "voice"), 0, "1") + backup(8) +
                          note("C", 4, 4, "quarter", "|" + lyric(1, "single", "low"), 0, "2") +
                          note("D", 4, 4, "quarter", "|" + lyric(1, "single", "part"), 0, "2") + "</measure>";
    musicxml::ImportResult r = musicxml::ImportMusicXml(onePart(m, 2));
    ASSERT_TRUE(r.score) << r.error;
    const Stave& st = r.score->staves[1];
    std::map<std::string, int> y;
    for (int k = 1; k <= st.Nobjec; ++k)
        if (st.Objects[k].Type == ObjectType::Text) y[st.Objects[k].text.Piece.str()] = st.Objects[k].Y;
    ASSERT_EQ(y.size(), 4u);
    EXPECT_EQ(y["high"], y["voice"]);
    EXPECT_EQ(y["low"], y["part"]);
    EXPECT_GE(y["low"] - y["high"], 16) << "the lower voice's words under the upper's";
}

// What other programs write: a triple-dotted quaver given the type of a crotchet (the time
// decides), a hidden time signature and a rest of no value filling an irregular bar, a two-note
// tremolo at half time each, and a barline not drawn joining two measures into one bar, its
// accidental held to the end.
TEST(MusicXmlImport, IrregularBarsTremolosAndValuesThatDoNotAddUp) {
    const std::string half =
        "<time-modification><actual-notes>2</actual-notes><normal-notes>1</normal-notes></time-modification>";
    auto trem = [&](const char* type) {
        return "|" + half + "<notations><ornaments><tremolo type=\"" + type +
               "\">1</tremolo></ornaments></notations>";
    };
    auto hidden = [](int beats) {
        return "<attributes><time print-object=\"no\"><beats>" + std::to_string(beats) +
               "</beats><beat-type>4</beat-type></time></attributes>";
    };
    const std::string bytes =
        "<?xml version=\"1.0\"?><score-partwise version=\"4.0\"><part-list><score-part id=\"P1\"><part-name/>"
        "</score-part></part-list><part id=\"P1\"><measure number=\"1\"><attributes><divisions>16</divisions>"
        "<time><beats>4</beats><beat-type>4</beat-type></time><clef><sign>G</sign><line>2</line></clef></"
        "attributes>" +
        note("G", 5, 15, "quarter") + note("A", 5, 1, "64th") + note("C", 5, 32, "half") +
        note("B", 4, 16, "quarter") + "</measure><measure number=\"2\">" + hidden(5) +
        "<note><rest/><duration>80</duration><voice>1</voice></note>" + "</measure><measure number=\"3\">" +
        hidden(4) + note("C", 5, 16, "half", trem("start")) + note("E", 5, 16, "half", trem("stop")) +
        note("G", 4, 32, "half") + "</measure><measure number=\"4\">" + note("F", 4, 32, "half", "", 1) +
        note("G", 4, 32, "half") +
        "<barline location=\"right\"><bar-style>none</bar-style></barline></measure><measure number=\"5\">" +
        hidden(2) + note("F", 4, 32, "half", "", 1) + "</measure></part></score-partwise>";
    musicxml::ImportResult r = musicxml::ImportMusicXml(bytes);
    ASSERT_TRUE(r.score) << r.error;
    EXPECT_TRUE(r.report.leftOut.empty());
    const Stave& st = r.score->staves[1];
    int times = 0, barlines = 0, accidentals = 0, first = 0, second = 0;
    for (int k = 1; k <= st.Nobjec; ++k) {
        const ScoreObject& o = st.Objects[k];
        times += o.Type == ObjectType::Timesig;
        barlines += o.Type == ObjectType::Barline;
        accidentals += o.Type == ObjectType::Accidental;
        if (o.isNote() && o.note.Pitch == 5) { // G5
            EXPECT_EQ(o.note.Duration, 4);
            EXPECT_EQ(o.note.Dots, 3);
        }
        if (o.isNote() && !o.note.Rest && o.note.Pitch == 1 && o.note.Duration == 2)
            first = k; // the tremolo's C5
        if (o.isNote() && !o.note.Rest && o.note.Pitch == 3 && o.note.Duration == 2) second = k; // and its E5
    }
    EXPECT_EQ(times, 1) << "hidden time signatures add none";
    EXPECT_EQ(barlines, 4) << "the barline not drawn joins measures 4 and 5";
    EXPECT_EQ(accidentals, 1) << "the sharp holds to the end of the joined bar";
    ASSERT_TRUE(first && second);
    EXPECT_EQ(st.Objects[first].note.BeamOn, second);
    EXPECT_EQ(st.Objects[first].note.DurModNum, 0) << "the first note holds the tremolo's whole time";
    EXPECT_EQ(st.Objects[second].note.BeamBack, first);
    EXPECT_EQ(st.Objects[second].note.Tremulobars, 1);
    EXPECT_EQ(st.Objects[second].note.BeamStemA, 1);

    if (!HaveTool("midicsv")) GTEST_SKIP() << "midicsv is missing";
    std::string dir = TempDir("mx-import-irregular");
    RecordingDialogs ui;
    ASSERT_TRUE(SaveScore(dir + "/in.nvl", *r.score, ui));
    NvlResult played = RunNvl("midi '" + dir + "/in.nvl' -o '" + dir + "/in.mid'");
    ASSERT_EQ(played.exitCode, 0) << played.err;
    std::string error;
    std::vector<Onset> got = MidiOnsets(dir + "/in.mid", error);
    ASSERT_EQ(error, "");
    // The tremolo's repetitions (of C5 72 and E5 76) between 9 and 11 are left to the playback tests.
    got.erase(
        std::remove_if(got.begin(), got.end(), [](const Onset& o) { return o.time > 9 && o.time < 11; }),
        got.end());
    std::vector<Onset> want = {{0, 79},  {0.9375, 81}, {1, 72},  {3, 71}, {9, 72},
                               {11, 67}, {13, 66},     {15, 67}, {17, 66}};
    EXPECT_EQ(CompareOnsets(want, got), "");
}

TEST(MusicXmlImport, RefusalsSayWhy) {
    struct Case {
        std::string bytes;
        std::string reason;
    };
    for (const Case& c : std::vector<Case>{
             {"<score-timewise/>", "only partwise MusicXML is read (this is a timewise document)"},
             {"<html/>", "its root element is not score-partwise"},
             {"<score-partwise><part-list/></score-partwise>", "it holds no parts"},
         }) {
        musicxml::ImportResult r = musicxml::ImportMusicXml(c.bytes);
        EXPECT_FALSE(r.score);
        EXPECT_EQ(r.error, c.reason);
    }
    NvlResult r = RunNvl("musicxml-import /nonexistent.musicxml -o /tmp/never.nvl");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("error: The MusicXML file /nonexistent.musicxml could not be read: "),
              std::string::npos)
        << r.err;
    // A folder is refused without being read.
    r = RunNvl("musicxml-import /tmp -o /tmp/never.nvl");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("error: The MusicXML file /tmp could not be read: "), std::string::npos) << r.err;
}

} // namespace
} // namespace nv::test
