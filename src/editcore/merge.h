// Merging another score file into the open score at a system boundary: the file is read by the
// normal loader into a score of its own, checked, and only then spliced in, its fonts added to the
// score's font table and its text objects renumbered to them.
#pragma once

#include <functional>
#include <string>

namespace nv {

struct Score;
class UserDialogs;

struct MergeResult {
    bool merged = false;
    int first = 0; // the inserted staves
    int last = 0;
};

// Inserts every stave of `path` after stave `after` (0 .. Nstaves); `after` must end a system.
// Nothing changes unless the whole merge succeeds. `beforeChange` is called once, after every
// check has passed and just before the score changes, with the staves that will change (the
// caller takes its undo record there). The score is laid out on pages again afterwards.
MergeResult MergeScore(Score& score, int after, const std::string& path, UserDialogs& ui,
                       const std::function<void(int after, int count)>& beforeChange = {});

} // namespace nv
