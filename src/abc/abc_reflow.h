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

// The notes and rests of a line of music (texts, decorations and inline fields aside).
int CountNotes(const std::string& music);

// The stave size (inches, 0.1 .. 1.0) at which the widest music line fits the printable width:
// each line is (notes × room per note + 50) × 4/3 page units wide.
double SuggestedStaveSize(const std::vector<std::string>& lines, const AbcImportOptions& options);

// The tune with its music re-broken into lines that fit the printable width at the options'
// stave size: bars packed greedily (notes × room per note × 4/3 each), a new line after a bar
// followed by the end-line character, a line ending "::" ended ":|" with the next begun "|:".
// Other lines stay where they were.
std::vector<std::string> ReflowLines(const std::vector<std::string>& lines, const AbcImportOptions& options);

} // namespace nv::abc
