// First- and second-time bars as plain functions of the score, so that tests call them directly.
#pragma once

namespace nv {
struct Score;
class UserDialogs;
} // namespace nv

namespace nv::editcore {

// Where an ending goes: its bracket on the top stave `stave` of a system from x `left` to `right`,
// closed by a leg at its right end when its bar ends with a repeat, numbered `number` (one more
// than the brackets since the last repeat start). `stave` is 0 when there is no room.
struct EndingPlan {
    int stave = 0;
    int left = 0;
    int right = 0;
    int y = 0; // the bracket's height: above the notes of its bars
    bool closed = false;
    int number = 1;
};

// The ending over the bars from x `fromX` to `toX` of the system of `stave`: from the barline
// before `fromX` (`wholeBars`, or a cursor just after a barline) or from `fromX` itself, to the
// next barline after `toX` or the stave's end.
EndingPlan PlanEnding(const Score& score, int stave, int fromX, int toX, bool wholeBars);
// Adds the bracket and its number; false, with the message shown, when the stave is full.
bool MakeEnding(Score& score, const EndingPlan& plan, UserDialogs& ui);

} // namespace nv::editcore
