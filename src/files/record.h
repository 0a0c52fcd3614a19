// The score file's 22-byte records: header, page, description, font pairs, staves and objects.
//
// A score file is a flat run of fixed 22-byte records, every integer little-endian, every string
// a length byte followed by its characters with the rest zero. Each record is decoded into, or
// encoded from, one of the plain structs below byte by byte; no struct is ever copied to or from
// the file whole.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "model/object.h"

namespace nv {

struct Stave;

constexpr int kRecordSize = 22;
constexpr int kPackedObjectSize = 20;
using Record = std::array<uint8_t, kRecordSize>;
using PackedObject = std::array<uint8_t, kPackedObjectSize>;
using PackedNote = std::array<uint8_t, 14>;

// The identification of a score file: the magic word at bytes 1-2 and the signature at byte 4.
constexpr uint8_t kMagic0 = 0x76;
constexpr uint8_t kMagic1 = 0x4E;
constexpr uint8_t kSignature = 0x51;
// Versions below this one are NoteWorthy 2 files, which carry the same identification.
constexpr uint16_t kFirstNotavelVersion = 300;
// Versions 300..499 use the older note packing and need converting.
constexpr uint16_t kFirstCurrentVersion = 500;

namespace headerflag {
constexpr uint8_t KeysigNaturals = 0x01;
constexpr uint8_t BoxedBarNumbers = 0x02;
constexpr uint8_t AttachCurves = 0x04; // written by the scan import only
constexpr uint8_t Template = 0x40;
constexpr uint8_t Partial = 0x80;
} // namespace headerflag

// Little-endian fields.
inline uint16_t GetU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline int16_t GetI16(const uint8_t* p) {
    return static_cast<int16_t>(GetU16(p));
}
inline uint32_t GetU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline void PutU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutI16(uint8_t* p, int16_t v) {
    PutU16(p, static_cast<uint16_t>(v));
}
inline void PutU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
// A string[n] at p: the length byte (limited to n) and its characters.
std::string GetPString(const uint8_t* p, int n);
void PutPString(uint8_t* p, int n, const std::string& s);

// Record 1: the header.
struct HeaderRecord {
    uint16_t Nstaves = 0; // bytes 0 and 15
    bool magicOk = true;  // bytes 1-2 and the signature at byte 4, when read
    uint8_t Flags = 0;
    uint8_t Spacing = 0;
    uint8_t Pulse = 0;
    uint8_t Beamang = 0;
    uint16_t FileVer = 0;
    uint8_t Page1 = 0;   // version 500 only
    uint16_t Header = 0; // thousandths of an inch
    uint16_t Footer = 0;
    uint8_t PipeMusic = 0;
    uint8_t SavedPPI = 0;
    uint8_t Temperament = 0;
    uint8_t Playback = 0; // bits 0-6 granularity, bit 7 grace notes
    uint8_t NumFonts = 0;
    uint8_t BarNumbers = 0; // position * 16 + frequency

    // The number of description records that follow the page record, from flag bits 4-5.
    int descriptionCount() const;
    void setDescriptionCount(int n);
};
HeaderRecord ReadHeaderRecord(const Record& r);
Record WriteHeaderRecord(const HeaderRecord& h);

// Record 2: the page; lengths in thousandths of an inch.
struct PageRecord {
    uint16_t Length = 0;
    uint16_t Width = 0;
    uint16_t TopM = 0;
    uint16_t RightM = 0;
    uint16_t LeftM = 0;
    uint16_t BotM = 0;
    uint16_t GutM = 0;
    uint16_t Tempo = 0;
    uint16_t Page1 = 0;
    uint8_t Facing = 0;
    uint16_t StvSiz = 0;
    uint8_t Landscape = 0;
};
PageRecord ReadPageRecord(const Record& r);
Record WritePageRecord(const PageRecord& p);

// Inches to thousandths for the file, rounded and held within the u16 range.
uint16_t Thousandths(double inches);

// A description record: one string[21].
constexpr int kDescriptionPiece = 21;
constexpr int kMaxDescription = 63;
std::string ReadDescriptionRecord(const Record& r);
Record WriteDescriptionRecord(const std::string& piece);

// A font is two records: its number and the first 20 characters of the face, then the next 12,
// the size, style, colour and character set.
struct FontPair {
    uint8_t number = 0;
    std::string name; // both parts joined
    uint16_t Size = 0;
    uint8_t Style = 0;
    uint32_t Colour = 0;
    uint8_t Charset = 0;
};
FontPair ReadFontPair(const Record& first, const Record& second);
void WriteFontPair(const FontPair& f, Record& first, Record& second);

// A stave record fills the stored fields of a stave and leaves the others alone; `headerStave`
// marks the record of stave 0.
void ReadStaveRecord(const Record& r, Stave& st, bool& headerStave);
Record WriteStaveRecord(const Stave& st, bool headerStave, uint8_t barNumberPosition);

// An object record: the low byte of the stave number, the slot, and the packed object.
PackedObject PackObject(const ScoreObject& o);
void PackObject(const ScoreObject& o, uint8_t* packed); // into 20 bytes
ScoreObject UnpackObject(const uint8_t* packed);        // 20 bytes
inline ScoreObject UnpackObject(const PackedObject& packed) {
    return UnpackObject(packed.data());
}
PackedNote PackNote(const NoteData& n);
NoteData UnpackNote(const uint8_t* q); // 14 bytes; an automatic stem comes back resolved

// Recovers full stave numbers from the low bytes that object records carry: the records come in
// stave order, so each drop of the low byte starts the next 256.
class StaveNumberRecovery {
public:
    int next(uint8_t low) {
        if (low < m_previous) ++m_high;
        m_previous = low;
        return m_high * 256 + low;
    }

private:
    int m_high = -1;
    uint8_t m_previous = 255;
};

} // namespace nv
