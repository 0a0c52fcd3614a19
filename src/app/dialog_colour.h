// The background colour of dialogs, taken from the main window's colour.
#pragma once

#include <cstdint>

class QWidget;

namespace nv {

// Colours are Windows colour values, 0x00BBGGRR.
//
// White when the diagnostic switch "3" is on; a pale yellow on screens of 256 colours or fewer;
// otherwise a dark main colour is lightened halfway towards white and a light one darkened to
// four fifths.
uint32_t DialogColour(uint32_t mainColour, int screenDepth, bool whiteDialogs);
// Every channel halfway towards white: group boxes and panels inside a dialog.
uint32_t LightenHalf(uint32_t colour);

// Gives the widget (and what it holds) that background colour.
void ApplyDialogColour(QWidget* widget, uint32_t colour);

} // namespace nv
