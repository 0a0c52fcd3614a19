// Beaming, stems and tuplets: beams from the keys and the popup, flat beams, unbeaming, beams
// across staves, tremolo beams, reversed and optimised stems, triplets and inserted tuplets,
// and the tuplet mark and its post-load command.
#include <gtest/gtest.h>

#include <fstream>

#include "editcore/commands/beaming.h"
#include "files/save.h"
#include "key_script.h"
#include "model/score.h"
#include "model/strings.h"
#include "support/score_builder.h"

namespace nv::test {
namespace {

using editcore::Act;
using editcore::EditMode;

// A Harness is reused inside a test: loops that open several scores clear the dialog, undo and
// message records themselves before each open.
struct Beaming : ::testing::Test {
    Harness h;
    // Level and unlock options are set before the score is handed over and opened. An ASSERT
    // failing here ends only this helper, not the calling test.
    void open(std::unique_ptr<Score> score, int level = 3) {
        h.options.userLevel = level;
        h.options.objectsUnlocked = true;
        h.documents.toLoad = std::move(score);
        ASSERT_TRUE(h.open());
    }
    Stave& stave(int s = 1) { return h->score()->staves[s]; }
    // Staves and object slots are numbered from 1; slots run from 1 to Nobjec.
    ScoreObject& obj(int slot, int s = 1) { return stave(s).Objects[slot]; }
    // Moving the pointer to an object's coordinates must give it the focus; the checks make sure
    // later commands act on the object the test intends.
    void focusOn(int slot, int s = 1) {
        h.move(obj(slot, s).X, obj(slot, s).Y);
        ASSERT_EQ(h.state().FocusStave, s);
        ASSERT_EQ(h.state().FocusIndex, slot);
    }
    // Shift + click on each object in turn: Selecting mode with those objects.
    void select(std::initializer_list<std::pair<int, int>> objects) {
        for (auto [s, k] : objects) {
            int x = obj(k, s).X;
            int y = obj(k, s).Y;
            h.move(x, y);
            h.release(x, y, editcore::Button::Left, Shift());
        }
        ASSERT_EQ(h.state().Mode, EditMode::Selecting);
        ASSERT_EQ(h->selection().size(), objects.size());
    }
    // Counts the objects of type t on stave s; find returns the first such slot, or 0 when there
    // is none.
    int count(ObjectType t, int s = 1) {
        int n = 0;
        for (int k = 1; k <= stave(s).Nobjec; ++k) n += obj(k, s).Type == t;
        return n;
    }
    int find(ObjectType t, int s = 1) {
        for (int k = 1; k <= stave(s).Nobjec; ++k)
            if (obj(k, s).Type == t) return k;
        return 0;
    }
};

// Builds one system of the given number of staves and lets add fill it.
std::unique_ptr<Score> build(const std::function<void(ScoreBuilder&)>& add, int staves = 1) {
    ScoreBuilder b;
    b.system(staves);
    add(b);
    return b.build();
}

TEST_F(Beaming, QuaversFromTheKeysFlatBeamUnbeamAndBackspace) {
    h.options.objectsUnlocked = true;
    open(LetterScore());
    Keys(h, {"4", "I", "5", "c", "Space", "d", "BS", "Space", "e", "BS", "Space"});
    // The key script leaves three notes chained by beam links: each BeamOn names the next slot and
    // each BeamBack names the previous one.
    ASSERT_EQ(stave().Nobjec, 3);
    EXPECT_EQ(obj(1).note.BeamOn, 2);
    EXPECT_EQ(obj(2).note.BeamBack, 1);
    EXPECT_EQ(obj(2).note.BeamOn, 3);
    EXPECT_EQ(obj(3).note.BeamBack, 2);

    // Flat beam on the last note flags the whole group, and again clears it.
    focusOn(3);
    // Each flat-beam toggle is expected to add exactly one undo snapshot.
    size_t snapshots = h.undo.snapshots.size();
    h->Execute(Act::FlatBeam);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(obj(k).note.Flat, 1) << k;
    EXPECT_EQ(h.undo.snapshots.size(), snapshots + 1);
    h->Execute(Act::FlatBeam);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(obj(k).note.Flat, 0) << k;

    // Unbeaming the middle note splits the group into {1} and {2, 3}.
    focusOn(2);
    // Only the link between slots 1 and 2 is cut; the pair 2 and 3 stays beamed.
    h->Execute(Act::Unbeam);
    EXPECT_EQ(obj(1).note.BeamOn, 0);
    EXPECT_EQ(obj(2).note.BeamBack, 0);
    EXPECT_EQ(obj(2).note.BeamOn, 3);
    EXPECT_EQ(obj(3).note.BeamBack, 2);

    // Backspace on the focus note beams it back again.
    Keys(h, {"BS"});
    EXPECT_EQ(obj(1).note.BeamOn, 2);
    EXPECT_EQ(obj(2).note.BeamBack, 1);
}

TEST_F(Beaming, BeamToPreviousFindsThePartnerOrRefuses) {
    struct Case {
        const char* name;
        std::function<void(ScoreBuilder&)> notes;
        int target;
        // A partner of 0 marks a case that must be refused with the warning.
        int partner; // 0: refused with the warning
    } cases[] = {
        {"first quaver of the stave", [](ScoreBuilder& b) { b.note(1, 4); }, 1, 0},
        {"only a crotchet before it", [](ScoreBuilder& b) { b.note(1, 3).note(2, 4); }, 2, 0},
        {"a quaver of the other voice", [](ScoreBuilder& b) { b.note(1, 4, 0).note(2, 4, 1); }, 2, 0},
        {"a small quaver before a normal one",
         [](ScoreBuilder& b) {
             b.note(1, 4);
             // Size 1 makes the first quaver small, and the beam is refused because the two notes
             // differ in size.
             b.lastObject().note.Size = 1;
             b.note(2, 4);
         },
         2, 0},
        {"a quaver before it", [](ScoreBuilder& b) { b.note(1, 4).note(2, 4); }, 2, 1},
        {"the voice's quaver past the other voice",
         [](ScoreBuilder& b) { b.note(-3, 4, 0).note(4, 4, 1).note(-2, 4, 0); }, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The harness records are cleared between cases, so each refusal is judged by its own
        // snapshots and messages.
        h.dialogs.tuplets.clear();
        h.undo.snapshots.clear();
        h.ui.clear();
        open(build(c.notes));
        focusOn(c.target);
        h->Execute(Act::BeamToPrevious);
        bool warned = h.sawText(std::string(MessageText(msg::BeamNoPrevious)));
        if (c.partner) {
            EXPECT_FALSE(warned);
            EXPECT_EQ(obj(c.target).note.BeamBack, c.partner);
            EXPECT_EQ(obj(c.partner).note.BeamOn, c.target);
        } else {
            EXPECT_TRUE(warned);
            EXPECT_EQ(obj(c.target).note.BeamBack, 0);
            // A refusal must leave no undo snapshot and must not mark the score as modified.
            EXPECT_TRUE(h.undo.snapshots.empty()) << "a refusal changes nothing";
            EXPECT_FALSE(h.state().Modified);
        }
    }
}

TEST_F(Beaming, ReverseStemAndOptimiseStems) {
    // The notes stand at x 40, 70 and two at 100, as the checks below read them.
    open(build([](ScoreBuilder& b) {
        b.note(-2, 3, 0).note(3, 3, 0).at(100).note(5, 3, 0).at(100).note(-4, 3, 1);
    }));
    focusOn(1);
    h->Execute(Act::ReverseStem);
    EXPECT_EQ(obj(1).note.Stem, 1);

    // Two parts at x 100: the question, and No leaves the stave alone.
    size_t snapshots = h.undo.snapshots.size();
    // No must leave the snapshot count unchanged; Yes then adds exactly one.
    h.ui.script({Answer::No});
    h->Execute(Act::OptimiseStems);
    EXPECT_TRUE(h.sawText(std::string(MessageText(msg::OptimiseTwoParts))));
    EXPECT_EQ(h.undo.snapshots.size(), snapshots);
    h.ui.script({Answer::Yes});
    h->Execute(Act::OptimiseStems);
    EXPECT_EQ(h.undo.snapshots.size(), snapshots + 1);
    for (int k = 1; k <= stave().Nobjec; ++k) {
        const ScoreObject& o = obj(k);
        if (o.X == 40) EXPECT_EQ(o.note.Stem, 0) << "below the centre line: up";
        if (o.X == 70) EXPECT_EQ(o.note.Stem, 1) << "above: down";
        // Pitch 5 is further from the centre line than -4, so both notes at x 100 get a downward
        // stem.
        if (o.X == 100) EXPECT_EQ(o.note.Stem, 1) << "5 and -4: the higher is further";
    }
}

// The two notes are 40 units apart, on different staves, and slot 1 on each stave.
TEST_F(Beaming, CrossStaveBeamsJoinNotesApartAndToggle) {
    open(build([](ScoreBuilder& b) { b.at(100).note(0, 4).onStave(2).at(140).note(0, 4).at(300).note(0, 4); },
               2));
    select({{1, 1}, {2, 1}});
    EXPECT_TRUE(h->Snapshot()[Act::CrossStaveBeam].enabled);
    h->Execute(Act::CrossStaveBeam);
    // The links name the partner's slot, and the Down and Up flags say which stave it lies on.
    EXPECT_EQ(obj(1, 1).note.BeamOn, 1);
    EXPECT_EQ(obj(1, 1).note.BeamOnDown, 1);
    EXPECT_EQ(obj(1, 2).note.BeamBack, 1);
    EXPECT_EQ(obj(1, 2).note.BeamBackUp, 1);
    // The undo snapshot keeps both staves, because both were changed.
    EXPECT_EQ(h.undo.snapshots.back(), (std::pair{1, 2})) << "both staves kept for undo";
    EXPECT_EQ(h.state().Mode, EditMode::Music);
    // The same pair again removes the link.
    select({{1, 1}, {2, 1}});
    h->Execute(Act::CrossStaveBeam);
    EXPECT_EQ(obj(1, 1).note.BeamOn, 0);
    EXPECT_EQ(obj(1, 2).note.BeamBack, 0);
    EXPECT_EQ(obj(1, 2).note.BeamBackUp, 0);

    // Within 10 units of each other the notes are not joined.
    obj(1, 2).X = 105;
    select({{1, 1}, {2, 1}});
    EXPECT_FALSE(h->Snapshot()[Act::CrossStaveBeam].enabled);
}

TEST_F(Beaming, TremoloBeamDissolvesGroupsAndLinksThePair) {
    // Slots 1 to 3 are a beamed group; slot 4 is a note at 200 that already has a tremolo count of
    // 1.
    open(build([](ScoreBuilder& b) { b.note(0, 4).note(1, 4).note(2, 4).beam(3).at(200).note(3, 2); }));
    obj(4).note.Tremulobars = 1;
    select({{1, 3}, {1, 4}});
    h.dialogs.tremolos = {3};
    h->Execute(Act::TremoloBeam);
    // The dialog is first shown the note's current count, 1, and its answer, 3, replaces it.
    ASSERT_EQ(h.dialogs.tremoloPresets, (std::vector<int>{1}));
    EXPECT_EQ(obj(2).note.BeamOn, 0) << "the old group is dissolved";
    EXPECT_EQ(obj(1).note.BeamOn, 0);
    EXPECT_EQ(obj(3).note.BeamOn, 4);
    EXPECT_EQ(obj(4).note.BeamBack, 3);
    EXPECT_EQ(obj(4).note.Tremulobars, 3);
    EXPECT_EQ(obj(4).note.BeamStemA, 1);
}

// The first three notes are beamed quavers; the last three are unbeamed notes starting at x 300.
TEST_F(Beaming, TripletsOfBeamedQuaversGetANumberAndOthersABracket) {
    open(build([](ScoreBuilder& b) {
        b.note(0, 4, 1).note(1, 4, 1).note(2, 4, 1).beam(3);
        b.at(300).note(-1, 3, 0).note(0, 3, 0).note(2, 3, 0);
    }));
    select({{1, 1}, {1, 2}, {1, 3}});
    EXPECT_TRUE(h->Snapshot()[Act::Triplets].enabled);
    h->Execute(Act::Triplets);
    for (int k = 1; k <= stave().Nobjec; ++k)
        if (obj(k).Type == ObjectType::Note && obj(k).X < 300) {
            // A ratio of 3 over 2 is expected on every note of the first group.
            EXPECT_EQ(obj(k).note.DurModNum, 3);
            EXPECT_EQ(obj(k).note.DurModDen, 2);
        }
    EXPECT_EQ(count(ObjectType::Tilde), 1);
    EXPECT_EQ(obj(find(ObjectType::Tilde)).Glyph, 172);
    EXPECT_EQ(count(ObjectType::Line), 0) << "a beamed group needs no bracket";
    EXPECT_GT(obj(find(ObjectType::Tilde)).Y, obj(1).Y) << "stems down: the number below";

    // Unbeamed crotchets get a bracket; doing it again replaces the mark.
    for (int round = 0; round < 2; ++round) {
        std::vector<int> crotchets;
        for (int k = 1; k <= stave().Nobjec; ++k)
            if (obj(k).isNote() && obj(k).X >= 300) crotchets.push_back(k);
        ASSERT_EQ(crotchets.size(), 3u);
        select({{1, crotchets[0]}, {1, crotchets[1]}, {1, crotchets[2]}});
        h->Execute(Act::Triplets);
        EXPECT_EQ(count(ObjectType::Tilde), 2);
        EXPECT_EQ(count(ObjectType::Line), 1);
    }
    const ScoreObject& line = obj(find(ObjectType::Line));
    // The notes sit at 300, 330 and 360. The bracket starts 4 units before the first, and its
    // length, 360 - 300 + 4 + 12 = 76, reaches 12 past the last.
    EXPECT_EQ(line.X, 300 - 4);
    EXPECT_EQ(line.dataI16(0), 360 - 300 + 4 + 12);
    EXPECT_EQ(line.Data[5], 3);
    EXPECT_EQ(line.Data[9], 1) << "legs point down to the notes below an upper bracket";
    EXPECT_LT(line.Y, obj(1).Y - 20);
}

// Five notes in the time of four, spanning the quavers at 100 and 200 and including the last, are
// spaced (200 - 100) / 4 = 25 apart. Each keeps the written duration 4 and is beamed to its
// neighbours.
TEST_F(Beaming, InsertTupletsBetweenTwoQuavers) {
    open(build([](ScoreBuilder& b) { b.at(100).note(0, 4).at(200).note(0, 4); }));
    select({{1, 1}, {1, 2}});
    h.dialogs.tuplets.push_back([](editcore::TupletRequest& r) {
        r.count = 5;
        r.time = 4;
        r.beamed = true;
        r.includeLast = true;
        return true;
    });
    h->Execute(Act::Tuplets);
    ASSERT_EQ(h.dialogs.tupletShown.size(), 1u);
    EXPECT_TRUE(h.dialogs.tupletShown[0].beamEnabled);
    ASSERT_EQ(stave().Nobjec, 5);
    const int xs[] = {100, 125, 150, 175, 200};
    for (int k = 1; k <= 5; ++k) {
        EXPECT_EQ(obj(k).X, xs[k - 1]);
        EXPECT_EQ(obj(k).note.DurModNum, 5);
        EXPECT_EQ(obj(k).note.DurModDen, 4);
        EXPECT_EQ(obj(k).note.Duration, 4);
        if (k > 1) EXPECT_EQ(obj(k).note.BeamBack, k - 1);
        if (k < 5) EXPECT_EQ(obj(k).note.BeamOn, k + 1);
    }
    // Nothing lies between: the new notes take the first note's pitch, on the page.
    EXPECT_EQ(obj(2).note.Pitch, 0);
}

// Every refusal must come before any change: same object count, no snapshot, not modified.
TEST_F(Beaming, InsertTupletsRefusesBeforeChangingAnything) {
    struct Case {
        const char* name;
        int stem2;
        int count;
        int filler; // objects added to the stave first
        std::string message;
    } cases[] = {
        {"stems differ", 0, 3, 0, std::string(MessageText(msg::TupletStems))},
        {"no room for 9", 1, 9, 0, Message(msg::TupletNoRoom, 8)},
        {"stave too full", 1, 4, 246, std::string(MessageText(msg::TupletTooMany))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.dialogs.tuplets.clear();
        h.ui.clear();
        h.undo.snapshots.clear();
        open(build([&](ScoreBuilder& b) {
            b.at(100).note(0, 4, 1).at(200).note(0, 4, c.stem2);
            for (int i = 0; i < c.filler; ++i) b.at(400 + i).barline();
        }));
        select({{1, 1}, {1, 2}});
        int before = stave().Nobjec;
        // The lambda captures c by reference; it runs within the same iteration, while c is still
        // valid.
        h.dialogs.tuplets.push_back([&](editcore::TupletRequest& r) {
            r.count = c.count;
            return true;
        });
        h->Execute(Act::Tuplets);
        EXPECT_TRUE(h.sawText(c.message));
        EXPECT_EQ(stave().Nobjec, before);
        EXPECT_TRUE(h.undo.snapshots.empty());
        EXPECT_FALSE(h.state().Modified);
    }
}

// A two-stave system edited through the commands one after another, as a user would: beamed
// quavers made a triplet, crotchets given a bracketed triplet, a 5:4 tuplet inserted, a beam
// across the staves, a flat beam, and a beamed pair moved to the stave below as a block. The
// result is saved as edited_beams.nvl where the test runs, for looking at its pages
// (nvl render edited_beams.nvl -o page.png [--hires]).
TEST_F(Beaming, OneScoreEditedThroughEveryGroupingCommand) {
    // The trailing comments give each note's slot as built; the commands that add marks shift the
    // later slots.
    open(build(
        [](ScoreBuilder& b) {
            b.at(100).note(0, 4, 1).note(1, 4, 1).note(2, 4, 1).beam(3); // 1..3
            b.at(260).note(-1, 3, 0).note(0, 3, 0).note(2, 3, 0);        // 4..6
            b.at(420).note(1, 4, 1).at(520).note(1, 4, 1);               // 7, 8
            b.at(620).note(-3, 4, 0);                                    // 9
            b.at(720).note(3, 4, 1).note(5, 4, 1).note(4, 4, 1).beam(3); // 10..12
            b.at(880).note(0, 4, 1).note(2, 4, 1).beam(2);               // 13, 14
            b.onStave(2).at(660).note(2, 4, 1);
        },
        2));

    // Slots change as the stave is tidied after each command: notes are found by their x.
    auto slotAt = [&](int x, int s = 1) {
        for (int k = 1; k <= stave(s).Nobjec; ++k)
            if (obj(k, s).isNote() && obj(k, s).X == x) return k;
        return 0;
    };
    // Slot 11 is the middle of the beamed group 10 to 12; a flat beam there must flag all three
    // notes.
    focusOn(11);
    h->Execute(Act::FlatBeam);
    for (int k : {10, 11, 12}) EXPECT_EQ(obj(k).note.Flat, 1) << k;

    select({{1, 1}, {1, 2}, {1, 3}});
    h->Execute(Act::Triplets);
    // The second group's notes are 30 apart, at 260, 290 and 320.
    select({{1, slotAt(260)}, {1, slotAt(290)}, {1, slotAt(320)}});
    h->Execute(Act::Triplets);
    EXPECT_EQ(count(ObjectType::Tilde), 2);
    ASSERT_EQ(count(ObjectType::Line), 1);
    EXPECT_EQ(obj(find(ObjectType::Line)).X, 260 - 4) << "the bracket spans the crotchets";

    select({{1, slotAt(420)}, {1, slotAt(520)}});
    h.dialogs.tuplets.push_back([](editcore::TupletRequest& r) {
        r.count = 5;
        r.time = 4;
        r.beamed = true;
        r.includeLast = true;
        return true;
    });
    h->Execute(Act::Tuplets);
    for (int x : {420, 445, 470, 495, 520}) EXPECT_EQ(obj(slotAt(x)).note.DurModNum, 5) << x;

    // Slot 620 on stave 1 and slot 660 on stave 2 are 40 apart, far enough to be joined across the
    // staves.
    select({{1, slotAt(620)}, {2, slotAt(660, 2)}});
    h->Execute(Act::CrossStaveBeam);
    EXPECT_EQ(obj(slotAt(620)).note.BeamOnDown, 1);

    // The pair at 880 goes to the stave below with PgDn in block mode.
    int y = obj(slotAt(880)).Y;
    h->Execute(Act::BlockMode);
    h.dialogs.blockActions.push_back(editcore::BlockAction::Move);
    h.move(870, y - 40);
    h.press(870, y - 40);
    h.move(930, y + 30, true);
    h.release(930, y + 30);
    h.key(editcore::Key::PageDown);
    h.key(editcore::Key::Enter);
    EXPECT_EQ(slotAt(880), 0);
    ASSERT_NE(slotAt(880, 2), 0);
    EXPECT_EQ(obj(slotAt(880, 2), 2).note.BeamOn, slotAt(910, 2)) << "the beam moves with its notes";

    // The file is written to the working directory so its pages can be rendered afterwards.
    std::vector<uint8_t> bytes = ScoreFileBytes(*h->score());
    std::ofstream("edited_beams.nvl", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

TEST(TupletMark, PostLoadLinesAreCheckedAndDigitsExist) {
    auto fixture = [] {
        return build(
            [](ScoreBuilder& b) { b.note(0, 4, 0).note(1, 4, 0).note(2, 4, 0).beam(3).clef(Treble); });
    };
    // Every bad line must be refused without adding an object: missing or unbracketed lists, empty
    // or extra entries, trailing text, non-numbers, negatives, zero and out-of-range values.
    const char* bad[] = {"",           "1 3",       "0 3 [1,2,3]", "9 3 [1]",        "1 3 [1,99]",
                         "1 3 1,2,3",  "1 x [1,2]", "1 3 [1,,2]",  "1 3 [1,2] more", "1 0 [1,2,3]",
                         "-1 3 [1,2]", "1 3 [-1,2]"};
    for (const char* line : bad) {
        auto score = fixture();
        int before = score->staves[1].Nobjec;
        EXPECT_FALSE(editcore::TupletCommand(*score, line, DefaultMetrics())) << line;
        EXPECT_EQ(score->staves[1].Nobjec, before) << line;
    }
    auto score = fixture();
    // This line agrees with AddTupletMark(*score, 1, {1, 2, 3}, 3) used below.
    ASSERT_TRUE(editcore::TupletCommand(*score, "1 3 [1,2,3]", DefaultMetrics()));
    const Stave& st = score->staves[1];
    EXPECT_EQ(st.Objects[st.Nobjec].Glyph, 172);
    EXPECT_LT(st.Objects[st.Nobjec].Y, st.Objects[1].Y - 20) << "stems up: the number above";

    // Counts of two figures are made of two digits; nothing past the nine.
    score = fixture();
    // A count of 11 adds two glyph objects, placed left to right; a count of 100 is refused.
    ASSERT_TRUE(editcore::AddTupletMark(*score, 1, {1, 2, 3}, 11, DefaultMetrics()));
    const Stave& s2 = score->staves[1];
    EXPECT_EQ(s2.Objects[s2.Nobjec - 1].Glyph, 170);
    EXPECT_EQ(s2.Objects[s2.Nobjec].Glyph, 170);
    EXPECT_LT(s2.Objects[s2.Nobjec - 1].X, s2.Objects[s2.Nobjec].X);
    EXPECT_FALSE(editcore::AddTupletMark(*score, 1, {1, 2, 3}, 100, DefaultMetrics()));

    // A group beamed across staves gets no mark.
    score = fixture();
    // Marking note 2 as beamed to the stave below makes the group span two staves, and such a
    // group gets no mark.
    score->staves[1].Objects[2].note.BeamOnDown = 1;
    EXPECT_FALSE(editcore::AddTupletMark(*score, 1, {1, 2, 3}, 3, DefaultMetrics()));
}

} // namespace
} // namespace nv::test
