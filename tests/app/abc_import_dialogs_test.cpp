// The windows of Import ABC: the tune chooser refuses OK without a tune and takes a double
// click; the source window shows the stave size that fits the tune in the user's unit, imports at
// a new score's size unless that one is taken, reflows, and hands over what its controls say.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "abc/abc_text.h"
#include "app/abc_import_dialogs.h"
#include "model/strings.h"
#include "model/user_dialogs.h"

namespace nv::test {
namespace {

std::vector<abc::TuneEntry> threeTunes() {
    return abc::ListTunes(
        abc::SplitLines("X:1\nT:One\nK:C\nC|\nX:2\nT:Two\nK:C\nD|\nX:3\nT:Three\nK:C\nE|\n"), "b.abc");
}

TEST(AbcChooser, ListsTunesAndWantsOneChosen) {
    RecordingDialogs ui;
    AbcTuneChooser chooser(threeTunes(), ui, 0xCCCCCC);
    auto* list = chooser.findChild<QListWidget*>("lbTunes");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(1)->text(), "2: Two");
    chooser.accept();
    EXPECT_TRUE(ui.saw("Please choose a tune before selecting OK"));
    EXPECT_EQ(chooser.chosen(), -1);
    EXPECT_EQ(chooser.result(), 0);

    // A double click on a tune chooses it and closes.
    list->setCurrentRow(2);
    emit list->itemDoubleClicked(list->item(2));
    EXPECT_EQ(chooser.chosen(), 2);
    EXPECT_EQ(chooser.result(), QDialog::Accepted);
}

struct Source {
    explicit Source(bool inches,
                    std::vector<std::string> lines = {"X:1", "T:Reel", "L:1/8", "K:D",
                                                      "ABcd efga|bagf edcB::ABcd efga|bagf edcB|]"})
        : window({lines, "Reel", "book.abc", 1}, PageSetup{}, 0.3, inches, ui, 0xCCCCCC) {}
    template <typename T> T* get(const char* name) {
        T* w = window.findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    RecordingDialogs ui;
    AbcSourceDialog window;
};

TEST(AbcSourceWindow, StaveSizeInTheUsersUnit) {
    Source inches(true);
    // 32 notes: (32 x 15 + 50) x 4/3 units wide; the 7.5 inches of the page hold it at this size.
    double expected = 7.5 * 32 / ((32 * 15 + 50) * 4 / 3.0 + 5);
    EXPECT_EQ(inches.get<QLineEdit>("edstavesz")->text(), QString::asprintf("%1.3f", expected));
    Source mm(false);
    EXPECT_EQ(mm.get<QLineEdit>("edstavesz")->text(), QString::asprintf("%1.1f", expected * 25.4));
    // The tune is imported at a new score's size unless the user takes the one shown.
    EXPECT_DOUBLE_EQ(mm.window.options().staveSize, 0.3);
    EXPECT_TRUE(mm.get<QCheckBox>("cbTakeSize")->text().contains("7.6 mm"));
    mm.get<QCheckBox>("cbTakeSize")->click();
    EXPECT_NEAR(mm.window.options().staveSize, expected, 0.002);
    // Low density gives each note more room, so the stave gets smaller.
    mm.get<QRadioButton>("rgDensity_1")->click();
    EXPECT_LT(mm.window.options().staveSize, expected - 0.01);
    EXPECT_TRUE(mm.window.options().lowDensity);
    // A size typed in is taken.
    Source typed(true);
    QTest::keyClicks(typed.get<QLineEdit>("edstavesz"), "5");
    EXPECT_TRUE(typed.get<QCheckBox>("cbTakeSize")->isChecked());
}

TEST(AbcSourceWindow, ReflowOptionsAndUse) {
    Source s(true);
    s.get<QLineEdit>("edstavesz")->setText("0.5");
    s.get<QPushButton>("butReflow")->click();
    std::vector<std::string> lines = s.window.lines();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[4], "ABcd efga|bagf edcB:|");
    EXPECT_EQ(lines[5], "|:ABcd efga|bagf edcB|]");
    EXPECT_EQ(s.get<QLineEdit>("edstavesz")->text(), "0.500");

    s.get<QRadioButton>("rgtwid_1")->click();
    s.get<QRadioButton>("rgchords_1")->click();
    s.get<QRadioButton>("rgeol_1")->click();
    abc::AbcImportOptions o = s.window.options();
    EXPECT_TRUE(o.tildeIsRoll);
    EXPECT_EQ(o.chordChar, '+');
    EXPECT_EQ(o.endLineChar, '!');
    EXPECT_DOUBLE_EQ(o.staveSize, 0.5);

    s.get<QLineEdit>("edstavesz")->setText("big");
    s.window.accept();
    EXPECT_TRUE(s.ui.saw("Bad number format. Please try again."));
    EXPECT_EQ(s.window.result(), 0);
    s.get<QLineEdit>("edstavesz")->setText("0.3");
    s.get<QPushButton>("bbUse")->click();
    EXPECT_EQ(s.window.result(), QDialog::Accepted);
}

TEST(AbcSourceWindow, SaveAsWritesTheEditedText) {
    Source s(true, {"X:1", "T:Reel", "K:D", "ABc|"});
    std::string dir = (std::filesystem::temp_directory_path() / "abc_source_save").string();
    std::filesystem::create_directories(dir);
    QString proposed;
    s.window.setAskSaveFile([&](const QString& p) {
        proposed = p;
        return QString::fromStdString(dir + "/edited.abc");
    });
    s.get<QPlainTextEdit>("memo")->setPlainText("X:1\nT:Reel\nK:D\nABcd|\n");
    s.get<QPushButton>("bbSave")->click();
    EXPECT_EQ(proposed, "Reel.abc");
    std::ifstream in(dir + "/edited.abc");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "X:1\nT:Reel\nK:D\nABcd|\n");
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace nv::test
