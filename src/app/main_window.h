// MainWindow: the program's frame. It holds at most one score window, and owns what exists with
// no score open: the menus and tool bar, the status bar with the page tabs, the background, the
// recent-file history, the competence level and help.
#pragma once

#include <functional>
#include <memory>

#include <QMainWindow>
#include <QStringList>

#include "app/history.h"
#include "app/new_score_dialog.h"
#include "render/canvas.h"
#include "saving/autosave.h"
#include "saving/templates.h"
#include "settings/settings_file.h"

class QAction;
class QLabel;
class QMenu;
class QStackedWidget;
class QTabBar;
class QToolBar;

namespace nv {

class ManualWindow;
class PlaybackControls;
class QtDialogs;
class ScoreDocuments;
class SharedDialogs;
class OptionsDialog;

namespace edit {
class ScoreWindow;
} // namespace edit
namespace editcore {
struct EditorOptions;
} // namespace editcore

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // `settings` were read from `file`; they are written back when the window closes. `args` are
    // the command line's arguments after the program name.
    MainWindow(SettingsFile& file, Settings& settings, SettingsLocation location, QStringList args,
               QWidget* parent = nullptr);
    ~MainWindow() override;

    // Opens a score in a new score window, which loads it shortly after. A recovered score
    // starts marked modified so that it is saved under a name of its own.
    void OpenScoreWindow(const QString& name, bool modified, int templateIndex = -1);
    void AddToHistory(const QString& name);
    void RebuildHistoryMenu();
    void SelectPageTab(int n);
    void BuildPageTabs(int count, int firstNumber);

    // File commands.
    void newScore();
    void openScore();
    void loadSample();
    // Import ABC: a tune of an ABC tunebook, chosen and shown as text, becomes a new score
    // beside the book and is opened.
    void importAbc();
    void importMusicXml();
    void exportMusicXml();
    void exportPdf();
    void exportMidi();
    void openHistoryEntry(int index);
    void checkHistory();
    void deleteHistory();
    // Closes the score window, asking to save first; false when it stays open.
    bool closeScoreWindow();
    void setUserLevel(int level);
    // The manual at a page ("notes.html", "texts.html#lyrics"); nothing, after a message, when
    // the program carries no manual.
    ManualWindow* showManual(const QString& page);
    // The manual's page about the mode the score window is in; the contents with no score open.
    QString currentManualPage() const;
    void notationGuide();
    void tipOfTheDay();
    // Configure: the options dialog filled, shown (at `page` when given) and applied on OK.
    void ShowOptions(int page = -1);
    OptionsDialog* optionsForm() const { return m_optionsForm; }

    // The first activation: history, the score named on the command line, recovery of the
    // automatic save. Runs once, just after the window is first shown.
    void firstActivation();
    bool activated() const { return m_activated; }

    edit::ScoreWindow* scoreWindow() const { return m_child; }
    Settings& settings() { return m_settings; }
    RecentFiles& history() { return m_history; }
    QTabBar* pageTabs() const { return m_tabs; }
    QLabel* infoLabel() const { return m_info; }
    QLabel* modePanel() const { return m_mode; }
    QLabel* zoomPanel() const { return m_zoom; }
    QMenu* fileMenu() const { return m_fileMenu; }
    QAction* userLevelAction(int level) const;
    ScoreDocuments& documents() { return *m_documents; }
    PlaybackControls& playback() { return *m_playback; }
    TemplateList& templates() { return m_templates; }
    // What File > New makes: the New score dialog's answer; tests answer it themselves.
    struct NewScoreAnswer {
        NewScoreDialog::Result result = NewScoreDialog::Result::Blank;
        editcore::NewScoreChoices choices;
        int templateIndex = -1;
    };
    using ChooseNewScore = std::function<NewScoreAnswer()>;
    void setChooseNewScore(ChooseNewScore choose) { m_chooseNewScore = std::move(choose); }
    // Tests and scripted runs answer the file dialogs themselves.
    using AskFile = std::function<QString(const QString& title, const QString& folder)>;
    void setAskOpenFile(AskFile ask) { m_askOpen = std::move(ask); }
    // The folder of the sample scores.
    QString samplesFolder() const;

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    void buildToolBar();
    void buildStatusBar();
    void rebuildFileMenu();
    void buildExportMenu();
    void mergeScoreMenus(bool on);
    void refuseSecondScore();
    void scoreWindowClosed(bool deleteAutoSave);
    void updateTitle(const QString& caption);
    editcore::EditorOptions editorOptions() const;
    render::Palette palette() const;
    void applyUserLevel();
    QString askOpenFile(const QString& title, const QString& folder, bool withBackups);
    void chooseBackground();
    NewScoreAnswer chooseNewScore();

    SettingsFile& m_file;
    Settings& m_settings;
    SettingsLocation m_location;
    QStringList m_args;
    RecentFiles m_history;
    std::unique_ptr<SharedDialogs> m_shared;
    std::unique_ptr<QtDialogs> m_ui;
    AutoSaveFile m_autoSave;
    TemplateList m_templates;
    std::unique_ptr<ScoreDocuments> m_documents;
    ChooseNewScore m_chooseNewScore;
    PlaybackControls* m_playback = nullptr;
    OptionsDialog* m_optionsForm = nullptr; // made at the first showing, kept for the run

    QStackedWidget* m_stack = nullptr;
    QWidget* m_background = nullptr;
    edit::ScoreWindow* m_child = nullptr;
    ManualWindow* m_manual = nullptr; // made when first asked for, kept for the run
    QMenu* m_fileMenu = nullptr;
    QMenu* m_fontsMenu = nullptr;
    QMenu* m_optionsMenu = nullptr;
    QMenu* m_userMenu = nullptr;
    QMenu* m_helpMenu = nullptr;
    QAction* m_newAction = nullptr;
    QAction* m_openAction = nullptr;
    QAction* m_sampleAction = nullptr;
    QAction* m_importAbcAction = nullptr;
    QString m_lastAbcFile; // where the next Import ABC starts
    QAction* m_checkHistoryAction = nullptr;
    QAction* m_deleteHistoryAction = nullptr;
    QAction* m_exitAction = nullptr;
    QAction* m_levelActions[4] = {};
    QToolBar* m_toolBar = nullptr;
    QLabel* m_pageLabel = nullptr;
    QTabBar* m_tabs = nullptr;
    QLabel* m_info = nullptr;
    QLabel* m_mode = nullptr;
    QLabel* m_coords = nullptr;
    QLabel* m_zoom = nullptr; // the score window's zoom, "100%"
    AskFile m_askOpen;
    bool m_newScoreNext = false;
    bool m_activated = false;
    bool m_closing = false;
    bool m_updatingTabs = false;
    bool m_tooltipsOff = false;
    uint32_t m_colour = 0x808000; // teal
    int m_picture = 9;
};

} // namespace nv
