// The score object: one fixed-size record per thing drawn on a stave.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace nv {

// Object type codes as they are stored in score files.
enum class ObjectType : uint8_t {
    Clef = 0,
    Keysig = 1,
    Timesig = 2,
    CommonTime = 3,
    Barline = 4,
    Note = 5,
    Symbol = 6,
    Accidental = 7,
    Nothing = 8,
    OldText = 9, // the older text form, named "Text" like type 16
    Tie = 10,
    Line = 11,
    Curve = 12,
    Tilde = 13, // "~~~": a glyph repeated with a step
    Other = 14, // the arpeggio sign
    Dynamic = 15,
    Text = 16,
    Hairpin = 17,
    Drawobject = 18,
    Slur = 19,
    Headertext = 20,
    Footertext = 21,
    Stavename = 22,
    Signature = 23,
};

constexpr int kObjectTypeCount = 24;
constexpr uint8_t kNoGlyph = 254;

// The program's own name of a type code; codes 24 and above are "None".
std::string_view ObjectTypeName(int code);

// A length-prefixed string of at most N single-byte (Windows-1252) characters.
template <int N> struct PString {
    uint8_t len;
    char chars[N];

    std::string str() const { return std::string(chars, len > N ? N : len); }
    void set(std::string_view s) {
        len = static_cast<uint8_t>(s.size() > N ? N : s.size());
        std::memset(chars, 0, N);
        std::memcpy(chars, s.data(), len);
    }
};

#pragma pack(push, 1)

// The Data of a Note (type 5). A rest is a Note with Rest set.
struct NoteData {
    uint8_t Duration; // 0 breve .. 7 hemidemisemiquaver
    int8_t Pitch;     // steps above the stave's centre line
    uint8_t Dots;
    uint8_t Stem; // 0 up, 1 down, 2 none, 3 automatic
    uint8_t BeamBack;
    uint8_t BeamOn;
    uint8_t Rest;
    uint8_t Cue;
    uint8_t Emphasis;
    uint8_t Stacc;
    uint8_t TieLeft;  // 255: from the previous system, or partner not yet linked
    uint8_t TieRight; // 255: into the next system, or partner not yet linked
    uint8_t TieOver;
    uint8_t Size; // 0 normal, 1 small, 2 style 3, 3 style 4, 4 x-headed, 5 acciaccatura
    int8_t LengthIncr;
    uint8_t BeamBackUp;
    uint8_t BeamBackDown;
    uint8_t BeamOnUp;
    uint8_t BeamOnDown;
    uint8_t SingleBeam;
    uint8_t Head;
    uint8_t WhiteHead;
    uint8_t Tremulobars;
    uint8_t BeamStemA;
    uint8_t BeamStemB;
    uint8_t Flat;
    uint8_t DurModNum; // n of "n notes in the time of m"
    uint8_t DurModDen; // m
    uint8_t work28[2];
    uint8_t NoShorten;
    uint8_t work31[5];
    int16_t LayoutY;      // a computed y, moved with the stave
    int16_t StemStart[2]; // computed (x, y)
    int16_t StemEnd[2];   // computed (x, y)
    int16_t DotX;         // computed: the x of the note's dots
    int16_t ComputedY48;  // a computed y, moved with the stave
    uint8_t computed50[2];
    int16_t ComputedY52; // a computed y, moved with the stave
    uint8_t computed54[3];
    uint8_t ShowTail;
    uint8_t work58[2];
    uint8_t Validated;
    int32_t Spare1;
};

// The Data of text pieces (types 16, 20, 21).
struct TextData {
    uint8_t FontNumber;
    uint8_t NextPiece;
    uint8_t TextFlags;
    PString<10> Piece;
    uint8_t rest[51];
};

// The Data of the other kinds. Each view names the bytes its kind keeps, from offset 0 of
// Data; the bytes after it are unused by that kind. Multi-byte fields are unaligned: read and
// write them by value, never through a reference or pointer.

// Clef (type 0).
struct ClefData {
    uint8_t Clef;       // ClefCode
    uint8_t Small;      // 1: the small mid-stave form
    uint8_t OctaveUp;   // octave mark above the clef
    uint8_t OctaveDown; // octave mark below the clef
};

// Key signature (type 1).
struct KeysigData {
    int8_t Key;       // sharps (positive) or flats (negative)
    uint8_t Naturals; // draw the naturals cancelling the previous key
};

// Time signature (type 2).
struct TimesigData {
    uint8_t Numerator;
    uint8_t Denominator;
    uint8_t SingleNumber; // 1: only the numerator is shown (the denominator is then 1)
    uint8_t Display;      // 0 numbers, 1 common-time sign, 2 alla-breve sign
};

// The older form of a time signature (type 3), converted on load.
struct CommonTimeData {
    uint8_t Code; // 0..14
};

// Barline (type 4).
struct BarlineData {
    uint8_t Style;         // 0 single, 1 double, 2 repeat start, 3 repeat end, 4 both, 5 final,
                           // 6 dotted, 7 double dotted, 8 half
    uint8_t Independent;   // 1: drawn on its own stave only
    uint16_t ForcedNumber; // 0: the bar number follows the sequence
    uint16_t Number;       // computed: the number of the bar after the barline
    uint8_t NumberShown;   // computed: the number is printed above the barline
    uint8_t Spare7;
};

// Accidental (type 7).
struct AccidentalData {
    int8_t Step;      // the stave step of the note it belongs to
    int8_t Kind;      // -2 double flat, -1 flat, 0 natural, 1 sharp, 2 double sharp
    uint8_t Small;    // drawn small
    uint8_t Courtesy; // drawn in round brackets
};

// The older text form (type 9).
struct OldTextData {
    uint8_t FontNumber;
    PString<12> Chars;
};

// Tie (type 10), an older kind that links two objects of the stave.
struct TieData {
    uint8_t From; // slot of the first object
    uint8_t To;   // slot of the second object
    uint8_t Flag;
};

// Line (type 11): from (X, Y) to (X + Dx, Y + Dy).
struct LineData {
    int16_t Dx;
    int16_t Dy;
    uint8_t Thickness;    // 0..5
    uint8_t Style;        // 0 solid, 1 dashed, 2 wavy, 3 with break
    uint8_t Dash;         // dash length 1..20
    uint8_t Gap;          // gap length 1..20
    uint8_t LegLength;    // 1..50
    uint8_t LegDirection; // 0 no legs, 1 down, 2 up, 3 left, 4 right
    uint8_t Legs;         // bit 0 a leg at the left end, bit 1 at the right end
};

// One point of a curve (type 12); the points of a curve are chained through their slots.
struct CurveData {
    uint8_t Thickness;
    uint8_t Next;     // slot of the next point, 0 for the last
    uint8_t Previous; // slot of the previous point, 0 for the first
    int16_t Top;      // first point: the drawn curve's top relative to the stave, less 7
    int16_t Bottom;   // first point: its bottom relative to the stave, plus 7
    uint8_t Style;    // bit 0 dotted, bit 1 editorial
};

// A repeated glyph (type 13): Glyph drawn Repeats + 1 times, each copy offset by (StepX, StepY).
struct TildeData {
    uint8_t Stored0;
    uint8_t Repeats;
    int16_t StepX;
    int16_t StepY;
    uint8_t Work6;
    uint16_t Bars; // the bar count of the multi-bar rest glyph
};

// The arpeggio sign (type 14), a wavy line drawn upwards from (X, Y).
struct ArpeggioData {
    uint8_t Bends;     // 1..127
    uint8_t ArrowUp;   // an arrow head at the upper end
    uint8_t ArrowDown; // an arrow head at the lower end
};

// Dynamic (type 15), an older kind.
struct DynamicData {
    uint8_t Stored0;
};

// Hairpin (type 17): lines from (X, Y) to (X + Dx, Y + HalfOpening) and (X + Dx, Y - HalfOpening).
struct HairpinData {
    int16_t Dx;
    int16_t HalfOpening;
    uint8_t Width;
};

// A drawn shape (type 18). Circles and squares are centred on (X, Y); rectangles and ellipses
// extend right and down from it.
struct ShapeData {
    uint8_t Filled;
    uint8_t White;  // erases what lies under it when printed
    uint8_t Kind;   // 0 circle, 1 square, 2 rectangle, 3 ellipse
    int16_t Size;   // radius (circle), half side (square) or width (rectangle, ellipse)
    int16_t Height; // rectangle, ellipse
};

// Slur (type 19), an older kind kept as its bytes.
struct SlurData {
    uint8_t Stored[14];
};

// Stave name (type 22), an older kind.
struct StavenameData {
    PString<13> Name;
};

// Signature (type 23), an older kind kept as its three stored groups of bytes.
struct SignatureData {
    uint8_t First[4];
    uint8_t Second[4];
    uint8_t Third[2];
};

#pragma pack(pop)

static_assert(sizeof(ClefData) == 4 && offsetof(ClefData, Small) == 1 && offsetof(ClefData, OctaveUp) == 2 &&
              offsetof(ClefData, OctaveDown) == 3);
static_assert(sizeof(KeysigData) == 2 && offsetof(KeysigData, Naturals) == 1);
static_assert(sizeof(TimesigData) == 4 && offsetof(TimesigData, Denominator) == 1 &&
              offsetof(TimesigData, SingleNumber) == 2 && offsetof(TimesigData, Display) == 3);
static_assert(sizeof(CommonTimeData) == 1);
static_assert(sizeof(BarlineData) == 8 && offsetof(BarlineData, Independent) == 1 &&
              offsetof(BarlineData, ForcedNumber) == 2 && offsetof(BarlineData, Number) == 4 &&
              offsetof(BarlineData, NumberShown) == 6);
static_assert(sizeof(AccidentalData) == 4 && offsetof(AccidentalData, Kind) == 1 &&
              offsetof(AccidentalData, Small) == 2 && offsetof(AccidentalData, Courtesy) == 3);
static_assert(sizeof(OldTextData) == 14 && offsetof(OldTextData, Chars) == 1);
static_assert(sizeof(TieData) == 3 && offsetof(TieData, To) == 1 && offsetof(TieData, Flag) == 2);
static_assert(sizeof(LineData) == 11 && offsetof(LineData, Dy) == 2 && offsetof(LineData, Thickness) == 4 &&
              offsetof(LineData, Style) == 5 && offsetof(LineData, Dash) == 6 &&
              offsetof(LineData, Gap) == 7 && offsetof(LineData, LegLength) == 8 &&
              offsetof(LineData, LegDirection) == 9 && offsetof(LineData, Legs) == 10);
static_assert(sizeof(CurveData) == 8 && offsetof(CurveData, Next) == 1 &&
              offsetof(CurveData, Previous) == 2 && offsetof(CurveData, Top) == 3 &&
              offsetof(CurveData, Bottom) == 5 && offsetof(CurveData, Style) == 7);
static_assert(sizeof(TildeData) == 9 && offsetof(TildeData, Repeats) == 1 &&
              offsetof(TildeData, StepX) == 2 && offsetof(TildeData, StepY) == 4 &&
              offsetof(TildeData, Bars) == 7);
static_assert(sizeof(ArpeggioData) == 3 && offsetof(ArpeggioData, ArrowUp) == 1 &&
              offsetof(ArpeggioData, ArrowDown) == 2);
static_assert(sizeof(DynamicData) == 1);
static_assert(sizeof(HairpinData) == 5 && offsetof(HairpinData, HalfOpening) == 2 &&
              offsetof(HairpinData, Width) == 4);
static_assert(sizeof(ShapeData) == 7 && offsetof(ShapeData, White) == 1 && offsetof(ShapeData, Kind) == 2 &&
              offsetof(ShapeData, Size) == 3 && offsetof(ShapeData, Height) == 5);
static_assert(sizeof(SlurData) == 14);
static_assert(sizeof(StavenameData) == 14);
static_assert(sizeof(SignatureData) == 10 && offsetof(SignatureData, Second) == 4 &&
              offsetof(SignatureData, Third) == 8);
static_assert(offsetof(TextData, NextPiece) == 1 && offsetof(TextData, TextFlags) == 2 &&
              offsetof(TextData, Piece) == 3);

namespace textflag {
constexpr uint8_t Global = 0x01;
constexpr uint8_t Immobile = 0x02;
constexpr uint8_t Transposable = 0x04;
constexpr uint8_t Boxed = 0x08;
constexpr uint8_t Continuation = 0x80;
} // namespace textflag

#pragma pack(push, 1)

struct ScoreObject {
    uint8_t Work0;
    uint8_t Spare[7];
    uint8_t Invisible;
    int16_t X;
    int16_t Y;
    uint8_t Glyph;
    int32_t WorkValues[2];
    ObjectType Type;
    union {
        uint8_t Data[65]; // raw bytes: for the file records and the model only
        NoteData note;    // Note (5)
        TextData text;    // Text, Headertext, Footertext (16, 20, 21)
        ClefData clef;
        KeysigData keysig;
        TimesigData timesig;
        CommonTimeData commonTime;
        BarlineData barline;
        AccidentalData accidental;
        OldTextData oldText;
        TieData tie;
        LineData line;
        CurveData curve;
        TildeData tilde;
        ArpeggioData arpeggio; // Other (14)
        DynamicData dynamic;
        HairpinData hairpin;
        ShapeData shape; // Drawobject (18)
        SlurData slur;
        StavenameData stavename;
        SignatureData signature;
    };

    bool is(ObjectType t) const { return Type == t; }
    bool isNote() const { return Type == ObjectType::Note && !note.Rest; }
    bool isTextPiece() const {
        return Type == ObjectType::Text || Type == ObjectType::Headertext || Type == ObjectType::Footertext;
    }
    int16_t dataI16(int offset) const {
        int16_t v;
        std::memcpy(&v, Data + offset, 2);
        return v;
    }
    void setDataI16(int offset, int16_t v) { std::memcpy(Data + offset, &v, 2); }
    uint16_t dataU16(int offset) const {
        uint16_t v;
        std::memcpy(&v, Data + offset, 2);
        return v;
    }
    void setDataU16(int offset, uint16_t v) { std::memcpy(Data + offset, &v, 2); }
    // The kind's stored bytes as they are, for the dumps that show them all.
    std::array<uint8_t, sizeof Data> storedBytes() const {
        std::array<uint8_t, sizeof Data> bytes;
        std::memcpy(bytes.data(), Data, sizeof Data);
        return bytes;
    }
};

#pragma pack(pop)

static_assert(sizeof(NoteData) == 65, "NoteData fills the 65-byte Data area");
static_assert(sizeof(TextData) == 65, "TextData fills the 65-byte Data area");
static_assert(sizeof(ScoreObject) == 88, "ScoreObject is an 88-byte record");
static_assert(offsetof(NoteData, LayoutY) == 36 && offsetof(NoteData, StemStart) == 38 &&
              offsetof(NoteData, StemEnd) == 42 && offsetof(NoteData, DotX) == 46 &&
              offsetof(NoteData, ComputedY48) == 48 && offsetof(NoteData, ComputedY52) == 52 &&
              offsetof(NoteData, ShowTail) == 57 && offsetof(NoteData, Validated) == 60 &&
              offsetof(NoteData, Spare1) == 61);
static_assert(offsetof(ScoreObject, X) == 9 && offsetof(ScoreObject, Type) == 22 &&
              offsetof(ScoreObject, Data) == 23);

// An empty slot: every byte zero, Glyph 254, Type Nothing.
inline constexpr ScoreObject kEmptyObject = [] {
    ScoreObject o{};
    o.Glyph = kNoGlyph;
    o.Type = ObjectType::Nothing;
    return o;
}();
inline ScoreObject EmptyObject() {
    return kEmptyObject;
}
inline void ClearObject(ScoreObject& obj) {
    obj = kEmptyObject;
}

// Clefs and pitch.
enum ClefCode : uint8_t { Treble = 0, Bass = 1, Alto = 2, Tenor = 3, Percussion = 4 };
constexpr int kClefCount = 5;

// The letter of a note at a stave position under a clef: 'A'..'G', or '?' for percussion
// (and for any clef code outside the table).
char NoteLetter(int clef, int pitch);

// The sounding MIDI key of a stave position before key signature, accidentals and
// transposition; clamped to 0..127.
int SoundingKey(int clef, int pitch);

// "Natural", "Sharp", ... for an accidental kind; "???" otherwise.
std::string_view AccidentalName(int kind);

// Duration names in either terminology; code 8 is "No change".
std::string_view DurationName(int code, bool american);

// Replace an automatic stem by down for pitches on or above the centre line, up below.
void ResolveStem(NoteData& note);

// Whether two objects on one stave are duplicates of each other.
bool IsDuplicate(const ScoreObject& a, const ScoreObject& b);

} // namespace nv
