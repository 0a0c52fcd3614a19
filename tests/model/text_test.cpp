/*
 * Tests text kept as a chain of fixed-size pieces on a stave, and the fields put into page
 * headers. JoinTextPieces reads a chain from its first slot, AppendTextPieces writes one within a
 * limit on objects, and TextPieceSlots lists the slots it uses. PrepareHeaderFields builds the
 * page, name, date and time values that SubstituteFields writes into a template.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/stave.h"
#include "model/text.h"
#include "support/score_builder.h"

namespace nv {
namespace {

TEST(TextPieces, JoinFollowsLinksAndStopsOnCycles) {
    test::ScoreBuilder b;
    // The 25 characters fill slots 1 to 3 in pieces of 10, 10 and 5, and "short" takes slot 4.
    b.system(1).text("abcdefghijklmnopqrstuvwxy").text("short");
    auto score = b.build();
    Stave& st = score->staves[1];
    EXPECT_EQ(JoinTextPieces(st, 1), "abcdefghijklmnopqrstuvwxy");
    EXPECT_EQ(JoinTextPieces(st, 4), "short");
    // A walk that comes back to a slot it has read stops there, so the text still reads once.
    st.Objects[3].text.NextPiece = 1; // a cycle back to the first piece
    EXPECT_EQ(JoinTextPieces(st, 1), "abcdefghijklmnopqrstuvwxy");
    // A link past the objects ends the walk after slot 2, leaving 10 + 10 characters.
    st.Objects[2].text.NextPiece = 200; // beyond the stave
    EXPECT_EQ(JoinTextPieces(st, 1), "abcdefghijklmnopqrst");
    EXPECT_EQ(JoinTextPieces(st, 0), "");
}

// A text stored in pieces reads back whole, with only the first piece placed and unmarked, and a
// stave near its limit keeps as many whole pieces as fit, the last of them ending the chain.
TEST(TextPieces, AppendedTextReadsBackWithinTheLimit) {
    struct Case {
        std::string text;
        int before; // objects already on the stave
        // The limit on objects the stave may hold.
        int most;
        int pieces;
        std::string kept;
    };
    const std::string long25 = "abcdefghijklmnopqrstuvwxy";
    // With 248 objects and a limit of 250, only two pieces fit, so 20 of the 25 characters
    // survive. With 250 nothing is added and 0 comes back, as it does for empty text.
    const Case cases[] = {
        {"", 0, 250, 0, ""},
        {"exactly10!", 0, 250, 1, "exactly10!"},
        {"elevenchars", 3, 250, 2, "elevenchars"},
        {long25, 0, 250, 3, long25},
        {long25, 248, 250, 2, long25.substr(0, 20)},
        {long25, 250, 250, 0, ""},
    };
    for (const Case& c : cases) {
        Stave st;
        st.Nobjec = static_cast<uint8_t>(c.before);
        const ScoreObject head = TextHead(ObjectType::Text, 40, -12, 3, textflag::Boxed);
        const int first = AppendTextPieces(st, head, c.text, c.most);
        EXPECT_EQ(int(st.Nobjec), c.before + c.pieces) << c.text;
        EXPECT_EQ(first, c.pieces ? c.before + 1 : 0) << c.text;
        if (!first) continue;
        EXPECT_EQ(JoinTextPieces(st, first), c.kept) << c.text;
        const std::vector<int> slots = TextPieceSlots(st, first);
        ASSERT_EQ(static_cast<int>(slots.size()), c.pieces) << c.text;
        for (size_t i = 0; i < slots.size(); ++i) {
            const ScoreObject& o = st.Objects[slots[i]];
            // Only the first piece keeps the head's position; each continuation sits at 0, 0 and
            // adds the Continuation flag to the head's flags.
            EXPECT_EQ(int(o.X), i ? 0 : 40) << c.text << " piece " << i;
            EXPECT_EQ(int(o.Y), i ? 0 : -12) << c.text << " piece " << i;
            EXPECT_EQ(int(o.text.FontNumber), 3);
            EXPECT_EQ(int(o.text.TextFlags), textflag::Boxed | (i ? textflag::Continuation : 0));
        }
    }
}

TEST(HeaderFields, SubstitutionRules) {
    HeaderFields f = PrepareHeaderFields(3, 1, "/home/me/scores/a very long name of a score file.nvl",
                                         "Saturday, 12 December 2026", "12/12/2026", "14:05");
    EXPECT_EQ(f.page, "3");
    // Counting spaces, the kept name is exactly 32 characters.
    EXPECT_EQ(f.name, "a very long name of a score file"); // cut to 32
    struct Case {
        const char* in;
        const char* out;
    };
    // @P and @p both give the page, but a second @P stays as written, and so does @t after @T. @D
    // and @d give the two date forms, and a [PART] prefix is dropped.
    const Case cases[] = {
        {"Page @P", "Page 3"},      {"Page @p", "Page 3"},
        {"@P of @P", "3 of @P"},    {"@D / @d", "Saturday, 12 December 2026 / 12/12/2026"},
        {"@T@t", "14:05@t"},        {"[PART]Violin", "Violin"},
        {"no fields", "no fields"},
    };
    for (const Case& c : cases) EXPECT_EQ(SubstituteFields(c.in, f), c.out) << c.in;
    // Given 1 and 7 the page reads 7, where 3 and 1 gave 3.
    EXPECT_EQ(PrepareHeaderFields(1, 7, "x.nvl", "", "", "").page, "7");
}

} // namespace
} // namespace nv
