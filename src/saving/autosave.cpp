/*
 * Keeps one automatic copy of the score in a folder, guarded by an advisory flock on a lock file
 * there. acquire takes the lock once and the destructor's close releases it; save, recoverable and
 * remove do nothing or answer false without it. AutoSaveTick turns the window's state into a save
 * or no save and a delay before the next tick.
 */
#include "saving/autosave.h"

#include <algorithm>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "files/save.h"
#include "io/safe_file.h"

namespace fs = std::filesystem;

namespace nv {

namespace {
constexpr const char* kLockName = "AutoSave.lock";
constexpr size_t kMaxNameBytes = 4096;
} // namespace

AutoSaveFile::AutoSaveFile(fs::path folder) : m_folder(std::move(folder)) {}

AutoSaveFile::~AutoSaveFile() {
    if (m_lockFd >= 0) ::close(m_lockFd);
}

bool AutoSaveFile::acquire() {
    // Taking the lock again costs nothing, so callers may call acquire freely.
    if (m_lockFd >= 0) return true;
    std::error_code ec;
    fs::create_directories(m_folder, ec);
    int fd = ::open((m_folder / kLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // LOCK_NB makes a lock held by another process fail at once instead of waiting, and the
    // descriptor is closed so a failed attempt keeps nothing open.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    // The owner's process number, for whoever looks at the folder.
    std::string pid = std::to_string(::getpid()) + "\n";
    // Truncated first so a shorter number leaves no digits of an earlier one; a failed write does
    // not give up the lock.
    if (::ftruncate(fd, 0) == 0) (void)!::write(fd, pid.data(), pid.size());
    m_lockFd = fd;
    return true;
}

bool AutoSaveFile::recoverable() const {
    std::error_code ec;
    return owned() && fs::is_regular_file(path(), ec);
}

bool AutoSaveFile::save(Score& score, UserDialogs& ui, int screenPPI, const std::string& name) {
    if (!owned()) return false;
    SaveOptions options;
    options.screenPPI = screenPPI;
    if (!SaveScore(path().string(), score, ui, options)) return false;
    // Without its name a recovered score is only unnamed: the copy itself is what matters.
    (void)WriteOutputFile(namePath().string(), name + "\n");
    return true;
}

std::string AutoSaveFile::savedName() const {
    std::string bytes;
    if (ReadInputFile(namePath().string(), kMaxNameBytes, bytes)) return {};
    if (auto end = bytes.find('\n'); end != std::string::npos) bytes.resize(end);
    return bytes;
}

void AutoSaveFile::remove() {
    // Without the lock the copy belongs to another running editor and is left alone.
    if (!owned()) return;
    std::error_code ec;
    fs::remove(path(), ec);
    fs::remove(namePath(), ec);
}

AutoSaveTickResult AutoSaveTick(AutoSaveFile& file, Score& score, UserDialogs& ui, const AutoSaveState& state,
                                int screenPPI) {
    AutoSaveTickResult r;
    // At least one minute: 10 gives 600000 ms, and 0 or less gives 60000.
    int interval = std::max(state.intervalMinutes, 1) * 60000;
    if (!state.enabled || !file.owned()) {
        r.nextMs = interval;
        return r;
    }
    if (!state.modified || !state.musicMode) {
        r.nextMs = kAutoSaveRetryMs;
        return r;
    }
    r.saved = file.save(score, ui, screenPPI);
    r.nextMs = interval;
    return r;
}

} // namespace nv
