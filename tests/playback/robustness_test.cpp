// Scores with arbitrary bytes in every object: the performance neither crashes nor hangs, and
// what it writes is a file midicsv reads without complaint.
#include <gtest/gtest.h>

#include <random>

#include "play.h"
#include "support/score_builder.h"

namespace nv::test {
namespace {

// Builds one to three systems of one to three staves each, numbered from 1 to Nstaves, so a score
// has one to nine staves; each stave gets a clef code from 0 to 6 and up to 60 objects.
std::unique_ptr<Score> randomScore(std::mt19937& rng) {
    // Returns an int drawn uniformly from the closed range lo to hi, both ends included, using the
    // caller's generator, so one seed fixes every score in a run.
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    ScoreBuilder b;
    int systems = pick(1, 3), staves = pick(1, 3);
    for (int n = 0; n < systems; ++n) b.system(staves);
    for (int s = 1; s <= b.score().Nstaves(); ++s) {
        b.onStave(s).clef(pick(0, 6));
        int count = pick(0, 60);
        for (int k = 0; k < count; ++k) {
            ScoreObject o = EmptyObject();
            // Mostly the types playback reads, with any bytes at all in them.
            static const ObjectType types[] = {
                ObjectType::Note,   ObjectType::Note,    ObjectType::Note, ObjectType::Barline,
                ObjectType::Keysig, ObjectType::Timesig, ObjectType::Clef, ObjectType::Accidental,
                ObjectType::Line,   ObjectType::Tilde};
            // Note fills three of the ten entries, so about three objects in ten are notes.
            o.Type = types[pick(0, 9)];
            // X runs from -50 to 1100, so positions left of zero occur too; Y lands within 60
            // units above or below the stave's Ycoord.
            o.X = static_cast<int16_t>(pick(-50, 1100));
            o.Y = static_cast<int16_t>(b.score().staves[s].Ycoord + pick(-60, 60));
            // One draw in four picks glyph 137 or 146 (137 plus 0 or 9); the other three take any
            // byte.
            o.Glyph = static_cast<uint8_t>(pick(0, 3) == 0 ? 137 + pick(0, 1) * 9 : pick(0, 255));
            // All of Data is random first; for most notes the fields set below replace some of
            // those bytes.
            for (uint8_t& byte : o.Data) byte = static_cast<uint8_t>(pick(0, 255));
            // pick(0, 2) is non-zero two times in three, so about two notes in three get these
            // values.
            if (o.Type == ObjectType::Note && pick(0, 2)) {
                // Sensible durations more often, so that something plays.
                o.note.Duration = static_cast<uint8_t>(pick(0, 7));
                o.note.Stem = static_cast<uint8_t>(pick(0, 3));
                // Size and Head are each zero half the time and any byte otherwise, and Rest is
                // set one time in five.
                o.note.Size = static_cast<uint8_t>(pick(0, 1) ? 0 : pick(0, 255));
                o.note.Head = static_cast<uint8_t>(pick(0, 1) ? 0 : pick(0, 255));
                o.note.Rest = static_cast<uint8_t>(pick(0, 4) == 0);
            }
            b.object(o);
        }
    }
    return b.build();
}

TEST(PerformRobustness, ArbitraryObjectsNeitherCrashNorCorruptTheFile) {
    // A fixed seed builds the same 150 scores on every run, so the round number in a failure
    // message reproduces it.
    std::mt19937 rng(20240611);
    int played = 0;
    for (int round = 0; round < 150; ++round) {
        auto score = randomScore(rng);
        PerformInput in = WholePiece(*score);
        // Proximity 0 to 40, grace notes and bar alignment each on or off, and temperament 0 to 5
        // vary with the score.
        in.proximity = static_cast<int>(rng() % 41);
        in.withGrace = rng() % 2;
        in.alignToBar = rng() % 2;
        in.quiet = true;
        PerformSettings settings;
        settings.temperament = static_cast<int>(rng() % 6);
        auto p = Play(*score, in, settings);
        // A score Play declines (ok false) is skipped and not counted; for such a score the test
        // only requires that the call returns.
        if (!p->ok) continue;
        ++played;
        EXPECT_EQ(p->midi.exitCode, 0) << "round " << round;
        EXPECT_EQ(p->midi.errors, "") << "round " << round;
        // Every column's Time must be at least zero, and Key must not decrease from one column to
        // the next.
        for (const TimeColumn& c : p->perf.columns) EXPECT_GE(c.Time, 0) << "round " << round;
        for (size_t i = 1; i < p->perf.columns.size(); ++i)
            EXPECT_LE(p->perf.columns[i - 1].Key, p->perf.columns[i].Key) << "round " << round;
    }
    // At least 31 of the 150 rounds must reach a performance.
    EXPECT_GT(played, 30) << "enough of the random scores made a performance to mean something";
}

} // namespace
} // namespace nv::test
