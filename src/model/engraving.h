// Figures of the engraving that the spacing and the drawing share, in page units (an eighth of a
// normal stave's line spacing). Qt-free.
#pragma once

namespace nv {

// A tie starts and ends this far from the centre of its heads.
constexpr int kTieClear = 6;
// The shortest tie worth drawing between two heads: a space and a half of curve. Shorter, it
// reads as a smile or a dot.
constexpr int kMinTieLength = 12;

// The least distance between the x of two tied notes that leaves the tie its shortest length:
// what the spacing keeps between them. 5/8 of it on a small stave.
constexpr int MinTiedNoteDistance(bool smallStave) {
    const int normal = kMinTieLength + 2 * kTieClear;
    return smallStave ? (normal * 5 + 4) / 8 : normal;
}

} // namespace nv
