// The score's font table: 256 entries that text objects and bar numbers refer to by number.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>

namespace nv {

class StaveTable;
class UserDialogs;

namespace fontstyle {
constexpr uint8_t Bold = 0x01;
constexpr uint8_t Italic = 0x02;
constexpr uint8_t Underline = 0x04;
constexpr uint8_t StrikeOut = 0x08;
} // namespace fontstyle

constexpr int kMaxFaceName = 32; // characters of a face name that survive a save

struct FontRecord {
    std::string Name;  // Windows-1252 bytes
    uint16_t Size = 0; // points
    uint8_t Style = 0;
    uint32_t Colour = 0; // 0x00BBGGRR
    uint8_t Charset = 0;

    // Same face (letter case ignored), size, style and character set; colour is not compared.
    bool sameAs(const FontRecord& other) const;
    bool operator==(const FontRecord&) const = default;
};

FontRecord DefaultFont(); // Times New Roman, 12 points

class FontTable {
public:
    static constexpr int kSize = 256;

    FontRecord& operator[](int n) { return m_fonts[static_cast<size_t>(n)]; }
    const FontRecord& operator[](int n) const { return m_fonts[static_cast<size_t>(n)]; }
    bool used(int n) const { return n >= 0 && n < kSize && m_used[static_cast<size_t>(n)]; }
    void setUsed(int n, bool on = true) { m_used[static_cast<size_t>(n)] = on; }
    int count() const { return static_cast<int>(m_used.count()); }
    void clear();

    // The number of an equal font, adding it when there is none. With every entry taken it
    // warns and answers 1.
    int AddFont(const FontRecord& font, UserDialogs& ui);

    // Renumbers the fonts that texts use as 1, 2, 3... and rewrites the texts; answers how many.
    int PackFonts(StaveTable& staves);

private:
    std::array<FontRecord, kSize> m_fonts{};
    std::bitset<kSize> m_used;
};

} // namespace nv
