// The score window paints the page again only where it changed: after every edit of a sequence
// (notes typed, the cursor moved, a stave step, a note nudged, undone) the page image, and the
// sharp image of a zoomed view, are pixel for pixel what drawing them whole gives, and a typed
// note repaints a small part of the window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QScrollArea>
#include <QScrollBar>

#include "edit/page_view.h"
#include "edit/score_window.h"
#include "editcore/ring_undo.h"
#include "files/load.h"
#include "model/score.h"
#include "model/user_dialogs.h"

namespace nv::test {
namespace {

const std::string kSample = std::string(NOTAVEL_SOURCE_DIR) + "/resources/samples/sample.nvl";

class SampleDocuments : public editcore::DocumentPort {
public:
    Loaded load(const std::string& path, UserDialogs& ui) override {
        auto score = std::make_unique<Score>();
        if (!LoadScore(path, *score, ui)) return {};
        return {std::move(score), 1.0};
    }
    Loaded loadTemplate(int, UserDialogs&) override { return {}; }
    std::unique_ptr<Score> newScore() override { return NewScore(); }
    bool save(Score&, std::string&, UserDialogs&) override { return true; }
    bool saveAs(Score&, std::string&, UserDialogs&) override { return true; }
    bool savePart(Score&, UserDialogs&) override { return false; }
    bool saveTemplate(Score&, const std::string&, UserDialogs&) override { return false; }
    void exportAbc(const Score&, UserDialogs&) override {}
    bool autoSave(Score&, const std::string&, UserDialogs&) override { return true; }
    bool isAutoSaveFile(const std::string&) const override { return false; }
};

// Adds up the window pixels the page view paints.
class PaintCounter : public QObject {
public:
    qint64 pixels = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            for (const QRect& r : static_cast<QPaintEvent*>(e)->region())
                pixels += static_cast<qint64>(r.width()) * r.height();
        return false;
    }
};

// Everything waiting to be painted painted now.
void paintNow() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

void key(QWidget* w, int code, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, code, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, code, mods, text);
    QApplication::sendEvent(w, &release);
}

// The first stave's object nearest the middle of the stave that is not its clef.
std::pair<int, editcore::PagePoint> MiddleObject(const Score& score) {
    const Stave& st = score.staves[1];
    const int slot = std::max(2, static_cast<int>(st.Nobjec) / 2);
    return {slot, editcore::PagePoint{st.Objects[slot].X, st.Ycoord}};
}

class PageRedrawAtZoom : public testing::TestWithParam<int> {};

TEST_P(PageRedrawAtZoom, EditsPaintWhatAWholeDrawingPaints) {
    RecordingDialogs ui;
    SampleDocuments documents;
    edit::ScoreWindow window(edit::ScoreWindowServices{ui, documents, std::make_unique<RingUndo>(ui, 100)},
                             {}, QString::fromStdString(kSample), false, -1);
    window.resize(1100, 800);
    window.show();
    window.loadNow();
    ASSERT_NE(window.controller().score(), nullptr);
    window.setZoom(GetParam());
    paintNow();
    edit::PageView* page = window.pageView();
    PaintCounter counter;
    page->installEventFilter(&counter);

    struct Step {
        const char* what;
        std::function<void()> act;
    };
    const auto type = [&](int code, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
        return [&, code, mods, text] { key(page, code, mods, text); };
    };
    // The view moved by most of itself: beyond the sharp part of a zoomed page.
    const auto scrollBy = [&](double across, double down) {
        return [&, across, down] {
            QScrollArea* box = window.scrollBox();
            QScrollBar* h = box->horizontalScrollBar();
            QScrollBar* v = box->verticalScrollBar();
            h->setValue(h->value() + static_cast<int>(across * box->viewport()->width()));
            v->setValue(v->value() + static_cast<int>(down * box->viewport()->height()));
        };
    };
    const Step steps[] = {
        {"a letter makes the grey note", type(Qt::Key_C, Qt::NoModifier, "c")},
        {"Space completes it", type(Qt::Key_Space, Qt::NoModifier, " ")},
        {"a second note", type(Qt::Key_E, Qt::NoModifier, "e")},
        {"its octave", type(Qt::Key_Up)},
        {"completed", type(Qt::Key_Space, Qt::NoModifier, " ")},
        {"the cursor moved right", type(Qt::Key_Right, Qt::ControlModifier)},
        {"the cursor moved left", type(Qt::Key_Left)},
        {"a stave down", type(Qt::Key_Down)},
        {"a stave up", type(Qt::Key_Up)},
        {"an object focused",
         [&] {
             auto [slot, at] = MiddleObject(*window.controller().score());
             window.controller().ShowObject(1, slot, at);
             key(page, Qt::Key_Shift); // the window takes the controller's outputs
         }},
        {"the focus nudged right", type(Qt::Key_Right)},
        {"nudged ten left", type(Qt::Key_Left, Qt::ControlModifier)},
        {"the next object focused", type(Qt::Key_Right, Qt::AltModifier)},
        {"focus let go", type(Qt::Key_Escape)},
        {"undone", type(Qt::Key_Z, Qt::ControlModifier)},
        {"the view scrolled right", scrollBy(0.6, 0)},
        {"and down", scrollBy(0, 0.6)},
        {"and back up and left", scrollBy(-0.3, -0.4)},
        {"a note typed where the cursor is, out of view", type(Qt::Key_D, Qt::NoModifier, "d")},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        counter.pixels = 0;
        step.act();
        paintNow();
        const qint64 painted = counter.pixels;
        const QImage shown = page->image().copy();
        const QImage sharp = page->highResImage().copy();
        window.redrawWholePage();
        EXPECT_TRUE(page->image() == shown);
        EXPECT_TRUE(page->highResImage() == sharp);
        EXPECT_EQ(sharp.isNull(), GetParam() <= 100);
        if (std::string(step.what) == "a second note") {
            // The grey note and the cursor: a small part of what is in view. (The first key
            // after the zoom changed may paint more: the view can scroll to the cursor.)
            const QRect view = page->visibleRegion().boundingRect();
            EXPECT_GT(painted, 0);
            EXPECT_LT(painted, static_cast<qint64>(view.width()) * view.height() / 8);
        }
        paintNow();
    }
}

INSTANTIATE_TEST_SUITE_P(Zooms, PageRedrawAtZoom, testing::Values(100, 200, 75));

} // namespace
} // namespace nv::test
