// Looking at a score in the score window (offscreen): the inspection buttons only draw over the
// page (the page image is pixel-identical afterwards), the preview's page pairs and buttons, the
// rulers and their menu, the score information window with its font redefinition, and the note
// alignment dialog.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextBlock>
#include <QToolButton>

#include "edit/info_form.h"
#include "edit/inspect_view.h"
#include "edit/page_view.h"
#include "edit/qt_editor_dialogs.h"
#include "edit/score_window.h"
#include "editcore/ring_undo.h"
#include "modal.h"
#include "model/score.h"
#include "model/user_dialogs.h"
#include "raster/glyph_set.h"
#include "render/smufl.h"
#include "support/score_builder.h"

namespace nv::test {
namespace {

using editcore::Act;

// Hands the window a score built in code.
class BuiltDocuments : public editcore::DocumentPort {
public:
    // Holds the score that load passes on; load moves it out, so the pointer is empty after the
    // first load and a second load would hand back a null score.
    std::unique_ptr<Score> score;
    // Ignores the path and the dialogs and gives the window whatever the Window constructor
    // stored.
    Loaded load(const std::string&, UserDialogs&) override { return {std::move(score), 1.0}; }
    Loaded loadTemplate(int, UserDialogs&) override { return {}; }
    std::unique_ptr<Score> newScore() override { return NewScore(); }
    // Both save calls report success without writing anything, and the part and template saves
    // report failure, so no test touches the disk through this port.
    bool save(Score&, std::string&, UserDialogs&) override { return true; }
    bool saveAs(Score&, std::string&, UserDialogs&) override { return true; }
    bool savePart(Score&, UserDialogs&) override { return false; }
    bool saveTemplate(Score&, const std::string&, UserDialogs&) override { return false; }
    void exportAbc(const Score&, UserDialogs&) override {}
    bool autoSave(Score&, const std::string&, UserDialogs&) override { return true; }
    bool isAutoSaveFile(const std::string&) const override { return false; }
};

// The window is declared after ui and documents, so it is destroyed before the two objects that
// were passed into its services.
struct Window {
    RecordingDialogs ui;
    BuiltDocuments documents;
    std::unique_ptr<edit::ScoreWindow> child;
    // The score must be stored in documents before the window is built, because loadNow fetches it
    // through load.
    explicit Window(std::unique_ptr<Score> score, editcore::EditorOptions options = {}) {
        documents.score = std::move(score);
        // These two settings override whatever the caller passed: the user level is always 3 and
        // automatic backup is always off.
        options.userLevel = 3;
        options.autoBackup = false;
        child = std::make_unique<edit::ScoreWindow>(
            edit::ScoreWindowServices{ui, documents, std::make_unique<RingUndo>(ui, 100)}, options,
            "/tmp/inspect-test.nvl", false, -1);
        // The window gets a fixed size and is shown before loading, so that the page view and its
        // viewport have a real layout when the tests map points and grab pixels.
        child->resize(1100, 800);
        child->show();
        child->loadNow();
    }
    // Dereferences the window's inspection view, so it assumes the view exists.
    edit::InspectView& inspect() { return *child->inspection(); }
};

// Sends a synthetic mouse event to the centre of the widget with sendEvent, which delivers it at
// once without the event loop.
void click(QWidget* w, Qt::MouseButton button, QEvent::Type type, Qt::KeyboardModifiers mods = {}) {
    QPointF at(w->width() / 2.0, w->height() / 2.0);
    // On a press the held buttons include the pressed one; on a release the set is empty, as it is
    // after a real release.
    QMouseEvent e(type, at, w->mapToGlobal(at), button,
                  type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::MouseButtons(), mods);
    QApplication::sendEvent(w, &e);
}

// One system of two staves: the first has a clef, two notes, a barline and a hairpin; the second
// has a clef, a note, a rest and a barline.
std::unique_ptr<Score> twoStaves() {
    ScoreBuilder b;
    b.system(2);
    b.onStave(1).clef(0).at(100).note(0).at(140).note(2).at(200).barline().at(300).hairpin(40, 6, -30);
    b.onStave(2).clef(1).at(104).note(0).at(140).rest(3).at(200).barline();
    return b.build();
}

TEST(InspectWindow, TheInspectionButtonsLeaveThePagePixelIdentical) {
    Window w(twoStaves());
    edit::PageView* page = w.child->pageView();
    // QImage data is shared between copies, so copy() takes a detached snapshot that later drawing
    // into the page cannot alter.
    const QImage image = page->image().copy();
    const QImage shown = page->composed();
    struct Press {
        QToolButton* button;
        Qt::MouseButton mouse;
        Qt::KeyboardModifiers mods;
    };
    // The attachments button is pressed twice, once with each mouse button; only the left presses
    // are expected to draw anything while held.
    for (Press p : {Press{w.inspect().attachmentsButton(), Qt::LeftButton, {}},
                    Press{w.inspect().notePositionsButton(), Qt::LeftButton, {}},
                    Press{w.inspect().attachmentsButton(), Qt::RightButton, {}}}) {
        click(p.button, p.mouse, QEvent::MouseButtonPress, p.mods);
        if (p.mouse == Qt::LeftButton) EXPECT_NE(page->composed(), shown) << "lines shown while held";
        click(p.button, p.mouse, QEvent::MouseButtonRelease, p.mods);
        // After each release, both the page image and the composed picture must match the
        // snapshots exactly.
        EXPECT_EQ(page->image(), image);
        EXPECT_EQ(page->composed(), shown);
    }
    // The fill percentages stand over the page, not in it, until the next redraw.
    EXPECT_FALSE(w.child->controller().fillTexts().empty());
    // The redraw action clears the fill texts and must still leave the page image unchanged.
    w.child->action(Act::Redraw)->trigger();
    EXPECT_TRUE(w.child->controller().fillTexts().empty());
    EXPECT_EQ(page->image(), image);
    // Inspection must not mark the score as changed.
    EXPECT_FALSE(w.child->controller().state().Modified);
}

// Page 1 has a two-stave system, pages 2 and 3 a one-stave system each, so the preview shows page
// 1 alone and then the pair 2–3.
std::unique_ptr<Score> threePages() {
    ScoreBuilder b;
    b.system(2).onStave(1).clef(0).note(0).note(2);
    b.page().system(1).clef(0).note(4).page().system(1).clef(1).note(-2);
    return b.build();
}

TEST(InspectWindow, PreviewShowsPagePairsAndReturns) {
    editcore::EditorOptions options;
    options.previewDetails = false; // the settings ask for the bare outline
    Window bare(threePages(), options);
    // With previewDetails off, the panel opens with the bare outline checked, and margins are
    // checked as well.
    EXPECT_TRUE(bare.inspect().preview()->bare()->isChecked());
    EXPECT_TRUE(bare.inspect().preview()->margins()->isChecked());

    Window w(threePages());
    edit::PreviewPanel* preview = w.inspect().preview();
    std::vector<std::pair<bool, bool>> told;
    // Records every choice the panel announces, so the test can check the exact order of emissions
    // further down.
    QObject::connect(preview, &edit::PreviewPanel::choicesChanged, [&](bool details, bool margins) {
        told.push_back({details, margins});
    });
    auto* stack = qobject_cast<QStackedWidget*>(w.inspect().body());
    // The preview action swaps the inspection body's stack over to the preview panel.
    w.child->action(Act::Preview)->trigger();
    ASSERT_EQ(stack->currentWidget(), preview);
    EXPECT_EQ(preview->pageNumbers()->text(), "Page 1");
    // On the first spread there is nothing to go back to, so Previous starts disabled.
    EXPECT_FALSE(preview->previousButton()->isEnabled());
    EXPECT_TRUE(preview->nextButton()->isEnabled());
    EXPECT_TRUE(preview->leftImage().isNull()); // page 1 stands alone on the right
    ASSERT_FALSE(preview->rightImage().isNull());
    // The sheet has the paper's proportions.
    EXPECT_NEAR(preview->rightImage().width() / double(preview->rightImage().height()), 8.5 / 11, 0.01);
    // PageDown moves on one spread, from page 1 to pages 2–3; that spread is the last, so Next
    // becomes disabled.
    QKeyEvent pgdn(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QApplication::sendEvent(preview, &pgdn);
    EXPECT_EQ(preview->pageNumbers()->text(), "Pages 2 - 3");
    EXPECT_TRUE(preview->previousButton()->isEnabled());
    EXPECT_FALSE(preview->nextButton()->isEnabled());
    ASSERT_FALSE(preview->leftImage().isNull());

    // Full view: ink; bare outline: blue staves and red ends; the margins in red.
    auto has = [](const QImage& img, QRgb c) {
        // Compares only the RGB bits by masking off alpha, and returns as soon as any pixel
        // matches.
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if ((img.pixel(x, y) & 0xFFFFFF) == (c & 0xFFFFFF)) return true;
        return false;
    };
    // The default full view with margins shows black ink and red margins.
    EXPECT_TRUE(has(preview->leftImage(), qRgb(0, 0, 0)));
    EXPECT_TRUE(has(preview->leftImage(), qRgb(255, 0, 0)));
    // Unchecking margins removes every red pixel and emits (details true, margins false).
    preview->margins()->setChecked(false);
    EXPECT_FALSE(has(preview->leftImage(), qRgb(255, 0, 0)));
    // Switching to the bare outline emits (false, false) and brings back red for the ends, even
    // though margins stay off.
    preview->bare()->setChecked(true);
    EXPECT_TRUE(has(preview->leftImage(), qRgb(0, 0, 255)));
    EXPECT_TRUE(has(preview->leftImage(), qRgb(255, 0, 0)));
    EXPECT_EQ(told, (std::vector<std::pair<bool, bool>>{{true, false}, {false, false}}));

    // Previous goes back from pages 2–3 to page 1.
    preview->previousButton()->click();
    EXPECT_EQ(preview->pageNumbers()->text(), "Page 1");
    w.child->action(Act::Preview)->trigger(); // Alt+F5 again
    // Triggering the action a second time leaves the preview and returns the editor to music mode.
    EXPECT_NE(stack->currentWidget(), preview);
    EXPECT_EQ(w.child->controller().state().Mode, editcore::EditMode::Music);
}

TEST(InspectWindow, PreviewSheetsRedrawStaveLinesAndKeepWhiteShapesWhite) {
    // The shared font may be null when none is available; the assertion stops the test before it
    // is dereferenced.
    const render::SmuflFont* font = render::SmuflFont::Shared();
    ASSERT_NE(font, nullptr);
    raster::GlyphSet glyphs(*font);
    ScoreBuilder b;
    b.system(1).clef(0).at(200).shape(1, 12, 0, 0, true, true); // a white square on the middle line
    std::unique_ptr<Score> score = b.build();
    RecordingDialogs ui;
    const double scale = 100; // pixels per inch
    // Draws page 1 alone at 100 pixels per inch, so its size can be checked against the areas
    // computed for the same scale.
    QImage sheet = edit::DrawPreviewSheet(*score, 1, scale, false, false, &glyphs, "", ui);
    editcore::PreviewAreas areas = editcore::PreviewSheet(score->page, scale, 1);
    ASSERT_EQ(sheet.size(), QSize(areas.width, areas.height));
    // Converts score units to sheet pixels; for example, 128 units per inch at this scale would
    // give 100 / 128 ≈ 0.78 pixels per unit.
    const double perUnit = scale / score->unitsPerInch();
    // The row of stave 1's middle line: the music area's top edge plus the stave's Ycoord in
    // pixels.
    const int centre = static_cast<int>(areas.music.top + score->staves[1].Ycoord * perUnit);
    // The darkest pixel of a short column across the centre line.
    auto darkest = [&](int unitX) {
        int x = static_cast<int>(areas.music.left + unitX * perUnit);
        int v = 255;
        for (int y = centre - 2; y <= centre + 2; ++y) v = std::min(v, qGray(sheet.pixel(x, y)));
        return v;
    };
    EXPECT_LT(darkest(400), 100); // the stave line, drawn again in black
    EXPECT_GT(darkest(200), 200); // under the white square
}

TEST(InspectWindow, RulersFollowThePointerAndChangeUnits) {
    editcore::EditorOptions options;
    options.rulerInches = true;
    Window w(twoStaves(), options);
    edit::RulerBar* top = w.inspect().topRuler();
    // The rulers start hidden even with rulerInches set; the Rulers action toggles them and its
    // checked state.
    EXPECT_FALSE(top->isVisible());
    w.child->action(Act::Rulers)->trigger();
    ASSERT_TRUE(top->isVisible());
    EXPECT_TRUE(w.child->action(Act::Rulers)->isChecked());
    // Lets the layout settle before positions are mapped and the ruler is grabbed.
    QApplication::processEvents();
    // A stave size of 0.25 inch: 128 pixels to the inch, the tick of inch 1 twenty pixels long.
    const int origin = w.child->pageView()->mapTo(w.child->scrollBox()->viewport(), QPoint(0, 0)).x();
    QImage ruler = top->grab().toImage();
    // Row 18 lies inside the 20-pixel whole-inch tick but outside the 15-pixel half-inch tick; row
    // 12 lies inside both.
    EXPECT_EQ(ruler.pixelColor(origin + 128, 18), QColor(0, 128, 0));
    EXPECT_EQ(ruler.pixelColor(origin + 128 + 64, 18), QColor(Qt::white)); // the half-inch tick is 15 long
    EXPECT_EQ(ruler.pixelColor(origin + 128 + 64, 12), QColor(0, 128, 0));
    // The pointer's marker.
    QPointF at(200, 90);
    QMouseEvent move(QEvent::MouseMove, at, w.child->pageView()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(w.child->pageView(), &move);
    EXPECT_EQ(top->marker(), 200);
    EXPECT_EQ(w.inspect().leftRuler()->marker(), 90);
    EXPECT_EQ(w.inspect().coordinates()->text(), "200\n90");
    w.inspect().setInches(false);
    ruler = top->grab().toImage();
    // In centimetres a tick falls every 128 / 2.54 ≈ 50.4 pixels, so the first one sits at pixel
    // 50 after the origin.
    EXPECT_EQ(ruler.pixelColor(origin + 50, 18), QColor(0, 128, 0)); // 1 cm = 50.4 pixels
    w.child->action(Act::Rulers)->trigger();
    EXPECT_FALSE(top->isVisible());
}

TEST(InspectWindow, RulersAndPointerMarkersFollowTheZoom) {
    Window w(twoStaves());
    w.child->action(Act::Rulers)->trigger();
    // At 200 % an inch spans 2 × 128 = 256 pixels.
    w.child->setZoom(200);
    QApplication::processEvents();
    edit::RulerBar* top = w.inspect().topRuler();
    const int origin = w.child->pageView()->mapTo(w.child->scrollBox()->viewport(), QPoint(0, 0)).x();
    QImage ruler = top->grab().toImage();
    // An inch is 256 pixels at 200 %: whole inches have the long tick, half inches the middle one.
    // (Zooming keeps the middle of the view, so the page's origin may be off to the left.)
    int inch = 0;
    while (origin + 256 * inch < 0) ++inch;
    const int whole = origin + 256 * inch;
    // The half-inch tick after that inch must fit inside the grabbed ruler.
    ASSERT_LT(whole + 128, ruler.width());
    EXPECT_EQ(ruler.pixelColor(whole, 18), QColor(0, 128, 0));
    EXPECT_EQ(ruler.pixelColor(whole + 128, 12), QColor(0, 128, 0));
    EXPECT_EQ(ruler.pixelColor(whole + 128, 18), QColor(Qt::white));
    EXPECT_EQ(ruler.pixelColor(whole + 26, 5), QColor(0, 128, 0)); // a tenth: 25.6 pixels
    // The pointer 400 pixels in is 200 units into the page.
    QPointF at(400, 180);
    QMouseEvent move(QEvent::MouseMove, at, w.child->pageView()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(w.child->pageView(), &move);
    // The ruler marker stays in pixels (400), while the label shows page units: 400 / 2 = 200 and
    // 180 / 2 = 90.
    EXPECT_EQ(top->marker(), 400);
    EXPECT_EQ(w.inspect().coordinates()->text(), "200\n90");
    // The inspection buttons still leave the page untouched at this zoom.
    const QImage image = w.child->pageView()->image().copy();
    click(w.inspect().attachmentsButton(), Qt::LeftButton, QEvent::MouseButtonPress);
    click(w.inspect().attachmentsButton(), Qt::LeftButton, QEvent::MouseButtonRelease);
    EXPECT_EQ(w.child->pageView()->image(), image);
}

TEST(InspectWindow, ScoreInformationCountsAndRedefinesAFont) {
    ScoreBuilder b;
    b.system(2);
    b.onStave(1);
    // Ten notes on stave 1 and twenty on stave 2 give 30 objects in total, and stave 2 holds the
    // most.
    for (int k = 0; k < 10; ++k) b.note(0);
    b.onStave(2).at(40);
    for (int k = 0; k < 20; ++k) b.note(0);
    std::unique_ptr<Score> score = b.build();
    RecordingDialogs ui;
    edit::InfoWindow form(*score, "/tmp/score.nvl", true, false, ui);
    EXPECT_EQ(form.windowTitle(), "Notavel 5 Information");
    ASSERT_EQ(form.tabs()->count(), 5);
    EXPECT_EQ(form.tabs()->tabText(4), "P&rinter");
    EXPECT_EQ(form.valueOf("Total objects:"), "30");
    EXPECT_EQ(form.valueOf("Fonts used:"), "0");
    EXPECT_EQ(form.valueOf("File size when saved:"), "770 bytes");
    EXPECT_EQ(form.valueOf("Objects on a stave:"), "20 on stave 2");
    EXPECT_EQ(form.valueOf("Staves in a system:"), "2 per system");
    // Free space and memory depend on the machine, so only the form of these texts is checked.
    EXPECT_TRUE(form.valueOf("Drive free space:").contains(" bytes on drive /"));
    EXPECT_TRUE(form.valueOf("Memory available:").endsWith(" bytes"));
    EXPECT_EQ(form.valueOf("Stave Size"), "0.250");
    // 0.25 inch × 25.4 = 6.35 mm, shown with a leading space.
    EXPECT_EQ(form.valueOf("Stave Size mm"), " 6.35");
    EXPECT_EQ(form.valueOf("Spacing"), "Normal");
    EXPECT_EQ(form.valueOf("Pulse"), "Crotchet");
    // An empty printer record makes the printer tab report that no printer is defined.
    form.setPrinter({});
    EXPECT_EQ(form.valueOf("Printer name"), "No printer defined");
    EXPECT_EQ(form.valueOf("Units"), "Units are mm");
    // No texts: the list says so, and Change asks for a font line.
    EXPECT_EQ(form.fontList()->toPlainText(), "- None -");
    // With nothing to choose, changeFont only shows a message through the dialogs recorder, and
    // the test checks that text.
    form.changeFont();
    EXPECT_TRUE(
        ui.saw("Click on one of the fonts listed and then press this box to change that font definition."));

    // Texts in fonts 3 and 5; the caret on the second line redefines font 5.
    ScoreBuilder tb;
    // Two texts use font 3 and one uses font 5, so two fonts are in use and font 5 has a word
    // count of 1.
    tb.system(1).text("one", 3).text("two", 3).text("three", 5);
    std::unique_ptr<Score> texts = tb.build();
    texts->fonts[3] = {"Liberation Serif", 12, 0, 0, 0};
    texts->fonts[5] = {"Liberation Sans", 10, 0, 0, 0};
    edit::InfoWindow fonts(*texts, "/tmp/score.nvl", false, true, ui);
    EXPECT_EQ(fonts.valueOf("Fonts used:"), "2");
    EXPECT_EQ(fonts.valueOf("Pulse"), "Quarter note");
    QString shownTitle;
    // Stands in for the font dialog: it records the title it was given and returns the current
    // font at size 18 in bold.
    fonts.setFontChooser([&](const FontRecord& current, const QString& title) -> std::optional<FontRecord> {
        shownTitle = title;
        FontRecord f = current;
        f.Size = 18;
        f.Style = fontstyle::Bold;
        return f;
    });
    // Moves the caret to the start and then down one line, onto the second listed font, which is
    // font 5.
    QTextCursor c = fonts.fontList()->textCursor();
    c.movePosition(QTextCursor::Start);
    c.movePosition(QTextCursor::Down);
    fonts.fontList()->setTextCursor(c);
    fonts.changeFont();
    EXPECT_EQ(shownTitle, "Font 5: Liberation Sans, size 10, Regular");
    // The chosen font is written into the score passed to the window, and the window reports that
    // something changed.
    EXPECT_EQ(texts->fonts[5].Size, 18);
    EXPECT_TRUE(fonts.changed());
    EXPECT_TRUE(fonts.fontList()->toPlainText().contains(
        "Font   5: Liberation Sans, size 18, Bold.     Word count =   1"));
    // The tab shown last is shown first next time.
    fonts.tabs()->setCurrentIndex(2);
    fonts.reject();
    // A fresh window opens on the tab the previous one showed last, even with an empty path.
    edit::InfoWindow again(*texts, "", false, false, ui);
    EXPECT_EQ(again.tabs()->currentIndex(), 2);
    // Tab 0 is put back before closing, so tab 0 is what the next window to open will remember.
    again.tabs()->setCurrentIndex(0);
    again.reject();
}

TEST(InspectWindow, TheAlignmentDialogSetsUpTheRun) {
    edit::QtEditorDialogs dialogs(nullptr);
    editcore::AlignRequest r;
    // While alignNotes holds the modal dialog open, the callback checks its defaults (whole score,
    // average, proximity 5 of at most 20) and then changes each choice before pressing OK.
    auto watch = ModalWatch::on<QDialog>([](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Note Alignment Tool");
        EXPECT_TRUE(d->findChild<QRadioButton*>("rbScore")->isChecked());
        EXPECT_TRUE(d->findChild<QRadioButton*>("rbAverage")->isChecked());
        EXPECT_EQ(d->findChild<QSpinBox*>("seProximity")->value(), 5);
        EXPECT_EQ(d->findChild<QSpinBox*>("seProximity")->maximum(), 20);
        d->findChild<QRadioButton*>("rbSystem")->click();
        d->findChild<QRadioButton*>("rbLeftmost")->click();
        d->findChild<QSpinBox*>("seProximity")->setValue(9);
        d->findChild<QCheckBox*>("cbGrace")->setChecked(true);
        d->findChild<QPushButton*>("bbOK")->click();
    });
    // OK returns true and copies the dialog's choices into the request.
    ASSERT_TRUE(dialogs.alignNotes(r));
    dialogs.commandFinished();
    EXPECT_EQ(r.extent, editcore::AlignRequest::Extent::System);
    EXPECT_FALSE(r.average);
    EXPECT_EQ(r.proximity, 9);
    EXPECT_TRUE(r.grace);
    // A second dialog is aborted: alignNotes returns false and leaves no override cursor behind.
    auto abort = ModalWatch::on<QDialog>([](QDialog* d) { d->findChild<QPushButton*>("bbAbort")->click(); });
    EXPECT_FALSE(dialogs.alignNotes(r));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace
} // namespace nv::test
