/*
 * Puts up the Qt dialogs behind three of the editor core's dialog calls: a line of text read as a
 * whole number, a three-button question before a score is closed, and the transpose form. Each
 * runs modally over the widget given at construction. Its answer is turned into the core's own
 * types, and a cancelled or unreadable answer becomes an empty optional, DontClose or false.
 */
#include "edit/qt_editor_dialogs.h"

#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

#include "edit/transpose_form.h"
#include "model/strings.h"

namespace nv::edit {

namespace {
// Converts the model's UTF-8 text to a QString, passing the length so the view needs no
// terminating zero.
QString qt(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
} // namespace

std::optional<int> QtEditorDialogs::askNumber(const std::string& caption, const std::string& prompt) {
    bool ok = false;
    QString text =
        QInputDialog::getText(m_parent, qt(caption), qt(prompt), QLineEdit::Normal, QString(), &ok);
    if (!ok) return std::nullopt;
    // Surrounding spaces are trimmed first, so " 12 " gives 12; ok is reused to hold whether the
    // conversion worked.
    int n = text.trimmed().toInt(&ok);
    // Something that is not a whole number goes nowhere.
    if (!ok) return std::nullopt;
    return n;
}

editcore::EditorDialogs::CloseAnswer QtEditorDialogs::closingScore() {
    QMessageBox box(QMessageBox::Warning, qt(MessageText(msg::ClosingScoreCaption)),
                    qt(MessageText(msg::CaptionWarning)), QMessageBox::NoButton, m_parent);
    box.setInformativeText(qt(MessageText(msg::ClosingScoreText)));
    box.setObjectName("ClosingScore");
    QPushButton* yes = box.addButton("&Yes", QMessageBox::YesRole);
    QPushButton* no = box.addButton("&No", QMessageBox::NoRole);
    QPushButton* keep = box.addButton("&Don't close", QMessageBox::RejectRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(keep);
    box.exec();
    // Enter picks Yes; Escape clicks the keep button, so Escape, the keep button and any other way
    // out all end as DontClose.
    if (box.clickedButton() == yes) return CloseAnswer::Save;
    if (box.clickedButton() == no) return CloseAnswer::Discard;
    return CloseAnswer::DontClose;
}

bool QtEditorDialogs::transpose(Score& score, int currentStave, TransposeHooks& hooks, UserDialogs& ui) {
    // The form is given the score, the stave, the hooks and the ui; only an Accepted result is
    // reported as true.
    TransposeWindow form(score, currentStave, hooks, ui, m_parent);
    return form.exec() == QDialog::Accepted;
}

} // namespace nv::edit
