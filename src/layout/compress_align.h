// Compress squeezes or stretches the white space of a system between the entry cursor and one
// end of its staves, keeping every symbol's own width; align gives the objects of a selection one
// centre x or one centre y.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "model/extent.h"

namespace nv {

struct Score;
class LayoutHooks;
class UserDialogs;

enum class CompressDirection { None, Left, Right };

// What a compression started by a drag remembers until the button is released.
struct CompressState {
    CompressDirection direction = CompressDirection::None;
    int anchor = 0;             // the entry cursor when the drag began
    int stave = 0;              // a stave of the system
    std::vector<uint8_t> rigid; // per page-unit column: covered by a symbol's ink
    // The limit marker: the furthest the cursor point can go, drawn across the system.
    int limitX = 0;
    int markerTop = 0;
    int markerBottom = 0;

    bool active() const { return direction != CompressDirection::None; }
    void clear() { *this = CompressState{}; }
};

// The rigid columns of the system of `stave` over 0..width.
std::vector<uint8_t> RigidColumns(const Score& score, int stave, int width, const GlyphMetrics& metrics);

// Starts compressing the system of `stave` towards one end from the cursor; false (after telling
// the user why) when there is nothing to compress. `width` is the page image's width.
bool StartCompress(const Score& score, int stave, CompressDirection direction, int cursorX, int width,
                   CompressState& state, UserDialogs& ui, const GlyphMetrics& metrics);

// Compresses towards the release point; the state is cleared. Answers whether objects moved.
// The staves are measured again with `metrics`.
bool FinishCompress(Score& score, CompressState& state, int releaseX, UserDialogs& ui, LayoutHooks& hooks,
                    const GlyphMetrics& metrics);

struct SelectedObject {
    int stave;
    int slot;
};

// Sizes of texts as drawn, for finding their centres.
struct TextSize {
    int width = 0;
    int height = 0;
};
using TextMeasure = std::function<TextSize(const Score&, int stave, int slot)>;
// A measure from the font's point size alone (half an em per character, an em high).
TextSize ApproximateTextSize(const Score& score, int stave, int slot);

// Moves the selected objects so that their centres share one x (horizontal) or one y. Fewer than
// two objects that can take part is refused with a warning. The staves are measured again with
// `metrics`.
bool AlignSelection(Score& score, const std::vector<SelectedObject>& selection, bool horizontal,
                    UserDialogs& ui, LayoutHooks& hooks, const GlyphMetrics& metrics,
                    const TextMeasure& measure = ApproximateTextSize);

} // namespace nv
