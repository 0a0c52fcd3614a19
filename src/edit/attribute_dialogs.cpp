// The attribute dialogs of the score window for clefs, key and time signatures, accidentals,
// curves, arpeggiandos, texts and hairpins, and its popup menus. The note and line dialogs have
// files of their own.
#include <algorithm>
#include <array>

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "edit/attribute_dialogs.h"
#include "edit/choice_widgets.h"
#include "edit/qt_editor_dialogs.h"

namespace nv::edit {

namespace {

// Edits a clef as three choice groups, each offering a no-change choice beside its values; the
// constructor shows the values of `a`, and store copies each group's value back into the same
// field.
class ClefDialog : public AttributeDialog {
public:
    ClefDialog(QWidget* parent, const editcore::ClefAttributes& a)
        : AttributeDialog(parent, "Clef Attributes", "ClefAttributes") {
        // Each choice's number is the value stored in the type field: 0 treble, 1 bass, 2 alto, 3
        // tenor; the & marks each button's keyboard shortcut.
        m_type = new ChoiceGroup(" Type ", "type",
                                 {{0, "&Treble"}, {1, "&Bass"}, {2, "&Alto"}, {3, "Teno&r"}}, "No c&hange");
        m_size = new ChoiceGroup(" Size ", "size", {{0, "&Normal"}, {1, "&Small"}}, "N&o change");
        m_octave = new ChoiceGroup(" Octave indication ", "octave", {{0, "Non&e"}, {1, "&Down"}, {2, "&Up"}},
                                   "No chan&ge");
        m_type->setValue(a.type);
        m_size->setValue(a.size);
        m_octave->setValue(a.octave);
        body()->addWidget(Row({m_type, m_size, m_octave}));
    }
    void store(editcore::ClefAttributes& a) const {
        a.type = m_type->value();
        a.size = m_size->value();
        a.octave = m_octave->value();
    }

private:
    ChoiceGroup *m_type, *m_size, *m_octave;
};

// Edits a key signature as a flats or sharps choice, a count from 0 to 7 and a naturals check box;
// the two groups get an empty QString where the other dialogs give a no-change caption.
class KeysigDialog : public AttributeDialog {
public:
    KeysigDialog(QWidget* parent, const editcore::KeysigAttributes& a)
        : AttributeDialog(parent, "Key Signature", "KeySignature") {
        m_type = new ChoiceGroup(" Type ", "type", {{0, "&Flats"}, {1, "&Sharps"}}, QString());
        std::vector<Choice> numbers;
        // One choice for each count from 0 to 7, its value being the count itself.
        for (int n = 0; n <= 7; ++n) numbers.push_back({n, QString::number(n)});
        m_number = new ChoiceGroup(" Number ", "number", numbers, QString(), 4);
        m_naturals = new QCheckBox("With naturals on change");
        m_naturals->setObjectName("naturals");
        // The bool is mapped to the Sharps button's value 1 or Flats' 0; store maps it back with
        // == 1.
        m_type->setValue(a.sharps ? 1 : 0);
        // Clamped so that an out-of-range count still selects a button: 9 shows as 7, and store
        // then writes 7.
        m_number->setValue(std::clamp(a.number, 0, 7));
        m_naturals->setChecked(a.naturals);
        body()->addWidget(Row({m_type, m_number}));
        body()->addWidget(m_naturals);
    }
    void store(editcore::KeysigAttributes& a) const {
        a.sharps = m_type->value() == 1;
        a.number = m_number->value();
        a.naturals = m_naturals->isChecked();
    }

private:
    ChoiceGroup *m_type, *m_number;
    QCheckBox* m_naturals;
};

// The quick settings of the time signature dialog, in their order; the last is "Oth&er".
struct QuickTime {
    const char* caption;
    int upper;
    const char* lower;
};
// Each entry's index is its choice value in the Quick set group.
constexpr std::array<QuickTime, 5> kQuickTimes = {
    {{"&2/4", 2, "4"}, {"&3/4", 3, "4"}, {"&4/4", 4, "4"}, {"3/&8", 3, "8"}, {"&6/8", 6, "8"}}};
// The value just past the last entry, 5, stands for Other, meaning that no preset matches.
constexpr int kQuickOther = static_cast<int>(kQuickTimes.size());

// The common-time sign, or with its stroke the cut one.
QIcon TimeSignIcon(bool cut) {
    // A transparent 20 by 24 pixmap with a bold 20-pixel C centred on it; the cut sign adds a
    // vertical line at x 10, from top to bottom.
    QPixmap pm(20, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f("Serif");
    f.setBold(true);
    f.setPixelSize(20);
    p.setFont(f);
    p.setPen(QPen(Qt::black, 2));
    p.drawText(pm.rect(), Qt::AlignCenter, "C");
    if (cut) p.drawLine(QPointF(10, 1), QPointF(10, 23));
    return QIcon(pm);
}

// Edits a time signature's kind, its upper and lower numbers, and a quick-set group, and keeps
// them in step. A change of kind or number calls follow, which enables the fields and selects the
// matching preset. Choosing a preset calls quickSet, which writes the numbers. m_following stops
// follow's own setting of the preset from writing the numbers back.
class TimesigDialog : public AttributeDialog {
public:
    TimesigDialog(QWidget* parent, const editcore::TimesigAttributes& a)
        : AttributeDialog(parent, "Time signature", "TimeSignature") {
        // Kind 0 is normal numbered, 1 and 2 are the two C signs, and 3 is a single number;
        // buttons 1 and 2 share the caption "c" and are told apart by icon and tooltip.
        m_kind = new ChoiceGroup(
            " Type ", "type", {{0, "Normal numbered"}, {1, "c"}, {2, "c"}, {3, "Single number"}}, QString());
        // The two signs are both a "c": each is shown with a picture of its sign.
        m_kind->button(1)->setIcon(TimeSignIcon(false));
        m_kind->button(2)->setIcon(TimeSignIcon(true));
        m_kind->button(1)->setToolTip("Common time");
        m_kind->button(2)->setToolTip("Cut common time (alla breve)");

        m_upper = new QSpinBox;
        m_upper->setObjectName("upper");
        m_upper->setRange(1, 999);
        // A stored upper number outside 1 to 999 is shown as 4; for example, 0 shows as 4, and
        // store then writes 4.
        m_upper->setValue(a.upper >= 1 && a.upper <= 999 ? a.upper : 4);
        auto* upperBox = new QGroupBox(" Upper Number ");
        (new QVBoxLayout(upperBox))->addWidget(m_upper);

        m_lower = new QComboBox;
        m_lower->setObjectName("lower");
        m_lower->setEditable(true);
        // Editable so that other values can be typed; NoInsert keeps typed text out of the list of
        // items.
        m_lower->setInsertPolicy(QComboBox::NoInsert);
        m_lower->addItems({"1", "2", "4", "8", "16", "32", "64", "X"});
        // An empty lower number is shown as 4.
        m_lower->setCurrentText(a.lower.empty() ? QString("4") : ToQString(a.lower));
        auto* lowerBox = new QGroupBox(" Lower Number ");
        (new QVBoxLayout(lowerBox))->addWidget(m_lower);

        std::vector<Choice> quick;
        for (size_t i = 0; i < kQuickTimes.size(); ++i)
            quick.push_back({static_cast<int>(i), kQuickTimes[i].caption});
        quick.push_back({kQuickOther, "Oth&er"});
        m_quick = new ChoiceGroup(" Quick set ", "quickSet", quick, QString(), 2);

        // A kind outside 0 to 3 is shown as normal numbered.
        m_kind->setValue(a.kind >= 0 && a.kind <= 3 ? a.kind : 0);
        body()->addWidget(Row({m_kind, Column({upperBox, lowerBox}), m_quick}));

        // Connected only after the starting values are set, so setting them does not run follow
        // early; follow then runs once to set the enabling and the quick setting.
        m_kind->onChange([this](int) { follow(); });
        m_quick->onChange([this](int q) { quickSet(q); });
        connect(m_upper, &QSpinBox::valueChanged, this, [this] { follow(); });
        connect(m_lower, &QComboBox::currentTextChanged, this, [this] { follow(); });
        follow();
    }
    void store(editcore::TimesigAttributes& a) const {
        a.kind = m_kind->value();
        a.upper = m_upper->value();
        // Trimmed, as follow compares it, so " 8" is stored as "8".
        a.lower = FromQString(m_lower->currentText().trimmed());
    }

private:
    void quickSet(int q) {
        // Ignored while follow is setting the quick group, so that its choice of preset does not
        // rewrite the numbers.
        if (m_following) return;
        // Other, or any value outside the presets, writes nothing and moves focus to the upper
        // number, ready for typing.
        if (q < 0 || q >= kQuickOther) {
            m_upper->setFocus();
            return;
        }
        // A preset sets the numbered kind; for example, 3/&8 sets kind 0, upper 3 and lower "8".
        m_kind->setValue(0);
        m_upper->setValue(kQuickTimes[static_cast<size_t>(q)].upper);
        m_lower->setCurrentText(kQuickTimes[static_cast<size_t>(q)].lower);
    }
    // The numbers are offered as far as the kind uses them, and the quick setting shows what
    // the numbers say.
    void follow() {
        m_following = true;
        int kind = m_kind->value();
        // The upper number is used by kinds 0 and 3, the lower only by kind 0; the C signs use
        // neither.
        m_upper->setEnabled(kind == 0 || kind == 3);
        m_lower->setEnabled(kind == 0);
        // Starts at Other, and only kind 0 can match a preset: upper 6 with lower "8" selects
        // index 4, "&6/8", while 5 over "4" stays Other.
        int q = kQuickOther;
        for (size_t i = 0; i < kQuickTimes.size() && kind == 0; ++i)
            if (m_upper->value() == kQuickTimes[i].upper &&
                m_lower->currentText().trimmed() == kQuickTimes[i].lower)
                q = static_cast<int>(i);
        m_quick->setValue(q);
        m_following = false;
    }

    ChoiceGroup *m_kind, *m_quick;
    QSpinBox* m_upper;
    QComboBox* m_lower;
    // True only while follow runs.
    bool m_following = false;
};

// Edits an accidental's type, size and courtesy as choice groups, each with a no-change choice.
class AccidentalDialog : public AttributeDialog {
public:
    AccidentalDialog(QWidget* parent, const editcore::AccidentalAttributes& a)
        : AttributeDialog(parent, "Accidental Attributes", "AccidentalAttributes") {
        // The type values run from -2, double flat, through 0, natural, to 2, double sharp.
        m_type = new ChoiceGroup(
            " Type ", "type",
            {{-2, "&Double Flat"}, {-1, "&Flat"}, {0, "Nat&ural"}, {1, "Sha&rp"}, {2, "Do&uble Sharp"}},
            "No c&hange");
        m_size = new ChoiceGroup(" Size ", "size", {{0, "N&ormal"}, {1, "&Small"}}, "No ch&ange");
        m_courtesy = new ChoiceGroup(" Courtesy  ", "courtesy", {{0, "&No"}, {1, "&Yes"}}, "No chan&ge");
        m_type->setValue(a.type);
        m_size->setValue(a.size);
        m_courtesy->setValue(a.courtesy);
        body()->addWidget(Row({m_type, m_size, m_courtesy}));
    }
    void store(editcore::AccidentalAttributes& a) const {
        a.type = m_type->value();
        a.size = m_size->value();
        a.courtesy = m_courtesy->value();
    }

private:
    ChoiceGroup *m_type, *m_size, *m_courtesy;
};

// Edits a curve's line thickness and its dotted and editorial marks as three choice groups, read
// back one for one by store.
class CurveDialog : public AttributeDialog {
public:
    CurveDialog(QWidget* parent, const editcore::CurveAttributes& a)
        : AttributeDialog(parent, "Curve Attributes", "CurveAttributes") {
        m_thickness = ThicknessGroup(" Line thickness ", "thickness", true, "No c&hange");
        m_dotted = YesNoGroup(" &Dotted ", "dotted", "No change", false);
        m_editorial = YesNoGroup(" &Editorial mark ", "editorial", "No change", false);
        m_thickness->setValue(a.thickness);
        m_dotted->setValue(a.dotted);
        m_editorial->setValue(a.editorial);
        body()->addWidget(Row({m_thickness, Column({m_dotted, m_editorial})}));
    }
    void store(editcore::CurveAttributes& a) const {
        a.thickness = m_thickness->value();
        a.dotted = m_dotted->value();
        a.editorial = m_editorial->value();
    }

private:
    ChoiceGroup *m_thickness, *m_dotted, *m_editorial;
};

// Edits an arpeggiando: its number of bends in a spin box from 1 to 99, made by NoChangeSpin and
// read back by SpinValue, and its two arrows as yes/no groups.
class ArpeggiandoDialog : public AttributeDialog {
public:
    ArpeggiandoDialog(QWidget* parent, const editcore::ArpeggiandoAttributes& a)
        : AttributeDialog(parent, "Arpeggiando Attributes", "ArpeggiandoAttributes") {
        m_bends = NoChangeSpin("bends", 1, 99, a.bends);
        auto* label = new QLabel("&Bends");
        // The buddy lets the label's &B shortcut move focus to the spin box.
        label->setBuddy(m_bends);
        m_up = YesNoGroup(" With up arrow ", "upArrow", "No c&hange", false);
        m_down = YesNoGroup(" With down arrow ", "downArrow", "No chan&ge", false);
        m_up->setValue(a.upArrow);
        m_down->setValue(a.downArrow);
        body()->addWidget(Row({label, m_bends}));
        body()->addWidget(Row({m_up, m_down}));
    }
    void store(editcore::ArpeggiandoAttributes& a) const {
        a.bends = SpinValue(m_bends);
        a.upArrow = m_up->value();
        a.downArrow = m_down->value();
    }

private:
    QSpinBox* m_bends;
    ChoiceGroup *m_up, *m_down;
};

QFont ToQFont(const editcore::FontChoice& f) {
    QFont q(ToQString(f.face));
    // A size of 0 or less leaves the font at Qt's default point size.
    if (f.size > 0) q.setPointSize(f.size);
    q.setBold(f.bold);
    q.setItalic(f.italic);
    q.setUnderline(f.underline);
    return q;
}

editcore::FontChoice FromQFont(const QFont& q) {
    editcore::FontChoice f;
    f.face = FromQString(q.family());
    // pointSize answers -1 for a font sized in pixels, so 12 is stored then.
    f.size = q.pointSize() > 0 ? q.pointSize() : 12;
    f.bold = q.bold();
    f.italic = q.italic();
    f.underline = q.underline();
    return f;
}

// The font in words: "Times New Roman, 12 pt, bold italic".
QString FontWords(const std::optional<editcore::FontChoice>& f) {
    if (!f) return "(as it is)";
    QString s = ToQString(f->face) + ", " + QString::number(f->size) + " pt";
    QStringList styles;
    if (f->bold) styles << "bold";
    if (f->italic) styles << "italic";
    if (f->underline) styles << "underlined";
    if (!styles.isEmpty()) s += ", " + styles.join(' ');
    return s;
}

// Edits a text, its font and four yes/no attributes. The font is held in m_font and m_fontChanged,
// apart from the widgets, and changes only when the font dialog is accepted. store copies the font
// back together with the rest.
class TextDialog : public AttributeDialog {
public:
    TextDialog(QWidget* parent, const editcore::TextAttributes& a)
        : AttributeDialog(parent, "Text Attributes and font", "TextAttributes"), m_font(a.font),
          m_fontChanged(a.fontChanged) {
        // When the text cannot be edited, no line edit is made, m_text stays null, and store
        // leaves a.text as it was.
        if (a.textEditable) {
            m_text = new QLineEdit(ToQString(a.text));
            m_text->setObjectName("text");
            m_text->setMinimumWidth(320);
            body()->addWidget(m_text);
        } else {
            auto* several = new QLabel("More than one object selected. Only attributes can be changed.");
            several->setObjectName("several");
            body()->addWidget(several);
        }
        auto* change = new QPushButton("Change &Font");
        change->setObjectName("changeFont");
        m_fontWords = new QLabel(FontWords(m_font));
        m_fontWords->setObjectName("fontWords");
        body()->addWidget(Row({change, m_fontWords}));
        connect(change, &QPushButton::clicked, this, [this] { chooseFont(); });

        m_transposable = YesNoGroup(" &Transposable ", "transposable", "No change", true);
        m_immobile = YesNoGroup(" &Immobile ", "immobile", "No change", true);
        m_boxed = YesNoGroup(" &Boxed ", "boxed", "No change", true);
        m_global = YesNoGroup(" &Global ", "global", "No change", true);
        m_transposable->setValue(a.transposable);
        m_immobile->setValue(a.immobile);
        m_boxed->setValue(a.boxed);
        m_global->setValue(a.global);
        body()->addWidget(Row({m_transposable, m_immobile, m_boxed, m_global}));
        m_alter = new QCheckBox("Alter font on &exit");
        m_alter->setObjectName("alterFont");
        m_alter->setChecked(a.alterFontOnExit);
        body()->addWidget(m_alter);
    }
    void store(editcore::TextAttributes& a) const {
        if (m_text) a.text = FromQString(m_text->text());
        a.font = m_font;
        a.fontChanged = m_fontChanged;
        a.transposable = m_transposable->value();
        a.immobile = m_immobile->value();
        a.boxed = m_boxed->value();
        a.global = m_global->value();
        a.alterFontOnExit = m_alter->isChecked();
    }

private:
    void chooseFont() {
        // The dialog starts from the chosen font, or from this dialog's own font when there is
        // none.
        QFontDialog d(m_font ? ToQFont(*m_font) : font(), this);
        d.setObjectName("fontDialog");
        // A cancelled font dialog changes nothing, including the changed flag.
        if (d.exec() != QDialog::Accepted) return;
        m_font = FromQFont(d.selectedFont());
        m_fontChanged = true;
        m_fontWords->setText(FontWords(m_font));
    }

    QLineEdit* m_text = nullptr;
    QLabel* m_fontWords;
    // Empty when `a` had no font and none has been chosen yet.
    std::optional<editcore::FontChoice> m_font;
    bool m_fontChanged;
    ChoiceGroup *m_transposable, *m_immobile, *m_boxed, *m_global;
    QCheckBox* m_alter;
};

class HairpinDialog : public AttributeDialog {
public:
    HairpinDialog(QWidget* parent, const editcore::HairpinAttributes& a)
        : AttributeDialog(parent, "Hairpin Attributes", "HairpinAttributes") {
        m_thickness = ThicknessGroup(" Line thickness ", "thickness", false, "No change");
        m_thickness->setValue(a.thickness);
        body()->addWidget(m_thickness);
    }
    void store(editcore::HairpinAttributes& a) const { a.thickness = m_thickness->value(); }

private:
    ChoiceGroup* m_thickness;
};

} // namespace

// Each of these entries passes `a` and the window to RunAttributeDialog with the dialog type for
// its kind, and answers that call's result.
bool QtEditorDialogs::clef(editcore::ClefAttributes& a) {
    return RunAttributeDialog<ClefDialog>(m_parent, a);
}
bool QtEditorDialogs::keySignature(editcore::KeysigAttributes& a) {
    return RunAttributeDialog<KeysigDialog>(m_parent, a);
}
bool QtEditorDialogs::timeSignature(editcore::TimesigAttributes& a) {
    return RunAttributeDialog<TimesigDialog>(m_parent, a);
}
bool QtEditorDialogs::accidental(editcore::AccidentalAttributes& a) {
    return RunAttributeDialog<AccidentalDialog>(m_parent, a);
}
bool QtEditorDialogs::curve(editcore::CurveAttributes& a) {
    return RunAttributeDialog<CurveDialog>(m_parent, a);
}
bool QtEditorDialogs::arpeggiando(editcore::ArpeggiandoAttributes& a) {
    return RunAttributeDialog<ArpeggiandoDialog>(m_parent, a);
}
bool QtEditorDialogs::text(editcore::TextAttributes& a) {
    return RunAttributeDialog<TextDialog>(m_parent, a);
}
bool QtEditorDialogs::hairpin(editcore::HairpinAttributes& a) {
    return RunAttributeDialog<HairpinDialog>(m_parent, a);
}

// Builds a menu from the items, each action carrying its item's id as data, and shows it at the
// mouse pointer; answers the chosen id, or nothing when the menu closes without a choice.
std::optional<int> QtEditorDialogs::popup(const std::vector<editcore::MenuItem>& items) {
    QMenu menu(m_parent);
    for (const editcore::MenuItem& item : items) {
        if (item.separatorBefore) menu.addSeparator();
        QAction* a = menu.addAction(QString::fromStdString(item.caption));
        a->setData(item.id);
        a->setEnabled(item.enabled);
        // Only checked items are made checkable, so the other items show no check mark.
        if (item.checked) {
            a->setCheckable(true);
            a->setChecked(true);
        }
        if (!item.hint.empty()) a->setToolTip(QString::fromStdString(item.hint));
    }
    QAction* chosen = menu.exec(QCursor::pos());
    if (!chosen) return std::nullopt;
    return chosen->data().toInt();
}

} // namespace nv::edit
