// The glyph set: codes and names, the drawn size of small and squeezed pictures, centring on the
// reference point, printing in ink, and the sizes the extents take from the font.
#include <cmath>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "model/extent.h"
#include "model/score.h"
#include "raster/image_canvas.h"
#include "render/glyph_compose.h"
#include "render/glyph_metrics.h"
#include "render/glyph_table.h"
#include "render/image_support.h"
#include "render/recording_canvas.h"
#include "render/smufl.h"
#include "render/symbols.h"
#include "support/score_builder.h"

namespace nv::render {

using namespace nv::raster;
namespace {

using namespace nv::render::test;

TEST(GlyphTable, NamesByCode) {
    EXPECT_EQ(GlyphName(0, false), "bmACLEF");
    EXPECT_EQ(GlyphName(0, true), "hbmACLEF");
    EXPECT_EQ(GlyphName(26, false), "bm4U");
    EXPECT_EQ(GlyphName(137, true), "hbmBARSREST");
    EXPECT_EQ(GlyphName(243, false), "bmNOTHING");
    EXPECT_EQ(GlyphName(254, false), "bmNOTHING");
    EXPECT_EQ(GlyphName(255, false), "bmtinyblack");
    EXPECT_EQ(GlyphRowOf(300).rule, Rule::Nothing);
}

TEST(GlyphSize, SmallAndSqueezed) {
    // 5/8 of each side, rounded; the horizontal twiddle keeps its width.
    const struct {
        int code, w, h;
        bool small;
        double scale;
        int dw, dh;
    } cases[] = {
        {26, 41, 64, true, 1.0, 26, 40},  {26, 123, 192, true, 1.0, 77, 120},
        {26, 10, 8, true, 1.0, 6, 5},     {glyph::HORITWID, 41, 64, true, 1.0, 41, 40},
        {28, 41, 64, false, 0.5, 31, 32}, // the squeeze example: 41 x 64 at 0.5
        {28, 41, 64, false, 1.0, 41, 64},
    };
    for (const auto& c : cases) {
        CellSize s = GlyphDestSize(c.code, c.w, c.h, c.small, c.scale);
        EXPECT_EQ(s.width, c.dw) << c.code << " " << c.w << "x" << c.h;
        EXPECT_EQ(s.height, c.dh) << c.code << " " << c.w << "x" << c.h;
    }
}

TEST(GlyphSize, MasksFollowTheRule) {
    GlyphSet& g = Glyphs();
    for (int code : {3, 26, 52, glyph::HORITWID, 163})
        for (int ppu : {1, 3}) {
            CellSize cell = g.cell(code, ppu);
            EXPECT_EQ(cell.width % ppu, 0);
            CellSize small = GlyphDestSize(code, cell.width, cell.height, true, 1.0);
            const GlyphMask& m = g.mask(code, true, ppu);
            EXPECT_EQ(m.width, small.width) << code;
            EXPECT_EQ(m.height, small.height) << code;
            const GlyphMask& q = g.mask(code, false, ppu, 0.5);
            CellSize squeezed = GlyphDestSize(code, cell.width, cell.height, false, 0.5);
            EXPECT_EQ(q.width, squeezed.width);
            EXPECT_EQ(q.height, squeezed.height);
        }
    // The printer cell is three times the screen cell.
    EXPECT_EQ(g.cell(3, 3).width, 3 * g.cell(3, 1).width);
    EXPECT_EQ(g.cell(3, 3).height, 3 * g.cell(3, 1).height);
}

// The ink of a code drawn alone, in device pixels.
struct Ink {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    int count = 0;
};
Ink DrawAlone(int code, int ppu, bool small = false) {
    QImage img = ppu == 1 ? ImageCanvas::NewScreenImage(200, 200) : ImageCanvas::NewPrinterImage(600, 600);
    std::unique_ptr<ImageCanvas> c = ppu == 1 ? std::make_unique<ImageCanvas>(img, Glyphs(), Palette{})
                                              : std::make_unique<ImageCanvas>(img, Glyphs(), DrawContext{});
    c->clear(Colour::Paper);
    DrawSymbol(*c, code, 100, 100, Colour::Ink, false, small);
    Ink ink;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (IsInk(img, x, y)) {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
                ++ink.count;
            }
    return ink;
}

TEST(GlyphDrawing, EveryCodeDrawsInkNearItsPoint) {
    for (int code = 0; code < 256; ++code) {
        Ink ink = DrawAlone(code, 1);
        if (code == glyph::NOTHING || code == glyph::NOGLYPH) {
            EXPECT_EQ(ink.count, 0) << code;
            continue;
        }
        ASSERT_GT(ink.count, 0) << "code " << code << " draws nothing";
        // Within seven spaces of the point, either way.
        EXPECT_LT(std::abs((ink.left + ink.right) / 2 - 100), 56) << code;
        EXPECT_LT(std::abs((ink.top + ink.bottom) / 2 - 100), 56) << code;
        // And the printed picture covers the same place.
        Ink h = DrawAlone(code, 3);
        EXPECT_NEAR((h.left + h.right) / 2.0, 3 * (ink.left + ink.right) / 2.0 + 1, 6) << code;
        EXPECT_NEAR((h.top + h.bottom) / 2.0, 3 * (ink.top + ink.bottom) / 2.0 + 1, 6) << code;
    }
}

TEST(GlyphDrawing, HeadsRestsAndNumeralsSitOnTheirPoints) {
    // A black head fills its space: centred on the line it stands on, one unit right of x.
    Ink head = DrawAlone(glyph::BLACKHEAD, 3);
    EXPECT_NEAR((head.top + head.bottom) / 2.0, 300.5, 1.5);
    EXPECT_NEAR((head.left + head.right) / 2.0, 303, 1.5);
    EXPECT_NEAR(head.right - head.left + 1, 1.18 * 24, 2);
    // A numeral stands on its point; a semibreve rest hangs from the line a space above it.
    Ink four = DrawAlone(12, 3);
    EXPECT_NEAR(four.bottom, 300, 2);
    EXPECT_NEAR(four.top, 300 - 48, 2);
    Ink rest = DrawAlone(glyph::REST_SEMIBREVE, 3);
    EXPECT_NEAR(rest.top, 300 - 24, 2);
    // On a small stave the picture is 5/8 of its size.
    Ink small = DrawAlone(glyph::BLACKHEAD, 3, true);
    EXPECT_NEAR(small.right - small.left + 1, 1.18 * 15, 2);
}

TEST(GlyphDrawing, PrinterDrawsGlyphsInInkWhateverTheColour) {
    QImage img = ImageCanvas::NewPrinterImage(300, 300);
    ImageCanvas c(img, Glyphs(), DrawContext{});
    c.clear(Colour::Paper);
    DrawSymbol(c, 3, 50, 50, Colour::Selecting, true, false);
    int ink = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            int v = img.constScanLine(y)[x];
            ASSERT_TRUE(v == 0 || v == 255);
            ink += v == 0;
        }
    EXPECT_GT(ink, 500);
}

TEST(GlyphDrawing, AnchorMarkOnlyOnTheScreen) {
    RecordingCanvas screen(1), print(3);
    DrawAnchorMark(screen, 10, 20);
    DrawAnchorMark(print, 10, 20);
    ASSERT_EQ(screen.glyphs().size(), 1u);
    EXPECT_EQ(screen.glyphs()[0].id, picture::kAnchorMark);
    EXPECT_EQ(screen.ops()[0].colour, Colour::Anchor);
    EXPECT_TRUE(print.ops().empty());
    Ink mark = DrawAlone(picture::kAnchorMark, 1);
    EXPECT_NEAR(mark.right - mark.left + 1, 12, 1);
}

TEST(GlyphDrawing, AnchorOffsetsAreAddedAtBothResolutions) {
    RecordingCanvas screen(1), print(3);
    DrawSymbol(screen, glyph::DOT, 100, 50, Colour::Ink, false, false);
    DrawSymbol(print, glyph::DOT, 100, 50, Colour::Selecting, true, false);
    Offset o = ScreenAnchorOffset(glyph::DOT);
    EXPECT_EQ(screen.glyphs()[0].x, 100 + o.dx);
    EXPECT_EQ(screen.glyphs()[0].y, 50 + o.dy);
    EXPECT_EQ(print.glyphs()[0].x, 100 + o.dx);
    EXPECT_EQ(print.ops()[0].colour, Colour::Ink);
    EXPECT_FALSE(print.ops()[0].xorMode);
}

TEST(GlyphMetricsFromFont, BoxesFromTheComposedInk) {
    const SmuflFont* font = SmuflFont::Shared();
    ASSERT_NE(font, nullptr);
    BravuraMetrics m(*font);
    // A black head: half a space above and below its line.
    GlyphMetrics::Box head = m.glyphBox(glyph::BLACKHEAD, false);
    EXPECT_EQ(head.top, -4);
    EXPECT_EQ(head.bottom, 4);
    // The treble clef reaches about 4.4 spaces above its G line and 2.6 below, the line a space
    // below the point.
    GlyphMetrics::Box clef = m.glyphBox(3, false);
    EXPECT_NEAR(clef.top, -(4.392 - 1) * 8, 1.5);
    EXPECT_NEAR(clef.bottom, (2.632 + 1) * 8, 1.5);
    GlyphMetrics::Box smallClef = m.glyphBox(3, true);
    EXPECT_NEAR(smallClef.top, clef.top * 5.0 / 8, 1.5);
    EXPECT_EQ(m.glyphBox(glyph::NOTHING, false).top, 0);

    // ComputeExtent takes them: a treble clef above a stave reaches beyond the provisional box.
    nv::test::ScoreBuilder b;
    b.system(1).clef(0);
    auto score = b.build();
    score->staves[1].Objects[1].Glyph = 3;
    score->staves[1].Objects[1].Y = 54 - 40;
    ComputeExtent(*score, 1, m);
    EXPECT_NEAR(score->staves[1].MinY, 54 - 40 + clef.top, 1);
}

TEST(SmuflData, LocatesAndReadsTheFont) {
    std::string error;
    auto missing = SmuflFont::LoadFrom("/nonexistent/folder", error);
    EXPECT_EQ(missing, nullptr);
    EXPECT_NE(error.find("Bravura was not found"), std::string::npos);
    EXPECT_NE(error.find("/nonexistent/folder"), std::string::npos);
    const SmuflFont* font = SmuflFont::Shared();
    ASSERT_NE(font, nullptr);
    EXPECT_NEAR(font->bbox("noteheadBlack").right, 1.18, 1e-9);
    EXPECT_NEAR(font->anchor("noteheadBlack", "stemUpSE")->x, 1.18, 1e-9);
    EXPECT_FALSE(font->anchor("noteheadBlack", "noSuchAnchor").has_value());
    EXPECT_NEAR(font->engravingDefault("beamThickness", 0), 0.5, 1e-9);
    EXPECT_EQ(font->optionalCodepoint("flag8thUpShort"), 0xF410u);
}

TEST(SmuflData, ReadsWhatAJsonTreeReads) {
    // Every box, advance, anchor, default and optional code point of the metadata, read by the
    // font's own reader, against Qt's JSON document of the same file.
    const SmuflFont* font = SmuflFont::Shared();
    ASSERT_NE(font, nullptr);
    QFile file(QString::fromStdString(font->folder() + "/metadata.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    auto point = [](const QJsonValue& v) {
        return SpPoint{v.toArray()[0].toDouble(), v.toArray()[1].toDouble()};
    };
    int checked = 0;
    const QJsonObject boxes = root.value("glyphBBoxes").toObject();
    for (auto it = boxes.begin(); it != boxes.end(); ++it, ++checked) {
        const SpBox b = font->bbox(it.key().toStdString());
        const SpPoint sw = point(it.value().toObject().value("bBoxSW")),
                      ne = point(it.value().toObject().value("bBoxNE"));
        ASSERT_TRUE(b.left == sw.x && b.bottom == sw.y && b.right == ne.x && b.top == ne.y)
            << it.key().toStdString();
    }
    const QJsonObject widths = root.value("glyphAdvanceWidths").toObject();
    for (auto it = widths.begin(); it != widths.end(); ++it, ++checked)
        ASSERT_EQ(font->advance(it.key().toStdString()), it.value().toDouble()) << it.key().toStdString();
    const QJsonObject anchors = root.value("glyphsWithAnchors").toObject();
    for (auto it = anchors.begin(); it != anchors.end(); ++it) {
        const QJsonObject a = it.value().toObject();
        for (auto jt = a.begin(); jt != a.end(); ++jt, ++checked) {
            const auto p = font->anchor(it.key().toStdString(), jt.key().toStdString());
            ASSERT_TRUE(p && p->x == point(jt.value()).x && p->y == point(jt.value()).y)
                << it.key().toStdString();
        }
    }
    const QJsonObject defaults = root.value("engravingDefaults").toObject();
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
        if (it.value().isDouble())
            EXPECT_EQ(font->engravingDefault(it.key().toStdString(), -1), it.value().toDouble());
    const QJsonObject optional = root.value("optionalGlyphs").toObject();
    for (auto it = optional.begin(); it != optional.end(); ++it, ++checked)
        ASSERT_EQ(font->optionalCodepoint(it.key().toStdString()),
                  it.value().toObject().value("codepoint").toString().mid(2).toUInt(nullptr, 16));
    EXPECT_GT(checked, 5000);
}

TEST(SmuflData, DamagedMetadataIsRefusedWithItsPlace) {
    // Every cut of a small document, and a few broken ones, are refused with a message, never read
    // as half a font.
    const std::string whole = R"({"engravingDefaults": {"beamThickness": 0.5, "textFontFamily": ["a", "b"]},
        "glyphBBoxes": {"noteheadBlack": {"bBoxNE": [1.18, 0.5], "bBoxSW": [0, -0.5]}},
        "glyphAdvanceWidths": {"noteheadBlack": 1.18},
        "optionalGlyphs": {"x": {"codepoint": "U+F410", "description": "a \"quoted\" word"}}})";
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("nv-smufl-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "bravura.otf") << "font";
    auto load = [&](const std::string& text, std::string& error) {
        std::ofstream(dir / "metadata.json", std::ios::trunc) << text;
        return SmuflFont::LoadFrom(dir.string(), error);
    };
    std::string error;
    auto font = load(whole, error);
    ASSERT_NE(font, nullptr) << error;
    EXPECT_EQ(font->bbox("noteheadBlack").top, 0.5);
    EXPECT_EQ(font->optionalCodepoint("x"), 0xF410u);
    for (size_t cut = 0; cut + 1 < whole.size(); ++cut) {
        error.clear();
        EXPECT_EQ(load(whole.substr(0, cut), error), nullptr) << cut;
        EXPECT_NE(error.find("metadata.json"), std::string::npos) << cut;
    }
    for (const char* broken : {"{\"glyphBBoxes\": {\"a\": {\"bBoxNE\": [1, }}}", "{} {}", "[1, 2]",
                               "{\"a\": tru e}", "{\"glyphBBoxes\": {}}"}) {
        error.clear();
        EXPECT_EQ(load(broken, error), nullptr) << broken;
        EXPECT_FALSE(error.empty()) << broken;
    }
    fs::remove_all(dir);
}

TEST(Composites, NotesAreBuiltAboutTheHead) {
    const SmuflFont& font = *SmuflFont::Shared();
    // A crotchet with its stem up: the head centred, the stem 3.5 spaces above the head's centre.
    Composite c = Compose(26, font);
    EXPECT_NEAR(c.ink.top, 3.5, 1e-6);
    EXPECT_NEAR(c.ink.bottom, -0.5, 1e-6);
    EXPECT_NEAR(c.ink.right, 0.59, 1e-6);
    // A demisemiquaver's stem reaches its flag's anchor.
    EXPECT_NEAR(Compose(32, font).ink.top, 3.5 + 0.376 + 0.0, 0.6);
    // Cue forms are 5/8 of the full ones.
    EXPECT_NEAR(Compose(57, font).ink.top, 3.5 * 5 / 8, 1e-6);
    // The small semibreve rest keeps its stave offset.
    EXPECT_NEAR(Compose(230, font).ink.top, 1.0 + 0.036 * 5 / 8, 1e-6);
    // A blank code has no parts.
    EXPECT_TRUE(Compose(243, font).parts.empty());
}

} // namespace
} // namespace nv::render
