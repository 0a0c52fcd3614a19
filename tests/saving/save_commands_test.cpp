/*
 * Drives the Save, Save As, Save Part, Save as Template and Save Template commands through a
 * SaveEnvironment. That environment is built from default settings, a recording message sink,
 * scripted file and text dialogs, and a template list. Each test writes into its own fresh
 * temporary folder, checking the bytes written, the names proposed, the prompts shown, the status
 * lines and the settings updated. The failure tests make writing fail in three ways: a file size
 * limit, a read-only folder or mount, and a forked writer killed mid-save. Each time they check
 * that the old file survives whole.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <deque>
#include <filesystem>
#include <fstream>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "files/load.h"
#include "files/record.h"
#include "files/save.h"
#include "model/score.h"
#include "model/user_dialogs.h"
#include "saving/save_commands.h"
#include "saving/templates.h"
#include "settings/settings.h"
#include "support/score_builder.h"

namespace fs = std::filesystem;

namespace nv {
namespace {

using test::ScoreBuilder;

// A fresh, uniquely named folder from mkdtemp, which fills in the XXXXXX; it is removed with
// everything in it on destruction.
struct TempDir {
    fs::path path;
    TempDir() {
        std::string t = (fs::temp_directory_path() / "nvsaveXXXXXX").string();
        path = mkdtemp(t.data());
    }
    ~TempDir() {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        fs::remove_all(path, ec);
    }
};

// Binary mode, so file contents compare byte for byte; a missing file reads as an empty string.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Answers the file dialogs and input boxes from a script; an exhausted script cancels.
class ScriptedSaveDialogs : public SaveDialogs {
public:
    // Each queue answers one kind of dialog in order: names for askSaveName, texts for askText,
    // ranges for askSystemRange. A nullopt entry cancels that dialog.
    std::deque<std::optional<std::string>> names, texts;
    std::deque<std::optional<std::pair<int, int>>> ranges;
    // Every name the save dialog offered, and every caption and prompt joined by "|", so tests can
    // check what was asked as well as what was answered.
    std::vector<std::string> proposed;
    std::vector<std::string> prompts;

    std::optional<std::string> askSaveName(const std::string& p, Kind) override {
        proposed.push_back(p);
        return next(names);
    }
    std::optional<std::string> askText(const std::string& caption, const std::string& prompt,
                                       const std::string&) override {
        prompts.push_back(caption + "|" + prompt);
        return next(texts);
    }
    std::optional<std::pair<int, int>> askSystemRange(int) override { return next(ranges); }

private:
    // An empty queue gives T{}, which for these optionals is nullopt, so a test that scripts
    // nothing sees every dialog cancelled.
    template <typename T> static T next(std::deque<T>& q) {
        if (q.empty()) return T{};
        T v = q.front();
        q.pop_front();
        return v;
    }
};

struct Env {
    Settings settings = DefaultSettings({});
    RecordingDialogs ui;
    ScriptedSaveDialogs dialogs;
    TemplateList templates;
    // Declared last, so the settings, sinks and template list passed to it are already built when
    // it is built.
    SaveEnvironment env{settings, ui, dialogs, {}, &templates};
};

// Each stave gets a clef, two notes and a barline; s % 5 makes the first pitch differ between
// staves.
std::unique_ptr<Score> scoreWithNotes(int systems, int size = 1) {
    ScoreBuilder b;
    for (int i = 0; i < systems; ++i) b.system(size);
    for (int s = 1; s <= b.score().Nstaves(); ++s) b.onStave(s).clef(0).note(s % 5).note(1).barline();
    return b.build();
}

// Staves with only clefs and key signatures, the content a template may hold without being
// questioned.
std::unique_ptr<Score> staffOnly(int staves) {
    ScoreBuilder b;
    b.system(staves);
    for (int s = 1; s <= staves; ++s) b.onStave(s).clef(s % 2).key(-2);
    return b.build();
}

TEST(Backup, NameAndTwoSavesKeepThePreviousVersion) {
    // "Backup of " goes before the file name and the extension becomes .NVB, in the same folder.
    EXPECT_EQ(BackupName("/music/My Song.NVL"), "/music/Backup of My Song.NVB");
    EXPECT_EQ(BackupName("song.nvl"), "Backup of song.NVB");

    TempDir tmp;
    Env e;
    std::string name = (tmp.path / "Song.NVL").string();
    auto score = scoreWithNotes(2);
    ASSERT_TRUE(SaveCommand(*score, name, e.env));
    std::string first = slurp(name);
    score->staves[1].Objects[2].note.Pitch = 3;
    ASSERT_TRUE(SaveCommand(*score, name, e.env));
    std::string second = slurp(name);
    EXPECT_NE(first, second);
    // The second save first copies the file on disk to the backup, so the backup holds the first
    // version.
    EXPECT_EQ(slurp(tmp.path / "Backup of Song.NVB"), first);

    // Without backups nothing else is written.
    Env off;
    // With backups turned off, two saves to the same name leave no backup beside it.
    off.settings.options.backups = false;
    std::string other = (tmp.path / "Other.NVL").string();
    ASSERT_TRUE(SaveCommand(*score, other, off.env));
    ASSERT_TRUE(SaveCommand(*score, other, off.env));
    EXPECT_FALSE(fs::exists(tmp.path / "Backup of Other.NVB"));
}

// Blank, NONAME and AutoSave names, in either case, go through the save dialog, and the answer
// "Chosen" gains .NVL. An opened backup is saved as .NVL without asking. A lower-case extension is
// kept, and a name without one gains .NVL.
TEST(SaveCommand, NamesThatAreNoNamesGoThroughSaveAs) {
    TempDir tmp;
    struct Case {
        std::string fileName;
        bool asks;
        std::string savedAs;
    } cases[] = {
        {"", true, "Chosen.NVL"},
        {(tmp.path / "NONAME").string(), true, "Chosen.NVL"},
        {(tmp.path / "AutoSave.NVL").string(), true, "Chosen.NVL"},
        {(tmp.path / "autosave.nvl").string(), true, "Chosen.NVL"},
        {(tmp.path / "Opened backup.NVB").string(), false, "Opened backup.NVL"},
        {(tmp.path / "lower.nvl").string(), false, "lower.nvl"},
        {(tmp.path / "no extension").string(), false, "no extension.NVL"},
    };
    for (const Case& c : cases) {
        Env e;
        e.dialogs.names.push_back((tmp.path / "Chosen").string());
        auto score = scoreWithNotes(1);
        std::string name = c.fileName;
        ASSERT_TRUE(SaveCommand(*score, name, e.env)) << c.fileName;
        EXPECT_EQ(e.dialogs.proposed.size(), c.asks ? 1u : 0u) << c.fileName;
        EXPECT_EQ(name, (tmp.path / c.savedAs).string()) << c.fileName;
        EXPECT_TRUE(fs::exists(name)) << c.fileName;
        // Each save puts the name first in the history and reports it on the status line.
        EXPECT_EQ(e.settings.history.front(), name);
        EXPECT_EQ(e.ui.statusLines().back(), "Score saved as " + name);
    }
    // The AutoSave name itself is never written to.
    EXPECT_FALSE(fs::exists(tmp.path / "AutoSave.NVL"));
}

TEST(SaveAsCommand, ProposesTheNameInTheLastFolderAndCancelWritesNothing) {
    TempDir tmp;
    Env e;
    e.settings.startup.fileDirectory = tmp.path.string();
    auto score = scoreWithNotes(1);
    std::string name = "/elsewhere/Tune.NVL";
    // No scripted name means the dialog cancels: false, the name unchanged and nothing written.
    EXPECT_FALSE(SaveAsCommand(*score, name, e.env));
    // The proposal keeps the file name but puts it in the last folder used, not the score's own.
    EXPECT_EQ(e.dialogs.proposed.at(0), (tmp.path / "Tune.NVL").string());
    EXPECT_EQ(name, "/elsewhere/Tune.NVL");
    EXPECT_TRUE(fs::is_empty(tmp.path));

    fs::create_directories(tmp.path / "sub");
    e.dialogs.names.push_back((tmp.path / "sub" / "New.NVL").string());
    EXPECT_TRUE(SaveAsCommand(*score, name, e.env));
    EXPECT_EQ(name, (tmp.path / "sub" / "New.NVL").string());
    // A successful Save As makes the chosen folder the one proposed next time.
    EXPECT_EQ(e.settings.startup.fileDirectory, (tmp.path / "sub").string());
    EXPECT_EQ(e.settings.history, (std::vector<std::string>{name}));

    std::string unnamed;
    e.dialogs.names.clear();
    SaveAsCommand(*score, unnamed, e.env);
    // A score with no name is offered as NONAME.NVL.
    EXPECT_EQ(e.dialogs.proposed.back(), (tmp.path / "sub" / "NONAME.NVL").string());
}

// Each case gives the staves per system and a system range. 5 / staves + (staves > 1) makes 5
// single-stave systems, or 3 two-stave systems for six staves. So systems 2-3 of the second case
// are staves 3-6, four staves in the file.
TEST(SavePartCommand, WritesTheStavesOfTheChosenSystems) {
    TempDir tmp;
    struct Case {
        int staves, start, end;
        std::string status;
        int fileStaves;
    } cases[] = {
        {1, 3, 3, "Stave 3 saved as ", 1},
        {2, 2, 3, "Staves 3-6 saved as ", 4},
        {1, 4, 9, "Staves 4-5 saved as ", 2}, // the end is held to the last system
    };
    for (const Case& c : cases) {
        Env e;
        e.settings.startup.fileDirectory = tmp.path.string();
        auto score = scoreWithNotes(5 / c.staves + (c.staves > 1), c.staves);
        e.dialogs.ranges.push_back(std::make_pair(c.start, c.end));
        std::string path = (tmp.path / "part").string();
        e.dialogs.names.push_back(path);
        ASSERT_TRUE(SavePartCommand(*score, e.env)) << c.status;
        // The part dialog proposes the last folder alone, with a trailing separator and no file
        // name.
        EXPECT_EQ(e.dialogs.proposed.at(0), (tmp.path / "").string());
        EXPECT_EQ(e.ui.statusLines().back(), c.status + path + ".NVL");
        std::string bytes = slurp(path + ".NVL");
        ASSERT_GE(bytes.size(), 22u);
        // The first byte of the file is its stave count, and byte 3 carries the Partial flag.
        EXPECT_EQ(static_cast<uint8_t>(bytes[0]), c.fileStaves);
        EXPECT_TRUE(static_cast<uint8_t>(bytes[3]) & headerflag::Partial);
    }
    Env cancelled;
    auto score = scoreWithNotes(2);
    // With no range scripted the range dialog cancels, and the name dialog is never shown.
    EXPECT_FALSE(SavePartCommand(*score, cancelled.env));
    EXPECT_TRUE(cancelled.dialogs.proposed.empty());
}

TEST(SaveAsTemplate, MusicIsQuestionedAndAbortWritesNothing) {
    TempDir tmp;
    Env e;
    auto score = scoreWithNotes(1);
    std::string path = (tmp.path / "t.NVT").string();
    // Answering Abort to the question about music stops the save before any description is asked
    // or file written.
    e.ui.script({Answer::Abort});
    EXPECT_FALSE(SaveAsTemplate(*score, path, e.env));
    ASSERT_EQ(e.ui.entries().size(), 1u);
    EXPECT_EQ(e.ui.entries()[0].text,
              "The score has more than simply staves, clefs and key signatures. Are you sure "
              "you want to include these in the template?");
    EXPECT_TRUE(e.dialogs.prompts.empty());
    EXPECT_FALSE(fs::exists(path));

    // Staves, clefs and key signatures alone are not questioned.
    Env plain;
    // Clefs and key signatures alone do not count as music, but notes do.
    EXPECT_FALSE(ScoreHasMusic(*staffOnly(2), 1, 2));
    EXPECT_TRUE(ScoreHasMusic(*score, 1, 1));
}

TEST(SaveAsTemplate, TheDescriptionIsAskedUntilGivenAndCancelSavesNothing) {
    TempDir tmp;
    Env e;
    auto score = staffOnly(2);
    std::string path = (tmp.path / "Duo.NVT").string();
    // A blank description is refused with an error and asked for again; the cancel that follows
    // ends with "Template not saved." and no file.
    e.dialogs.texts = {std::string(""), std::nullopt};
    EXPECT_FALSE(SaveAsTemplate(*score, path, e.env));
    ASSERT_EQ(e.ui.entries().size(), 2u);
    EXPECT_EQ(e.ui.entries()[0].text, "Description cannot be blank. Please enter correctly.");
    EXPECT_EQ(e.ui.entries()[0].kind, MsgKind::Error);
    EXPECT_EQ(e.ui.entries()[1].text, "Template not saved.");
    EXPECT_EQ(e.dialogs.prompts.at(0), "Notavel Template|Please give a description for this template :");
    EXPECT_FALSE(fs::exists(path));

    std::string seventy(70, 'x');
    seventy.replace(0, 10, "Duo for a ");
    e.dialogs.texts = {seventy};
    ASSERT_TRUE(SaveAsTemplate(*score, path, e.env));
    EXPECT_EQ(e.ui.statusLines().back(), "Template saved as Duo.NVT");
    std::string bytes = slurp(path);
    // The high four bits of byte 3 are all set in a template file.
    EXPECT_EQ(static_cast<uint8_t>(bytes[3]) & 0xF0, 0xF0); // template, partial, three descriptions
    std::string line = ReadTemplateDescription(path);
    // A 70-character description is kept as its first 63 characters.
    EXPECT_EQ(TemplateList::DescriptionOf(line), seventy.substr(0, 63));
    EXPECT_EQ(TemplateList::FileOf(line), path);
    ASSERT_EQ(e.templates.lines().size(), 1u);
    // The saved template is added to the environment's template list with the same line that
    // reading the file gives.
    EXPECT_EQ(e.templates.lines()[0], line);
}

TEST(SaveTemplateCommand, ProposesTheTemplateFolderAndWarnsWhenTemplatesAreOff) {
    TempDir tmp;
    Env e;
    e.env.templateFolder = tmp.path / "TEMPLATE";
    e.settings.options.templates = false;
    auto score = staffOnly(1);
    e.dialogs.names.push_back((tmp.path / "TEMPLATE" / "Solo").string());
    e.dialogs.texts = {std::string("Solo")};
    ASSERT_TRUE(SaveTemplateCommand(*score, "/music/Sonata.NVL", e.env));
    // The proposal is the template folder with the score's file name, its extension changed to
    // .NVT.
    EXPECT_EQ(e.dialogs.proposed.at(0), (tmp.path / "TEMPLATE" / "Sonata.NVT").string());
    EXPECT_TRUE(fs::exists(tmp.path / "TEMPLATE" / "Solo.NVT"));
    // Templates being turned off only adds a warning; the template is still written.
    EXPECT_TRUE(
        e.ui.saw("Please note, you have disabled templates being offered on File | New. To reinstate, "
                 "deselect the No Templates from the Options | Desktop menu."));
    // A template never holds the header stave and is always partial.
    Score back;
    RecordingDialogs ui;
    LoadResult r = LoadScoreFile((tmp.path / "TEMPLATE" / "Solo.NVT").string(), back, ui);
    EXPECT_TRUE(r.isTemplate);
    EXPECT_EQ(back.Nstaves(), 1);
}

// Sets a limit on the size of files this process writes, for as long as it lives.
class FileSizeLimit {
public:
    // Going over RLIMIT_FSIZE would raise SIGXFSZ, which ends the process by default. Ignoring the
    // signal makes the write fail with an error instead. Only the soft limit is lowered, and the
    // old limit and handler are kept so the destructor can put them back.
    explicit FileSizeLimit(rlim_t bytes) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &m_signal);
        getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit small = m_saved;
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        sigaction(SIGXFSZ, &m_signal, nullptr);
    }

private:
    rlimit m_saved{};
    struct sigaction m_signal {};
};

TEST(SaveFailures, AFullDiskReportsAndLeavesTheOldFileAndItsBackup) {
    TempDir tmp;
    Env e;
    std::string name = (tmp.path / "Big.NVL").string();
    auto small = scoreWithNotes(1);
    ASSERT_TRUE(SaveCommand(*small, name, e.env));
    std::string before = slurp(name);

    // 200 systems write more than the 4096 bytes allowed, so this save fails part way.
    auto big = scoreWithNotes(200);
    {
        // The block ends the limit before the checks below read files.
        FileSizeLimit limit(4096);
        EXPECT_FALSE(SaveCommand(*big, name, e.env));
    }
    EXPECT_TRUE(e.ui.saw("An error has occurred during the writing of the file. Error code 101"));
    // The failed save leaves the old file unchanged. The backup made from it also holds the small
    // score.
    EXPECT_EQ(slurp(name), before);
    EXPECT_EQ(slurp(tmp.path / "Backup of Big.NVB"), before);
    // Nothing half-written is left beside it.
    for (const auto& f : fs::directory_iterator(tmp.path))
        EXPECT_TRUE(f.path().filename() == "Big.NVL" || f.path().filename() == "Backup of Big.NVB")
            << f.path();
}

TEST(SaveFailures, AReadOnlyFolderReportsAccessDeniedAndKeepsTheFile) {
    TempDir tmp;
    fs::path folder = tmp.path / "ro";
    fs::create_directories(folder);
    bool mounted = false;
    // The superuser ignores folder permissions, so a tmpfs is mounted on the folder, to be
    // remounted read-only after the first save. The test is skipped if it cannot be mounted.
    if (::geteuid() == 0) {
        // Permissions do not stop the superuser: use a file system mounted read-only instead.
        if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=1m") != 0) GTEST_SKIP() << "cannot mount";
        mounted = true;
    }
    std::string name = (folder / "Song.NVL").string();
    Env e;
    auto score = scoreWithNotes(1);
    ASSERT_TRUE(SaveCommand(*score, name, e.env));
    std::string before = slurp(name);
    if (mounted) {
        ASSERT_EQ(::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    } else {
        // Read and search only, so no file can be created or replaced in the folder.
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    }
    score->staves[1].Objects[2].note.Pitch = 4;
    e.ui.clear();
    EXPECT_FALSE(SaveCommand(*score, name, e.env));
    EXPECT_TRUE(
        e.ui.saw("An error has occurred during the writing of the file: Access denied.\nPerhaps the file "
                 "is marked readonly?"));
    EXPECT_EQ(slurp(name), before);
    // The folder is made writable again, or unmounted, so TempDir can remove it.
    if (mounted)
        ::umount2(folder.c_str(), MNT_DETACH);
    else
        fs::permissions(folder, fs::perms::owner_all);
}

// A forked child saves two scores of different sizes in turn, without end, and is killed with
// SIGKILL after each delay. The file left behind must equal one of the two complete files, never a
// mix or a shortened one.
TEST(SaveFailures, KillingTheProgramMidSaveNeverLeavesAShortScore) {
    TempDir tmp;
    std::string name = (tmp.path / "Kill.NVL").string();
    auto a = scoreWithNotes(400);
    auto b = scoreWithNotes(300);
    std::vector<uint8_t> bytesA = ScoreFileBytes(*a), bytesB = ScoreFileBytes(*b);
    std::string fileA(bytesA.begin(), bytesA.end()), fileB(bytesB.begin(), bytesB.end());
    RecordingDialogs ui;
    ASSERT_TRUE(SaveScore(name, *a, ui));
    // Delays in microseconds, from none to 20 ms, so the kill lands at different points of a save.
    for (int delay : {0, 200, 1000, 5000, 20000}) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            RecordingDialogs quiet;
            for (int i = 0;; ++i) SaveScore(name, i % 2 ? *a : *b, quiet);
        }
        ::usleep(static_cast<useconds_t>(delay));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        std::string now = slurp(name);
        EXPECT_TRUE(now == fileA || now == fileB) << "after " << delay << " us: " << now.size() << " bytes";
    }
}

} // namespace
} // namespace nv
