// The score window and the main window on the offscreen platform: keys reach the controller,
// the page is drawn and the feedback stays off it, one score at a time, bad files on the command
// line, the history, recovery of the automatic save and closing with the save question.
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>

#include "app/main_window.h"
#include "app/score_documents.h"
#include "edit/page_view.h"
#include "edit/save_file_dialog.h"
#include "edit/score_window.h"
#include "editcore/viewport.h"
#include "model/credits.h"
#include "model/score.h"
#include "saving/templates.h"
#include "settings/settings_file.h"

namespace nv::test {
namespace {

namespace fs = std::filesystem;
using edit::ScoreWindow;
using editcore::Act;

// Tests that only read the score open this file directly; tests that save, modify or delete a
// score work on a copy made by copyOfSample.
const std::string kSample = std::string(NOTAVEL_SOURCE_DIR) + "/resources/samples/sample.nvl";

// Answers the message boxes that open while it lives: each is recorded, then the button whose
// text (without its "&") is next in the script is clicked, or the default button.
class Answers {
public:
    // The timer fires every 5 ms whenever an event loop runs, including the modal loop of a
    // message box. That is why an Answers must exist before the call that opens the box, such as
    // start() when the box appears at startup.
    explicit Answers(std::deque<QString> script = {}) : m_script(std::move(script)) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start(5);
    }
    const std::vector<QString>& seen() const { return m_seen; }
    bool saw(const QString& text) const {
        for (const QString& s : m_seen)
            if (s.contains(text)) return true;
        return false;
    }

private:
    // Only a visible modal QMessageBox is handled; other modal widgets and idle ticks return at
    // once.
    void poll() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        // The main text and the informative text are joined by a newline, giving for example
        // "Warning\nCurrent score has not been saved".
        m_seen.push_back(box->text() +
                         (box->informativeText().isEmpty() ? "" : "\n" + box->informativeText()));
        QAbstractButton* chosen = box->defaultButton();
        // Each box uses up one script entry whether or not a button matches it; when none matches,
        // the default button is clicked.
        if (!m_script.empty()) {
            QString want = m_script.front();
            m_script.pop_front();
            for (QAbstractButton* b : box->buttons())
                if (b->text().remove('&') == want) chosen = b;
        }
        // A box with no default button and no matching script entry is accepted directly, so no
        // box is ever left waiting.
        if (chosen)
            chosen->click();
        else
            box->accept();
    }

    QTimer m_timer;
    std::deque<QString> m_script;
    std::vector<QString> m_seen;
};

// A settings folder of its own for each test.
class Shell : public testing::Test {
protected:
    // The folder is named after the test and emptied first, so files left by an earlier run cannot
    // show up as history or backups. Tips are switched off and the level is fixed at 2, so every
    // test starts from the same settings whatever the file read returned.
    void SetUp() override {
        m_folder =
            fs::temp_directory_path() /
            ("notavel-shell-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        m_location.folder = m_folder;
        m_file = std::make_unique<SettingsFile>(m_location.iniPath(), SettingsContext{});
        m_settings = m_file->read();
        m_settings.options.tips = false;
        m_settings.user.level = 2;
    }
    // The window is dropped while its settings folder still exists; then the folder goes, with
    // everything that was written into it.
    void TearDown() override {
        m_window.reset();
        fs::remove_all(m_folder);
    }

    // The open-file hook returns m_nextOpen without showing a dialog, so a test sets that path
    // before calling openScore or openHistoryEntry. An empty path is what the hook gives when
    // nothing was set.
    MainWindow& start(QStringList args = {}) {
        m_window = std::make_unique<MainWindow>(*m_file, m_settings, m_location, args);
        m_window->setAskOpenFile([this](const QString&, const QString&) { return m_nextOpen; });
        m_window->firstActivation();
        return *m_window;
    }
    // Forces the score window to load its score now, so its controller state can be read straight
    // away. Returns null when no score window is open.
    ScoreWindow* loaded() {
        ScoreWindow* child = m_window->scoreWindow();
        if (child) child->loadNow();
        return child;
    }
    // Overwrites any existing copy, so a name can be reused within one test.
    std::string copyOfSample(const std::string& name) {
        fs::path p = m_folder / name;
        fs::copy_file(kSample, p, fs::copy_options::overwrite_existing);
        return p.string();
    }

    fs::path m_folder;
    SettingsLocation m_location;
    std::unique_ptr<SettingsFile> m_file;
    Settings m_settings;
    std::unique_ptr<MainWindow> m_window;
    QString m_nextOpen;
};

// The events go straight to the widget, so no keyboard focus is needed; both the press and the
// release are sent, as a real keystroke would.
void press(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent down(QEvent::KeyPress, key, mods);
    QKeyEvent up(QEvent::KeyRelease, key, mods);
    QApplication::sendEvent(w, &down);
    QApplication::sendEvent(w, &up);
}

// Reads each scanline as QRgb words, so the image must have 32 bits per pixel. Only the RGB part
// is compared and alpha is ignored.
bool hasColour(const QImage& image, QRgb colour) {
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0xFFFFFF) == (colour & 0xFFFFFF)) return true;
    }
    return false;
}

// The sample has 3 pages and 14 systems, which the tab count and the status text confirm.
TEST_F(Shell, TheCommandLineScoreShowsPageOneAndTheKeysTurnPages) {
    MainWindow& w = start({QString::fromStdString(kSample)});
    ScoreWindow* child = loaded();
    ASSERT_NE(child, nullptr);
    editcore::EditorController& c = child->controller();
    ASSERT_TRUE(c.state().Loaded);
    EXPECT_EQ(c.state().CurrentPage, 1);
    EXPECT_EQ(w.pageTabs()->count(), 3);
    EXPECT_TRUE(w.infoLabel()->text().startsWith(" System 1 of 14"));
    EXPECT_EQ(w.history().entries().front(), RecentFiles::key(kSample));

    // The page holds ink; the stave cursor is only in what is shown over it.
    const QImage& page = child->pageView()->image();
    // The page image must hold black ink but no blue: the blue stave cursor may appear only in the
    // composed image drawn over the page.
    EXPECT_TRUE(hasColour(page, qRgb(0, 0, 0)));
    EXPECT_FALSE(hasColour(page, qRgb(0, 0, 255)));
    EXPECT_TRUE(hasColour(child->pageView()->composed(), qRgb(0, 0, 255)));

    QWidget* view = child->pageView();
    press(view, Qt::Key_PageDown, Qt::AltModifier);
    EXPECT_EQ(c.state().CurrentPage, 2);
    EXPECT_EQ(w.pageTabs()->currentIndex(), 1);
    // The sample's systems have two staves, so moving to the next system advances the current
    // stave by 2.
    int first = c.state().CurrentStave;
    press(view, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(c.state().CurrentStave, first + 2); // the first stave of the next two-stave system
    w.pageTabs()->setCurrentIndex(2);             // a click on the third tab
    EXPECT_EQ(c.state().CurrentPage, 3);
    // Page 3 is the last page, so the next-page action is disabled.
    EXPECT_FALSE(child->action(Act::NextPage)->isEnabled());

    // The zoom is shown in the status bar, and follows the zoom keys.
    EXPECT_EQ(w.zoomPanel()->text(), "100%");
    // The expected text is computed from ZoomIn rather than written out, so the test does not
    // depend on the zoom step.
    child->setZoom(editcore::ZoomIn(100));
    EXPECT_EQ(w.zoomPanel()->text(), QString("%1%").arg(editcore::ZoomIn(100)));
    EXPECT_TRUE(w.closeScoreWindow());
    EXPECT_EQ(w.zoomPanel()->text(), "");
}

// An export's name typed without an extension gets the one of the type chosen in the dialog.
TEST(SaveFileName, ABareNameGetsTheChosenTypesExtension) {
    // A bare name gets the extension of the chosen type. A name that already ends in an extension
    // listed in the filters (case ignored, as with .MXL) stays as typed, whichever type is chosen.
    // A name ending in an unlisted extension such as .v2 gets the chosen extension appended. A
    // wildcard type adds nothing.
    const QString filters = "MusicXML (*.musicxml);;Compressed MusicXML (*.mxl)";
    struct Case {
        QString typed, chosen, written;
    };
    const Case cases[] = {
        {"/home/a/skye", "MusicXML (*.musicxml)", "/home/a/skye.musicxml"},
        {"/home/a/skye", "Compressed MusicXML (*.mxl)", "/home/a/skye.mxl"},
        {"/home/a/skye.MXL", "MusicXML (*.musicxml)", "/home/a/skye.MXL"},
        {"/home/a/skye.v2", "MusicXML (*.musicxml)", "/home/a/skye.v2.musicxml"},
        {"/home/a/skye", "All files (*)", "/home/a/skye"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(edit::WithChosenExtension(c.typed, c.chosen, filters), c.written) << c.typed.toStdString();
    // Patterns come back without "*.", in the order and case in which they appear.
    EXPECT_EQ(edit::FilterExtensions("Notavel (*.NVL *.nvl)"), (QStringList{"NVL", "nvl"}));
}

TEST_F(Shell, ASecondScoreIsRefused) {
    MainWindow& w = start({QString::fromStdString(kSample)});
    ASSERT_NE(loaded(), nullptr);
    // A second file is made available so that the refusal, and not a missing file, is what the
    // test sees.
    m_nextOpen = QString::fromStdString(copyOfSample("other.nvl"));
    Answers answers;
    w.openScore();
    w.newScore();
    ASSERT_EQ(answers.seen().size(), 2u);
    EXPECT_EQ(answers.seen()[0], "Please close the current score before opening another one.");
    EXPECT_EQ(answers.seen()[1], "Please close the current score before opening another one.");
    // Neither refusal replaced the score that was already loaded.
    EXPECT_EQ(w.scoreWindow()->controller().state().FileName, kSample);
}

TEST_F(Shell, ADamagedCommandLineFileIsReportedAndTheEditorStaysUp) {
    fs::path empty = m_folder / "empty.nvl";
    // Creates a zero-byte file, which the load rejects before any parsing.
    std::ofstream(empty).close();
    Answers answers;
    MainWindow& w = start({QString::fromStdString(empty.string())});
    ASSERT_EQ(answers.seen().size(), 1u);
    EXPECT_EQ(answers.seen()[0], QString::fromStdString("File has zero size: " + empty.string()));
    EXPECT_EQ(w.scoreWindow(), nullptr);
    EXPECT_TRUE(w.history().entries().empty());
    // It carries on: a score opens as usual afterwards.
    m_nextOpen = QString::fromStdString(kSample);
    w.openScore();
    EXPECT_NE(loaded(), nullptr);
}

// The first three adds leave one entry: the "." path names the same file, and the .NVB name is not
// a score name. Trace: after a, s0 … s9 there are eleven distinct files; the list keeps the newest
// nine, s9 first and s1 last, so a and s0 drop out.
TEST_F(Shell, HistoryKeepsNineDistinctScoreFiles) {
    MainWindow& w = start();
    std::string a = copyOfSample("a.nvl");
    w.AddToHistory(QString::fromStdString(a));
    w.AddToHistory(QString::fromStdString((m_folder / "." / "a.nvl").string())); // the same file
    w.AddToHistory(QString::fromStdString(copyOfSample("backup.NVB")));          // not a score name
    EXPECT_EQ(w.history().entries().size(), 1u);
    for (int i = 0; i < 10; ++i)
        w.AddToHistory(QString::fromStdString(copyOfSample("s" + std::to_string(i) + ".NVL")));
    ASSERT_EQ(w.history().entries().size(), 9u);
    EXPECT_EQ(fs::path(w.history().entries().front()).filename(), "s9.NVL");
    EXPECT_EQ(fs::path(w.history().entries().back()).filename(), "s1.NVL");
    int items = 0;
    // History menu items are recognised by the "history" prefix of their object names.
    for (QAction* a : w.fileMenu()->actions())
        if (a->objectName().startsWith("history")) ++items;
    EXPECT_EQ(items, 9);

    // A history entry whose file has gone: the error pair, and the entry stays at the top.
    std::string gone = w.history().entries()[3];
    fs::remove(gone);
    Answers answers;
    w.openHistoryEntry(3);
    ASSERT_EQ(answers.seen().size(), 1u);
    EXPECT_TRUE(answers.saw(QString::fromStdString("File cannot be found: " + gone)));
    EXPECT_TRUE(answers.saw("I suggest you do a File, Check History List"));
    EXPECT_EQ(w.history().entries().front(), gone);
}

// An AutoSave.NVL in the settings folder makes startup ask about recovery; answering No deletes
// the file and opens no score.
TEST_F(Shell, AnsweringNoToRecoveryDeletesTheAutomaticSave) {
    fs::path autoSave = m_folder / "AutoSave.NVL";
    fs::copy_file(kSample, autoSave);
    Answers answers({"No"});
    MainWindow& w = start();
    EXPECT_TRUE(answers.saw("Backup files exist!"));
    EXPECT_EQ(w.scoreWindow(), nullptr);
    EXPECT_FALSE(fs::exists(autoSave));
}

TEST_F(Shell, ARecoveredScoreStartsModifiedAndAFailedRecoveryKeepsTheFile) {
    fs::path autoSave = m_folder / "AutoSave.NVL";
    fs::copy_file(kSample, autoSave);
    {
        // The optional lets this Answers be destroyed straight after start, so that its script is
        // used only for the recovery question. Otherwise its timer would also poll the later close
        // question, together with the Answers made for it.
        std::optional<Answers> recover(std::in_place, std::deque<QString>{"Yes"});
        MainWindow& w = start();
        recover.reset();
        ScoreWindow* child = loaded();
        ASSERT_NE(child, nullptr);
        EXPECT_TRUE(child->controller().state().Modified);
        EXPECT_TRUE(child->caption().endsWith("(modified)"));
        // Closing without saving: the recovered file has served and goes.
        Answers close({"No"});
        EXPECT_TRUE(w.closeScoreWindow());
        EXPECT_FALSE(fs::exists(autoSave));
    }
    // A new window is started in the same folder, so it finds the damaged file written next.
    m_window.reset();
    // A damaged automatic save that cannot be loaded stays for another try.
    std::ofstream(autoSave) << "not a score";
    Answers answers({"Yes"});
    MainWindow& w = start();
    loaded();
    // Events are processed so that a failed load has completed before the window and the file are
    // checked.
    QApplication::processEvents();
    EXPECT_EQ(w.scoreWindow(), nullptr);
    EXPECT_TRUE(answers.saw("File has impossible size"));
    EXPECT_TRUE(fs::exists(autoSave));
}

TEST_F(Shell, ClosingAModifiedScoreAsksAndDontCloseChangesNothing) {
    std::string file = copyOfSample("mine.nvl");
    MainWindow& w = start({QString::fromStdString(file)});
    ScoreWindow* child = loaded();
    ASSERT_NE(child, nullptr);
    // The score is marked modified, so closing it must ask the save question.
    child->SetModified(true);
    {
        Answers answers({"Don't close"});
        EXPECT_FALSE(w.close());
        ASSERT_EQ(answers.seen().size(), 1u);
        EXPECT_EQ(answers.seen()[0], "Warning\nCurrent score has not been saved");
    }
    // The refusal came before the settings were written.
    EXPECT_FALSE(fs::exists(m_location.iniPath()));
    EXPECT_EQ(w.scoreWindow(), child);
    EXPECT_EQ(child->controller().state().Mode, editcore::EditMode::Music);
    {
        // Here "Yes" saves the score and closes it; after that the settings file must exist.
        Answers answers({"Yes"}); // save, then close
        EXPECT_TRUE(w.close());
    }
    EXPECT_EQ(w.scoreWindow(), nullptr);
    EXPECT_TRUE(fs::exists(m_location.iniPath()));
}

TEST_F(Shell, SaveThenCloseStaysOpenWhenTheSaveFails) {
    m_settings.options.backups = false;
    std::string file = copyOfSample("blocked.nvl");
    MainWindow& w = start({QString::fromStdString(file)});
    ScoreWindow* child = loaded();
    ASSERT_NE(child, nullptr);
    child->SetModified(true);
    // A folder now stands where the score was: nothing can be written over it.
    fs::remove(file);
    fs::create_directory(file);
    Answers answers({"Yes", "OK"});
    // Two boxes are answered: Yes to the save question, then OK to the error. The window stays
    // open and the score stays modified.
    EXPECT_FALSE(w.closeScoreWindow());
    EXPECT_EQ(answers.seen().size(), 2u); // the question, then why the save failed
    EXPECT_EQ(w.scoreWindow(), child);
    EXPECT_TRUE(child->controller().state().Modified);
}

TEST_F(Shell, NewAsksWhatToMakeAtEveryLevel) {
    MainWindow& w = start();
    ASSERT_FALSE(w.templates().empty());
    // The Piano template is found by its description rather than its position, so reordering the
    // templates does not break the test.
    int piano = -1;
    for (size_t i = 0; i < w.templates().lines().size(); ++i)
        if (TemplateList::DescriptionOf(w.templates().lines()[i]) == "Piano") piano = static_cast<int>(i);
    ASSERT_GE(piano, 0);
    using Result = NewScoreDialog::Result;
    MainWindow::NewScoreAnswer answer;
    int asked = 0;
    // The hook stands in for the new-score dialog: it counts each time it is asked and returns the
    // answer set for the current case.
    w.setChooseNewScore([&] {
        ++asked;
        return answer;
    });
    struct Case {
        int level;
        Result result;
        int staves; // of the new score's first system; 0: no score opened, -1: more than one
    };
    answer.choices.ensemble = "satb";
    answer.choices.title = "Skye";
    answer.choices.bars = 4;
    answer.templateIndex = piano;
    const Case cases[] = {
        {1, Result::Built, 4},     // beginners are asked too
        {3, Result::Built, 4},     //
        {1, Result::Template, -1}, // the template's own staves
        {2, Result::Blank, 1},     // the single empty stave
        {1, Result::Cancelled, 0}, // nothing opens
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.result));
        w.setUserLevel(c.level);
        answer.result = c.result;
        const int before = asked;
        w.newScore();
        EXPECT_EQ(asked, before + 1);
        // A cancelled case reads the window without forcing a load, and expects none.
        ScoreWindow* child = c.staves ? loaded() : w.scoreWindow();
        if (c.staves == 0) {
            EXPECT_EQ(child, nullptr);
            continue;
        }
        ASSERT_NE(child, nullptr);
        const Score& score = *child->controller().score();
        if (c.staves > 0)
            EXPECT_EQ(score.staves.SystemSize(1), c.staves);
        else
            EXPECT_GT(score.staves.SystemSize(1), 1);
        if (c.result == Result::Built) EXPECT_EQ(ScoreCredits(score).title, "Skye");
        // Each round closes its score before the next begins, so every new score is captioned
        // NONAME1.NVL.
        EXPECT_EQ(child->caption(), "NONAME1.NVL");
        ASSERT_TRUE(w.closeScoreWindow());
    }
}

TEST_F(Shell, TheUserLevelReachesTheScoreWindow) {
    MainWindow& w = start({QString::fromStdString(kSample)});
    ScoreWindow* child = loaded();
    ASSERT_NE(child, nullptr);
    // The menu action is expected to update three things: the shared settings, the open
    // controller's options, and the action's own check mark.
    w.userLevelAction(3)->trigger();
    EXPECT_EQ(m_settings.user.level, 3);
    EXPECT_EQ(child->controller().options().userLevel, 3);
    EXPECT_TRUE(w.userLevelAction(3)->isChecked());
}

} // namespace
} // namespace nv::test
