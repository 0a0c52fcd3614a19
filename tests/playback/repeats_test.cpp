// Repeats and first- and second-time bars, unfolded and read back with midicsv; the repeat check.
#include <gtest/gtest.h>

#include <functional>

#include "model/strings.h"
#include "play.h"
#include "playback/repeats.h"
#include "support/score_builder.h"

namespace nv::test {
namespace {

using Keys = std::vector<int>;
using Ticks = std::vector<long>;

TEST(Repeats, PassagePlaysTwice) {
    // |: A G :| B
    ScoreBuilder b;
    b.system(1).clef(Treble).barline(2).note(-1).note(-2).barline(3).note(0).barline();
    auto score = b.build();
    auto played = Play(*score, WholePiece(*score));
    ASSERT_TRUE(played->ok);
    EXPECT_EQ(played->midi.keys(), (Keys{69, 67, 69, 67, 71}));
    EXPECT_EQ(played->midi.onsets(), (Ticks{0, 96, 192, 288, 384}));

    PerformInput once = WholePiece(*score);
    once.withRepeats = false;
    auto plain = Play(*score, once);
    ASSERT_TRUE(plain->ok);
    EXPECT_EQ(plain->midi.keys(), (Keys{69, 67, 71}));
}

TEST(Repeats, WithoutAStartRepeatFromTheBeginning) {
    // A B :| C
    ScoreBuilder b;
    b.system(1).clef(Treble).at(100).note(-1).note(-2).barline(3).note(0);
    auto score = b.build();
    auto played = Play(*score, WholePiece(*score));
    ASSERT_TRUE(played->ok);
    EXPECT_EQ(played->midi.keys(), (Keys{69, 67, 69, 67, 71}));
    EXPECT_EQ(played->midi.onsets(), (Ticks{0, 96, 192, 288, 384}));
}

TEST(Repeats, FirstAndSecondTimeBars) {
    // |: A |1 B :|2 C |  plays A B A C, also when every stave of the system draws the brackets.
    for (int staves : {1, 2}) {
        ScoreBuilder b;
        b.system(staves);
        for (int s = 1; s <= staves; ++s) {
            b.onStave(s).clef(Treble);
            if (s == 1) b.barline(2).note(-1).barline(); // 70, 100, 130
            b.at(140).volta(60, true);                   // the first-time bracket from 140
            if (s == 1) b.at(160).note(-2).barline(3);   // B at 160, repeat end at 190
            b.at(200).volta(60, false);                  // the second-time bracket from 200
            if (s == 1) b.at(220).note(0).barline();     // C at 220
        }
        auto score = b.build();
        auto played = Play(*score, WholePiece(*score));
        ASSERT_TRUE(played->ok);
        EXPECT_EQ(played->midi.keys(), (Keys{69, 67, 69, 71})) << staves << " staves";
        EXPECT_EQ(played->midi.onsets(), (Ticks{0, 96, 192, 288})) << staves << " staves";
    }
}

TEST(Repeats, ThirdEnding) {
    // |: A |1 B :|2 C :|3 D |  plays A B A C A D; without the third bracket the repeat end
    // closing the second-time bar has no start (and nothing to skip to).
    for (bool third : {true, false}) {
        ScoreBuilder b;
        b.system(1).clef(Treble).barline(2).note(-1).barline(); // A
        b.at(140).volta(40, true).at(150).note(-2).barline(3);  // 1: B :|
        b.at(190).volta(40, true).at(200).note(0).barline(3);   // 2: C :|
        if (third) b.at(240).volta(40, false);
        b.at(250).note(1).barline(); // D
        auto score = b.build();
        auto played = Play(*score, WholePiece(*score));
        ASSERT_EQ(played->ok, third);
        if (!third) {
            ASSERT_EQ(played->ui.entries().size(), 1u);
            EXPECT_EQ(played->ui.entries()[0].text,
                      Message(msg::RepeatEndWithoutStart, 1) + "\n\nPlayback aborted.\n");
            continue;
        }
        EXPECT_EQ(played->midi.keys(), (Keys{69, 67, 69, 71, 69, 72}));
        EXPECT_EQ(played->midi.onsets(), (Ticks{0, 96, 192, 288, 384, 480}));
    }
}

TEST(Repeats, FirstTimeBarWithoutASecondPlaysOnAfterItsRepeat) {
    // |: A |1 B :| C |: D :|  -- the check lets it through (a later repeat end follows); the
    // second pass skips the first-time bar to what follows its repeat end: A B A C D D.
    ScoreBuilder b;
    b.system(1).clef(Treble).barline(2).note(-1).barline(); // A
    b.at(140).volta(40, true).at(150).note(-2).barline(3);  // 1: B :|
    b.at(200).note(0).barline(2).note(1).barline(3);        // C |: D :|
    auto score = b.build();
    auto played = Play(*score, WholePiece(*score));
    ASSERT_TRUE(played->ok);
    EXPECT_EQ(played->midi.keys(), (Keys{69, 67, 69, 71, 72, 72}));
    EXPECT_EQ(played->midi.onsets(), (Ticks{0, 96, 192, 288, 384, 480}));
}

TEST(Repeats, RepeatInsideAFirstTimeBar) {
    // A repeat inside a first-time bar is played there and the bar goes on to its own repeat
    // end; a repeat starting with the second-time bar is played from its first pass. The same
    // with the brackets numbered ("1.", "2.") or not.
    struct Case {
        const char* bars;
        std::function<void(ScoreBuilder&, bool)> build;
        bool numbersNeeded;
        Keys keys;
    };
    auto bracket = [](ScoreBuilder& b, int x, int length, const char* number) {
        b.at(x).volta(length, true);
        if (number) b.text(number);
    };
    const Case cases[] = {
        {"A |1 B |: C :| D :|: |2 E :| F",
         [&](ScoreBuilder& b, bool numbered) {
             b.note(-1).barline(); // A at 70, | at 100
             bracket(b, 110, 150, numbered ? "1." : nullptr);
             b.at(120).note(-2).barline(2).note(0).barline(3).note(1).barline(4); // 120 .. 270
             bracket(b, 280, 40, numbered ? "2." : nullptr);
             b.at(290).note(2).barline(3).note(3).barline();
         },
         false,
         {69, 67, 71, 71, 72, 69, 74, 74, 76}},
        {"|: A |1 |: B :| C :|2 D",
         [&](ScoreBuilder& b, bool numbered) {
             b.barline(2).note(-1).barline(); // 70, 100, 130
             bracket(b, 140, 130, numbered ? "1." : nullptr);
             b.at(150).barline(2).note(-2).barline(3).note(0).barline(3); // 150 .. 270
             bracket(b, 280, 40, numbered ? "2." : nullptr);
             b.at(290).note(1).barline();
         },
         false,
         {69, 67, 67, 71, 69, 72}},
        // Played on two passes, the first-time bar repeats its inner repeat on each.
        {"|: A |1,2 |: B :| C :|3 D",
         [&](ScoreBuilder& b, bool) {
             b.barline(2).note(-1).barline();
             bracket(b, 140, 120, "1,2.");
             b.at(150).barline(2).note(-2).barline(3).note(0).barline(3); // 150 .. 270
             bracket(b, 280, 40, "3.");
             b.at(290).note(1).barline();
         },
         true,
         {69, 67, 67, 71, 69, 67, 67, 71, 69, 72}},
    };
    for (const Case& c : cases)
        for (bool numbered : {false, true}) {
            if (c.numbersNeeded && !numbered) continue;
            SCOPED_TRACE(std::string(c.bars) + (numbered ? ", numbered" : ""));
            ScoreBuilder b;
            b.system(1).clef(Treble);
            c.build(b, numbered);
            auto score = b.build();
            auto played = Play(*score, WholePiece(*score));
            ASSERT_TRUE(played->ok) << (played->ui.entries().empty() ? "" : played->ui.entries()[0].text);
            EXPECT_EQ(played->midi.keys(), c.keys);
            Ticks evenly;
            for (size_t k = 0; k < c.keys.size(); ++k) evenly.push_back(96 * static_cast<long>(k));
            EXPECT_EQ(played->midi.onsets(), evenly);
        }
}

TEST(Repeats, RepeatInsideAFirstTimeBarHasItsStartAndEndOnly) {
    // Within such a repeat another start, a repeat-both sign or a bracket would leave the walk
    // guessing which repeat a later end closes: the check refuses them.
    struct Case {
        const char* bars;
        std::function<void(ScoreBuilder&)> build;
        int message;
    };
    const Case cases[] = {
        {"|1 |: A |: B :| C :|",
         [](ScoreBuilder& b) {
             b.volta(300).barline(2).note(0).barline(2).note(1).barline(3).note(2).barline(3);
         },
         msg::ConsecutiveRepeatStarts},
        {"|1 |: A :|: B :| C :|",
         [](ScoreBuilder& b) {
             b.volta(300).barline(2).note(0).barline(4).note(1).barline(3).note(2).barline(3);
         },
         msg::FirstTimeThenRepeatStart},
        {"|1 |: A |2 B :|",
         [](ScoreBuilder& b) { b.volta(40).barline(2).note(0).volta(40).note(1).barline(3); },
         msg::FirstSecondNotSeparated},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bars);
        ScoreBuilder b;
        b.system(1).clef(Treble);
        c.build(b);
        auto score = b.build();
        try {
            CheckRepeatStructure(*score);
            ADD_FAILURE() << "expected Ebadrepeats";
        } catch (const Ebadrepeats& e) {
            EXPECT_EQ(e.message, c.message);
        }
    }
}

TEST(Repeats, RepeatBothSign) {
    // |: A :|: B :|  plays A A B B.
    ScoreBuilder b;
    b.system(1).clef(Treble).barline(2).note(-1).barline(4).note(-2).barline(3);
    auto score = b.build();
    auto played = Play(*score, WholePiece(*score));
    ASSERT_TRUE(played->ok);
    EXPECT_EQ(played->midi.keys(), (Keys{69, 69, 67, 67}));
    EXPECT_EQ(played->midi.onsets(), (Ticks{0, 96, 192, 288}));
}

TEST(Repeats, BadStructureIsRefusedAndWritesNothing) {
    struct Case {
        std::vector<int> barlines; // styles, a note before each
        bool brackets;             // a first-time bracket before every note
        int message;
    };
    const Case cases[] = {
        {{2, 2, 3}, false, msg::ConsecutiveRepeatStarts},
        {{3, 3}, false, msg::RepeatEndWithoutStart},
        {{0, 0}, true, msg::FirstSecondNotSeparated},
    };
    for (const Case& c : cases) {
        ScoreBuilder b;
        b.system(1).clef(Treble);
        for (int style : c.barlines) {
            if (c.brackets) b.volta(20);
            b.note(0).barline(style);
        }
        b.system(1).clef(Treble).note(0); // the error names the first stave of its system
        auto score = b.build();
        auto played = Play(*score, WholePiece(*score));
        EXPECT_FALSE(played->ok);
        EXPECT_FALSE(FileExists(played->file));
        std::string text = Message(c.message, 1) + "\n\nPlayback aborted.\n";
        ASSERT_EQ(played->ui.entries().size(), 1u);
        EXPECT_EQ(played->ui.entries()[0].text, text);
        EXPECT_EQ(played->ui.entries()[0].kind, MsgKind::Error);
    }
    EXPECT_EQ(Message(msg::ConsecutiveRepeatStarts, 1), "Consecutive repeat start bars found in stave 1.");
}

TEST(Repeats, CheckNamesTheSystemAndCatchesAMissingSecondTimeBar) {
    // |: A |1 B :| C  -- the second pass would skip the rest of the piece.
    ScoreBuilder b;
    b.system(1).clef(Treble).note(0);
    b.system(1).clef(Treble).barline(2).note(0).volta(20).note(1).barline(3).note(2);
    auto score = b.build();
    try {
        CheckRepeatStructure(*score);
        FAIL() << "expected Ebadrepeats";
    } catch (const Ebadrepeats& e) {
        EXPECT_EQ(e.message, msg::FinalFirstTimeBar);
        EXPECT_EQ(e.stave, 2);
        EXPECT_STREQ(e.what(), "Incorrect repeat structure");
    }
}

TEST(Repeats, WalkRepeatsFromAfterAnEarlierRepeatEnd) {
    // A :| B C :| as the walk sees it (the structure check refuses this score, so the walk is
    // fed directly): the second repeat end repeats from after the first, giving A A B C B C.
    std::vector<PerformanceItem> items;
    auto note = [&](int key, int midi, double start) {
        PerformanceItem it;
        it.Key = key;
        it.MidiNote = static_cast<int16_t>(midi);
        it.Start = start;
        it.OwnLength = it.TiedLength = 1;
        it.Sounding = 0.5;
        it.Downbeat = true;
        items.push_back(it);
    };
    auto end = [&](int key, double start) {
        PerformanceItem it;
        it.Key = key;
        it.Start = start;
        it.Silent = it.IsMarker = it.IsRepeatEnd = true;
        items.push_back(it);
    };
    note(1, 60, 0);
    end(2, 1);
    note(3, 62, 1);
    note(4, 64, 2);
    end(5, 3);
    TrackSetup tracks;
    tracks.count = 2;
    tracks.table = {0, 2, 2};
    std::vector<MidiEvent> events;
    WalkPerformance(items, {}, tracks, true, 100, false, 0, events);
    SortMidiEvents(events, false);
    std::vector<std::pair<int, int64_t>> ons;
    for (const MidiEvent& e : events)
        if (e.Kind == NoteOn) ons.emplace_back(e.Data1, e.Tick);
    EXPECT_EQ(ons, (std::vector<std::pair<int, int64_t>>{
                       {60, 0}, {60, 96}, {62, 192}, {64, 288}, {62, 384}, {64, 480}}));
}

} // namespace
} // namespace nv::test
