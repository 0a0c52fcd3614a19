// The options dialog on the offscreen platform: opened from the main window's menu, its controls
// following the terms and stepping the minutes, the folder buttons, the refused undo depth, and
// the settings file holding the new values after OK; the score window's zoom mapping the pointer
// back to page units.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "app/main_window.h"
#include "app/options_dialog.h"
#include "edit/info_form.h"
#include "edit/page_view.h"
#include "edit/score_window.h"
#include "modal.h"
#include "model/score.h"
#include "model/strings.h"
#include "model/user_dialogs.h"
#include "settings/ini_file.h"
#include "settings/settings_file.h"

namespace nv::test {
namespace {

namespace fs = std::filesystem;

// The sample score under the source tree, copied or opened by the shell tests below.
const std::string kSample = std::string(NOTAVEL_SOURCE_DIR) + "/resources/samples/sample.nvl";

// Records what is shown and answers input boxes from a list.
class ScriptedDialogs : public RecordingDialogs {
public:
    std::vector<std::string> inputs;
    // Each call takes the front answer and drops it, so queued answers are used in order; with the
    // list empty it returns false, as a cancelled input box would.
    bool input(const std::string&, const std::string&, std::string& text) override {
        if (inputs.empty()) return false;
        text = inputs.front();
        inputs.erase(inputs.begin());
        return true;
    }
};

// Each test gets a fresh dialog over its own Settings value and its own temporary folder; the
// scripted dialogs record every message so a test can check what was shown.
class OptionsForm : public testing::Test {
protected:
    void SetUp() override {
        // The folder is named after the running test so tests never share one. It is removed first
        // so files left by an earlier run cannot change the outcome.
        root =
            fs::temp_directory_path() /
            ("notavel-options-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root);
        fs::create_directories(root);
        settings.options.language = 0;
        // The scores' folder starts at the test's own root, so the folder buttons act only inside
        // it.
        settings.startup.fileDirectory = root.string();
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
    Settings settings;
    ScriptedDialogs ui;
};

TEST_F(OptionsForm, NinePagesTheMinutesStepAndAmericanTermsRelabelAtOnce) {
    OptionsDialog form(settings, SettingsContext{}, ui, 0xCCCCCC);
    form.fill(nullptr, false);
    EXPECT_EQ(form.windowTitle(), "Notavel 5 Options");
    ASSERT_EQ(form.tabs()->count(), 9);
    EXPECT_FALSE(form.tabs()->isTabVisible(OptionsDialog::ScorePage)); // no score open

    QSpinBox* minutes = form.minutesBox();
    // Each step sets a starting value, presses one arrow key and expects the next stop. The table
    // shows the minutes moving in steps rather than by one: 9 up gives 10, 25 up gives 30, 30 up
    // gives 40, 10 down gives 5, and 60 up stays at 60, the top.
    struct Step {
        int from;
        int key;
        int to;
    } steps[] = {{9, Qt::Key_Up, 10},
                 {25, Qt::Key_Up, 30},
                 {30, Qt::Key_Up, 40},
                 {10, Qt::Key_Down, 5},
                 {60, Qt::Key_Up, 60}};
    for (const Step& s : steps) {
        minutes->setValue(s.from);
        QTest::keyClick(minutes, static_cast<Qt::Key>(s.key));
        // Streaming the starting value names the failing row.
        EXPECT_EQ(minutes->value(), s.to) << s.from;
    }
    // With autosave unticked the minutes no longer apply, so their box must be disabled.
    form.autoSaveBox()->setChecked(false);
    EXPECT_FALSE(minutes->isEnabled());

    auto score = NewScore();
    // Filling again with a score makes the score page visible.
    form.fill(score.get(), false);
    EXPECT_TRUE(form.tabs()->isTabVisible(OptionsDialog::ScorePage));
    EXPECT_EQ(form.pulseButton(2)->text(), "Crotchet");
    // The ticked pulse button must stay ticked after the terms change, so relabelling must not
    // reset the choice.
    form.pulseButton(2)->setChecked(true);
    form.americanButton()->click();
    EXPECT_EQ(form.pulseButton(2)->text(), "Quarter note");
    EXPECT_TRUE(form.pulseButton(2)->isChecked());
    EXPECT_EQ(form.editColourButton()->text(), "Edit Color");
    form.britishButton()->click();
    EXPECT_EQ(form.editColourButton()->text(), "Edit Colour");
}

TEST_F(OptionsForm, FolderButtonsActAtOnceAndDeleteNeverEmptiesAFolder) {
    OptionsDialog form(settings, SettingsContext{}, ui, 0xCCCCCC);
    form.fill(nullptr, false);
    // New creates its folder inside the selected one, so root must be selected first.
    form.selectFolder(root);
    ASSERT_EQ(form.selectedFolder(), root);
    // The queued name answers the input box that New opens.
    ui.inputs = {"Reels"};
    form.folderButton(0)->click(); // New
    EXPECT_TRUE(fs::is_directory(root / "Reels"));
    EXPECT_EQ(form.selectedFolder(), root / "Reels");
    form.folderButton(3)->click(); // Use: the scores' folder at once
    EXPECT_EQ(settings.startup.fileDirectory, (root / "Reels").string());

    std::ofstream(root / "Reels" / "tune.nvl") << "score";
    form.folderButton(2)->click(); // Delete: refused, the score stays
    EXPECT_TRUE(fs::exists(root / "Reels" / "tune.nvl"));
    // The refusal is one message: the folder's name, a blank line, then the reason, with "\r" as
    // the line break.
    EXPECT_TRUE(ui.saw(Message(msg::UnableToRemoveFolder, std::string("Reels")) + "\r\r" +
                       std::string(MessageText(msg::FolderMustBeEmptied)) + "\r"));
    fs::remove(root / "Reels" / "tune.nvl");
    // Once the folder is empty, the same Delete succeeds.
    form.folderButton(2)->click();
    EXPECT_FALSE(fs::exists(root / "Reels"));

    // Cancel keeps what the folder buttons did.
    ui.inputs = {"Jigs"};
    form.folderButton(0)->click();
    // The Jigs folder already exists on disk, so rejecting the dialog cannot take it back.
    form.reject();
    EXPECT_TRUE(fs::is_directory(root / "Jigs"));
}

TEST_F(OptionsForm, UndoDepthIsRefusedWhileAScoreIsOpen) {
    auto score = NewScore();
    settings.options.undo = 100;
    OptionsDialog form(settings, SettingsContext{}, ui, 0xCCCCCC);
    form.fill(score.get(), false);
    form.undoBox()->setValue(7);
    // With a score loaded, accepting shows the refusal and keeps the old depth of 100.
    form.accept();
    EXPECT_TRUE(
        ui.saw("Undo depth cannot be changed while a score is loaded.\n\nUndo depth is unchanged at 100"));
    EXPECT_EQ(form.edited().options.undo, 100);
    // Refilled without a score, the same dialog accepts the new depth.
    form.fill(nullptr, false);
    form.undoBox()->setValue(7);
    form.accept();
    EXPECT_EQ(form.edited().options.undo, 7);
}

// A settings folder of its own, the main window on it.
class OptionsShell : public testing::Test {
protected:
    void SetUp() override {
        // The settings folder is named after the test and emptied first, as in OptionsForm.
        folder = fs::temp_directory_path() /
                 ("notavel-optshell-" +
                  std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        location.folder = folder;
        // The settings file is held by pointer because MainWindow is given a reference to it, so
        // the file must live at least as long as the window.
        file = std::make_unique<SettingsFile>(location.iniPath(), SettingsContext{});
        settings = file->read();
        settings.options.tips = false;
        settings.user.level = 2;
    }
    void TearDown() override {
        // The window goes first, since it uses the settings file and the folder that are removed
        // next.
        window.reset();
        fs::remove_all(folder);
    }
    // Must be called before menuAction, which reads the window through the pointer it sets.
    MainWindow& start(QStringList args = {}) {
        window = std::make_unique<MainWindow>(*file, settings, location, args);
        window->firstActivation();
        return *window;
    }
    // Reads the whole settings file as text, so a test sees what was written to disk, not what is
    // held in memory.
    std::string ini() const {
        std::ifstream in(location.iniPath());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Finds an action by object name among all of the window's children; gives nullptr when none
    // has that name.
    QAction* menuAction(const QString& name) {
        for (QAction* a : window->findChildren<QAction*>())
            if (a->objectName() == name) return a;
        return nullptr;
    }
    fs::path folder;
    SettingsLocation location;
    std::unique_ptr<SettingsFile> file;
    Settings settings;
    std::unique_ptr<MainWindow> window;
};

TEST_F(OptionsShell, OkFromTheMenuWritesTheNewValuesAndAppliesThemToTheScore) {
    fs::copy_file(kSample, folder / "tune.nvl");
    MainWindow& w = start({QString::fromStdString((folder / "tune.nvl").string())});
    edit::ScoreWindow* child = w.scoreWindow();
    ASSERT_NE(child, nullptr);
    child->loadNow();
    Score* score = child->controller().score();
    ASSERT_NE(score, nullptr);
    // Pipe music is turned on first, so unticking it in the dialog is a real change.
    SetPipeMusic(*score, true);

    QAction* configure = menuAction("acConfigure");
    ASSERT_NE(configure, nullptr);
    EXPECT_EQ(configure->shortcut(), QKeySequence("Ctrl+O"));
    // The callback runs once the dialog is showing modally; it sets 25 and presses Up, which steps
    // to 30, the value expected under "Backupinterval".
    auto watch = ModalWatch::on<OptionsDialog>([](OptionsDialog* form) {
        form->minutesBox()->setValue(25);
        QTest::keyClick(form->minutesBox(), Qt::Key_Up);
        form->toolbarBox(4)->setChecked(false);
        form->pictureList()->setCurrentRow(3);
        form->pipeMusicBox()->setChecked(false);
        form->firstBarBox()->setValue(12);
        form->okButton()->click();
    });
    // Triggering blocks while the dialog is modal; the callback's OK click ends it.
    configure->trigger();
    ASSERT_TRUE(watch->fired());

    // On OK the settings file already holds them.
    IniFile saved = IniFile::parse(ini());
    EXPECT_EQ(saved.get("Options", "Backupinterval").value_or(""), "30");
    // Only toolbar bit 4 is cleared; every other toolbar bit stays set.
    EXPECT_EQ(saved.get("Options", "Toolbar").value_or(""), std::to_string(kAllToolbarBits & ~(1u << 4)));
    EXPECT_EQ(saved.get("Options", "Startpic").value_or(""), "3");
    // Unticking the pipe music keeps every stave's transposition and clears the implied key.
    EXPECT_FALSE(score->header.PipeMusic);
    // Staves are indexed from 1 up to Nstaves.
    for (int s = 1; s <= score->Nstaves(); ++s) {
        EXPECT_EQ(score->staves[s].Transpose, 1) << s;
        EXPECT_EQ(score->staves[s].ImpliedKey, 0) << s;
    }
    EXPECT_EQ(score->staves[1].StartBar, 12);
    // Changes the dialog made to the score must mark it modified, so they are not lost unsaved.
    EXPECT_TRUE(child->controller().state().Modified);
}

TEST_F(OptionsShell, TheInformationButtonsOpenTheScoreInformationAtTheirPage) {
    MainWindow& w = start({QString::fromStdString(kSample)});
    ASSERT_NE(w.scoreWindow(), nullptr);
    w.scoreWindow()->loadNow();
    // Each button is paired with the information tab it should open: fonts at tab 1, statistics at
    // tab 0.
    for (auto [button, page] : {std::pair{"fontsInformation", 1}, std::pair{"documentStatistics", 0}}) {
        int shown = -1;
        // Both watches are set up before ShowOptions, because the information window opens while
        // the options dialog is still modal.
        auto info = ModalWatch::on<edit::InfoWindow>([&shown](edit::InfoWindow* form) {
            shown = form->tabs()->currentIndex();
            form->reject();
        });
        // Structured bindings cannot be captured by a lambda before C++20, so the name is copied
        // into a plain variable that can be.
        const char* name = button;
        auto options = ModalWatch::on<OptionsDialog>([name](OptionsDialog* form) {
            form->selectPage(OptionsDialog::ScorePage);
            form->findChild<QPushButton*>(name)->click();
            form->reject();
        });
        w.ShowOptions();
        EXPECT_TRUE(info->fired()) << button;
        EXPECT_EQ(shown, page) << button;
    }
}

TEST_F(OptionsShell, ZoomDrawsThePageLargerAndMapsThePointerBack) {
    MainWindow& w = start({QString::fromStdString(kSample)});
    // The window is sized and shown so the scroll viewport has a real size for the view checks.
    w.resize(1000, 800);
    w.show();
    edit::ScoreWindow* child = w.scoreWindow();
    ASSERT_NE(child, nullptr);
    child->loadNow();
    edit::PageView* page = child->pageView();
    const QSize unzoomed = page->size();
    auto act = [&](const char* name) {
        QAction* a = child->findChild<QAction*>(name);
        EXPECT_NE(a, nullptr) << name;
        if (a) a->trigger();
    };
    QAction* in = child->findChild<QAction*>("zoomIn");
    ASSERT_NE(in, nullptr);
    EXPECT_TRUE(in->shortcuts().contains(QKeySequence("Ctrl++")));
    act("zoomIn");
    // One Zoom In from 100 gives 125.
    EXPECT_EQ(child->zoom(), 125);
    child->setZoom(200);
    EXPECT_EQ(page->size(), unzoomed * 2);
    // The sharp image is drawn at three pixels per unit, over what is in view and around it.
    const QRect sharp = page->highResRect();
    ASSERT_FALSE(sharp.isEmpty());
    EXPECT_EQ(page->highResImage().size(), sharp.size() * 3);
    // The viewport's top left corner, mapped into the page's pixels and halved for zoom 200, gives
    // the part in view in page units.
    const QRect shown(page->mapFrom(child->scrollBox()->viewport(), QPoint(0, 0)) / 2,
                      child->scrollBox()->viewport()->size() / 2);
    // The view is clipped to the page image first, since the viewport can reach past the page's
    // edge.
    EXPECT_TRUE(sharp.contains(shown & page->image().rect())) << sharp.x() << "," << sharp.y();
    // Scrolled to the end of the page, the sharp part follows.
    child->scrollBox()->verticalScrollBar()->setValue(child->scrollBox()->verticalScrollBar()->maximum());
    EXPECT_GT(page->highResRect().bottom(), sharp.bottom());

    // A click on the pixels that show page point (115, 38) reaches the controller as that point:
    // the coordinates shown by the main window's coordinate label are the page's.
    const Score* score = child->controller().score();
    ASSERT_NE(score, nullptr);
    for (int zoom : {50, 100, 150, 200, 400}) {
        child->setZoom(zoom);
        // At zoom 200, x = 230 + 1 = 231 and y = 76 + 1 = 77; the extra zoom / 200 lands inside
        // the two-pixel block for a unit rather than on its edge. Below 100 a pixel covers more
        // than one unit, so 115 may be off by one: at 50, x is 57, which maps back to 114.
        const int x = 115 * zoom / 100 + zoom / 200, y = 38 * zoom / 100 + zoom / 200;
        QMouseEvent move(QEvent::MouseMove, QPointF(x, y), page->mapToGlobal(QPointF(x, y)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(page, &move);
        const editcore::PagePoint p = child->controller().mousePosition();
        EXPECT_NEAR(p.x, 115, zoom < 100 ? 1 : 0) << zoom;
        EXPECT_NEAR(p.y, 38, zoom < 100 ? 1 : 0) << zoom;
    }
    // Reset returns to 100 and to the page's original size.
    act("zoomReset");
    EXPECT_EQ(child->zoom(), 100);
    EXPECT_EQ(page->size(), unzoomed);
    // Ten Zoom Outs must stop at 50, the floor, rather than going lower.
    for (int i = 0; i < 10; ++i) act("zoomOut");
    EXPECT_EQ(child->zoom(), 50);
}

} // namespace
} // namespace nv::test
