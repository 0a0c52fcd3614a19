/*
 * Tests the per-object helpers of the model. NoteLetter and SoundingKey turn a clef and a pitch,
 * counted in stave steps, into a note letter and a MIDI key number, clamped to 0..127. ResolveStem
 * fixes an automatic stem by pitch. EmptyObject and the name tables give set values for unknown
 * codes. IsDuplicate applies a separate likeness rule to each object type, built with the make and
 * noteObj helpers.
 */
#include <gtest/gtest.h>

#include "model/object.h"

namespace nv {
namespace {

struct PitchCase {
    int clef;
    int pitch;
    char letter;
    int key;
};

// Pitch 0 is the clef's middle line: B 71 for treble, D 50 for bass, C 60 for alto and A 57 for
// tenor. Each step is one letter of the C major scale, so treble -6 is C 60 and -7 is B 59. Treble
// -56 is eight octaves down, 71 - 96 = -25, which clamps to 0.
TEST(NotePitch, LetterAndKeyForEveryClef) {
    const PitchCase cases[] = {
        {Treble, 0, 'B', 71},  {Treble, -1, 'A', 69}, {Treble, 1, 'C', 72},  {Treble, 7, 'B', 83},
        {Treble, -6, 'C', 60}, {Treble, -7, 'B', 59}, {Treble, -56, 'B', 0}, {Treble, -8, 'A', 57},
        {Bass, 0, 'D', 50},    {Bass, 1, 'E', 52},    {Bass, -3, 'A', 45},   {Bass, -10, 'A', 33},
        {Alto, 0, 'C', 60},    {Alto, 4, 'G', 67},    {Alto, -1, 'B', 59},   {Alto, -15, 'B', 35},
        {Tenor, 0, 'A', 57},   {Tenor, -1, 'G', 55},  {Tenor, 2, 'C', 60},   {Tenor, -9, 'F', 41},
    };
    for (const PitchCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "clef " << c.clef << " pitch " << c.pitch);
        EXPECT_EQ(NoteLetter(c.clef, c.pitch), c.letter);
        EXPECT_EQ(SoundingKey(c.clef, c.pitch), c.key);
    }
}

TEST(NotePitch, PercussionHasNoLettersButSoundsLikeTreble) {
    for (int p : {-60, -7, 0, 3, 60}) {
        // Percussion has no letter, '?', but its keys follow the treble clef step for step.
        EXPECT_EQ(NoteLetter(Percussion, p), '?');
        EXPECT_EQ(SoundingKey(Percussion, p), SoundingKey(Treble, p));
    }
}

TEST(NotePitch, ExtremePitchesStayInMidiRange) {
    // Keys clamp to 0 and 127 at the ends. Letters still wrap every 7 steps: -128 is 18 octaves
    // and 2 steps below bass D.
    EXPECT_EQ(SoundingKey(Treble, -128), 0);
    EXPECT_EQ(SoundingKey(Treble, 127), 127);
    EXPECT_EQ(NoteLetter(Bass, -128), 'B'); // 18 octaves and 2 steps below D: B
}

TEST(NoteData, AutomaticStemResolvesByPitch) {
    NoteData n{};
    // Stem 3 is resolved by pitch: pitch 0 gives stem 1 and pitch -1 gives stem 0. A stem of 2 is
    // left as it is.
    n.Stem = 3;
    n.Pitch = 0;
    ResolveStem(n);
    EXPECT_EQ(n.Stem, 1);
    n.Stem = 3;
    n.Pitch = -1;
    ResolveStem(n);
    EXPECT_EQ(n.Stem, 0);
    n.Stem = 2;
    ResolveStem(n);
    EXPECT_EQ(n.Stem, 2);
}

TEST(ScoreObject, EmptySlotAndNames) {
    ScoreObject o = EmptyObject();
    EXPECT_EQ(o.Type, ObjectType::Nothing);
    EXPECT_EQ(o.Glyph, kNoGlyph);
    EXPECT_EQ(o.X, 0);
    // Type codes from 24 up, and accidentals outside -2..2, get a fallback name. DurationName's
    // flag picks the note-value name over the British one.
    EXPECT_EQ(ObjectTypeName(0), "Clef");
    EXPECT_EQ(ObjectTypeName(9), "Text");
    EXPECT_EQ(ObjectTypeName(13), "~~~");
    EXPECT_EQ(ObjectTypeName(23), "Signature");
    EXPECT_EQ(ObjectTypeName(24), "None");
    EXPECT_EQ(ObjectTypeName(200), "None");
    EXPECT_EQ(AccidentalName(-2), "Double flat");
    EXPECT_EQ(AccidentalName(2), "Double sharp");
    EXPECT_EQ(AccidentalName(3), "???");
    EXPECT_EQ(DurationName(3, false), "Crotchet");
    EXPECT_EQ(DurationName(3, true), "Quarter note");
}

ScoreObject make(ObjectType t, int x, int y) {
    ScoreObject o = EmptyObject();
    o.Type = t;
    o.X = static_cast<int16_t>(x);
    o.Y = static_cast<int16_t>(y);
    return o;
}

// Every note is made at Y 54, so only pitch, stem and duration tell two notes apart.
ScoreObject noteObj(int x, int pitch, int stem, int dur) {
    ScoreObject o = make(ObjectType::Note, x, 54);
    o.note.Pitch = static_cast<int8_t>(pitch);
    o.note.Stem = static_cast<uint8_t>(stem);
    o.note.Duration = static_cast<uint8_t>(dur);
    return o;
}

TEST(Duplicates, TypeSpecificRules) {
    struct Case {
        const char* what;
        ScoreObject a, b;
        bool dup;
    };
    // clefB is one unit off clefA in X and Y, clefC also differs in Data[1], and far is three
    // units off in X.
    ScoreObject clefA = make(ObjectType::Clef, 40, 54), clefB = make(ObjectType::Clef, 41, 55);
    ScoreObject clefC = clefB;
    clefC.Data[1] = 1;
    ScoreObject far = make(ObjectType::Clef, 43, 54);
    // The lines' 16-bit value at 0 is 100, 101 and 102: a difference of 1 counts as a duplicate
    // and 2 does not.
    ScoreObject lineA = make(ObjectType::Line, 10, 10), lineB = lineA;
    lineA.setDataI16(0, 100);
    lineB.setDataI16(0, 101);
    ScoreObject lineC = lineB;
    lineC.setDataI16(0, 102);
    ScoreObject rectA = make(ObjectType::Drawobject, 0, 0), rectB = rectA;
    // Both are Data[2] = 2 shapes whose value at 5 differs by only 1, yet they are not duplicates.
    rectA.Data[2] = rectB.Data[2] = 2;
    rectA.setDataI16(5, 10);
    rectB.setDataI16(5, 11);
    ScoreObject textA = make(ObjectType::Text, 0, 0);
    const Case cases[] = {
        {"clefs within one unit", clefA, clefB, true},
        {"clef sizes differ", clefA, clefC, false},
        {"clefs three units apart", clefA, far, false},
        {"notes with equal values", noteObj(5, 2, 0, 3), noteObj(5, 2, 0, 3), true},
        {"automatic stem matches any", noteObj(5, 2, 3, 3), noteObj(5, 2, 1, 3), true},
        {"stems differ", noteObj(5, 2, 0, 3), noteObj(5, 2, 1, 3), false},
        {"one short, one long", noteObj(5, 2, 0, 2), noteObj(5, 2, 0, 4), true},
        {"both short, different", noteObj(5, 2, 0, 3), noteObj(5, 2, 0, 4), false},
        {"both long, different", noteObj(5, 2, 0, 1), noteObj(5, 2, 0, 2), false},
        {"pitches differ", noteObj(5, 2, 0, 3), noteObj(5, 3, 0, 3), false},
        {"lines less than 2 apart", lineA, lineB, true},
        {"lines 2 apart", lineA, lineC, false},
        {"rectangles of other heights", rectA, rectB, false},
        {"texts never", textA, textA, false},
        {"curves always", make(ObjectType::Curve, 1, 1), make(ObjectType::Curve, 2, 2), true},
    };
    // Type 3 is the automatic stem, matching any stem. Durations 2 and 4 are duplicates, while 3
    // and 4, or 1 and 2, are not.
    for (const Case& c : cases) EXPECT_EQ(IsDuplicate(c.a, c.b), c.dup) << c.what;
}

} // namespace
} // namespace nv
