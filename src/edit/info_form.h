// InfoWindow: the score information window. Five tabs of facts about the open score, its page,
// its spacing and the printer, counted by editcore/inspect/score_info; the fonts tab can
// redefine a font of the score.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QDialog>

#include "editcore/inspect/score_info.h"
#include "model/fonts.h"

class QLabel;
class QPlainTextEdit;
class QTabWidget;
class QGridLayout;

namespace nv {
struct Score;
class UserDialogs;
} // namespace nv

namespace nv::edit {

class InfoWindow : public QDialog {
    Q_OBJECT
public:
    InfoWindow(Score& score, std::string fileName, bool millimetres, bool american, UserDialogs& ui,
               QWidget* parent = nullptr);

    // The printer the window reports; by default the system's default printer, if there is one.
    void setPrinter(const editcore::PrinterFacts& printer);
    // The "Change font" dialog: answers the new font for the font shown, nothing when cancelled.
    using FontChooser =
        std::function<std::optional<FontRecord>(const FontRecord& current, const QString& title)>;
    void setFontChooser(FontChooser chooser) { m_chooser = std::move(chooser); }

    // Whether a font was redefined: the page is to be drawn again.
    bool changed() const { return m_changed; }
    QTabWidget* tabs() const { return m_tabs; }
    QPlainTextEdit* fontList() const { return m_fonts; }
    // The value shown beside a label of a tab (the first value column).
    QString valueOf(const QString& label) const;
    // "&Change": redefines the font of the line holding the caret.
    void changeFont();
    // Everything counted again (the window does this whenever it is activated).
    void refresh();

protected:
    bool event(QEvent* e) override;
    void done(int r) override;

private:
    void fillDocument();
    void fillFonts();
    void fillPageSize();
    void fillSettings();
    void fillPrinter();
    QLabel* value(QGridLayout* grid, int row, const QString& label, int column = 1);

    Score& m_score;
    std::string m_fileName;
    bool m_millimetres;
    bool m_american;
    UserDialogs& m_ui;
    editcore::PrinterFacts m_printer;
    FontChooser m_chooser;
    bool m_changed = false;
    QTabWidget* m_tabs = nullptr;
    QPlainTextEdit* m_fonts = nullptr;
    std::vector<editcore::FontListEntry> m_fontEntries;
    std::vector<std::pair<QString, QLabel*>> m_values;
    QWidget* m_pages[5]{};
};

// The printer facts of the system's default printer (not present when there is none).
editcore::PrinterFacts DefaultPrinterFacts();

} // namespace nv::edit
