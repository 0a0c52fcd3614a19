/*
 * Horizontal spacing works from a small table of advances, indexed by object kind and by a spacing
 * grade of 1 to 5. AdvanceAfter turns an object into the distance the entry cursor moves past it,
 * scaling a note's advance by its duration against the pulse and then by its dots. MusicStartX
 * walks a stave's leading clef, key and time signature to find where its music begins, and
 * SystemMusicStartX takes the furthest such start over a system. Justify maps every movable object
 * of a system right of fromX linearly onto the span ending at the stave's right end. It saves the
 * staves through the hooks before anything moves and marks the score modified afterwards.
 */
#include "layout/spacing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "layout/edit_hooks.h"
#include "layout/note_words.h"
#include "layout/page_texts.h"
#include "model/score.h"
#include "model/strings.h"
#include "model/user_dialogs.h"

namespace nv {

namespace {

// Rows follow the order of SpacingRow and columns are grades 1..5; SpacingTable is the only
// reader, and it clamps the grade before indexing.
constexpr std::array<std::array<int, 5>, 7> kAdvance = {{
    {15, 19, 26, 36, 51}, // pulse
    {8, 11, 14, 17, 21},  // key
    {6, 9, 13, 20, 30},   // barline
    {6, 9, 13, 20, 30},   // repeat
    {11, 19, 30, 47, 72}, // time
    {11, 19, 30, 47, 72}, // common
    {12, 18, 27, 40, 60}, // other
}};

// Rounds halves away from zero, as every position rounding here does.
int roundHalfAway(double v) {
    return static_cast<int>(std::lround(v));
}

// Text pieces flagged Immobile are neither counted toward Justify's rightmost object nor moved by
// it.
bool immobileText(const ScoreObject& o) {
    return o.isTextPiece() && (o.text.TextFlags & textflag::Immobile);
}

} // namespace

int SpacingTable(SpacingRow row, int grade) {
    grade = std::clamp(grade, 1, 5);
    return kAdvance[static_cast<size_t>(row)][static_cast<size_t>(grade - 1)];
}

// Clefs get a fixed width, and key signatures get 8 per accidental plus the Key row (Key -3 at
// grade 3 gives 24 + 14 = 38). Other non-notes pick a row by glyph code. With grade 3 (p = 26) and
// glyph width 10, a note of the pulse duration gives 26, a smaller Duration gives 2*26 - 10 = 42,
// and a larger one gives (10 + 26)/2 - 1 = 17.
int AdvanceAfter(const ScoreObject& o, int pulse, int spacing, const GlyphMetrics& metrics) {
    switch (o.Type) {
    case ObjectType::Clef:
        return o.Glyph <= 3 ? 24 : 20;
    case ObjectType::Keysig:
        return 8 * std::abs(o.keysig.Key) + SpacingTable(SpacingRow::Key, spacing);
    case ObjectType::Note:
        break;
    default:
        if (o.Glyph >= 8 && o.Glyph <= 17) return SpacingTable(SpacingRow::Time, spacing);
        if (o.Glyph == 19 || o.Glyph == 20) return SpacingTable(SpacingRow::Common, spacing);
        if (o.Glyph == 39 || o.Glyph == 40) return SpacingTable(SpacingRow::Barline, spacing);
        if (o.Glyph == 67 || o.Glyph == 68) return SpacingTable(SpacingRow::Repeat, spacing);
        return SpacingTable(SpacingRow::Other, spacing);
    }
    const int p = SpacingTable(SpacingRow::Pulse, spacing);
    int w = metrics.glyphWidth(o.Glyph, o.note.Cue != 0);
    if (w < 0 || w > 31) w = 0;
    const int d = o.note.Duration;
    int advance = d == pulse ? p : d < pulse ? 2 * p - w : (w + p) / 2 - 1;
    static constexpr double kDotFactor[] = {1.0, 1.35, 1.7, 1.9};
    // More than three dots use the three-dot factor; one dot on 17 gives 22.95, which rounds to
    // 23.
    if (o.note.Dots >= 1) advance = roundHalfAway(advance * kDotFactor[std::min<int>(o.note.Dots, 3)]);
    return advance;
}

// Answers 0 for a missing stave. The scan stops at the first note, accidental or barline, or once
// a clef, a key and a time signature have each been seen. Example: LeftX 20 and a key of 2 at X 40
// give r = 56 + 20 = 76 and a = 49; a note at 90 gives b = 85, so the result is min(67, 76) = 67.
int MusicStartX(const StaveTable& staves, int s, const GlyphMetrics& metrics) {
    if (!staves.exists(s)) return 0;
    const Stave& st = staves[s];
    int r = st.LeftX, a = 0, b = 0;
    bool clef = false, key = false, time = false, note = false, barline = false;
    const int n = std::min<int>(st.Nobjec, kSlots - 1);
    for (int k = 1; k <= n && !(clef && key && time); ++k) {
        const ScoreObject& o = st.Objects[k];
        if (o.Type == ObjectType::Note || o.Type == ObjectType::Accidental) {
            b = o.X - 5;
            note = true;
            break;
        }
        if (o.Type == ObjectType::Barline) {
            r = o.X;
            barline = true;
            break;
        }
        if (o.Type == ObjectType::Clef && !clef) {
            clef = true;
            r = std::max(r, o.X + metrics.inkRight(o.Glyph, false) - 21) + 20;
            a = std::max(a, o.X + 10);
        } else if (o.Type == ObjectType::Keysig && !key) {
            key = true;
            int width = 8 * std::max(1, std::abs(o.keysig.Key));
            r = std::max(r, o.X + width) + 20;
            a = std::max(a, o.X + width - 7);
        } else if (o.Type == ObjectType::Timesig && !time) {
            time = true;
            r = std::max(r, o.X + 10);
            a = std::max(a, o.X + 10);
        }
    }
    // If the scan ends with no note, no barline and no time signature, 20 units more are left
    // after the last sign.
    if (!note && !barline && !time) r += 20;
    if (note) r = std::min((a + b) / 2, r);
    return r;
}

// Starts from 0, so an empty range answers 0; otherwise the widest start wins, so that every
// stave's music lines up.
int SystemMusicStartX(const StaveTable& staves, int first, int last, const GlyphMetrics& metrics) {
    int x = 0;
    for (int s = first; s <= last; ++s) x = std::max(x, MusicStartX(staves, s, metrics));
    return x;
}

bool Justify(Score& score, int stave, int fromX, bool interactive, UserDialogs& ui, LayoutHooks& hooks) {
    StaveTable& staves = score.staves;
    if (staves.Nstaves() == 0) return false;
    StaveTable::Range sys = staves.SystemOf(stave);
    // The clamped stave supplies the RightX target, so the target always comes from a stave of the
    // system that is moved.
    stave = std::clamp(stave, sys.first, sys.last);

    std::vector<std::vector<bool>> page; // the page texts of each stave, found before anything moves
    for (int s = sys.first; s <= sys.last; ++s) page.push_back(PageTexts(score, s));
    bool anyObjects = false;
    int maxX = fromX;
    bool offPaper = false;
    for (int s = sys.first; s <= sys.last; ++s) {
        const Stave& st = staves[s];
        for (int k = 1; k <= std::min<int>(st.Nobjec, kSlots - 1); ++k) {
            const ScoreObject& o = st.Objects[k];
            anyObjects = true;
            // Continuation pieces do not count toward maxX, but the mapping below still moves
            // them.
            if (immobileText(o) || (o.isTextPiece() && (o.text.TextFlags & textflag::Continuation))) continue;
            // The composer at the right margin is no music to bring to the stave's end.
            if (page[static_cast<size_t>(s - sys.first)][static_cast<size_t>(k)]) continue;
            maxX = std::max<int>(maxX, o.X);
            if (o.X > hooks.pageWidth()) offPaper = true;
        }
    }
    // An empty system counts as done; a system none of whose counted objects lies right of fromX
    // is refused, with the message shown only when interactive.
    if (!anyObjects) return true;
    if (maxX == fromX) {
        if (interactive) ui.show(MsgKind::Error, std::string(MessageText(msg::NoObjectsBeyondCursor)));
        return false;
    }
    hooks.saveStaves(sys.first, sys.last);

    // maxX is above fromX here, so the division is never by zero. With fromX 100, maxX 400 and
    // RightX 700, f is 2 and an object at 250 goes to 400.
    const double f = static_cast<double>(staves[stave].RightX - fromX) / (maxX - fromX);
    auto map = [&](int x) { return roundHalfAway((x - fromX) * f) + fromX; };
    auto clampX = [](int x) { return static_cast<int16_t>(std::clamp(x, -32768, 32767)); };

    std::vector<ScoreObject> before;
    for (int s = sys.first; s <= sys.last; ++s) {
        Stave& st = staves[s];
        const int n = std::min<int>(st.Nobjec, kSlots - 1);
        before.clear();
        // This copy holds the old positions, which line ends, stemless neighbours and note words
        // all read, so the order in which slots are updated doesn't matter.
        for (int k = 0; k <= n; ++k) before.push_back(std::as_const(st).Objects[k]);
        const StaveWords words = WordsByNotes(score, s);
        for (int k = 1; k <= n; ++k) {
            ScoreObject& o = st.Objects[k];
            const int x = before[static_cast<size_t>(k)].X;
            if (o.Type == ObjectType::Line) {
                // Each end maps on its own; the length follows from the mapped ends.
                int end = x + o.line.Dx;
                // A line at 80 with Dx 60 under f = 2 keeps its start (80 is not right of fromX),
                // while its end 140 maps to 180, giving Dx 100.
                int x1 = x > fromX ? map(x) : x;
                int x2 = end > fromX ? map(end) : end;
                o.X = clampX(x1);
                o.line.Dx = static_cast<int16_t>(std::clamp(x2 - x1, -32768, 32767));
                continue;
            }
            // Objects at or left of fromX stay put, as do immobile texts and the page texts found
            // before anything moved.
            if (x <= fromX || immobileText(o) ||
                page[static_cast<size_t>(s - sys.first)][static_cast<size_t>(k)])
                continue;
            if (o.Type == ObjectType::Note && o.note.Stem == 2 && !o.note.Rest) {
                // A stemless head beside a stemmed note keeps its distance from it.
                int stemmed = 0;
                bool found = false;
                for (int j = 1; j <= n && !found; ++j) {
                    const ScoreObject& p = before[static_cast<size_t>(j)];
                    if (j != k && p.Type == ObjectType::Note && !p.note.Rest && p.note.Stem != 2 &&
                        std::abs(p.X - x) <= 12) {
                        stemmed = p.X;
                        found = true;
                    }
                }
                if (found) {
                    // The head uses the first stemmed note within 12 units and moves by that
                    // note's shift: a head at 210 beside a stem at 200 goes to 310 while the stem
                    // goes to 300.
                    o.X = clampX(x + roundHalfAway(f * (stemmed - fromX)) + fromX - stemmed);
                    continue;
                }
            }
            o.X = clampX(map(x));
        }
        // A note's words move as far as their note did: they are drawn at their own width, which
        // the stretch does not scale, so they stay centred under it (or set from its head) and keep
        // the room between them that the neaten gave them. A hyphen then stands in the middle of
        // the gap between its syllables.
        for (const NoteWord& w : words.words) {
            // This overrides any position the mapping gave the word, using the old slot positions
            // from before.
            const int moved = st.Objects[w.noteSlot].X - before[static_cast<size_t>(w.noteSlot)].X;
            st.Objects[w.slot].X = clampX(before[static_cast<size_t>(w.slot)].X + moved);
        }
        CentreHyphens(score, s, words);
    }
    hooks.markModified();
    // Whether objects are off the paper is decided from the positions before the stretch.
    if (offPaper && interactive)
        ui.show(MsgKind::Error, std::string(MessageText(msg::ObjectsOffPaper)) + "\n\n" +
                                    std::string(MessageText(msg::MayLikeToUndo)) + "\n");
    return true;
}

} // namespace nv
