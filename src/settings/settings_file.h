// Where NOTAVL5.INI lives and how it is read and written.
//
// The settings folder is $NOTAVEL_HOME when that is set, else the program's own folder when the
// program may write there, else $XDG_CONFIG_HOME/notavel5 (~/.config/notavel5). The same folder
// holds the automatic save file and the TEMPLATE folder.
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
    std::string home;          // $HOME
    static SettingsLocationInputs FromEnvironment();
};

struct SettingsLocation {
    std::filesystem::path folder;
    // The program's folder could not be written; the automatic save then lives in the settings
    // folder all the same, but the options tell the user where things went.
    bool programFolderReadOnly = false;
    std::filesystem::path iniPath() const { return folder / kSettingsFileName; }
    std::filesystem::path templateFolder() const { return folder / kTemplateFolderName; }
};

// Chooses the settings folder and creates it when missing (an error leaves it to the first
// write to report).
SettingsLocation FindSettingsLocation(const SettingsLocationInputs& inputs);

// The folder of the running program (from /proc/self/exe); empty when it cannot be found.
std::filesystem::path ProgramFolder();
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
