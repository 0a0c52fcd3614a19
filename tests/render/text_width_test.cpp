#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "model/encoding.h"
#include "model/fonts.h"
#include "model/text_width.h"
#include "render/image_canvas.h"
#include "render/image_support.h"
#include "render/texts.h"

namespace nv::render {
namespace {

using test::Glyphs;

// The layout commands give words room by DrawnTextWidth, without the fonts at hand; the page
// measures them in the installed faces. The two must agree closely or syllables and chord
// symbols spaced apart are still drawn into each other.
TEST(DrawnTextWidth, AgreesWithThePagesOwnMeasure) {
    QImage image = ImageCanvas::NewScreenImage(200, 50);
    ImageCanvas canvas{image, Glyphs(), Palette{}};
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
            const double measured = MeasureText(canvas, cp1252, FontStyle(font, 1, false)).width;
            const int computed = DrawnTextWidth(font, cp1252);
            EXPECT_NEAR(computed, measured, 2 + 0.06 * measured) << f.name << " " << f.size << " " << utf8;
        }
    }
}

} // namespace
} // namespace nv::render
