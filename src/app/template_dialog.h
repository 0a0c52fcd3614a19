// "Notavel Template Selection": the templates a new score may start from, with the means to
// delete one.
#pragma once

#include <cstdint>
#include <string>

#include <QDialog>

class QListWidget;
class QPushButton;

namespace nv {

class TemplateList;
class UserDialogs;

class TemplateSelectionDialog : public QDialog {
    Q_OBJECT
public:
    // `list` is the program's template list (a deletion rebuilds it); `ui` asks the deletion
    // question and reports a file that cannot be deleted.
    TemplateSelectionDialog(TemplateList& list, UserDialogs& ui, uint32_t background,
                            QWidget* parent = nullptr);

    // The chosen line of the list, or -1 for no template.
    int chosen() const { return m_chosen; }
    // The chosen template's file; empty for none.
    std::string chosenFile() const;

    QListWidget* listWidget() const { return m_list; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* noTemplateButton() const { return m_none; }
    QPushButton* deleteButton() const { return m_delete; }

public slots:
    void reject() override;

private:
    void fill();
    void choose(int row);
    void deleteCurrent();

    TemplateList& m_templates;
    UserDialogs& m_ui;
    int m_chosen = -1;
    QListWidget* m_list = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_none = nullptr;
    QPushButton* m_delete = nullptr;
};

} // namespace nv
