// Neatening: the music of a system respaced from its musical timing. Objects of every stave are
// gathered into columns (a chord, notes sounding together, a barline, a clef, a signature, an
// accidental), neighbouring columns of some kinds are fused with fixed gaps, the opening clef and
// signatures get their minimum distances, and the free space is shared between the timed columns
// by a blend of durational and equal spacing. Every object then moves by one piecewise-linear map.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/extent.h"

namespace nv {

struct Score;
class LayoutHooks;
class UserDialogs;

// The settings the neaten dialog shows.
struct NeatenSettings {
    int proximity = 5;   // notes this close share a time column (the score's Granularity)
    int leftSpacing = 1; // 0 tight, 1 standard, 2 broad: the room after the opening elements
    double factor = 0.5; // 0 durational .. 1 equal spacing
};

enum NeatenExtent : int {
    NeatenThisSystem = 0,
    NeatenThisPage = 1,
    NeatenAllButLast = 2,
    NeatenWholeScore = 3
};

// Column kinds.
namespace column {
constexpr uint8_t Padding = 0, StaveStart = 1, OpeningClef = 2, OpeningKey = 3, OpeningTime = 4;
constexpr uint8_t ClefChange = 5, KeyChange = 6, TimeChange = 7, Barline = 8, Note = 9, OtherSizeNote = 10;
constexpr uint8_t Accidental = 11, SmallAccidental = 12, Removed = 14;
} // namespace column

constexpr int kMaxColumnMembers = 200;

// One column of the work list of a system.
struct NeatenColumn {
    struct Member {
        uint16_t stave;
        uint8_t index;
    };
    uint8_t Kind = column::Padding;
    double Time = -1; // crotchets from the start of the system; -1 untimed
    int32_t Left = 0, Right = 0;
    int32_t OrigLeft = 0, OrigRight = 0;
    uint16_t Count = 0;
    std::vector<Member> Members;
    int32_t Id = 0; // the column's identity while the list is sorted and fused
};

// Messages a run shows at most once, however many objects or systems meet them.
struct NeatenNotices {
    bool tooComplex = false;
    bool noFreeSpace = false;
    bool changesMusic = false; // a system left as it was: neatening it would change how it plays
};

// Neatens the system of `stave`. A system without notes or rests is left alone (false).
bool NeatenSystem(Score& score, int stave, const NeatenSettings& settings, UserDialogs& ui,
                  NeatenNotices& notices, const GlyphMetrics& metrics);

// The score window's neaten: extent 0 the system of `currentStave`, 1 the staves of
// `currentPage`, 2 every system but the last, 3 the whole score; with right justify each system
// is first justified from the stave's start. One undo step covers the whole neaten. Answers false
// when there was nothing to neaten (the user was told).
bool neatennotes(Score& score, int extent, bool withJustify, int currentStave, int currentPage,
                 const NeatenSettings& settings, UserDialogs& ui, LayoutHooks& hooks,
                 const GlyphMetrics& metrics);

// The columns of a system after the whole computation, for inspection (tests and the diagnostic
// display); the score is changed exactly as NeatenSystem changes it.
std::vector<NeatenColumn> NeatenSystemColumns(Score& score, int stave, const NeatenSettings& settings,
                                              UserDialogs& ui, const GlyphMetrics& metrics);

} // namespace nv
