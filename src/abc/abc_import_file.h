// The end of an import: the converted tune written as a score file beside the ABC file.
#pragma once

#include <string>
#include <vector>

#include "abc/abc_import.h"
#include "model/extent.h"

namespace nv {
struct NewScoreDefaults;
struct Score;
class UserDialogs;
} // namespace nv

namespace nv::abc {

// The options an import starts from: the page and the stave size a new score gets (the source
// window's suggestion, fitted to the tune's longest line, is the user's to take).
AbcImportOptions NewScoreImportOptions(const NewScoreDefaults& defaults);

// The tune converted for the page: its music re-broken into lines that fill the printable width
// at the options' stave size (ReflowLines), unless the options keep the tune's lines, then
// converted. FinishImportedScore lays it out.
AbcImportResult ConvertTuneForPage(const std::vector<std::string>& tune, const AbcImportOptions& options);

struct ImportedScore {
    bool ok = false;
    std::string path;     // the score file written
    bool bagpipe = false; // the tune is in the highland pipes key
};

// Converts `tune` (the lines of one tune), tells the user its warnings (the unsupported keys,
// the gathered field errors, then 1081 and 1080, which may have been silenced) and writes the
// score. With `target` empty the score goes beside the ABC file, named from the tune's title,
// and an existing file is replaced only when the user says so (else a free name is taken);
// with a `target` given, an existing file there is replaced only on Yes. The ABC file itself is
// never written. A tune that cannot be converted gives "Unable to open file: bad format". The
// score is finished (below) before it is written, so the editor and `nvl abc-import` write the
// same score.
ImportedScore ImportTuneAsScore(const std::vector<std::string>& tune, const AbcImportOptions& options,
                                const std::string& abcPath, const std::string& target, UserDialogs& ui,
                                const GlyphMetrics& metrics, bool neaten = true);

// The post-load commands of an imported tune: "NEATEN 3" and the page's layout (below; neither
// when `neaten` is false), then for a
// highland pipes tune "GHB", the pipe set-up (a semitone up, the pipe scale's implied sharps,
// bagpipe sound and tuning, grace and melody stems), then "TUPLET" for each of `tuplets`, the
// number over its notes where they now stand. Answers how many tuplets were marked. `chordFont`
// is the font of the tune's chord symbols (AbcImportResult::chordFont), which get room in the page.
int FinishImportedScore(Score& score, bool bagpipe, UserDialogs& ui, const GlyphMetrics& metrics,
                        bool neaten = true, const std::vector<ImportedTuplet>& tuplets = {},
                        int chordFont = 0);

// Marks a tuplet of the tune: its number at the beam of its notes or on a bracket. False when
// its notes are not found or the stave has no room.
bool MarkImportedTuplet(Score& score, const ImportedTuplet& tuplet, const GlyphMetrics& metrics);

// What the post-load command "NEATEN 3" does to a new score: every system neatened.
void NeatenImportedScore(Score& score, UserDialogs& ui, const GlyphMetrics& metrics);

// The page of an imported tune, once neatened: every system but the last justified to the right
// margin; the last spread as the page's spacing spreads music (kNaturalSpread), no further than
// the margin, its staves ending at its final barline when that stands short of the margin. Chord
// symbols and annotations above a stave are kept apart and inside the margin, their music moved
// apart where they would meet; the title and composer (texts high over the first stave not in
// `chordFont`) keep their places.
void LayOutImportedPage(Score& score, UserDialogs& ui, const GlyphMetrics& metrics, int chordFont = 0);

// The room the user's Repaginate makes, made on the laid-out pages of an imported tune: the
// dynamics set as the neaten sets them, the staves of a system and the systems apart for the
// words between them, the first system under the title and composer (which stay where they are).
// Where that room would take the tune onto more pages, it keeps the pages it had.
void MakeRoomOnImportedPages(Score& score, const GlyphMetrics& metrics);

} // namespace nv::abc
