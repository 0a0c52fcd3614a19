// "Note Attributes": the pages of a note's (or several notes', or a rest's) attributes.
#include <QCheckBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "edit/attribute_dialogs.h"
#include "edit/choice_widgets.h"
#include "edit/qt_editor_dialogs.h"
#include "model/object.h"

namespace nv::edit {

namespace {

// The first head shape that may be drawn white whatever the note's length ("&Circle").
constexpr int kFirstColouredHead = 6;

// Adds a tab holding one widget. The stretch below the widget keeps it at the top of the page; the
// new page is returned.
QWidget* Page(QTabWidget* tabs, const QString& caption, const QString& name, QWidget* content) {
    auto* page = new QWidget;
    page->setObjectName(name);
    auto* l = new QVBoxLayout(page);
    l->addWidget(content);
    l->addStretch(1);
    tabs->addTab(page, caption);
    return page;
}

QString NumberText(int v) {
    // Both "No change" and 0 are shown as an empty field.
    return v == editcore::kNoChange || v == 0 ? QString() : QString::number(v);
}

// Choices for the number of tremolo beams, 1 to 4, shared by both tremolo kinds.
std::vector<Choice> BeamCounts() {
    return {{1, "1"}, {2, "2"}, {3, "3"}, {4, "4"}};
}

class NoteDialog : public AttributeDialog {
public:
    NoteDialog(QWidget* parent, const editcore::NoteAttributes& a, bool american)
        : AttributeDialog(parent, "Note Attributes", "NoteAttributes"), m_given(a) {
        m_pages = new QTabWidget;
        m_pages->setObjectName("pages");
        body()->addWidget(m_pages);
        standardPage(a, american);
        otherPages(a);
        // Done after every page has been built, because it disables widgets and tabs that must
        // already exist.
        if (a.rest) restsOnly();
    }

    // Writes each page's fields into the attributes; the duration modification and the tremolos
    // are converted by their own helpers.
    void store(editcore::NoteAttributes& a) const {
        a.duration = m_duration->value();
        a.stem = m_stem->value();
        a.dots = m_dots->value();
        a.tie = m_tie->value();
        a.slur = m_slur->value();
        a.size = m_size->value();
        storeDurMod(a);
        a.beams = m_beams->value();
        a.flatBeam = m_flatBeam->value();
        a.singleBeam = m_singleBeam->value();
        a.emphasis = m_emphasis->value();
        a.staccato = m_staccato->value();
        a.lengthIncr = SpinValue(m_lengthIncr);
        a.noShorten = FlagValue(m_noShorten);
        a.head = m_head->value();
        // The colour belongs to the heads that offer it; otherwise it is left as it was.
        a.headColour = m_headColour->isEnabled() ? m_headColour->value() : m_given.headColour;
        // The kind and count groups are folded back into one number each; see tremolo().
        a.singleTremolo = tremolo(m_single, m_singleCount, m_given.singleTremolo);
        a.beamTremolo = tremolo(m_beam, m_beamCount, m_given.beamTremolo);
    }

private:
    void standardPage(const editcore::NoteAttributes& a, bool american) {
        std::vector<Choice> durations;
        for (int d = 0; d <= 7; ++d)
            durations.push_back({d, ToQString(std::string(DurationName(d, american)))});
        m_duration = new ChoiceGroup(" Duration ", "duration", durations,
                                     ToQString(std::string(DurationName(8, american))));
        m_stem = new ChoiceGroup(" Ste&m ", "stem", {{0, "Up"}, {1, "Down"}, {2, "None"}}, "No change");
        m_dots = new ChoiceGroup(" Dots ", "dots", {{0, "0"}, {1, "1"}, {2, "2"}, {3, "3"}}, "No change", 2);
        // Tie and slur share the same three choices.
        std::vector<Choice> links = {{0, "No tie"}, {1, "Overhand"}, {2, "Underhand"}};
        m_tie = new ChoiceGroup(" Tie to pre&vious ", "tie", links, "No change");
        m_slur = new ChoiceGroup(" Sl&ur to previous ", "slur", links, "No change");
        m_size = new ChoiceGroup(" Si&ze ", "size", {{0, "Normal"}, {1, "Small"}, {2, "Acciaccatura"}},
                                 "No change");
        m_duration->setValue(a.duration);
        m_stem->setValue(a.stem);
        m_dots->setValue(a.dots);
        m_tie->setValue(a.tie);
        m_slur->setValue(a.slur);
        m_size->setValue(a.size);

        m_durMod = new QGroupBox(" Modify note duration ");
        m_durMod->setObjectName("durMod");
        auto* row = new QHBoxLayout(m_durMod);
        m_num = new QLineEdit(NumberText(a.durModNum));
        m_den = new QLineEdit(NumberText(a.durModDen));
        m_num->setObjectName("durModNum");
        m_den->setObjectName("durModDen");
        for (QLineEdit* e : {m_num, m_den}) {
            // Any whole number may be typed; one out of 1..63 is refused with its message.
            e->setValidator(new QIntValidator(0, 999, e));
            e->setMaximumWidth(40);
            e->setToolTip("n notes in the time of m; both empty: no change");
        }
        auto* triplet = new QPushButton("&3");
        triplet->setObjectName("triplet");
        triplet->setToolTip("Triplet: 3 in the time of 2");
        triplet->setMaximumWidth(36);
        connect(triplet, &QPushButton::clicked, this, [this] {
            m_num->setText("3");
            m_den->setText("2");
        });
        row->addWidget(m_num);
        row->addWidget(new QLabel(":"));
        row->addWidget(m_den);
        row->addWidget(triplet);
        // The starting texts are kept so storeDurMod() can tell whether the user edited either
        // field.
        m_numGiven = m_num->text();
        m_denGiven = m_den->text();

        Page(
            m_pages, "&Standard", "standard",
            Row({m_duration, Column({m_stem, m_dots}), Column({m_tie, m_slur}), Column({m_size, m_durMod})}));
    }

    void otherPages(const editcore::NoteAttributes& a) {
        m_beams = new ChoiceGroup(" Beams ", "beams", {{0, "Not beame&d"}, {1, "Beam bac&k/together"}},
                                  "No change");
        m_flatBeam = new ChoiceGroup(" Angle of beam ", "flatBeam",
                                     {{0, "Allo&w angled"}, {1, "&Force Flat"}}, "No change");
        m_singleBeam = YesNoGroup(" &Principal beam only ", "singleBeam", "No change", false);
        m_beams->setValue(a.beams);
        m_flatBeam->setValue(a.flatBeam);
        m_singleBeam->setValue(a.singleBeam);
        Page(m_pages, "&Beams", "beams", Row({m_beams, m_flatBeam, m_singleBeam}));

        m_emphasis = new ChoiceGroup(" Note Acc&ent ", "emphasis",
                                     {{0, "None"},
                                      {1, "Tenuto"},
                                      {2, ">"},
                                      {3, "Marcato"},
                                      {4, "Tenuto at tail"},
                                      {5, "> at tail"},
                                      {6, "Marcato at tail"}},
                                     "No change");
        m_staccato = new ChoiceGroup(
            " Sta&ccato ", "staccato",
            {{0, "None"}, {1, "Dot (head)"}, {2, "' (head)"}, {3, "Dot (tail)"}, {4, "' (tail)"}},
            "No change");
        m_emphasis->setValue(a.emphasis);
        m_staccato->setValue(a.staccato);
        Page(m_pages, "&Accents", "accents", Row({m_emphasis, m_staccato}));

        // The increment runs from -20 to 40; "No change" is handled by NoChangeSpin.
        m_lengthIncr = NoChangeSpin("lengthIncr", -20, 40, a.lengthIncr);
        auto* label = new QLabel("Stem length &increment");
        label->setBuddy(m_lengthIncr);
        m_noShorten = FlagBox("&No automatic shortening", "noShorten", a.noShorten);
        Page(m_pages, "Stem &Length", "stemLength", Column({Row({label, m_lengthIncr}), m_noShorten}));

        m_head = new ChoiceGroup(" Shape ", "head",
                                 {{0, "Normal"},
                                  {1, "X"},
                                  {2, "Diamond"},
                                  {3, "White"},
                                  {4, "No head"},
                                  {5, "Slash"},
                                  {6, "&Circle"},
                                  {7, "Square"},
                                  {8, "X in Circle"},
                                  {9, "Triangle"},
                                  {10, "Upside down triangle"}},
                                 "No change", 2, true);
        m_headColour = new ChoiceGroup("H&ead colour ", "headColour",
                                       {{0, "By note length"}, {1, "Always white"}}, "No change");
        // Head values 0 to 10 follow the order of the list above; values from 6 (Circle) up allow
        // a colour choice.
        m_head->setValue(a.head);
        m_headColour->setValue(a.headColour);
        // The colour group's enabled state is checked again on every shape change, and once below
        // for the starting shape.
        m_head->onChange([this](int) { followHead(); });
        followHead();
        Page(m_pages, "&Head shape", "headShape", Row({m_head, m_headColour}));

        m_single =
            new ChoiceGroup(" T&remulo ", "singleTremolo", {{0, "No"}, {1, "Single Note"}}, "No change");
        m_singleCount = new ChoiceGroup(" Number o&f beams ", "singleCount", BeamCounts(), QString(), 4);
        m_beam = new ChoiceGroup(" Tremulo ", "beamTremolo", {{0, "&No"}, {1, "B&eam tremulo"}}, "No change");
        m_beamCount = new ChoiceGroup(" Number of beams ", "beamCount", BeamCounts(), QString(), 4);
        // One stored number becomes a kind and a count; see showTremolo().
        showTremolo(a.singleTremolo, m_single, m_singleCount);
        showTremolo(a.beamTremolo, m_beam, m_beamCount);
        // A note has one kind of tremolo at most: choosing one clears the other.
        m_single->onChange([this](int v) {
            // The other kind is cleared only when both would be "yes"; choosing "No" leaves the
            // other kind alone.
            if (v == 1 && m_beam->value() == 1) m_beam->setValue(0);
            followTremolos();
        });
        m_beam->onChange([this](int v) {
            if (v == 1 && m_single->value() == 1) m_single->setValue(0);
            followTremolos();
        });
        followTremolos();
        Page(m_pages, "&Tremolos", "tremolos",
             Column({Row({m_single, m_singleCount}), Row({m_beam, m_beamCount})}));
    }

    // A rest has a duration, dots, a size and a duration modification, and nothing else.
    void restsOnly() {
        // The Standard page stays, but stem, tie and slur are disabled on it.
        for (QWidget* w : std::initializer_list<QWidget*>{m_stem, m_tie, m_slur}) w->setEnabled(false);
        // Tab 0 is the Standard page; every tab after it is disabled for a rest.
        for (int i = 1; i < m_pages->count(); ++i) m_pages->setTabEnabled(i, false);
    }

    void followHead() {
        int head = m_head->value();
        // "No change" is excluded here before the numeric test. For example, Circle (6) enables
        // the colour choice and White (3) disables it.
        m_headColour->setEnabled(head != editcore::kNoChange && head >= kFirstColouredHead);
    }

    static void showTremolo(int value, ChoiceGroup* kind, ChoiceGroup* count) {
        // "No change" and 0 set the kind directly and show a count of 1. Any other value means
        // "yes" with that many beams: 3 becomes kind 1 with count 3.
        if (value == editcore::kNoChange || value == 0) {
            kind->setValue(value);
            count->setValue(1);
        } else {
            kind->setValue(1);
            count->setValue(value);
        }
    }

    void followTremolos() {
        m_singleCount->setEnabled(m_single->value() == 1);
        m_beamCount->setEnabled(m_beam->value() == 1);
    }

    // Reverses showTremolo(). "No change" stays "No change", "No" gives 0, and "yes" gives the
    // count, or 1 when the count is "No change". A kind with any other value returns the given one
    // unchanged.
    static int tremolo(const ChoiceGroup* kind, const ChoiceGroup* count, int given) {
        int k = kind->value();
        if (k == editcore::kNoChange) return editcore::kNoChange;
        if (k == 0) return 0;
        if (k == 1) return count->value() == editcore::kNoChange ? 1 : count->value();
        return given;
    }

    void storeDurMod(editcore::NoteAttributes& a) const {
        QString n = m_num->text().trimmed(), m = m_den->text().trimmed();
        // Untouched fields give back the exact given numbers. Without this, a given 0, which is
        // shown empty, would be stored as "No change".
        if (n == m_numGiven && m == m_denGiven) {
            a.durModNum = m_given.durModNum;
            a.durModDen = m_given.durModDen;
        } else if (n.isEmpty() && m.isEmpty()) {
            // Clearing both fields is how the user asks for no change.
            a.durModNum = a.durModDen = editcore::kNoChange;
        } else {
            // A half-filled pair reaches the controller as a zero, which it refuses.
            a.durModNum = n.toInt();
            a.durModDen = m.toInt();
        }
    }

    // The attributes the dialog opened with, never modified.
    editcore::NoteAttributes m_given;
    QTabWidget* m_pages;
    ChoiceGroup *m_duration, *m_stem, *m_dots, *m_tie, *m_slur, *m_size;
    QGroupBox* m_durMod;
    QLineEdit *m_num, *m_den;
    // The field texts as first shown, compared against in storeDurMod().
    QString m_numGiven, m_denGiven;
    ChoiceGroup *m_beams, *m_flatBeam, *m_singleBeam, *m_emphasis, *m_staccato, *m_head, *m_headColour;
    QSpinBox* m_lengthIncr;
    QCheckBox* m_noShorten;
    ChoiceGroup *m_single, *m_singleCount, *m_beam, *m_beamCount;
};

} // namespace

// Shows the dialog modally. The attributes are written only when the user accepts; on cancel they
// are left as they were and false is returned.
bool QtEditorDialogs::note(editcore::NoteAttributes& a) {
    NoteDialog d(m_parent, a, m_americanTerms);
    if (d.exec() != QDialog::Accepted) return false;
    d.store(a);
    return true;
}

} // namespace nv::edit
