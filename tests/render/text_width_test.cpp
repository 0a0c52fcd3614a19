#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "model/encoding.h"
#include "model/fonts.h"
#include "model/text_width.h"
#include "raster/image_canvas.h"
#include "render/image_support.h"
#include "render/texts.h"

namespace nv::render {

using namespace nv::raster;
namespace {

using test::Glyphs;

// The layout commands give words room by DrawnTextWidth, without the fonts at hand; the page
// measures them in the installed faces. Printed (three pixels a unit, hinting all but gone) the
// two agree closely; on the screen, whose hinting rounds each letter to whole pixels, the computed
// width is never much short of what is drawn. Short of it, syllables and chord symbols spaced
// apart would still be drawn into each other.
TEST(DrawnTextWidth, AgreesWithThePagesOwnMeasure) {
    QImage screenImage = ImageCanvas::NewScreenImage(200, 50);
    QImage printImage = ImageCanvas::NewPrinterImage(600, 150);
    ImageCanvas screen{screenImage, Glyphs(), Palette{}};
    ImageCanvas print{printImage, Glyphs(), DrawContext{}};
    struct Face {
        const char* name;
        int size;
        uint8_t style;
    };
    const Face faces[] = {{"Times New Roman", 12, 0},
                          {"Times New Roman", 12, fontstyle::Italic},
                          {"Times New Roman", 24, fontstyle::Bold},
                          {"Arial", 12, 0},
                          {"Arial", 10, fontstyle::Bold}};
    const char* texts[] = {"Im",   "wunderschönen", "Trad. arr. J. Smith", "E7sus4", "Bm7", "-",
                           "MMMM", "iiii"};
    for (const Face& f : faces) {
        FontRecord font = DefaultFont();
        font.Name = f.name;
        font.Size = static_cast<uint16_t>(f.size);
        font.Style = f.style;
        for (const char* utf8 : texts) {
            const std::string cp1252 = Utf8ToCp1252Lossy(utf8);
            const int computed = DrawnTextWidth(font, cp1252);
            // Printed text is drawn at (3 x points - 2) pixels for 3 x points: a few per cent
            // narrower than its nominal size, which the computed width follows.
            const double printed = MeasureText(print, cp1252, FontStyle(font, 3, false)).width;
            EXPECT_GE(computed, printed - 1) << f.name << " " << f.size << " " << utf8;
            EXPECT_LE(computed, printed * 1.08 + 2) << f.name << " " << f.size << " " << utf8;
            const double shown = MeasureText(screen, cp1252, FontStyle(font, 1, false)).width;
            EXPECT_GE(computed, shown * 0.94 - 2)
                << f.name << " " << f.size << " " << utf8 << " on the screen";
        }
    }
}

} // namespace
} // namespace nv::render
