// What the source window works out from a tune's text: its notes per line, the stave size that
// fits the widest line, and the music re-broken into lines that fit the page.
#pragma once

#include <string>
#include <vector>

#include "abc/abc_import.h"

namespace nv::abc {

// Whether a line of a tune holds music (not a field, a comment or an empty line).
bool IsMusicLine(const std::string& line);

// Whether a line is part of a block of free text ("%%begintext" up to "%%endtext", both lines
// included); `inBlock` carries the answer from line to line.
bool TextBlockLine(const std::string& line, bool& inBlock);

// The lines with every music line continued by a backslash joined to the next; a key, meter,
// length or tempo field between continued lines goes on in the line as an inline field.
std::vector<std::string> JoinContinuedLines(const std::vector<std::string>& lines);

// A bar of a music line: its text up to and with the barline ending it, the notes and rests it
// holds, and whether the end-line character follows it (a line break the tune asks for).
struct MusicBar {
    std::string text;
    int notes = 0;
    bool forced = false;
    bool lineEnd = false; // the last bar of its line (set by the reflow)
};
std::vector<MusicBar> CutMusicBars(const std::string& line, char endLine);

// Written at the end of a line cut from a longer one where an ending is open: the ending goes on
// into the next line (an ending otherwise ends with its line). A remark field, which the
// converter alone reads.
constexpr const char* kEndingGoesOn = "[r:ending goes on]";

// Whether an ending is open after a bar of `CutMusicBars` (its text), given whether one was open
// before it: a bar opening with "[1" or "[\"text\"" begins one, a barline other than a plain one
// ends it.
bool EndingOpenAfter(const std::string& bar, bool openBefore);

// The notes and rests of a line of music (texts, decorations and inline fields aside).
int CountNotes(const std::string& music);

// The stave size (inches, 0.1 .. 1.0) at which the widest music line fits the printable width:
// each line is (notes × room per note + 50) × 4/3 page units wide.
double SuggestedStaveSize(const std::vector<std::string>& lines, const AbcImportOptions& options);

// A system of the page is spaced this much wider than the room per note the converter places
// notes at: lines are filled to the width at this spacing, and a last system that does not fill
// the width is spread by it, so that every system reads at one density.
constexpr double kNaturalSpread = 4.0 / 3.0;

// The room (page units, at the page's spacing) one bar of music takes: its notes, accidentals,
// grace notes and barline, and the width of its chord symbols where they need more than the
// notes under them give. `music` is the text of the bar.
double BarWidth(const std::string& music, const AbcImportOptions& options);

// The tune with its music re-broken into lines that fill the printable width at the options'
// stave size: bars packed greedily (BarWidth each, after the clef, key and meter a system opens
// with), a new line after a bar followed by the end-line character, a line ending "::" ended ":|"
// with the next begun "|:". Other lines stay where they were, and so do lines that change voice
// ([V:...]) or overlay voices (&); a tune with words (w:) keeps all its lines, the words being
// set under the line they follow.
std::vector<std::string> ReflowLines(const std::vector<std::string>& lines, const AbcImportOptions& options);

} // namespace nv::abc
