// How imported music is engraved: notes a MusicXML file gives no <stem> take one direction for
// each beam group and chord, away from the note furthest from the middle line, so that no beam is
// kneed through the heads; tuplets show their numbers, marked in the file or not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "layout/tuplet_marks.h"
#include "model/glyph_codes.h"
#include "model/score.h"
#include "model/user_dialogs.h"
#include "musicxml/import.h"
#include "support/engraving_checks.h"

namespace nv::test {
namespace {

TEST(MusicXmlEngraving, BeamGroupsWithoutStemsTakeOneDirection) {
    musicxml::ImportResult r = musicxml::ImportMusicXmlFile(
        std::string(NOTAVEL_SOURCE_DIR) + "/tests/musicxml/engraving/beams-without-stem.musicxml");
    ASSERT_TRUE(r.score) << r.error;
    const Score& sc = *r.score;
    std::vector<int> stems;
    for (int s = 1; s <= sc.Nstaves(); ++s) {
        const Stave& st = sc.staves[s];
        for (int k = 1; k <= st.Nobjec; ++k) {
            const ScoreObject& o = st.Objects[k];
            if (!o.isNote() || o.note.BeamBack || !o.note.BeamOn) continue;
            std::set<int> group, seen;
            for (int j = k; j >= 1 && j <= st.Nobjec && seen.insert(j).second; j = st.Objects[j].note.BeamOn)
                group.insert(st.Objects[j].note.Stem);
            stems.push_back(group.size() == 1 ? *group.begin() : -1);
        }
    }
    // d B A down, G F# G up, ... g f# e and d c B down: the note furthest from the middle line.
    EXPECT_EQ(stems, (std::vector<int>{1, 0, 1, 1, 0, 1, 1, 1}));
    EXPECT_EQ(CloseKnees(sc), 0);
}

// A bar of 4/4 (divisions 60) of the given notes, each "step octave duration type [ratio]",
// where a ratio a:n writes the time modification and "m" after it marks the tuplet in the file
// ("m+" its start, "m-" its stop, "h" hidden marks: notations with print-object="no"; "t+" and
// "t-" a two-note tremolo's first and second note instead).
std::string bar(const std::vector<std::string>& notes) {
    std::string body;
    for (const std::string& note : notes) {
        char step = 'C';
        int octave = 4, duration = 0;
        char type[16] = {}, ratio[16] = {}, mark[4] = {};
        std::sscanf(note.c_str(), "%c %d %d %15s %15s %3s", &step, &octave, &duration, type, ratio, mark);
        body += "<note><pitch><step>" + std::string(1, step) + "</step><octave>" + std::to_string(octave) +
                "</octave></pitch><duration>" + std::to_string(duration) +
                "</duration><voice>1</voice><type>" + type + "</type>";
        int a = 0, n = 0;
        if (std::sscanf(ratio, "%d:%d", &a, &n) == 2)
            body += "<time-modification><actual-notes>" + std::to_string(a) +
                    "</actual-notes><normal-notes>" + std::to_string(n) +
                    "</normal-notes></time-modification>";
        const std::string m = mark;
        if (!m.empty() && m[0] == 't') {
            body += std::string("<notations><ornaments><tremolo type=\"") + (m[1] == '+' ? "start" : "stop") +
                    "\">1</tremolo></ornaments></notations>";
        } else if (!m.empty()) {
            const bool hidden = m[0] == 'h';
            body += std::string("<notations") + (hidden ? " print-object=\"no\"" : "") + "><tuplet type=\"" +
                    (m[1] == '+' ? "start" : "stop") + "\"/></notations>";
        }
        body += "</note>";
    }
    return "<?xml version=\"1.0\"?><score-partwise version=\"4.0\"><part-list><score-part id=\"P1\">"
           "<part-name>A</part-name></score-part></part-list><part id=\"P1\"><measure number=\"1\">"
           "<attributes><divisions>60</divisions><time><beats>4</beats><beat-type>4</beat-type></time>"
           "<clef><sign>G</sign><line>2</line></clef></attributes>" +
           body + "</measure></part></score-partwise>";
}

TEST(MusicXmlEngraving, TupletsShowTheirNumbers) {
    struct Case {
        const char* what;
        std::vector<std::string> notes;
        std::vector<int> numbers; // shown, left to right
    };
    const std::vector<Case> cases = {
        {"given only by the time modification: a triplet of quavers, a quintuplet of semiquavers",
         {"C 5 20 eighth 3:2", "D 5 20 eighth 3:2", "E 5 20 eighth 3:2", "C 5 12 16th 5:4", "D 5 12 16th 5:4",
          "E 5 12 16th 5:4", "F 5 12 16th 5:4", "G 5 12 16th 5:4", "A 5 120 half"},
         {3, 5}},
        {"a crotchet and a quaver of a triplet, then three crotchets in the time of two",
         {"C 5 40 quarter 3:2", "D 5 20 eighth 3:2", "E 4 40 quarter 3:2", "F 4 40 quarter 3:2",
          "G 4 40 quarter 3:2", "A 4 60 quarter"},
         {3, 3}},
        {"marked in the file",
         {"C 5 20 eighth 3:2 m+", "D 5 20 eighth 3:2", "E 5 20 eighth 3:2 m-", "F 5 60 quarter",
          "G 5 120 half"},
         {3}},
        {"marked, but not printed",
         {"C 5 20 eighth 3:2 h+", "D 5 20 eighth 3:2", "E 5 20 eighth 3:2 h-", "F 5 60 quarter",
          "G 5 120 half"},
         {}},
        {"the chords of a two-note tremolo, each written at half its time",
         {"C 5 60 half 2:1 t+", "E 5 60 half 2:1 t-", "G 5 120 half"},
         {}},
        {"runs broken before they fill their time: by another ratio, by a plain note",
         {"C 5 20 eighth 3:2", "D 5 20 eighth 3:2", "C 5 12 16th 5:4", "D 5 12 16th 5:4", "E 5 12 16th 5:4",
          "F 5 12 16th 5:4", "G 5 12 16th 5:4", "E 4 20 eighth 3:2", "F 4 60 quarter", "A 4 60 quarter"},
         {5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        musicxml::ImportResult r = musicxml::ImportMusicXml(bar(c.notes));
        ASSERT_TRUE(r.score) << r.error;
        RecordingDialogs ui;
        musicxml::FinishImportedScore(r, true, ui, DefaultMetrics());
        const Stave& st = r.score->staves[1];
        std::vector<std::pair<int, int>> digits; // x, digit
        for (int k = 1; k <= st.Nobjec; ++k)
            if (IsTupletDigit(st.Objects[k]))
                digits.push_back({st.Objects[k].X, st.Objects[k].Glyph - glyph::kI0});
        std::sort(digits.begin(), digits.end());
        std::vector<int> numbers;
        for (const auto& [x, d] : digits) numbers.push_back(d);
        EXPECT_EQ(numbers, c.numbers);
    }
}

} // namespace
} // namespace nv::test
