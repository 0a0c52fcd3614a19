// Saving and loading whole scores, stave ranges and templates, and what loading makes of the
// header, page, font and stave fields.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <filesystem>

#include <sys/stat.h>

#include "files/load.h"
#include "files/save.h"
#include "fixtures.h"
#include "model/strings.h"
#include "model/user_dialogs.h"
#include "run_nvl.h"
#include "support/score_builder.h"

namespace nv::test {
namespace {

// The name is passed to the loader, so tests can give a template its .nvt name.
LoadResult loadBytes(const Bytes& bytes, Score& score, RecordingDialogs& ui,
                     const std::string& name = "t.nvl", const LoadOptions& options = {}) {
    return LoadScoreBytes(bytes.data(), bytes.size(), name, score, ui, options);
}

// A saved score must load with no dialog entries and save again to identical bytes. Its staves,
// objects and fonts must match what was built.
TEST(RoundTrip, AScoreSavedLoadedAndSavedAgainGivesTheSameBytes) {
    auto score = VariedScore();
    Bytes first = SaveToBytes(*score);
    Score loaded;
    RecordingDialogs ui;
    ASSERT_TRUE(loadBytes(first, loaded, ui).loaded);
    EXPECT_TRUE(ui.entries().empty());
    Bytes second = SaveToBytes(loaded);
    ASSERT_EQ(first.size(), second.size());
    EXPECT_TRUE(first == second);

    // What was built is what was loaded.
    EXPECT_EQ(loaded.Nstaves(), 4);
    EXPECT_EQ(loaded.staves.NumberOfSystems(), 2);
    EXPECT_EQ(loaded.staves.NumberOfPages(), 2);
    for (int s = 0; s <= 4; ++s) {
        ASSERT_EQ(loaded.staves[s].Nobjec, score->staves[s].Nobjec) << s;
        for (int k = 1; k <= score->staves[s].Nobjec; ++k)
            EXPECT_EQ(
                std::memcmp(&loaded.staves[s].Objects[k], &score->staves[s].Objects[k], sizeof(ScoreObject)),
                0)
                << s << ":" << k;
        // Loading writes no slot beyond those the stave uses, so a stave holds only their blocks.
        EXPECT_LE(loaded.staves[s].Objects.blocksMade(),
                  loaded.staves[s].Nobjec / StaveSlots::kBlockSlots + 1)
            << s;
    }
    EXPECT_EQ(loaded.fonts[2].Name, "Arial");
    EXPECT_EQ(loaded.fonts[2].Style, fontstyle::Bold | fontstyle::Italic);
}

// Header, page, two stave records and one slot-0 record each make six records. The first ten bytes
// are pinned so the header layout cannot drift.
TEST(RoundTrip, AnEmptyOneStaveScoreIsSixRecords) {
    auto score = NewScore();
    Bytes bytes = SaveToBytes(*score);
    // Header, page, no fonts, two stave records and slot 0 of each stave.
    ASSERT_EQ(bytes.size(), 6u * kRecordSize);
    const uint8_t start[] = {0x01, 0x76, 0x4E, 0x01, 0x51, 0x03, 0x03, 0x0A, 0xF6, 0x01};
    EXPECT_EQ(std::memcmp(bytes.data(), start, sizeof start), 0);
    // The header stave's line count settles at 5 on the first load, then nothing changes.
    Score once, twice;
    RecordingDialogs ui;
    ASSERT_TRUE(loadBytes(bytes, once, ui).loaded);
    Bytes again = SaveToBytes(once);
    ASSERT_TRUE(loadBytes(again, twice, ui).loaded);
    EXPECT_TRUE(SaveToBytes(twice) == again);
}

// 300 is 256 + 44. The header's byte 0 keeps 44 and byte 15 holds 1, and stave 256's object record
// stores only its low byte, 0.
TEST(RoundTrip, ThreeHundredStavesCrossTheLowByteOfTheStaveNumber) {
    ScoreBuilder b;
    for (int s = 1; s <= 300; ++s) {
        // One single-stave system per stave, with a new page every eight.
        if (s % 8 == 1 && s > 1) b.page();
        b.system(1).at(100 + s).clef(s % 4);
    }
    auto score = b.build();
    // The header stave's line count is set to 5 before saving, so the first load does not change
    // it and the resave can match byte for byte.
    score->staves[0].Lines = 5;
    Bytes bytes = SaveToBytes(*score);
    EXPECT_EQ(RecordAt(bytes, 0)[0], 300 % 256);
    EXPECT_EQ(RecordAt(bytes, 0)[15], 1);
    size_t r = ObjectRecord(bytes, 256, 1);
    ASSERT_NE(r, 0u);
    EXPECT_EQ(RecordAt(bytes, r)[0], 0);

    Score loaded;
    RecordingDialogs ui;
    ASSERT_TRUE(loadBytes(bytes, loaded, ui).loaded);
    EXPECT_TRUE(ui.entries().empty());
    ASSERT_EQ(loaded.Nstaves(), 300);
    for (int s : {1, 255, 256, 257, 300}) {
        ASSERT_EQ(loaded.staves[s].Nobjec, 1) << s;
        EXPECT_EQ(loaded.staves[s].Objects[1].X, 100 + s);
        EXPECT_EQ(loaded.staves[s].Objects[1].Data[0], s % 4);
    }
    Bytes again = SaveToBytes(loaded);
    ASSERT_EQ(again.size(), bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i)
        ASSERT_EQ(again[i], bytes[i]) << "record " << i / kRecordSize << " byte " << i % kRecordSize;
}

// A file is read from disk a window at a time: a score of more records than a window holds loads
// from its file as from its bytes, and a file cut inside a record (let past the pre-check) or
// cut short of what its staves claim fails or is repaired the same way too.
TEST(Load, AFileLargerThanTheReadingWindowLoadsAsItsBytesDo) {
    ScoreBuilder b;
    for (int s = 1; s <= 300; ++s) {
        if (s % 8 == 1 && s > 1) b.page();
        b.system(1).at(30).clef(s % 4);
        for (int k = 0; k < 240; ++k) b.at(40 + 4 * k).note(k % 9 - 4, 4);
    }
    auto score = b.build();
    score->staves[0].Lines = 5;
    const Bytes bytes = SaveToBytes(*score);
    ASSERT_GT(bytes.size(), size_t{kRecordSize} << 16); // two windows and more
    const std::string dir = TempDir("window");
    struct Case {
        const char* what;
        size_t size;
    };
    for (const Case& c : {Case{"whole", bytes.size()}, Case{"cut inside a record", bytes.size() - 9},
                          Case{"cut by a stave's worth", bytes.size() - 200 * size_t{kRecordSize}}}) {
        SCOPED_TRACE(c.what);
        const Bytes part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(c.size));
        WriteBytes(dir + "/s.nvl", part);
        LoadOptions options;
        options.skipCheck = true;
        Score fromFile, fromBytes;
        RecordingDialogs fileUi, bytesUi;
        const LoadResult a = LoadScoreFile(dir + "/s.nvl", fromFile, fileUi, options);
        // Both paths get the same name and options, so any difference comes from reading by
        // windows alone.
        const LoadResult b2 = loadBytes(part, fromBytes, bytesUi, dir + "/s.nvl", options);
        ASSERT_EQ(a.loaded, b2.loaded);
        EXPECT_EQ(fileUi.entries().size(), bytesUi.entries().size());
        // When both loads fail there is nothing more to compare.
        if (!a.loaded) continue;
        EXPECT_EQ(fromFile.Nstaves(), 300);
        // Saving both results compares every stave and object through the byte form.
        EXPECT_TRUE(SaveToBytes(fromFile) == SaveToBytes(fromBytes));
    }
}

// Fonts 3 and 7 are the only ones used. They are saved as 1 and 2, header byte 20 holds the count
// 2, and each text's number follows its face.
TEST(Save, FontsAreRenumberedFromOne) {
    ScoreBuilder b;
    b.system(1).text("three", 3).text("seven", 7).text("three again", 3);
    auto score = b.build();
    score->fonts[3] = FontRecord{"Courier New", 9, 0, 0, 0};
    score->fonts[7] = FontRecord{"Arial", 11, fontstyle::Underline, 0xFF, 0};
    Bytes bytes = SaveToBytes(*score);
    EXPECT_EQ(RecordAt(bytes, 0)[20], 2);
    Score loaded;
    RecordingDialogs ui;
    ASSERT_TRUE(loadBytes(bytes, loaded, ui).loaded);
    EXPECT_EQ(loaded.fonts[1].Name, "Courier New");
    EXPECT_EQ(loaded.fonts[2].Name, "Arial");
    EXPECT_EQ(loaded.fonts.count(), 2);
    std::vector<int> numbers;
    // Objects flagged Continuation are skipped, leaving one font number per text: 1, 2, 1.
    for (int k = 1; k <= loaded.staves[1].Nobjec; ++k)
        if (!(loaded.staves[1].Objects[k].text.TextFlags & textflag::Continuation))
            numbers.push_back(loaded.staves[1].Objects[k].text.FontNumber);
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 1}));
}

TEST(Save, EveryTextKeepsItsFaceWhenFontsAreRenumbered) {
    // A damaged file's text may name entry 0 (the bar number font), and older texts (type 9) carry
    // their font in data byte 0; neither may take another text's face.
    ScoreBuilder b;
    b.system(1).text("zero", 0).text("one", 1);
    ScoreObject old = EmptyObject();
    old.Type = ObjectType::OldText;
    old.X = 200;
    old.Y = 20;
    old.Data[0] = 5;
    b.object(old);
    auto score = b.build();
    score->fonts[0] = FontRecord{"Bar Numbers", 8, 0, 0, 0};
    score->fonts[1] = FontRecord{"First", 10, 0, 0, 0};
    score->fonts[5] = FontRecord{"Fifth", 14, 0, 0, 0};
    Bytes bytes = SaveToBytes(*score);
    Score loaded;
    RecordingDialogs ui;
    ASSERT_TRUE(loadBytes(bytes, loaded, ui).loaded);
    const Stave& st = loaded.staves[1];
    ASSERT_EQ(st.Nobjec, 3);
    // Entry 0 keeps the bar number face, and the old-style text finds "Fifth" through Data[0].
    EXPECT_EQ(loaded.fonts[st.Objects[1].text.FontNumber].Name, "Bar Numbers");
    EXPECT_EQ(loaded.fonts[st.Objects[2].text.FontNumber].Name, "First");
    EXPECT_EQ(loaded.fonts[st.Objects[3].Data[0]].Name, "Fifth");
}

// The description length decides the extra kind bits in header byte 3. An empty description loads
// as a single space, and 70 characters are cut to 63.
TEST(Save, TemplateDescriptionsTakeOneToThreeRecords) {
    struct Case {
        std::string description;
        uint8_t flagBits;
        std::string loaded;
    };
    for (const Case& c : {Case{"", 0x20, " "}, Case{std::string(21, 'a'), 0x20, std::string(21, 'a')},
                          Case{std::string(40, 'b'), 0x10, std::string(40, 'b')},
                          Case{std::string(70, 'c'), 0x30, std::string(63, 'c')}}) {
        auto score = NewScore();
        score->header.Description = c.description;
        SaveOptions options;
        options.asTemplate = true;
        Bytes bytes = SaveToBytes(*score, options);
        EXPECT_EQ(RecordAt(bytes, 0)[3] & 0xF0, 0xC0 | c.flagBits) << c.description.size();
        Score loaded;
        RecordingDialogs ui;
        LoadResult r = loadBytes(bytes, loaded, ui, "t.nvt");
        ASSERT_TRUE(r.loaded);
        EXPECT_TRUE(r.isTemplate);
        EXPECT_EQ(loaded.header.Description, c.loaded);
    }
}

// Stave 3 saved alone becomes stave 1, with 1 in header byte 0 and the partial bit set. Loading it
// gives a fresh header stave.
TEST(Save, PartialFilesHoldTheirStavesAsOneUpwards) {
    auto score = VariedScore();
    std::string dir = TempDir("partial");
    RecordingDialogs ui;
    SaveOptions three;
    three.first = three.last = 3;
    ASSERT_TRUE(SaveScore(dir + "/three.nvl", *score, ui, three));
    EXPECT_EQ(ui.statusLines().back(), "Stave 3 saved as " + dir + "/three.nvl");
    Bytes bytes = ReadBytes(dir + "/three.nvl");
    EXPECT_EQ(RecordAt(bytes, 0)[0], 1);
    EXPECT_EQ(RecordAt(bytes, 0)[3] & 0x80, 0x80);

    Score loaded;
    ASSERT_TRUE(LoadScore(dir + "/three.nvl", loaded, ui));
    ASSERT_EQ(loaded.Nstaves(), 1);
    EXPECT_EQ(loaded.staves[0].Nobjec, 0); // a fresh header stave
    ASSERT_EQ(loaded.staves[1].Nobjec, score->staves[3].Nobjec);
    EXPECT_EQ(std::memcmp(&loaded.staves[1].Objects[1], &score->staves[3].Objects[1], sizeof(ScoreObject)),
              0);

    SaveOptions range;
    // A first stave of 0 is raised to 1, as the "Staves 1-2" status line shows.
    range.first = 0; // never the header stave in a partial file
    range.last = 2;
    ASSERT_TRUE(SaveScore(dir + "/two.nvl", *score, ui, range));
    EXPECT_EQ(ui.statusLines().back(), "Staves 1-2 saved as " + dir + "/two.nvl");
    ASSERT_TRUE(LoadScore(dir + "/two.nvl", loaded, ui));
    EXPECT_EQ(loaded.Nstaves(), 2);
    EXPECT_EQ(loaded.staves[1].Nobjec, score->staves[1].Nobjec);

    SaveOptions beyond;
    beyond.first = 3;
    beyond.last = 9;
    // A range past the last of the four staves fails, and no file is created.
    EXPECT_FALSE(SaveScore(dir + "/none.nvl", *score, ui, beyond));
    EXPECT_FALSE(std::filesystem::exists(dir + "/none.nvl"));
}

// The target is made read-only. Saving must fail with the access message and leave its seven-byte
// contents as they were.
TEST(Save, AFailedSaveLeavesTheOldFileAndSaysWhy) {
    auto score = VariedScore();
    std::string dir = TempDir("failed");
    std::string target = dir + "/score.nvl";
    WriteBytes(target, Bytes(22, 7));
    ::chmod(target.c_str(), 0444);
    RecordingDialogs ui;
    EXPECT_FALSE(SaveScore(target, *score, ui));
    EXPECT_TRUE(ui.saw("An error has occurred during the writing of the file: Access denied.\n"
                       "Perhaps the file is marked readonly?"));
    EXPECT_TRUE(ReadBytes(target) == Bytes(22, 7));

    // A folder or a device is never replaced.
    ui.clear();
    EXPECT_FALSE(SaveScore(dir, *score, ui));
    EXPECT_TRUE(std::filesystem::is_directory(dir));
    EXPECT_FALSE(SaveScore("/dev/null", *score, ui));
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));

    ui.clear();
    // A missing folder fails with "File not found" and adds no status line.
    EXPECT_FALSE(SaveScore(dir + "/no/such/folder.nvl", *score, ui));
    EXPECT_TRUE(ui.saw("An error has occurred during the writing of the file: File not found."));
    EXPECT_TRUE(ui.statusLines().empty());

    // A writable file is replaced whole, keeping its permissions, and no temporary is left.
    ::chmod(target.c_str(), 0640);
    ASSERT_TRUE(SaveScore(target, *score, ui));
    EXPECT_TRUE(ReadBytes(target) == SaveToBytes(*score));
    struct stat sb;
    ASSERT_EQ(::stat(target.c_str(), &sb), 0);
    EXPECT_EQ(sb.st_mode & 0777, 0640u);
    // The folder holds only score.nvl after the save. Any temporary file left by the replacing
    // save would make this count 2.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()),
              1);
    EXPECT_EQ(ui.statusLines().back(), "Score saved as " + target);
}

// With the second argument false, common errno values map to named messages. With true, the
// message gives a numeric code instead: 101 for ENOSPC.
TEST(Save, ErrorsAreReportedByTheirClassicCodes) {
    EXPECT_EQ(SaveErrorMessage(ENOSPC, false),
              "An error has occurred during the writing of the file: Disk Full.");
    EXPECT_EQ(SaveErrorMessage(EMFILE, false),
              "An error has occurred during the writing of the file: Too many open files.");
    EXPECT_EQ(SaveErrorMessage(ENAMETOOLONG, false),
              "An error has occurred during the writing of the file: Invalid filename.");
    EXPECT_EQ(SaveErrorMessage(EBUSY, false),
              "An error has occurred during the writing of the file: Sharing violation.");
    EXPECT_EQ(SaveErrorMessage(EINVAL, false),
              "An error has occurred during the writing of the file: Invalid Input.");
    EXPECT_EQ(SaveErrorMessage(ENOSPC, true),
              "An error has occurred during the writing of the file. Error code 101");
    // An error without a classic number keeps its own, even where that number means another.
    EXPECT_EQ(SaveErrorMessage(EIO, false),
              "An error occurred during the processing of the file. Error code " + std::to_string(EIO));
    // EIO has no classic number, so its own errno value is printed in both forms, with different
    // wording for each.
    EXPECT_EQ(SaveErrorMessage(EIO, true),
              "An error has occurred during the writing of the file. Error code " + std::to_string(EIO));
}

// In versions 501 and 502 the first page number comes from page bytes 16-17, and 0 there becomes
// 1. Version 500 takes it from header byte 10, where 0 also becomes 1. A tempo of 0 becomes 120.
// Staff size 300 reads as 0.3, 50 rises to 0.1 and 1500 falls to 1.0. The beam angle byte gives
// the slope, and 60 is held at 1.0.
TEST(Load, HeaderAndPageValuesAreReadWithTheirLimits) {
    struct Case {
        uint16_t version;
        uint8_t headerPage1;
        uint16_t pagePage1, tempo, stvsiz;
        uint8_t beamang;
        int page1, tempoLoaded;
        double stvsizLoaded, slope;
    };
    for (const Case& c :
         {Case{502, 0, 0, 0, 50, 45, 1, 120, 0.1, 0.999884}, Case{502, 9, 7, 90, 1500, 60, 7, 90, 1.0, 1.0},
          Case{501, 9, 4, 60, 300, 10, 4, 60, 0.3, 0.176314},
          Case{500, 9, 4, 60, 300, 10, 9, 60, 0.3, 0.176314},
          Case{500, 0, 4, 60, 300, 10, 1, 60, 0.3, 0.176314}}) {
        auto score = NewScore();
        Bytes bytes = SaveToBytes(*score);
        uint8_t* h = RecordAt(bytes, 0);
        // Header byte 7 is the beam angle; page bytes 14, 16 and 19 hold tempo, first page and
        // staff size.
        PutU16(h + 8, c.version);
        h[10] = c.headerPage1;
        h[7] = c.beamang;
        uint8_t* p = RecordAt(bytes, 1);
        PutU16(p + 16, c.pagePage1);
        PutU16(p + 14, c.tempo);
        PutU16(p + 19, c.stvsiz);
        Score loaded;
        RecordingDialogs ui;
        ASSERT_TRUE(loadBytes(bytes, loaded, ui).loaded);
        EXPECT_EQ(loaded.header.Page1, c.page1) << c.version;
        EXPECT_EQ(loaded.header.Tempo, c.tempoLoaded);
        EXPECT_DOUBLE_EQ(loaded.StvSiz, c.stvsizLoaded);
        EXPECT_NEAR(loaded.header.BeamSlope, c.slope, 1e-5);
    }
}

// Conversions made while reading. Common-time codes 0-14 become time signatures with the four data
// bytes in `expected`, and code 15 is left alone. Accidentals get a step number from their height.
// Some line data bytes are rewritten. A line count of 3 becomes 5. A stems-up instrument with no
// stems-down one is copied down, and a stems-down one with no stems-up is cleared.
TEST(Load, ObjectsAreConvertedAsTheyAreRead) {
    ScoreBuilder b;
    b.system(2);
    auto score = b.build();
    Stave& st = score->staves[1];
    st.Lines = 3;         // not a count a file may hold
    st.InstrumentUp = 20; // and no stems-down instrument
    score->staves[2].Lines = 6;
    score->staves[2].SizeCode = 1;
    score->staves[2].InstrumentDown = 9; // without a stems-up instrument
    auto add = [&](Stave& on, ObjectType type, int x, int y, std::initializer_list<uint8_t> data) {
        ScoreObject o = EmptyObject();
        o.Type = type;
        o.X = static_cast<int16_t>(x);
        o.Y = static_cast<int16_t>(y);
        int i = 0;
        for (uint8_t v : data) o.Data[i++] = v;
        on.Objects[++on.Nobjec] = o;
    };
    for (int code = 0; code <= 15; ++code)
        add(st, ObjectType::CommonTime, 40 + 10 * code, 54, {uint8_t(code)});
    // Y is 12 units above 54, and loading sets the step to 3.
    add(st, ObjectType::Accidental, 300, 54 - 12, {99, 1});
    add(score->staves[2], ObjectType::Accidental, 300, 134 + 8, {99, 255});
    add(st, ObjectType::Line, 320, 54, {10, 0, 0, 0, 1, 1, 0, 21, 0, 0, 0});
    add(st, ObjectType::Line, 340, 54, {10, 0, 0, 0, 1, 1, 20, 1, 0, 0, 0});
    Bytes bytes = SaveToBytes(*score);
    Score loaded;
    RecordingDialogs ui;
    ASSERT_TRUE(loadBytes(bytes, loaded, ui).loaded);
    const Stave& l = loaded.staves[1];
    // Row k is the Timesig data expected for code k. For example, code 2 gives 1 and 1, and code
    // 11 gives 3 and 8.
    const uint8_t expected[15][4] = {{0, 0, 0, 1}, {0, 0, 0, 2}, {1, 1, 0, 0}, {2, 2, 0, 0}, {3, 2, 0, 0},
                                     {2, 4, 0, 0}, {3, 4, 0, 0}, {4, 4, 0, 0}, {5, 4, 0, 0}, {6, 4, 0, 0},
                                     {7, 4, 0, 0}, {3, 8, 0, 0}, {6, 8, 0, 0}, {9, 8, 0, 0}, {12, 8, 0, 0}};
    for (int code = 0; code <= 14; ++code) {
        EXPECT_EQ(l.Objects[code + 1].Type, ObjectType::Timesig) << code;
        EXPECT_EQ(std::memcmp(l.Objects[code + 1].Data, expected[code], 4), 0) << code;
    }
    EXPECT_EQ(l.Objects[16].Type, ObjectType::CommonTime); // code 15 has no meaning
    EXPECT_EQ(l.Objects[17].Data[0], 3);                   // three steps above the centre line
    EXPECT_EQ(loaded.staves[2].Objects[1].Data[0], static_cast<uint8_t>(-2)); // small staves too
    // Line data bytes 6 and 7 of 0 and 21 load as 5 and 5, while 20 and 1 stay as they are.
    EXPECT_EQ(l.Objects[18].Data[6], 5);
    EXPECT_EQ(l.Objects[18].Data[7], 5);
    EXPECT_EQ(l.Objects[19].Data[6], 20);
    EXPECT_EQ(l.Objects[19].Data[7], 1);
    EXPECT_EQ(l.Lines, 5);
    EXPECT_EQ(loaded.staves[2].Lines, 6);
    EXPECT_EQ(l.InstrumentDown, 20);
    EXPECT_EQ(loaded.staves[2].InstrumentDown, 0);
}

// The score is saved with screenPPI 120, and loading asks whether to scale fonts. Yes turns 10
// into 13 and the 12-point bar font into 15; 15/12 is 1.25, and 10 × 1.25 = 12.5 rounds to 13. No
// keeps both sizes, and a template is neither asked nor scaled.
TEST(Load, TheFontSizeQuestionScalesTextFonts) {
    ScoreBuilder b;
    b.system(1).text("words", 1);
    auto score = b.build();
    score->fonts[1].Size = 10;
    SaveOptions at120;
    at120.screenPPI = 120;
    std::string dir = TempDir("fontscale");
    RecordingDialogs ui;
    ASSERT_TRUE(SaveScore(dir + "/s.nvl", *score, ui, at120));
    at120.asTemplate = true;
    ASSERT_TRUE(SaveScore(dir + "/t.nvt", *score, ui, at120));

    const std::string question(MessageText(msg::FontSizeQuestion));
    struct Case {
        std::string file;
        std::vector<Answer> answers;
        bool asked;
        int size, barSize;
    };
    // The bar number font (entry 0, the default 12 points) scales with the rest.
    for (const Case& c :
         {Case{"s.nvl", {Answer::Yes}, true, 13, 15}, Case{"s.nvl", {Answer::No}, true, 10, 12},
          Case{"t.nvt", {Answer::Yes}, false, 10, 12}}) {
        Score loaded;
        ui.clear();
        ui.script(c.answers);
        ASSERT_TRUE(LoadScore(dir + "/" + c.file, loaded, ui));
        EXPECT_EQ(ui.saw(question), c.asked) << c.file;
        EXPECT_EQ(loaded.fonts[1].Size, c.size) << c.file;
        EXPECT_EQ(loaded.header.BarNumberFont.Size, c.barSize) << c.file;
    }
}

// A template takes page width, staff size and spacing from the load defaults. Its saved Pulse 5
// and Beamang 30 come back as 3 and 10.
TEST(Load, ATemplateTakesThePageOfTheSettings) {
    auto score = VariedScore();
    score->page.Width = 11;
    score->header.Pulse = 5;
    score->header.Beamang = 30;
    SaveOptions options;
    options.asTemplate = true;
    Bytes bytes = SaveToBytes(*score, options);
    LoadOptions load;
    load.defaults.page.Width = 8.0;
    load.defaults.stvSiz = 0.2;
    load.defaults.spacing = 4;
    Score loaded;
    RecordingDialogs ui;
    ASSERT_TRUE(loadBytes(bytes, loaded, ui, "t.nvt", load).loaded);
    EXPECT_EQ(loaded.page.Width, 8.0);
    EXPECT_EQ(loaded.StvSiz, 0.2);
    EXPECT_EQ(loaded.header.Spacing, 4);
    EXPECT_EQ(loaded.header.Pulse, 3);
    EXPECT_EQ(loaded.header.Beamang, 10);
    // (8 - 0.5 - 0.5) inches at 160 units an inch, less 5.
    for (int s = 1; s <= loaded.Nstaves(); ++s) EXPECT_EQ(loaded.staves[s].RightX, 1115);
}

// Answering Ok loads the version-503 file. Cancel loads nothing and leaves the score with no
// staves.
TEST(Load, ALaterVersionIsLoadedOnlyWhenTheUserSaysSo) {
    auto score = VariedScore();
    Bytes bytes = SaveToBytes(*score);
    PutU16(RecordAt(bytes, 0) + 8, 503);
    const std::string warning = Message(msg::LaterVersionTryAnyway, "Notavel 5");
    for (Answer a : {Answer::Ok, Answer::Cancel}) {
        Score loaded;
        RecordingDialogs ui;
        ui.script({a});
        EXPECT_EQ(loadBytes(bytes, loaded, ui).loaded, a == Answer::Ok);
        EXPECT_TRUE(ui.saw(warning));
        EXPECT_EQ(loaded.Nstaves(), a == Answer::Ok ? 4 : 0);
    }
}

// A name without an extension finds tune.nvl. A missing one is reported by its bare name, without
// the folder.
TEST(Load, ANameWithoutExtensionFindsItsFile) {
    std::string dir = TempDir("names");
    auto score = NewScore();
    RecordingDialogs ui;
    ASSERT_TRUE(SaveScore(dir + "/tune.nvl", *score, ui));
    Score loaded;
    EXPECT_TRUE(LoadScore(dir + "/tune", loaded, ui));
    ui.clear();
    EXPECT_FALSE(LoadScore(dir + "/other", loaded, ui));
    EXPECT_TRUE(ui.saw("File not found: 'other'"));
}

// Answers input boxes from a list.
class InputDialogs : public RecordingDialogs {
public:
    // Answers are handed out in order, one per input box.
    std::vector<std::string> inputs;
    // Each prompt is kept as "title: prompt [default]" so the test can check both questions and
    // their defaults.
    std::vector<std::string> prompts;
    bool input(const std::string& title, const std::string& prompt, std::string& text) override {
        prompts.push_back(title + ": " + prompt + " [" + text + "]");
        // With no answers left, input returns false, as when the box is cancelled.
        if (inputs.empty()) return false;
        text = inputs.front();
        inputs.erase(inputs.begin());
        return true;
    }
};

// The answers "n&" and "2,4-9" drop notes and clefs on staves 2 and 4 only. Key signatures stay,
// lower case is accepted and 9, past the last stave, does no harm. The score loads either way.
TEST(Load, TheEmergencyRepairDropsTheChosenTypesOnTheChosenStaves) {
    auto score = VariedScore();
    Bytes bytes = SaveToBytes(*score);
    LoadOptions options;
    options.emergencyRepair = true;
    InputDialogs ui;
    ui.inputs = {"n&", "2,4-9"};
    Score loaded;
    ASSERT_TRUE(loadBytes(bytes, loaded, ui, "t.nvl", options).loaded);
    EXPECT_EQ(ui.prompts,
              (std::vector<std::string>{
                  "Emergency options: Give first letters of object types to be omitted [CLHBST~K#&DN]",
                  "Emergency options: Give stave number(s) to be affected [1-255]"}));
    auto count = [](const Stave& st, ObjectType t) {
        int n = 0;
        for (int k = 1; k <= st.Nobjec; ++k) n += st.Objects[k].Type == t;
        return n;
    };
    EXPECT_GT(count(loaded.staves[1], ObjectType::Note), 0);
    EXPECT_EQ(count(loaded.staves[2], ObjectType::Note), 0);
    EXPECT_EQ(count(loaded.staves[2], ObjectType::Clef), 0);
    EXPECT_GT(count(loaded.staves[2], ObjectType::Keysig), 0);
    EXPECT_EQ(count(loaded.staves[4], ObjectType::Note), 0);
    EXPECT_GT(count(loaded.staves[3], ObjectType::Note), 0);

    // Cancel leaves everything.
    InputDialogs cancel;
    // With no scripted answers, the first box is cancelled and nothing is dropped.
    ASSERT_TRUE(loadBytes(bytes, loaded, cancel, "t.nvl", options).loaded);
    EXPECT_GT(count(loaded.staves[2], ObjectType::Note), 0);
}

// In a file flagged AttachCurves, a curve chain between two notes of the same pitch is turned into
// a tie and its points are removed. A chain between different pitches stays, so 8 slots become 5.
TEST(Load, CurvesBetweenNotesOfOnePitchBecomeTiesInScannedFiles) {
    ScoreBuilder b;
    b.system(1).at(100).note(2).at(200).note(2).at(300).note(-1);
    auto score = b.build();
    Stave& st = score->staves[1];
    auto curve = [&](int x, int y, uint8_t next, uint8_t prev) {
        ScoreObject o = EmptyObject();
        o.Type = ObjectType::Curve;
        o.X = static_cast<int16_t>(x);
        o.Y = static_cast<int16_t>(y);
        // Data[1] and Data[2] link each curve point to the next and previous point's slot, with 0
        // at either end of the chain.
        o.Data[1] = next;
        o.Data[2] = prev;
        return o;
    };
    // A curve from the first note to the second (slots 2-4) and one from the second to the
    // third, which has another pitch (6-7).
    const ScoreObject n1 = st.Objects[1], n2 = st.Objects[2], n3 = st.Objects[3];
    st.Objects[1] = n1;
    st.Objects[2] = curve(104, 50, 3, 0);
    st.Objects[3] = curve(150, 40, 4, 2);
    st.Objects[4] = curve(196, 50, 0, 3);
    st.Objects[5] = n2;
    st.Objects[6] = curve(204, 46, 7, 0);
    st.Objects[7] = curve(296, 58, 0, 6);
    st.Objects[8] = n3;
    st.Nobjec = 8;
    Bytes bytes = SaveToBytes(*score);
    RecordAt(bytes, 0)[3] |= headerflag::AttachCurves;
    Score loaded;
    RecordingDialogs ui;
    ASSERT_TRUE(loadBytes(bytes, loaded, ui).loaded);
    const Stave& l = loaded.staves[1];
    ASSERT_EQ(l.Nobjec, 5); // the tied curve's three points are gone
    // After removal, the second note sits in slot 2. The first note ties right to it, and it ties
    // left back to slot 1.
    EXPECT_EQ(l.Objects[1].note.TieRight, 2);
    EXPECT_EQ(l.Objects[2].note.TieLeft, 1);
    EXPECT_EQ(l.Objects[2].note.TieOver, 1); // the curve rose from its first point
    EXPECT_EQ(l.Objects[3].Type, ObjectType::Curve);
    // The third note, reached by a curve from another pitch, gets no tie.
    EXPECT_EQ(l.Objects[5].note.TieLeft, 0);
}

} // namespace
} // namespace nv::test
