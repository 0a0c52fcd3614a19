/*
 * Lists the places where the printed ink of two objects collides in a non-modal dialog, and sends
 * a chosen place to a callback supplied by the caller. check() asks the score callback for the
 * score and measures it through a scratch printer image canvas with render::CheckScore. It keeps
 * the results in m_found and writes one tree row per collision in the same order, so a row's index
 * is its index into m_found. chosen() reads the current row back through that index, picks which
 * of the two ink pieces to focus, and passes that piece's stave and index and the centre of the
 * collision box to the show callback.
 */
#include "edit/engraving_check.h"

#include <cmath>
#include <map>

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "model/score.h"
#include "raster/image_canvas.h"

namespace nv::edit {

namespace {

// Names one side of a collision by its role and adds where it sits. A stave below 1 with an index
// below 1 gives the bare role. A stave below 1 with an index gives the header or footer note. A
// stave of 1 or more adds the stave, and also the object when the index is 1 or more. For example,
// stave 3 and index 7 give "<role> (stave 3, object 7)".
QString Party(const render::InkPiece& p) {
    QString s = QString::fromUtf8(render::InkRoleName(p.role));
    if (p.stave < 1) return p.index < 1 ? s : s + " (header or footer)";
    if (p.index < 1) return s + QString(" (stave %1)").arg(p.stave);
    return s + QString(" (stave %1, object %2)").arg(p.stave).arg(p.index);
}

} // namespace

// The score, glyph and show callbacks are only stored here, and the list stays empty until check()
// runs. Both a change of the current row and item activation lead to chosen(), so moving through
// the list with the keys also goes to each place.
EngravingCheckWindow::EngravingCheckWindow(std::function<Score*()> score, raster::GlyphSet& glyphs,
                                           std::function<void(int, int, int, int)> show, QWidget* parent)
    : QDialog(parent), m_score(std::move(score)), m_glyphs(glyphs), m_show(std::move(show)) {
    setWindowTitle("Check engraving");
    // Non-modal, so the score window keeps taking input while this list stays open beside it.
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    m_summary = new QLabel(this);
    m_summary->setObjectName("summary");
    layout->addWidget(m_summary);
    m_list = new QTreeWidget(this);
    m_list->setObjectName("collisions");
    m_list->setRootIsDecorated(false);
    m_list->setAllColumnsShowFocus(true);
    // check() fills these four columns in this order and resizes only the first three, leaving
    // Objects to stretch.
    m_list->setHeaderLabels({"Page", "At", "What", "Objects"});
    m_list->header()->setStretchLastSection(true);
    layout->addWidget(m_list, 1);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* again = buttons->addButton("Check &again", QDialogButtonBox::ActionRole);
    QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
    layout->addWidget(buttons);
    connect(again, &QPushButton::clicked, this, [this] { check(); });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this] { chosen(); });
    connect(m_list, &QTreeWidget::itemActivated, this, [this] { chosen(); });
    resize(720, 360);
}

// Equals m_found.size() after check(), because each collision adds exactly one row and both are
// cleared together.
int EngravingCheckWindow::rows() const {
    return m_list->topLevelItemCount();
}

void EngravingCheckWindow::check() {
    // Filling the list chooses nothing: only the user's choice goes to a place.
    const QSignalBlocker quiet(m_list);
    // The blocker lasts to the end of check(), so clear(), the new items and
    // setCurrentItem(nullptr) emit no currentItemChanged.
    m_list->clear();
    // Cleared together with the list, so chosen() never reaches a collision from an earlier check
    // whose row is gone.
    m_found.clear();
    Score* score = m_score();
    if (!score) {
        m_summary->setText("There is no score to check.");
        return;
    }
    // Type is measured as the printer sets it.
    QImage scratch = raster::ImageCanvas::NewPrinterImage(1, 1);
    render::DrawContext context;
    context.highRes = true;
    raster::ImageCanvas measure(scratch, m_glyphs, context);
    // The order CheckScore answers becomes the row order, and so the index chosen() uses.
    m_found = render::CheckScore(*score, measure);
    // A std::map keeps the kinds sorted by name, so the summary lists them alphabetically whatever
    // order they were found in.
    std::map<std::string, int> counts;
    for (const render::Collision& c : m_found) {
        ++counts[c.kind];
        auto* item = new QTreeWidgetItem(m_list);
        item->setText(0, QString::number(c.page));
        // The At column rounds the box's left and top to whole units: 12.6 and 40.2 show as
        // "13,40".
        item->setText(1, QString("%1,%2").arg(std::lround(c.left)).arg(std::lround(c.top)));
        item->setText(2, QString::fromStdString(c.description));
        item->setText(3, Party(c.a) + " / " + Party(c.b));
    }
    for (int i = 0; i < 3; ++i) m_list->resizeColumnToContents(i);
    // No row is current after a check, so the user's first pick is always a change and always
    // reaches chosen().
    m_list->setCurrentItem(nullptr);
    if (m_found.empty()) {
        m_summary->setText("Nothing printed collides.");
        return;
    }
    QString kinds;
    for (const auto& [kind, n] : counts)
        kinds += QString("%1%2 %3").arg(kinds.isEmpty() ? "" : ", ").arg(n).arg(QString::fromStdString(kind));
    // Three collisions give "3 places where ink collides: …", and one gives "1 place …".
    m_summary->setText(QString("%1 place%2 where ink collides: %3. Choose a row to go there.")
                           .arg(m_found.size())
                           .arg(m_found.size() == 1 ? "" : "s")
                           .arg(kinds));
}

void EngravingCheckWindow::chosen() {
    // For a null current item, indexOfTopLevelItem answers -1, which the range check below
    // rejects.
    const int row = m_list->indexOfTopLevelItem(m_list->currentItem());
    if (row < 0 || row >= static_cast<int>(m_found.size())) return;
    const render::Collision& c = m_found[static_cast<size_t>(row)];
    // The object placed on the other takes the focus: the one a user would move. A header or
    // footer text is not on the page to be focused: the music's object is.
    auto focusable = [](const render::InkPiece& q) { return q.stave >= 1 && q.index >= 1; };
    // a is taken only when it is focusable and either b is not, or a's role is at least b's. In
    // every other case b is taken, even when neither is focusable. For example, a on stave 2,
    // object 5 against a header piece b on stave 0 picks a.
    const render::InkPiece& p = focusable(c.a) && (!focusable(c.b) || c.a.role >= c.b.role) ? c.a : c.b;
    // The place sent is the rounded centre of the box: left 10, right 20, top 30 and bottom 35
    // give 15 and 33, since 32.5 rounds away from zero.
    m_show(p.stave, p.index, static_cast<int>(std::lround((c.left + c.right) / 2)),
           static_cast<int>(std::lround((c.top + c.bottom) / 2)));
}

} // namespace nv::edit
