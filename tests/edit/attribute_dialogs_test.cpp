// The attribute dialogs of the score window, answered by code the way a user would: what they
// show for the values given, what OK and Cancel give back, and how their groups follow each other.
// With NV_DIALOG_SHOTS set to a folder, every dialog (and every page of one with pages) is saved
// there as a picture before it is answered.
#include <functional>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>

#include "edit/qt_editor_dialogs.h"
#include "modal.h"

namespace nv::edit {
namespace {

// The fields of each kind of attributes, for comparing and printing.
auto Fields(const editcore::ClefAttributes& a) {
    // Each overload puts one kind of attributes into a tuple, so that EXPECT_EQ compares every
    // field at once and prints them all on a mismatch.
    return std::tuple(a.type, a.size, a.octave);
}
auto Fields(const editcore::KeysigAttributes& a) {
    return std::tuple(a.sharps, a.number, a.naturals);
}
auto Fields(const editcore::TimesigAttributes& a) {
    return std::tuple(a.kind, a.upper, a.lower);
}
auto Fields(const editcore::NoteAttributes& a) {
    return std::tuple(a.rest, a.duration, a.stem, a.dots, a.tie, a.slur, a.size, a.durModNum, a.durModDen,
                      a.beams, a.flatBeam, a.singleBeam, a.emphasis, a.staccato, a.lengthIncr, a.noShorten,
                      a.head, a.headColour, a.singleTremolo, a.beamTremolo);
}
auto Fields(const editcore::AccidentalAttributes& a) {
    return std::tuple(a.type, a.size, a.courtesy);
}
auto Fields(const editcore::LineAttributes& a) {
    return std::tuple(a.thickness, a.style, a.dash, a.gap, a.allowLegChange, a.legDirection, a.legEnds,
                      a.legLength);
}
auto Fields(const editcore::CurveAttributes& a) {
    return std::tuple(a.thickness, a.dotted, a.editorial);
}
auto Fields(const editcore::ArpeggiandoAttributes& a) {
    return std::tuple(a.bends, a.upArrow, a.downArrow);
}
auto Fields(const editcore::TextAttributes& a) {
    // The optional font is flattened into a plain tuple; when it is absent the tuple stays
    // default-built, and has_value records the absence, so two texts without a font compare equal.
    std::tuple<std::string, int, bool, bool, bool> font;
    if (a.font)
        font = std::make_tuple(a.font->face, a.font->size, a.font->bold, a.font->italic, a.font->underline);
    return std::tuple(a.text, a.textEditable, a.font.has_value(), font, a.fontChanged, a.transposable,
                      a.immobile, a.boxed, a.global, a.alterFontOnExit);
}
auto Fields(const editcore::HairpinAttributes& a) {
    return std::tuple(a.thickness);
}

using test::ModalWatch;
// N is the value that stands for "No change": as the cases below show, a field holding it opens
// with its group's "No change" button checked, and choosing that button writes it back.
constexpr int N = editcore::kNoChange;

// Finds a radio button by its group's object name and its exact caption, including the &
// accelerator marker. When either is missing, it records a non-fatal failure and returns null, so
// a case keeps running and reports every problem.
QRadioButton* Radio(QWidget* d, const char* group, const QString& caption) {
    auto* g = d->findChild<QGroupBox*>(group);
    if (!g) {
        ADD_FAILURE() << "no group " << group;
        return nullptr;
    }
    for (QRadioButton* b : g->findChildren<QRadioButton*>())
        if (b->text() == caption) return b;
    ADD_FAILURE() << "no button " << caption.toStdString() << " in " << group;
    return nullptr;
}

// The caption of the checked button of a group, or "" when none is checked.
QString Checked(QWidget* d, const char* group) {
    // "(no group)" keeps a missing group apart from a group with nothing checked.
    auto* g = d->findChild<QGroupBox*>(group);
    if (!g) return "(no group)";
    for (QRadioButton* b : g->findChildren<QRadioButton*>())
        if (b->isChecked()) return b->text();
    return "";
}

void Click(QWidget* d, const char* group, const QString& caption) {
    if (QRadioButton* b = Radio(d, group, caption)) {
        // A disabled button ignores click(), so without this check a click on one would pass
        // silently.
        EXPECT_TRUE(b->isEnabled()) << caption.toStdString();
        b->click();
    }
}

// Only a button box that is a direct child of the dialog is taken, not one inside a nested widget.
QAbstractButton* DialogButton(QDialog* d, QDialogButtonBox::StandardButton which) {
    return d->findChild<QDialogButtonBox*>(QString(), Qt::FindDirectChildrenOnly)->button(which);
}

void Shot(QDialog* d, const QString& suffix = QString()) {
    // Pictures are taken only when the variable names a folder; each file is named after the
    // dialog's object name plus the suffix.
    QString dir = qEnvironmentVariable("NV_DIALOG_SHOTS");
    if (dir.isEmpty()) return;
    QString base = dir + "/" + d->objectName() + suffix;
    // For a dialog with pages, each page is shown and saved in turn; the page that was current is
    // then restored, so the test goes on with the dialog as it was.
    if (auto* pages = d->findChild<QTabWidget*>()) {
        int was = pages->currentIndex();
        for (int i = 0; i < pages->count(); ++i) {
            pages->setCurrentIndex(i);
            d->grab().save(base + "-page" + QString::number(i) + ".png");
        }
        pages->setCurrentIndex(was);
        return;
    }
    d->grab().save(base + ".png");
}

// Opens a dialog through `open` while `act` plays the user's part on it; answers what `open` did.
bool Answer(const std::function<bool()>& open, const std::function<void(QDialog*)>& act) {
    // The watch is made before open() is called, so it is already in place when the dialog's modal
    // loop starts. Expecting fired() to be true makes a dialog that never opened fail the test
    // rather than pass untouched.
    auto watch = ModalWatch::on<QDialog>(act);
    bool ok = open();
    EXPECT_TRUE(watch->fired());
    return ok;
}

using Pick = std::pair<const char*, QString>; // a group and a caption in it

// One scripted use of a dialog: given opens it, shown is checked first, then clicks and the
// optional also run before OK, and expected is compared with the values OK writes back.
template <typename A> struct DialogCase {
    const char* what;
    A given;
    std::vector<Pick> shown;  // the buttons checked when it opens
    std::vector<Pick> clicks; // what the user clicks before OK
    std::function<void(QDialog*)> also;
    A expected;
};

// Each case opens the dialog with its values, checks what is shown, clicks and presses OK.
template <typename A>
void RunCases(bool (QtEditorDialogs::*open)(A&), const std::vector<DialogCase<A>>& cases) {
    // One dialogs object with no parent serves every case; n numbers the pictures so that each
    // case's picture gets its own name.
    QtEditorDialogs dialogs(nullptr);
    int n = 0;
    for (const DialogCase<A>& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy, so the case's given values stay as they were while the dialog writes into a.
        A a = c.given;
        bool ok = Answer([&] { return (dialogs.*open)(a); },
                         [&](QDialog* d) {
                             for (const Pick& p : c.shown)
                                 EXPECT_EQ(Checked(d, p.first), p.second) << p.first;
                             // Clicks come after the check of what is shown, and the picture comes
                             // after clicks and also, so the picture shows the dialog as the user
                             // left it.
                             for (const Pick& p : c.clicks) Click(d, p.first, p.second);
                             if (c.also) c.also(d);
                             Shot(d, "-" + QString::number(n));
                             DialogButton(d, QDialogButtonBox::Ok)->click();
                         });
        ++n;
        EXPECT_TRUE(ok);
        EXPECT_EQ(Fields(a), Fields(c.expected));
    }
}

TEST(AttributeDialogs, ClefAccidentalCurveHairpinArpeggiando) {
    // Bass opens checked for type 1, and Tenor writes 3. In the second case, choosing "No change"
    // for size turns the given 1 back into N, while octave Down writes 1.
    RunCases<editcore::ClefAttributes>(
        &QtEditorDialogs::clef, {{"one clef",
                                  {1, 0, 2},
                                  {{"type", "&Bass"}, {"size", "&Normal"}, {"octave", "&Up"}},
                                  {{"type", "Teno&r"}},
                                  {},
                                  {3, 0, 2}},
                                 {"several clefs",
                                  {N, 1, N},
                                  {{"type", "No c&hange"}, {"size", "&Small"}, {"octave", "No chan&ge"}},
                                  {{"octave", "&Down"}, {"size", "N&o change"}},
                                  {},
                                  {N, N, 1}}});
    // Flat opens for -1; Double Sharp writes 2 and courtesy No writes 0. In the last case, the
    // double flat shown for -2 becomes Natural, 0, with size 1 kept.
    RunCases<editcore::AccidentalAttributes>(
        &QtEditorDialogs::accidental,
        {{"one flat",
          {-1, 0, 1},
          {{"type", "&Flat"}, {"size", "N&ormal"}, {"courtesy", "&Yes"}},
          {{"type", "Do&uble Sharp"}, {"courtesy", "&No"}},
          {},
          {2, 0, 0}},
         {"several", {N, N, N}, {{"type", "No c&hange"}}, {{"size", "&Small"}}, {}, {N, 1, N}},
         {"double flat", {-2, 1, 0}, {{"type", "&Double Flat"}}, {{"type", "Nat&ural"}}, {}, {0, 1, 0}}});
    // Thickness 4 and editorial Yes write 4 and 1 while dotted stays 1. With several curves, only
    // dotted changes (to 0), and editorial 1 is kept.
    RunCases<editcore::CurveAttributes>(&QtEditorDialogs::curve,
                                        {{"one curve",
                                          {0, 1, 0},
                                          {{"thickness", "&Thinnest"}, {"dotted", "Yes"}},
                                          {{"thickness", "&4"}, {"editorial", "Yes"}},
                                          {},
                                          {4, 1, 1}},
                                         {"several",
                                          {N, N, 1},
                                          {{"thickness", "No c&hange"}, {"editorial", "Yes"}},
                                          {{"dotted", "No"}},
                                          {},
                                          {N, 0, 1}}});
    // The hairpin's thickness captions carry no accelerator; choosing 5 from "No change" writes 5.
    RunCases<editcore::HairpinAttributes>(
        &QtEditorDialogs::hairpin,
        {{"one", {3}, {{"thickness", "3"}}, {{"thickness", "Thinnest"}}, {}, {0}},
         {"several", {N}, {{"thickness", "No change"}}, {{"thickness", "5"}}, {}, {5}}});
    RunCases<editcore::ArpeggiandoAttributes>(
        &QtEditorDialogs::arpeggiando,
        {{"one",
          {4, 1, 0},
          {{"upArrow", "Yes"}, {"downArrow", "No"}},
          {{"downArrow", "Yes"}},
          [](QDialog* d) {
              // The bends count is a spin box rather than a group; it opens at the given 4, and 12
              // is written back.
              auto* bends = d->findChild<QSpinBox*>("bends");
              EXPECT_EQ(bends->value(), 4);
              bends->setValue(12);
          },
          {12, 1, 1}},
         {"several",
          {N, N, N},
          {{"upArrow", "No c&hange"}},
          {},
          [](QDialog* d) { EXPECT_EQ(d->findChild<QSpinBox*>("bends")->text(), "No change"); },
          {N, N, N}}});
}

// Flats open for sharps false with number 3; switching to Sharps, 5 and the naturals box writes
// {true, 5, true}. The untouched case writes back what it was given.
TEST(AttributeDialogs, KeySignature) {
    RunCases<editcore::KeysigAttributes>(
        &QtEditorDialogs::keySignature,
        {{"three flats to five sharps with naturals",
          {false, 3, false},
          {{"type", "&Flats"}, {"number", "3"}},
          {{"type", "&Sharps"}, {"number", "5"}},
          [](QDialog* d) { d->findChild<QCheckBox*>("naturals")->setChecked(true); },
          {true, 5, true}},
         {"untouched", {true, 7, true}, {{"type", "&Sharps"}, {"number", "7"}}, {}, {}, {true, 7, true}}});
}

void SetLower(QDialog* d, const QString& text) {
    d->findChild<QComboBox*>("lower")->setCurrentText(text);
}
void SetUpper(QDialog* d, int n) {
    d->findChild<QSpinBox*>("upper")->setValue(n);
}

TEST(AttributeDialogs, TimeSignatureQuickSetAndNumbers) {
    // Kind 1 opens with the "c" sign checked. Each quick setting writes kind 0 along with its
    // numbers, so picking one also replaces the c sign.
    editcore::TimesigAttributes common{1, 4, "4"};
    RunCases<editcore::TimesigAttributes>(
        &QtEditorDialogs::timeSignature,
        {{"2/4", common, {{"type", "c"}}, {{"quickSet", "&2/4"}}, {}, {0, 2, "4"}},
         {"3/4", common, {}, {{"quickSet", "&3/4"}}, {}, {0, 3, "4"}},
         {"4/4", {0, 7, "16"}, {{"quickSet", "Oth&er"}}, {{"quickSet", "&4/4"}}, {}, {0, 4, "4"}},
         {"3/8", common, {}, {{"quickSet", "3/&8"}}, {}, {0, 3, "8"}},
         {"6/8", common, {}, {{"quickSet", "&6/8"}}, {}, {0, 6, "8"}},
         {"typed numbers show their quick setting",
          {0, 5, "4"},
          {{"type", "Normal numbered"}},
          {},
          [](QDialog* d) {
              // Typing 6 over 8 checks the 6/8 quick setting by itself, a lower number of X moves
              // it to Other, and 999 is the spin box's maximum.
              SetUpper(d, 6);
              SetLower(d, "8");
              EXPECT_EQ(Checked(d, "quickSet"), "&6/8");
              SetLower(d, "X");
              EXPECT_EQ(Checked(d, "quickSet"), "Oth&er");
              SetUpper(d, 999);
          },
          {0, 999, "X"}},
         {"other keeps the numbers",
          {0, 12, "8"},
          {{"quickSet", "Oth&er"}},
          {{"quickSet", "Oth&er"}},
          {},
          {0, 12, "8"}},
         {"single number offers the upper number only",
          {0, 4, "4"},
          {},
          {{"type", "Single number"}},
          [](QDialog* d) {
              // Single number writes kind 3 and leaves the lower number as given ("4"), since its
              // box is disabled.
              EXPECT_TRUE(d->findChild<QSpinBox*>("upper")->isEnabled());
              EXPECT_FALSE(d->findChild<QComboBox*>("lower")->isEnabled());
              SetUpper(d, 5);
          },
          {3, 5, "4"}},
         {"cut c offers no numbers",
          {0, 3, "4"},
          {},
          {},
          [](QDialog* d) {
              // Both signs read "c"; the cut one is the second.
              auto* g = d->findChild<QGroupBox*>("type");
              // Both signs share the caption "c", so the buttons are collected and the second one
              // (the cut sign) is clicked; it writes kind 2.
              std::vector<QRadioButton*> cs;
              for (QRadioButton* b : g->findChildren<QRadioButton*>())
                  if (b->text() == "c") cs.push_back(b);
              ASSERT_EQ(cs.size(), 2u);
              cs[1]->click();
              EXPECT_FALSE(d->findChild<QSpinBox*>("upper")->isEnabled());
              EXPECT_FALSE(d->findChild<QComboBox*>("lower")->isEnabled());
          },
          {2, 3, "4"}}});
    // The lower numbers offered, in their order, and the upper number's range.
    QtEditorDialogs dialogs(nullptr);
    // Default-built attributes open with an upper number of 4.
    editcore::TimesigAttributes a;
    Answer([&] { return dialogs.timeSignature(a); },
           [](QDialog* d) {
               auto* lower = d->findChild<QComboBox*>("lower");
               QStringList items;
               for (int i = 0; i < lower->count(); ++i) items << lower->itemText(i);
               // The lower numbers are the powers of two from 1 to 64 and then X; the box is
               // editable, so other text can be typed too.
               EXPECT_EQ(items.join(','), "1,2,4,8,16,32,64,X");
               EXPECT_TRUE(lower->isEditable());
               auto* upper = d->findChild<QSpinBox*>("upper");
               EXPECT_EQ(upper->value(), 4);
               EXPECT_EQ(upper->minimum(), 1);
               EXPECT_EQ(upper->maximum(), 999);
               d->reject();
           });
}

// One note with a definite value in every field, so that each group opens with a real choice
// checked rather than "No change".
editcore::NoteAttributes Crotchet() {
    editcore::NoteAttributes a;
    a.duration = 3;
    a.stem = 0;
    a.dots = 1;
    a.tie = 0;
    a.slur = 2;
    a.size = 0;
    a.durModNum = 0;
    a.durModDen = 0;
    a.flatBeam = 0;
    a.singleBeam = 0;
    a.emphasis = 2;
    a.staccato = 1;
    a.lengthIncr = 0;
    a.noShorten = 0;
    a.head = 0;
    a.headColour = 0;
    a.singleTremolo = 2;
    a.beamTremolo = 0;
    return a;
}

// Copies the base, applies the change and returns the copy, so each expected value can be written
// as a base plus its differences.
template <typename F> editcore::NoteAttributes With(editcore::NoteAttributes a, F change) {
    change(a);
    return a;
}

TEST(AttributeDialogs, NoteShowsAndWritesItsPages) {
    editcore::NoteAttributes several;
    RunCases<editcore::NoteAttributes>(
        &QtEditorDialogs::note,
        {{"one note",
          Crotchet(),
          {{"duration", "Crotchet"},
           {"stem", "Up"},
           {"dots", "1"},
           {"tie", "No tie"},
           {"slur", "Underhand"},
           {"size", "Normal"},
           {"emphasis", ">"},
           {"staccato", "Dot (head)"},
           {"head", "Normal"},
           {"singleTremolo", "Single Note"},
           {"singleCount", "2"},
           {"beamTremolo", "&No"}},
          {{"duration", "Quaver"},
           {"emphasis", "Marcato at tail"},
           {"head", "&Circle"},
           {"headColour", "Always white"},
           {"beamTremolo", "B&eam tremulo"},
           {"beamCount", "3"},
           {"flatBeam", "&Force Flat"},
           {"beams", "Beam bac&k/together"}},
          [](QDialog* d) {
              // A beam tremolo replaces the single-note one.
              EXPECT_EQ(Checked(d, "singleTremolo"), "No");
              // Choosing a beam tremolo unchecks the single-note tremolo and disables its count,
              // which is why the expected singleTremolo is 0.
              EXPECT_FALSE(d->findChild<QGroupBox*>("singleCount")->isEnabled());
              d->findChild<QSpinBox*>("lengthIncr")->setValue(-3);
              d->findChild<QCheckBox*>("noShorten")->setChecked(true);
          },
          With(Crotchet(),
               [](editcore::NoteAttributes& a) {
                   // Quaver writes 4, Marcato at tail 6, Circle head 6, Always white 1, beam
                   // tremolo count 3, Force Flat 1, and Beam back/together 1.
                   a.duration = 4;
                   a.emphasis = 6;
                   a.head = 6;
                   a.headColour = 1;
                   a.singleTremolo = 0;
                   a.beamTremolo = 3;
                   a.flatBeam = 1;
                   a.beams = 1;
                   a.lengthIncr = -3;
                   a.noShorten = 1;
               })},
         {"several notes: only what is chosen",
          several,
          {{"duration", "No change"},
           {"stem", "No change"},
           {"dots", "No change"},
           {"emphasis", "No change"},
           {"head", "No change"},
           {"singleTremolo", "No change"},
           {"beamTremolo", "No change"}},
          {{"stem", "Down"},
           {"staccato", "' (tail)"},
           {"singleTremolo", "Single Note"},
           {"singleCount", "4"}},
          [](QDialog* d) {
              // With several notes, the length spin box shows "No change", the no-shorten box is
              // partly checked and the modification field is empty.
              EXPECT_EQ(d->findChild<QSpinBox*>("lengthIncr")->text(), "No change");
              EXPECT_EQ(d->findChild<QCheckBox*>("noShorten")->checkState(), Qt::PartiallyChecked);
              EXPECT_TRUE(d->findChild<QLineEdit*>("durModNum")->text().isEmpty());
          },
          With(several,
               [](editcore::NoteAttributes& a) {
                   // Down writes 1, the tail staccato writes 4, and a single-note tremolo with a
                   // count of 4 writes 4, so this field holds the count itself.
                   a.stem = 1;
                   a.staccato = 4;
                   a.singleTremolo = 4;
               })},
         {"the 3 button makes a triplet",
          Crotchet(),
          {},
          {},
          [](QDialog* d) { d->findChild<QPushButton*>("triplet")->click(); },
          With(Crotchet(),
               [](editcore::NoteAttributes& a) {
                   // The 3 button fills in a modification of 3 over 2.
                   a.durModNum = 3;
                   a.durModDen = 2;
               })},
         {"a typed modification goes to the controller as typed",
          Crotchet(),
          {},
          {},
          [](QDialog* d) {
              // 70 over 4 is written exactly as typed; the dialog does not reduce it or check its
              // range.
              d->findChild<QLineEdit*>("durModNum")->setText("70");
              d->findChild<QLineEdit*>("durModDen")->setText("4");
          },
          With(Crotchet(),
               [](editcore::NoteAttributes& a) {
                   a.durModNum = 70;
                   a.durModDen = 4;
               })},
         {"a shown triplet emptied is no change",
          With(Crotchet(),
               [](editcore::NoteAttributes& a) {
                   a.durModNum = 3;
                   a.durModDen = 2;
               }),
          {},
          {},
          [](QDialog* d) {
              // A shown 3 over 2, with both fields cleared, writes N to both, not 0.
              auto* num = d->findChild<QLineEdit*>("durModNum");
              EXPECT_EQ(num->text(), "3");
              num->clear();
              d->findChild<QLineEdit*>("durModDen")->clear();
          },
          With(Crotchet(), [](editcore::NoteAttributes& a) { a.durModNum = a.durModDen = N; })}});
}

TEST(AttributeDialogs, NoteHeadColourOnlyForCircleAndAfter) {
    const char* heads[] = {"Normal",
                           "X",
                           "Diamond",
                           "White",
                           "No head",
                           "Slash",
                           "&Circle",
                           "Square",
                           "X in Circle",
                           "Triangle",
                           "Upside down triangle"};
    QtEditorDialogs dialogs(nullptr);
    // The colour group is enabled on opening only when the given head is 7, and is disabled for 0
    // and for N.
    for (int given : {0, 7, N}) {
        editcore::NoteAttributes a = Crotchet();
        a.head = given;
        a.headColour = 0;
        Answer([&] { return dialogs.note(a); },
               [&](QDialog* d) {
                   auto* colour = d->findChild<QGroupBox*>("headColour");
                   EXPECT_EQ(colour->isEnabled(), given == 7) << given;
                   // The heads array is in head-number order; the colour group is enabled from
                   // index 6 (Circle) onward and disabled for the first six.
                   for (int h = 0; h <= 10; ++h) {
                       Click(d, "head", heads[h]);
                       EXPECT_EQ(colour->isEnabled(), h >= 6) << heads[h];
                   }
                   Click(d, "head", "No change");
                   EXPECT_FALSE(colour->isEnabled());
                   d->reject();
               });
    }
    // A colour chosen for a circle is not written once the head is no longer one.
    editcore::NoteAttributes a = Crotchet();
    // Head 6 is Circle, so the colour group starts enabled.
    a.head = 6;
    Answer([&] { return dialogs.note(a); },
           [](QDialog* d) {
               Click(d, "headColour", "Always white");
               Click(d, "head", "Diamond");
               DialogButton(d, QDialogButtonBox::Ok)->click();
           });
    // Diamond writes head 2, and the colour chosen while the head was a circle is dropped;
    // headColour keeps the given 0.
    EXPECT_EQ(a.head, 2);
    EXPECT_EQ(a.headColour, 0);
}

TEST(AttributeDialogs, NoteForARestOffersOnlyWhatRestsHave) {
    QtEditorDialogs dialogs(nullptr);
    // American terms make the duration captions read "Quarter note" and "Half note" instead of the
    // British names.
    dialogs.setAmericanTerms(true);
    editcore::NoteAttributes a = Crotchet();
    a.rest = true;
    editcore::NoteAttributes before = a;
    Answer([&] { return dialogs.note(a); },
           [](QDialog* d) {
               // For a rest, the groups on the first page that rests use stay enabled, and stem,
               // tie and slur are disabled.
               for (const char* g : {"duration", "dots", "size", "durMod"})
                   EXPECT_TRUE(d->findChild<QGroupBox*>(g)->isEnabled()) << g;
               for (const char* g : {"stem", "tie", "slur"})
                   EXPECT_FALSE(d->findChild<QGroupBox*>(g)->isEnabled()) << g;
               auto* pages = d->findChild<QTabWidget*>("pages");
               ASSERT_EQ(pages->count(), 6);
               QStringList captions;
               for (int i = 0; i < pages->count(); ++i) {
                   captions << pages->tabText(i);
                   // Of the six pages, only the first is enabled for a rest.
                   EXPECT_EQ(pages->isTabEnabled(i), i == 0) << i;
               }
               EXPECT_EQ(captions.join('|'), "&Standard|&Beams|&Accents|Stem &Length|&Head shape|&Tremolos");
               EXPECT_EQ(Checked(d, "duration"), "Quarter note");
               Click(d, "duration", "Half note");
               DialogButton(d, QDialogButtonBox::Ok)->click();
           });
    // Half note writes 2, and nothing else may change.
    before.duration = 2;
    EXPECT_EQ(Fields(a), Fields(before));
}

// Whether the picture has ink in the rectangle.
bool Ink(QDialog* d, QRect r) {
    // Scans the preview picture inside the rectangle, edges included; any pixel with a grey level
    // below 128 counts as ink.
    QImage image = d->findChild<QLabel*>("preview")->pixmap().toImage();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128) return true;
    return false;
}

TEST(AttributeDialogs, LinePresetsAndPicture) {
    // Thickness 4, style 2 (Wiggly), dash 5, gap 7, no leg change, leg direction 1 (Up), no leg
    // ends, leg length 30. Each preset writes its own values, keeps dash 5 and gap 7 (except
    // tuplets, which set gap 20) and sets leg length 15.
    editcore::LineAttributes wiggly{4, 2, 5, 7, false, 1, 0, 30};
    // The line lies across the top of the picture with legs hanging from its ends; these are
    // places under its left end, under its right end and on its middle.
    const QRect leftLeg(15, 30, 10, 10), rightLeg(235, 30, 10, 10), middle(125, 17, 10, 6);
    RunCases<editcore::LineAttributes>(
        &QtEditorDialogs::line, {{"1st time bar",
                                  wiggly,
                                  {{"thickness", "&4"}, {"style", "Wi&ggly"}, {"legDirection", "&Up"}},
                                  {},
                                  [&](QDialog* d) {
                                      // With no leg ends the leg definition group is disabled; the
                                      // first time bar preset turns on leg ends 1 and enables it.
                                      EXPECT_FALSE(d->findChild<QGroupBox*>("legDefinition")->isEnabled());
                                      d->findChild<QPushButton*>("firstTimeBar")->click();
                                      EXPECT_TRUE(d->findChild<QGroupBox*>("legDefinition")->isEnabled());
                                      EXPECT_TRUE(Ink(d, leftLeg));
                                      EXPECT_TRUE(Ink(d, rightLeg));
                                      EXPECT_TRUE(Ink(d, middle));
                                  },
                                  {1, 0, 5, 7, true, 0, 1, 15}},
                                 {"2nd time bar",
                                  wiggly,
                                  {},
                                  {},
                                  [&](QDialog* d) {
                                      d->findChild<QPushButton*>("secondTimeBar")->click();
                                      EXPECT_TRUE(Ink(d, leftLeg));
                                      // The second time bar writes leg ends 2, which leaves no leg
                                      // under the right end.
                                      EXPECT_FALSE(Ink(d, rightLeg));
                                  },
                                  {1, 0, 5, 7, true, 0, 2, 15}},
                                 {"tuplets",
                                  wiggly,
                                  {},
                                  {},
                                  [&](QDialog* d) {
                                      d->findChild<QPushButton*>("tuplets")->click();
                                      EXPECT_TRUE(Ink(d, leftLeg));
                                      EXPECT_TRUE(Ink(d, rightLeg));
                                      // The tuplet preset writes style 3, whose picture leaves the
                                      // middle of the line blank.
                                      EXPECT_FALSE(Ink(d, middle)); // the gap for the number
                                  },
                                  {1, 3, 5, 20, true, 0, 1, 15}},
                                 {"several lines: only what is chosen",
                                  {N, N, N, N, false, N, N, N},
                                  {{"thickness", "N&o change"},
                                   {"style", "No &change"},
                                   {"legDirection", "No ch&ange"},
                                   {"legEnds", "No change"}},
                                  {{"style", "Dash"}},
                                  [](QDialog* d) {
                                      // Choosing Dash writes style 1 and setting the dash to 8
                                      // writes 8, while every other field stays N.
                                      EXPECT_EQ(d->findChild<QSpinBox*>("legLength")->text(), "No change");
                                      d->findChild<QSpinBox*>("dash")->setValue(8);
                                  },
                                  {N, 1, 8, N, false, N, N, N}},
                                 {"a line without legs offers length 10",
                                  {0, 0, 0, 0, false, 0, 0, 0},
                                  {{"legEnds", "&Neither"}},
                                  {},
                                  [&](QDialog* d) {
                                      // Right only writes leg ends 3 and Up writes 1. The leg
                                      // length, given as 0, is written as 10.
                                      EXPECT_FALSE(Ink(d, leftLeg));
                                      d->findChild<QCheckBox*>("allowLegChange")->setChecked(true);
                                      Click(d, "legEnds", "R&ight only");
                                      Click(d, "legDirection", "&Up");
                                  },
                                  {0, 0, 0, 0, true, 1, 3, 10}}});
}

TEST(AttributeDialogs, TextForOneObjectAndForSeveral) {
    editcore::TextAttributes one;
    one.text = "Andante";
    // The face, size, bold, italic and underline of the font, in that order.
    one.font = editcore::FontChoice{"Serif", 12, false, true, false};
    one.transposable = 0;
    one.immobile = 1;
    one.boxed = 0;
    one.global = 0;
    editcore::TextAttributes several;
    several.text = "";
    several.textEditable = false;
    RunCases<editcore::TextAttributes>(
        &QtEditorDialogs::text,
        {{"one text",
          one,
          {{"transposable", "No"}, {"immobile", "Yes"}, {"boxed", "No"}, {"global", "No"}},
          {{"boxed", "Yes"}},
          [](QDialog* d) {
              auto* text = d->findChild<QLineEdit*>("text");
              ASSERT_NE(text, nullptr);
              EXPECT_EQ(text->text(), "Andante");
              // The non-ASCII character checks that the text survives the round trip between
              // QString and std::string.
              text->setText("Allegro \u00e9");
              // The alter-font box comes back as alterFontOnExit.
              d->findChild<QCheckBox*>("alterFont")->setChecked(true);
          },
          [&] {
              editcore::TextAttributes e = one;
              e.text = "Allegro \u00e9";
              e.boxed = 1;
              e.alterFontOnExit = true;
              return e;
          }()},
         {"several texts",
          several,
          {{"transposable", "No change"}, {"global", "No change"}},
          {{"global", "Yes"}},
          [](QDialog* d) {
              // For several texts there is no text field at all, only a label; the attributes can
              // still be changed.
              EXPECT_EQ(d->findChild<QLineEdit*>("text"), nullptr);
              EXPECT_EQ(d->findChild<QLabel*>("several")->text(),
                        "More than one object selected. Only attributes can be changed.");
          },
          [&] {
              editcore::TextAttributes e = several;
              e.global = 1;
              return e;
          }()}});
}

TEST(AttributeDialogs, TextChangeFontThroughTheFontDialog) {
    QtEditorDialogs dialogs(nullptr);
    for (bool chosen : {true, false}) {
        SCOPED_TRACE(chosen ? "font chosen" : "font dialog cancelled");
        editcore::TextAttributes a;
        a.text = "Title";
        a.font = editcore::FontChoice{"Serif", 12, false, false, false};
        editcore::TextAttributes before = a;
        QString family;
        // Two watches are set up because the font dialog opens from inside the text dialog: the
        // text watch clicks Change font, the font watch answers the font dialog, and then the text
        // watch goes on to press OK.
        auto fontWatch =
            std::make_unique<ModalWatch>([](QWidget* w) { return qobject_cast<QFontDialog*>(w) != nullptr; },
                                         [&](QWidget* w) {
                                             auto* f = qobject_cast<QFontDialog*>(w);
                                             QFont font = f->currentFont();
                                             font.setPointSize(17);
                                             font.setUnderline(true);
                                             f->setCurrentFont(font);
                                             // The family is read back from the dialog rather than
                                             // fixed, because the face the dialog ends up with
                                             // depends on the fonts the system has.
                                             family = f->currentFont().family();
                                             if (chosen)
                                                 f->accept();
                                             else
                                                 f->reject();
                                         });
        QString words;
        auto textWatch =
            std::make_unique<ModalWatch>([](QWidget* w) { return w->objectName() == "TextAttributes"; },
                                         [&](QWidget* w) {
                                             auto* d = qobject_cast<QDialog*>(w);
                                             d->findChild<QPushButton*>("changeFont")->click();
                                             words = d->findChild<QLabel*>("fontWords")->text();
                                             DialogButton(d, QDialogButtonBox::Ok)->click();
                                         });
        // The text dialog itself is closed with OK in both rounds, so it answers true even when
        // the font dialog was cancelled.
        EXPECT_TRUE(dialogs.text(a));
        EXPECT_TRUE(fontWatch->fired());
        if (chosen) {
            ASSERT_TRUE(a.font.has_value());
            EXPECT_TRUE(a.fontChanged);
            EXPECT_EQ(a.font->face, family.toStdString());
            EXPECT_EQ(a.font->size, 17);
            EXPECT_TRUE(a.font->underline);
            EXPECT_TRUE(words.contains("17 pt")) << words.toStdString();
            EXPECT_EQ(a.text, "Title");
        } else {
            // A cancelled font dialog leaves the font, fontChanged and the text as they were.
            EXPECT_EQ(Fields(a), Fields(before));
        }
    }
}

// Cancel answers false and leaves the values as they were, whatever was clicked first.
TEST(AttributeDialogs, CancelLeavesTheValues) {
    QtEditorDialogs dialogs(nullptr);
    // Makes an action that first clicks a choice and then presses Cancel, so the test shows that a
    // changed dialog still writes nothing.
    auto cancel = [](const char* group, QString caption) {
        return [group, caption](QDialog* d) {
            Click(d, group, caption);
            DialogButton(d, QDialogButtonBox::Cancel)->click();
        };
    };
    // Generic over the kind of attributes: it keeps a copy, expects open to answer false, and
    // expects every field to be unchanged.
    auto check = [&](auto a, auto open, std::function<void(QDialog*)> act) {
        auto before = a;
        EXPECT_FALSE(Answer([&] { return open(a); }, act));
        EXPECT_EQ(Fields(a), Fields(before));
    };
    check(
        editcore::ClefAttributes{0, 0, 0}, [&](auto& a) { return dialogs.clef(a); }, cancel("type", "&Bass"));
    check(
        editcore::KeysigAttributes{true, 2, false}, [&](auto& a) { return dialogs.keySignature(a); },
        cancel("number", "6"));
    check(
        editcore::TimesigAttributes{0, 5, "4"}, [&](auto& a) { return dialogs.timeSignature(a); },
        cancel("quickSet", "&6/8"));
    check(
        Crotchet(), [&](auto& a) { return dialogs.note(a); }, cancel("duration", "Breve"));
    check(
        editcore::AccidentalAttributes{1, 0, 0}, [&](auto& a) { return dialogs.accidental(a); },
        cancel("size", "&Small"));
    check(
        editcore::LineAttributes{0, 0, 0, 0, false, 0, 0, 10}, [&](auto& a) { return dialogs.line(a); },
        [](QDialog* d) {
            // A preset button changes many fields at once; the dialog is then closed with reject()
            // instead of the Cancel button.
            d->findChild<QPushButton*>("tuplets")->click();
            d->reject();
        });
    check(
        editcore::CurveAttributes{0, 0, 0}, [&](auto& a) { return dialogs.curve(a); },
        cancel("dotted", "Yes"));
    check(
        editcore::ArpeggiandoAttributes{3, 0, 0}, [&](auto& a) { return dialogs.arpeggiando(a); },
        cancel("upArrow", "Yes"));
    editcore::TextAttributes presto;
    presto.text = "Presto";
    check(
        presto, [&](auto& a) { return dialogs.text(a); }, cancel("boxed", "Yes"));
    check(
        editcore::HairpinAttributes{2}, [&](auto& a) { return dialogs.hairpin(a); },
        cancel("thickness", "5"));
}

TEST(AttributeDialogs, CaptionsOfTheDialogs) {
    QtEditorDialogs dialogs(nullptr);
    // Each dialog is opened with default-built attributes and closed with reject(); only its
    // window title is taken.
    std::vector<std::pair<std::function<bool()>, QString>> cases;
    editcore::ClefAttributes clef;
    editcore::KeysigAttributes key;
    editcore::TimesigAttributes time;
    editcore::NoteAttributes note;
    editcore::AccidentalAttributes acc;
    editcore::LineAttributes line;
    editcore::CurveAttributes curve;
    editcore::ArpeggiandoAttributes arp;
    editcore::TextAttributes text;
    editcore::HairpinAttributes hairpin;
    cases.push_back({[&] { return dialogs.clef(clef); }, "Clef Attributes"});
    cases.push_back({[&] { return dialogs.keySignature(key); }, "Key Signature"});
    cases.push_back({[&] { return dialogs.timeSignature(time); }, "Time signature"});
    cases.push_back({[&] { return dialogs.note(note); }, "Note Attributes"});
    cases.push_back({[&] { return dialogs.accidental(acc); }, "Accidental Attributes"});
    cases.push_back({[&] { return dialogs.line(line); }, "Line Properties"});
    cases.push_back({[&] { return dialogs.curve(curve); }, "Curve Attributes"});
    cases.push_back({[&] { return dialogs.arpeggiando(arp); }, "Arpeggiando Attributes"});
    cases.push_back({[&] { return dialogs.text(text); }, "Text Attributes and font"});
    cases.push_back({[&] { return dialogs.hairpin(hairpin); }, "Hairpin Attributes"});
    for (auto& [open, caption] : cases) {
        QString title;
        Answer(open, [&](QDialog* d) {
            title = d->windowTitle();
            d->reject();
        });
        EXPECT_EQ(title, caption);
    }
}

} // namespace
} // namespace nv::edit
