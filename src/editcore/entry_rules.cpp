/*
 * The note-entry rules here need no editor state. Letters map to pitches relative to a clef and a
 * reference pitch. The clef in force is found by scanning a stave's objects. Durations, stems and
 * sizes map to stored glyph codes, and each articulation key steps through a fixed cycle. Pitches
 * are stave steps, turned into page y at four units per step, and the page image height bounds
 * where a note may go.
 */
#include "editcore/entry_rules.h"

#include <algorithm>
#include <cmath>

#include "model/score.h"

namespace nv::editcore {

int LetterOffset(int clef) {
    switch (clef) {
    case Bass:
        return 4;
    case Alto:
        return -2;
    case Tenor:
        return 0;
    default:
        return -1;
    }
}

int PitchOfLetter(int clef, char letter, int reference) {
    // ASCII lower case is folded to upper case by subtracting 32, so 'c' and 'C' name the same
    // pitch.
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
    if (letter == 'H') letter = 'B';
    int p = LetterOffset(clef) + (letter - 'A');
    while (p > reference + 3) p -= 7;
    while (p < reference - 3) p += 7;
    return p;
}

int ClefInForce(const Stave& stave, int x) {
    int clef = Treble;
    int bestX = -32768;
    for (int k = 1; k <= stave.Nobjec && k < kSlots; ++k) {
        const ScoreObject& o = stave.Objects[k];
        // A clef right of x, or left of the best so far, is skipped. A clef at the same x as the
        // best replaces it, so the later slot wins a tie.
        if (o.Type != ObjectType::Clef || o.X > x || o.X < bestX) continue;
        bestX = o.X;
        // An out-of-range clef code reads as treble.
        clef = o.clef.Clef < kClefCount ? o.clef.Clef : static_cast<int>(Treble);
    }
    return clef;
}

int NoteGlyph(int duration, int stem, int style) {
    // Out-of-range durations are clamped, so 9 is treated as 7.
    duration = std::clamp(duration, 0, 7);
    bool down = stem == 1;
    bool small = style == 1 || style == 5;
    if (duration == 0) return 21;
    if (duration == 1) return small ? 89 : 22;
    if (small) {
        static constexpr int up[] = {0, 0, 79, 57, 59, 61, 63, 95};
        return up[duration] + (down ? 1 : 0);
    }
    // Minim 23/24, then crotchet 26/27 .. hemidemisemiquaver 34/35 (25 is the bare head).
    if (duration == 2) return down ? 24 : 23;
    // Each duration from 3 up takes two codes, up then down. Duration 5 with stem 1 gives 26 + 4 +
    // 1 = 31.
    return 26 + (duration - 3) * 2 + (down ? 1 : 0);
}

int RestGlyphCode(int duration, bool small) {
    // Duration 9 clamps to 7, giving base + 7.
    return (small ? 230 : 49) + std::clamp(duration, 0, 7);
}

int ClefGlyphCode(int clef, bool small) {
    static constexpr int codes[] = {3, 2, 0, 1, 3};
    // Clef codes outside 0..4 are clamped before indexing. Small clefs are 4 codes further on.
    int c = codes[std::clamp(clef, 0, 4)];
    return small ? c + 4 : c;
}

int AccidentalGlyphCode(int value, bool small) {
    if (small) {
        // Small accidentals collapse to three codes by sign alone.
        if (value < 0) return 121;
        if (value == 0) return 123;
        return 122;
    }
    switch (value) {
    case -2:
        return 45;
    case -1:
        return 44;
    case 1:
        return 46;
    case 2:
        return 47;
    default:
        return 48;
    }
}

int BarlineGlyphCode(int style) {
    static constexpr int codes[] = {39, 40, 67, 68, 69, 41, 224, 224, 225};
    // Styles outside 0..8 get the code of style 0.
    return style >= 0 && style < 9 ? codes[style] : 39;
}

int PitchY(const Stave& stave, int pitch) {
    // y grows downward, so pitch 2 lies 8 units above the stave's Ycoord.
    return stave.Ycoord - 4 * pitch;
}

namespace {
// Returns the entry after value, wrapping at the end: NextStaccato(2) gives 4 and NextStaccato(4)
// gives 0. A value not in the cycle restarts at cycle[1], so NextStaccato(9) gives 1.
int nextIn(const int* cycle, int n, int value) {
    for (int i = 0; i < n; ++i)
        if (cycle[i] == value) return cycle[(i + 1) % n];
    return cycle[1 % n];
}
} // namespace

int NextEmphasisBar(int emphasis) {
    static constexpr int cycle[] = {0, 1, 4, 2, 5, 3, 6};
    return nextIn(cycle, 7, emphasis);
}

int NextEmphasisGreater(int emphasis) {
    static constexpr int cycle[] = {0, 2, 5, 3, 6, 1, 4};
    return nextIn(cycle, 7, emphasis);
}

int NextStaccato(int staccato) {
    static constexpr int cycle[] = {0, 1, 3, 2, 4};
    return nextIn(cycle, 5, staccato);
}

int NextHashPending(int value) {
    static constexpr int cycle[] = {1, -1, 0, 2, -2};
    return nextIn(cycle, 5, value);
}

int NextHashFocus(int value) {
    static constexpr int cycle[] = {0, 1, -1, -2, 2};
    return nextIn(cycle, 5, value);
}

int PageImageHeight(const Score& score) {
    // A non-positive StvSiz falls back to 0.3. StvSiz 0.4 gives 80 units per unit of musicHeight,
    // so 10.0 yields 800.
    double upi = 32.0 / (score.StvSiz > 0 ? score.StvSiz : 0.3);
    return static_cast<int>(std::lround(score.page.musicHeight() * upi));
}

void SetNoteGlyph(ScoreObject& o) {
    // Works on a copy, so resolving the stem never changes the stored note, only its glyph.
    NoteData n = o.note;
    if (n.Rest) {
        o.Glyph = static_cast<uint8_t>(RestGlyphCode(n.Duration, n.Size == 1));
        return;
    }
    ResolveStem(n);
    o.Glyph = static_cast<uint8_t>(NoteGlyph(n.Duration, n.Stem, n.Size));
}

bool OffPaper(const Score& score, const Stave& st, int pitch) {
    int y = PitchY(st, pitch);
    // Above the page top (y < 0) or below the image height counts as off paper.
    return y < 0 || y > PageImageHeight(score);
}

} // namespace nv::editcore
