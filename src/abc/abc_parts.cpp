/*
 * Rewrites one ABC tune so that its body plays in the order of the header's P: field.
 * WriteOutParts finds the header's K: and P: lines and splits inline [P:x] marks onto lines of
 * their own. It then groups the body's lines by part, tracking the K:, M: and L: fields in force,
 * and expands the order through ReadPartOrder and readSequence. Each played part is then written
 * in turn, opened with a repeat start by openRepeat where needed. Whenever the order or the parts
 * cannot be used, `lines` stays the tune as given and the reason goes to fieldErrors.
 */
#include "abc/abc_parts.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "abc/abc_text.h"

namespace nv::abc {

namespace {

// Bounds the nesting of parentheses, and so the depth of readSequence's recursion.
constexpr int kMaxGroupDepth = 8;

// The value of a field line, before any comment.
std::string valueOf(const std::string& line) {
    std::string v;
    for (size_t i = 2; i < line.size(); ++i) {
        // i starts at 2, so line[i - 1] is always inside the string.
        if (line[i] == '%' && line[i - 1] != '\\') break;
        v += line[i];
    }
    return Trimmed(v);
}

bool isField(const std::string& line, char letter) {
    return line.size() >= 2 && line[0] == letter && line[1] == ':';
}

bool isAnyField(const std::string& line) {
    return line.size() >= 2 && line[1] == ':' && std::isalpha(static_cast<unsigned char>(line[0]));
}

// A body P: line naming one part: "P:A".
bool partLine(const std::string& line, char& letter) {
    if (!isField(line, 'P')) return false;
    std::string v = valueOf(line);
    // Only one capital letter names a part; "P:AB" or "P:a" in the body is left as an ordinary
    // field line.
    if (v.size() != 1 || v[0] < 'A' || v[0] > 'Z') return false;
    letter = v[0];
    return true;
}

// Expands an order by recursive descent, appending letters to `out` and leaving i on the first
// character not read. Inside a group it stops at ')' and leaves it for the caller. "(AB)2C" reads
// "AB" in the group, repeats it to "ABAB", then adds C, giving "ABABC". A ')' at the top level
// fails.
bool readSequence(const std::string& s, size_t& i, int depth, bool inGroup, std::string& out) {
    while (i < s.size()) {
        char c = s[i];
        if (c == ' ' || c == '\t' || c == '.') {
            ++i;
            continue;
        }
        if (c == ')') return inGroup;
        std::string item;
        if (c >= 'A' && c <= 'Z') {
            item = c;
            ++i;
        } else if (c == '(') {
            if (depth >= kMaxGroupDepth) return false;
            ++i;
            if (!readSequence(s, i, depth + 1, true, item)) return false;
            if (i >= s.size() || s[i] != ')') return false;
            ++i;
        } else {
            return false;
        }
        int count = 1;
        // The count is checked after every digit, so a long run of digits fails at once instead of
        // overflowing; a count of 0 also fails.
        if (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
            count = 0;
            while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
                count = count * 10 + (s[i] - '0');
                if (count > kMaxPartRepeat) return false;
                ++i;
            }
            if (count == 0) return false;
        }
        for (int k = 0; k < count; ++k) {
            out += item;
            if (out.size() > static_cast<size_t>(kMaxPartsPlayed)) return false;
        }
    }
    // Running out of text inside a group means a '(' was never closed.
    return !inGroup;
}

// A music line that marks parts inline ("C D | [P:B] E F |") split where each part starts, so that
// every part opens with a P: line of its own as the body's part lines do.
void splitInlineParts(const std::string& line, std::vector<std::string>& out) {
    if (line.empty() || line[0] == '%' || isAnyField(line)) {
        out.push_back(line);
        return;
    }
    size_t from = 0;
    bool quoted = false;
    // c + 4 < size leaves room for the shortest mark "[P:x]". Text in quotes is passed over, so a
    // mark inside an annotation does not split the line.
    for (size_t c = 0; c + 4 < line.size(); ++c) {
        if (line[c] == '"') quoted = !quoted;
        if (!quoted && line[c] == '%' && (c == 0 || line[c - 1] != '\\')) break;
        if (quoted || line[c] != '[' || line[c + 1] != 'P' || line[c + 2] != ':') continue;
        size_t close = line.find(']', c);
        if (close == std::string::npos) break;
        char letter = 0;
        // A bracket that does not name one part letter stays in the music as it is.
        if (!partLine(line.substr(c + 1, close - c - 1), letter)) continue;
        // "C D | [P:B] E F |" becomes "C D | ", "P:B" and " E F |"; pieces that are only blanks
        // are dropped.
        if (!Trimmed(line.substr(from, c - from)).empty()) out.push_back(line.substr(from, c - from));
        out.push_back("P:" + std::string(1, letter));
        from = close + 1;
        c = close;
    }
    if (from == 0)
        out.push_back(line);
    else if (!Trimmed(line.substr(from)).empty())
        out.push_back(line.substr(from));
}

// Where the first repeat sign of a part's music is a repeat end, playing it would go back to
// before the part once the parts are written out: the part then opens with a repeat start.
void openRepeat(std::vector<std::string>& part) {
    size_t firstMusic = part.size();
    bool endFirst = false, found = false;
    for (size_t l = 0; l < part.size() && !found; ++l) {
        const std::string& s = part[l];
        if (s.empty() || s[0] == '%' || isAnyField(s)) continue;
        if (firstMusic == part.size()) firstMusic = l;
        bool quoted = false;
        for (size_t i = 0; i + 1 < s.size() && !found; ++i) {
            if (s[i] == '"') quoted = !quoted;
            if (quoted) continue;
            if (s[i] == '%') break;
            if (s[i] == ':' && (s[i + 1] == '|' || s[i + 1] == ':'))
                found = endFirst = true;
            else if (s[i] == '|' && s[i + 1] == ':')
                found = true;
        }
    }
    if (!endFirst || firstMusic == part.size()) return;
    std::string& s = part[firstMusic];
    // A leading single '|' is replaced, so "| A B :|" becomes "|: A B :|" rather than gaining an
    // empty bar. Lines starting "||", "|]" or "|:" get "|:" put in front.
    if (s[0] == '|' && (s.size() == 1 || (s[1] != '|' && s[1] != ']' && s[1] != ':')))
        s = "|:" + s.substr(1);
    else
        s = "|:" + s;
}

} // namespace

bool ReadPartOrder(const std::string& value, std::string& played) {
    played.clear();
    size_t i = 0;
    // `played` is cleared on failure, so a caller never sees half an order.
    if (!readSequence(value, i, 0, false, played)) {
        played.clear();
        return false;
    }
    return !played.empty();
}

WrittenOutParts WriteOutParts(const std::vector<std::string>& tune) {
    WrittenOutParts out;
    out.lines = tune;
    // The header ends with its K: field; its P: field gives the order.
    size_t keyLine = tune.size();
    std::string orderLine;
    // The scan stops at the first K:, so the last P: before it gives the order.
    for (size_t i = 0; i < tune.size() && keyLine == tune.size(); ++i) {
        if (isField(tune[i], 'K'))
            keyLine = i;
        else if (isField(tune[i], 'P'))
            orderLine = tune[i];
    }
    if (keyLine == tune.size() || orderLine.empty()) return out;
    size_t tuneEnd = tune.size();
    for (size_t i = keyLine + 1; i < tune.size() && tuneEnd == tune.size(); ++i)
        if (Trimmed(tune[i]).empty() || isField(tune[i], 'X')) tuneEnd = i;
    std::vector<std::string> lines(tune.begin(), tune.begin() + static_cast<std::ptrdiff_t>(keyLine) + 1);
    for (size_t i = keyLine + 1; i < tuneEnd; ++i) splitInlineParts(tune[i], lines);
    // `end` is the index just past the body within `lines`, which now has inline part marks split
    // onto their own lines.
    const size_t end = lines.size();
    lines.insert(lines.end(), tune.begin() + static_cast<std::ptrdiff_t>(tuneEnd), tune.end());

    // The parts of the body: each from its P: line to the next.
    std::array<std::vector<std::string>, 26> parts;
    std::array<bool, 26> present{};
    std::array<std::vector<std::string>, 26> fieldsAtStart; // K:, M:, L: in force where it is written
    std::array<std::string, 3> inForce;                     // K:, M:, L: lines
    const char kStateFields[3] = {'K', 'M', 'L'};
    bool bodyChangesState = false;
    // The header's fields are what is in force when the body starts.
    for (size_t i = 0; i <= keyLine; ++i)
        for (int f = 0; f < 3; ++f)
            if (isField(lines[i], kStateFields[f])) inForce[f] = lines[i];
    if (inForce[2].empty()) {
        // No L: in the header: the unit the header's meter implies (1/16 under 3/4, else 1/8).
        std::string m = inForce[1].empty() ? std::string() : valueOf(inForce[1]);
        size_t slash = m.find('/');
        long num = 0, den = 0;
        if (slash != std::string::npos && slash > 0 && slash <= 4 && m.size() - slash - 1 <= 4 &&
            std::all_of(m.begin(), m.begin() + static_cast<std::ptrdiff_t>(slash), ::isdigit) &&
            std::all_of(m.begin() + static_cast<std::ptrdiff_t>(slash) + 1, m.end(), ::isdigit) &&
            slash + 1 < m.size()) {
            num = std::stol(m.substr(0, slash));
            den = std::stol(m.substr(slash + 1));
        }
        // M:2/4 gives 4*2 = 8 < 3*4 = 12, so L:1/16; M:3/4 gives 12 < 12, false, so L:1/8. M:C has
        // no slash and leaves den at 0, so L:1/8. Each side is capped at four digits, so stol
        // stays in range.
        inForce[2] = den > 0 && 4 * num < 3 * den ? "L:1/16" : "L:1/8";
    }
    std::vector<std::string> prelude;
    int current = -1;
    for (size_t i = keyLine + 1; i < end; ++i) {
        char letter = 0;
        if (partLine(lines[i], letter)) {
            current = letter - 'A';
            // Only the first appearance of a letter records its starting fields; later P: lines
            // with the same letter add more lines to that part.
            if (!present[current]) {
                present[current] = true;
                for (const std::string& f : inForce)
                    if (!f.empty()) fieldsAtStart[current].push_back(f);
            }
            continue;
        }
        for (int f = 0; f < 3; ++f)
            if (isField(lines[i], kStateFields[f])) inForce[f] = lines[i], bodyChangesState = true;
        if (!isAnyField(lines[i])) {
            // Inline fields ([M:4/4]) hold from where they stand, into the next parts as written.
            const std::string& s = lines[i];
            bool quoted = false;
            for (size_t c = 0; c + 3 < s.size(); ++c) {
                if (s[c] == '"') quoted = !quoted;
                if (!quoted && s[c] == '%') break;
                // "[M:4/4]" sets inForce[1] to "M:4/4"; any letter other than K, M or L is passed
                // over.
                if (quoted || s[c] != '[' || s[c + 2] != ':') continue;
                size_t close = s.find(']', c);
                if (close == std::string::npos) break;
                for (int f = 0; f < 3; ++f)
                    if (s[c + 1] == kStateFields[f]) {
                        inForce[f] = s.substr(c + 1, close - c - 1);
                        bodyChangesState = true;
                    }
                c = close;
            }
        }
        (current < 0 ? prelude : parts[current]).push_back(lines[i]);
    }
    // `lines` is still the unsplit tune here.
    if (current < 0) return out; // no part marked: one part, played as written

    out.order = valueOf(orderLine);
    std::string played;
    if (!ReadPartOrder(out.order, played)) {
        out.fieldErrors.push_back(orderLine);
        out.order.clear();
        return out;
    }
    std::string missing;
    for (char c : played)
        if (!present[c - 'A'] && missing.find(c) == std::string::npos) missing += c;
    for (char c : missing) out.fieldErrors.push_back(orderLine + " (no part " + std::string(1, c) + ")");
    for (char c : played)
        if (present[c - 'A']) out.played += c;
    if (out.played.empty()) {
        out.order.clear();
        return out;
    }
    // Parts that are absent are empty, and openRepeat leaves them as they are.
    for (std::vector<std::string>& p : parts) openRepeat(p);

    std::vector<std::string> written(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(keyLine) + 1);
    written.insert(written.end(), prelude.begin(), prelude.end());
    for (char c : out.played) {
        const int p = c - 'A';
        out.partStarts[written.size()] = c;
        written.push_back("P:" + std::string(1, c));
        // When the body never changes a field, the header's fields already hold at every part and
        // are not repeated.
        if (bodyChangesState) written.insert(written.end(), fieldsAtStart[p].begin(), fieldsAtStart[p].end());
        written.insert(written.end(), parts[p].begin(), parts[p].end());
        // The limit is checked after each part. On failure `out.lines` is still the tune as given,
        // since `written` is dropped.
        if (written.size() > kMaxWrittenOutLines) {
            out.fieldErrors.push_back(orderLine + " (too long to write out)");
            out.order.clear();
            out.played.clear();
            out.partStarts.clear();
            return out;
        }
    }
    // Lines after the body (the next tune, or trailing text) follow unchanged.
    written.insert(written.end(), lines.begin() + static_cast<std::ptrdiff_t>(end), lines.end());
    out.lines = std::move(written);
    return out;
}

} // namespace nv::abc
