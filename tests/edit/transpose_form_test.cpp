// The transpose dialog on the offscreen platform: the distance and the interval list follow each
// other, the extent check, and "Do it!" staying open, closing unchanged or closing with the change.
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>

#include "edit/transpose_form.h"
#include "model/user_dialogs.h"
#include "support/score_builder.h"
#include "transpose/transpose.h"

namespace nv::test {
namespace {

int8_t FirstKey(const Stave& st) {
    for (int k = 1; k <= st.Nobjec; ++k)
        if (st.Objects[k].Type == ObjectType::Keysig) return static_cast<int8_t>(st.Objects[k].Data[0]);
    return 99;
}

TEST(TransposeWindow, ControlsFollowEachOtherAndDoItTransposes) {
    ScoreBuilder b;
    b.system(2).onStave(1).clef(0).key(0).note(0).onStave(2).clef(1).key(0).note(0);
    b.system(1).clef(0).key(0).note(0);
    auto score = b.build();
    RecordingDialogs ui;
    TransposeHooks hooks;
    edit::TransposeWindow form(*score, 1, hooks, ui);
    EXPECT_EQ(form.cbinterval->currentText().toStdString(), "Unison");
    form.seDistance->setValue(-5);
    EXPECT_EQ(form.cbinterval->currentText().toStdString(), "Perfect 4th down");
    form.cbinterval->setCurrentIndex(4);
    EXPECT_EQ(form.seDistance->value(), 8);
    EXPECT_EQ(form.cbinterval->currentText().toStdString(), "Minor 6th up");

    // Systems of two sizes: "this stave in every system" goes back to the current stave.
    form.rgextent->button(2)->click();
    EXPECT_EQ(form.rgextent->checkedId(), 0);
    EXPECT_TRUE(ui.saw("Not all systems have the same size.\n\nPerform transposition one line at a time."));
    form.rgextent->button(1)->click();
    form.rgclef->button(2)->click();
    EXPECT_TRUE(ui.saw("Are you SURE you want to change ALL clefs on these staves?"));
    EXPECT_EQ(form.setup().clef, Bass);
    form.rgclef->button(0)->click();

    // Nothing to do: the dialog stays open.
    form.seDistance->setValue(0);
    form.show();
    form.bbDoIt->click();
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(
        ui.saw("Aw, c'mon! I positively refuse to attempt to transpose by no distance at all, and no clef "
               "change, and no adjustment of stem direction. Be reasonable!"));

    // Cancelled at the confirmation: closed, unchanged.
    form.seDistance->setValue(2);
    ui.script({Answer::Cancel});
    form.bbDoIt->click();
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_EQ(FirstKey(score->staves[1]), 0);

    form.show();
    ui.script({});
    form.bbDoIt->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    for (int s = 1; s <= 3; ++s) EXPECT_EQ(FirstKey(score->staves[s]), 2) << s;
}

} // namespace
} // namespace nv::test
