// The score object: one fixed-size record per thing drawn on a stave.
#pragma once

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
    uint8_t computed46[2];
    int16_t ComputedY48; // a computed y, moved with the stave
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

#pragma pack(pop)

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
        uint8_t Data[65];
        NoteData note;
        TextData text;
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
};

#pragma pack(pop)

static_assert(sizeof(NoteData) == 65, "NoteData fills the 65-byte Data area");
static_assert(sizeof(TextData) == 65, "TextData fills the 65-byte Data area");
static_assert(sizeof(ScoreObject) == 88, "ScoreObject is an 88-byte record");
static_assert(offsetof(NoteData, LayoutY) == 36 && offsetof(NoteData, StemStart) == 38 &&
              offsetof(NoteData, StemEnd) == 42 && offsetof(NoteData, ComputedY48) == 48 &&
              offsetof(NoteData, ComputedY52) == 52 && offsetof(NoteData, ShowTail) == 57 &&
              offsetof(NoteData, Validated) == 60 && offsetof(NoteData, Spare1) == 61);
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
