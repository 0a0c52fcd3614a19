/*
 * Converts between Windows-1252 bytes and UTF-8. Decoding takes bytes 0x80..0x9F through kHigh and
 * every other byte as its own code point, then writes that code point as UTF-8. Encoding reads one
 * code point at a time with nextCodePoint and looks up its byte with cp1252Byte. The strict form
 * stops at the first character that has no byte; the lossy form writes '?' for it and goes on.
 */
#include "model/encoding.h"

#include <array>
#include <cstdint>

namespace nv {

namespace {

// Code points of 0x80..0x9F; the rest of the code page is Latin-1.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
};

// Three bytes at most are enough here, because every code point passed in comes from kHigh or from
// a single byte and so is below 0x10000. For example, 0xE9 becomes C3 A9.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

std::string Cp1252ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (char ch : text) {
        auto b = static_cast<uint8_t>(ch);
        appendUtf8(out, (b >= 0x80 && b < 0xA0) ? kHigh[b - 0x80] : char32_t{b});
    }
    return out;
}

namespace {

// The next code point of UTF-8 text at `i`, advancing it; U+FFFD for a malformed sequence.
char32_t nextCodePoint(std::string_view text, size_t& i, size_t& length) {
    auto b = static_cast<uint8_t>(text[i]);
    // The lead byte gives the number of continuation bytes: 110xxxxx gives 1, 1110xxxx gives 2 and
    // 11110xxx gives 3. A stray continuation byte, or a byte of 0xF8 or above, gives -1.
    int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    // A multi-byte sequence needs all of its continuation bytes before the end of the text. A lone
    // "\xC3" at the end has i + 1 >= 1, so it yields U+FFFD with length 1.
    if (extra < 0 || i + static_cast<size_t>(extra) >= text.size() + (extra == 0 ? 1 : 0)) {
        length = 1;
        ++i;
        return 0xFFFD;
    }
    // Keeps only the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four.
    char32_t c = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        auto t = static_cast<uint8_t>(text[i + static_cast<size_t>(k)]);
        // Only the lead byte is consumed, so the byte that broke the sequence is read again as the
        // start of the next character.
        if ((t & 0xC0) != 0x80) {
            length = 1;
            ++i;
            return 0xFFFD;
        }
        c = (c << 6) | (t & 0x3F);
    }
    length = static_cast<size_t>(extra) + 1;
    i += length;
    return c;
}

// ASCII and 0xA0..0xFF are the same byte in both encodings. Any other code point is searched for
// in kHigh, where index k stands for byte 0x80 + k. U+FFFD is excluded so that the undefined slots
// never match.
int cp1252Byte(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
    for (size_t k = 0; k < kHigh.size(); ++k)
        if (kHigh[k] == c && c != 0xFFFD) return static_cast<int>(0x80 + k);
    return -1;
}

} // namespace

bool Utf8ToCp1252(std::string_view text, std::string& out, std::string* refused) {
    out.clear();
    for (size_t i = 0; i < text.size();) {
        size_t start = i;
        size_t length = 0;
        int b = cp1252Byte(nextCodePoint(text, i, length));
        if (b < 0) {
            // Gets the bytes of the whole refused character, or the single byte of a malformed
            // sequence.
            if (refused) *refused = std::string(text.substr(start, length));
            return false;
        }
        out += static_cast<char>(b);
    }
    return true;
}

std::string Utf8ToCp1252Lossy(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        size_t length = 0;
        int b = cp1252Byte(nextCodePoint(text, i, length));
        // Each unmappable character becomes one '?', and so does each byte of a malformed
        // sequence.
        out += b < 0 ? '?' : static_cast<char>(b);
    }
    return out;
}

} // namespace nv
