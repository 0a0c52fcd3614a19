/*
 * Drives the page setup and stave size dialogs through their accessors. RecordingDialogs stands in
 * for message boxes, so a test can check what the user would have been told.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "app/page_setup_dialog.h"
#include "model/user_dialogs.h"

namespace nv {
namespace {

// setText alone does not emit editingFinished, so the signal is raised by hand to make the dialog
// check the box as if the user had left it.
void typeInto(QLineEdit* e, const QString& s) {
    e->setText(s);
    emit e->editingFinished();
}

TEST(PageSetupDialogTest, ShowsTheStandardSizeAndTurnsThePage) {
    RecordingDialogs ui;
    PageSetup p;
    p.Width = 8.26;
    p.Length = 11.69;
    p.TopM = 0.5, p.BotM = 0.6, p.LeftM = 0.7, p.RightM = 0.8;
    PageSetupDialog d("This score page setup", p, LengthUnit::Inch, ui, 0xFFFFFF);
    EXPECT_EQ(d.windowTitle(), "This score page setup");
    EXPECT_TRUE(d.sizeButton(1)->isChecked()); // A4
    // The printable width is the page width less both side margins: 8.26 - 0.7 - 0.8 = 6.76.
    EXPECT_EQ(d.widthLabel()->text(), "Width 6.760");
    d.landscapeButton()->click();
    EXPECT_EQ(d.edit(1)->text(), "11.690"); // width
    EXPECT_EQ(d.edit(2)->text(), "0.700");  // top takes the left margin
    EXPECT_EQ(d.edit(5)->text(), "0.500");  // right takes the top
    EXPECT_TRUE(d.sizeButton(1)->isChecked());
    // 11.71 matches no standard size, so the dialog falls back to the custom size button.
    typeInto(d.edit(1), "11.71"); // a custom width
    EXPECT_TRUE(d.sizeButton(7)->isChecked());
    d.millimetreButton()->click();
    // The top margin, now 0.7 inch, becomes 17.78 mm and is shown to one decimal place.
    EXPECT_EQ(d.edit(2)->text(), "17.8");
}

TEST(PageSetupDialogTest, BadBoxesKeepTheirValueAndBadMarginsKeepTheFormOpen) {
    RecordingDialogs ui;
    PageSetupDialog d("Page setup", PageSetup{}, LengthUnit::Inch, ui, 0xFFFFFF);
    typeInto(d.edit(2), "abc");
    EXPECT_TRUE(ui.saw("Box contains invalid numeric format"));
    // A box that fails to parse is refilled with its last good value, here the top margin of 0.5.
    EXPECT_EQ(d.edit(2)->text(), "0.500");
    typeInto(d.edit(2), "-1");
    EXPECT_TRUE(ui.saw("Lengths cannot be negative."));
    EXPECT_DOUBLE_EQ(d.page().TopM, 0.5);
    typeInto(d.edit(2), "6");
    typeInto(d.edit(3), "6");
    EXPECT_TRUE(
        d.warningLabel()->text().startsWith("Bottom and Top Margins are bigger than the page length!"));
    d.okButton()->click();
    // With the margins overlapping, OK leaves the dialog unaccepted; lowering the bottom margin to
    // 1 lets it through.
    EXPECT_EQ(d.result(), QDialog::Rejected); // still open: nothing accepted
    EXPECT_TRUE(d.isVisible() || d.result() != QDialog::Accepted);
    typeInto(d.edit(3), "1");
    d.okButton()->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(d.page().TopM, 6);
}

TEST(StaveSizeDialog, TakesNumbersAndFractionsAndRefusesTheRest) {
    RecordingDialogs ui;
    Tstavesizedlg d(0.25, 0.299, LengthUnit::Inch, ui, 0xFFFFFF);
    EXPECT_EQ(d.sizeEdit()->text(), "0.250");
    d.largestButton()->click();
    EXPECT_EQ(d.sizeEdit()->text(), "0.299");
    d.sizeEdit()->setText("1/0");
    d.accept();
    EXPECT_TRUE(ui.saw("Bad number format in Size box"));
    EXPECT_NE(d.result(), QDialog::Accepted);
    d.sizeEdit()->setText("1/3");
    d.accept();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_NEAR(d.size(), 1.0 / 3, 1e-9);

    Tstavesizedlg mm(0.25, 0.299, LengthUnit::Millimetre, ui, 0xFFFFFF);
    mm.sizeEdit()->setText("12");
    mm.accept();
    // Millimetre input is kept in inches: 12 / 25.4 = 0.47244.
    EXPECT_NEAR(mm.size(), 0.47244, 1e-9);
}

} // namespace
} // namespace nv
