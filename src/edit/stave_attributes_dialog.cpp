// "Stave Attributes and System Construction": the stave's joins, brace, brackets, page break,
// visibility, lines, size, transposition, instruments and name. Every click goes through the
// form, whose rules tie the controls together; the widgets only show it.
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "edit/qt_editor_dialogs.h"
#include "editcore/stave_form.h"

namespace nv::edit {

namespace {

// Modal editor over a private copy of a StaveAttrForm: each control writes into the copy through
// the form's fields or setters, and present() then rewrites every widget from the copy, so a rule
// inside the form that changes other fields shows up at once.
class StaveAttributesDialog : public QDialog {
public:
    // Builds three tabs (stave, bar numbering, name) and the button row, shows the initial form,
    // and only then connects the signals, so the widgets' first setChecked and setValue calls do
    // not write back into the form.
    StaveAttributesDialog(QWidget* parent, const editcore::StaveAttrForm& form)
        : QDialog(parent), m_form(form) {
        // The american flag picks US or British wording for the captions, the labels and the
        // proposed stave name.
        const bool us = form.american;
        setWindowTitle(us ? "Staff Attributes and System Construction"
                          : "Stave Attributes and System Construction");
        setObjectName("StaveAttributes");
        auto* top = new QVBoxLayout(this);
        auto* tabs = new QTabWidget;
        top->addWidget(tabs);

        auto* page = new QWidget;
        auto* grid = new QGridLayout(page);
        auto* current = new QGroupBox(us ? " Current Staff " : " Current Stave ");
        auto* cl = new QVBoxLayout(current);
        m_noJoin = new QRadioButton("&Do not join to next");
        m_join = new QRadioButton("&Join to next");
        cl->addWidget(m_noJoin);
        cl->addWidget(m_join);
        m_brace = new QCheckBox("W&ith brace");
        m_through = new QCheckBox("Barlin&e through");
        m_fullEnd = new QCheckBox("&Full end bar");
        m_bracket = new QCheckBox("&With bracket");
        m_bracketNext = new QCheckBox("Br&acket with next");
        m_pageBreak = new QCheckBox(us ? " Page break a&fter staff" : "&Page break after stave");
        m_invisible = new QCheckBox("In&visible");
        for (QCheckBox* b :
             {m_brace, m_through, m_fullEnd, m_bracket, m_bracketNext, m_pageBreak, m_invisible})
            cl->addWidget(b);
        grid->addWidget(current, 0, 0, 3, 1);

        auto* lines = new QGroupBox(us ? " Staff lines " : " Stave lines ");
        auto* ll = new QHBoxLayout(lines);
        m_five = new QRadioButton("&5");
        m_one = new QRadioButton("&1");
        ll->addWidget(m_five);
        ll->addWidget(m_one);
        grid->addWidget(lines, 0, 1);

        m_sizeBox = new QGroupBox(us ? " Staff size " : " Stave size ");
        auto* sl = new QHBoxLayout(m_sizeBox);
        m_normal = new QRadioButton("Nor&mal");
        m_small = new QRadioButton("Sma&ll");
        // Without auto-exclusion present() can leave both size buttons unchecked when the form's
        // size is neither value; a click on the checked button turns it off, the handler ignores
        // the off state, and present() checks it again.
        m_normal->setAutoExclusive(false);
        m_small->setAutoExclusive(false);
        sl->addWidget(m_normal);
        sl->addWidget(m_small);
        grid->addWidget(m_sizeBox, 1, 1);

        auto* play = new QGroupBox(" Playback ");
        auto* pl = new QGridLayout(play);
        pl->addWidget(new QLabel("&Transpose by"), 0, 0);
        m_transpose = new QSpinBox;
        // Transpose values from the form outside -24..24 are clamped by the spin box when
        // present() shows them.
        m_transpose->setRange(-24, 24);
        pl->addWidget(m_transpose, 0, 1);
        pl->addWidget(new QLabel(us ? "half steps" : "semitones"), 0, 2);
        auto* up = new QPushButton("Octa&ve Up");
        auto* down = new QPushButton("Octave &Down");
        pl->addWidget(up, 1, 0);
        pl->addWidget(down, 1, 1);
        pl->addWidget(new QLabel("Instrument: All"), 2, 0);
        m_instrumentUp = new QSpinBox;
        // Zero is the minimum, so the spin box shows the special text instead of 0: an instrument
        // of 0 reads as not allocated.
        m_instrumentUp->setRange(0, 128);
        m_instrumentUp->setSpecialValueText("(Not allocated)");
        pl->addWidget(m_instrumentUp, 2, 1);
        pl->addWidget(new QLabel("Stems Down only"), 3, 0);
        m_instrumentDown = new QSpinBox;
        m_instrumentDown->setRange(0, 128);
        m_instrumentDown->setSpecialValueText("(Not allocated)");
        pl->addWidget(m_instrumentDown, 3, 1);
        grid->addWidget(play, 2, 1);
        tabs->addTab(page, us ? "&Staff" : "&Stave");

        auto* bars = new QWidget;
        auto* bl = new QVBoxLayout(bars);
        m_barNumbers = new QCheckBox(us ? "&With Measure numbers" : "&With Bar numbers");
        bl->addWidget(m_barNumbers);
        bl->addWidget(new QLabel(us ? "The position is set by using Tools>Measure Maintenance."
                                    : "The position is set by using Tools>Bar Maintenance."));
        bl->addStretch();
        tabs->addTab(bars, us ? "Measure &numbering" : "Bar &numbering");

        auto* names = new QWidget;
        auto* nl = new QHBoxLayout(names);
        nl->addWidget(new QLabel(us ? "&Staff Name" : "&Stave Name"));
        m_name = new QLineEdit;
        // Typing stops at 21 characters; names set by the form, such as the proposed one, also
        // pass through setText and are cut to this length.
        m_name->setMaxLength(21);
        nl->addWidget(m_name);
        tabs->addTab(names, "N&ame");

        auto* buttons = new QDialogButtonBox;
        m_replicate = new QPushButton("&Replicate attributes");
        // Checkable, so replicate is an on/off choice held in the form rather than an action that
        // closes the dialog.
        m_replicate->setCheckable(true);
        buttons->addButton(m_replicate, QDialogButtonBox::ActionRole);
        buttons->addButton("&OK", QDialogButtonBox::AcceptRole);
        buttons->addButton("&Cancel", QDialogButtonBox::RejectRole);
        top->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

        present();
        // Wraps each form update: while present() is rewriting the widgets, m_showing turns the
        // resulting toggled and valueChanged signals into no-ops, so the display never feeds
        // itself back into the form; after a real user change the whole form is shown again.
        auto change = [this](auto f) {
            return [this, f](auto value) {
                if (m_showing) return;
                f(value);
                present();
            };
        };
        // Only m_join is connected: clicking Do not join unchecks m_join through auto-exclusion,
        // which arrives here as setJoin(false).
        connect(m_join, &QRadioButton::toggled, this, change([this](bool on) { m_form.setJoin(on); }));
        connect(m_brace, &QCheckBox::toggled, this, change([this](bool on) { m_form.brace = on; }));
        connect(m_through, &QCheckBox::toggled, this,
                change([this](bool on) { m_form.barlineThrough = on; }));
        connect(m_fullEnd, &QCheckBox::toggled, this, change([this](bool on) { m_form.fullEndBar = on; }));
        connect(m_bracket, &QCheckBox::toggled, this, change([this](bool on) { m_form.setBracket(on); }));
        connect(m_bracketNext, &QCheckBox::toggled, this,
                change([this](bool on) { m_form.setBracketNext(on); }));
        connect(m_pageBreak, &QCheckBox::toggled, this, change([this](bool on) { m_form.pageBreak = on; }));
        connect(m_invisible, &QCheckBox::toggled, this, change([this](bool on) { m_form.invisible = on; }));
        // Likewise only the one-line button is watched; choosing 5 fires this with false and sets
        // 5 lines.
        connect(m_one, &QRadioButton::toggled, this,
                change([this](bool on) { m_form.setLines(on ? 1 : 5); }));
        connect(m_normal, &QRadioButton::toggled, this, change([this](bool on) {
                    if (on) m_form.size = editcore::StaveAttrForm::Normal;
                }));
        connect(m_small, &QRadioButton::toggled, this, change([this](bool on) {
                    if (on) m_form.size = editcore::StaveAttrForm::Small;
                }));
        connect(m_transpose, &QSpinBox::valueChanged, this,
                change([this](int v) { m_form.setTranspose(v); }));
        // The octave buttons pass a fixed 12 or -12 to setTranspose, not a step from the current
        // value: pressing Octave Up twice still asks for 12.
        connect(up, &QPushButton::clicked, this, change([this](bool) { m_form.setTranspose(12); }));
        connect(down, &QPushButton::clicked, this, change([this](bool) { m_form.setTranspose(-12); }));
        connect(m_instrumentUp, &QSpinBox::valueChanged, this,
                change([this](int v) { m_form.setInstrumentUp(v); }));
        connect(m_instrumentDown, &QSpinBox::valueChanged, this,
                change([this](int v) { m_form.setInstrumentDown(v); }));
        connect(m_barNumbers, &QCheckBox::toggled, this,
                change([this](bool on) { m_form.showBarNumbers = on; }));
        // textEdited fires only for user typing, not for present()'s setText, and the name is kept
        // as Latin-1 bytes.
        connect(m_name, &QLineEdit::textEdited, this,
                change([this](const QString& t) { m_form.setName(t.toLatin1().toStdString()); }));
        connect(m_replicate, &QPushButton::toggled, this, change([this](bool on) { m_form.replicate = on; }));
        connect(tabs, &QTabWidget::currentChanged, this, [this, names, tabs, us](int index) {
            // An empty name is proposed from the stave's place in its system.
            if (tabs->widget(index) == names && m_form.name.empty()) {
                // For example position 3 with American terms gives the name Staff 3, passed
                // through setName like a typed name.
                m_form.setName(std::string(us ? "Staff" : "Stave") + " " + std::to_string(m_form.position));
                present();
            }
        });
    }

    // Read after exec() returns; the caller copies it, so the dialog can be destroyed afterwards.
    const editcore::StaveAttrForm& form() const { return m_form; }

private:
    // Shows the form: every control's state and whether it may be used.
    void present() {
        // Set for the whole rewrite; every change handler returns at once while it is true, so
        // each setChecked or setValue below is display only.
        m_showing = true;
        const editcore::StaveAttrForm& f = m_form;
        m_join->setChecked(f.join);
        m_noJoin->setChecked(!f.join);
        // Both join buttons are enabled or disabled together from the same form rule.
        m_join->setEnabled(f.joinEnabled());
        m_noJoin->setEnabled(f.joinEnabled());
        const std::pair<QCheckBox*, bool> boxes[] = {
            {m_brace, f.brace},         {m_through, f.barlineThrough},   {m_fullEnd, f.fullEndBar},
            {m_bracket, f.bracket},     {m_bracketNext, f.bracketNext},  {m_pageBreak, f.pageBreak},
            {m_invisible, f.invisible}, {m_barNumbers, f.showBarNumbers}};
        for (auto [box, on] : boxes) box->setChecked(on);
        // Brace, barline-through, full end bar and bracket-with-next follow the join rule; the
        // plain bracket box is not disabled here.
        for (QCheckBox* b : {m_brace, m_through, m_fullEnd, m_bracketNext})
            b->setEnabled(f.joinedOptionsEnabled());
        m_pageBreak->setEnabled(f.pageBreakEnabled());
        m_invisible->setEnabled(f.invisibleEnabled());
        // Any line count other than 1 is shown as five lines.
        m_five->setChecked(f.lines != 1);
        m_one->setChecked(f.lines == 1);
        m_sizeBox->setEnabled(f.sizeEnabled());
        m_normal->setChecked(f.size == editcore::StaveAttrForm::Normal);
        m_small->setChecked(f.size == editcore::StaveAttrForm::Small);
        m_transpose->setValue(f.transpose);
        m_instrumentUp->setValue(f.instrumentUp);
        m_instrumentDown->setValue(f.instrumentDown);
        // The text is replaced only when it differs from the form's name, so ordinary typing keeps
        // the cursor where it is; when setName alters what was typed, the edit shows the altered
        // name.
        if (m_name->text().toLatin1().toStdString() != f.name)
            m_name->setText(QString::fromLatin1(f.name.c_str(), static_cast<int>(f.name.size())));
        m_replicate->setChecked(f.replicate);
        m_showing = false;
    }

    // Working copy edited by the controls; the caller's form is untouched until the dialog is
    // accepted.
    editcore::StaveAttrForm m_form;
    // True only inside present(); blocks the change handlers.
    bool m_showing = false;
    QRadioButton *m_noJoin, *m_join, *m_five, *m_one, *m_normal, *m_small;
    QCheckBox *m_brace, *m_through, *m_fullEnd, *m_bracket, *m_bracketNext, *m_pageBreak, *m_invisible,
        *m_barNumbers;
    QGroupBox* m_sizeBox;
    QSpinBox *m_transpose, *m_instrumentUp, *m_instrumentDown;
    QLineEdit* m_name;
    QPushButton* m_replicate;
};

} // namespace

// Writes the terminology choice into the caller's form before the dialog copies it, so that flag
// changes even on Cancel; the other fields are replaced by the edited copy only when the dialog is
// accepted.
bool QtEditorDialogs::staveAttributes(editcore::StaveAttrForm& form) {
    form.american = m_americanTerms;
    StaveAttributesDialog d(m_parent, form);
    if (d.exec() != QDialog::Accepted) return false;
    form = d.form();
    return true;
}

} // namespace nv::edit
