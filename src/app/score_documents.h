// Score files for the score window: loading with the load checks and questions, the save
// commands (Save with its backup, Save As, parts and templates) and the automatic save.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "editcore/ports.h"
#include "model/score.h"

class QWidget;

namespace nv {

class AutoSaveFile;
class QtSaveDialogs;
class TemplateList;
struct Settings;

class ScoreDocuments : public editcore::DocumentPort {
public:
    // `settings` give the backup option, the default page, the last folder and the recent files;
    // `autoSave` is this run's automatic save file; `templates` the list offered on File | New.
    ScoreDocuments(Settings& settings, AutoSaveFile& autoSave, TemplateList& templates,
                   std::filesystem::path templateFolder, QWidget* parent);
    ~ScoreDocuments() override;

    void setParent(QWidget* parent);
    void setAmerican(bool american) { m_american = american; }
    void setScreenPPI(int ppi) { m_ppi = ppi; }
    // The colour of the forms these commands open, asked for each time one opens.
    void setDialogColour(std::function<uint32_t()> colour) { m_colour = std::move(colour); }

    Loaded load(const std::string& path, UserDialogs& ui) override;
    Loaded loadTemplate(int index, UserDialogs& ui) override;
    std::unique_ptr<Score> newScore() override;
    bool save(Score& score, std::string& fileName, UserDialogs& ui) override;
    bool saveAs(Score& score, std::string& fileName, UserDialogs& ui) override;
    bool savePart(Score& score, UserDialogs& ui) override;
    bool saveTemplate(Score& score, const std::string& fileName, UserDialogs& ui) override;
    void exportAbc(const Score& score, UserDialogs& ui) override;
    std::optional<std::string> chooseMergeFile(UserDialogs& ui) override;
    bool autoSave(Score& score, const std::string& name, UserDialogs& ui) override;
    std::string autoSaveName() const override;
    void discardAutoSave() override;
    bool isAutoSaveFile(const std::string& path) const override;

    NewScoreDefaults defaults() const;
    // The score the next newScore() answers, made by the New score dialog; without one it is
    // an empty stave.
    void prepareNewScore(std::unique_ptr<Score> score) { m_prepared = std::move(score); }

private:
    Settings& m_settings;
    AutoSaveFile& m_autoSave;
    TemplateList& m_templates;
    std::filesystem::path m_templateFolder;
    std::unique_ptr<QtSaveDialogs> m_dialogs;
    bool m_american = false;
    int m_ppi = 96;
    QWidget* m_parent = nullptr;
    std::function<uint32_t()> m_colour;
    std::unique_ptr<Score> m_prepared;
};

} // namespace nv
