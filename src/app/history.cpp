/*
 * Keeps the recent-file list as path keys: the constructor and add both pass every name through
 * key, so two spellings of one file become one entry. add also records the folder of any score
 * opened from a fixed disk. The list stays at most kHistoryLength long, newest first. missing and
 * remove let the menu drop entries whose files have gone.
 */
#include "app/history.h"

#include <sys/statfs.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace nv {

namespace fs = std::filesystem;

namespace {

// The extension is compared upper-cased, so "song.nvl", "Song.Nvl" and "SONG.NVL" all count as
// scores.
bool hasScoreExtension(const std::string& name) {
    std::string ext = fs::path(name).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::toupper(c); });
    return ext == ".NVL";
}

bool startsWith(const std::string& s, const char* prefix) {
    return s.rfind(prefix, 0) == 0;
}

} // namespace

// Empty names are skipped and each entry is stored as its key. A later name of a file already kept
// is dropped, and only the first kHistoryLength distinct files survive, in their given order.
RecentFiles::RecentFiles(std::vector<std::string> entries) {
    for (std::string& e : entries) {
        if (e.empty()) continue;
        std::string k = key(e);
        bool seen = std::any_of(m_entries.begin(), m_entries.end(),
                                [&](const std::string& x) { return key(x) == k; });
        if (!seen && static_cast<int>(m_entries.size()) < kHistoryLength) m_entries.push_back(k);
    }
}

std::string RecentFiles::key(const std::string& name) {
    std::error_code ec;
    // weakly_canonical resolves links and ".." for the part of the path that exists. On any error
    // the name as written is only tidied lexically, so it may stay relative.
    fs::path p = fs::weakly_canonical(fs::absolute(fs::path(name), ec), ec);
    if (ec) return fs::path(name).lexically_normal().string();
    return p.string();
}

bool RecentFiles::onFixedDisk(const std::string& path) {
    std::string k = key(path);
    // Folders under /media and /run/media count as removable without asking the file system.
    if (startsWith(k, "/media/") || startsWith(k, "/run/media/")) return false;
    struct statfs info {};
    fs::path folder = fs::path(k).parent_path();
    // If the folder cannot be queried, the disk is taken as fixed.
    if (statfs(folder.c_str(), &info) != 0) return true;
    switch (static_cast<unsigned long>(info.f_type)) {
    case 0x6969:     // NFS
    case 0xFF534D42: // CIFS
    case 0xFE534D42: // SMB2
    case 0x517B:     // SMB
    case 0x65735546: // FUSE
    case 0x9660:     // ISO 9660 (a CD)
        return false;
    default:
        return true;
    }
}

// The folder is recorded before the other checks, so even a non-score or the entry already on top
// updates the last folder. Otherwise any older copy is erased before the key is inserted, e.g.
// [a,b,c] plus b gives [b,a,c].
bool RecentFiles::add(const std::string& name) {
    if (name.empty()) return false;
    std::string k = key(name);
    if (onFixedDisk(k)) m_lastFolder = fs::path(k).parent_path().string();
    if (!m_entries.empty() && m_entries.front() == k) return false;
    if (!hasScoreExtension(k)) return false;
    std::erase(m_entries, k);
    m_entries.insert(m_entries.begin(), k);
    if (static_cast<int>(m_entries.size()) > kHistoryLength) m_entries.resize(kHistoryLength);
    m_current = k;
    return true;
}

void RecentFiles::moveToTop(const std::string& entry) {
    auto it = std::find(m_entries.begin(), m_entries.end(), entry);
    if (it == m_entries.end()) return;
    // rotate moves the found entry to the front and keeps the others in order, e.g. [a,b,c] with c
    // gives [c,a,b]. The entry must match a stored key exactly.
    std::rotate(m_entries.begin(), it, it + 1);
}

std::vector<std::string> RecentFiles::missing() const {
    std::vector<std::string> out;
    for (const std::string& e : m_entries) {
        std::error_code ec;
        // When exists fails with an error it answers false, so an unreadable path is listed as
        // missing too.
        if (!fs::exists(e, ec)) out.push_back(e);
    }
    return out;
}

void RecentFiles::remove(const std::vector<std::string>& entries) {
    for (const std::string& e : entries) std::erase(m_entries, e);
}

} // namespace nv
