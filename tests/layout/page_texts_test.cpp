#include <gtest/gtest.h>

#include <algorithm>
#include <compare>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "layout/edit_hooks.h"
#include "layout/neaten.h"
#include "layout/page_texts.h"
#include "layout/pagination.h"
#include "layout/spacing.h"
#include "layout/systems.h"
#include "model/credits.h"
#include "model/text_width.h"
#include "model/user_dialogs.h"
#include "support/score_builder.h"

namespace nv {
namespace {

// A song's first page: a title centred high above the first system, the lyricist at the left and
// the composer (two text pieces) flush with the right margin, a tempo word and a chord symbol
// that belong to the music; two systems of crowded crotchets, three bars and two bars.
std::unique_ptr<Score> songPage() {
    test::ScoreBuilder b;
    b.system(1).at(30).clef(0).at(50).time(4, 4);
    const int y1 = b.score().staves[1].Ycoord;
    for (int bar = 0; bar < 3; ++bar) {
        for (int i = 0; i < 4; ++i) b.at(80 + 120 * bar + 14 * i).note(i % 3);
        b.at(150 + 120 * bar).barline();
    }
    b.at(440).textAt("Song of the Morning", y1 - 90, ObjectType::Text);
    b.at(20).textAt("Words: anon.", y1 - 56, ObjectType::Text);
    const std::string composer = "Trad. arr. J. Smith";
    const int w = EstimatedTextWidth(b.score().fonts[1], composer, b.score().unitsPerInch());
    b.at(955 - w).textAt(composer, y1 - 56, ObjectType::Text);
    b.at(94).textAt("Am", y1 - 40, ObjectType::Text);
    b.system(1).at(30).clef(0);
    for (int bar = 0; bar < 2; ++bar) {
        for (int i = 0; i < 4; ++i) b.at(70 + 120 * bar + 14 * i).note(i % 3);
        b.at(140 + 120 * bar).barline(bar == 1 ? 5 : 0);
    }
    return b.build();
}

struct PageText {
    int x, y;
    std::string text;
    auto operator<=>(const PageText&) const = default;
};
std::ostream& operator<<(std::ostream& os, const PageText& t) {
    return os << '"' << t.text << "\" at " << t.x << "," << t.y;
}

std::vector<PageText> pageTexts(const Score& score) {
    std::vector<PageText> out;
    for (int s = 1; s <= score.Nstaves(); ++s) {
        const Stave& st = score.staves[s];
        const std::vector<bool> page = PageTexts(score, s);
        for (int k = 1; k <= st.Nobjec; ++k)
            if (page[static_cast<size_t>(k)])
                out.push_back({st.Objects[k].X, st.Objects[k].Y, ChainText(st, k)});
    }
    std::sort(out.begin(), out.end()); // the slots change as the staves are tidied
    return out;
}

int noteX(const Score& score, int stave, int nth) {
    const Stave& st = score.staves[stave];
    for (int k = 1; k <= st.Nobjec; ++k)
        if (st.Objects[k].Type == ObjectType::Note && nth-- == 0) return st.Objects[k].X;
    return -1;
}

// Only the title, the lyricist and the composer are the page's: the tempo-high chord symbol and
// the words of a later system are the music's.
TEST(PageTexts, TheTitleComposerAndLyricistAreThePagesOwn) {
    auto score = songPage();
    std::vector<std::string> found;
    for (const PageText& t : pageTexts(*score)) found.push_back(t.text);
    EXPECT_EQ(found,
              (std::vector<std::string>{"Words: anon.", "Song of the Morning", "Trad. arr. J. Smith"}));
    // As high over the first system, an ending's number under its bracket and a chord symbol set
    // from the head of a high note are the music's; so is a text as high over the second system.
    test::ScoreBuilder b;
    b.system(1).at(30).clef(0);
    const int top = b.score().staves[1].Ycoord;
    b.at(60).note(6).at(100).note(7).at(140).barline();
    b.at(150).line(100, 0, 0, 1, 1).lastObject().Y = static_cast<int16_t>(top - 52);
    b.at(154).textAt("1.", top - 50, ObjectType::Text);
    b.at(100).textAt("Am", top - 60, ObjectType::Text);
    b.at(170).note(0);
    b.system(1).at(40).note(0).at(60).textAt("Coda", 0, ObjectType::Text);
    auto other = b.build();
    for (int s : {1, 2}) {
        const std::vector<bool> page = PageTexts(*other, s);
        EXPECT_EQ(std::count(page.begin(), page.end(), true), 0) << "stave " << s;
    }
}

// Every layout command that moves music leaves the page's words where they were, whole: seen
// were "Trad. arr." fused by a neaten, the composer justified off the paper and carried into
// system 2 by Move last bar down.
TEST(PageTexts, LayoutCommandsLeaveThePagesWordsAlone) {
    struct Case {
        const char* name;
        std::function<bool(Score&, UserDialogs&, LayoutHooks&)> run;
        int stave, note; // a note the command must move, so that it did something
    };
    const std::vector<Case> cases = {
        {"neaten whole score",
         [](Score& s, UserDialogs& ui, LayoutHooks& h) {
             return neatennotes(s, NeatenWholeScore, false, 1, 1, NeatenSettings{}, ui, h, DefaultMetrics());
         },
         1, 3},
        {"neaten with justify",
         [](Score& s, UserDialogs& ui, LayoutHooks& h) {
             return neatennotes(s, NeatenWholeScore, true, 1, 1, NeatenSettings{}, ui, h, DefaultMetrics());
         },
         1, 3},
        {"justify", [](Score& s, UserDialogs& ui, LayoutHooks& h) { return Justify(s, 1, 60, true, ui, h); },
         1, 3},
        {"move last bar down",
         [](Score& s, UserDialogs& ui, LayoutHooks& h) {
             return MoveLastBarDown(s, 1, ui, h, DefaultMetrics());
         },
         2, 0},
        {"move first bar up",
         [](Score& s, UserDialogs& ui, LayoutHooks& h) {
             return MoveFirstBarUp(s, 2, ui, h, DefaultMetrics());
         },
         2, 0},
    };
    for (const Case& c : cases) {
        auto score = songPage();
        const std::vector<PageText> before = pageTexts(*score);
        ASSERT_EQ(before.size(), 3u);
        const int noteBefore = noteX(*score, c.stave, c.note);
        RecordingDialogs ui;
        LayoutHooks hooks;
        ASSERT_TRUE(c.run(*score, ui, hooks)) << c.name;
        EXPECT_NE(noteX(*score, c.stave, c.note), noteBefore) << c.name << ": the music did not move";
        EXPECT_EQ(pageTexts(*score), before) << c.name;
        // Nothing of the page's words went to the second system.
        const Stave& second = score->staves[2];
        for (int k = 1; k <= second.Nobjec; ++k)
            EXPECT_NE(second.Objects[k].Type, ObjectType::Text) << c.name << ": " << ChainText(second, k);
    }
}

// The composer sat on the last chord symbol of the first system: the user's Repaginate moves the
// music down until the chord symbols under the page's words stand clear of them, and leaves the
// words where they are. Music already clear stays.
TEST(PageTexts, RepaginateGivesTheFirstSystemRoomUnderThem) {
    const std::string composer = "Trad. arr. J. Smith";
    for (const bool under : {true, false}) {
        test::ScoreBuilder b;
        b.system(1).at(30).clef(0);
        const int y1 = b.score().staves[1].Ycoord;
        for (int i = 0; i < 8; ++i) b.at(80 + 100 * i).note(i % 3);
        const FontRecord& font = b.score().fonts[1];
        const int w = DrawnTextWidth(font, composer);
        b.at(440).textAt("Song of the Morning", y1 - 90, ObjectType::Text);
        b.at(955 - w).textAt(composer, y1 - 56, ObjectType::Text);
        // Under: less than six spaces over the stave (the music's), reaching the composer's letters.
        const int chordY = under ? y1 - 46 : y1 - 30;
        b.at(955 - w + 10).textAt("D7", chordY, ObjectType::Text);
        b.system(1).at(30).clef(0).at(80).note(0);
        auto score = b.build();
        const std::vector<PageText> before = pageTexts(*score);
        ASSERT_EQ(before.size(), 2u) << under;
        const int gap = score->staves[2].Ycoord - y1;
        RecordingDialogs ui;
        RepaginateMakingRoom(*score, 1000, ui, DefaultMetrics());
        EXPECT_EQ(pageTexts(*score), before) << under;
        const int moved = score->staves[1].Ycoord - y1;
        const int bottom = y1 - 56 + static_cast<int>(DrawnTextEm(font) * 0.8);
        EXPECT_EQ(moved, under ? bottom + 4 - chordY : 0);
        EXPECT_EQ(score->staves[2].Ycoord - score->staves[1].Ycoord, gap)
            << "the systems kept their distance";
    }
}

} // namespace
} // namespace nv
