// "Random Tune Generator" and the Bar Maintenance dialog. The bar dialog's rules (what is shown
// for which operation, the labels) live in the form; the widgets only show it.
#include <QComboBox>
#include <QDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWhatsThis>

#include "edit/qt_editor_dialogs.h"
#include "editcore/stave_form.h"

namespace nv::edit {

namespace {

// Collects clef, tune length and complexity: the constructor seeds the widgets from the given
// choice and choice() reads them back only when called.
class RandomTuneDialog : public QDialog {
public:
    RandomTuneDialog(QWidget* parent, const editcore::RandomTuneChoice& c) : QDialog(parent) {
        setWindowTitle("Random Tune Generator");
        setObjectName("RandomTune");
        auto* top = new QVBoxLayout(this);
        auto* clef = new QGroupBox(" Clef ");
        auto* cl = new QHBoxLayout(clef);
        m_treble = new QRadioButton("&Treble");
        m_bass = new QRadioButton("&Bass");
        cl->addWidget(m_treble);
        cl->addWidget(m_bass);
        (c.bass ? m_bass : m_treble)->setChecked(true);
        top->addWidget(clef);
        auto* grid = new QGridLayout;
        auto* lengthLabel = new QLabel("&Length");
        m_length = new QSpinBox;
        // Lengths outside 5..32 in the incoming choice are clamped by the spin box.
        m_length->setRange(5, 32);
        m_length->setValue(c.length);
        lengthLabel->setBuddy(m_length);
        grid->addWidget(lengthLabel, 0, 0);
        grid->addWidget(m_length, 0, 1);
        auto* complexityLabel = new QLabel("&Complexity");
        m_complexity = new QComboBox;
        m_complexity->addItems({"Simple", "Medium", "Complex", "Hyper"});
        // The complexity is the list index, 0 for Simple through 3 for Hyper, and choice() returns
        // the index unchanged.
        m_complexity->setCurrentIndex(c.complexity);
        complexityLabel->setBuddy(m_complexity);
        grid->addWidget(complexityLabel, 1, 0);
        grid->addWidget(m_complexity, 1, 1);
        top->addLayout(grid);
        auto* buttons = new QHBoxLayout;
        auto* ok = new QPushButton("&OK");
        // Abort rejects the dialog, so randomTune leaves the caller's choice as it was.
        auto* abort = new QPushButton("Abort");
        ok->setDefault(true);
        buttons->addWidget(ok);
        buttons->addWidget(abort);
        top->addLayout(buttons);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        connect(abort, &QPushButton::clicked, this, &QDialog::reject);
    }
    editcore::RandomTuneChoice choice() const {
        return {m_bass->isChecked(), m_length->value(), m_complexity->currentIndex()};
    }

private:
    QRadioButton *m_treble, *m_bass;
    QSpinBox* m_length;
    QComboBox* m_complexity;
};

// Builds the sample text for a font record: bit 1 of Style adds bold, bit 2 italic; for example
// Size 12 with Style 3 gives the name, then 12 pt bold italic.
QString describe(const FontRecord& f) {
    QString style;
    if (f.Style & 1) style += " bold";
    if (f.Style & 2) style += " italic";
    return QString::fromLatin1(f.Name.c_str()) + ", " + QString::number(f.Size) + " pt" + style;
}

// Edits a BarMaintenanceForm copy: position and operation radios write to the form at once and
// re-present it, because the chosen operation decides what else is visible, while the number,
// boxed and frequency widgets are read into the form only by form().
class BarMaintenanceDialog : public QDialog {
public:
    BarMaintenanceDialog(QWidget* parent, const editcore::BarMaintenanceForm& form)
        : QDialog(parent), m_form(form) {
        // word() supplies the bar or measure wording used in the font box caption, the operation
        // labels and the help text.
        const QString word = QString::fromStdString(form.word());
        const bool us = form.american;
        setWindowTitle(QString::fromStdString(form.caption()));
        setObjectName("BarMaintenance");
        auto* top = new QVBoxLayout(this);

        auto* numberRow = new QHBoxLayout;
        m_numberLabel = new QLabel;
        m_number = new QSpinBox;
        m_number->setRange(1, 99999999);
        // The stored number is a long long; clamping it to the spin box range before the cast
        // keeps the int conversion in range, so a 0 shows as 1.
        m_number->setValue(static_cast<int>(std::clamp<long long>(form.number, 1, 99999999)));
        m_numberLabel->setBuddy(m_number);
        numberRow->addWidget(m_numberLabel);
        numberRow->addWidget(m_number);
        top->addLayout(numberRow);

        auto* fontBox = new QGroupBox(" " + word + " numbering font ");
        auto* fl = new QHBoxLayout(fontBox);
        m_sample = new QLabel;
        auto* change = new QPushButton("C&hange font");
        m_boxed = new QPushButton("&Boxed numbers");
        m_boxed->setCheckable(true);
        m_boxed->setChecked(form.boxed);
        fl->addWidget(m_sample, 1);
        fl->addWidget(change);
        fl->addWidget(m_boxed);
        top->addWidget(fontBox);

        m_positionBox = new QGroupBox(" Numbers position ");
        auto* pl = new QVBoxLayout(m_positionBox);
        const QString positions[] = {"&None", us ? "&Staff upper left" : "&Stave upper left",
                                     us ? "&Left of staff" : "&Left of stave", "&Above barline"};
        for (int i = 0; i < 4; ++i) {
            m_positions[i] = new QRadioButton(positions[i]);
            pl->addWidget(m_positions[i]);
            // Ignores the unchecking half of each exclusive switch and any signal caused by
            // present(); index i is stored as the position, 0 meaning None.
            connect(m_positions[i], &QRadioButton::toggled, this, [this, i](bool on) {
                if (!on || m_showing) return;
                m_form.position = i;
                present();
            });
        }
        top->addWidget(m_positionBox);

        auto* freqRow = new QHBoxLayout;
        m_frequencyLabel = new QLabel("N&umbering Frequency");
        m_frequency = new QComboBox;
        m_frequency->addItems({"1", "2", "5", "10"});
        m_frequencyLabel->setBuddy(m_frequency);
        freqRow->addWidget(m_frequencyLabel);
        freqRow->addWidget(m_frequency);
        top->addLayout(freqRow);

        auto* opBox = new QGroupBox(" Operation ");
        auto* ol = new QVBoxLayout(opBox);
        const QString ops[] = {"&Go to " + word + " number", "&Refresh " + word + " numbers",
                               "&Move first " + word + " to previous system",
                               "Mo&ve last " + word + " to next system"};
        for (int i = 0; i < 4; ++i) {
            m_operations[i] = new QRadioButton(ops[i]);
            ol->addWidget(m_operations[i]);
            // After setOperation, present() shows or hides the number row, position box and
            // frequency row according to the form's rules for the new operation.
            connect(m_operations[i], &QRadioButton::toggled, this, [this, i](bool on) {
                if (!on || m_showing) return;
                m_form.setOperation(i);
                present();
            });
        }
        top->addWidget(opBox);

        auto* buttons = new QHBoxLayout;
        auto* ok = new QPushButton("&OK");
        auto* cancel = new QPushButton("&Cancel");
        auto* explain = new QPushButton("Explain");
        ok->setDefault(true);
        buttons->addWidget(ok);
        buttons->addWidget(cancel);
        buttons->addWidget(explain);
        top->addLayout(buttons);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        // What's This mode makes the next click on a control show its help text, as set on the
        // number box below.
        connect(explain, &QPushButton::clicked, this, [] { QWhatsThis::enterWhatsThisMode(); });
        m_number->setWhatsThis("The number to go to, or the number of the first " + word.toLower() +
                               " when the numbers are refreshed: 1 to 65535.");
        connect(change, &QPushButton::clicked, this, [this] {
            // The current font seeds the font dialog, with a size of at least 1 point and the same
            // Style bits that describe() reads.
            QFont current(QString::fromLatin1(m_form.font.Name.c_str()), std::max<int>(1, m_form.font.Size));
            current.setBold(m_form.font.Style & 1);
            current.setItalic(m_form.font.Style & 2);
            bool ok = false;
            QFont chosen = QFontDialog::getFont(&ok, current, this);
            // Cancelling the font dialog leaves the form's font as it was.
            if (!ok) return;
            m_form.font.Name = chosen.family().toLatin1().toStdString();
            // Stored sizes are kept within 1..255; a font whose pointSize() reports -1 because it
            // was set in pixels is stored as 1.
            m_form.font.Size = static_cast<uint16_t>(std::clamp(chosen.pointSize(), 1, 255));
            m_form.font.Style = static_cast<uint8_t>((chosen.bold() ? 1 : 0) | (chosen.italic() ? 2 : 0));
            present();
        });
        // Selects the list item whose value equals the stored frequency; with no match, such as 3,
        // the list keeps its first item, 1.
        const int frequencies[] = {1, 2, 5, 10};
        for (int i = 0; i < 4; ++i)
            if (frequencies[i] == form.frequency) m_frequency->setCurrentIndex(i);
        present();
    }

    // Copies the three widgets that have no handlers into m_form and returns a copy; it is
    // non-const because it writes those fields.
    editcore::BarMaintenanceForm form() {
        const int frequencies[] = {1, 2, 5, 10};
        m_form.number = m_number->value();
        m_form.boxed = m_boxed->isChecked();
        // The clamp maps a missing selection, index -1, to the first entry.
        m_form.frequency = frequencies[std::clamp(m_frequency->currentIndex(), 0, 3)];
        return m_form;
    }

private:
    void present() {
        m_showing = true;
        const editcore::BarMaintenanceForm& f = m_form;
        m_numberLabel->setText(QString::fromStdString(f.numberLabel()));
        m_numberLabel->setVisible(f.numberShown());
        m_number->setVisible(f.numberShown());
        m_sample->setText(describe(f.font));
        m_positionBox->setVisible(f.positionShown());
        for (int i = 0; i < 4; ++i) m_positions[i]->setChecked(f.position == i);
        m_frequencyLabel->setVisible(f.frequencyShown());
        m_frequency->setVisible(f.frequencyShown());
        for (int i = 0; i < 4; ++i) {
            // Operations the form rules out are greyed, yet each radio is still checked to match
            // the stored operation.
            m_operations[i]->setEnabled(f.operationEnabled(i));
            m_operations[i]->setChecked(f.operation == i);
        }
        // Resizes the dialog after rows were shown or hidden, so it fits the controls that remain
        // visible.
        adjustSize();
        m_showing = false;
    }

    // Working copy returned by form() after acceptance.
    editcore::BarMaintenanceForm m_form;
    bool m_showing = false;
    QLabel *m_numberLabel, *m_sample, *m_frequencyLabel;
    QSpinBox* m_number;
    QPushButton* m_boxed;
    QGroupBox* m_positionBox;
    QRadioButton* m_positions[4];
    QComboBox* m_frequency;
    QRadioButton* m_operations[4];
};

} // namespace

bool QtEditorDialogs::randomTune(editcore::RandomTuneChoice& choice) {
    RandomTuneDialog d(m_parent, choice);
    if (d.exec() != QDialog::Accepted) return false;
    choice = d.choice();
    return true;
}

bool QtEditorDialogs::barMaintenance(editcore::BarMaintenanceForm& form) {
    BarMaintenanceDialog d(m_parent, form);
    if (d.exec() != QDialog::Accepted) return false;
    // form() is read only after acceptance, which is when the number, boxed and frequency widgets
    // get folded into the result.
    form = d.form();
    return true;
}

} // namespace nv::edit
