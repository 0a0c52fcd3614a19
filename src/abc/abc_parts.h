// The parts of an ABC tune written out in the order its header's P: field plays them, so that a
// score of repeats and endings plays the tune as the order says and stays editable.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace nv::abc {

struct WrittenOutParts {
    std::vector<std::string> lines;       // the tune with its parts in play order (or as it was)
    std::map<size_t, char> partStarts;    // index in `lines` of each written-out part's P: line
    std::string order;                    // the header's order as written (empty: not written out)
    std::string played;                   // the letters as played, e.g. "AABAAB"
    std::vector<std::string> fieldErrors; // an order that cannot be read, a letter with no part
};

// Limits that keep a written-out tune within what a score holds.
constexpr int kMaxPartRepeat = 99;   // the largest count after a letter or group
constexpr int kMaxPartsPlayed = 256; // parts in the whole order
constexpr size_t kMaxWrittenOutLines = 20000;

// Reads the order of a header P: field ("A", "AB", "(AB)3", "A(AABBB)2(AACCC)2", "A.B.C"): part
// letters, groups in parentheses, counts after a letter or group; dots and spaces separate.
// Answers false for anything else or an order past the limits.
bool ReadPartOrder(const std::string& value, std::string& played);

// `lines` (one tune, continued lines already joined): when the header (the lines before the
// first K:) has a P: order and the body marks parts with P: lines of one letter (or inline, [P:B],
// which then ends its music line), the body is
// written out as the order plays it: music before the first part once, then each part's lines
// (its own repeats and endings kept, a repeat start added where its first repeat end would go
// back before it) in turn, each opened by its P: line and by the K:, M: and L: fields in force
// where the part is written when the body changes them. Otherwise the lines are kept as they are.
WrittenOutParts WriteOutParts(const std::vector<std::string>& lines);

} // namespace nv::abc
