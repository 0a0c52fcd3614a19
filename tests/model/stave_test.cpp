/*
 * Tests the stave table, system by system and page by page. Part links, NextInPart and PrevInPart,
 * join staves at the same position across systems. The system and page lookups clamp out-of-range
 * staves, and some report a message through the dialogs. Further tests cover moving, inserting and
 * erasing staves, reading past the table, and the object limit per stave. The object slots are
 * kept in blocks that are made only when written. They are checked to come back empty when used
 * again, to be copied or assigned slot by slot, and to survive the undo image.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "model/score.h"
#include "model/user_dialogs.h"
#include "support/score_builder.h"

namespace nv {
namespace {

using test::ScoreBuilder;

// With one stave there are no part neighbours and no other system, all shown as 0.
TEST(Systems, OneStave) {
    auto score = ScoreBuilder().system(1).build();
    const StaveTable& t = score->staves;
    EXPECT_EQ(t.SystemOf(1).first, 1);
    EXPECT_EQ(t.SystemOf(1).last, 1);
    EXPECT_EQ(t[1].NextInPart, 0);
    EXPECT_EQ(t[1].PrevInPart, 0);
    EXPECT_EQ(t.PrevSystemStave(1), 0);
    EXPECT_EQ(t.NextSystemStave(1), 0);
}

// Staves 1..3 form system 1 and 4..6 form system 2, so stave 2 links to stave 5, at the same
// position one system on. SystemOf clamps its argument into 1..Nstaves. A system past the last one
// starts at Nstaves + 1.
TEST(Systems, WalksOverTwoSystemsOfThree) {
    auto score = ScoreBuilder().system(3).system(3).build();
    const StaveTable& t = score->staves;
    EXPECT_EQ(t[2].NextInPart, 5);
    EXPECT_EQ(t[5].PrevInPart, 2);
    EXPECT_EQ(t[5].SystemNumber, 2);
    EXPECT_EQ(t[5].SystemPosition, 2);
    EXPECT_EQ(t[6].NextInPart, 0);
    EXPECT_EQ(t.SystemOf(5).first, 4);
    EXPECT_EQ(t.SystemOf(5).last, 6);
    EXPECT_EQ(t.SystemOf(99).first, 4); // above Nstaves: the last stave's system
    EXPECT_EQ(t.SystemOf(0).last, 3);   // 0 is taken as 1
    EXPECT_EQ(t.SystemSize(2), 3);
    EXPECT_TRUE(t.StartsSystem(1));
    EXPECT_TRUE(t.StartsSystem(4));
    EXPECT_FALSE(t.StartsSystem(5));
    EXPECT_EQ(t.SystemNumberOf(1), 1);
    EXPECT_EQ(t.SystemNumberOf(4), 2);
    EXPECT_EQ(t.SystemNumberOf(6), 2);
    EXPECT_EQ(t.FirstStaveOfSystem(2), 4);
    EXPECT_EQ(t.FirstStaveOfSystem(3), 7); // fewer systems: Nstaves + 1
    EXPECT_EQ(t.PrevSystemStave(6), 3);
    EXPECT_EQ(t.NextSystemStave(1), 4);
    EXPECT_EQ(t.NumberOfSystems(), 2);
}

TEST(Systems, UnequalSystemsJoinByPosition) {
    // Systems of 3, 2 and 3 staves.
    auto score = ScoreBuilder().system(3).system(2).system(3).build();
    // Staves 1..3, 4..5 and 6..8. Staves 3 and 4 both link forward to 6, which is why 6's back
    // link depends on which was written last.
    const StaveTable& t = score->staves;
    EXPECT_EQ(t[1].NextInPart, 4);
    EXPECT_EQ(t[3].NextInPart, 6); // by position: past the short system into the next one
    EXPECT_EQ(t[6].PrevInPart, 4); // the last writer wins: stave 4, first of system 2
    EXPECT_EQ(t[4].NextInPart, 6);
    EXPECT_EQ(t[5].NextInPart, 7);
    EXPECT_EQ(t.NextSystemStave(3), 0); // computed on the spot: no third stave in system 2
    EXPECT_EQ(t.PrevSystemStave(8), 0);
    EXPECT_EQ(t.PrevSystemStave(7), 5);
}

TEST(Systems, BraceGroups) {
    auto score = ScoreBuilder().system(4).build();
    StaveTable& t = score->staves;
    // BraceNext on stave 2 joins it with stave 3, so 3's group is 2..3 and stave 1 stays alone.
    t[2].BraceNext = 1;
    EXPECT_EQ(t.BraceGroupOf(3).first, 2);
    EXPECT_EQ(t.BraceGroupOf(3).last, 3);
    EXPECT_EQ(t.BraceGroupOf(1).last, 1);
}

TEST(Pages, LookupsAndTheirMessages) {
    // Page 1 holds staves 1..4 and page 2 holds staves 5..6.
    auto score = ScoreBuilder().system(2).system(2).page().system(2).build();
    const StaveTable& t = score->staves;
    RecordingDialogs ui;
    EXPECT_EQ(FirstStaveOnPage(t, 1, ui), 1);
    EXPECT_EQ(LastStaveOnPage(t, 1, ui), 4);
    EXPECT_EQ(FirstStaveOnPage(t, 2, ui), 5);
    EXPECT_EQ(LastStaveOnPage(t, 2, ui), 6);
    EXPECT_EQ(StavesOnPage(t, 2, ui), 2);
    EXPECT_TRUE(ui.entries().empty());
    // Page 0 gives 0 without a message, while page 3, past the last, gives 0 and reports it.
    EXPECT_EQ(FirstStaveOnPage(t, 0, ui), 0);
    EXPECT_TRUE(ui.entries().empty());

    EXPECT_EQ(FirstStaveOnPage(t, 3, ui), 0);
    ASSERT_EQ(ui.entries().size(), 1u);
    EXPECT_EQ(ui.entries()[0].text, "Problem with firststaveonpage 3");

    ScoreBuilder b;
    b.system(1).page().system(1);
    auto gap = b.build();
    // Moving stave 1 to page 2 leaves page 1 empty, so its last stave cannot be found.
    gap->staves[1].PageNum = 2; // nothing on page 1
    ui.clear();
    EXPECT_EQ(LastStaveOnPage(gap->staves, 1, ui), 0);
    ASSERT_EQ(ui.entries().size(), 1u);
    EXPECT_EQ(ui.entries()[0].text, "Problem with laststaveonpage 1");
}

TEST(Staves, MoveStaveCarriesObjectsAndNoteLayout) {
    ScoreBuilder b;
    b.system(1).clef(0).note(2).rest();
    auto score = b.build();
    Stave& st = score->staves[1];
    // The same 16-bit value at 40 is set on the note and on the rest. Only the note's is shifted:
    // 30 + 54 = 84.
    st.Objects[2].setDataI16(40, 30);
    st.Objects[3].setDataI16(40, 30);
    int y0 = st.Ycoord, minY = st.MinY;
    score->staves.MoveStave(1, 54);
    EXPECT_EQ(st.Ycoord, y0 + 54);
    EXPECT_EQ(st.MinY, minY + 54);
    EXPECT_EQ(st.Objects[1].Y, y0 + 54);
    EXPECT_EQ(st.Objects[2].dataI16(40), 84);
    EXPECT_EQ(st.Objects[3].dataI16(40), 30); // a rest has no note layout to move
    // MoveStaveTo sets Ycoord outright, while MoveStave adds to it.
    score->staves.MoveStaveTo(1, 200);
    EXPECT_EQ(st.Ycoord, 200);
}

TEST(Staves, GetObjectOutsideTheTableIsNothing) {
    ScoreBuilder b;
    b.system(1).clef(1);
    auto score = b.build();
    // Slot 2 is past Nobjec, stave 2 is past Nstaves, and -1 and slot 0 are out of range; all of
    // them read as Nothing.
    EXPECT_EQ(score->staves.GetObject(1, 1).Type, ObjectType::Clef);
    EXPECT_EQ(score->staves.GetObject(1, 2).Type, ObjectType::Nothing);
    EXPECT_EQ(score->staves.GetObject(2, 1).Type, ObjectType::Nothing);
    EXPECT_EQ(score->staves.GetObject(-1, 1).Type, ObjectType::Nothing);
    EXPECT_EQ(score->staves.GetObject(1, 0).Type, ObjectType::Nothing);
}

TEST(Staves, InsertAndEraseRenumber) {
    auto score = ScoreBuilder().system(3).build();
    StaveTable& t = score->staves;
    t[2].Ycoord = 1234;
    // Two empty staves go in after stave 1, so the old stave 2 becomes 4 with its StaveIndex
    // renumbered. erase(2, 3) then removes staves 2..3 and brings it back to 2.
    t.insert(1, 2);
    EXPECT_EQ(t.Nstaves(), 5);
    EXPECT_EQ(t[4].Ycoord, 1234);
    EXPECT_EQ(t[4].StaveIndex, 4);
    EXPECT_EQ(t[2].Nobjec, 0);
    t.erase(2, 3);
    EXPECT_EQ(t.Nstaves(), 3);
    EXPECT_EQ(t[2].Ycoord, 1234);
    EXPECT_EQ(t[2].StaveIndex, 2);
}

TEST(Capacity, EditingStopsAt250AndACopyAt251) {
    Stave st;
    InitStave(st);
    RecordingDialogs ui;
    st.Nobjec = 249;
    // Adding is refused once Nobjec reaches 250. A copy may still bring the count to 251 but not
    // to 252.
    EXPECT_TRUE(CanAddObject(st, ui));
    st.Nobjec = 250;
    EXPECT_FALSE(CanAddObject(st, ui));
    EXPECT_TRUE(ui.saw("Stave too complex to add this object"));
    EXPECT_TRUE(CanCopyObjects(st, 1, ui));
    EXPECT_FALSE(CanCopyObjects(st, 2, ui));
    EXPECT_TRUE(
        ui.saw("This copy operation would give too many objects on the target stave.\nCannot comply."));
}

TEST(NewScore, OneEmptyStaveAtTheTopOfPageOne) {
    auto score = NewScore();
    ASSERT_EQ(score->Nstaves(), 1);
    const Stave& st = score->staves[1];
    EXPECT_EQ(st.Ycoord, 54);
    EXPECT_EQ(st.LeftX, 17);
    EXPECT_EQ(st.RightX, 955); // 7.5 inches at 128 units per inch, less 5
    EXPECT_EQ(st.PageNum, 1);
    EXPECT_EQ(st.Lines, 5);
    // The body is 54 ± 22 around the first stave's Ycoord.
    EXPECT_EQ(st.MinY, 32);
    EXPECT_EQ(st.MaxY, 76);
    EXPECT_EQ(score->header.FileVer, 502);
    EXPECT_EQ(score->header.Tempo, 120);
    EXPECT_TRUE(score->staves[0].Invisible);
}

TEST(Staves, AStaveMadeAgainIsAsEmptyAsANewOne) {
    // Staves are kept in blocks that are used again once their staves have gone: more than a
    // chunk of them, written all over, freed and made again, must come back empty.
    StaveTable t;
    // A stave as InitStave leaves it, compared byte by byte with every reused stave.
    const Stave fresh = [] {
        Stave s;
        InitStave(s);
        return s;
    }();
    // The second round reuses the blocks freed in the first, which is where leftovers would show.
    for (int round = 0; round < 2; ++round) {
        t.resize(2000);
        for (int s = 1; s <= 2000; ++s) {
            Stave& st = t[s];
            // Every field and every slot is filled with 0x5A, so any byte not reset on reuse fails
            // the comparison.
            std::memset(static_cast<StaveFields*>(&st), 0x5A, sizeof(StaveFields));
            for (int k = 0; k < kSlots; ++k) std::memset(&st.Objects[k], 0x5A, sizeof(ScoreObject));
        }
        // Shrinking to 0 and growing by resize and insert both take staves from freed blocks, 1800
        // staves in all.
        t.resize(0);
        t.resize(1500);
        t.insert(700, 300);
        for (int s = 1; s <= 1800; ++s) {
            Stave st = t[s];
            EXPECT_EQ(st.StaveIndex, s);
            // StaveIndex is expected to differ per stave, so it is cleared before the bytes are
            // compared.
            st.StaveIndex = 0;
            ASSERT_EQ(std::memcmp(static_cast<const StaveFields*>(&st),
                                  static_cast<const StaveFields*>(&fresh), sizeof(StaveFields)),
                      0)
                << "stave " << s << ", round " << round;
            ASSERT_TRUE(st.Objects.sameAs(fresh.Objects)) << "stave " << s << ", round " << round;
        }
        // Erasing all 1800 staves frees their blocks for the next round.
        t.erase(1, 1800);
    }
}

TEST(Staves, SlotsAreMadeWhenWrittenAndStayWhereTheyAre) {
    Stave st{};
    const Stave& view = st;
    // Reading through a const stave makes no block and gives an empty slot.
    EXPECT_EQ(view.Objects[200].Type, ObjectType::Nothing);
    EXPECT_EQ(view.Objects[200].Glyph, kNoGlyph);
    EXPECT_EQ(st.Objects.blocksMade(), 0);

    ScoreObject& a = st.Objects[3];
    a.X = 7;
    st.Objects[200].X = 9;
    // Writing slots 3 and 200 made two blocks, so they lie in different blocks. The reference to
    // slot 3 stays valid after the second block is made.
    EXPECT_EQ(st.Objects.blocksMade(), 2);
    EXPECT_EQ(&st.Objects[3], &a);
    EXPECT_EQ(view.Objects[4].Type, ObjectType::Nothing) << "a new block's other slots are empty";

    // A copy has slots of its own; an assignment writes into the slots the stave already has.
    Stave copy = st;
    EXPECT_TRUE(copy.Objects.sameAs(st.Objects));
    EXPECT_NE(&copy.Objects[3], &a);
    Stave other{};
    ScoreObject* held = &other.Objects[3];
    other.Objects[100].X = 5;
    // Assigning keeps other's slot addresses: held now carries copy's X of 7, and slot 100, which
    // copy has not made, is emptied.
    other = copy;
    EXPECT_EQ(&other.Objects[3], held);
    EXPECT_EQ(held->X, 7);
    EXPECT_EQ(other.Objects[200].X, 9);
    EXPECT_TRUE(other.Objects.sameAs(st.Objects)) << "a slot the source has not made is emptied";
    // Assigning a new stave empties the slots in place, so held is still a valid address.
    other = Stave{};
    EXPECT_EQ(held->Type, ObjectType::Nothing);

    // The undo ring's image of a stave brings back its fields and slots, and no block it does not need.
    st.Ycoord = 1234;
    st.Nobjec = 3;
    // The image has a fixed size, kStaveImageSize. Reading it back makes the same two blocks the
    // original had, and no more.
    std::vector<unsigned char> image(kStaveImageSize);
    WriteStaveImage(st, image.data());
    Stave back{};
    ReadStaveImage(image.data(), back);
    EXPECT_EQ(back.Ycoord, 1234);
    EXPECT_EQ(back.Nobjec, 3);
    EXPECT_TRUE(back.Objects.sameAs(st.Objects));
    EXPECT_EQ(back.Objects.blocksMade(), 2);
}

} // namespace
} // namespace nv
