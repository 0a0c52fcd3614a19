// Words that belong to the page, not to the music: the title, composer, lyricist and headings set
// above the first system of a page. The layout commands (neaten, justify, the bar moves, compress)
// move music; these texts stay where the user or the import put them.
#pragma once

#include <vector>

namespace nv {

struct Score;

// How far above a stave's centre line a text must stand to be taken for a page text: six spaces,
// above where chord symbols, tempo words and dynamics of the music usually go.
constexpr int kPageTextHeight = 48;

// For every slot of `stave`, whether it holds a page text: the first piece of a text on the top
// stave of the first system of its page, more than kPageTextHeight above the centre line, with
// nothing of the music under it reaching to within a space of it (an ending's number under its
// bracket, a chord symbol over an ornament or set from the head of a high note are the music's, and
// so is a text stacked on a word of the music at its place, as annotations written together are).
// Immobile texts are not page texts by this test; every layout command honours their flag already.
// Ask before moving anything.
std::vector<bool> PageTexts(const Score& score, int stave);

bool IsPageText(const Score& score, int stave, int slot);

// How far the music of `stave` must go down for the words set over it (chord symbols, tempo
// words, stacked annotations, even one beside a page text or reaching over it) to stand half a
// space clear under its page texts; 0 when they already do.
int RoomUnderPageTexts(const Score& score, int stave);

} // namespace nv
