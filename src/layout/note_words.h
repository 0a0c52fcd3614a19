// Words that belong to a note: lyric syllables centred under it and chord symbols set over it from
// its head, as lyric mode and the imports store them, and the hyphens between syllables. The
// layout commands move them with their notes, by the note's own move, and measure them as the
// page draws them.
#pragma once

#include <cstddef>
#include <vector>

namespace nv {

struct Score;

struct NoteWord {
    int slot;        // the text's first piece
    int noteSlot;    // the note it belongs to
    int y;           // the line it stands on
    int left, right; // how far it reaches left and right of the note's x, as drawn
    bool centred;    // centred on the note (a syllable); else set from the head (a chord symbol)
};

struct LyricHyphen {
    int slot;
    std::size_t before, after; // the syllables either side, indexes into the stave's words
    int width;                 // as drawn
};

struct StaveWords {
    std::vector<NoteWord> words;
    std::vector<LyricHyphen> hyphens;
};

// The words of a stave by its notes (not rests), in slot order. A word counts as centred on a
// note by the width it is drawn with or by the half-em estimate the imports centre with; over the
// stave a word starting at a note's head is set from it. Page texts, immobile texts and texts on
// the stave are no note's words. A hyphen ("-" or an en dash) under the stave belongs between the
// syllable of its line whose note stands last before it and the next one.
StaveWords WordsByNotes(const Score& score, int stave);

// Each hyphen of the stave's lines in the middle of the gap between its syllables, where the gap
// has room for it and two units either side; one without stays (the page leaves it out).
void CentreHyphens(Score& score, int stave, const StaveWords& words);

} // namespace nv
