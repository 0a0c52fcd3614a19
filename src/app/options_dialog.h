// OptionsDialog: the options dialog. Nine pages of the program's settings and the open score's
// document settings. It works on a copy of the settings, filled before every showing; after OK
// the caller applies the copy (ApplyOptions, settings/options.h). A few controls act at once on
// the live settings: the folder operations and "&Use", "Reinstate warnings", "Edit Colour", the
// default instrument, the bar number font and the start-up page size.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <optional>

#include <QDialog>
#include <QSpinBox>

#include "layout/page_setup.h"
#include "settings/options.h"
#include "settings/settings.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTreeView;

namespace nv {

class UserDialogs;

// The minutes of the automatic save: steps of 1, 5 or 10 as the value grows.
class MinutesSpinBox : public QSpinBox {
    Q_OBJECT
public:
    using QSpinBox::QSpinBox;
    void stepBy(int steps) override;
};

class OptionsDialog : public QDialog {
    Q_OBJECT
public:
    enum Page { Desktop, Music, ScorePage, Language, Folders, Printer, System, Cosmetic, Toolbars };

    // `live` are the program's settings: the controls that act at once change them.
    OptionsDialog(Settings& live, const SettingsContext& context, UserDialogs& ui, uint32_t background,
                  QWidget* parent = nullptr);

    // Fills every control from the settings and, with a score open, from the score.
    void fill(const Score* score, bool programFolderReadOnly);
    void selectPage(Page page);
    // After OK: the settings as the dialog left them, the score's values, the terms.
    const Settings& edited() const { return m_edited; }
    const std::optional<ScoreOptions>& scoreBefore() const { return m_scoreBefore; }
    const std::optional<ScoreOptions>& scoreValues() const { return m_score; }
    bool americanBefore() const { return m_americanBefore; }
    bool american() const;

    // The score information window, at its document (0) or fonts (1) page.
    void setScoreInformation(std::function<void(int)> open) { m_information = std::move(open); }

    // Controls, for tests and the explanations.
    QTabWidget* tabs() const { return m_tabs; }
    MinutesSpinBox* minutesBox() const { return m_minutes; }
    QCheckBox* autoSaveBox() const { return m_autoSave; }
    QRadioButton* americanButton() const { return m_american; }
    QRadioButton* britishButton() const { return m_british; }
    QPushButton* editColourButton() const { return m_editColour; }
    QRadioButton* pulseButton(int i) const { return m_pulse[static_cast<size_t>(i)]; }
    QSpinBox* undoBox() const { return m_undo; }
    QCheckBox* toolbarBox(int bit) const { return m_toolbarBoxes[static_cast<size_t>(bit)]; }
    QListWidget* pictureList() const { return m_pictures; }
    QCheckBox* pipeMusicBox() const { return m_pipe; }
    QSpinBox* firstBarBox() const { return m_firstBar; }
    QTreeView* folderTree() const { return m_tree; }
    QPushButton* folderButton(int i) const {
        return m_folderButtons[static_cast<size_t>(i)];
    } // New, Rename, Delete, Use
    std::filesystem::path selectedFolder() const;
    void selectFolder(const std::filesystem::path& folder);
    QButtonGroup* fileTypeGroup() const { return m_fileTypes; }
    QPushButton* okButton() const { return m_ok; }

public slots:
    void accept() override;

private:
    QWidget* buildDesktop();
    QWidget* buildMusic();
    QWidget* buildScore();
    QWidget* buildLanguage();
    QWidget* buildFolders();
    QWidget* buildPrinter();
    QWidget* buildSystem();
    QWidget* buildCosmetic();
    QWidget* buildToolbars();
    void relabelTerms();
    void refreshFolderLabels();
    void refreshPrinterPage();
    void refreshSystemPage();
    std::string& folderSetting(int type);
    bool askStaveSize(double& size, int caption);
    void newFolder();
    void renameFolder();
    void deleteFolder();
    void useFolder();
    void chooseFolderType(int type);
    void readBack();

    Settings& m_live;
    SettingsContext m_context;
    UserDialogs& m_ui;
    uint32_t m_background;
    Settings m_edited;
    std::optional<ScoreOptions> m_scoreBefore, m_score;
    bool m_americanBefore = false;
    bool m_scoreOpen = false;
    std::function<void(int)> m_information;

    QTabWidget* m_tabs = nullptr;
    std::array<QRadioButton*, 4> m_levels{};
    std::array<QRadioButton*, 3> m_cursors{};
    QCheckBox* m_backups = nullptr;
    QCheckBox* m_autoSave = nullptr;
    QLabel* m_every = nullptr;
    MinutesSpinBox* m_minutes = nullptr;
    QLabel* m_minutesLabel = nullptr;
    QCheckBox* m_scrollbars = nullptr;
    QCheckBox* m_rulers = nullptr;
    QSpinBox* m_scrollSpeed = nullptr;
    QCheckBox* m_unlocked = nullptr;
    QCheckBox* m_noTemplates = nullptr;
    QPushButton* m_editColour = nullptr;
    QSpinBox* m_undo = nullptr;

    QLineEdit* m_instrument = nullptr;
    QLineEdit* m_barFont = nullptr;
    QCheckBox* m_allClefs = nullptr;
    QCheckBox* m_dots = nullptr;
    QCheckBox* m_autoBeam = nullptr;
    QSpinBox* m_lineWidth = nullptr;
    QSpinBox* m_curveWidth = nullptr;
    QCheckBox* m_hardSpace = nullptr;

    std::array<QRadioButton*, 6> m_pulse{};
    std::array<QRadioButton*, 5> m_spacing{};
    QSpinBox* m_firstPage = nullptr;
    QSpinBox* m_firstBar = nullptr;
    QLabel* m_staveSizeLabel = nullptr;
    QCheckBox* m_pipe = nullptr;
    QCheckBox* m_naturals = nullptr;

    QRadioButton* m_inches = nullptr;
    QRadioButton* m_millimetres = nullptr;
    QRadioButton* m_british = nullptr;
    QRadioButton* m_american = nullptr;

    QFileSystemModel* m_model = nullptr;
    QTreeView* m_tree = nullptr;
    QButtonGroup* m_fileTypes = nullptr;
    QLabel* m_folderFor = nullptr;
    QLabel* m_folderPath = nullptr;
    QLabel* m_freeSpace = nullptr;
    std::array<QPushButton*, 4> m_folderButtons{};

    QComboBox* m_printers = nullptr;
    QLabel* m_printerInfo = nullptr;

    QLabel* m_systemInfo = nullptr;
    QListWidget* m_pictures = nullptr;
    std::array<QCheckBox*, 22> m_toolbarBoxes{};
    QPushButton* m_ok = nullptr;
};

} // namespace nv
