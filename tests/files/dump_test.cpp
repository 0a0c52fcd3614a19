// The dump listing: exact to the character, and safe on any file.
#include <gtest/gtest.h>

#include "files/dump.h"
#include "fixtures.h"
#include "model/user_dialogs.h"
#include "run_nvl.h"
#include "support/score_builder.h"

namespace nv::test {
namespace {

// Overlapping matches each count, because the search resumes one character past the start of each
// match.
size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

// A template with two description records, a font with a long name and one text.
Bytes templateBytes() {
    // The 34-character description is split over two records: one with length byte 0x15 (21
    // characters) and one with 0x0D (13). The 30-character font name likewise needs both of its
    // font's records.
    auto s = NewScore();
    s->header.Description = "Strings for a quartet, two violins";
    Stave& st = s->staves[1];
    ScoreObject o = EmptyObject();
    o.Type = ObjectType::Text;
    o.X = 100;
    o.Y = -20;
    o.text.FontNumber = 4;
    o.text.Piece.set("Allegro");
    st.Objects[++st.Nobjec] = o;
    // Marking the font as used makes the save write it, so the header shows one font. The colour
    // 0x00FF8040 is stored low byte first as 40 80 FF 00 and listed as $4080FF00.
    s->fonts[4] = FontRecord{"Arial Narrow Special Bold Face", 10, 3, 0x00FF8040, 1};
    s->fonts.setUsed(4);
    SaveOptions options;
    // As saved here, the listing shows no record for stave 0; stave 1 comes straight after the
    // font records.
    options.asTemplate = true;
    return SaveToBytes(*s, options);
}

// The comparison is character for character, so column widths, blank lines and the record
// numbering are all part of what is tested.
TEST(Dump, ListsEveryRecordWithItsFields) {
    Bytes bytes = templateBytes();
    const std::string expected =
        "Dump of file: q.nvt\n"
        "============\n"
        "\n"
        "Record    0: 01 76 4E D1 51 03 03 0A F6 01 00 00 00 00 00 00 00 60 00 05 01 00\n"
        "Nstaves Flags Spacing Pulse Beamang FileVer Header Footer Nhead Nfoot Page1 NumFonts\n"
        "    1    $D1      3     3      10     502       0       0     0     0     0     1\n"
        "\n"
        "Record    1: F8 2A 34 21 F4 01 F4 01 F4 01 F4 01 00 00 78 00 01 00 00 FA 00 00\n"
        "Page size data: Length Width  TopM RightM LeftM  BotM   GutM   Tempo  StvSiz Facing\n"
        "                 11000   8500   500    500   500   500      0     120    250  False\n"
        "Record    2: 15 53 74 72 69 6E 67 73 20 66 6F 72 20 61 20 71 75 61 72 74 65 74\n"
        "Description:Strings for a quartet\n"
        "\n"
        "Record    3: 0D 2C 20 74 77 6F 20 76 69 6F 6C 69 6E 73 00 00 00 00 00 00 00 00\n"
        "Description:, two violins\n"
        "\n"
        "Font records:\n"
        "\n"
        "Record    4: 01 14 41 72 69 61 6C 20 4E 61 72 72 6F 77 20 53 70 65 63 69 61 6C\n"
        "Record    5: 0A 20 42 6F 6C 64 20 46 61 63 65 00 00 0A 00 03 40 80 FF 00 01 00\n"
        "Font num -----font name------ ------------ Size Style Colour\n"
        "      1 Arial Narrow Special  Bold Face     10    BI   $4080FF00\n"
        "\n"
        "Stave records:\n"
        "\n"
        "\n"
        "Record    6: 36 00 4C 00 20 00 00 01 11 00 BB 03 00 00 01 0A 00 00 00 00 00 00\n"
        "Stave data: Ycoord  MinY  MaxY CFlag Nobjec LeftX RightX Sysdown ForcedBk PageNum\n"
        "Stv   1:      54    32    76     0     1     17    955    0    0    1\n"
        "\n"
        "Object data:\n"
        "\n"
        "             00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 15\n"
        "Record    7: 01 00 00 00 00 00 FE 08 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"
        "Record    8: 01 01 64 00 EC FF FE 10 01 00 00 07 41 6C 6C 65 67 72 6F 00 00 00\n";
    EXPECT_EQ(DumpListing(bytes.data(), bytes.size(), "q.nvt"), expected);
}

TEST(Dump, WholeScoresStartAtTheHeaderStaveAndOldOrShortFilesStopEarly) {
    ScoreBuilder b;
    // Three hundred one-stave systems give 300 staves plus header stave 0, so 301 "Stv" lines, and
    // the header lists Nstaves as 300.
    for (int s = 1; s <= 300; ++s) b.system(1);
    auto score = b.build();
    Bytes bytes = SaveToBytes(*score);
    std::string listing = DumpListing(bytes.data(), bytes.size(), "big.nvl");
    EXPECT_EQ(count(listing, "\nStv "), 301u);
    EXPECT_NE(listing.find("\nStv   0:"), std::string::npos);
    EXPECT_NE(listing.find("\nStv 300:"), std::string::npos);
    EXPECT_NE(listing.find("\n  300    $01"), std::string::npos);

    // A NoteWorthy file: the header alone.
    Bytes old(22 * 5, 0);
    // Byte 8 carries the version, so this file reads as version 200 and the listing ends after the
    // header fields.
    old[8] = 200;
    listing = DumpListing(old.data(), old.size(), "old.nw");
    EXPECT_EQ(listing.substr(listing.find("\nNstaves")),
              "\nNstaves Flags Spacing Pulse Beamang FileVer Header Footer Nhead Nfoot Page1 NumFonts\n"
              "    0    $00      0     0       0     200       0       0     0     0     0     0\n");

    // A file that ends early, inside a record, is listed up to its last byte.
    Bytes cut(bytes.begin(), bytes.begin() + 4 * kRecordSize + 3);
    // With no descriptions or fonts, records 2 and 3 are the stave 0 and stave 1 records. Record 4
    // has only three bytes, so it gets a hex line but no "Stave data" line.
    listing = DumpListing(cut.data(), cut.size(), "cut.nvl");
    EXPECT_TRUE(listing.ends_with(
        "Stave records:\n\n\nRecord    2: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 81 00 00 00 00 00 00\n"
        "Stave data: Ycoord  MinY  MaxY CFlag Nobjec LeftX RightX Sysdown ForcedBk PageNum\n"
        "Stv   0:       0     0     0     0     0      0      0    0    0    0\n\n"
        "Record    3: 36 00 4C 00 20 00 00 00 11 00 BB 03 00 00 01 0A 00 00 00 00 00 00\n"
        "Stave data: Ycoord  MinY  MaxY CFlag Nobjec LeftX RightX Sysdown ForcedBk PageNum\n"
        "Stv   1:      54    32    76     0     0     17    955    0    0    1\n\n"
        "Record    4: AE 00 C4\n"))
        << listing;
    // Counts that promise more than the file holds end the listing, never read beyond it.
    Bytes lying = bytes;
    lying.resize(3 * kRecordSize);
    // Byte 20 of the header holds the font count (01 in the template listing). A claim of 255
    // fonts against a three-record file must stop after exactly three record lines.
    lying[20] = 255; // fonts
    listing = DumpListing(lying.data(), lying.size(), "lying.nvl");
    EXPECT_EQ(count(listing, "Record "), 3u);
    // A null pointer with zero length still gives the title and its underline.
    EXPECT_EQ(DumpListing(nullptr, 0, "empty.nvl"), "Dump of file: empty.nvl\n============\n\n");
}

TEST(Dump, TheCommandWritesToStdoutOrAFileButNeverOverItsSource) {
    std::string dir = TempDir("dump");
    Bytes bytes = templateBytes();
    WriteBytes(dir + "/q.nvt", bytes);
    NvlResult r = RunNvl("dump '" + dir + "/q.nvt'");
    EXPECT_EQ(r.exitCode, 0);
    // The title carries the path exactly as given on the command line.
    EXPECT_EQ(r.out, DumpListing(bytes.data(), bytes.size(), dir + "/q.nvt"));

    r = RunNvl("dump '" + dir + "/q.nvt' -o '" + dir + "/q.dmp'");
    EXPECT_EQ(r.exitCode, 0);
    Bytes written = ReadBytes(dir + "/q.dmp");
    EXPECT_EQ(std::string(written.begin(), written.end()),
              DumpListing(bytes.data(), bytes.size(), dir + "/q.nvt"));

    // The output path is a second spelling of the source: with a dir of "/tmp/a/dump7" it becomes
    // "/tmp/a/dump7/../dump7/q.nvt". The command must see through it, exit with 1, and leave the
    // source's bytes unchanged.
    r = RunNvl("dump '" + dir + "/q.nvt' -o '" + dir + "/../" + dir.substr(dir.rfind('/') + 1) + "/q.nvt'");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("error: The dump would overwrite the file it lists"), std::string::npos);
    EXPECT_TRUE(ReadBytes(dir + "/q.nvt") == bytes);
}

} // namespace
} // namespace nv::test
