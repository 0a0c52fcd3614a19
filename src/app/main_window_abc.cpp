// The main window's Import ABC command: the tunebook, the tune, its source, then the new score.
#include <algorithm>
#include <cctype>
#include <filesystem>

#include <QFileDialog>
#include <QFileInfo>

#include "abc/abc_import_file.h"
#include "abc/abc_tunes.h"
#include "app/abc_import_dialogs.h"
#include "app/main_window.h"
#include "app/score_documents.h"
#include "app/shared_dialogs.h"
#include "edit/score_window.h"
#include "geometry/glyph_ink.h"
#include "model/strings.h"

namespace nv {

namespace {

QString Text(int id) {
    return ToQt(std::string(MessageText(id)));
}

} // namespace

void MainWindow::importAbc() {
    if (m_child) {
        refuseSecondScore();
        return;
    }
    QString folder =
        m_lastAbcFile.isEmpty() ? ToQt(m_history.lastFolder()) : QFileInfo(m_lastAbcFile).absolutePath();
    QString name;
    if (m_askOpen) {
        name = m_askOpen(Text(msg::AbcOpenTitle), folder);
    } else {
        QFileDialog dialog(this, Text(msg::AbcOpenTitle), folder, Text(msg::AbcImportFilter));
        dialog.setFileMode(QFileDialog::ExistingFile);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            name = dialog.selectedFiles().first();
    }
    if (name.isEmpty()) return;
    m_lastAbcFile = name.left(144);
    const std::string path = FromQt(name);

    // The book is read whole, whatever its line ends and encoding; it is never written.
    std::vector<std::string> lines;
    std::string error;
    if (!abc::ReadAbcFile(path, lines, error)) {
        m_ui->show(MsgKind::Error, std::string(MessageText(msg::AbcReadError)));
        return;
    }
    std::string fileName = std::filesystem::path(path).filename().string();
    std::vector<abc::TuneEntry> tunes = abc::ListTunes(lines, fileName);
    size_t chosen = 0;
    if (tunes.size() > 1) {
        AbcTuneChooser chooser(tunes, *m_ui, m_shared->dialogColour(), this);
        if (chooser.exec() != QDialog::Accepted || chooser.chosen() < 0) return;
        chosen = static_cast<size_t>(chooser.chosen());
    }
    const abc::TuneEntry& tune = tunes[chosen];

    AbcSourceDialog::Tune shown{abc::TuneSource(lines, tune), tune.title, fileName, tune.number};
    NewScoreDefaults defaults = m_documents->defaults();
    AbcSourceDialog source(shown, defaults.page, defaults.stvSiz, m_settings.options.units, *m_ui,
                           m_shared->dialogColour(), this);
    if (source.exec() != QDialog::Accepted) return;
    abc::AbcImportOptions options = source.options();
    options.titleFont = FavouriteFontFor(m_settings, "Title");
    options.composerFont = FavouriteFontFor(m_settings, "Composer");

    // The score is neatened as it is written ("NEATEN 3") and a highland pipes tune gets the pipe
    // set-up ("GHB"), the same finish as `nvl abc-import` gives it.
    abc::ImportedScore done =
        abc::ImportTuneAsScore(source.lines(), options, path, "", *m_ui, geometry::MusicMetrics());
    if (!done.ok) return;
    QString scorePath = ToQt(done.path);
    m_newScoreNext = false;
    AddToHistory(scorePath);
    OpenScoreWindow(scorePath, false);
}

} // namespace nv
