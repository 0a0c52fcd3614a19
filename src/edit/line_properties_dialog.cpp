// "Line Properties": a line's thickness, style, dashes and legs, with a picture of the line as
// the fields describe it and the three usual settings (first and second time bars, tuplets).
#include <cmath>

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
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

// Leg length the dialog offers when the given one is outside 1..50, and the length the picture
// uses when the field says "No change".
constexpr int kDefaultLegLength = 10;
// Size of the picture in pixels; the label holding it is made two pixels larger on each axis to
// leave room for its box frame.
constexpr int kPictureWidth = 260, kPictureHeight = 120;

enum LineStyle { Solid = 0, Dash = 1, Wiggly = 2, WithGap = 3 };
enum LegDirection { LegDown = 0, LegUp = 1, LegLeft = 2, LegRight = 3 };
enum LegEnds { NoLegs = 0, BothLegs = 1, LeftLeg = 2, RightLeg = 3 };

// Turns the "No change" marker into a fallback, so the picture can still draw a line while a field
// is undecided; any other value passes through unchanged.
int Or(int value, int otherwise) {
    return value == editcore::kNoChange ? otherwise : value;
}

// Draws a straight piece of the line from a to b in the style asked (dash lengths in pixels).
void DrawStyled(QPainter& p, QPointF a, QPointF b, int style, double dash, double gap) {
    QLineF line(a, b);
    double length = line.length();
    // A zero-length piece returns here, before the division by the length on the next line.
    if (length <= 0) return;
    QPointF unit = (b - a) / length;
    // Unit vector turned a quarter turn; the wiggly style offsets its points along it.
    QPointF normal(-unit.y(), unit.x());
    switch (style) {
    case Dash: {
        // With both dash and gap at zero there is nothing to alternate, so the piece is drawn
        // solid.
        if (dash <= 0 && gap <= 0) {
            p.drawLine(line);
            break;
        }
        // Each run is at least one pixel so the loop always moves forward. With the picture's
        // defaults, dash 9 and gap 30 pixels, the dashes cover 0–9, 39–48, 78–87 and so on, and
        // the last dash is cut off at the end of the line.
        double on = std::max(dash, 1.0), off = std::max(gap, 1.0);
        for (double t = 0; t < length; t += on + off)
            p.drawLine(a + unit * t, a + unit * std::min(t + on, length));
        break;
    }
    case Wiggly: {
        QPainterPath path(a);
        // One point per pixel, pushed sideways by 3·sin(t·π/4): a wave 3 pixels high that repeats
        // every 8 pixels.
        for (double t = 1; t <= length; t += 1)
            path.lineTo(a + unit * t + normal * (3.0 * std::sin(t * M_PI / 4)));
        p.drawPath(path);
        break;
    }
    case WithGap: {
        // The gap is centred and capped at the whole length. A 30-pixel gap on a 220-pixel line
        // leaves two pieces, each ending 15 pixels from the middle.
        double half = std::min(gap / 2, length / 2);
        QPointF mid = (a + b) / 2;
        p.drawLine(a, mid - unit * half);
        p.drawLine(mid + unit * half, b);
        break;
    }
    default:
        p.drawLine(line);
    }
}

class LineDialog : public AttributeDialog {
public:
    LineDialog(QWidget* parent, const editcore::LineAttributes& a)
        : AttributeDialog(parent, "Line Properties", "LineProperties") {
        m_thickness = ThicknessGroup(" Line Thickness ", "thickness", true, "N&o change");
        m_style = new ChoiceGroup(
            " T&ype ", "style",
            {{Solid, "&Solid"}, {Dash, "Dash"}, {Wiggly, "Wi&ggly"}, {WithGap, "With ga&p"}}, "No &change");
        m_thickness->setValue(a.thickness);
        m_style->setValue(a.style);

        m_dash = NoChangeSpin("dash", 0, 100, a.dash);
        m_gap = NoChangeSpin("gap", 0, 100, a.gap);
        auto* dashBox = new QGroupBox(" Dash and Gap ");
        dashBox->setObjectName("dashAndGap");
        auto* dashGrid = new QGridLayout(dashBox);
        dashGrid->addWidget(new QLabel("Segment"), 0, 0);
        dashGrid->addWidget(m_dash, 0, 1);
        dashGrid->addWidget(new QLabel("Gap"), 1, 0);
        dashGrid->addWidget(m_gap, 1, 1);

        m_allowLegs = new QCheckBox("Allo&w leg change");
        m_allowLegs->setObjectName("allowLegChange");
        m_allowLegs->setChecked(a.allowLegChange);
        m_direction = new ChoiceGroup(
            " Direction ", "legDirection",
            {{LegDown, "&Down"}, {LegUp, "&Up"}, {LegLeft, "&Left"}, {LegRight, "&Right"}}, "No ch&ange");
        m_ends = new ChoiceGroup(
            " Ends ", "legEnds",
            {{NoLegs, "&Neither"}, {BothLegs, "&Both"}, {LeftLeg, "L&eft only"}, {RightLeg, "R&ight only"}},
            "No change");
        m_direction->setValue(a.legDirection);
        m_ends->setValue(a.legEnds);
        // A line without legs offers the usual length for new ones.
        m_legLength =
            NoChangeSpin("legLength", 1, 50,
                         a.legLength == editcore::kNoChange || (a.legLength >= 1 && a.legLength <= 50)
                             ? a.legLength
                             : kDefaultLegLength);
        auto* lengthLabel = new QLabel("Leg lengt&h");
        lengthLabel->setBuddy(m_legLength);
        m_legs = new QGroupBox(" Leg Definition ");
        m_legs->setObjectName("legDefinition");
        auto* legsLayout = new QVBoxLayout(m_legs);
        legsLayout->addWidget(Row({m_direction, m_ends}));
        legsLayout->addWidget(Row({lengthLabel, m_legLength}));

        m_preview = new QLabel;
        m_preview->setObjectName("preview");
        m_preview->setFrameShape(QFrame::Box);
        m_preview->setFixedSize(kPictureWidth + 2, kPictureHeight + 2);
        auto* first = new QPushButton("1st time bar");
        first->setObjectName("firstTimeBar");
        auto* second = new QPushButton("2nd time bar");
        second->setObjectName("secondTimeBar");
        auto* tuplets = new QPushButton("Tuplets");
        tuplets->setObjectName("tuplets");
        // Each button fills in the fields for one common kind of line; see preset().
        connect(first, &QPushButton::clicked, this, [this] { preset(BothLegs, Solid); });
        connect(second, &QPushButton::clicked, this, [this] { preset(LeftLeg, Solid); });
        connect(tuplets, &QPushButton::clicked, this, [this] { preset(BothLegs, WithGap); });

        body()->addWidget(Row({m_thickness, Column({m_style, dashBox}), Column({m_allowLegs, m_legs})}));
        body()->addWidget(Row({m_preview, Column({first, second, tuplets})}));

        // Every field change re-runs follow(), which keeps the enabled fields and the picture
        // matched to the current values.
        for (ChoiceGroup* g : {m_thickness, m_style, m_direction, m_ends})
            g->onChange([this](int) { follow(); });
        for (QSpinBox* s : {m_dash, m_gap, m_legLength})
            connect(s, &QSpinBox::valueChanged, this, [this] { follow(); });
        connect(m_allowLegs, &QCheckBox::toggled, this, [this] { follow(); });
        // Called once here so the enabled state and the picture match the starting values before
        // the dialog is shown.
        follow();
    }

    // Reads every field back into the attributes, including fields that are disabled: a disabled
    // field keeps whatever value it holds.
    void store(editcore::LineAttributes& a) const {
        a.thickness = m_thickness->value();
        a.style = m_style->value();
        a.dash = SpinValue(m_dash);
        a.gap = SpinValue(m_gap);
        a.allowLegChange = m_allowLegs->isChecked();
        a.legDirection = m_direction->value();
        a.legEnds = m_ends->value();
        a.legLength = SpinValue(m_legLength);
    }

private:
    // Legs pointing down 15 long, thickness 1, in the style given (a tuplet's line has a gap of
    // 20 for its number).
    void preset(int ends, int style) {
        // The box is ticked first so that the leg fields, which follow() enables from it, are
        // usable once the preset is applied.
        m_allowLegs->setChecked(true);
        m_ends->setValue(ends);
        m_direction->setValue(LegDown);
        m_legLength->setValue(15);
        m_thickness->setValue(1);
        m_style->setValue(style);
        // Only the tuplet preset sets the gap; the other presets leave the gap field as it was.
        if (style == WithGap) m_gap->setValue(20);
        // Refreshes the enabled fields and the picture after all the values above have been set.
        follow();
    }

    // What is offered follows the style and the leg tick box; the picture follows everything.
    void follow() {
        int style = m_style->value();
        // Dash length applies only to dashed lines; "No change" keeps both fields available,
        // because the style may stay dashed.
        m_dash->setEnabled(style == Dash || style == editcore::kNoChange);
        m_gap->setEnabled(style == Dash || style == WithGap || style == editcore::kNoChange);
        // Unticking the box disables the leg fields but does not reset them.
        m_legs->setEnabled(m_allowLegs->isChecked());
        m_preview->setPixmap(picture());
    }

    QPixmap picture() const {
        constexpr int w = kPictureWidth, h = kPictureHeight;
        constexpr double scale = 1.5; // pixels per page unit
        QPixmap pm(w, h);
        pm.fill(Qt::white);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // Pen width is thickness plus one pixel, so thickness 0 still draws, and "No change" draws
        // as thickness 1, which gives a 2-pixel pen.
        QPen pen(Qt::black, 1 + Or(m_thickness->value(), 1));
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        int style = Or(m_style->value(), Solid);
        // Page units are scaled to pixels: with the defaults, dash 6 gives 9 pixels and gap 20
        // gives 30 pixels.
        double dash = Or(SpinValue(m_dash), 6) * scale, gap = Or(SpinValue(m_gap), 20) * scale;
        int direction = Or(m_direction->value(), LegDown);
        int ends = Or(m_ends->value(), NoLegs);
        double leg = Or(SpinValue(m_legLength), kDefaultLegLength) * scale;
        QPointF a, b, legVector;
        if (direction == LegLeft || direction == LegRight) {
            // Legs to the side belong to an upright line.
            double x = direction == LegLeft ? w * 0.65 : w * 0.35;
            a = {x, 12};
            b = {x, h - 12.0};
            legVector = {direction == LegLeft ? -leg : leg, 0};
        } else {
            // With no legs the line sits at mid-height (60). Down legs put it at y 20 and up legs
            // at y 100, so the legs have room to grow into the picture.
            double y = ends == NoLegs ? h / 2.0 : direction == LegDown ? 20 : h - 20.0;
            a = {20, y};
            b = {w - 20.0, y};
            legVector = {0, direction == LegDown ? leg : -leg};
        }
        DrawStyled(p, a, b, style, dash, gap);
        // Point a is the left end, or the top end of an upright line, so it carries the left leg.
        if (ends == BothLegs || ends == LeftLeg) p.drawLine(a, a + legVector);
        if (ends == BothLegs || ends == RightLeg) p.drawLine(b, b + legVector);
        return pm;
    }

    ChoiceGroup *m_thickness, *m_style, *m_direction, *m_ends;
    QSpinBox *m_dash, *m_gap, *m_legLength;
    QCheckBox* m_allowLegs;
    QGroupBox* m_legs;
    QLabel* m_preview;
};

} // namespace

// Runs the line dialog over the given attributes and returns the result of RunAttributeDialog.
bool QtEditorDialogs::line(editcore::LineAttributes& a) {
    return RunAttributeDialog<LineDialog>(m_parent, a);
}

} // namespace nv::edit
