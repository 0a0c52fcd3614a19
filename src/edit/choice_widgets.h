// The pieces the attribute dialogs are built from: a titled group of radio buttons with its own
// "No change" choice, number boxes whose lowest entry reads "No change", and the frame every
// attribute dialog shares (its caption, its body and the OK / Cancel buttons).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QDialog>
#include <QGroupBox>

#include "editcore/attributes.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QDialogButtonBox;
class QRadioButton;
class QSpinBox;
class QVBoxLayout;

namespace nv::edit {

QString ToQString(const std::string& s);
std::string FromQString(const QString& s);

struct Choice {
    int value;
    QString caption;
};

// A group of radio buttons, each standing for a value, followed by the "No change" button when
// a caption is given for it. With several columns the buttons fill the rows, or with `byColumns`
// the columns. The value shown is kNoChange while "No change" is checked; a value
// that none of the buttons stands for checks nothing and is answered back unchanged.
class ChoiceGroup : public QGroupBox {
public:
    ChoiceGroup(const QString& title, const QString& name, const std::vector<Choice>& choices,
                const QString& noChange, int columns = 1, bool byColumns = false, QWidget* parent = nullptr);

    void setValue(int value);
    int value() const;
    QRadioButton* button(int value) const;
    QRadioButton* noChangeButton() const { return m_noChange; }
    // Called with the new value whenever another button becomes checked.
    void onChange(std::function<void(int)> f);

private:
    std::vector<int> m_values;
    std::vector<QRadioButton*> m_buttons;
    QButtonGroup* m_group;
    QRadioButton* m_noChange = nullptr;
    int m_kept = editcore::kNoChange;
};

// The "No" / "Yes" pair of a flag, with "No change".
ChoiceGroup* YesNoGroup(const QString& title, const QString& name, const QString& noChange, bool yesFirst,
                        QWidget* parent = nullptr);
// The six line thicknesses, "&Thinnest" (or the plain captions) and 1 .. 5, with "No change".
ChoiceGroup* ThicknessGroup(const QString& title, const QString& name, bool accelerators,
                            const QString& noChange, QWidget* parent = nullptr);

// A number box from `min` to `max` whose entry below `min` reads "No change" and stands for
// kNoChange.
QSpinBox* NoChangeSpin(const QString& name, int min, int max, int value, QWidget* parent = nullptr);
int SpinValue(const QSpinBox* spin);
void SetSpinValue(QSpinBox* spin, int value);

// A tick box for a 0/1 field; with kNoChange it is shown half ticked and may be left so.
QCheckBox* FlagBox(const QString& caption, const QString& name, int value, QWidget* parent = nullptr);
int FlagValue(const QCheckBox* box);

// The frame of an attribute dialog: its caption, a column for its groups and OK / Cancel.
class AttributeDialog : public QDialog {
public:
    AttributeDialog(QWidget* parent, const QString& caption, const QString& name);
    QVBoxLayout* body() const { return m_body; }
    QDialogButtonBox* buttons() const { return m_buttons; }

private:
    QVBoxLayout* m_body;
    QDialogButtonBox* m_buttons;
};

// A row of widgets side by side, aligned to the top.
QWidget* Row(const std::vector<QWidget*>& widgets, QWidget* parent = nullptr);
// A column of widgets, aligned to the top.
QWidget* Column(const std::vector<QWidget*>& widgets, QWidget* parent = nullptr);

} // namespace nv::edit
