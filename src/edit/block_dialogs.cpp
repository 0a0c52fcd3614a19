// The dialogs of block mode and of beaming a selection: the block action, the kind of object
// whose attributes change, the number of tremolo beams and the tuplet to insert.
#include <algorithm>

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWhatsThis>

#include "edit/qt_editor_dialogs.h"
#include "model/object.h"
#include "model/strings.h"

namespace nv::edit {

namespace {

// Converts by pointer and length, so the view need not end in a null character and the bytes are
// read as UTF-8.
QString qt(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace

// Shows a grid of block action buttons and returns the action of the one pressed, or no value when
// Cancel is pressed or the dialog is closed in any other way.
std::optional<editcore::BlockAction> QtEditorDialogs::blockAction() {
    QDialog d(m_parent);
    d.setObjectName("BlockModeAction");
    d.setWindowTitle("Block Mode Action");
    auto* layout = new QVBoxLayout(&d);
    auto* label = new QLabel(qt(MessageText(msg::BlockDialogCaption)), &d);
    layout->addWidget(label);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    // Set by the button handlers while exec runs; it is read only after an accepted exec, which
    // only an action button can cause.
    std::optional<editcore::BlockAction> chosen;
    struct Button {
        const char* name;
        const char* caption;
        const char* hint;
        std::optional<editcore::BlockAction> action; // none: Cancel
        // Every entry here is true; a false entry would disable its button and show the "not yet
        // available" message as its tooltip instead of its hint.
        bool enabled;
    };
    // Ten entries laid out two per row: entry i goes to row i / 2 and column i % 2, so Cancel,
    // entry 9, lands at row 4, column 1.
    const Button buttons[] = {
        {"bbCopyOnce", "&Copy Once", "Copy marked block", editcore::BlockAction::CopyOnce, true},
        {"bbCopyMany", "Copy &Many", "", editcore::BlockAction::CopyMany, true},
        {"bbMove", "Mo&ve", "Move the marked block", editcore::BlockAction::Move, true},
        {"bbDelete", "&Delete", "Delete the marked block", editcore::BlockAction::Delete, true},
        {"bbAttributes", "Alt&er Attributes", "Change attributes of objects in the block",
         editcore::BlockAction::Attributes, true},
        {"bbAlignH", "Al&ign", "Align to same horizontal position", editcore::BlockAction::AlignH, true},
        {"bbAlignV", "Alig&n", "Align to same vertical position", editcore::BlockAction::AlignV, true},
        {"bbPcx", "&PCX File", "Export marked block to a PCX file for inclusion in a Word-processor",
         editcore::BlockAction::PictureFile, true},
        {"bbClipboard", "Pic to Clip&board", "Copy marked block to the clipboard",
         editcore::BlockAction::PictureClipboard, true},
        {"bbCancel", "C&ancel", "Cancel block mode", std::nullopt, true},
    };
    int i = 0;
    for (const Button& b : buttons) {
        auto* button = new QPushButton(b.caption, &d);
        button->setObjectName(b.name);
        // With auto default off, a focused button does not become the dialog's default, so Enter
        // does not trigger an action just because that button has focus.
        button->setAutoDefault(false);
        button->setEnabled(b.enabled);
        button->setToolTip(b.enabled ? b.hint : qt(MessageText(msg::NotYetAvailable)));
        // The action is copied so the handler captures it by value; `d` and `chosen` are captured
        // by reference, which holds only because the modal dialog and the handlers are destroyed
        // before this function returns.
        std::optional<editcore::BlockAction> action = b.action;
        QObject::connect(button, &QPushButton::clicked, &d, [&d, &chosen, action] {
            chosen = action;
            if (action)
                d.accept();
            else
                d.reject();
        });
        grid->addWidget(button, i / 2, i % 2);
        ++i;
    }
    // Explain goes after the ten buttons, at i = 10, which is row 5, column 0. Its click enters
    // What's This mode, so a second click on it shows the BlockSelectAction text; hence the
    // tooltip's "twice".
    auto* explain = new QPushButton("Explain", &d);
    explain->setToolTip("Press this button twice for help");
    explain->setWhatsThis(qt(MessageText(msg::BlockSelectAction)));
    QObject::connect(explain, &QPushButton::clicked, &d, [] { QWhatsThis::enterWhatsThisMode(); });
    grid->addWidget(explain, i / 2, i % 2);
    // A rejected exec (Cancel, Escape or closing the window) returns no value, whatever `chosen`
    // holds.
    if (d.exec() != QDialog::Accepted) return std::nullopt;
    return chosen;
}

// One radio button per kind, the first checked. The button ids are indices into `kinds`, not the
// kinds themselves, so the result is looked up by index. With an empty list nothing is checked,
// checkedId is -1, and no value is returned.
std::optional<int> QtEditorDialogs::objectTypeSelection(const std::vector<int>& kinds) {
    QDialog d(m_parent);
    d.setObjectName("ObjectTypeSelection");
    d.setWindowTitle("Object type selection");
    auto* layout = new QVBoxLayout(&d);
    auto* group = new QButtonGroup(&d);
    for (size_t i = 0; i < kinds.size(); ++i) {
        auto* r = new QRadioButton(qt(ObjectTypeName(kinds[i])), &d);
        r->setChecked(i == 0);
        group->addButton(r, static_cast<int>(i));
        layout->addWidget(r);
    }
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    QObject::connect(box, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    layout->addWidget(box);
    if (d.exec() != QDialog::Accepted || group->checkedId() < 0) return std::nullopt;
    return kinds[static_cast<size_t>(group->checkedId())];
}

// Returns the number of beams, with 0 for None, or no value on Cancel.
std::optional<int> QtEditorDialogs::tremoloBeams(int preset) {
    QDialog d(m_parent);
    d.setObjectName("TremuloBeams");
    d.setWindowTitle("Tremulo Beams");
    auto* layout = new QVBoxLayout(&d);
    auto* frame = new QGroupBox(" Number of beams ", &d);
    auto* inner = new QVBoxLayout(frame);
    auto* group = new QButtonGroup(&d);
    const char* names[] = {"&None", "&1 (Quaver)", "&2 (Semiquaver)", "&3 (Demisemiquaver)",
                           "&4 (Hemidemisemiquaver)"};
    for (int i = 0; i <= 4; ++i) {
        auto* r = new QRadioButton(names[i], frame);
        // The preset is clamped before it is compared, so a preset of 7 checks 4 and a preset of
        // -2 checks None. Exactly one button is therefore checked, and OK always returns 0 to 4.
        r->setChecked(i == std::clamp(preset, 0, 4));
        group->addButton(r, i);
        inner->addWidget(r);
    }
    layout->addWidget(frame);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    QObject::connect(box, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    layout->addWidget(box);
    if (d.exec() != QDialog::Accepted) return std::nullopt;
    return group->checkedId();
}

// Edits the request in place, and only on OK; on Cancel `r` is left as it was and false is
// returned.
bool QtEditorDialogs::insertTuplets(editcore::TupletRequest& r) {
    QDialog d(m_parent);
    d.setObjectName("InsertTuplets");
    d.setWindowTitle("Insert tuplets");
    auto* form = new QFormLayout(&d);
    auto* count = new QSpinBox(&d);
    // The spin boxes clamp the incoming values: a count of 0 is shown as 2 and is written back as
    // 2 on OK.
    count->setRange(2, 99);
    count->setValue(r.count);
    count->setToolTip("Set 3 for triplets etc");
    auto* time = new QSpinBox(&d);
    time->setRange(1, 99);
    time->setValue(r.time);
    auto* beamed = new QCheckBox("&Beamed", &d);
    beamed->setEnabled(r.beamEnabled);
    // When beaming is not allowed, the box is disabled and unticked, so OK writes false to
    // r.beamed even if it was true.
    beamed->setChecked(r.beamed && r.beamEnabled);
    auto* last = new QCheckBox("&Including the last note", &d);
    last->setChecked(r.includeLast);
    auto* countLabel = new QLabel("Total note &count", &d);
    // The buddy makes the label's & shortcut move focus to the spin box.
    countLabel->setBuddy(count);
    auto* timeLabel = new QLabel("&Played in the time of", &d);
    timeLabel->setBuddy(time);
    form->addRow(countLabel, count);
    form->addRow(timeLabel, time);
    form->addRow(beamed);
    form->addRow(last);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    QObject::connect(box, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    form->addRow(box);
    if (d.exec() != QDialog::Accepted) return false;
    r.count = count->value();
    r.time = time->value();
    r.beamed = beamed->isChecked();
    r.includeLast = last->isChecked();
    return true;
}

} // namespace nv::edit
