// Opening the largest score a file can hold in the score window and turning its pages: the
// same score as the files benchmark (10000 staves of 250 objects, twelve staves a page), loaded,
// its page image made and page 1 drawn, then Alt+PgDn page after page. Runs on the offscreen
// platform.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include <QApplication>

#include "app/score_documents.h"
#include "edit/score_window.h"
#include "editcore/ring_undo.h"
#include "files/save.h"
#include "model/score.h"
#include "model/tidy.h"
#include "model/user_dialogs.h"
#include "saving/autosave.h"
#include "saving/templates.h"
#include "settings/settings.h"
#include "support/largest_score.h"
#include "support/music_font.h"

namespace nv {
namespace {

struct Fixture {
    std::filesystem::path dir;
    std::string path;
    Settings settings;
    RecordingDialogs ui;
    std::unique_ptr<AutoSaveFile> autoSave;
    TemplateList templates;
    std::unique_ptr<ScoreDocuments> documents;

    Fixture() {
        dir = std::filesystem::temp_directory_path() / ("nv-bench-edit-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        path = (dir / "largest.nvl").string();
        auto score = std::make_unique<Score>();
        score->fonts[1] = DefaultFont();
        score->fonts.setUsed(1);
        score->staves.resize(kMaxStaves);
        score->staves[0].Lines = 5;
        for (int s = 1; s <= kMaxStaves; ++s) {
            bench::FillLargestStave(score->staves[s], s);
            TidyStave(score->staves, s, true);
        }
        if (!SaveScore(path, *score, ui)) std::abort();
        settings.options.undo = 100;
        autoSave = std::make_unique<AutoSaveFile>(dir);
        documents =
            std::make_unique<ScoreDocuments>(settings, *autoSave, templates, dir / "TEMPLATE", nullptr);
    }
    ~Fixture() { std::filesystem::remove_all(dir); }

    std::unique_ptr<edit::ScoreWindow> open() {
        edit::ScoreWindowServices services{ui, *documents,
                                           std::make_unique<RingUndo>(ui, settings.options.undo)};
        auto child = std::make_unique<edit::ScoreWindow>(std::move(services), editcore::EditorOptions{},
                                                         QString::fromStdString(path), false, -1);
        child->resize(1200, 800);
        return child;
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// From the window's creation to page 1 drawn: load, check, tidy, page image, layout and drawing.
void BM_OpenLargestScoreToFirstPage(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        auto child = f.open();
        child->loadNow();
        if (!child->controller().state().Loaded) state.SkipWithError("did not load");
        state.PauseTiming();
        child.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenLargestScoreToFirstPage)->Unit(benchmark::kMillisecond)->Iterations(5);

// One Alt+PgDn: the next page laid out and drawn into the page image.
void BM_TurnPage(benchmark::State& state) {
    Fixture& f = fixture();
    auto child = f.open();
    child->loadNow();
    QAction* next = child->action(editcore::Act::NextPage);
    for (auto _ : state) {
        if (!next->isEnabled() || child->controller().state().CurrentPage >= 250) {
            state.PauseTiming();
            child->action(editcore::Act::Top)->trigger();
            state.ResumeTiming();
        }
        next->trigger();
    }
    state.counters["page"] = child->controller().state().CurrentPage;
}
BENCHMARK(BM_TurnPage)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace nv

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RequireMusicFont();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
