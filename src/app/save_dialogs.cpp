/*
 * Qt dialogs behind the save commands. QtSaveDialogs answers the save-name, text and system-range
 * questions, and each returns no value when the user cancels. The range question opens
 * SavePartDialog, whose two spin boxes give the first and last system.
 */
#include "app/save_dialogs.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QInputDialog>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/dialog_colour.h"
#include "app/shared_dialogs.h"
#include "model/strings.h"

namespace nv {

namespace {
QString text(int id) {
    return ToQt(std::string(MessageText(id)));
}
} // namespace

SavePartDialog::SavePartDialog(int systems, uint32_t background, QWidget* parent) : QDialog(parent) {
    setWindowTitle(text(msg::SavePartCaption));
    setModal(true);
    ApplyDialogColour(this, background);
    // A count below 1 still gives a usable range of 1 to 1.
    systems = std::max(systems, 1);
    m_start = new QSpinBox(this);
    m_start->setRange(1, systems);
    m_start->setValue(1);
    m_end = new QSpinBox(this);
    // Both boxes span every system and the end starts at the last one, so accepting at once saves
    // all systems, for example 1 to 4 for four.
    m_end->setRange(1, systems);
    m_end->setValue(systems);
    // The end is never before the start.
    connect(m_start, &QSpinBox::valueChanged, this, [this](int v) { m_end->setMinimum(v); });

    auto* form = new QFormLayout;
    form->addRow(text(msg::SavePartStart), m_start);
    form->addRow(text(msg::SavePartEnd), m_end);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(ToQt(Message(msg::SavePartSystems, systems)), this));
    layout->addLayout(form);
    layout->addWidget(buttons);
}

int SavePartDialog::start() const {
    return m_start->value();
}
int SavePartDialog::end() const {
    return m_end->value();
}

std::optional<std::string> QtSaveDialogs::askSaveName(const std::string& proposed, Kind kind) {
    // A template save gets the template caption and filter and a part save gets the part caption
    // with the score filter; any other kind is Save As.
    int caption = kind == Kind::Template ? msg::SaveTemplateCaption
                  : kind == Kind::Part   ? msg::SavePartCaption
                                         : msg::SaveAsCaption;
    int filter = kind == Kind::Template ? msg::TemplateFilter : msg::ScoreFilter;
    QString name = QFileDialog::getSaveFileName(m_parent, text(caption), ToQt(proposed), text(filter));
    // The file dialog returns an empty name on cancel.
    if (name.isEmpty()) return std::nullopt;
    return FromQt(name);
}

std::optional<std::string> QtSaveDialogs::askText(const std::string& caption, const std::string& prompt,
                                                  const std::string& initial) {
    bool ok = false;
    QString answer =
        QInputDialog::getText(m_parent, ToQt(caption), ToQt(prompt), QLineEdit::Normal, ToQt(initial), &ok);
    // ok is false only on cancel; an accepted empty text is returned as an empty string.
    if (!ok) return std::nullopt;
    return FromQt(answer);
}

std::optional<std::pair<int, int>> QtSaveDialogs::askSystemRange(int systems) {
    SavePartDialog dialog(systems, m_background, m_parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // The start is never above the end, because the start box raises the end box's minimum and
    // QSpinBox moves the value up with it.
    return std::make_pair(dialog.start(), dialog.end());
}

} // namespace nv
