/*
 * Tests the shared message boxes, the dialog colour rule, keyboard mnemonics and the bad news
 * window. Modal boxes are answered by ModalWatch objects created before the call that shows them,
 * because the box is answered from inside that call. Each watch acts only once, so a test that
 * needs a second answer makes a second watch.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QVBoxLayout>

#include "app/dialog_colour.h"
#include "app/error_window.h"
#include "app/shared_dialogs.h"
#include "modal.h"
#include "model/strings.h"
#include "settings/settings.h"

namespace nv {
namespace {

using test::ModalWatch;

// Message 924 is a suppressible warning of the editor ("Finish or abandon the provisional
// object first...").
constexpr int kWarning = 924;

TEST(DialogColour, FollowsTheMainWindowColour) {
    struct Case {
        uint32_t main;
        int depth;
        bool white;
        uint32_t expected;
    } cases[] = {
        {0x000000, 32, false, 0x808080}, {0xFFFFFF, 32, false, 0xCCCCCC}, {0x808000, 32, false, 0xC0C080},
        {0x7F7F7F, 24, false, 0xBFBFBF}, {0xC8C8C8, 32, false, 0xA0A0A0}, {0x000000, 8, false, 0x80FFFF},
        {0xFFFFFF, 4, false, 0x80FFFF},  {0x000000, 8, true, 0xFFFFFF},   {0x123456, 32, true, 0xFFFFFF},
        {0x80FF80, 32, false, 0x66CC66},
    };
    // Each case pairs a main window colour, a screen depth and the white flag with the colour
    // expected for dialogs.
    for (const Case& c : cases)
        EXPECT_EQ(DialogColour(c.main, c.depth, c.white), c.expected)
            << std::hex << c.main << " depth " << c.depth;
    // LightenHalf moves each channel halfway to white, rounding up: 0xCC (204) becomes 0xE6 (230),
    // and 0 becomes 0x80 (128).
    EXPECT_EQ(LightenHalf(0xCCCCCC), 0xE6E6E6u);
    EXPECT_EQ(LightenHalf(0x000000), 0x808080u);
}

TEST(SuppressibleBox, IsNotShownAtOrAboveItsLevelNorWhenSilenced) {
    Settings settings;
    settings.user.level = 3;
    SharedDialogs dialogs(settings);
    // Rejects any dialog that appears; fired() reports whether one did.
    auto watch = ModalWatch::on<QDialog>([](QDialog* d) { d->reject(); });
    // A user level of 3 is not below the message level of 3, so the box is skipped and Ok is
    // returned.
    EXPECT_EQ(dialogs.ShowSuppressible(kWarning, 3, true), Answer::Ok);
    EXPECT_EQ(dialogs.ShowSuppressibleInformation(kWarning, 2, true), Answer::Ok);
    settings.user.level = 1;
    settings.suppressed.add(kWarning);
    EXPECT_EQ(dialogs.ShowSuppressible(kWarning, 3, true), Answer::Ok);
    // The wait gives the 5 ms watch timer several chances to find a box, so fired() still being
    // false shows that none was shown.
    QTest::qWait(30);
    EXPECT_FALSE(watch->fired());
    // Below its level and not silenced, it is shown.
    settings.suppressed.clear();
    EXPECT_TRUE(dialogs.wouldShow(kWarning, 3));
    // Once the box is shown, the watch rejects it and the call answers Cancel.
    EXPECT_EQ(dialogs.ShowSuppressible(kWarning, 3, true), Answer::Cancel);
    EXPECT_TRUE(watch->fired());
}

TEST(SuppressibleBox, TickingAndCancellingSilencesTheMessageAndAnswersCancel) {
    Settings settings;
    SharedDialogs dialogs(settings);
    std::string shown, title, notice;
    bool hadCancel = false;
    // Ticks the do-not-show box and then cancels. The notice about silencing comes as a separate
    // QMessageBox, answered by the second watch.
    auto box = ModalWatch::on<SuppressibleBox>([&](SuppressibleBox* b) {
        shown = b->textLabel()->text().toStdString();
        title = b->windowTitle().toStdString();
        hadCancel = b->cancelButton() != nullptr;
        EXPECT_FALSE(b->checkBox()->isChecked());
        QTest::mouseClick(b->checkBox(), Qt::LeftButton);
        QTest::mouseClick(b->cancelButton(), Qt::LeftButton);
    });
    auto info = ModalWatch::on<QMessageBox>([&](QMessageBox* m) {
        notice = m->text().toStdString();
        m->accept();
    });
    EXPECT_EQ(dialogs.ShowSuppressible(kWarning, 3, true), Answer::Cancel);
    EXPECT_EQ(shown, MessageText(kWarning));
    EXPECT_EQ(title, "Warning");
    EXPECT_TRUE(hadCancel);
    EXPECT_EQ(notice,
              "You have chosen not to see this message again.\n\nBut you can resurrect it with Options | "
              "Desktop | Reinstate warnings.");
    EXPECT_TRUE(settings.suppressed.has(kWarning));
    // From then on it is answered OK without a box.
    EXPECT_EQ(dialogs.ShowSuppressible(kWarning, 3, true), Answer::Ok);
    // The silenced number is what the settings file keeps.
    EXPECT_EQ(settings.suppressed.format()[0], "39C");
}

TEST(SuppressibleBox, EscapeMeansOkWithoutCancelAndCancelWithIt) {
    Settings settings;
    SharedDialogs dialogs(settings);
    // A fresh watch is made for each round, since a watch fires only once. Escape must answer Ok
    // when there is no Cancel button and Cancel when there is, and it must never silence the
    // message.
    for (bool withCancel : {false, true}) {
        bool hadCancel = true;
        std::string title;
        auto watch = ModalWatch::on<SuppressibleBox>([&](SuppressibleBox* b) {
            hadCancel = b->cancelButton() != nullptr;
            title = b->windowTitle().toStdString();
            QTest::keyClick(b, Qt::Key_Escape);
        });
        Answer a = dialogs.ShowSuppressibleInformation(kWarning, 5, withCancel);
        EXPECT_EQ(a, withCancel ? Answer::Cancel : Answer::Ok);
        EXPECT_EQ(hadCancel, withCancel);
        EXPECT_EQ(title, "Information");
        EXPECT_FALSE(settings.suppressed.has(kWarning));
    }
}

TEST(SharedDialogs, ErrorPairJoinsItsTwoTexts) {
    // The joined text uses carriage returns; the box shows them as line breaks and drops the
    // trailing one.
    EXPECT_EQ(ErrorPairText("Cannot open", "/tmp/x.nvl"), "Cannot open\r\r/tmp/x.nvl\r");
    Settings settings;
    SharedDialogs dialogs(settings);
    std::string shown;
    auto watch = ModalWatch::on<QMessageBox>([&](QMessageBox* m) {
        shown = m->text().toStdString();
        EXPECT_EQ(m->windowTitle().toStdString(), "Error");
        m->accept();
    });
    dialogs.ShowErrorPair("Cannot open", "/tmp/x.nvl");
    EXPECT_EQ(shown, "Cannot open\n\n/tmp/x.nvl");
}

TEST(QtDialogs, QuestionsAnswerWithTheButtonPressed) {
    Settings settings;
    SharedDialogs dialogs(settings);
    QtDialogs ui(dialogs);
    // This watch acts on the first box only, so the second question is answered by the escape
    // watch made after it.
    auto watch = ModalWatch::on<QMessageBox>([](QMessageBox* m) { m->button(QMessageBox::No)->click(); });
    EXPECT_EQ(ui.ask(MsgKind::Confirmation, "Sure?", Buttons::YesNo, Answer::Yes), Answer::No);
    auto escape = ModalWatch::on<QMessageBox>([](QMessageBox* m) { QTest::keyClick(m, Qt::Key_Escape); });
    EXPECT_EQ(ui.ask(MsgKind::Warning, "Go on?", Buttons::OkCancel, Answer::Ok), Answer::Cancel);
    std::vector<std::string> status;
    // Status text goes to whatever sink is set, here a vector.
    ui.setStatusSink([&](const std::string& s) { status.push_back(s); });
    ui.status("Score saved as x.NVL");
    EXPECT_EQ(status, (std::vector<std::string>{"Score saved as x.NVL"}));
}

// Throws from inside event handling so the application's handling of uncaught errors can be
// exercised.
class Thrower : public QObject {
public:
    std::string what;
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) throw std::runtime_error(what);
        return QObject::event(e);
    }
};

TEST(Mnemonics, ChooseARadioOrCheckBoxBeforeTheNextKey) {
    // Enter straight after Alt+W must act on the button Alt+W chose, not on the one before it.
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* stave = new QRadioButton("Current &stave", &dialog);
    auto* whole = new QRadioButton("&Whole score", &dialog);
    auto* stems = new QCheckBox("&Adjust stems", &dialog);
    for (QWidget* w :
         {static_cast<QWidget*>(stave), static_cast<QWidget*>(whole), static_cast<QWidget*>(stems)})
        layout->addWidget(w);
    stave->setChecked(true);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    // Alt+W checks the radio button and moves focus to it straight away.
    QTest::keyClick(&dialog, Qt::Key_W, Qt::AltModifier);
    EXPECT_TRUE(whole->isChecked());
    EXPECT_TRUE(whole->hasFocus());
    QTest::keyClick(&dialog, Qt::Key_A, Qt::AltModifier);
    EXPECT_TRUE(stems->isChecked());
    // The press Qt would have finished later does not undo the choice.
    QTest::qWait(200);
    EXPECT_TRUE(whole->isChecked());
    EXPECT_TRUE(stems->isChecked());
}

TEST(BadNews, AnUnexpectedErrorIsShownAndTheProgramCarriesOn) {
    // The test runs under NotavelApplication, which owns the bad news window.
    auto* app = qobject_cast<NotavelApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    struct Case {
        const char* thrown;
        const char* shown;
    } cases[] = {
        {"The parameter is incorrect", "Out of resources."},
        {"The parameter is incorrect (87)", "Out of resources."},
        {"The parameter is incorrec", "The parameter is incorrec"},
        {"Stave index out of range", "Stave index out of range"},
    };
    // Both forms of the parameter message are replaced by Out of resources; a near miss and any
    // other text are shown as thrown.
    for (const Case& c : cases) {
        Thrower t;
        t.what = c.thrown;
        QEvent e(QEvent::User);
        // The exception does not escape sendEvent: it returns false, and a window that is not
        // modal appears, so the program carries on.
        EXPECT_FALSE(QCoreApplication::sendEvent(&t, &e));
        BadNewsWindow* w = app->badNewsWindow();
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->isVisible());
        EXPECT_FALSE(w->isModal());
        EXPECT_EQ(w->windowTitle().toStdString(), "Bad news");
        EXPECT_EQ(w->messageLabel()->text().toStdString(), c.shown);
        QTest::mouseClick(w->continueButton(), Qt::LeftButton);
        EXPECT_FALSE(w->isVisible());
    }
    // A handler installed by the main window is told instead.
    std::vector<std::string> told;
    app->setErrorHandler([&](const std::string& s) { told.push_back(s); });
    Thrower t;
    t.what = "boom";
    QEvent e(QEvent::User);
    QCoreApplication::sendEvent(&t, &e);
    EXPECT_EQ(told, (std::vector<std::string>{"boom"}));
    // A handler that shows bad news in the window is put back so later tests see the usual
    // behaviour.
    app->setErrorHandler([app](const std::string& s) { app->showBadNews(s); });
    // Only the start of the program details is fixed; the version after it is not checked.
    EXPECT_EQ(ProgramDetailsText().rfind("Program name :Notavel 5\nVersion : ", 0), 0u);
}

} // namespace
} // namespace nv
