/*
 * Converts score file records to and from the in-memory model: header, page, description, font
 * pair and stave records, plus the packed forms of notes and objects. Each Read or Unpack function
 * mirrors a Write or Pack function at the same byte offsets, and multi-byte values go through the
 * GetU16/PutU16 family. Strings are stored with a length byte followed by the characters. A packed
 * object holds six bytes of position, glyph and type, then type-specific data; notes use their own
 * bit packing.
 */
#include "files/record.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "model/stave.h"

namespace nv {

std::string GetPString(const uint8_t* p, int n) {
    // The length byte is capped at n, so a bad length cannot run past the field: a length byte of
    // 200 in a 20-character field yields 20 characters.
    int len = std::min<int>(p[0], n);
    return std::string(reinterpret_cast<const char*>(p + 1), static_cast<size_t>(len));
}

void PutPString(uint8_t* p, int n, const std::string& s) {
    // The field takes n+1 bytes, the length byte plus n characters. A longer string is cut to n
    // characters, and the unused tail is zeroed so nothing stale is written.
    int len = std::min<int>(static_cast<int>(s.size()), n);
    p[0] = static_cast<uint8_t>(len);
    std::memcpy(p + 1, s.data(), static_cast<size_t>(len));
    std::memset(p + 1 + len, 0, static_cast<size_t>(n - len));
}

// ---- header ----

int HeaderRecord::descriptionCount() const {
    // The description count lives in bits 4 and 5 of Flags, and the order is not numeric: 0x20
    // means 1, 0x10 means 2, 0x30 means 3, and neither bit means 0.
    switch (Flags & 0x30) {
    case 0x20:
        return 1;
    case 0x10:
        return 2;
    case 0x30:
        return 3;
    default:
        return 0;
    }
}

void HeaderRecord::setDescriptionCount(int n) {
    static constexpr uint8_t bits[] = {0x00, 0x20, 0x10, 0x30};
    // This is the inverse of descriptionCount. n is clamped, so 5 stores 3 and -1 stores 0, and
    // the other Flags bits are kept.
    Flags = static_cast<uint8_t>((Flags & ~0x30) | bits[std::clamp(n, 0, 3)]);
}

HeaderRecord ReadHeaderRecord(const Record& r) {
    HeaderRecord h;
    // The stave count is split, low byte at 0 and high byte at 15. For example, r[0]=0x11 and
    // r[15]=0x27 give 0x2711, which is 10001.
    h.Nstaves = static_cast<uint16_t>(r[0] | (r[15] << 8));
    // The check is only recorded here; this function reads the remaining fields whatever the
    // result.
    h.magicOk = r[1] == kMagic0 && r[2] == kMagic1 && r[4] == kSignature;
    h.Flags = r[3];
    h.Spacing = r[5];
    h.Pulse = r[6];
    h.Beamang = r[7];
    h.FileVer = GetU16(&r[8]);
    h.Page1 = r[10];
    h.Header = GetU16(&r[11]);
    h.Footer = GetU16(&r[13]);
    h.PipeMusic = r[16];
    h.SavedPPI = r[17];
    h.Temperament = r[18];
    h.Playback = r[19];
    h.NumFonts = r[20];
    h.BarNumbers = r[21];
    return h;
}

Record WriteHeaderRecord(const HeaderRecord& h) {
    // Bytes this function does not set stay zero.
    Record r{};
    // Only the low byte goes here; the high byte is written to byte 15 further down.
    r[0] = static_cast<uint8_t>(h.Nstaves);
    r[1] = kMagic0;
    r[2] = kMagic1;
    r[3] = h.Flags;
    r[4] = kSignature;
    r[5] = h.Spacing;
    r[6] = h.Pulse;
    r[7] = h.Beamang;
    PutU16(&r[8], h.FileVer);
    r[10] = h.Page1;
    PutU16(&r[11], h.Header);
    PutU16(&r[13], h.Footer);
    r[15] = static_cast<uint8_t>(h.Nstaves >> 8);
    r[16] = h.PipeMusic;
    r[17] = h.SavedPPI;
    r[18] = h.Temperament;
    r[19] = h.Playback;
    r[20] = h.NumFonts;
    r[21] = h.BarNumbers;
    return r;
}

// ---- page ----

uint16_t Thousandths(double inches) {
    double v = std::round(inches * 1000.0);
    // A comparison with NaN is false, so the negated test catches both negative values and NaN.
    // For example, 8.5 inches gives 8500, and 70 inches clamps to 65535.
    if (!(v >= 0)) return 0; // negative or not a number
    return v > 65535 ? 65535 : static_cast<uint16_t>(v);
}

PageRecord ReadPageRecord(const Record& r) {
    PageRecord p;
    p.Length = GetU16(&r[0]);
    p.Width = GetU16(&r[2]);
    p.TopM = GetU16(&r[4]);
    p.RightM = GetU16(&r[6]);
    p.LeftM = GetU16(&r[8]);
    p.BotM = GetU16(&r[10]);
    p.GutM = GetU16(&r[12]);
    p.Tempo = GetU16(&r[14]);
    p.Page1 = GetU16(&r[16]);
    p.Facing = r[18];
    // The stave size is a 16-bit value at the odd offset 19, straddling bytes 19 and 20, right
    // after the one-byte Facing flag.
    p.StvSiz = GetU16(&r[19]);
    p.Landscape = r[21];
    return p;
}

Record WritePageRecord(const PageRecord& p) {
    Record r{};
    PutU16(&r[0], p.Length);
    PutU16(&r[2], p.Width);
    PutU16(&r[4], p.TopM);
    PutU16(&r[6], p.RightM);
    PutU16(&r[8], p.LeftM);
    PutU16(&r[10], p.BotM);
    PutU16(&r[12], p.GutM);
    PutU16(&r[14], p.Tempo);
    PutU16(&r[16], p.Page1);
    r[18] = p.Facing;
    PutU16(&r[19], p.StvSiz);
    r[21] = p.Landscape;
    return r;
}

// ---- descriptions and fonts ----

std::string ReadDescriptionRecord(const Record& r) {
    return GetPString(r.data(), kDescriptionPiece);
}

Record WriteDescriptionRecord(const std::string& piece) {
    Record r{};
    PutPString(r.data(), kDescriptionPiece, piece);
    return r;
}

FontPair ReadFontPair(const Record& first, const Record& second) {
    FontPair f;
    f.number = first[0];
    // The font name is split across the two records: up to 20 characters after the font number in
    // the first, and up to 12 more at the start of the second.
    f.name = GetPString(&first[1], 20) + GetPString(&second[0], 12);
    // Size begins at 13, after the second record's 13-byte name field (length byte plus 12
    // characters).
    f.Size = GetU16(&second[13]);
    f.Style = second[15];
    f.Colour = GetU32(&second[16]);
    f.Charset = second[20];
    return f;
}

void WriteFontPair(const FontPair& f, Record& first, Record& second) {
    first.fill(0);
    second.fill(0);
    first[0] = f.number;
    // The name is cut to 32 characters and split at 20. A 26-character name puts 20 characters in
    // the first record and 6 in the second.
    std::string name = f.name.substr(0, 32);
    PutPString(&first[1], 20, name.substr(0, 20));
    PutPString(&second[0], 12, name.size() > 20 ? name.substr(20) : std::string());
    PutU16(&second[13], f.Size);
    second[15] = f.Style;
    PutU32(&second[16], f.Colour);
    second[20] = f.Charset;
}

// ---- staves ----

namespace {
int16_t saturate16(int32_t v) {
    // Coordinates are clamped rather than wrapped: 40000 is written as 32767.
    return static_cast<int16_t>(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX));
}
uint8_t bit(bool on, int n) {
    return on ? static_cast<uint8_t>(1u << n) : 0;
}
} // namespace

void ReadStaveRecord(const Record& r, Stave& st, bool& headerStave) {
    st.Ycoord = GetI16(&r[0]);
    st.MaxY = GetI16(&r[2]);
    st.MinY = GetI16(&r[4]);
    // Byte 6 keeps five flags in bits 0 to 4. The writer also puts the bar number position in bits
    // 5 and 6, which this reader does not take back.
    const uint8_t c = r[6];
    st.JoinNext = c & 1;
    st.Bracket = (c >> 1) & 1;
    st.BracketNext = (c >> 2) & 1;
    st.BraceNext = (c >> 3) & 1;
    st.BarlineThrough = (c >> 4) & 1;
    st.Nobjec = r[7];
    st.LeftX = GetI16(&r[8]);
    st.RightX = GetI16(&r[10]);
    st.InstrumentUp = r[12];
    st.ForcedBk = r[13];
    st.PageNum = r[14];
    // Byte 15 packs several fields: invisible in bit 0, line count in bits 1 to 3 (0 to 7), size
    // in bit 4, cue in bit 5, start-bar-number display in bit 6, and in bit 7 the header flag,
    // which goes to the out parameter rather than the stave.
    const uint8_t b = r[15];
    st.Invisible = b & 1;
    st.Lines = (b >> 1) & 7;
    st.SizeCode = (b >> 4) & 1;
    st.Cue = (b >> 5) & 1;
    st.ShowStartBarNumber = (b >> 6) & 1;
    headerStave = (b & 0x80) != 0;
    // Transpose is a signed byte, so 0xFE reads as -2.
    st.Transpose = static_cast<int8_t>(r[16]);
    st.InstrumentDown = r[17];
    st.StartBar = GetU16(&r[18]);
    st.ShowBarNumbers = r[20];
}

Record WriteStaveRecord(const Stave& st, bool headerStave, uint8_t barNumberPosition) {
    Record r{};
    PutI16(&r[0], saturate16(st.Ycoord));
    PutI16(&r[2], saturate16(st.MaxY));
    PutI16(&r[4], saturate16(st.MinY));
    // The bar number position is masked to two bits, 0 to 3, and stored in bits 5 and 6.
    r[6] = static_cast<uint8_t>(bit(st.JoinNext, 0) | bit(st.Bracket, 1) | bit(st.BracketNext, 2) |
                                bit(st.BraceNext, 3) | bit(st.BarlineThrough, 4) |
                                ((barNumberPosition & 3) << 5));
    // The object count is capped at kSlots - 1.
    r[7] = static_cast<uint8_t>(std::min<int>(st.Nobjec, kSlots - 1));
    PutI16(&r[8], st.LeftX);
    PutI16(&r[10], st.RightX);
    r[12] = st.InstrumentUp;
    r[13] = st.ForcedBk;
    r[14] = st.PageNum;
    r[15] = static_cast<uint8_t>(bit(st.Invisible, 0) | ((st.Lines & 7) << 1) | bit(st.SizeCode, 4) |
                                 bit(st.Cue, 5) | bit(st.ShowStartBarNumber, 6) | bit(headerStave, 7));
    r[16] = static_cast<uint8_t>(st.Transpose);
    r[17] = st.InstrumentDown;
    PutU16(&r[18], st.StartBar);
    r[20] = st.ShowBarNumbers;
    return r;
}

// ---- notes ----

PackedNote PackNote(const NoteData& n) {
    PackedNote q{};
    q[0] = n.Duration;
    q[1] = static_cast<uint8_t>(n.Pitch);
    // Dots take two bits and DurModDen the upper six. For example, Dots 1 with DurModDen 3 packs
    // as 1 | 12 = 13.
    q[2] = static_cast<uint8_t>((n.Dots & 3) | ((n.DurModDen & 0x3F) << 2));
    q[3] = static_cast<uint8_t>((n.Stem & 3) | ((n.DurModNum & 0x3F) << 2));
    q[4] = n.BeamBack;
    q[5] = n.BeamOn;
    // Only sizes 1 and 5 are stored, in bits 1 and 6; any other size reads back as 0. UnpackNote
    // also reads bit 1 as the cue flag.
    q[6] = static_cast<uint8_t>(bit(n.Rest, 0) | bit(n.Size == 1, 1) | ((n.Tremulobars & 7) << 2) |
                                bit(n.BeamStemA, 5) | bit(n.Size == 5, 6) | bit(n.NoShorten, 7));
    // Staccato values 0 to 4 map to the low-bit codes 0, 1, 2, 5 and 6, and larger values store 0.
    // Emphasis uses bits 3 to 6, where values 4 to 6 add bit 6 to the patterns of 1 to 3. For
    // example, Stacc 3 with Emphasis 5 gives 5 | 0x50 = 0x55.
    static constexpr uint8_t stacc[] = {0, 1, 2, 5, 6};
    uint8_t q7 = n.Stacc <= 4 ? stacc[n.Stacc] : 0;
    switch (n.Emphasis) {
    case 1:
        q7 |= 0x08;
        break;
    case 2:
        q7 |= 0x10;
        break;
    case 3:
        q7 |= 0x20;
        break;
    case 4:
        q7 |= 0x48;
        break;
    case 5:
        q7 |= 0x50;
        break;
    case 6:
        q7 |= 0x60;
        break;
    default:
        break;
    }
    q[7] = static_cast<uint8_t>(q7 | bit(n.WhiteHead, 7));
    q[8] = static_cast<uint8_t>(bit(n.BeamBackDown, 0) | bit(n.BeamBackUp, 1) | bit(n.BeamOnDown, 2) |
                                bit(n.BeamOnUp, 3) | bit(n.BeamStemB, 4) | bit(n.SingleBeam, 5) |
                                bit(n.Flat, 6));
    q[9] = n.TieLeft;
    q[10] = n.TieRight;
    q[11] = n.TieOver;
    q[12] = n.Head;
    q[13] = static_cast<uint8_t>(n.LengthIncr);
    return q;
}

NoteData UnpackNote(const uint8_t* q) {
    NoteData n;
    // Every field the packed bytes do not set starts at zero.
    std::memset(&n, 0, sizeof n);
    n.Duration = q[0];
    n.Pitch = static_cast<int8_t>(q[1]);
    n.Dots = q[2] & 3;
    n.DurModDen = q[2] >> 2;
    n.Stem = q[3] & 3;
    n.DurModNum = q[3] >> 2;
    n.BeamBack = q[4];
    n.BeamOn = q[5];
    n.Rest = q[6] & 1;
    n.Cue = (q[6] >> 1) & 1;
    // Bit 6 takes precedence over bit 1: q[6] = 0x42 gives Size 5, while Cue is still read as 1.
    n.Size = (q[6] & 0x40) ? 5 : (q[6] & 0x02) ? 1 : 0;
    n.Tremulobars = (q[6] >> 2) & 7;
    n.BeamStemA = (q[6] >> 5) & 1;
    n.NoShorten = (q[6] >> 7) & 1;
    // This is the inverse of the staccato table; the codes 3, 4 and 7 read as 0.
    switch (q[7] & 7) {
    case 1:
        n.Stacc = 1;
        break;
    case 2:
        n.Stacc = 2;
        break;
    case 5:
        n.Stacc = 3;
        break;
    case 6:
        n.Stacc = 4;
        break;
    default:
        n.Stacc = 0;
        break;
    }
    // Any bit pattern in 0x78 other than the six listed reads as no emphasis.
    switch (q[7] & 0x78) {
    case 0x08:
        n.Emphasis = 1;
        break;
    case 0x10:
        n.Emphasis = 2;
        break;
    case 0x20:
        n.Emphasis = 3;
        break;
    case 0x48:
        n.Emphasis = 4;
        break;
    case 0x50:
        n.Emphasis = 5;
        break;
    case 0x60:
        n.Emphasis = 6;
        break;
    default:
        n.Emphasis = 0;
        break;
    }
    n.WhiteHead = (q[7] >> 7) & 1;
    n.BeamBackDown = q[8] & 1;
    n.BeamBackUp = (q[8] >> 1) & 1;
    n.BeamOnDown = (q[8] >> 2) & 1;
    n.BeamOnUp = (q[8] >> 3) & 1;
    n.BeamStemB = (q[8] >> 4) & 1;
    n.SingleBeam = (q[8] >> 5) & 1;
    n.Flat = (q[8] >> 6) & 1;
    n.TieLeft = q[9];
    n.TieRight = q[10];
    n.TieOver = q[11];
    n.Head = q[12];
    n.LengthIncr = static_cast<int8_t>(q[13]);
    // ResolveStem runs only after every packed field has been filled in.
    ResolveStem(n);
    return n;
}

// ---- objects ----

namespace {
// How many leading data bytes each type keeps in the file (types with their own packing aside).
int storedDataBytes(ObjectType t) {
    // Data bytes past this count are neither written nor read. A packed object keeps them zero,
    // and an unpacked one leaves them zero.
    switch (t) {
    case ObjectType::Clef:
    case ObjectType::Timesig:
        return 4;
    case ObjectType::Keysig:
        return 2;
    case ObjectType::CommonTime:
    case ObjectType::Dynamic:
        return 1;
    case ObjectType::Barline:
    case ObjectType::Accidental:
    case ObjectType::Curve:
        return 8;
    case ObjectType::OldText:
    case ObjectType::Text:
    case ObjectType::Slur:
    case ObjectType::Headertext:
    case ObjectType::Footertext:
        return 14;
    case ObjectType::Tie:
    case ObjectType::Other:
        return 3;
    case ObjectType::Line:
        return 11;
    case ObjectType::Hairpin:
        return 5;
    case ObjectType::Drawobject:
        return 7;
    case ObjectType::Signature:
        return 10;
    default:
        return 0; // Symbol, Nothing, and codes that name no type
    }
}
} // namespace

PackedObject PackObject(const ScoreObject& o) {
    PackedObject p{};
    PackObject(o, p.data());
    return p;
}

void PackObject(const ScoreObject& o, uint8_t* p) {
    // The whole packed object is zeroed first. Its layout is X at bytes 0 and 1, Y at 2 and 3,
    // glyph at 4, type at 5, and type data from 6.
    std::memset(p, 0, kPackedObjectSize);
    PutI16(&p[0], o.X);
    PutI16(&p[2], o.Y);
    p[4] = o.Glyph;
    p[5] = static_cast<uint8_t>(o.Type);
    uint8_t* q = &p[6];
    const uint8_t* d = o.Data;
    switch (o.Type) {
    case ObjectType::Note: {
        PackedNote n = PackNote(o.note);
        std::memcpy(q, n.data(), n.size());
        break;
    }
    case ObjectType::Tilde:
        // d[6] is not kept; the bar count of the multi-bar rest sits after a zero byte.
        std::memcpy(q, d, 6);
        q[6] = 0;
        q[7] = d[7];
        q[8] = d[8];
        break;
    case ObjectType::Stavename: {
        // The stave name is cut to 13 characters, so at most 14 data bytes are kept. A length byte
        // of 20 stores 13 characters.
        int len = std::min<int>(d[0], 13);
        q[0] = static_cast<uint8_t>(len);
        std::memcpy(q + 1, d + 1, static_cast<size_t>(len));
        break;
    }
    default:
        std::memcpy(q, d, static_cast<size_t>(storedDataBytes(o.Type)));
        break;
    }
}

ScoreObject UnpackObject(const uint8_t* p) {
    ScoreObject o;
    // Zeroing first leaves d[6] of a Tilde, and every byte past a type's stored count, at 0.
    std::memset(&o, 0, sizeof o);
    o.X = GetI16(&p[0]);
    o.Y = GetI16(&p[2]);
    o.Glyph = p[4];
    // The type byte is used as it stands. A code that names no type falls to the default branch,
    // and storedDataBytes gives it no data bytes.
    o.Type = static_cast<ObjectType>(p[5]);
    const uint8_t* q = &p[6];
    uint8_t* d = o.Data;
    switch (o.Type) {
    case ObjectType::Note:
        o.note = UnpackNote(q);
        break;
    case ObjectType::Tilde:
        std::memcpy(d, q, 6);
        // q[6] is skipped here, matching the zero byte that PackObject writes in that position.
        d[7] = q[7];
        d[8] = q[8];
        break;
    case ObjectType::Stavename: {
        int len = std::min<int>(q[0], 13);
        d[0] = static_cast<uint8_t>(len);
        std::memcpy(d + 1, q + 1, static_cast<size_t>(len));
        break;
    }
    default:
        std::memcpy(d, q, static_cast<size_t>(storedDataBytes(o.Type)));
        break;
    }
    return o;
}

} // namespace nv
