// First- and second-time bars from the Add menu: the bracket and its number made as the importers
// make them (so that playback and the exports know them), numbered in order, closed by a leg
// where their bar ends with a repeat, and moved, nudged and deleted as one.
#include <gtest/gtest.h>

#include "editcore/commands/endings.h"
#include "editcore/ring_undo.h"
#include "key_script.h"
#include "model/score.h"
#include "model/strings.h"
#include "model/text.h"
#include "playback/repeats.h"

namespace nv::test {
namespace {

struct Endings : ::testing::Test {
    Harness h;
    void SetUp() override {
        h.options.userLevel = 3;
        h.realUndo = std::make_unique<RingUndo>(h.ui, 100);
        h.documents.toLoad = LetterScore(1);
        ASSERT_TRUE(h.open());
        // |: c d | e f :| g a ||
        Keys(h, {"4",     "I",     "/",     "/",     "/",     "Space", "c", "Space", "d", "Space",
                 "/",     "Space", "e",     "Space", "f",     "Space", "/", "/",     "/", "/",
                 "Space", "g",     "Space", "a",     "Space", "/",     "/", "Space"});
    }
    const Stave& stave() { return h->score()->staves[1]; }
    int noteX(int pitch) {
        for (int k = 1; k <= stave().Nobjec; ++k)
            if (stave().Objects[k].isNote() && stave().Objects[k].note.Pitch == pitch)
                return stave().Objects[k].X;
        return -1;
    }
    int barX(int style, int nth = 0) {
        for (int k = 1; k <= stave().Nobjec; ++k)
            if (stave().Objects[k].Type == ObjectType::Barline && stave().Objects[k].barline.Style == style &&
                nth-- == 0)
                return stave().Objects[k].X;
        return -1;
    }
    // The brackets of the stave, left to right: (slot of the line, slot of its number).
    std::vector<std::pair<int, int>> brackets() {
        std::vector<std::pair<int, int>> out;
        for (int k = 1; k <= stave().Nobjec; ++k)
            if (stave().Objects[k].Type == ObjectType::Line && IsVoltaLine(stave().Objects[k].line))
                out.push_back({k, VoltaLabel(stave(), k)});
        return out;
    }
    void cursorAt(int x) {
        h.press(x, 54, editcore::Button::Left);
        h.release(x, 54, editcore::Button::Left);
    }
};

TEST_F(Endings, FirstAndSecondTimeBarsFromTheCursor) {
    struct Case {
        int pitch;         // the note the cursor is put on
        const char* label; // the number written
        uint16_t passes;
        bool closed; // a leg at the right end: the bar ends with a repeat
    } cases[] = {{3, "1.", 1u << 1, true}, {5, "2.", 1u << 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        cursorAt(noteX(c.pitch));
        h->Execute(editcore::Act::AddEnding);
        auto b = brackets();
        ASSERT_FALSE(b.empty());
        // The newest is the one over this note.
        auto it = std::find_if(b.begin(), b.end(), [&](auto p) {
            const ScoreObject& line = stave().Objects[p.first];
            return line.X < noteX(c.pitch) && line.X + line.line.Dx > noteX(c.pitch);
        });
        ASSERT_NE(it, b.end());
        const ScoreObject& line = stave().Objects[it->first];
        ASSERT_NE(it->second, 0) << "no number by the bracket";
        EXPECT_EQ(JoinTextPieces(stave(), it->second), c.label);
        EXPECT_EQ(VoltaPasses(stave(), it->first), c.passes);
        EXPECT_EQ((line.line.Legs & 2) != 0, c.closed);
        EXPECT_LT(line.Y, stave().Ycoord - 8) << "above the top line";
    }
    // From barline to barline.
    auto b = brackets();
    ASSERT_EQ(b.size(), 2u);
    const ScoreObject& first = stave().Objects[b[0].first];
    EXPECT_GT(first.X, barX(0));
    EXPECT_LE(first.X - barX(0), 4);
    EXPECT_LE(barX(3) - (first.X + first.line.Dx), 4);
    EXPECT_EQ(first.Y, stave().Objects[b[1].first].Y) << "the first and second endings stand level";
    EXPECT_NO_THROW(CheckRepeatStructure(*h->score()));
    // Undo takes each away whole, the bracket with its number.
    h->Execute(editcore::Act::Undo);
    EXPECT_EQ(brackets().size(), 1u);
    h->Execute(editcore::Act::Undo);
    EXPECT_TRUE(brackets().empty());
    for (int k = 1; k <= stave().Nobjec; ++k) EXPECT_NE(stave().Objects[k].Type, ObjectType::Text);
}

TEST_F(Endings, OverTheSelectedBars) {
    // Shift+click on e and f (editing released): the bracket covers their bar.
    h->Execute(editcore::Act::ToggleEdit);
    for (int pitch : {3, 4}) {
        const int x = noteX(pitch), y = 54 - 4 * pitch;
        h.move(x, y);
        h.press(x, y, editcore::Button::Left, Shift());
        h.release(x, y, editcore::Button::Left, Shift());
    }
    ASSERT_EQ(h->selection().size(), 2u);
    h->Execute(editcore::Act::AddEnding);
    auto b = brackets();
    ASSERT_EQ(b.size(), 1u);
    const ScoreObject& line = stave().Objects[b[0].first];
    EXPECT_LE(std::abs(line.X - barX(0)), 4);
    EXPECT_LE(std::abs(line.X + line.line.Dx - barX(3)), 4);
    EXPECT_TRUE(h->selection().empty());
}

TEST_F(Endings, TheBracketAndItsNumberGoTogether) {
    cursorAt(noteX(3));
    h->Execute(editcore::Act::AddEnding);
    auto b = brackets();
    ASSERT_EQ(b.size(), 1u);
    auto where = [&] {
        auto now = brackets();
        const ScoreObject& line = stave().Objects[now.at(0).first];
        const ScoreObject& text = stave().Objects[now.at(0).second];
        return std::tuple{line.X, line.Y, text.X - line.X, text.Y - line.Y};
    };
    const auto [x0, y0, tdx, tdy] = where();
    h->Execute(editcore::Act::ToggleEdit);
    // The number: nudged right twice and up once, the bracket follows.
    const ScoreObject& number = stave().Objects[b[0].second];
    h.move(number.X + 6, number.Y + 10);
    ASSERT_EQ(h.state().FocusIndex, b[0].second);
    Keys(h, {"Right", "Right", "Up"});
    auto [x1, y1, tdx1, tdy1] = where();
    EXPECT_EQ(x1, x0 + 2);
    EXPECT_EQ(y1, y0 - 1);
    EXPECT_EQ(tdx1, tdx);
    EXPECT_EQ(tdy1, tdy);
    // The bracket dragged by its middle: the number comes along.
    const ScoreObject& line = stave().Objects[brackets()[0].first];
    const int mx = line.X + line.line.Dx / 2, my = line.Y;
    h.move(mx, my);
    h.press(mx, my, editcore::Button::Left);
    h.move(mx + 30, my - 10, true);
    h.release(mx + 30, my - 10, editcore::Button::Left);
    auto [x2, y2, tdx2, tdy2] = where();
    EXPECT_EQ(x2, x1 + 30);
    EXPECT_EQ(y2, y1 - 10);
    EXPECT_EQ(tdx2, tdx);
    EXPECT_EQ(tdy2, tdy);
    // Del on the bracket takes its number too.
    const ScoreObject& moved = stave().Objects[brackets()[0].first];
    h.move(moved.X + moved.line.Dx / 2, moved.Y);
    Keys(h, {"Del"});
    EXPECT_TRUE(brackets().empty());
    for (int k = 1; k <= stave().Nobjec; ++k) EXPECT_NE(stave().Objects[k].Type, ObjectType::Text);
}

TEST(EndingPlan, NoBarNoEnding) {
    auto score = LetterScore(1);
    // An empty stave: from the cursor to the stave's end is still a bar to bracket.
    editcore::EndingPlan p = editcore::PlanEnding(*score, 1, 37, 37, false);
    EXPECT_EQ(p.stave, 1);
    EXPECT_EQ(p.number, 1);
    EXPECT_FALSE(p.closed);
    // A cursor at the very end has no room.
    EXPECT_EQ(editcore::PlanEnding(*score, 1, score->staves[1].RightX - 2, score->staves[1].RightX - 2, false)
                  .stave,
              0);
}

} // namespace
} // namespace nv::test
