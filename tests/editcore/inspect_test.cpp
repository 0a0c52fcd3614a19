// Looking at a score: the note alignment tool (chains, average and leftmost, the rests and small
// notes it leaves, the bounded work list, one undo step, no events while it runs), the facts of
// the score information window, and the geometry of the preview, rulers and inspection buttons.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "editcore/inspect/align.h"
#include "editcore/inspect/score_info.h"
#include "editcore/inspect/views.h"
#include "editcore/ring_undo.h"
#include "harness.h"
#include "model/extent.h"
#include "model/strings.h"
#include "support/score_builder.h"

namespace nv::test {
namespace {

using editcore::Act;
using editcore::AlignRequest;

// One system of as many staves as there are x positions, one crotchet on each.
std::unique_ptr<Score> notesAcross(const std::vector<int>& xs) {
    ScoreBuilder b;
    b.system(static_cast<int>(xs.size()));
    // Stave i + 1 gets xs[i], because staves are numbered from 1.
    for (size_t i = 0; i < xs.size(); ++i) b.onStave(static_cast<int>(i) + 1).at(xs[i]).note(0);
    return b.build();
}

std::vector<int> firstXs(const Score& score) {
    std::vector<int> xs;
    // Objects[1] is the first object of each stave, and staves run from 1 up to Nstaves().
    for (int s = 1; s <= score.Nstaves(); ++s) xs.push_back(score.staves[s].Objects[1].X);
    return xs;
}

TEST(AlignNotes, ChainsMoveToTheirAverageOrLeftmostNote) {
    struct Case {
        std::vector<int> xs;
        int proximity;
        bool average;
        std::vector<int> expected;
    } cases[] = {
        {{100, 103}, 5, true, {102, 102}},                     // 101.5 rounds to the even 102
        {{100, 103}, 5, false, {100, 100}},                    // the leftmost note
        {{100, 104, 108, 112}, 5, true, {106, 106, 106, 106}}, // a chain wider than the proximity
        {{100, 106}, 5, true, {100, 106}},                     // two groups of one: nothing moves
        {{100, 101}, 1, true, {100, 100}},                     // 100.5 rounds to the even 100
        {{112, 100, 108, 104}, 5, false, {100, 100, 100, 100}},
        {{100, 103, 120, 125}, 5, true, {102, 102, 122, 122}}, // 122.5 to the even 122
    };
    for (const Case& c : cases) {
        std::unique_ptr<Score> score = notesAcross(c.xs);
        // The arguments are the score, the first and last stave, the proximity, whether small
        // notes move too, and average rather than leftmost. The third case links 100-104-108-112
        // because each neighbour is within 5, and it moves all four to their mean, 106.
        editcore::AlignNoteColumns(*score, 1, score->Nstaves(), c.proximity, false, c.average);
        EXPECT_EQ(firstXs(*score), c.expected)
            << "proximity " << c.proximity << (c.average ? " average" : " leftmost");
    }
}

TEST(AlignNotes, WholeBarRestsStayAndSmallNotesMoveOnlyWithGraceNotes) {
    ScoreBuilder b;
    b.system(3);
    b.onStave(1).at(100).note(0);
    b.onStave(2).at(103).rest(1); // a semibreve rest, centred in its bar
    b.onStave(3).at(102).note(0);
    b.lastObject().note.Size = 1; // small
    std::unique_ptr<Score> score = b.build();
    // Without the grace flag the small note at 102 stays and the whole-bar rest never moves, so
    // the note at 100 has no partner.
    editcore::AlignNoteColumns(*score, 1, 3, 5, false, true);
    EXPECT_EQ(firstXs(*score), (std::vector<int>{100, 103, 102}));
    // With the flag, 100 and 102 average to 101, while the rest at 103 stays put although it lies
    // within 5 of both.
    editcore::AlignNoteColumns(*score, 1, 3, 5, true, true);
    EXPECT_EQ(firstXs(*score), (std::vector<int>{101, 103, 101}));
    // Other rests move like notes.
    score->staves[2].Objects[1].note.Duration = 3;
    // Duration 3 makes the rest move like a note: the leftmost of 101, 103 and 101 is 101.
    editcore::AlignNoteColumns(*score, 1, 3, 5, true, false);
    EXPECT_EQ(firstXs(*score), (std::vector<int>{101, 101, 101}));
}

TEST(AlignNotes, SuccessiveNotesOfOneStaveAreMergedToo) {
    ScoreBuilder b;
    b.system(1).at(100).note(0).at(104).note(2).at(140).note(4);
    std::unique_ptr<Score> score = b.build();
    // 100 and 104 are within 5 of each other and meet at 102; 140 is too far from either.
    editcore::AlignNoteColumns(*score, 1, 1, 5, false, true);
    const Stave& st = score->staves[1];
    EXPECT_EQ(st.Objects[1].X, 102);
    EXPECT_EQ(st.Objects[2].X, 102);
    EXPECT_EQ(st.Objects[3].X, 140);
    // RoundedMeanHalfEven takes a sum and a count: 5/2 = 2.5 goes down to 2, and 7/2 = 3.5 goes up
    // to 4.
    EXPECT_EQ(editcore::RoundedMeanHalfEven(-3, 2), -2); // -1.5 to the even -2
    EXPECT_EQ(editcore::RoundedMeanHalfEven(5, 2), 2);
    EXPECT_EQ(editcore::RoundedMeanHalfEven(7, 2), 4);
}

// Nine staves in one system with 223 notes each: 2007 notes, more than the work list holds.
std::unique_ptr<Score> crowdedThenSparse() {
    ScoreBuilder b;
    b.system(9);
    for (int s = 1; s <= 9; ++s) {
        b.onStave(s).at(20).step(4);
        for (int k = 0; k < 223; ++k) b.note(0);
    }
    b.system(2);
    // The second system lies outside the crowded staves 1-9 and still aligns: 100 and 103 go to
    // 102.
    b.onStave(10).at(100).note(0);
    b.onStave(11).at(103).note(0);
    return b.build();
}

TEST(AlignNotes, AListOverTwoThousandIsRefusedWholeAndTheRestStillAligned) {
    std::unique_ptr<Score> score = crowdedThenSparse();
    // Planning staves 1-9 alone exceeds the work list, so the whole plan is refused rather than
    // cut short.
    editcore::AlignPlan plan = editcore::PlanNoteColumns(*score, 1, 9, 5, false, true);
    EXPECT_TRUE(plan.tooMany);
    EXPECT_TRUE(plan.moves.empty());

    Harness h;
    h.options.userLevel = 3;
    h.documents.toLoad = crowdedThenSparse();
    ASSERT_TRUE(h.open());
    h.dialogs.aligns.push_back([](AlignRequest& r) {
        r.extent = AlignRequest::Extent::Score;
        return true;
    });
    const int before = h->score()->staves[1].Objects[2].X;
    // With the whole score chosen, the crowded system is left as it was, the second system still
    // moves, and the message names staves 1 to 9.
    h->Execute(Act::AlignNotes);
    EXPECT_EQ(h->score()->staves[1].Objects[2].X, before);
    EXPECT_EQ(h->score()->staves[10].Objects[1].X, 102);
    EXPECT_EQ(h->score()->staves[11].Objects[1].X, 102);
    EXPECT_TRUE(h.sawText(Message(msg::AlignTooMany, 1, 9)));
    // The refused system and the aligned one together make a single snapshot.
    ASSERT_EQ(h.undo.snapshots.size(), 1u);
}

struct AlignCommand : ::testing::Test {
    Harness h;
    void open(std::unique_ptr<Score> score) {
        h.options.userLevel = 3;
        // A real RingUndo replaces the recording FakeUndo, whose undo only pops its lists, so Undo
        // here restores positions.
        h.realUndo = std::make_unique<RingUndo>(h.ui, 100);
        h.documents.toLoad = std::move(score);
        ASSERT_TRUE(h.open());
    }
    void answer(AlignRequest::Extent extent, bool average = true, int proximity = 5) {
        // Each queued answer overwrites the request it was shown and returns true, which counts as
        // OK.
        h.dialogs.aligns.push_back([=](AlignRequest& r) {
            r.extent = extent;
            r.average = average;
            r.proximity = proximity;
            return true;
        });
    }
    int x(int s, int slot = 1) { return h->score()->staves[s].Objects[slot].X; }
};

// Two systems of two staves: 100/103 in the first, 200/204 in the second, and on stave 1 a
// second note at 103.
std::unique_ptr<Score> twoSystems() {
    ScoreBuilder b;
    b.system(2).system(2);
    b.onStave(1).at(100).note(0).at(103).note(2);
    b.onStave(2).at(103).note(0);
    b.onStave(3).at(200).note(0);
    b.onStave(4).at(204).note(0);
    return b.build();
}

TEST_F(AlignCommand, EachExtentIsOneUndoStep) {
    open(twoSystems());
    // The dialog starts at its defaults.
    answer(AlignRequest::Extent::Stave);
    // The notes at 100 and 103 average 101.5, which rounds to the even 102.
    h->Execute(Act::AlignNotes);
    ASSERT_EQ(h.dialogs.alignShown.size(), 1u);
    EXPECT_EQ(h.dialogs.alignShown[0].extent, AlignRequest::Extent::Score);
    EXPECT_EQ(h.dialogs.alignShown[0].proximity, 5);
    EXPECT_TRUE(h.dialogs.alignShown[0].average);
    EXPECT_FALSE(h.dialogs.alignShown[0].grace);
    // The current stave alone: its two notes meet; stave 2 stays.
    EXPECT_EQ(x(1, 1), 102);
    EXPECT_EQ(x(1, 2), 102);
    EXPECT_EQ(x(2), 103);
    EXPECT_TRUE(h.state().Modified);
    h->Execute(Act::Undo);
    EXPECT_EQ(x(1, 1), 100);
    EXPECT_EQ(x(1, 2), 103);

    answer(AlignRequest::Extent::System, false);
    // Leftmost over the first system takes 100, 103 and 103 to 100; the second system is not
    // touched.
    h->Execute(Act::AlignNotes);
    EXPECT_EQ((std::vector<int>{x(1, 1), x(1, 2), x(2), x(3), x(4)}),
              (std::vector<int>{100, 100, 100, 200, 204}));
    h->Execute(Act::Undo);
    EXPECT_EQ((std::vector<int>{x(1, 1), x(1, 2), x(2)}), (std::vector<int>{100, 103, 103}));
    // Undo is disabled after one undo, which shows the alignment was a single step.
    EXPECT_FALSE(h->Snapshot()[Act::Undo].enabled);

    // The whole score: each system on its own, all in one step.
    answer(AlignRequest::Extent::Score);
    // The first system's 100, 103 and 103 average 102; the second system's 200 and 204 average
    // 202.
    h->Execute(Act::AlignNotes);
    EXPECT_EQ((std::vector<int>{x(1, 1), x(1, 2), x(2), x(3), x(4)}),
              (std::vector<int>{102, 102, 102, 202, 202}));
    h->Execute(Act::Undo);
    EXPECT_EQ((std::vector<int>{x(1, 1), x(1, 2), x(2), x(3), x(4)}),
              (std::vector<int>{100, 103, 103, 200, 204}));
    EXPECT_FALSE(h->Snapshot()[Act::Undo].enabled);
}

TEST_F(AlignCommand, AbortedOrAlreadyAlignedLeavesNoUndoStep) {
    open(notesAcross({100, 120}));
    // No queued answer makes the fake dialog return false, which aborts the command.
    h->Execute(Act::AlignNotes); // no answer: "Abort"
    answer(AlignRequest::Extent::Score);
    // 100 and 120 are 20 apart, beyond the proximity of 5. Nothing moves, no step is recorded and
    // the score stays unmodified.
    h->Execute(Act::AlignNotes); // nothing within the proximity
    EXPECT_EQ(h.dialogs.alignShown.size(), 2u);
    EXPECT_FALSE(h->Snapshot()[Act::Undo].enabled);
    EXPECT_FALSE(h.state().Modified);
}

// A message box runs its own event loop: what arrives while the alignment's message is up must
// not reach the score.
class MeddlingDialogs : public RecordingDialogs {
public:
    std::function<void()> meddle;
    void show(MsgKind kind, const std::string& text) override {
        // The hook runs before the message is recorded, standing in for the events the message
        // box's loop would deliver.
        if (meddle) meddle();
        RecordingDialogs::show(kind, text);
    }
};

TEST(AlignNotes, NoEventIsHandledWhileTheAlignmentRuns) {
    MeddlingDialogs ui;
    FakeDialogs dialogs;
    FakeDocuments documents;
    FakeUndo undo;
    FakeClock clock;
    documents.toLoad = crowdedThenSparse();
    editcore::EditorOptions options;
    options.userLevel = 3;
    // The controller is built by hand rather than with Harness, whose ui member is a plain
    // RecordingDialogs and cannot meddle.
    editcore::EditorController c({ui, dialogs, documents, undo, clock}, options, "/scores/test.nvl", false);
    c.FormCreate();
    ASSERT_TRUE(c.Load());
    // The answer keeps the defaults, whole score and average. The crowded staves therefore raise
    // the too-many message, which is the one show() call that meddles.
    dialogs.aligns.push_back([](AlignRequest&) { return true; });
    int meddled = 0;
    ui.meddle = [&] {
        ++meddled;
        EXPECT_TRUE(c.busy());
        // A key, an Undo and a left click at x 300 on stave 1's centre line all arrive while
        // busy() is true.
        c.KeyPress({editcore::Key::Character, {}, U'c'});
        c.Execute(Act::Undo);
        editcore::MouseEvent click;
        click.page = {300, c.score()->staves[1].Ycoord};
        click.button = editcore::Button::Left;
        c.MousePress(click);
    };
    const int objects = c.score()->staves[1].Nobjec;
    c.Execute(Act::AlignNotes);
    EXPECT_EQ(meddled, 1);
    EXPECT_FALSE(c.busy());
    // None of them took effect: the object count is unchanged, no provisional object was left, and
    // only the alignment's snapshot exists.
    EXPECT_EQ(c.score()->staves[1].Nobjec, objects);
    EXPECT_FALSE(c.provisionalObject().has_value());
    EXPECT_EQ(c.score()->staves[10].Objects[1].X, 102); // the undo was not taken
    EXPECT_EQ(undo.snapshots.size(), 1u);
}

// ---- The score information window ----

TEST(ScoreInfo, CountsAreGroupedInThousands) {
    struct Case {
        int64_t n;
        const char* text;
    } cases[] = {{0, "0"},
                 {7, "7"},
                 {999, "999"},
                 {1000, "1,000"},
                 {12345, "12,345"},
                 {1234567, "1,234,567"},
                 {-12345, "-12,345"},
                 {100000, "100,000"}};
    // Commas go between groups of three digits counted from the right, and the minus sign stays
    // before the first group.
    for (const Case& c : cases) EXPECT_EQ(editcore::FormatCount(c.n), c.text);
}

TEST(ScoreInfo, TwoStavesOfTenAndTwentyObjects) {
    ScoreBuilder b;
    b.system(2);
    b.onStave(1);
    for (int k = 0; k < 10; ++k) b.note(0);
    b.onStave(2).at(40);
    for (int k = 0; k < 20; ++k) b.note(0);
    std::unique_ptr<Score> score = b.build();
    editcore::DocumentFacts f = editcore::ComputeDocumentFacts(*score);
    EXPECT_EQ(f.totalObjects, 30);
    EXPECT_EQ(f.fontsUsed, 0);
    // 770 is 35 times 22, the factor the word-count test below also applies.
    EXPECT_EQ(f.fileSize, 770);
    EXPECT_EQ(editcore::FormatCount(f.fileSize), "770");
    EXPECT_EQ(f.maxObjects, 20);
    EXPECT_EQ(f.maxObjectsStave, 2);
    EXPECT_EQ(f.maxStavesPerSystem, 2);
    EXPECT_EQ(f.staves, 2);
    EXPECT_EQ(f.systems, 1);
    EXPECT_EQ(f.pages, 1);
    EXPECT_EQ(f.headerObjects, 0);
    EXPECT_TRUE(editcore::FontList(*score).empty());
}

TEST(ScoreInfo, MaximaNameTheFirstStaveOrPageThatReachesThem) {
    ScoreBuilder b;
    // Page 1 holds systems of 1 and 3 staves, 4 staves in all. Page 2 holds 3, 1 and 1, which is 5
    // staves in 3 systems, so the page maxima name page 2.
    b.system(1).system(3).page().system(3).system(1).system(1);
    b.onStave(2).note(0).note(0);
    b.onStave(5).note(0).note(0);
    std::unique_ptr<Score> score = b.build();
    editcore::DocumentFacts f = editcore::ComputeDocumentFacts(*score);
    // Staves 2 and 5 both hold two notes, and the first, stave 2, is named. Systems 2 and 3 both
    // have three staves.
    EXPECT_EQ(f.maxObjects, 2);
    EXPECT_EQ(f.maxObjectsStave, 2);
    EXPECT_EQ(f.maxStavesPerSystem, 3);
    EXPECT_EQ(f.maxStavesOnPage, 5);
    EXPECT_EQ(f.maxStavesPage, 2);
    EXPECT_EQ(f.maxSystemsOnPage, 3);
    EXPECT_EQ(f.maxSystemsPage, 2);
}

TEST(ScoreInfo, WordsCountFirstPiecesOfMusicTextsOnly) {
    ScoreBuilder b;
    b.system(2);
    b.onStave(1).text("one", 3).text("two", 3);
    b.onStave(2).text("a long word that takes more than one piece", 5);
    b.textAt("Header", 20, ObjectType::Headertext, 5);
    b.textAt("Footer", 900, ObjectType::Footertext, 3);
    std::unique_ptr<Score> score = b.build();
    score->fonts[3] = {"Liberation Serif", 14, fontstyle::Bold | fontstyle::Italic, 0, 0};
    score->fonts[5] = {"Cyrillic Face", 10, 0, 0, 204};
    // Each music text adds one to its font's count however many words it holds, so the long text
    // counts 1. The header (font 5) and the footer (font 3) add nothing.
    std::array<int, 256> words = editcore::CountFontWords(*score);
    EXPECT_EQ(words[3], 2);
    EXPECT_EQ(words[5], 1);
    editcore::DocumentFacts f = editcore::ComputeDocumentFacts(*score);
    EXPECT_EQ(f.fontsUsed, 2);
    EXPECT_EQ(f.fileSize, (f.totalObjects + 4 + 2 + 3) * 22);
    std::vector<editcore::FontListEntry> list = editcore::FontList(*score);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].number, 3);
    // The font number is padded to three places, style 0 reads Regular, and the word count is
    // right-aligned in three places.
    EXPECT_EQ(list[0].line, "Font   3: Liberation Serif, size 14, Bold Italic.     Word count =   2");
    EXPECT_EQ(list[1].line, "Font   5: Cyrillic Face, size 10, Regular (Cyrillic). Word count =   1");
    EXPECT_EQ(editcore::ChangeFontTitle(3, score->fonts[3]),
              "Font 3: Liberation Serif, size 14, Bold Italic");
}

TEST(ScoreInfo, PageSizesInInchesAndMillimetres) {
    std::unique_ptr<Score> score = NewScore();
    // A 0.25-inch stave is 6.35 mm. The printer's 2550 by 3300 pixels at 300 ppi make 8.5 by 11
    // inches, which match the page rows expected below.
    score->StvSiz = 0.25;
    score->page = PageSetup{};
    score->page.GutM = 0.25;
    editcore::PrinterFacts printer;
    printer.present = true;
    printer.ppiX = printer.ppiY = 300;
    printer.pageWidth = 2550;
    printer.pageHeight = 3300;
    std::vector<editcore::MeasureRow> rows = editcore::PageSizeRows(*score, 24, printer);
    auto row = [&](const std::string& label) {
        for (const editcore::MeasureRow& r : rows)
            if (r.label == label) return r;
        ADD_FAILURE() << label;
        return editcore::MeasureRow{};
    };
    EXPECT_EQ(row("Stave Size").inches, "0.250");
    EXPECT_EQ(row("Stave Size").millimetres, " 6.35");
    EXPECT_EQ(row("Page Width").inches, " 8.50");
    EXPECT_EQ(row("Page Width").millimetres, "215.9");
    EXPECT_EQ(row("Gutter Margin").inches, " 0.25");
    // Millimetre fields are padded to five characters, so the 6.35 mm gutter prints to one decimal
    // place.
    EXPECT_EQ(row("Gutter Margin").millimetres, "  6.3");
    EXPECT_EQ(row("Paper Length").inches, "11.00");
    // sqrt(24 x 7.25 x 10 / 131072) = 0.1153...
    EXPECT_EQ(row("Min stave size").inches, "0.115");
    EXPECT_EQ(editcore::FacingText(*score), "No");
    EXPECT_EQ(editcore::SpacingGradeName(1), "Very close");
    EXPECT_EQ(editcore::SpacingGradeName(5), "Very wide");
}

TEST(ScoreInfo, PrinterInMillimetresOrInchesAndNoPrinter) {
    editcore::PrinterFacts p;
    EXPECT_EQ(editcore::FormatPrinter(p, true).name, "No printer defined");
    EXPECT_EQ(editcore::FormatPrinter(p, true).pageWidth, "");
    // The fields run present, name, horizontal and vertical ppi, page width and height in pixels,
    // then four margins. 5100/600 and 3300/300 give 8.5 by 11 inches.
    p = {true, "Office", 600, 300, 5100, 3300, 60, 30, 120, 45};
    editcore::PrinterRows mm = editcore::FormatPrinter(p, true);
    EXPECT_EQ(mm.name, "Office");
    EXPECT_EQ(mm.pageWidth, "215.90");
    EXPECT_EQ(mm.pageHeight, "279.40");
    // The left margin of 60 pixels at 600 ppi is 0.1 inch, which is 2.54 mm.
    EXPECT_EQ(mm.left, " 2.54");
    EXPECT_EQ(mm.unitsNote, "Units are mm");
    EXPECT_EQ(mm.resolution, "600 x 300");
    editcore::PrinterRows in = editcore::FormatPrinter(p, false);
    EXPECT_EQ(in.pageWidth, "8.500\"");
    // The top margin uses the vertical 300 ppi, so 30 pixels is 0.100 inch.
    EXPECT_EQ(in.top, "0.100\"");
    EXPECT_EQ(in.unitsNote, "Units are inches");
}

TEST(ScoreInfo, MachineFacts) {
    EXPECT_EQ(
        editcore::MemAvailableBytes("MemTotal:  8000 kB\nMemFree:   100 kB\nMemAvailable:    2048 kB\n"),
        2048 * 1024);
    EXPECT_FALSE(editcore::MemAvailableBytes("MemTotal: 8000 kB\n").has_value());
    EXPECT_FALSE(editcore::MemAvailableBytes("MemAvailable: lots\n").has_value());
    // This reads the running machine, so only the presence of a value is checked.
    EXPECT_TRUE(editcore::ReadMemAvailable().has_value());

    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / "nv-info-test";
    fs::create_directories(dir);
    // A score not saved yet is measured by its folder.
    editcore::DriveFacts d = editcore::DriveOf((dir / "not-yet.nvl").string());
    ASSERT_TRUE(d.known);
    EXPECT_GT(d.freeBytes, 0);
    EXPECT_FALSE(d.mountPoint.empty());
    // The mount point must be a prefix of the folder's path, and a root mount is compared as "/".
    EXPECT_EQ(fs::path(dir).string().rfind(d.mountPoint == "/" ? "/" : d.mountPoint, 0), 0u);
    EXPECT_NE(editcore::FormatDrive(d).find(" bytes on drive " + d.mountPoint), std::string::npos);
    // Default DriveFacts are unknown and print as no disk.
    EXPECT_EQ(editcore::FormatDrive({}), "No disk in drive");
    fs::remove_all(dir);
    // A file system mounted below another is named by its own mount point.
    if (fs::is_directory("/dev/shm")) {
        editcore::DriveFacts shm = editcore::DriveOf("/dev/shm/not-a-score.nvl");
        editcore::DriveFacts root = editcore::DriveOf("/");
        if (shm.known && root.known && shm.mountPoint != "/") EXPECT_EQ(shm.mountPoint, "/dev/shm");
        EXPECT_EQ(root.mountPoint, "/");
    }
}

TEST(ScoreInfo, OpensFromTheToolsMenuAndThePagePopupAndAFontChangeRedraws) {
    Harness h(notesAcross({100}), 3);
    h->Execute(Act::ScoreInfo);
    EXPECT_EQ(h.dialogs.informationShown, 1);
    EXPECT_FALSE(h.state().Modified);
    // A right click on the page away from the staves: the page's menu.
    h.dialogs.popupChoices.push_back("Information");
    // Returning true from the information window marks the score modified and queues a redraw.
    h.dialogs.informationChangesFont = true;
    h.press(400, 600, editcore::Button::Right);
    h.release(400, 600, editcore::Button::Right);
    EXPECT_EQ(h.dialogs.informationShown, 2);
    EXPECT_TRUE(h.state().Modified);
    editcore::Outputs out = h->TakeOutputs();
    EXPECT_FALSE(out.redraws.empty());
}

// ---- Preview, rulers and the inspection buttons ----

TEST(Preview, PagePairsAndTheirButtons) {
    using editcore::PreviewPair;
    // PreviewPages takes the page count and the left page, 0 meaning no left page; a one-page
    // score shows page 1 on the left.
    EXPECT_EQ(editcore::PreviewPages(1, 0), (PreviewPair{1, 0})); // alone, on the left
    EXPECT_EQ(editcore::PreviewLabel(editcore::PreviewPages(1, 0)), "Page 1");
    // Three pages: page 1 alone on the right, then pages 2 and 3.
    EXPECT_EQ(editcore::PreviewLeftFor(1), 0);
    EXPECT_EQ(editcore::PreviewPages(3, 0), (PreviewPair{0, 1}));
    EXPECT_EQ(editcore::PreviewLabel(editcore::PreviewPages(3, 0)), "Page 1");
    EXPECT_FALSE(editcore::PreviewCanPrevious(0));
    EXPECT_TRUE(editcore::PreviewCanNext(3, 0));
    // With left page 2 the spread is pages 2 and 3, the last spread for three pages, so Next is
    // off.
    EXPECT_EQ(editcore::PreviewPages(3, 2), (PreviewPair{2, 3}));
    EXPECT_EQ(editcore::PreviewLabel(editcore::PreviewPages(3, 2)), "Pages 2 - 3");
    EXPECT_TRUE(editcore::PreviewCanPrevious(2));
    EXPECT_FALSE(editcore::PreviewCanNext(3, 2));
    EXPECT_EQ(editcore::PreviewLeftFor(3), 2);
    // Four pages end with page 4 alone on the left.
    EXPECT_TRUE(editcore::PreviewCanNext(4, 2));
    EXPECT_EQ(editcore::PreviewPages(4, 4), (PreviewPair{4, 0}));
    EXPECT_FALSE(editcore::PreviewCanNext(4, 4));
    // A pair fits (width - 120) by (height - 80); one sheet (width - 80) by (height - 80).
    EXPECT_DOUBLE_EQ(editcore::PreviewScale(1020, 1180, 8.5, 11, true), 900 / 17.0);
    EXPECT_DOUBLE_EQ(editcore::PreviewScale(1020, 630, 8.5, 11, true), 50);
    EXPECT_DOUBLE_EQ(editcore::PreviewScale(930, 1180, 8.5, 11, false), 100);
}

TEST(Preview, TheGutterSideFollowsFacingPages) {
    PageSetup p;
    p.LeftM = 0.5;
    p.RightM = 0.75;
    p.GutM = 0.25;
    p.Header = 0.5;
    p.Footer = 0;
    const double s = 40;
    editcore::PreviewAreas a = editcore::PreviewSheet(p, s, 2);
    // The sheet is 8.5 by 11 inches at 40 units per inch.
    EXPECT_EQ(a.width, 340);
    EXPECT_EQ(a.height, 440);
    EXPECT_DOUBLE_EQ(a.music.left, 30);   // (0.5 + 0.25) x 40: the gutter on the left
    EXPECT_DOUBLE_EQ(a.music.right, 310); // 340 - 0.75 x 40
    EXPECT_DOUBLE_EQ(a.music.top, 40);
    EXPECT_DOUBLE_EQ(a.header.top, 20);
    EXPECT_EQ(a.margins.size(), 5u); // two edges, top and bottom, and the header line
    p.Facing = 1;
    a = editcore::PreviewSheet(p, s, 2); // a left-hand page: the gutter on the right
    // Facing page 2 is a left-hand page: its left edge is 0.5 x 40 = 20 and its right edge 340 -
    // (0.75 + 0.25) x 40 = 300.
    EXPECT_DOUBLE_EQ(a.music.left, 20);
    EXPECT_DOUBLE_EQ(a.music.right, 300);
    // Odd page 3 is a right-hand page, so the gutter returns to the left.
    a = editcore::PreviewSheet(p, s, 3);
    EXPECT_DOUBLE_EQ(a.music.left, 30);
    EXPECT_DOUBLE_EQ(a.music.right, 310);
}

TEST(Rulers, TicksEveryTenthOfAnInchOrCentimetre) {
    EXPECT_DOUBLE_EQ(editcore::RulerPixelsPerUnit(0.25, true), 128);
    // 128 pixels per inch gives a tick every 12.8 pixels; a 25th tick would fall at 307.2, past
    // 300.
    std::vector<editcore::RulerTick> in = editcore::RulerTicks(0.25, true, 300);
    ASSERT_EQ(in.size(), 24u); // 0 .. 294.4
    for (size_t k = 0; k < in.size(); ++k) EXPECT_EQ(in[k].pos, static_cast<int>(std::lround(12.8 * k))) << k;
    EXPECT_EQ(in[1].pos, 13);
    EXPECT_EQ(in[3].pos, 38);
    // Whole units get length 20, halves 15 and the rest 10; only whole units carry a label, the
    // others -1.
    EXPECT_EQ((std::vector<int>{in[0].length, in[1].length, in[5].length, in[10].length}),
              (std::vector<int>{20, 10, 15, 20}));
    EXPECT_EQ(in[10].pos, 128);
    EXPECT_EQ(in[10].label, 1);
    EXPECT_EQ(in[20].label, 2);
    EXPECT_EQ(in[7].label, -1);
    std::vector<editcore::RulerTick> cm = editcore::RulerTicks(0.25, false, 60);
    // A centimetre is 128 / 2.54 = 50.39 pixels, so there is a tick every 5.039. The thirteenth,
    // at 60.47, rounds to 60 and still fits.
    ASSERT_EQ(cm.size(), 13u); // 0 .. 60.47
    EXPECT_EQ(cm[1].pos, 5);
    EXPECT_EQ(cm[10].pos, 50); // 50.39
    EXPECT_EQ(cm[11].pos, 55); // 55.43
    EXPECT_EQ(cm[10].label, 1);
}

TEST(Inspect, AttachmentLinesRunAtFortyFiveDegreesWithinTheStave) {
    ScoreBuilder b;
    b.system(1).page().system(1);
    Score& sc = b.score();
    const int centre = sc.staves[1].Ycoord;
    b.onStave(1).at(300).hairpin(40, 6, -30);
    b.at(30).line(50, 0);
    sc.staves[1].Objects[sc.staves[1].Nobjec].Y = static_cast<int16_t>(centre + 40);
    b.at(100).note(0); // notes have no string
    b.onStave(2).at(200).hairpin(40, 6, 20);
    std::unique_ptr<Score> score = b.build();
    std::vector<editcore::InspectLine> lines = editcore::AttachmentLines(*score, 1, DefaultMetrics());
    ASSERT_EQ(lines.size(), 2u);
    // Both legs measure 30: the line runs from x 270 on the centre line to the hairpin at 300, 30
    // above.
    EXPECT_EQ(lines[0], (editcore::InspectLine{270, centre, 300, centre - 30}));
    // Raised 40, this line would start at 30 - 40 = -10, left of the stave.
    EXPECT_EQ(lines[1], (editcore::InspectLine{17, centre, 30, centre + 40})); // kept at LeftX
    EXPECT_EQ(editcore::AttachmentLines(*score, 2, DefaultMetrics()).size(), 1u);
}

TEST(Inspect, NotePositionLinesAtEveryDistinctX) {
    ScoreBuilder b;
    b.system(2);
    b.onStave(1).at(100).note(0).at(140).rest(1).at(160).note(2);
    b.onStave(2).at(100).note(0).at(130).rest(3);
    std::unique_ptr<Score> score = b.build();
    std::vector<editcore::InspectLine> lines = editcore::NotePositionLines(*score, 1);
    // The lines reach 16 above the first stave's centre and 16 below the last stave's.
    const int top = score->staves[1].Ycoord - 16;
    const int bottom = score->staves[2].Ycoord + 16;
    // The semibreve rest at 140 gives no line, the rest of duration 3 at 130 does, and the shared
    // x 100 appears once.
    EXPECT_EQ(lines, (std::vector<editcore::InspectLine>{
                         {100, top, 100, bottom}, {130, top, 130, bottom}, {160, top, 160, bottom}}));
}

// Every glyph ten units wide, its reference point in the middle.
class TenWide : public ProvisionalMetrics {
public:
    int glyphWidth(int, bool) const override { return 10; }
    int inkRight(int, bool) const override { return 5; }
};

TEST(Inspect, BarFillCountsCoveredColumns) {
    const TenWide metrics;
    // Ends are half-open: 0..10 and 5..15 join into 15 columns, plus 10 for 30..40, which makes 25
    // of 50.
    EXPECT_EQ(editcore::CoveredPercent({{0, 10}, {5, 15}, {30, 40}}, 0, 50), 50);
    // Out-of-range parts are clipped, so -5..5 keeps 5 of 20 columns; an empty range gives 0.
    EXPECT_EQ(editcore::CoveredPercent({{-5, 5}}, 0, 20), 25);
    EXPECT_EQ(editcore::CoveredPercent({}, 10, 10), 0);
    ScoreBuilder b;
    b.system(1).at(100).barline().at(200).barline();
    std::unique_ptr<Score> score = b.build();
    // With RightX 300 the barlines at 100 and 200 split the stave into three bars.
    score->staves[1].RightX = 300;
    // Empty bars: nothing covered; the overall share first, then a bar each, then the remainder.
    std::vector<editcore::FillText> t = editcore::BarFillPercentages(*score, 1, metrics);
    ASSERT_EQ(t.size(), 4u);
    for (const editcore::FillText& f : t) EXPECT_EQ(f.text(), "0%");
    // A note head 10 wide in the second bar (101..199, 99 columns): 10%.
    ScoreBuilder nb;
    nb.system(1).at(150).note(0);
    // A note at x 150 from another builder is copied into slot 3, which places it in the second
    // bar.
    score->staves[1].Objects[3] = nb.score().staves[1].Objects[1];
    score->staves[1].Nobjec = 3;
    t = editcore::BarFillPercentages(*score, 1, metrics);
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0].text(), "5%"); // 10 of the 200 columns from the stave's start to the last barline
    EXPECT_EQ(t[1].text(), "0%");
    EXPECT_EQ(t[2].text(), "10%");
    EXPECT_EQ(t[3].text(), "0%"); // the 99 columns after the last barline
    EXPECT_LT(t[1].x, t[2].x);
}

TEST(Inspect, ButtonsOnlyDrawOverThePage) {
    ScoreBuilder b;
    b.system(2);
    b.onStave(1).at(100).note(0).at(300).hairpin(40, 6, -30);
    b.onStave(2).at(104).note(0);
    Harness h(b.build(), 3);
    const auto before = h->Overlay();
    using T = editcore::EditorController::InspectTool;
    h->InspectPress(T::Attachments, editcore::Button::Left, {});
    auto shown = h->Overlay();
    // Pressing shows the hairpin's single attachment line, and releasing restores the overlay
    // exactly.
    EXPECT_EQ(shown.size(), before.size() + 1);
    h->InspectRelease(T::Attachments, editcore::Button::Left, {});
    EXPECT_EQ(h->Overlay(), before);
    h->InspectPress(T::NotePositions, editcore::Button::Left, {});
    EXPECT_EQ(h->Overlay().size(), before.size() + 2); // x 100 and 104
    h->InspectRelease(T::NotePositions, editcore::Button::Left, {});
    EXPECT_EQ(h->Overlay(), before);
    // Shift on releasing the attachments button inverts the note positions once.
    h->InspectPress(T::Attachments, editcore::Button::Left, {});
    h->InspectRelease(T::Attachments, editcore::Button::Left, Shift());
    // Shift on release turns the note positions on and leaves them there; a second shifted release
    // turns them off.
    EXPECT_EQ(h->Overlay().size(), before.size() + 2);
    h->InspectRelease(T::Attachments, editcore::Button::Left, Shift());
    EXPECT_EQ(h->Overlay(), before);
    // The right button writes the fill percentages until the next redraw.
    h->InspectPress(T::Attachments, editcore::Button::Right, {});
    EXPECT_FALSE(h->fillTexts().empty());
    h->TakeOutputs();
    // The fill texts survive draining the outputs and go only with the Redraw command; none of
    // this modifies the score or takes a snapshot.
    EXPECT_FALSE(h->fillTexts().empty());
    h->Execute(Act::Redraw);
    h->TakeOutputs();
    EXPECT_TRUE(h->fillTexts().empty());
    EXPECT_FALSE(h.state().Modified);
    EXPECT_TRUE(h.undo.snapshots.empty());
}

TEST(Inspect, ShiftCtrlAltOnTheAttachmentsButtonTidiesTheStave) {
    ScoreBuilder b;
    b.system(1).at(200).note(0).at(100).note(2);
    Harness h(b.build(), 3);
    // Shift, Ctrl and Alt together reorder the stave's objects by x, so 200 then 100 becomes 100
    // then 200, as one undo step.
    h->InspectPress(editcore::EditorController::InspectTool::Attachments, editcore::Button::Left,
                    {true, true, true});
    EXPECT_EQ(h->score()->staves[1].Objects[1].X, 100);
    EXPECT_EQ(h->score()->staves[1].Objects[2].X, 200);
    EXPECT_EQ(h.undo.snapshots.size(), 1u);
}

TEST(Inspect, RulersToggleFromTheirSetting) {
    Harness h;
    h.options.rulers = true;
    h.documents.toLoad = notesAcross({100});
    ASSERT_TRUE(h.open());
    // options.rulers decides the starting state, and the menu tick follows each toggle.
    EXPECT_TRUE(h->rulersShown());
    EXPECT_TRUE(h->Snapshot()[Act::Rulers].checked);
    h->Execute(Act::Rulers);
    EXPECT_FALSE(h->rulersShown());
    EXPECT_FALSE(h->Snapshot()[Act::Rulers].checked);
}

} // namespace
} // namespace nv::test
