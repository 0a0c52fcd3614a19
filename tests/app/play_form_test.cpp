// The play window on the offscreen platform: volume and tempo, the dotted-crotchet unit, Save Midi
// and its question, the temporary file of a play gone after its end or Stop, the hint after a
// system, no synthesiser; the instrument dialog's favourites; the pipe-music boxes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include "app/play_form.h"
#include "app/sound_dialogs.h"
#include "app/stave_sound.h"
#include "model/score.h"
#include "model/strings.h"
#include "model/user_dialogs.h"
#include "playback/sound_output.h"
#include "settings/settings.h"
#include "support/score_builder.h"

namespace nv::test {
namespace {

namespace fs = std::filesystem;

// A synthesiser that plays for a given number of polls, and keeps what it was given.
class FakeSound : public SoundOutput {
public:
    std::string waitUntilLoaded() override { return {}; }
    // Keeps the bytes it is handed and arms the countdown, so a play lasts for polls calls of
    // playing().
    bool play(const std::string& bytes, std::string&) override {
        played = bytes;
        left = polls;
        ++plays;
        return true;
    }
    // Only a cutting stop is counted, which lets the tests tell Stop apart from the window letting
    // the last notes ring out.
    void stop(bool cut) override {
        left = 0;
        stops += cut ? 1 : 0;
    }
    // Each poll uses up one of the polls. With polls = 3 it answers true three times and false
    // from then on.
    bool playing() const override { return left > 0 && --left >= 0; }
    // The position advances by 96 for each poll used, and -1 means nothing is playing. With polls
    // = 3 and one poll used, left is 2 and the tick is 96.
    int64_t tick() const override { return left > 0 ? 96 * (polls - left) : -1; }

    // How many polls a play lasts. Tests raise it to 1000 so that a play is still running when
    // they press Stop.
    int polls = 3;
    mutable int left = 0;
    int plays = 0, stops = 0;
    std::string played;
};

// Builds one system with the given number of staves, each with a treble clef, the time signature
// num/den and three notes.
std::unique_ptr<Score> Music(int staves, int num = 4, int den = 4) {
    ScoreBuilder b;
    b.system(staves);
    for (int s = 1; s <= staves; ++s)
        b.onStave(s).clef(Treble).time(num, den).at(100).note(0).note(1).note(2);
    return b.build();
}

struct Window {
    explicit Window(std::unique_ptr<Score> s, SoundOutput* sound)
        : score(std::move(s)), settings(DefaultSettings({})), form(settings, ui, sound) {
        // The window asks for the target only when it needs it, so later changes to fileName, as
        // in the Save Midi test, are seen.
        form.setTarget([this] { return PlayTarget{score.get(), 1, 1, fileName}; });
        // Each test process gets its own folder, emptied first, and TMPDIR points there so that
        // the play's temporary files land where filesLeft counts them.
        tmp = fs::temp_directory_path() / ("play-form-" + std::to_string(::getpid()));
        fs::remove_all(tmp);
        fs::create_directories(tmp);
        setenv("TMPDIR", tmp.c_str(), 1);
    }
    // The form is hidden before its folder is removed, and TMPDIR is unset so later tests use the
    // system default.
    ~Window() {
        form.hide();
        unsetenv("TMPDIR");
        fs::remove_all(tmp);
    }
    // Finds a child widget by object name and records a failure naming the widget when it is
    // missing.
    template <typename T> T* get(const char* name) {
        T* w = form.findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Counts only the files whose names begin with NVP, the prefix the play's temporary files are
    // expected to carry.
    int filesLeft() const {
        int n = 0;
        for (const auto& e : fs::directory_iterator(tmp))
            n += e.path().filename().string().rfind("NVP", 0) == 0;
        return n;
    }
    // Waits for the window to notice the end of play.
    bool waitIdle(int ms = 2000) {
        // Runs the event loop in 5 ms steps so the window's own timers can notice the fake
        // finishing, and gives up after ms milliseconds.
        for (int t = 0; t < ms && form.isPlaying(); t += 5) QTest::qWait(5);
        return !form.isPlaying();
    }

    std::unique_ptr<Score> score;
    Settings settings;
    RecordingDialogs ui;
    PlayWindow form;
    std::string fileName;
    fs::path tmp;
};

TEST(PlayForm, VolumeStepsGiveVelocities) {
    // Eight slider steps span velocities 0 to 127, with 64 at the midpoint; velocities out of
    // range clamp to the ends.
    EXPECT_EQ(PlayWindow::VelocityOfPosition(8), 127);
    EXPECT_EQ(PlayWindow::VelocityOfPosition(4), 64);
    EXPECT_EQ(PlayWindow::VelocityOfPosition(0), 0);
    EXPECT_EQ(PlayWindow::PositionOfVelocity(127), 8);
    EXPECT_EQ(PlayWindow::PositionOfVelocity(64), 4);
    EXPECT_EQ(PlayWindow::PositionOfVelocity(500), 8) << "a stored volume past 127 counts as 127";
    EXPECT_EQ(PlayWindow::PositionOfVelocity(-3), 0);

    FakeSound sound;
    Window w(Music(1), &sound);
    // The volume is set before show so the window loads it, and the slider value reaches the
    // settings once play is pressed.
    w.settings.sound.volume = 64;
    w.form.show();
    EXPECT_EQ(w.form.velocity(), 64);
    w.get<QSlider>("tbVolume")->setValue(8);
    w.form.play();
    EXPECT_EQ(w.settings.sound.volume, 127) << "the volume played is remembered";
    EXPECT_TRUE(w.waitIdle());
}

TEST(PlayForm, CompoundTimeCountsDottedCrotchets) {
    struct Case {
        int num, den;
        bool dotted;
    };
    // Eighths count as compound time here for 3, 6, 9 and 12 beats; crotchet and minim times do
    // not.
    for (Case c : {Case{6, 8, true}, Case{9, 8, true}, Case{12, 8, true}, Case{3, 8, true}, Case{3, 4, false},
                   Case{4, 4, false}, Case{3, 2, false}})
        EXPECT_EQ(PlayWindow::IsCompound(c.num, c.den), c.dotted) << c.num << "/" << c.den;

    FakeSound sound;
    Window w(Music(1, 6, 8), &sound);
    w.score->header.Tempo = 120;
    w.form.show();
    auto* unit = w.get<QToolButton>("sbdottime");
    auto* tempo = w.get<QSpinBox>("setempo");
    EXPECT_TRUE(unit->isChecked());
    // In 6/8 the tempo box counts dotted crotchets: 120 crotchets a minute / 1.5 = 80, while
    // crotchetTempo stays at 120.
    EXPECT_EQ(tempo->value(), 80);
    EXPECT_EQ(w.form.crotchetTempo(), 120);
    // Toggling the unit converts the shown tempo back and forth without drift.
    unit->click();
    EXPECT_EQ(tempo->value(), 120);
    unit->click();
    EXPECT_EQ(tempo->value(), 80);

    w.form.play();
    ASSERT_EQ(sound.plays, 1);
    // The check searches the bytes the fake synthesiser kept, so it tests what would actually be
    // played.
    EXPECT_NE(sound.played.find(std::string("\xFF\x51\x03\x07\xA1\x20", 6)), std::string::npos)
        << "80 dotted crotchets a minute are 120 crotchets";
    EXPECT_TRUE(w.waitIdle());
}

TEST(PlayForm, NoTemporaryFileOutlivesItsPlay) {
    FakeSound sound;
    Window w(Music(2), &sound);
    w.form.show();
    // A system of two staves is what brings the hint at the end of play.
    w.get<QRadioButton>("rbThissystem")->setChecked(true);
    w.form.play();
    ASSERT_TRUE(w.form.isPlaying());
    EXPECT_EQ(w.filesLeft(), 1) << "the performance is written to a temporary file";
    // While a play runs, Play is disabled and Stop is enabled.
    EXPECT_FALSE(w.get<QPushButton>("bbPlay")->isEnabled());
    EXPECT_TRUE(w.get<QPushButton>("bbstop")->isEnabled());
    ASSERT_TRUE(w.waitIdle());
    EXPECT_EQ(w.filesLeft(), 0) << "gone after a natural end";
    EXPECT_TRUE(w.ui.saw(std::string(MessageText(msg::PlaybackAsExpected)))) << "a system of two staves";
    EXPECT_EQ(sound.stops, 0) << "the last notes ring out";

    // 1000 polls keep the play running long enough for the click on Stop to land.
    sound.polls = 1000;
    w.ui.clear();
    w.form.play();
    ASSERT_TRUE(w.form.isPlaying());
    w.get<QPushButton>("bbstop")->click();
    EXPECT_FALSE(w.form.isPlaying());
    EXPECT_EQ(w.filesLeft(), 0) << "gone after Stop";
    EXPECT_EQ(sound.stops, 1);
    EXPECT_FALSE(w.ui.saw(std::string(MessageText(msg::PlaybackAsExpected)))) << "not after Stop";

    // One stave: no hint at the end. Play while playing stops.
    sound.polls = 3;
    w.get<QRadioButton>("rbOnestave")->setChecked(true);
    w.form.play();
    ASSERT_TRUE(w.waitIdle());
    EXPECT_FALSE(w.ui.saw(std::string(MessageText(msg::PlaybackAsExpected))));
    sound.polls = 1000;
    // playCommand toggles: the first call starts a play and the second stops it.
    w.form.playCommand();
    EXPECT_TRUE(w.form.isPlaying());
    w.form.playCommand();
    EXPECT_FALSE(w.form.isPlaying());
    EXPECT_EQ(w.filesLeft(), 0);
}

TEST(PlayForm, WithoutSoundItSaysSoAndCleansUp) {
    // With no synthesiser at all, play must say so, enable Play again and leave no temporary file.
    Window w(Music(1), nullptr);
    w.form.show();
    w.form.play();
    EXPECT_FALSE(w.form.isPlaying());
    EXPECT_TRUE(w.ui.saw(std::string(MessageText(msg::NoSoundFont))));
    EXPECT_TRUE(w.get<QPushButton>("bbPlay")->isEnabled());
    EXPECT_EQ(w.filesLeft(), 0);

    // A score with nothing to play: the performance says so, and nothing is left behind.
    FakeSound sound;
    ScoreBuilder b;
    // A single rest gives the performance nothing to play, so the fake is never asked to play.
    b.system(1).clef(Treble).at(100).rest();
    Window empty(b.build(), &sound);
    empty.form.show();
    empty.form.play();
    EXPECT_TRUE(empty.ui.saw(std::string(MessageText(msg::NoNotesToPlay))));
    EXPECT_EQ(sound.plays, 0);
    EXPECT_EQ(empty.filesLeft(), 0);
}

TEST(PlayForm, SaveMidiAsksUnlessTheWholePieceIsSaved) {
    FakeSound sound;
    Window w(Music(2), &sound);
    w.form.show();
    QString proposed;
    std::string target = (w.tmp / "saved.mid").string();
    // Stands in for the file dialog: it records the proposed name and answers with a path in the
    // test folder.
    w.form.setAskSaveName([&](const QString&, const QString& p) {
        proposed = p;
        return QString::fromStdString(target);
    });
    const std::string question(MessageText(msg::SaveMidiNotWhole));

    // One stave: the question, answered Abort, ends it.
    w.get<QRadioButton>("rbOnestave")->setChecked(true);
    // RecordingDialogs answers the next question with Abort, so nothing is written.
    w.ui.script({Answer::Abort});
    w.form.saveMidi();
    EXPECT_TRUE(w.ui.saw(question));
    EXPECT_FALSE(fs::exists(target));
    // Answered Yes, it saves; an unnamed score proposes NONAME.
    w.ui.clear();
    w.ui.script({Answer::Yes});
    w.form.saveMidi();
    EXPECT_TRUE(w.ui.saw(question));
    // With fileName empty, the proposed name is NONAME.
    EXPECT_EQ(proposed, "NONAME");
    EXPECT_TRUE(fs::exists(target));
    EXPECT_EQ(w.settings.startup.midiDirectory, w.tmp.string()) << "the folder is remembered";

    // The whole piece, or a system continued to the end: no question.
    fs::remove(target);
    // The proposed name is the score file's name without its folder and extension.
    w.fileName = "/music/Minuet in G.nvl";
    for (const char* range : {"rbWholepiece", "rbThissystem"}) {
        w.ui.clear();
        w.get<QRadioButton>(range)->setChecked(true);
        // Continuing is ticked only for this system, which makes it run to the end like the whole
        // piece.
        w.get<QCheckBox>("cbcontinuing")->setChecked(std::string(range) == "rbThissystem");
        w.form.saveMidi();
        EXPECT_FALSE(w.ui.saw(question)) << range;
        EXPECT_EQ(proposed, "Minuet in G");
        EXPECT_TRUE(fs::exists(target)) << range;
    }
    EXPECT_EQ(w.filesLeft(), 0);
}

TEST(PlayForm, RangesAndRepeats) {
    FakeSound sound;
    Window w(Music(1), &sound);
    // The stored range 13 must come back as this page with continuing cleared. Ticking continuing
    // on this system then stores 12.
    w.settings.sound.what = 13; // this page, continuing
    w.form.show();
    EXPECT_TRUE(w.get<QRadioButton>("rbthispage")->isChecked());
    EXPECT_FALSE(w.get<QCheckBox>("cbcontinuing")->isChecked()) << "continuing starts cleared";
    EXPECT_TRUE(w.get<QCheckBox>("cbrepeats")->isEnabled());
    w.get<QRadioButton>("rbThissystem")->setChecked(true);
    // Repeats can be chosen for a page but not for a single system.
    EXPECT_FALSE(w.get<QCheckBox>("cbrepeats")->isEnabled());
    w.get<QCheckBox>("cbcontinuing")->setChecked(true);
    EXPECT_EQ(w.settings.sound.what, 12);
}

TEST(InstrumentDialog, FavouritesMoveToTheTopAndKeepTwenty) {
    // The favourites are read from their stored string form, and the list shows fifteen of them.
    std::array<int, kFavouriteInstruments> favs = ParseFavouriteInstruments("014A4C3107196E48351413392F4642");
    RecordingDialogs ui;
    {
        InstrumentDialog d(favs, ui);
        d.start(0);
        EXPECT_EQ(d.favouritesList()->count(), 15);
        EXPECT_EQ(d.selectedBox()->text(), "(none)");
        // 76 (Pan Flute) is third: chosen from its family list it goes to the top.
        d.chooseFromFamily(6072, 3);
        EXPECT_EQ(d.choice(), 76);
        EXPECT_EQ(d.selectedBox()->text(), "Pan Flute");
        EXPECT_EQ(d.favouritesList()->item(0)->text(), "Pan Flute");
        EXPECT_EQ(d.favouritesList()->item(2)->text(), "Flute");
        // Choosing moves an entry rather than copying it, so the count stays at 15.
        EXPECT_EQ(d.favouritesList()->count(), 15);
        // Silence is the ninth entry of the sound effects.
        d.chooseFromFamily(6120, 8);
        EXPECT_EQ(d.choice(), 129);
        EXPECT_EQ(d.selectedBox()->text(), "Silence");
        d.chooseFavourite(3);
        EXPECT_EQ(d.choice(), 74);
        d.accept();
    }
    // After accept the array holds the choices with the most recent first: 74, chosen last, then
    // Silence, then Pan Flute, then the older entries.
    EXPECT_EQ(favs[0], 74);
    EXPECT_EQ(favs[1], 129);
    EXPECT_EQ(favs[2], 76);
    EXPECT_EQ(favs[3], 1);

    // Twenty-one different choices: the oldest favourite goes.
    {
        InstrumentDialog d(favs, ui);
        d.start(41);
        EXPECT_EQ(d.selectedBox()->text(), "Violin");
        // Eight, eight and five choices from three families make twenty-one, one more than the
        // list keeps.
        for (int i = 0; i < 8; ++i) d.chooseFromFamily(6000, i);
        for (int i = 0; i < 8; ++i) d.chooseFromFamily(6040, i);
        for (int i = 0; i < 5; ++i) d.chooseFromFamily(6088, i);
        EXPECT_EQ(d.favouritesList()->count(), 20);
        d.reject(); // abandoned, the list is still kept
    }
    // Both ends of the trimmed list are checked; position 19 is the last one kept.
    EXPECT_EQ(favs[0], 93);
    EXPECT_EQ(favs[19], 2);

    // OK with no instrument asks first; No keeps the dialog open.
    InstrumentDialog d(favs, ui);
    d.start(0);
    d.show();
    // The scripted No answers the confirmation raised by accept, so the dialog stays visible.
    ui.script({Answer::No});
    d.accept();
    EXPECT_TRUE(ui.saw("No instrument chosen, OK?"));
    EXPECT_TRUE(d.isVisible());
    ui.script({Answer::Yes});
    d.accept();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

TEST(PipesDialog, RemoveUnticksEveryBox) {
    RecordingDialogs ui;
    PipesDialog d(ui);
    PipeSetup all = d.setup();
    EXPECT_FALSE(all.removeAll);
    EXPECT_TRUE(all.tuning && all.bagpipeSound && all.transposeUp && all.impliedKey);
    // Remove clears every option box and sets removeAll.
    d.findChild<QPushButton*>("bbRemove")->click();
    PipeSetup none = d.setup();
    EXPECT_TRUE(none.removeAll);
    EXPECT_FALSE(none.tuning);
    d.box(5)->setChecked(true); // the tuning alone still removes
    EXPECT_TRUE(d.setup().removeAll);
    EXPECT_TRUE(d.setup().tuning);
}

TEST(StaveSoundPage, TranspositionAndInstrumentsOfAStave) {
    std::array<int, kFavouriteInstruments> favs{};
    RecordingDialogs ui;
    StaveSoundPage page(favs, ui);
    int changes = 0;
    // Counts every changed signal; the checks below expect the edits to have raised it at least
    // five times.
    QObject::connect(&page, &StaveSoundPage::changed, [&] { ++changes; });
    auto stave = std::make_unique<Stave>();
    stave->InstrumentUp = stave->InstrumentDown = 41;
    // false loads the stave as carrying one voice, which is what brings the stems-down question
    // later.
    page.load(*stave, false);
    EXPECT_EQ(page.allButton()->text(), "Violin...");

    auto* up = page.findChild<QPushButton*>("bbOctaveUp");
    up->click();
    up->click();
    EXPECT_EQ(page.transpose(), 12) << "the octave buttons set, they do not add";
    page.findChild<QPushButton*>("bbOctaveDown")->click();
    EXPECT_EQ(page.transpose(), -12);

    std::optional<int> next = 43;
    // The chooser stands in for the instrument dialog, so each choose call takes next as the
    // user's pick.
    page.setChooser([&](int) { return next; });
    // One voice on the stave: a stems-down instrument of its own is asked about; No keeps it.
    ui.script({Answer::No});
    page.chooseStemsDown();
    EXPECT_TRUE(ui.saw("There appears to be only one part on this stave, so there would be only one part "
                       "active. Shall I make the \"stems down\" part into \"Cello\" anyway?"));
    EXPECT_EQ(page.instrumentDown(), 41);
    ui.script({Answer::Yes});
    page.chooseStemsDown();
    EXPECT_EQ(page.instrumentDown(), 43);
    EXPECT_EQ(page.downButton()->text(), "Cello...");
    // No instrument for the stems-down voice: it takes the stave's, and says so.
    next = 0;
    ui.clear();
    ui.script({Answer::Yes});
    page.chooseStemsDown();
    EXPECT_TRUE(ui.saw("You have requested \"unallocated\" as the instrument for stems down.\n\nIn this "
                       "context it is being set to Violin as that represents sounds for all other notes on "
                       "this stave."));
    EXPECT_EQ(page.instrumentDown(), 41);
    // Two voices: no question.
    page.store(*stave);
    // Reloaded as two voices, the stems-down choice is taken without any question.
    page.load(*stave, true);
    next = 43;
    ui.clear();
    page.chooseStemsDown();
    EXPECT_TRUE(ui.entries().empty());
    EXPECT_EQ(page.instrumentDown(), 43);
    // "All" sets both; Silence is named.
    next = 129;
    page.chooseAll();
    EXPECT_EQ(page.instrumentUp(), 129);
    EXPECT_EQ(page.instrumentDown(), 129);
    EXPECT_EQ(page.allButton()->text(), "Silence...");
    page.store(*stave);
    EXPECT_EQ(stave->InstrumentUp, 129);
    EXPECT_EQ(stave->InstrumentDown, 129);
    EXPECT_EQ(stave->Transpose, -12);
    EXPECT_GE(changes, 5);

    auto blank = std::make_unique<Stave>();
    // 200 is outside the instrument numbers the page accepts, so it loads as 0 and is shown as not
    // allocated.
    blank->InstrumentUp = 200; // from a damaged file
    page.load(*blank, false);
    EXPECT_EQ(page.allButton()->text(), "(Not allocated)");
    EXPECT_EQ(page.instrumentUp(), 0);
}

} // namespace
} // namespace nv::test
