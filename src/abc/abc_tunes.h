// The tunes of an ABC tunebook: reading the file, listing its tunes, taking one tune's lines.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace nv::abc {

// Files larger than this are refused rather than read whole.
constexpr size_t kMaxAbcFileBytes = 64u << 20;
// A file with a longer line is refused as it is read.
constexpr size_t kMaxAbcLineBytes = 16u << 10;

// One tune of a book. Tunes are told apart by their position in the list, never by number:
// books repeat numbers and write "X: 1" as well as "X:1".
struct TuneEntry {
    int number = 0;       // its X: number; 0 when the field holds no whole number
    std::string title;    // its first T: after the X:, escapes replaced (UTF-8)
    size_t firstLine = 0; // the X: line
    size_t endLine = 0;   // one past its last line (the next X: line or the end of the file)
    std::string label() const { return std::to_string(number) + ": " + title; }
};

// Reads an ABC file as lines of UTF-8 (UTF-8 when the file is valid UTF-8, else Windows-1252;
// line ends LF, CRLF or CR). The file is only read, through the bounded reader: a file that is no
// regular file, one larger than kMaxAbcFileBytes or one with a line longer than kMaxAbcLineBytes
// is refused. On failure answers false with the reason.
bool ReadAbcFile(const std::string& path, std::vector<std::string>& lines, std::string& error);

// Whether a line is an information field such as "T:Title": a letter, then ':'.
bool IsFieldLine(const std::string& line);

// The tunes of a book, in file order. A file without X: lines is one tune, numbered 0 and named
// by `fileName`.
std::vector<TuneEntry> ListTunes(const std::vector<std::string>& lines, const std::string& fileName);

// The lines of one tune.
std::vector<std::string> TuneSource(const std::vector<std::string>& lines, const TuneEntry& tune);

} // namespace nv::abc
