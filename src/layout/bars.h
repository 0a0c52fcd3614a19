// Bar numbers: every barline carries the number of the bar that follows it and every stave the
// number of the bar in progress where it starts. They are recomputed along the top stave of each
// system, honouring forced numbers, multi-bar rests and an opening pickup bar.
#pragma once

#include <cstdint>
#include <optional>

namespace nv {

struct Score;
struct ScoreObject;
class StaveTable;
class UserDialogs;

// The largest number a barline can be forced to (its stored field is 16 bits).
namespace barline {
constexpr int kMaxNumber = 65535;
} // namespace barline

// The multi-bar rest symbol; its bar count is the repeated glyph's Bars.
constexpr int kMultiBarRestGlyph = 137;
constexpr int kMaxMultiBarRest = 32767;
bool IsMultiBarRest(const ScoreObject& o);

struct BarRef {
    int stave = 0;
    int slot = 0;
};

struct RenumberRequest {
    int firstStave = 1;
    int lastStave = 1;
    int firstNumber = 1;
    bool quiet = true;              // no question about forced numbers
    std::optional<BarRef> excluded; // the barline the caller has just forced
    int frequency = 0;              // printed every n-th barline when numbers stand above them
    bool mergeCoincident = true;    // false: only the computed numbers change, no barline goes
};

// How much merging priority a barline style has when barlines coincide.
int BarlineMergePriority(int style);

// The index of the stave's last barline when no note or rest follows it, else 0.
int ClosingBarline(const StaveTable& staves, int stave);

// Whether the stave's first bar is shorter than its time signature's bar.
bool FirstBarIsPickup(const Score& score, int stave);

// Barlines of one stave standing at the same x become one; answers how many were removed.
int MergeCoincidentBarlines(StaveTable& staves, int first, int last);

// Recomputes the bar numbers of the systems from the first stave's to the last stave's.
void RenumberBars(Score& score, const RenumberRequest& request, UserDialogs& ui);

// The numbers of the whole score from stave 1's start number; with `computedOnly` no barline is
// merged or deleted and no forced number is touched.
void RefreshBarNumbers(Score& score, UserDialogs& ui, bool computedOnly = false);

// The first stave of the system whose bars include bar `number`, and the x where that bar
// starts (the stave's start when the bar is in progress there); nothing when no bar has it.
struct BarPlace {
    int stave = 0;
    int x = 0;
};
std::optional<BarPlace> FindBar(const Score& score, int number);

} // namespace nv
