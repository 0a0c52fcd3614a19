// Words that belong to the page, not to the music: the title, composer, lyricist and headings set
// above the first system of a page. The layout commands (neaten, justify, the bar moves, compress)
// move music; these texts stay where the user or the import put them.
#pragma once

namespace nv {

class StaveTable;
struct ScoreObject;

// How far above a stave's centre line a text must stand to be taken for a page text: six spaces,
// above where chord symbols, tempo words and dynamics of the music go.
constexpr int kPageTextHeight = 48;

// Whether the object on `stave` is a page text: the first piece of a text on the top stave of the
// first system of its page, more than kPageTextHeight above the centre line. Immobile texts are
// not page texts by this test; every layout command honours their flag already.
bool IsPageText(const StaveTable& staves, int stave, const ScoreObject& o);

} // namespace nv
