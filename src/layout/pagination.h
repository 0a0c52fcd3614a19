// Systems on pages: pagination fills pages with whole systems from the top, and the stave
// operations that change the vertical arrangement (add, delete, append a system, the first stave
// of a new score, system ends, even vertical spacing on a page).
#pragma once

#include <vector>

#include "model/extent.h"

namespace nv {

struct Score;
class LayoutHooks;
class UserDialogs;

// The music width W in page units: a new stave spans 17 .. W - 5.
int MusicWidthUnits(const Score& score);
// The height available to music on a page, in page units (the page image's height).
int MusicHeightUnits(const Score& score);

// Assigns pages and page-relative positions to every stave so that pages hold whole systems,
// a system ending with a forced break closing its page. Answers the number of pages.
int Repaginate(Score& score, int H, UserDialogs& ui);

// Repaginate as the user asks for it. The dynamics and hairpins are set first as the neaten sets
// them (PlaceDynamics: above a stave with a verse under it, off the notes), and a stave's
// verses go down clear of its own notes where they stand on them (LowerVersesClearOfNotes), and
// the other words over and under each stave clear of its notes, marks, verses and each other
// (PlaceWords). Then, before the systems go on pages, each stave of a system is moved down as far as it must
// for the words and marks between it and the stave above (a verse under a voice, dynamics, chord symbols over
// the stave) to stand clear of the other stave's notes (LeastStaveDistance); each system as far as it must
// for its ink (the words of its staves with it: chord symbols and dynamics over, verses under) to stand clear
// of the ink of the system before; and the first system's music clear under the title and the composer, which
// stay where they are. Gaps are only ever widened.
int RepaginateMakingRoom(Score& score, int H, UserDialogs& ui, const GlyphMetrics& metrics);

// The first step of RepaginateMakingRoom on its own: the dynamics and hairpins set as the neaten
// sets them, the verses lowered clear of their own stave's notes and the other words placed
// clear, the extents computed again
// when anything moved. Answers whether anything moved.
bool SetMarksForRoom(Score& score, const GlyphMetrics& metrics);

// The rest of RepaginateMakingRoom from given stacked positions (index 1 .. Nstaves; any other
// size stands for the score's own): the room between the staves of each system, between the
// systems and under the page's words made in `strip`, then the systems put on pages. Answers the
// number of pages.
int PaginateStripMakingRoom(Score& score, std::vector<long long> strip, int H, UserDialogs& ui,
                            const GlyphMetrics& metrics);

// The positions every stave would have in one long strip of pages (the stacked form), in stave
// order from index 1 (index 0 unused).
std::vector<long long> StackedPositions(const Score& score);
// Brings the score into the stacked form: every stave on page 1 of one long strip. Object
// positions that would not fit their field stop at its limit, so the stacked form is only for
// scores that fit in it; the stave operations below never store it.
void Unpaginate(Score& score);

// Pagination from given stacked positions (index 1 .. Nstaves, as StackedPositions gives them):
// for callers that rearrange staves without storing the stacked form. Answers the number of pages.
int RepaginateStrip(Score& score, const std::vector<long long>& strip, int H, UserDialogs& ui);

// Adds an empty stave after stave a (0: above stave 1) and repaginates.
bool InsertStave(Score& score, int a, int H, UserDialogs& ui, LayoutHooks& hooks,
                 const GlyphMetrics& metrics);

// Deletes stave `stave` after the user confirmed; `currentStave` is kept within the score.
bool DeleteStave(Score& score, int stave, int& currentStave, int H, UserDialogs& ui, LayoutHooks& hooks,
                 const GlyphMetrics& metrics);

struct AppendedSystem {
    bool done = false;
    bool newPage = false;
    int firstStave = 0; // the first new stave: the current stave afterwards
    int cursorX = 0;
    int page = 0; // the page it went on
};
// Adds an empty system shaped like the last one at the end of the score, on the last page or a
// new one.
AppendedSystem AppendSystem(Score& score, int H, UserDialogs& ui, LayoutHooks& hooks,
                            const GlyphMetrics& metrics);

// Lays out the single empty stave of a new score on its page.
void NewScoreStave(Score& score, const GlyphMetrics& metrics);

enum class SystemSide { Left, Right };
// Makes x the start (left) or end (right) of every stave of the system of `stave`; refused when
// a musical object lies beyond it.
bool SetSystemEnd(Score& score, int stave, int x, SystemSide side, UserDialogs& ui, LayoutHooks& hooks);

// Evens out the vertical spacing of the systems of a page between its first and last system:
// equally spaced systems, or equal gaps between them.
bool RespacePage(Score& score, int page, bool equalSystems, UserDialogs& ui, LayoutHooks& hooks);

} // namespace nv
