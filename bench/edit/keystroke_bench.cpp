// One note-entry keystroke in the score window, from the key event to the window painted: a
// letter making the grey note, and Space completing it (undo snapshot, tidy, cursor advance,
// redraw of the page image, the paint of the window), on a one-page score and on the largest
// score a file can hold (10000 staves of 250 objects), whose other pages must cost nothing, at
// 100 % and zoomed. Runs on the offscreen platform with the window shown; reports the median and
// the 99th percentile over many keystrokes, and how many pixels of the window each key painted.
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QRect>

#include "app/score_documents.h"
#include "edit/page_view.h"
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
    Settings settings;
    RecordingDialogs ui;
    std::unique_ptr<AutoSaveFile> autoSave;
    TemplateList templates;
    std::unique_ptr<ScoreDocuments> documents;

    Fixture() {
        dir = std::filesystem::temp_directory_path() / ("nv-bench-keys-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        settings.options.undo = 100;
        autoSave = std::make_unique<AutoSaveFile>(dir);
        documents =
            std::make_unique<ScoreDocuments>(settings, *autoSave, templates, dir / "TEMPLATE", nullptr);
    }
    ~Fixture() { std::filesystem::remove_all(dir); }

    // A score of `staves` staves, all full but the first, which is empty for the new notes.
    std::string write(int staves) {
        std::string path = (dir / ("keys" + std::to_string(staves) + ".nvl")).string();
        if (std::filesystem::exists(path)) return path;
        auto score = std::make_unique<Score>();
        score->fonts[1] = DefaultFont();
        score->fonts.setUsed(1);
        score->staves.resize(staves);
        score->staves[0].Lines = 5;
        for (int s = 1; s <= staves; ++s) {
            bench::FillLargestStave(score->staves[s], s);
            TidyStave(score->staves, s, true);
        }
        Stave& first = score->staves[1];
        for (int k = 1; k <= first.Nobjec; ++k) ClearObject(first.Objects[k]);
        first.Nobjec = 0;
        if (!SaveScore(path, *score, ui)) std::abort();
        return path;
    }

    std::unique_ptr<edit::ScoreWindow> open(const std::string& path) {
        edit::ScoreWindowServices services{ui, *documents,
                                           std::make_unique<RingUndo>(ui, settings.options.undo)};
        auto child = std::make_unique<edit::ScoreWindow>(std::move(services), editcore::EditorOptions{},
                                                         QString::fromStdString(path), false, -1);
        child->resize(1200, 800);
        child->loadNow();
        return child;
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// Counts the pixels of the page view painted, so the figures show that the paint was timed.
class PaintCounter : public QObject {
public:
    double pixels = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            const QRect r = static_cast<QPaintEvent*>(e)->rect();
            pixels += static_cast<double>(r.width()) * r.height();
        }
        return false;
    }
};

// The key pressed and released, and the window painted as it would be before the next frame.
void key(QWidget* w, int code, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    QCoreApplication::processEvents();
}

// The CPU time of this thread, which handles the key, edits, draws and paints, in milliseconds:
// on a machine shared with other work the wall-clock time also holds the waits for a core.
double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Each iteration times the letter and the Space separately; the figures are their medians and
// 99th percentiles in milliseconds, wall-clock and CPU.
void runKeystrokes(benchmark::State& state, int zoom) {
    Fixture& f = fixture();
    auto child = f.open(f.write(static_cast<int>(state.range(0))));
    // The window is shown, so that its view has its size (zoomed, the sharp image covers the view
    // and a quarter of a view around it) and it paints.
    PaintCounter counter;
    auto start = [&] {
        child->show();
        child->setZoom(zoom);
        child->pageView()->installEventFilter(&counter);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        QCoreApplication::processEvents();
    };
    start();
    QWidget* page = child->pageView();
    std::vector<double> letter;
    std::vector<double> space;
    std::vector<double> letterCpu, spaceCpu;
    std::vector<double> painted; // window pixels painted by the letter and Space together
    using Clock = std::chrono::steady_clock;
    int typed = 0;
    for (auto _ : state) {
        if (typed == 200) {
            // The stave is full of notes: start it again without timing.
            state.PauseTiming();
            child = f.open(f.write(static_cast<int>(state.range(0))));
            start();
            page = child->pageView();
            typed = 0;
            state.ResumeTiming();
        }
        const double before = counter.pixels;
        const double c0 = ThreadCpuMs();
        auto t0 = Clock::now();
        key(page, Qt::Key_C, "c");
        auto t1 = Clock::now();
        const double c1 = ThreadCpuMs();
        key(page, Qt::Key_Space, " ");
        auto t2 = Clock::now();
        const double c2 = ThreadCpuMs();
        letter.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        space.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
        letterCpu.push_back(c1 - c0);
        spaceCpu.push_back(c2 - c1);
        painted.push_back(counter.pixels - before);
        // Back to the start of the stave now and then, so the cursor never reaches its end.
        if (++typed % 25 == 0) key(page, Qt::Key_Home, "");
    }
    auto percentile = [](std::vector<double> v, double p) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0
                         : v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
    };
    state.counters["letter_median_ms"] = percentile(letter, 0.5);
    state.counters["letter_p99_ms"] = percentile(letter, 0.99);
    state.counters["space_median_ms"] = percentile(space, 0.5);
    state.counters["space_p99_ms"] = percentile(space, 0.99);
    state.counters["letter_cpu_median_ms"] = percentile(letterCpu, 0.5);
    state.counters["letter_cpu_p99_ms"] = percentile(letterCpu, 0.99);
    state.counters["space_cpu_median_ms"] = percentile(spaceCpu, 0.5);
    state.counters["space_cpu_p99_ms"] = percentile(spaceCpu, 0.99);
    const QRect sharp = child->pageView()->highResRect();
    state.counters["sharp_units"] = sharp.width() * sharp.height();
    state.counters["painted_px_median"] = percentile(painted, 0.5);
}
void BM_NoteEntryKeystroke(benchmark::State& state) {
    runKeystrokes(state, 100);
}
// The same zoomed in: each redraw also draws the page at three pixels per unit.
void BM_NoteEntryKeystrokeZoomed(benchmark::State& state) {
    runKeystrokes(state, static_cast<int>(state.range(1)));
}
BENCHMARK(BM_NoteEntryKeystrokeZoomed)
    ->Args({12, 200})
    ->Args({kMaxStaves, 200})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(400);
BENCHMARK(BM_NoteEntryKeystroke)->Arg(12)->Arg(kMaxStaves)->Unit(benchmark::kMillisecond)->Iterations(400);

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
