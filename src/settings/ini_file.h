// A settings file in the Windows INI form: "[Section]" lines followed by "Key=Value" lines.
// Section and key names compare without regard to letter case; values are kept exactly as
// written (only the blanks around them are dropped, as the Windows profile functions do).
// Every line the program does not understand (comments, unknown keys, stray text) survives a
// read and a write unchanged.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nv {

class IniFile {
public:
    // Files larger than this are read only this far: a settings file is a few kilobytes, and a
    // damaged one must not make the program read gigabytes.
    static constexpr size_t kMaxBytes = 4 * 1024 * 1024;

    IniFile() = default;
    static IniFile parse(std::string_view text);
    std::string text() const;

    // The value of the first occurrence of the key in the first section of that name.
    std::optional<std::string> get(std::string_view section, std::string_view key) const;
    std::string get(std::string_view section, std::string_view key, std::string_view fallback) const;

    // Replaces the value of the key's first occurrence, or adds the key at the end of the section
    // (the section is created at the end of the file when missing).
    void set(std::string_view section, std::string_view key, std::string_view value);
    void eraseKey(std::string_view section, std::string_view key);
    // Removes every section of that name with all its lines.
    void eraseSection(std::string_view section);
    // Empties the section where it stands (creating it at the end when missing) and removes any
    // later sections of the same name, so that it can be written afresh.
    void clearSection(std::string_view section);

    bool hasSection(std::string_view section) const;
    // The keys of the first section of that name, in file order, each once.
    std::vector<std::string> keys(std::string_view section) const;

private:
    struct Line {
        std::string raw;   // the line as read (without its end-of-line)
        std::string key;   // for key lines: the name as written, trimmed
        std::string value; // for key lines: the value, trimmed
        bool isKey = false;
    };
    struct Section {
        std::string name; // as written; empty for the lines before the first section
        std::vector<Line> lines;
    };

    Section* findSection(std::string_view name);
    const Section* findSection(std::string_view name) const;

    std::vector<Section> m_sections;
};

bool EqualNoCase(std::string_view a, std::string_view b);

} // namespace nv
