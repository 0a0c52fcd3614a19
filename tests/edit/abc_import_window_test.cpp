// File > Import ABC in the main window: the book, the tune chooser, the source window, then the
// new score beside the book, opened in the score window. The book itself is left as it was.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include "app/abc_import_dialogs.h"
#include "app/main_window.h"
#include "edit/score_window.h"
#include "run_nvl.h"
#include "settings/settings_file.h"

namespace nv::test {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(ImportAbcCommand, ChosenTuneBecomesTheOpenScore) {
    fs::path folder = fs::temp_directory_path() / "notavel-import-abc";
    fs::remove_all(folder);
    fs::create_directories(folder);
    SettingsLocation location;
    location.folder = folder;
    SettingsFile file(location.iniPath(), SettingsContext{});
    Settings settings = file.read();
    settings.options.tips = false;
    settings.user.level = 2;
    // A new score's page and stave size as `nvl new` makes one, so that the two imports can be
    // compared byte for byte.
    settings.page.width = 8500;
    settings.page.length = 11000;
    settings.page.top = settings.page.bottom = settings.page.left = settings.page.right = 500;
    settings.page.stave = 250;
    const fs::path book = folder / "book.abc";
    const std::string text =
        "X:1\r\nT:First\r\nK:C\r\nCDE|\r\n\r\nX:2\r\nT:The Second\r\nC:Trad\r\nM:6/8\r\nK:G\r\n"
        "GAB cde|\r\n";
    std::ofstream(book, std::ios::binary) << text;

    {
        MainWindow window(file, settings, location, {});
        window.setAskOpenFile(
            [&](const QString&, const QString&) { return QString::fromStdString(book.string()); });
        window.firstActivation();
        QAction* command = window.findChild<QAction*>("acImportABC");
        ASSERT_NE(command, nullptr);
        EXPECT_TRUE(command->isEnabled());
        EXPECT_TRUE(window.fileMenu()->actions().contains(command));

        bool chose = false, used = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* w = QApplication::activeModalWidget();
            if (auto* chooser = dynamic_cast<AbcTuneChooser*>(w); chooser && chooser->isVisible()) {
                chooser->findChild<QListWidget*>("lbTunes")->setCurrentRow(1);
                chooser->accept();
                chose = true;
            } else if (auto* source = dynamic_cast<AbcSourceDialog*>(w); source && source->isVisible()) {
                source->findChild<QPushButton*>("bbUse")->click();
                used = true;
            }
        });
        poll.start(5);
        command->trigger();
        poll.stop();
        EXPECT_TRUE(chose);
        EXPECT_TRUE(used);
        ASSERT_NE(window.scoreWindow(), nullptr);
        window.scoreWindow()->loadNow();
        EXPECT_TRUE(fs::exists(folder / "The Second.NVL"));
        EXPECT_EQ(window.history().entries().front(), (folder / "The Second.NVL").string());
    }
    // `nvl abc-import` writes the same score.
    NvlResult cli =
        RunNvl("abc-import '" + book.string() + "' --tune 2 -o '" + (folder / "cli.nvl").string() + "'");
    ASSERT_EQ(cli.exitCode, 0) << cli.err;
    EXPECT_TRUE(readAll(folder / "cli.nvl") == readAll(folder / "The Second.NVL"))
        << "the editor's import and nvl abc-import differ";
    EXPECT_EQ(readAll(book), text);
    fs::remove_all(folder);
}

} // namespace
} // namespace nv::test
