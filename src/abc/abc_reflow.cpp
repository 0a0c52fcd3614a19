#include "abc/abc_reflow.h"

#include <algorithm>
#include <cctype>

#include "abc/abc_tunes.h"

namespace nv::abc {

namespace {

// Joins lines ended by a backslash with the next.
std::vector<std::string> joined(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    std::string pending;
    bool continuing = false;
    for (const std::string& line : lines) {
        // A comment between continued lines goes before the joined line.
        if (continuing && !line.empty() && line[0] == '%') {
            out.push_back(line);
            continue;
        }
        std::string text = continuing ? pending + line : line;
        size_t end = text.find_last_not_of(" \t");
        if (IsMusicLine(text) && end != std::string::npos && text[end] == '\\') {
            pending = text.substr(0, end);
            continuing = true;
            continue;
        }
        continuing = false;
        out.push_back(text);
    }
    if (continuing) out.push_back(pending);
    return out;
}

// How far a text, decoration or inline field starting at i runs (one past its end), or i.
size_t skipEnclosed(const std::string& s, size_t i) {
    char c = s[i];
    if (c == '"') {
        size_t end = s.find('"', i + 1);
        return end == std::string::npos ? s.size() : end + 1;
    }
    if (c == '!') {
        size_t end = s.find('!', i + 1);
        if (end != std::string::npos && end - i <= 20 && end > i + 1) {
            bool name = true;
            for (size_t k = i + 1; k < end && name; ++k)
                name = !std::isspace(static_cast<unsigned char>(s[k])) && s[k] != '|';
            if (name) return end + 1;
        }
        return i;
    }
    if (c == '[' && i + 2 < s.size() && std::isalpha(static_cast<unsigned char>(s[i + 1])) &&
        s[i + 2] == ':') {
        size_t end = s.find(']', i);
        return end == std::string::npos ? s.size() : end + 1;
    }
    return i;
}

struct Bar {
    std::string text;
    int notes = 0;
    bool forced = false;
};

std::vector<Bar> cutBars(const std::string& line, char endLine) {
    std::vector<Bar> bars;
    Bar cur;
    for (size_t i = 0; i < line.size();) {
        size_t skip = skipEnclosed(line, i);
        if (skip != i) {
            cur.text += line.substr(i, skip - i);
            i = skip;
            continue;
        }
        char c = line[i];
        if (c == '%') {
            cur.text += line.substr(i);
            break;
        }
        if (c == endLine || c == '*') {
            cur.forced = true;
            ++i;
            continue;
        }
        bool barStart =
            c == '|' || (c == ':' && i + 1 < line.size() && (line[i + 1] == '|' || line[i + 1] == ':'));
        if (barStart) {
            size_t j = i;
            while (j < line.size() && (line[j] == '|' || line[j] == ':')) ++j;
            if (j < line.size() && line[j] == ']') ++j;
            cur.text += line.substr(i, j - i);
            i = j;
            bars.push_back(cur);
            cur = Bar{};
            // An ending number after the barline opens the next bar as "[1".
            if (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) cur.text += '[';
            continue;
        }
        cur.text += c;
        if ((c >= 'A' && c <= 'G') || (c >= 'a' && c <= 'g') || c == 'z' || c == 'Z' || c == 'x') ++cur.notes;
        ++i;
    }
    auto blank = cur.text.find_first_not_of(" \t") == std::string::npos;
    if (!blank || cur.forced) bars.push_back(cur);
    return bars;
}

std::string trimmed(const std::string& s) {
    size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

} // namespace

bool TextBlockLine(const std::string& line, bool& inBlock) {
    if (line.rfind("%%begintext", 0) == 0) inBlock = true;
    if (!inBlock) return false;
    if (line.rfind("%%endtext", 0) == 0) inBlock = false;
    return true;
}

bool IsMusicLine(const std::string& line) {
    if (line.find_first_not_of(" \t") == std::string::npos) return false;
    if (line[0] == '%') return false;
    return !(IsFieldLine(line) && line[0] != '|');
}

int CountNotes(const std::string& music) {
    int n = 0;
    for (size_t i = 0; i < music.size();) {
        size_t skip = skipEnclosed(music, i);
        if (skip != i) {
            i = skip;
            continue;
        }
        char c = music[i];
        if (c == '%') break;
        if ((c >= 'A' && c <= 'G') || (c >= 'a' && c <= 'g') || c == 'z' || c == 'Z' || c == 'x') ++n;
        ++i;
    }
    return n;
}

double SuggestedStaveSize(const std::vector<std::string>& lines, const AbcImportOptions& options) {
    const int room = RoomPerNote(options);
    double widest = 0;
    bool body = false, text = false;
    for (const std::string& line : joined(lines)) {
        if (TextBlockLine(line, text)) continue;
        if (line.size() >= 2 && (line[0] == 'K' || line[0] == 'k') && line[1] == ':') body = true;
        if (!body || !IsMusicLine(line)) continue;
        widest = std::max(widest, (CountNotes(line) * room + 50) * 4.0 / 3.0);
    }
    if (widest <= 0) return std::clamp(options.staveSize, 0.1, 1.0);
    double size = options.page.musicWidth() * 32.0 / (widest + 5);
    return std::clamp(size, 0.1, 1.0);
}

std::vector<std::string> ReflowLines(const std::vector<std::string>& lines, const AbcImportOptions& options) {
    const double room = RoomPerNote(options) * 4.0 / 3.0;
    const double available = options.page.musicWidth() * 32.0 / std::clamp(options.staveSize, 0.1, 1.0) - 5;
    std::vector<std::string> out;
    std::vector<Bar> bars;
    auto flush = [&]() {
        std::vector<std::string> made;
        std::string line;
        double width = 0;
        bool forcedBefore = false;
        for (const Bar& b : bars) {
            double w = b.notes * room;
            if (!line.empty() && (forcedBefore || width + w > available)) {
                made.push_back(trimmed(line));
                line.clear();
                width = 0;
            }
            line += b.text;
            width += w;
            forcedBefore = b.forced;
        }
        if (!trimmed(line).empty()) made.push_back(trimmed(line));
        // A repeat on both sides cannot end one line and begin the next.
        for (size_t i = 0; i + 1 < made.size(); ++i) {
            std::string& l = made[i];
            if (l.size() >= 2 && l.compare(l.size() - 2, 2, "::") == 0) {
                l.replace(l.size() - 2, 2, ":|");
                made[i + 1] = "|:" + made[i + 1];
            }
        }
        for (std::string& l : made) out.push_back(std::move(l));
        bars.clear();
    };
    bool body = false, text = false;
    for (const std::string& line : joined(lines)) {
        if (TextBlockLine(line, text) || !body || !IsMusicLine(line)) {
            flush();
            out.push_back(line);
            if (line.size() >= 2 && (line[0] == 'K' || line[0] == 'k') && line[1] == ':') body = true;
            continue;
        }
        // "!" as the end-line character counts only where it encloses no decoration name.
        for (Bar& b : cutBars(line, options.endLineChar)) bars.push_back(std::move(b));
    }
    flush();
    return out;
}

} // namespace nv::abc
