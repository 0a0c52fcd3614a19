// How the score window runs an attribute dialog: the dialog is built from the values, and only
// OK writes what it shows back into them.
#pragma once

#include <QDialog>

class QWidget;

namespace nv::edit {

template <typename Dialog, typename Attributes> bool RunAttributeDialog(QWidget* parent, Attributes& a) {
    Dialog d(parent, a);
    if (d.exec() != QDialog::Accepted) return false;
    d.store(a);
    return true;
}

} // namespace nv::edit
