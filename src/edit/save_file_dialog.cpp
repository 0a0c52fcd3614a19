/*
 * Asks for a file name to save under and makes sure the name carries an extension of the chosen
 * file type. Extensions are read out of Qt name filters by one pattern. While the dialog is open,
 * that reading sets the dialog's default suffix each time the user switches type. After it closes,
 * the same reading checks the returned name and adds the chosen type's first extension when the
 * name has none of the offered ones.
 */
#include "edit/save_file_dialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

namespace nv::edit {

QStringList FilterExtensions(const QString& filter) {
    QStringList out;
    // Only a star, a dot and letters or digits match, so "All files (*)" gives nothing; the
    // pattern is compiled once and shared by every call.
    static const QRegularExpression pattern(R"(\*\.([A-Za-z0-9]+))");
    for (auto it = pattern.globalMatch(filter); it.hasNext();) out << it.next().captured(1);
    return out;
}

QString WithChosenExtension(const QString& name, const QString& chosen, const QString& filters) {
    if (name.isEmpty()) return name;
    // A suffix of any offered type, in any case, keeps the name: "Skye.XML" stays as it is when
    // one filter lists xml.
    const QString suffix = QFileInfo(name).suffix();
    if (!suffix.isEmpty())
        for (const QString& known : FilterExtensions(filters))
            if (suffix.compare(known, Qt::CaseInsensitive) == 0) return name;
    const QStringList wanted = FilterExtensions(chosen);
    if (wanted.isEmpty()) return name;
    // A name whose suffix is of no offered type still gets one: "tune.v2" with MusicXML chosen
    // becomes "tune.v2.musicxml".
    return name + "." + wanted.first();
}

QString AskSaveFileName(QWidget* parent, const QString& caption, const QString& proposed,
                        const QString& filters) {
    QFileDialog dialog(parent, caption);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(filters.split(";;"));
    const QFileInfo at(proposed);
    // A folder proposal opens the dialog in it with no name filled in; a file proposal opens its
    // folder with the file's name filled in; an empty one leaves the dialog where it starts.
    if (!proposed.isEmpty() && at.isDir()) {
        dialog.setDirectory(proposed);
    } else if (!proposed.isEmpty()) {
        dialog.setDirectory(at.absolutePath());
        dialog.selectFile(at.fileName());
    }
    // The dialog adds the chosen type's extension to a bare name itself, so that the question
    // before replacing a file is about the file that will be written.
    auto follow = [&dialog](const QString& filter) {
        const QStringList extensions = FilterExtensions(filter);
        dialog.setDefaultSuffix(extensions.isEmpty() ? QString() : extensions.first());
    };
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, follow);
    // Called once by hand because filterSelected is sent only when the user changes the filter,
    // and the filter selected at the start needs its suffix too.
    follow(dialog.selectedNameFilter());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    // Whatever the dialog returned goes through WithChosenExtension, which leaves a name that
    // already has an offered suffix as it is.
    return WithChosenExtension(dialog.selectedFiles().first(), dialog.selectedNameFilter(), filters);
}

} // namespace nv::edit
