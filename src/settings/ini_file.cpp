/*
 * Reads INI text into a list of sections, each holding its lines both as read and, for "key=value"
 * lines, split into a trimmed key and value, and writes that list back out as text. The first
 * section holds the lines before any header and has no name. Lookups start after it, so no name
 * reaches it. Edits change a key line's value and clear its raw text, which makes text() rebuild
 * that line while every untouched line is written exactly as read. Names compare through
 * EqualNoCase, which folds only the ASCII letters A to Z.
 */
#include "settings/ini_file.h"

#include <algorithm>

namespace nv {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Drops the blanks of isBlank from both ends; '\n' is not among them because parse has already
// split the text on it.
std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

// Lengths must match first; then each byte is folded by lower, so "FORM" equals "Form", but bytes
// outside A to Z, UTF-8 ones included, must match exactly.
bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// Splits on '\n' only. Text ending in '\n' gives no empty last line, and empty text gives only the
// nameless first section. Example: "a\n[S]\nk = v" yields the first section with the plain line
// "a", then section "S" with key "k" and value "v".
IniFile IniFile::parse(std::string_view text) {
    if (text.size() > kMaxBytes) text = text.substr(0, kMaxBytes);
    IniFile ini;
    ini.m_sections.push_back({});
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(pos, end - pos);
        pos = end + 1;
        // A NUL byte (a file cut short while being written, or plain garbage) ends the line; then
        // the carriage returns of a Windows line end go, wherever the line now ends.
        if (size_t nul = raw.find('\0'); nul != std::string_view::npos) raw = raw.substr(0, nul);
        while (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);

        std::string_view t = trim(raw);
        // A '[' line with no ']' is not a header and is kept below as an ordinary line. For a
        // header, the name is the trimmed text between '[' and the first ']', and the rest of that
        // line is not stored.
        if (!t.empty() && t.front() == '[') {
            size_t close = t.find(']');
            if (close != std::string_view::npos) {
                ini.m_sections.push_back({std::string(trim(t.substr(1, close - 1))), {}});
                continue;
            }
        }
        Line line;
        line.raw = std::string(raw);
        // The first '=' splits the line, so "a=b=c" is key "a" with value "b=c". Lines starting
        // with ';', '#' or '=' stay plain lines.
        size_t eq = t.find('=');
        if (!t.empty() && t.front() != ';' && t.front() != '#' && eq != std::string_view::npos && eq > 0) {
            std::string_view key = trim(t.substr(0, eq));
            if (!key.empty()) {
                line.isKey = true;
                line.key = std::string(key);
                line.value = std::string(trim(t.substr(eq + 1)));
            }
        }
        ini.m_sections.back().lines.push_back(std::move(line));
    }
    return ini;
}

// Every line is followed by "\n", so text read without a final newline gains one. Section 0 gets
// no header while its name is empty, and each later header is rebuilt from the stored name. Key
// lines with empty raw text are written as key=value with no blanks around '='.
std::string IniFile::text() const {
    std::string out;
    for (size_t i = 0; i < m_sections.size(); ++i) {
        const Section& s = m_sections[i];
        if (i > 0 || !s.name.empty()) out += "[" + s.name + "]\n";
        for (const Line& l : s.lines) {
            if (l.isKey && l.raw.empty())
                out += l.key + "=" + l.value + "\n";
            else
                out += l.raw + "\n";
        }
    }
    return out;
}

IniFile::Section* IniFile::findSection(std::string_view name) {
    // Starts at 1 so the nameless leading section is never returned. The first match wins, so
    // later sections of the same name are reached only by eraseSection and clearSection.
    for (size_t i = 1; i < m_sections.size(); ++i)
        if (EqualNoCase(m_sections[i].name, name)) return &m_sections[i];
    return nullptr;
}

const IniFile::Section* IniFile::findSection(std::string_view name) const {
    // The non-const lookup modifies nothing, so the const overload reuses it.
    return const_cast<IniFile*>(this)->findSection(name);
}

std::optional<std::string> IniFile::get(std::string_view section, std::string_view key) const {
    const Section* s = findSection(section);
    if (!s) return std::nullopt;
    for (const Line& l : s->lines)
        if (l.isKey && EqualNoCase(l.key, key)) return l.value;
    return std::nullopt;
}

std::string IniFile::get(std::string_view section, std::string_view key, std::string_view fallback) const {
    auto v = get(section, key);
    return v ? *v : std::string(fallback);
}

void IniFile::set(std::string_view section, std::string_view key, std::string_view value) {
    // Creates the nameless leading section first, so a new named section lands at index 1 or
    // later, where findSection looks.
    if (m_sections.empty()) m_sections.push_back({});
    Section* s = findSection(section);
    if (!s) {
        m_sections.push_back({std::string(section), {}});
        s = &m_sections.back();
    }
    for (Line& l : s->lines) {
        if (l.isKey && EqualNoCase(l.key, key)) {
            // An unchanged value keeps its raw text, so that line is written back byte for byte.
            if (l.value != value) {
                l.value = std::string(value);
                l.raw.clear();
            }
            return;
        }
    }
    // New keys go after the section's last key, before any blank lines that separate it from
    // the next section.
    Line line;
    line.isKey = true;
    line.key = std::string(key);
    line.value = std::string(value);
    // Example: with lines [k1, "; note", "", ""], the walk steps back over the two blank lines and
    // stops at the comment, so the new key goes between the comment and the blanks.
    auto at = s->lines.end();
    while (at != s->lines.begin() && !std::prev(at)->isKey && trim(std::prev(at)->raw).empty()) --at;
    s->lines.insert(at, std::move(line));
}

void IniFile::eraseKey(std::string_view section, std::string_view key) {
    Section* s = findSection(section);
    if (!s) return;
    auto& lines = s->lines;
    // Removes every occurrence of the key, but only within the first section of that name.
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [&](const Line& l) { return l.isKey && EqualNoCase(l.key, key); }),
                lines.end());
}

void IniFile::eraseSection(std::string_view section) {
    // The leading nameless section is excluded from both the early return and the search, so it is
    // never erased.
    if (m_sections.size() <= 1) return;
    m_sections.erase(std::remove_if(m_sections.begin() + 1, m_sections.end(),
                                    [&](const Section& s) { return EqualNoCase(s.name, section); }),
                     m_sections.end());
}

void IniFile::clearSection(std::string_view section) {
    if (m_sections.empty()) m_sections.push_back({});
    Section* s = findSection(section);
    if (!s) {
        m_sections.push_back({std::string(section), {}});
        return;
    }
    s->lines.clear();
    // The kept section's index. Later duplicates are erased from the end backwards, so the indices
    // still to visit do not shift, and the kept section, lying before them all, stays in place.
    size_t first = static_cast<size_t>(s - m_sections.data());
    for (size_t i = m_sections.size(); i-- > first + 1;)
        if (EqualNoCase(m_sections[i].name, section))
            m_sections.erase(m_sections.begin() + static_cast<long>(i));
}

bool IniFile::hasSection(std::string_view section) const {
    return findSection(section) != nullptr;
}

// Duplicate keys, compared without case, appear once, under the spelling of their first
// occurrence.
std::vector<std::string> IniFile::keys(std::string_view section) const {
    std::vector<std::string> out;
    const Section* s = findSection(section);
    if (!s) return out;
    for (const Line& l : s->lines) {
        if (!l.isKey) continue;
        bool seen =
            std::any_of(out.begin(), out.end(), [&](const std::string& k) { return EqualNoCase(k, l.key); });
        if (!seen) out.push_back(l.key);
    }
    return out;
}

} // namespace nv
