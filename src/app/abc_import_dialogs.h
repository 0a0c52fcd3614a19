// The windows of "Import ABC": the tune chooser and the source window, where the tune's text may
// be edited, saved and reflowed before it is converted.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QDialog>

#include "abc/abc_import.h"
#include "abc/abc_tunes.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;

namespace nv {

class UserDialogs;

// Lists the tunes of a book as "number: title". OK without a chosen tune is refused with a
// message; a double click chooses and closes.
class AbcTuneChooser : public QDialog {
public:
    AbcTuneChooser(const std::vector<abc::TuneEntry>& tunes, UserDialogs& ui, uint32_t colour,
                   QWidget* parent = nullptr);
    // The place in the list of the chosen tune, or -1.
    int chosen() const { return m_chosen; }
    void accept() override;

private:
    UserDialogs& m_ui;
    QListWidget* m_list;
    int m_chosen = -1;
};

// The tune's source with the import options. The stave size shown is the one at which the
// tune's longest line fills the page, worked out again whenever the text changes; the tune is
// imported at a new score's stave size unless the user takes the one shown (by ticking the box,
// typing a size or reflowing at it). Reflow re-breaks the music lines to fit the page at that size.
class AbcSourceDialog : public QDialog {
public:
    struct Tune {
        std::vector<std::string> lines; // UTF-8
        std::string title;
        std::string fileName;
        int number = 0;
    };
    // `page` and `staveSize` (inches) are a new score's; `inches` the user's unit.
    AbcSourceDialog(const Tune& tune, const PageSetup& page, double staveSize, bool inches, UserDialogs& ui,
                    uint32_t colour, QWidget* parent = nullptr);

    std::vector<std::string> lines() const;
    // The options as the controls set them: the stave size shown (in inches) when taken, else a
    // new score's.
    abc::AbcImportOptions options() const;
    void accept() override;

    // Tests answer the save dialog themselves.
    using AskSaveFile = std::function<QString(const QString& proposed)>;
    void setAskSaveFile(AskSaveFile ask) { m_askSave = std::move(ask); }
    void reflow();
    void saveAs();

private:
    bool readStaveSize(double& inches) const;
    void showStaveSize(double inches);
    void sourceChanged();
    void fontStep(int delta);
    abc::AbcImportOptions baseOptions() const;

    Tune m_tune;
    PageSetup m_page;
    double m_staveSize;
    bool m_inches;
    UserDialogs& m_ui;
    AskSaveFile m_askSave;
    QPlainTextEdit* m_memo;
    QLineEdit* edstavesz;
    QCheckBox* cbTakeSize;
    QButtonGroup* rgDensity;
    QButtonGroup* rgtwid;
    QButtonGroup* rgchords;
    QButtonGroup* rgeol;
    QButtonGroup* rgsymbol;
    int m_fontSize = 10;
};

} // namespace nv
