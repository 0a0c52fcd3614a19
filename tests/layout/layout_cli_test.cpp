// nvl neaten and nvl paginate end to end: files in, files out, and what the music sounds like
// read back through midicsv.
#include <gtest/gtest.h>

#include <filesystem>

#include "files/load.h"
#include "files/save.h"
#include "midi_csv.h"
#include "model/user_dialogs.h"
#include "run_nvl.h"
#include "support/score_builder.h"

namespace nv {
namespace {

// Wraps a path in single quotes, so a sample name with spaces stays one argument on the command
// line RunNvl runs.
std::string q(const std::string& s) {
    return "'" + s + "'";
}

// For each .nvl sample, neatens every system, renders the original and the neatened file to MIDI
// and reads both back. Their notes must match one by one in key, on and off time, track and
// velocity. Neatening may move objects but must not change what plays.
TEST(NeatenCommand, NeateningNeverChangesWhatASampleScoreSounds) {
    const std::string dir = test::TempDir("neaten-samples");
    const std::filesystem::path samples = std::filesystem::path(NOTAVEL_SOURCE_DIR) / "resources" / "samples";
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(samples)) {
        if (entry.path().extension() != ".nvl") continue;
        const std::string in = entry.path().string();
        const std::string name = entry.path().stem().string();
        const std::string out = dir + "/" + name + ".nvl";
        test::NvlResult r = test::RunNvl("neaten " + q(in) + " -o " + q(out) + " --all");
        ASSERT_EQ(r.exitCode, 0) << name << ": " << r.err;
        for (const char* what : {"before", "after"}) {
            // The original file for "before" and the neatened one for "after", so both are
            // rendered the same way.
            const std::string src = std::string(what) == std::string("before") ? in : out;
            r = test::RunNvl("midi " + q(src) + " -o " + q(dir + "/" + name + "-" + what + ".mid"));
            ASSERT_EQ(r.exitCode, 0) << name << " " << what << ": " << r.err;
        }
        test::MidiCsv before = test::ReadMidi(dir + "/" + name + "-before.mid");
        test::MidiCsv after = test::ReadMidi(dir + "/" + name + "-after.mid");
        ASSERT_EQ(before.exitCode, 0) << before.errors;
        ASSERT_EQ(after.exitCode, 0) << after.errors;
        const auto a = before.notes(), b = after.notes();
        // An empty note list would make the comparison below pass with nothing compared, so each
        // sample must sound.
        ASSERT_FALSE(a.empty()) << name;
        ASSERT_EQ(a.size(), b.size()) << name;
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].key, b[i].key) << name << " note " << i;
            EXPECT_EQ(a[i].on, b[i].on) << name << " note " << i;
            EXPECT_EQ(a[i].off, b[i].off) << name << " note " << i;
            EXPECT_EQ(a[i].track, b[i].track) << name << " note " << i;
            EXPECT_EQ(a[i].velocity, b[i].velocity) << name << " note " << i;
        }
        ++checked;
    }
    // Fails if the samples directory is empty or moved and no sample was checked.
    EXPECT_GE(checked, 3);
}

// Two identical systems of three crowded notes. Neatening only system 2 with factor 1 must leave
// system 1 as it was and spread system 2's notes evenly, more than 100 apart. A system past the
// two exits 1. The --factor 2 case and --all given with --system are rejected with exit 2.
TEST(NeatenCommand, OneSystemOrARefusal) {
    const std::string dir = test::TempDir("neaten-cli");
    test::ScoreBuilder b;
    b.system(1).at(30).clef(0).at(60).note(0).at(70).note(1).at(80).note(2).at(500).barline();
    b.system(1).at(30).clef(0).at(60).note(0).at(70).note(1).at(80).note(2).at(500).barline();
    auto score = b.build();
    RecordingDialogs ui;
    ASSERT_TRUE(SaveScore(dir + "/in.nvl", *score, ui));

    test::NvlResult r =
        test::RunNvl("neaten " + dir + "/in.nvl -o " + dir + "/out.nvl --system 2 --factor 1");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    Score out;
    ASSERT_TRUE(LoadScore(dir + "/out.nvl", out, ui));
    // Slot 3 is the note typed at 70, after the clef and the note at 60.
    EXPECT_EQ(out.staves[1].Objects[3].X, 70); // system 1 untouched
    const Stave& st = out.staves[2];
    // Equal gaps within 2, e.g. notes at 300, 410 and 521 pass.
    EXPECT_NEAR(st.Objects[3].X - st.Objects[2].X, st.Objects[4].X - st.Objects[3].X, 2);
    EXPECT_GT(st.Objects[3].X - st.Objects[2].X, 100);

    EXPECT_EQ(test::RunNvl("neaten " + dir + "/in.nvl -o " + dir + "/x.nvl --system 3").exitCode, 1);
    EXPECT_EQ(test::RunNvl("neaten " + dir + "/in.nvl -o " + dir + "/x.nvl --factor 2").exitCode, 2);
    EXPECT_EQ(test::RunNvl("neaten " + dir + "/in.nvl -o " + dir + "/x.nvl --all --system 1").exitCode, 2);
    // The whole score but the last system, of a one-system score: nothing to neaten.
    test::ScoreBuilder one;
    one.system(1).at(60).note(0);
    auto single = one.build();
    ASSERT_TRUE(SaveScore(dir + "/one.nvl", *single, ui));
    // With a single system, --all-but-last leaves nothing to neaten. The command must exit 1,
    // report that, and write no output file.
    r = test::RunNvl("neaten " + dir + "/one.nvl -o " + dir + "/x.nvl --all-but-last");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("No notes to neaten on these staves!"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir + "/x.nvl"));
}

// A two-stave system typed with the narrowest advances: heads, accidentals and dots touching in
// the first third of the stave. Neatened with right justify it fills the stave, time spaced.
std::unique_ptr<Score> crampedSystem() {
    test::ScoreBuilder b;
    b.system(2).step(9).at(24).clef(0).at(40).key(2).at(56).time(3, 4);
    b.at(70).note(-1, 3).at(79).accidentalAt(0, -1).note(0, 4).at(88).note(1, 4).at(97).note(2, 2, 3, 1);
    b.at(110).barline();
    b.at(118)
        .accidentalAt(3, 0)
        .note(3, 4)
        .at(126)
        .note(2, 4)
        .at(134)
        .chord({-1, 1, 2}, 3, 0)
        .at(142)
        .note(0, 3);
    b.at(152).barline();
    b.at(160).note(-2, 2, 3, 1).at(175).barline(5);
    b.onStave(2).step(9).at(24).clef(1).at(40).key(2).at(56).time(3, 4);
    b.at(70).note(-4, 2, 3, 1).at(118).note(-2, 3).at(126).accidentalAt(0, 1).note(0, 3).at(134).note(-1, 3);
    b.at(160).rest(2).at(168).note(-4, 3);
    return b.build();
}

// After neatening and justifying, each stave is walked in object order. An accidental's ink must
// clear the head or dots before it and the next note's head. Each new head must clear the previous
// one. Stave 1, which ends on a barline, must reach its right end.
TEST(NeatenCommand, ACrampedSystemComesOutTimeSpacedWithoutCollisions) {
    const std::string dir = test::TempDir("neaten-cramped");
    auto score = crampedSystem();
    RecordingDialogs ui;
    ASSERT_TRUE(SaveScore(dir + "/cramped.nvl", *score, ui));
    test::NvlResult r =
        test::RunNvl("neaten " + dir + "/cramped.nvl -o " + dir + "/neatened.nvl --system 1 --justify");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    Score out;
    ASSERT_TRUE(LoadScore(dir + "/neatened.nvl", out, ui));
    for (int s : {1, 2}) {
        const Stave& st = out.staves[s];
        // Sentinels far left, so the first head or accidental has nothing to clear.
        int previousHead = -1000, previousRight = -1000;
        for (int k = 1; k <= st.Nobjec; ++k) {
            const ScoreObject& o = st.Objects[k];
            if (o.Type == ObjectType::Accidental) {
                // Its ink (drawn 3 left of X, 10 wide) clear of the head before and the head after.
                EXPECT_GT(o.X - 8, previousRight) << "stave " << s << " slot " << k;
                // The first Note after the accidental is taken as the one it belongs to.
                int next = 0;
                for (int j = k + 1; j <= st.Nobjec && !next; ++j)
                    if (st.Objects[j].Type == ObjectType::Note) next = st.Objects[j].X;
                // A head's ink starts 5 left of its X, the same half-width used for previousRight
                // below.
                EXPECT_LE(o.X + 2, next - 5) << "stave " << s << " slot " << k;
            }
            // Chord notes share one X, so a note at the previous head's X counts as the same head
            // and is not checked against itself.
            if (o.Type != ObjectType::Note || o.X == previousHead) continue;
            // Heads of successive notes never touch, dots included.
            EXPECT_GT(o.X - 5, previousRight) << "stave " << s << " slot " << k;
            previousHead = o.X;
            // Right edge of the head, plus 9 if dotted. For example, a dotted note at 200 reaches
            // 214, so the next head's X must exceed 219.
            previousRight = o.X + 5 + (o.note.Dots ? 9 : 0);
        }
        if (s == 1) {
            // Only stave 1 is checked here, because stave 2 has no final barline and ends on a
            // note.
            EXPECT_NEAR(st.Objects[st.Nobjec].X, st.RightX, 12); // the stave is filled
        }
    }
}

// Twelve one-rest systems on one long page. After inserting a stave at position 0 there are 13
// staves. The new one is empty and sits at the page top. The systems are spread over at least two
// pages, each stave ending at or above 1280. Position 99 is rejected with exit 2.
TEST(PaginateCommand, InsertsAStaveAndPutsSystemsOnPages) {
    const std::string dir = test::TempDir("paginate-cli");
    test::ScoreBuilder b;
    for (int i = 0; i < 12; ++i) b.system(1).at(100).rest();
    auto score = b.build(); // one long strip page: 54 .. 1374
    RecordingDialogs ui;
    ASSERT_TRUE(SaveScore(dir + "/in.nvl", *score, ui));
    test::NvlResult r = test::RunNvl("paginate " + dir + "/in.nvl -o " + dir + "/out.nvl --insert-stave 0");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    Score out;
    ASSERT_TRUE(LoadScore(dir + "/out.nvl", out, ui));
    ASSERT_EQ(out.Nstaves(), 13);
    EXPECT_EQ(out.staves[1].Nobjec, 0);
    // The inserted stave takes the top position 54 that the first system had.
    EXPECT_EQ(out.staves[1].Ycoord, 54);
    EXPECT_GE(out.staves.NumberOfPages(), 2);
    for (int s = 1; s <= 13; ++s) EXPECT_LE(out.staves[s].MaxY, 1280) << s;
    EXPECT_EQ(test::RunNvl("paginate " + dir + "/in.nvl -o " + dir + "/x.nvl --insert-stave 99").exitCode, 2);
}

} // namespace
} // namespace nv
