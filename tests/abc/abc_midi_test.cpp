// Every fixture, exported and played by abc2midi, sounds the notes the score notates.
#include <gtest/gtest.h>

#include "abc/abc_export.h"
#include "abc_fixtures.h"
#include "abc_oracle.h"

namespace nv::test {
namespace {

class AbcThroughAbc2Midi : public testing::TestWithParam<AbcFixture> {};

TEST_P(AbcThroughAbc2Midi, ReadWithoutWarningsAndSoundsAsNotated) {
    if (!OracleToolsPresent()) GTEST_SKIP() << "abc2midi or midicsv is missing (scripts/setup installs them)";
    const AbcFixture& fixture = GetParam();
    std::unique_ptr<Score> score = fixture.build();
    std::string text = abc::ExportAbc(*score, TestOptions(*score, &fixture));
    // abc2midi carries a bar's accidentals into every octave; the standard, which it follows on
    // request, keeps them to their own. The text must sound right either way.
    for (std::string reading : {"", "%%propagate-accidentals octave"}) {
        SCOPED_TRACE(reading.empty() ? "accidentals in every octave" : reading);
        Abc2MidiResult played = PlayWithAbc2Midi(text, reading);
        ASSERT_TRUE(played.ran) << text;
        EXPECT_EQ(played.diagnostics, "") << text;
        // Grace notes are heard here only, against a plain single-voice reading of the score.
        if (score->staves.NumberOfSystems() == score->Nstaves()) {
            EXPECT_EQ(CompareNotes(ReferencePerformance(*score), played.notes), "") << text;
        }
        // Our own playback leaves grace notes out; so does abc2midi when asked to.
        std::string messages;
        std::vector<SoundingNote> ours = PlaybackNotes(*score, messages);
        EXPECT_EQ(messages, "");
        EXPECT_EQ(CompareNotes(ours, PlayWithAbc2Midi(text, reading, "-NGRA").notes), "") << text;
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, AbcThroughAbc2Midi, testing::ValuesIn(AbcFixtures()),
                         [](const testing::TestParamInfo<AbcFixture>& info) { return info.param.name; });

} // namespace
} // namespace nv::test
