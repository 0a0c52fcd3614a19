// The dialogs of the save commands in the editor: the save-file dialog, the template description
// input box and "Save Part of Score".
#pragma once

#include <QDialog>

#include "saving/save_commands.h"

class QSpinBox;

namespace nv {

// Asks for the range of systems to save.
class SavePartDialog : public QDialog {
    Q_OBJECT
public:
    SavePartDialog(int systems, uint32_t background, QWidget* parent = nullptr);
    int start() const;
    int end() const;
    QSpinBox* startBox() const { return m_start; }
    QSpinBox* endBox() const { return m_end; }

private:
    QSpinBox* m_start;
    QSpinBox* m_end;
};

class QtSaveDialogs : public SaveDialogs {
public:
    QtSaveDialogs(QWidget* parent, uint32_t background) : m_parent(parent), m_background(background) {}
    void setParent(QWidget* parent) { m_parent = parent; }
    void setBackground(uint32_t colour) { m_background = colour; }

    std::optional<std::string> askSaveName(const std::string& proposed, Kind kind) override;
    std::optional<std::string> askText(const std::string& caption, const std::string& prompt,
                                       const std::string& initial) override;
    std::optional<std::pair<int, int>> askSystemRange(int systems) override;

private:
    QWidget* m_parent;
    uint32_t m_background;
};

} // namespace nv
