// Playing from the editor with the synthesiser writing to its file driver (no sound card
// needed): the Play command plays, the sounding column is marked on the page and moves, a mark
// on another page turns to it, and Stop silences everything within 100 ms and leaves no file.
#include <chrono>
#include <filesystem>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include "app/main_window.h"
#include "app/play_form.h"
#include "app/playback_controls.h"
#include "edit/page_view.h"
#include "edit/score_window.h"
#include "model/score.h"
#include "playback/player.h"
#include "settings/settings_file.h"

namespace nv::test {
namespace {

namespace fs = std::filesystem;
using editcore::Act;
using Clock = std::chrono::steady_clock;

void wait(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

const std::string kSample = std::string(NOTAVEL_SOURCE_DIR) + "/resources/samples/sample.nvl";

class PlayWindowTest : public testing::Test {
protected:
    void SetUp() override {
        if (FindSoundFont().empty()) GTEST_SKIP() << "no sound font";
        m_folder = fs::temp_directory_path() / "notavel-play-window";
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        setenv("TMPDIR", m_folder.c_str(), 1);
        setenv("NOTAVEL_AUDIO_DRIVER", "file", 1);
        m_location.folder = m_folder;
        m_file = std::make_unique<SettingsFile>(m_location.iniPath(), SettingsContext{});
        m_settings = m_file->read();
        m_settings.options.tips = false;
        m_settings.user.level = 4;
    }
    void TearDown() override {
        m_window.reset();
        unsetenv("NOTAVEL_AUDIO_DRIVER");
        unsetenv("TMPDIR");
        fs::remove_all(m_folder);
    }
    int playFiles() const {
        int n = 0;
        for (const auto& e : fs::directory_iterator(m_folder))
            n += e.path().filename().string().rfind("NVP", 0) == 0;
        return n;
    }

    fs::path m_folder;
    SettingsLocation m_location;
    std::unique_ptr<SettingsFile> m_file;
    Settings m_settings;
    std::unique_ptr<MainWindow> m_window;
};

TEST_F(PlayWindowTest, PlayMarksTheSoundingColumnAndStopSilencesAtOnce) {
    m_window = std::make_unique<MainWindow>(*m_file, m_settings, m_location,
                                            QStringList{QString::fromStdString(kSample)});
    m_window->show();
    m_window->firstActivation();
    edit::ScoreWindow* child = m_window->scoreWindow();
    ASSERT_NE(child, nullptr);
    child->loadNow();
    auto* player = dynamic_cast<Player*>(m_window->playback().sound());
    ASSERT_NE(player, nullptr);
    // Nothing is loaded before playing is asked for: the editor starts without the sound font.
    wait(300);
    EXPECT_FALSE(player->loaded());
    ASSERT_EQ(player->waitUntilLoaded(), "");
    PlayWindow* form = m_window->playback().playForm();
    form->show();
    form->findChild<QSpinBox*>("setempo")->setValue(240);

    child->action(Act::PlaySystem)->trigger();
    ASSERT_TRUE(form->isPlaying());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(playFiles(), 1);

    // The marked column moves to the right along the first system.
    std::vector<int> xs;
    for (Clock::time_point until = Clock::now() + std::chrono::milliseconds(1500); Clock::now() < until;) {
        wait(10);
        QRect m = child->pageView()->playMarker();
        if (!m.isEmpty() && (xs.empty() || xs.back() != m.x())) xs.push_back(m.x());
    }
    ASSERT_GE(xs.size(), 3u) << "the mark follows the music";
    EXPECT_TRUE(std::is_sorted(xs.begin(), xs.end()));
    EXPECT_GT(player->activeVoices(), 0);

    Clock::time_point stop = Clock::now();
    form->findChild<QPushButton*>("bbstop")->click();
    while (player->activeVoices() > 0 && Clock::now() - stop < std::chrono::seconds(1)) wait(1);
    double took = std::chrono::duration<double>(Clock::now() - stop).count();
    EXPECT_LT(took, 0.1);
    EXPECT_FALSE(form->isPlaying());
    EXPECT_TRUE(child->pageView()->playMarker().isEmpty());
    EXPECT_EQ(playFiles(), 0);

    // A note sounding on another page turns to that page.
    const Score& score = *child->controller().score();
    int later = 1;
    while (later < score.Nstaves() && score.staves[later].PageNum < 2) ++later;
    child->showPlayPosition(later, 200);
    EXPECT_EQ(child->controller().Snapshot().currentPage, 2);
    EXPECT_FALSE(child->pageView()->playMarker().isEmpty());
    child->clearPlayPosition();
}

} // namespace
} // namespace nv::test
