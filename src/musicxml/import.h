// A MusicXML score (partwise, plain or compressed) read into a new score: staves for its parts,
// systems of whole bars laid out on the score's pages.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace nv {
class GlyphMetrics;
struct Score;
class UserDialogs;
} // namespace nv

namespace nv::musicxml {

// A tuplet's number to be set over its notes: the stave, the notes by their columns (the distinct
// places of the stave's notes, in order), the number.
struct TupletMark {
    int stave = 0;
    std::vector<int> columns;
    int number = 0;
};

struct ImportReport {
    std::map<std::string, int> leftOut; // what the score cannot hold, by kind, with counts
    int staves = 0;                     // staves of one system
    int measures = 0;
    std::vector<TupletMark> tuplets; // set over their notes by FinishImportedScore
};

struct ImportResult {
    std::unique_ptr<Score> score; // null when the file could not be read
    std::string error;            // why not
    bool unreadable = false;      // the file itself could not be read (else its content was refused)
    ImportReport report;
};

// Reads a document held in memory (the bytes of a .musicxml or an .mxl file). The bytes are taken
// by value: the document is parsed in place, so a caller done with them moves them in.
ImportResult ImportMusicXml(std::string bytes);

// Reads a file; refuses files larger than 256 MB.
ImportResult ImportMusicXmlFile(const std::string& path);

// The layout an imported score gets before it is saved: every system neatened from the music's
// timing (as the editor's Neaten whole score does), then the systems put on pages with the room
// the user's Repaginate makes for the words between staves and systems, taken from the pages'
// spare height before a page is added. The tuplets' numbers are set over their notes once the
// neaten has placed them, before that room is made.
void LayOutImportedScore(Score& score, UserDialogs& ui, const GlyphMetrics& metrics,
                         const std::vector<TupletMark>& tuplets = {});

// What an import does before the score is shown or saved: the layout above with the tuplets'
// numbers (unless `neaten` is false: then only the numbers, over the notes as imported).
void FinishImportedScore(ImportResult& result, bool neaten, UserDialogs& ui, const GlyphMetrics& metrics);

} // namespace nv::musicxml
