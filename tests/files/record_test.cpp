// The 22-byte records: note packing, the per-type object packing, fonts and stave numbers.
#include <gtest/gtest.h>

#include <vector>

#include "files/record.h"
#include "model/stave.h"

namespace nv {
namespace {

// The whole struct is zeroed first, padding included. Tests compare notes with memcmp, so stray
// bytes would count as differences. Duration 3 and Stem 1 are the baseline.
NoteData plainNote() {
    NoteData n;
    std::memset(&n, 0, sizeof n);
    n.Duration = 3;
    n.Stem = 1;
    return n;
}

// These four bytes fix the bit positions of size, staccato, emphasis, duration modifier, dots and
// stem. Any change to the packing layout shows up here.
TEST(PackNote, PacksDotsDurModStemAndArticulationsIntoTheirBits) {
    NoteData n = plainNote();
    n.Size = 5;
    n.Stacc = 3;
    n.Emphasis = 6;
    n.DurModNum = 3;
    n.DurModDen = 2;
    n.Dots = 1;
    n.Stem = 1;
    PackedNote q = PackNote(n);
    EXPECT_EQ(q[2], 0x09);
    EXPECT_EQ(q[3], 0x0D);
    EXPECT_EQ(q[6], 0x40);
    EXPECT_EQ(q[7], 0x65);
}

// Every stored field is set to a non-default value and must come back exactly. LayoutY and
// Validated are not stored, so they are zeroed on the original before the whole-struct comparison.
TEST(PackNote, EveryStoredFieldSurvivesAndTheRestComeBackZero) {
    NoteData n = plainNote();
    n.Duration = 6;
    n.Pitch = -7;
    n.Dots = 3;
    n.Stem = 0;
    n.BeamBack = 12;
    n.BeamOn = 250;
    n.Rest = 1;
    n.Tremulobars = 4;
    n.BeamStemA = 1;
    n.NoShorten = 1;
    n.WhiteHead = 1;
    n.BeamBackDown = 1;
    n.BeamOnUp = 1;
    n.BeamStemB = 1;
    n.SingleBeam = 1;
    n.Flat = 1;
    n.TieLeft = 255;
    n.TieRight = 9;
    n.TieOver = 1;
    n.Head = 10;
    n.LengthIncr = -5;
    n.DurModNum = 63;
    n.DurModDen = 62;
    n.LayoutY = 99; // computed: not stored
    n.Validated = 1;
    NoteData back = UnpackNote(PackNote(n).data());
    n.LayoutY = 0;
    n.Validated = 0;
    EXPECT_EQ(std::memcmp(&back, &n, sizeof n), 0);
}

// In the table, only size 1 and size 5 survive. Size 1 also comes back with Cue set, and Cue set
// on its own is lost. All 35 staccato and emphasis pairs (0-4 by 0-6) are then checked both ways.
TEST(PackNote, SizesAndArticulationsMapBothWays) {
    struct Case {
        uint8_t size, cue;
        uint8_t sizeBack, cueBack;
    };
    // Only small and acciaccatura heads are stored; small comes back as a cue-sized note.
    for (Case c : {Case{0, 0, 0, 0}, Case{1, 0, 1, 1}, Case{2, 0, 0, 0}, Case{3, 0, 0, 0}, Case{4, 0, 0, 0},
                   Case{5, 0, 5, 0}, Case{0, 1, 0, 0}}) {
        NoteData n = plainNote();
        n.Size = c.size;
        n.Cue = c.cue;
        NoteData back = UnpackNote(PackNote(n).data());
        EXPECT_EQ(back.Size, c.sizeBack) << int(c.size);
        EXPECT_EQ(back.Cue, c.cueBack) << int(c.size);
    }
    for (int stacc = 0; stacc <= 4; ++stacc)
        for (int emphasis = 0; emphasis <= 6; ++emphasis) {
            NoteData n = plainNote();
            n.Stacc = static_cast<uint8_t>(stacc);
            n.Emphasis = static_cast<uint8_t>(emphasis);
            NoteData back = UnpackNote(PackNote(n).data());
            EXPECT_EQ(back.Stacc, stacc);
            EXPECT_EQ(back.Emphasis, emphasis);
        }
    // Codes no writer makes read as none; bit 6 wins over bit 1.
    PackedNote q{};
    // Byte 6 has bit 6 and bit 1 set together, a mix no packer writes. It reads as Size 5 with Cue
    // set.
    q[6] = 0x42;
    // Two three-bit groups are set to 7, past the 0-4 and 0-6 codes round-tripped above. Both
    // fields read as zero.
    q[7] = 0x07 | 0x38;
    NoteData odd = UnpackNote(q.data());
    EXPECT_EQ(odd.Size, 5);
    EXPECT_EQ(odd.Cue, 1);
    EXPECT_EQ(odd.Stacc, 0);
    EXPECT_EQ(odd.Emphasis, 0);
}

// With byte 3 set to 3, the stem is worked out from byte 1 on unpacking: 0 gives stem 1 and 0xFF
// gives stem 0.
TEST(PackNote, AnAutomaticStemIsResolvedWhenUnpacked) {
    PackedNote q{};
    q[3] = 3;
    q[1] = 0;
    EXPECT_EQ(UnpackNote(q.data()).Stem, 1);
    q[1] = static_cast<uint8_t>(-1);
    EXPECT_EQ(UnpackNote(q.data()).Stem, 0);
}

// X and Y are little-endian int16 at bytes 0 and 2, the glyph at 4, the type at 5, and 14 data
// bytes from 6. Each type keeps only its first `stored` data bytes. Invisible and WorkValues are
// not in the record and unpack as zero.
TEST(PackObject, EachTypeKeepsItsStoredDataBytesAndNoMore) {
    // Type, stored data bytes (positions within Data).
    struct Case {
        ObjectType type;
        int stored;
    };
    for (Case c : {Case{ObjectType::Clef, 4},        Case{ObjectType::Keysig, 2},
                   Case{ObjectType::Timesig, 4},     Case{ObjectType::CommonTime, 1},
                   Case{ObjectType::Barline, 8},     Case{ObjectType::Symbol, 0},
                   Case{ObjectType::Accidental, 8},  Case{ObjectType::Nothing, 0},
                   Case{ObjectType::OldText, 14},    Case{ObjectType::Tie, 3},
                   Case{ObjectType::Line, 11},       Case{ObjectType::Curve, 8},
                   Case{ObjectType::Other, 3},       Case{ObjectType::Dynamic, 1},
                   Case{ObjectType::Text, 14},       Case{ObjectType::Hairpin, 5},
                   Case{ObjectType::Drawobject, 7},  Case{ObjectType::Slur, 14},
                   Case{ObjectType::Headertext, 14}, Case{ObjectType::Footertext, 14},
                   Case{ObjectType::Signature, 10}}) {
        ScoreObject o = EmptyObject();
        o.Type = c.type;
        o.X = -1234;
        o.Y = 4321;
        o.Glyph = 77;
        o.Invisible = 1;
        o.WorkValues[0] = 5;
        // Data is filled with 1..65, so a byte packed from the wrong place, or one kept past the
        // type's count, shows up as a nonzero where zero is expected.
        for (int i = 0; i < 65; ++i) o.Data[i] = static_cast<uint8_t>(i + 1);
        PackedObject p = PackObject(o);
        EXPECT_EQ(GetI16(&p[0]), -1234);
        EXPECT_EQ(GetI16(&p[2]), 4321);
        EXPECT_EQ(p[4], 77);
        EXPECT_EQ(p[5], static_cast<int>(c.type));
        for (int i = 0; i < 14; ++i) EXPECT_EQ(p[6 + i], i < c.stored ? i + 1 : 0) << int(c.type) << " " << i;
        ScoreObject back = UnpackObject(p);
        EXPECT_EQ(back.Invisible, 0);
        EXPECT_EQ(back.WorkValues[0], 0);
        for (int i = 0; i < 65; ++i)
            EXPECT_EQ(back.Data[i], i < c.stored ? i + 1 : 0) << int(c.type) << " " << i;
    }
}

// Tilde skips data byte 6 in both directions: packed byte 12 is zero and Data[6] comes back zero
// while bytes 7 and 8 survive. For a stave name, a length byte of 40 is clamped to 13. The 13
// characters fill packed bytes 7-19, and Data[14] unpacks as zero.
TEST(PackObject, TildeSkipsByteSixAndStavenameIsAString) {
    ScoreObject o = EmptyObject();
    o.Type = ObjectType::Tilde;
    for (int i = 0; i < 9; ++i) o.Data[i] = static_cast<uint8_t>(10 + i);
    PackedObject p = PackObject(o);
    const uint8_t expected[] = {10, 11, 12, 13, 14, 15, 0, 17, 18, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(&p[6], expected, 14), 0);
    ScoreObject back = UnpackObject(p);
    EXPECT_EQ(back.Data[6], 0);
    EXPECT_EQ(back.Data[7], 17);
    EXPECT_EQ(back.Data[8], 18);

    ScoreObject name = EmptyObject();
    name.Type = ObjectType::Stavename;
    name.Data[0] = 40; // longer than a string[13] holds
    for (int i = 1; i < 65; ++i) name.Data[i] = 'a';
    p = PackObject(name);
    EXPECT_EQ(p[6], 13);
    EXPECT_EQ(p[19], 'a');
    back = UnpackObject(p);
    EXPECT_EQ(back.Data[0], 13);
    EXPECT_EQ(back.Data[14], 0);
}

// A font name is split over two records. The first holds number 3 and up to 20 characters, and the
// second holds the rest (5 here) behind a length byte, so 'X', the 25th character, sits at b[5].
TEST(FontPair, ALongFaceNameIsSplitTwentyAndTwelve) {
    FontPair f{3, "Twenty-five characters..", 10, 5, 0x00112233, 2};
    f.name += "X"; // 25 characters
    Record a, b;
    WriteFontPair(f, a, b);
    EXPECT_EQ(a[0], 3);
    EXPECT_EQ(a[1], 20);
    EXPECT_EQ(b[0], 5);
    EXPECT_EQ(b[5], 'X');
    FontPair back = ReadFontPair(a, b);
    EXPECT_EQ(back.name, f.name);
    EXPECT_EQ(back.Size, 10);
    EXPECT_EQ(back.Style, 5);
    EXPECT_EQ(back.Colour, 0x00112233u);
    EXPECT_EQ(back.Charset, 2);

    // 20 + 12 = 32 characters fit in the two records, so a 40-character name is cut to 32.
    f.name = std::string(40, 'n'); // only 32 characters are kept
    WriteFontPair(f, a, b);
    EXPECT_EQ(ReadFontPair(a, b).name, std::string(32, 'n'));
}

// Values wider than 16 bits saturate: Ycoord 40000 reads back as 32767 and MaxY -40000 as -32768.
// After those two limits are copied onto the original, the full stave images must match, so every
// other stored field round-trips.
TEST(StaveRecord, StoredFieldsSurviveAndWideValuesSaturate) {
    Stave st;
    InitStave(st);
    st.Ycoord = 40000;
    st.MaxY = -40000;
    st.MinY = -12;
    st.JoinNext = st.Bracket = st.BracketNext = st.BraceNext = st.BarlineThrough = 1;
    st.Nobjec = 251;
    st.LeftX = -3;
    st.RightX = 955;
    st.InstrumentUp = 41;
    st.InstrumentDown = 42;
    st.ForcedBk = 1;
    st.PageNum = 200;
    st.Invisible = 1;
    st.Lines = 6;
    st.SizeCode = 1;
    st.Cue = 1;
    st.ShowStartBarNumber = 1;
    st.Transpose = -12;
    st.StartBar = 999;
    st.ShowBarNumbers = 1;
    Record r = WriteStaveRecord(st, false, 3);
    EXPECT_EQ(r[6], 0x1F | 0x60);
    // Byte 15 packs the line count into bits 1-3 (6 << 1) next to single-bit flags at 0x01, 0x10,
    // 0x20 and 0x40.
    EXPECT_EQ(r[15], 0x01 | (6 << 1) | 0x10 | 0x20 | 0x40);
    Stave back;
    InitStave(back);
    bool header = true;
    // `header` starts true, and reading the record must set it false.
    ReadStaveRecord(r, back, header);
    EXPECT_FALSE(header);
    EXPECT_EQ(back.Ycoord, 32767);
    EXPECT_EQ(back.MaxY, -32768);
    st.Ycoord = 32767;
    st.MaxY = -32768;
    std::vector<unsigned char> a(kStaveImageSize), b(kStaveImageSize);
    WriteStaveImage(back, a.data());
    WriteStaveImage(st, b.data());
    EXPECT_EQ(a, b);
}

// Only the low byte of a stave number is stored. Each drop in that byte adds 256, while a repeated
// value is not a drop. So 0, 0, 1, 255 stay as they are, the next 0 becomes 256 and 44 then
// becomes 300. A first value of 255 gives -1.
TEST(StaveNumberRecovery, EachDropOfTheLowByteStartsTheNext256) {
    StaveNumberRecovery r;
    EXPECT_EQ(r.next(0), 0);
    EXPECT_EQ(r.next(0), 0);
    EXPECT_EQ(r.next(1), 1);
    EXPECT_EQ(r.next(255), 255);
    EXPECT_EQ(r.next(0), 256);
    EXPECT_EQ(r.next(44), 300);
    StaveNumberRecovery first255;
    EXPECT_EQ(first255.next(255), -1);
}

} // namespace
} // namespace nv
