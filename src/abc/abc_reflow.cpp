#include "abc/abc_reflow.h"

#include <algorithm>
#include <cctype>

#include "abc/abc_text.h"
#include "abc/abc_tunes.h"
#include "abc/key_field.h"

namespace nv::abc {

std::vector<std::string> JoinContinuedLines(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    std::string pending;
    bool continuing = false;
    for (const std::string& line : lines) {
        // A comment between continued lines goes before the joined line.
        if (continuing && !line.empty() && line[0] == '%') {
            out.push_back(line);
            continue;
        }
        // A field between continued lines: a key, meter, length or tempo holds from where it
        // stands, as an inline field; another ends the line there.
        if (continuing && IsFieldLine(line) && line[0] != '|') {
            const char f = static_cast<char>(std::toupper(static_cast<unsigned char>(line[0])));
            if (std::string("KMLQ").find(f) != std::string::npos && line.find(']') == std::string::npos &&
                line.find('%') == std::string::npos) {
                pending += " [" + std::string(1, f) + ":" + line.substr(2) + "]";
                continue;
            }
            out.push_back(pending);
            out.push_back(line);
            continuing = false;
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

namespace {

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

} // namespace

std::vector<MusicBar> CutMusicBars(const std::string& line, char endLine) {
    std::vector<MusicBar> bars;
    MusicBar cur;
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
        // A tuplet's "(p:q:r" holds colons that are no repeat signs.
        if (c == '(' && i + 1 < line.size() && std::isdigit(static_cast<unsigned char>(line[i + 1]))) {
            size_t j = i + 1;
            while (j < line.size() && (std::isdigit(static_cast<unsigned char>(line[j])) || line[j] == ':'))
                ++j;
            cur.text += line.substr(i, j - i);
            i = j;
            continue;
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
            cur = MusicBar{};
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

bool EndingOpenAfter(const std::string& bar, bool openBefore) {
    bool open = openBefore;
    const size_t a = bar.find_first_not_of(" \t");
    if (a != std::string::npos && bar[a] == '[' && a + 1 < bar.size() &&
        (std::isdigit(static_cast<unsigned char>(bar[a + 1])) || bar[a + 1] == '"'))
        open = true;
    // The barline ending the bar: the run of barline signs at its end.
    size_t end = bar.find_last_not_of(" \t");
    if (end == std::string::npos) return open;
    size_t from = end + 1;
    while (from > 0 && std::string("|:[]").find(bar[from - 1]) != std::string::npos) --from;
    const std::string barline = bar.substr(from, end + 1 - from);
    if (barline.find('|') != std::string::npos && barline != "|") open = false;
    return open;
}

namespace {} // namespace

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
    for (const std::string& line : JoinContinuedLines(lines)) {
        if (TextBlockLine(line, text)) continue;
        if (line.size() >= 2 && (line[0] == 'K' || line[0] == 'k') && line[1] == ':') body = true;
        if (!body || !IsMusicLine(line)) continue;
        widest = std::max(widest, (CountNotes(line) * room + 50) * 4.0 / 3.0);
    }
    if (widest <= 0) return std::clamp(options.staveSize, 0.1, 1.0);
    double size = options.page.musicWidth() * 32.0 / (widest + 5);
    return std::clamp(size, 0.1, 1.0);
}

double BarWidth(const std::string& music, const AbcImportOptions& options) {
    const double room = RoomPerNote(options) * kNaturalSpread;
    // A chord symbol in the import's chord font (Arial 12 bold: an em of 16 units), a little
    // wider than its letters are on average, and a gap before the next.
    constexpr double kChordLetter = 11, kChordGap = 6;
    double width = 0, segment = 0, chord = 0;
    auto endSegment = [&] {
        width += std::max(segment, chord);
        segment = chord = 0;
    };
    bool grace = false, inChord = false, barline = false;
    for (size_t i = 0; i < music.size();) {
        const char c = music[i];
        if (c == '"') {
            size_t end = music.find('"', i + 1);
            if (end == std::string::npos) end = music.size();
            const std::string text = music.substr(i + 1, end - i - 1);
            // Annotations stand above, below or beside the music; chord symbols follow it.
            if (!text.empty() && std::string("^_<>@").find(text[0]) == std::string::npos) {
                endSegment();
                chord = static_cast<double>(text.size()) * kChordLetter + kChordGap;
            }
            i = end + 1;
            continue;
        }
        size_t skip = skipEnclosed(music, i);
        if (skip != i) {
            i = skip;
            continue;
        }
        if (c == '%') break;
        barline = barline || c == '|';
        if (c == '{') grace = true;
        if (c == '}') grace = false;
        // "[1" opens an ending, "[|" is a barline: only notes make a chord.
        if (c == '[' && !inChord && i + 1 < music.size() &&
            std::string("^_=ABCDEFGabcdefgzx").find(music[i + 1]) != std::string::npos)
            inChord = true;
        if (c == ']' && inChord) {
            inChord = false;
            segment += room;
        }
        if (c == '^' || c == '_' || c == '=') segment += 8;
        const bool letter = (c >= 'A' && c <= 'G') || (c >= 'a' && c <= 'g') || c == 'z' || c == 'x';
        if (letter && grace)
            segment += std::max(11.0, room * 3 / 4);
        else if (letter && !inChord)
            segment += room;
        if (c == 'Z') segment += 2 * room;
        ++i;
    }
    endSegment();
    return width + (barline ? 16 : 0);
}

std::vector<std::string> ReflowLines(const std::vector<std::string>& lines, const AbcImportOptions& options) {
    const double upi = 32.0 / std::clamp(options.staveSize, 0.1, 1.0);
    const double right = options.page.musicWidth() * upi - 5;
    // What a system opens with before its music: clef, key signature and meter.
    auto available = [&](int sharps) { return right - 8 - (37 + 24 + 8 + 8 * std::abs(sharps) + 22 + 8); };
    int sharps = 0;
    std::vector<std::string> out;
    std::vector<MusicBar> bars;
    auto flush = [&]() {
        const double room = available(sharps);
        std::vector<std::string> made;
        std::vector<bool> goesOn; // by line made: an ending open at its end goes on
        std::string line;
        double width = 0;
        bool forcedBefore = false, ending = false;
        for (const MusicBar& b : bars) {
            double w = BarWidth(b.text, options);
            // A barline with no music before it ("[|" after "|]") opens a line, as written: after
            // another barline it would make an empty bar.
            const std::string t = Trimmed(b.text);
            const bool barlineOnly = b.notes == 0 && t.find('[') != std::string::npos &&
                                     t.find_first_not_of("[]|:") == std::string::npos;
            if (!line.empty() && (forcedBefore || barlineOnly || width + w > room)) {
                made.push_back(Trimmed(line));
                goesOn.push_back(ending);
                line.clear();
                width = 0;
            }
            line += b.text;
            width += w;
            forcedBefore = b.forced;
            // An ending ends with the line it is written in.
            ending = EndingOpenAfter(b.text, ending) && !b.lineEnd && !b.forced;
        }
        if (!Trimmed(line).empty()) {
            made.push_back(Trimmed(line));
            goesOn.push_back(false);
        }
        // A repeat on both sides cannot end one line and begin the next.
        for (size_t i = 0; i + 1 < made.size(); ++i) {
            std::string& l = made[i];
            if (l.size() >= 2 && l.compare(l.size() - 2, 2, "::") == 0) {
                l.replace(l.size() - 2, 2, ":|");
                made[i + 1] = "|:" + made[i + 1];
            }
        }
        for (size_t i = 0; i < made.size(); ++i)
            if (goesOn[i]) made[i] += std::string(" ") + kEndingGoesOn;
        for (std::string& l : made) out.push_back(std::move(l));
        bars.clear();
    };
    auto keyOf = [&](const std::string& line) {
        // A key field, or the last inline one, sets the signature the next systems open with.
        if (line.size() >= 2 && (line[0] == 'K' || line[0] == 'k') && line[1] == ':') {
            KeyField k = ParseKeyField(line.substr(2));
            if (k.supported) sharps = k.sharps;
        }
        for (size_t at = line.find("[K:"); at != std::string::npos; at = line.find("[K:", at + 1)) {
            size_t end = line.find(']', at);
            if (end == std::string::npos) break;
            KeyField k = ParseKeyField(line.substr(at + 3, end - at - 3));
            if (k.supported) sharps = k.sharps;
        }
    };
    // Words are set under the notes of the line they follow, as written: a song keeps its lines.
    for (const std::string& line : lines)
        if (line.size() >= 2 && line[0] == 'w' && line[1] == ':') return lines;
    const std::vector<std::string> all = JoinContinuedLines(lines);
    bool body = false, text = false;
    for (size_t n = 0; n < all.size(); ++n) {
        const std::string& line = all[n];
        // A comment or directive between music lines does not end a system: it goes before it.
        if (body && !text && !line.empty() && line[0] == '%' && line.rfind("%%begintext", 0) != 0) {
            out.push_back(line);
            continue;
        }
        // A key, meter, length or tempo field between music lines holds from where it stands: it
        // goes on in the flow of bars as an inline field, so that a system does not end at it.
        if (body && !text && !bars.empty() && line.size() >= 2 && line[1] == ':' &&
            std::string("KMLQ").find(line[0]) != std::string::npos && line.find(']') == std::string::npos &&
            line.find('%') == std::string::npos) {
            MusicBar field;
            field.text = "[" + Trimmed(line) + "]";
            bars.push_back(field);
            keyOf(line);
            continue;
        }
        if (TextBlockLine(line, text) || !body || !IsMusicLine(line)) {
            flush();
            out.push_back(line);
            if (line.size() >= 2 && (line[0] == 'K' || line[0] == 'k') && line[1] == ':') body = true;
            if (!text) keyOf(line);
            continue;
        }
        // Words belong to the music line they follow; a change of voice or an overlay to its own.
        bool words = false;
        for (size_t m = n + 1; m < all.size() && !words; ++m) {
            if (!all[m].empty() && all[m][0] == '%') continue;
            words = all[m].size() >= 2 && all[m][0] == 'w' && all[m][1] == ':';
            break;
        }
        if (words || line.find("[V:") != std::string::npos || line.find('&') != std::string::npos) {
            flush();
            out.push_back(line);
            keyOf(line);
            continue;
        }
        // "!" as the end-line character counts only where it encloses no decoration name.
        for (MusicBar& b : CutMusicBars(line, options.endLineChar)) bars.push_back(std::move(b));
        if (!bars.empty()) bars.back().lineEnd = true;
        // A key change holds from where it stands; the signature of later systems follows it.
        keyOf(line);
    }
    flush();
    return out;
}

} // namespace nv::abc
