/*
 * Lists the template lines of a TemplateList by their descriptions, with each file as a tooltip.
 * OK or a double-click records the chosen row and accepts. "No template" and Esc reset the choice
 * to -1 through reject. Delete hands the current row to TemplateList::DeleteTemplate and rebuilds
 * the list from the result.
 */
#include "app/template_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/dialog_colour.h"
#include "app/shared_dialogs.h"
#include "model/strings.h"
#include "saving/templates.h"

namespace nv {

namespace {
QString text(int id) {
    return ToQt(std::string(MessageText(id)));
}
} // namespace

TemplateSelectionDialog::TemplateSelectionDialog(TemplateList& list, UserDialogs& ui, uint32_t background,
                                                 QWidget* parent)
    : QDialog(parent), m_templates(list), m_ui(ui) {
    setWindowTitle(text(msg::TemplateSelectionCaption));
    setModal(true);
    ApplyDialogColour(this, background);

    auto* label = new QLabel(text(msg::AvailableTemplates), this);
    m_list = new QListWidget(this);
    m_list->setMinimumWidth(420);
    label->setBuddy(m_list);
    m_ok = new QPushButton(text(msg::ButtonOk), this);
    m_ok->setDefault(true);
    m_none = new QPushButton(text(msg::NoTemplateButton), this);
    m_delete = new QPushButton(text(msg::DeleteButton), this);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_delete);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_none);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_list);
    layout->addLayout(buttons);

    // With an empty list currentRow is -1, which choose ignores; OK is disabled in that case
    // anyway.
    connect(m_ok, &QPushButton::clicked, this, [this] { choose(m_list->currentRow()); });
    connect(m_list, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { choose(m_list->row(item)); });
    connect(m_none, &QPushButton::clicked, this, &TemplateSelectionDialog::reject);
    connect(m_delete, &QPushButton::clicked, this, &TemplateSelectionDialog::deleteCurrent);
    fill();
}

// Builds one row per template line, so widget rows and template indices match. An empty list
// disables OK and Delete and leaves no row selected.
void TemplateSelectionDialog::fill() {
    m_list->clear();
    for (const std::string& line : m_templates.lines()) {
        auto* item = new QListWidgetItem(ToQt(TemplateList::DescriptionOf(line)), m_list);
        item->setToolTip(ToQt(TemplateList::FileOf(line)));
    }
    if (m_list->count() > 0) m_list->setCurrentRow(0);
    m_ok->setEnabled(m_list->count() > 0);
    m_delete->setEnabled(m_list->count() > 0);
}

void TemplateSelectionDialog::choose(int row) {
    // Bounds are checked against the template lines rather than the widget, so an out-of-range row
    // neither accepts nor changes m_chosen.
    if (row < 0 || row >= static_cast<int>(m_templates.lines().size())) return;
    m_chosen = row;
    accept();
}

void TemplateSelectionDialog::reject() {
    // "No template" and Esc: a new score without one.
    m_chosen = -1;
    // m_chosen is reset even if a row was chosen earlier, so chosen() after a rejected dialog is
    // always -1.
    QDialog::reject();
}

void TemplateSelectionDialog::deleteCurrent() {
    int row = m_list->currentRow();
    if (row < 0) return;
    // DeleteTemplate decides, through m_ui, whether anything is deleted. The list is rebuilt only
    // when it answers true, and the rebuild selects row 0 again.
    if (m_templates.DeleteTemplate(static_cast<size_t>(row), m_ui)) fill();
}

std::string TemplateSelectionDialog::chosenFile() const {
    // Answers an empty string for -1 or for an index no longer within the template lines.
    if (m_chosen < 0 || m_chosen >= static_cast<int>(m_templates.lines().size())) return {};
    return TemplateList::FileOf(m_templates.lines()[static_cast<size_t>(m_chosen)]);
}

} // namespace nv
