// Where NOTAVL5.INI lives and how it is read and written.
//
// The settings folder is $NOTAVEL_HOME when that is set, else the program's own folder when the
// program may write there and runs where it was built, else $XDG_CONFIG_HOME/notavel5
// (~/.config/notavel5). An installed program (one with share/notavel5 beside its bin folder) never
// writes beside its binary, even when it could. The settings folder holds the TEMPLATE folder;
// the automatic save lives with it, except under the XDG rule, where it goes to the state folder
// $XDG_STATE_HOME/notavel5 (~/.local/state/notavel5).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "settings/ini_file.h"
#include "settings/settings.h"

namespace nv {

class UserDialogs;

inline constexpr const char* kSettingsFileName = "NOTAVL5.INI";
inline constexpr const char* kTemplateFolderName = "TEMPLATE";

// What the folder rule looks at, gathered so that tests can give their own.
struct SettingsLocationInputs {
    std::string notavelHome; // $NOTAVEL_HOME
    std::filesystem::path programFolder;
    std::string xdgConfigHome; // $XDG_CONFIG_HOME
    std::string xdgStateHome;  // $XDG_STATE_HOME
    std::string home;          // $HOME
    bool installed = false;    // the program folder is the bin folder of an installed copy
    static SettingsLocationInputs FromEnvironment();
};

struct SettingsLocation {
    std::filesystem::path folder;
    std::filesystem::path autosaveFolder; // empty: the settings folder
    // The program's folder could not be written; the automatic save then lives in the settings
    // folder all the same, but the options tell the user where things went.
    bool programFolderReadOnly = false;
    std::filesystem::path iniPath() const { return folder / kSettingsFileName; }
    std::filesystem::path templateFolder() const { return folder / kTemplateFolderName; }
    std::filesystem::path autosave() const { return autosaveFolder.empty() ? folder : autosaveFolder; }
};

// Chooses the settings folder and creates it when missing (an error leaves it to the first
// write to report).
SettingsLocation FindSettingsLocation(const SettingsLocationInputs& inputs);

// The folder of the running program (from /proc/self/exe); empty when it cannot be found.
std::filesystem::path ProgramFolder();

// Whether a program folder is the bin folder of an installed copy: its share/notavel5 is beside.
bool IsInstalledProgramFolder(const std::filesystem::path& programFolder);
// Whether the program may create files in the folder.
bool IsWritableFolder(const std::filesystem::path& folder);

// Writes the whole text through the safe writer (io/safe_file.h): a temporary file beside
// the real file (a link is written through), synced and renamed over it. Answers an empty string
// on success, else why it failed.
std::string WriteFileAtomically(const std::filesystem::path& path, const std::string& text);

// The settings file of one run: read once, written once. Lines the program does not know are
// carried over from the file it read.
class SettingsFile {
public:
    SettingsFile(std::filesystem::path path, SettingsContext context);

    const std::filesystem::path& path() const { return m_path; }
    const SettingsContext& context() const { return m_context; }

    // Reads the file (a missing or unreadable file gives the defaults). A file that is there but
    // cannot be read whole (larger than IniFile::kMaxBytes, not a regular file) is left alone:
    // readProblem() then says why, and write() refuses to replace it.
    Settings read();
    const std::string& readProblem() const { return m_readProblem; }
    // Writes the settings back. A failure is told to the user once per run; answers whether the
    // file was written.
    bool write(const Settings& settings, UserDialogs& ui);
    bool reportedFailure() const { return m_reported; }

private:
    std::filesystem::path m_path;
    SettingsContext m_context;
    IniFile m_ini;
    std::string m_readProblem;
    bool m_reported = false;
};

} // namespace nv
