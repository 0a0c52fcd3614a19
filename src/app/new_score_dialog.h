// "New score": what File > New asks at every user level. The title, subtitle, composer and
// lyricist; the instrument or ensemble, or one of the templates; the key, time, pickup, tempo,
// number of bars, paper and stave height. The choices other than the texts are remembered for
// the next new score.
#pragma once

#include <cstdint>

#include <QDialog>

#include "editcore/new_score.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace nv {

struct Settings;
class TemplateList;
class UserDialogs;

class NewScoreDialog : public QDialog {
    Q_OBJECT
public:
    enum class Result { Cancelled, Built, Template, Blank };

    // `templates` is listed after the ensembles when `offerTemplates`; `ui` tells what is wrong
    // with the choices. The settings give the last choices and take the new ones on Create.
    NewScoreDialog(Settings& settings, const TemplateList& templates, bool offerTemplates, UserDialogs& ui,
                   uint32_t background, QWidget* parent = nullptr);

    // Note values named the American way ("quarter notes") in the tempo's explanation.
    void setAmericanTerms(bool american);

    Result result() const { return m_result; }
    const editcore::NewScoreChoices& choices() const { return m_choices; }
    int templateIndex() const { return m_template; }

    QLineEdit* titleEdit() const { return m_title; }
    QLineEdit* composerEdit() const { return m_composer; }
    QListWidget* ensembleList() const { return m_list; }
    QComboBox* keyBox() const { return m_key; }
    QComboBox* timeBox() const { return m_time; }
    QSpinBox* barsBox() const { return m_bars; }
    QSpinBox* pickupBox() const { return m_pickup; }
    QComboBox* paperBox() const { return m_paper; }
    QPushButton* createButton() const { return m_create; }
    QPushButton* blankButton() const { return m_blank; }

private:
    void create();
    void updateForRow();
    // The choices the fields hold; false, told to the user, when they make no score.
    bool read(editcore::NewScoreChoices& out);

    Settings& m_settings;
    UserDialogs& m_ui;
    int m_ensembleRows = 0; // the list's rows before the templates
    Result m_result = Result::Cancelled;
    editcore::NewScoreChoices m_choices;
    int m_template = -1;
    QLineEdit* m_title = nullptr;
    QLineEdit* m_subtitle = nullptr;
    QLineEdit* m_composer = nullptr;
    QLineEdit* m_lyricist = nullptr;
    QListWidget* m_list = nullptr;
    QComboBox* m_key = nullptr;
    QComboBox* m_time = nullptr;
    QSpinBox* m_pickup = nullptr;
    QSpinBox* m_tempo = nullptr;
    QSpinBox* m_bars = nullptr;
    QComboBox* m_paper = nullptr;
    QCheckBox* m_landscape = nullptr;
    QComboBox* m_stave = nullptr;
    QPushButton* m_create = nullptr;
    QPushButton* m_blank = nullptr;
};

} // namespace nv
