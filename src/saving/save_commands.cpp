/*
 * Carries out the score window's save commands on top of SaveScore. Each command decides the
 * target name, asking through SaveDialogs where needed, backs up a .NVL file that is about to be
 * replaced, and writes. Only after a successful write does it update the window's file name and
 * the recent-file list. Save As and part saves remember the chosen folder before the write.
 * Template saves add a description step and a line in the template list.
 */
#include "saving/save_commands.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "files/record.h"
#include "files/save.h"
#include "model/score.h"
#include "model/strings.h"
#include "model/user_dialogs.h"
#include "saving/templates.h"
#include "settings/settings.h"

namespace fs = std::filesystem;

namespace nv {

namespace {

// A suppressible notice with no level of its own is shown at every user level (1..4).
constexpr int kEveryLevel = 5;

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string bareName(const std::string& path) {
    return fs::path(path).filename().string();
}

bool hasExtension(const std::string& path, const char* extension) {
    // The path's letter case is ignored but `extension` is compared as given, so it must be upper
    // case like the constants: "a.nvl" matches ".NVL".
    return upper(fs::path(path).extension().string()) == extension;
}

// A chosen name without an extension gets the kind's one.
std::string completeName(const std::string& name, const char* extension) {
    return fs::path(name).extension().empty() ? name + extension : name;
}

std::string folderOf(const std::string& path) {
    return fs::path(path).parent_path().string();
}

// The folder the file dialogs start in: the last one used, else the current file's.
fs::path lastFolder(const Settings& settings, const std::string& fileName) {
    if (!settings.startup.fileDirectory.empty()) return settings.startup.fileDirectory;
    std::string folder = folderOf(fileName);
    if (!folder.empty()) return folder;
    std::error_code ec;
    return fs::current_path(ec);
}

std::string stemOrNoName(const std::string& fileName) {
    std::string stem = fs::path(fileName).stem().string();
    // A file name with no stem, such as a new score's empty one, proposes "NONAME".
    return stem.empty() ? std::string(kNoName) : stem;
}

bool saveWhole(Score& score, const std::string& path, SaveEnvironment& env) {
    SaveOptions options;
    options.screenPPI = env.screenPPI;
    return SaveScore(path, score, env.ui, options);
}

} // namespace

std::string BackupName(const std::string& path) {
    fs::path p(path);
    // For "/music/Song.NVL" this gives "/music/Backup of Song.NVB".
    return (p.parent_path() / ("Backup of " + p.stem().string() + kBackupExtension)).string();
}

void MakeBackup(const std::string& path, bool backupsOn) {
    if (!backupsOn) return;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return;
    std::string backup = BackupName(path);
    // The old backup goes first, because linkat will not create a name that already exists.
    fs::remove(backup, ec);
    // A second name for the same file: the save then puts a new file under the score's name and
    // the backup keeps the old one. Where links are not possible the file is copied.
    if (::linkat(AT_FDCWD, path.c_str(), AT_FDCWD, backup.c_str(), AT_SYMLINK_FOLLOW) == 0) return;
    fs::copy_file(path, backup, fs::copy_options::overwrite_existing, ec);
}

bool ScoreHasMusic(const Score& score, int first, int last) {
    // The range is clamped to staves 1..Nstaves, so callers may pass wider bounds.
    first = std::max(first, 1);
    last = std::min(last, score.Nstaves());
    for (int s = first; s <= last; ++s) {
        const Stave& st = score.staves[s];
        // Objects are numbered from 1, and the count is capped at kSlots - 1.
        int n = std::min<int>(st.Nobjec, kSlots - 1);
        for (int k = 1; k <= n; ++k) {
            ObjectType t = st.Objects[k].Type;
            if (t != ObjectType::Clef && t != ObjectType::Keysig && t != ObjectType::Nothing) return true;
        }
    }
    return false;
}

std::string WithExtension(const std::string& path, const char* extension) {
    // "a.nvl" is kept; "a.txt" becomes "a.NVL" and "a" becomes "a.NVL".
    if (hasExtension(path, extension)) return path;
    fs::path p(path);
    p.replace_extension(extension);
    return p.string();
}

void AddToHistory(Settings& settings, const std::string& path) {
    if (path.empty() || hasExtension(path, kBackupExtension)) return;
    auto& h = settings.history;
    // An earlier entry is dropped first so each path appears once: saving the third entry again
    // moves it to the top, and the list is then cut back to kHistoryEntries.
    h.erase(std::remove(h.begin(), h.end(), path), h.end());
    h.insert(h.begin(), path);
    if (h.size() > static_cast<size_t>(kHistoryEntries)) h.resize(kHistoryEntries);
}

bool SaveCommand(Score& score, std::string& fileName, SaveEnvironment& env) {
    // The names a new score and the automatic save file go by are no names to save under.
    std::string bare = bareName(fileName);
    // The new-score prefix is compared with case; the automatic-save prefix is compared without
    // it. "NONAME3.NVL", "autosave.nvl" and an empty name all count as unnamed.
    bool named = !fileName.empty() && bare.compare(0, 6, kNoName) != 0 &&
                 upper(bare.substr(0, 6)) != upper(std::string("AutoSave.NVL").substr(0, 6));
    if (!named) return SaveAsCommand(score, fileName, env);

    // A backup is made only when the current name already ends in .NVL, that is, when this very
    // file is about to be replaced.
    if (hasExtension(fileName, kScoreExtension)) MakeBackup(fileName, env.settings.options.backups);
    std::string target = WithExtension(fileName, kScoreExtension);
    if (!saveWhole(score, target, env)) return false;
    // fileName changes only after a successful write, so a failed save leaves the window's name as
    // it was.
    fileName = target;
    AddToHistory(env.settings, target);
    return true;
}

bool SaveAsCommand(Score& score, std::string& fileName, SaveEnvironment& env) {
    // Proposes the score's stem with .NVL in the last used folder, e.g. "/music/NONAME.NVL" for a
    // new score when /music was used last.
    fs::path proposed = lastFolder(env.settings, fileName) / (stemOrNoName(fileName) + kScoreExtension);
    std::optional<std::string> chosen = env.dialogs.askSaveName(proposed.string(), SaveDialogs::Kind::Score);
    if (!chosen || chosen->empty()) return false;
    std::string name = completeName(*chosen, kScoreExtension);

    if (hasExtension(name, kScoreExtension)) MakeBackup(name, env.settings.options.backups);
    // The folder is remembered even when the write then fails.
    env.settings.startup.fileDirectory = folderOf(name);
    if (!saveWhole(score, name, env)) return false;
    fileName = name;
    AddToHistory(env.settings, name);
    return true;
}

bool SavePartCommand(Score& score, SaveEnvironment& env) {
    const StaveTable& staves = score.staves;
    int systems = staves.NumberOfSystems();
    if (systems < 1) return false;
    std::optional<std::pair<int, int>> range = env.dialogs.askSystemRange(systems);
    if (!range) return false;
    // The end is never before the start: with 8 systems, an answer of 5..2 saves system 5 alone,
    // and 0..20 saves systems 1..8.
    int start = std::clamp(range->first, 1, systems);
    int end = std::clamp(range->second, start, systems);
    int first = staves.FirstStaveOfSystem(start);
    // SystemOf takes the end system's first stave and gives the range of that system, whose last
    // stave ends the part.
    int last = staves.SystemOf(staves.FirstStaveOfSystem(end)).last;

    std::optional<std::string> chosen =
        env.dialogs.askSaveName((lastFolder(env.settings, "") / "").string(), SaveDialogs::Kind::Part);
    if (!chosen || chosen->empty()) return false;
    std::string name = completeName(*chosen, kScoreExtension);
    env.settings.startup.fileDirectory = folderOf(name);

    SaveOptions options;
    options.first = first;
    options.last = last;
    options.screenPPI = env.screenPPI;
    // A part save makes no backup and leaves the window's file name and the recent files
    // unchanged.
    return SaveScore(name, score, env.ui, options);
}

bool SaveTemplateCommand(Score& score, const std::string& fileName, SaveEnvironment& env) {
    std::error_code ec;
    // Made before the dialog so that it can start inside the folder; an error is ignored here.
    fs::create_directories(env.templateFolder, ec);
    fs::path proposed = env.templateFolder / (stemOrNoName(fileName) + kTemplateExtension);
    std::optional<std::string> chosen =
        env.dialogs.askSaveName(proposed.string(), SaveDialogs::Kind::Template);
    if (!chosen || chosen->empty()) return false;
    if (!SaveAsTemplate(score, completeName(*chosen, kTemplateExtension), env)) return false;
    if (!env.settings.options.templates)
        env.ui.suppressible(msg::TemplatesDisabled, kEveryLevel, false, true);
    return true;
}

bool SaveAsTemplate(Score& score, const std::string& path, SaveEnvironment& env) {
    // Abort is the default answer, so only an explicit Yes saves a template that holds music.
    if (ScoreHasMusic(score, 1, score.Nstaves()) &&
        env.ui.ask(MsgKind::Warning, std::string(MessageText(msg::TemplateHasMusic)), Buttons::YesAbort,
                   Answer::Abort) != Answer::Yes)
        return false;

    std::string description;
    // Repeats until the answer is a non-empty description or a cancel: an empty answer shows an
    // error and asks again, and a cancel reports that nothing was saved.
    for (;;) {
        std::optional<std::string> answer =
            env.dialogs.askText(std::string(MessageText(msg::TemplateCaption)),
                                std::string(MessageText(msg::TemplatePrompt)), "");
        if (!answer) {
            env.ui.show(MsgKind::Information, std::string(MessageText(msg::TemplateNotSaved)));
            return false;
        }
        if (!answer->empty()) {
            description = *answer;
            break;
        }
        env.ui.show(MsgKind::Error, std::string(MessageText(msg::DescriptionBlank)));
    }
    // Set before the write, so the file carries the description.
    score.header.Description = description;

    SaveOptions options;
    options.asTemplate = true;
    options.screenPPI = env.screenPPI;
    if (!SaveScore(path, score, env.ui, options)) return false;
    // The list shows what the file keeps.
    if (env.templates) env.templates->add(TemplateList::Line(description.substr(0, kMaxDescription), path));
    return true;
}

} // namespace nv
