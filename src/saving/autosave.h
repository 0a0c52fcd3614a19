// The automatic save: at intervals the open score is written to its own file, AutoSave.NVL in the
// settings folder, never over the score's own file. A lock file makes sure that of two editors
// running at once only the first saves automatically and offers to recover the file; the second
// leaves it alone.
#pragma once

#include <filesystem>
#include <string>

namespace nv {

struct Score;
class UserDialogs;

inline constexpr const char* kAutoSaveName = "AutoSave.NVL";
// One line: the name of the score the automatic save file holds.
inline constexpr const char* kAutoSaveNameFile = "AutoSave.name";

class AutoSaveFile {
public:
    explicit AutoSaveFile(std::filesystem::path folder);
    ~AutoSaveFile();
    AutoSaveFile(const AutoSaveFile&) = delete;
    AutoSaveFile& operator=(const AutoSaveFile&) = delete;

    // Takes the lock for this run; false when another running editor holds it. The lock goes
    // with the process, so an editor that crashed leaves nothing that blocks the next one.
    bool acquire();
    bool owned() const { return m_lockFd >= 0; }

    std::filesystem::path path() const { return m_folder / kAutoSaveName; }
    std::filesystem::path namePath() const { return m_folder / kAutoSaveNameFile; }
    // Whether there is a file to offer for recovery (only to the editor that owns the lock).
    bool recoverable() const;
    // Writes the score (whole, no progress window); nothing without the lock. `name` is the
    // file the score is edited under, kept beside the copy for a recovery to give back.
    bool save(Score& score, UserDialogs& ui, int screenPPI = 96, const std::string& name = {});
    // The name kept by the last save; empty when there is none.
    std::string savedName() const;
    // Removes the file and its name (after a refused recovery, or when its score was saved);
    // only with the lock.
    void remove();

private:
    std::filesystem::path m_folder;
    int m_lockFd = -1;
};

// One tick of the automatic-backup timer, as the score window sees it.
struct AutoSaveState {
    bool enabled = true;      // the automatic-save option
    bool modified = false;    // changed since the last save (automatic or not)
    bool musicMode = true;    // the window is in Music mode
    int intervalMinutes = 10; // the configured interval
};

struct AutoSaveTickResult {
    bool saved = false;
    int nextMs = 0; // when to look again
};

constexpr int kAutoSaveRetryMs = 5000;

// Saves when the option is on, the score has changed and the window is in Music mode; then the
// next look is the configured interval away. Otherwise it looks again in five seconds.
AutoSaveTickResult AutoSaveTick(AutoSaveFile& file, Score& score, UserDialogs& ui, const AutoSaveState& state,
                                int screenPPI = 96);

} // namespace nv
