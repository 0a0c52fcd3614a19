// The neaten dialog's note spacing factor is kept in the settings file ("Neatenfactor", in
// thousandths): the dialog opens where the settings put it, and after OK the file holds the new
// factor, which the next run's dialog shows.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSlider>

#include "app/main_window.h"
#include "edit/score_window.h"
#include "editcore/actions.h"
#include "modal.h"
#include "settings/ini_file.h"
#include "settings/settings_file.h"

namespace nv::test {
namespace {

namespace fs = std::filesystem;

const std::string kSample = std::string(NOTAVEL_SOURCE_DIR) + "/resources/samples/sample.nvl";

class NeatenSetting : public testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / "notavel-neatenfactor";
        fs::remove_all(folder);
        fs::create_directories(folder);
        location.folder = folder;
        fs::copy_file(kSample, folder / "tune.nvl");
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string ini() const {
        std::ifstream in(location.iniPath());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // One run of the program: the main window on the settings file, the score open, "Neaten
    // Bars..." chosen; the dialog's factor is read and, when `to` is not negative, moved there
    // and confirmed (else cancelled). Answers the slider's position as the dialog opened.
    int run(int to) {
        SettingsFile file(location.iniPath(), SettingsContext{});
        Settings settings = file.read();
        settings.options.tips = false;
        MainWindow w(file, settings, location, {QString::fromStdString((folder / "tune.nvl").string())});
        w.firstActivation();
        edit::ScoreWindow* child = w.scoreWindow();
        EXPECT_NE(child, nullptr);
        if (!child) return -1;
        child->loadNow();
        int shown = -1;
        ModalWatch watch([](QWidget* d) { return d->objectName() == "TNeatendlg2"; },
                         [&](QWidget* d) {
                             auto* slider = d->findChild<QSlider*>("tbtype");
                             if (!slider) return;
                             shown = slider->value();
                             if (to < 0) {
                                 qobject_cast<QDialog*>(d)->reject();
                                 return;
                             }
                             slider->setValue(to);
                             auto* box = d->findChild<QDialogButtonBox*>();
                             for (QAbstractButton* b : box->buttons())
                                 if (box->buttonRole(b) == QDialogButtonBox::AcceptRole) b->click();
                         });
        QAction* bars = child->action(editcore::Act::NeatenBars);
        EXPECT_NE(bars, nullptr);
        if (bars) bars->trigger();
        EXPECT_TRUE(watch.fired());
        return shown;
    }

    fs::path folder;
    SettingsLocation location;
};

TEST_F(NeatenSetting, TheFactorChosenIsKeptForTheNextRun) {
    {
        // A factor the settings file holds already: 0.25.
        std::ofstream(location.iniPath()) << "[Options]\nNeatenfactor=250\n";
    }
    EXPECT_EQ(run(70), 25);
    EXPECT_EQ(IniFile::parse(ini()).get("Options", "Neatenfactor").value_or(""), "700");
    // The next run opens the dialog at the factor chosen; cancelling it keeps the setting.
    EXPECT_EQ(run(-1), 70);
    EXPECT_EQ(IniFile::parse(ini()).get("Options", "Neatenfactor").value_or(""), "700");
}

} // namespace
} // namespace nv::test
