// The dialogs of looking at a score: the note alignment tool's choices and the score information
// window.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWhatsThis>

#include "edit/info_form.h"
#include "edit/qt_editor_dialogs.h"

namespace nv::edit {

// Shows a modal dialog started from the values in r. On OK it writes the chosen extent, proximity,
// method and grace choice back into r and answers true. Abort or closing the window leaves r
// untouched and answers false. After true the wait cursor stays set until commandFinished() runs.
bool QtEditorDialogs::alignNotes(editcore::AlignRequest& r) {
    QDialog d(m_parent);
    d.setObjectName("AlignNotesForm");
    d.setWindowTitle("Note Alignment Tool");
    auto* layout = new QVBoxLayout(&d);

    auto* extent = new QGroupBox(" Extent ", &d);
    auto* extentBox = new QVBoxLayout(extent);
    auto* stave = new QRadioButton("Current &Stave", extent);
    auto* system = new QRadioButton("&Current System", extent);
    auto* score = new QRadioButton("&Whole Score", extent);
    stave->setObjectName("rbStave");
    system->setObjectName("rbSystem");
    score->setObjectName("rbScore");
    stave->setWhatsThis("Align the notes of the current stave only.");
    system->setWhatsThis("Align the notes of all the staves of the current system.");
    score->setWhatsThis("Align the notes of every system of the score, each system on its own.");
    // The three radios share the group box as parent, so Qt makes them exclusive. The one matching
    // r.extent is checked, and Whole Score is checked for any extent that is neither Stave nor
    // System.
    for (QRadioButton* b : {stave, system, score}) extentBox->addWidget(b);
    (r.extent == editcore::AlignRequest::Extent::Stave    ? stave
     : r.extent == editcore::AlignRequest::Extent::System ? system
                                                          : score)
        ->setChecked(true);
    layout->addWidget(extent);

    auto* method = new QGroupBox(" Method ", &d);
    auto* methodBox = new QVBoxLayout(method);
    auto* proximityRow = new QHBoxLayout;
    auto* proximityLabel = new QLabel("&Proximity", method);
    auto* proximity = new QSpinBox(method);
    proximity->setObjectName("seProximity");
    proximity->setRange(1, 20);
    // An out-of-range proximity is clamped before showing: 0 shows as 1 and 35 as 20.
    proximity->setValue(std::clamp(r.proximity, 1, 20));
    proximity->setWhatsThis(
        "Notes whose positions differ by no more than this many units from the note before them "
        "are moved to one position.");
    // As buddy, the spin box takes the focus from the label's Alt+P mnemonic.
    proximityLabel->setBuddy(proximity);
    proximityRow->addWidget(proximityLabel);
    proximityRow->addWidget(proximity);
    proximityRow->addStretch(1);
    methodBox->addLayout(proximityRow);
    auto* average = new QRadioButton("A&verage position", method);
    auto* leftmost = new QRadioButton("Use &Leftmost note", method);
    average->setObjectName("rbAverage");
    leftmost->setObjectName("rbLeftmost");
    average->setWhatsThis("Each group of notes moves to the average of their positions.");
    leftmost->setWhatsThis("Each group of notes moves to the position of its leftmost note.");
    (r.average ? average : leftmost)->setChecked(true);
    methodBox->addWidget(average);
    methodBox->addWidget(leftmost);
    auto* grace = new QCheckBox("Include &Grace notes", method);
    grace->setObjectName("cbGrace");
    grace->setChecked(r.grace);
    grace->setWhatsThis(
        "Small notes are aligned too; otherwise they stay where they are. Semibreve rests never move.");
    methodBox->addWidget(grace);
    layout->addWidget(method);

    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton("&OK", &d);
    ok->setObjectName("bbOK");
    ok->setDefault(true);
    auto* abort = new QPushButton("&Abort", &d);
    abort->setObjectName("bbAbort");
    auto* explain = new QPushButton("Explain", &d);
    explain->setObjectName("bbExplain");
    QObject::connect(ok, &QPushButton::clicked, &d, &QDialog::accept);
    QObject::connect(abort, &QPushButton::clicked, &d, &QDialog::reject);
    // Enters What's This mode; the next click on a control shows the text set for it above.
    QObject::connect(explain, &QPushButton::clicked, &d, [] { QWhatsThis::enterWhatsThisMode(); });
    buttons->addWidget(ok);
    buttons->addWidget(abort);
    buttons->addWidget(explain);
    layout->addLayout(buttons);

    // exec() answers Rejected both for Abort and for closing the window.
    if (d.exec() != QDialog::Accepted) return false;
    // Reading back mirrors the setup: when neither the stave nor the system radio is checked, the
    // extent is Score.
    r.extent = stave->isChecked()    ? editcore::AlignRequest::Extent::Stave
               : system->isChecked() ? editcore::AlignRequest::Extent::System
                                     : editcore::AlignRequest::Extent::Score;
    r.proximity = proximity->value();
    r.average = average->isChecked();
    r.grace = grace->isChecked();
    // The hourglass while the notes move; the window takes no input until the command returns.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The flag lets commandFinished() pop the override only when alignNotes pushed one, so each
    // set is matched by one restore.
    m_waitCursor = true;
    return true;
}

// Runs after any command; it restores the cursor only when alignNotes set it, then clears the
// flag.
void QtEditorDialogs::commandFinished() {
    if (m_waitCursor) QApplication::restoreOverrideCursor();
    m_waitCursor = false;
}

// Runs the information window modally and answers whether a font was redefined, so the caller
// knows to draw the page again.
bool QtEditorDialogs::scoreInformation(Score& score, const std::string& fileName, UserDialogs& ui) {
    InfoWindow form(score, fileName, m_millimetres, m_americanTerms, ui, m_parent);
    form.exec();
    return form.changed();
}

} // namespace nv::edit
