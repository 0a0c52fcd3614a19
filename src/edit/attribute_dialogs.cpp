// The attribute dialogs of the score window and its popup menus.
#include <QMenu>
#include <QCursor>

#include "edit/qt_editor_dialogs.h"

namespace nv::edit {

// The dialogs themselves are being written; until they are, each is cancelled.
bool QtEditorDialogs::clef(ClefAttributes&) { return false; }
bool QtEditorDialogs::keySignature(KeysigAttributes&) { return false; }
bool QtEditorDialogs::timeSignature(TimesigAttributes&) { return false; }
bool QtEditorDialogs::note(NoteAttributes&) { return false; }
bool QtEditorDialogs::accidental(AccidentalAttributes&) { return false; }
bool QtEditorDialogs::line(LineAttributes&) { return false; }
bool QtEditorDialogs::curve(CurveAttributes&) { return false; }
bool QtEditorDialogs::arpeggiando(ArpeggiandoAttributes&) { return false; }
bool QtEditorDialogs::text(TextAttributes&) { return false; }
bool QtEditorDialogs::hairpin(HairpinAttributes&) { return false; }

std::optional<int> QtEditorDialogs::popup(const std::vector<MenuItem>& items) {
    QMenu menu(m_parent);
    for (const MenuItem& item : items) {
        if (item.separatorBefore) menu.addSeparator();
        QAction* a = menu.addAction(QString::fromStdString(item.caption));
        a->setData(item.id);
        a->setEnabled(item.enabled);
        if (item.checked) {
            a->setCheckable(true);
            a->setChecked(true);
        }
        if (!item.hint.empty()) a->setToolTip(QString::fromStdString(item.hint));
    }
    QAction* chosen = menu.exec(QCursor::pos());
    if (!chosen) return std::nullopt;
    return chosen->data().toInt();
}

} // namespace nv::edit
