// Horizontal spacing: how far the entry cursor moves after each object, where the music of a
// stave begins, and justifying a system to its right end.
#pragma once

#include "model/extent.h"

namespace nv {

struct Score;
struct ScoreObject;
class LayoutHooks;
class StaveTable;
class UserDialogs;

enum class SpacingRow { Pulse, Key, Barline, Repeat, Time, Common, Other };

// The advance table, in page units, for grades 1..5 (grades outside are taken as the nearest).
int SpacingTable(SpacingRow row, int grade);

int AdvanceAfter(const ScoreObject& obj, int pulse, int spacing, const GlyphMetrics& metrics);

int MusicStartX(const StaveTable& staves, int stave, const GlyphMetrics& metrics);
int SystemMusicStartX(const StaveTable& staves, int first, int last, const GlyphMetrics& metrics);

// Stretches or squeezes everything right of fromX in the stave's system so that the rightmost
// object lands on the stave's right end. Answers false when nothing lies right of fromX.
bool Justify(Score& score, int stave, int fromX, bool interactive, UserDialogs& ui, LayoutHooks& hooks);

} // namespace nv
