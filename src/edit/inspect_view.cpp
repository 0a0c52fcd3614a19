/*
 * Provides the inspection parts of the editor window: rulers beside the page, a one- or two-page
 * print preview, two inspection tool buttons, and a magenta layer of bar fill percentages over the
 * page. InspectView owns a stacked widget. Its first page is a grid holding a corner coordinate
 * label, two RulerBars and the page's scroll area, and its second page is the PreviewPanel.
 * apply() runs for each UI snapshot. It switches the stack in and out of preview mode, shows or
 * hides the rulers, places them against the page's position in the viewport, enables the tool
 * buttons and refreshes the fill layer. The ruler scale follows the page widget's width against
 * its image, so zooming reaches the rulers through placeRulers().
 */
#include "edit/inspect_view.h"

#include <algorithm>
#include <cmath>

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "edit/page_view.h"
#include "editcore/inspect/views.h"
#include "model/score.h"
#include "model/strings.h"
#include "output/printed_page.h"
#include "raster/glyph_set.h"
#include "raster/image_canvas.h"
#include "raster/page_image.h"
#include "render/geometry.h"
#include "render/headers_footers.h"
#include "render/page.h"
#include "render/smufl.h"

namespace nv::edit {

namespace {

// How much larger than the page image (one pixel per unit) the page widget shows it.
double shownScale(const PageView& page) {
    // The ratio of widget width to image width: a 1000-pixel image in a 1500-pixel widget gives
    // 1.5. An empty image or a zero-width widget gives 1, so callers can always divide by it.
    const int w = page.image().width();
    return w > 0 && page.width() > 0 ? static_cast<double>(page.width()) / w : 1.0;
}

QString qt(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

const QColor kRulerGreen(0, 128, 0);

// Modifiers other than Shift, Ctrl and Alt are dropped.
editcore::Mods modsOf(Qt::KeyboardModifiers m) {
    editcore::Mods mods;
    mods.shift = m.testFlag(Qt::ShiftModifier);
    mods.ctrl = m.testFlag(Qt::ControlModifier);
    mods.alt = m.testFlag(Qt::AltModifier);
    return mods;
}

// Writes the bar fill percentages over the page, in magenta; clicks go through to the page.
class FillTexts : public QWidget {
public:
    // As a child of the page it moves and scrolls with it. It is transparent for mouse events, so
    // clicks reach the page, and it has no system background, so only the texts cover the page.
    FillTexts(editcore::EditorController& c, PageView* page) : QWidget(page), m_controller(c), m_page(*page) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setObjectName("fillTexts");
    }
    // Repaints when the texts or the zoom changed: the layer covers the page, and painting it
    // repaints the page under it.
    void refresh() {
        const std::vector<editcore::FillText>& texts = m_controller.fillTexts();
        const double k = shownScale(m_page);
        // Comparing with the last shown texts and scale skips a repaint when nothing changed,
        // which matters because apply() calls this on every snapshot.
        if (texts == m_shown && k == m_scale) return;
        m_shown = texts;
        m_scale = k;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // Reads the controller's texts again rather than m_shown, so a paint from any cause shows
        // the current list.
        const std::vector<editcore::FillText>& texts = m_controller.fillTexts();
        if (texts.empty()) return;
        QPainter p(this);
        const double k = shownScale(m_page);
        // Painting is done in page units: a text at unit x 100 lands at pixel 150 when the page is
        // shown at 1.5.
        p.scale(k, k);
        QFont f("Liberation Sans");
        f.setPointSize(10);
        p.setFont(f);
        p.setPen(QColor(255, 0, 255));
        // Each text is drawn with its baseline starting at the given point.
        for (const editcore::FillText& t : texts) p.drawText(t.x, t.y, QString::fromStdString(t.text()));
    }

private:
    editcore::EditorController& m_controller;
    const PageView& m_page;
    std::vector<editcore::FillText> m_shown; // what the last repaint showed
    double m_scale = 0;
};

} // namespace

// ---- Rulers ----

RulerBar::RulerBar(Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent), m_orientation(orientation) {
    // Each ruler is fixed only across its length (kThickness thick) and stretches along the page.
    setObjectName(orientation == Qt::Horizontal ? "ImrulerT" : "ImrulerL");
    if (orientation == Qt::Horizontal)
        setFixedHeight(kThickness);
    else
        setFixedWidth(kThickness);
    setCursor(Qt::PointingHandCursor);
}

QSize RulerBar::sizeHint() const {
    return m_orientation == Qt::Horizontal ? QSize(200, kThickness) : QSize(kThickness, 200);
}

void RulerBar::setScale(double stvSiz, bool inches, double shown) {
    // Repaints only on a real change. A zero or negative shown scale is stored as 1, so the
    // division in paintEvent never divides by zero.
    if (stvSiz == m_stvSiz && inches == m_inches && shown == m_shown) return;
    m_stvSiz = stvSiz;
    m_inches = inches;
    m_shown = shown > 0 ? shown : 1.0;
    update();
}

void RulerBar::setSpan(int origin, int length) {
    if (origin == m_origin && length == m_length) return;
    m_origin = origin;
    m_length = length;
    update();
}

// A negative position hides the marker, since paintEvent draws it only for 0 or more.
void RulerBar::setMarker(int pos) {
    if (pos == m_marker) return;
    m_marker = pos;
    update();
}

void RulerBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const bool across = m_orientation == Qt::Horizontal;
    QFont f("Liberation Sans");
    f.setPointSize(6);
    p.setFont(f);
    p.setPen(kRulerGreen);
    // The ruler reaches 25 pixels beyond the page image.
    // A page shown larger than one pixel a unit has proportionally more pixels to the inch.
    for (const editcore::RulerTick& t :
         editcore::RulerTicks(m_stvSiz / m_shown, m_inches, m_length + kThickness)) {
        // m_origin is the page's left or top edge in the viewport, so tick 0 lines up with the
        // page's edge even while scrolled.
        const int at = m_origin + t.pos;
        const QString label = QString::number(t.label);
        if (across) {
            p.drawLine(at, 0, at, t.length - 1);
            // A tick with a negative label is drawn as a line only, with no number.
            if (t.label >= 0)
                p.drawText(QRect(at + 3, 12, 40, kThickness - 12), Qt::AlignLeft | Qt::AlignTop, label);
        } else {
            p.drawLine(0, at, t.length - 1, at);
            if (t.label >= 0)
                p.drawText(QRect(17, at + 1, kThickness - 17, 12), Qt::AlignLeft | Qt::AlignTop, label);
        }
    }
    if (m_marker >= 0) {
        // NotDestination inverts whatever lies under the marker, so the line shows over both the
        // white ground and the green ticks.
        p.setCompositionMode(QPainter::RasterOp_NotDestination);
        const int at = m_origin + m_marker;
        if (across)
            p.fillRect(at, 0, 1, kThickness, Qt::black);
        else
            p.fillRect(0, at, kThickness, 1, Qt::black);
    }
}

void RulerBar::mousePressEvent(QMouseEvent* e) {
    // Only the left button asks for the ruler menu, at the click's screen position.
    if (e->button() == Qt::LeftButton) emit menuRequested(e->globalPosition().toPoint());
}

// ---- Preview ----

QImage DrawPreviewSheet(Score& score, int page, double scale, bool bare, bool margins,
                        raster::GlyphSet* glyphs, const std::string& path, UserDialogs& ui) {
    // Draws one sheet at scale pixels per inch of the page. The order is: white paper, then the
    // printed page shrunk onto the music area (unless bare), then each stave's lines, then the
    // white shapes, then the margin lines. A page below 1 answers the blank sheet.
    const PageSetup& ps = score.page;
    editcore::PreviewAreas areas = editcore::PreviewSheet(ps, scale, page);
    // At least 1 by 1, so the image is never null even for a zero-sized page.
    QImage sheet(std::max(1, areas.width), std::max(1, areas.height), QImage::Format_RGB32);
    sheet.fill(Qt::white);
    if (page < 1) return sheet;
    QPainter p(&sheet);
    // Converts score units to sheet pixels: with scale 50 and 500 units per inch, a unit is 0.1
    // pixel, and X and Y then add the music area's left or top edge.
    const double perUnit = scale / score.unitsPerInch();
    const double musicLeft = areas.music.left;
    const double musicTop = areas.music.top;
    auto X = [&](double u) { return musicLeft + u * perUnit; };
    auto Y = [&](double u) { return musicTop + u * perUnit; };
    if (!bare && glyphs) {
        // The printed page (music, header and footer), made small: ink over white.
        render::PrintInfo info = raster::PrintInfoNow(path);
        QImage printed = raster::RenderPage(score, page, true, *glyphs, render::Palette(), ui, &info);
        if (!printed.isNull()) {
            // The target is the music area's width and the page length less the top and bottom
            // margins, in inches times scale.
            QRectF target(areas.music.left, ps.TopM * scale, areas.music.width(),
                          (ps.Length - ps.TopM - ps.BotM) * scale);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            // SourceAndDestination is a bitwise AND, so a pixel stays white only where both are
            // white, and black ink shows on the white sheet.
            p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
            p.drawImage(target, printed.convertToFormat(QImage::Format_RGB32));
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
    }
    for (int s = 1; s <= score.Nstaves(); ++s) {
        const Stave& st = score.staves[s];
        // Staves of other pages and staves with no lines are skipped.
        if (st.PageNum != page || st.Lines == 0) continue;
        const int spacing = render::SpacingOf(st);
        const int top = render::TopLineY(st);
        // A zero-width pen is a cosmetic one-pixel line at any scale.
        p.setPen(QPen(bare ? QColor(0, 0, 255) : QColor(0, 0, 0), 0));
        for (int line = 0; line < st.Lines; ++line)
            p.drawLine(QPointF(X(st.LeftX), Y(top + line * spacing)),
                       QPointF(X(st.RightX), Y(top + line * spacing)));
        // In bare outline the stave's two ends are drawn in red. They reach down to the next
        // stave's bottom line when this stave joins the next one on the same page.
        if (bare) {
            int bottom = render::BottomLineY(st);
            if (st.JoinNext && s < score.Nstaves() && score.staves[s + 1].PageNum == page)
                bottom = render::BottomLineY(score.staves[s + 1]);
            p.setPen(QPen(QColor(255, 0, 0), 0));
            for (int x : {static_cast<int>(st.LeftX), static_cast<int>(st.RightX)})
                p.drawLine(QPointF(X(x), Y(top)), QPointF(X(x), Y(bottom)));
        }
    }
    // Filled white shapes over everything, as printed: their areas, found on a black sheet of the
    // printer's size, are whitened on the preview.
    bool whiteShapes = false;
    // The search stops at the first white shape found; slots run from 1 to Nobjec, held below
    // kSlots.
    for (int s = 1; s <= score.Nstaves() && !whiteShapes; ++s) {
        const Stave& st = score.staves[s];
        for (int k = 1; k <= st.Nobjec && k < kSlots; ++k)
            if (st.PageNum == page && st.Objects[k].Type == ObjectType::Drawobject &&
                st.Objects[k].shape.White != 0)
                whiteShapes = true;
    }
    if (!bare && glyphs && whiteShapes) {
        QImage mask = raster::CreatePrintImage(score, ui);
        if (!mask.isNull()) {
            mask.fill(0);
            render::DrawContext context;
            context.highRes = true;
            context.originY = render::PrintOriginY(score);
            raster::ImageCanvas canvas(mask, *glyphs, context);
            render::DrawWhiteShapes(canvas, score, page);
            QRectF target(areas.music.left, ps.TopM * scale, areas.music.width(),
                          (ps.Length - ps.TopM - ps.BotM) * scale);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            // SourceOrDestination is a bitwise OR. Where a shape drew white the sheet turns white,
            // and where the mask stayed 0 the sheet is unchanged.
            p.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
            p.drawImage(target, mask.convertToFormat(QImage::Format_RGB32));
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
    }
    if (margins) {
        p.setPen(QPen(QColor(255, 0, 0), 0));
        for (const editcore::PreviewAreas::Line& l : areas.margins)
            p.drawLine(QPointF(l.x1, l.y1), QPointF(l.x2, l.y2));
    }
    return sheet;
}

// The grey background frames the sheets, which sit between two stretches so they stay centred. The
// buttons take no focus, so key presses keep reaching this panel's keyPressEvent.
PreviewPanel::PreviewPanel(UserDialogs& ui, QWidget* parent) : QWidget(parent), m_ui(ui) {
    setObjectName("previewpanel");
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    setPalette(pal);
    auto* layout = new QVBoxLayout(this);
    auto* controls = new QHBoxLayout;
    m_previous = new QPushButton("Pre&vious", this);
    m_previous->setObjectName("sbprevious");
    m_next = new QPushButton("Ne&xt", this);
    m_next->setObjectName("sbnext");
    auto* close = new QPushButton("C&lose", this);
    close->setObjectName("bbCancel");
    m_bare = new QCheckBox("Bare Outline only", this);
    m_bare->setObjectName("cbbareoutline");
    m_margins = new QCheckBox("Show Margins", this);
    m_margins->setObjectName("cbPreviewmargins");
    m_margins->setChecked(true);
    m_label = new QLabel(this);
    m_label->setObjectName("labPageNums");
    for (QWidget* w : std::initializer_list<QWidget*>{m_previous, m_next, close, m_bare, m_margins})
        controls->addWidget(w);
    controls->addStretch(1);
    controls->addWidget(m_label);
    layout->addLayout(controls);
    m_sheets = new QWidget(this);
    auto* sheets = new QHBoxLayout(m_sheets);
    sheets->setSpacing(40);
    sheets->setContentsMargins(0, 0, 0, 0);
    m_leftView = new QLabel(m_sheets);
    m_leftView->setObjectName("previewimageleft");
    m_rightView = new QLabel(m_sheets);
    m_rightView->setObjectName("previewimageright");
    sheets->addStretch(1);
    sheets->addWidget(m_leftView);
    sheets->addWidget(m_rightView);
    sheets->addStretch(1);
    layout->addWidget(m_sheets, 1);
    for (QPushButton* b : {m_previous, m_next, close}) b->setFocusPolicy(Qt::NoFocus);
    connect(m_previous, &QPushButton::clicked, this, &PreviewPanel::previous);
    connect(m_next, &QPushButton::clicked, this, &PreviewPanel::next);
    connect(close, &QPushButton::clicked, this, &PreviewPanel::closeRequested);
    // Either box redraws at once and reports details, the inverse of bare, together with margins.
    for (QCheckBox* box : {m_bare, m_margins})
        connect(box, &QCheckBox::toggled, this, [this] {
            redraw();
            emit choicesChanged(!m_bare->isChecked(), m_margins->isChecked());
        });
}

// With signals blocked, setting the boxes from stored options neither redraws nor emits
// choicesChanged.
void PreviewPanel::setChoices(bool details, bool margins) {
    QSignalBlocker bare(m_bare);
    QSignalBlocker edges(m_margins);
    m_bare->setChecked(!details);
    m_margins->setChecked(margins);
}

void PreviewPanel::open(Score* score, int page, raster::GlyphSet* glyphs, const std::string& path) {
    m_score = score;
    m_glyphs = glyphs;
    m_path = path;
    // m_left is the left page of the shown pair; next() and previous() move it by two pages.
    m_left = editcore::PreviewLeftFor(page);
    redraw();
}

void PreviewPanel::next() {
    // Does nothing without a score or when no later pair exists.
    if (!m_score || !editcore::PreviewCanNext(m_score->staves.NumberOfPages(), m_left)) return;
    m_left += 2;
    redraw();
}

void PreviewPanel::previous() {
    if (!editcore::PreviewCanPrevious(m_left)) return;
    m_left -= 2;
    redraw();
}

void PreviewPanel::redraw() {
    if (!m_score) return;
    const int pages = m_score->staves.NumberOfPages();
    const editcore::PreviewPair pair = editcore::PreviewPages(pages, m_left);
    // A one-page score shows a single sheet; two or more pages show a pair.
    const bool two = pages >= 2;
    // Before layout the sheets area is empty, so 800 by 600 is assumed; otherwise 80 pixels of
    // height are added to the area's size.
    const QSize room = m_sheets->size().isEmpty() ? QSize(800, 600) : m_sheets->size() + QSize(0, 80);
    const double scale =
        editcore::PreviewScale(room.width(), room.height(), m_score->page.Width, m_score->page.Length, two);
    auto sheet = [&](int page) {
        if (page < 1) return QImage();
        return DrawPreviewSheet(*m_score, page, scale, m_bare->isChecked(), m_margins->isChecked(), m_glyphs,
                                m_path, m_ui);
    };
    m_leftImage = sheet(pair.left);
    m_rightImage = sheet(pair.right);
    // With no left page the right one keeps its place: an empty sheet's room stands beside it.
    const QSize blank(static_cast<int>(std::lround(m_score->page.Width * scale)),
                      static_cast<int>(std::lround(m_score->page.Length * scale)));
    m_leftView->setPixmap(m_leftImage.isNull() ? QPixmap() : QPixmap::fromImage(m_leftImage));
    // A missing left page in a two-page view keeps a blank space: an 8.5 by 11 page at scale 50
    // holds 425 by 550 pixels. With a single page the left view collapses to 0 by 0.
    m_leftView->setFixedSize(m_leftImage.isNull() ? (two ? blank : QSize(0, 0)) : m_leftImage.size());
    m_rightView->setPixmap(m_rightImage.isNull() ? QPixmap() : QPixmap::fromImage(m_rightImage));
    m_rightView->setFixedSize(m_rightImage.isNull() ? QSize(0, 0) : m_rightImage.size());
    // Hidden for a one-page score, so the single sheet sits centred alone.
    m_rightView->setVisible(two);
    m_label->setText(qt(editcore::PreviewLabel(pair)));
    m_previous->setEnabled(editcore::PreviewCanPrevious(m_left));
    m_next->setEnabled(editcore::PreviewCanNext(pages, m_left));
}

// Page Down and Page Up step through pairs, going through the same checks as the buttons.
void PreviewPanel::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_PageDown) {
        next();
        return;
    }
    if (e->key() == Qt::Key_PageUp) {
        previous();
        return;
    }
    // Escape, and Alt+F5 again: the window's own shortcut does not reach a window that is not
    // active, so the panel answers it too.
    if (e->key() == Qt::Key_Escape || (e->key() == Qt::Key_F5 && e->modifiers().testFlag(Qt::AltModifier))) {
        emit closeRequested();
        return;
    }
    QWidget::keyPressEvent(e);
}

void PreviewPanel::wheelEvent(QWheelEvent* e) {
    // Accepting the wheel keeps it from reaching parent widgets.
    e->accept(); // the wheel does nothing in preview
}

void PreviewPanel::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // Only redraws when the panel is visible, so resizes while editing render no preview pages.
    if (isVisible()) redraw();
}

// ---- The window's part ----

InspectView::InspectView(editcore::EditorController& controller, QScrollArea* scroll, PageView* page,
                         UserDialogs& ui, std::function<void()> sync, QWidget* parent)
    : QObject(parent), m_controller(controller), m_scroll(scroll), m_page(page), m_ui(ui),
      m_sync(std::move(sync)) {
    // The ruler units start from the stored option; later changes from the ruler menu stay in this
    // view.
    m_inches = controller.options().rulerInches;
    m_stack = new QStackedWidget(parent);
    m_stack->setObjectName("inspectStack");
    auto* body = new QWidget(m_stack);
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    m_corner = new QWidget(body);
    m_corner->setFixedSize(RulerBar::kThickness, RulerBar::kThickness);
    m_corner->setAutoFillBackground(true);
    m_coords = new QLabel(m_corner);
    m_coords->setObjectName("labcoord");
    QFont small("Liberation Sans");
    small.setPixelSize(8);
    m_coords->setFont(small);
    m_coords->setGeometry(0, 0, RulerBar::kThickness, RulerBar::kThickness);
    m_top = new RulerBar(Qt::Horizontal, body);
    m_top->setObjectName("panRulerT");
    m_left = new RulerBar(Qt::Vertical, body);
    m_left->setObjectName("panrulerL");
    grid->addWidget(m_corner, 0, 0);
    grid->addWidget(m_top, 0, 1);
    grid->addWidget(m_left, 1, 0);
    // The page's scroll area is reparented into the grid, to the right of and below the rulers.
    scroll->setParent(body);
    grid->addWidget(scroll, 1, 1);
    m_stack->addWidget(body);
    m_preview = new PreviewPanel(ui, m_stack);
    m_preview->setChoices(controller.options().previewDetails, controller.options().previewMargins);
    m_stack->addWidget(m_preview);
    for (RulerBar* r : {m_top, m_left}) {
        r->hide();
        connect(r, &RulerBar::menuRequested, this, &InspectView::rulerMenu);
    }
    m_corner->hide();
    // Closing from the panel toggles preview off through the same Preview action, only when still
    // in preview mode, then calls the sync callback.
    connect(m_preview, &PreviewPanel::closeRequested, this, [this] {
        if (m_controller.state().Mode == editcore::EditMode::Preview)
            m_controller.Execute(editcore::Act::Preview);
        m_sync();
    });
    connect(page, &PageView::mouseMoved, this,
            [this](QMouseEvent* e) { pointerAt(e->position().toPoint()); });
    // Scrolling moves the page inside the viewport, so the rulers' origin is recomputed.
    for (QScrollBar* bar : {scroll->horizontalScrollBar(), scroll->verticalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, [this] { placeRulers(); });
    // Viewport resizes reach eventFilter, which reports them as viewportResized().
    scroll->viewport()->installEventFilter(this);
    m_fill = new FillTexts(controller, page);
    const render::SmuflFont* font = render::SmuflFont::Shared();
    // Without a shared SMuFL font, m_glyphs stays null, and preview sheets then skip the printed
    // music and the white shapes.
    if (font) m_glyphs = std::make_unique<raster::GlyphSet>(*font);
}

InspectView::~InspectView() = default;

QWidget* InspectView::body() const {
    return m_stack;
}

// Places the inspect toolbar to the right of the stacked toolbars. It replaces them in their
// parent's box layout with a row holding both, at the same index. If that layout is not a box
// layout, the bar is created but not placed.
void InspectView::addButtons(QStackedWidget* toolBars) {
    auto* bar = new QToolBar(toolBars->parentWidget());
    bar->setObjectName("toolbarinspect");
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    if (auto* column = qobject_cast<QBoxLayout*>(toolBars->parentWidget()->layout())) {
        const int at = column->indexOf(toolBars);
        column->removeWidget(toolBars);
        auto* row = new QHBoxLayout;
        row->setSpacing(0);
        row->addWidget(toolBars, 1);
        row->addWidget(bar);
        // indexOf answers -1 when the toolbars are not in the layout; the max puts the new row
        // first then.
        column->insertLayout(std::max(at, 0), row);
    }
    auto make = [&](const char* name, const QString& text, int hint) {
        auto* b = new QToolButton(bar);
        b->setObjectName(name);
        b->setText(text);
        b->setToolTip(qt(MessageText(hint)));
        // Each button's mouse events pass through eventFilter, which turns them into the
        // controller's press and release calls.
        b->installEventFilter(this);
        bar->addWidget(b);
        return b;
    };
    m_attachments = make("tbstrings", "Strings", msg::HintAttachments);
    m_notePositions = make("tbnotepos", "Note pos", msg::HintNotePositions);
}

void InspectView::setInches(bool inches) {
    m_inches = inches;
    placeRulers();
}

bool InspectView::eventFilter(QObject* watched, QEvent* event) {
    // Answers false, so the viewport still handles its own resize.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize) {
        emit viewportResized();
        return false;
    }
    if (watched == m_attachments || watched == m_notePositions) {
        const auto tool = watched == m_attachments ? editcore::EditorController::InspectTool::Attachments
                                                   : editcore::EditorController::InspectTool::NotePositions;
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease) {
            auto* e = static_cast<QMouseEvent*>(event);
            editcore::Button b = e->button() == Qt::LeftButton    ? editcore::Button::Left
                                 : e->button() == Qt::RightButton ? editcore::Button::Right
                                                                  : editcore::Button::None;
            if (b != editcore::Button::None) {
                if (event->type() == QEvent::MouseButtonPress)
                    m_controller.InspectPress(tool, b, modsOf(e->modifiers()));
                else
                    m_controller.InspectRelease(tool, b, modsOf(e->modifiers()));
                m_sync();
            }
            // Answering true keeps a right press or release from the QToolButton; left and other
            // buttons pass through to it.
            return b == editcore::Button::Right; // the left button also shows the button pressed
        }
        // Context menu events on the two buttons are swallowed, so a right click opens no menu.
        if (event->type() == QEvent::ContextMenu) return true;
    }
    return QObject::eventFilter(watched, event);
}

void InspectView::placeRulers() {
    const Score* score = m_controller.score();
    // Hidden rulers are left alone; apply() calls this again right after showing them.
    if (!score || !m_top->isVisible()) return;
    // The page's top-left corner in viewport coordinates: with the page at the widget's left and
    // scrolled 200 pixels right, x is -200, shifting the ticks by the same amount.
    QPoint origin = m_page->mapTo(m_scroll->viewport(), QPoint(0, 0));
    const double k = shownScale(*m_page);
    m_top->setScale(score->StvSiz, m_inches, k);
    m_left->setScale(score->StvSiz, m_inches, k);
    m_top->setSpan(origin.x(), m_page->width());
    m_left->setSpan(origin.y(), m_page->height());
}

void InspectView::pointerAt(QPoint widget) {
    if (!m_top->isVisible()) return;
    m_top->setMarker(widget.x());
    m_left->setMarker(widget.y());
    // The labels give the pointer in page units.
    const double k = shownScale(*m_page);
    // Widget pixels divided by the shown scale give page units: x 300 at scale 1.5 shows 200.
    m_coords->setText(QString("%1\n%2").arg(qRound(widget.x() / k)).arg(qRound(widget.y() / k)));
}

void InspectView::rulerMenu(QPoint global) {
    QMenu menu;
    menu.setObjectName("pumRulers");
    QAction* hide = menu.addAction("Hide Rulers");
    QAction* units = menu.addAction("Change Units");
    QAction* chosen = menu.exec(global);
    if (chosen == hide) {
        // Hide goes through the controller's Rulers toggle, and only when the rulers are shown, so
        // the toggle never turns them back on.
        if (m_controller.rulersShown()) m_controller.Execute(editcore::Act::Rulers);
        m_sync();
    } else if (chosen == units) {
        // Only this view's flag flips; the controller's rulerInches option is not written here.
        m_inches = !m_inches;
        placeRulers();
        m_top->update();
        m_left->update();
    }
}

void InspectView::apply(const editcore::UiSnapshot& s) {
    Score* score = m_controller.score();
    const bool preview = s.mode == editcore::EditMode::Preview && score;
    if (preview && m_stack->currentWidget() != m_preview) {
        m_stack->setCurrentWidget(m_preview);
        // Opening preview passes the current page, at least 1, and the glyph set, which may be
        // null.
        m_preview->open(score, std::max(1, s.currentPage), m_glyphs.get(), m_controller.state().FileName);
        m_preview->setFocus();
    } else if (!preview && m_stack->currentWidget() == m_preview) {
        m_stack->setCurrentIndex(0);
        m_page->setFocus();
    }
    const bool rulers = m_controller.rulersShown() && score && !preview;
    if (m_top->isVisible() != rulers) {
        m_top->setVisible(rulers);
        m_left->setVisible(rulers);
        m_corner->setVisible(rulers);
        if (!rulers) {
            // Hiding clears the markers, so no old marker line appears when the rulers return
            // before the pointer moves.
            m_top->setMarker(-1);
            m_left->setMarker(-1);
        }
    }
    placeRulers();
    // The buttons exist only after addButtons(); they work only in music mode.
    if (m_attachments) {
        m_attachments->setEnabled(s.mode == editcore::EditMode::Music);
        m_notePositions->setEnabled(s.mode == editcore::EditMode::Music);
    }
    // The fill layer is resized to the page on every snapshot and raised above the page's other
    // children before its texts are checked.
    m_fill->setGeometry(0, 0, m_page->width(), m_page->height());
    m_fill->raise();
    static_cast<FillTexts*>(m_fill)->refresh();
}

} // namespace nv::edit
