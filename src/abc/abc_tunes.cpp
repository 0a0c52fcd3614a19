#include "abc/abc_tunes.h"

#include <cstdlib>
#include <cstring>
#include <iterator>

#include "abc/abc_text.h"
#include "io/safe_file.h"

namespace nv::abc {

namespace {

std::string trimmed(const std::string& s, size_t from) {
    size_t a = s.find_first_not_of(" \t", from);
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

int tuneNumber(const std::string& line) {
    std::string v = trimmed(line, 2);
    char* end = nullptr;
    errno = 0;
    long n = std::strtol(v.c_str(), &end, 10);
    if (v.empty() || end == v.c_str() || errno == ERANGE || n < 0 || n > 99999999) return 0;
    // "X:12 % comment" still numbers the tune 12; "X:twelve" does not.
    while (*end == ' ' || *end == '\t') ++end;
    return (*end == '\0' || *end == '%') ? static_cast<int>(n) : 0;
}

bool isField(const std::string& line, char letter) {
    return line.size() >= 2 && line[1] == ':' && (line[0] == letter || line[0] == letter - 'A' + 'a');
}

} // namespace

bool IsFieldLine(const std::string& line) {
    if (line.size() < 2 || line[1] != ':') return false;
    char c = line[0];
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool ReadAbcFile(const std::string& path, std::vector<std::string>& lines, std::string& error) {
    lines.clear();
    std::string bytes;
    // The bounded reader: a regular file only (a pipe never blocks it, a device is never read),
    // nothing larger than the limit read at all.
    if (WriteError e = ReadInputFile(path, kMaxAbcFileBytes, bytes)) {
        error = e.fault == OutputFault::TooLarge
                    ? "the file is larger than " + std::to_string(kMaxAbcFileBytes >> 20) + " MB"
                    : e.reason();
        return false;
    }
    // A line longer than any tune needs is refused before anything is made of it: the import
    // works a line at a time, and a line of megabytes would cost it gigabytes.
    size_t number = 1, start = 0;
    for (size_t i = 0; i <= bytes.size(); ++i) {
        const bool end = i == bytes.size() || bytes[i] == '\n' || bytes[i] == '\r';
        if (!end) continue;
        if (i - start > kMaxAbcLineBytes) {
            error = "line " + std::to_string(number) + " is longer than " + std::to_string(kMaxAbcLineBytes) +
                    " bytes";
            return false;
        }
        if (i < bytes.size() && bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        start = i + 1;
        ++number;
    }
    lines = SplitLines(DecodeAbcBytes(bytes));
    return true;
}

std::vector<TuneEntry> ListTunes(const std::vector<std::string>& lines, const std::string& fileName) {
    std::vector<TuneEntry> tunes;
    bool titled = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.size() < 2 || line[1] != ':') continue;
        if (isField(line, 'X')) {
            if (!tunes.empty()) tunes.back().endLine = i;
            TuneEntry t;
            t.number = tuneNumber(line);
            t.firstLine = i;
            t.endLine = lines.size();
            tunes.push_back(std::move(t));
            titled = false;
        } else if (isField(line, 'T') && !tunes.empty() && !titled) {
            // Only the first T: names the tune; later ones are subtitles.
            tunes.back().title = ReplaceEscapes(trimmed(line, 2));
            titled = true;
        }
    }
    if (tunes.empty()) {
        TuneEntry t;
        t.title = fileName;
        t.endLine = lines.size();
        tunes.push_back(std::move(t));
    }
    return tunes;
}

std::vector<std::string> TuneSource(const std::vector<std::string>& lines, const TuneEntry& tune) {
    size_t first = std::min(tune.firstLine, lines.size());
    size_t end = std::min(std::max(tune.endLine, first), lines.size());
    return std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(first),
                                    lines.begin() + static_cast<std::ptrdiff_t>(end));
}

} // namespace nv::abc
