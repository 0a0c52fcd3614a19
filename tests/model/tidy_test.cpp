/*
 * Tests stave tidying. TidyStave sorts a stave's objects into reading order with ObjectBefore,
 * drops dead objects, and renumbers the slot links of beams, ties and text pieces, including links
 * held on the stave below, so that partners stay mutual. LinkTies joins ties marked 255 across a
 * break, and GatherChordBeams and UnifyChordDuration act on the notes at one x. Each test sets
 * links by hand through b.score() before build, then checks slots by index.
 */
#include <gtest/gtest.h>

#include "model/score.h"
#include "model/tidy.h"
#include "support/score_builder.h"

namespace nv {
namespace {

using test::ScoreBuilder;

// Finds the first slot, counting from 1 to Nobjec, holding an object of the given type at x. It
// returns 0, which is no slot, when there is none.
int slotOf(const Stave& st, ObjectType type, int x) {
    for (int k = 1; k <= st.Nobjec; ++k)
        if (st.Objects[k].Type == type && st.Objects[k].X == x) return k;
    return 0;
}

TEST(Tidy, SortsReverseOrderAndKeepsLinksMutual) {
    ScoreBuilder b;
    // step(-30) places each following note 30 further left, so the slots start in reverse reading
    // order.
    b.system(1).step(-30).at(300).note(2, 4).note(3, 4).note(3, 4).note(1, 4);
    // Slots 1..4 at x 300, 270, 240, 210: beam 1-2, tie 2-3 (same pitch).
    Stave& st = b.score().staves[1];
    st.Objects[1].note.BeamOn = 2;
    st.Objects[2].note.BeamBack = 1;
    st.Objects[2].note.TieLeft = 3;
    st.Objects[3].note.TieRight = 2;
    auto score = b.build();
    Stave& s = score->staves[1];
    TidyStave(score->staves, 1, true);
    ASSERT_EQ(s.Nobjec, 4);
    for (int k = 1; k < 4; ++k) EXPECT_LT(s.Objects[k].X, s.Objects[k + 1].X);
    // After sorting: 210 (slot 1), 240 (2), 270 (3), 300 (4).
    EXPECT_EQ(s.Objects[4].note.BeamOn, 3);
    EXPECT_EQ(s.Objects[3].note.BeamBack, 4);
    EXPECT_EQ(s.Objects[3].note.TieLeft, 2);
    EXPECT_EQ(s.Objects[2].note.TieRight, 3);
}

TEST(Tidy, ReadingOrderRules) {
    ScoreBuilder b;
    b.system(1).at(100).note(0).at(100).accidental(1).at(85).clef(0);
    ScoreObject grace = EmptyObject();
    grace.Type = ObjectType::Note;
    grace.X = 100;
    grace.Y = 54;
    grace.Glyph = 146;
    b.object(grace);
    b.at(120).barline(3).at(116).barline(0);
    auto score = b.build();
    TidyStave(score->staves, 1, true);
    const Stave& s = score->staves[1];
    // Glyph 146 at 100 sorts at 80, before the clef at 85; the accidental at 100 sorts at 90;
    // a repeat-end barline at 120 sorts at 115, before a barline at 116.
    ASSERT_EQ(s.Nobjec, 6);
    EXPECT_EQ(s.Objects[1].Glyph, 146);
    EXPECT_EQ(s.Objects[2].Type, ObjectType::Clef);
    EXPECT_EQ(s.Objects[3].Type, ObjectType::Accidental);
    EXPECT_EQ(s.Objects[4].Type, ObjectType::Note);
    EXPECT_EQ(s.Objects[5].Data[0], 3);
    EXPECT_EQ(s.Objects[6].Data[0], 0);
}

TEST(Tidy, EqualKeysAccidentalThenYThenData) {
    ScoreObject acc = EmptyObject(), a = EmptyObject(), b = EmptyObject();
    acc.Type = ObjectType::Accidental;
    // The sort key of an accidental is 10 less than its x.
    acc.X = 110; // key 100
    a.Type = b.Type = ObjectType::Clef;
    a.X = b.X = 100;
    // At equal keys the accidental comes first, then the lower Y.
    EXPECT_TRUE(ObjectBefore(acc, a));
    EXPECT_FALSE(ObjectBefore(a, acc));
    a.Y = 10;
    b.Y = 20;
    EXPECT_TRUE(ObjectBefore(a, b));
    b.Y = 10;
    // With Y equal, the data decides: Data[1] gives how many bytes from Data[2] are compared, and
    // 'a' sorts before 'b'.
    a.Data[1] = 2;
    a.Data[2] = 'a';
    b.Data[1] = 2;
    b.Data[2] = 'b';
    EXPECT_TRUE(ObjectBefore(a, b));
    EXPECT_FALSE(ObjectBefore(b, a));
    b.Data[2] = 'a';
    b.Data[1] = 255; // a length beyond the data area is clamped, never read past it
    // With b's length clamped and the bytes alike, a still sorts first.
    EXPECT_TRUE(ObjectBefore(a, b));
}

TEST(Tidy, RemovesDeadObjectsAndTheirLinks) {
    ScoreBuilder b;
    // Two staves; notes 1 and 2 on the first stave are tied.
    b.system(2).note(1).note(1).tie();
    ScoreObject lone = EmptyObject();
    lone.Type = ObjectType::Curve;
    lone.X = 200;
    b.object(lone);
    b.at(300).note(4);
    b.score().staves[1].Objects[4].X = 990; // dragged beyond RightX 955
    b.score().staves[1].Objects[4].note.TieLeft = 2;
    // Only the link between notes 2 and 4 remains, so removing note 4 must clear note 2's end of
    // it.
    b.score().staves[1].Objects[2].note.TieRight = 4; // re-tied to the note that will go
    b.score().staves[1].Objects[1].note.TieRight = 0;
    b.score().staves[1].Objects[2].note.TieLeft = 0;
    b.onStave(2).barline().note(0);
    // 255 stands for a partner on another system and survives tidying.
    b.score().staves[1].Objects[1].note.TieLeft = 255; // a tie from the previous system
    auto score = b.build();
    TidyStave(score->staves, 1, true);
    TidyStave(score->staves, 2, true);
    const Stave& s1 = score->staves[1];
    ASSERT_EQ(s1.Nobjec, 2); // the lone curve point and the note beyond the stave are gone
    EXPECT_EQ(s1.Objects[2].note.TieRight, 0);
    EXPECT_EQ(s1.Objects[1].note.TieLeft, 255);
    const Stave& s2 = score->staves[2];
    ASSERT_EQ(s2.Nobjec, 1); // the barline of a lower stave goes
    EXPECT_EQ(s2.Objects[1].Type, ObjectType::Note);
}

TEST(Tidy, BarlinesStayOnTheFirstStaveOrWhenNotAsked) {
    ScoreBuilder b;
    b.system(2).barline().onStave(2).barline();
    auto score = b.build();
    // With false, a barline on a lower stave is kept.
    TidyStave(score->staves, 2, false);
    EXPECT_EQ(score->staves[2].Nobjec, 1);
    TidyStave(score->staves, 1, true);
    EXPECT_EQ(score->staves[1].Nobjec, 1);
}

TEST(Tidy, BeamedNotesAtOneXAreUnbeamed) {
    ScoreBuilder b;
    // beam(2) beams the two notes, which share one x; tidying removes the beam in both directions.
    b.system(1).note(1, 4).at(40).note(3, 4).beam(2);
    auto score = b.build();
    TidyStave(score->staves, 1, true);
    const Stave& s = score->staves[1];
    for (int k = 1; k <= 2; ++k) {
        EXPECT_EQ(s.Objects[k].note.BeamOn, 0);
        EXPECT_EQ(s.Objects[k].note.BeamBack, 0);
    }
}

TEST(Tidy, CrossStaveBeamPartnersFollowTheSort) {
    ScoreBuilder b;
    b.system(2).at(100).note(-6, 4).at(50).clef(0); // the beamed note sorts from slot 1 to 2
    b.onStave(2).at(130).note(6, 4);
    Stave& up = b.score().staves[1];
    Stave& down = b.score().staves[2];
    up.Objects[1].note.BeamOn = 1;
    // BeamOnDown means BeamOn counts slots on the stave below, and BeamBackUp does the same for
    // BeamBack on the stave above.
    up.Objects[1].note.BeamOnDown = 1;
    down.Objects[1].note.BeamBack = 1;
    down.Objects[1].note.BeamBackUp = 1;
    auto score = b.build();
    // The clef at 50 moves the note from slot 1 to slot 2. Tidying stave 1 alone must still
    // renumber the link held on stave 2, which is why the whole stave list is passed.
    TidyStave(score->staves, 1, true);
    const Stave& s1 = score->staves[1];
    const Stave& s2 = score->staves[2];
    ASSERT_EQ(s1.Objects[2].Type, ObjectType::Note);
    EXPECT_EQ(s1.Objects[2].note.BeamOn, 1);
    EXPECT_EQ(s1.Objects[2].note.BeamOnDown, 1);
    EXPECT_EQ(s2.Objects[1].note.BeamBack, 2); // the partner below follows the move
}

TEST(Tidy, HostileLinksNeverReachOtherObjects) {
    ScoreBuilder b;
    // "another one" needs two pieces, so the stave holds five objects.
    b.system(1).text("short", 1).note(0, 4).note(2, 4).text("another one", 1);
    auto score = b.build();
    Stave& s = score->staves[1];
    ASSERT_EQ(s.Nobjec, 5);            // text, note, note, two-piece text
    s.Objects[1].text.NextPiece = 253; // beyond the slots
    s.Objects[2].note.BeamOn = 240;
    s.Objects[3].note.BeamBack = 1;  // points at a text
    s.Objects[3].note.TieLeft = 3;   // itself
    s.Objects[4].text.NextPiece = 4; // a cycle onto itself
    ScoreObject before = s.Objects[1];
    // Every bad link is cleared rather than followed. No object is removed, and the first piece's
    // characters are unchanged.
    TidyStave(score->staves, 1, true);
    ASSERT_EQ(s.Nobjec, 5);
    // Continuation pieces sit at x 0, so the orphaned one now sorts first.
    const ScoreObject& orphan = s.Objects[1];
    EXPECT_EQ(orphan.Type, ObjectType::Text);
    EXPECT_TRUE(orphan.text.TextFlags & textflag::Continuation);
    const ScoreObject& first = s.Objects[slotOf(s, ObjectType::Text, 40)];
    EXPECT_EQ(first.text.NextPiece, 0);
    // A piece holds 10 characters.
    EXPECT_EQ(std::memcmp(first.text.Piece.chars, before.text.Piece.chars, 10), 0);
    EXPECT_EQ(s.Objects[slotOf(s, ObjectType::Note, 70)].note.BeamOn, 0);
    const NoteData& third = s.Objects[slotOf(s, ObjectType::Note, 100)].note;
    EXPECT_EQ(third.BeamBack, 0);
    EXPECT_EQ(third.TieLeft, 0);
    EXPECT_EQ(s.Objects[slotOf(s, ObjectType::Text, 130)].text.NextPiece, 0);
}

TEST(Tidy, AShortPieceDropsItsStrayContinuationOnly) {
    ScoreBuilder b;
    // Thirteen characters make two pieces, in slots 1 and 2, and the note takes slot 3.
    b.system(1).text("abcdefghijklm").note(0);
    auto score = b.build();
    Stave& s = score->staves[1];
    s.Objects[1].text.Piece.set("abc"); // now short, but still pointing at piece 2
    // A piece shorter than full ends its chain, so the continuation in slot 2 is removed and the
    // note moves up to slot 2.
    TidyStave(score->staves, 1, true);
    ASSERT_EQ(s.Nobjec, 2);
    EXPECT_EQ(s.Objects[1].text.NextPiece, 0);
    EXPECT_EQ(s.Objects[2].Type, ObjectType::Note);

    // Only a text continuation is removed this way; a note in the linked slot stays.
    s.Objects[1].text.NextPiece = 2; // a short piece pointing at a note: the note survives
    TidyStave(score->staves, 1, true);
    EXPECT_EQ(s.Nobjec, 2);
    EXPECT_EQ(s.Objects[2].Type, ObjectType::Note);
}

TEST(Tidy, SlotOutOfRangeStavesAndEmptyStaves) {
    auto score = ScoreBuilder().system(1).build();
    // Stave numbers outside the score leave it untouched, and an empty stave stays empty.
    TidyStave(score->staves, 5, true);
    TidyStave(score->staves, -1, true);
    TidyStave(score->staves, 1, true);
    EXPECT_EQ(score->staves[1].Nobjec, 0);
}

TEST(Ties, LinkTiesJoinsTiesThatCrossedABreak) {
    ScoreBuilder b;
    // Pitches 2, 5, 2, 2: the break ties find the nearest note of the same pitch and skip the 5.
    b.system(1).note(2).note(5).note(2).note(2);
    Stave& s = b.score().staves[1];
    s.Objects[1].note.TieRight = 255;
    s.Objects[4].note.TieLeft = 255;
    auto score = b.build();
    // Slot 1's right tie joins slot 3, and slot 4's left tie joins slot 3 too, so slot 3 gets
    // links on both sides.
    LinkTies(score->staves, 1, 1);
    const Stave& t = score->staves[1];
    EXPECT_EQ(t.Objects[1].note.TieRight, 3);
    EXPECT_EQ(t.Objects[3].note.TieLeft, 1);
    EXPECT_EQ(t.Objects[4].note.TieLeft, 3);
    EXPECT_EQ(t.Objects[3].note.TieRight, 4);
}

TEST(Ties, NoPartnerKeepsTheBreak) {
    ScoreBuilder b;
    // No later note has pitch 3, so the 255 mark stays.
    b.system(1).note(2).note(3);
    b.score().staves[1].Objects[2].note.TieRight = 255;
    auto score = b.build();
    LinkTies(score->staves, 1, 1);
    EXPECT_EQ(score->staves[1].Objects[2].note.TieRight, 255);
}

TEST(Chords, GatherChordBeamsMovesLinksToTheNoteNearestTheBeam) {
    ScoreBuilder b;
    // The chord's pitches -2, 1 and 3 take slots 1 to 3, and the single note takes slot 4.
    b.system(1).at(100).chord({-2, 1, 3}, 4, 0).at(130).note(0, 4, 0);
    Stave& s = b.score().staves[1];
    // The lowest note of the chord holds the beam on to slot 4.
    s.Objects[1].note.BeamOn = 4;
    s.Objects[4].note.BeamBack = 1;
    auto score = b.build();
    // It returns true when it moves a link, so a second call on the same chord returns false.
    EXPECT_TRUE(GatherChordBeams(score->staves, 1, 100, 0));
    const Stave& t = score->staves[1];
    EXPECT_EQ(t.Objects[3].note.BeamOn, 4); // pitch 3 is highest: nearest an upward beam
    EXPECT_EQ(t.Objects[1].note.BeamOn, 0);
    EXPECT_EQ(t.Objects[4].note.BeamBack, 3);
    EXPECT_FALSE(GatherChordBeams(score->staves, 1, 100, 0));
    EXPECT_FALSE(GatherChordBeams(score->staves, 1, 130, 0)); // a single note is no chord
}

TEST(Chords, UnifyChordDurationTakesTheLargestCode) {
    ScoreBuilder b;
    // Three notes at 100 have codes 2, 4 and 3. The one whose third argument is 1 is left alone,
    // and the note at 130 is not at the chord's x.
    b.system(1).at(100).note(0, 2, 0).at(100).note(2, 4, 0).at(100).note(4, 3, 1).at(130).note(0, 1, 0);
    auto score = b.build();
    Stave& s = score->staves[1];
    UnifyChordDuration(s, 100, 0);
    EXPECT_EQ(s.Objects[1].note.Duration, 4);
    EXPECT_EQ(s.Objects[2].note.Duration, 4);
    EXPECT_EQ(s.Objects[3].note.Duration, 3); // other stem direction: another voice
    EXPECT_EQ(s.Objects[4].note.Duration, 1);
}

} // namespace
} // namespace nv
