/*
 * Tests the template chooser and the part range dialog. The chooser works against a real folder of
 * three templates saved with descriptions in unsorted order. The dialog shares the TemplateList
 * with the test, so deletions show up in both.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "app/save_dialogs.h"
#include "app/template_dialog.h"
#include "files/save.h"
#include "model/score.h"
#include "model/user_dialogs.h"
#include "saving/templates.h"

namespace fs = std::filesystem;

namespace nv {
namespace {

// mkdtemp replaces XXXXXX with a unique suffix and creates the folder, so separate runs do not
// collide.
struct TemplateFolder {
    fs::path path;
    TemplateList list;
    TemplateFolder() {
        std::string t = (fs::temp_directory_path() / "nvtpldlgXXXXXX").string();
        path = mkdtemp(t.data());
        for (const char* d : {"Brass band", "Anthem", "Choir"}) {
            auto score = NewScore();
            score->header.Description = d;
            RecordingDialogs ui;
            SaveOptions o;
            o.asTemplate = true;
            // Each template is saved with its description as its name, and the folder is scanned
            // once all three exist.
            SaveScore((path / (std::string(d) + ".NVT")).string(), *score, ui, o);
        }
        list.ScanTemplates(path);
    }
    ~TemplateFolder() { fs::remove_all(path); }
};

// Lists the texts of the widget's rows in display order.
QStringList shown(const QListWidget* w) {
    QStringList out;
    for (int i = 0; i < w->count(); ++i) out << w->item(i)->text();
    return out;
}

TEST(TemplateDialog, ShowsTheSortedListAndChoosesTheFirstByDefault) {
    TemplateFolder f;
    RecordingDialogs ui;
    TemplateSelectionDialog d(f.list, ui, 0xCCCCCC);
    EXPECT_EQ(d.windowTitle().toStdString(), "Notavel Template Selection");
    // Rows are sorted by description, whatever order the files were written in.
    EXPECT_EQ(shown(d.listWidget()), (QStringList{"Anthem", "Brass band", "Choir"}));
    EXPECT_EQ(d.listWidget()->currentRow(), 0);
    d.show();
    QTest::mouseClick(d.okButton(), Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.chosen(), 0);
    EXPECT_EQ(d.chosenFile(), (f.path / "Anthem.NVT").string());

    TemplateSelectionDialog twice(f.list, ui, 0xCCCCCC);
    twice.show();
    QListWidget* w = twice.listWidget();
    QPoint at = w->visualItemRect(w->item(2)).center();
    // A double click is a press and release followed by the double click itself.
    QTest::mouseClick(w->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(w->viewport(), Qt::LeftButton, {}, at);
    // Double clicking the third row chooses it, index 2 of the sorted list.
    EXPECT_EQ(twice.chosen(), 2);

    for (bool escape : {true, false}) {
        TemplateSelectionDialog none(f.list, ui, 0xCCCCCC);
        none.show();
        if (escape)
            QTest::keyClick(&none, Qt::Key_Escape);
        else
            QTest::mouseClick(none.noTemplateButton(), Qt::LeftButton);
        // Escape and No template both mean no choice: -1 and an empty file name.
        EXPECT_EQ(none.chosen(), -1);
        EXPECT_EQ(none.chosenFile(), "");
    }
}

TEST(TemplateDialog, DeleteAsksAndOnYesRemovesTheTemplate) {
    TemplateFolder f;
    RecordingDialogs ui;
    TemplateSelectionDialog d(f.list, ui, 0xCCCCCC);
    d.show();
    d.listWidget()->setCurrentRow(1);

    // The scripted No refuses the delete, so the file and its row stay.
    ui.script({Answer::No});
    QTest::mouseClick(d.deleteButton(), Qt::LeftButton);
    EXPECT_EQ(ui.entries().back().text, "About to delete template \"Brass band\". Are you sure?");
    EXPECT_TRUE(fs::exists(f.path / "Brass band.NVT"));
    EXPECT_EQ(d.listWidget()->count(), 3);

    ui.script({Answer::Yes});
    QTest::mouseClick(d.deleteButton(), Qt::LeftButton);
    EXPECT_FALSE(fs::exists(f.path / "Brass band.NVT"));
    EXPECT_EQ(shown(d.listWidget()), (QStringList{"Anthem", "Choir"}));
    // After a delete the selection returns to the first row, and the shared list shrinks too.
    EXPECT_EQ(d.listWidget()->currentRow(), 0);
    EXPECT_EQ(f.list.lines().size(), 2u);

    // With every template gone there is nothing to choose or delete.
    ui.script({Answer::Yes, Answer::Yes});
    // Two more Yes answers remove the remaining templates.
    QTest::mouseClick(d.deleteButton(), Qt::LeftButton);
    QTest::mouseClick(d.deleteButton(), Qt::LeftButton);
    EXPECT_EQ(d.listWidget()->count(), 0);
    EXPECT_FALSE(d.okButton()->isEnabled());
    EXPECT_FALSE(d.deleteButton()->isEnabled());
}

// With 12 parts the range runs from 1 to 12. Raising the start past the end pulls the end up, to 7
// here, and a start of 20 is clamped to 12.
TEST(SavePartDialog, TheEndNeverComesBeforeTheStart) {
    SavePartDialog d(12, 0xCCCCCC);
    EXPECT_EQ(d.windowTitle().toStdString(), "Save Part of Score");
    EXPECT_EQ(d.start(), 1);
    EXPECT_EQ(d.end(), 12);
    d.endBox()->setValue(4);
    d.startBox()->setValue(7);
    EXPECT_EQ(d.end(), 7);
    d.startBox()->setValue(20);
    EXPECT_EQ(d.start(), 12);
}

} // namespace
} // namespace nv
