/*
 * Answers lookups into the font tables that are compiled in when NOTAVEL_SVG_FONT_TABLES names a
 * generated header; without them kBuilt is false, and the glyph, picture and face finders report
 * nothing. Music glyphs and kern pairs are found by binary search in sorted arrays. Pictures are
 * found by indexing. Text faces are found by a linear scan on family, weight and slant, then by
 * exact pixel size.
 */
#include "render/svg_fonts.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <utility>

namespace nv::render {

namespace {

#ifdef NOTAVEL_SVG_FONT_TABLES
#include NOTAVEL_SVG_FONT_TABLES
constexpr bool kBuilt = true;
#else
// Placeholders that only let the code compile: every finder that reads the glyph, picture or face
// arrays checks kBuilt first.
constexpr double kMusicAscent = 0;
constexpr double kMusicDescent = 0;
constexpr SvgMusicGlyph kMusicGlyphs[] = {{0, 0, ""}};
constexpr SvgPicturePart kPictureParts[] = {{0, 0, 0, 0, 0, false, 0, 0, 0, 0}};
constexpr int kPictures[][2] = {{0, 0}};
const SvgTextFace* const kTextFaces = nullptr;
constexpr int kTextFaceCount = 0;
constexpr bool kBuilt = false;
#endif

bool SameName(std::string_view a, std::string_view b) {
    // Compares ASCII letters without case; the size check comes first, so std::equal never reads
    // past the end of b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

bool SvgFontTablesBuilt() {
    return kBuilt;
}

bool SvgPictureParts(int id, const SvgPicturePart*& parts, int& count) {
    // Each kPictures entry is (index of first part, part count) into the shared kPictureParts
    // array; {12, 3} gives parts 12, 13 and 14.
    if (!kBuilt || id < 0 || id >= static_cast<int>(std::size(kPictures))) return false;
    parts = kPictureParts + kPictures[id][0];
    count = kPictures[id][1];
    return true;
}

const SvgMusicGlyph* FindSvgMusicGlyph(char32_t codepoint) {
    if (!kBuilt) return nullptr;
    const auto end = std::end(kMusicGlyphs);
    // Needs kMusicGlyphs sorted by ascending code point.
    const auto it = std::lower_bound(std::begin(kMusicGlyphs), end, codepoint,
                                     [](const SvgMusicGlyph& g, char32_t c) { return g.codepoint < c; });
    return it != end && it->codepoint == codepoint ? &*it : nullptr;
}

double SvgMusicAscent() {
    return kMusicAscent;
}

double SvgMusicDescent() {
    return kMusicDescent;
}

std::string_view MapTextFamily(std::string_view family) {
    // Both the face lookup and the SVG font-family attribute go through this map.
    if (SameName(family, "Times New Roman")) return "Liberation Serif";
    if (SameName(family, "Arial")) return "Liberation Sans";
    if (SameName(family, "Courier New")) return "Liberation Mono";
    return family;
}

const SvgTextFace* FindSvgTextFace(std::string_view family, bool bold, bool italic) {
    if (!kBuilt) return nullptr;
    const std::string_view mapped = MapTextFamily(family);
    for (int i = 0; i < kTextFaceCount; ++i) {
        const SvgTextFace& f = kTextFaces[i];
        if (f.bold == bold && f.italic == italic && SameName(mapped, f.family)) return &f;
    }
    return nullptr;
}

const SvgTextSize* SvgTextFace::size(int pixels) const {
    const SvgTextSize* end = sizes + sizeCount;
    // Only the exact pixel size matches; no nearest size is chosen.
    const SvgTextSize* it =
        std::lower_bound(sizes, end, pixels, [](const SvgTextSize& s, int px) { return s.pixels < px; });
    return it != end && it->pixels == pixels ? it : nullptr;
}

double SvgTextFace::advanceAt(int k, const SvgTextSize& at) const {
    // The per-size correction is stored as a character offset from 'k': a stored 'k' adds nothing,
    // and 'm' adds two pixels to the rounded advance.
    return std::round(advance[k] * at.pixels) + (at.advanceDelta[k] - 'k');
}

double SvgTextFace::kernBetween(int first, int second) const {
    const SvgKernPair* end = kerns + kernCount;
    // Needs kerns sorted by (first, second); a pair that is not listed kerns by 0.
    const SvgKernPair* it = std::lower_bound(kerns, end, std::pair<int, int>(first, second),
                                             [](const SvgKernPair& p, const std::pair<int, int>& key) {
                                                 return std::pair<int, int>(p.first, p.second) < key;
                                             });
    return it != end && it->first == first && it->second == second ? it->kern : 0.0;
}

int SvgTextCharIndex(char32_t codepoint) {
    const auto end = std::end(kSvgTextChars);
    // Unlike the finders above, this does not check kBuilt. A result of -1 makes setText mark the
    // drawing unsure and restart kerning.
    const auto it = std::lower_bound(std::begin(kSvgTextChars), end, codepoint);
    return it != end && *it == codepoint ? static_cast<int>(it - std::begin(kSvgTextChars)) : -1;
}

} // namespace nv::render
