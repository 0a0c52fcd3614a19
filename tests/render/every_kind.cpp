/*
 * Builds two scores for render tests: one with a page of every object kind the page draws, and one
 * dense page for timing. Both set half-unit header and footer sizes, register fonts with AddFont,
 * and put header and footer objects on stave 0 before any system exists. Systems are then added
 * through ScoreBuilder, which numbers staves on across systems; each stave is filled by moving the
 * builder's x cursor with at() and appending objects. lastObject() edits the object just appended,
 * so each raw Data poke must come right after the call that made its object.
 */
#include "render/every_kind.h"

#include "support/score_builder.h"

namespace nv::test {

namespace {

// Overwrites whatever record slot n held and marks the slot used.
void AddFont(Score& score, int n, const char* face, int size, uint8_t style) {
    FontRecord f;
    f.Name = face;
    f.Size = static_cast<uint16_t>(size);
    f.Style = style;
    score.fonts[n] = f;
    score.fonts.setUsed(n);
}

// Acts on the object appended last, which must be the barline just before the call: the number
// goes into Data bytes 4 and 5 as a 16-bit value, and byte 6 is set to 1.
void ShowBarNumber(ScoreBuilder& b, int number) {
    ScoreObject& o = b.lastObject();
    o.setDataU16(4, static_cast<uint16_t>(number));
    o.Data[6] = 1;
}

} // namespace

std::unique_ptr<Score> EveryKindScore() {
    ScoreBuilder b;
    Score& score = b.score();
    score.page.Header = 0.5;
    score.page.Footer = 0.5;
    score.header.KeysigNaturals = true;
    score.header.BarNumberPosition = 3;
    score.header.BarNumberFrequency = 1;
    AddFont(score, 2, "Arial", 14, fontstyle::Bold);
    AddFont(score, 3, "Courier New", 11, fontstyle::Italic);
    AddFont(score, 4, "Times New Roman", 20, fontstyle::Bold | fontstyle::Italic);

    // Header and footer, with their fields.
    b.onStave(0).at(20).textAt("Every kind of object - page @P", 16, ObjectType::Headertext, 2);
    b.at(760).textAt("@N", 16, ObjectType::Headertext, 3);
    // Setting Y after line() replaces the builder's own vertical position, placing the rule at 46.
    b.at(0).line(940, 0).lastObject().Y = 46;
    b.at(20).textAt("Printed @d at @T[part]", 20, ObjectType::Footertext, 3);
    b.at(440).textAt("- @P -", 20, ObjectType::Footertext, 1);

    // System 1: a braced pair, barlines through both; key and time changes, every repeat.
    b.system(2);
    Stave& top = score.staves[1];
    top.BraceNext = 1;
    top.BarlineThrough = 1;
    b.onStave(1).at(400).textAt("Every kind", 6, ObjectType::Text, 4);
    b.step(25).at(30).clef(Treble).at(52).key(3).at(90).time(3, 4);
    b.at(125).note(0).note(2).note(4);
    b.at(200).barline(0);
    ShowBarNumber(b, 2);
    b.at(212).key(0).at(250).note(-1, 2).at(300).note(1);
    b.at(330).barline(1);
    ShowBarNumber(b, 3);
    b.at(342).key(-2).at(365).time(4, 4, 1);
    b.at(400).chord({-3, 1}, 2).at(440).note(3, 3);
    b.at(475).barline(2);
    b.at(500).note(0, 4).note(1, 4).beam(2).at(550).note(2, 2);
    b.at(590).barline(0);
    ShowBarNumber(b, 5);
    b.at(620).note(4, 1);
    b.at(665).barline(4);
    b.at(680).key(-1).at(700).time(2, 2, 2);
    b.at(740).note(0, 2).at(790).rest(2);
    b.at(840).note(-2, 1).at(950).barline(3); // the repeat that :|: opened ends here

    b.onStave(2).step(25).at(30).clef(Bass).at(52).key(3).at(90).time(3, 4);
    b.at(125).note(-2).note(0).note(2);
    b.at(212).key(0).at(250).chord({-4, 0}, 2).at(300).rest(3);
    b.at(342).key(-2).at(365).time(4, 4, 1);
    b.at(400).note(-4, 1);
    b.at(500).note(-2, 2).at(550).note(0, 2);
    b.at(620).rest(1).at(680).key(-1).at(700).time(2, 2, 2);
    b.at(740).note(-6, 1).at(840).note(-1, 1);

    // System 2: three staves in a bracket, the last small; C clefs, octave marks and small
    // clefs, keys per clef, numbered and single-number times, the glyph barlines.
    b.system(3);
    // All three staves carry Bracket; BracketNext on 3 and 4 ties each to the stave below.
    for (int s = 3; s <= 5; ++s) score.staves[s].Bracket = 1;
    score.staves[3].BracketNext = score.staves[4].BracketNext = 1;
    score.staves[3].FullEndBar = score.staves[4].FullEndBar = 1;
    score.staves[3].ShowStartBarNumber = 1;
    score.staves[3].StartBar = 9;
    score.staves[5].SizeCode = 1;

    b.onStave(3).step(25).at(30).clef(Alto).at(55).key(-4).at(105).time(12, 8);
    b.at(140).note(0, 4).note(1, 4).note(2, 4).beam(3).at(225).note(3, 2, 3, 1);
    b.at(300).barline(6);
    // Byte 3 is set on this clef and byte 2 on the bass clef below, so both variants appear.
    b.at(320).clef(Treble, true).lastObject().Data[3] = 1;
    b.at(345).key(2).at(415).time(5, 1).lastObject().Data[2] = 1;
    b.at(445).note(-3).note(-1).note(1).note(3).note(5);
    b.at(580).barline(7);
    b.at(610).note(0, 1).at(700).barline(8).at(730).note(2, 1).at(950).barline(5);

    b.onStave(4).step(25).at(30).clef(Tenor).at(55).key(2).at(105).time(2, 2, 2);
    b.at(140).note(-1, 2).at(225).note(1, 2);
    b.at(320).clef(Bass, true).lastObject().Data[2] = 1;
    // The lambda is called at once and its raw object appended, for a form no builder helper
    // makes; X and Y are set by hand, Y on the stave's Ycoord.
    b.at(345).key(-3).at(415).object([&] {
        // The older preset form: index 9, six crotchets.
        ScoreObject o = EmptyObject();
        o.Type = ObjectType::CommonTime;
        o.X = 415;
        o.Y = static_cast<int16_t>(score.staves[4].Ycoord);
        o.Data[0] = 9;
        return o;
    }());
    b.at(450).note(-3, 2).at(520).note(-1, 2).at(610).note(0, 1).at(730).note(-2, 1);

    b.onStave(5).step(25).at(30).clef(Treble).at(55).key(3).at(100).time(6, 8);
    b.at(140).note(0, 4).note(2, 4).note(4, 4).beam(3).at(225).note(2, 2, 3, 1);
    b.at(330).textAt("small stave", score.staves[5].Ycoord + 14, ObjectType::Text, 1);
    b.at(430).note(-2, 1).at(610).note(1, 1).at(730).note(-1, 1);

    // System 3: lines of every style and with legs, hairpins, curves.
    b.system(1);
    b.onStave(6).at(30).clef(Treble);
    b.at(60).line(120, 0);
    b.lastObject().Data[4] = 3;
    b.at(200).line(120, -12, 1);
    b.at(340).line(120, 0, 2);
    b.lastObject().Data[6] = 6;
    b.at(480).line(120, 0, 3);
    b.lastObject().Data[7] = 12;
    b.at(630).volta(140);
    // Y is reset to 44 below the stave's Ycoord after line() places it.
    b.at(800).line(140, 0, 0, 2, 2).lastObject().Y = static_cast<int16_t>(score.staves[6].Ycoord + 44);
    b.at(60).hairpin(140, 8, 40, 1);
    b.at(360).hairpin(-140, 8, 40, 1);
    b.step(30).at(420).note(1).note(3).note(4).note(2);
    b.curve({{414, -16}, {462, -30}, {510, -18}}, 3);
    b.at(560).note(-2, 2).at(640).note(-2, 2);
    b.curve({{566, 18}, {646, 18}}, 1, 1);
    b.at(700).note(0).note(2).note(4);
    b.curve({{696, -22}, {736, -34}, {776, -24}}, 2, 2);
    b.at(950).barline(5);

    // System 4: arpeggios, shapes, symbols repeated along a line, a multi-bar rest.
    b.system(1);
    b.onStave(7).at(30).clef(Treble);
    b.at(84).arpeggio(4, 10, true);
    b.at(100).chord({-2, 2, 5}, 2);
    b.at(144).arpeggio(3, 6, false, true);
    b.at(160).chord({-1, 1, 3}, 2);
    b.at(215).shape(0, 6, 0, -34, true);
    b.at(245).shape(1, 6, 0, -34);
    b.at(270).shape(2, 30, 16, -44);
    b.at(320).shape(3, 30, 16, -44);
    b.at(370).shape(3, 24, 12, -42, true);
    b.at(430).note(1, 3).at(455).note(3, 3);
    b.at(422).shape(2, 26, 26, -14, false, true);
    b.at(462).shape(0, 9, 0, -10, false, true);
    b.at(520).symbol(166, -30);
    b.at(540).symbol(180, -30, 6, 8, 0);
    b.at(630).symbol(65, -34);
    b.at(630).note(3, 2);
    b.at(670).barline(0);
    b.at(720).symbol(137, 0);
    // 12 is written into Data bytes 7 and 8 of the symbol just added.
    b.lastObject().setDataU16(7, 12);
    b.at(780).barline(0);
    b.at(810).octaveSign(146, 100);
    b.at(830).note(5, 2).at(950).barline(5);

    // System 5: texts.
    b.system(1);
    b.onStave(8).at(30).clef(Treble);
    b.at(60).text("Allegro", 1);
    b.at(150).text("boxed", 2, textflag::Boxed);
    b.at(250).text("global", 1, textflag::Global);
    b.at(340).text("a text of several pieces", 3);
    b.at(60).textAt("Sonata in B\x1D, then F\x1B and A\x1C", score.staves[8].Ycoord + 28, ObjectType::Text,
                    2);
    b.at(560).object([&] {
        // The older form of text: a font number and up to twelve letters.
        ScoreObject o = EmptyObject();
        o.Type = ObjectType::OldText;
        o.X = 560;
        o.Y = static_cast<int16_t>(score.staves[8].Ycoord + 28);
        // Font number 3 goes in byte 0 and the length 8 in byte 1; the letters start at byte 2,
        // and the terminating zero is not copied.
        o.Data[0] = 3;
        const char* s = "old text";
        o.Data[1] = 8;
        for (int i = 0; i < 8; ++i) o.Data[2 + i] = static_cast<uint8_t>(s[i]);
        return o;
    }());
    b.at(700).text("immobile", 1, textflag::Immobile);
    b.at(950).barline(5);

    return b.build();
}

// staves / 2 systems of two staves each, so an odd count drops one: 5 gives four staves, the
// default 12 gives twelve.
std::unique_ptr<Score> DenseEveryKindPage(int staves) {
    ScoreBuilder b;
    Score& score = b.score();
    score.page.Header = 0.5;
    score.page.Footer = 0.5;
    AddFont(score, 2, "Arial", 11, fontstyle::Italic);
    b.onStave(0).at(20).textAt("Dense page @P of @N", 16, ObjectType::Headertext, 2);
    b.at(0).line(940, 0).lastObject().Y = 46;
    b.at(20).textAt("Printed @D at @T", 20, ObjectType::Footertext, 1);
    for (int i = 0; i < staves / 2; ++i) b.system(2);
    for (int s = 1; s <= score.Nstaves(); s += 2) {
        score.staves[s].BarlineThrough = 1;
        // Pairs alternate: s = 1 and 5 give (s / 2) % 2 = 0 and a bracket over both staves, s = 3
        // gives 1 and a brace.
        if ((s / 2) % 2)
            score.staves[s].BraceNext = 1;
        else
            score.staves[s].Bracket = score.staves[s + 1].Bracket = score.staves[s].BracketNext = 1;
    }
    // The objects need not be in x order for drawing; units of every kind are laid side by side
    // and, when the stave is crossed, again over the first ones a little further on.
    for (int s = 1; s <= score.Nstaves(); ++s) {
        b.onStave(s).step(14);
        int x = 30, unit = 0;
        // The count is checked only before a unit starts, so the stave stays within
        // kMaxEditObjects only while one unit adds no more than 26 objects.
        while (score.staves[s].Nobjec <= kMaxEditObjects - 26) {
            // unit modulo 9, 4, 15 and 11 cycles barline styles, clef codes, keys from -7 to 7 and
            // numerators from 2 to 12.
            b.at(x).barline(unit % 9);
            b.at(x + 6).clef(unit % 4, unit % 3 == 1);
            // Odd units set a clef byte: units 1, 5, 9 set byte 2, units 3, 7, 11 set byte 3.
            if (unit % 2) b.lastObject().Data[2 + unit % 4 / 2] = 1;
            b.at(x + 22).key(unit % 15 - 7);
            b.at(x + 44).time(2 + unit % 11, 4, unit % 3);
            b.at(x + 60).note(1, 4).note(-2, 4).note(3, 4).note(0, 4).beam(4);
            b.at(x + 60).text("dolce e cantabile", 1 + unit % 2, unit % 3 == 0 ? textflag::Boxed : 0);
            b.at(x + 60).line(50, unit % 2 ? -6 : 0, unit % 4, 1, unit % 4);
            b.at(x + 60).hairpin(unit % 2 ? 50 : -50, 6, 44);
            b.curve({{x + 58, -20}, {x + 78, -30}, {x + 104, -22}}, 1 + unit % 3, unit % 4);
            b.at(x + 112).arpeggio(3, 10, unit % 2, unit % 3 == 0);
            b.at(x + 120).chord({-2, 1, 4}, 2);
            b.at(x + 126).shape(unit % 4, 6, 8, -42, unit % 2, unit % 5 == 0);
            b.at(x + 100).symbol(unit % 2 ? 180 : 137, unit % 2 ? -36 : 0, unit % 2 ? 4 : 0, 8, 0);
            // Even units also write 2 + unit into Data bytes 7 and 8 of the symbol just added.
            if (!(unit % 2)) b.lastObject().setDataU16(7, static_cast<uint16_t>(2 + unit));
            x += 140;
            ++unit;
            // Past 900 the cursor wraps and the next pass starts a few units further right: after
            // 870, x is 1010, and 30 + 1010 % 11 gives 39.
            if (x > 900) x = 30 + (x % 11);
        }
    }
    return b.build();
}

} // namespace nv::test
