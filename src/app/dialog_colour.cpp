/*
 * Works out dialog background colours from the main window's colour and paints them onto widgets.
 * Colours hold red in the low byte, then green, then blue. The helpers unpack and repack them,
 * clamping each channel to 0..255, and DialogColour chooses between lightening and darkening by
 * how dark the colour is.
 */
#include "app/dialog_colour.h"

#include <algorithm>
#include <cmath>

#include <QColor>
#include <QPalette>
#include <QWidget>

namespace nv {

namespace {

int red(uint32_t c) {
    return static_cast<int>(c & 0xFF);
}
int green(uint32_t c) {
    return static_cast<int>((c >> 8) & 0xFF);
}
int blue(uint32_t c) {
    return static_cast<int>((c >> 16) & 0xFF);
}

uint32_t rgb(int r, int g, int b) {
    return static_cast<uint32_t>(std::clamp(r, 0, 255)) | static_cast<uint32_t>(std::clamp(g, 0, 255)) << 8 |
           static_cast<uint32_t>(std::clamp(b, 0, 255)) << 16;
}

// Half the way to 255, to the nearest integer (halves away from zero).
int towardsWhite(int x) {
    // For example, x = 100 gives 100 + lround(77.5) = 178, while x = 255 stays 255.
    return x + static_cast<int>(std::lround(0.5 * (255 - x)));
}

} // namespace

uint32_t DialogColour(uint32_t c, int screenDepth, bool whiteDialogs) {
    if (whiteDialogs) return 0xFFFFFF;
    if (screenDepth <= 8) return 0x80FFFF;
    int r = red(c), g = green(c), b = blue(c);
    // Dark means any channel under 128 or a mean under 128. For example, (200, 100, 200) is dark
    // and becomes (228, 178, 228).
    bool dark = std::min({r, g, b}) < 128 || r + g + b < 384;
    if (dark) return rgb(towardsWhite(r), towardsWhite(g), towardsWhite(b));
    auto darker = [](int x) { return static_cast<int>(std::lround(0.8 * x)); };
    return rgb(darker(r), darker(g), darker(b));
}

uint32_t LightenHalf(uint32_t c) {
    return rgb(towardsWhite(red(c)), towardsWhite(green(c)), towardsWhite(blue(c)));
}

void ApplyDialogColour(QWidget* widget, uint32_t c) {
    QPalette pal = widget->palette();
    pal.setColor(QPalette::Window, QColor(red(c), green(c), blue(c)));
    widget->setPalette(pal);
    // Without auto fill, the palette's Window colour would not be painted behind the widget.
    widget->setAutoFillBackground(true);
}

} // namespace nv
