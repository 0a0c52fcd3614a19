#include "model/fonts.h"

#include <algorithm>
#include <cctype>

#include "model/stave.h"
#include "model/strings.h"
#include "model/user_dialogs.h"

namespace nv {

namespace {
bool equalNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}
} // namespace

bool FontRecord::sameAs(const FontRecord& other) const {
    return equalNoCase(Name, other.Name) && Size == other.Size && Style == other.Style &&
           Charset == other.Charset;
}

FontRecord DefaultFont() {
    FontRecord f;
    f.Name = "Times New Roman";
    f.Size = 12;
    return f;
}

void FontTable::clear() {
    m_fonts.fill(FontRecord{});
    m_used.reset();
}

int FontTable::AddFont(const FontRecord& font, UserDialogs& ui) {
    int highest = -1;
    for (int n = kSize - 1; n >= 0; --n)
        if (m_used[static_cast<size_t>(n)]) {
            highest = n;
            break;
        }
    // Entry 0 is the bar number font: a text equal to it still gets an entry of its own, so
    // that changing one never changes the other.
    for (int n = 1; n <= highest; ++n)
        if (m_used[static_cast<size_t>(n)] && m_fonts[static_cast<size_t>(n)].sameAs(font)) return n;
    int slot = highest + 1;
    if (slot >= kSize) {
        // The table is full at the top; a hole left lower down still takes the font (entry 0
        // is never given to texts).
        slot = -1;
        for (int n = 1; n < kSize; ++n)
            if (!m_used[static_cast<size_t>(n)]) {
                slot = n;
                break;
            }
        if (slot < 0) {
            ui.show(MsgKind::Warning, std::string(MessageText(msg::TooManyFonts)));
            return 1;
        }
    }
    m_fonts[static_cast<size_t>(slot)] = font;
    m_used[static_cast<size_t>(slot)] = true;
    return slot;
}

namespace {
// The font number a text object carries: texts 16, 20 and 21, and the older text 9 (its data
// byte 0), whose font must follow the renumbering as well.
uint8_t* fontNumberOf(ScoreObject& o) {
    if (o.isTextPiece()) return &o.text.FontNumber;
    if (o.Type == ObjectType::OldText) return &o.Data[0];
    return nullptr;
}
} // namespace

int FontTable::PackFonts(StaveTable& staves) {
    std::bitset<kSize> marked;
    for (int s = 0; s <= staves.Nstaves(); ++s) {
        Stave& st = staves[s];
        for (int k = 1; k <= std::min<int>(st.Nobjec, kSlots - 1); ++k)
            if (uint8_t* f = fontNumberOf(st.Objects[k])) marked[*f] = true;
    }
    std::array<uint8_t, kSize> renumber{};
    // Fonts move from a copy: a text of a damaged file may name entry 0, which moves up to 1.
    const std::array<FontRecord, kSize> before = m_fonts;
    int count = 0;
    for (int n = 0; n < kSize; ++n)
        if (marked[static_cast<size_t>(n)]) {
            if (count == kSize - 1) { // only a damaged file marks all 256; the last two share
                renumber[static_cast<size_t>(n)] = static_cast<uint8_t>(count);
                continue;
            }
            ++count;
            renumber[static_cast<size_t>(n)] = static_cast<uint8_t>(count);
            m_fonts[static_cast<size_t>(count)] = before[static_cast<size_t>(n)];
        }
    bool moved = false;
    for (int n = 0; n < kSize; ++n)
        if (marked[static_cast<size_t>(n)] && renumber[static_cast<size_t>(n)] != n) moved = true;
    for (int s = 0; moved && s <= staves.Nstaves(); ++s) {
        Stave& st = staves[s];
        for (int k = 1; k <= std::min<int>(st.Nobjec, kSlots - 1); ++k)
            if (uint8_t* f = fontNumberOf(st.Objects[k])) *f = renumber[*f];
    }
    m_used.reset();
    for (int n = 1; n <= count; ++n) m_used[static_cast<size_t>(n)] = true;
    return count;
}

} // namespace nv
