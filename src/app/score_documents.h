// Score files for the score window: loading with the load checks and questions, Save with its
// backup, Save As with its file dialog, and the automatic save.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "editcore/ports.h"
#include "model/score.h"

class QWidget;

namespace nv {

struct Settings;

class ScoreDocuments : public edit::DocumentPort {
public:
    // `settings` gives the backup option, the default page and the last folder; `autoSavePath`
    // is the automatic save file.
    ScoreDocuments(Settings& settings, std::filesystem::path autoSavePath, QWidget* parent);

    void setParent(QWidget* parent) { m_parent = parent; }
    void setAmerican(bool american) { m_american = american; }
    void setScreenPPI(int ppi) { m_ppi = ppi; }
    void setTemplates(std::vector<std::string> templates) { m_templates = std::move(templates); }
    // Asks for the name of a Save As; tests give their own. Answers nothing for Cancel.
    using AskName = std::function<std::optional<std::string>(const std::string& proposed)>;
    void setAskName(AskName ask) { m_askName = std::move(ask); }

    Loaded load(const std::string& path, UserDialogs& ui) override;
    Loaded loadTemplate(int index, UserDialogs& ui) override;
    std::unique_ptr<Score> newScore() override;
    bool save(Score& score, std::string& fileName, UserDialogs& ui) override;
    bool saveAs(Score& score, std::string& fileName, UserDialogs& ui) override;
    bool autoSave(Score& score, UserDialogs& ui) override;
    bool isAutoSaveFile(const std::string& path) const override;

    const std::filesystem::path& autoSavePath() const { return m_autoSave; }
    NewScoreDefaults defaults() const;

private:
    bool write(Score& score, const std::string& path, UserDialogs& ui);
    void makeBackup(const std::string& path) const;
    std::optional<std::string> askName(const std::string& proposed);

    Settings& m_settings;
    std::filesystem::path m_autoSave;
    QWidget* m_parent;
    bool m_american = false;
    int m_ppi = 96;
    std::vector<std::string> m_templates;
    AskName m_askName;
};

// "Backup of " + the file's bare name + ".NVB", in the file's folder.
std::filesystem::path BackupName(const std::filesystem::path& file);
// Whether the Save command must ask for a name: a new score ("NONAME..."), the automatic save
// file, or no name at all.
bool SaveNeedsName(const std::string& fileName);

} // namespace nv
