/*
 * Builds the named scores used for golden ABC exports and the options for exporting them. Each
 * builder works with ScoreBuilder and then patches raw note and object fields through local
 * helpers that act on the newest object of the newest stave, so each helper must follow the
 * builder call that made its target. AbcFixtures holds the table of name, coverage text, builder
 * and optional option tweak. AbcFixtureNamed looks an entry up by name, and TestOptions turns a
 * score and an optional fixture into export options with a fixed version text.
 */
#include "abc_fixtures.h"

#include <stdexcept>

#include "support/score_builder.h"

namespace nv::test {

namespace {

using namespace tr;
using namespace dur;

// The last object added; every fixture writes to its newest stave.
ScoreObject& last(ScoreBuilder& b) {
    Score& score = b.score();
    return score.staves[score.Nstaves()].Objects[b.last()];
}

// An accidental at stave position `pitch`, at the x of the next note.
void accidentalAt(ScoreBuilder& b, int pitch, int kind) {
    b.accidental(kind);
    ScoreObject& o = last(b);
    o.Data[0] = static_cast<uint8_t>(static_cast<int8_t>(pitch));
    // Four units of y per stave step above the stave's Ycoord; stave position 3 gives Ycoord - 12.
    o.Y = static_cast<int16_t>(b.score().staves[b.score().Nstaves()].Ycoord - 4 * pitch);
}

void tuplet(ScoreBuilder& b, int n, int d) {
    // Writes the ratio into the last note only, so callers call it after each note of a group; the
    // test expects 3:2 on quavers to export as a triplet.
    last(b).note.DurModNum = static_cast<uint8_t>(n);
    last(b).note.DurModDen = static_cast<uint8_t>(d);
}

void dotted(ScoreBuilder& b, int dots) {
    last(b).note.Dots = static_cast<uint8_t>(dots);
}
void grace(ScoreBuilder& b, int size = 1) {
    // Marks only the newest note, so a beamed grace pair needs its earlier note set by hand, as
    // graceNotes does.
    last(b).note.Size = static_cast<uint8_t>(size);
}

void tieSlots(ScoreBuilder& b, int from, int to) {
    Stave& st = b.score().staves[b.score().Nstaves()];
    // Both ends store the other's object index in a byte, so from and to must be indices on the
    // newest stave.
    st.Objects[from].note.TieRight = static_cast<uint8_t>(to);
    st.Objects[to].note.TieLeft = static_cast<uint8_t>(from);
}

// A first- or second-time bracket starting just after the last object (a barline).
void volta(ScoreBuilder& b, bool second) {
    ScoreObject o = EmptyObject();
    o.Type = ObjectType::Line;
    o.X = static_cast<int16_t>(last(b).X + 5);
    // Placed 40 units above the barline it follows, five units to its right.
    o.Y = static_cast<int16_t>(last(b).Y - 40);
    o.setDataI16(0, 80);
    o.Data[9] = 1;               // legs down
    o.Data[10] = second ? 2 : 6; // a leg at the left end, or at both
    b.object(o);
}

// The multi-bar rest sign, just after the last object (a barline).
void barRest(ScoreBuilder& b, int bars) {
    ScoreObject o = EmptyObject();
    o.Type = ObjectType::Tilde;
    o.Glyph = 137;
    o.X = static_cast<int16_t>(last(b).X + 15);
    o.Y = last(b).Y;
    // The bar count goes into the object's data; the test expects a count of 4 to export as Z4.
    o.setDataU16(7, static_cast<uint16_t>(bars));
    b.object(o);
}

std::unique_ptr<Score> sharpKeys() {
    ScoreBuilder b;
    b.system().clef(Treble).key(2).time(6, 8);
    // F is sharp by the key; a natural holds for the rest of the bar at its own position only.
    b.note(F4, Quaver);
    accidentalAt(b, F4, 0);
    b.note(F4, Quaver).note(F4, Quaver).note(F5, Quaver);
    b.note(C5, Quaver);
    accidentalAt(b, C5, 2);
    b.note(C5, Quaver).barline();
    b.note(F4, Crotchet, 3, 1).note(A4, Crotchet, 3, 1).barline();
    // Seven sharps alter every step, so each note of this scale must be written without its own
    // sign.
    b.key(7)
        .note(C4, Quaver)
        .note(D4, Quaver)
        .note(E4, Quaver)
        .note(F4, Quaver)
        .note(G4, Quaver)
        .note(A4, Quaver);
    b.barline().note(B4, Crotchet);
    // A dotted crotchet rest follows the flattened E, and barline(5) closes the piece.
    accidentalAt(b, E4, -1);
    b.note(E4, Quaver).rest(Crotchet);
    dotted(b, 1);
    b.barline(5);
    return b.build();
}

std::unique_ptr<Score> flatKeys() {
    ScoreBuilder b;
    b.system().clef(Treble).key(-3).time(3, 4);
    b.note(B4);
    accidentalAt(b, B4, 0);
    b.note(B4).note(B4).barline();
    b.note(B4).note(B5);
    // The sharp is placed at B3 while B5 is also in the bar, so it must apply at B3's octave only.
    accidentalAt(b, B3, 1);
    b.note(B3).barline();
    b.key(-7)
        .note(C4, Quaver)
        .note(D4, Quaver)
        .note(E4, Quaver)
        .note(F4, Quaver)
        .note(G4, Quaver)
        .note(A4, Quaver);
    b.barline().note(B4, Minim, 3, 1).barline();
    // key(0) returns to C, so the B4 here is natural with no sign written.
    b.key(0).note(B4, Minim).note(F4).barline(5);
    return b.build();
}

std::unique_ptr<Score> modeHeader() {
    ScoreBuilder b;
    b.system().clef(Treble).key(1).time(2, 4);
    b.note(E4, Quaver).note(F4, Quaver).note(G4, Quaver).note(A4, Quaver).beam(4).barline();
    b.note(B4).rest(Crotchet).barline(5);
    return b.build();
}

std::unique_ptr<Score> meters() {
    ScoreBuilder b;
    b.system().clef(Treble).key(0).time(2, 4);
    b.note(C5).note(B4).barline();
    b.time(3, 4).note(A4).note(G4).note(F4).barline();
    b.time(6, 8).note(E4, Crotchet, 3, 1).note(G4, Crotchet, 3, 1).barline();
    b.time(9, 8).note(C5, Crotchet, 3, 1).note(B4, Crotchet, 3, 1).note(A4, Crotchet, 3, 1).barline();
    b.system().clef(Treble).time(5, 4).note(G4).note(A4).note(B4).note(C5).note(D5).barline();
    // Time kinds 1 and 2 give common and cut time, written C and C|.
    b.time(4, 4, 1).note(E5, Semibreve).barline();
    b.time(4, 4, 2).note(D5, Minim).note(C5, Minim).barline(5);
    return b.build();
}

std::unique_ptr<Score> ties() {
    ScoreBuilder b;
    b.system().clef(Treble).key(0).time(4, 4);
    b.note(C4, Minim).note(C4, Minim).tie().barline();
    b.note(E4, Minim);
    accidentalAt(b, C4, 1);
    b.note(C4, Minim).barline();
    b.note(C4).tie().note(D4);
    // Taken before chord() adds anything, so chord1 is the index of the chord's first object; the
    // second tieSlots links the next object of each chord.
    int chord1 = b.last() + 1;
    b.chord({C4, E4}, Minim).barline();
    int chord2 = b.last() + 1;
    b.chord({C4, E4}, Crotchet);
    tieSlots(b, chord1, chord2);
    tieSlots(b, chord1 + 1, chord2 + 1);
    b.note(G4).note(G4, Minim);
    // The value 255 is set on both ends of a tie that crosses into the next system.
    last(b).note.TieRight = 255;
    b.barline();
    b.system().clef(Treble).note(G4, Minim);
    last(b).note.TieLeft = 255;
    b.note(A4, Minim).barline(5);
    return b.build();
}

std::unique_ptr<Score> tuplets() {
    ScoreBuilder b;
    b.system().clef(Treble).key(0).time(4, 4);
    for (int p : {C5, D5, E5}) {
        b.note(p, Quaver);
        tuplet(b, 3, 2);
    }
    b.beam(3);
    b.note(C5, Quaver);
    tuplet(b, 3, 2);
    // A 3:2 rest sits inside the triplet, followed by a 3:2 mix of a crotchet and a quaver.
    b.rest(Quaver);
    tuplet(b, 3, 2);
    b.note(E5, Quaver);
    tuplet(b, 3, 2);
    b.note(G4, Crotchet);
    tuplet(b, 3, 2);
    b.note(A4, Quaver);
    tuplet(b, 3, 2);
    b.note(B4).barline();
    for (int p : {C5, D5, E5, F5, G5}) {
        b.note(p, Semiquaver);
        tuplet(b, 5, 4);
    }
    for (int p : {A5, G5, F5, E5, D5, C5}) {
        b.note(p, Semiquaver);
        tuplet(b, 6, 4);
    }
    for (int p : {B4, C5, D5, E5, F5, G5, A5}) {
        b.note(p, Semiquaver);
        tuplet(b, 7, 4);
    }
    b.note(B5).barline();
    b.time(6, 8);
    for (int p : {C5, D5}) {
        b.note(p, Quaver);
        // In 6/8 two quavers in the time of three make a duplet, and four in three follow.
        tuplet(b, 2, 3);
    }
    for (int p : {E5, F5, G5, A5}) {
        b.note(p, Quaver);
        tuplet(b, 4, 3);
    }
    b.barline();
    for (int p : {G5, F5, E5, D5, C5}) {
        b.note(p, Quaver);
        tuplet(b, 5, 3);
    }
    b.note(B4, Crotchet, 3, 1).barline(5);
    return b.build();
}

std::unique_ptr<Score> brokenRhythm() {
    ScoreBuilder b;
    b.system().clef(Treble).key(0).time(4, 4);
    b.note(A4, Quaver, 0, 1).note(B4, Semiquaver, 0).beam(2);
    b.note(C5, Semiquaver, 0).note(D5, Quaver, 0, 1).beam(2);
    b.note(E5, Quaver, 0, 2).note(F5, Demisemiquaver, 0).beam(2);
    b.note(G5, Quaver, 0, 3).note(A5, Hemidemisemiquaver, 0).beam(2).barline();
    // Not broken rhythm: dots and steps differ, the longer note is not the default length,
    // or the notes are not beamed.
    b.note(A4, Quaver, 0, 1).note(B4, Demisemiquaver, 0).beam(2);
    b.rest(Demisemiquaver);
    // A dotted crotchet before a quaver is not broken rhythm, because the longer note is not the
    // default length.
    b.note(C5, Crotchet, 0, 1).note(D5, Quaver, 0).beam(2);
    // The last pair is left unbeamed, so it must not become broken rhythm either.
    b.note(E5, Quaver, 0, 1).note(F5, Semiquaver, 0).barline(5);
    return b.build();
}

std::unique_ptr<Score> chords() {
    ScoreBuilder b;
    b.system().clef(Treble).key(0).time(3, 4);
    b.chord({C4, E4, G4});
    accidentalAt(b, F4, 1);
    b.chord({D4, F4, A4});
    b.chord({C4, C5}).barline();
    b.chord({F4, A4}, Minim);
    accidentalAt(b, B4, -1);
    b.chord({E4, G4, B4}).barline();
    // Two chords given one more argument than the chords above, with two values, minim then
    // crotchet.
    b.chord({B4, D5}, Minim, 1).chord({F4, B4}, Crotchet, 1).barline(5);
    return b.build();
}

std::unique_ptr<Score> rests() {
    ScoreBuilder b;
    b.system().clef(Treble).key(0).time(4, 4);
    b.rest(Semibreve).barline();
    b.note(C5).rest(Minim).rest(Quaver).rest(Semiquaver).rest(Demisemiquaver).rest(Hemidemisemiquaver);
    b.rest(Hemidemisemiquaver).barline();
    b.rest(Minim);
    dotted(b, 1);
    b.note(D5).barline();
    // A 4/2 meter lets a breve rest fill the bar; the 3/4 bar after it checks a semibreve rest in
    // a shorter meter.
    b.time(4, 2).rest(Breve).barline();
    b.time(3, 4).rest(Semibreve).barline();
    barRest(b, 2);
    b.barline();
    b.barline(); // an empty bar rests for the bar
    b.note(E5, Minim, 3, 1).barline(5);
    return b.build();
}

std::unique_ptr<Score> graceNotes() {
    ScoreBuilder b;
    b.system().clef(Treble).key(0).time(4, 4);
    b.note(G5, Quaver);
    grace(b);
    b.note(A4);
    b.note(C5, Quaver);
    grace(b, 5);
    b.note(B4);
    b.note(F5, Semiquaver).note(E5, Semiquaver).beam(2);
    grace(b);
    // Stave 1 is the only stave here, so last() - 1 is the first note of the beamed pair.
    b.score().staves[1].Objects[b.last() - 1].note.Size = 1;
    b.note(C5);
    accidentalAt(b, G5, 1);
    b.note(G5, Quaver);
    grace(b);
    b.note(G5).barline(5);
    return b.build();
}

std::unique_ptr<Score> clefs() {
    ScoreBuilder b;
    b.system().clef(Bass).key(1).time(3, 4);
    // Bass clef: 0 is D3, 2 F3 (sharp by the key), -4 G2.
    b.note(0).note(2).note(-4).barline();
    accidentalAt(b, 0, 1);
    // Clef changes inside the bar; the two-argument clef() calls differ from the stave-opening
    // ones.
    b.note(0).clef(Treble, true).note(D5).clef(Bass, true).note(0).barline();
    // The alto, tenor and treble systems each restate key(1), so each clef is checked under the
    // same sharp.
    b.system().clef(Alto).key(1).note(0).note(3).note(-7).barline();
    b.system().clef(Tenor).key(1).note(0).note(-1).note(2).barline();
    b.system().clef(Treble).key(1).note(F5).note(D5, Minim).barline(5);
    return b.build();
}

std::unique_ptr<Score> repeats() {
    ScoreBuilder b;
    b.system().clef(Treble).key(0).time(4, 4);
    // A repeat end with no start before it repeats from the beginning.
    b.note(C4, Semibreve).barline().note(D4, Semibreve).barline(3);
    b.note(E4, Semibreve).barline(2).note(F4, Semibreve).barline();
    volta(b, false);
    b.note(G4, Semibreve).barline(3);
    volta(b, true);
    b.note(A4, Semibreve).barline(5);
    // The second system opens with a start repeat and ends the bar with barline(4), the double
    // repeat the description names.
    b.system().clef(Treble).barline(2).note(C5, Semibreve).barline(4);
    b.note(D5, Semibreve).barline(3).note(E5, Semibreve).barline(5);
    return b.build();
}

// Two staves a system; the lower stave has no barlines of its own and leaves bars empty, the
// upper leaves one empty where the lower plays.
std::unique_ptr<Score> twoStaves() {
    ScoreBuilder b;
    b.system(2).clef(Treble).key(-1).time(4, 4);
    b.at(100).note(C5, Semibreve).at(130).barline().at(160).note(D5, Semibreve).at(190).barline();
    b.at(220).note(E5, Semibreve).at(250).barline();
    b.onStave(2).clef(Bass).key(-1).time(4, 4);
    // The lower notes share x 100 and 220 with the upper semibreves, so the bar at x 160 is empty
    // on the lower stave.
    b.at(100).note(-1, Semibreve).at(220).note(-2, Semibreve);
    // The meter changes on the upper stave only; playback takes it for the whole system.
    b.system(2).clef(Treble).key(-1).at(70).time(3, 4).at(130).barline().at(160).note(F5, Minim, 3, 1);
    b.at(190).barline(5);
    // In the second system the lower stave plays at x 100 and 160, and the upper stave has nothing
    // at 100.
    b.onStave(4).clef(Bass).key(-1).at(100).note(5, Minim, 3, 1).at(160).note(0, Minim, 3, 1);
    return b.build();
}

} // namespace

const std::vector<AbcFixture>& AbcFixtures() {
    // A function-local static, built once on first call, so the returned reference and the builder
    // pointers stay valid.
    static const std::vector<AbcFixture> fixtures = {
        {"sharp_keys",
         "keys of two and seven sharps in 6/8, naturals and a double sharp held through the bar",
         sharpKeys,
         {}},
        {"flat_keys",
         "keys of three and seven flats in 3/4, accidentals at one octave only, a return to C",
         flatKeys,
         {}},
        {"mode_header", "a modal key in the header, 2/4 with its sixteenth default length", modeHeader,
         [](abc::AbcExportOptions& o) { o.keyField = "F#Loc"; }},
        {"meters", "2/4, 3/4, 6/8, 9/8, 5/4, common and cut time, changing mid-line", meters, {}},
        {"ties",
         "ties within a bar, across a barline with a sharp, between chords and over a system break",
         ties,
         {}},
        {"tuplets",
         "triplets with a rest and mixed values, 5:4, 6:4, 7:4, duplets and 4:3 in 6/8, 5:3",
         tuplets,
         {}},
        {"broken_rhythm",
         "dotted pairs written >, <, >>, >>> and the pairs that must not be",
         brokenRhythm,
         {}},
        {"chords", "chords with accidentals, octaves and two values", chords, {}},
        {"rests",
         "rests of every value, whole-bar rests in 4/4 and 3/4, a breve rest, a two-bar rest sign, an empty "
         "bar",
         rests,
         {}},
        {"grace_notes",
         "small and acciaccatura grace notes, a beamed pair, a sharp on a grace note",
         graceNotes,
         {}},
        {"clefs",
         "bass, alto and tenor staves at real pitch, clef changes inside a bar, back to treble",
         clefs,
         {}},
        {"two_staves",
         "a system of two staves as two voices, the system's bars and meters on both, empty bars",
         twoStaves,
         {}},
        {"repeats",
         "repeats with first- and second-time bars, a repeat from the start, a double repeat",
         repeats,
         {}},
    };
    return fixtures;
}

const AbcFixture& AbcFixtureNamed(const std::string& name) {
    // Linear search by exact name; a name not in the table throws out_of_range, which a test
    // reports as a failure.
    for (const AbcFixture& f : AbcFixtures())
        if (f.name == name) return f;
    throw std::out_of_range("no ABC fixture " + name);
}

abc::AbcExportOptions TestOptions(const Score& score, const AbcFixture* fixture) {
    abc::AbcExportOptions o = abc::DefaultAbcOptions(score);
    // A fixed version text keeps the creator trailer the same for every run of the tests.
    o.versionText = "Internal version : test";
    if (fixture) {
        // The fixture name becomes the title, so each golden file's T: line names the fixture it
        // came from.
        o.title = fixture->name;
        if (fixture->options) fixture->options(o);
    }
    return o;
}

} // namespace nv::test
