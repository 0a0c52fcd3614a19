// One stave: its connection flags, page, extent, playback settings and object slots.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

#include "model/object.h"

namespace nv {

constexpr int kMaxStaves = 10000;
constexpr int kSlots = 252;          // slots 0..251; slot 0 never holds an object
constexpr int kMaxEditObjects = 250; // by note entry, drawing and other editing
constexpr int kMaxCopyObjects = 251; // by a block copy

// A stave's object slots 0..kSlots-1. Most staves use a few dozen of their slots, and a long score
// is thousands of staves, so the slots are held in blocks of 16 made the first time one of them is
// taken to be written (through a non-const stave); a slot whose block is not made reads as empty.
// A block stays where it is for as long as its stave lives, so a reference to a slot stays good as
// long as the stave does; assigning one stave's slots to another copies into the blocks it has.
class StaveSlots {
public:
    static constexpr int kBlockSlots = 16;
    static constexpr int kBlocks = (kSlots + kBlockSlots - 1) / kBlockSlots;

    StaveSlots() = default;
    StaveSlots(const StaveSlots& other);
    StaveSlots(StaveSlots&& other) noexcept;
    StaveSlots& operator=(const StaveSlots& other);
    StaveSlots& operator=(StaveSlots&& other) { return *this = static_cast<const StaveSlots&>(other); }
    ~StaveSlots();

    ScoreObject& operator[](int slot) {
        assert(slot >= 0 && slot < kSlots);
        ScoreObject*& block = m_blocks[static_cast<size_t>(slot / kBlockSlots)];
        if (!block) block = makeBlock();
        return block[slot % kBlockSlots];
    }
    const ScoreObject& operator[](int slot) const {
        assert(slot >= 0 && slot < kSlots);
        const ScoreObject* block = m_blocks[static_cast<size_t>(slot / kBlockSlots)];
        return block ? block[slot % kBlockSlots] : kEmptyObject;
    }

    // For a reader that fills a stave's slots one by one (the loader): the slot, its block made
    // without emptying its slots. Until EmptyUnwritten has run, a slot of such a block that was
    // not written holds whatever the memory held.
    ScoreObject& uncleared(int slot) {
        assert(slot >= 0 && slot < kSlots);
        ScoreObject*& block = m_blocks[static_cast<size_t>(slot / kBlockSlots)];
        if (!block) block = makeBlock(false);
        return block[slot % kBlockSlots];
    }
    // Empties every slot of a made block that `written` (a bit per slot) does not name.
    template <typename Bits> void emptyUnwritten(const Bits& written) {
        for (int k = 0; k < kSlots; ++k)
            if (m_blocks[static_cast<size_t>(k / kBlockSlots)] && !written.test(static_cast<size_t>(k)))
                m_blocks[static_cast<size_t>(k / kBlockSlots)][k % kBlockSlots] = kEmptyObject;
    }

    // Every slot empty again (the blocks are kept).
    void clear();
    // Whether every slot holds the same bytes as the other's.
    bool sameAs(const StaveSlots& other) const;
    // How many blocks are made: for measuring.
    int blocksMade() const;

private:
    static ScoreObject* makeBlock(bool empty = true);

    std::array<ScoreObject*, kBlocks> m_blocks{};
};

#pragma pack(push, 1)

// Everything of a stave but its slots: plain bytes, copied byte for byte (the undo ring does).
struct StaveFields {
    PString<21> StaveName; // not stored in score files
    uint8_t InstrumentUp;
    uint8_t InstrumentDown;
    uint8_t PlayWork[4]; // the second byte is set to 1 by the old-format conversion
    int32_t Ycoord;      // y of the centre line
    int32_t MaxY;
    int32_t MinY;
    int16_t RightX;
    int16_t LeftX;
    uint8_t BracketNext;
    uint8_t FullEndBar; // not stored
    uint8_t Bracket;
    uint8_t BarlineThrough;
    uint8_t BraceNext;
    uint8_t JoinNext;
    uint8_t ForcedBk;
    uint8_t Invisible;
    uint8_t LastPitch; // editing: the pitch of the last note entered on the stave
    uint8_t PageNum;
    uint16_t StaveIndex;
    uint16_t StartBar;
    uint8_t ShowBarNumbers;
    uint8_t Lines;
    uint8_t Work4[4];
    double PlayWorkF;
    uint8_t SizeCode; // 0 normal, 1 small
    uint8_t Cue;
    int8_t Transpose;
    uint8_t Nobjec; // slots 1..Nobjec hold the stave's objects
    uint8_t PrintWork;
    uint8_t ImpliedKey;
    uint16_t SystemNumber;   // derived
    uint16_t SystemPosition; // derived
    uint16_t NextInPart;     // derived
    uint16_t PrevInPart;     // derived
    uint8_t ShowStartBarNumber;
    // Playback and selection work.
    uint8_t TwoParts;
    uint8_t PlaySelected;
    uint8_t InFirstSystem;
    uint8_t BlockSelected;
    uint8_t TremoloPartners[32]; // a bit per object index 0..255
    uint8_t MoreWork[25];
};

#pragma pack(pop)

static_assert(std::is_trivially_copyable_v<StaveFields>);
static_assert(offsetof(StaveFields, PrintWork) == 76 && sizeof(StaveFields) == 76 + 72,
              "the stave's fields keep their order and widths");

struct Stave : StaveFields {
    StaveSlots Objects;

    ScoreObject& obj(int slot) { return Objects[slot]; }
    const ScoreObject& obj(int slot) const { return Objects[slot]; }
    bool isSmall() const { return SizeCode != 0; }
};

// A stave as plain bytes, its fields and then every slot: the undo ring keeps staves so.
constexpr size_t kStaveImageSize = sizeof(StaveFields) + kSlots * sizeof(ScoreObject);
void WriteStaveImage(const Stave& stave, unsigned char* out);
void ReadStaveImage(const unsigned char* in, Stave& stave);

// A fresh stave: every field zero, every slot empty.
void InitStave(Stave& stave);

// Staves 0..10000; stave 0 is the header stave holding the page header and footer texts.
// A stave record exists only for staves that exist.
class StaveTable {
public:
    StaveTable();

    int Nstaves() const { return m_nstaves; }

    // Makes staves 1..n exist (fresh ones zeroed) and frees those above n.
    void resize(int n);
    // Inserts `count` fresh staves after stave `after`, moving the rest down.
    void insert(int after, int count);
    // Deletes staves first..last.
    void erase(int first, int last);

    bool exists(int s) const { return s >= 0 && s <= m_nstaves; }
    Stave& operator[](int s) { return *m_staves[static_cast<size_t>(s)]; }
    const Stave& operator[](int s) const { return *m_staves[static_cast<size_t>(s)]; }

    // System and page walks. Stave arguments above Nstaves are taken as Nstaves, 0 as 1.
    struct Range {
        int first;
        int last;
    };
    Range SystemOf(int stave) const;
    Range BraceGroupOf(int stave) const;
    int SystemSize(int stave) const;
    bool StartsSystem(int stave) const;
    int SystemNumberOf(int stave) const;
    int FirstStaveOfSystem(int n) const;
    int NumberOfSystems() const;
    int PrevSystemStave(int stave) const;
    int NextSystemStave(int stave) const;
    int NumberOfPages() const;

    // Object k of stave s, or an object of type Nothing when either is out of range.
    ScoreObject GetObject(int stave, int slot) const;

    void MoveStave(int stave, int dy);
    void MoveStaveTo(int stave, int y) { MoveStave(stave, y - (*this)[stave].Ycoord); }

    void ComputePartLinks();

private:
    int clamp(int stave) const;
    std::array<std::unique_ptr<Stave>, kMaxStaves + 1> m_staves;
    int m_nstaves = 0;
};

} // namespace nv
