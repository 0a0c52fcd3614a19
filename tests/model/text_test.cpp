#include <gtest/gtest.h>

#include "model/text.h"
#include "support/score_builder.h"

namespace nv {
namespace {

TEST(TextPieces, JoinFollowsLinksAndStopsOnCycles) {
    test::ScoreBuilder b;
    b.system(1).text("abcdefghijklmnopqrstuvwxy").text("short");
    auto score = b.build();
    Stave& st = score->staves[1];
    EXPECT_EQ(JoinTextPieces(st, 1), "abcdefghijklmnopqrstuvwxy");
    EXPECT_EQ(JoinTextPieces(st, 4), "short");
    st.Objects[3].text.NextPiece = 1; // a cycle back to the first piece
    EXPECT_EQ(JoinTextPieces(st, 1), "abcdefghijklmnopqrstuvwxy");
    st.Objects[2].text.NextPiece = 200; // beyond the stave
    EXPECT_EQ(JoinTextPieces(st, 1), "abcdefghijklmnopqrst");
    EXPECT_EQ(JoinTextPieces(st, 0), "");
}

TEST(HeaderFields, SubstitutionRules) {
    HeaderFields f = PrepareHeaderFields(3, 1, "/home/me/scores/a very long name of a score file.nvl",
                                         "Saturday, 12 December 2026", "12/12/2026", "14:05");
    EXPECT_EQ(f.page, "3");
    EXPECT_EQ(f.name, "a very long name of a score file"); // cut to 32
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"Page @P", "Page 3"},      {"Page @p", "Page 3"},
        {"@P of @P", "3 of @P"},    {"@D / @d", "Saturday, 12 December 2026 / 12/12/2026"},
        {"@T@t", "14:05@t"},        {"[PART]Violin", "Violin"},
        {"no fields", "no fields"},
    };
    for (const Case& c : cases) EXPECT_EQ(SubstituteFields(c.in, f), c.out) << c.in;
    EXPECT_EQ(PrepareHeaderFields(1, 7, "x.nvl", "", "", "").page, "7");
}

} // namespace
} // namespace nv
