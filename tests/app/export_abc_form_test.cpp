// The ABC export form: its starting values, the key field and its alternatives, regeneration,
// and saving into a tunebook that abc2midi reads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include "app/export_abc_form.h"
#include "model/user_dialogs.h"
#include "support/score_builder.h"

namespace nv::test {
namespace {

namespace fs = std::filesystem;

// Stave positions counted from B4 as 0, one per letter step: D5 is two steps above and G4 two
// below.
constexpr int B4 = 0, D5 = 2, G4 = -2;

std::unique_ptr<Score> AirInD() {
    ScoreBuilder b;
    b.system().clef(Treble).key(2).time(3, 4).text("Air", 1).note(D5).note(B4, 4).note(G4, 4).barline();
    return b.build();
}

// Keeps the recording dialogs alive alongside the form they are handed to. get fails the test with
// the widget's name when no child has it, but still returns the null pointer.
struct Form {
    explicit Form(const Score& score) : form(score, ui, 0xCCCCCC) {}
    template <typename T> T* get(const char* name) {
        T* w = form.findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    std::string memo() { return get<QPlainTextEdit>("memoABC")->toPlainText().toStdString(); }
    RecordingDialogs ui;
    ExportAbcDialog form;
};

// rfind from position 0 matches only at the start, so this is a prefix test on each line.
bool HasLine(const std::string& text, const std::string& start) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(start, 0) == 0) return true;
    return false;
}

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Checks the score's values as the form shows them, and that every change to a field regenerates
// the ABC text in the memo at once.
TEST(ExportAbcForm, StartsFromTheScoreAndFollowsTheKeyField) {
    auto score = AirInD();
    Form f(*score);
    auto* edK = f.get<QLineEdit>("edK");
    auto* cbK = f.get<QComboBox>("cbK");
    EXPECT_EQ(f.get<QLineEdit>("EdT")->text(), "Air");
    EXPECT_EQ(edK->text(), "D");
    // The two sharps of D give seven entries, with the major key first and its relative minor
    // second.
    ASSERT_EQ(cbK->count(), 7);
    EXPECT_TRUE(cbK->isEnabled());
    EXPECT_EQ(cbK->itemText(0), "D");
    EXPECT_EQ(cbK->itemText(1), "Bm");
    EXPECT_TRUE(f.get<QCheckBox>("cbwithtempo")->isChecked());
    EXPECT_TRUE(f.get<QRadioButton>("rbAppend")->isChecked());
    EXPECT_TRUE(HasLine(f.memo(), "K:D"));
    EXPECT_TRUE(HasLine(f.memo(), "T:Air"));
    EXPECT_TRUE(HasLine(f.memo(), "Q:"));

    // Typing a key with nine sharps: no alternatives.
    edK->setFocus();
    // Selecting all first makes the typed text replace the field instead of being added to it.
    edK->selectAll();
    QTest::keyClicks(edK, "D#");
    EXPECT_EQ(edK->text(), "D#");
    EXPECT_EQ(cbK->count(), 0);
    EXPECT_FALSE(cbK->isEnabled());

    // Back to a key the list knows; choosing an alternative copies its field and regenerates.
    edK->selectAll();
    QTest::keyClicks(edK, "G");
    ASSERT_TRUE(cbK->isEnabled());
    // A Dorian shares the one sharp of G major, so it is listed among G's alternatives.
    int dorian = cbK->findText("ADor");
    ASSERT_GE(dorian, 0);
    cbK->setCurrentIndex(dorian);
    // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so the
    // signal is emitted by hand.
    emit cbK->activated(dorian);
    EXPECT_EQ(edK->text(), "ADor");
    EXPECT_TRUE(HasLine(f.memo(), "K:ADor"));

    // C major offers the highland pipes, which puts "HP" into the field.
    edK->selectAll();
    QTest::keyClicks(edK, "C");
    // The pipes entry is listed as "GHB", but choosing it writes "HP" into the key field.
    int pipes = cbK->findText("GHB");
    ASSERT_GE(pipes, 0);
    emit cbK->activated(pipes);
    EXPECT_EQ(edK->text(), "HP");
    EXPECT_TRUE(HasLine(f.memo(), "K:HP"));

    // Leaving out the tempo, and the other header options.
    QTest::mouseClick(f.get<QCheckBox>("cbwithtempo"), Qt::LeftButton);
    EXPECT_FALSE(HasLine(f.memo(), "Q:"));
    f.get<QLineEdit>("EdC")->setText("Trad.");
    f.get<QSpinBox>("seX")->setValue(12);
    EXPECT_TRUE(HasLine(f.memo(), "C:Trad."));
    EXPECT_TRUE(HasLine(f.memo(), "X:12"));
    f.get<QLineEdit>("EdT")->setText("");
    EXPECT_FALSE(HasLine(f.memo(), "T:"));

    // Append as Next tune disables the number.
    f.get<QCheckBox>("cbX")->setChecked(true);
    EXPECT_FALSE(f.get<QSpinBox>("seX")->isEnabled());
}

TEST(ExportAbcForm, CombinesTunebooks) {
    using abc::IfFileExists;
    // The book's highest X: number is 7, so a tune numbered as the next one gets X:8, while
    // without that option it keeps its own X:1.
    const std::string book = "X:3\nT:One\nK:C\nCDE|\n\nX:7\nT:Two\nK:G\nGAB|\n";
    const std::string tune = "X:1\nT:New\nK:D\nd2|";
    struct Case {
        std::string existing;
        IfFileExists mode;
        bool next;
        std::string expected;
    } cases[] = {
        {book, IfFileExists::Append, true, book + "\nX:8\nT:New\nK:D\nd2|\n"},
        {book, IfFileExists::Append, false, book + "\nX:1\nT:New\nK:D\nd2|\n"},
        {book + "\n\n\n", IfFileExists::Append, true, book + "\nX:8\nT:New\nK:D\nd2|\n"},
        {book, IfFileExists::Insert, true, "X:8\nT:New\nK:D\nd2|\n\n" + book},
        {book, IfFileExists::Overwrite, true, "X:8\nT:New\nK:D\nd2|\n"},
        {book, IfFileExists::Overwrite, false, "X:1\nT:New\nK:D\nd2|\n"},
        {"", IfFileExists::Append, true, "X:1\nT:New\nK:D\nd2|\n"},
        {"% no tunes\n", IfFileExists::Append, true, "% no tunes\n\nX:1\nT:New\nK:D\nd2|\n"},
        // The file's header stays at the top.
        {"%abc-2.1\nI:linebreak $\n\n" + book, IfFileExists::Insert, true,
         "%abc-2.1\nI:linebreak $\n\nX:8\nT:New\nK:D\nd2|\n\n" + book},
        {"%abc-2.1\n", IfFileExists::Insert, false, "%abc-2.1\n\nX:1\nT:New\nK:D\nd2|\n"},
        // A bad or huge number does not count, and the count never wraps.
        {"X:abc\nX:99999999999999999999999\n", IfFileExists::Append, true,
         "X:abc\nX:99999999999999999999999\n\nX:1\nT:New\nK:D\nd2|\n"},
    };
    // Trailing blank lines of the book shrink to one blank separator, Insert puts the tune before
    // the first tune but after any file header, and a book with no valid number starts again at
    // X:1.
    for (const Case& c : cases)
        EXPECT_EQ(abc::CombineTunebook(c.existing, tune, c.mode, c.next), c.expected) << c.existing;
    // A tune without an X: field gets one.
    EXPECT_EQ(abc::CombineTunebook(book, "T:Bare\nK:C\nC|\n", IfFileExists::Insert, true).substr(0, 5),
              "X:8\nT");
}

TEST(ExportAbcForm, SaveAppendsTheNextTuneThatAbc2midiReads) {
    // The process id keeps parallel test runs from sharing a directory.
    fs::path dir = fs::temp_directory_path() / ("nv_abcform_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    auto score = AirInD();
    fs::path book = dir / "book.abc";
    {
        Form first(*score);
        first.get<QRadioButton>("rbOverwrite")->setChecked(true);
        // The first save replaces any file and reports a single status line naming the path.
        ASSERT_TRUE(first.form.saveTo(book.string()));
        ASSERT_EQ(first.ui.statusLines().size(), 1u);
        EXPECT_EQ(first.ui.statusLines()[0], "ABC tune saved as " + book.string());
    }
    {
        Form second(*score);
        second.get<QLineEdit>("EdT")->setText("Second");
        second.get<QCheckBox>("cbX")->setChecked(true);
        ASSERT_TRUE(second.form.saveTo(book.string()));
    }
    std::string text = ReadAll(book);
    // The first tune keeps the number the form starts with, 0, and the second is numbered next
    // after it, 1.
    EXPECT_TRUE(HasLine(text, "X:0"));
    EXPECT_TRUE(HasLine(text, "X:1"));
    EXPECT_NE(text.find("\n\nX:1\nT:Second\n"), std::string::npos) << text;

    // The skip comes after the file checks, so these still count when abc2midi is absent.
    if (std::system("command -v abc2midi >/dev/null 2>&1") != 0) GTEST_SKIP() << "abc2midi is missing";
    std::string cmd = "cd '" + dir.string() + "' && abc2midi book.abc >log.txt 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    std::string log = ReadAll(dir / "log.txt");
    EXPECT_EQ(log.find("Error"), std::string::npos) << log;
    EXPECT_EQ(log.find("Warning"), std::string::npos) << log;
    // One MIDI file is expected per tune, named after the book and each tune's X: number.
    EXPECT_TRUE(fs::exists(dir / "book0.mid")) << log;
    EXPECT_TRUE(fs::exists(dir / "book1.mid")) << log;

    // A file that cannot be written is reported, and nothing claims success.
    Form third(*score);
    // The "missing" directory is never created, so the write fails.
    EXPECT_FALSE(third.form.saveTo((dir / "missing" / "x.abc").string()));
    ASSERT_EQ(third.ui.entries().size(), 1u);
    EXPECT_EQ(third.ui.entries()[0].kind, MsgKind::Error);
    EXPECT_TRUE(third.ui.statusLines().empty());
    fs::remove_all(dir);
}

} // namespace
} // namespace nv::test
