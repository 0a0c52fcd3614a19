// A few seconds of fuzzing the MusicXML import in every test run: hostile documents (entity
// expansion, deep nesting, huge and non-numbers, a zip bomb), every cut of a real export and
// thousands of fixed mutations of it, all through the oracle of the libFuzzer target in fuzz/.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "abc_fixtures.h"
#include "musicxml/container.h"
#include "musicxml/export.h"
#include "musicxml/import.h"
#include "musicxml_oracle.h"

namespace nv::test {
namespace {

// Returns the oracle's verdict on the bytes: an empty string means the import passed every check,
// anything else says what failed.
std::string check(const std::string& bytes) {
    return fuzz::CheckMusicXmlImport(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Builds a one-part, one-measure partwise document around the measure body. The prolog goes
// between the XML declaration and the root, which is where a DOCTYPE with its entity declarations
// has to stand.
std::string wrap(const std::string& measureBody, const std::string& prolog = "") {
    return "<?xml version=\"1.0\"?>" + prolog +
           "<score-partwise version=\"4.0\"><part-list><score-part "
           "id=\"P1\"><part-name>A</part-name></score-part>"
           "</part-list><part id=\"P1\"><measure number=\"1\">" +
           measureBody + "</measure></part></score-partwise>";
}

TEST(MusicXmlHostile, RefusedOrReadSafely) {
    // Entity a holds ten characters, and each entity from b to j holds ten references to the one
    // before, so a full expansion of &j; would reach 10^10 characters.
    std::string laughs = "<!DOCTYPE s [<!ENTITY a \"aaaaaaaaaa\">";
    for (int i = 1; i < 10; ++i) {
        std::string ref = "&" + std::string(1, static_cast<char>('a' + i - 1)) + ";";
        std::string body;
        for (int k = 0; k < 10; ++k) body += ref;
        laughs += "<!ENTITY " + std::string(1, static_cast<char>('a' + i)) + " \"" + body + "\">";
    }
    laughs += "]>";
    std::string nested;
    std::string closing;
    // Makes 100000 opening tags. The closing tags are used only in the well-formed case, so the
    // other two nesting cases end with every tag still open.
    for (int i = 0; i < 100000; ++i) nested += "<a>", closing += "</a>";
    const std::string note = "<note><pitch><step>C</step><octave>4</octave></pitch><duration>1</"
                             "duration><type>quarter</type></note>";
    struct Case {
        const char* what;
        std::string bytes;
        bool reads; // an import is expected, else a refusal
    };
    std::vector<Case> cases = {
        {"empty", "", false},
        {"not xml", "hello", false},
        {"billion laughs",
         wrap("<direction><direction-type><words>&j;</words></direction-type></direction>", laughs), true},
        {"external entity",
         wrap("<direction><direction-type><words>&x;</words></direction-type></direction>",
              "<!DOCTYPE s [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"),
         true},
        {"deep nesting", "<score-partwise>" + nested, false},
        {"deep nesting inside a note", wrap("<note>" + nested), false},
        {"deep nesting, well formed", wrap(nested + closing), true},
        {"huge numbers",
         wrap("<attributes><divisions>1e308</divisions><key><fifths>99999999999</fifths></key><time><beats>"
              "4294967297</beats><beat-type>0</beat-type></time><staves>1000000</staves></attributes>"
              "<note><pitch><step>C</step><alter>1e300</alter><octave>-99999</octave></pitch><duration>"
              "99999999999999999999</duration><type>quarter</type></note>"),
         true},
        {"not numbers",
         wrap("<attributes><divisions>NaN</divisions></attributes><note><pitch><step>Q</step><octave>x</"
              "octave>"
              "</pitch><duration>inf</duration><voice>-1</voice></note><backup><duration>-5</duration></"
              "backup>"),
         true},
        {"zero divisions", wrap("<attributes><divisions>0</divisions></attributes>" + note), true},
        {"unknown elements", wrap("<frobnicate/><note><bogus/>" + note.substr(6)), true},
        {"timewise", "<score-timewise version=\"4.0\"><part-list/></score-timewise>", false},
        {"no parts", "<score-partwise version=\"4.0\"><part-list/></score-partwise>", false},
        {"many voices", wrap([&] {
             // Drops the trailing </note> (seven characters) from the shared note so each copy can
             // take its own <voice> before closing. Each copy follows a backup of one division,
             // giving voices 1 to 9.
             std::string s;
             for (int v = 1; v <= 9; ++v)
                 s += "<backup><duration>1</duration></backup>" + note.substr(0, note.size() - 7) +
                      "<voice>" + std::to_string(v) + "</voice></note>";
             return s;
         }()),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Entities are never expanded: no text of the score grows beyond what the file holds.
        EXPECT_EQ(check(c.bytes), "");
        // The oracle has already passed these bytes; here only import versus refusal is checked,
        // and a refusal must carry a reason.
        musicxml::ImportResult r = musicxml::ImportMusicXml(c.bytes);
        EXPECT_EQ(static_cast<bool>(r.score), c.reads) << r.error;
        if (!r.score) {
            EXPECT_NE(r.error, "");
        }
    }
}

TEST(MusicXmlHostile, ZipBombIsRefused) {
    // A compressed entry that unpacks far beyond the limit is refused while it is read.
    std::string big(64u << 20, ' ');
    std::string bytes, error;
    ASSERT_TRUE(musicxml::PackContainer(big, "score.musicxml", bytes, error)) << error;
    ASSERT_LT(bytes.size(), 1u << 20);
    std::string doc;
    EXPECT_FALSE(musicxml::UnpackContainer(bytes, doc, error, 1u << 20));
    EXPECT_NE(error, "");
}

TEST(MusicXmlFuzzSmoke, CutsAndMutationsOfARealExportImportSafely) {
    std::unique_ptr<Score> score = AbcFixtures().front().build();
    std::string doc = musicxml::ExportMusicXml(*score);
    std::string packed, error;
    ASSERT_TRUE(musicxml::PackContainer(doc, "score.musicxml", packed, error));
    for (const std::string* base : {&doc, &packed}) {
        // The step is a two-hundredth of the length, at least one byte, so each base gets about
        // 200 prefixes, starting from the empty one. Both the plain document and its packed
        // container are cut.
        for (size_t cut = 0; cut < base->size(); cut += std::max<size_t>(1, base->size() / 200)) {
            std::string failure = check(base->substr(0, cut));
            ASSERT_EQ(failure, "") << "cut at " << cut;
        }
    }
    // The seed is fixed, so the same 1500 mutations run every time and a failure can be replayed
    // from its index.
    std::mt19937 rng(21);
    const char* tokens[] = {"<",        ">",        "/",         "\"",
                            "&",        "99999999", "-1",        "0",
                            "<chord/>", "<grace/>", "<backup>",  "<duration>",
                            "<note>",   "</note>",  "<measure>", "<staves>9</staves>"};
    for (int i = 0; i < 1500; ++i) {
        // Every fifth mutation starts from the packed container, the others from the plain
        // document.
        std::string b = (i % 5 == 0) ? packed : doc;
        int edits = 1 + static_cast<int>(rng() % 6);
        // The loop stops once erasures empty the string, because the modulo by b.size() below
        // needs a non-zero size.
        for (int e = 0; e < edits && !b.empty(); ++e) {
            size_t at = rng() % b.size();
            switch (rng() % 4) {
            case 0:
                b[at] = static_cast<char>(rng());
                break;
            case 1:
                // Erases 1 to 40 bytes; erase clips the count at the end of the string.
                b.erase(at, 1 + rng() % 40);
                break;
            case 2:
                // The token count comes from the array's size, so tokens can be added without
                // changing this line.
                b.insert(at, tokens[rng() % (sizeof tokens / sizeof *tokens)]);
                break;
            default:
                // Copies a slice of up to 199 bytes from a random place in the document to another
                // place in it; substr clips the slice at the end.
                b.insert(at, b.substr(rng() % b.size(), rng() % 200));
                break;
            }
        }
        // The oracle's verdict on the mutated bytes; the assertion stops at the first failing
        // mutation and names its index.
        std::string failure = check(b);
        ASSERT_EQ(failure, "") << "mutation " << i;
    }
}

} // namespace
} // namespace nv::test
