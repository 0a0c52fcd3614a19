// The transpose dialog: distance and interval, extent, clef change, stems and respacing; "Do it!"
// performs the transposition and closes with the score changed.
#pragma once

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QPushButton;
class QSpinBox;

namespace nv {
struct Score;
class TransposeHooks;
class UserDialogs;
struct TransposeSetup;
} // namespace nv

namespace nv::edit {

class TransposeWindow : public QDialog {
    Q_OBJECT
public:
    TransposeWindow(Score& score, int currentStave, TransposeHooks& hooks, UserDialogs& ui,
                    QWidget* parent = nullptr);

    // What the controls say now.
    TransposeSetup setup() const;

    QSpinBox* seDistance;
    QComboBox* cbinterval;
    QButtonGroup* rgextent;
    QButtonGroup* rgclef;
    QCheckBox* cbstemchange;
    QCheckBox* cbrespace;
    QPushButton* bbDoIt;
    QPushButton* BitBtn2;

    void doIt();
    void checkcombination(bool clefChosen);

private:
    Score& m_score;
    int m_currentStave;
    TransposeHooks& m_hooks;
    UserDialogs& m_ui;
};

} // namespace nv::edit
