#include "abc/abc_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nv::abc {

namespace {

std::string folderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

bool WriteAbcFile(const std::string& path, const std::string& text, std::string& error) {
    std::string target = path;
    struct stat sb;
    if (::lstat(path.c_str(), &sb) == 0 && S_ISLNK(sb.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved)) target = resolved;
    }
    const bool existed = ::stat(target.c_str(), &sb) == 0;
    if (existed && (S_ISDIR(sb.st_mode) || (sb.st_mode & 0222) == 0)) {
        error = std::strerror(S_ISDIR(sb.st_mode) ? EISDIR : EACCES);
        return false;
    }
    std::string temporary = folderOf(target) + "/.nvabc-XXXXXX";
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    mode_t mask = ::umask(0);
    ::umask(mask);
    (void)::fchmod(fd, existed ? (sb.st_mode & 07777) : (0666 & ~mask));
    bool ok = writeAll(fd, text.data(), text.size()) && ::fsync(fd) == 0;
    int code = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        code = errno;
    }
    if (ok && ::rename(temporary.c_str(), target.c_str()) != 0) {
        ok = false;
        code = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        error = std::strerror(code);
        return false;
    }
    return true;
}

} // namespace nv::abc
