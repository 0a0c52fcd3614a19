/*
 * Puts output files in place without leaving a half-written target. examine follows links and
 * rejects targets that are not plain writable files. OutputFile then writes into a locked
 * temporary file beside the target, and commit syncs it, checks its size and renames it over the
 * target. Calls go open, write, commit; an OutputFile dropped or failed before commit removes its
 * temporary. The locks let RemoveStaleTemporaries tell which leftovers have lost their writer.
 * Standard output, named "-", bypasses all of this, and ReadInputFile reads files up to a size
 * limit, reporting with the same error type.
 */
#include "io/safe_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "model/strings.h"

namespace nv {

namespace {

// Must match the form IsOutputTemporaryName checks, or clean-up stops recognising these files.
constexpr const char* kTempSuffix = ".nvtmp";
// Age by modification time after which an unlocked older-form temporary counts as abandoned.
constexpr time_t kDay = 24 * 60 * 60;

// A name with no slash gives "." and "/a.nwc" gives "/".
std::string folderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string bareName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

WriteError fail(OutputFault fault, int code = 0) {
    return WriteError{fault, code};
}

// Writes everything; a write that makes no progress counts as a full disk.
bool writeAll(int fd, const char* data, size_t size) {
    // Writes at most 1 MiB per call and retries EINTR. A non-blocking descriptor, as standard
    // output can be, waits in poll until it is writable. Any other failure returns false with
    // errno set.
    while (size > 0) {
        ssize_t n = ::write(fd, data, std::min<size_t>(size, 1 << 20));
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd p{fd, POLLOUT, 0};
                (void)::poll(&p, 1, -1);
                continue;
            }
            return false;
        }
        if (n == 0) {
            // A write of zero bytes sets ENOSPC, so callers report a full disk.
            errno = ENOSPC;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool allDigits(const std::string& s) {
    // An empty string does not count as a number.
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool alnum6(const std::string& s) {
    return s.size() == 6 && std::all_of(s.begin(), s.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
           });
}

// The temporary names of earlier versions: ".NAME.PID.N.tmp", ".nvabc-XXXXXX",
// ".NAME.XXXXXX" (the settings file's) and ".NAME.pdf.part" (printing's).
bool isOlderTemporaryName(const std::string& name) {
    if (name.size() < 2 || name[0] != '.') return false;
    // The size test demands at least one character of NAME before ".pdf.part".
    if (name.size() > 10 && name.compare(name.size() - 9, 9, ".pdf.part") == 0) return true;
    if (name.rfind(".nvabc-", 0) == 0 && alnum6(name.substr(7))) return true;
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) {
        // Example: ".a.nwc.812.3.tmp" leaves rest "a.nwc.812.3". b finds the dot before 3 and a
        // the dot before 812, and a > 0 demands a non-empty NAME.
        std::string rest = name.substr(1, name.size() - 5); // NAME.PID.N
        size_t b = rest.find_last_of('.');
        if (b == std::string::npos || !allDigits(rest.substr(b + 1))) return false;
        size_t a = rest.find_last_of('.', b - 1);
        return a != std::string::npos && a > 0 && allDigits(rest.substr(a + 1, b - a - 1));
    }
    if (name.rfind(".NOTAVL5.INI.", 0) == 0 && alnum6(name.substr(13))) return true;
    return false;
}

// The private audio files of earlier versions of the audio writer: "NVAXXXXXX.wav" (or .flac,
// .ogg) in the temporary folder.
bool isOlderAudioName(const std::string& name) {
    // The form is NVA, six letters or digits at 3..8, then the extension from position 9.
    if (name.rfind("NVA", 0) != 0 || name.size() < 10 || !alnum6(name.substr(3, 6))) return false;
    const std::string ext = name.substr(9);
    return ext == ".wav" || ext == ".flac" || ext == ".ogg";
}

// A new temporary file beside `target`, locked for as long as it is open so that no other
// writer's clean-up takes it for a leftover. -1 with errno when none can be made.
int createTemporary(const std::string& target, std::string& name) {
    // The counter, shared by all threads, and the process id keep names distinct. O_EXCL still
    // refuses a name already taken, which moves on to the next number, for at most 100 tries.
    static std::atomic<unsigned> counter{0};
    const std::string stem =
        folderOf(target) + "/." + bareName(target) + "." + std::to_string(::getpid()) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = stem + std::to_string(counter++) + kTempSuffix;
        int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return -1;
        }
        // The lock is exclusive and blocking, with EINTR retried. It lasts until the descriptor
        // closes, which is what lets RemoveStaleTemporaries test for a live writer.
        while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
        // A clean-up that found the file before the lock was taken may have removed it.
        struct stat mine, named;
        // The name must still lead to this descriptor's device and inode; otherwise the file was
        // unlinked in between and another name is tried.
        if (::fstat(fd, &mine) == 0 && ::stat(name.c_str(), &named) == 0 && mine.st_dev == named.st_dev &&
            mine.st_ino == named.st_ino)
            return fd;
        ::close(fd);
    }
    // After 100 failed tries the caller sees EEXIST.
    errno = EEXIST;
    return -1;
}

// Whether a path's folder is inside /proc, where names stand for open files of processes.
bool inProc(const std::string& path) {
    char real[PATH_MAX];
    // Only the folder is resolved, as the file may not exist yet; a folder that cannot be resolved
    // counts as outside /proc.
    return ::realpath(folderOf(path).c_str(), real) && std::strncmp(real, "/proc/", 6) == 0;
}

std::string resolve(const std::string& path, bool& viaProc) {
    std::string at = path;
    viaProc = inProc(at);
    // Follows links one hop at a time, for up to 40 hops, taking a relative link against the
    // folder of the link that holds it. A missing path or a non-link ends the walk, so a link to a
    // file not yet made resolves to that file's path.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat sb;
        if (::lstat(at.c_str(), &sb) != 0 || !S_ISLNK(sb.st_mode)) return at;
        // The buffer is the reported length plus 256, because some links report a size of 0.
        std::string link(static_cast<size_t>(std::max<off_t>(sb.st_size, 0)) + 256, '\0');
        ssize_t n = ::readlink(at.c_str(), link.data(), link.size());
        if (n < 0) return at;
        link.resize(static_cast<size_t>(n));
        at = (!link.empty() && link[0] == '/') ? link : folderOf(at) + "/" + link;
        viaProc = viaProc || inProc(at);
    }
    // Too many hops give an empty path with ELOOP, which examine turns into TooManyLinks.
    errno = ELOOP;
    return {};
}

// Where the bytes go and what is there now.
struct Target {
    std::string path; // after the links
    bool exists = false;
    struct stat sb {};
};

WriteError examine(const std::string& path, const WriteOptions& options, Target& t) {
    // The checks run in order: links, /proc, kind of existing file, sameness with an input, write
    // bits, then the folder. For example, /dev/stdout leads through /proc and is refused as
    // NotFile.
    if (path.empty()) return fail(OutputFault::Create, ENOENT);
    // A name that leads through /proc (as /dev/stdout and /dev/fd/N do) is an open file of some
    // process, never a file to replace: standard output is "-".
    bool viaProc = false;
    t.path = resolve(path, viaProc);
    if (t.path.empty()) return fail(OutputFault::TooManyLinks, ELOOP);
    if (viaProc) return fail(OutputFault::NotFile);
    if (::stat(t.path.c_str(), &t.sb) == 0) {
        t.exists = true;
        if (S_ISDIR(t.sb.st_mode)) return fail(OutputFault::Folder, EISDIR);
        if (!S_ISREG(t.sb.st_mode)) return fail(OutputFault::NotFile);
        // Inputs are compared by device and inode, so another name or link for an input file is
        // still caught before it is overwritten.
        for (const std::string& in : options.inputs) {
            struct stat isb;
            if (!in.empty() && ::stat(in.c_str(), &isb) == 0 && isb.st_dev == t.sb.st_dev &&
                isb.st_ino == t.sb.st_ino)
                return fail(OutputFault::IsInput);
        }
        // Read-only here means no write bit for anyone; finer access is left to creating and
        // renaming.
        if ((t.sb.st_mode & 0222) == 0) return fail(OutputFault::ReadOnly, EACCES);
    } else if (errno != ENOENT) {
        return fail(OutputFault::Create, errno);
    }
    // The temporary file is made in the target's folder.
    struct stat fsb;
    const std::string folder = folderOf(t.path);
    if (::stat(folder.c_str(), &fsb) != 0) return fail(OutputFault::Create, errno);
    if (!S_ISDIR(fsb.st_mode)) return fail(OutputFault::Create, ENOTDIR);
    // The folder must be writable and searchable, because the temporary is created and renamed
    // there.
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return fail(OutputFault::Create, errno);
    return {};
}

} // namespace

std::string WriteError::reason() const {
    // Faults with a reason of their own are answered first, and the rest by error number. ENOENT
    // reads as a missing file when opening and as a missing folder otherwise.
    switch (fault) {
    case OutputFault::None:
        return {};
    case OutputFault::Folder:
        return std::string(MessageText(msg::ReasonFolder));
    case OutputFault::NotFile:
        return std::string(MessageText(msg::ReasonNotFile));
    case OutputFault::ReadOnly:
        return std::string(MessageText(msg::ReasonReadOnly));
    case OutputFault::IsInput:
        return std::string(MessageText(msg::ReasonIsInput));
    case OutputFault::TooManyLinks:
        return std::string(MessageText(msg::ReasonLinkLoop));
    case OutputFault::TooLarge:
        return std::string(MessageText(msg::ReasonTooLarge)); // filled by InputErrorMessage
    default:
        break;
    }
    switch (code) {
    case ENOSPC:
    case EDQUOT:
        return std::string(MessageText(msg::ReasonDiskFull));
    case EFBIG:
        return std::string(MessageText(msg::ReasonFileTooBig));
    case ENOENT:
        return std::string(
            MessageText(fault == OutputFault::Open ? msg::ReasonNoSuchFile : msg::ReasonNoFolder));
    case ENOTDIR:
        return std::string(MessageText(msg::ReasonNoFolder));
    case EACCES:
    case EPERM:
        return std::string(MessageText(msg::ReasonAccess));
    case EIO:
        return std::string(MessageText(msg::ReasonIoError));
    case EROFS:
        return std::string(MessageText(msg::ReasonReadOnlyDisk));
    case ENAMETOOLONG:
        return std::string(MessageText(msg::ReasonNameTooLong));
    case ELOOP:
        return std::string(MessageText(msg::ReasonLinkLoop));
    case EISDIR:
        return std::string(MessageText(msg::ReasonFolder));
    default:
        return Message(msg::ReasonSystem, std::string(std::strerror(code)), code);
    }
}

std::string ResolveLinks(const std::string& path) {
    bool viaProc = false;
    return resolve(path, viaProc);
}

WriteError CheckOutputTarget(const std::string& path, const WriteOptions& options) {
    if (path == "-") return {};
    Target t;
    return examine(path, options, t);
}

WriteError FlushStandardOutput() {
    // errno can be 0 after a stdio failure, so EIO is reported then.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) return fail(OutputFault::Write, errno ? errno : EIO);
    return {};
}

WriteError WriteStandardOutput(std::string_view bytes) {
    // Flushing first keeps anything printed through stdio ahead of these bytes.
    if (WriteError e = FlushStandardOutput()) return e;
    if (!writeAll(STDOUT_FILENO, bytes.data(), bytes.size())) return fail(OutputFault::Write, errno);
    return {};
}

OutputFile::~OutputFile() {
    abandon();
}

// Calling it again has no effect. It closes and unlinks any temporary, which is how the destructor
// discards an uncommitted file.
void OutputFile::abandon() {
    if (m_fd >= 0) ::close(m_fd);
    if (!m_temporary.empty()) ::unlink(m_temporary.c_str());
    m_fd = -1;
    m_temporary.clear();
}

WriteError OutputFile::open(const std::string& path, const WriteOptions& options) {
    // Reopening discards any earlier uncommitted file and clears the byte count and the held
    // error.
    abandon();
    m_written = 0;
    m_error = {};
    // Standard output goes through WriteStandardOutput, never through a temporary file.
    if (path == "-") return fail(OutputFault::NotFile);
    Target t;
    if (WriteError e = examine(path, options, t)) return e;
    // Leftovers in the target folder are cleared before a new temporary is made there.
    RemoveStaleTemporaries(folderOf(t.path));
    m_fd = createTemporary(t.path, m_temporary);
    if (m_fd < 0) {
        m_temporary.clear();
        return fail(OutputFault::Create, errno);
    }
    // An existing target's permission bits are copied onto the temporary, so the rename keeps
    // them; a failed fchmod is ignored.
    if (t.exists) (void)::fchmod(m_fd, t.sb.st_mode & 07777);
    m_target = t.path;
    return {};
}

WriteError OutputFile::write(std::string_view bytes) {
    if (m_fd < 0) return fail(OutputFault::Write, EBADF);
    // Errors stick: after one failed write, every later write and commit report it without
    // writing.
    if (m_error) return m_error;
    if (!writeAll(m_fd, bytes.data(), bytes.size()))
        m_error = fail(OutputFault::Write, errno);
    else
        m_written += bytes.size();
    return m_error;
}

WriteError OutputFile::commit() {
    if (m_fd < 0) return fail(OutputFault::Write, EBADF);
    WriteError error = m_error;
    // The order is fsync, size check, close, then rename. Renaming last means the target is only
    // ever replaced by a complete, synced file.
    if (!error && ::fsync(m_fd) != 0) error = fail(OutputFault::Write, errno);
    // What the file holds is what was meant: its size is checked against the bytes, whatever
    // the writes said.
    struct stat written;
    // Example: 3000 bytes accepted by write but an fstat size of 2048 fail as EIO. An empty file
    // skips the check.
    if (!error && m_written > 0 &&
        (::fstat(m_fd, &written) != 0 || static_cast<unsigned long long>(written.st_size) != m_written))
        error = fail(OutputFault::Write, EIO);
    if (::close(m_fd) != 0 && !error) error = fail(OutputFault::Write, errno);
    m_fd = -1;
    if (!error && ::rename(m_temporary.c_str(), m_target.c_str()) != 0)
        error = fail(OutputFault::Rename, errno);
    // Any failure unlinks the temporary and leaves the target as it was.
    if (error) {
        abandon();
        return error;
    }
    // Cleared so that abandon and the destructor do not unlink the file now under the target's
    // name.
    m_temporary.clear();
    // The new name is made durable too; a folder that cannot be synced loses nothing already
    // written.
    int dir = ::open(folderOf(m_target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    return {};
}

WriteError WriteOutputFile(const std::string& path, std::string_view bytes, const WriteOptions& options) {
    // On an early return the OutputFile destructor removes the temporary.
    if (path == "-") return WriteStandardOutput(bytes);
    OutputFile file;
    if (WriteError e = file.open(path, options)) return e;
    if (WriteError e = file.write(bytes)) return e;
    return file.commit();
}

std::string OutputErrorMessage(const std::string& path, const WriteError& error) {
    if (path == "-") return Message(msg::OutputStdoutFailed, error.reason());
    // For a target that is not a regular file, the message adds a hint to use "-".
    if (error.fault == OutputFault::NotFile)
        return Message(msg::OutputCannotWrite, path, Message(msg::ReasonUseDash, error.reason()));
    return Message(msg::OutputCannotWrite, path, error.reason());
}

bool IsOutputTemporaryName(const std::string& name) {
    // ".NAME.PID.N.nvtmp"
    const size_t suffix = std::strlen(kTempSuffix);
    // Matches the names createTemporary makes: ".a.nwc.4711.3.nvtmp" leaves rest "a.nwc.4711.3",
    // with digits after the last dot and between the two before it. b == 0 rejects an empty NAME.
    if (name.size() <= suffix + 1 || name[0] != '.' ||
        name.compare(name.size() - suffix, suffix, kTempSuffix) != 0)
        return false;
    std::string rest = name.substr(1, name.size() - suffix - 1);
    size_t b = rest.find_last_of('.');
    if (b == std::string::npos || b == 0 || !allDigits(rest.substr(b + 1))) return false;
    size_t a = rest.find_last_of('.', b - 1);
    return a != std::string::npos && allDigits(rest.substr(a + 1, b - a - 1));
}

int RemoveStaleTemporaries(const std::string& folder) {
    DIR* d = ::opendir(folder.c_str());
    if (!d) return 0;
    int removed = 0;
    const time_t now = std::time(nullptr);
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        const bool ours = IsOutputTemporaryName(name);
        if (!ours && !isOlderTemporaryName(name) && !isOlderAudioName(name)) continue;
        const std::string full = folder + "/" + name;
        // O_NOFOLLOW skips links, and O_NONBLOCK keeps a pipe under such a name from blocking the
        // open.
        int fd = ::open(full.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat sb;
        // Only regular files owned by the effective user are candidates.
        bool stale = ::fstat(fd, &sb) == 0 && S_ISREG(sb.st_mode) && sb.st_uid == ::geteuid();
        if (stale) {
            // A writer holds its temporary file locked; one that can be locked has lost its
            // writer. The older forms were never locked: only their age tells.
            stale = ours ? ::flock(fd, LOCK_EX | LOCK_NB) == 0 : now - sb.st_mtime > kDay;
        }
        struct stat named;
        // The name must still be the opened file, so a file put under that name meanwhile is not
        // removed. The lock stays held until close.
        if (stale && ::lstat(full.c_str(), &named) == 0 && named.st_dev == sb.st_dev &&
            named.st_ino == sb.st_ino && ::unlink(full.c_str()) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(d);
    return removed;
}

WriteError ReadInputFile(const std::string& path, size_t maxBytes, std::string& bytes) {
    bytes.clear();
    struct stat sb;
    if (::stat(path.c_str(), &sb) != 0) return fail(OutputFault::Open, errno);
    if (S_ISDIR(sb.st_mode)) return fail(OutputFault::Folder, EISDIR);
    if (!S_ISREG(sb.st_mode)) return fail(OutputFault::NotFile);
    // A file already over the limit is refused before it is opened.
    if (static_cast<uint64_t>(sb.st_size) > maxBytes) return fail(OutputFault::TooLarge);
    // Non-blocking, in case the name became a pipe since it was looked at.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail(OutputFault::Open, errno);
    // The descriptor is checked again, since the name may have been replaced after the stat.
    if (::fstat(fd, &sb) != 0 || !S_ISREG(sb.st_mode)) {
        ::close(fd);
        return fail(OutputFault::NotFile);
    }
    // A file that grows while it is read is read no further than the limit.
    bytes.resize(std::min<size_t>(static_cast<size_t>(sb.st_size), maxBytes) + 1);
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int e = errno;
            ::close(fd);
            bytes.clear();
            return fail(OutputFault::Open, e);
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    bytes.resize(done);
    if (done > maxBytes) {
        bytes.clear();
        return fail(OutputFault::TooLarge);
    }
    return {};
}

std::string InputErrorMessage(const std::string& path, const WriteError& error, size_t maxBytes) {
    // A too-large file's reason quotes the limit in bytes.
    std::string reason = error.fault == OutputFault::TooLarge
                             ? Message(msg::ReasonTooLarge, std::to_string(maxBytes))
                             : error.reason();
    return Message(msg::OutputCannotRead, path, reason);
}

} // namespace nv
