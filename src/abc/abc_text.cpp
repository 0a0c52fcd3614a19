/*
 * Turns the bytes of an ABC file into UTF-8 lines, and converts field text between UTF-8 and the
 * Windows-1252 code page the score stores. Each routine that reads UTF-8 goes through decodeOne,
 * which rejects any byte sequence it cannot accept. The Windows-1252 path works in both
 * directions: Cp1252ToUtf8 turns bytes into UTF-8, and kHigh maps code points back to bytes
 * 0x80..0x9F. ReplaceEscapes appends each escape's single code-page byte through Cp1252ToUtf8, so
 * its output stays UTF-8.
 */
#include "abc/abc_text.h"

#include <array>
#include <cstdint>

#include "model/encoding.h"

namespace nv::abc {

namespace {

// The characters of Windows-1252 bytes 0x80..0x9F; 0 where the code page defines none.
constexpr std::array<char32_t, 32> kHigh = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                            0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// One character of UTF-8 at `i`: its code point and length; length 0 for a malformed sequence.
std::pair<char32_t, size_t> decodeOne(std::string_view s, size_t i) {
    auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    if (c < 0x80) return {c, 1};
    size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
    // A stray continuation byte as the lead gets len 0, and a lead above 0xF4 could only start a
    // value beyond Unicode; both are refused here, as is a sequence cut off by the end of `s`.
    if (len == 0 || c > 0xF4 || i + len > s.size()) return {0, 0};
    // Keeps only the lead byte's payload bits, for example 0x1F for a two-byte lead. For "é" (C3
    // A9) this gives 0x03, then (0x03 << 6) | 0x29 = 0xE9.
    char32_t cp = c & (0xFF >> (len + 1));
    for (size_t k = 1; k < len; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return {0, 0};
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // Overlong forms, surrogates and values beyond Unicode are malformed.
    static constexpr char32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {0, 0};
    return {cp, len};
}

// The 1252 byte of an accent escape: the two characters after the backslash, or one.
struct Accent {
    const char* key;
    unsigned char byte;
};

// Grave, acute, circumflex, diaeresis and tilde on their letters, then the letters made by
// two-character names and the single-character ones.
constexpr Accent kAccents[] = {
    {"`A", 0xC0},  {"`E", 0xC8},  {"`I", 0xCC},  {"`O", 0xD2},  {"`U", 0xD9},  {"`a", 0xE0},  {"`e", 0xE8},
    {"`i", 0xEC},  {"`o", 0xF2},  {"`u", 0xF9},  {"'A", 0xC1},  {"'E", 0xC9},  {"'I", 0xCD},  {"'O", 0xD3},
    {"'U", 0xDA},  {"'Y", 0xDD},  {"'a", 0xE1},  {"'e", 0xE9},  {"'i", 0xED},  {"'o", 0xF3},  {"'u", 0xFA},
    {"'y", 0xFD},  {"^A", 0xC2},  {"^E", 0xCA},  {"^I", 0xCE},  {"^O", 0xD4},  {"^U", 0xDB},  {"^a", 0xE2},
    {"^e", 0xEA},  {"^i", 0xEE},  {"^o", 0xF4},  {"^u", 0xFB},  {"^Y", 'Y'},   {"^y", 'y'},   {"\"A", 0xC4},
    {"\"E", 0xCB}, {"\"I", 0xCF}, {"\"O", 0xD6}, {"\"U", 0xDC}, {"\"Y", 0x9F}, {"\"a", 0xE4}, {"\"e", 0xEB},
    {"\"i", 0xEF}, {"\"o", 0xF6}, {"\"u", 0xFC}, {"\"y", 0xFF}, {"~A", 0xC3},  {"~O", 0xD5},  {"~N", 0xD1},
    {"~a", 0xE3},  {"~o", 0xF5},  {"~n", 0xF1},  {"oA", 0xC5},  {"oa", 0xE5},  {"AE", 0xC6},  {"Ae", 0xC6},
    {"ae", 0xE6},  {"ss", 0xDF},  {"vZ", 0x8E},  {"vz", 0x9E},  {"vS", 0x8A},  {"vs", 0x9A},  {"=D", 0xD0},
    {"=d", 0xF0},  {",C", 0xC7},  {"cC", 0xC7},  {",c", 0xE7},  {"cc", 0xE7},  {"O", 0xD8},   {"o", 0xF8},
    {"?", 0xBF},   {"!", 0xA1},
};

void appendCp1252(std::string& out, unsigned char byte) {
    char c = static_cast<char>(byte);
    out += Cp1252ToUtf8(std::string_view(&c, 1));
}

bool isOctal(char c) {
    return c >= '0' && c <= '7';
}

} // namespace

bool IsValidUtf8(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();) {
        // One malformed sequence anywhere makes the whole input invalid; empty input is valid.
        size_t len = decodeOne(bytes, i).second;
        if (len == 0) return false;
        i += len;
    }
    return true;
}

std::string DecodeAbcBytes(std::string_view bytes) {
    if (IsValidUtf8(bytes)) {
        // The byte order mark is dropped only on the UTF-8 path; Windows-1252 input is converted
        // whole.
        if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
        return std::string(bytes);
    }
    return Cp1252ToUtf8(bytes);
}

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r') continue;
        lines.emplace_back(text.substr(start, i - start));
        // CRLF counts as one line end, so "a\r\nb" gives two lines, while "a\n\nb" keeps its empty
        // middle line.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    // Text after the last line end becomes a line; a trailing line end adds nothing.
    if (start < text.size()) lines.emplace_back(text.substr(start));
    return lines;
}

std::string Utf8ToCp1252(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        auto [cp, len] = decodeOne(text, i);
        // A malformed byte costs exactly one byte and one '?', and decoding resumes at the next
        // byte.
        if (len == 0) {
            out += '?';
            ++i;
            continue;
        }
        i += len;
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out += static_cast<char>(cp);
            continue;
        }
        char byte = '?';
        // A character's byte is 0x80 plus its index in kHigh; any character not found there stays
        // '?'.
        for (size_t k = 0; k < kHigh.size(); ++k)
            if (kHigh[k] == cp && cp != 0) byte = static_cast<char>(0x80 + k);
        out += byte;
    }
    return out;
}

std::string ReplaceEscapes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        std::string_view rest = text.substr(i + 1);
        if (rest.size() >= 3 && isOctal(rest[0]) && isOctal(rest[1]) && isOctal(rest[2])) {
            // Three octal digits, for example \351 = 3×64 + 5×8 + 1 = 233, which falls in the
            // range kept.
            int v = (rest[0] - '0') * 64 + (rest[1] - '0') * 8 + (rest[2] - '0');
            if ((v >= 32 && v <= 126) || (v >= 128 && v <= 255))
                appendCp1252(out, static_cast<unsigned char>(v));
            // The three digits are consumed even when the value is dropped, so \000 leaves nothing
            // behind.
            i += 3;
            continue;
        }
        const Accent* found = nullptr;
        // The first key in table order wins. "oa" comes before "o", so "\oa" is never read as "\o"
        // followed by "a".
        for (const Accent& a : kAccents) {
            std::string_view key(a.key);
            if (rest.substr(0, key.size()) == key) {
                found = &a;
                break;
            }
        }
        if (found) {
            appendCp1252(out, found->byte);
            // This skips only the key; the loop's ++i then passes the backslash. A backslash at
            // the very end of the text is dropped.
            i += std::string_view(found->key).size();
            continue;
        }
        // Any other backslash goes; the character after it stays.
        if (i + 1 < text.size()) out += text[++i];
    }
    return out;
}

std::string Trimmed(std::string_view s) {
    const size_t a = s.find_first_not_of(" \t");
    // Text made only of spaces and tabs gives an empty string.
    if (a == std::string_view::npos) return {};
    const size_t b = s.find_last_not_of(" \t");
    return std::string(s.substr(a, b - a + 1));
}

} // namespace nv::abc
