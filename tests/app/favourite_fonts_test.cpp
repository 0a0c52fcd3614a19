/*
 * Tests the favourite fonts dialog, which lists the settings' favourite fonts under letters and
 * either picks one or edits it. Recorder stands in for the font chooser, the title prompt and the
 * yes/no question, recording what each was asked and giving set answers. In Select mode a left
 * click or a letter key chooses a font and accepts; a right click asks for a new title. Titles
 * reach the settings only when the dialog closes, and in Edit mode a changed font can also be
 * replaced throughout a score.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/favourite_fonts.h"
#include "model/score.h"
#include "model/user_dialogs.h"

namespace nv {
namespace {

// Each answer is set before the click that needs it; an empty optional answers as if the user
// cancelled.
struct Recorder {
    std::vector<std::string> titleCaptions;
    std::vector<std::string> questions;
    std::optional<std::string> titleAnswer;
    std::optional<SettingsFont> fontAnswer;
    bool confirmAnswer = true;

    FavouriteFontsDialog::Hooks hooks() {
        FavouriteFontsDialog::Hooks h;
        h.chooseFont = [this](const SettingsFont&, QWidget*) { return fontAnswer; };
        h.askTitle = [this](const std::string& caption, const std::string& prompt, const std::string&,
                            QWidget*) {
            titleCaptions.push_back(caption + "|" + prompt);
            return titleAnswer;
        };
        h.confirm = [this](const std::string& q, QWidget*) {
            questions.push_back(q);
            return confirmAnswer;
        };
        return h;
    }
};

TEST(FavouriteFonts, LettersSkipIAndO) {
    std::string letters;
    for (int i = 0; i < kFavouriteFonts; ++i) letters += FavouriteLetter(i);
    EXPECT_EQ(letters, "ABCDEFGHJKLMNPQR");
    EXPECT_EQ(FavouriteFontHint({"Arial", 10, fontstyle::Bold | fontstyle::Italic, 1}),
              "Arial, 10 point, bold italic");
}

TEST(FavouriteFonts, SelectModeChoosesWithAClickOrItsLetter) {
    Settings settings = DefaultSettings({});
    Recorder r;
    // The boolean picks the heading's spelling: true gives "Favorite", false "Favourite". Select
    // mode has no OK button.
    FavouriteFontsDialog d(settings, FavouriteFontsMode::Select, true, nullptr, 0xCCCCCC, nullptr, r.hooks());
    EXPECT_EQ(d.headingLabel()->text().toStdString(), "Select Favorite font");
    EXPECT_EQ(d.instructionLabel()->text().toStdString(), "Click a font to select");
    EXPECT_EQ(d.okButton(), nullptr);
    EXPECT_EQ(d.titleLabel(0)->text().toStdString(), "Title");
    // Each title is drawn in its own font, so the label's point size is the favourite's size.
    EXPECT_EQ(d.titleLabel(0)->font().pointSize(), 30);
    EXPECT_EQ(d.titleLabel(2)->toolTip().toStdString(), "Times New Roman, 12 point, bold");
    d.show();
    QTest::mouseClick(d.titleLabel(9), Qt::LeftButton);
    EXPECT_EQ(d.selected(), 9);
    EXPECT_EQ(d.result(), QDialog::Accepted);

    FavouriteFontsDialog byKey(settings, FavouriteFontsMode::Select, false, nullptr, 0xCCCCCC, nullptr,
                               r.hooks());
    EXPECT_EQ(byKey.headingLabel()->text().toStdString(), "Select Favourite font");
    byKey.show();
    QTest::keyClick(&byKey, Qt::Key_P); // the 14th favourite: I and O have no font
    EXPECT_EQ(byKey.selected(), 13);
}

TEST(FavouriteFonts, RightClickRenamesAndAnEmptyTitleBecomesNoNameGiven) {
    Settings settings = DefaultSettings({});
    Recorder r;
    {
        FavouriteFontsDialog d(settings, FavouriteFontsMode::Select, false, nullptr, 0xCCCCCC, nullptr,
                               r.hooks());
        d.show();
        // An empty title is stored as "No name given", while a cancelled prompt leaves the title
        // alone.
        r.titleAnswer = "";
        QTest::mouseClick(d.titleLabel(4), Qt::RightButton);
        r.titleAnswer = "Rehearsal letters";
        QTest::mouseClick(d.titleLabel(5), Qt::RightButton);
        r.titleAnswer = std::nullopt; // Cancel keeps the title
        QTest::mouseClick(d.titleLabel(6), Qt::RightButton);
        EXPECT_EQ(d.titleLabel(4)->text().toStdString(), "No name given");
        // Not yet in the settings: titles are copied back when the dialog closes...
        EXPECT_EQ(settings.favouriteFonts[4].usedFor, "Font 5");
        // Rejecting still copies the edited titles back into the settings.
        d.reject();
    }
    // ...whichever way it closes.
    EXPECT_EQ(settings.favouriteFonts[4].usedFor, "No name given");
    EXPECT_EQ(settings.favouriteFonts[5].usedFor, "Rehearsal letters");
    EXPECT_EQ(settings.favouriteFonts[6].usedFor, "Font 7");
    // The caption numbers favourites from 1, so index 4 is "Favourite font 5".
    EXPECT_EQ(r.titleCaptions.front(), "Favourite font 5|Description of use:");
}

TEST(FavouriteFonts, EditModeChangesTheFontAndOffersToChangeTheScore) {
    Settings settings = DefaultSettings({});
    auto score = NewScore();
    RecordingDialogs ui;
    score->fonts.setUsed(0); // the bar number font
    // The score's tempo font matches favourite 2 except for its colour, which the replacement must
    // keep.
    FontRecord tempo = ToFontRecord(settings.favouriteFonts[2].font);
    tempo.Colour = 0xFF;
    int tempoNumber = score->fonts.AddFont(tempo, ui);
    int lyricsNumber = score->fonts.AddFont(ToFontRecord({"Arial", 11, 0, 1}), ui);

    Recorder r;
    FavouriteFontsDialog d(settings, FavouriteFontsMode::Edit, false, score.get(), 0xCCCCCC, nullptr,
                           r.hooks());
    EXPECT_EQ(d.headingLabel()->text().toStdString(), "Edit Favourite font");
    EXPECT_EQ(d.instructionLabel()->text().toStdString(),
              "Click a font title to edit, right-click to change its title");
    ASSERT_NE(d.okButton(), nullptr);
    d.show();

    // The font dialog cancelled: nothing changes.
    QTest::mouseClick(d.titleLabel(2), Qt::LeftButton);
    EXPECT_TRUE(r.questions.empty());

    r.fontAnswer = SettingsFont{"Liberation Serif", 14, fontstyle::Italic, 1};
    // Key C is the third letter, so it edits favourite 2 like a click on that title.
    QTest::keyClick(&d, Qt::Key_C);
    EXPECT_EQ(settings.favouriteFonts[2].font, *r.fontAnswer);
    ASSERT_EQ(r.questions.size(), 1u);
    EXPECT_EQ(r.questions[0],
              "... and would you like me to change all uses of this font in the current score to your "
              "selection?");
    EXPECT_TRUE(d.scoreChanged());
    EXPECT_EQ(score->fonts[tempoNumber].Name, "Liberation Serif");
    EXPECT_EQ(score->fonts[tempoNumber].Size, 14);
    EXPECT_EQ(score->fonts[tempoNumber].Style, fontstyle::Italic);
    EXPECT_EQ(score->fonts[tempoNumber].Colour, 0xFFu);
    // The lyrics font does not match the old favourite, so it keeps its name.
    EXPECT_EQ(score->fonts[lyricsNumber].Name, "Arial");

    // Answered No, the score keeps its fonts.
    r.confirmAnswer = false;
    r.fontAnswer = SettingsFont{"Liberation Sans", 9, 0, 1};
    QTest::mouseClick(d.titleLabel(8), Qt::LeftButton);
    EXPECT_EQ(settings.favouriteFonts[8].font.name, "Liberation Sans");
    EXPECT_EQ(d.titleLabel(8)->font().pointSize(), 9);
    // ReplaceFontInScore returns how many fonts it replaced, here none since no score font
    // matches.
    EXPECT_EQ(ReplaceFontInScore(*score, ToFontRecord({"Nothing", 3, 0, 1}), ToFontRecord({"X", 4, 0, 1})),
              0);

    QTest::mouseClick(d.okButton(), Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

} // namespace
} // namespace nv
