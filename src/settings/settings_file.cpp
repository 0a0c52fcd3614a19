#include "settings/settings_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "model/strings.h"
#include "model/user_dialogs.h"

namespace fs = std::filesystem;

namespace nv {

namespace {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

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
    in.home = env("HOME");
    return in;
}

fs::path ProgramFolder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return exe.parent_path();
}

bool IsWritableFolder(const fs::path& folder) {
    if (folder.empty()) return false;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return false;
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

SettingsLocation FindSettingsLocation(const SettingsLocationInputs& in) {
    SettingsLocation loc;
    loc.programFolderReadOnly = !IsWritableFolder(in.programFolder);
    if (!in.notavelHome.empty()) {
        loc.folder = in.notavelHome;
    } else if (!loc.programFolderReadOnly) {
        loc.folder = in.programFolder;
    } else {
        fs::path config = !in.xdgConfigHome.empty() ? fs::path(in.xdgConfigHome)
                          : !in.home.empty()        ? fs::path(in.home) / ".config"
                                                    : fs::temp_directory_path();
        loc.folder = config / "notavel5";
    }
    makeFolder(loc.folder);
    return loc;
}

std::string WriteFileAtomically(const fs::path& path, const std::string& text) {
    fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    std::string tmpl = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0) return std::strerror(errno);
    auto fail = [&](int err) {
        ::close(fd);
        ::unlink(tmpl.c_str());
        return std::string(std::strerror(err));
    };
    // Keep the permissions of the file being replaced; a new file gets the usual ones.
    struct stat st {};
    mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    ::fchmod(fd, mode);
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(errno);
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) return fail(errno);
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(tmpl.c_str());
        return std::strerror(err);
    }
    if (::rename(tmpl.c_str(), path.c_str()) != 0) {
        int err = errno;
        ::unlink(tmpl.c_str());
        return std::strerror(err);
    }
    return {};
}

SettingsFile::SettingsFile(fs::path path, SettingsContext context)
    : m_path(std::move(path)), m_context(context) {}

Settings SettingsFile::read() {
    std::ifstream in(m_path, std::ios::binary);
    if (in) {
        std::error_code ec;
        auto size = fs::file_size(m_path, ec);
        std::string text(ec ? IniFile::kMaxBytes : std::min<size_t>(size, IniFile::kMaxBytes), '\0');
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        text.resize(static_cast<size_t>(in.gcount()));
        m_ini = IniFile::parse(text);
    } else {
        m_ini = IniFile();
    }
    return ReadSettings(m_ini, m_context);
}

bool SettingsFile::write(const Settings& settings, UserDialogs& ui) {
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
