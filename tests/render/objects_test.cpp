// The other objects of a page on the recording canvas: key-signature positions and cancelling
// naturals per clef, time-signature digits, clefs and octave marks, barlines and braces, texts
// (pieces, fonts, accidentals, boxes), headers and footers with their fields, line styles,
// hairpins, curves, shapes, the "~~~" symbol and the arpeggio.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>

#include <gtest/gtest.h>

#include "model/score.h"
#include "model/strings.h"
#include "model/text.h"
#include "render/barlines.h"
#include "render/clefs_signatures.h"
#include "render/every_kind.h"
#include "render/geometry.h"
#include "render/glyph_table.h"
#include "render/headers_footers.h"
#include "render/lines_curves.h"
#include "render/page.h"
#include "render/recording_canvas.h"
#include "render/shapes.h"
#include "render/texts.h"
#include "support/score_builder.h"

namespace nv::render {
namespace {

using nv::test::ScoreBuilder;
using Kind = RecordingCanvas::Kind;
using G = PlacedGlyph;

constexpr int kFlat = 44, kSharp = 46, kNatural = 48;

std::vector<RecordingCanvas::Op> Texts(const RecordingCanvas& rec) {
    return rec.ofKind(Kind::Text);
}

// ---- Key signatures -------------------------------------------------------------------------

TEST(KeySignature, PositionsPerClefAndCancellation) {
    const struct Case {
        const char* what;
        int clef;
        bool hasPrev;
        int prev;
        int key;
        bool flag;
        bool small;
        std::vector<G> expected;
    } cases[] = {
        {"treble, three flats at steps 0, 3, -1, eight apart",
         Treble,
         false,
         0,
         -3,
         true,
         false,
         {{kFlat, 60, 54}, {kFlat, 68, 42}, {kFlat, 76, 58}}},
        {"treble, three sharps at steps 4, 1, 5, ten apart",
         Treble,
         false,
         0,
         3,
         true,
         false,
         {{kSharp, 60, 38}, {kSharp, 70, 50}, {kSharp, 80, 34}}},
        {"bass sharps", Bass, false, 0, 2, true, false, {{kSharp, 60, 46}, {kSharp, 70, 58}}},
        {"bass flats", Bass, false, 0, -2, true, false, {{kFlat, 60, 62}, {kFlat, 68, 50}}},
        {"alto flats", Alto, false, 0, -2, true, false, {{kFlat, 60, 58}, {kFlat, 68, 46}}},
        {"alto sharps", Alto, false, 0, 2, true, false, {{kSharp, 60, 42}, {kSharp, 70, 54}}},
        {"tenor sharp", Tenor, false, 0, 1, true, false, {{kSharp, 60, 62}}},
        {"tenor flat", Tenor, false, 0, -1, true, false, {{kFlat, 60, 50}}},
        {"percussion places them as treble", Percussion, false, 0, 1, true, false, {{kSharp, 60, 38}}},
        {"sign change cancels whatever the flag: naturals first, two units left",
         Treble,
         true,
         2,
         -1,
         false,
         false,
         {{kNatural, 58, 38}, {kNatural, 66, 50}, {kFlat, 74, 54}}},
        {"to no key cancels whatever the flag",
         Treble,
         true,
         -2,
         0,
         false,
         false,
         {{kNatural, 58, 54}, {kNatural, 66, 42}}},
        {"fewer of the same sign, flag set: the dropped ones after",
         Treble,
         true,
         3,
         1,
         true,
         false,
         {{kSharp, 60, 38}, {kNatural, 70, 50}, {kNatural, 80, 34}}},
        {"fewer of the same sign, flag clear: no naturals",
         Treble,
         true,
         3,
         1,
         false,
         false,
         {{kSharp, 60, 38}}},
        {"more of the same sign: no naturals",
         Treble,
         true,
         -1,
         -2,
         true,
         false,
         {{kFlat, 60, 54}, {kFlat, 68, 42}}},
        {"no key after no key shows a non-printing natural",
         Treble,
         true,
         0,
         0,
         true,
         false,
         {{kNatural, 60, 54, Colour::Nonprinting}}},
        {"a first key of none shows one too",
         Treble,
         false,
         0,
         0,
         true,
         false,
         {{kNatural, 60, 54, Colour::Nonprinting}}},
        {"small stave: tiny sharps six apart, half steps truncated",
         Treble,
         false,
         0,
         2,
         true,
         true,
         {{glyph::TINYSHAR, 60, 44}, {glyph::TINYSHAR, 66, 52}}},
    };
    for (const Case& c : cases) {
        ScoreBuilder b;
        b.system(1);
        b.score().staves[1].SizeCode = c.small ? 1 : 0;
        b.at(30).clef(c.clef);
        if (c.hasPrev) b.at(40).key(c.prev);
        b.at(60).key(c.key);
        b.lastObject().Data[1] = c.flag ? 1 : 0;
        const int slot = b.last();
        auto score = b.build();
        EXPECT_EQ(KeySignatureGlyphs(*score, 1, slot, true), c.expected) << c.what;
    }
}

TEST(KeySignature, PrintingAndDamagedKeys) {
    ScoreBuilder b;
    b.system(1);
    b.at(40).key(0);
    const int none = b.last();
    b.at(60).key(100); // a damaged file: more than seven
    const int many = b.last();
    b.at(120).clef(Bass).at(140).key(1);
    b.lastObject().Data[1] = 0;
    const int afterClef = b.last();
    auto score = b.build();
    // The natural that shows an empty key is for the screen only.
    EXPECT_TRUE(KeySignatureGlyphs(*score, 1, none, false).empty());
    RecordingCanvas print(3);
    DrawKeySignature(print, *score, 1, none, Colour::Ink, false);
    EXPECT_TRUE(print.ops().empty());
    EXPECT_EQ(KeySignatureGlyphs(*score, 1, many, false).size(), 7u);
    // The clef in force is the last one before the signature.
    EXPECT_EQ(KeySignatureGlyphs(*score, 1, afterClef, false).back(), (G{kSharp, 140, 46}));
    EXPECT_TRUE(KeySignatureGlyphs(*score, 1, 99, true).empty());
}

// ---- Time signatures ------------------------------------------------------------------------

TEST(TimeSignature, DigitPlacement) {
    // One digit on x; two digits each moved aside by half the other's width and half the gap.
    const int w1 = GlyphInkWidth(9, false), w2 = GlyphInkWidth(10, false);
    ASSERT_GT(w1, 0);
    EXPECT_EQ(NumberGlyphs(3, 100, 54, false), (std::vector<G>{{11, 100, 54}}));
    EXPECT_EQ(NumberGlyphs(12, 100, 54, false),
              (std::vector<G>{{9, 100 - (w2 + 3) / 2, 54}, {10, 100 + (w1 + 3) / 2, 54}}));
    // Three digits with three units between their inks, centred together.
    std::vector<G> three = NumberGlyphs(128, 100, 54, false);
    ASSERT_EQ(three.size(), 3u);
    for (size_t i = 0; i + 1 < three.size(); ++i) {
        const int wa = GlyphInkWidth(three[i].glyph, false), wb = GlyphInkWidth(three[i + 1].glyph, false);
        EXPECT_EQ((three[i + 1].x - wb / 2) - (three[i].x - wa / 2 + wa), 3);
    }
    EXPECT_NEAR((three.front().x + three.back().x) / 2.0, 100, 3);
    // Small staves use the figured-bass digits.
    EXPECT_EQ(NumberGlyphs(7, 50, 20, true), (std::vector<G>{{197, 50, 20}}));
}

TEST(TimeSignature, DisplayKinds) {
    ScoreBuilder b;
    b.system(2);
    b.score().staves[2].SizeCode = 1;
    b.onStave(1).at(100).time(3, 4);
    const int numbered = b.last();
    b.at(150).time(4, 4, 1);
    const int common = b.last();
    b.at(200).time(2, 2, 2);
    const int cut = b.last();
    b.at(250).time(5, 1);
    b.lastObject().Data[2] = 1;
    const int single = b.last();
    auto preset = [&](int x, int index) {
        ScoreObject o = EmptyObject();
        o.Type = ObjectType::CommonTime;
        o.X = static_cast<int16_t>(x);
        o.Data[0] = static_cast<uint8_t>(index);
        b.object(o);
        return b.last();
    };
    const int six8 = preset(300, 12), one = preset(350, 2), cutPreset = preset(400, 1), bad = preset(450, 15);
    b.onStave(2).at(100).time(6, 8);
    const int small = b.last();
    b.at(150).time(4, 4, 1);
    const int smallCommon = b.last();
    auto score = b.build();
    const int top = 54, y2 = 134; // the two staves' centre lines
    EXPECT_EQ(TimeSignatureGlyphs(*score, 1, numbered),
              (std::vector<G>{{11, 105, top}, {12, 105, top + 16}}));
    EXPECT_EQ(TimeSignatureGlyphs(*score, 1, common), (std::vector<G>{{19, 155, top}}));
    EXPECT_EQ(TimeSignatureGlyphs(*score, 1, cut), (std::vector<G>{{20, 205, top}}));
    EXPECT_EQ(TimeSignatureGlyphs(*score, 1, single), (std::vector<G>{{13, 255, top + 8}}));
    EXPECT_EQ(TimeSignatureGlyphs(*score, 1, six8), (std::vector<G>{{14, 305, top}, {16, 305, top + 16}}));
    EXPECT_EQ(TimeSignatureGlyphs(*score, 1, one), (std::vector<G>{{9, 355, top + 8}}));
    EXPECT_EQ(TimeSignatureGlyphs(*score, 1, cutPreset), (std::vector<G>{{20, 405, top}}));
    EXPECT_TRUE(TimeSignatureGlyphs(*score, 1, bad).empty());
    // Small stave: no x shift, the numbers 4 units up, a small spacing between them.
    EXPECT_EQ(TimeSignatureGlyphs(*score, 2, small),
              (std::vector<G>{{196, 100, y2 - 4}, {198, 100, y2 + 6}}));
    EXPECT_EQ(TimeSignatureGlyphs(*score, 2, smallCommon), (std::vector<G>{{238, 150, y2}}));
}

// ---- Clefs ----------------------------------------------------------------------------------

TEST(Clef, GlyphsAndOctaveMarks) {
    EXPECT_EQ(ClefGlyph(Treble, false), 3);
    EXPECT_EQ(ClefGlyph(Bass, false), 2);
    EXPECT_EQ(ClefGlyph(Alto, false), 0);
    EXPECT_EQ(ClefGlyph(Tenor, false), 1);
    EXPECT_EQ(ClefGlyph(Treble, true), 7);
    EXPECT_EQ(ClefGlyph(Percussion, false), glyph::NOTHING);

    ScoreBuilder b;
    b.system(2);
    b.score().staves[2].SizeCode = 1;
    b.onStave(1).at(100).clef(Treble);
    b.lastObject().Data[3] = 1; // 8 below
    const int trebleDown = b.last();
    b.at(200).clef(Bass);
    b.lastObject().Data[2] = 1; // 8 above
    const int bassUp = b.last();
    b.onStave(2).at(100).clef(Treble);
    b.lastObject().Data[3] = 1;
    const int smallDown = b.last();
    auto score = b.build();

    const struct {
        int stave, slot;
        int glyph, x, y;
        double textX, textY, height;
    } cases[] = {
        {1, trebleDown, 3, 100, 54, 94, 80, 16},
        {1, bassUp, 2, 200, 54, 192, 22, 16},
        {2, smallDown, 3, 100, 134, 94, 150, 8 * 4.0 / 3},
    };
    for (const auto& c : cases) {
        RecordingCanvas rec;
        DrawClef(rec, *score, c.stave, c.slot, Colour::Ink, false);
        ASSERT_EQ(rec.glyphs().size(), 1u);
        EXPECT_EQ(rec.glyphs()[0].id, c.glyph);
        EXPECT_EQ(rec.glyphs()[0].small, c.stave == 2);
        auto texts = Texts(rec);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].text, "8");
        EXPECT_DOUBLE_EQ(texts[0].x1, c.textX);
        EXPECT_DOUBLE_EQ(texts[0].y1, c.textY);
        EXPECT_NEAR(texts[0].style.height, c.height, 1e-9);
        EXPECT_EQ(texts[0].style.family, "Times New Roman");
    }
}

TEST(Dispatcher, InvisibleObjectsAreMagentaOnScreenAndNotPrinted) {
    ScoreBuilder b;
    b.system(1);
    b.at(100).clef(Treble);
    b.lastObject().Invisible = 1;
    b.at(150).line(50, 0);
    b.lastObject().Invisible = 1;
    auto score = b.build();
    for (int k = 1; k <= 2; ++k) {
        RecordingCanvas screen, print(3);
        DrawObject(screen, *score, 1, k, Colour::Ink, false);
        DrawObject(print, *score, 1, k, Colour::Ink, false);
        ASSERT_FALSE(screen.ops().empty());
        for (const auto& op : screen.ops()) EXPECT_EQ(op.colour, Colour::Invisible);
        EXPECT_TRUE(print.ops().empty());
    }
}

// ---- Barlines, brackets and braces ----------------------------------------------------------

TEST(Barline, BarsDotsAndSystems) {
    ScoreBuilder b;
    b.system(2);
    b.score().staves[1].BarlineThrough = 1;
    b.onStave(1).at(100).barline(0);
    const int single = b.last();
    b.at(200).barline(2);
    const int repeat = b.last();
    b.onStave(2).at(300).barline(1);
    b.lastObject().Data[1] = 1; // independent
    const int independent = b.last();
    b.at(400).barline(0);
    const int lowerSystem = b.last();
    auto score = b.build();

    RecordingCanvas rec;
    DrawBarline(rec, *score, 1, single, Colour::Ink, false);
    // A thin barline (0.16 of a space) centred on x, from the top line's row of stave 1 through the
    // gap to the bottom line's row of stave 2 (lines at 38..70 and 118..150, drawn a row higher
    // on the screen).
    auto rects = rec.ofKind(Kind::Rect);
    ASSERT_EQ(rects.size(), 2u);
    const double want[2][4] = {{100 - 0.64, 37, 100 + 0.64, 118}, {100 - 0.64, 117, 100 + 0.64, 150}};
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(rects[i].x1, want[i][0], 1e-9);
        EXPECT_NEAR(rects[i].y1, want[i][1], 1e-9);
        EXPECT_NEAR(rects[i].x2, want[i][2], 1e-9);
        EXPECT_NEAR(rects[i].y2, want[i][3], 1e-9);
    }

    rec.reset();
    DrawBarline(rec, *score, 1, repeat, Colour::Ink, false);
    EXPECT_EQ(rec.ofKind(Kind::Rect).size(), 4u);    // two bars on each stave
    EXPECT_EQ(rec.ofKind(Kind::Ellipse).size(), 4u); // two dots on each
    // Right of the thin bar, 0.3 of a space of white before them.
    double barsEnd = 0;
    for (const auto& r : rec.ofKind(Kind::Rect)) barsEnd = std::max(barsEnd, r.x2);
    for (const auto& e : rec.ofKind(Kind::Ellipse)) EXPECT_NEAR(e.x1 - e.x2 - barsEnd, 0.3 * 8, 1e-9);

    // An independent barline and a system barline of a lower stave stay on their stave.
    for (int slot : {independent, lowerSystem}) {
        rec.reset();
        DrawBarline(rec, *score, 2, slot, Colour::Ink, false);
        for (const auto& r : rec.ofKind(Kind::Rect)) EXPECT_GE(r.y1, 117);
    }

    // At printer resolution the bars reach over the three-pixel stave lines.
    RecordingCanvas print(3);
    DrawBarline(print, *score, 1, single, Colour::Ink, false);
    ASSERT_FALSE(print.ofKind(Kind::Rect).empty());
    EXPECT_NEAR(print.ofKind(Kind::Rect)[0].y1 * 3, 3 * 38 - 1, 1e-9);

    // Styles beyond the menu's draw a single barline; the glyph styles their glyphs.
    EXPECT_EQ(BarlineShapeOf(200).bars.size(), 1u);
    EXPECT_EQ(BarlineShapeOf(6).glyph, 224);
    EXPECT_EQ(BarlineShapeOf(7).glyphOffsets.size(), 2u);
    EXPECT_EQ(BarlineShapeOf(8).glyph, 225);
    EXPECT_EQ(BarlineShapeOf(4).dots.size(), 2u);
}

TEST(Barline, BarNumbers) {
    ScoreBuilder b;
    b.system(1);
    b.at(300).barline(0);
    b.lastObject().setDataU16(4, 17);
    b.lastObject().Data[6] = 1;
    b.at(400).barline(0);
    b.lastObject().setDataU16(4, 1); // below 2: never drawn
    b.lastObject().Data[6] = 1;
    auto score = b.build();
    score->header.BoxedBarNumbers = true;
    RecordingCanvas rec;
    DrawBarline(rec, *score, 1, 1, Colour::Ink, false);
    auto texts = Texts(rec);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "17");
    const TextStyle face = FontStyle(score->header.BarNumberFont, 1, false);
    EXPECT_DOUBLE_EQ(texts[0].x1, 300 - rec.textWidth("17", face) / 2);
    EXPECT_EQ(texts[0].y1, std::lround(54 - 16 - rec.textMetrics(face).height() - 3));
    EXPECT_EQ(rec.ofKind(Kind::Rect).size(), 1u + 4u); // the bar and the box
    rec.reset();
    DrawBarline(rec, *score, 1, 2, Colour::Ink, false);
    EXPECT_TRUE(Texts(rec).empty());
}

TEST(Brace, FromTopLineToBottomLineOfTheGroup) {
    ScoreBuilder b;
    b.system(3);
    b.score().staves[1].BraceNext = 1;
    b.score().staves[2].BraceNext = 1;
    auto score = b.build();
    RecordingCanvas rec;
    DrawBraces(rec, *score, 1, 3, Colour::Ink);
    const auto outlines = rec.ofKind(Kind::Polygon);
    ASSERT_EQ(outlines.size(), 1u);
    double top = 1e9, bottom = -1e9, leftmost = 1e9, rightmost = -1e9;
    for (const PointF& p : outlines[0].points) {
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
        leftmost = std::min(leftmost, p.x);
        rightmost = std::max(rightmost, p.x);
    }
    // Stave 1's top line (38) to stave 3's bottom line (230), over the line rows drawn a row higher
    // on the screen; its tip eight units left of where it meets the staves two units before LeftX.
    EXPECT_DOUBLE_EQ(top, 37);
    EXPECT_DOUBLE_EQ(bottom, 230);
    EXPECT_NEAR(leftmost, 17 - 2 - 8, 0.5);
    EXPECT_NEAR(rightmost, 17 - 2, 0.5);
}

TEST(StaveFurniture, SystemLineBracketAndFullEndBar) {
    ScoreBuilder b;
    b.system(2);
    Stave& s1 = b.score().staves[1];
    Stave& s2 = b.score().staves[2];
    s1.Bracket = s2.Bracket = 1;
    s1.BracketNext = 1;
    s1.FullEndBar = 1;
    auto score = b.build();
    RecordingCanvas rec;
    DrawStaveFurniture(rec, *score, 1, Colour::Ink);
    // The top hook, on the top line; the bar at LeftX - 3, four wide, to stave 2's bottom line.
    ASSERT_EQ(rec.glyphs(42).size(), 1u);
    EXPECT_EQ(rec.glyphs(42)[0].y, 38 + 16);
    bool bar = false, endBar = false, systemLine = false;
    for (const auto& r : rec.ofKind(Kind::Rect)) {
        if (r.x1 == 12 && r.x2 == 16 && r.y1 == 37 && r.y2 == 150) bar = true;
        if (std::abs(r.x1 - (955 - 0.64)) < 1e-9 && std::abs(r.x2 - (955 + 0.64)) < 1e-9) endBar = true;
        if (r.x1 == 17 && r.x2 == 18) systemLine = true;
    }
    EXPECT_TRUE(bar);
    EXPECT_TRUE(endBar);
    EXPECT_TRUE(systemLine);
    // A forced page break is marked at the stave's MaxY across the screen page, never printed.
    score->staves[2].ForcedBk = 1;
    RecordingCanvas print(3);
    DrawStaveFurniture(print, *score, 2, Colour::Ink);
    for (const auto& r : print.ofKind(Kind::Rect)) EXPECT_NE(r.x2, 960);
    rec.reset();
    DrawStaveFurniture(rec, *score, 2, Colour::Ink);
    bool mark = false;
    for (const auto& r : rec.ofKind(Kind::Rect))
        if (r.colour == Colour::Nonprinting && r.x1 == 0 && r.x2 == 960 && r.y1 == score->staves[2].MaxY - 1)
            mark = true;
    EXPECT_TRUE(mark);
    ASSERT_EQ(rec.glyphs(43).size(), 1u);
    EXPECT_EQ(rec.glyphs(43)[0].y, 150 - 16);
    EXPECT_TRUE(rec.glyphs(42).empty());
}

// ---- Texts ----------------------------------------------------------------------------------

TEST(Text, FacesFromTheFontTable) {
    FontRecord f;
    f.Name = "Arial";
    f.Size = 12;
    f.Style = fontstyle::Bold | fontstyle::Underline;
    const TextStyle screen = FontStyle(f, 1, false);
    EXPECT_EQ(screen.family, "Arial");
    EXPECT_DOUBLE_EQ(screen.height, 16); // 12 points on a 96-dpi screen
    EXPECT_TRUE(screen.bold && screen.underline && !screen.italic && !screen.strikeOut);
    // Printing sets (3 x 12 - 2) points at three pixels a unit.
    EXPECT_NEAR(FontStyle(f, 3, false).height, 34 * 4.0 / 9, 1e-9);
    EXPECT_DOUBLE_EQ(FontStyle(f, 1, true).squeeze, 5.0 / 8);
    FontRecord empty;
    EXPECT_EQ(FontStyle(empty, 1, false).family, "Times New Roman");
    EXPECT_DOUBLE_EQ(FontStyle(empty, 1, false).height, 16);
    // Windows-1252 letters reach the canvas as UTF-8.
    EXPECT_EQ(TextToUtf8("caf\xE9 \x80"), "caf\xC3\xA9 \xE2\x82\xAC");
}

TEST(Text, AccidentalsAndNarrowSpaces) {
    RecordingCanvas rec; // half an em per character: 8 units at 16
    const TextStyle face = FontStyle(DefaultFont(), 1, false);
    const TextBox box = DrawText(rec,
                                 "B\x1D!\x1E"
                                 "c",
                                 face, 100, 20, Colour::Ink, false);
    EXPECT_DOUBLE_EQ(box.width, 5 * 8); // "Bd!ic"
    auto texts = Texts(rec);
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0].text, "B");
    EXPECT_DOUBLE_EQ(texts[0].x1, 100);
    // The flat from the music font on the text's baseline, within the width of the "d".
    EXPECT_EQ(texts[1].style.family, "Bravura");
    EXPECT_EQ(texts[1].text, "\xEE\xB5\xA0");
    EXPECT_GE(texts[1].x1, 108);
    EXPECT_LT(texts[1].x1, 116);
    EXPECT_DOUBLE_EQ(texts[1].y1, 20);
    EXPECT_EQ(texts[2].text, "!");
    EXPECT_DOUBLE_EQ(texts[2].x1, 116);
    EXPECT_EQ(texts[3].text, "c"); // after the narrow space, as wide as an "i"
    EXPECT_DOUBLE_EQ(texts[3].x1, 132);
    EXPECT_EQ(MeasureText(rec, "\x1B\x1C", face).width, 16);
}

TEST(Text, ObjectsPiecesBoxesAndColours) {
    ScoreBuilder b;
    b.system(2);
    b.score().staves[2].SizeCode = 1;
    b.onStave(1).at(100).text("a text of several pieces", 1);
    const int first = b.last() - 2;
    b.at(300).text("boxed", 1, textflag::Boxed);
    const int boxed = b.last();
    b.at(400).text("everywhere", 1, textflag::Global);
    const int global = b.last();
    b.onStave(2).at(100).text("small", 1);
    const int small = b.last();
    auto score = b.build();

    RecordingCanvas rec;
    for (int k = 1; k <= score->staves[1].Nobjec; ++k) DrawObject(rec, *score, 1, k, Colour::Ink, false);
    std::vector<std::string> drawn;
    for (const auto& t : Texts(rec)) drawn.push_back(t.text);
    // Each text once, its pieces joined; continuation pieces draw nothing of their own.
    EXPECT_EQ(drawn, (std::vector<std::string>{"a text of several pieces", "boxed", "everywhere"}));

    // A chain that leads back to its first piece is followed once.
    score->staves[1].Objects[first + 2].text.NextPiece = static_cast<uint8_t>(first);
    rec.reset();
    DrawObject(rec, *score, 1, first, Colour::Ink, false);
    ASSERT_EQ(Texts(rec).size(), 1u);
    EXPECT_EQ(Texts(rec)[0].text, "a text of several pieces");

    rec.reset();
    DrawObject(rec, *score, 1, boxed, Colour::Ink, false);
    EXPECT_EQ(rec.ofKind(Kind::Rect).size(), 4u); // the frame

    rec.reset();
    DrawObject(rec, *score, 1, global, Colour::Ink, false);
    EXPECT_EQ(Texts(rec)[0].colour, Colour::UniversalText);
    RecordingCanvas print(3);
    DrawObject(print, *score, 1, global, Colour::Ink, false);
    EXPECT_EQ(Texts(print)[0].colour, Colour::Ink);

    // On a small stave: squeezed, and its y moved towards the centre line by 5/8.
    rec.reset();
    DrawObject(rec, *score, 2, small, Colour::Ink, false);
    ASSERT_EQ(Texts(rec).size(), 1u);
    EXPECT_DOUBLE_EQ(Texts(rec)[0].style.squeeze, 5.0 / 8);
    EXPECT_DOUBLE_EQ(Texts(rec)[0].y1, 134 + MulDiv(-40, 5, 8));
}

// ---- Headers and footers --------------------------------------------------------------------

TEST(HeaderFooter, FieldsFilledPerPrintedPage) {
    ScoreBuilder b;
    b.system(1);
    Score& s = b.score();
    s.page.Footer = 0.5;
    b.onStave(0).at(20).textAt("Page @P of a long title", 12, ObjectType::Headertext, 1);
    b.at(400).textAt("@p @P", 12, ObjectType::Headertext, 1);
    b.at(600).textAt("@N: @D / @d @T[part]", 12, ObjectType::Headertext, 1);
    b.at(30).textAt("Footer", 10, ObjectType::Footertext, 1);
    b.at(0).line(900, 0);
    b.lastObject().Y = 40;
    auto score = b.build();
    PrintInfo info{"/music/scores/minuet.nvl", "Saturday, 12 December 2026", "12/12/2026", "14:05"};

    RecordingCanvas rec(3);
    DrawHeaderAndFooter(rec, *score, 3, info);
    std::vector<std::string> drawn;
    for (const auto& t : Texts(rec)) drawn.push_back(t.text);
    EXPECT_EQ(drawn, (std::vector<std::string>{"Page 3 of a long title", "3 @P",
                                               "minuet.nvl: Saturday, 12 December 2026 / 12/12/2026 14:05",
                                               "Footer"}));
    // The footer stands from the top of the footer area: (11 - 0.5 - 0.5 - 0.5) x 128 below.
    EXPECT_EQ(FooterTop(*score), 1216);
    EXPECT_DOUBLE_EQ(Texts(rec)[3].x1, 30);
    EXPECT_DOUBLE_EQ(Texts(rec)[3].y1, 10 + 1216);
    EXPECT_FALSE(rec.ofKind(Kind::Rect).empty()); // the header line

    // The first page number follows the score's.
    score->header.Page1 = 5;
    rec.reset();
    DrawHeaderAndFooter(rec, *score, 3, info);
    EXPECT_EQ(Texts(rec)[0].text, "Page 7 of a long title");
}

TEST(HeaderFooter, TheHeaderFooterPageOnTheScreen) {
    ScoreBuilder b;
    b.system(1);
    Score& s = b.score();
    s.page.Header = 0.5;
    s.page.Footer = 0.5;
    b.onStave(0).at(20).textAt("Page @P", 12, ObjectType::Headertext, 1);
    b.at(30).textAt("@N", 10, ObjectType::Footertext, 1);
    auto score = b.build();
    RecordingCanvas rec;
    DrawHeaderFooterPage(rec, *score, 400);
    auto texts = Texts(rec);
    ASSERT_EQ(texts.size(), 2u + 6u);
    // The codes as typed, in navy; the footer text from the top of the footer area.
    EXPECT_EQ(texts[0].text, "Page @P");
    EXPECT_EQ(texts[0].colour, Colour::UniversalText);
    EXPECT_EQ(texts[1].text, "@N");
    EXPECT_DOUBLE_EQ(texts[1].y1, 10 + FooterTop(*score));
    // The red line under the 64-unit header and the silver music area below it.
    bool red = false, silver = false;
    for (const auto& r : rec.ofKind(Kind::Rect)) {
        if (r.colour == Colour::Edit && r.y1 == 64) red = true;
        if (r.colour == Colour::MusicArea && r.y1 == 65 && r.y2 == FooterTop(*score) - 2 && r.x2 == 960)
            silver = true;
    }
    EXPECT_TRUE(red);
    EXPECT_TRUE(silver);
    // The explanation starts 40 below the header line, shrunk to fit 400 units: message 824 is
    // 86 letters of half an em, so 6 points.
    EXPECT_EQ(texts[2].text, MessageText(msg::HeaderPageThis));
    EXPECT_DOUBLE_EQ(texts[2].y1, 104);
    EXPECT_DOUBLE_EQ(texts[3].style.height, 8);
    // However narrow the screen, the face stops at one point.
    rec.reset();
    DrawHeaderFooterPage(rec, *score, 0);
    EXPECT_DOUBLE_EQ(Texts(rec).back().style.height, 4.0 / 3);
    RecordingCanvas print(3);
    DrawHeaderFooterPage(print, *score, 400);
    EXPECT_TRUE(print.ops().empty());
}

// ---- Lines ----------------------------------------------------------------------------------

TEST(LineStyle, DashesWavesAndBreaks) {
    std::vector<Segment> dashes = DashSegments({0, 0}, {100, 0}, 5, 5);
    ASSERT_EQ(dashes.size(), 10u);
    EXPECT_DOUBLE_EQ(dashes[9].a.x, 90);
    EXPECT_DOUBLE_EQ(dashes[9].b.x, 95);
    dashes = DashSegments({0, 0}, {100, 0}, 7, 5);
    EXPECT_DOUBLE_EQ(dashes.back().a.x, 96);
    EXPECT_DOUBLE_EQ(dashes.back().b.x, 100); // cut short at the end

    // 100 long with half-period 10: ten half-waves of amplitude 10 / pi, six points each.
    std::vector<PointF> wave = WavePoints({0, 50}, {100, 50}, 10, 6);
    ASSERT_EQ(wave.size(), 61u);
    double top = 50, bottom = 50;
    for (const PointF& p : wave) top = std::min(top, p.y), bottom = std::max(bottom, p.y);
    EXPECT_NEAR(50 - top, 10 / std::numbers::pi, 1e-6);
    EXPECT_NEAR(bottom - 50, 10 / std::numbers::pi, 1e-6);
    EXPECT_NEAR(wave.back().x, 100, 1e-9);
    EXPECT_NEAR(wave.back().y, 50, 1e-9);
    EXPECT_EQ(WavePoints({0, 0}, {100, 0}, 10, 18).size(), 181u);
    // A half-period longer than the line still makes one half-wave.
    EXPECT_EQ(WavePoints({0, 0}, {4, 0}, 20, 6).size(), 7u);
    EXPECT_TRUE(WavePoints({5, 5}, {5, 5}, 10, 6).empty());

    ScoreObject o = EmptyObject();
    o.Type = ObjectType::Line;
    o.X = 100;
    o.Y = 20;
    o.setDataI16(0, 100);
    o.Data[4] = 2;
    o.Data[5] = 3; // with a break
    o.Data[6] = 5;
    o.Data[7] = 0; // out of range: 5
    LineGeometry g = LineObjectGeometry(o, false, 1);
    ASSERT_EQ(g.pieces.size(), 2u);
    EXPECT_DOUBLE_EQ(g.pieces[0].b.x, 147.5);
    EXPECT_DOUBLE_EQ(g.pieces[1].a.x, 152.5);
    EXPECT_EQ(g.width, 2);
    EXPECT_EQ(LineObjectGeometry(o, false, 3).width, 6);
}

TEST(LineStyle, Legs) {
    ScoreObject o = EmptyObject();
    o.Type = ObjectType::Line;
    o.X = 100;
    o.Y = 20;
    o.setDataI16(0, 80);
    o.Data[8] = 15;
    const struct {
        int direction, ends;
        bool small;
        std::vector<double> expected; // x1 y1 x2 y2 of each leg
    } cases[] = {
        {1, 3, false, {100, 20, 100, 35, 180, 20, 180, 35}},
        {2, 2, false, {180, 20, 180, 5}},
        {3, 1, false, {100, 20, 85, 20}},
        {4, 1, true, {100, 20, 109, 20}}, // 15 x 5/8 on a small stave
        {0, 3, false, {}},
    };
    for (const auto& c : cases) {
        o.Data[9] = static_cast<uint8_t>(c.direction);
        o.Data[10] = static_cast<uint8_t>(c.ends);
        std::vector<double> got;
        for (const Segment& s : LineObjectGeometry(o, c.small, 1).legs)
            got.insert(got.end(), {s.a.x, s.a.y, s.b.x, s.b.y});
        EXPECT_EQ(got, c.expected) << "direction " << c.direction;
    }
}

TEST(LineStyle, SlopedLinesWhenPrintingWithVectorsLater) {
    ScoreBuilder b;
    b.system(1);
    b.at(100).line(100, 20, 0);
    b.at(300).line(100, 20, 1);
    auto score = b.build();
    DrawContext noSloped;
    noSloped.slopedLinesEnabled = false;
    RecordingCanvas print(3, noSloped);
    DrawObject(print, *score, 1, 1, Colour::Ink, false);
    EXPECT_TRUE(print.ops().empty()); // left to the printer's vector pass
    DrawObject(print, *score, 1, 2, Colour::Ink, false);
    EXPECT_FALSE(print.ops().empty()); // styled lines are always drawn
}

TEST(Hairpin, Ends) {
    ScoreBuilder b;
    b.system(2);
    b.score().staves[2].SizeCode = 1;
    b.onStave(1).at(100).hairpin(120, 8, 40, 2);
    b.onStave(2).at(100).hairpin(-120, 8, 40, 1);
    auto score = b.build();
    const HairpinGeometry normal = HairpinOf(score->staves[1], score->staves[1].Objects[1]);
    EXPECT_DOUBLE_EQ(normal.upper.a.x, 100);
    EXPECT_DOUBLE_EQ(normal.upper.a.y, 94);
    EXPECT_DOUBLE_EQ(normal.upper.b.x, 220);
    EXPECT_DOUBLE_EQ(normal.upper.b.y, 86);
    EXPECT_DOUBLE_EQ(normal.lower.b.y, 102);
    EXPECT_EQ(normal.thickness, 2);
    // On a small stave the y values come 5/8 of the way to the centre line (134).
    const HairpinGeometry small = HairpinOf(score->staves[2], score->staves[2].Objects[1]);
    EXPECT_DOUBLE_EQ(small.upper.a.y, 134 + 25);
    EXPECT_DOUBLE_EQ(small.upper.b.x, -20);
    EXPECT_DOUBLE_EQ(small.upper.b.y, 134 + MulDiv(32, 5, 8));
    EXPECT_DOUBLE_EQ(small.lower.b.y, 134 + MulDiv(48, 5, 8));
    RecordingCanvas rec;
    DrawObject(rec, *score, 1, 1, Colour::Ink, false);
    EXPECT_EQ(rec.ofKind(Kind::Line).size(), 2u);
}

// ---- Curves ---------------------------------------------------------------------------------

TEST(Curve, PointsSplineAndThickness) {
    ScoreBuilder b;
    b.system(1);
    b.curve({{200, -20}, {100, 0}, {300, 0}, {301, 5}}, 4);
    auto score = b.build();
    const Stave& st = score->staves[1];
    // Sorted by x, the point within 2 units of the last kept dropped; only the first piece draws.
    std::vector<PointF> pts = CurvePoints(st, 1);
    ASSERT_EQ(pts.size(), 3u);
    EXPECT_DOUBLE_EQ(pts[0].x, 100);
    EXPECT_DOUBLE_EQ(pts[1].y, 34);
    EXPECT_TRUE(CurvePoints(st, 2).empty());

    const std::vector<double> m = SplineSecondDerivatives(pts);
    for (const PointF& p : pts) EXPECT_NEAR(SplineAt(pts, m, p.x), p.y, 1e-9);
    EXPECT_DOUBLE_EQ(m.front(), 0);
    EXPECT_DOUBLE_EQ(m.back(), 0);

    std::vector<CurveColumn> cols = CurveColumns(pts, 4, false, 1);
    ASSERT_EQ(cols.size(), 201u);
    EXPECT_EQ(cols[100].top, 34);
    EXPECT_EQ(cols[100].bottom - cols[100].top, 4); // t units thick in the middle
    EXPECT_EQ(cols.front().bottom - cols.front().top, 1);
    // A straight two-point curve keeps its thickness; a dotted one leaves out odd columns.
    std::vector<PointF> two = {{0, 10}, {50, 10}};
    for (const CurveColumn& c : CurveColumns(two, 3, false, 1)) EXPECT_EQ(c.bottom - c.top, 3);
    for (const CurveColumn& c : CurveColumns(two, 1, true, 1)) EXPECT_EQ(c.x % 2, 0);
    EXPECT_EQ(CurveColumns(two, 1, false, 3).size(), 151u);

    // The first piece learns where the drawn curve reaches, for the stave's extent.
    score->staves[1].MinY = 40;
    StoreCurveExtents(*score, 1);
    EXPECT_EQ(score->staves[1].Objects[1].dataI16(3), 34 - 54 - 7);
    EXPECT_EQ(score->staves[1].Objects[1].dataI16(5), 54 - 54 + 7);
    EXPECT_EQ(score->staves[1].MinY, 34 - 7);
}

TEST(Curve, ChainLoopsAreFollowedOnce) {
    ScoreBuilder b;
    b.system(1);
    b.curve({{100, 0}, {150, -10}, {200, 0}});
    Stave& st = b.score().staves[1];
    st.Objects[3].Data[1] = 2; // the last point leads back
    auto score = b.build();
    EXPECT_EQ(CurvePoints(score->staves[1], 1).size(), 3u);
    RecordingCanvas rec;
    DrawCurve(rec, *score, 1, 1, Colour::Ink, false, true);
    EXPECT_EQ(rec.glyphs(picture::kAnchorMark).size(), 3u);
}

// ---- Shapes, symbols, arpeggios -------------------------------------------------------------

TEST(Shape, Extents) {
    ScoreBuilder b;
    b.system(2);
    b.score().staves[2].SizeCode = 1;
    b.onStave(1).at(100).shape(0, 6, 0, -4);
    b.at(200).shape(1, 5, 0, -4);
    b.at(300).shape(2, 30, -16, -4);
    b.at(400).shape(3, -20, 10, -4);
    b.at(500).shape(7, 10, 10, -4);
    b.onStave(2).at(100).shape(2, 32, 16, 0);
    auto score = b.build();
    const struct {
        int stave, slot;
        std::vector<double> box;
    } cases[] = {
        {1, 1, {94, 44, 106, 56}},    // a circle about its point
        {1, 2, {195, 45, 205, 55}},   // a square about its point
        {1, 3, {300, 34, 330, 50}},   // a rectangle whose height points up
        {1, 4, {380, 50, 400, 60}},   // an ellipse whose width points left
        {2, 1, {100, 134, 120, 144}}, // 5/8 on a small stave
    };
    for (const auto& c : cases) {
        ShapeGeometry g;
        ASSERT_TRUE(ShapeOf(score->staves[c.stave], score->staves[c.stave].Objects[c.slot], g));
        EXPECT_EQ((std::vector<double>{g.left, g.top, g.right, g.bottom}), c.box) << c.stave << "/" << c.slot;
    }
    ShapeGeometry unknown;
    EXPECT_FALSE(ShapeOf(score->staves[1], score->staves[1].Objects[5], unknown));
    RecordingCanvas rec;
    DrawObject(rec, *score, 1, 5, Colour::Ink, false);
    EXPECT_TRUE(rec.ops().empty());
}

TEST(Shape, WhiteShapesEraseOnPaperAndShowOnScreen) {
    ScoreBuilder b;
    b.system(1);
    b.at(100).shape(2, 30, 20, -10, false, true);
    b.at(200).shape(0, 8, 0, 0, true);
    auto score = b.build();
    RecordingCanvas screen, print(3);
    DrawObject(screen, *score, 1, 1, Colour::Ink, false);
    DrawObject(print, *score, 1, 1, Colour::Ink, false);
    ASSERT_EQ(print.ofKind(Kind::Rect).size(), 1u);
    EXPECT_EQ(print.ofKind(Kind::Rect)[0].colour, Colour::Paper);
    for (const auto& op : screen.ops()) EXPECT_EQ(op.colour, Colour::Erase);
    // A filled circle prints an ink disc with its outline.
    print.reset();
    DrawObject(print, *score, 1, 2, Colour::Ink, false);
    auto ellipses = print.ofKind(Kind::Ellipse);
    ASSERT_EQ(ellipses.size(), 2u);
    EXPECT_TRUE(ellipses[0].filled);
    EXPECT_DOUBLE_EQ(ellipses[0].x2, 8);
}

TEST(SymbolObject, RepeatsAndBarCounts) {
    ScoreBuilder b;
    b.system(2);
    b.score().staves[2].SizeCode = 1;
    b.onStave(1).at(100).symbol(180, -30, 3, 8, 2);
    b.at(200).symbol(137, 0);
    b.lastObject().setDataU16(7, 12);
    b.at(300).symbol(137, 0);
    b.onStave(2).at(100).symbol(65, -40, 1, 0, -8);
    auto score = b.build();
    const Stave& s1 = score->staves[1];
    EXPECT_EQ(SymbolObjectGlyphs(s1, s1.Objects[1]),
              (std::vector<G>{{180, 100, 24}, {180, 108, 26}, {180, 116, 28}, {180, 124, 30}}));
    std::vector<G> rest = SymbolObjectGlyphs(s1, s1.Objects[2]);
    ASSERT_EQ(rest.size(), 3u);
    EXPECT_EQ(rest[0], (G{137, 200, 54}));
    // The count above the stave in time-signature digits: 1 and 2, their foot 4 over the top line.
    EXPECT_EQ(rest[1].glyph, 9);
    EXPECT_EQ(rest[2].glyph, 10);
    EXPECT_EQ(rest[1].y, 34);
    EXPECT_EQ(SymbolObjectGlyphs(s1, s1.Objects[3]).size(), 1u); // no count, no number
    const Stave& s2 = score->staves[2];
    EXPECT_EQ(SymbolObjectGlyphs(s2, s2.Objects[1]),
              (std::vector<G>{{65, 100, 134 - 25}, {65, 100, 134 + MulDiv(-48, 5, 8)}}));
}

TEST(Arpeggio, SegmentsAndArrows) {
    ScoreBuilder b;
    b.system(1);
    b.at(100).arpeggio(3, 10, true, true);
    b.at(200).arpeggio(1, 10, true, true);
    b.at(300).arpeggio(0, 10);
    auto score = b.build();
    const Stave& st = score->staves[1];
    EXPECT_EQ(ArpeggioGlyphs(st, st.Objects[1]),
              (std::vector<G>{{241, 102, 70}, {157, 102, 62}, {240, 102, 54}}));
    EXPECT_EQ(ArpeggioGlyphs(st, st.Objects[2]), (std::vector<G>{{240, 202, 70}}));
    EXPECT_EQ(ArpeggioGlyphs(st, st.Objects[3]), (std::vector<G>{{157, 302, 70}}));
}

// ---- The page with every kind ---------------------------------------------------------------

TEST(EveryKind, EachObjectDrawsAtBothResolutions) {
    auto score = nv::test::EveryKindScore();
    std::set<ObjectType> seen;
    for (int ppu : {1, 3}) {
        for (int s = 1; s <= score->Nstaves(); ++s) {
            const Stave& st = score->staves[s];
            for (int k = 1; k <= st.Nobjec; ++k) {
                const ScoreObject& o = st.Objects[k];
                // Pieces after a text's first and points after a curve's first draw with it.
                if (o.isTextPiece() && (o.text.TextFlags & textflag::Continuation)) continue;
                if (o.Type == ObjectType::Curve && o.Data[2] != 0) continue;
                RecordingCanvas rec(ppu);
                DrawObject(rec, *score, s, k, Colour::Ink, false);
                EXPECT_FALSE(rec.ops().empty()) << "stave " << s << " slot " << k << " type " << int(o.Type);
                seen.insert(o.Type);
            }
        }
    }
    for (ObjectType t : {ObjectType::Clef, ObjectType::Keysig, ObjectType::Timesig, ObjectType::CommonTime,
                         ObjectType::Barline, ObjectType::Note, ObjectType::OldText, ObjectType::Line,
                         ObjectType::Curve, ObjectType::Tilde, ObjectType::Other, ObjectType::Text,
                         ObjectType::Hairpin, ObjectType::Drawobject})
        EXPECT_TRUE(seen.count(t)) << int(t);
    RecordingCanvas header(3);
    DrawHeaderAndFooter(header, *score, 1, PrintInfo{"every-kind.nvl", "", "", ""});
    EXPECT_EQ(Texts(header).size(), 4u);
}

} // namespace
} // namespace nv::render
