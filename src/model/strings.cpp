/*
 * Gathers every message in the included list into a table at build time, sorts it by number and
 * fails the build on a repeated number, so that MessageText can find a text by binary search.
 * FormatMessage then fills a text's placeholders from a list of strings, taken in order.
 */
#include "model/strings.h"

#include <algorithm>
#include <array>
#include <utility>

namespace nv {

namespace {

struct Entry {
    int id;
    std::string_view text;
};

constexpr Entry kTable[] = {
#define NV_MESSAGE(name, number, text) {number, text},
#include "strings/all.inc"
#undef NV_MESSAGE
};

constexpr auto sortedTable() {
    std::array<Entry, std::size(kTable)> t{};
    for (size_t i = 0; i < t.size(); ++i) t[i] = kTable[i];
    // Because sortedTable runs in a constant expression, the sorted order is fixed when the
    // program is built and costs nothing at run time.
    std::sort(t.begin(), t.end(), [](const Entry& a, const Entry& b) { return a.id < b.id; });
    return t;
}

constexpr auto kSorted = sortedTable();

// Once sorted, equal numbers sit side by side, so comparing each entry with the one before finds
// any repeat.
constexpr bool uniqueNumbers() {
    for (size_t i = 1; i < kSorted.size(); ++i)
        if (kSorted[i].id == kSorted[i - 1].id) return false;
    return true;
}
static_assert(uniqueNumbers(), "every message has a number of its own");

} // namespace

std::string_view MessageText(int id) {
    auto it =
        std::lower_bound(kSorted.begin(), kSorted.end(), id, [](const Entry& e, int v) { return e.id < v; });
    // lower_bound gives the first entry not below id, which is the message only if its number
    // matches; asking for 15 when the table holds 10 and 20 lands on 20 and gives an empty view.
    return (it != kSorted.end() && it->id == id) ? it->text : std::string_view();
}

std::string FormatMessage(std::string_view text, std::initializer_list<std::string> args) {
    std::string out;
    out.reserve(text.size() + 32);
    auto arg = args.begin();
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // A percent sign as the very last character has no code after it and is copied as it
        // stands.
        if (c == '%' && i + 1 < text.size()) {
            char k = text[i + 1];
            if (k == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (k == 's' || k == 'd') {
                // Either letter takes the next argument as given. A placeholder with no argument
                // left becomes nothing, and arguments beyond the last placeholder are ignored.
                if (arg != args.end()) out += *arg++;
                ++i;
                continue;
            }
        }
        // Any other character, including a percent sign followed by another letter, is copied
        // unchanged.
        out += c;
    }
    return out;
}

} // namespace nv
