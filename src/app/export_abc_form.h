// The "Export as ABC" form: the score as ABC text in an editable memo, regenerated whenever a
// header option changes, and saved to a tunebook file.
#pragma once

#include <cstdint>
#include <string>

#include <QDialog>

#include "abc/abc_export.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;

namespace nv {

struct Score;
class UserDialogs;

namespace abc {

// What Save does when the chosen file already exists.
enum class IfFileExists { Append, Insert, Overwrite };

// The file's new contents when `tune` is saved into a file holding `existing` (empty for a new
// file). Appending and inserting keep one blank line between tunes; an inserted tune goes before
// the first tune, after the file's header. With `nextNumber` the tune's
// X: field becomes one more than the highest X: number in `existing` (1 when it has none).
std::string CombineTunebook(const std::string& existing, const std::string& tune, IfFileExists mode,
                            bool nextNumber);

// The highest tune number of the X: fields in `text`; 0 when there is none.
long long HighestTuneNumber(const std::string& text);

} // namespace abc

class ExportAbcDialog : public QDialog {
public:
    // `colour` is the dialog colour taken from the main window's.
    ExportAbcDialog(const Score& score, UserDialogs& ui, uint32_t colour, QWidget* parent = nullptr);

    // The options as the controls now set them.
    abc::AbcExportOptions options() const;
    // Writes the memo's text to `path` as the " If file exists " choice says; tells the user the
    // outcome. True when the file was written.
    bool saveTo(const std::string& path);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void regenerate();
    void keyEdited(const QString& text);
    void alternativeChosen(int index);
    void fillAlternatives(int sharps);
    void save();

    const Score& m_score;
    UserDialogs& m_ui;
    abc::AbcExportOptions m_defaults;
    bool m_shown = false;

    QLabel* labX;
    QSpinBox* seX;
    QCheckBox* cbX;
    QLineEdit* EdT;
    QLineEdit* EdC;
    QLineEdit* edK;
    QComboBox* cbK;
    QCheckBox* cbwithtempo;
    QPlainTextEdit* memoABC;
    QButtonGroup* rgappend;
};

// The width of a score text as the screen sets it: the score's face mapped to the installed one.
int ScreenTextWidth(const FontRecord& font, std::string_view text, double unitsPerInch);

} // namespace nv
