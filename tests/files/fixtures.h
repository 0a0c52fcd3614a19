// Score files made in code for the file tests: a score saved to bytes, and ways to find and
// change single records of them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "files/record.h"
#include "files/save.h"
#include "model/score.h"

namespace nv::test {

using Bytes = std::vector<uint8_t>;

// A score with something of every kind on two systems of two staves, in tidy order, with header
// and footer texts and two fonts.
std::unique_ptr<Score> VariedScore();

Bytes SaveToBytes(Score& score, const SaveOptions& options = {});
void WriteBytes(const std::string& path, const Bytes& bytes);
Bytes ReadBytes(const std::string& path);

// Record `n` of a file (n from 0).
uint8_t* RecordAt(Bytes& bytes, size_t n);
size_t RecordCount(const Bytes& bytes);
// The index of the first object record of a file written by SaveScore.
size_t FirstObjectRecord(const Bytes& bytes);
// The index of the object record for `slot` of file stave number `stave`, or 0 when none.
size_t ObjectRecord(const Bytes& bytes, int stave, int slot);

} // namespace nv::test
