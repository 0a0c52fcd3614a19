// The recent-file history of the File menu: at most nine scores, most recent first, each kept
// by its full path and matched by the file it names, however the name was written.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace nv {

constexpr int kHistoryLength = 9;

class RecentFiles {
public:
    explicit RecentFiles(std::vector<std::string> entries = {});

    const std::vector<std::string>& entries() const { return m_entries; }
    // The folder of the last score opened from a fixed disk: the Open dialog starts there.
    const std::string& lastFolder() const { return m_lastFolder; }
    void setLastFolder(std::string folder) { m_lastFolder = std::move(folder); }
    // The score most recently opened from the main window; empty after New.
    const std::string& currentScoreName() const { return m_current; }
    void setCurrentScoreName(std::string name) { m_current = std::move(name); }

    // AddToHistory: a score file (".NVL" in any case) goes to the top, once; its folder becomes
    // the last folder when it is on a fixed disk. Answers whether the list changed.
    bool add(const std::string& name);
    // Moves an entry to the top (a history item was chosen).
    void moveToTop(const std::string& entry);
    // The entries whose files no longer exist.
    std::vector<std::string> missing() const;
    // Removes the given entries.
    void remove(const std::vector<std::string>& entries);
    void clear() { m_entries.clear(); }

    // The full path a name stands for; two names of one file give the same key.
    static std::string key(const std::string& name);
    // Whether a path lies on a disk that stays (not a removable medium or a network share).
    static bool onFixedDisk(const std::string& path);

private:
    std::vector<std::string> m_entries;
    std::string m_lastFolder;
    std::string m_current;
};

} // namespace nv
