// The score window's save commands: Save, Save As, Save part of score and Save as Template, with
// the backup of the file being replaced. The writing itself is SaveScore's; these decide the name,
// ask what must be asked and keep the settings (last folder, recent files) up to date.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace nv {

struct Score;
struct Settings;
class UserDialogs;
class TemplateList;

inline constexpr const char* kScoreExtension = ".NVL";
inline constexpr const char* kTemplateExtension = ".NVT";
inline constexpr const char* kBackupExtension = ".NVB";
inline constexpr const char* kNoName = "NONAME";

// The dialogs the save commands need beyond message boxes; the editor shows real ones, tests
// script them.
class SaveDialogs {
public:
    enum class Kind { Score, Part, Template };
    virtual ~SaveDialogs() = default;
    // A save-file dialog starting at `proposed` (a full path, or a folder to start in when
    // `proposed` names no file); nothing when cancelled.
    virtual std::optional<std::string> askSaveName(const std::string& proposed, Kind kind) = 0;
    // An input box; nothing when cancelled.
    virtual std::optional<std::string> askText(const std::string& caption, const std::string& prompt,
                                               const std::string& initial) = 0;
    // "Save Part of Score": the first and last system numbers, 1..systems.
    virtual std::optional<std::pair<int, int>> askSystemRange(int systems) = 0;
};

// What the commands work with besides the score.
struct SaveEnvironment {
    Settings& settings; // backups, templates offered, the last folder, the recent files
    UserDialogs& ui;
    SaveDialogs& dialogs;
    std::filesystem::path templateFolder;
    TemplateList* templates = nullptr; // extended when a template is saved
    int screenPPI = 96;
};

// The name a backup of `path` gets: "Backup of " + the bare name, extension ".NVB", same folder.
std::string BackupName(const std::string& path);
// Keeps the file's present contents under its backup name (when `backupsOn` and the file
// exists). The file itself stays where it is until the new save replaces it, so a save that
// fails leaves it untouched. Failures are ignored: a backup never stops a save.
void MakeBackup(const std::string& path, bool backupsOn);

// Whether any object on staves first..last is more than a clef or a key signature.
bool ScoreHasMusic(const Score& score, int first, int last);

// The name with a score file's extension: ".nvl" in either case is kept, anything else replaced.
std::string WithExtension(const std::string& path, const char* extension);

// Puts `path` at the top of the recent-file list (once; at most nine; backups are not listed).
void AddToHistory(Settings& settings, const std::string& path);

// The window's Save. `fileName` is the window's file name; a score without a proper one (a new
// score, a recovered automatic save) goes through Save As. True when the file was completely
// written; only then may the caller clear the modified mark.
bool SaveCommand(Score& score, std::string& fileName, SaveEnvironment& env);
// Save As: asks for the name and saves the whole score under it.
bool SaveAsCommand(Score& score, std::string& fileName, SaveEnvironment& env);
// Save part of score: asks for a range of systems and a name, and writes those staves.
bool SavePartCommand(Score& score, SaveEnvironment& env);
// Save as Template: asks for a name in the template folder, then saves the staves as a
// template (SaveAsTemplate).
bool SaveTemplateCommand(Score& score, const std::string& fileName, SaveEnvironment& env);
// The template part of a save: the question when the score holds music, the description (which
// becomes the score's), the file, and its line in the template list.
bool SaveAsTemplate(Score& score, const std::string& path, SaveEnvironment& env);

} // namespace nv
