/*
 * Builds the widgets the attribute dialogs are made of, each able to show "no change"
 * (editcore::kNoChange) beside real values. ChoiceGroup maps radio buttons to values through
 * parallel vectors indexed by button group id, and keeps the last value set so that a value
 * without a button survives the dialog unchanged. Number boxes give their entry below the minimum
 * to "No change", and flag boxes use the half-ticked state for it. AttributeDialog supplies the
 * caption, a body layout for these pieces and OK / Cancel, while Row and Column arrange them side
 * by side or stacked.
 */
#include "edit/choice_widgets.h"

#include <algorithm>

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace nv::edit {

// Converts by explicit length, so embedded null characters are kept, and reads the bytes as UTF-8.
QString ToQString(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

std::string FromQString(const QString& s) {
    return s.toUtf8().toStdString();
}

ChoiceGroup::ChoiceGroup(const QString& title, const QString& name, const std::vector<Choice>& choices,
                         const QString& noChange, int columns, bool byColumns, QWidget* parent)
    : QGroupBox(title, parent), m_group(new QButtonGroup(this)) {
    setObjectName(name);
    auto* grid = new QGridLayout(this);
    grid->setVerticalSpacing(2);
    // Fewer than one column is raised to one. Rows are rounded up: 7 choices in 3 columns give (7
    // + 2) / 3 = 3 rows.
    columns = std::max(columns, 1);
    int rows = (static_cast<int>(choices.size()) + columns - 1) / columns;
    // The button group's ids are the buttons' places in the list: a value may be -1, which the
    // group would take for "give it an id of your own".
    int i = 0;
    for (const Choice& c : choices) {
        auto* b = new QRadioButton(c.caption, this);
        // Choice 5 with 3 rows and 3 columns goes to row 2, column 1 when filling by columns, and
        // to row 1, column 2 when filling by rows.
        if (byColumns)
            grid->addWidget(b, i % rows, i / rows);
        else
            grid->addWidget(b, i / columns, i % columns);
        m_group->addButton(b, i);
        m_values.push_back(c.value);
        m_buttons.push_back(b);
        ++i;
    }
    // The no-change button spans every column on the row after the choices. It takes the id one
    // past the last choice, and value() tells it apart by pointer.
    if (!noChange.isEmpty()) {
        m_noChange = new QRadioButton(noChange, this);
        m_noChange->setObjectName("noChange");
        grid->addWidget(m_noChange, rows, 0, 1, columns);
        m_group->addButton(m_noChange, i);
    }
    // An empty stretching row below the buttons keeps them at the top when the group is taller
    // than they need.
    grid->setRowStretch(grid->rowCount(), 1);
}

// The value is remembered first, so value() can answer it while no button is checked. kNoChange
// without a no-change button falls through to the lookup; unless some choice has that value, every
// button is cleared.
void ChoiceGroup::setValue(int value) {
    m_kept = value;
    if (value == editcore::kNoChange && m_noChange) {
        m_noChange->setChecked(true);
        return;
    }
    if (QRadioButton* b = button(value)) {
        b->setChecked(true);
        return;
    }
    // A value none of the buttons stands for: nothing is checked until the user chooses.
    m_group->setExclusive(false);
    for (QAbstractButton* b : m_group->buttons()) b->setChecked(false);
    m_group->setExclusive(true);
}

// A checked no-change button answers kNoChange; any other checked button's id indexes m_values;
// with nothing checked, the value last set is returned.
int ChoiceGroup::value() const {
    QAbstractButton* checked = m_group->checkedButton();
    if (!checked) return m_kept;
    if (checked == m_noChange) return editcore::kNoChange;
    return m_values[static_cast<size_t>(m_group->id(checked))];
}

// With duplicate values the first matching button wins; a value without a button gives null.
QRadioButton* ChoiceGroup::button(int value) const {
    for (size_t i = 0; i < m_values.size(); ++i)
        if (m_values[i] == value) return m_buttons[i];
    return nullptr;
}

// idToggled fires for the button turning off and for the one turning on. Acting only on "on" calls
// `f` once per change, with the group already reporting the new button. Each call adds another
// connection, and earlier callbacks stay.
void ChoiceGroup::onChange(std::function<void(int)> f) {
    connect(m_group, &QButtonGroup::idToggled, this, [this, f](int, bool on) {
        if (on) f(value());
    });
}

ChoiceGroup* YesNoGroup(const QString& title, const QString& name, const QString& noChange, bool yesFirst,
                        QWidget* parent) {
    std::vector<Choice> items = {{0, "No"}, {1, "Yes"}};
    // `yesFirst` only changes the order; Yes is still 1 and No is still 0.
    if (yesFirst) std::swap(items[0], items[1]);
    return new ChoiceGroup(title, name, items, noChange, 1, false, parent);
}

ChoiceGroup* ThicknessGroup(const QString& title, const QString& name, bool accelerators,
                            const QString& noChange, QWidget* parent) {
    std::vector<Choice> items;
    items.push_back({0, accelerators ? "&Thinnest" : "Thinnest"});
    // With accelerators the captions are "&1" to "&5", so each digit is its own shortcut.
    for (int n = 1; n <= 5; ++n) items.push_back({n, (accelerators ? "&" : "") + QString::number(n)});
    return new ChoiceGroup(title, name, items, noChange, 1, false, parent);
}

QSpinBox* NoChangeSpin(const QString& name, int min, int max, int value, QWidget* parent) {
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(name);
    // The range starts one below `min`, and that lowest entry shows the special text: with min 1
    // and max 10 the range is 0..10, and 0 reads "No change".
    spin->setRange(min - 1, max);
    spin->setSpecialValueText("No change");
    SetSpinValue(spin, value);
    return spin;
}

int SpinValue(const QSpinBox* spin) {
    return spin->value() == spin->minimum() ? editcore::kNoChange : spin->value();
}

// With a box made by NoChangeSpin(…, 1, 10, …), 5 is shown as 5, while 0, 11 and kNoChange all set
// 0, which reads "No change".
void SetSpinValue(QSpinBox* spin, int value) {
    // The box cannot show a value outside its range; such a value is left unchanged (it reads
    // "No change").
    if (value == editcore::kNoChange || value <= spin->minimum() || value > spin->maximum())
        spin->setValue(spin->minimum());
    else
        spin->setValue(value);
}

// Only kNoChange makes the box tristate, so only then can the user cycle back to half ticked. Any
// other value gives a two-state box, ticked when nonzero.
QCheckBox* FlagBox(const QString& caption, const QString& name, int value, QWidget* parent) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    if (value == editcore::kNoChange) {
        box->setTristate(true);
        box->setCheckState(Qt::PartiallyChecked);
        box->setToolTip("Half ticked: no change");
    } else {
        box->setChecked(value != 0);
    }
    return box;
}

// A two-state box reports only Checked or Unchecked; the half-ticked state maps to kNoChange.
int FlagValue(const QCheckBox* box) {
    switch (box->checkState()) {
    case Qt::Checked:
        return 1;
    case Qt::Unchecked:
        return 0;
    default:
        return editcore::kNoChange;
    }
}

// m_body is created without a parent and is adopted when added to the outer layout. The fixed-size
// constraint sets the dialog to its layout's size hint, and the user cannot resize it.
AttributeDialog::AttributeDialog(QWidget* parent, const QString& caption, const QString& name)
    : QDialog(parent), m_body(new QVBoxLayout),
      m_buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)) {
    setWindowTitle(caption);
    setObjectName(name);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(m_body);
    outer->addWidget(m_buttons);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Zero margins let a nested row line up with its surroundings, and the trailing stretch packs the
// widgets to the left; each widget is reparented to the new row widget.
QWidget* Row(const std::vector<QWidget*>& widgets, QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    for (QWidget* child : widgets) l->addWidget(child, 0, Qt::AlignTop);
    l->addStretch(1);
    return w;
}

// The trailing stretch keeps the widgets at the top when the column is taller than they need.
QWidget* Column(const std::vector<QWidget*>& widgets, QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    for (QWidget* child : widgets) l->addWidget(child);
    l->addStretch(1);
    return w;
}

} // namespace nv::edit
