// The user manual: HTML pages compiled into the program (":/manual/"), shown in a window of their
// own with Back, Forward, Contents and a find box. F1 opens the page about the mode the score
// window is in; the Help menu's items open their own pages.
#pragma once

#include <QDialog>
#include <QString>

#include "editcore/edit_mode.h"

class QLineEdit;
class QTextBrowser;

namespace nv {

// The manual's page about a mode of the score window, with its anchor ("texts.html#lyrics");
// `lyric` tells Lyric mode from Text mode, which share one editing mode.
QString ManualPageFor(editcore::EditMode mode, bool lyric);
// The page about a window that has no explanation of its own, by its object name; the contents
// for a window the manual does not describe.
QString ManualPageForWindow(const QString& objectName);

class ManualWindow : public QDialog {
    Q_OBJECT
public:
    explicit ManualWindow(QWidget* parent = nullptr);

    // Shows a page of the manual, "notes.html" or "texts.html#lyrics"; false (nothing shown)
    // when the program carries no such page.
    bool showPage(const QString& page);
    // Shows the contents with the keyboard in the find box.
    void startFind();
    // The page shown, without the folder: "notes.html".
    QString currentPage() const;

private:
    void find(bool backwards);
    void updateTitle();

    QTextBrowser* m_browser = nullptr;
    QLineEdit* m_find = nullptr;
};

} // namespace nv
