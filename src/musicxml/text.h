// Score texts as the exchange file writes them, and the texts that are the piece's title and
// composer rather than directions.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "model/credits.h"

namespace nv {
struct Score;
struct Stave;
} // namespace nv

namespace nv::musicxml {

// UTF-8 back to a score text: sharp, natural and flat signs become the program's characters and
// characters the code page lacks become '?'.
std::string Utf8ToScoreText(std::string_view text);

// The title (the text of stave 1 in the largest font) and composer (the other text that ends
// furthest right), as the ABC export takes them.
Credits TitleAndComposer(const Score& score);
// Stave and slot of the texts that TitleAndComposer took.
std::set<std::pair<int, int>> TitleTextSlots(const Score& score);

// Whether the text at `slot` of stave `s` is the stave's name: the first piece of a text that
// ends before the stave begins, beside it rather than above it.
bool IsStaveNameText(const Score& score, int s, int slot);

} // namespace nv::musicxml
