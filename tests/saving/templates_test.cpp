/*
 * Checks the template list, the shipped templates and the autosave lock against real files in a
 * fresh temporary folder. Templates are written through SaveScore with its template option, then
 * read back through ScanTemplates, ReadTemplateDescription and LoadScoreFile. Each list line packs
 * a description and a path, and DescriptionOf and FileOf split them apart again. The autosave
 * tests fork a second process to show that only the AutoSaveFile that first acquires the lock may
 * save or recover. They then drive AutoSaveTick through a table of states and their next delays.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <sys/wait.h>
#include <unistd.h>

#include "files/load.h"
#include "files/save.h"
#include "model/extent.h"
#include "model/score.h"
#include "model/user_dialogs.h"
#include "saving/autosave.h"
#include "saving/templates.h"
#include "support/score_builder.h"

namespace fs = std::filesystem;

namespace nv {
namespace {

// Owns a folder with a unique name made by mkdtemp. On destruction it removes the folder and
// everything in it, and removal errors go into ec so the destructor never throws.
struct TempDir {
    fs::path path;
    TempDir() {
        // mkdtemp replaces the six Xs in place, so the pattern must sit in a writable buffer such
        // as this string's data.
        std::string t = (fs::temp_directory_path() / "nvtplXXXXXX").string();
        path = mkdtemp(t.data());
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// Saves a one-stave score holding a single clef, with the given description, as a template. The
// ASSERT inside this void helper returns only from the helper, not from the calling test.
void writeTemplate(const fs::path& path, const std::string& description) {
    test::ScoreBuilder b;
    b.system(1).clef(0);
    auto score = b.build();
    score->header.Description = description;
    RecordingDialogs ui;
    SaveOptions o;
    o.asTemplate = true;
    ASSERT_TRUE(SaveScore(path.string(), *score, ui, o));
}

TEST(TemplateList, ScanFindsTemplateFilesAndSortsTheirLines) {
    TempDir tmp;
    writeTemplate(tmp.path / "b.NVT", "brass quintet");
    writeTemplate(tmp.path / "a.nvt", "Anthem");
    writeTemplate(tmp.path / "c.NVL", "not a template name");
    fs::create_directories(tmp.path / "folder.NVT");
    std::ofstream(tmp.path / "short.NVT") << "0123456789";
    // A score file with no description lists itself by its name.
    {
        test::ScoreBuilder b;
        b.system(1);
        auto s = b.build();
        RecordingDialogs ui;
        ASSERT_TRUE(SaveScore((tmp.path / "plain.NVT").string(), *s, ui));
    }

    TemplateList list;
    list.ScanTemplates(tmp.path);
    ASSERT_EQ(list.lines().size(), 4u);
    EXPECT_EQ(TemplateList::DescriptionOf(list.lines()[0]), "Anthem");
    EXPECT_EQ(TemplateList::DescriptionOf(list.lines()[1]), "brass quintet");
    EXPECT_EQ(TemplateList::DescriptionOf(list.lines()[2]), "plain.NVT");
    EXPECT_EQ(TemplateList::DescriptionOf(list.lines()[3]), "short.NVT **Error reading this file&**");
    EXPECT_EQ(TemplateList::FileOf(list.lines()[1]), (tmp.path / "b.NVT").string());
    // The description takes a fixed 80-character field ahead of the full path, so the line length
    // is 80 plus the path length.
    EXPECT_EQ(list.lines()[0].size(), 80 + (tmp.path / "a.nvt").string().size());

    // A missing file still yields a line, with an opening-error text that differs from the reading
    // error given for short.NVT.
    EXPECT_EQ(TemplateList::DescriptionOf(ReadTemplateDescription((tmp.path / "gone.NVT").string())),
              "gone.NVT ** Error opening this file**");
    // A long path is kept whole, so the right file is found again.
    std::string longPath = "/" + std::string(200, 'p') + ".NVT";
    // The path here is 1 + 200 + 4 = 205 characters. If Line cut it to any width, FileOf would
    // return a different name.
    EXPECT_EQ(TemplateList::FileOf(TemplateList::Line("x", longPath)), longPath);
}

// Answering No leaves both the file and the list alone. Answering Yes removes the file and rescans
// the folder, so the list drops to the one remaining template.
TEST(TemplateList, DeleteAsksThenRemovesTheFileAndRescans) {
    TempDir tmp;
    writeTemplate(tmp.path / "one.NVT", "One");
    writeTemplate(tmp.path / "two.NVT", "Two");
    TemplateList list;
    list.ScanTemplates(tmp.path);

    RecordingDialogs no;
    no.script({Answer::No});
    EXPECT_FALSE(list.DeleteTemplate(0, no));
    EXPECT_EQ(no.entries().at(0).text, "About to delete template \"One\". Are you sure?");
    EXPECT_TRUE(fs::exists(tmp.path / "one.NVT"));

    RecordingDialogs yes;
    yes.script({Answer::Yes});
    EXPECT_TRUE(list.DeleteTemplate(0, yes));
    EXPECT_FALSE(fs::exists(tmp.path / "one.NVT"));
    ASSERT_EQ(list.lines().size(), 1u);
    EXPECT_EQ(TemplateList::DescriptionOf(list.lines()[0]), "Two");

    // A line whose file cannot be removed (here a folder with something in it).
    fs::create_directories(tmp.path / "stuck.NVT" / "inside");
    // add appends a line without touching the disk. Because a folder with something in it cannot
    // be removed as a file, this line exercises the failure path.
    list.add(TemplateList::Line("Stuck", (tmp.path / "stuck.NVT").string()));
    RecordingDialogs again;
    again.script({Answer::Yes});
    // Even after a Yes the delete returns false and the warning names the full path. The list
    // still holds two lines, so no rescan took place.
    EXPECT_FALSE(list.DeleteTemplate(0, again));
    EXPECT_EQ(again.entries().back().text,
              "File \"" + (tmp.path / "stuck.NVT").string() +
                  " cannot be deleted. Maybe it is marked Read Only or in use by "
                  "another user?");
    EXPECT_EQ(list.lines().size(), 2u);
}

// Builds the four shipped templates in memory and saves each one as a template. Each must load
// back cleanly, with the system's clef pattern repeated in at least three systems on page one.
TEST(ShippedTemplates, EachLoadsAsATemplateOfItsStaves) {
    struct Expect {
        const char* file;
        const char* description;
        int systemSize;
        std::vector<int> clefs;
    } expected[] = {
        {"Solo treble.NVT", "Solo treble stave", 1, {0}},
        {"Piano.NVT", "Piano", 2, {0, 1}},
        {"Voice and piano.NVT", "Voice and piano", 3, {0, 0, 1}},
        {"String quartet.NVT", "String quartet", 4, {0, 0, 2, 1}},
    };
    TempDir tmp;
    const ProvisionalMetrics provisional; // as the tool that writes them measures
    auto made = MakeShippedTemplates(provisional);
    ASSERT_EQ(made.size(), 4u);
    // The committed copies in resources/templates must be what the program makes today.
    const char* source = std::getenv("NOTAVEL_SOURCE_DIR");
    for (size_t i = 0; i < made.size(); ++i) {
        const Expect& e = expected[i];
        EXPECT_EQ(made[i].file, e.file);
        fs::path path = tmp.path / made[i].file;
        RecordingDialogs ui;
        SaveOptions o;
        o.asTemplate = true;
        ASSERT_TRUE(SaveScore(path.string(), *made[i].score, ui, o));
        if (source) {
            // Both files are opened in binary mode so the comparison is byte for byte, with no
            // line-end translation.
            std::ifstream committed(fs::path(source) / "resources" / "templates" / e.file, std::ios::binary);
            std::ifstream fresh(path, std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(committed), {}),
                      std::string(std::istreambuf_iterator<char>(fresh), {}))
                << e.file << " is out of date: cmake --build <build> --target templates";
        }

        EXPECT_EQ(TemplateList::DescriptionOf(ReadTemplateDescription(path.string())), e.description);
        Score score;
        LoadResult r = LoadScoreFile(path.string(), score, ui);
        ASSERT_TRUE(r.loaded) << e.file;
        EXPECT_TRUE(r.isTemplate);
        // An empty dialog record means the load raised no warning or question.
        EXPECT_TRUE(ui.entries().empty()) << e.file;
        ASSERT_EQ(score.Nstaves() % e.systemSize, 0);
        EXPECT_GE(score.staves.NumberOfSystems(), 3) << e.file;
        EXPECT_EQ(score.staves.SystemSize(1), e.systemSize);
        for (int s = 1; s <= score.Nstaves(); ++s) {
            const Stave& st = score.staves[s];
            ASSERT_EQ(st.Nobjec, 1) << e.file << " stave " << s;
            EXPECT_EQ(st.Objects[1].Type, ObjectType::Clef);
            // Stave s sits at position (s-1) mod systemSize within its system. For the string
            // quartet, stave 7 gives (7-1) mod 4 = 2, so clef 2 is expected.
            EXPECT_EQ(st.Objects[1].Data[0], e.clefs[static_cast<size_t>((s - 1) % e.systemSize)]);
            EXPECT_EQ(st.PageNum, 1);
            EXPECT_LE(st.MaxY, 1280);
        }
    }
}

// The first call creates the folder and copies only the .NVT file into it, leaving README behind.
// A later call, made while the folder exists, does not restore a template the user removed.
TEST(ShippedTemplates, TheTemplateFolderIsFilledOnceWhenFirstMade) {
    TempDir tmp;
    fs::path shipped = tmp.path / "shipped";
    fs::create_directories(shipped);
    writeTemplate(shipped / "Piano.NVT", "Piano");
    std::ofstream(shipped / "README") << "not a template";
    fs::path folder = tmp.path / "settings" / "TEMPLATE";
    EXPECT_TRUE(EnsureTemplateFolder(folder, shipped));
    EXPECT_TRUE(fs::exists(folder / "Piano.NVT"));
    EXPECT_FALSE(fs::exists(folder / "README"));
    // A template the user deleted stays deleted.
    fs::remove(folder / "Piano.NVT");
    EXPECT_TRUE(EnsureTemplateFolder(folder, shipped));
    EXPECT_FALSE(fs::exists(folder / "Piano.NVT"));

    // An installed program finds them under share/notavel5; a built one in its source tree.
    fs::create_directories(tmp.path / "usr" / "bin");
    fs::create_directories(tmp.path / "usr" / "share" / "notavel5" / "templates");
    // Given a bin folder, the lookup finds the share/notavel5/templates folder beside it when that
    // folder exists.
    EXPECT_EQ(ShippedTemplateFolder(tmp.path / "usr" / "bin"),
              tmp.path / "usr" / "share" / "notavel5" / "templates");
    // tmp/build has no share folder beside it, so the result cannot come from there. The test only
    // requires that the folder returned holds Piano.NVT.
    fs::path built = ShippedTemplateFolder(tmp.path / "build");
    EXPECT_TRUE(fs::exists(built / "Piano.NVT")) << built;
}

// recoverable turns true only after the holder has saved, and the file is AutoSave.NVL inside the
// given folder.
TEST(AutoSave, OnlyTheEditorHoldingTheLockSavesOrRecovers) {
    TempDir tmp;
    test::ScoreBuilder b;
    b.system(1).clef(0).note(0);
    auto score = b.build();
    RecordingDialogs ui;

    AutoSaveFile first(tmp.path);
    ASSERT_TRUE(first.acquire());
    EXPECT_FALSE(first.recoverable());
    EXPECT_TRUE(first.save(*score, ui));
    EXPECT_TRUE(first.recoverable());
    EXPECT_EQ(first.path(), tmp.path / "AutoSave.NVL");

    // A second editor (another process) finds the lock taken.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        AutoSaveFile second(tmp.path);
        RecordingDialogs quiet;
        bool ok = !second.acquire() && !second.recoverable() && !second.save(*score, quiet);
        // remove called by an object that does not hold the lock must leave the holder's file in
        // place, which is checked after the wait.
        second.remove();
        std::_Exit(ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // WIFEXITED and WEXITSTATUS only mean something once waitpid has filled status.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(fs::exists(first.path()));

    // Within one process the lock is as exclusive.
    {
        AutoSaveFile second(tmp.path);
        EXPECT_FALSE(second.acquire());
    }
    first.remove();
    EXPECT_FALSE(fs::exists(first.path()));
}

// Only the row with all three flags true saves, and its next delay is 3 × 60000 = 180000 ms. With
// the first flag false nothing is saved and the delay is the full 10 × 60000 = 600000 ms. With the
// second or third flag false the retry comes after 5000 ms.
TEST(AutoSave, TickSavesAChangedScoreInMusicModeOnly) {
    TempDir tmp;
    test::ScoreBuilder b;
    b.system(1).clef(0).note(0);
    auto score = b.build();
    RecordingDialogs ui;
    AutoSaveFile file(tmp.path);
    ASSERT_TRUE(file.acquire());
    struct Case {
        AutoSaveState state;
        bool saved;
        int next;
    } cases[] = {
        {{false, true, true, 10}, false, 600000},
        {{true, false, true, 10}, false, 5000},
        {{true, true, false, 10}, false, 5000},
        {{true, true, true, 3}, true, 180000},
    };
    for (const Case& c : cases) {
        AutoSaveTickResult r = AutoSaveTick(file, *score, ui, c.state);
        EXPECT_EQ(r.saved, c.saved);
        EXPECT_EQ(r.nextMs, c.next);
        // No row before the last may create the file, so any earlier save would make this check
        // fail on that row.
        EXPECT_EQ(fs::exists(file.path()), c.saved);
    }
    Score back;
    // Loading the autosave file shows it holds the score, compared by the object count on stave 1.
    EXPECT_TRUE(LoadScore(file.path().string(), back, ui));
    EXPECT_EQ(back.staves[1].Nobjec, score->staves[1].Nobjec);
}

} // namespace
} // namespace nv
