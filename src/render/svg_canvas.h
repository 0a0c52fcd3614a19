// The printed page as SVG, drawn without Qt: the same geometry as the printer bitmap (three
// pixels per unit, ink only, the same rounding of positions), every shape an outline or a
// stroke, each music glyph a path defined once and used where it stands, and texts as text in
// their face, measured from the tables of svg_fonts.h so that they stand where the printer
// puts them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "render/canvas.h"
#include "render/glyph_compose.h"

namespace nv {
struct Score;
}

namespace nv::render {

class SmuflFont;
struct PrintInfo;

class SvgCanvas : public Canvas {
public:
    // `font` is the music font, for the pictures when the build did not compose them (null: they
    // are not drawn); `context.highRes` is taken as set. Texts in a face the tables do
    // not hold are measured by `texts` when given (a canvas that sets type as the printer does).
    SvgCanvas(const SmuflFont* font, const DrawContext& context, const Canvas* texts = nullptr);

    void setOrigin(int16_t x, int16_t y) {
        m_context.originX = x;
        m_context.originY = y;
    }

    int pixelsPerUnit() const override { return 3; }
    const DrawContext& context() const override { return m_context; }
    bool canXor() const override { return false; }
    bool drawsOutlines() const override { return true; }

    void clear(Colour c) override;
    void fillRect(double x1, double y1, double x2, double y2, Colour c, bool xorMode) override;
    void line(PointF a, PointF b, double width, Colour c, bool xorMode, double dash, double gap) override;
    void polygon(const PointF* points, int count, Colour c, bool xorMode) override;
    void ellipse(PointF centre, double rx, double ry, double penWidth, bool filled, Colour c,
                 bool xorMode) override;
    void glyph(const GlyphRequest& g, Colour c, bool xorMode) override;
    void text(PointF topLeft, std::string_view utf8, const TextStyle& style, Colour c, bool xorMode) override;
    double textWidth(std::string_view utf8, const TextStyle& style) const override;
    TextMetrics textMetrics(const TextStyle& style) const override;

    // The drawing so far: the elements, and the glyph definitions they use.
    const std::string& body() const { return m_body; }
    std::string definitions() const;
    // Whether something was asked that the tables cannot answer as the printer would (a face or
    // a character they do not hold): the drawing is then not the printed page.
    bool unsure() const { return m_unsure; }
    // Marks the drawing unsure: what the caller knows it cannot draw as the printer would.
    void markUnsure() { m_unsure = true; }

private:
    bool paints(Colour c) const { return c == Colour::Ink || c == Colour::Paper; }
    double dx(double x) const { return x * 3 + m_context.originX; }
    double dy(double y) const { return y * 3 + m_context.originY; }
    // A piece of a text from byte `at` on, set from x.
    struct TextRun {
        size_t at;
        double x;
    };
    // Sets a text in a face the tables hold: its width in device pixels, and with `runs` the pieces
    // to place apart, from `x0`, so that no letter stands a printer pixel from where the printer
    // sets it. False when the tables do not hold the face at its size.
    bool setText(std::string_view utf8, const TextStyle& style, double x0, double& width,
                 std::vector<TextRun>* runs) const;
    // A music glyph's path placed by the matrix (a b c d e f) from thousandths of the em.
    void useGlyph(char32_t codepoint, const double m[6], bool white);

    Composite composite(int id) const;

    const SmuflFont* m_font;
    DrawContext m_context;
    const Canvas* m_texts;
    std::string m_body;
    std::set<char32_t> m_used;
    std::map<int, Composite> m_composites; // each picture composed once
    mutable bool m_unsure = false;
};

// A box of the printed page in printer-bitmap pixels (600 to the inch) from the printable area's
// top-left.
struct PictureBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The printer bitmap's resolution, whatever the stave size.
constexpr int kPrinterBitmapDpi = 600;

// Lays out and draws page `page` as printed (header and footer included), or the box of it, as an
// SVG document in printer pixels (96 / StvSiz to the inch), texts in faces the tables do not hold
// measured by `texts` (see SvgCanvas). `unsure` tells whether the document
// is not the printed page as the printer draws it (see SvgCanvas::unsure).
std::string PrintedPageSvg(Score& score, int page, const std::optional<PictureBox>& box,
                           const SmuflFont* font, const PrintInfo& info, bool* unsure = nullptr,
                           const Canvas* texts = nullptr);

} // namespace nv::render
