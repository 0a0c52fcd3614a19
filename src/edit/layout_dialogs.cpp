// The layout dialogs of the score window: "Neaten Stave(s)" and "Vertical Spacing".
#include <algorithm>

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWhatsThis>

#include "edit/qt_editor_dialogs.h"
#include "model/strings.h"

namespace nv::edit {

namespace {

// A framed group of radio buttons, one of them checked; the group numbers them from 0.
QButtonGroup* radioGroup(QDialog& d, QLayout* into, const char* title,
                         std::initializer_list<const char*> names, int checked, const char* objectName) {
    // The frame and the button group are both children of the dialog, so they are freed along with
    // it. A button group is exclusive by default, so checking one button unchecks the others.
    auto* frame = new QGroupBox(title, &d);
    frame->setObjectName(objectName);
    auto* inner = new QVBoxLayout(frame);
    auto* group = new QButtonGroup(&d);
    int i = 0;
    for (const char* name : names) {
        auto* r = new QRadioButton(name, frame);
        r->setChecked(i == checked);
        // Each button's id is its place in `names`, so id 2 is the third name. If `checked`
        // matches no place, no button starts checked and checkedId() returns -1.
        group->addButton(r, i++);
        inner->addWidget(r);
    }
    into->addWidget(frame);
    return group;
}

// OK (the default), Cancel and Explain, which shows the help of the control clicked next.
QDialogButtonBox* explainButtons(QDialog& d, QPushButton*& explain) {
    auto* box = new QDialogButtonBox(&d);
    QPushButton* ok = box->addButton("&OK", QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    box->addButton("&Cancel", QDialogButtonBox::RejectRole);
    // A HelpRole button emits neither accepted nor rejected, so clicking it keeps the dialog open.
    // The pointer enters What's This mode, and the next control clicked shows its whatsThis text.
    // The button is handed back through `explain` so that callers can connect more to it.
    explain = box->addButton("Explain", QDialogButtonBox::HelpRole);
    QObject::connect(box, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    QObject::connect(explain, &QPushButton::clicked, &d, [] { QWhatsThis::enterWhatsThisMode(); });
    return box;
}

} // namespace

bool QtEditorDialogs::neaten(editcore::NeatenRequest& r) {
    QDialog d(m_parent);
    d.setObjectName("TNeatendlg2");
    d.setWindowTitle("Neaten Stave(s)");
    auto* layout = new QVBoxLayout(&d);
    auto* columns = new QHBoxLayout;
    layout->addLayout(columns);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);

    // The stored extent is clamped so that a value out of range still checks a button. For
    // example, an extent of 7 checks "Whole Score" and -2 checks "This system".
    QButtonGroup* extent =
        radioGroup(d, left, " Extent ", {"This &system", "This &page", "All except &Last", "&Whole Score"},
                   std::clamp(r.extent, 0, 3), "rgExtent");
    extent->button(0)->setWhatsThis("Neaten the system the cursor is in.");
    extent->button(1)->setWhatsThis("Neaten every system on the page shown.");
    extent->button(2)->setWhatsThis("Neaten every system of the score except the last one.");
    extent->button(3)->setWhatsThis("Neaten every system of the score.");
    auto* justify = new QCheckBox("With Right &Justify", &d);
    justify->setObjectName("cbRJ");
    justify->setChecked(r.withJustify);
    justify->setWhatsThis("Stretch each system to the end of its staves before it is neatened.");
    left->addWidget(justify);

    auto* proximityRow = new QHBoxLayout;
    auto* proximity = new QSpinBox(&d);
    proximity->setObjectName("seProximity");
    proximity->setRange(0, 99);
    proximity->setValue(std::clamp(r.proximity, 0, 99));
    proximity->setWhatsThis("Notes closer together than this many units are taken to sound together.");
    auto* proximityLabel = new QLabel("Pro&ximity", &d);
    proximityLabel->setBuddy(proximity);
    proximityRow->addWidget(proximityLabel);
    proximityRow->addWidget(proximity);
    right->addLayout(proximityRow);
    // This group's ids run 0 to 2 (Tight, Standard, Broad), and r.leftSpacing is clamped to that
    // range before it picks the checked button.
    QButtonGroup* spacing = radioGroup(d, right, " Left Spacing ", {"&Tight", "St&andard", "&Broad"},
                                       std::clamp(r.leftSpacing, 0, 2), "rgSpacing");
    for (QAbstractButton* b : spacing->buttons())
        b->setWhatsThis("The room left after the clef, key and time signature at the start of each system.");

    auto* noteLabel = new QLabel("&Note Spacing", &d);
    auto* slider = new QSlider(Qt::Horizontal, &d);
    slider->setObjectName("tbtype");
    slider->setRange(0, 100);
    slider->setSingleStep(5);
    slider->setPageStep(5);
    slider->setTickInterval(5);
    slider->setTickPosition(QSlider::TicksBelow);
    // The starting value is clamped and then snapped down to a multiple of 5. For example, a
    // factor of 47 starts at 45 and a factor of 130 starts at 100.
    slider->setValue(std::clamp(r.factor, 0, 100) / 5 * 5);
    slider->setWhatsThis("Durational: the space after a note grows with its length. Equal: every note "
                         "takes the same space.");
    // Values set by the user are rounded to the nearest multiple of 5. A drag to 47 becomes
    // (49)/5*5 = 45, and 48 becomes 50. The setValue call emits valueChanged again, but the new
    // value is a multiple of 5, so that second call changes nothing.
    QObject::connect(slider, &QSlider::valueChanged, slider, [slider](int v) {
        if (v % 5) slider->setValue((v + 2) / 5 * 5);
    });
    noteLabel->setBuddy(slider);
    layout->addWidget(noteLabel);
    layout->addWidget(slider);
    auto* ends = new QHBoxLayout;
    ends->addWidget(new QLabel("Durational", &d));
    ends->addStretch();
    ends->addWidget(new QLabel("Equal", &d));
    layout->addLayout(ends);

    QPushButton* explain = nullptr;
    QDialogButtonBox* box = explainButtons(d, explain);
    layout->addWidget(box);
    // After Explain, OK waits until an extent is clicked again.
    QPushButton* ok = qobject_cast<QPushButton*>(box->buttons().front());
    // Clicking Explain disables OK. Clicking any extent button enables it again, even the one
    // already checked, because idClicked fires on every click.
    QObject::connect(explain, &QPushButton::clicked, &d, [ok] { ok->setEnabled(false); });
    QObject::connect(extent, &QButtonGroup::idClicked, &d, [ok](int) { ok->setEnabled(true); });

    // A cancelled dialog leaves `r` untouched and returns false.
    if (d.exec() != QDialog::Accepted) return false;
    // checkedId() gives -1 when no button is checked, and std::max turns that into 0.
    r.extent = std::max(0, extent->checkedId());
    r.withJustify = justify->isChecked();
    r.proximity = proximity->value();
    r.leftSpacing = std::max(0, spacing->checkedId());
    // The valueChanged handler keeps the slider on steps of 5, so the factor stored is a multiple
    // of 5 from 0 to 100.
    r.factor = slider->value();
    return true;
}

// The result is empty when the dialog is cancelled. Otherwise it is true for "Equal spaced
// systems" and false for "Equal sized gaps", which is the one checked at first.
std::optional<bool> QtEditorDialogs::verticalSpacing() {
    QDialog d(m_parent);
    d.setObjectName("VerticalSpacing");
    d.setWindowTitle("Vertical Spacing");
    auto* layout = new QVBoxLayout(&d);
    auto* title = new QLabel("Adjustment of vertical spacing of systems on the current page", &d);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    // The explanation text comes from the message table as a std::string and is converted for the
    // label. Word wrap keeps a long text inside the dialog's width.
    auto* explanation =
        new QLabel(QString::fromStdString(std::string(MessageText(msg::RespaceExplanation))), &d);
    explanation->setWordWrap(true);
    layout->addWidget(explanation);
    QButtonGroup* kind = radioGroup(d, layout, " Type of re-spacing ",
                                    {"Equal spaced &systems", "Equal sized &gaps"}, 1, "rgType");
    kind->button(0)->setWhatsThis("The systems between the top and bottom ones are placed at equal steps.");
    kind->button(1)->setWhatsThis("The gaps between the systems are made equal.");
    layout->addWidget(new QLabel("Respace now?", &d));
    QPushButton* explain = nullptr;
    layout->addWidget(explainButtons(d, explain));
    if (d.exec() != QDialog::Accepted) return std::nullopt;
    // Exactly one button starts checked and the group is exclusive, so only id 0 gives true.
    return kind->checkedId() == 0;
}

} // namespace nv::edit
