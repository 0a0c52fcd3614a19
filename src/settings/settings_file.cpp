/*
 * Decides where the settings file and the automatic save live, creates those folders, and reads
 * and writes the settings file. SettingsLocationInputs::FromEnvironment gathers the environment
 * and the program's location, and FindSettingsLocation turns them into folders. SettingsFile::read
 * parses the file once and keeps the parsed IniFile, so write() can lay the settings over it and
 * carry unknown lines through WriteFileAtomically. A problem found by read() blocks every later
 * write(), and m_reported is shared by both failure paths, so each SettingsFile shows at most one
 * error dialog.
 */
#include "settings/settings_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "io/safe_file.h"
#include "model/strings.h"
#include "model/user_dialogs.h"

namespace fs = std::filesystem;

namespace nv {

namespace {

// An unset variable and one set to nothing both give an empty string, so the callers treat the two
// alike.
std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// Answers whether the folder exists afterwards, not whether it was created, so a folder that was
// already there counts as success; errors stay in ec and are never thrown.
bool makeFolder(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    return fs::is_directory(folder, ec);
}

} // namespace

SettingsLocationInputs SettingsLocationInputs::FromEnvironment() {
    SettingsLocationInputs in;
    in.notavelHome = env("NOTAVEL_HOME");
    in.programFolder = ProgramFolder();
    in.xdgConfigHome = env("XDG_CONFIG_HOME");
    in.xdgStateHome = env("XDG_STATE_HOME");
    in.home = env("HOME");
    in.installed = IsInstalledProgramFolder(in.programFolder);
    return in;
}

fs::path ProgramFolder() {
    std::error_code ec;
    // /proc/self/exe is the Linux link to the running executable; when it cannot be read, for
    // example without /proc, the result is empty and the folder counts as neither installed nor
    // writable.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return exe.parent_path();
}

bool IsInstalledProgramFolder(const fs::path& programFolder) {
    if (programFolder.empty()) return false;
    std::error_code ec;
    // For a program folder /opt/n/bin this tests /opt/n/share/notavel5.
    return fs::is_directory(programFolder.parent_path() / "share" / "notavel5", ec);
}

bool IsWritableFolder(const fs::path& folder) {
    if (folder.empty()) return false;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return false;
    // Creating a file in a directory takes both write and search permission, so both bits are
    // asked for.
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

SettingsLocation FindSettingsLocation(const SettingsLocationInputs& in) {
    SettingsLocation loc;
    // Set in every branch, even when NOTAVEL_HOME wins, so the options can always report it.
    loc.programFolderReadOnly = !IsWritableFolder(in.programFolder);
    if (!in.notavelHome.empty()) {
        loc.folder = in.notavelHome;
        loc.autosaveFolder = loc.folder;
    } else if (!loc.programFolderReadOnly && !in.installed) {
        loc.folder = in.programFolder;
        loc.autosaveFolder = loc.folder;
    } else {
        // The config and state folders each fall back on their own: the XDG variable, then a
        // folder under HOME, then the temporary directory. With XDG_CONFIG_HOME unset and
        // HOME=/home/u, the settings go to /home/u/.config/notavel5.
        fs::path config = !in.xdgConfigHome.empty() ? fs::path(in.xdgConfigHome)
                          : !in.home.empty()        ? fs::path(in.home) / ".config"
                                                    : fs::temp_directory_path();
        fs::path state = !in.xdgStateHome.empty() ? fs::path(in.xdgStateHome)
                         : !in.home.empty()       ? fs::path(in.home) / ".local" / "state"
                                                  : fs::temp_directory_path();
        loc.folder = config / "notavel5";
        loc.autosaveFolder = state / "notavel5";
        // Only this branch gives the automatic save a folder of its own, so only here does it need
        // creating.
        makeFolder(loc.autosaveFolder);
    }
    // A failure here is not reported; the first write of the file reports it instead.
    makeFolder(loc.folder);
    return loc;
}

std::string WriteFileAtomically(const fs::path& path, const std::string& text) {
    // WriteError tests true on failure, and its reason becomes the answer.
    if (WriteError e = WriteOutputFile(path.string(), text)) return e.reason();
    return {};
}

SettingsFile::SettingsFile(fs::path path, SettingsContext context)
    : m_path(std::move(path)), m_context(context) {}

Settings SettingsFile::read() {
    // Cleared first, so a second read keeps no lines or problem from the first.
    m_ini = IniFile();
    m_readProblem.clear();
    std::string text;
    WriteError e = ReadInputFile(m_path.string(), IniFile::kMaxBytes, text);
    if (!e) {
        m_ini = IniFile::parse(text);
    } else if (!(e.fault == OutputFault::Open && e.code == ENOENT)) {
        // A file that is there but cannot be taken whole (too large, a pipe, unreadable) is
        // neither cut short nor written over: this session runs on the defaults.
        m_readProblem =
            e.fault == OutputFault::TooLarge
                ? Message(msg::SettingsTooLarge, m_path.string(), static_cast<int>(IniFile::kMaxBytes))
                : Message(msg::SettingsUnreadable, m_path.string(), e.reason());
    }
    // After any failure m_ini is still empty, so ReadSettings gives the defaults.
    return ReadSettings(m_ini, m_context);
}

bool SettingsFile::write(const Settings& settings, UserDialogs& ui) {
    // While a read problem stands, nothing is written, so a file that could not be taken whole is
    // never replaced by the defaults.
    if (!m_readProblem.empty()) {
        if (!m_reported) {
            m_reported = true;
            ui.show(MsgKind::Error, m_readProblem);
        }
        return false;
    }
    // The settings are laid over the parsed file, so the lines the program does not know stay in
    // the text.
    WriteSettings(settings, m_ini);
    std::string error = WriteFileAtomically(m_path, m_ini.text());
    if (error.empty()) return true;
    if (!m_reported) {
        m_reported = true;
        ui.show(MsgKind::Error, Message(msg::SettingsNotSaved, m_path.string(), error));
    }
    return false;
}

} // namespace nv
