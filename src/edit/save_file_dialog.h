// The save dialog the exports share: a name typed without the extension of the file type chosen
// gets it ("skye" with MusicXML chosen is written as skye.musicxml).
#pragma once

#include <functional>

#include <QString>

class QWidget;

namespace nv::edit {

// The extensions a name filter lists, without their dots: "MusicXML (*.musicxml *.xml)" gives
// musicxml and xml; "All files (*)" none.
QStringList FilterExtensions(const QString& filter);

// `name` as it is written: kept when it ends with an extension of any of `filters` (";;"
// between them), else given the first extension of `chosen`.
QString WithChosenExtension(const QString& name, const QString& chosen, const QString& filters);

// Asks for the name to save under, proposing `proposed` (a folder, or a file in one); empty when
// cancelled. The dialog asks before a file is replaced, the extension added included.
QString AskSaveFileName(QWidget* parent, const QString& caption, const QString& proposed,
                        const QString& filters);

} // namespace nv::edit
